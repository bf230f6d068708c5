// The module "matching_control": the moved model placed onto the base model through its view transform, by
// translation, rotation and scaling steps, by a registration from three to five point pairs, or from a
// registration transform file.
#include <algorithm>
#include <cmath>
#include <string>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "ixport/KZixport.h"
#include "manipul/mat_ctl/mat_ctl_search.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Each update picks at most one action from the changed parameters and the mode, runs the function
// for it, and then rebuilds the point markers and visibility flags from the state left behind. Two
// objects carry that state between updates: stock holds the picked points of both faces with their
// counts and flags, and xform holds the matrix, translation and centres. Picks fill stock until
// both faces are ready, and the fit then turns them into a new xform. The functions return 1 on
// success; with any other result the update reports the step and returns 0 without rebuilding the
// output.
int KZmatching_control_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_matching_control_init(OMobj_id in, int reset, OMobj_id stock, OMobj_id xform);
int KZfunc_matching_control_trans(int axis, float dist, OMobj_id xform);
int KZfunc_matching_control_rotate(int axis, float deg, OMobj_id xform);
int KZfunc_matching_control_scale(float target, OMobj_id xform);
int KZfunc_matching_control_pickadd(int face, const float* point, OMobj_id stock);
int KZfunc_matching_control_stkdel(int face, OMobj_id stock);
int KZfunc_matching_control_string(OMobj_id stock);
int KZfunc_matching_control_calc(OMobj_id stock, OMobj_id xform);
int KZfunc_matching_control_calc_rtn(const float* tri, float* frame, float* inverse);
int KZfunc_matching_control_geom(OMobj_id xform, int selec, int hide, float sphere, OMobj_id stock, OMobj_id out,
                                 float* scale, int* base_visible, int* trans_visible);
int KZfunc_matching_control_read(const char* name, OMobj_id xform);
int KZfunc_matching_control_write(const char* name, OMobj_id xform);

namespace {

constexpr const char* kName = "matching_control";
// The point capacity per face. It is also the row length of the base array that the offset search
// takes as [5][3], so the two must change together.
constexpr int kMax = 5;

// Returning -1 here lets a caller report and leave in one statement, as in return fail(...).
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}
KZmodule_params stock_params(OMobj_id stock) { return KZmodule_params(stock, kName); }
// Faces count from 0 in the code and from 1 in the parameter names: face 0 with "select" gives
// "face1_select".
std::string face_name(int face, const char* what) { return "face" + std::to_string(face + 1) + "_" + what; }

// A face's count as stored, and its points (at most five; a larger count from outside is taken as five).
bool get_face(OMobj_id stock, int face, int& n, float* pts) {
    KZmodule_params p = stock_params(stock);
    if (!p.get(face_name(face, "select"), n)) return false;
    n = std::clamp(n, 0, kMax);
    const std::string name = face_name(face, "point");
    // The whole array of 15 floats is copied whatever the count is, so pts must have room for 3 *
    // kMax values; only the first n points are meaningful.
    if (kz::vacs::copy_array(p.sub(name), OM_TYPE_FLOAT, pts, 3 * kMax, false) != 1) {
        p.fail_get(name, -1);
        return false;
    }
    return true;
}

// The transform is read and written as one set of five. A caller that changes only some members
// must start from get_view, because set_view hands over all of them.
struct View {
    float mat[16], xlate[3], center[3], ocenter[3], dcenter[3];
};
bool get_view(OMobj_id xform, View& v) {
    if (KZvacs_get_default_xform_detail(xform, v.mat, v.xlate, v.center, v.ocenter, v.dcenter) == 1) return true;
    fail("KZvacs_get_default_xform_detail");
    return false;
}
bool set_view(OMobj_id xform, const View& v) {
    if (KZvacs_set_default_xform_detail(xform, v.mat, v.xlate, v.center, v.ocenter, v.dcenter) == 1) return true;
    fail("KZvacs_set_default_xform_detail");
    return false;
}

