// graph_extract2's extraction on a project of 1,000,002 solids (333,334 shells): one execute that selects the
// 1,000 solids of largest equivalent stress of the first stored step (used elements, the step's values from the
// stress file, the sort and entry 10 of the model summary), against the plain read of that step with the stress
// file's reader; and graph_matching's step curve (the mean equivalent stress of two groups of half the solids each
// over 20 stored steps, a project without shells) against the plain reads of those 20 steps. Targets: within 1.5
// times the plain reads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../tests/project_fixture/project_fixture.h"
#include "../tests/project_fixture/result_files.h"
#include "bench_kit.h"
#include "bench_scratch.h"
#include "fields/KZfields.h"
#include "forms/KZforms_bstr.h"
#include "mapper/gextra2/gextra2.h"
#include "mapper/gmatch/gmatch.h"
#include "vacs/KZvacs.h"

namespace {

constexpr int kCells = 166667;  // six tetrahedra a cell

struct Setup {
    std::string base;
    int index = 0;
};

// The project written once and its model loaded by read_after_geom.
const Setup& setup() {
    static const Setup s = [] {
        Setup out;
        out.base = kz_bench::scratch_dir("kz_bench_graph_values") + std::string("/model");
        kz_fixture::Options o;
        o.model_cells = kCells;
        static kz_fixture::Project p;
        if (!kz_fixture::write_project(p, out.base, o)) std::abort();
        if (!kz_fixture::write_results(out.base, kz_fixture::make_results(p.geom, kz_fixture::ResultOptions())))
            std::abort();
        kz_bench::start_program();
        const std::string text = "read_after_geom reader { filename = \"" + out.base + "\"; }; KmodelSum summary;";
        if (kz::kit::load_v_text(text, "bench") != 1) std::abort();
        kz::kit::run_until_idle();
        int kind = 0;
        if (KZfields_check_factor(kz_bench::find("reader.out"), 0, &kind, &out.index) != 1 || kind != 0) std::abort();
        return out;
    }();
    return s;
}

void GraphExtractLargest1000(benchmark::State& state) {
    const Setup& s = setup();
    const float bounds[2] = {0, 0};
    for (auto _ : state)
        if (KZfunc_graph_extract2_type2(kz_bench::find("reader.out"), kz_bench::find("reader.out2"), 0x3fffffff, s.index,
                                        s.base.c_str(), 6, 1, 0, 1000, bounds, kz_bench::find("summary")) != 1)
            state.SkipWithError("extraction failed");
    int n = 0;
    OMget_int_val(OMfind_str_subobj(OMroot_obj(), "summary.data[10].nsolid", OM_OBJ_RD), &n);
    state.counters["selected"] = n;
}

void PlainStepRead(benchmark::State& state) {
    const Setup& s = setup();
    const std::string path = s.base + ".Bstr";
    for (auto _ : state) {
        PRJform_bstr rec{};
        if (KZforms_read_step_bstr(path.c_str(), 0, &rec, nullptr) != 1) state.SkipWithError("read failed");
        KZforms_free_bstr(&rec);
    }
}

constexpr int kSteps = 20;

// A second project of 20 stored steps, its model loaded, and two groups in the summary of "curve".
const std::string& curve_project() {
    static const std::string base = [] {
        setup();
        const std::string b = kz_bench::scratch_dir("kz_bench_graph_values") + std::string("/steps");
        kz_fixture::Options o;
        o.model_cells = kCells;
        o.shells = false;
        static kz_fixture::Project p;
        if (!kz_fixture::write_project(p, b, o)) std::abort();
        kz_fixture::ResultOptions r;
        r.calcsteps.clear();
        r.times.clear();
        for (int s = 0; s < kSteps; ++s) r.calcsteps.push_back(5 * (s + 1)), r.times.push_back(0.5f * (s + 1));
        if (!kz_fixture::write_results(b, kz_fixture::make_results(p.geom, r))) std::abort();
        const std::string text = "read_after_geom steps_reader { filename = \"" + b + "\"; }; KmodelSum curve; "
                                 "Kgdraw graph; group Kbench_info { float xrange[2] = {0, 0}; float yrange[2] = {0, 0}; }; "
                                 "Kbench_info info;";
        if (kz::kit::load_v_text(text, "bench") != 1) std::abort();
        kz::kit::run_until_idle();
        OMobj_id cs;
        int* conn = nullptr;
        int size = 0;
        FLDget_cell_set(kz_bench::find("steps_reader.out"), 0, &cs);
        FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD);
        const int half = 3 * kCells;
        for (int g = 0; g < 2; ++g) {
            OMobj_id sum = kz_bench::find("curve");
            int *nums, *grp, *lists;
            KZvacs_set_modelsum_param(sum, g, 1, 0, 0, half, 0, 1);
            KZvacs_set_modelsum_solist(sum, g, &nums, &grp, &lists);
            for (int j = 0; j < half; ++j) {
                nums[j] = g * half + j, grp[j] = 0;
                for (int c = 0; c < 4; ++c) lists[4 * j + c] = conn[4 * (g * half + j) + c];
            }
            ARRfree(nums), ARRfree(grp), ARRfree(lists);
        }
        ARRfree(conn);
        KZvacs_set_modelsum_refresh(kz_bench::find("curve"));
        return b;
    }();
    return base;
}

void PlainReads20Steps(benchmark::State& state) {
    const std::string path = curve_project() + ".Bstr";
    for (auto _ : state)
        for (int s = 0; s < kSteps; ++s) {
            PRJform_bstr rec{};
            if (KZforms_read_step_bstr(path.c_str(), s, &rec, nullptr) != 1) state.SkipWithError("read failed");
            KZforms_free_bstr(&rec);
        }
}

void StepCurve20Steps(benchmark::State& state) {
    const std::string& b = curve_project();
    for (auto _ : state)
        if (KZfunc_graph_matching_graph_type3(b.c_str(), b.c_str(), kz_bench::find("steps_reader.out"),
                                              kz_bench::find("curve"), 4, 0, 0, 0, 0, 0, 0, kz_bench::find("graph"),
                                              kz_bench::find("info")) != 1)
            state.SkipWithError("step curve failed");
    int n = 0;
    OMget_int_val(OMfind_str_subobj(OMroot_obj(), "graph.data[0].npnt", OM_OBJ_RD), &n);
    state.counters["points"] = n;
}

}  // namespace

BENCHMARK(PlainReads20Steps)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(StepCurve20Steps)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PlainStepRead)->Unit(benchmark::kMillisecond);
BENCHMARK(GraphExtractLargest1000)->Unit(benchmark::kMillisecond);
