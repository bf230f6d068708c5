// The CT sampled on a square grid in a plane through the axis of an imported surface: the grid laid out from the
// surface's axis, size, shift and transform (or taken from the plane stock while the plane is fixed), the CT
// sampled on it into an image and a reduced 3D plane, the plane's outline with four corner arrows, and the surface
// carried by its transform with every node's signed distance from the plane.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_glyph.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_interp.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/slicer.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "threads/threads.h"
#include "vacs/KZvacs.h"

using kz::slicer::Buffer;
using kz::slicer::buffer;

namespace {

constexpr const char* kModule = "mapping_geom";
// The most grid points a plane may have.
constexpr double kMaxPoints = 16777216.0;  // 2^24

void report(const char* text) { KZmodule_error(kModule, text); }

// A kit array released on every path.
template <class T>
struct KitPtr {
    // Handed to the kit calls by address. Once set, p belongs to this struct, so an array that
    // came with a failed call or is too short is released as well.
    T* p = nullptr;
    ~KitPtr() {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
    }
};

// An array member read (up to n values; fewer is a failure) or written (exactly n values fit, else a failure).
bool get_floats(OMobj_id group, const char* name, float* v, int64_t n) {
    OMobj_id a = OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RD);
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long size = 0;
    const bool ok = !OMis_null_obj(a) && OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_RD) == 1 && p && size >= n;
    if (ok) std::copy_n(static_cast<const float*>(p), n, v);
    if (p) ARRfree_f(p, __FILE__, __LINE__);
    return ok;
}
template <class T>
bool put_array(OMobj_id group, const char* name, int om_type, const T* v, int64_t n) {
    OMobj_id a = OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RW);
    int type = om_type;
    void* p = nullptr;
    xp_long size = 0;
    // the member must have room for every value: a shorter array is never written past its end
    const bool ok = !OMis_null_obj(a) && OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_WR) == 1 && p && size >= n;
    if (ok) std::copy_n(v, n, static_cast<T*>(p));
    // Freed after the copy and also on failure, since the pointer may be set although the member
    // was too short.
    if (p) ARRfree_f(p, __FILE__, __LINE__);
    return ok;
}

// The grid of a plane: n x n points (n = 2g + 1), its length L and centre.
struct Grid {
    int32_t dims[2] = {0, 0};
    // Axis length times the transform's scale. It doesn't include multi, so it is not the side of
    // the grid; the corner arrows take their size from it.
    float leng = 0;
    float centre[3] = {0, 0, 0};
    // Three floats a point, the first index running fastest: point (i, j) starts at 3 * (j *
    // dims[0] + i).
    Buffer<float> points{nullptr, &std::free};
    int64_t count() const { return int64_t{dims[0]} * dims[1]; }
};

// The values a grid is built from.
struct PlaneSource {
    float axis[6];   // a0, a1
    float cp;        // centre along the axis, percent
    float cb[3];     // centre point
    float degree;
    // Shift, matrix and scale of the transform. lay_out uses s for the length alone; the matrix
    // and shift place the points.
    float t[3], T[16], s;
};

