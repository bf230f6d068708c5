// The analytic primitives of the multi-surface import: box, sphere, half sphere, cylinder and cone, each a
// closed triangle surface with outward normals, built in a display-geometry builder and stored in a slot.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "KZread_import_complex.h"
#include "arr.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// Builds triangle meshes of simple solids and stores them in one slot of the multi-surface group.
// A public function reads and checks its parameters, then hands a fill callback to the common
// frame, which clears the slot, creates a builder, runs the callback and stores the result.
// Parameters are checked before the clear, so a bad value leaves the slot's present surface alone.
// Round shapes place their two axis points first as nodes 0 and 1 and compute later indexes from
// the order of adding, so that order must not change. The builder belongs to the frame, which
// frees it after the copy.
const char* const kName = KZREAD_IMPORT_COMPLEX_NAME;
// Converts degrees to radians; the angles here are computed in degrees and multiplied by this just
// before use.
constexpr double kDeg = 0.01745329251;
// Largest node index a surface may need (triangle lists hold int32 indexes, three per triangle).
constexpr int64_t kMaxItems = INT32_MAX / 3;

void report(const char* text) { KZmodule_error(kName, text); }

// The module value is read as double and narrowed here; on failure v is left as it was.
bool get_real(OMobj_id param, const char* name, float* v) {
    double d = 0;
    if (!KZmodule_get_real(kName, param, name, d)) return false;
    *v = static_cast<float>(d);
    return true;
}

// The first n values of a numeric array parameter.
template <class T>
bool get_array(OMobj_id param, const char* name, int om_type, int n, T* out) {
    // om_type must match T in size, since the copy takes n * sizeof(T) bytes from the returned
    // array: float goes with OM_TYPE_FLOAT, int with OM_TYPE_INT.
    int type = om_type;
    void* p = nullptr;
    xp_long count = 0;
    const bool ok = OMget_array_sz_n(OMfind_subobj(param, OMstr_to_name(name), OM_OBJ_RD), &type, &p, &count,
                                     OM_GET_ARRAY_RD) == 1 &&
                    p && count >= n;
    if (ok) std::memcpy(out, p, sizeof(T) * static_cast<size_t>(n));
    ARRfree(p);
    if (!ok) KZmodule_error_get(kName, name);
    return ok;
}

// Division counts of at least 1 whose surface stays within the index range; else "get parameter(divsize)".
bool divisions_ok(const int* div, int n, int64_t items) {
    // Callers pass 0 items when a division is below 1, because a product of such counts can look
    // valid: divisions -3, -3 and 1 would give (-2) * (-2) * 2 = 8 grid points.
    bool ok = items > 0 && items <= kMaxItems;
    for (int a = 0; a < n; ++a) ok = ok && div[a] >= 1;
    if (!ok) KZmodule_error_get(kName, "divsize");
    return ok;
}

// The common frame: clear the slot, fill a builder, store it. fill returns false when out of memory.
template <class Fill>
int generate(float scale, int slot, OMobj_id msurf, OMobj_id offset, OMobj_id xform, Fill fill) {
    if (KZfunc_read_import_complex_clear(slot, msurf, offset, xform) != 1) {
        report("KZfunc_read_import_complex_clear");
        return -1;
    }
    KgeomBuilder* b = KZgeom_create(0);
    if (!b || !fill(b)) {
        KZgeom_free(b);
        report("memory allocation failure!");
        return -1;
    }
    // The store step copies the points and triangles into the slot, so the builder can be freed
    // straight after, whatever the result.
    const int rc = KZfunc_read_import_complex_create_rtn(b, scale, slot, msurf, offset);
    KZgeom_free(b);
    if (rc != 1) {
        report("KZfunc_read_import_complex_create_rtn");
        return -1;
    }
    return 1;
}

// Coordinates stay double until here and are rounded to float once. Points are numbered in the
// order they are added, which the fill functions count on.
bool add_point(KgeomBuilder* b, double x, double y, double z) {
    const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return KZgeom_add_points(b, p, nullptr, 1) == 1;
}