// The mean length of the first three rows of the matrix (rows at or below 1e-10 squared add nothing).
double current_scale(const float* m) {
    double sum = 0;
    for (int r = 0; r < 3; ++r) {
        const double s = double(m[4 * r]) * m[4 * r] + double(m[4 * r + 1]) * m[4 * r + 1] + double(m[4 * r + 2]) * m[4 * r + 2];
        if (s > 1e-10) sum += std::sqrt(s);
    }
    // The divisor stays 3 even when a row was skipped: row lengths 2, 2 and 0 give 4/3, not 2.
    return sum / 3;
}

// An array member of the view transform, read and written whole.
int edit_array(OMobj_id xform, const char* name, int n, float* v, bool set) {
    // Write access is asked for only when the array is to be stored; n must be the full length of
    // the member, 3 for "xlate" and 16 for "mat".
    OMobj_id a = OMfind_subobj(xform, OMstr_to_name(name), set ? OM_OBJ_RW : OM_OBJ_RD);
    if (OMis_null_obj(a) || kz::vacs::copy_array(a, OM_TYPE_FLOAT, v, n, set) != 1) {
        KZmodule_error_set(kName, name);
        return -1;
    }
    return 1;
}

}  // namespace

int KZfunc_matching_control_string(OMobj_id stock) {
    KZmodule_params p = stock_params(stock);
    const bool en = KZlang_check_lang() != 0;
    for (int face = 0; face < 2; ++face) {
        int n = 0, sw = 0;
        if (!p.get(face_name(face, "select"), n) || !p.get(face_name(face, "switch"), sw)) return -1;
        std::string text;
        const char* mark = sw == 1 ? (en ? "+" : "■") : (en ? "-" : "□");
        // One mark stands for each picked point, and the kind of mark shows whether the face is
        // ready: four points with the switch at 1 give "++++" in English.
        for (int i = 0; i < std::clamp(n, 0, kMax); ++i) text += mark;
        if (!p.set(face_name(face, "inf"), text)) return -1;
    }
    return 1;
}

int KZfunc_matching_control_stkdel(int face, OMobj_id stock) {
    KZmodule_params p = stock_params(stock);
    // Setting the count to 0 is what empties the face; the coordinates stay in the point array,
    // where the next picks overwrite them. calc_switch is cleared too, since it is shared by both
    // faces and a fit no longer matches the picks.
    if (!(p.set("calc_switch", 0) && p.set(face_name(face, "switch"), 0) && p.set(face_name(face, "select"), 0)))
        return -1;
    if (KZfunc_matching_control_string(stock) != 1) return fail("KZfunc_matching_control_string");
    return 1;
}

int KZfunc_matching_control_init(OMobj_id in, int reset, OMobj_id stock, OMobj_id xform) {
    for (int face = 0; face < 2; ++face)
        if (KZfunc_matching_control_stkdel(face, stock) != 1) return fail("KZfunc_matching_control_stkdel");
    // Without a reset only the picks are dropped and the present placement survives a change of
    // the input.
    if (reset == 0) return 1;
    View v{};
    KZcalc_mat_init(v.mat);
    // The cleared transform is stored before the input is looked at, so an input without nodes
    // still ends with a reset placement and counts as success.
    if (!set_view(xform, v)) return -1;
    int nn = 0, nspace = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_nspace(in, &nspace) != 1) return fail("get parameter(nspace)");
    if (nspace != 3) return fail("nspace is not 3.");
    float lo[3], hi[3];
    if (FLDget_coord_extent(in, lo, hi) != 1) return fail("FLDget_coord_extent");
    // All three centres go to the middle of the bounding box, so that later turns pivot about the
    // model itself: an extent from 0 to 10 on one axis gives 5.
    for (int k = 0; k < 3; ++k) v.center[k] = v.ocenter[k] = v.dcenter[k] = (lo[k] + hi[k]) / 2;
    return set_view(xform, v) ? 1 : -1;
}

