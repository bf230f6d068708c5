// What the velocity displays (draw_veloc, draw_init_veloc) share: a node set drawn as coloured points, and the
// arrow of the velocity at the set's anchor node, the node furthest along the case's ranking axis (row 3 of its
// matrix).
#pragma once

#include "geom/KZgeom.h"
#include "om.h"

namespace kz::velocglyph {

// One velocity case as the displays read it.
struct VelocCase {
    int inf_id = 0, accept = 0, sequence = 0, nsolid = 0, nshell = 0, display_type = 0, visible = 1;
    double units[3] = {0, 0, 1};
    double matrix[16] = {};
    double magvalue = 0;
};

// Case i of the velocity group: state, item, display type and visibility; 1, or -1 after the store call's name
// is reported in the module's name.
int read_case(const char* module, OMobj_id veloc, int i, VelocCase& c);

// n points (3 floats each) in one colour, one point cell each. 1.
int sphere(int n, const float* pts, const float* rgb, KgeomBuilder* b);
// The points, then (for a speed of 1e-10 or more) an arrow of length scale along units at the anchor: the
// point with the greatest position along row 3 of the matrix for display_type non-zero, the smallest for 0,
// the earliest among equals; its tail on the anchor for display_type non-zero, its tip otherwise. anchor is the
// anchor's index (-1 for no points). 1.
int glyph(int n, const float* pts, const float* rgb, const VelocCase& c, double scale, KgeomBuilder* points,
          KgeomBuilder* arrows, int* anchor);

}  // namespace kz::velocglyph