// The turn M = Z(degree) X(-alpha) Y(-beta) of a unit axis vector, in double, as float32.
void turn(const double* v, float degree, bool single, KmatF m) {
    // The product is formed in double and rounded once at the end; single changes only how the two
    // axis angles and their matrix are found.
    KmatD z, xy, md;
    KZcalc_rot_zrot_matrixfd(&degree, z);
    if (single) {
        const float vf[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
        float ax = 0, ay = 0;
        KZcalc_rot_axis2vec_xydeg(vf, &ax, &ay);
        KZcalc_rot_xyrot_matrix(&ax, &ay, xy);
    } else {
        double ax = 0, ay = 0;
        KZcalc_rot_axis2vec_xydegd(v, &ax, &ay);
        KZcalc_rot_xyrot_matrixd(&ax, &ay, xy);
    }
    KZcalc_dmat_mul(z, xy, md);
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(md[i]);
}

// Steps 4 to 10 of laying out a grid: size, local grid, turn about the axis, placement by the transform.
// single: the axis direction and its angles in float32 (a plane rebuilt from the stock).
int lay_out(const PlaneSource& src, float multi, float offset, float pitch, bool single, Grid& g) {
    float L = 0;
    KZcalc_measure_leng(src.axis, src.axis + 3, &L);
    L *= src.s;
    const float m = multi / 100.0f;
    // Half the side in steps of the pitch: an axis of 100, a scale of 1, multi 100 and a pitch of
    // 0.5 give q = 100, hence half = 100 and n = 201.
    const double q = static_cast<double>(L * m) * 0.5 / static_cast<double>(pitch);
    // an extent over no pitch has no bound; a grid beyond 2^24 points is refused before anything is allocated
    if (std::isinf(q) || (std::isfinite(q) && (2.0 * std::trunc(q) + 1) * (2.0 * std::trunc(q) + 1) > kMaxPoints))
        return report("memory allocation failure!"), -1;
    // A q that is not a number, as from 0 / 0, takes 2 directly, and a smaller one is raised to 2,
    // so the smallest grid is 5 x 5. The test above lets half reach 2047, which gives 4095 points
    // a side.
    int64_t half = std::isfinite(q) ? static_cast<int64_t>(std::trunc(q)) : 2;
    if (half < 2) half = 2;
    const int64_t n = 2 * half + 1;
    g.points = buffer<float>(3 * n * n);
    if (!g.points) return report("memory allocation failure!"), -1;
    // The lift along the axis, measured from its middle: cp = 50 with offset 0 gives none, and cp
    // = 50 with offset 10, L = 100 and m = 1 gives 10.
    const float z0 = (offset + 50.0f - std::fabs(src.cp)) * L * m * 0.01f;
    double v[3] = {0, 0, 1};
    if (single) {
        float vf[3];
        // When no direction can be found, v stays at z here by its starting value, and the other
        // branch resets it to z, so turn still gets a unit vector.
        if (KZcalc_measure_point2nvect(src.axis, src.axis + 3, vf) == 1)
            for (int a = 0; a < 3; ++a) v[a] = vf[a];
    } else if (KZcalc_measure_point2nvectfd(src.axis, src.axis + 3, v) != 1) {
        v[0] = v[1] = 0, v[2] = 1;
    }
    KmatF M, T;
    turn(v, src.degree, single, M);
    std::copy_n(src.T, 16, T);
    const float origin[3] = {0, 0, 0};
    // point k = (j + half) n + (i + half) of the local grid (i, 0, j) pitch, lifted by z0, turned about the axis
    // and placed by the transform; a short stretch of points at a time, every point on its own
    const int64_t total = n * n;
    // Each part writes its own range of g.points and keeps its buffers on its own stack, so the
    // parts need no lock and the result doesn't depend on how many there are.
    kz::run_parts(kz::parts_for(total, 16384), total, [&](int64_t begin, int64_t end, int) {
        constexpr int64_t kStretch = 1024;
        float local[3 * kStretch], turned[3 * kStretch];
        for (int64_t b = begin; b < end; b += kStretch) {
            const int64_t count = std::min(kStretch, end - b);
            for (int64_t k = b; k < b + count; ++k) {
                float* q = local + 3 * (k - b);
                // With n = 5 and half = 2, k = 7 gives i = 0 and j = -1, so before the lift the
                // middle point of the grid is the origin.
                q[0] = static_cast<float>(k % n - half) * pitch;
                q[1] = 0.0f;
                q[2] = static_cast<float>(k / n - half) * pitch + z0;
            }
            // The order matters: the first pass turns about the origin and moves the points to cb,
            // the second applies the transform with cb as its centre.
            KZcalc_rot_rotrans_node(static_cast<int32_t>(count), local, M, src.cb, origin, turned);
            KZcalc_rot_rotrans_node(static_cast<int32_t>(count), turned, T, src.t, src.cb, g.points.get() + 3 * b);
        }
    });
    g.dims[0] = g.dims[1] = static_cast<int32_t>(n);
    g.leng = L;
    std::copy_n(src.cb, 3, g.centre);
    return 1;
}

}  // namespace

// ---------------- the plane and its stock ----------------

int KZfunc_mapping_geom_getmesh(OMobj_id soff, OMobj_id mat, float degree, float multi, float offset, float pitch,
                                Grid& g, int store, OMobj_id stock) {
    // Gathers the sources from the surface's axis, centre and transform, lays the grid out in
    // double, and keeps both the sources and the points in the stock if store is set.
    PlaneSource src{};
    int axis_on = 0, axis_num = 0, nn = 0, nl = 0;
    if (KZvacs_get_surfoff_axis(soff, &axis_on, &axis_num, src.axis) != 1) return report("KZvacs_get_surfoff_axis"), -1;
    if (!axis_on) return report("axison is not 1."), -1;
    if (KZvacs_get_surfoff_cent_size(soff, &nn, &nl, &src.cp, src.cb) != 1)
        return report("KZvacs_get_surfoff_cent_size"), -1;
    if (KZvacs_get_matrix_value(mat, src.t, src.T, &src.s) != 1) return report("KZvacs_get_matrix_value"), -1;
    src.degree = degree;
    if (lay_out(src, multi, offset, pitch, false, g) != 1) return -1;
    const KZmodule_params st(stock, kModule);
    // Written also when store is 0: that marks the stock as empty, so fixing the plane later
    // starts from a fresh grid and not from an old one.
    if (!st.set("stocking", store)) return -1;
    if (!store) return 1;
    if (!put_array(stock, "dims", OM_TYPE_INT, g.dims, 2)) return st.fail_set("dims", -1);
    if (!st.set("leng", double{g.leng})) return -1;
    if (!put_array(stock, "base", OM_TYPE_FLOAT, g.centre, 3)) return st.fail_set("base", -1);
    if (!put_array(stock, "coord", OM_TYPE_FLOAT, g.points.get(), 3 * g.count())) return st.fail_set("coord", -1);
    // The sources are stored beside the finished points, so getstock can lay the plane out again
    // for another multi or offset although the surface's axis or transform has since changed.
    if (!st.set("stk_multi", double{multi}) || !st.set("stk_offset", double{offset})) return -1;
    if (!put_array(stock, "stk_axiscrd", OM_TYPE_FLOAT, src.axis, 6)) return st.fail_set("stk_axiscrd", -1);
    if (!st.set("stk_cpnt", double{src.cp})) return -1;
    if (!put_array(stock, "stk_cbase", OM_TYPE_FLOAT, src.cb, 3)) return st.fail_set("stk_cbase", -1);
    if (!st.set("stk_degree", double{degree})) return -1;
    if (!put_array(stock, "stk_trans", OM_TYPE_FLOAT, src.t, 3)) return st.fail_set("stk_trans", -1);
    if (!put_array(stock, "stk_matrix", OM_TYPE_FLOAT, src.T, 16)) return st.fail_set("stk_matrix", -1);
    if (!st.set("stk_scale", double{src.s})) return -1;
    return 1;
}

