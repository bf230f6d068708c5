// The module "pickking": the picking plane through the model, normal to a coordinate axis, through three picks
// or typed angles, or through a bone axis turned about it; its angles, offset and offset range over the model.
#include <algorithm>
#include <cmath>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Computes a cutting plane as two angles, an offset and the offset range that covers the model,
// and writes them to the module's own parameters. The update derives one action from the mode and
// the changed inputs: modes 0 to 2 take a coordinate axis, 3 collects three picks or accepts typed
// angles, and higher modes use a bone axis. Picks and bone axes both end as a normal and a point,
// which plane_from turns into angles and offset. "stock_no" counts the picks collected so far and
// links the calculation to the drawing, which comes last and shows the picks or the axis.
int KZpickking_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_pickking_axis(OMobj_id in, int mode, OMobj_id obj);
int KZfunc_pickking_arb(OMobj_id in, const float* pick, OMobj_id stock_no, OMobj_id stock_point, OMobj_id obj);
int KZfunc_pickking_rotchg(OMobj_id in, double rotx, double roty, OMobj_id stock_no, OMobj_id obj);
int KZfunc_pickking_boneaxis(OMobj_id in, OMobj_id baxis, int no, double degree, OMobj_id obj);
void KZfunc_pickking_range(const float box[8][3], double a, double b, double* lo, double* hi);
int KZfunc_pickking_draw(int mode, int visible, OMobj_id baxis, OMobj_id stock_no, OMobj_id stock_point, int no,
                         float radius, OMobj_id out);

namespace {

constexpr const char* kName = "pickking";
constexpr double kRad = 0.01745329251, kDeg = 57.29577951;

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The eight corners of the model's extent, widened by 1/100000 of its size when asked. 1 done, 0 no extent.
int extent_box(OMobj_id in, bool widen, float box[8][3]) {
    float lo[3], hi[3];
    if (FLDget_coord_extent(in, lo, hi) != 1) return 0;
    if (widen)
        for (int k = 0; k < 3; ++k) {
            // Each direction is widened by its own size: an extent of 0 to 200 becomes -0.002 to
            // 200.002, while a flat direction stays flat.
            const double d = (static_cast<double>(hi[k]) - lo[k]) / 100000.0;
            lo[k] = static_cast<float>(lo[k] - d);
            hi[k] = static_cast<float>(hi[k] + d);
        }
    const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 3; ++k) box[c][k] = corner[c][k] ? hi[k] : lo[k];
    return 1;
}

// Node-count test and the unwidened box of the three-point and bone-axis planes: 1 go on, 0 nothing to do.
int model_box(OMobj_id in, float box[8][3]) {
    int nn = 0;
    // A field without nodes gives 0, which callers pass on without a report; a field with nodes
    // but no extent is a reported failure.
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    if (extent_box(in, false, box) != 1) return fail("FLDget_coord_extent");
    return 1;
}

// Writes a plane parameter when it changed by more than 1e-20; *written tells whether it did.
bool put(const KZmodule_params& p, const char* name, double v, bool* written = nullptr) {
    // The present value is read first so that an equal one causes no write. Doubles of ordinary
    // angle size differ by far more than 1e-20 when they differ at all, so the test is practically
    // one for equality.
    double now = 0;
    if (written) *written = false;
    if (!p.get(name, now)) return false;
    if (std::fabs(now - v) <= 1e-20) return true;
    if (!p.set(name, v)) return false;
    if (written) *written = true;
    return true;
}

// Callers pass s as a length of at least 1e-10, so the division is sound, and the clamp keeps
// rounding from pushing acos outside its domain. With c = 0 and s = 1 the arc is 90, giving 90
// when negative is set and -90 otherwise; c = -s gives 0 either way.
double signed_angle(double c, double s, bool negative) {
    const double t = std::acos(std::clamp(c / s, -1.0, 1.0)) * kDeg;
    return negative ? 180 - t : t - 180;
}

// The angles (a about x, b about y) and the offset of the plane through p with normal -n.
void plane_from(const double* n, const double* p, double* a, double* b, double* off) {
    // The normal's length in the x-z plane. When it is nearly 0 the normal runs along y, the turn
    // about y is undefined, and 0 is taken.
    const double s = std::sqrt(n[0] * n[0] + n[2] * n[2]);
    *b = s < 1e-10 ? 0 : signed_angle(n[2], s, n[0] < 0);
    // The turn by b removes the normal's x part, so the second angle can be found from y and z
    // alone. For n = (1, 0, 0), b is -90 and m becomes (0, 0, -1), which gives a = 0.
    const double rb = *b * kRad, cb = std::cos(rb), sb = std::sin(rb);
    const double m[3] = {n[0] * cb - n[2] * sb, n[1], n[0] * sb + n[2] * cb};
    const double s2 = std::sqrt(m[1] * m[1] + m[2] * m[2]);
    *a = s2 < 1e-10 ? 0 : -signed_angle(m[2], s2, m[1] < 0);
    // The point goes through the same two turns as the normal, and the z left over is the offset.
    // With n = (1, 0, 0) and p = (5, 0, 0) it is -5, the distance along -n.
    const double q[3] = {p[0] * cb - p[2] * sb, p[1], p[0] * sb + p[2] * cb};
    const double ra = *a * kRad;
    *off = -q[1] * std::sin(ra) + q[2] * std::cos(ra);
}