int KZfunc_matching_control_trans(int axis, float dist, OMobj_id xform) {
    float t[3];
    if (edit_array(xform, "xlate", 3, t, false) != 1) return -1;
    // The distance is a step added to the present translation, not a new position. The axis must
    // be 0 to 2, as it indexes t directly.
    t[axis] += dist;
    return edit_array(xform, "xlate", 3, t, true);
}

int KZfunc_matching_control_rotate(int axis, float deg, OMobj_id xform) {
    float m[16], g[16], out[16];
    if (edit_array(xform, "mat", 16, m, false) != 1) return -1;
    // Exactly one of the three calls has to fill g, so the axis must be 0, 1 or 2.
    if (axis == 0) KZcalc_rot_xrot_matrix(&deg, g);
    if (axis == 1) KZcalc_rot_yrot_matrix(&deg, g);
    if (axis == 2) KZcalc_rot_zrot_matrix(&deg, g);
    // The turn is combined with the stored matrix, so deg is a step on top of earlier turns and
    // any scale already in the matrix is kept. The product goes to an array of its own, leaving
    // both factors intact while it is formed.
    KZcalc_mat_mul(m, g, out);
    return edit_array(xform, "mat", 16, out, true);
}

int KZfunc_matching_control_scale(float target, OMobj_id xform) {
    float m[16], s[16], out[16];
    if (edit_array(xform, "mat", 16, m, false) != 1) return -1;
    // Written as negated comparisons, the test below also refuses a NaN scale, which would pass a
    // plain "less than or equal" check.
    const double now = current_scale(m);
    // A degenerate matrix has no scale to divide by, and a scale of 0 or less would make it one.
    if (!(now > 1e-10) || !(target > 0) || !std::isfinite(target))
        return fail(KZlang_text("The scale cannot be changed (the scale or the matrix is not usable).",
                                "スケールを変更できません（スケールまたは行列が不適切です）。"));
    // The target is an absolute scale, so only the ratio to the present one is applied: going from
    // 2 to 3 multiplies by 1.5, and repeating the same request multiplies by about 1.
    const float f = static_cast<float>(target / now);
    KZcalc_rot_scale_matrix(&f, s);
    KZcalc_mat_mul(m, s, out);
    return edit_array(xform, "mat", 16, out, true);
}

int KZfunc_matching_control_pickadd(int face, const float* point, OMobj_id stock) {
    KZmodule_params p = stock_params(stock);
    int n = 0;
    float pts[3 * kMax];
    if (!p.get(face_name(face, "select"), n)) return -1;
    // A full face starts over: with five points stored, the next pick lands in slot 0 and the
    // count becomes 1. A negative count is treated the same way.
    if (n > 4 || n < 0) n = 0;
    const std::string name = face_name(face, "point");
    if (kz::vacs::copy_array(p.sub(name), OM_TYPE_FLOAT, pts, 3 * kMax, false) != 1) return p.fail_get(name, -1);
    std::copy(point, point + 3, pts + 3 * n);
    if (kz::vacs::copy_array(p.sub(name), OM_TYPE_FLOAT, pts, 3 * kMax, true) != 1) return p.fail_set(name, -1);
    ++n;
    int sw = 0;
    // Three points are the least that define a plane, so the face becomes ready only from there
    // on.
    if (n >= 3) {
        sw = 1;
        // Every pair is compared for exact equality, since two identical points would leave a
        // triangle of the fit without an edge or a normal. A match empties the face and the
        // picking starts again.
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (pts[3 * a] == pts[3 * b] && pts[3 * a + 1] == pts[3 * b + 1] && pts[3 * a + 2] == pts[3 * b + 2]) {
                    p.set(face_name(face, "switch"), 0);
                    p.set(face_name(face, "select"), 0);
                    return fail("Point is same coordinates !!");
                }
    }
    // A new point makes an earlier fit stale, so calc_switch goes back to 0 together with the new
    // count.
    if (!(p.set(face_name(face, "switch"), sw) && p.set(face_name(face, "select"), n) && p.set("calc_switch", 0)))
        return -1;
    if (KZfunc_matching_control_string(stock) != 1) return fail("KZfunc_matching_control_string");
    return 1;
}