// The node order sets the facing: the callers list nodes counter-clockwise as seen from outside,
// so swapping two of them would turn the triangle's normal inward.
bool add_tri(KgeomBuilder* b, int a, int c, int d) {
    const int32_t t[3] = {a, c, d};
    return KZgeom_add_trilist(b, t) == 1;
}

// Nodes and triangles of the sphere and the half sphere; half places the dome over a flat disk.
bool fill_sphere(KgeomBuilder* b, const float* c, float r, int divtype, bool half) {
    // Points per ring and the matching angle step; each pair multiplies to 360 degrees, such as 8
    // * 45 or 100 * 3.6. Every count is divisible by 4, so one ring falls exactly on the equator,
    // which the half sphere needs for its rim.
    static const int kPoints[6] = {8, 12, 24, 36, 72, 100};
    static const float kStep[6] = {45.0f, 30.0f, 15.0f, 10.0f, 5.0f, 3.6f};
    const int n = kPoints[divtype];
    const double s = kStep[divtype];
    // The step also divides the 180 degrees from pole to pole, and the poles are single nodes. For
    // 8 points that gives 3 rings, at 45, 90 and 135 degrees from the bottom, and 2 + 8 * 3 = 26
    // nodes.
    const int rings = n / 2 - 1;
    const int total = 2 + n * rings;
    // The half sphere is r high and is centred on the given point, so it runs from r/2 below to
    // r/2 above it; lift moves the dome down by that r/2.
    const double lift = half ? r / 2.0 : 0.0;
    const double bottom = half ? c[2] - r / 2.0 : c[2] - static_cast<double>(r);
    const double top = half ? c[2] + r / 2.0 : c[2] + static_cast<double>(r);
    if (!add_point(b, c[0], c[1], bottom) || !add_point(b, c[0], c[1], top)) return false;
    for (int i = 0; i < rings; ++i) {
        const double theta = s * (i + 1) * kDeg;
        // Rings up to and including the equator are flattened into the base disk. With 8 points,
        // rings 0 and 1 lie at r/2 below the centre with radii 0.707r and r, and ring 2 sits on
        // the dome at about 0.207r above the centre.
        const double z = half && i < n / 4 ? c[2] - r / 2.0 : c[2] - std::cos(theta) * r - lift;
        for (int j = 0; j < n; ++j) {
            const double phi = j * s * kDeg;
            if (!add_point(b, c[0] + std::cos(phi) * std::sin(theta) * r, c[1] + std::sin(phi) * std::sin(theta) * r,
                           z))
                return false;
        }
    }
    // Fans close the two ends: node 0 joins the first ring and node 1 the last, which starts at
    // total - n (18 of 26 nodes for 8 points). The modulo joins the last point back to the first
    // without a duplicate seam node.
    for (int j = 0; j < n; ++j) {
        const int j1 = (j + 1) % n;
        if (!add_tri(b, 0, 2 + j1, 2 + j) || !add_tri(b, 1, total - n + j, total - n + j1)) return false;
    }
    // Neighbouring rings are joined by two triangles per quad. For 8 points this adds 2 * 16 = 32
    // to the 16 fan triangles, 48 in all.
    for (int i = 0; i + 1 < rings; ++i) {
        const int a = 2 + i * n, d = 2 + (i + 1) * n;
        for (int j = 0; j < n; ++j) {
            const int j1 = (j + 1) % n;
            if (!add_tri(b, a + j, a + j1, d + j) || !add_tri(b, d + j, a + j1, d + j1)) return false;
        }
    }
    return true;
}

