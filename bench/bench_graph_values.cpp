// graph_extract2's extraction on a project of 1,000,002 solids (333,334 shells): one execute that selects the
// 1,000 solids of largest equivalent stress of the first stored step (used elements, the step's values from the
// stress file, the sort and entry 10 of the model summary), against the plain read of that step with the stress
// file's reader. Target: within 1.5 times the plain read.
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

}  // namespace

BENCHMARK(PlainStepRead)->Unit(benchmark::kMillisecond);
BENCHMARK(GraphExtractLargest1000)->Unit(benchmark::kMillisecond);
