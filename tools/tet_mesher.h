// The parts of a job tetrahedralised with TetGen: the part surfaces joined into one piecewise linear complex whose
// surfaces are kept (their triangles split where the size asks for it), a region for every space they enclose, each region sized by the part that
// holds it and spaces inside no part left empty.
#pragma once

#include <string>
#include <vector>

#include "tet_io.h"

namespace kz::tools {

struct MeshPart {
    std::string name;  // how messages name the part (its file)
    Surface surface;
    double target_edge_length = 0.05;  // relative to the diagonal of the part's bounding box
};

// The most tetrahedra a job may ask for: the estimate (below) of all its parts together. Beyond it meshing would
// run for many minutes and past several GB of memory; the job is refused before TetGen starts.
constexpr double kMaxTetrahedra = 5e6;
// How long TetGen may take for a job in all; at the limit its pass is stopped and the job refused.
constexpr int kTimeLimitSeconds = 600;

struct MeshOptions {
    double radius_edge = 1.5;  // TetGen's quality bound: largest circumradius to shortest edge ratio
    double max_tetrahedra = kMaxTetrahedra;
    int time_limit_s = kTimeLimitSeconds;
};

// TetGen's tetrahedra under its quality bound are smaller than its size bound: 2 to 2.5 times as many as the
// volume over the size bound (measured on boxes at 0.03 to 0.1 of their diagonal).
constexpr double kTetrahedraPerSizeBound = 2.5;
// TetGen keeps every surface triangle and grades the tetrahedra from their size: 2 (flat sides) to 7 (spheres of
// 6,000 to 25,000 triangles) tetrahedra per surface triangle finer than the edge length, the larger counted.
constexpr double kTetrahedraPerSurfaceTriangle = 7.0;

// How many tetrahedra a part asks for: its enclosed volume over the volume of a regular tetrahedron of its edge
// length, or of its mean thickness (twice its volume over its area) when it is thinner than that, since TetGen's
// quality bound makes the tetrahedra no longer than the part is thick, times kTetrahedraPerSizeBound; and
// kTetrahedraPerSurfaceTriangle for each of its surface triangles.
double estimated_tetrahedra(const MeshPart& p);

// Tetrahedralises the parts. Every region of the mesh is numbered from 1; TetGen's size bound in it is the volume of
// a regular tetrahedron of the edge length of the innermost part that holds it. Each TetGen pass runs in a child
// process. false with a message in err, before anything is meshed, for a part that is flat (no thicker than the
// weld tolerance, or spanning fewer than three dimensions), a part that welds away among the others (smaller than
// the weld tolerance of them all) or parts that ask for more than opt.max_tetrahedra (too thin for their edge
// length, too fine, or of too many surface triangles); and when TetGen refuses the surfaces (crossing or touching
// triangles), crashes, leaves no tetrahedron or runs past opt.time_limit_s ("TetGen: " and what it said or how it
// ended).
bool mesh_parts(const std::vector<MeshPart>& parts, const MeshOptions& opt, TetMesh& out, std::string& err);

// The edge length a part asks for: its relative length times the diagonal of its bounding box.
double part_edge_length(const MeshPart& p);

}  // namespace kz::tools
