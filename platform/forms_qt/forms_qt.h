// Qt 6 front end of the forms layer: each form a window, each placed control its Qt widget at the
// control's coordinates, kept in step with the control objects both ways. A user's click, tick,
// choice or typing goes through the control's own user-action call (click, toggle, choose, type,
// select_cell), exactly as the tests press them. Message boxes, file and folder dialogs and modal
// forms are Qt dialogs; the forms layer's timers and posted calls run on Qt's event loop, also
// while a dialog is open. Only the programs' main (and its own tests) link this library.
#pragma once

#include <memory>
#include <string>

#include "forms/forms.h"
#include "forms_qt/sound.h"

class QWidget;

namespace kz::forms_qt {

// True when a display is there: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set and not empty.
bool display_available();

// Where Qt keeps its runtime files when the session names no XDG_RUNTIME_DIR (a console, a job, a container;
// Qt warns then): the user's private folder "runtime-<uid>" in $TMPDIR (else /tmp), made with mode 0700 when
// missing, is set as XDG_RUNTIME_DIR. Left unset when that path is not a folder of the user's own (a link, another
// owner) or cannot be made private. studio's views call it before they make their Qt application; the form
// programs do not, since their lock "VX_BATCH" lies in XDG_RUNTIME_DIR and must be found in one folder by all.
void runtime_folder();

class QtWindows : public kz::forms::WindowSystem {
public:
    // Makes the QApplication when there is none yet (argc and argv must outlive this object).
    QtWindows(int& argc, char** argv);
    ~QtWindows() override;
    QtWindows(const QtWindows&) = delete;
    QtWindows& operator=(const QtWindows&) = delete;

    kz::forms::FrontEnd& front() override;
    void run(kz::forms::Form& form, kz::forms::EventLoop& loop) override;

    // ---- for tests and for run ----
    // Drives this loop's timers and posted calls from Qt's event loop (null: none).
    void attach(kz::forms::EventLoop* loop);
    // The form's window, made and shown when it has none.
    QWidget* open(kz::forms::Form& form);
    // The form's window, or null.
    QWidget* window(const kz::forms::Form& form) const;
    // Destroys the form's window (before the form itself goes).
    void forget(const kz::forms::Form& form);
    // Brings every window in step with its control objects.
    void sync();
    // The player of the front end's sounds (the machine's audio output unless replaced; null: silent).
    void set_sound_player(std::unique_ptr<SoundPlayer> player);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// The window system of a program's main: Qt windows when a display is there, else null (the
// program then runs headless).
std::unique_ptr<kz::forms::WindowSystem> windows_for(int& argc, char** argv);

}  // namespace kz::forms_qt