int KZfunc_matching_control_calc_rtn(const float* tri, float* frame, float* inverse) {
    const float* a = tri;
    const float* b = tri + 3;
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float x[3], y[3], z[3];
    KZcalc_measure_vector_norm(ab, x);
    if (KZcalc_measure_unit_norm(tri, z) != 1) return -1;
    // The second axis is taken as the normal of the triangle formed by the origin, z and x. That
    // makes it perpendicular to both, whatever the angle was between the edges of the picked
    // triangle.
    const float oz[9] = {0, 0, 0, z[0], z[1], z[2], x[0], x[1], x[2]};
    if (KZcalc_measure_unit_norm(oz, y) != 1) return -1;
    // Initialising first settles the fourth row and column; the loop then writes the three axes as
    // the first three rows.
    KZcalc_mat_init(frame);
    for (int k = 0; k < 3; ++k) {
        frame[k] = x[k];
        frame[4 + k] = y[k];
        frame[8 + k] = z[k];
    }
    float det = 0;
    KZcalc_mat_inverse(frame, inverse, &det);
    if (det == 0) return fail("KZcalc_mat_inverse");
    return 1;
}

int KZfunc_matching_control_calc(OMobj_id stock, OMobj_id xform) {
    KZmodule_params p = stock_params(stock);
    int s1 = 0, s2 = 0, n1 = 0, n2 = 0;
    if (!p.get("face1_switch", s1) || !p.get("face2_switch", s2)) return -1;
    if (s1 != 1 || s2 != 1) return fail("until 3point-setting pickking!");
    float p1[kMax][3], p2[kMax][3];
    if (!get_face(stock, 0, n1, &p1[0][0]) || !get_face(stock, 1, n2, &p2[0][0])) return -1;
    if (n1 < 3 || n2 < 3) return fail("until 3point-setting pickking!");
    // Both faces must supply the same number of points, paired in picking order: counts of 5 and 4
    // use four pairs, and 5 and 3 use three.
    const int m = n1 >= 5 && n2 >= 5 ? 5 : n1 >= 4 && n2 >= 4 ? 4 : 3;
    float T[kMax][16];
    // Each candidate takes three consecutive points, wrapping round at m. With m = 4, candidate 3
    // uses points 3, 0 and 1 of both faces. With m = 3 the triangle stays the same, but its first
    // edge, and with it the x axis, changes.
    for (int i = 0; i < m; ++i) {
        float ta[9], tb[9], fa[16], fai[16], fb[16], fbi[16];
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                ta[3 * j + k] = p1[(i + j) % m][k];
                tb[3 * j + k] = p2[(i + j) % m][k];
            }
        if (KZfunc_matching_control_calc_rtn(ta, fa, fai) != 1 || KZfunc_matching_control_calc_rtn(tb, fb, fbi) != 1)
            return fail("KZfunc_matching_control_calc_rtn");
        // The inverse of the face-2 frame combined with the face-1 frame gives the turn that
        // carries the second triangle's axes onto the first one's.
        KZcalc_mat_mul(fbi, fa, T[i]);
    }
    View v;
    // The stored centre is needed before the candidates are turned: the offsets below are right
    // only for the pivot that is also written back at the end.
    if (!get_view(xform, v)) return -1;
    float base[kMax][kMax][3], d[kMax][3];
    for (int i = 0; i < m; ++i) {
        float q[kMax][3];
        KZcalc_rot_rot_basef(T[i], n2, &p2[0][0], v.center, &q[0][0]);
        // This shift puts the first turned face-2 point exactly on the first face-1 point, so
        // base[i][0] equals p1[0] for each candidate and the search starts from there.
        for (int k = 0; k < 3; ++k) d[i][k] = p1[0][k] - q[0][k];
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < 3; ++k) base[i][j][k] = q[j][k] + d[i][k];
    }
    const KZmatch_best best = KZmatching_control_search(m, p1, base);
    // The search works in steps of 0.01 in x and y only, so ix = -37 adds -0.37 to the shift, and
    // z keeps the value from the first point pair.
    v.xlate[0] = static_cast<float>(d[best.i][0] + 0.01 * best.ix);
    v.xlate[1] = static_cast<float>(d[best.i][1] + 0.01 * best.iy);
    v.xlate[2] = d[best.i][2];
    std::copy(T[best.i], T[best.i] + 16, v.mat);
    if (!set_view(xform, v) || !p.set("calc_switch", 1)) return -1;
    if (KZfunc_matching_control_string(stock) != 1) return fail("KZfunc_matching_control_string");
    return 1;
}

