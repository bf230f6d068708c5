// Modules view_multitype and view_normalize: the layout of the main window's two viewers by view mode, and a
// default view transform that centres the displayed model and scales it to a fixed size on screen.
#include "fld.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "vacs/KZvacs.h"

namespace {

// Arranges two viewers by mode and places a model in its view. KZview_multitype_update writes
// position, size and activity of the viewers after a resize or a mode change, and remembers the
// mode it laid out in stk_mode. KZview_normalize_update checks the field with
// KZfunc_view_normalize_incheck, then has KZfunc_view_normalize_main set the transform, using
// "continued" as a latch so that this happens once per activation.
constexpr const char* kLayout = "view_multitype";
constexpr const char* kNormalize = "view_normalize";

}  // namespace

int KZview_multitype_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kLayout);
    int w = 0, h = 0, rate = 0, mode = 0, stk_mode = 0;
    if (!p.get("clientWidth", w) || !p.get("clientHeight", h) || !p.get("rate", rate) || !p.get("mode", mode) ||
        !p.get("stk_mode", stk_mode))
        return 0;
    // rate is the percentage of the height for view2; view1 gets the rest.
    const int share = 100 - rate;
    if (w <= 40 || h <= 40) return 1;
    const bool resized = p.changed("clientWidth", seq_num) || p.changed("clientHeight", seq_num) ||
                         p.changed("rate", seq_num);
    // A size or rate change always lays out again. A mode change does so only when the mode
    // differs from the one last laid out.
    if (!resized && !(p.changed("mode", seq_num) && mode != stk_mode)) return 1;

    struct Item {
        const char* name;
        int value;
    };
    // Stops at the first member that cannot be set, so the later ones in the list keep their
    // values.
    auto write = [&](std::initializer_list<Item> items) {
        for (const Item& i : items)
            if (!p.set(i.name, i.value)) return false;
        return true;
    };
    bool ok = true;
    if (mode == 0) {
        // The cast cuts the fraction off and view2 takes the remainder, so the two heights always
        // add up to h. With h = 755 and rate = 30, view1 gets 528 of 528.5 and view2 gets 227. A
        // viewer left with 40 or less is switched off.
        const int upper = static_cast<int>(static_cast<float>(h * share) * 0.01f);
        ok = write({{"scroll_act", 1},
                    {"view1_act", upper > 40 ? 1 : 0},
                    {"view1_y", 0},
                    {"view1_width", w - 20},
                    {"view1_height", upper},
                    {"view2_act", h - upper > 40 ? 1 : 0},
                    {"view2_y", upper},
                    {"view2_width", w - 20},
                    {"view2_height", h - upper}});
    } else if (mode == 1) {
        ok = write({{"scroll_act", 0}, {"view1_act", 1}, {"view1_y", 0}, {"view1_width", w}, {"view1_height", h},
                    {"view2_act", 0}});
    } else if (mode == 2) {
        ok = write({{"scroll_act", 0}, {"view1_act", 0}, {"view2_act", 1}, {"view2_y", 0}, {"view2_width", w},
                    {"view2_height", h}});
    }
    // The mode is remembered only after every write has succeeded.
    return ok && p.set("stk_mode", mode) ? 1 : 0;
}

// Returns 1 with *nnodes = 0 and a unit box for a field without nodes, so the caller must look at
// the count and not only at the status. The count is set last, after all checks have passed.
int KZfunc_view_normalize_incheck(OMobj_id field, int view3d, int* nnodes, float* min, float* max) {
    *nnodes = 0;
    for (int k = 0; k < 3; ++k) {
        min[k] = 0.0f;
        max[k] = 1.0f;
    }
    int n = 0;
    if (FLDget_nnodes(field, &n) != 1 || n < 1) return 1;
    int nspace = 0;
    if (FLDget_nspace(field, &nspace) != 1) {
        KZmodule_error(kNormalize, "FLDget_nspace");
        return -1;
    }
    if (view3d != 0 && nspace != 3) {
        KZmodule_error(kNormalize, "nspace is not 3.");
        return -1;
    }
    if (view3d == 0 && nspace != 2) {
        KZmodule_error(kNormalize, "nspace is not 2.");
        return -1;
    }
    if (FLDget_coord_extent(field, min, max) != 1) {
        KZmodule_error(kNormalize, "FLDget_coord_extent");
        return -1;
    }
    *nnodes = n;
    return 1;
}

// Scales the larger of the x and y extents to 10 * scale; z does not count. The caller must make
// sure that one of the two is positive, as it is the divisor. Example: a box of 200 by 50 from the
// origin with scale 1 gives s = 0.05, centre (100, 25) and a translation of (-5, -1.25), which
// brings the scaled centre to the origin.
int KZfunc_view_normalize_main(int view3d, const float* min, const float* max, float scale, OMobj_id xform) {
    const float a = 10.0f * scale;
    const float dx = max[0] - min[0], dy = max[1] - min[1];
    const float s = dx > dy ? a / dx : a / dy;
    const float m[3] = {(min[0] + max[0]) / 2.0f, (min[1] + max[1]) / 2.0f,
                        view3d != 0 ? (min[2] + max[2]) / 2.0f : 0.0f};
    float mat[16] = {};
    mat[0] = mat[5] = mat[10] = s;
    mat[15] = 1.0f;
    float xlate[3], dcenter[3];
    for (int k = 0; k < 3; ++k) {
        xlate[k] = -s * m[k];
        dcenter[k] = s * m[k];
    }
    if (KZvacs_set_default_xform_detail(xform, mat, xlate, m, m, dcenter) != 1) {
        KZmodule_error(kNormalize, "KZvacs_set_default_xform_detail");
        return -1;
    }
    return 1;
}

int KZview_normalize_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kNormalize);
    int view3d = 0, active = 0, continued = 0;
    double scale = 1.0;
    if (!p.get("view3d", view3d) || !p.get("active", active) || !p.get("continued", continued) ||
        !p.get("norm_scale", scale))
        return 0;
    const OMobj_id xform = p.sub("xform");
    // Switching off releases the latch, so the next activation places the model again.
    if (active == 0) return p.set("continued", 0) ? 1 : 0;
    int nnodes = 0;
    float min[3], max[3];
    if (KZfunc_view_normalize_incheck(p.sub("in"), view3d, &nnodes, min, max) != 1)
        return p.fail("KZfunc_view_normalize_incheck");
    // Tested before the latch, so a model that becomes empty releases it and the next one is
    // placed afresh.
    if (nnodes == 0) return p.set("continued", 0) ? 1 : 0;
    if (continued != 0) return 1;
    // A model without extent in x and y has no scale: the transform and the latch stay as they are.
    if (!(max[0] - min[0] > 0.0f) && !(max[1] - min[1] > 0.0f)) return 1;
    if (KZfunc_view_normalize_main(view3d, min, max, static_cast<float>(scale), xform) != 1)
        return p.fail("KZfunc_view_normalize_main");
    // Set only after the transform was written; a failed attempt leaves the latch open.
    return p.set("continued", 1) ? 1 : 0;
}
