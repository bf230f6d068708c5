#include "forms/forms.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <stdexcept>

namespace kz::forms {

// ---- controls ----
bool Control::click() {
    if (!enabled || !visible) return false;
    if (on_click) on_click();
    return true;
}

bool CheckBox::toggle() {
    if (!enabled || !visible) return false;
    checked = !checked;
    if (on_click) on_click();
    return true;
}

bool RadioButton::choose() {
    if (!enabled || !visible) return false;
    if (siblings)
        for (auto* r : *siblings)
            if (r != this && r->group == group) r->checked = false;
    checked = true;
    if (on_click) on_click();
    return true;
}

void Edit::set_text(const std::string& t) {
    if (t == text) return;
    text = t;
    if (on_change) on_change();
}

void Edit::type(const std::string& keys) {
    if (!enabled || !visible || read_only) return;
    for (char c : keys) {
        char k = c;
        if (on_key_press) on_key_press(k);
        if (k == 0) continue;
        if (k == '\b') {
            if (!text.empty()) {
                text.pop_back();
                if (on_change) on_change();
            }
            continue;
        }
        if (max_length > 0 && static_cast<int>(text.size()) >= max_length) continue;
        text += k;
        if (on_change) on_change();
    }
}

void Edit::replace_typed(const std::string& keys) {
    if (!enabled || !visible || read_only) return;
    if (!text.empty()) {
        text.clear();
        if (on_change) on_change();
    }
    type(keys);
}

void Edit::leave() {
    if (on_exit) on_exit();
}

void ComboBox::set_index(int i) { item_index = (i >= 0 && i < static_cast<int>(items.size())) ? i : -1; }

bool ComboBox::choose(int i) {
    if (!enabled || !visible) return false;
    set_index(i);
    if (on_change) on_change();
    return true;
}

std::string ComboBox::text() const { return item_index >= 0 ? items[static_cast<size_t>(item_index)] : std::string(); }

void ListBox::set_index(int i) { item_index = (i >= 0 && i < static_cast<int>(items.size())) ? i : -1; }

bool ListBox::choose(int i) {
    if (!enabled || !visible) return false;
    set_index(i);
    if (on_click) on_click();
    return true;
}

void ProgressBar::set_position(int p) { position = std::clamp(p, min, max); }

std::string StringGrid::cell(int c, int r) const {
    auto it = cells_.find({c, r});
    return it == cells_.end() ? std::string() : it->second;
}

void StringGrid::set_cell(int c, int r, const std::string& v) {
    if (c < 0 || r < 0 || c >= col_count || r >= row_count) return;
    cells_[{c, r}] = v;
}

bool StringGrid::select_cell(int c, int r) {
    if (!enabled || !visible) return false;
    if (c < 0 || r < 0 || c >= col_count || r >= row_count) return false;
    bool can = true;
    if (on_select_cell) on_select_cell(c, r, can);
    if (can) {
        col = c;
        row = r;
    }
    return can;
}

void StringGrid::set_row_count(int n) {
    row_count = std::max(n, 1);
    for (auto it = cells_.begin(); it != cells_.end();)
        it = (it->first.second >= row_count) ? cells_.erase(it) : std::next(it);
    if (row >= row_count) row = row_count - 1;
}

// ---- timers ----
Timer::Timer(EventLoop& loop) : loop_(loop) { loop_.timers_.push_back(this); }

Timer::~Timer() {
    auto& t = loop_.timers_;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

void Timer::set_enabled(bool on) {
    if (on && !enabled_) next_due_ = loop_.now() + interval_;
    enabled_ = on;
}

void Timer::set_interval(Millis ms) {
    interval_ = ms > 0 ? ms : 1;
    if (enabled_) next_due_ = loop_.now() + interval_;
}

void EventLoop::run_posted() {
    while (!posted_.empty()) {
        auto fn = std::move(posted_.front());
        posted_.pop_front();
        fn();
    }
}

void EventLoop::process_timers() {
    run_posted();
    // copy: handlers may create or destroy timers
    std::vector<Timer*> due;
    Millis now_t = now();
    for (auto* t : timers_)
        if (t->enabled_ && !t->in_tick_ && now_t >= t->next_due_) due.push_back(t);
    for (auto* t : due) {
        if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
        if (!t->enabled_ || t->in_tick_) continue;
        t->in_tick_ = true;
        ++t->ticks_;
        Millis due_at = t->next_due_;
        if (t->on_timer) t->on_timer();
        if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
        t->in_tick_ = false;
        // no queued ticks: the next one comes one interval after this tick ended, unless the
        // handler restarted the timer
        if (t->enabled_ && t->next_due_ == due_at) t->next_due_ = now() + t->interval_;
    }
    run_posted();
}

Millis EventLoop::next_due() const {
    Millis best = -1;
    for (auto* t : timers_)
        if (t->enabled_ && !t->in_tick_ && (best < 0 || t->next_due_ < best)) best = t->next_due_;
    return best;
}

void EventLoop::run_for(Millis ms) {
    Millis end = now() + ms;
    process_timers();
    for (;;) {
        Millis n = next_due();
        Millis t = now();
        if (t >= end) break;
        Millis step = (n < 0 || n > end) ? end - t : std::max<Millis>(n - t, 0);
        if (step > 0) clock_->sleep_ms(step);
        process_timers();
    }
}

bool EventLoop::run_until(const std::function<bool()>& pred, Millis max_ms) {
    quit_ = false;
    Millis start = now();
    for (;;) {
        process_timers();
        if (pred && pred()) return true;
        if (quit_) return false;
        Millis n = next_due();
        if (n < 0 && posted_.empty()) return pred ? pred() : false;
        Millis t = now();
        if (max_ms >= 0 && t - start >= max_ms) return false;
        Millis step = n < 0 ? 0 : std::max<Millis>(n - t, 0);
        if (max_ms >= 0) step = std::min(step, start + max_ms - t);
        if (step > 0) clock_->sleep_ms(step);
    }
}

// ---- front ends ----
std::vector<std::pair<int, std::string>> standard_buttons(unsigned b) {
    std::vector<std::pair<int, std::string>> out;
    if (b & mbYes) out.push_back({mrYes, "&Yes"});
    if (b & mbNo) out.push_back({mrNo, "&No"});
    if (b & mbOK) out.push_back({mrOk, "OK"});
    if (b & mbCancel) out.push_back({mrCancel, "Cancel"});
    return out;
}

int QuietFrontEnd::message_box(const MessageBox& box) {
    if (echo) std::cerr << (box.caption.empty() ? std::string() : box.caption + ": ") << box.text << "\n";
    int fallback = mrOk;
    for (const auto& b : box.buttons) {
        if (b.first == mrNo || b.first == mrCancel) return b.first;
        fallback = b.first;
    }
    return fallback;
}

void QuietFrontEnd::run_modal(Form& form) { form.set_modal_result(mrCancel); }

bool ScriptedFrontEnd::next(Answer* a) {
    if (answers_.empty()) return false;
    *a = std::move(answers_.front());
    answers_.pop_front();
    return true;
}

void ScriptedFrontEnd::let_run(const Answer& a) {
    if (a.wait_ms > 0 && loop_) loop_->run_for(a.wait_ms);
    if (a.during) a.during();
}

int ScriptedFrontEnd::message_box(const MessageBox& box) {
    boxes.push_back(box);
    Answer a;
    if (!next(&a)) {
        quiet_.echo = false;
        return quiet_.message_box(box);
    }
    let_run(a);
    return a.result;
}

bool ScriptedFrontEnd::open_file(FileDialog& dlg) {
    file_dialogs.push_back(dlg);
    Answer a;
    if (!next(&a)) return false;
    let_run(a);
    if (!a.accept) return false;
    dlg.file_name = a.value;
    return true;
}

bool ScriptedFrontEnd::select_directory(FolderDialog& dlg) {
    folder_dialogs.push_back(dlg);
    Answer a;
    if (!next(&a)) return false;
    let_run(a);
    if (!a.accept) return false;
    dlg.directory = a.value;
    return true;
}

void ScriptedFrontEnd::run_modal(Form& form) {
    Answer a;
    if (!next(&a)) {
        form.set_modal_result(mrCancel);
        return;
    }
    let_run(a);
    if (a.modal_action) a.modal_action(form);
    if (form.modal_result == mrNone) form.set_modal_result(mrCancel);
}

std::vector<std::string> ScriptedFrontEnd::texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes) t.push_back(b.text);
    return t;
}

