#include "clientpanel.h"
#include "forms_qt/forms_qt.h"

int main(int argc, char** argv) {
    // Qt windows when a display is there; without one the program runs headless
    auto windows = kz::forms_qt::windows_for(argc, argv);
    return jobclient_main(argc, argv, windows.get());
}
