// Relaxation of the raw ROI surface (smoothing and an outward push that keeps each vertex inside the region, near
// its start and its triangles well shaped) and the repair of triangles that cross one another by pulling their
// vertices back towards their start positions.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_sort.h"
#include "misc/KZmodule.h"
#include "threads/threads.h"
#include "KZsurf_mesh.h"

namespace {

constexpr int kMaxTri = KZSURF_MESH_MAXTRI;
constexpr int kPasses = 50;
constexpr double kSmooth = 0.05;
constexpr double kPush = 0.03;
constexpr double kMaxMove = 1.2;
constexpr double kAspectMax = 7.0;
constexpr double kWindow = 3.0;
constexpr double kNear = 0.05;
constexpr double kEnlarge = 1.05;
constexpr double kInsideAngle = 6.2203534541062195;
constexpr double kPullBack = 0.02;
constexpr int kRepairCycles = 50;

void report(const char* text) { KZmodule_error(KZSURF_MESH_NAME, text); }

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void progress(int percent) {
    int stop = 0;
    OMstatus_check(percent, nullptr, &stop);
}

const float* point(const KgeomBuilder* b, int p) { return b->points + 3 * int64_t{p}; }
const int32_t* tri(const KgeomBuilder* b, int t) { return b->lists[KGEOM_TRI].nodes + 3 * int64_t{t}; }

// Number of filled slots of a point's triangle table (slots fill from the front).
int slots_used(const int32_t* ptris) {
    int m = 0;
    while (m < kMaxTri && ptris[m] >= 0) ++m;
    return m;
}

// Whether the point's triangles form one closed fan around it (a clean disc).
bool clean_fan(const KgeomBuilder* b, int p, const int32_t* ptris, int count) {
    if (count > kMaxTri) return false;
    const int m = slots_used(ptris);
    if (m == 0) return false;
    bool visited[kMaxTri] = {};
    int ends[2 * kMaxTri];
    int nends = 0;
    const int32_t* t0 = tri(b, ptris[0]);
    int s, e;
    if (t0[0] == p) {
        s = t0[2];
        e = t0[1];
    } else if (t0[1] == p) {
        e = t0[0];
        s = t0[2];
    } else {
        e = t0[0];
        s = t0[1];
    }
    ends[nends++] = e;
    ends[nends++] = s;
    visited[0] = true;
    for (int step = 0; step < m - 1; ++step) {
        int found = -1;
        for (int q = 0; q < m && found < 0; ++q) {
            if (visited[q]) continue;
            const int32_t* t = tri(b, ptris[q]);
            if (t[0] == e || t[1] == e || t[2] == e) found = q;
        }
        if (found < 0) return false;
        const int32_t* t = tri(b, ptris[found]);
        int next = -1;
        for (int c = 0; c < 3; ++c)
            if (t[c] != p && t[c] != e) next = t[c];
        if (next < 0) return false;
        ends[nends++] = e;
        ends[nends++] = next;
        e = next;
        visited[found] = true;
    }
    if (e != s) return false;
    for (int q = 0; q < m; ++q)
        if (!visited[q]) return false;
    for (int a = 0; a < nends; ++a) {
        int n = 0;
        for (int c = 0; c < nends; ++c) n += ends[c] == ends[a];
        if (n != 2) return false;
    }
    return true;
}

// Index and fraction of a coordinate in the ascending voxel coordinates c[0..n-1]; the coordinate is clamped to
// the first or last one outside them.
void locate(const double* c, int n, float& q, int& index, float& frac) {
    const double v = q;
    if (n < 2 || v < c[0]) {
        index = 0;
        frac = 0.0f;
        if (v < c[0]) q = static_cast<float>(c[0]);
        if (n < 2 && v > c[0]) q = static_cast<float>(c[0]);
        return;
    }
    if (v > c[n - 1]) {
        index = n - 2;
        frac = 1.0f;
        q = static_cast<float>(c[n - 1]);
        return;
    }
    // the first interval c[a] <= v <= c[a+1]
    const double* hit = std::lower_bound(c + 1, c + n, v);
    index = static_cast<int>(hit - (c + 1));
    const double w = c[index + 1] - c[index];
    frac = w > 0.0 ? static_cast<float>((v - c[index]) / w) : 0.0f;
}

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether some edge of triangle `a` (whose ends are not shared with `b`) passes through the enlarged triangle b
// (both enlarged, relative coordinates). 1 crossing, 0 none, 2 when `a` does not reach through b's plane at all.
int edges_through(const double* a, const bool* a_shared, const double* b, const double* nb, double near) {
    double d[3];
    for (int q = 0; q < 3; ++q) {
        const double r[3] = {a[3 * q] - b[0], a[3 * q + 1] - b[1], a[3 * q + 2] - b[2]};
        d[q] = dot3(nb, r);
    }
    if (d[0] * d[1] >= 0 && d[1] * d[2] >= 0 && d[2] * d[0] >= 0) return 2;
    for (int q = 0; q < 3; ++q) {
        const int q1 = (q + 1) % 3;
        if (!(d[q] * d[q1] < 0) || a_shared[q] || a_shared[q1]) continue;
        double v[3] = {a[3 * q1] - a[3 * q], a[3 * q1 + 1] - a[3 * q + 1], a[3 * q1 + 2] - a[3 * q + 2]};
        const double len = std::sqrt(dot3(v, v));
        if (len > 0) {
            v[0] /= len;
            v[1] /= len;
            v[2] /= len;
        }
        const double den = dot3(nb, v);
        if (den == 0.0) continue;
        const double tau = -d[q] / den;
        const double x[3] = {a[3 * q] + v[0] * tau, a[3 * q + 1] + v[1] * tau, a[3 * q + 2] + v[2] * tau};
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3;
            const double u[3] = {b[3 * k] - x[0], b[3 * k + 1] - x[1], b[3 * k + 2] - x[2]};
            const double w[3] = {b[3 * k1] - x[0], b[3 * k1 + 1] - x[1], b[3 * k1 + 2] - x[2]};
            const double uu = dot3(u, u), ww = dot3(w, w);
            if (uu < 1e-20 || ww < 1e-20) return 1;
            const double lu = std::sqrt(uu), lw = std::sqrt(ww);
            if (lu < near || lw < near) return 1;
            sum += std::acos(std::clamp(dot3(u, w) / (lu * lw), -1.0, 1.0));
        }
        if (sum >= kInsideAngle) return 1;
    }
    return 0;
}

}  // namespace

