#include "updatepanel.h"
#include "updater_help.h"

int main(int argc, char** argv) {
    if (const int rc = kz::pf::command_line(argc, argv, kUpdaterHelp); rc >= 0) return rc;
    return updater_main(argc, argv);
}
