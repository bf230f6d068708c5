/*
 * Measures how closely two triangulated surfaces approach each other, and picks triangles and
 * nodes out of a surface. KZcalc_touch_presort files the triangles of one surface into a
 * KtouchGrid and has to run before KZcalc_touch_length, which searches the cells around each query
 * triangle and sums the contacts, with the angles from KZcalc_touch_degree. The grid is the state
 * these two share, and KZcalc_touch_length only reads it. The extract and surfnode functions need
 * no grid. The surfnode functions test the nodes used by triangles and hand their selection over
 * through give_list.
 */
#include "KZcalc_contact.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "KZcalc_sort.h"
#include "misc/KZmisc.h"
#include "threads/threads.h"

namespace kz {
namespace {

// The one percent of slack absorbs rounding in the three acos values, and also lets through a
// point lying very slightly off the plane of the triangle.
constexpr float kFullTurn = 6.2203536f;  // 0.99 of a full turn

// Lengths below 1e-10 come back as exactly zero.
float dist(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    return static_cast<double>(s) < 1e-20 ? 0.f : std::sqrt(s);
}

// Centroid and largest corner distance of a triangle.
void centroid_radius(const float* a, const float* b, const float* c, float* g, float* r) {
    // The radius makes a sphere about the centroid that encloses the whole triangle. The cell
    // ranges and the distance tests of the search rest on that.
    for (int j = 0; j < 3; j++) g[j] = (a[j] + b[j] + c[j]) / 3;
    *r = std::max({dist(a, g), dist(b, g), dist(c, g)});
}

// Cross product of the edges ab and bc, not normalised: its length is twice the area, so callers
// test it for degenerate triangles before dividing. The corner order sets the direction: (0,0,0),
// (1,0,0), (0,1,0) gives (0,0,1).
template <class T>
void normal(const T* a, const T* b, const T* c, T* n) {
    const T u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const T v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
}

// X inside triangle abc: the angles subtended by the three edges add up to a full turn.
bool inside(const float* x, const float* a, const float* b, const float* c) {
    const float* p[3] = {a, b, c};
    float v[3][3];
    for (int k = 0; k < 3; k++) {
        for (int j = 0; j < 3; j++) v[k][j] = p[k][j] - x[j];
        const float s = v[k][0] * v[k][0] + v[k][1] * v[k][1] + v[k][2] * v[k][2];
        // A point that coincides with a corner has no direction to it, so the angle would divide
        // by zero. Such a point counts as outside.
        if (static_cast<double>(s) < 1e-20) return false;
    }
    float sum = 0;
    for (int k = 0; k < 3; k++) {
        const float* u = v[k];
        const float* w = v[(k + 1) % 3];
        const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const float lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        const float c0 = (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw);
        // Rounding can push the cosine just past 1 or -1, where acos returns NaN; the clamp
        // prevents that. For a point on an edge, that edge alone subtends half a turn and the
        // other two make up the rest, so it counts as inside.
        sum += std::acos(std::clamp(c0, -1.f, 1.f));
    }
    return sum >= kFullTurn;
}

// Finds the cell by a linear scan. A value equal to an inner boundary goes to the lower cell, and
// values beyond the ends are clamped to cell 0 or 8, so the result is a valid index for positions
// outside the grid too.
int cell_of(const float* edge, float v) {
    for (int k = 0; k < 9; k++)
        if (edge[k] <= v && v <= edge[k + 1]) return k;
    return v >= edge[0] ? 8 : 0;
}

// Puts the grid into the empty state without freeing anything. With every pointer null from the
// start, grid_release can be called after an allocation has failed halfway.
void grid_reset(KtouchGrid* g) {
    for (int a = 0; a < 3; a++)
        for (int k = 0; k < 10; k++) g->edge[a][k] = static_cast<float>(k);
    g->ntri = 0;
    g->tridata = nullptr;
    g->triradius = nullptr;
    for (int i = 0; i < 729; i++) {
        g->ncell[i] = 0;
        g->cell[i] = nullptr;
    }
}

// Frees the arrays and leaves an empty grid, for which KZcalc_touch_length returns 0.
void grid_release(KtouchGrid* g) {
    Kfree(&g->tridata);
    Kfree(&g->triradius);
    for (int i = 0; i < 729; i++) Kfree(&g->cell[i]);
    grid_reset(g);
}

// Nodes that occur in a triangle list.
std::vector<unsigned char> surface_nodes(int32_t nnodes, int32_t ntri, const int32_t* tris) {
    // Node numbers outside 0 to nnodes - 1 are skipped, and negative counts are treated as zero.
    std::vector<unsigned char> on(nnodes > 0 ? nnodes : 0, 0);
    for (int64_t i = 0; i < 3 * static_cast<int64_t>(ntri > 0 ? ntri : 0); i++)
        if (tris[i] >= 0 && tris[i] < nnodes) on[tris[i]] = 1;
    return on;
}

// Hands a selection to the caller: no list for an empty one.
int give_list(const std::vector<int32_t>& sel, int32_t* count, int32_t** list) {
    // An empty selection is a success and leaves count and list as they were, so callers set them
    // to zero and null beforehand.
    if (sel.empty()) return 1;
    int32_t* out = nullptr;
    if (do_K_ALLOC(&out, sizeof(int32_t), static_cast<int32_t>(sel.size())) != K_SUCCESS) return -1;
    std::memcpy(out, sel.data(), sel.size() * sizeof(int32_t));
    *count = static_cast<int32_t>(sel.size());
    *list = out;
    return 1;
}

}  // namespace
}  // namespace kz

