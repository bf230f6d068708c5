// The module "trans_control": the rotation matrix of the model before material assignment, turned stepwise
// about the coordinate axes or so that a bone axis, a picked line or a picked plane normal lies along x, y or z;
// the model's shell surface drawn rotated, the guide geometry of the mode and a grid on the rotated bounding box.
#include <algorithm>
#include <cmath>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// The KZfunc functions return 1 both on success and when there is nothing to do, and -1 on
// failure; the update function tests for 1 and passes other results to p.fail.
int KZtrans_control_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_trans_control_init_stock(OMobj_id stock);
int KZfunc_trans_control_init_matrix(OMobj_id iout);
int KZfunc_trans_control_add(int mode, const float* point, OMobj_id stock);
int KZfunc_trans_control_calc_mode0(int axis, const float* degrees, OMobj_id iout);
int KZfunc_trans_control_calc_mode1(OMobj_id baxis, int no, int direction, OMobj_id iout);
int KZfunc_trans_control_calc_mode2(int direction, OMobj_id stock, OMobj_id iout);
int KZfunc_trans_control_calc_mode3(int direction, OMobj_id stock, OMobj_id iout);
int KZfunc_trans_control_draw(OMobj_id in, OMobj_id iout, OMobj_id baxis, int mode, int no, const float* sphere,
                              int bounds, int thick, OMobj_id stock, OMobj_id out, OMobj_id geom1, OMobj_id geom2);

namespace {

constexpr const char* kName = "trans_control";

// Returns -1 so that a caller can report and leave with its failure status in one statement, as in
// "return fail(...)".
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}
KZmodule_params params(OMobj_id g) { return KZmodule_params(g, kName); }

bool get_floats(OMobj_id g, const char* name, float* v, int n) {
    if (kz::vacs::copy_array(params(g).sub(name), OM_TYPE_FLOAT, v, n, false) == 1) return true;
    KZmodule_error_get(kName, name);
    return false;
}
// The last argument of copy_array gives the direction: false fills v from the group, true writes v
// into it. The array parameter is shared by both directions and is not const, hence the const_cast
// on this side.
bool set_floats(OMobj_id g, const char* name, const float* v, int n) {
    if (kz::vacs::copy_array(params(g).sub(name), OM_TYPE_FLOAT, const_cast<float*>(v), n, true) == 1) return true;
    KZmodule_error_get(kName, name);
    return false;
}

// Centre and matrix travel as a pair: the functions that change the matrix first read both here
// and hand the same centre back to set_matrix, so the centre of rotation survives a change of
// matrix. Needs room for 3 and 16 doubles.
bool get_matrix(OMobj_id iout, double* centre, double* m) {
    if (KZvacs_get_geom_before_matrix(iout, centre, m) == 1) return true;
    fail("KZvacs_get_geom_before_matrix");
    return false;
}
bool set_matrix(OMobj_id iout, const double* centre, const double* m) {
    if (KZvacs_set_geom_before_matrix(iout, centre, m) == 1) return true;
    fail("KZvacs_set_geom_before_matrix");
    return false;
}

// The first segment of a defined bone-axis group: 1, 0 when the group is undefined or out of range, -1 failure.
int baxis_segment(OMobj_id baxis, int no, double* seg) {
    // Guards the index into calc[5] below. On a result of 0 or -1 seg is left unfilled, so callers
    // may use it only after a 1.
    if (no < 0 || no > 4) return 0;
    int calc[5], type = 0;
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) return fail("KZvacs_get_baxis_calc");
    if (calc[no] == 0) return 0;
    double pt[30], vec[15], al[5], be[5];
    if (KZvacs_get_baxis_parts(baxis, no, &type, pt, vec, al, be) != 1) return fail("KZvacs_get_baxis_parts");
    // The first six doubles of pt are the two end points, x y z of one and then of the other.
    std::copy(pt, pt + 6, seg);
    return 1;
}

