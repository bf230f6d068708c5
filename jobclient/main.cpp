#include "clientpanel.h"
#include "futil/KZbinio.h"

int main(int argc, char** argv) {
    // fetched results and rewritten batch flags go straight into projects: each must survive a power cut
    kz::set_sync_writes(true);
    return jobclient_main(argc, argv);
}
