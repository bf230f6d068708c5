// The zones of a tetrahedral mesh: the spaces that its tracked surface cuts it into.
#pragma once

#include <string>
#include <vector>

#include "tet_io.h"

namespace kz::tools {

// Gives every tetrahedron the number of its zone (from 0, the zones in the order of their first tetrahedron):
// tetrahedra that share a face not on the surface are in one zone. A surface point belongs to the mesh node
// within tol times the diagonal of the mesh's bounding box. false with a message in err when a surface triangle
// is no face of the mesh.
bool carve_zones(const TetMesh& m, const Surface& surface, double tol, std::vector<int>& zone, int& nzone,
                 std::string& err);

}  // namespace kz::tools
