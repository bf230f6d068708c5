#include "KZcnalg.h"

#include <algorithm>
#include <boost/numeric/ublas/lu.hpp>
#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>
#include <cmath>
#include <limits>
#include <thread>

#include "threads/threads.h"

#include "misc/KZmisc.h"

namespace ublas = boost::numeric::ublas;

int solve_equation(const double mat[9], const double vec[3], double ans[3]) {
    // fixed-size storage: the std::allocator-based containers do not build under C++20
    ublas::c_matrix<double, 3, 3> a(3, 3);
    ublas::c_vector<double, 3> b(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) a(i, j) = mat[i * 3 + j];
        b(i) = vec[i];
    }
    ublas::permutation_matrix<std::size_t, ublas::bounded_array<std::size_t, 3>> pm(3);
    // lu_factorize returns the (1-based) row of the first zero pivot, 0 when none.
    if (ublas::lu_factorize(a, pm) != 0) return -1;
    for (int i = 0; i < 3; ++i)
        if (a(i, i) == 0.0) return -1;
    // forward and back substitution on the factors (unit lower, then upper)
    ublas::swap_rows(pm, b);
    for (int i = 1; i < 3; ++i)
        for (int j = 0; j < i; ++j) b(i) -= a(i, j) * b(j);
    for (int i = 2; i >= 0; --i) {
        for (int j = i + 1; j < 3; ++j) b(i) -= a(i, j) * b(j);
        b(i) /= a(i, i);
    }
    for (int i = 0; i < 3; ++i) ans[i] = b(i);
    return K_SUCCESS;
}

bool CrossingNumberAlgorithm::line_tri_relation(const float point[3], const double direction[3],
                                                const double triangle[9], double crossing[3], double* t) {
    const double* v0 = triangle;
    const double* v1 = triangle + 3;
    const double* v2 = triangle + 6;
    double mat[9], vec[3], ans[3];
    for (int i = 0; i < 3; ++i) {
        mat[i * 3 + 0] = direction[i];
        mat[i * 3 + 1] = v0[i] - v1[i];
        mat[i * 3 + 2] = v0[i] - v2[i];
        vec[i] = v0[i] - static_cast<double>(point[i]);
    }
    if (solve_equation(mat, vec, ans) != K_SUCCESS) {
        do_K_CHECK(1, "solve_equation(mat, vec, ans) != K_SUCCESS", "modules/0func/cnalg", 194,
                   "CrossingNumberAlgorithm::line_tri_relation");
        return false;
    }
    if (t) *t = ans[0];
    for (int i = 0; i < 3; ++i) crossing[i] = static_cast<double>(point[i]) + ans[0] * direction[i];
    const double u = ans[1], v = ans[2];
    return u >= 0.0 && v >= 0.0 && u + v >= 0.0 && u + v <= 1.0;
}