// Columns of t profile nodes around the axis, closed by fans to nodes 0 and 1.
bool fill_columns(KgeomBuilder* b, int na, int t) {
    // Column i starts at node 2 + i * t, so the columns must hold exactly t nodes, listed from the
    // node 0 end to the node 1 end. With t = 1 the inner loop is skipped and the two fans alone
    // close the shape.
    for (int i = 0; i < na; ++i) {
        const int a = 2 + i * t, d = 2 + ((i + 1) % na) * t;
        if (!add_tri(b, 0, d, a)) return false;
        for (int m = 0; m + 1 < t; ++m)
            if (!add_tri(b, a + m, d + m + 1, a + m + 1) || !add_tri(b, a + m, d + m, d + m + 1)) return false;
        if (!add_tri(b, 1, a + t - 1, d + t - 1)) return false;
    }
    return true;
}

int sphere(OMobj_id param, const float* centre, float scale, int slot, OMobj_id msurf, OMobj_id offset,
           OMobj_id xform, bool half) {
    float diameter = 0;
    int divtype = 0;
    if (!get_real(param, "diameter", &diameter) || !KZmodule_get_int(kName, param, "divtype", divtype)) return -1;
    // divtype indexes the two six-entry tables in fill_sphere, so it must be 0 to 5.
    if (divtype < 0 || divtype > 5) {
        KZmodule_error_get(kName, "divtype");
        return -1;
    }
    const float r = diameter * 0.5f;
    return generate(scale, slot, msurf, offset, xform,
                    [&](KgeomBuilder* b) { return fill_sphere(b, centre, r, divtype, half); });
}

}  // namespace

int KZfunc_read_import_complex_create_rtn(const KgeomBuilder* b, float scale, int slot, OMobj_id msurf,
                                          OMobj_id offset) {
    const KgeomCellList& tris = b->lists[KGEOM_TRI];
    float extents[6];
    // The extents come back from the store step and describe this surface alone, so the default
    // offset fits the new primitive and not the combined slots.
    if (KZfunc_read_import_complex_store(slot, b->point_count, tris.count, b->points, tris.nodes, msurf, extents) !=
        1)
        return -1;
    if (KZvacs_set_surfoff_defaultset(extents, &scale, offset) != 1) {
        report("KZvacs_set_surfoff_defaultset");
        return -1;
    }
    return 1;
}

