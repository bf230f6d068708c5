// Transform steps of the tool editors: translation, rotation, the two-pick orientation and the matrix files
// on one transform record, each followed by the pick-display record the display modules draw from.
#include "tool_steps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "ixport/KZixport.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::tool {

// The translation and rotation steps go through framed, which reads the transform and display
// records, lets a lambda change the transform and writes both back. Matrix files and the two-pick
// orientation do their own reads and writes. No state is kept here between calls: the first pick
// waits in the display record. shared_event and file_event turn parameter changes into one event
// code and need Params filled first by read_modes and read_steps. A helper that returns -1 has
// already reported, so callers just pass it on.
const char* const kXlate[3] = {"mat_xlate", "mat_ylate", "mat_zlate"};
const char* const kAbs[3] = {"abs_x", "abs_y", "abs_z"};
const char* const kTrans[3] = {"mat_xtrans", "mat_ytrans", "mat_ztrans"};
const char* const kRot[3] = {"mat_xrot", "mat_yrot", "mat_zrot"};

int fail(const Object& o, const char* text) {
    KZmodule_error(o.module, text);
    return -1;
}

// A failed size query is an error, not an empty object. For a primitive any one of the three cell
// counts is enough: 8 nodes with counts 0, 0 and 1 are present.
int present(const Object& o, bool& yes) {
    yes = false;
    if (o.kind == Kind::Prim) {
        int nn = 0, nt = 0, np = 0, nh = 0;
        if (KZvacs_get_primbase_size(o.base, &nn, &nt, &np, &nh) != 1) return fail(o, "KZvacs_get_primbase_size");
        yes = nn >= 1 && nt + np + nh >= 1;
    } else {
        int nn = 0, nt = 0;
        if (KZvacs_get_surfbase_size(o.base, &nn, &nt) != 1) return fail(o, "KZvacs_get_surfbase_size");
        yes = nn >= 1 && nt >= 1;
    }
    return 1;
}

namespace {

// Serves centre and axis_base by choosing one of four queries. A surface is asked through soff,
// not base, and its extra point value is dropped.
int marker_base(const Object& o, bool cent, float* p) {
    int nn = 0, nl = 0;
    float point = 0;
    int r;
    if (o.kind == Kind::Prim)
        r = (cent ? KZvacs_get_primbase_cent_size : KZvacs_get_primbase_disp_size)(o.base, &nn, &nl, p);
    else
        r = (cent ? KZvacs_get_surfoff_cent_size : KZvacs_get_surfoff_disp_size)(o.soff, &nn, &nl, &point, p);
    if (r == 1) return 1;
    if (o.kind == Kind::Prim) return fail(o, cent ? "KZvacs_get_primbase_cent_size" : "KZvacs_get_primbase_disp_size");
    return fail(o, cent ? "KZvacs_get_surfoff_cent_size" : "KZvacs_get_surfoff_disp_size");
}

// The common frame: an empty object does nothing; f changes the transform; the pick display is written
// with the marks on, the pick off and forgotten.
template <class F>
int framed(const Object& o, int type, float sphere, F f) {
    // Both records are read before f runs, so a failed read changes nothing, and f can still
    // refuse before the first write. visible[0] goes back as it was read.
    bool yes = false;
    if (present(o, yes) != 1) return -1;
    if (!yes) return 1;
    Xform x;
    Draw d;
    if (read_xform(o, x) != 1 || read_draw(o, d) != 1) return -1;
    if (f(x) != 1) return -1;
    if (write_xform(o, x) != 1) return -1;
    d.visible[1] = 1, d.visible[2] = 0;
    // The count of 0 is what forgets the pick; its old coordinates stay in picks, but
    // picked_matrix ignores them.
    d.type = type, d.npick = 0, d.radius = sphere;
    return write_draw(o, d);
}

}  // namespace

int centre(const Object& o, float* k) { return marker_base(o, true, k); }
int axis_base(const Object& o, float* d) { return marker_base(o, false, d); }

int local_axes(const Object& o, float axes[3][3]) {
    if (o.kind == Kind::Prim) {
        if (KZvacs_get_primbase_localvec(o.base, axes[0], axes[1], axes[2]) != 1)
            return fail(o, "KZvacs_get_primbase_localvec");
        return 1;
    }
    float bs = 0, ps = 0;
    if (KZvacs_get_surfoff_localvec(o.soff, &bs, &ps, axes[0], axes[1], axes[2]) != 1)
        return fail(o, "KZvacs_get_surfoff_localvec");
    return 1;
}