// ---- forms ----
void Form::show() {
    showing_ = true;
    closed_ = false;
    if (on_show) on_show();
}

bool Form::close() {
    if (!showing_ && closed_) return true;
    CloseAction act = modal_ ? CloseAction::Hide : CloseAction::Free;
    if (on_close) on_close(act);
    if (act == CloseAction::None) {
        if (modal_) modal_result = mrNone;
        return false;
    }
    showing_ = false;
    closed_ = true;
    return true;
}

int Form::show_modal() {
    modal_ = true;
    modal_result = mrNone;
    show();
    while (showing_) {
        if (modal_result == mrNone) front_->run_modal(*this);
        if (modal_result == mrNone) modal_result = mrCancel;
        if (!close()) continue;  // the close event kept it: ask again
    }
    modal_ = false;
    return modal_result;
}

void Form::place(Control& c, const char* control_name, int l, int t, int w, int h, Control* in) {
    c.name = control_name;
    c.left = l, c.top = t, c.width = w, c.height = h;
    c.parent = in;
    if (std::find(controls.begin(), controls.end(), &c) == controls.end()) controls.push_back(&c);
}

int Form::message_box(const std::string& text, MsgType type, unsigned buttons, const std::string& caption) {
    MessageBox b;
    b.caption = caption;
    b.text = text;
    b.type = type;
    b.buttons = standard_buttons(buttons);
    return front_->message_box(b);
}