bool put_plane(const KZmodule_params& p, const float box[8][3], double a, double b, double off) {
    double lo = 0, hi = 0;
    KZfunc_pickking_range(box, a, b, &lo, &hi);
    // The writes stop at the first failure. The angles and the limits go in before the offset, so
    // the offset is set when its range already belongs to the new plane.
    return put(p, "rotX", a) && put(p, "rotY", b) && put(p, "minOffset", lo) && put(p, "maxOffset", hi) &&
           put(p, "offset", off);
}

bool read_points(OMobj_id stock_point, float* pts) {
    if (kz::vacs::copy_array(stock_point, OM_TYPE_FLOAT, pts, 9, false) == 1) return true;
    KZmodule_error(kName, "get numeric(stock_point)");
    return false;
}

}  // namespace

void KZfunc_pickking_range(const float box[8][3], double a, double b, double* lo, double* hi) {
    // The turn is about the coordinate origin, not the model's centre, so the limits are measured
    // from the same zero as the offset in plane_from.
    const float af = static_cast<float>(a), bf = static_cast<float>(b), origin[3] = {0, 0, 0};
    float d[8];
    KZcalc_rot_yxrot_node_z_opp(8, &box[0][0], origin, &af, &bf, d);
    *lo = *hi = d[0];
    // Corner 0 seeds both limits, so a model wholly on one side of the origin doesn't get 0 as a
    // false limit. Eight corners are enough because a linear distance over a box is extreme at a
    // corner.
    for (int c = 1; c < 8; ++c) {
        *lo = std::min<double>(*lo, d[c]);
        *hi = std::max<double>(*hi, d[c]);
    }
}

int KZfunc_pickking_axis(OMobj_id in, int mode, OMobj_id obj) {
    float box[8][3];
    // An unknown mode or a field without extent leaves the parameters as they are and counts as
    // success.
    if (mode < 0 || mode > 2 || extent_box(in, true, box) != 1) return 1;
    // Pairs of rotX and rotY. By the formula in plane_from they make the offset equal to x, y and
    // z for modes 0, 1 and 2: for mode 1, -y * sin(-90) gives y. The offset itself is left alone
    // here; just the angles and its limits are written.
    const double pairs[3][2] = {{0, 90}, {-90, 0}, {0, 0}};
    double lo = 0, hi = 0;
    KZfunc_pickking_range(box, pairs[mode][0], pairs[mode][1], &lo, &hi);
    KZmodule_params p(obj, kName);
    return put(p, "rotX", pairs[mode][0]) && put(p, "rotY", pairs[mode][1]) && put(p, "minOffset", lo) &&
                   put(p, "maxOffset", hi)
               ? 1
               : -1;
}

// Called once per pick. The first two calls store their point and return; the third computes the
// plane and sets the count back to 0.
int KZfunc_pickking_arb(OMobj_id in, const float* pick, OMobj_id stock_no, OMobj_id stock_point, OMobj_id obj) {
    float box[8][3];
    const int r = model_box(in, box);
    if (r != 1) return r;
    KZmodule_params p(obj, kName);
    int k = 0;
    if (OMget_int_val(stock_no, &k) != 1) return p.fail_get("stock_no", -1);
    // The stock holds three points: a count outside 0-2 changes nothing.
    if (k < 0 || k > 2) return 1;
    // k is the slot for this pick and the stored count becomes k + 1, which the drawing uses to
    // decide how many spheres to show.
    if (OMset_int_val(stock_no, k + 1) != 1) return p.fail_set("stock_no", -1);
    float pts[9];
    if (!read_points(stock_point, pts)) return -1;
    std::copy(pick, pick + 3, pts + 3 * k);
    if (kz::vacs::copy_array(stock_point, OM_TYPE_FLOAT, pts, 9, true) != 1) return fail("get numeric(stock_point)");
    if (k + 1 < 3) return 1;
    // Both refusals and a failed write end here: with the count at 0 the next pick starts a new
    // set of three at slot 0, overwriting the old points.
    auto restart = [&](const char* text) {
        OMset_int_val(stock_no, 0);
        return text ? fail(text) : -1;
    };
    auto same = [&](int i, int j) {
        return pts[3 * i] == pts[3 * j] && pts[3 * i + 1] == pts[3 * j + 1] && pts[3 * i + 2] == pts[3 * j + 2];
    };
    if (same(0, 1) || same(0, 2) || same(1, 2)) return restart("Point is same coordinates !!");
    const float e1[3] = {pts[3] - pts[0], pts[4] - pts[1], pts[5] - pts[2]};
    const float e2[3] = {pts[6] - pts[3], pts[7] - pts[4], pts[8] - pts[5]};
    // The cross product of two edges. Picks (0,0,5), (1,0,5) and (1,1,5) give n = (0,0,1), from
    // which plane_from gets a = 0, b = -180 and offset -5.
    const float nf[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double n[3] = {nf[0], nf[1], nf[2]};
    // Distinct points on one line span no plane: refused like coincident ones.
    if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < 1e-20) return restart("Point is same coordinates !!");
    // All three picks lie in the plane, so the second one serves as well as another for the
    // offset.
    const double p2[3] = {pts[3], pts[4], pts[5]};
    double a = 0, b = 0, off = 0;
    plane_from(n, p2, &a, &b, &off);
    if (!put_plane(p, box, a, b, off)) return restart(nullptr);
    // The count of 0 also makes the drawing that follows show no pick spheres once the plane is
    // set.
    if (OMset_int_val(stock_no, 0) != 1) return p.fail_set("stock_no", -1);
    return 1;
}

