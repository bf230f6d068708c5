#include "clientpanel.h"
#include "jobclient_help.h"

int main(int argc, char** argv) {
    if (const int rc = kz::pf::command_line(argc, argv, kJobclientHelp); rc >= 0) return rc;
    return jobclient_main(argc, argv);
}
