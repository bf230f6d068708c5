// Two box-shaped boards against the lower and the upper end of the CT region along one axis, each subdivided into a
// grid of quadrilaterals, as display geometry.
#include <algorithm>
#include <memory>
#include <vector>

#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZchecked.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// Builds the boards from the CT geometry and the module's parameters and hands them to the output
// as one geometry. The update entry reads the parameters into flat arrays, and the main function
// checks them, derives the region's corners in coordinates and makes three node lists for each
// board in use. Those lists go to the box builder, which emits the six faces into a builder shared
// by both boards. The size check has to come before the lists are made, as it bounds what they and
// the builder may allocate.
constexpr const char* kModule = "ctmboard";
void report(const char* text) { KZmodule_error(kModule, text); }

// The surface of the box spanned by the lists X, Y, Z as outward quadrilaterals of four points each.
bool add_box(KgeomBuilder* b, const std::vector<float>* L) {
    // The lists must ascend and hold at least two values each. The corner order of each face below
    // is chosen for ascending values; a descending list would turn faces inward, and a single
    // value would leave faces out.
    const std::vector<float>&X = L[0], &Y = L[1], &Z = L[2];
    const size_t nx = X.size(), ny = Y.size(), nz = Z.size();
    auto quad = [b](float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1, float c2, float d0,
                    float d1, float d2) {
        // Each quadrilateral brings its own four points, so neighbours share none. This is the
        // count that points_fit relies on.
        const float p[12] = {a0, a1, a2, b0, b1, b2, c0, c1, c2, d0, d1, d2};
        return KZgeom_add_cell(b, p, nullptr, 4, 2) == 1;
    };
    const float X0 = X.front(), Xe = X.back(), Y0 = Y.front(), Ye = Y.back(), Z0 = Z.front(), Ze = Z.back();
    // Face at the lowest X: the first edge runs along Z and the next along Y, and Z cross Y points
    // to negative X, outward. The opposite face walks the same cells in the reverse sense, and the
    // other two pairs follow the same scheme.
    for (size_t k = 0; k + 1 < nz; ++k)
        for (size_t j = 0; j + 1 < ny; ++j)
            if (!quad(X0, Y[j], Z[k], X0, Y[j], Z[k + 1], X0, Y[j + 1], Z[k + 1], X0, Y[j + 1], Z[k])) return false;
    for (size_t k = 0; k + 1 < nz; ++k)
        for (size_t j = 0; j + 1 < ny; ++j)
            if (!quad(Xe, Y[j], Z[k], Xe, Y[j + 1], Z[k], Xe, Y[j + 1], Z[k + 1], Xe, Y[j], Z[k + 1])) return false;
    for (size_t k = 0; k + 1 < nz; ++k)
        for (size_t i = 0; i + 1 < nx; ++i)
            if (!quad(X[i], Y0, Z[k], X[i + 1], Y0, Z[k], X[i + 1], Y0, Z[k + 1], X[i], Y0, Z[k + 1])) return false;
    for (size_t k = 0; k + 1 < nz; ++k)
        for (size_t i = 0; i + 1 < nx; ++i)
            if (!quad(X[i], Ye, Z[k], X[i], Ye, Z[k + 1], X[i + 1], Ye, Z[k + 1], X[i + 1], Ye, Z[k])) return false;
    for (size_t j = 0; j + 1 < ny; ++j)
        for (size_t i = 0; i + 1 < nx; ++i)
            if (!quad(X[i], Y[j], Z0, X[i], Y[j + 1], Z0, X[i + 1], Y[j + 1], Z0, X[i + 1], Y[j], Z0)) return false;
    for (size_t j = 0; j + 1 < ny; ++j)
        for (size_t i = 0; i + 1 < nx; ++i)
            if (!quad(X[i], Y[j], Ze, X[i + 1], Y[j], Ze, X[i + 1], Y[j + 1], Ze, X[i], Y[j + 1], Ze)) return false;
    return true;
}

// m values from lo to hi.
std::vector<float> spread(double lo, double hi, int m) {
    // m must be at least 2 because of the division by m - 1; callers pass a division plus one. For
    // lo 0, hi 10 and m 5 the values are 0, 2.5, 5, 7.5 and 10, computed in double and narrowed at
    // the end.
    std::vector<float> v(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i * (hi - lo) / (m - 1) + lo);
    return v;
}

// The most points the two boards may have (four per quadrilateral).
constexpr int64_t kMaxPoints = int64_t{1} << 28;

// Whether the two boards of these divisions stay within kMaxPoints: 2 boards x 4 points x 2 faces per pair of axes.
bool points_fit(const int* divide) {
    // Divisions 10, 10 and 2 give 100 + 20 + 20 = 140 cells over the three pairs of axes, times 16
    // makes 2240 points. Both boards are assumed even if one is switched off, and an overflow in
    // any step counts as not fitting.
    const int64_t d1 = divide[0], d2 = divide[1], d3 = divide[2];
    int64_t a = 0, b = 0, c = 0, sum = 0, points = 0;
    return kz::checked_mul(d1, d2, &a) && kz::checked_mul(d1, d3, &b) && kz::checked_mul(d2, d3, &c) &&
           kz::checked_add(a, b, &sum) && kz::checked_add(sum, c, &sum) && kz::checked_mul(int64_t{16}, sum, &points) &&
           points <= kMaxPoints;
}

}  // namespace

