// The zone splitter of the mesher job (installed as zonecarve.exe).
#include <cstdio>

#include "tet_jobs.h"

int main(int argc, char** argv) { return kz::tools::zonecarve_main(argc, argv, stdout, stderr); }
