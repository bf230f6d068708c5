// anim_control: the view at one step of the key-frame animation.
#include "anim_ctl.h"

#include <algorithm>
#include <cstring>

#include "calc/KZcalc_quat.h"
#include "manipul/common/anim_view.h"

namespace {

// Turns a step number into a view and writes it to the output object. The step is first located in
// a segment by summing the divides of the key frames, then the view is either copied from that key
// frame or blended with the next one. Steps outside the animation leave the output view untouched
// and still count as success. Nothing is kept between updates, so any step can be asked for in any
// order.
constexpr const char* kName = "anim_control";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

using View = KZanimView;

bool get_frame(OMobj_id anim, int i, View& v) { return KZanim_get_frame(kName, anim, i, v); }

// Rotation blended spherically and scale linearly between a and b at t.
void blend_matrix(const View& a, const View& b, float t, float* out) {
    // The scales are taken out first because the quaternions are made from the normalized
    // matrices; the blended scale is put back at the end.
    float sa = 0, sb = 0;
    KZcalc_geomat_2scale(a.mat, &sa);
    KZcalc_geomat_2scale(b.mat, &sb);
    KmatF na, nb, rot;
    KZcalc_geomat_normalize(a.mat, na);
    KZcalc_geomat_normalize(b.mat, nb);
    float qa[4], qb[4], q[4];
    KZcalc_quaternion_to_quat(na, qa);
    KZcalc_quaternion_to_quat(nb, qb);
    KZcalc_quaternion_interpolation(qa, qb, &t, q);
    KZcalc_quaternion_to_matrix(q, rot);
    const float scale = (sb - sa) * t + sa;
    KmatF scaled;
    KZcalc_geomat_rescale(rot, &scale, scaled);
    // Just the upper 3x3 part is copied over; the remaining elements keep what KZcalc_mat_init
    // gave them.
    KZcalc_mat_init(out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[4 * r + c] = scaled[4 * r + c];
}

}  // namespace

int KZfunc_anim_control(OMobj_id anim, int stepno, int interpolate, OMobj_id view) {
    const int s = stepno - 1;
    if (s < 0) return 1;
    int n = 0;
    if (KZvacs_get_anim_nanim(anim, &n) != 1) return fail("KZvacs_get_anim_nanim");
    if (n <= 0) return 1;
    // the segment of step s: a divide below 1 counts 0 and never starts a segment
    long sum = 0;
    // With divides 10, 5 and 1, step 13 gives s = 12: the sum passes it at 15, so seg = 1, d = 5,
    // p = 12 - 10 = 2 and t = 0.4.
    int seg = -1, d = 0;
    for (int i = 0; i < n; ++i) {
        int di = 0;
        if (KZvacs_get_anim_divide(anim, i, &di) != 1) return fail("KZvacs_get_anim_divide");
        di = std::max(di, 0);
        sum += di;
        if (s < sum) {
            seg = i;
            d = di;
            break;
        }
    }
    if (seg < 0) return 1;
    const long p = s - (sum - d);
    View a, out;
    if (!get_frame(anim, seg, a)) return -1;
    // at a key frame, and inside the last key frame's own steps (no key frame follows to blend towards), the
    // view is the key frame itself
    if (p == 0 || seg == n - 1) {
        out = a;
    } else {
        View b;
        if (!get_frame(anim, seg + 1, b)) return -1;
        const float t = static_cast<float>(static_cast<double>(p) / static_cast<double>(d));
        blend_matrix(a, b, t, out.mat);
        // The cubic needs one key frame before the segment and two after its start, so the first
        // segment and the last blended one fall back to the linear form.
        if (interpolate == 1 && n >= 4 && seg >= 1 && seg <= n - 3) {
            View before, after;
            if (!get_frame(anim, seg - 1, before) || !get_frame(anim, seg + 2, after)) return -1;
            const double td = t;
            // Lagrange weights for nodes at -1, 0, 1 and 2. They add up to 1; t = 0.5 gives
            // -0.0625, 0.5625, 0.5625 and -0.0625.
            const float w0 = static_cast<float>(-td * (td - 1) * (td - 2) / 6);
            const float w1 = static_cast<float>((td + 1) * (td - 1) * (td - 2) / 2);
            const float w2 = static_cast<float>(-(td + 1) * td * (td - 2) / 2);
            const float w3 = static_cast<float>((td + 1) * td * (td - 1) / 6);
            for (int k = 0; k < 3; ++k)
                out.xlate[k] = w0 * before.xlate[k] + w1 * a.xlate[k] + w2 * b.xlate[k] + w3 * after.xlate[k];
        } else {
            for (int k = 0; k < 3; ++k) out.xlate[k] = a.xlate[k] + (b.xlate[k] - a.xlate[k]) * t;
        }
        // The centers are not blended: they hold the values of key frame a through the segment and
        // change at the next key frame.
        std::memcpy(out.center, a.center, sizeof out.center);
        std::memcpy(out.ocenter, a.ocenter, sizeof out.ocenter);
        std::memcpy(out.dcenter, a.dcenter, sizeof out.dcenter);
    }
    return KZanim_set_view(kName, view, out) ? 1 : -1;
}

int KZanim_control_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    (void)seq_num;
    const KZmodule_params p(obj, kName);
    int stepno = 0, interpolate = 0;
    if (!p.get("stepno", stepno) || !p.get("interpolate", interpolate)) return 0;
    if (KZfunc_anim_control(p.sub("in"), stepno, interpolate, p.sub("xform")) != 1) {
        KZmodule_error(kName, "KZfunc_anim_control");
        return 0;
    }
    return 1;
}
