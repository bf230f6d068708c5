// studio: the interactive pre- and post-processor on the object manager.
#include <iostream>

#include "cmdline/installation_env.h"
#include "err.h"
#include "studio.h"
#include "studio_help.h"
#include "view_front.h"

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    if (const int rc = kz::pf::command_line(argc, argv, kStudioHelp); rc >= 0) return rc;
    if (kz::view::check_snapshots(argc, argv) != 1 || kz::studio::nothing_to_run(argc, argv, std::cerr))
        return kz::pf::kExitUsage;
    kz::view::set_missing_view_reason(&kz::studio::missing_view_reason);
    kz::kit::set_yesno_terminal(true);  // run by hand, questions may be answered on the terminal
    return kz::studio::run(argc, argv, &kz::view::after_networks);
}
