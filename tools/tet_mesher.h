// The parts of a job tetrahedralised with TetGen: the part surfaces joined into one piecewise linear complex whose
// surfaces are kept (their triangles split where the size asks for it), a region for every space they enclose, each region sized by the part that
// holds it and spaces inside no part left empty.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tet_io.h"

namespace kz::tools {

struct MeshPart {
    std::string name;  // how messages name the part (its file)
    Surface surface;
    double target_edge_length = 0.05;  // relative to the diagonal of the part's bounding box
};

// What a job may use while TetGen meshes it; at the first bound it passes the job is refused, naming that bound.
// The most tetrahedra its mesh may have: a larger mesh is refused once TetGen has made it, and a job whose parts
// cannot be meshed with fewer (least_tetrahedra) is refused before TetGen starts.
constexpr double kMaxTetrahedra = 1e7;
// How long TetGen may take for a job in all; at the limit its pass is stopped.
constexpr int kTimeLimitSeconds = 600;
// The most memory a TetGen pass may hold beyond what the mesher holds itself, in MB; at the bound its pass is
// stopped. On a machine of less than twice this memory, half of the machine's memory (memory_bound_mb).
constexpr int kMemoryBoundMB = 4096;
int memory_bound_mb();

struct MeshOptions {
    double radius_edge = 1.5;  // TetGen's quality bound: largest circumradius to shortest edge ratio
    double max_tetrahedra = kMaxTetrahedra;
    int time_limit_s = kTimeLimitSeconds;
    int memory_mb = memory_bound_mb();
};

// The fewest tetrahedra TetGen can make of the parts at their edge lengths, whatever their shape: no tetrahedron is
// larger than its size bound (the volume of a regular tetrahedron of the edge length), so no fewer than the largest
// part's volume over the largest size bound; and every surface triangle is the face of a tetrahedron, which has four.
// *part names the part whose volume or whose surface gives the number, *by_surface says which.
double least_tetrahedra(const std::vector<MeshPart>& parts, std::size_t* part = nullptr, bool* by_surface = nullptr);

// Tetrahedralises the parts. Every region of the mesh is numbered from 1; TetGen's size bound in it is the volume of
// a regular tetrahedron of the edge length of the innermost part that holds it. Each TetGen pass runs in a child
// process. false with a message in err, before anything is meshed, for a part that is flat (no thicker than the
// weld tolerance, or spanning fewer than three dimensions), a part that welds away among the others (smaller than
// the weld tolerance of them all) or parts that cannot be meshed in opt.max_tetrahedra (least_tetrahedra); and
// when TetGen refuses the surfaces (crossing or touching triangles), crashes, leaves no tetrahedron, makes more
// than opt.max_tetrahedra, holds more than opt.memory_mb or runs past opt.time_limit_s ("TetGen: " and what it
// said, how it ended or which bound stopped it).
bool mesh_parts(const std::vector<MeshPart>& parts, const MeshOptions& opt, TetMesh& out, std::string& err);

// The edge length a part asks for: its relative length times the diagonal of its bounding box.
double part_edge_length(const MeshPart& p);

}  // namespace kz::tools