void KZfunc_surf_mesh_smooth(KgeomBuilder* builder, int p, const int32_t* ptris) {
    const int m = slots_used(ptris);
    if (m == 0) return;
    float* pp = builder->points + 3 * int64_t{p};
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int q = 0; q < m; ++q) {
        const int32_t* t = tri(builder, ptris[q]);
        for (int c = 0; c < 3; ++c) {
            if (t[c] == p) continue;
            const float* o = point(builder, t[c]);
            for (int a = 0; a < 3; ++a) sum[a] += static_cast<double>(o[a]) - pp[a];
            ++n;
        }
    }
    if (n == 0) return;
    for (int a = 0; a < 3; ++a) pp[a] = static_cast<float>(pp[a] + kSmooth * (sum[a] / n));
}

int KZfunc_surf_mesh_normal(const KgeomBuilder* builder, const int32_t* ptris, double* normal) {
    const int m = slots_used(ptris);
    double s[3] = {0, 0, 0};
    for (int q = 0; q < m; ++q) {
        const int32_t* t = tri(builder, ptris[q]);
        float corners[9], n[3];
        for (int c = 0; c < 3; ++c) std::memcpy(corners + 3 * c, point(builder, t[c]), 3 * sizeof(float));
        if (KZcalc_measure_unit_norm(corners, n) != 1) return -1;
        for (int a = 0; a < 3; ++a) s[a] += n[a];
    }
    const double l2 = dot3(s, s);
    if (l2 < 1e-20) return -1;
    const double l = std::sqrt(l2);
    for (int a = 0; a < 3; ++a) normal[a] = s[a] / l;
    return 1;
}

int KZfunc_surf_mesh_pushpnt(const PRJform_roibit* roibit, KgeomBuilder* builder, int p, const double* normal,
                             double h) {
    float* pp = builder->points + 3 * int64_t{p};
    float q[3];
    int idx[3];
    float frac[3];
    const double* c[3] = {roibit->x, roibit->y, roibit->z};
    for (int a = 0; a < 3; ++a) {
        q[a] = static_cast<float>(static_cast<double>(pp[a]) + normal[a] * h * kPush);
        locate(c[a], roibit->dims[a], q[a], idx[a], frac[a]);
    }
    if (KZfunc_surf_mesh_bitinterp(idx[0], idx[1], idx[2], frac[0], frac[1], frac[2], roibit) < 0.5f) return -1;
    std::memcpy(pp, q, sizeof q);
    return 1;
}