int read_xform(const Object& o, Xform& x) {
    if (KZvacs_get_matrix_value(o.xform, x.t, x.m, &x.s) != 1) return fail(o, "KZvacs_get_matrix_value");
    return 1;
}

int write_xform(const Object& o, const Xform& x) {
    if (KZvacs_set_matrix_value(o.xform, x.t, x.m, &x.s) != 1) return fail(o, "KZvacs_set_matrix_value");
    return 1;
}

int read_draw(const Object& o, Draw& d) {
    const bool prim = o.kind == Kind::Prim;
    if ((prim ? KZvacs_get_primdraw_param : KZvacs_get_surfdraw_param)(o.draw, d.visible, &d.type, &d.npick, d.picks,
                                                                        &d.radius) != 1)
        return fail(o, prim ? "KZvacs_get_primdraw_param" : "KZvacs_get_surfdraw_param");
    return 1;
}

int write_draw(const Object& o, const Draw& d) {
    const bool prim = o.kind == Kind::Prim;
    if ((prim ? KZvacs_set_primdraw_param : KZvacs_set_surfdraw_param)(o.draw, d.visible, d.type, d.npick, d.picks,
                                                                        &d.radius) != 1)
        return fail(o, prim ? "KZvacs_set_primdraw_param" : "KZvacs_set_surfdraw_param");
    return 1;
}

// Only the sub-mode of the current mode counts: mat_mode 0 with mode0 1 gives 1 whatever mode1
// holds, and mat_mode 0 with mode0 3 gives 2.
int display_type(int mat_mode, int mode0, int mode1) {
    if (mat_mode == 0) return mode0 == 0 ? 0 : mode0 == 1 ? 1 : 2;
    if (mat_mode == 1) return mode1 == 0 ? 0 : mode1 == 1 ? 1 : 2;
    return 2;
}

int model_extent(const Object& o, OMobj_id mesh, bool& usable, float* lo, float* hi) {
    usable = false;
    int nn = 0, nspace = 0;
    // lo and hi are not written on these early returns of 1, so callers must test usable first.
    if (FLDget_nnodes(mesh, &nn) != 1 || nn <= 0) return 1;
    if (FLDget_nspace(mesh, &nspace) != 1) return 1;
    if (nspace != 3) return fail(o, "nspace is not 3.");
    if (FLDget_coord_extent(mesh, lo, hi) != 1) return fail(o, "FLDget_coord_extent");
    usable = true;
    return 1;
}

// Uses one angle per call, the form step_vector produces: (10, 20, 0) turns by 10 about x only.
// Three zeros reach the z branch with angle 0.
void step_turn(const float* a, KmatF g) {
    if (std::fabs(a[0]) > 0)
        KZcalc_rot_xrot_matrix(&a[0], g);
    else if (std::fabs(a[1]) > 0)
        KZcalc_rot_yrot_matrix(&a[1], g);
    else
        KZcalc_rot_zrotrev_matrix(&a[2], g);
}

// With points as row vectors the product acts from left to right. A and B must be built from the
// same d1 and d2, otherwise B would not undo A and the object would be left tilted.
void axis_turn(int which, const float* v, float deg, bool ordinary_z, KmatF g) {
    KmatD A, T, B, AT, G;
    float d1 = 0, d2 = 0;
    if (which == 0) {
        KZcalc_rot_vec2xaxis_zydeg(v, &d1, &d2);
        KZcalc_rot_zyrot_matrix(&d1, &d2, A);
        KZcalc_rot_xrot_matrixfd(&deg, T);
        KZcalc_rot_zyrot_matrix_rev(&d1, &d2, B);
    } else if (which == 1) {
        KZcalc_rot_vec2yaxis_zxdeg(v, &d1, &d2);
        KZcalc_rot_zxrot_matrix(&d1, &d2, A);
        KZcalc_rot_yrot_matrixfd(&deg, T);
        KZcalc_rot_zxrot_matrix_rev(&d1, &d2, B);
    } else {
        KZcalc_rot_vec2zaxis_yxdeg(v, &d1, &d2);
        KZcalc_rot_yxrot_matrix(&d1, &d2, A);
        (ordinary_z ? KZcalc_rot_zrot_matrixfd : KZcalc_rot_zrotrev_matrixfd)(&deg, T);
        KZcalc_rot_yxrot_matrix_rev(&d1, &d2, B);
    }
    KZcalc_dmat_mul(A, T, AT);
    KZcalc_dmat_mul(AT, B, G);
    for (int i = 0; i < 16; ++i) g[i] = static_cast<float>(G[i]);
}

