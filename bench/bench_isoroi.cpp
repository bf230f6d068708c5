// The ROI iso-surface reader's work on a 512 x 512 x 300 ROI volume (a bone-like tube in group 1): the group's
// bit volume reduced (downsize 0 and 1), smoothed over six neighbours, and iso-surfaced at 0.5 into a mesh.
// BM_IsoStep times the iso-surface step alone on the smoothed values, BM_Module the whole chain per group (as the
// module's update: the iso step takes the above-level flags the smoothing made with the values).
//
// When $KZ_ISOROI_BENCH_DIR names a folder, the smoothed values of each reduction are written there (float32, x
// fastest) as smoothed_512x512x300_f32.raw (downsize 0) and smoothed_256x256x150_f32.raw (downsize 1), so that
// bench/compare_isoroi_vtk.py extracts the iso-surface of the same values with VTK's vtkMarchingCubes and
// vtkFlyingEdges3D.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "fld.h"
#include "heap/heap.h"
#include "inout/rd_isroi/rd_isroi.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;

std::string dir() {
    const char* env = std::getenv("KZ_ISOROI_BENCH_DIR");
    return env ? env : "";
}

void network() {
    static const bool built = [] {
        kz_bench::start_program();
        std::vector<unsigned char> roi(static_cast<size_t>(kNx) * kNy * kNz, 0);
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i) {
                    const double r = std::hypot(i - 256.0 - 20 * std::sin(k * 0.02), j - 250.0);
                    if (r < 120 && r > 60 - 10 * std::cos(k * 0.05)) roi[i + size_t(kNx) * (j + size_t(kNy) * k)] = 1;
                }
        // the ROI reader makes a rectilinear volume, which the module's first step resamples axis by axis
        kz_bench::rect_volume("roi", kNx, kNy, kNz, 1.0f, 1.0f, DTYPE_BYTE, roi.data());
        // the module's own work objects (a type definition, then its instance, for the parameter group)
        if (kz::kit::load_v_text("Field_Rect stock { ndim = 3; nspace = 3; node_data_type = 1; }; Mesh slot;\n"
                                 "group IsoParam { long nnodes = 0; long min_node[nnodes]; long max_node[nnodes]; "
                                 "float tpar[nnodes]; }; IsoParam nparam;",
                                 "bench") != 1)
            std::abort();
        return true;
    }();
    (void)built;
}

// The file of the smoothed values of a reduction (float32, x fastest), named by the reduced grid's size.
std::string values_name(int downsize) {
    const int f = downsize + 1;
    return "smoothed_" + std::to_string(kNx / f) + "x" + std::to_string(kNy / f) + "x" + std::to_string(kNz / f) +
           "_f32.raw";
}

struct Values {
    int n = 0;
    float* v = nullptr;
    void* mesh = nullptr;
    const uint64_t* above = nullptr;  // the iso-surface's flags, made with the values by the whole chain
    ~Values() {
        KZfunc_read_isoroi_keep(v);  // as the module does: the next group's values reuse the block
        if (mesh) FLDfree_mesh_info(mesh);
    }
};

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const double kCentre[3] = {0, 0, 0};
const float kRegMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kZero[3] = {0, 0, 0};

// with_flags: as the module's update, the iso-surface's flags made with the values (into a buffer kept from one
// update to the next, as the module keeps it). One group is read, as by an update of one group: no summary of the
// ROI's tiles is made for groups after it.
bool prepare(int downsize, Values& out, bool with_flags = false) {
    using kz_bench::find;
    static std::vector<uint64_t> flags;
    const bool made = KZfunc_read_isoroi_values(find("roi"), 0, downsize, 1, find("stock"), &out.n, &out.v,
                                                &out.mesh, 0.5, with_flags ? &flags : nullptr, false) == 1 &&
                      out.n > 0;
    out.above = with_flags && made ? flags.data() : nullptr;
    return made;
}

int iso(const Values& v) {
    using kz_bench::find;
    OMobj_id slot = find("slot");
    FLDset_ncell_sets(slot, 0);
    return KZfunc_read_isoroi_main(kCentre, kIdentity, kZero, kZero, kRegMatrix, v.n, v.mesh, v.v, 0.5, slot,
                                   find("nparam"), v.above);
}

void BM_IsoStep(benchmark::State& state) {
    network();
    Values v;
    if (!prepare(static_cast<int>(state.range(0)), v)) return state.SkipWithError("smoothed values failed");
    if (!dir().empty()) {
        std::filesystem::create_directories(dir());
        if (FILE* f = std::fopen((dir() + "/" + values_name(static_cast<int>(state.range(0)))).c_str(), "wb")) {
            std::fwrite(v.v, sizeof(float), static_cast<size_t>(v.n), f);
            std::fclose(f);
        }
    }
    for (auto _ : state)
        if (iso(v) != 1) state.SkipWithError("iso-surface failed");
    xp_long nn = 0, nt = 0;
    OMobj_id cs;
    FLDget_nnodes_n(kz_bench::find("slot"), &nn);
    if (FLDget_cell_set(kz_bench::find("slot"), 0, &cs) == 1) FLDget_ncells_n(cs, &nt);
    state.counters["vertices"] = static_cast<double>(nn);
    state.counters["triangles"] = static_cast<double>(nt);
}

// The module reads its ROI file afresh at every update, so each call here starts from an ROI that has changed
// since the last (fetched for writing, untimed, which stamps it changed whatever is written; a fetch for reading
// and writing that leaves the bytes as they were would not): nothing kept from an earlier sampling of it is used.
void touch_roi() {
    char* data = nullptr;
    int type = 0;
    xp_long size = 0;
    if (FLDget_node_data_n(kz_bench::find("roi"), 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data) std::abort();
    ARRfree(data);
}

void BM_Module(benchmark::State& state) {
    network();
    // one update untimed first, as the peer's first run is
    {
        touch_roi();
        Values v;
        if (!prepare(static_cast<int>(state.range(0)), v, true) || iso(v) != 1)
            return state.SkipWithError("smoothed values failed");
    }
    for (auto _ : state) {
        state.PauseTiming();
        touch_roi();
        state.ResumeTiming();
        Values v;
        if (!prepare(static_cast<int>(state.range(0)), v, true)) return state.SkipWithError("smoothed values failed");
        if (iso(v) != 1) return state.SkipWithError("iso-surface failed");
    }
}

}  // namespace

BENCHMARK(BM_IsoStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Module)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime();