int KZfunc_read_import_complex_create_rect(OMobj_id param, const float* c, float scale, int slot, OMobj_id msurf,
                                           OMobj_id offset, OMobj_id xform) {
    float side[3];
    int div[3];
    if (!get_array(param, "xyzsize", OM_TYPE_FLOAT, 3, side) || !get_array(param, "divsize", OM_TYPE_INT, 3, div))
        return -1;
    // Counts the full lattice, inner points included, because the vertex keys below number that
    // lattice: the largest key is grid - 1. Divisions 2, 3 and 4 give 3 * 4 * 5 = 60.
    const int64_t grid = (int64_t{div[0]} + 1) * (int64_t{div[1]} + 1) * (int64_t{div[2]} + 1);
    if (!divisions_ok(div, 3, div[0] >= 1 && div[1] >= 1 && div[2] >= 1 ? grid : 0)) return -1;
    const int nx = div[0], ny = div[1], nz = div[2];
    const int NX = nx + 1, NY = ny + 1;
    const float step[3] = {side[0] / nx, side[1] / ny, side[2] / nz};
    return generate(scale, slot, msurf, offset, xform, [&](KgeomBuilder* b) {
        KgeomVertexHash* table[KGEOM_HASH_SIZE];
        KZgeom_hash_init_vertex(table);
        bool ok = true;
        auto coord = [&](int a, int i, int last) {
            // The last index takes the far side directly instead of adding steps, so rounding in
            // the float step cannot shift that face. With side 2, 4 divisions and centre 0, index
            // 1 gives -1 + 0.5 = -0.5 and index 4 gives exactly 1.
            return i == last ? c[a] + side[a] / 2.0 : c[a] - side[a] / 2.0 + i * static_cast<double>(step[a]);
        };
        auto point = [&](int i, int j, int k) {
            const float p[3] = {static_cast<float>(coord(0, i, nx)), static_cast<float>(coord(1, j, ny)),
                                static_cast<float>(coord(2, k, nz))};
            // The key is the node's lattice number, the same from whichever face asks for it, so
            // edge and corner nodes can be shared between faces. In a box of one division per
            // side, corner (1, 1, 1) has key 1 + 2 * (1 + 2 * 1) = 7.
            const int index = KZgeom_hash_add_vertex(b, p, nullptr, table, i + NX * (j + NY * k));
            ok = ok && index >= 0;
            return index;
        };
        auto tri = [&](int a0, int a1, int a2, int b0, int b1, int b2, int c0, int c1, int c2) {
            const int p = point(a0, a1, a2), q = point(b0, b1, b2), r = point(c0, c1, c2);
            // Once ok is false it stays false and no further triangle is added; the outer loops
            // test it, so a failure ends after the current row.
            ok = ok && add_tri(b, p, q, r);
        };
        // The six loop pairs cover the sides x low, x high, y low, y high, z low and z high.
        // Opposite sides use reversed node order so that both face outward. Divisions 2, 3 and 4
        // give 4 * (6 + 12 + 8) = 104 triangles.
        for (int k = 0; k < nz && ok; ++k)
            for (int j = 0; j < ny; ++j) {
                tri(0, j, k, 0, j, k + 1, 0, j + 1, k + 1);
                tri(0, j, k, 0, j + 1, k + 1, 0, j + 1, k);
            }
        for (int k = 0; k < nz && ok; ++k)
            for (int j = 0; j < ny; ++j) {
                tri(nx, j, k, nx, j + 1, k + 1, nx, j, k + 1);
                tri(nx, j, k, nx, j + 1, k, nx, j + 1, k + 1);
            }
        for (int k = 0; k < nz && ok; ++k)
            for (int i = 0; i < nx; ++i) {
                tri(i, 0, k, i + 1, 0, k + 1, i, 0, k + 1);
                tri(i, 0, k, i + 1, 0, k, i + 1, 0, k + 1);
            }
        for (int k = 0; k < nz && ok; ++k)
            for (int i = 0; i < nx; ++i) {
                tri(i, ny, k, i, ny, k + 1, i + 1, ny, k + 1);
                tri(i, ny, k, i + 1, ny, k + 1, i + 1, ny, k);
            }
        for (int j = 0; j < ny && ok; ++j)
            for (int i = 0; i < nx; ++i) {
                tri(i, j, 0, i + 1, j + 1, 0, i + 1, j, 0);
                tri(i, j, 0, i, j + 1, 0, i + 1, j + 1, 0);
            }
        for (int j = 0; j < ny && ok; ++j)
            for (int i = 0; i < nx; ++i) {
                tri(i, j, nz, i + 1, j, nz, i + 1, j + 1, nz);
                tri(i, j, nz, i + 1, j + 1, nz, i, j + 1, nz);
            }
        // The lambda has no earlier return, so the table is freed after a failure as well.
        KZgeom_hash_free_vertex(table);
        return ok;
    });
}

int KZfunc_read_import_complex_create_sphere(OMobj_id param, const float* centre, float scale, int slot,
                                             OMobj_id msurf, OMobj_id offset, OMobj_id xform) {
    return sphere(param, centre, scale, slot, msurf, offset, xform, false);
}

// The centre is the middle of the dome's height, not of its base: a diameter of 4 at height 0
// spans -1 to 1.
int KZfunc_read_import_complex_create_hsphere(OMobj_id param, const float* centre, float scale, int slot,
                                              OMobj_id msurf, OMobj_id offset, OMobj_id xform) {
    return sphere(param, centre, scale, slot, msurf, offset, xform, true);
}