// Copies the finished plane out of the stock. g.dims is set last, so a failed read leaves it as
// the caller had it.
int KZfunc_mapping_geom_getstock_rtn(OMobj_id stock, Grid& g) {
    const KZmodule_params st(stock, kModule);
    int d[2] = {0, 0};
    {
        OMobj_id a = st.sub("dims");
        int type = OM_TYPE_INT;
        void* p = nullptr;
        xp_long size = 0;
        const bool ok = !OMis_null_obj(a) && OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_RD) == 1 && p && size >= 2;
        if (ok) std::copy_n(static_cast<const int*>(p), 2, d);
        if (p) ARRfree_f(p, __FILE__, __LINE__);
        if (!ok) return st.fail_get("dims", -1);
    }
    double leng = 0;
    if (!st.get("leng", leng)) return -1;
    if (!get_floats(stock, "base", g.centre, 3)) return st.fail_get("base", -1);
    g.leng = static_cast<float>(leng);
    // a stock that says it holds a plane but has no points is no plane
    const int64_t n = int64_t{d[0]} * d[1];
    // Both sides are tested, since two negative numbers would give a positive product. n is used
    // only after this.
    if (d[0] < 1 || d[1] < 1) return st.fail_get("dims", -1);
    g.points = buffer<float>(3 * n);
    if (!g.points) return report("memory allocation failure!"), -1;
    if (!get_floats(stock, "coord", g.points.get(), 3 * n)) return st.fail_get("coord", -1);
    g.dims[0] = d[0], g.dims[1] = d[1];
    return 1;
}

// While multi and offset are those stored, the points are taken as they are. Otherwise the grid is
// laid out anew from the stored sources without being written back, so returning to the stored
// values finds the first points again. The pitch matters only for a new layout.
int KZfunc_mapping_geom_getstock(OMobj_id stock, float multi, float offset, float pitch, Grid& g) {
    const KZmodule_params st(stock, kModule);
    double stk_multi = 0, stk_offset = 0;
    if (!st.get("stk_multi", stk_multi) || !st.get("stk_offset", stk_offset)) return -1;
    if (std::fabs(stk_multi - multi) < 1e-10 && std::fabs(stk_offset - offset) < 1e-10) {
        if (KZfunc_mapping_geom_getstock_rtn(stock, g) != 1) return report("KZfunc_mapping_geom_getstock_rtn"), -1;
        return 1;
    }
    PlaneSource src{};
    double cp = 0, degree = 0, s = 0;
    if (!get_floats(stock, "stk_axiscrd", src.axis, 6)) return st.fail_get("stk_axiscrd", -1);
    if (!st.get("stk_cpnt", cp)) return -1;
    if (!get_floats(stock, "stk_cbase", src.cb, 3)) return st.fail_get("stk_cbase", -1);
    if (!st.get("stk_degree", degree)) return -1;
    if (!get_floats(stock, "stk_trans", src.t, 3)) return st.fail_get("stk_trans", -1);
    if (!get_floats(stock, "stk_matrix", src.T, 16)) return st.fail_get("stk_matrix", -1);
    if (!st.get("stk_scale", s)) return -1;
    src.cp = static_cast<float>(cp), src.degree = static_cast<float>(degree), src.s = static_cast<float>(s);
    return lay_out(src, multi, offset, pitch, true, g);
}

// ---------------- the CT and the surface ----------------

struct KmappingCt {
    int32_t dims[3] = {0, 0, 0};
    std::vector<float> axis[3];
    int sign = 1;
    KitPtr<int16_t> values;
};

