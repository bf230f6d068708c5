// The memory a load takes: the maximum resident set (VmHWM) of a fresh process that loads one thing, above its
// resident set just before the load, against the raw size of the arrays the load leaves (4 bytes a value, as the
// files store them). Each case runs in a fresh process of this program (started anew with KZ_MEMORY_CASE set),
// so no earlier case's heap or peak is counted. Cases: the analysis model of 1,000,002 tetrahedra and 333,334
// triangles with its properties (coordinate set 2, then the six solid and six shell properties as cell data); one
// step of the stress file and one of the displacement file (the first of three stored steps) into the result
// field of that model, the model loaded before the baseline is taken; and the same two steps read into the
// readers' records alone. Counters: peak_MB (growth of the maximum resident set), raw_MB and ratio (peak / raw).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/project_fixture/project_fixture.h"
#include "../tests/project_fixture/result_files.h"
#include "bench_scratch.h"
#include "files/KZfiles.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "heap/heap.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"

namespace {

constexpr int kCells = 166667;  // six tetrahedra a cell: 1,000,002 solids, 333,334 shells

// /proc/self/status field `key` in kB.
long status_kb(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long v = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') v = std::atol(line + n + 1);
    std::fclose(f);
    return v;
}

OMobj_id obj(const char* name) { return OMfind_str_subobj(OMroot_obj(), name, OM_OBJ_RW); }

// Values (4 bytes each) a field holds: coordinates, connectivity, node data and every cell set's cell data.
double field_values(OMobj_id f) {
    double v = 0;
    int nn = 0, ns = 0, ncomp = 0;
    FLDget_nnodes(f, &nn);
    v += 3.0 * nn;
    if (FLDget_node_data_ncomp(f, &ncomp) == 1)
        for (int c = 0; c < ncomp; ++c) {
            int vl = 0;
            FLDget_node_data_veclen(f, c, &vl);
            v += double(vl) * nn;
        }
    FLDget_ncell_sets(f, &ns);
    for (int s = 0; s < ns; ++s) {
        OMobj_id cs;
        int nc = 0, npc = 0;
        FLDget_cell_set(f, s, &cs);
        FLDget_ncells(cs, &nc);
        FLDget_cell_set_nnodes(cs, &npc);
        v += double(nc) * npc;
        if (FLDget_cell_data_ncomp(cs, &ncomp) == 1)
            for (int c = 0; c < ncomp; ++c) {
                int vl = 0;
                FLDget_cell_data_veclen(cs, c, &vl);
                v += double(vl) * nc;
            }
    }
    return v;
}

const std::string& base() {
    static const std::string b = kz_bench::scratch_dir("kz_bench_load_memory") + std::string("/model");
    return b;
}

void write_project() {
    kz_fixture::Options o;
    o.model_cells = kCells;
    kz_fixture::Project p;
    if (!kz_fixture::write_project(p, base(), o)) std::abort();
    if (!kz_fixture::write_results(base(), kz_fixture::make_results(p.geom, kz_fixture::ResultOptions()))) std::abort();
}

// The program's types and the objects the loaders fill; the model loaded when `model` is set.
void kit_setup(const std::string& b, KgeomAfterInfo info, bool model) {
    kz::tune_heap();
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("KresultBase model;\nKgeomAfterForm geom_after;\n", "bench") != 1) {
        std::fprintf(stderr, "cannot load the program's types\n");
        std::exit(1);
    }
    if (model && KZfiles_read_geom_after((b + ".geom").c_str(), 2, obj("model"), obj("geom_after"), info) != 1) {
        std::fprintf(stderr, "cannot read %s.geom\n", b.c_str());
        std::exit(1);
    }
}

