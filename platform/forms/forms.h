// Headless form framework for the form programs: forms and controls as plain objects with
// properties and events, a single-threaded event loop with timers, and one front-end
// interface through which every message box, file or folder dialog and modal form is shown.
// Tests script the front end; the program logic never needs a display.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clock/clock.h"

namespace kz::forms {

using pf::Millis;

// ---- controls ----
struct Control {
    std::string name;
    std::string caption;
    bool enabled = true;
    bool visible = true;
    int left = 0, top = 0, width = 0, height = 0;
    // Colours are 0xRRGGBB: red in the high byte, blue in the low one (0xFF0000 red, 0x0000FF
    // blue), as every front end reads them.
    std::uint32_t color = 0xFFFFFF;  // background
    std::uint32_t font_color = 0;    // 0 black
    bool bold = false;
    int repaints = 0;  // times an immediate repaint was asked for
    Control* parent = nullptr;  // coordinates are inside the parent (the form when null)
    int page = 0;               // the page of a parent PageControl it lies on
    std::function<void()> on_click;

    virtual ~Control() = default;
    // What a user's click does: nothing on a disabled or hidden control.
    bool click();
    void repaint() { ++repaints; }
};

struct Label : Control {};
struct GroupBox : Control {};
struct Panel : Control {};

enum class ButtonKind { Plain, Ok, Cancel, Abort, Close, Yes, No };
struct Button : Control {
    ButtonKind kind = ButtonKind::Plain;
    int modal_result = 0;  // set on the owning form when clicked (0: none)
};

struct CheckBox : Control {
    bool checked = false;
    // A user's click: toggles, then the click event.
    bool toggle();
};

struct RadioButton : Control {
    bool checked = false;
    int group = 0;
    std::vector<RadioButton*>* siblings = nullptr;  // the exclusive set it belongs to
    bool choose();
};

struct Edit : Control {
    std::string text;
    int max_length = 0;  // 0: no limit (bytes)
    bool read_only = false;
    std::function<void()> on_change;
    std::function<void()> on_exit;
    std::function<void(char& key)> on_key_press;  // may set key to 0 to drop it
    // Programmatic change: the change event fires when the text differs.
    void set_text(const std::string& t);
    // A user typing: every key passes the key filter and the length limit.
    void type(const std::string& keys);
    // A user replacing the whole text (select all, then type).
    void replace_typed(const std::string& keys);
    // Focus leaves the edit.
    void leave();
};

struct ComboBox : Control {
    std::vector<std::string> items;
    int item_index = -1;
    std::function<void()> on_change;
    // Programmatic selection: an index outside the items selects nothing; no event.
    void set_index(int i);
    // A user's choice: selects and fires the change event.
    bool choose(int i);
    std::string text() const;
    void clear() { items.clear(); item_index = -1; }
};

struct ListBox : Control {
    std::vector<std::string> items;
    int item_index = -1;
    int item_height = 13;
    void set_index(int i);
    // A user's click on line i (past the end: no line): selects and fires the click event.
    bool choose(int i);
    void clear() { items.clear(); item_index = -1; }
};

struct Memo : Control {
    std::vector<std::string> lines;
    bool read_only = true;
    // The font's face: empty, the form's font; "monospace", the platform's fixed-pitch face
    // (columns of text line up); else a face by name.
    std::string font_face;
    // Lines longer than the box wrap at its width (as a memo does unless told otherwise); false:
    // they run on behind a horizontal scroll bar.
    bool word_wrap = true;
};

struct ProgressBar : Control {
    int min = 0, max = 100;
    int position = 0;
    void set_position(int p);
};

struct StringGrid : Control {
    int col_count = 5;
    int row_count = 2;
    int fixed_rows = 1;
    std::vector<int> col_widths;
    int row = 1, col = 0;  // the selected cell
    std::function<void(int col, int row, bool& can_select)> on_select_cell;
    std::string cell(int c, int r) const;
    void set_cell(int c, int r, const std::string& v);
    // A user selecting a cell: the event decides; a cell outside the grid cannot be selected.
    bool select_cell(int c, int r);
    void set_row_count(int n);

private:
    std::map<std::pair<int, int>, std::string> cells_;
};

struct PageControl : Control {
    std::vector<std::string> pages;
    int active_page = 0;
};

enum class Align { Left, Center, Right };

// ---- timers and the event loop ----
class EventLoop;

class Timer {
public:
    explicit Timer(EventLoop& loop);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::function<void()> on_timer;
    bool enabled() const { return enabled_; }
    Millis interval() const { return interval_; }
    // Enabling (re)starts the interval; disabling stops further ticks, also from inside the
    // handler.
    void set_enabled(bool on);
    void set_interval(Millis ms);
    int ticks() const { return ticks_; }

private:
    friend class EventLoop;
    EventLoop& loop_;
    bool enabled_ = false;
    Millis interval_ = 1000;
    Millis next_due_ = 0;
    bool in_tick_ = false;
    int ticks_ = 0;
};

class EventLoop {
public:
    explicit EventLoop(pf::Clock& clock = pf::system_clock()) : clock_(&clock) {}
    pf::Clock& clock() { return *clock_; }
    Millis now() { return clock_->now_ms(); }