namespace {

// Cell of a coordinate on one axis; the maximum and anything rounded past the last cell go to N - 1.
template <class Real>
int cell_of(Real c, float mn, float mx, float size, int n) {
    if (c >= static_cast<Real>(mx)) return n - 1;
    if (!(size > 0.0f)) return 0;
    const Real f = std::floor((c - static_cast<Real>(mn)) / static_cast<Real>(size));
    if (!(f >= 0)) return 0;
    if (f >= static_cast<Real>(n - 1)) return n - 1;
    return static_cast<int>(f);
}

// Sign-exact orientation of three 2D points whose coordinates are float32 values:
// the differences and products are exact in float64, so the sign of the sum is exact.
inline double orient(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Half-open ownership of an edge by its direction: of two triangles that traverse a shared
// edge in opposite directions exactly one owns it, so a ray through an edge or a vertex
// of a closed surface is counted once per sheet it passes.
inline bool owns_edge(double dx, double dy) { return dy > 0.0 || (dy == 0.0 && dx < 0.0); }

}  // namespace

template <class Index>
void CrossingNumberAlgorithm::add_surface_impl(const float* pts, int64_t npoints, const Index* tris, int64_t ntri) {
    if (ntri <= 0 || !tris || !pts || npoints <= 0) return;
    points.emplace_back(pts, pts + npoints * 3);
    std::vector<int64_t>& tri = triangles.emplace_back(static_cast<size_t>(ntri) * 3);
    for (int64_t i = 0; i < ntri * 3; ++i) tri[static_cast<size_t>(i)] = static_cast<int64_t>(tris[i]);
    boxes.emplace_back();
    grids.emplace_back();
    stage.push_back(kAdded);
    scanned.push_back(0);
}

void CrossingNumberAlgorithm::add_surface(const float* pts, int64_t npoints, const int32_t* tris, int64_t ntri) {
    add_surface_impl(pts, npoints, tris, ntri);
}

void CrossingNumberAlgorithm::add_surface(const float* pts, int64_t npoints, const int64_t* tris, int64_t ntri) {
    add_surface_impl(pts, npoints, tris, ntri);
}

// The triangle boxes, the surface's bounds and its ray axis.
void CrossingNumberAlgorithm::make_boxes(int surface) const {
    const std::vector<float>& p = points[static_cast<size_t>(surface)];
    const std::vector<int64_t>& tri = triangles[static_cast<size_t>(surface)];
    const int64_t ntri = static_cast<int64_t>(tri.size() / 3);
    std::vector<float>& box = boxes[static_cast<size_t>(surface)];
    box.resize(static_cast<size_t>(ntri) * 6);
    SurfaceGrid& g = grids[static_cast<size_t>(surface)];
    float mn[3], mx[3];
    for (int k = 0; k < 3; ++k) {
        mn[k] = std::numeric_limits<float>::infinity();
        mx[k] = -std::numeric_limits<float>::infinity();
    }
    for (int64_t j = 0; j < ntri; ++j) {
        const float* v0 = &p[static_cast<size_t>(tri[static_cast<size_t>(j * 3)] * 3)];
        const float* v1 = &p[static_cast<size_t>(tri[static_cast<size_t>(j * 3 + 1)] * 3)];
        const float* v2 = &p[static_cast<size_t>(tri[static_cast<size_t>(j * 3 + 2)] * 3)];
        float* b = &box[static_cast<size_t>(j * 6)];
        for (int k = 0; k < 3; ++k) {
            const float lo = std::min({v0[k], v1[k], v2[k]}), hi = std::max({v0[k], v1[k], v2[k]});
            b[k] = lo;
            b[3 + k] = hi;
            mn[k] = std::min(mn[k], lo);
            mx[k] = std::max(mx[k], hi);
        }
    }
    for (int k = 0; k < 3; ++k) {
        g.min[k] = mn[k];
        g.max[k] = mx[k];
    }
    // The ray runs along the thinnest axis (the smallest cell, N being the same on every axis).
    g.ray_axis = 0;
    for (int k = 1; k < 3; ++k)
        if (mx[k] - mn[k] < mx[g.ray_axis] - mn[g.ray_axis]) g.ray_axis = k;
    stage[static_cast<size_t>(surface)] = kBoxed;
}

void CrossingNumberAlgorithm::make_grid(int surface) const {
    const std::vector<float>& box = boxes[static_cast<size_t>(surface)];
    SurfaceGrid& g = grids[static_cast<size_t>(surface)];
    const int64_t ntri = static_cast<int64_t>(box.size() / 6);
    float e = std::floor(std::log10(static_cast<float>(ntri))) - 3.0f;
    if (!(e > 0.0f)) e = 0.0f;
    int n = static_cast<int>(std::pow(10.0f, e));
    // Memory budget: the cell count is capped (a million triangles would otherwise give 10^9
    // lists), and lowered further while the lists would hold too many entries in all.
    n = std::clamp(n, 1, kMaxCellsPerAxis);
    const int axis = g.ray_axis;
    auto set_counts = [&](int cells) {
        for (int k = 0; k < 3; ++k) {
            g.counts[k] = cells;
            g.cell_size[k] = (g.max[k] - g.min[k]) / static_cast<float>(cells);
        }
        // the thinnest axis keeps the smallest cell whatever the rounding of the sizes
        g.ray_axis = axis;
    };
    auto range = [&](int64_t j, int lo[3], int hi[3]) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = cell_of<double>(box[static_cast<size_t>(j * 6 + k)], g.min[k], g.max[k], g.cell_size[k], g.counts[k]);
            hi[k] = cell_of<double>(box[static_cast<size_t>(j * 6 + 3 + k)], g.min[k], g.max[k], g.cell_size[k], g.counts[k]);
        }
    };
    const int64_t budget = std::max<int64_t>(kMaxGridEntries, ntri * 8);
    // Count per cell (into offsets[c]); a grid whose lists would outgrow the budget is made coarser.
    for (;;) {
        set_counts(n);
        const int64_t ncell = static_cast<int64_t>(n) * n * n;
        g.offsets.assign(static_cast<size_t>(ncell + 1), 0);
        int64_t total = 0;
        for (int64_t j = 0; j < ntri && total <= budget; ++j) {
            int lo[3], hi[3];
            range(j, lo, hi);
            total += static_cast<int64_t>(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
            for (int ix = lo[0]; ix <= hi[0]; ++ix)
                for (int iy = lo[1]; iy <= hi[1]; ++iy)
                    for (int iz = lo[2]; iz <= hi[2]; ++iz) ++g.offsets[static_cast<size_t>(g.cell_index(ix, iy, iz))];
        }
        if (total <= budget || n == 1) break;
        n = std::max(1, n / 2);
    }
    // Ends of the lists, then a fill in descending triangle order from the ends: every list ascends and
    // offsets[c] ends at the start of list c.
    const int64_t ncell = static_cast<int64_t>(n) * n * n;
    for (int64_t c = 1; c < ncell; ++c) g.offsets[static_cast<size_t>(c)] += g.offsets[static_cast<size_t>(c - 1)];
    g.offsets[static_cast<size_t>(ncell)] = g.offsets[static_cast<size_t>(ncell - 1)];
    g.cells.resize(static_cast<size_t>(g.offsets[static_cast<size_t>(ncell)]));
    for (int64_t j = ntri - 1; j >= 0; --j) {
        int lo[3], hi[3];
        range(j, lo, hi);
        for (int ix = lo[0]; ix <= hi[0]; ++ix)
            for (int iy = lo[1]; iy <= hi[1]; ++iy)
                for (int iz = lo[2]; iz <= hi[2]; ++iz)
                    g.cells[static_cast<size_t>(--g.offsets[static_cast<size_t>(g.cell_index(ix, iy, iz))])] = j;
    }
    stage[static_cast<size_t>(surface)] = kGridded;
}