// The angles are already in rotX and rotY, typed by the user, so just the offset limits are
// recalculated and the offset stays.
int KZfunc_pickking_rotchg(OMobj_id in, double rotx, double roty, OMobj_id stock_no, OMobj_id obj) {
    float box[8][3];
    const int r = model_box(in, box);
    if (r != 1) return r;
    KZmodule_params p(obj, kName);
    double lo = 0, hi = 0;
    KZfunc_pickking_range(box, rotx, roty, &lo, &hi);
    bool w1 = false, w2 = false;
    if (!put(p, "minOffset", lo, &w1) || !put(p, "maxOffset", hi, &w2)) return -1;
    // A moved limit means the orientation really changed, so a half-collected set of picks is
    // dropped.
    if ((w1 || w2) && OMset_int_val(stock_no, 0) != 1) return p.fail_set("stock_no", -1);
    return 1;
}

int KZfunc_pickking_boneaxis(OMobj_id in, OMobj_id baxis, int no, double degree, OMobj_id obj) {
    float box[8][3];
    const int r = model_box(in, box);
    if (r != 1) return r;
    if (no < 0 || no > 4) return 1;
    int calc[5], type = 0;
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) return fail("KZvacs_get_baxis_calc");
    // An axis not marked as calculated has no usable points, so the plane stays where it was.
    if (calc[no] == 0) return 1;
    double pt[30], vec[15], al[5], be[5];
    if (KZvacs_get_baxis_parts(baxis, no, &type, pt, vec, al, be) != 1) return fail("KZvacs_get_baxis_parts");
    const double* A = pt;
    const double* B = pt + 3;
    double len = 0, mid[3];
    KZcalc_measure_lengd(A, B, &len);
    KZcalc_measure_centred(2, pt, mid);
    const double origin[3] = {0, 0, 0}, quarter = 90, na = -al[0], nb = -be[0];
    // Builds a vector square to the axis: one of the axis length along z is laid into the x-y
    // plane, spun by the chosen degree, then tilted by the negated axis angles. The spin must come
    // before the tilt, while z still stands for the bone axis; afterwards it would turn about the
    // wrong direction.
    double v[3] = {0, 0, len};
    KZcalc_rot_yrot_noded(1, v, origin, &quarter, v);
    KZcalc_rot_zrot_noded(1, v, origin, &degree, v);
    KZcalc_rot_xyrot_noded(1, v, origin, &na, &nb, v);
    // D is the third point of the plane, beside the middle of the axis, so A, B and D can be
    // treated like three picks.
    const double D[3] = {mid[0] + v[0], mid[1] + v[1], mid[2] + v[2]};
    const double e1[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]}, e2[3] = {D[0] - B[0], D[1] - B[1], D[2] - B[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double a = 0, b = 0, off = 0;
    plane_from(n, B, &a, &b, &off);
    return put_plane(KZmodule_params(obj, kName), box, a, b, off) ? 1 : -1;
}

int KZfunc_pickking_draw(int mode, int visible, OMobj_id baxis, OMobj_id stock_no, OMobj_id stock_point, int no,
                         float radius, OMobj_id out) {
    // The output is reset before the mode is looked at, so the returns below that draw nothing
    // don't leave the previous drawing standing.
    KZgeom_init_output(out);
    if (mode == 3) {
        int k = 0;
        if (OMget_int_val(stock_no, &k) != 1) return KZmodule_params(out, kName).fail_get("stock_no", -1);
        if (k < 1) return 1;
        float pts[9];
        if (!read_points(stock_point, pts)) return -1;
        KgeomBuilder* b = KZgeom_create(0);
        if (!b) return fail("KZfunc_pickking_draw");
        // The count is capped at the three points the array holds.
        for (int i = 0; i < std::min(k, 3); ++i) KZgeom_add_cell_uniform(b, pts + 3 * i, nullptr, 1, 0);
        KZgeom_set_output_radius(out, b, radius);
        KZgeom_free(b);
        return 1;
    }
    if (mode != 4 || visible == 0 || no < 0 || no > 4) return 1;
    int calc[5], type = 0;
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) return fail("KZvacs_get_baxis_calc");
    if (calc[no] == 0) return 1;
    double pt[30], vec[15], al[5], be[5];
    if (KZvacs_get_baxis_parts(baxis, no, &type, pt, vec, al, be) != 1) return fail("KZvacs_get_baxis_parts");
    // The first two points of pt are the ends A and B that the bone-axis plane is built on.
    const float seg[6] = {float(pt[0]), float(pt[1]), float(pt[2]), float(pt[3]), float(pt[4]), float(pt[5])};
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return fail("KZfunc_pickking_draw");
    KZgeom_add_cell_uniform(b, seg, nullptr, 2, 0);
    KZgeom_set_output(out, b);
    KZgeom_free(b);
    return 1;
}

