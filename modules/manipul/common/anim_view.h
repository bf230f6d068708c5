// The five members of a view transform as the animation modules hold them (a key frame or the view itself),
// read and written through the parameter store with the failing call's name reported under the module's name.
#pragma once

#include "calc/KZcalc_mat.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "vacs/KZvacs.h"

struct KZanimView {
    float mat[16];
    float xlate[3] = {0, 0, 0}, center[3] = {0, 0, 0}, ocenter[3] = {0, 0, 0}, dcenter[3] = {0, 0, 0};
    KZanimView() { KZcalc_mat_init(mat); }
};

// Key frame i of the animation group; false after the report "KZvacs_get_anim_xform".
inline bool KZanim_get_frame(const char* module, OMobj_id anim, int i, KZanimView& v) {
    if (KZvacs_get_anim_xform(anim, i, v.mat, v.xlate, v.center, v.ocenter, v.dcenter) == 1) return true;
    KZmodule_error(module, "KZvacs_get_anim_xform");
    return false;
}
// The view; false after the report "KZvacs_set_default_xform_detail".
inline bool KZanim_set_view(const char* module, OMobj_id view, const KZanimView& v) {
    if (KZvacs_set_default_xform_detail(view, v.mat, v.xlate, v.center, v.ocenter, v.dcenter) == 1) return true;
    KZmodule_error(module, "KZvacs_set_default_xform_detail");
    return false;
}