std::vector<uint8_t> CrossingNumberAlgorithm::prepare(int64_t n, int nthreads) const {
    const int ns = surface_count();
    std::vector<uint8_t> mode(static_cast<size_t>(ns), 0);
    std::lock_guard<std::mutex> hold(lazy);
    std::vector<int> todo;
    for (int s = 0; s < ns; ++s) {
        const size_t i = static_cast<size_t>(s);
        if (stage[i] == kGridded) continue;
        if (scanned[i] + n <= kScanPoints) {
            mode[i] = 1;
            scanned[i] += n;
            if (stage[i] == kBoxed) continue;
        }
        todo.push_back(s);
    }
    if (todo.empty()) return mode;
    const int64_t nt = static_cast<int64_t>(todo.size());
    kz::run_parts(static_cast<int>(std::clamp<int64_t>(nthreads, 1, nt)), nt, [&](int64_t b, int64_t e, int) {
        for (int64_t t = b; t < e; ++t) {
            const int s = todo[static_cast<size_t>(t)];
            if (stage[static_cast<size_t>(s)] == kAdded) make_boxes(s);
            if (!mode[static_cast<size_t>(s)]) make_grid(s);
        }
    });
    return mode;
}

const SurfaceGrid& CrossingNumberAlgorithm::grid(int surface) const {
    std::lock_guard<std::mutex> hold(lazy);
    const size_t i = static_cast<size_t>(surface);
    if (stage[i] == kAdded) make_boxes(surface);
    if (stage[i] == kBoxed) make_grid(surface);
    return grids[i];
}