int KZpickking_update(OMobj_id obj, unsigned, int seq) {
    KZmodule_params p(obj, kName);
    int mode = 0, arb = 0, no = 0, visible = 0;
    double rotx = 0, roty = 0, degree = 0, sphere = 0;
    if (!(p.get("mode", mode) && p.get("arb_active", arb) && p.get("rotX", rotx) && p.get("rotY", roty) &&
          p.get("baxis_no", no) && p.get("baxis_degree", degree) && p.get("sphere", sphere) &&
          p.get("baxs_visible", visible)))
        return 0;
    const OMobj_id in = p.sub("in"), baxis = p.sub("baxisForm"), out = p.sub("out"), stock_no = p.sub("stock_no"),
                   stock_point = p.sub("stock_point");
    auto changed = [&](const char* n) { return p.changed(n, seq); };
    // 0 none, 1 coordinate axis, 2 just restart the picking, 3 take a pick, 4 typed angles, 5 bone
    // axis.
    int action = 0;
    if (mode >= 0 && mode <= 2) {
        if (changed("in") || changed("mode")) action = 1;
    } else if (mode == 3) {
        // A new model or mode, or a switch of "arb_active", goes before a pick that arrives in the
        // same update, so that pick is not taken into the fresh set.
        if (changed("in") || changed("mode") || changed("arb_active"))
            action = 2;
        else if (changed("pick_in") && arb != 0)
            action = 3;
        else if ((changed("rotX") || changed("rotY")) && arb != 0)
            action = 4;
    } else if (mode > 3) {
        if (changed("in") || changed("baxisForm") || changed("mode") || changed("baxis_no") || changed("baxis_degree"))
            action = 5;
    }
    // A mode below 0 has no plane: nothing is computed.
    {
        // The block limits this object's lifetime to the calculation's writes to the module's own
        // parameters; the drawing comes after it.
        KZmodule_own_writes quiet(obj);
        // These actions abandon collected picks. Action 3 needs the count to find its slot, and
        // action 4 resets it itself when a limit moves.
        if ((action == 1 || action == 2 || action == 5) && !p.set("stock_no", 0)) return 0;
        if (action == 1 && KZfunc_pickking_axis(in, mode, obj) != 1) return p.fail("KZfunc_pickking_axis");
        if (action == 3) {
            float pick[3];
            // A pick that can't be read is skipped without failing the update.
            if (kz::vacs::copy_array(p.sub("pick_in"), OM_TYPE_FLOAT, pick, 3, false) == 1 &&
                KZfunc_pickking_arb(in, pick, stock_no, stock_point, obj) != 1)
                return p.fail("KZfunc_pickking_arb");
        }
        if (action == 4 && KZfunc_pickking_rotchg(in, rotx, roty, stock_no, obj) != 1)
            return p.fail("KZfunc_pickking_rotchg");
        if (action == 5 && KZfunc_pickking_boneaxis(in, baxis, no, degree, obj) != 1)
            return p.fail("KZfunc_pickking_boneaxis");
    }
    // Drawn on every update, even with action 0, so a new sphere size or visibility shows without
    // recalculating the plane.
    if (KZfunc_pickking_draw(mode, visible, baxis, stock_no, stock_point, no, static_cast<float>(sphere), out) != 1)
        return p.fail("KZfunc_pickking_draw");
    return 1;
}
