// The two programs of the tetrahedral mesher job as functions over their argument vectors (the programs' main
// calls them; tests and benchmarks call them in-process): each prints what it did on out, a failure on err, and
// returns the program's exit code, 0 or 1.
#pragma once

#include <cstdio>

namespace kz::tools {

// FloatTetwild_bin.exe --inputs <part list> -o <mesh> [--epsa v] [--stop-energy v] [--max-its n] [--max-threads n]
//   [--use-general-wn]: meshes the parts the list names (their files beside it) and writes <mesh> (MEDIT) and its
//   tracked surface <mesh>__tracked_surface.stl (the surfaces between regions and around the mesh, binary STL).
int ftet_main(int argc, char** argv, std::FILE* out, std::FILE* err);

// zonecarve.exe <mesh> <tracked surface> <FIDAP file> <tolerance>: the mesh cut into zones at the surface,
// written as a FIDAP neutral file with one element group per zone.
int zonecarve_main(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace kz::tools
