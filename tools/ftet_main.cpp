// The tetrahedral mesher of the mesher job (installed as FloatTetwild_bin.exe): TetGen over the job's parts.
#include <cstdio>

#include "tet_jobs.h"

int main(int argc, char** argv) { return kz::tools::ftet_main(argc, argv, stdout, stderr); }
