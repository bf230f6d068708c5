// The first index of each axis of the CT range that the ROI volume covers: where the ROI grid starts in the
// CT file's grid (0 when the range is not set).
#pragma once

#include "arr.h"
#include "bindings/groups.h"

namespace kz::inout {

inline void roi_first_indices(KroiForm& form, long long out[3]) {
    OMXobj* ranges[3] = {&form.ctm_i, &form.ctm_j, &form.ctm_k};
    for (int a = 0; a < 3; ++a) {
        xp_long n = 0;
        int* p = static_cast<int*>(ranges[a]->ret_typed_array_ptr(OM_GET_ARRAY_RD, OM_TYPE_INT, &n));
        out[a] = p && n > 0 ? p[0] : 0;
        if (p) ARRfree(p);
    }
}

}  // namespace kz::inout