namespace {

// A surface of revolution about the vertical axis through the centre: nodes 0 and 1 on the axis at
// cz - H/2 and cz + H/2, then na columns of t profile nodes each; profile(rho, z) lists one column's
// (radius, height) pairs. ndiv division counts are read from "divsize".
template <class Profile>
int revolution(OMobj_id param, const float* c, float scale, int slot, OMobj_id msurf, OMobj_id offset,
               OMobj_id xform, int ndiv, Profile profile) {
    float diameter = 0, height = 0;
    int div[3] = {1, 1, 1};
    if (!get_real(param, "diameter", &diameter) || !get_real(param, "height", &height) ||
        !get_array(param, "divsize", OM_TYPE_INT, ndiv, div))
        return -1;
    // A shape with two divisions leaves nh at 0; div[2] keeps its initial 1 and is not used.
    const int na = div[0], nr = div[1], nh = ndiv == 3 ? div[2] : 0;
    // t must equal the number of points the profile lists, or fill_columns would join the wrong
    // nodes. The cylinder has nr + nh + (nr - 1), so nr = 2 and nh = 3 give 6; the cone has nr +
    // (nr - 1).
    const int64_t t = ndiv == 3 ? int64_t{nh} + 2 * int64_t{nr} - 1 : 2 * int64_t{nr} - 1;
    // The limit is tested on the triangle count, 2 * t per column, plus 2. This exceeds the node
    // count 2 + na * t: 8 columns of 6 give 96 triangles and 50 nodes.
    if (!divisions_ok(div, ndiv, na >= 1 && nr >= 1 && (ndiv == 2 || nh >= 1) ? 2 * na * t + 2 : 0)) return -1;
    const double r = diameter * 0.5f, z0 = c[2] - height / 2.0, z1 = c[2] + height / 2.0;
    return generate(scale, slot, msurf, offset, xform, [&](KgeomBuilder* b) {
        if (!add_point(b, c[0], c[1], z0) || !add_point(b, c[0], c[1], z1)) return false;
        for (int i = 0; i < na; ++i) {
            const double phi = i * (360.0 / na) * kDeg, cs = std::cos(phi), sn = std::sin(phi);
            bool ok = true;
            profile(nr, nh, r, height, z0, z1, [&](double rho, double z) {
                // The profile returns nothing, so a failed add is remembered in ok, skips the rest
                // of the column and is tested after it.
                ok = ok && add_point(b, c[0] + cs * rho, c[1] + sn * rho, z);
            });
            if (!ok) return false;
        }
        return fill_columns(b, na, static_cast<int>(t));
    });
}

}  // namespace

int KZfunc_read_import_complex_create_cylind(OMobj_id param, const float* c, float scale, int slot, OMobj_id msurf,
                                             OMobj_id offset, OMobj_id xform) {
    // bottom disk outward, side upward, top disk inward
    return revolution(param, c, scale, slot, msurf, offset, xform, 3,
                      [](int nr, int nh, double r, double height, double z0, double z1, auto at) {
                          // For r = 1, height 3, nr = 2, nh = 3 and z0 = 0 the column is (0.5, 0),
                          // (1, 0), (1, 1), (1, 2), (1, 3), (0.5, 3). Each loop starts past the
                          // rim node the previous one placed, and the axis itself is left to nodes
                          // 0 and 1.
                          for (int m = 0; m < nr; ++m) at((m + 1) * r / nr, z0);
                          for (int m = 0; m < nh; ++m) at(r, z0 + (m + 1) * height / nh);
                          for (int m = nr - 1; m >= 1; --m) at(m * r / nr, z1);
                      });
}

int KZfunc_read_import_complex_create_cone(OMobj_id param, const float* c, float scale, int slot, OMobj_id msurf,
                                           OMobj_id offset, OMobj_id xform) {
    // base disk outward, mantle upward (the height divided by the radial count)
    return revolution(param, c, scale, slot, msurf, offset, xform, 2,
                      [](int nr, int, double r, double height, double z0, double, auto at) {
                          for (int m = 0; m < nr; ++m) at((m + 1) * r / nr, z0);
                          // Counts inward from the rim and stops before the axis, where node 1 is
                          // the apex. With r = 1, height 4, nr = 2 and z0 = 0 it adds (0.5, 2);
                          // with nr = 1 it adds nothing and the rim joins the apex directly.
                          for (int m = nr - 1; m >= 1; --m) at(m * r / nr, z0 + (nr - m) * height / nr);
                      });
}
