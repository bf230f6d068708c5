// The ROI surface mesher on a femur-like region in a 512 x 512 x 300 volume of 0.5 x 0.5 x 1.0 mm voxels, at
// element sizes 1 and 2 mm: its stages (grid values, kept tetrahedra and faces, relaxation, crossing test) and
// the whole mesher.
//
//     build/release/bench/bench_surfmesh [--benchmark_filter=...]
//
// bench/compare_surfmesh_vtk.py times VTK's contouring of the same label volume against these numbers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "fld.h"
#include "kit.h"
#include "manipul/surfmesh/KZsurf_mesh.h"
#include "om.h"

namespace {

// Builds one synthetic femur as a bit-packed volume, then times the mesher's steps on it at each
// element size. The volume is made once and shared by all the benchmarks, while the grid, cell
// mask and raw surface are rebuilt for each run that needs them. Grid values feed the cell mask,
// the mask feeds the surface, and the surface feeds the relaxation and the crossing test, so setup
// follows that order and a stage's benchmark gets its earlier stages ready before its timed loop.
constexpr int kNx = 512, kNy = 512, kNz = 300;
constexpr double kDxy = 0.5, kDz = 1.0;

// Squared distance from a point to the segment a-b. The projection parameter t is clamped to 0..1,
// which rounds off the ends like a capsule: for the shaft, z = 260 on its axis gives t = 220/210,
// clamped to 1, and a squared distance of 100. The ends must differ, since their squared distance
// is the divisor.
double seg_dist2(double px, double py, double pz, const double* a, const double* b) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {px - a[0], py - a[1], pz - a[2]};
    double t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double e[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
    return e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
}

// Inside the synthetic femur (millimetres): a shaft, a neck and head at the top, two condyles at the bottom.
// compare_surfmesh_vtk.py builds the same shape.
bool femur(double x, double y, double z) {
    static const double shaft[2][3] = {{128, 128, 40}, {128, 128, 250}};
    static const double neck[2][3] = {{128, 128, 240}, {165, 128, 268}};
    auto ball = [&](double cx, double cy, double cz, double r) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz) <= r * r;
    };
    // A union of overlapping capsules and balls, compared by squared radii so no root is needed.
    // It spans z = 19 to 292 mm, inside the grid's 0 to 299, so the region never touches the
    // volume's border.
    return seg_dist2(x, y, z, shaft[0], shaft[1]) <= 13.0 * 13.0 || seg_dist2(x, y, z, neck[0], neck[1]) <= 11.0 * 11.0 ||
           ball(168, 128, 270, 22.0) || ball(114, 128, 38, 19.0) || ball(142, 128, 38, 19.0);
}

// Owns the coordinate and bit arrays that r points into. A copy's r would still point into the
// source's arrays, so it is used by reference only.
struct Volume {
    PRJform_roibit r{};
    std::vector<double> x, y, z;
    std::vector<unsigned char> bits;
    Volume() {
        r.dims[0] = kNx, r.dims[1] = kNy, r.dims[2] = kNz;
        // Rows are padded to whole bytes; 512 voxels take 64.
        r.rowbytes = (kNx + 7) / 8, r.nrow = kNy, r.nslice = kNz;
        for (int i = 0; i < kNx; ++i) x.push_back(i * kDxy);
        for (int j = 0; j < kNy; ++j) y.push_back(j * kDxy);
        for (int k = 0; k < kNz; ++k) z.push_back(k * kDz);
        bits.assign(static_cast<size_t>(r.rowbytes) * kNy * kNz, 0);
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i)
                    if (femur(x[i], y[j], z[k]))
                        bits[i / 8 + static_cast<size_t>(r.rowbytes) * (j + kNy * k)] |= 0x80u >> (i % 8);
        // Taken only after the vectors are filled, because push_back may move their storage.
        r.x = x.data(), r.y = y.data(), r.z = z.data();
        r.mask = 1;
        r.bits = bits.data();
    }
};

// Built on the first call, so benchmarks call it before their loop to keep the voxel fill out of
// the timing.
const Volume& volume() {
    static const Volume v;
    return v;
}

// Grid, cell mask and raw surface of one size.
struct Stages {
    int32_t dims[3] = {};
    float *xs = nullptr, *ys = nullptr, *zs = nullptr, *values = nullptr;
    std::vector<unsigned char> mask;
    KgeomBuilder* b = nullptr;
    int32_t counts[3] = {};
    double roivol = 0;
    explicit Stages(double size) {
        KZfunc_surf_mesh_makevol(&volume().r, &size, dims, &xs, &ys, &zs, &values, &roivol);
        // One byte per grid cell, one fewer than the grid points along each axis, so it can be
        // sized only once makevol has set dims.
        mask.resize(static_cast<size_t>(dims[0] - 1) * (dims[1] - 1) * (dims[2] - 1));
        KZfunc_surf_mesh_extrtri(dims, values, mask.data());
        b = KZgeom_create(0);
        KZfunc_surf_mesh_maketri(dims, xs, ys, zs, mask.data(), b, counts);
    }
    ~Stages() {
        std::free(xs), std::free(ys), std::free(zs), std::free(values);
        KZgeom_free(b);
    }
    // A new builder with just the points and triangles of the raw surface; the caller frees it.
    KgeomBuilder* copy() const {
        KgeomBuilder* c = KZgeom_create(0);
        KZgeom_add_points(c, b->points, nullptr, b->point_count);
        KZgeom_add_trilists(c, b->lists[KGEOM_TRI].nodes, b->lists[KGEOM_TRI].count);
        return c;
    }
};