int KZcalc_touch_presort(int32_t ntri, const float* coords, const int32_t* tris, KtouchGrid* grid) {
    // The old pointers are overwritten, not freed, so a grid that still holds arrays has to be
    // released before it is passed in again.
    kz::grid_reset(grid);
    if (ntri < 1) return 0;
    // The first test keeps 12 * ntri within int32_t and has to come before the product is formed.
    if (ntri > INT32_MAX / 12 || do_K_ALLOC(&grid->tridata, sizeof(float), 12 * ntri) != K_SUCCESS ||
        do_K_ALLOC(&grid->triradius, sizeof(float), ntri) != K_SUCCESS) {
        kz::grid_release(grid);
        return -1;
    }
    grid->ntri = ntri;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int64_t t = 0; t < ntri; t++) {
        float* d = grid->tridata + 12 * t;
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 3; j++) d[3 * k + j] = coords[3 * static_cast<int64_t>(tris[3 * t + k]) + j];
        kz::centroid_radius(d, d + 3, d + 6, d + 9, &grid->triradius[t]);
        for (int k = 0; k < 4; k++)
            for (int j = 0; j < 3; j++) {
                const float v = d[3 * k + j];
                // The first corner of the first triangle sets both bounds; starting from the zeros
                // would pull the origin into the box of a part that lies away from it.
                if ((t == 0 && k == 0) || v < lo[j]) lo[j] = v;
                if ((t == 0 && k == 0) || v > hi[j]) hi[j] = v;
            }
    }
    for (int a = 0; a < 3; a++) {
        // Nine equal cells with the outer edges moved out by 0.1, so that rounding leaves no
        // extreme corner outside. For x from 0 to 90 the edges are -0.1, 10, 20 and so on to 80,
        // then 90.1. A part that is flat along an axis still gets a grid 0.2 wide there.
        const float step = (hi[a] - lo[a]) / 9;
        grid->edge[a][0] = lo[a] - 0.1f;
        for (int k = 1; k <= 8; k++) grid->edge[a][k] = lo[a] + k * step;
        grid->edge[a][9] = lo[a] + 9 * step + 0.1f;
    }
    // First and last cell per axis, in the order x, y, z, covered by the cube around each
    // triangle's enclosing sphere. Counting and filling both read these stored ranges, so no cell
    // receives more triangles than were counted for it.
    std::vector<int32_t> range(6 * static_cast<size_t>(ntri));
    for (int64_t t = 0; t < ntri; t++) {
        const float* g = grid->tridata + 12 * t + 9;
        const float r = grid->triradius[t];
        for (int a = 0; a < 3; a++) {
            range[6 * t + 2 * a] = kz::cell_of(grid->edge[a], g[a] - r);
            range[6 * t + 2 * a + 1] = kz::cell_of(grid->edge[a], g[a] + r);
        }
    }
    // First pass: count the entries of each cell so that its list can be allocated at the exact
    // size. A triangle is entered in every cell its range covers; cell (2, 3, 1), for example, is
    // number 1 * 81 + 3 * 9 + 2 = 110.
    for (int64_t t = 0; t < ntri; t++)
        for (int iz = range[6 * t + 4]; iz <= range[6 * t + 5]; iz++)
            for (int iy = range[6 * t + 2]; iy <= range[6 * t + 3]; iy++)
                for (int ix = range[6 * t]; ix <= range[6 * t + 1]; ix++) grid->ncell[iz * 81 + iy * 9 + ix]++;
    for (int c = 0; c < 729; c++) {
        if (grid->ncell[c] > 0 && do_K_ALLOC(&grid->cell[c], sizeof(int32_t), grid->ncell[c]) != K_SUCCESS) {
            kz::grid_release(grid);
            return -1;
        }
    }
    std::vector<int32_t> fill(729, 0);
    // Second pass: fill the lists. With the triangle loop outermost, the numbers in each cell come
    // out ascending.
    for (int64_t t = 0; t < ntri; t++)
        for (int iz = range[6 * t + 4]; iz <= range[6 * t + 5]; iz++)
            for (int iy = range[6 * t + 2]; iy <= range[6 * t + 3]; iy++)
                for (int ix = range[6 * t]; ix <= range[6 * t + 1]; ix++) {
                    const int c = iz * 81 + iy * 9 + ix;
                    grid->cell[c][fill[c]++] = static_cast<int32_t>(t);
                }
    return 1;
}

