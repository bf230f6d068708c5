#include "jobclient_help.h"
#include "EnvNote.h"
#include "sysinfo/sysinfo.h"
#include "clientpanel.h"
#include "forms_qt/forms_qt.h"
#include "process/process.h"
#include "futil/KZbinio.h"

int main(int argc, char** argv) {
    // help, usage and error lines in the language of the installation's avsenv, as the form's texts
    use_installation_language(installation_avsenv(kz::pf::own_program_path(argv[0])));
    if (const int rc = kz::pf::command_line(argc, argv, kJobclientHelp); rc >= 0) return rc;
    // stopped by Ctrl-C, SIGTERM or SIGHUP: the programs it started are stopped first, and it says so
    kz::pf::stop_children_on_signals();
    // fetched results and rewritten batch flags go straight into projects: each must survive a power cut
    kz::set_sync_writes(true);
    // Qt windows when a display is there; without one the program runs headless
    auto windows = kz::forms_qt::windows_for(argc, argv);
    return jobclient_main(argc, argv, windows.get());
}