int KZfunc_matching_control_geom(OMobj_id xform, int selec, int hide, float sphere, OMobj_id stock, OMobj_id out,
                                 float* scale, int* base_visible, int* trans_visible) {
    *scale = 1;
    *base_visible = *trans_visible = 1;
    if (KZgeom_init_output(out) != 1) return fail("KZgeom_init_output");
    KZmodule_params p = stock_params(stock);
    int calc = 0, s1 = 0, s2 = 0;
    if (!p.get("calc_switch", calc) || !p.get("face1_switch", s1) || !p.get("face2_switch", s2)) return -1;
    float mat[16], xlate[3], center[3];
    if (KZvacs_get_default_xform(xform, mat, xlate, center) != 1) return fail("KZvacs_get_default_xform");
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) return fail("KZfunc_matching_control_geom");
    for (int face = 0; face < 2; ++face) {
        int n = 0;
        float pts[3 * kMax];
        const int sw = face == 0 ? s1 : s2;
        if (!get_face(stock, face, n, pts)) {
            KZgeom_free(b);
            return -1;
        }
        // A face's markers are left out when it has no points, or when a fit is flagged, hiding is
        // on and the other face is selected.
        if (n < 1 || !(calc == 0 || hide == 0 || selec == face)) continue;
        const float c0[3] = {0, 1, 1}, c1[3] = {0, 0, 1}, c2[3] = {1, 1, 0}, c3[3] = {1, 0, 0};
        // The colour tells the state of the face: face 1 goes from (0, 1, 1) to (0, 0, 1) and face
        // 2 from (1, 1, 0) to (1, 0, 0) once its switch is 1.
        const float* colour = face == 0 ? (sw == 1 ? c1 : c0) : (sw == 1 ? c3 : c2);
        if (face == 1) {
            float moved[3 * kMax];
            // Face-2 points are stored in the untransformed coordinates of the moved model, so
            // they take the same turn about the centre and the same shift as the fit uses; i % 3
            // picks the axis of each value.
            KZcalc_rot_rot_basef(mat, n, pts, center, moved);
            for (int i = 0; i < 3 * n; ++i) pts[i] = moved[i] + xlate[i % 3];
        }
        for (int i = 0; i < n; ++i) {
            const float cols[3] = {colour[0], colour[1], colour[2]};
            KZgeom_add_cell(b, pts + 3 * i, cols, 1, 0);
        }
    }
    KZgeom_set_output_radius(out, b, sphere);
    KZgeom_free(b);
    *scale = static_cast<float>(current_scale(mat));
    // Before a fit, hiding takes away the model that is not being picked on: with face 1 selected
    // the moved model goes, otherwise the base.
    if (calc == 0 && hide != 0) (selec == 0 ? *trans_visible : *base_visible) = 0;
    return 1;
}

int KZfunc_matching_control_read(const char* name, OMobj_id xform) {
    // A name of fewer than two characters counts as no file chosen and is a success, leaving the
    // transform as it is.
    if (!name || std::string(name).size() < 2) return 1;
    KregistXform r;
    if (KZixport_read_regist(name, &r) != 1) return fail("file read error !!");
    View v;
    // All five members are filled from the file, so no earlier view has to be read first.
    std::copy(r.matrix, r.matrix + 16, v.mat);
    std::copy(r.xlate, r.xlate + 3, v.xlate);
    std::copy(r.center, r.center + 3, v.center);
    std::copy(r.ocenter, r.ocenter + 3, v.ocenter);
    std::copy(r.dcenter, r.dcenter + 3, v.dcenter);
    return set_view(xform, v) ? 1 : -1;
}