// One case in this process: the resident set before, the load, and the growth of the maximum resident set.
int run_case(const char* name, const char* dir) {
    const std::string b = std::string(dir) + "/model";
    KgeomAfterInfo info = {};
    double raw = 0;
    long before = 0;
    bool ok = true;
    const std::string which = name;
    if (which == "ModelAndProperties") {
        kit_setup(b, info, false);
        before = status_kb("VmRSS");
        ok = KZfiles_read_geom_after((b + ".geom").c_str(), 2, obj("model"), obj("geom_after"), info) == 1 &&
             KZfiles_read_prop((b + ".prop").c_str(), info, obj("model")) == 1;
        int nsolid = 0, nshell = 0;
        OMget_name_int_val(obj("geom_after"), OMstr_to_name("nsolid"), &nsolid);
        OMget_name_int_val(obj("geom_after"), OMstr_to_name("nshell"), &nshell);
        raw = 4.0 * (field_values(obj("model")) + nsolid + nshell);  // and the elements' group numbers
    } else if (which == "StressStepIntoField" || which == "DisplacementStepIntoField") {
        kit_setup(b, info, true);
        const double mesh = field_values(obj("model"));
        before = status_kb("VmRSS");
        if (which[0] == 'S') {
            int shcrack[3], socrack, shcompr[6], socompr[2];
            ok = KZfiles_read_step_bstr((b + ".Bstr").c_str(), (b + ".prop").c_str(), info, 1, obj("model"), shcrack,
                                        &socrack, shcompr, socompr) == 1;
        } else {
            int status[2];
            ok = KZfiles_read_step_bdsp((b + ".Bdsp").c_str(), info, 1, obj("model"), status) == 1;
        }
        raw = 4.0 * (field_values(obj("model")) - mesh);
    } else if (which == "StressStepRecord") {
        kz::tune_heap();
        before = status_kb("VmRSS");
        PRJform_bstr rec{};
        ok = KZforms_read_step_bstr((b + ".Bstr").c_str(), 0, &rec, nullptr) == 1;
        raw = 4.0 * (12.0 * rec.nsolid + 30.0 * rec.nshell);  // 11 values and a code a solid; 27 and 3 a shell
    } else if (which == "DisplacementStepRecord") {
        kz::tune_heap();
        before = status_kb("VmRSS");
        PRJform_bdsp rec{};
        ok = KZforms_read_step_bdsp((b + ".Bdsp").c_str(), 0, &rec) == 1;
        raw = 4.0 * 3.0 * rec.nnodes;
        for (int k = 0; k < 4; ++k) raw += 4.0 * 4.0 * rec.nl[k];
    } else {
        return 2;
    }
    const long peak = status_kb("VmHWM");
    std::printf("%d %ld %ld %.0f\n", ok ? 1 : 0, before, peak, raw);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// A case run by this program started anew (the case and the folder passed in its environment); false when it
// failed.
bool fresh_process(const char* name, long& before, long& peak, double& raw) {
    setenv("KZ_MEMORY_CASE", name, 1);
    setenv("KZ_MEMORY_DIR", kz_bench::scratch_dir("kz_bench_load_memory").c_str(), 1);
    std::FILE* p = popen(("/proc/" + std::to_string(getpid()) + "/exe").c_str(), "r");
    unsetenv("KZ_MEMORY_CASE");
    unsetenv("KZ_MEMORY_DIR");
    if (!p) return false;
    int ok = 0;
    const bool got = std::fscanf(p, "%d %ld %ld %lf", &ok, &before, &peak, &raw) == 4;
    return pclose(p) == 0 && got && ok == 1;
}

void Case(benchmark::State& st, const char* name) {
    static const bool written = (write_project(), true);
    (void)written;
    long before = 0, peak = 0;
    double raw = 0;
    for (auto _ : st)
        if (!fresh_process(name, before, peak, raw)) st.SkipWithError("case failed");
    const double grown = (peak - before) * 1024.0;
    st.counters["peak_MB"] = grown / 1e6;
    st.counters["raw_MB"] = raw / 1e6;
    st.counters["ratio"] = raw > 0 ? grown / raw : 0;
}

}  // namespace

BENCHMARK_CAPTURE(Case, ModelAndProperties, "ModelAndProperties")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Case, StressStepIntoField, "StressStepIntoField")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Case, DisplacementStepIntoField, "DisplacementStepIntoField")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Case, StressStepRecord, "StressStepRecord")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Case, DisplacementStepRecord, "DisplacementStepRecord")->Unit(benchmark::kMillisecond)->Iterations(1);

// A case named in the environment runs alone (the fresh process); otherwise the benchmarks.
int main(int argc, char** argv) {
    const char* name = std::getenv("KZ_MEMORY_CASE");
    const char* dir = std::getenv("KZ_MEMORY_DIR");
    if (name && dir) return run_case(name, dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