// Each angle is taken between the projections of OP and OQ on the plane normal to one axis, and
// the sign comes from that component of the cross product. With O at the origin, P = (1,0,0) and Q
// = (0,1,0), the result is a quarter turn about z and zero about x and y.
void KZcalc_touch_degree(const float* o, const float* p, const float* q, double* angles) {
    const double u[3] = {static_cast<double>(p[0]) - o[0], static_cast<double>(p[1]) - o[1],
                         static_cast<double>(p[2]) - o[2]};
    const double w[3] = {static_cast<double>(q[0]) - o[0], static_cast<double>(q[1]) - o[1],
                         static_cast<double>(q[2]) - o[2]};
    const double cr[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    for (int a = 0; a < 3; a++) {
        const int i = (a + 1) % 3, j = (a + 2) % 3;
        const double su = u[i] * u[i] + u[j] * u[j], sw = w[i] * w[i] + w[j] * w[j];
        angles[a] = 0;
        // A projection shorter than 1e-5 has no usable direction, as when P or Q lies along the
        // axis, and the angle stays 0.
        if (su > 1e-10 && sw > 1e-10) {
            const double c = std::clamp((u[i] * w[i] + u[j] * w[j]) / std::sqrt(su * sw), -1.0, 1.0);
            const double ang = std::acos(c);
            // The comparisons differ only when the component is exactly zero: for opposite
            // projections the angle is +pi about x and z but -pi about y.
            const bool pos = a == 1 ? cr[a] > 0 : cr[a] >= 0;
            angles[a] = pos ? ang : -ang;
        }
    }
}

int KZcalc_touch_length(const KtouchGrid* grid, int32_t nq, const float* qcoords, const int32_t* qtris,
                        const float* centre, const unsigned char* mask, const float* limit, int32_t* count,
                        float* gapsum, float* gapvec, float* anglesum, float** gaps) {
    *count = 0;
    *gapsum = 0;
    for (int j = 0; j < 3; j++) gapvec[j] = anglesum[j] = 0;
    *gaps = nullptr;
    if (nq < 1 || grid->ntri < 1) return 0;
    float* gp = nullptr;
    if (do_K_ALLOC(&gp, sizeof(float), nq) != K_SUCCESS || !gp) return -1;
    const float lim = *limit;
    const float o[3] = {centre[0], centre[1], centre[2]};
    // each query triangle's gap, contact offset and angles on its own (in parts on the common threads), summed
    // afterwards in triangle order: the same sums on any number of threads
    struct Touch {
        float offset[3];
        double angles[3];
    };
    // One entry per query triangle, written only by that triangle's own call, so the parts need no
    // locking.
    std::vector<Touch> touch;
    try {
        touch.resize(static_cast<size_t>(nq));
    } catch (const std::bad_alloc&) {
        Kfree(&gp);
        return -1;
    }
    auto measure = [&](int64_t q) {
        float gap = lim;
        // The limit itself is the value for "no contact". Masked and degenerate triangles return
        // early and keep it, and the summation passes over them.
        gp[q] = gap;
        if (mask && mask[q] == 0) return;
        const float* a = qcoords + 3 * static_cast<int64_t>(qtris[3 * q]);
        const float* b = qcoords + 3 * static_cast<int64_t>(qtris[3 * q + 1]);
        const float* c = qcoords + 3 * static_cast<int64_t>(qtris[3 * q + 2]);
        float n[3];
        kz::normal(a, b, c, n);
        const float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (static_cast<double>(nn) < 1e-20) return;
        float m[3], rq;
        kz::centroid_radius(a, b, c, m, &rq);
        // Half-width of the searched box. Being at least lim, it covers the whole probe segment
        // from pm to pp.
        const float s = std::max(lim, rq);
        const double nl = std::sqrt(static_cast<double>(nn));
        const float nh[3] = {static_cast<float>(n[0] / nl), static_cast<float>(n[1] / nl), static_cast<float>(n[2] / nl)};
        const float pp[3] = {m[0] + lim * nh[0], m[1] + lim * nh[1], m[2] + lim * nh[2]};
        const float pm[3] = {m[0] - lim * nh[0], m[1] - lim * nh[1], m[2] - lim * nh[2]};
        int lo[3], hi[3];
        for (int ax = 0; ax < 3; ax++) {
            lo[ax] = kz::cell_of(grid->edge[ax], m[ax] - s);
            hi[ax] = kz::cell_of(grid->edge[ax], m[ax] + s);
        }
        // Squared distance to the nearest centroid so far; centroids 1e5 or more away are never
        // taken.
        float best = 1e10f;
        int32_t nearest = -1;
        bool crossed = false;
        float contact[3] = {0, 0, 0};
        // Distance from the query centroid m to x, negative when x lies on the side the query
        // normal points to. With m at the origin and the normal along +z, a point at z = 2 gives
        // -2 and one at z = -2 gives +2.
        auto signed_gap = [&](const float* x) {
            const float d[3] = {x[0] - m[0], x[1] - m[1], x[2] - m[2]};
            const float sq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            float delta = static_cast<double>(sq) < 1e-20 ? 0.f : std::sqrt(sq);
            if (nh[0] * d[0] + nh[1] * d[1] + nh[2] * d[2] >= 0) delta = -delta;
            return delta;
        };
        for (int iz = lo[2]; iz <= hi[2]; iz++)
            for (int iy = lo[1]; iy <= hi[1]; iy++)
                for (int ix = lo[0]; ix <= hi[0]; ix++) {
                    const int cl = iz * 81 + iy * 9 + ix;
                    // A triangle filed in several cells is met more than once. The strict
                    // comparisons below make a repeat change nothing.
                    for (int32_t k = 0; k < grid->ncell[cl]; k++) {
                        const int32_t t = grid->cell[cl][k];
                        const float* td = grid->tridata + 12 * static_cast<int64_t>(t);
                        const float* g = td + 9;
                        const float dg[3] = {g[0] - m[0], g[1] - m[1], g[2] - m[2]};
                        const float d2 = dg[0] * dg[0] + dg[1] * dg[1] + dg[2] * dg[2];
                        // This comes before the rejections below, so a triangle that the probe
                        // misses can still serve as the fallback.
                        if (d2 < best) {
                            best = d2;
                            nearest = t;
                        }
                        // The probe lies within s of m and the triangle within its radius of g, so
                        // centroids farther apart than the sum rule out a crossing.
                        const float reach = grid->triradius[t] + s;
                        if (d2 > reach * reach) continue;
                        float mt[3];
                        kz::normal(td, td + 3, td + 6, mt);
                        const float mm = mt[0] * mt[0] + mt[1] * mt[1] + mt[2] * mt[2];
                        if (static_cast<double>(mm) < 1e-20) continue;
                        const double ml = std::sqrt(static_cast<double>(mm));
                        const float mh[3] = {static_cast<float>(mt[0] / ml), static_cast<float>(mt[1] / ml),
                                             static_cast<float>(mt[2] / ml)};
                        auto e = [&](const float* p) {
                            return mh[0] * (p[0] - g[0]) + mh[1] * (p[1] - g[1]) + mh[2] * (p[2] - g[2]);
                        };
                        // Signed distances of the two probe ends from the triangle's plane. Only a
                        // strict change of sign counts as a crossing; an end lying exactly on the
                        // plane does not, and the negated test also rejects NaN.
                        const float ep = e(pp), em = e(pm);
                        if (!(ep * em < 0)) continue;
                        const float mn = mh[0] * nh[0] + mh[1] * nh[1] + mh[2] * nh[2];
                        if (mn == 0) continue;
                        // Steps from pp along the query normal to the plane. With m at the origin,
                        // lim = 5, both normals along +z and the plane at z = 2, ep = 3 and mn =
                        // 1, so lam = -3, x = (0,0,2) and the gap is -2.
                        const float lam = -ep / mn;
                        const float x[3] = {pp[0] + lam * nh[0], pp[1] + lam * nh[1], pp[2] + lam * nh[2]};
                        // A cheap rejection ahead of the three acos calls in inside: no point of
                        // the triangle is farther from the centroid than its radius.
                        if (kz::dist(x, g) > grid->triradius[t]) continue;
                        if (!kz::inside(x, td, td + 3, td + 6)) continue;
                        const float delta = signed_gap(x);
                        // The smallest gap by magnitude wins. As gap starts at lim, a hit at or
                        // beyond the limit is never taken.
                        if (std::fabs(delta) < std::fabs(gap)) {
                            gap = delta;
                            std::memcpy(contact, x, sizeof(contact));
                            crossed = true;
                        }
                    }
                }
        // Without an accepted crossing, the nearest centroid among the searched cells stands in as
        // the contact point. The gap is then the straight distance between the centroids, not one
        // along the normal.
        if (!crossed && nearest >= 0) {
            const float* g = grid->tridata + 12 * static_cast<int64_t>(nearest) + 9;
            const float delta = signed_gap(g);
            if (std::fabs(delta) < std::fabs(gap)) {
                gap = delta;
                std::memcpy(contact, g, sizeof(contact));
            }
        }
        gp[q] = gap;
        if (std::fabs(gap) < lim) {
            Touch& h = touch[static_cast<size_t>(q)];
            for (int j = 0; j < 3; j++) h.offset[j] = contact[j] - m[j];
            // Rotations about axes through the given centre that would turn m towards the contact
            // point.
            KZcalc_touch_degree(o, m, contact, h.angles);
        }
    };
    // parts of at least 256 triangles, four a thread: the triangles' searches differ widely in cost
    const int64_t parts = kz::thread_count() > 1 ? std::min<int64_t>(4 * kz::thread_count(), nq / 256) : 1;
    kz::run_parts(static_cast<int>(std::max<int64_t>(1, parts)), nq, [&](int64_t begin, int64_t end, int) {
        for (int64_t q = begin; q < end; q++) measure(q);
    });
    int32_t cnt = 0;
    double sgap = 0, svec[3] = {0, 0, 0}, sang[3] = {0, 0, 0};
    for (int64_t q = 0; q < nq; q++) {
        const float gap = gp[q];
        // The same test as in measure, so only entries that were filled in there are added. A
        // limit of zero or less therefore finds no contact.
        if (!(std::fabs(gap) < lim)) continue;
        const Touch& h = touch[static_cast<size_t>(q)];
        cnt++;
        sgap += std::fabs(gap);
        for (int j = 0; j < 3; j++) svec[j] += h.offset[j];
        for (int j = 0; j < 3; j++) sang[j] += h.angles[j];
    }
    *count = cnt;
    *gapsum = static_cast<float>(sgap);
    for (int j = 0; j < 3; j++) {
        gapvec[j] = static_cast<float>(svec[j]);
        anglesum[j] = static_cast<float>(sang[j]);
    }
    *gaps = gp;
    // The gap array now belongs to the caller and has one value per query triangle. This is also
    // the result when count is 0.
    return 1;
}

int KZcalc_touch_extract(int32_t ntri, const float* coords, const int32_t* tris, const unsigned char* flags,
                         const float* seg, int32_t* count, int32_t** trinums, int32_t** refs) {
    *count = 0;
    *trinums = nullptr;
    *refs = nullptr;
    if (ntri <= 0) return 0;
    // The flags are indexed by node, and all three corners have to be set.
    auto flagged = [&](int64_t t) {
        return flags[tris[3 * t]] && flags[tris[3 * t + 1]] && flags[tris[3 * t + 2]];
    };
    int32_t nf = 0;
    // The flagged triangles are counted first because the pierced ones are a subset of them, which
    // makes nf a sufficient size for both lists.
    for (int64_t t = 0; t < ntri; t++) nf += flagged(t) ? 1 : 0;
    if (nf == 0) return 0;
    int32_t *tl = nullptr, *rl = nullptr;
    const float s0[3] = {seg[0], seg[1], seg[2]};
    const float dv[3] = {seg[3] - s0[0], seg[4] - s0[1], seg[5] - s0[2]};
    const float dd = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
    // A segment shorter than 1e-5 has no direction and is refused here, before dd is used as a
    // divisor.
    if (static_cast<double>(dd) < 1e-10 || do_K_ALLOC(&tl, sizeof(int32_t), nf) != K_SUCCESS ||
        do_K_ALLOC(&rl, sizeof(int32_t), nf) != K_SUCCESS) {
        Kfree(&tl);
        Kfree(&rl);
        return -1;
    }
    const float dl = std::sqrt(dd);
    const double dh[3] = {static_cast<double>(dv[0] / dl), static_cast<double>(dv[1] / dl),
                          static_cast<double>(dv[2] / dl)};
    const double sd[3] = {s0[0], s0[1], s0[2]}, s1[3] = {seg[3], seg[4], seg[5]};
    int32_t k = 0;
    for (int64_t t = 0; t < ntri; t++) {
        if (!flagged(t)) continue;
        const float* cf[3];
        double c[3][3];
        for (int i = 0; i < 3; i++) {
            cf[i] = coords + 3 * static_cast<int64_t>(tris[3 * t + i]);
            for (int j = 0; j < 3; j++) c[i][j] = cf[i][j];
        }
        double mt[3];
        kz::normal(c[0], c[1], c[2], mt);
        const double mm = mt[0] * mt[0] + mt[1] * mt[1] + mt[2] * mt[2];
        if (mm < 1e-20) continue;
        const double ml = std::sqrt(mm);
        const double mh[3] = {mt[0] / ml, mt[1] / ml, mt[2] / ml};
        auto e = [&](const double* p) {
            return mh[0] * (p[0] - c[0][0]) + mh[1] * (p[1] - c[0][1]) + mh[2] * (p[2] - c[0][2]);
        };
        const double e0 = e(sd), e1 = e(s1);
        // The end points have to lie strictly on opposite sides of the plane, which also puts the
        // crossing point between them. A segment that merely ends on the triangle is not counted.
        if (!(e0 * e1 < 0)) continue;
        const double md = mh[0] * dh[0] + mh[1] * dh[1] + mh[2] * dh[2];
        if (md == 0) continue;
        const float lam = static_cast<float>(-e0 / md);
        const float x[3] = {static_cast<float>(sd[0] + lam * dh[0]), static_cast<float>(sd[1] + lam * dh[1]),
                            static_cast<float>(sd[2] + lam * dh[2])};
        if (!kz::inside(x, cf[0], cf[1], cf[2])) continue;
        double ref[13][3];
        for (int j = 0; j < 3; j++) {
            const double a = c[0][j], b = c[1][j], cc = c[2][j];
            const double mab = (a + b) / 2, mbc = (b + cc) / 2, mca = (cc + a) / 2, g = (a + b + cc) / 3;
            // Points 0 to 2 are the corners, 3 to 5 the edge midpoints, 6 the centroid, and 7 to
            // 12 the centroids of the six small triangles cut by the medians. For (0,0), (6,0),
            // (0,6) the centroid is (2,2) and point 7 is (5/3, 2/3). The order is part of the
            // result, since refs returns these numbers.
            const double v[13] = {a,
                                  b,
                                  cc,
                                  mab,
                                  mbc,
                                  mca,
                                  g,
                                  (a + mab + g) / 3,
                                  (b + mbc + g) / 3,
                                  (cc + mca + g) / 3,
                                  (b + mab + g) / 3,
                                  (cc + mbc + g) / 3,
                                  (a + mca + g) / 3};
            for (int r = 0; r < 13; r++) ref[r][j] = v[r];
        }
        int bestr = 0;
        double bestd = 0;
        for (int r = 0; r < 13; r++) {
            double d2 = 0;
            for (int j = 0; j < 3; j++) d2 += (ref[r][j] - x[j]) * (ref[r][j] - x[j]);
            // The strict comparison keeps the lowest number when two reference points are equally
            // near.
            if (r == 0 || d2 < bestd) {
                bestd = d2;
                bestr = r;
            }
        }
        tl[k] = static_cast<int32_t>(t);
        rl[k] = bestr;
        k++;
    }
    // No pierced triangle is still a success, with count 0 and both lists null, unlike the 0
    // returned when nothing was flagged.
    if (k == 0) {
        Kfree(&tl);
        Kfree(&rl);
        return 1;
    }
    *count = k;
    *trinums = tl;
    *refs = rl;
    return 1;
}

int KZcalc_touch_surfnode_tetrain(int32_t nnodes, int32_t ntri, const float* coords, const int32_t* tris, int32_t np,
                                  const float* pcoords, const int32_t* ptris, int32_t* count, int32_t** list) {
    *count = 0;
    *list = nullptr;
    // A node is kept when it lies on the normal's side of every plane, so the corner order of each
    // plane triangle decides which side that is. The planes count as unbounded; the extent of the
    // triangles plays no part.
    const std::vector<unsigned char> on = kz::surface_nodes(nnodes, ntri, tris);
    std::vector<double> planes;  // unit normal and n.a per plane
    for (int64_t i = 0; i < np; i++) {
        double c[3][3];
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 3; j++) c[k][j] = pcoords[3 * static_cast<int64_t>(ptris[3 * i + k]) + j];
        double n[3];
        kz::normal(c[0], c[1], c[2], n);
        const double s = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // A degenerate triangle defines no plane and is left out. If no plane remains, every
        // surface node is selected.
        if (s < 1e-20) continue;
        const double l = std::sqrt(s);
        const double u[3] = {n[0] / l, n[1] / l, n[2] / l};
        planes.insert(planes.end(), {u[0], u[1], u[2], u[0] * c[0][0] + u[1] * c[0][1] + u[2] * c[0][2]});
    }
    std::vector<int32_t> sel;
    for (int32_t v = 0; v < nnodes; v++) {
        if (!on[v]) continue;
        const float* p = coords + 3 * static_cast<int64_t>(v);
        bool in = true;
        for (size_t i = 0; in && i < planes.size(); i += 4)
            in = planes[i] * p[0] + planes[i + 1] * p[1] + planes[i + 2] * p[2] - planes[i + 3] >= 0;
        if (in) sel.push_back(v);
    }
    return kz::give_list(sel, count, list);
}