double size_of(const benchmark::State& s) { return static_cast<double>(s.range(0)); }

void BM_GridValues(benchmark::State& state) {
    const double size = size_of(state);
    volume();
    for (auto _ : state) {
        int32_t dims[3];
        float *xs, *ys, *zs, *values;
        double roivol;
        KZfunc_surf_mesh_makevol(&volume().r, &size, dims, &xs, &ys, &zs, &values, &roivol);
        benchmark::DoNotOptimize(values);
        // Each call allocates new arrays, so they are released every pass, and that release is
        // part of the measured time.
        std::free(xs), std::free(ys), std::free(zs), std::free(values);
    }
}

void BM_KeptTetrahedraAndFaces(benchmark::State& state) {
    Stages st(size_of(state));
    for (auto _ : state) {
        // not zeroed, as the mesher allocates it: every cell is written
        std::unique_ptr<unsigned char[]> mask(new unsigned char[st.mask.size()]);
        KZfunc_surf_mesh_extrtri(st.dims, st.values, mask.get());
        KgeomBuilder* b = KZgeom_create(0);
        int32_t counts[3] = {};
        KZfunc_surf_mesh_maketri(st.dims, st.xs, st.ys, st.zs, mask.get(), b, counts);
        benchmark::DoNotOptimize(b->point_count);
        KZgeom_free(b);
    }
    // Read from the surface made during setup, which comes from the same inputs as the ones built
    // in the loop.
    state.counters["triangles"] = st.b->lists[KGEOM_TRI].count;
    state.counters["points"] = st.b->point_count;
}

// Relaxation with the crossing test and repair that follow it.
void BM_RelaxationAndCrossing(benchmark::State& state) {
    const double size = size_of(state);
    Stages st(size);
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass starts from the raw surface, not from one already relaxed; copying and
        // freeing it are left out of the timing.
        KgeomBuilder* b = st.copy();
        state.ResumeTiming();
        int unresolved = 0;
        KZfunc_surf_mesh_movepnt(&volume().r, size, b, &unresolved);
        benchmark::DoNotOptimize(unresolved);
        state.PauseTiming();
        KZgeom_free(b);
        state.ResumeTiming();
    }
}

// The crossing test alone, single-threaded, over every triangle of the raw surface.
void BM_CrossingTest(benchmark::State& state) {
    const double size = size_of(state);
    Stages st(size);
    const int nt = st.b->lists[KGEOM_TRI].count;
    for (auto _ : state) {
        // Building the keys and sorting them are timed along with the test itself.
        std::vector<float> zc(nt);
        std::vector<int32_t> order(nt);
        for (int t = 0; t < nt; ++t) {
            const int32_t* c = st.b->lists[KGEOM_TRI].nodes + 3 * t;
            // The key is the z of the triangle's centroid, and order carries the triangle's index
            // through the sort, so zc[s] and order[s] stay a pair.
            zc[t] = (st.b->points[3 * c[0] + 2] + st.b->points[3 * c[1] + 2] + st.b->points[3 * c[2] + 2]) / 3.0f;
            order[t] = t;
        }
        KZcalc_qsortf(zc.data(), order.data(), nt);
        int bad = 0;
        for (int s = 0; s < nt; ++s) {
            // Only triangles with centroids within three element sizes in z are candidates: at 2
            // mm, a centroid at z = 100 is tested against 94 to 106. The bounds are found by
            // binary search, which needs zc sorted.
            const float lo = static_cast<float>(zc[s] - 3 * size), hi = static_cast<float>(zc[s] + 3 * size);
            // Counts triangles whose call returns something other than 1, not crossing pairs.
            bad += KZfunc_surf_mesh_chkcross(st.b, order.data(), KZcalc_bsearchf(&lo, zc.data(), nt),
                                             KZcalc_bsearchf(&hi, zc.data(), nt), order[s], size) != 1;
        }
        benchmark::DoNotOptimize(bad);
    }
}

void BM_WholeMesher(benchmark::State& state) {
    double size = size_of(state);
    volume();
    // Starts from an empty kit holding a single Mesh, the field the mesher writes its result to.
    kz::kit::reset();
    kz::kit::load_v_text("Mesh out;", "bench");
    OMobj_id field = OMfind_str_subobj(OMroot_obj(), "out", OM_OBJ_RW);
    int nn = 0;
    for (auto _ : state) {
        double roivol = 0, meshvol = 0;
        int err = 0;
        KZfunc_surf_mesh_main(&volume().r, &size, field, &roivol, &meshvol, &err);
        benchmark::DoNotOptimize(meshvol);
    }
    // The node count left in the field by the last pass.
    FLDget_nnodes(field, &nn);
    state.counters["points"] = nn;
}

}  // namespace

// The arguments are element sizes in whole millimetres.
BENCHMARK(BM_GridValues)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptTetrahedraAndFaces)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Fixed at one pass, so the figure is a single measurement, not an average.
BENCHMARK(BM_RelaxationAndCrossing)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CrossingTest)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeMesher)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