bool align_axis(const float* k, const float* d, const float* from, const float* to, KmatF m) {
    float w[3], u[3];
    // Both directions are formed before m is touched, so a false return leaves the caller's matrix
    // as it was.
    if (KZcalc_measure_point2nvect(from, to, w) != 1 || KZcalc_measure_point2nvect(k, d, u) != 1) return false;
    float au = 0, bu = 0, aw = 0, bw = 0;
    KZcalc_rot_vec2zaxis_yxdeg(u, &au, &bu);
    KZcalc_rot_axis2vec_xydeg(w, &aw, &bw);
    KmatF ty_u, tx_u, tx_w, ty_w;
    KZcalc_rot_yrot_matrix(&bu, ty_u);
    KZcalc_rot_xrot_matrix(&au, tx_u);
    KZcalc_rot_xrot_matrix(&aw, tx_w);
    KZcalc_rot_yrot_matrix(&bw, ty_w);
    // m starts as the identity and grows on the right, so the first pair of turns takes u to the z
    // axis and the second takes that axis to w.
    KZcalc_mat_init(m);
    KZcalc_mat_mul(m, ty_u, m);
    KZcalc_mat_mul(m, tx_u, m);
    KZcalc_mat_mul(m, tx_w, m);
    KZcalc_mat_mul(m, ty_w, m);
    return true;
}

// Leaves the transform unread and unwritten and, unlike framed, also switches visible[0] on.
int mode_change(const Object& o, int type, float sphere) {
    bool yes = false;
    if (present(o, yes) != 1) return -1;
    if (!yes) return 1;
    Draw d;
    if (read_draw(o, d) != 1) return -1;
    d.visible[0] = d.visible[1] = 1, d.visible[2] = 0;
    d.type = type, d.npick = 0, d.radius = sphere;
    return write_draw(o, d);
}

namespace {

int shift(const Object& o, const float* delta, int type, float sphere, float* t, float* abs) {
    return framed(o, type, sphere, [&](Xform& x) {
        // abs gets the same delta as the translation, so the caller's absolute position follows
        // the object. For an empty object this does not run and t and abs keep their values.
        for (int i = 0; i < 3; ++i) x.t[i] += delta[i], abs[i] += delta[i];
        std::memcpy(t, x.t, sizeof x.t);
        return 1;
    });
}

}  // namespace

int local_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs) {
    // Tested here as well as in framed because the local axes are read before the frame starts.
    bool yes = false;
    if (present(o, yes) != 1) return -1;
    if (!yes) return 1;
    float axes[3][3];
    Xform x;
    if (local_axes(o, axes) != 1 || read_xform(o, x) != 1) return -1;
    const float zero[3] = {0, 0, 0};
    float delta[3] = {0, 0, 0};
    // Each local axis is first turned by the current matrix, without offset, then weighted by its
    // step. If the y axis now points along (1, 0, 0), a step of (0, 2, 0) gives the delta (2, 0,
    // 0).
    for (int i = 0; i < 3; ++i) {
        float turned[3];
        KZcalc_rot_rotrans_node(1, axes[i], x.m, zero, zero, turned);
        for (int k = 0; k < 3; ++k) delta[k] += step[i] * turned[k];
    }
    return shift(o, delta, type, sphere, t, abs);
}

int world_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs) {
    return shift(o, step, type, sphere, t, abs);
}

int picked_trans(const Object& o, const float* q, int type, float sphere, float* t) {
    float k[3];
    return framed(o, type, sphere, [&](Xform& x) {
        if (centre(o, k) != 1) return -1;
        // Replaces the old translation. Rotation and scale act about k and leave it in place, so
        // the centre lands on q: k (1, 2, 3) and q (5, 2, 3) give t (4, 0, 0).
        for (int i = 0; i < 3; ++i) x.t[i] = q[i] - k[i];
        std::memcpy(t, x.t, sizeof x.t);
        return 1;
    });
}

int absolute_trans(const Object& o, const float* abs, int type, float sphere, float* t) {
    return picked_trans(o, abs, type, sphere, t);
}