int KZcalc_touch_surfnode_zrange(int32_t nnodes, int32_t ntri, const float* values, const int32_t* tris, int32_t type,
                                 const float* bound, int32_t* count, int32_t** list) {
    *count = 0;
    *list = nullptr;
    if (nnodes < 1 || type < 0 || type > 3) return 1;
    const std::vector<unsigned char> on = kz::surface_nodes(nnodes, ntri, tris);
    const float h = *bound;
    // The extremes are taken over all nodes, including those in no triangle. With values from 0 to
    // 100 and a bound of 10, type 2 takes values up to 10 and type 3 those from 90 on.
    const float lo = *std::min_element(values, values + nnodes), hi = *std::max_element(values, values + nnodes);
    std::vector<int32_t> sel;
    for (int32_t v = 0; v < nnodes; v++) {
        if (!on[v]) continue;
        const float x = values[v];
        const bool take = type == 0 ? x <= h : type == 1 ? x >= h : type == 2 ? x <= lo + h : x >= hi - h;
        if (take) sel.push_back(v);
    }
    return kz::give_list(sel, count, list);
}

int KZcalc_touch_surfnode_znum(int32_t nnodes, int32_t ntri, const float* values, const int32_t* tris, int32_t type,
                               int32_t n, int32_t* count, int32_t** list) {
    *count = 0;
    *list = nullptr;
    if (nnodes < 1 || n < 1 || (type != 0 && type != 1)) return 1;
    // More extreme nodes than there are nodes would walk past the sorted values.
    n = std::min(n, nnodes);
    std::vector<float> key;
    std::vector<int> node;
    try {
        key.assign(values, values + nnodes);
        node.resize(nnodes);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int32_t i = 0; i < nnodes; i++) node[i] = i;
    // The sort works on a copy of the values and carries the node numbers along. Reading from the
    // front for type 0 and from the back for type 1 relies on ascending order.
    if (KZcalc_qsortf(key.data(), node.data(), nnodes) != 1) return -1;
    const std::vector<unsigned char> on = kz::surface_nodes(nnodes, ntri, tris);
    std::vector<int32_t> sel;
    // The ranks are counted over all nodes and those off the surface are dropped afterwards, so
    // the list can be shorter than n. If the three lowest are nodes 7, 2 and 9 and node 2 is in no
    // triangle, the list is 7, 9, in order of rank.
    for (int32_t i = 0; i < n; i++) {
        const int32_t v = node[type == 0 ? i : nnodes - 1 - i];
        if (on[v]) sel.push_back(v);
    }
    return kz::give_list(sel, count, list);
}