int KZfunc_matching_control_write(const char* name, OMobj_id xform) {
    if (!name || std::string(name).size() < 2) return 1;
    KregistXform r;
    // The record is initialised before the five transform members are filled in, so its other
    // members, if it has any, do not go out unset.
    KZixport_init_regist(&r);
    View v;
    if (!get_view(xform, v)) return -1;
    std::copy(v.mat, v.mat + 16, r.matrix);
    std::copy(v.xlate, v.xlate + 3, r.xlate);
    std::copy(v.center, v.center + 3, r.center);
    std::copy(v.ocenter, v.ocenter + 3, r.ocenter);
    std::copy(v.dcenter, v.dcenter + 3, r.dcenter);
    if (KZixport_write_regist(name, &r) != 1) return fail("file write error !!");
    return 1;
}

int KZmatching_control_update(OMobj_id obj, unsigned, int seq) {
    KZmodule_params p(obj, kName);
    int input_changed = 0, reset = 0, mode = 0, go_scale = 0, pic = 0, automode = 0, hide = 0, clear = 0, selec = 0,
        go_calc = 0;
    double rot[3], trans[3], scale = 0, sphere = 0;
    if (!(p.get("input_changed", input_changed) && p.get("reset", reset) && p.get("mode", mode) &&
          p.get("x_rot", rot[0]) && p.get("y_rot", rot[1]) && p.get("z_rot", rot[2]) && p.get("x_trans", trans[0]) &&
          p.get("y_trans", trans[1]) && p.get("z_trans", trans[2]) && p.get("scale", scale) &&
          p.get("go_scale", go_scale) && p.get("pic_active", pic) && p.get("automode", automode) &&
          p.get("unvis_mode", hide) && p.get("clear", clear) && p.get("selec", selec) && p.get("sphere", sphere) &&
          p.get("go_calc", go_calc)))
        return 0;
    std::string inname, otname;
    const bool have_in = KZmodule_params(obj, "").get("mat_inname", inname);
    const bool have_ot = KZmodule_params(obj, "").get("mat_otname", otname);
    if (inname.size() > 511) inname.resize(511);
    if (otname.size() > 511) otname.resize(511);
    const OMobj_id in = p.sub("in"), stock = p.sub("stock"), out = p.sub("out"), xform = p.sub("xform");
    auto changed = [&](const char* n) { return p.changed(n, seq); };
    // A trigger counts only when it changed to a nonzero value, so setting it back to 0 starts
    // nothing.
    auto fired = [&](const char* n, int v) { return v != 0 && changed(n); };

    // The tens digit names the kind of action and, for steps, the units digit the axis: 21 is a
    // turn about y. A changed input comes before a reset, and both come before the mode's own
    // actions; the first match wins. Mode 4 has no action of its own, and a mode outside 0 to 5
    // ignores even a new input.
    int action = 0;
    if (mode >= 0 && mode <= 5) {
        if (changed("in"))
            action = 1;
        else if (fired("reset", reset))
            action = 2;
        else if (mode == 0)
            action = changed("x_trans") ? 10 : changed("y_trans") ? 11 : changed("z_trans") ? 12 : 0;
        else if (mode == 1)
            action = changed("x_rot") ? 20 : changed("y_rot") ? 21 : changed("z_rot") ? 22 : 0;
        else if (mode == 2)
            action = fired("go_scale", go_scale) ? 30 : 0;
        else if (mode == 3)
            action = changed("pic_active") || fired("clear", clear) ? 40
                     : changed("pick_in") && pic != 0                ? 41
                     : fired("go_calc", go_calc)                     ? 42
                                                                     : 0;
        else if (mode == 5)
            action = have_in && changed("mat_inname") ? 50 : have_ot && changed("mat_otname") ? 51 : 0;
    }

    // This object is set up after the change tests and before the first write, and it lives until
    // the return, so the writes of all the steps below fall within its lifetime.
    KZmodule_own_writes quiet(obj);
    auto step = [&](int r, const char* name) { return r == 1 ? true : (p.fail(name), false); };
    bool ok = true, matrix_changed = false, zero_selec = false;
    switch (action) {
        case 1:
        // A new input resets the placement only if input_changed is nonzero, while the reset
        // trigger always does.
        case 2:
            ok = step(KZfunc_matching_control_init(in, action == 1 ? input_changed : 1, stock, xform),
                      "KZfunc_matching_control_init");
            zero_selec = matrix_changed = true;
            break;
        case 10:
        case 11:
        case 12:
            ok = step(KZfunc_matching_control_trans(action - 10, float(trans[action - 10]), xform),
                      "KZfunc_matching_control_trans");
            matrix_changed = true;
            break;
        case 20:
        case 21:
        case 22:
            ok = step(KZfunc_matching_control_rotate(action - 20, float(rot[action - 20]), xform),
                      "KZfunc_matching_control_rotate");
            matrix_changed = true;
            break;
        case 30:
            ok = step(KZfunc_matching_control_scale(float(scale), xform), "KZfunc_matching_control_scale");
            matrix_changed = true;
            break;
        case 40:
            ok = step(KZfunc_matching_control_stkdel(0, stock), "KZfunc_matching_control_stkdel") &&
                 step(KZfunc_matching_control_stkdel(1, stock), "KZfunc_matching_control_stkdel");
            zero_selec = true;
            break;
        case 41: {
            float pick[3];
            // A pick that cannot be read is not an error: nothing is added and the output is still
            // rebuilt.
            if (kz::vacs::copy_array(p.sub("pick_in"), OM_TYPE_FLOAT, pick, 3, false) != 1) break;
            ok = step(KZfunc_matching_control_pickadd(selec == 0 ? 0 : 1, pick, stock),
                      "KZfunc_matching_control_pickadd");
            // In automatic mode the picks alternate between the faces, giving pairs in matching
            // order. The local selec changes too, because the drawing below reads it.
            if (ok && automode != 0) {
                selec = selec == 0 ? 1 : 0;
                ok = p.set("selec", selec);
            }
            break;
        }
        case 42:
            // The picks are dropped only after a successful fit; on failure the && chain stops and
            // they stay for another try. Dropping them also sets the calc_switch that the fit had
            // raised back to 0.
            ok = step(KZfunc_matching_control_calc(stock, xform), "KZfunc_matching_control_calc") &&
                 step(KZfunc_matching_control_stkdel(0, stock), "KZfunc_matching_control_stkdel") &&
                 step(KZfunc_matching_control_stkdel(1, stock), "KZfunc_matching_control_stkdel");
            if (ok) {
                zero_selec = matrix_changed = true;
                // The local value has to follow the parameter, since the drawing below uses it to
                // decide what is visible.
                hide = 0;
                ok = p.set("unvis_mode", 0);
            }
            break;
        case 50: ok = step(KZfunc_matching_control_read(inname.c_str(), xform), "KZfunc_matching_control_read"); break;
        case 51: ok = step(KZfunc_matching_control_write(otname.c_str(), xform), "KZfunc_matching_control_write"); break;
        default: break;
    }
    if (!ok) return 0;
    if (zero_selec && !p.set("selec", 0)) return 0;
    if (matrix_changed && !p.set("change_matrix", 1)) return 0;
    float cur = 1;
    int base_visible = 1, trans_visible = 1;
    // The markers are rebuilt even when no action was chosen, so a change of sphere size or of the
    // hiding mode alone takes effect.
    if (KZfunc_matching_control_geom(xform, selec, hide, float(sphere), stock, out, &cur, &base_visible,
                                     &trans_visible) != 1)
        return p.fail("KZfunc_matching_control_geom");
    // The scale read from the matrix replaces the value typed in. In mode 2 it is go_scale that
    // starts a scaling, so this write does not ask for another one.
    return p.set("scale", double(cur)) && p.set("base_visible", base_visible) && p.set("trans_visible", trans_visible)
               ? 1
               : 0;
}