int KZfunc_surf_mesh_chkdist(const float* pt, const float* start, double h) {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double d = static_cast<double>(pt[a]) - start[a];
        d2 += d * d;
    }
    if (d2 < 1e-20) return 1;
    return std::sqrt(d2) < kMaxMove * h ? 1 : -1;
}

int KZfunc_surf_mesh_chkshape(const KgeomBuilder* builder, const int32_t* ptris, double h) {
    const int m = slots_used(ptris);
    const double amin = h * h / 10.0, amax = 1.5 * h * h;
    for (int q = 0; q < m; ++q) {
        const int32_t* t = tri(builder, ptris[q]);
        float corners[9];
        for (int c = 0; c < 3; ++c) std::memcpy(corners + 3 * c, point(builder, t[c]), 3 * sizeof(float));
        float area = 0, aspect = 0;
        KZcalc_measure_tri_sizeaspect(corners, &area, &aspect);
        if (area < amin || area > amax || aspect > kAspectMax) return -1;
    }
    return 1;
}

void KZfunc_surf_mesh_enlarge(double* t) {
    for (int a = 0; a < 3; ++a) {
        const double g = (t[a] + t[3 + a] + t[6 + a]) / 3.0;
        for (int c = 0; c < 3; ++c) t[3 * c + a] = (t[3 * c + a] - g) * kEnlarge + g;
    }
}

void KZfunc_surf_mesh_pullback(const float* saved, const float* start, float* pt) {
    for (int a = 0; a < 3; ++a) pt[a] = static_cast<float>(pt[a] - kPullBack * (saved[a] - start[a]));
}

namespace {

// Whether triangle t crosses one of the candidates that `candidates` hands to its visitor (each candidate u at
// most once is enough; the visitor answers true to stop). -1 crossing (or t degenerate), 1 none.
template <class Candidates>
int cross_test(const KgeomBuilder* builder, int t, double h, Candidates candidates) {
    const int32_t* tt = tri(builder, t);
    const float* tp[3] = {point(builder, tt[0]), point(builder, tt[1]), point(builder, tt[2])};
    const double margin = kNear * h;
    double bmin[3], bmax[3];
    for (int a = 0; a < 3; ++a) {
        bmin[a] = std::min({tp[0][a], tp[1][a], tp[2][a]}) - margin;
        bmax[a] = std::max({tp[0][a], tp[1][a], tp[2][a]}) + margin;
    }
    // t enlarged, relative to its first point
    double T[9];
    for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) T[3 * c + a] = static_cast<double>(tp[c][a]) - tp[0][a];
    KZfunc_surf_mesh_enlarge(T);
    double nt[3];
    // a degenerate triangle counts as crossing whatever its candidates
    if (KZcalc_measure_unit_normd(T, nt) != 1) return -1;

    bool crossed = false;
    candidates(bmin, bmax, [&](int u) {
        if (u == t) return false;
        const int32_t* uu = tri(builder, u);
        const float* up[3] = {point(builder, uu[0]), point(builder, uu[1]), point(builder, uu[2])};
        for (int a = 0; a < 3; ++a) {
            if ((bmin[a] > up[0][a] && bmin[a] > up[1][a] && bmin[a] > up[2][a]) ||
                (up[0][a] > bmax[a] && up[1][a] > bmax[a] && up[2][a] > bmax[a]))
                return false;
        }
        bool u_shared[3], t_shared[3];
        int shared = 0;
        for (int c = 0; c < 3; ++c) {
            u_shared[c] = uu[c] == tt[0] || uu[c] == tt[1] || uu[c] == tt[2];
            t_shared[c] = tt[c] == uu[0] || tt[c] == uu[1] || tt[c] == uu[2];
            shared += u_shared[c];
        }
        if (shared >= 2) return false;
        double U[9];
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) U[3 * c + a] = static_cast<double>(up[c][a]) - tp[0][a];
        KZfunc_surf_mesh_enlarge(U);
        const int r = edges_through(U, u_shared, T, nt, margin);
        if (r == 2) return false;
        double nu[3];
        crossed = r == 1 || KZcalc_measure_unit_normd(U, nu) != 1 || edges_through(T, t_shared, U, nu, margin) == 1;
        return crossed;
    });
    return crossed ? -1 : 1;
}

