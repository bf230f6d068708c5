// studio: the interactive pre- and post-processor on the object manager.
#include "err.h"
#include "studio.h"
#include "studio_help.h"
#include "view_front.h"

int main(int argc, char** argv) {
    if (const int rc = kz::pf::command_line(argc, argv, kStudioHelp); rc >= 0) return rc;
    kz::kit::set_yesno_terminal(true);  // run by hand, questions may be answered on the terminal
    return kz::studio::run(argc, argv, &kz::view::after_networks);
}