int KZfunc_mapping_geom_getctm(OMobj_id field, KmappingCt& ct) {
    {
        KitPtr<int> d;
        int nd = 0;
        if (FLDget_dims(field, &d.p, &nd) != 1 || !d.p || nd != 3) return report("FLDget_dims"), -1;
        std::copy_n(d.p, 3, ct.dims);
    }
    // dims[2] needs no test of its own: with the first two positive, a product of at least 1 makes
    // it positive too.
    if (int64_t{ct.dims[0]} * ct.dims[1] * ct.dims[2] < 1 || ct.dims[0] < 1 || ct.dims[1] < 1)
        return report("nnodes is < 1."), -1;
    {
        KitPtr<float> p;
        xp_long n = 0;
        if (FLDget_points_n(field, &p.p, &n, OM_GET_ARRAY_RD) != 1 || !p.p ||
            n < 3 * (int64_t{ct.dims[0]} + ct.dims[1] + ct.dims[2]))
            return report("FLDget_points"), -1;
        try {
            int64_t first = 0;
            for (int a = 0; a < 3; ++a) {
                ct.axis[a].resize(static_cast<size_t>(ct.dims[a]));
                // The points are stored axis after axis as triples, and axis a takes only
                // component a. With dims 4, 3, 2 there are 9 triples, and the second y is p[3 * (4
                // + 1) + 1] = p[16].
                for (int32_t k = 0; k < ct.dims[a]; ++k) ct.axis[a][static_cast<size_t>(k)] = p.p[3 * (first + k) + a];
                first += ct.dims[a];
            }
        } catch (const std::bad_alloc&) {
            return report("memory allocation failure!"), -1;
        }
    }
    char units[17] = "";
    if (FLDget_node_data_units(field, 0, units, sizeof units) != 1) units[0] = '\0';
    // Only a text that begins with "unsigned" gives 0; an empty, missing or other text means
    // signed.
    ct.sign = std::strncmp(units, "unsigned", 8) == 0 ? 0 : 1;
    char* v = nullptr;
    xp_long n = 0;
    int type = DTYPE_SHORT;
    const int r = FLDget_node_data_n(field, 0, &type, &v, &n, OM_GET_ARRAY_RD);
    // Stored before the tests, so that ct owns the array and releases it when one of them fails.
    ct.values.p = reinterpret_cast<int16_t*>(v);
    if (r != 1 || !v || type != DTYPE_SHORT || n < int64_t{ct.dims[0]} * ct.dims[1] * ct.dims[2])
        return report("FLDget_node_data"), -1;
    return 1;
}

// Owns both arrays, which come from the KZvacs getters and go back through KZvacs_free_array, not
// through ARRfree as KitPtr's do.
struct KmappingSurf {
    int nnodes = 0, ntri = 0;
    float* coord = nullptr;
    int* tris = nullptr;
    ~KmappingSurf() {
        KZvacs_free_array(coord);
        KZvacs_free_array(tris);
    }
};

int KZfunc_mapping_geom_getsurf(OMobj_id surf, KmappingSurf& s) {
    if (KZvacs_get_surfbase_size(surf, &s.nnodes, &s.ntri) != 1) return report("KZvacs_get_surfbase_size"), -1;
    // A surface without nodes or triangles is refused here, so the later code can use the counts
    // as sizes.
    if (s.nnodes < 1 || s.ntri < 1) return report("nnodes,ncells is < 1."), -1;
    float ext[6];
    if (KZvacs_get_surfbase_extents(surf, ext) != 1) return report("KZvacs_get_surfbase_extents"), -1;
    if (KZvacs_getp_surfbase_coord(surf, &s.coord) != 1 || !s.coord) return report("KZvacs_getp_surfbase_coord"), -1;
    if (KZvacs_getp_surfbase_trilist(surf, &s.tris) != 1 || !s.tris) return report("KZvacs_getp_surfbase_trilist"), -1;
    return 1;
}

namespace {

// Thinning of "fld_out" along an axis of n points.
int thinning(int32_t n) { return n > 2000 ? 8 : n > 1000 ? 4 : n > 500 ? 2 : 1; }

bool set_mesh2(OMobj_id out, int32_t a, int32_t b, const float* xyz) {
    const int d[2] = {a, b};
    // The dims have to be set first, because they decide how long the coordinate array is that
    // FLDget_coord_n hands out for writing.
    if (FLDset_dims(out, d) != 1) return report("FLDset_dims"), false;
    KitPtr<float> c;
    xp_long n = 0;
    if (FLDget_coord_n(out, &c.p, &n, OM_GET_ARRAY_WR) != 1 || !c.p || n < 3 * int64_t{a} * b)
        return report("FLDget_coord"), false;
    std::copy_n(xyz, 3 * int64_t{a} * b, c.p);
    return true;
}

bool set_shorts(OMobj_id out, const int16_t* v, int64_t n) {
    // The kit copies the values (OM_SET_ARRAY_COPY), so the caller may free v straight afterwards,
    // and the const_cast only meets the parameter type.
    if (FLDset_node_data_ncomp(out, 1) != 1 || FLDset_node_data_comp(out, 0, 1, "", "") != 1 ||
        FLDset_node_data(out, 0, reinterpret_cast<char*>(const_cast<int16_t*>(v)), DTYPE_SHORT, n, OM_SET_ARRAY_COPY) != 1)
        return report("FLDget_node_data"), false;
    return true;
}

}  // namespace