// Triangles by the cells of a uniform grid that their boxes touch, for finding the triangles whose boxes meet
// a given box without walking the whole window.
struct TriangleGrid {
    double origin[3] = {}, cell = 1.0;
    int64_t n[3] = {1, 1, 1};
    std::vector<int64_t> start;  // per cell, its first entry in `tris` (CSR)
    std::vector<int32_t> tris;

    int64_t at(int a, double x) const {
        const int64_t c = static_cast<int64_t>(std::floor((x - origin[a]) / cell));
        return std::clamp<int64_t>(c, 0, n[a] - 1);
    }
    template <class F>
    void cells(const double* lo, const double* hi, F f) const {
        const int64_t i0 = at(0, lo[0]), i1 = at(0, hi[0]), j0 = at(1, lo[1]), j1 = at(1, hi[1]);
        const int64_t k0 = at(2, lo[2]), k1 = at(2, hi[2]);
        for (int64_t k = k0; k <= k1; ++k)
            for (int64_t j = j0; j <= j1; ++j)
                for (int64_t i = i0; i <= i1; ++i) f(i + n[0] * (j + n[1] * k));
    }
    void build(const KgeomBuilder* b, double h) {
        const int np = b->point_count, nt = b->lists[KGEOM_TRI].count;
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (int p = 0; p < np; ++p)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], static_cast<double>(b->points[3 * p + a]));
                hi[a] = std::max(hi[a], static_cast<double>(b->points[3 * p + a]));
            }
        cell = std::max(2.0 * h, 1e-9);
        for (;;) {
            int64_t total = 1;
            for (int a = 0; a < 3; ++a) {
                origin[a] = np ? lo[a] : 0.0;
                n[a] = np ? static_cast<int64_t>((hi[a] - lo[a]) / cell) + 1 : 1;
                total *= n[a];
            }
            if (total <= std::max<int64_t>(int64_t{4} * nt, 1 << 16)) break;
            cell *= 2.0;
        }
        start.assign(static_cast<size_t>(n[0] * n[1] * n[2] + 1), 0);
        auto each = [&](auto f) {
            for (int t = 0; t < nt; ++t) {
                const int32_t* c = tri(b, t);
                double tlo[3], thi[3];
                for (int a = 0; a < 3; ++a) {
                    tlo[a] = std::min({point(b, c[0])[a], point(b, c[1])[a], point(b, c[2])[a]});
                    thi[a] = std::max({point(b, c[0])[a], point(b, c[1])[a], point(b, c[2])[a]});
                }
                cells(tlo, thi, [&](int64_t q) { f(t, q); });
            }
        };
        each([&](int, int64_t q) { ++start[static_cast<size_t>(q) + 1]; });
        for (size_t q = 1; q < start.size(); ++q) start[q] += start[q - 1];
        tris.resize(static_cast<size_t>(start.back()));
        std::vector<int64_t> fill(start.begin(), start.end() - 1);
        each([&](int t, int64_t q) { tris[static_cast<size_t>(fill[static_cast<size_t>(q)]++)] = t; });
    }
};

}  // namespace

int KZfunc_surf_mesh_chkcross(const KgeomBuilder* builder, const int32_t* order, int lo, int hi, int t, double h) {
    return cross_test(builder, t, h, [&](const double*, const double*, auto visit) {
        for (int w = lo; w < hi; ++w)
            if (visit(order[w])) return;
    });
}

