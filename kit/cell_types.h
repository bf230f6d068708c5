// The cell types of the field library, in one table for the field library (names, cell sets) and the mapping
// routines (corners, dimensions).
#pragma once

namespace kz::kit {

struct CellTypeInfo {
    int type;          // FLD_CELL_* code
    const char* name;  // cell set name ("Tet", "Hex", ...)
    int ndim;          // 0 point, 1 line, 2 surface, 3 solid
    int nnodes;        // nodes per cell (0 for a polyhedron)
    bool poly;         // cells of their own node counts (Polyline, Polytri, Polyhedron)
    bool linear;       // corners only: the mapping routines read cells of the type
};

// The entry of a type code; nullptr for an unknown code.
const CellTypeInfo* cell_type_info(int type);
// The entry of a cell set name ("Tetra" is another name of "Tet"); nullptr for an unknown name.
const CellTypeInfo* cell_type_by_name(const char* name);
// The type of a cell set that states only its dimension and nodes per cell (and, for poly sets, the poly flag),
// as a set written member by member does; 0 when no type has that shape.
int cell_type_from_shape(int ndim, int nnodes, bool poly);

}  // namespace kz::kit
