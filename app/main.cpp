// studio: the interactive pre- and post-processor on the object manager.
#include "err.h"
#include "studio.h"

int main(int argc, char** argv) {
    kz::kit::set_yesno_terminal(true);  // run by hand, questions may be answered on the terminal
    return kz::studio::run(argc, argv);
}
