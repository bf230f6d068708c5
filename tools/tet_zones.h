// The zones of a tetrahedral mesh: the spaces that its tracked surface cuts it into.
#pragma once

#include <string>
#include <vector>

#include "tet_io.h"

namespace kz::tools {

// Gives every tetrahedron the number of its zone (from 0, the zones in the order of their first tetrahedron):
// tetrahedra that share a face not on the surface are in one zone. A surface point stands for the mesh nodes that
// round to it in float32 (the surface's file holds float32 points), or else for the nodes nearest to it within tol
// times the diagonal of the mesh's bounding box or within the point's own rounding (2^-23 of its largest
// coordinate) when that is the larger; a surface triangle is the face of the mesh that its points' nodes make. The
// surface is any set of triangles: several may share an edge (an interface between regions meeting the outside).
// false with a message in err when a surface triangle is no face of the mesh.
bool carve_zones(const TetMesh& m, const Surface& surface, double tol, std::vector<int>& zone, int& nzone,
                 std::string& err);

}  // namespace kz::tools