void Form::show_message(const std::string& text, const std::string& caption) {
    message_box(text, MsgType::Custom, mbOK, caption);
}

// ---- application ----
bool Application::guarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        MessageBox b;
        b.caption = title;
        b.text = e.what();
        b.type = MsgType::Error;
        b.buttons = standard_buttons(mbOK);
        front_->message_box(b);
    } catch (...) {
        MessageBox b;
        b.caption = title;
        b.text = "Unknown exception";
        b.type = MsgType::Error;
        b.buttons = standard_buttons(mbOK);
        front_->message_box(b);
    }
    return false;
}

void Application::run(Form& main_form) {
    guarded([&] { main_form.show(); });
    if (windows && !main_form.closed()) {
        if (windows->title.empty()) windows->title = title;
        windows->run(main_form, *loop_);
    }
    else
        loop_->run_until([&] { return main_form.closed(); });
}

void Application::show_message(const std::string& text) {
    MessageBox b;
    b.caption = title;
    b.text = text;
    b.type = MsgType::Custom;
    b.buttons = standard_buttons(mbOK);
    front_->message_box(b);
}

// ---- run-time library ----
std::string float_to_str(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    size_t e = s.find('E');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    size_t i = (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ? 1 : 0;
    while (i + 1 < ex.size() && ex[i] == '0') ++i;
    return mant + "E" + (neg ? "-" : "") + ex.substr(i);
}

std::string now_stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tmv);
    return buf;
}

std::string format_fixed(double v, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

namespace {
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
}  // namespace

bool parse_double(const std::string& s, double* out) {
    std::string t = trimmed(s);
    if (t.empty()) return false;
    const char* b = t.data();
    if (*b == '+') ++b;
    double v = 0;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return false;
    *out = v;
    return true;
}

bool parse_int(const std::string& s, long long* out) {
    std::string t = trimmed(s);
    if (t.empty()) return false;
    const char* b = t.data();
    if (*b == '+') ++b;
    long long v = 0;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return false;
    *out = v;
    return true;
}

}  // namespace kz::forms
