#include "jobrunner_help.h"
#include "runpanel.h"

int main(int argc, char** argv) {
    if (const int rc = kz::pf::command_line(argc, argv, kJobrunnerHelp); rc >= 0) return rc;
    return jobrunner_main(argc, argv);
}