// Reads the inputs, settles the grid, then writes the outputs one after another: plane_out,
// img_out, fld_out if d3plane is set, geo_out and sdata_out. A failure part way returns -1 and
// leaves those already written.
int KZfunc_mapping_geom_plane(OMobj_id ctm_in, OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id acsimg_in,
                              float acspos, int acsflg, int degfix, float degree, float multi, float offset,
                              int d3plane, OMobj_id img_out, OMobj_id fld_out, OMobj_id sdata_out, OMobj_id geo_out,
                              OMobj_id plane_out, OMobj_id stock) {
    float t[3], T[16], s = 1;
    if (KZvacs_get_matrix_value(mat_in, t, T, &s) != 1) return report("KZvacs_get_matrix_value"), -1;
    KmappingCt ct;
    if (KZfunc_mapping_geom_getctm(ctm_in, ct) != 1) return report("KZfunc_mapping_geom_getctm"), -1;
    float pitch = 0;
    for (int a = 0; a < 3; ++a) {
        // The extent over the number of points, slightly below the spacing: 512 slices 1 apart
        // give 511 / 512. The smallest of the three axes sets the pitch, so the grid follows the
        // finest one.
        const float p = (ct.axis[a].back() - ct.axis[a].front()) / static_cast<float>(ct.dims[a]);
        pitch = a == 0 ? p : std::min(pitch, p);
    }
    // a CT of one slice (or of all slices at one place) along an axis gives no spacing to lay the grid out by
    if (pitch == 0.0f || !std::isfinite(pitch))
        return report(KZlang_text("the CT volume has no extent along one of its axes (a single slice?): the sampling "
                                  "pitch is 0.",
                                  "CTボリュームのいずれかの軸方向に広がりがありません(1スライスのみ?)。"
                                  "サンプリングピッチが0です。")),
               -1;
    KmappingSurf surf;
    if (KZfunc_mapping_geom_getsurf(surf_in, surf) != 1) return report("KZfunc_mapping_geom_getsurf"), -1;
    int stocking = 0;
    if (!KZmodule_params(stock, kModule).get("stocking", stocking)) return -1;
    Grid g;
    // A fixed plane that has a stock ignores degree, soff_in and mat_in for the grid. The first
    // update after fixing finds stocking 0, builds the grid and stores it; the following ones read
    // it.
    if (degfix && stocking) {
        if (KZfunc_mapping_geom_getstock(stock, multi, offset, pitch, g) != 1)
            return report("KZfunc_mapping_geom_getstock"), -1;
    } else if (KZfunc_mapping_geom_getmesh(soff_in, mat_in, degree, multi, offset, pitch, g, degfix ? 1 : 0, stock) != 1) {
        return report("KZfunc_mapping_geom_getmesh"), -1;
    }
    if (acsflg < 0 || acsflg > 3) acsflg = 0;  // no such slice: the mapping plane
    float corner[4][3] = {};
    float ua = 0, va = 0, ub = 0, vb = 0;
    if (acsflg) {
        KitPtr<float> p;
        xp_long n = 0;
        if (FLDget_points_n(acsimg_in, &p.p, &n, OM_GET_ARRAY_RD) != 1 || !p.p || n < 4) return report("FLDget_points"), -1;
        // The slice image is given by two 2D points, its opposite corners (ua, va) and (ub, vb).
        ua = p.p[0], va = p.p[1], ub = p.p[2], vb = p.p[3];
        const float uv[4][2] = {{ua, va}, {ub, va}, {ua, vb}, {ub, vb}};
        for (int c = 0; c < 4; ++c) {
            float* q = corner[c];
            // acsflg names the axis held at acspos: 1 is z, 2 is y, 3 is x. The image's two axes
            // take the remaining two in order.
            if (acsflg == 1) q[0] = uv[c][0], q[1] = uv[c][1], q[2] = acspos;
            if (acsflg == 2) q[0] = uv[c][0], q[1] = acspos, q[2] = uv[c][1];
            if (acsflg == 3) q[0] = acspos, q[1] = uv[c][0], q[2] = uv[c][1];
        }
    }
    const int32_t ni = g.dims[0], nj = g.dims[1];
    const float* P = g.points.get();
    auto at = [P](int64_t k) { return P + 3 * k; };
    {
        float pl[12];
        if (acsflg == 0) {
            // Corners row by row, as a 2 x 2 mesh needs them; the outline below takes the same
            // corners in ring order.
            const int64_t idx[4] = {0, ni - 1, int64_t{nj - 1} * ni, int64_t{ni} * nj - 1};
            for (int c = 0; c < 4; ++c) std::copy_n(at(idx[c]), 3, pl + 3 * c);
        } else {
            const float du = ub - ua, dv = vb - va;
            const float uv[4][2] = {{0, 0}, {du, 0}, {0, dv}, {du, dv}};
            for (int c = 0; c < 4; ++c) {
                float* q = pl + 3 * c;
                if (acsflg == 1) q[0] = uv[c][0], q[1] = uv[c][1], q[2] = acspos;
                if (acsflg == 2) q[0] = uv[c][0], q[1] = acspos, q[2] = uv[c][1];
                if (acsflg == 3) q[0] = acspos, q[1] = uv[c][0], q[2] = uv[c][1];
            }
        }
        if (!set_mesh2(plane_out, 2, 2, pl)) return -1;
    }
    // the samples
    const int64_t npts = int64_t{ni} * nj;
    Buffer<int16_t> samples = buffer<int16_t>(npts);
    if (!samples) return report("memory allocation failure!"), -1;
    const KimgDims dims{ct.dims[0], ct.dims[1], ct.dims[2]};
    const float lo[3] = {ct.axis[0].front(), ct.axis[1].front(), ct.axis[2].front()};
    const float hi[3] = {ct.axis[0].back(), ct.axis[1].back(), ct.axis[2].back()};
    // every point on its own: the same samples on any number of threads
    const kz::ShortGridSampler grid(dims, ct.values.p, ct.sign, ct.axis[0].data(), ct.axis[1].data(),
                                    ct.axis[2].data());
    kz::run_parts(kz::parts_for(npts, 8192), npts, [&](int64_t begin, int64_t end, int) {
        for (int64_t k = begin; k < end; ++k) {
            const float* p = at(k);
            int16_t v = 0;
            // Points outside the volume, and points whose coordinates are not numbers, fail this
            // test and keep 0. The sample goes through int32 because a float of 40000 doesn't fit
            // a short; the second cast then keeps its 16 bits, which read as -25536.
            if (p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1] && p[2] >= lo[2] && p[2] <= hi[2])
                v = static_cast<int16_t>(static_cast<int32_t>(std::trunc(grid.at(p))));
            samples[k] = v;
        }
    });
    {
        // The image lies in its own flat coordinates, from (0, 0) to the lengths of the grid's two
        // edges, and so doesn't depend on how the plane is tilted in space.
        float w = 0, h = 0;
        KZcalc_measure_leng(at(0), at(ni - 1), &w);
        KZcalc_measure_leng(at(0), at(int64_t{nj - 1} * ni), &h);
        const int d[2] = {ni, nj};
        if (FLDset_dims(img_out, d) != 1) return report("FLDset_dims"), -1;
        float corners[4] = {0, 0, w, h};
        if (FLDset_npoints(img_out, 2) != 1 || FLDset_points(img_out, corners, 4, OM_SET_ARRAY_COPY) != 1)
            return report("FLDget_points"), -1;
        if (!set_shorts(img_out, samples.get(), npts)) return -1;
    }
    if (d3plane) {
        // A side of 1201 points is thinned by 4 to 300, taken at 0, 4 and so on to 1196; the
        // points left over at the far end are not used.
        const int fi = thinning(ni), fj = thinning(nj);
        const int32_t mi = ni / fi, mj = nj / fj;
        std::vector<float> xyz(static_cast<size_t>(3 * int64_t{mi} * mj));
        std::vector<int16_t> v(static_cast<size_t>(int64_t{mi} * mj));
        for (int32_t k = 0, o = 0; k < mj; ++k)
            for (int32_t i = 0; i < mi; ++i, ++o) {
                const int64_t src = int64_t{k} * fj * ni + int64_t{i} * fi;
                std::copy_n(at(src), 3, xyz.data() + 3 * o);
                v[static_cast<size_t>(o)] = samples[src];
            }
        if (!set_mesh2(fld_out, mi, mj, xyz.data()) || !set_shorts(fld_out, v.data(), int64_t{mi} * mj)) return -1;
    }
    // Nothing below needs the samples and img_out has its own copy, so the memory is freed before
    // the surface is worked on.
    samples.reset();

    // the outline and its corner arrows
    const float* Q[4] = {at(0), at(ni - 1), at(npts - 1), at(int64_t{nj - 1} * ni)};
    // 4 corners and 4 arrows of 6 points make 28; 4 sides and 4 arrows of 5 segments make 24
    // lines, or 48 indices. Q runs round the plane, so each corner joins the next and the last
    // joins the first.
    std::vector<float> pts(28 * 3);
    for (int c = 0; c < 4; ++c) std::copy_n(Q[c], 3, pts.data() + 3 * c);
    int32_t lines[48] = {0, 1, 1, 2, 2, 3, 3, 0};
    {
        const float a = 0.2f * g.leng;
        float arrow[18];
        int32_t segs[10];
        KZcalc_geocrt_arrow_line(&a, arrow, segs);
        // Moved back along z by its own size before the turn, so that the shift follows the
        // arrow's direction and not the world's z.
        for (int i = 0; i < 6; ++i) arrow[3 * i + 2] -= a;
        float tri[9], nrm[3] = {0, 0, 1};
        for (int c = 0; c < 3; ++c) std::copy_n(Q[c], 3, tri + 3 * c);
        KZcalc_measure_unit_norm(tri, nrm);
        // The arrow's z is turned to the reverse of the normal of the first three corners, so the
        // order of Q decides the side the arrows stand on.
        const float d[3] = {-nrm[0], -nrm[1], -nrm[2]};
        float ax = 0, ay = 0;
        KZcalc_rot_axis2vec_xydeg(d, &ax, &ay);
        float turned[18];
        const float origin[3] = {0, 0, 0};
        KZcalc_rot_xyrot_node(6, arrow, origin, &ax, &ay, turned);
        for (int c = 0; c < 4; ++c) {
            // The first 4 points are the corners. Arrow 2 thus has points 16 to 21 and fills
            // lines[28] to lines[37], its segment numbers raised by base.
            const int base = 4 + 6 * c;
            for (int i = 0; i < 6; ++i)
                for (int e = 0; e < 3; ++e) pts[static_cast<size_t>(3 * (base + i) + e)] = turned[3 * i + e] + Q[c][e];
            for (int l = 0; l < 5; ++l) {
                lines[8 + 10 * c + 2 * l] = segs[2 * l] + base;
                lines[8 + 10 * c + 2 * l + 1] = segs[2 * l + 1] + base;
            }
        }
    }
    {
        std::unique_ptr<KgeomBuilder, decltype(&KZgeom_free)> b(KZgeom_create(0), &KZgeom_free);
        if (!b || KZgeom_add_points(b.get(), pts.data(), nullptr, 28) != 1 || KZgeom_add_linelists(b.get(), lines, 24) != 1)
            return report("memory allocation failure!"), -1;
        KZgeom_set_output(geo_out, b.get());
    }

    // the surface carried by its transform, with its distances from the plane
    float plane[9];
    if (acsflg) {
        // Three corners fix the plane. As corner is filled row by row, 3 is the one opposite 0,
        // which matches the order Q has in the other case.
        std::copy_n(corner[0], 3, plane), std::copy_n(corner[1], 3, plane + 3), std::copy_n(corner[3], 3, plane + 6);
    } else {
        for (int c = 0; c < 3; ++c) std::copy_n(Q[c], 3, plane + 3 * c);
    }
    const int64_t nn = surf.nnodes;
    if (FLDset_nnodes(sdata_out, nn) != 1) return report("FLDset_nnodes"), -1;
    if (FLDset_nspace(sdata_out, 3) != 1) return report("FLDset_nspace"), -1;
    std::vector<float> q, dist;
    try {
        q.resize(static_cast<size_t>(3 * nn));
        dist.resize(static_cast<size_t>(nn));
    } catch (const std::bad_alloc&) {
        return report("memory allocation failure!"), -1;
    }
    KmatF Tm;
    std::copy_n(T, 16, Tm);
    // The surface is carried about g.centre, the centre the grid was placed by, but with the
    // current transform. While the plane is fixed it can therefore move against the grid, and the
    // distances follow.
    if (s == 1.0f)
        KZcalc_rot_rotrans_node(static_cast<int32_t>(nn), surf.coord, Tm, t, g.centre, q.data());
    else
        KZcalc_rot_rotranscale_node(static_cast<int32_t>(nn), surf.coord, Tm, t, &s, g.centre, q.data());
    {
        KitPtr<float> c;
        xp_long n = 0;
        if (FLDget_coord_n(sdata_out, &c.p, &n, OM_GET_ARRAY_WR) != 1 || !c.p || n < 3 * nn) return report("FLDget_coord"), -1;
        std::copy_n(q.data(), 3 * nn, c.p);
    }
    // Existing cell sets go first, so that the "Tri" set added below is number 0, which
    // FLDget_cell_set then fetches.
    if (FLDset_ncell_sets(sdata_out, 0) != 1) return report("FLDset_ncell_sets"), -1;
    if (FLDset_node_data_ncomp(sdata_out, 1) != 1) return report("FLDset_node_data_ncomp"), -1;
    if (FLDset_node_data_comp(sdata_out, 0, 1, "", "") != 1) return report("FLDset_node_data_comp"), -1;
    if (FLDset_node_data_type(sdata_out, 0, DTYPE_FLOAT) != 1) return report("FLDset_node_data_type"), -1;
    if (KZcalc_measure_length_point2plane_loop(static_cast<int>(nn), q.data(), plane, dist.data()) != 1)
        return report("KZcalc_measure_length_point2plane_loop"), -1;
    if (FLDset_node_data(sdata_out, 0, reinterpret_cast<char*>(dist.data()), DTYPE_FLOAT, nn, OM_SET_ARRAY_COPY) != 1)
        return report("FLDget_node_data"), -1;
    if (FLDadd_cell_set(sdata_out, "Tri") != 1) return report("FLDadd_cell_set"), -1;
    OMobj_id cs;
    if (FLDget_cell_set(sdata_out, 0, &cs) != 1) return report("FLDget_cell_set"), -1;
    if (FLDset_ncells(cs, surf.ntri) != 1) return report("FLDset_ncells"), -1;
    // The connectivity call takes xp_long, so the int node numbers, three a triangle, are widened
    // into a copy.
    std::vector<xp_long> conn(surf.tris, surf.tris + 3 * int64_t{surf.ntri});
    if (FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY) != 1)
        return report("FLDget_node_connect_w"), -1;
    return 1;
}