// The matrix that carries u onto the positive target axis; false for a direction outside 0-2.
bool align(const float* u, int direction, double* m) {
    float a = 0, b = 0;
    switch (direction) {
        case 0: KZcalc_rot_vec2xaxis_zydeg(u, &a, &b), KZcalc_rot_zyrot_matrix(&a, &b, m); return true;
        case 1: KZcalc_rot_vec2yaxis_zxdeg(u, &a, &b), KZcalc_rot_zxrot_matrix(&a, &b, m); return true;
        case 2: KZcalc_rot_vec2zaxis_yxdeg(u, &a, &b), KZcalc_rot_yxrot_matrix(&a, &b, m); return true;
        default: return false;
    }
}

// Direction from p0 and p1 toward the larger coordinate of the target axis; false (reported) for a null one.
bool line_direction(const float* p0, const float* p1, int direction, float* u) {
    // A direction outside 0-2 falls back to z, which keeps the index valid; it affects only the
    // sign here, as write_aligned then leaves the matrix as it was.
    const int c = direction >= 0 && direction <= 2 ? direction : 2;
    float v[3];
    for (int k = 0; k < 3; ++k) v[k] = p1[c] > p0[c] ? p1[k] - p0[k] : p0[k] - p1[k];
    if (KZcalc_measure_vector_norm(v, u) != 1) {
        fail("Point is same coordinates !!");
        return false;
    }
    return true;
}

// The aligned matrix replaces the current one and is not multiplied onto it. For a direction
// outside 0-2 align leaves m unset, so the current matrix is copied in and written back unchanged.
int write_aligned(OMobj_id iout, const double* centre, const double* now, const float* u, int direction) {
    double m[16];
    if (!align(u, direction, m)) std::copy(now, now + 16, m);
    return set_matrix(iout, centre, m) ? 1 : -1;
}

}  // namespace

// Resets the counter and the two flags but not the point arrays. Old coordinates stay in the group
// and are ignored, because the readers check stock_no or the calced flag before using them.
int KZfunc_trans_control_init_stock(OMobj_id stock) {
    KZmodule_params p = params(stock);
    return p.set("stock_no", 0) && p.set("mode2_calced", 0) && p.set("mode3_calced", 0) ? 1 : -1;
}

int KZfunc_trans_control_init_matrix(OMobj_id iout) {
    double c[3], m[16];
    // The read serves to fetch the centre; m is overwritten straight after, and the centre is
    // written back as it was.
    if (!get_matrix(iout, c, m)) return -1;
    KZcalc_dmat_init(m);
    return set_matrix(iout, c, m) ? 1 : -1;
}

// Collects picks across updates. stock_no counts the points waiting in stock_point. Mode 2 goes 0,
// 1, and the second pick completes the pair; mode 3 goes 0, 1, 2, and the third completes the
// triple. Completion copies the points to mode2_point or mode3_point, raises the matching calced
// flag and returns the counter to 0, so the next pick starts a new set.
int KZfunc_trans_control_add(int mode, const float* point, OMobj_id stock) {
    KZmodule_params p = params(stock);
    if (mode < 0 || mode > 3) return 1;
    if (mode <= 1) return p.set("stock_no", 0) ? 1 : -1;
    int n = 0;
    float pts[6];
    if (!p.get("stock_no", n) || !get_floats(stock, "stock_point", pts, 6)) return -1;
    // stock_point has room for two points, so the count read from the group is limited to 0-2
    // before it serves as an offset.
    n = std::clamp(n, 0, 2);
    if (mode == 2 && n == 0) {
        std::copy(point, point + 3, pts);
        return p.set("stock_no", 1) && set_floats(stock, "stock_point", pts, 6) ? 1 : -1;
    }
    if (mode == 2) {
        const float pair[6] = {pts[0], pts[1], pts[2], point[0], point[1], point[2]};
        return p.set("stock_no", 0) && p.set("mode2_calced", 1) && set_floats(stock, "mode2_point", pair, 6) ? 1 : -1;
    }
    if (n < 2) {
        // With n = 0 the pick goes to pts[0..2], with n = 1 to pts[3..5]. All six floats are
        // written back, which is why they were read first: the earlier point must survive.
        std::copy(point, point + 3, pts + 3 * n);
        return p.set("stock_no", n + 1) && set_floats(stock, "stock_point", pts, 6) ? 1 : -1;
    }
    const float tri[9] = {pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], point[0], point[1], point[2]};
    return p.set("stock_no", 0) && p.set("mode3_calced", 1) && set_floats(stock, "mode3_point", tri, 9) ? 1 : -1;
}