namespace {

// The crossing verdicts of the sorted positions in `positions` (each tested with its window), computed on the
// available cores; crossing[w] receives 1 for a crossing.
// With a grid (built on the current points), the window's triangles whose boxes meet t's are found through it:
// the same candidates, so the same verdicts. pos[u] is the sorted position of triangle u.
void cross_verdicts(const KgeomBuilder* b, const int32_t* order, const float* zc, int nt, double h,
                    const std::vector<int>& positions, std::vector<unsigned char>& crossing,
                    const TriangleGrid* grid = nullptr, const int32_t* pos = nullptr) {
    crossing.assign(positions.size(), 0);
    const int64_t n = static_cast<int64_t>(positions.size());
    const int parts = n < 2048 ? 1 : static_cast<int>(std::min<int64_t>(kz::thread_count(), n / 256));
    std::atomic<int64_t> next{0};
    auto work = [&] {
        std::vector<int32_t> seen;
        if (grid) seen.assign(static_cast<size_t>(nt), -1);
        for (;;) {
            const int64_t lo = next.fetch_add(256);
            if (lo >= n) return;
            for (int64_t w = lo; w < std::min(n, lo + 256); ++w) {
                const int s = positions[static_cast<size_t>(w)];
                const float klo = static_cast<float>(zc[s] - kWindow * h);
                const float khi = static_cast<float>(zc[s] + kWindow * h);
                const int wlo = KZcalc_bsearchf(&klo, zc, nt);
                const int whi = KZcalc_bsearchf(&khi, zc, nt);
                const int t = order[s];
                if (!grid) {
                    crossing[static_cast<size_t>(w)] = KZfunc_surf_mesh_chkcross(b, order, wlo, whi, t, h) != 1;
                    continue;
                }
                crossing[static_cast<size_t>(w)] =
                    cross_test(b, t, h, [&](const double* lo, const double* hi, auto visit) {
                        bool stop = false;
                        grid->cells(lo, hi, [&](int64_t q) {
                            for (int64_t e = grid->start[static_cast<size_t>(q)];
                                 !stop && e < grid->start[static_cast<size_t>(q) + 1]; ++e) {
                                const int32_t u = grid->tris[static_cast<size_t>(e)];
                                if (seen[static_cast<size_t>(u)] == t) continue;
                                seen[static_cast<size_t>(u)] = t;
                                if (pos[u] >= wlo && pos[u] < whi) stop = visit(u);
                            }
                        });
                    }) != 1;
            }
        }
    };
    std::atomic<bool> short_of_memory{false};
    kz::run_parts(parts, parts, [&](int64_t, int64_t, int) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            short_of_memory = true;
        }
    });
    if (short_of_memory) throw std::bad_alloc();
}

}  // namespace

