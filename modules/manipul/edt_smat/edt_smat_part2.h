// edit_spec_material, second half: the working item built by a screen rectangle, by whole material surfaces
// and by one ring of neighbours, through the frame that every selection step shares.
#pragma once

#include "manipul/edt_smat/edt_smat.h"
#include "om.h"
#include "vacs/KZvacs.h"

namespace kz::specedit {

// The members of the working item's kinds: separate nodes (type 0), gaps (1), contacts (2).
enum class Kind { Sep = 0, Gap = 1, Toc = 2 };

// A screen rectangle (x minimum, y minimum, x maximum, y maximum) with the view transform it was drawn in.
struct Box {
    const float *rect, *mat, *xlate, *center, *dcenter;
};

// A rectangle (box given) or a whole material surface (no box); mode 0 append, 1 replace, 2 delete. 1 done or
// nothing to do, -1 after a report, 0 when the rectangle selection failed (it reported the cause).
int area_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const KspecSelection& sel,
                OMobj_id spec_stock, const Box* box);
// One ring grown (mode 0) or shrunk (1): 1 done or nothing to do, -1 after a report.
int one_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const KspecSelection& sel,
               OMobj_id spec_stock);

// The member of the working item's type run and, when it fails, reported by its name (names[type]); other
// types change nothing. 1, or -1 after a report.
template <class Member>
int dispatch(OMobj_id spec_stock, const char* const names[3], Member member) {
    int bprop[2] = {0, 0}, type = 0;
    if (KZvacs_get_geom_before_spec_param(spec_stock, 0, bprop, &type) != 1)
        return kz::specmat::fail("KZvacs_get_geom_before_spec_param");
    if (type < 0 || type > 2) return 1;
    if (member(static_cast<Kind>(type)) != 1) return kz::specmat::fail(names[type]);
    return 1;
}

}  // namespace kz::specedit
