#include "KZcnalg.h"

#include <algorithm>
#include <boost/numeric/ublas/lu.hpp>
#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>
#include <cmath>
#include <limits>
#include <thread>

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
    const std::vector<float>& p = points.back();

    std::vector<double>& box = boxes.emplace_back(static_cast<size_t>(ntri) * 6);
    SurfaceGrid g;
    for (int k = 0; k < 3; ++k) {
        g.min[k] = std::numeric_limits<float>::infinity();
        g.max[k] = -std::numeric_limits<float>::infinity();
    }
    for (int64_t j = 0; j < ntri; ++j) {
        for (int k = 0; k < 3; ++k) {
            double lo = std::numeric_limits<double>::max();
            double hi = -std::numeric_limits<double>::max();
            for (int v = 0; v < 3; ++v) {
                const int64_t idx = tri[static_cast<size_t>(j * 3 + v)];
                const double c = static_cast<double>(p[static_cast<size_t>(idx * 3 + k)]);
                lo = std::min(lo, c);
                hi = std::max(hi, c);
            }
            box[static_cast<size_t>(j * 6 + k)] = lo;
            box[static_cast<size_t>(j * 6 + 3 + k)] = hi;
            if (static_cast<float>(lo) < g.min[k]) g.min[k] = static_cast<float>(lo);
            if (static_cast<float>(hi) > g.max[k]) g.max[k] = static_cast<float>(hi);
        }
    }
    float e = std::floor(std::log10(static_cast<float>(ntri))) - 3.0f;
    if (!(e > 0.0f)) e = 0.0f;
    int n = static_cast<int>(std::pow(10.0f, e));
    // Memory budget: the cell count is capped (a million triangles would otherwise give 10^9
    // lists), and lowered further while the lists would hold too many entries in all.
    n = std::clamp(n, 1, kMaxCellsPerAxis);
    auto set_counts = [&](int cells) {
        for (int k = 0; k < 3; ++k) {
            g.counts[k] = cells;
            g.cell_size[k] = (g.max[k] - g.min[k]) / static_cast<float>(cells);
        }
        g.ray_axis = 0;
        for (int k = 1; k < 3; ++k)
            if (g.cell_size[k] < g.cell_size[g.ray_axis]) g.ray_axis = k;
    };
    auto range = [&](int64_t j, int lo[3], int hi[3]) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = cell_of<double>(box[static_cast<size_t>(j * 6 + k)], g.min[k], g.max[k], g.cell_size[k], g.counts[k]);
            hi[k] = cell_of<double>(box[static_cast<size_t>(j * 6 + 3 + k)], g.min[k], g.max[k], g.cell_size[k], g.counts[k]);
        }
    };
    const int64_t budget = std::max<int64_t>(kMaxGridEntries, ntri * 8);
    for (;;) {
        set_counts(n);
        if (n == 1) break;
        int64_t total = 0;
        for (int64_t j = 0; j < ntri && total <= budget; ++j) {
            int lo[3], hi[3];
            range(j, lo, hi);
            total += static_cast<int64_t>(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
        }
        if (total <= budget) break;
        n = std::max(1, n / 2);
    }
    const int64_t ncell = static_cast<int64_t>(n) * n * n;
    g.offsets.assign(static_cast<size_t>(ncell + 1), 0);
    // Two passes: count per cell, then fill in triangle order, so every list is ascending.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int64_t> fill;
        if (pass == 1) {
            for (int64_t c = 0; c < ncell; ++c) g.offsets[static_cast<size_t>(c + 1)] += g.offsets[static_cast<size_t>(c)];
            g.cells.resize(static_cast<size_t>(g.offsets[static_cast<size_t>(ncell)]));
            fill.assign(g.offsets.begin(), g.offsets.end() - 1);
        }
        for (int64_t j = 0; j < ntri; ++j) {
            int lo[3], hi[3];
            range(j, lo, hi);
            for (int ix = lo[0]; ix <= hi[0]; ++ix)
                for (int iy = lo[1]; iy <= hi[1]; ++iy)
                    for (int iz = lo[2]; iz <= hi[2]; ++iz) {
                        const int64_t c = g.cell_index(ix, iy, iz);
                        if (pass == 0)
                            ++g.offsets[static_cast<size_t>(c + 1)];
                        else
                            g.cells[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = j;
                    }
        }
    }
    grids.push_back(std::move(g));
}

void CrossingNumberAlgorithm::add_surface(const float* pts, int64_t npoints, const int32_t* tris, int64_t ntri) {
    add_surface_impl(pts, npoints, tris, ntri);
}

void CrossingNumberAlgorithm::add_surface(const float* pts, int64_t npoints, const int64_t* tris, int64_t ntri) {
    add_surface_impl(pts, npoints, tris, ntri);
}

