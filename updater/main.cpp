#include <cstdlib>

#include "updater_help.h"
#include "updatepanel.h"
#include "forms_qt/forms_qt.h"
#include "process/process.h"

int main(int argc, char** argv) {
    // help, usage and error lines in the language the form starts in: English (its language buttons change the form)
    setenv("XP_LANG", "C", 1);
    if (const int rc = kz::pf::command_line(argc, argv, kUpdaterHelp); rc >= 0) return rc;
    // stopped by Ctrl-C, SIGTERM or SIGHUP: the programs it started are stopped first, and it says so
    kz::pf::stop_children_on_signals();
    // Qt windows when a display is there; without one the program runs headless
    auto windows = kz::forms_qt::windows_for(argc, argv);
    return updater_main(argc, argv, windows.get());
}
