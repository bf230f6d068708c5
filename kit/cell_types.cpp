// The table of cell types.
#include "cell_types.h"

#include <cstring>

namespace kz::kit {

namespace {

// Answers lookups of cell types by code, by name or by shape from one constant table; the lookups
// scan it from the top, so the first matching entry wins, and the pointers handed out lead into
// the table and stay valid for the whole run.
const CellTypeInfo kCellTypes[] = {
    {1, "Point", 0, 1, false, true},      {2, "Line", 1, 2, false, true},     {3, "Polyline", 1, 2, true, false},
    {4, "Tri", 2, 3, false, true},        {5, "Quad", 2, 4, false, true},     {6, "Tet", 3, 4, false, true},
    {7, "Pyr", 3, 5, false, true},        {8, "Prism", 3, 6, false, true},    {9, "Hex", 3, 8, false, true},
    {10, "Polytri", 2, 3, true, false},   {11, "Tri2", 2, 6, false, false},   {12, "Quad2", 2, 8, false, false},
    {19, "Polyhedron", 3, 0, true, false},
};

}  // namespace

const CellTypeInfo* cell_type_info(int type) {
    for (const CellTypeInfo& c : kCellTypes)
        if (c.type == type) return &c;
    return nullptr;
}

const CellTypeInfo* cell_type_by_name(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "Tetra") == 0) return cell_type_info(6);
    for (const CellTypeInfo& c : kCellTypes)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

int cell_type_from_shape(int ndim, int nnodes, bool poly) {
    // For poly types the node count is left out of the comparison: (2, 0, true) gives 10, while
    // (3, 8, false) needs its 8 to give 9.
    for (const CellTypeInfo& c : kCellTypes)
        if (c.poly == poly && c.ndim == ndim && (poly || c.nnodes == nnodes)) return c.type;
    return 0;
}

}  // namespace kz::kit
