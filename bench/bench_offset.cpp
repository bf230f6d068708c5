// offset in deformed mode on the result of bench_result_loading (about 1,000,000 tetrahedra and 333,000 shell
// triangles, loaded by read_solver): one rerun as the deformation slider moves (scale changed, the whole result
// copied and its nodes moved), against a plain memcpy of the same arrays (coordinates, connectivity, cell data,
// node data and node lists) into buffers that already have their size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../tests/project_fixture/project_fixture.h"
#include "../tests/project_fixture/result_files.h"
#include "arr.h"
#include "bench_scratch.h"
#include "fld.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"

namespace {

// Each cell gives six solids and two shells: 166,667 * 6 = 1,000,002 and 166,667 * 2 = 333,334.
constexpr int kCells = 166667;  // as bench_result_loading: 1,000,002 solids, 333,334 shells

OMobj_id obj(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW); }

// Both benchmarks call this first, so either can run alone. The static initialiser does the work
// once per process, and a failed step aborts rather than letting a benchmark time an incomplete
// network.
void setup() {
    static bool done = [] {
        const std::string b = kz_bench::scratch_dir("kz_bench_offset") + "/model";
        kz_fixture::Options o;
        o.model_cells = kCells;
        static kz_fixture::Project p;
        if (!kz_fixture::write_project(p, b, o)) std::abort();
        if (!kz_fixture::write_results(b, kz_fixture::make_results(p.geom, kz_fixture::ResultOptions()))) std::abort();
        // The order matters: the program types have to be loaded before the script below can
        // create a read_solver and an offset.
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        if (kz::studio::load_program_types() != 1) std::abort();
        const std::string text = "read_solver rs { basename = \"" + b + ".Bstr\"; solvname = \"" + b +
                                 ".Bstr\"; maxstep = 3; steparr = {5, 10, 15}; timearr = {0.5, 1.0, 1.5}; "
                                 "parsechk = 1; step = 2; };\noffset of { in => <-.rs.out; mode = 1; scale = 1; };";
        if (kz::kit::load_v_text(text, "bench") != 1) std::abort();
        // Loading the result and the first offset run happen here, outside the timed loops.
        kz::kit::run_until_idle();
        return true;
    }();
    (void)done;
}

void BM_OffsetDeformed(benchmark::State& st) {
    setup();
    OMobj_id scale = obj("of.scale");
    int k = 0;
    for (auto _ : st) {
        // The scale alternates between 2 and 1 (k = 1 gives 2, k = 2 gives 1), so each iteration
        // of a run sets a value different from the one before it and offset has something to redo.
        OMset_real_val(scale, 1.0 + (++k & 1));
        kz::kit::run_until_idle();
    }
    // Read from offset's output after the loop, so the counter shows the size of the field that
    // was really produced.
    xp_long nn = 0;
    FLDget_nnodes_n(obj("of.out"), &nn);
    st.counters["nodes"] = static_cast<double>(nn);
}
BENCHMARK(BM_OffsetDeformed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The arrays of a result field (read pointers) and their sizes in bytes.
std::vector<std::pair<void*, size_t>> arrays(OMobj_id f) {
    // The pointers collected here stay held for reading. The caller has to release each one with
    // ARRfree when it has finished with them.
    std::vector<std::pair<void*, size_t>> out;
    // Shared by the result field itself and its L1 to L4 groups, which carry node data in the same
    // way.
    auto node_data = [&](OMobj_id g) {
        int ncomp = 0;
        FLDget_node_data_ncomp(g, &ncomp);
        for (int c = 0; c < ncomp; ++c) {
            char* d = nullptr;
            xp_long n = 0;
            int type = 0, veclen = 1;
            FLDget_node_data_veclen(g, c, &veclen);
            // The size counts four bytes per value whatever type is returned, which fits float and
            // int data. A component of another width would need its own factor. Components without
            // an array are left out.
            if (FLDget_node_data_n(g, c, &type, &d, &n, OM_GET_ARRAY_RD) == 1 && d) out.push_back({d, n * 4});
        }
    };
    float* coord = nullptr;
    xp_long n = 0;
    if (FLDget_coord_n(f, &coord, &n, OM_GET_ARRAY_RD) == 1) out.push_back({coord, n * sizeof(float)});
    node_data(f);
    int nsets = 0;
    FLDget_ncell_sets(f, &nsets);
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        FLDget_cell_set(f, s, &cs);
        xp_long* conn = nullptr;
        // Connectivity is read as xp_long, so its size uses that type and not the four bytes of
        // the data arrays.
        if (FLDget_node_connect_w(cs, &conn, &n, OM_GET_ARRAY_RD) == 1) out.push_back({conn, n * sizeof(xp_long)});
        int ncomp = 0;
        FLDget_cell_data_ncomp(cs, &ncomp);
        for (int c = 0; c < ncomp; ++c) {
            char* d = nullptr;
            int type = 0;
            if (FLDget_cell_data_n(cs, c, &type, &d, &n, OM_GET_ARRAY_RD) == 1 && d) out.push_back({d, n * 4});
        }
    }
    for (const char* l : {"L1_data", "L2_data", "L3_data", "L4_data"})
        node_data(OMfind_subobj(f, OMstr_to_name(l), OM_OBJ_RD));
    return out;
}

void BM_PlainCopy(benchmark::State& st) {
    setup();
    const auto src = arrays(obj("rs.out"));
    std::vector<std::vector<char>> dst;
    size_t bytes = 0;
    for (const auto& a : src) {
        // The buffers are created at full size and zero-filled before the loop, so the timed part
        // neither allocates nor touches their memory for the first time.
        dst.emplace_back(a.second);
        bytes += a.second;
    }
    for (auto _ : st) {
        for (size_t i = 0; i < src.size(); ++i) std::memcpy(dst[i].data(), src[i].first, src[i].second);
        // Makes the compiler treat the copied bytes as observed, so it can't drop the memcpy calls
        // whose results nobody reads.
        benchmark::ClobberMemory();
    }
    // Only after the last iteration, because the loop reads straight from these arrays.
    for (const auto& a : src) ARRfree(a.first);
    st.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