bool CrossingNumberAlgorithm::is_inside(const float P[3], int surface) const {
    if (surface < 0 || surface >= surface_count()) return false;
    const SurfaceGrid& g = grids[static_cast<size_t>(surface)];
    for (int k = 0; k < 3; ++k)
        if (P[k] > g.max[k] || P[k] < g.min[k]) return false;
    const int n = g.counts[0];
    int cell[3];
    for (int k = 0; k < 3; ++k) cell[k] = cell_of<float>(P[k], g.min[k], g.max[k], g.cell_size[k], n);
    const int a = g.ray_axis;
    const int b1 = a == 0 ? 1 : 0;
    const int b2 = a == 2 ? 1 : 2;

    // Candidates: the column of cells through P along the ray axis, one contiguous run of lists.
    // Cells well behind P cannot hold a crossing ahead of it; one cell of margin covers
    // mixed-precision placement.
    thread_local std::vector<int64_t> cand;
    int first[3] = {cell[0], cell[1], cell[2]};
    first[a] = std::max(0, cell[a] - 1);
    int last[3] = {cell[0], cell[1], cell[2]};
    last[a] = n - 1;
    const int64_t c0 = g.cell_index(first[0], first[1], first[2]);
    const int64_t c1 = g.cell_index(last[0], last[1], last[2]);
    const auto lo = g.cells.begin() + g.offsets[static_cast<size_t>(c0)];
    const auto hi = g.cells.begin() + g.offsets[static_cast<size_t>(c1 + 1)];
    if (lo == hi) return false;
    cand.assign(lo, hi);
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());

    const std::vector<double>& box = boxes[static_cast<size_t>(surface)];
    const std::vector<float>& pts = points[static_cast<size_t>(surface)];
    const std::vector<int64_t>& tri = triangles[static_cast<size_t>(surface)];
    const double px = P[b1], py = P[b2], pa = P[a];
    int crossings = 0;
    for (const int64_t j : cand) {
        const double* bx = &box[static_cast<size_t>(j * 6)];
        if (!(bx[b1] <= px && px <= bx[3 + b1] && bx[b2] <= py && py <= bx[3 + b2])) continue;
        const float* v[3];
        for (int q = 0; q < 3; ++q) v[q] = &pts[static_cast<size_t>(tri[static_cast<size_t>(j * 3 + q)] * 3)];
        double x[3], y[3];
        for (int q = 0; q < 3; ++q) {
            x[q] = v[q][b1];
            y[q] = v[q][b2];
        }
        double area = orient(x[0], y[0], x[1], y[1], x[2], y[2]);
        if (area == 0.0) {
            // Parallel to the ray: it holds no crossing; a point on its projection is reported.
            const double lo_x = std::min({x[0], x[1], x[2]}), hi_x = std::max({x[0], x[1], x[2]});
            const double lo_y = std::min({y[0], y[1], y[2]}), hi_y = std::max({y[0], y[1], y[2]});
            if (lo_x <= px && px <= hi_x && lo_y <= py && py <= hi_y &&
                (orient(x[0], y[0], x[1], y[1], px, py) == 0.0 || orient(x[1], y[1], x[2], y[2], px, py) == 0.0))
                do_K_CHECK(1, "solve_equation(mat, vec, ans) != K_SUCCESS", "modules/0func/cnalg", 194,
                           "CrossingNumberAlgorithm::line_tri_relation");
            continue;
        }
        int order[3] = {0, 1, 2};
        if (area < 0.0) {
            std::swap(order[1], order[2]);
            area = -area;
        }
        double w[3];
        bool covered = true;
        for (int e = 0; e < 3 && covered; ++e) {
            const int u = order[e], s = order[(e + 1) % 3], opp = order[(e + 2) % 3];
            const double d = orient(x[u], y[u], x[s], y[s], px, py);
            if (d < 0.0 || (d == 0.0 && !owns_edge(x[s] - x[u], y[s] - y[u]))) covered = false;
            w[opp] = d;
        }
        if (!covered) continue;
        // Height of the crossing on the ray axis, from the barycentric weights.
        const double za = (w[0] * v[0][a] + w[1] * v[1][a] + w[2] * v[2][a]) / area;
        if (za >= pa) ++crossings;
    }
    return (crossings & 1) != 0;
}

int CrossingNumberAlgorithm::index_of_point(const float point[3]) const {
    for (int s = 0; s < surface_count(); ++s)
        if (is_inside(point, s)) return s;
    return -1;
}

int CrossingNumberAlgorithm::index_of_points(const float* pts, int64_t n, int32_t* results) const {
    for (int64_t j = 0; j < n; ++j) results[j] = index_of_point(pts + j * 3);
    return K_SUCCESS;
}

int CrossingNumberAlgorithm::thread_index_of_point(const float* pts, int64_t n, int nthreads, int32_t* results) const {
    if (nthreads < 0) return -1;
    int64_t k = nthreads == 0 ? get_number_of_processors() : nthreads;
    if (n <= 0) return K_SUCCESS;
    if (n < k) k = n;
    const int64_t base = n / k, extra = n % k;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(k));
    int64_t first = 0;
    for (int64_t c = 0; c < k; ++c) {
        const int64_t size = base + (c < extra ? 1 : 0);
        const float* p = pts + first * 3;
        int32_t* r = results + first;
        workers.emplace_back([this, p, size, r] { index_of_points(p, size, r); });
        first += size;
    }
    for (auto& w : workers) w.join();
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