    // Fires every enabled timer whose time has come, each at most once; a timer whose handler
    // is still running (a modal box inside it) is skipped, and a late tick does not queue more.
    void process_timers();
    // Lets time pass for ms (virtually or really), firing the timers as they come due.
    void run_for(Millis ms);
    // Runs until pred() holds, nothing is left to wait for (no enabled timer), quit() was
    // called or max_ms passed (< 0: no bound). True when pred() held.
    bool run_until(const std::function<bool()>& pred, Millis max_ms = -1);
    void quit() { quit_ = true; }
    // Posts a call to run on the loop's next turn.
    void post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }
    void run_posted();
    bool has_posted() const { return !posted_.empty(); }
    Millis next_due() const;  // earliest due time of an enabled timer, or -1

private:
    friend class Timer;
    pf::Clock* clock_;
    std::vector<Timer*> timers_;
    std::deque<std::function<void()>> posted_;
    bool quit_ = false;
};

// ---- dialogs and the front end ----
enum class MsgType { Warning, Error, Information, Confirmation, Custom };
enum MsgButton : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrYes = 6, mrNo = 7 };

struct MessageBox {
    std::string caption;  // empty: the platform's caption for the type
    std::string text;
    MsgType type = MsgType::Information;
    std::vector<std::pair<int, std::string>> buttons;  // result and label, in order
};

struct FileDialog {
    std::string title;
    std::string filter;      // "text|pattern" pairs
    std::string file_name;   // in: initial name; out: the chosen file
    std::string initial_dir;
};

struct FolderDialog {
    std::string caption;
    std::string root;
    std::string directory;  // in: initial; out: chosen
    int options = 0;
};

class Form;
class WindowSystem;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Shows a modal box; returns the result of the button pressed.
    virtual int message_box(const MessageBox& box) = 0;
    // False when cancelled.
    virtual bool open_file(FileDialog& dlg) = 0;
    virtual bool select_directory(FolderDialog& dlg) = 0;
    // Runs a modal form until its modal result is set (or it is closed).
    virtual void run_modal(Form& form) = 0;
    // Plays the sound file (RIFF WAVE) at path without waiting for its end; a sound still playing
    // stops. The default plays nothing.
    virtual void play_sound(const std::string& path) { (void)path; }
};

// A front end nobody answers: boxes are declined (No, Cancel, else the last button), dialogs
// cancelled, modal forms cancelled; every box text is written to standard error.
class QuietFrontEnd : public FrontEnd {
public:
    int message_box(const MessageBox& box) override;
    bool open_file(FileDialog&) override { return false; }
    bool select_directory(FolderDialog&) override { return false; }
    void run_modal(Form& form) override;
    bool echo = true;
};

// A front end answered from a script, as tests use it. Every box and dialog shown is
// recorded. Each answer may first let time pass on the event loop (timers keep ticking
// while the box is open) or run an action. With the script used up it behaves as the
// quiet front end.
class ScriptedFrontEnd : public FrontEnd {
public:
    struct Answer {
        int result = mrOk;                        // for boxes
        bool accept = true;                       // for file and folder dialogs
        std::string value;                        // chosen file or folder
        Millis wait_ms = 0;                       // time that passes while it is open
        std::function<void()> during;             // runs while it is open
        std::function<void(Form&)> modal_action;  // for modal forms
    };
    explicit ScriptedFrontEnd(EventLoop* loop = nullptr) : loop_(loop) {}

