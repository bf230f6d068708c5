// The parts of a job tetrahedralised with TetGen: the part surfaces joined into one piecewise linear complex whose
// surfaces are kept (their triangles split where the size asks for it), a region for every space they enclose, each region sized by the part that
// holds it and spaces inside no part left empty.
#pragma once

#include <string>
#include <vector>

#include "tet_io.h"

namespace kz::tools {

struct MeshPart {
    Surface surface;
    double target_edge_length = 0.05;  // relative to the diagonal of the part's bounding box
};

struct MeshOptions {
    double radius_edge = 1.5;  // TetGen's quality bound: largest circumradius to shortest edge ratio
};

// Tetrahedralises the parts. Every region of the mesh is numbered from 1; TetGen's size bound in it is the volume of
// a regular tetrahedron of the edge length of the innermost part that holds it. false with a message in err when
// TetGen refuses the surfaces (crossing or touching triangles) or leaves no tetrahedron.
bool mesh_parts(const std::vector<MeshPart>& parts, const MeshOptions& opt, TetMesh& out, std::string& err);

// The edge length a part asks for: its relative length times the diagonal of its bounding box.
double part_edge_length(const MeshPart& p);

}  // namespace kz::tools