int KZfunc_ctmboard_main(OMobj_id in, int direction, const int* divide, const int* used, const float* offsets,
                         const float* trans, const float* thick, OMobj_id out, int* nnodes, int* ntri) {
    *nnodes = *ntri = 0;
    // The output is reset before anything is checked, so each early return of 1 below means
    // success with an empty result, while -1 follows a report.
    KZgeom_init_output(out);
    if (direction == 0 || (!used[0] && !used[1])) return 1;
    if (direction < 1 || direction > 3) return 1;
    int dims[3], dpixel = 0;
    if (KZvacs_get_ctminf_dims(in, dims, &dpixel) != 1) return report("KZvacs_get_ctminf_dims"), -1;
    if (dpixel < 1) return 1;
    // A division below 1 leaves no second node to span the board with.
    static const char* const kDivide[3] = {"divide1", "divide2", "divide3"};
    for (int a = 0; a < 3; ++a)
        if (divide[a] < 1) return KZmodule_error_get(kModule, kDivide[a]), -1;
    if (!points_fit(divide)) return report("memory allocation failure!"), -1;
    // The slice count sizes the vector of slice positions, so it has to be positive before the
    // allocation.
    if (dims[2] < 1) return report("KZvacs_get_ctminf_dijk"), -1;
    std::vector<double> dk(static_cast<size_t>(dims[2]));
    double dij[2], origin[2];
    int ir[2], jr[2], kr[2];
    if (KZvacs_get_ctminf_dijk(in, dims, dij, dk.data()) != 1) return report("KZvacs_get_ctminf_dijk"), -1;
    if (KZvacs_get_ctminf_minmax(in, ir, jr, kr) != 1) return report("KZvacs_get_ctminf_minmax"), -1;
    // the region must lie inside the volume (its slice range indexes the slice positions)
    const int* ranges[3] = {ir, jr, kr};
    for (int a = 0; a < 3; ++a)
        for (int e = 0; e < 2; ++e)
            if (ranges[a][e] < 0 || ranges[a][e] >= dims[a]) return report("KZvacs_get_ctminf_minmax"), -1;
    if (KZvacs_get_ctminf_origin(in, origin) != 1) return report("KZvacs_get_ctminf_origin"), -1;
    // In the first two axes a position is the origin plus index times spacing; along the third it
    // is looked up per slice, so uneven slice spacing is respected.
    const double lo[3] = {origin[0] + ir[0] * dij[0], origin[1] + jr[0] * dij[1], dk[static_cast<size_t>(kr[0])]};
    const double hi[3] = {origin[0] + ir[1] * dij[0], origin[1] + jr[1] * dij[1], dk[static_cast<size_t>(kr[1])]};
    const int t = direction - 1;
    // The two axes other than t, in ascending order: 1 and 2 for t = 0, 0 and 2 for t = 1, 0 and 1
    // for t = 2. divide[0] and divide[1] as well as the offsets follow this order, while divide[2]
    // always goes through the thickness.
    const int p1 = t == 0 ? 1 : 0, p2 = t == 2 ? 1 : 2;

    std::unique_ptr<KgeomBuilder, decltype(&KZgeom_free)> b(KZgeom_create(0), &KZgeom_free);
    if (!b) return report("memory allocation failure!"), -1;
    for (int board = 0; board < 2; ++board) {
        if (!used[board]) continue;
        std::vector<float> lists[3];
        // A positive trans moves either board away from the region. It places the middle of the
        // board, not its face: lo 0, trans 5 and thick 2 give a board from -6 to -4.
        const double mid = board == 0 ? lo[t] - trans[0] : hi[t] + trans[1];
        const double half = thick[board] / 2.0;
        lists[t] = spread(mid - half, mid + half, divide[2] + 1);
        const int in_plane[2] = {p1, p2};
        for (int q = 0; q < 2; ++q) {
            const int a = in_plane[q];
            // The offset is a scale of the region's extent about its middle, with 1 meaning equal
            // size. For an extent of 100 and a factor of 1.2 the board reaches 10 further on each
            // side, 120 in all.
            const double e = hi[a] - lo[a], f = offsets[2 * board + q];
            lists[a] = spread(lo[a] - e * (f - 1) / 2, hi[a] + e * (f - 1) / 2, divide[q] + 1);
        }
        if (!add_box(b.get(), lists)) return report("memory allocation failure!"), -1;
    }
    KZgeom_set_output(out, b.get());
    *nnodes = b->point_count;
    *ntri = b->lists[KGEOM_TRI].count;
    return 1;
}

int KZctmboard_update(OMobj_id obj, unsigned, int) {
    const OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    const KZmodule_params par(obj, kModule);
    int direction = 0, divide[3] = {0, 0, 0}, used[2] = {0, 0};
    double r[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // The slots of r matter: four in-plane factors (lower board, then upper), two shifts, two
    // thicknesses. The call below splits the array at 4 and 6 accordingly.
    if (!par.get("direction", direction) || !par.get("divide1", divide[0]) || !par.get("divide2", divide[1]) ||
        !par.get("divide3", divide[2]) || !par.get("dn_used", used[0]) || !par.get("up_used", used[1]) ||
        !par.get("dn_offset1", r[0]) || !par.get("dn_offset2", r[1]) || !par.get("up_offset1", r[2]) ||
        !par.get("up_offset2", r[3]) || !par.get("dn_trans", r[4]) || !par.get("up_trans", r[5]) ||
        !par.get("dn_thick", r[6]) || !par.get("up_thick", r[7]))
        return 0;
    float f[8];
    for (int i = 0; i < 8; ++i) f[i] = static_cast<float>(r[i]);
    const OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    const OMobj_id info = OMfind_subobj(obj, OMstr_to_name("info"), OM_OBJ_RW);
    int nnodes = 0, ntri = 0;
    if (KZfunc_ctmboard_main(in, direction, divide, used, f, f + 4, f + 6, out, &nnodes, &ntri) != 1)
        return par.fail("KZfunc_ctmboard_main");
    const KZmodule_params inf = par.at(info);
    return inf.set("nnodes", nnodes) && inf.set("ntri", ntri) ? 1 : 0;
}