    void answer(int result, Millis wait_ms = 0) { Answer a; a.result = result; a.wait_ms = wait_ms; answers_.push_back(a); }
    void choose_file(const std::string& path) { Answer a; a.value = path; answers_.push_back(a); }
    void cancel_dialog() { Answer a; a.accept = false; answers_.push_back(a); }
    void modal(std::function<void(Form&)> action) { Answer a; a.modal_action = std::move(action); answers_.push_back(a); }
    void push(Answer a) { answers_.push_back(std::move(a)); }

    int message_box(const MessageBox& box) override;
    bool open_file(FileDialog& dlg) override;
    bool select_directory(FolderDialog& dlg) override;
    void run_modal(Form& form) override;
    void play_sound(const std::string& path) override { sounds.push_back(path); }

    std::vector<MessageBox> boxes;        // every box shown, in order
    std::vector<FileDialog> file_dialogs;
    std::vector<FolderDialog> folder_dialogs;
    std::vector<std::string> sounds;
    size_t pending() const { return answers_.size(); }
    // The texts of the boxes shown.
    std::vector<std::string> texts() const;

private:
    bool next(Answer* a);
    void let_run(const Answer& a);
    EventLoop* loop_;
    std::deque<Answer> answers_;
    QuietFrontEnd quiet_;
};

// ---- forms and the application ----
enum class CloseAction { None, Hide, Free, Minimize };

class Form : public Control {
public:
    explicit Form(FrontEnd& front) : front_(&front) {}
    FrontEnd& front() { return *front_; }

    std::function<void()> on_show;
    std::function<void(CloseAction&)> on_close;
    int modal_result = mrNone;

    bool showing() const { return showing_; }
    bool closed() const { return closed_; }
    void show();
    // Asks the close event; false when it kept the window.
    bool close();
    // Shows the form modally and returns its modal result.
    int show_modal();
    // A button of a modal form sets the result, which ends the modal loop.
    void set_modal_result(int r) { modal_result = r; }

    // The controls a window system shows, in design order (parents before their children).
    std::vector<Control*> controls;
    // Names and places a control inside parent (the form when null) and adds it to the controls.
    void place(Control& c, const char* control_name, int l, int t, int w, int h, Control* in = nullptr);

    // Boxes shown through the front end.
    int message_box(const std::string& text, MsgType type, unsigned buttons, const std::string& caption = {});
    void show_message(const std::string& text, const std::string& caption = {});

protected:
    FrontEnd* front_;
    bool showing_ = false;
    bool closed_ = false;
    bool modal_ = false;
};

// The application object of a form program: its title, its main form and the guard that shows
// an escaped exception in the framework's error box instead of ending the program.
class Application {
public:
    Application(FrontEnd& front, EventLoop& loop) : front_(&front), loop_(&loop) {}
    std::string title;
    // The window system that shows the main form as a window and runs the loop on its own
    // event loop; null: headless.
    WindowSystem* windows = nullptr;
    // Runs fn; an exception that escapes it is shown in an error box. False when one escaped.
    bool guarded(const std::function<void()>& fn);
    // Shows the main form and runs the event loop until the form is closed (or nothing is
    // left to wait for).
    void run(Form& main_form);
    // The plain information box, titled with the application title.
    void show_message(const std::string& text);

private:
    FrontEnd* front_;
    EventLoop* loop_;
};

// A windowing front end: each form a window, each control its widget, kept in step with the
// control objects both ways; boxes, dialogs and modal forms shown through it. The headless
// layer does not need one: a program given none runs without a display.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The application's title: the caption of the box that shows an exception escaped from an
    // event, and of a Custom box without a caption.
    std::string title;
    // The front end whose boxes, dialogs and modal forms are windows.
    virtual FrontEnd& front() = 0;
    // Shows the form (already shown as an object) as a window and runs the loop's timers and
    // posted calls on the window system's event loop until the form is closed.
    virtual void run(Form& form, EventLoop& loop) = 0;
};

// Button labels of the platform box, by button set, in order.
std::vector<std::pair<int, std::string>> standard_buttons(unsigned buttons);

// ---- run-time library helpers ----
// The general form with up to 15 significant digits ("1E20", "1E-5", "0.1", "3000").
std::string float_to_str(double v);
// Now in "yyyy/mm/dd hh:nn:ss".
std::string now_stamp();
// "%.2f" and friends in the "C" locale.
std::string format_fixed(double v, int decimals);
// Number parsing in the "C" locale: false when the whole text (blanks around allowed) is no number.
bool parse_double(const std::string& s, double* out);
bool parse_int(const std::string& s, long long* out);

}  // namespace kz::forms