// Needs an axis of 0, 1 or 2, as s is filled for these alone. The step is multiplied onto the
// current matrix, so turns accumulate: 10 degrees and then 20 about x make 30. The order of the
// factors matters, since matrix products do not commute.
int KZfunc_trans_control_calc_mode0(int axis, const float* degrees, OMobj_id iout) {
    double c[3], m[16], s[16], out[16];
    if (!get_matrix(iout, c, m)) return -1;
    if (axis == 0) KZcalc_rot_xrot_matrixfd(degrees, s);
    if (axis == 1) KZcalc_rot_yrot_matrixfd(degrees, s);
    if (axis == 2) KZcalc_rot_zrot_matrixfd(degrees, s);
    KZcalc_dmat_mul(m, s, out);
    return set_matrix(iout, c, out) ? 1 : -1;
}

int KZfunc_trans_control_calc_mode1(OMobj_id baxis, int no, int direction, OMobj_id iout) {
    double c[3], m[16], seg[6];
    if (!get_matrix(iout, c, m)) return -1;
    const int r = baxis_segment(baxis, no, seg);
    // An undefined or out-of-range axis group counts as nothing to do: the matrix stays and the
    // caller sees success.
    if (r != 1) return r == 0 ? 1 : -1;
    const float p0[3] = {float(seg[0]), float(seg[1]), float(seg[2])}, p1[3] = {float(seg[3]), float(seg[4]), float(seg[5])};
    float u[3];
    if (!line_direction(p0, p1, direction, u)) return -1;
    return write_aligned(iout, c, m, u, direction);
}

int KZfunc_trans_control_calc_mode2(int direction, OMobj_id stock, OMobj_id iout) {
    double c[3], m[16];
    if (!get_matrix(iout, c, m)) return -1;
    KZmodule_params p = params(stock);
    int calced = 0;
    float pts[6], u[3];
    if (!p.get("mode2_calced", calced)) return -1;
    // Without a completed pair the request is ignored, so a repeated go_calc after a successful
    // one changes nothing until two new points are picked.
    if (calced == 0) return 1;
    if (!get_floats(stock, "mode2_point", pts, 6) || !line_direction(pts, pts + 3, direction, u)) return -1;
    if (write_aligned(iout, c, m, u, direction) != 1) return -1;
    // Cleared only after the matrix has been stored. It also makes the draw that follows in the
    // same update leave out the yellow line of the used pair.
    return p.set("mode2_calced", 0) ? 1 : -1;
}

int KZfunc_trans_control_calc_mode3(int direction, OMobj_id stock, OMobj_id iout) {
    double c[3], m[16];
    if (!get_matrix(iout, c, m)) return -1;
    KZmodule_params p = params(stock);
    int calced = 0;
    float pts[9], u[3];
    if (!p.get("mode3_calced", calced)) return -1;
    if (calced == 0) return 1;
    if (!get_floats(stock, "mode3_point", pts, 9)) return -1;
    if (KZcalc_measure_unit_norm(pts, u) != 1) return fail("KZcalc_measure_unit_norm");
    // A plane has two opposite normals, and the order of the picks decides which one comes out.
    // The one with a non-negative component on the target axis is kept: for direction 2, (0,0,-1)
    // becomes (0,0,1), which avoids turning the model over.
    if (direction >= 0 && direction <= 2 && u[direction] < 0)
        for (float& x : u) x = -x;
    if (write_aligned(iout, c, m, u, direction) != 1) return -1;
    return p.set("mode3_calced", 0) ? 1 : -1;
}

