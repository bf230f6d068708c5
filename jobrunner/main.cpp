#include "futil/KZbinio.h"
#include "runpanel.h"

int main(int argc, char** argv) {
    // the batch rewrites project files and copies results into projects: each must survive a power cut
    kz::set_sync_writes(true);
    return jobrunner_main(argc, argv);
}
