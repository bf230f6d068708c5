// Extents the annotation modules draw around: a field's coordinate extent and the union of the extents of the
// used mesh blocks of a KmultiBase group, and the eight corners and twelve edges of a box.
#pragma once

#include <cstdint>

#include "geom/KZgeom.h"
#include "om.h"

namespace kz::mapper {

// The coordinate extent of a field of 3D nodes: 1 read; 0 no region (no nodes, or the node space cannot be
// read); otherwise the text of the failure ("nspace is not 3.", "FLDget_coord_extent") in *failure and -1.
int field_extent(OMobj_id field, float* lo, float* hi, const char** failure);

// The union of the extents of the mesh blocks whose ROI or import flag is set and whose field has nodes: 1 with
// a region, 0 without, -1 with the failed call's name in *failure.
int mblock_extent(OMobj_id group, float* lo, float* hi, const char** failure);

// Box corner k (0-7) of the extent: 0 (x0, y0, z0), 1 (x1, y0, z0), 2 (x1, y1, z0), 3 (x0, y1, z0), then the
// same at z1.
void box_corner(const float* lo, const float* hi, int k, float* p);

// The eight corners as points and the twelve edges as line cells; 1 or -1.
int add_box(KgeomBuilder* b, const float* lo, const float* hi);

}  // namespace kz::mapper
