// Inside/outside test of many points against several closed triangulated surfaces.
// A point is answered with the index of the first added surface that contains it, or -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Solves the 3 x 3 system mat (row by row) * ans = vec by LU decomposition with partial pivoting.
// 1 when solved, -1 when the matrix is singular (ans is then not written).
int solve_equation(const double mat[9], const double vec[3], double ans[3]);

// Uniform grid of one surface: the triangles whose box overlaps each cell, ascending per cell.
struct SurfaceGrid {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    int32_t counts[3] = {0, 0, 0};
    float cell_size[3] = {0, 0, 0};
    // The axis that queries cast their ray along: the thinnest of the surface's bounds (so the one with
    // the smallest cell size), the lowest axis among equals.
    int ray_axis = 0;
    // The cell lists, stored compactly: the list of cell c is cells[offsets[c] .. offsets[c + 1]).
    // Cells are numbered with the ray axis varying fastest, so the column a query looks at is
    // one contiguous run of lists.
    std::vector<int64_t> offsets;
    std::vector<int64_t> cells;

    int64_t cell_index(int ix, int iy, int iz) const {
        const int i[3] = {ix, iy, iz};
        const int b1 = ray_axis == 0 ? 1 : 0;
        const int b2 = ray_axis == 2 ? 1 : 2;
        return (static_cast<int64_t>(i[b1]) * counts[b2] + i[b2]) * counts[ray_axis] + i[ray_axis];
    }
};

// Surfaces are copied when added; their triangle boxes and grids are made when the first query needs them
// (a grid only once a surface has answered enough points to pay for it: a few points are answered by testing
// every triangle). Queries of several threads at once are safe; adding a surface is not.
class CrossingNumberAlgorithm {
public:
    // Largest number of cells per axis a surface grid gets, whatever its triangle count.
    static constexpr int kMaxCellsPerAxis = 100;
    // Entries all cell lists of one surface may hold before the grid is made coarser.
    static constexpr int64_t kMaxGridEntries = int64_t{1} << 26;
    // Points a surface answers by testing all its triangles before it gets its grid.
    static constexpr int64_t kScanPoints = 32;

    CrossingNumberAlgorithm() = default;
    CrossingNumberAlgorithm(const CrossingNumberAlgorithm&) = delete;
    CrossingNumberAlgorithm& operator=(const CrossingNumberAlgorithm&) = delete;

    void add_surface(const float* points, int64_t npoints, const int32_t* triangles, int64_t ntri);
    void add_surface(const float* points, int64_t npoints, const int64_t* triangles, int64_t ntri);

    int index_of_point(const float point[3]) const;
    int thread_index_of_point(const float* points, int64_t n, int nthreads, int32_t* results) const;
    int index_of_points(const float* points, int64_t n, int32_t* results) const;
    bool is_inside(const float point[3], int surface) const;

    // Whether the line through point along direction meets the triangle (vertices row by row),
    // edges and corners included; writes the crossing point and, when t is given, its parameter.
    static bool line_tri_relation(const float point[3], const double direction[3], const double triangle[9],
                                  double crossing[3], double* t = nullptr);

    int surface_count() const { return static_cast<int>(triangles.size()); }
    // The grid of a surface, made now when it has none yet.
    const SurfaceGrid& grid(int surface) const;

private:
    // What a surface has been given so far.
    enum Stage : uint8_t { kAdded, kBoxed, kGridded };

    mutable std::vector<SurfaceGrid> grids;
    mutable std::vector<std::vector<float>> boxes;  // [ntri][2][3]: float32 corners, exact for float32 points
    std::vector<std::vector<float>> points;         // [npoints][3]
    std::vector<std::vector<int64_t>> triangles;    // [ntri][3]
    mutable std::vector<Stage> stage;
    mutable std::vector<int64_t> scanned;  // points answered without a grid, per surface
    mutable std::mutex lazy;               // guards grids, boxes, stage and scanned while queries make them

    template <class Index>
    void add_surface_impl(const float* pts, int64_t npoints, const Index* tris, int64_t ntri);
    // Makes what a query of n points needs on every surface, on up to nthreads threads, one surface each;
    // per surface 1 when it answers these points without a grid (it then counts them as scanned).
    std::vector<uint8_t> prepare(int64_t n, int nthreads) const;
    // The test of one point on a surface prepared for it (mode from prepare); parallel triangles reported.
    bool inside_ready(const float P[3], int surface, uint8_t scan_mode) const;
    void make_boxes(int surface) const;
    void make_grid(int surface) const;
    // Whether the ray from P along the surface's ray axis crosses triangle j: 1 crossing, 0 none, -1 the
    // triangle is parallel to the ray and its projection holds P (reported by the caller).
    int triangle_crossing(const float P[3], int surface, int64_t j) const;
    // The test of one point on a surface that has its grid; the parallel triangles met are reported.
    bool inside_gridded(const float P[3], int surface) const;
    // The test of n points on a surface by all its triangles: inside[i] and the parallel triangles met per point.
    void scan(const float* pts, int64_t n, int surface, uint8_t* inside, int* reports) const;
    int index_ready(const float P[3], const std::vector<uint8_t>& mode) const;
};

// Plain entry points over an opaque object.
CrossingNumberAlgorithm* CNA_create();
void CNA_call_add_surface(CrossingNumberAlgorithm* cna, const float* points, int npoints, const int32_t* triangles,
                          int ntri);
int CNA_call_index_of_point(CrossingNumberAlgorithm* cna, const float point[3]);
int CNA_call_thread_index_of_point(CrossingNumberAlgorithm* cna, const float* points, int n, int nthreads,
                                   int32_t* results);
void CNA_delete(CrossingNumberAlgorithm* cna);