namespace {

// One point's step of the relaxation: smoothed, pushed outward along its normal, and kept there only while it
// stays inside the region, near its start and its triangles well shaped; else it goes back and moves no more.
void relax_point(const PRJform_roibit* roibit, double h, KgeomBuilder* builder, int p, const int32_t* pt,
                 const float* start, unsigned char& movable) {
    float* pp = builder->points + 3 * int64_t{p};
    float kept[3] = {pp[0], pp[1], pp[2]};
    KZfunc_surf_mesh_smooth(builder, p, pt);
    double normal[3];
    bool ok = KZfunc_surf_mesh_normal(builder, pt, normal) == 1 &&
              KZfunc_surf_mesh_pushpnt(roibit, builder, p, normal, h) == 1 &&
              KZfunc_surf_mesh_chkdist(pp, start, h) == 1 && KZfunc_surf_mesh_chkshape(builder, pt, h) == 1;
    if (!ok) {
        std::memcpy(pp, kept, sizeof kept);
        movable = 0;
    }
}

// The passes of the relaxation: each pass steps every movable point in the order of the points, from the
// positions its neighbours have at that moment (the points before it already stepped in this pass, those after
// it from the pass before).
//
// The points are cut into runs of consecutive points, each at least as long as the distance (in points) between
// any movable point and its neighbours, so that the neighbours of a run's points lie in the run or the runs on
// either side. A pass steps a run once the run before it has been stepped by this pass and the run after it by
// the pass before: then every point reads exactly the positions the passes one after another give it. On the
// common threads, each thread takes whichever run is ready next; passes follow one another across the runs like
// waves, many at once.
void relax(const PRJform_roibit* roibit, double h, KgeomBuilder* builder, const std::vector<int32_t>& tris,
           const std::vector<float>& start, std::vector<unsigned char>& movable) {
    const int np = builder->point_count;
    // the distance between a movable point and its farthest neighbour
    int reach = 1;
    for (int p = 0; p < np; ++p) {
        if (!movable[p]) continue;
        const int32_t* pt = &tris[static_cast<size_t>(p) * kMaxTri];
        for (int q = 0; q < kMaxTri && pt[q] >= 0; ++q) {
            const int32_t* c = tri(builder, pt[q]);
            for (int k = 0; k < 3; ++k) reach = std::max(reach, std::abs(c[k] - p));
        }
    }
    // runs of at least 256 points, up to eight a thread (a run of all the points steps them in order)
    const int threads = kz::thread_count();
    const int runs = threads > 1 ? std::max(1, std::min(8 * threads, np / std::max(256, reach))) : 1;
    auto run_begin = [&](int u) { return static_cast<int>(kz::part_begin(np, runs, u)); };

    // per run, the passes finished and the passes taken
    std::vector<std::atomic<int>> done(static_cast<size_t>(runs)), taken(static_cast<size_t>(runs));
    for (int u = 0; u < runs; ++u) {
        done[static_cast<size_t>(u)].store(0, std::memory_order_relaxed);
        taken[static_cast<size_t>(u)].store(0, std::memory_order_relaxed);
    }
    std::atomic<int> units_left{runs * kPasses};
    // the progress, given by the calling thread only, pass after pass
    const std::thread::id caller = std::this_thread::get_id();
    int reported = 0;
    auto report_progress = [&] {
        int least = kPasses;
        for (int u = 0; u < runs; ++u)
            least = std::min(least, done[static_cast<size_t>(u)].load(std::memory_order_acquire));
        for (; reported < least; ++reported)
            if (reported % 3 == 0) progress(reported * 50 / kPasses);
    };
    // takes the next pass of run u when it is ready; the pass taken, or -1
    auto take = [&](int u) {
        const int r = taken[static_cast<size_t>(u)].load(std::memory_order_acquire);
        if (r >= kPasses || done[static_cast<size_t>(u)].load(std::memory_order_acquire) != r) return -1;
        if (u > 0 && done[static_cast<size_t>(u) - 1].load(std::memory_order_acquire) < r + 1) return -1;
        if (u + 1 < runs && done[static_cast<size_t>(u) + 1].load(std::memory_order_acquire) < r) return -1;
        int expected = r;
        return taken[static_cast<size_t>(u)].compare_exchange_strong(expected, r + 1, std::memory_order_acq_rel) ? r
                                                                                                              : -1;
    };
    auto work = [&](int part, int parts) {
        const bool reporter = std::this_thread::get_id() == caller;
        int u = static_cast<int>(kz::part_begin(runs, parts, part));
        for (unsigned idle = 0; units_left.load(std::memory_order_acquire) > 0;) {
            // the run after the last one stepped first, then the others in turn
            int pass = -1, v = u;
            for (int q = 0; q < runs && pass < 0; ++q) {
                v = (u + q) % runs;
                pass = take(v);
            }
            if (pass < 0) {
                if (reporter) report_progress();
                if (++idle % 64 == 0)
                    std::this_thread::yield();
                else
                    cpu_pause();
                continue;
            }
            idle = 0;
            for (int p = run_begin(v); p < run_begin(v + 1); ++p)
                if (movable[p])
                    relax_point(roibit, h, builder, p, &tris[static_cast<size_t>(p) * kMaxTri],
                                &start[3 * static_cast<size_t>(p)], movable[p]);
            done[static_cast<size_t>(v)].store(pass + 1, std::memory_order_release);
            units_left.fetch_sub(1, std::memory_order_acq_rel);
            if (reporter) report_progress();
            u = (v + 1) % runs;
        }
    };
    const int parts = std::min(threads, runs);
    kz::run_parts(parts, parts, [&](int64_t, int64_t, int part) { work(part, parts); });
    report_progress();
}

}  // namespace