namespace {

void empty_field(OMobj_id f) {
    FLDset_nnodes(f, 0);
    FLDset_nspace(f, 3);
    FLDset_ncell_sets(f, 0);
}

// The rotated shell surface into "out"; 0 when the input has no nodes or no shell set. L and H: its extent.
int draw_surface(OMobj_id in, const double* centre, const double* m, OMobj_id out, float* lo, float* hi) {
    int nn = 0, nspace = 0;
    // An input without nodes is not an error; "out" stays as the caller emptied it.
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    if (FLDset_nnodes(out, nn) != 1) return fail("FLDset_nnodes");
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("nspace is not 3.");
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    float* xyz = nullptr;
    int size = 0;
    if (FLDget_coord(in, &xyz, &size, OM_GET_ARRAY_RD) != 1 || !xyz || size < 3 * nn) {
        if (xyz) ARRfree(xyz);
        return fail("FLDget_coord");
    }
    std::vector<float> rotated(3 * static_cast<size_t>(nn));
    const float c[3] = {float(centre[0]), float(centre[1]), float(centre[2])};
    // Rotates in single precision about the centre, into a separate buffer, because xyz was
    // obtained for reading only and belongs to the input field.
    KZcalc_rot_rot_base(m, nn, xyz, c, rotated.data());
    ARRfree(xyz);
    // The copy mode lets the field keep its own data, since the vector is gone when this function
    // returns.
    if (FLDset_coord(out, rotated.data(), static_cast<xp_long>(rotated.size()), OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_coord");
    // The extent is taken after rotation, so the grid drawn from lo and hi is aligned with the
    // coordinate axes and fits the turned model.
    if (FLDget_coord_extent(out, lo, hi) != 1) return fail("FLDget_coord_extent");
    int kind = -1, index = -1, nsets = 0;
    // Nodes and coordinates are already in "out" at this point, so it has to be emptied again when
    // there is no shell set.
    if (KZfields_check_factor(in, 1, &kind, &index) != 1 || kind != 1) {
        empty_field(out);
        return 0;
    }
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    if (index >= nsets) return fail("ncell_sets is over.");
    OMobj_id src, dst;
    if (FLDget_cell_set(in, index, &src) != 1) return fail("FLDget_cell_set");
    std::vector<char> name(4096, '\0');
    if (FLDget_cell_set_name(src, name.data(), static_cast<int>(name.size())) != 1) return fail("FLDget_cell_set_name");
    // Dropping existing cell sets first ensures that the set added next has index 0, which is the
    // one fetched below.
    if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_sets");
    if (FLDadd_cell_set(out, name.data()) != 1) return fail("FLDset_cell_set");
    if (FLDget_cell_set(out, 0, &dst) != 1) return fail("FLDget_cell_set");
    int nc = 0;
    if (FLDget_ncells(src, &nc) != 1) return fail("FLDget_ncells");
    if (FLDset_ncells(dst, nc) != 1) return fail("FLDset_ncells");
    xp_long* conn = nullptr;
    xp_long csize = 0;
    if (FLDget_node_connect_w(src, &conn, &csize, OM_GET_ARRAY_RD) != 1 || !conn) return fail("FLDget_node_connect_w");
    // Node numbers and their order are the same in both fields, so the connectivity is copied
    // without change. The copy mode allows conn to be freed right after.
    const int r = FLDset_node_connect_w(dst, conn, csize, OM_SET_ARRAY_COPY);
    ARRfree(conn);
    if (r != 1) return fail("FLDget_node_connect_w");
    return 1;
}

void line(KgeomBuilder* b, const float* a, const float* e, const float* colour) {
    const float p[6] = {a[0], a[1], a[2], e[0], e[1], e[2]};
    KZgeom_add_cell_uniform(b, p, colour, 2, 0);
}

// Lines on the faces of the box [lo, hi]: n per direction on each face; "thick" 1 keeps the border lines only.
void grid(KgeomBuilder* b, const float* lo, const float* hi, int thick) {
    if (thick < 1) return;
    // At least two lines keep d at 1 or more, so the division for the step is valid. With thick =
    // 3, d is 2 and the lines lie at lo, the middle and hi. The total is 12 n lines: 24 for thick
    // = 1, where each of the 12 box edges is drawn once for both faces that share it.
    const int n = std::max(thick, 2);
    const float d = static_cast<float>(n - 1);
    const float step[3] = {(hi[0] - lo[0]) / d, (hi[1] - lo[1]) / d, (hi[2] - lo[2]) / d};
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // for the faces normal to axis a: lines along axis b at steps of axis c, then along c at steps of b
    const int other[3][2] = {{1, 2}, {2, 0}, {1, 0}};
    for (int a = 0; a < 3; ++a) {
        const int ab[2] = {other[a][0], other[a][1]};
        for (int pass = 0; pass < 2; ++pass) {
            // The axis numbers 0, 1 and 2 add up to 3, so this gives the remaining one: a = 1 and
            // at = 2 leave along = 0.
            const int at = ab[pass], along = 3 - a - at;
            for (int i = 0; i < n; ++i) {
                for (const float face : {lo[a], hi[a]}) {
                    float p0[3], p1[3];
                    p0[a] = p1[a] = face;
                    p0[at] = p1[at] = lo[at] + i * step[at];
                    p0[along] = lo[along];
                    p1[along] = hi[along];
                    line(b, p0, p1, colours[a]);
                }
            }
        }
    }
}

}  // namespace

int KZfunc_trans_control_draw(OMobj_id in, OMobj_id iout, OMobj_id baxis, int mode, int no, const float* sphere,
                              int bounds, int thick, OMobj_id stock, OMobj_id out, OMobj_id geom1, OMobj_id geom2) {
    // The three outputs are cleared before anything can fail or return early, so no geometry of an
    // earlier update remains beside a missing surface.
    empty_field(out);
    KZgeom_init_output(geom1);
    KZgeom_init_output(geom2);
    double c[3], m[16];
    if (!get_matrix(iout, c, m)) return -1;
    float lo[3], hi[3];
    const int s = draw_surface(in, c, m, out, lo, hi);
    // A result of 0 means there is no surface to show. That is a success with empty outputs, and
    // lo and hi must not be used then.
    if (s != 1) return s < 0 ? -1 : 1;

    KZmodule_params p = params(stock);
    int n = 0;
    float waiting[6];
    if (!p.get("stock_no", n) || !get_floats(stock, "stock_point", waiting, 6)) return -1;
    n = std::clamp(n, 0, 2);
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) return fail("KZfunc_trans_control_draw");
    const float yellow[3] = {1, 1, 0}, red[3] = {1, 0, 0};
    // Errors between creating and freeing the builder are gathered in ok instead of returning at
    // once, so that the builder is released on those paths too.
    bool ok = true;
    if (mode == 1) {
        double seg[6];
        const int r = baxis_segment(baxis, no, seg);
        ok = r >= 0;
        if (r == 1) {
            const float ends[6] = {float(seg[0]), float(seg[1]), float(seg[2]), float(seg[3]), float(seg[4]), float(seg[5])};
            const float cf[3] = {float(c[0]), float(c[1]), float(c[2])};
            float moved[6];
            // Uses the same matrix and centre as the surface, so the axis line keeps its place on
            // the drawn model.
            KZcalc_rot_rot_base(m, 2, ends, cf, moved);
            line(b, moved, moved + 3, yellow);
        }
    } else if (mode == 2 || mode == 3) {
        for (int i = 0; i < n; ++i) KZgeom_add_cell(b, waiting + 3 * i, red, 1, 0);
        int calced = 0;
        float pts[9];
        ok = p.get(mode == 2 ? "mode2_calced" : "mode3_calced", calced);
        if (ok && calced != 0) {
            ok = get_floats(stock, mode == 2 ? "mode2_point" : "mode3_point", pts, mode == 2 ? 6 : 9);
            if (ok && mode == 2) {
                float a[3], e[3];
                for (int k = 0; k < 3; ++k) {
                    // Extends the line by a fifth of its length beyond both points so that it
                    // sticks out of them. For coordinates 0 and 10, a = 10 + 1.2 * (0 - 10) = -2
                    // and e = 0 + 1.2 * (10 - 0) = 12.
                    a[k] = pts[3 + k] + 1.2f * (pts[k] - pts[3 + k]);
                    e[k] = pts[k] + 1.2f * (pts[3 + k] - pts[k]);
                }
                line(b, a, e, yellow);
            }
            if (ok && mode == 3)
                for (int i = 0; i < 3; ++i) line(b, pts + 3 * i, pts + 3 * ((i + 1) % 3), yellow);
        }
    }
    if (!ok) {
        KZgeom_free(b);
        return -1;
    }
    KZgeom_set_output_radius(geom1, b, *sphere);
    KZgeom_free(b);

    if (bounds != 0) {
        b = KZgeom_create(3);
        if (!b) return fail("KZfunc_trans_control_draw");
        grid(b, lo, hi, thick);
        KZgeom_set_output(geom2, b);
        KZgeom_free(b);
    }
    return 1;
}

int KZtrans_control_update(OMobj_id obj, unsigned, int seq) {
    KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in"), baxis = p.sub("baxisForm"), iout = p.sub("iout");
    int active = 0;
    if (!p.get("active", active)) return 0;
    // An inactive module reports success and leaves matrix and outputs as they are.
    if (active == 0) return 1;
    int reset = 0, mode = 0, no = 0, direction = 0, bounds = 0, thick = 0, go_calc = 0;
    double sphere = 0, rot[3];
    if (!(p.get("reset", reset) && p.get("mode", mode) && p.get("baxis_no", no) && p.get("direction", direction) &&
          p.get("sphere_size", sphere) && p.get("bounds", bounds) && p.get("thick", thick) &&
          p.get("xrotate", rot[0]) && p.get("yrotate", rot[1]) && p.get("zrotate", rot[2])))
        return 0;
    float pick[3];
    // A failed read is no error here; it merely keeps the pick branch below from running.
    const bool picked = kz::vacs::copy_array(p.sub("pick_in"), OM_TYPE_FLOAT, pick, 3, false) == 1;
    if (!p.get("go_calc", go_calc)) return 0;
    const OMobj_id stock = p.sub("stock"), out = p.sub("out"), geom1 = p.sub("out_geom1"), geom2 = p.sub("out_geom2");
    auto changed = [&](const char* n) { return p.changed(n, seq); };
    const float deg[3] = {float(rot[0]), float(rot[1]), float(rot[2])};
    int r = 1;
    const char* what = nullptr;
    // At most one action runs per update, and the order of the tests is the priority. New input
    // comes first because it discards points picked on the former model; the matrix itself is
    // kept.
    if (changed("in")) {
        r = KZfunc_trans_control_init_stock(stock), what = "KZfunc_trans_control_init_stock";
    } else if (changed("mode") && mode != 0) {
        // Modes 2 and 3 share stock_point, so a half-finished selection is dropped on entering a
        // mode other than 0; otherwise two points waiting from mode 3 would count in mode 2.
        // Completed sets have their own arrays and flags and survive the switch.
        if (!params(stock).set("stock_no", 0)) return 0;
    } else if (changed("reset") && reset != 0) {
        r = KZfunc_trans_control_init_matrix(iout), what = "KZfunc_trans_control_init_matrix";
    } else if (changed("pick_in") && picked && mode >= 2) {
        r = KZfunc_trans_control_add(mode, pick, stock), what = "KZfunc_trans_control_add";
    } else if ((changed("xrotate") || changed("yrotate") || changed("zrotate")) && mode == 0) {
        // If several angles changed together, only the first in the order x, y, z is applied in
        // this update.
        const int axis = changed("xrotate") ? 0 : changed("yrotate") ? 1 : 2;
        r = KZfunc_trans_control_calc_mode0(axis, &deg[axis], iout), what = "KZfunc_trans_control_calc_mode0";
    } else if (changed("go_calc") && go_calc != 0 && mode == 1) {
        r = KZfunc_trans_control_calc_mode1(baxis, no, direction, iout), what = "KZfunc_trans_control_calc_mode1";
    } else if (changed("go_calc") && go_calc != 0 && mode == 2) {
        r = KZfunc_trans_control_calc_mode2(direction, stock, iout), what = "KZfunc_trans_control_calc_mode2";
    } else if (changed("go_calc") && go_calc != 0 && mode == 3) {
        r = KZfunc_trans_control_calc_mode3(direction, stock, iout), what = "KZfunc_trans_control_calc_mode3";
    }
    if (r != 1) return p.fail(what);
    const float size = static_cast<float>(sphere);
    // Drawing comes after the action so that it reads the matrix and points just stored. It also
    // runs when no branch was taken, which is how a new sphere size, grid density or axis number
    // becomes visible.
    if (KZfunc_trans_control_draw(in, iout, baxis, mode, no, &size, bounds, thick, stock, out, geom1, geom2) != 1)
        return p.fail("KZfunc_trans_control_draw");
    return 1;
}