// ---------------- update ----------------

namespace {

void empty_dims(OMobj_id f) {
    int* d = nullptr;
    int nd = 0;
    // Writes only if the field isn't already 0 x 0, so an empty output is left untouched.
    const bool zero = FLDget_dims(f, &d, &nd) == 1 && d && nd == 2 && d[0] == 0 && d[1] == 0;
    if (d) ARRfree_f(d, __FILE__, __LINE__);
    if (zero) return;
    const int z[2] = {0, 0};
    FLDset_dims(f, z);
}

}  // namespace

int KZmapping_geom_update(OMobj_id obj, unsigned, int) {
    auto find = [obj](const char* name, int mode) { return OMfind_subobj(obj, OMstr_to_name(name), mode); };
    const OMobj_id ctm = find("ctm_in", OM_OBJ_RD), surf = find("surf_in", OM_OBJ_RD), soff = find("soff_in", OM_OBJ_RD),
                   mat = find("mat_in", OM_OBJ_RD), acsimg = find("acsimg_in", OM_OBJ_RD);
    const OMobj_id img_out = find("img_out", OM_OBJ_RW), fld_out = find("fld_out", OM_OBJ_RW),
                   sdata_out = find("sdata_out", OM_OBJ_RW), geo_out = find("geo_out", OM_OBJ_RW),
                   plane_out = find("plane_out", OM_OBJ_RW), stock = find("stock", OM_OBJ_RW);
    const KZmodule_params par(obj, kModule);
    int degfix = 0, d3plane = 0, acsflg = 0;
    double degree = 0, multi = 0, offset = 0, acspos = 0;
    if (!par.get("degfix", degfix) || !par.get("degree", degree) || !par.get("multi", multi) ||
        !par.get("offset", offset) || !par.get("d3plane", d3plane) || !par.get("acsflg", acsflg) ||
        !par.get("acspos", acspos))
        return 0;
    int nn = 0, nt = 0;
    // The inputs are checked before the work, so that an unusable one shows in ctm_ok and surf_ok
    // and the update still counts as done.
    const int surf_ok = KZvacs_get_surfbase_size(surf, &nn, &nt) == 1 && nn > 0 && nt > 0 ? 1 : 0;
    int ctm_ok = 0;
    {
        int ndim = 0, nspace = 0, *d = nullptr, nd = 0;
        if (FLDget_ndim(ctm, &ndim) == 1 && ndim == 3 && FLDget_nspace(ctm, &nspace) == 1 && nspace == 3 &&
            FLDget_dims(ctm, &d, &nd) == 1 && d && nd == 3 && int64_t{d[0]} * d[1] * d[2] >= 1)
            ctm_ok = 1;
        if (d) ARRfree_f(d, __FILE__, __LINE__);
    }
    // Emptied before the inputs are judged, so a failed or refused run shows no earlier result,
    // and fld_out stays empty while d3plane is off.
    for (OMobj_id f : {img_out, fld_out, plane_out}) empty_dims(f);
    KZgeom_init_output(sdata_out);
    KZgeom_init_output(geo_out);
    if (!ctm_ok || !surf_ok) {
        // Drops the stocked plane, so the next update with good inputs lays out a fresh grid even
        // with degfix on.
        OMset_name_int_val(stock, OMstr_to_name("stocking"), 0);
        const int z[2] = {0, 0};
        put_array(stock, "dims", OM_TYPE_INT, z, 2);
        return par.set("ctm_ok", ctm_ok) && par.set("surf_ok", surf_ok) ? 1 : 0;
    }
    if (KZfunc_mapping_geom_plane(ctm, surf, soff, mat, acsimg, static_cast<float>(acspos), acsflg, degfix,
                                  static_cast<float>(degree), static_cast<float>(multi), static_cast<float>(offset),
                                  d3plane, img_out, fld_out, sdata_out, geo_out, plane_out, stock) != 1)
        return par.fail("KZfunc_mapping_geom_plane");
    return par.set("ctm_ok", 1) && par.set("surf_ok", 1) ? 1 : 0;
}