int KZfunc_surf_mesh_movepnt(const PRJform_roibit* roibit, double h, KgeomBuilder* builder, int* unresolved) {
    *unresolved = 0;
    const int np = builder->point_count;
    const int nt = builder->lists[KGEOM_TRI].count;

    // stage 1: every point's triangles, and which points lie inside a clean fan
    std::vector<float> start;
    std::vector<int32_t> tris;
    std::vector<int32_t> ntri;
    std::vector<unsigned char> used, movable;
    try {
        start.assign(builder->points, builder->points + 3 * int64_t{np});
        tris.assign(static_cast<size_t>(np) * kMaxTri, -1);
        ntri.assign(static_cast<size_t>(np), 0);
        used.assign(static_cast<size_t>(np), 0);
        movable.assign(static_cast<size_t>(np), 0);
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    for (int t = 0; t < nt; ++t) {
        const int32_t* c = tri(builder, t);
        for (int q = 0; q < 3; ++q) {
            const int p = c[q];
            used[p] = 1;
            if (ntri[p] < kMaxTri) tris[static_cast<size_t>(p) * kMaxTri + ntri[p]] = t;
            ++ntri[p];
        }
    }
    kz::run_parts(kz::parts_for(np, 4096), np, [&](int64_t lo, int64_t hi, int) {
        for (int64_t p = lo; p < hi; ++p)
            if (used[p])
                movable[p] = clean_fan(builder, static_cast<int>(p), &tris[static_cast<size_t>(p) * kMaxTri], ntri[p]);
    });

    // stage 2: relaxation
    try {
        relax(roibit, h, builder, tris, start, movable);
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    std::vector<int32_t>().swap(tris);
    std::vector<unsigned char>().swap(used);
    std::vector<unsigned char>().swap(movable);

    // stage 3: crossing detection over the triangles sorted by the mean z of their points
    std::vector<float> zc;
    std::vector<int32_t> order;
    std::vector<int> bad;
    std::vector<int> all;
    std::vector<unsigned char> crossing;
    try {
        zc.resize(static_cast<size_t>(nt));
        order.resize(static_cast<size_t>(nt));
        for (int t = 0; t < nt; ++t) {
            const int32_t* c = tri(builder, t);
            zc[t] = (point(builder, c[0])[2] + point(builder, c[1])[2] + point(builder, c[2])[2]) / 3.0f;
            order[t] = t;
        }
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    if (nt > 0 && KZcalc_qsortf(zc.data(), order.data(), nt) != 1) {
        report("KZcalc_qsortf");
        return -1;
    }
    TriangleGrid grid;
    std::vector<int32_t> pos;
    try {
        grid.build(builder, h);
        pos.resize(static_cast<size_t>(nt));
        for (int w = 0; w < nt; ++w) pos[static_cast<size_t>(order[w])] = w;
        // positions in blocks, so that progress is reported from this thread as the scan goes on
        const int block = 16384;
        for (int s0 = 0; s0 < nt; s0 += block) {
            const int s1 = std::min(nt, s0 + block);
            all.resize(static_cast<size_t>(s1 - s0));
            for (int s = s0; s < s1; ++s) all[static_cast<size_t>(s - s0)] = s;
            cross_verdicts(builder, order.data(), zc.data(), nt, h, all, crossing, &grid, pos.data());
            for (int s = s0; s < s1; ++s) {
                if (crossing[static_cast<size_t>(s - s0)]) bad.push_back(s);
                if (s % 100 == 0) progress(50 + static_cast<int>(int64_t{s} * 50 / nt));
            }
        }
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }

    // stage 4: pull the points of crossing triangles back towards their start
    if (!bad.empty()) {
        std::vector<float> saved;
        std::vector<int> pulled_in;  // per point: the last cycle it was pulled in, or -1
        try {
            saved.resize(bad.size() * 9);
            pulled_in.assign(static_cast<size_t>(np), -1);
        } catch (const std::bad_alloc&) {
            report("memory allocation failure!");
            return -1;
        }
        for (size_t q = 0; q < bad.size(); ++q) {
            const int32_t* c = tri(builder, order[bad[q]]);
            for (int k = 0; k < 3; ++k) std::memcpy(&saved[9 * q + 3 * k], point(builder, c[k]), 3 * sizeof(float));
        }
        bool remaining = true;
        for (int r = 0; r < kRepairCycles && remaining; ++r) {
            for (size_t q = 0; q < bad.size(); ++q) {
                if (bad[q] < 0) continue;
                const int32_t* c = tri(builder, order[bad[q]]);
                for (int k = 0; k < 3; ++k) {
                    const int p = c[k];
                    if (pulled_in[p] == r) continue;
                    KZfunc_surf_mesh_pullback(&saved[9 * q + 3 * k], &start[3 * static_cast<size_t>(p)],
                                              builder->points + 3 * int64_t{p});
                    pulled_in[p] = r;
                }
            }
            std::vector<int> left;
            std::vector<size_t> where;
            try {
                for (size_t q = 0; q < bad.size(); ++q)
                    if (bad[q] >= 0) {
                        left.push_back(bad[q]);
                        where.push_back(q);
                    }
                cross_verdicts(builder, order.data(), zc.data(), nt, h, left, crossing);
            } catch (const std::bad_alloc&) {
                report("memory allocation failure!");
                return -1;
            }
            remaining = false;
            for (size_t w = 0; w < left.size(); ++w) {
                if (crossing[w])
                    remaining = true;
                else
                    bad[where[w]] = -1;
            }
        }
        if (remaining) *unresolved = 1;
    }
    return 1;
}