int CrossingNumberAlgorithm::triangle_crossing(const float P[3], int surface, int64_t j) const {
    const SurfaceGrid& g = grids[static_cast<size_t>(surface)];
    const int a = g.ray_axis;
    const int b1 = a == 0 ? 1 : 0;
    const int b2 = a == 2 ? 1 : 2;
    const float* bx = &boxes[static_cast<size_t>(surface)][static_cast<size_t>(j * 6)];
    // Only triangles whose box holds the ray's line and reaches P on the ray axis can be crossed.
    if (!(bx[b1] <= P[b1] && P[b1] <= bx[3 + b1] && bx[b2] <= P[b2] && P[b2] <= bx[3 + b2] && bx[3 + a] >= P[a]))
        return 0;
    const std::vector<float>& pts = points[static_cast<size_t>(surface)];
    const int64_t* t = &triangles[static_cast<size_t>(surface)][static_cast<size_t>(j * 3)];
    const float* v[3];
    for (int q = 0; q < 3; ++q) v[q] = &pts[static_cast<size_t>(t[q] * 3)];
    double x[3], y[3];
    for (int q = 0; q < 3; ++q) {
        x[q] = v[q][b1];
        y[q] = v[q][b2];
    }
    const double px = P[b1], py = P[b2];
    double area = orient(x[0], y[0], x[1], y[1], x[2], y[2]);
    if (area == 0.0) {
        // Parallel to the ray: it holds no crossing; a point on its projection is reported.
        return (orient(x[0], y[0], x[1], y[1], px, py) == 0.0 || orient(x[1], y[1], x[2], y[2], px, py) == 0.0) ? -1
                                                                                                                : 0;
    }
    int order[3] = {0, 1, 2};
    if (area < 0.0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    double w[3];
    for (int e = 0; e < 3; ++e) {
        const int u = order[e], s = order[(e + 1) % 3], opp = order[(e + 2) % 3];
        const double d = orient(x[u], y[u], x[s], y[s], px, py);
        if (d < 0.0 || (d == 0.0 && !owns_edge(x[s] - x[u], y[s] - y[u]))) return 0;
        w[opp] = d;
    }
    // Height of the crossing on the ray axis, from the barycentric weights.
    const double za = (w[0] * v[0][a] + w[1] * v[1][a] + w[2] * v[2][a]) / area;
    return za >= static_cast<double>(P[a]) ? 1 : 0;
}

namespace {
void report_parallel() {
    do_K_CHECK(1, "solve_equation(mat, vec, ans) != K_SUCCESS", "modules/0func/cnalg", 194,
               "CrossingNumberAlgorithm::line_tri_relation");
}
}  // namespace

bool CrossingNumberAlgorithm::inside_gridded(const float P[3], int surface) const {
    const SurfaceGrid& g = grids[static_cast<size_t>(surface)];
    for (int k = 0; k < 3; ++k)
        if (P[k] > g.max[k] || P[k] < g.min[k]) return false;
    // P is placed as its boxes are, in float64: a box that holds P's coordinate holds P's cell.
    const int n = g.counts[0];
    int cell[3];
    for (int k = 0; k < 3; ++k) cell[k] = cell_of<double>(P[k], g.min[k], g.max[k], g.cell_size[k], n);
    // Candidates: the column of cells from P's cell on along the ray axis, one contiguous run of lists.
    thread_local std::vector<int64_t> cand;
    int last[3] = {cell[0], cell[1], cell[2]};
    last[g.ray_axis] = n - 1;
    const int64_t c0 = g.cell_index(cell[0], cell[1], cell[2]);
    const int64_t c1 = g.cell_index(last[0], last[1], last[2]);
    const auto lo = g.cells.begin() + g.offsets[static_cast<size_t>(c0)];
    const auto hi = g.cells.begin() + g.offsets[static_cast<size_t>(c1 + 1)];
    if (lo == hi) return false;
    cand.assign(lo, hi);
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
    int crossings = 0;
    for (const int64_t j : cand) {
        const int r = triangle_crossing(P, surface, j);
        if (r < 0)
            report_parallel();
        else
            crossings += r;
    }
    return (crossings & 1) != 0;
}

void CrossingNumberAlgorithm::scan(const float* pts, int64_t n, int surface, uint8_t* inside, int* reports) const {
    const SurfaceGrid& g = grids[static_cast<size_t>(surface)];
    const int a = g.ray_axis;
    const int b1 = a == 0 ? 1 : 0;
    const int b2 = a == 2 ? 1 : 2;
    std::vector<float> q1, q2, qa;
    std::vector<int64_t> index;  // the points within the surface's bounds
    for (int64_t i = 0; i < n; ++i) {
        const float* P = pts + i * 3;
        inside[i] = 0;
        reports[i] = 0;
        bool in = true;
        for (int k = 0; k < 3; ++k) in = in && !(P[k] > g.max[k] || P[k] < g.min[k]);
        if (!in) continue;
        index.push_back(i);
        q1.push_back(P[b1]);
        q2.push_back(P[b2]);
        qa.push_back(P[a]);
    }
    const size_t m = index.size();
    if (m == 0) return;
    const std::vector<float>& box = boxes[static_cast<size_t>(surface)];
    const int64_t ntri = static_cast<int64_t>(box.size() / 6);
    std::vector<uint8_t> hit(m);
    for (int64_t j = 0; j < ntri; ++j) {
        const float* bx = &box[static_cast<size_t>(j * 6)];
        const float lo1 = bx[b1], hi1 = bx[3 + b1], lo2 = bx[b2], hi2 = bx[3 + b2], hia = bx[3 + a];
        uint8_t any = 0;
        for (size_t i = 0; i < m; ++i) {
            hit[i] = static_cast<uint8_t>((lo1 <= q1[i]) & (q1[i] <= hi1) & (lo2 <= q2[i]) & (q2[i] <= hi2) &
                                          (hia >= qa[i]));
            any |= hit[i];
        }
        if (!any) continue;
        for (size_t i = 0; i < m; ++i) {
            if (!hit[i]) continue;
            const int64_t p = index[i];
            const int r = triangle_crossing(pts + p * 3, surface, j);
            if (r < 0)
                ++reports[p];
            else
                inside[p] = static_cast<uint8_t>(inside[p] ^ r);
        }
    }
}

bool CrossingNumberAlgorithm::inside_ready(const float P[3], int surface, uint8_t scan_mode) const {
    if (!scan_mode) return inside_gridded(P, surface);
    uint8_t in = 0;
    int reports = 0;
    scan(P, 1, surface, &in, &reports);
    for (int r = 0; r < reports; ++r) report_parallel();
    return in != 0;
}

int CrossingNumberAlgorithm::index_ready(const float P[3], const std::vector<uint8_t>& mode) const {
    for (int s = 0; s < surface_count(); ++s)
        if (inside_ready(P, s, mode[static_cast<size_t>(s)])) return s;
    return -1;
}

bool CrossingNumberAlgorithm::is_inside(const float P[3], int surface) const {
    if (surface < 0 || surface >= surface_count()) return false;
    return inside_ready(P, surface, prepare(1, 1)[static_cast<size_t>(surface)]);
}

int CrossingNumberAlgorithm::index_of_point(const float point[3]) const { return index_ready(point, prepare(1, 1)); }

int CrossingNumberAlgorithm::index_of_points(const float* pts, int64_t n, int32_t* results) const {
    const std::vector<uint8_t> mode = prepare(n, 1);
    for (int64_t j = 0; j < n; ++j) results[j] = index_ready(pts + j * 3, mode);
    return K_SUCCESS;
}

int CrossingNumberAlgorithm::thread_index_of_point(const float* pts, int64_t n, int nthreads, int32_t* results) const {
    if (nthreads < 0) return -1;
    int64_t k = nthreads == 0 ? kz::thread_count() : nthreads;
    if (n <= 0) return K_SUCCESS;
    const std::vector<uint8_t> mode = prepare(n, static_cast<int>(std::min<int64_t>(k, INT32_MAX)));
    const int ns = surface_count();
    if (std::find(mode.begin(), mode.end(), 1) != mode.end()) {
        // Few points: every surface answers all of them on its own thread; the first enclosing surface wins
        // and the parallel triangles met are reported for the surfaces a one-by-one test would try.
        std::vector<uint8_t> inside(static_cast<size_t>(ns * n));
        std::vector<int> reports(static_cast<size_t>(ns * n));
        kz::run_parts(static_cast<int>(std::clamp<int64_t>(k, 1, ns)), ns, [&](int64_t b, int64_t e, int) {
            for (int64_t s = b; s < e; ++s) {
                uint8_t* in = &inside[static_cast<size_t>(s * n)];
                int* rep = &reports[static_cast<size_t>(s * n)];
                if (mode[static_cast<size_t>(s)]) {
                    scan(pts, n, static_cast<int>(s), in, rep);
                    continue;
                }
                for (int64_t j = 0; j < n; ++j) {
                    in[j] = 0;
                    rep[j] = 0;
                }
                for (int64_t j = 0; j < n; ++j) in[j] = inside_gridded(pts + j * 3, static_cast<int>(s)) ? 1 : 0;
            }
        });
        for (int64_t j = 0; j < n; ++j) {
            results[j] = -1;
            for (int s = 0; s < ns; ++s) {
                for (int r = 0; r < reports[static_cast<size_t>(s * n + j)]; ++r) report_parallel();
                if (inside[static_cast<size_t>(s * n + j)]) {
                    results[j] = s;
                    break;
                }
            }
        }
        return K_SUCCESS;
    }
    // Consecutive chunks of the points, one per thread asked for (one point each when there are fewer).
    if (n < k) k = n;
    kz::run_parts(static_cast<int>(std::min<int64_t>(k, INT32_MAX)), n, [&](int64_t b, int64_t e, int) {
        for (int64_t j = b; j < e; ++j) results[j] = index_ready(pts + j * 3, mode);
    });
    return K_SUCCESS;
}

CrossingNumberAlgorithm* CNA_create() { return new CrossingNumberAlgorithm(); }

void CNA_call_add_surface(CrossingNumberAlgorithm* cna, const float* points, int npoints, const int32_t* triangles,
                          int ntri) {
    if (cna) cna->add_surface(points, npoints, triangles, ntri);
}

int CNA_call_index_of_point(CrossingNumberAlgorithm* cna, const float point[3]) {
    return cna ? cna->index_of_point(point) : -1;
}

int CNA_call_thread_index_of_point(CrossingNumberAlgorithm* cna, const float* points, int n, int nthreads,
                                   int32_t* results) {
    if (!cna) return -1;
    return cna->thread_index_of_point(points, n, nthreads, results);
}

void CNA_delete(CrossingNumberAlgorithm* cna) { delete cna; }
