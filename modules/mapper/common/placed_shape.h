// What draw_prim and draw_surf share: a shape from the parameter store copied into out_geom and placed by its
// "xform", its centre and offset (and for surfaces axis) lines placed into out_geom2, and up to two picked
// points as markers in out_geom3. The placement of a point p is T(p) = o + t + s ((p - o) M) with M the
// upper 3 x 3 of the transform's matrix, t its shift, s its scale and o the centre base.
#pragma once

#include "om.h"

namespace kz::placed {

enum class Kind { Prim, Surf };

struct Inputs {
    Kind kind;
    const char* module;  // "draw_prim" or "draw_surf"
    OMobj_id base;       // prim_in or surf_in
    OMobj_id offset;     // the group of the centre and offset sets: prim_in or soff_in
    OMobj_id mat;        // mat_in
    OMobj_id pick;       // pdraw_in or sdraw_in
    OMobj_id out1, out2, out3;
};

// The whole update: the copy step when the shape input changed since seq, else the changed step when the
// transform or the display switches changed. 1 done; 0 after the step's report.
int update(const Inputs& in, bool base_changed, bool view_changed);

// The steps (1, or -1 after a report).
int copy(const Inputs& in);
int changed(const Inputs& in);
// One step alone, with the pick-display and transform groups read first where it needs them: the shape copy
// (out_geom), the shape placement (out_geom's "xform"), the lines (out_geom2) and the picks (out_geom3; a failure
// to read the groups is reported, the step itself reports nothing). 1, or -1 after a report.
enum class Step { Cp1, Chg1, Cp2, Picks };
int step(const Inputs& in, Step which);

// The surface offset's centre, offset and axis lines as they are stored (no placement, offsets of type 0) into
// out2; nothing while the axis is off.
int stored_lines(const Inputs& in);

}  // namespace kz::placed
