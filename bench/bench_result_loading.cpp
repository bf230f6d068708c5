// Loading one stored step of a result of about one million tetrahedra through the step loader read_solver:
// a step change (full-reload flag 0: geometry, property strengths, one step of each result file) and a full
// reload (the model field with its properties, loads and conditions too), against a plain sequential read of
// the bytes a step change reads (the geometry and property files, one step's range of each result file).
// Each load is timed into fields whose arrays already have their size (one load before the timing).
// Every load hands about 160 MB of freshly allocated arrays to the result field; with KZ_BENCH_KEEP_HEAP set the
// C library keeps freed large blocks in the heap instead of returning them to the system, which shows how much
// of a load is the system's cost of new pages.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/project_fixture/project_fixture.h"
#include "bench_scratch.h"
#include "../tests/project_fixture/result_files.h"
#include "ev.h"
#include "files/KZfiles.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"

namespace {

constexpr int kCells = 166667;  // six tetrahedra a cell: 1,000,002 solids, 333,334 shells

const std::string& dir() { return kz_bench::scratch_dir("kz_bench_result_loading"); }

// The project with three stored steps of the current layouts.
const std::string& project() {
    static const std::string base = [] {
        const std::string b = dir() + "/model";
        kz_fixture::Options o;
        o.model_cells = kCells;
        static kz_fixture::Project p;
        if (!kz_fixture::write_project(p, b, o)) std::abort();
        const kz_fixture::Results r = kz_fixture::make_results(p.geom, kz_fixture::ResultOptions());
        if (!kz_fixture::write_results(b, r)) std::abort();
        return b;
    }();
    return base;
}

void kit_setup() {
    static bool done = [] {
        if (std::getenv("KZ_BENCH_KEEP_HEAP")) {
            mallopt(M_MMAP_THRESHOLD, 1 << 30);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
        }
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        if (kz::studio::load_program_types() != 1) std::abort();
        const std::string b = project();
        const std::string text = "read_solver rs { basename = \"" + b + ".Bstr\"; solvname = \"" + b +
                                 ".Bstr\"; maxstep = 3; steparr = {5, 10, 15}; timearr = {0.5, 1.0, 1.5}; };";
        if (kz::kit::load_v_text(text, "bench") != 1) std::abort();
        kz::kit::run_until_idle();
        return true;
    }();
    (void)done;
}

OMobj_id obj(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW); }

// One load of step k with the full-reload flag given.
void load(int full, int k, benchmark::State& st) {
    OMset_int_val(obj("rs.parsechk"), full);
    OMset_int_val(obj("rs.step"), k);
    kz::kit::run_until_idle();
    int nsolid = 0;
    OMget_int_val(obj("rs.out_info.nsolid"), &nsolid);
    if (nsolid != 6 * kCells) st.SkipWithError("load failed");
}

void BM_StepChange(benchmark::State& st) {
    kit_setup();
    load(1, 1, st);
    int k = 0;
    for (auto _ : st) load(0, 1 + (++k % 3), st);
    st.counters["solids"] = 6 * kCells;
}
BENCHMARK(BM_StepChange)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_FullReload(benchmark::State& st) {
    kit_setup();
    load(1, 1, st);
    int k = 0;
    for (auto _ : st) load(1, 1 + (++k % 3), st);
}
BENCHMARK(BM_FullReload)->Unit(benchmark::kMillisecond)->Iterations(9);

// The stages of a step change alone, into a result field of their own.
void BM_Stage(benchmark::State& st) {
    kit_setup();
    static bool made = kz::kit::load_v_text("KresultBase res; KgeomAfterForm ga;", "bench") == 1;
    if (!made) std::abort();
    const std::string b = project();
    const std::string geom = b + ".geom", bdsp = b + ".Bdsp", bstr = b + ".Bstr", prop = b + ".prop";
    KgeomAfterInfo info = {};
    int status[2], shcrack[3], socrack, shcompr[6], socompr[2];
    auto once = [&] {
        switch (st.range(0)) {
            case 0: return KZfiles_read_geom_after(geom.c_str(), 2, obj("res"), obj("ga"), info);
            case 1: return KZfiles_read_step_bdsp(bdsp.c_str(), info, 2, obj("res"), status);
            default:
                return KZfiles_read_step_bstr(bstr.c_str(), prop.c_str(), info, 2, obj("res"), shcrack, &socrack,
                                              shcompr, socompr);
        }
    };
    KZfiles_read_geom_after(geom.c_str(), 2, obj("res"), obj("ga"), info);
    once();
    for (auto _ : st)
        if (once() != 1) st.SkipWithError("stage failed");
}
BENCHMARK(BM_Stage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(9);

// The bytes of a step change read plainly: the geometry and property files whole, and a third of each result
// file after its header (one of its three steps).
void BM_PlainReadOfAStepChange(benchmark::State& st) {
    const std::string b = project();
    struct Range {
        std::string path;
        long from, bytes;
    };
    std::vector<Range> ranges;
    for (const char* ext : {".geom", ".prop"}) ranges.push_back({b + ext, 0, static_cast<long>(kz::file_size64(b + ext))});
    for (auto [ext, head] : {std::pair{".Bdsp", 28L}, std::pair{".Bstr", 44L}}) {
        const long step = (static_cast<long>(kz::file_size64(b + ext)) - head) / 3;
        ranges.push_back({b + ext, head + step, step});
    }
    std::vector<unsigned char> buf(1 << 20);
    int64_t total = 0;
    for (auto _ : st) {
        uint64_t sum = 0;
        total = 0;
        for (const Range& r : ranges) {
            std::FILE* fp = std::fopen(r.path.c_str(), "rb");
            std::fseek(fp, r.from, SEEK_SET);
            long left = r.bytes;
            while (left > 0) {
                const size_t n = std::fread(buf.data(), 1, std::min<long>(left, static_cast<long>(buf.size())), fp);
                if (n == 0) break;
                sum += buf[n - 1];
                left -= static_cast<long>(n);
                total += static_cast<int64_t>(n);
            }
            std::fclose(fp);
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetBytesProcessed(st.iterations() * total);
}
BENCHMARK(BM_PlainReadOfAStepChange)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