// With row vectors the left factor acts first, so before turns the object in its unturned frame
// and after adds a turn about world directions. The product is written over one of its operands.
int turn(const Object& o, const KmatF g, bool before, int type, float sphere) {
    return framed(o, type, sphere, [&](Xform& x) {
        if (before)
            KZcalc_mat_mul(g, x.m, x.m);
        else
            KZcalc_mat_mul(x.m, g, x.m);
        return 1;
    });
}

int world_rotate(const Object& o, const float* angles, int type, float sphere) {
    KmatF g;
    step_turn(angles, g);
    return turn(o, g, false, type, sphere);
}

// Takes two calls: the first stores q and shows it, the second orients and places the object.
// framed would not do here, since it drops the pick the second call needs.
int picked_matrix(const Object& o, const float* q, int type, float sphere, float* t, int& outcome) {
    outcome = 0;
    bool yes = false;
    if (present(o, yes) != 1) return -1;
    if (!yes) return 1;
    float k[3], d[3];
    Xform x;
    Draw dr;
    if (centre(o, k) != 1 || axis_base(o, d) != 1 || read_xform(o, x) != 1 || read_draw(o, dr) != 1) return -1;
    dr.type = type, dr.radius = sphere;
    if (dr.npick == 0) {
        dr.visible[2] = 1, dr.npick = 1;
        std::memcpy(dr.picks, q, 3 * sizeof(float));
        outcome = 1;
        return write_draw(o, dr);
    }
    const float* p1 = dr.picks;
    // Returns before any write, so the first pick stays stored and a different second pick can
    // follow.
    if (std::fabs(q[0] - p1[0]) < 1e-10 && std::fabs(q[1] - p1[1]) < 1e-10 && std::fabs(q[2] - p1[2]) < 1e-10)
        return fail(o, "Points is same coordinates !!");
    // The direction runs from the second pick to the first. The result replaces the old rotation,
    // while the scale is kept.
    if (!align_axis(k, d, q, p1, x.m)) {
        outcome = 2;  // no direction: the stored pick stays
        return 1;
    }
    for (int i = 0; i < 3; ++i) x.t[i] = p1[i] - k[i];
    if (write_xform(o, x) != 1) return -1;
    std::memcpy(t, x.t, sizeof x.t);
    outcome = 3;
    dr.visible[2] = 0, dr.npick = 0;
    return write_draw(o, dr);
}

// Replaces the whole transform, so the old one is not read. File and display record are read
// before the write, so an unreadable file changes nothing. An empty object is not treated
// specially.
int read_file(const Object& o, const std::string& name, bool keep_scale, int type, float sphere, Xform& got) {
    if (name.size() < 2) return 1;
    KregistXform r;
    if (KZixport_read_regist(name.c_str(), &r) != 1) return fail(o, "file read error !!");
    Draw d;
    if (read_draw(o, d) != 1) return -1;
    std::memcpy(got.t, r.xlate, sizeof got.t);
    std::memcpy(got.m, r.matrix, sizeof got.m);
    got.s = keep_scale ? r.scale : 1.0f;
    if (write_xform(o, got) != 1) return -1;
    d.visible[1] = 1, d.visible[2] = 0;
    d.type = type, d.npick = 0, d.radius = sphere;
    return write_draw(o, d);
}

// The display record is updated before the file is written, so after a file error the pick is
// already forgotten.
int write_file(const Object& o, const std::string& name, int type, float sphere) {
    if (name.size() < 2) return 1;
    KregistXform r;
    KZixport_init_regist(&r);
    Xform x;
    Draw d;
    if (read_xform(o, x) != 1) return -1;
    std::memcpy(r.xlate, x.t, sizeof x.t);
    std::memcpy(r.matrix, x.m, sizeof x.m);
    r.scale = x.s;
    if (read_draw(o, d) != 1) return -1;
    d.visible[1] = 1, d.visible[2] = 0;
    d.type = type, d.npick = 0, d.radius = sphere;
    if (write_draw(o, d) != 1) return -1;
    if (KZixport_write_regist(name.c_str(), &r) != 1) return fail(o, "file write error !!");
    return 1;
}

bool read_modes(const KZmodule_params& M, Params& p) {
    return M.get("mat_mode", p.mat_mode) && M.get("mat_mode0", p.mode0) && M.get("mat_mode1", p.mode1) &&
           M.get("mat_mode3", p.mode3);
}

bool read_steps(const KZmodule_params& M, Params& p) {
    // a pick array that cannot be read, or holds fewer than three values, is no pick: picking counts as off
    OMobj_id pick = OMfind_subobj(M.obj(), OMstr_to_name("pick_in"), OM_OBJ_RD);
    p.has_pick = !OMis_null_obj(pick) && kz::vacs::item_size(M.obj(), "pick_in") >= 3 &&
                 kz::vacs::copy_array(pick, OM_TYPE_FLOAT, p.pick, 3, false) == 1;
    // Without a pick the switch is not read and stays 0, so its absence is no error then.
    p.pick_act = 0;
    if (p.has_pick && !M.get("pick_act", p.pick_act)) return false;
    for (int i = 0; i < 3; ++i)
        if (!M.get(kTrans[i], p.trans[i])) return false;
    if (!M.get("mat_golate", p.golate)) return false;
    for (int i = 0; i < 3; ++i)
        if (!M.get(kAbs[i], p.abs[i])) return false;
    for (int i = 0; i < 3; ++i)
        if (!M.get(kXlate[i], p.xlate[i])) return false;
    for (int i = 0; i < 3; ++i)
        if (!M.get(kRot[i], p.rot[i])) return false;
    if (!M.get("sphere", p.sphere)) return false;
    // a file name that cannot be read counts as absent
    auto name = [&](const char* member, std::string& out) {
        // Null at the start, so the free below does nothing if no string came back. At most 512
        // bytes of the text are copied before the release.
        char* s = nullptr;
        const bool ok = OMget_name_str_val(M.obj(), OMstr_to_name(member), &s, 0) == OM_STAT_SUCCESS && s;
        if (ok) out.assign(s, strnlen(s, 512));
        std::free(s);
        return ok;
    };
    p.has_inname = name("mat_inname", p.inname);
    p.has_otname = name("mat_otname", p.otname);
    return true;
}

namespace {

bool any_changed(const KZmodule_params& M, const char* const names[3], int seq) {
    return M.changed(names[0], seq) || M.changed(names[1], seq) || M.changed(names[2], seq);
}

}  // namespace

// The first matching row ends the search even when its mode does not fit: in mat_mode 1 an active
// new pick gives kNothing although a rotation changed in the same update. With pick_act or golate
// 0 that row does not match and later rows are tried.
int shared_event(const KZmodule_params& M, const Params& p, int seq) {
    if (p.has_pick && p.pick_act != 0 && M.changed("pick_in", seq)) {
        if (p.mat_mode == 0 && p.mode0 == 2) return kPickedTrans;
        if (p.mat_mode == 3 && p.mode3 == 0) return kPickedMatrix;
        return kNothing;
    }
    if (any_changed(M, kTrans, seq)) {
        if (p.mat_mode == 0 && p.mode0 == 0) return kLocalTrans;
        if (p.mat_mode == 0 && p.mode0 == 1) return kWorldTrans;
        return kNothing;
    }
    if (p.golate != 0 && M.changed("mat_golate", seq))
        return p.mat_mode == 0 && p.mode0 == 3 ? kAbsoluteTrans : kNothing;
    if (any_changed(M, kRot, seq)) {
        if (p.mat_mode == 1 && p.mode1 == 0) return kLocalRotate;
        if (p.mat_mode == 1 && p.mode1 == 1) return kWorldRotate;
        return kNothing;
    }
    return kNoRow;
}

// The read wins when both names changed in the same update.
int file_event(const KZmodule_params& M, const Params& p, int seq) {
    if (p.has_inname && M.changed("mat_inname", seq)) return kRead;
    if (p.has_otname && M.changed("mat_otname", seq)) return kWrite;
    return kNoRow;
}

// At most one entry is filled: if y and z changed and v is (1, 2, 3), out becomes (0, 2, 0).
void step_vector(const KZmodule_params& M, const char* const names[3], const double* v, int seq, float* out) {
    out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < 3; ++i)
        if (M.changed(names[i], seq)) {
            out[i] = static_cast<float>(v[i]);
            return;
        }
}

void put3(OMobj_id module, const char* const names[3], const float* v) {
    for (int i = 0; i < 3; ++i) OMset_name_real_val(module, OMstr_to_name(names[i]), static_cast<double>(v[i]));
}

}  // namespace kz::tool
