// Object manager: by-name scalar reads and the read-write fetch and release of a large array.
#include <benchmark/benchmark.h>

#include <string>

#include "kit.h"

namespace {

// Measures access to objects in a freshly reset store. Both benchmarks call setup_store, which
// loads a group whose p0 to p23 hold their own index and whose array big has n elements, then find
// their object before timing starts.
void setup_store() {
    kz::kit::reset();
    std::string v = "group Kbench {\n";
    for (int i = 0; i < 24; ++i) v += "  int p" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    v += "  long n = 10000000;\n  float big[n];\n};\nKbench b;\n";
    kz::kit::load_v_text(v);
}

void BM_ByNameIntReads_1M(benchmark::State& state) {
    setup_store();
    OMobj_id b = OMfind_str_subobj(OMroot_obj(), "b", OM_OBJ_RD);
    OMobj_name names[4] = {OMstr_to_name("p3"), OMstr_to_name("p11"), OMstr_to_name("p17"), OMstr_to_name("p23")};
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < 1000000; ++i) {
            int v = 0;
            // i & 3 cycles through the four names, so i = 5 reads p11; one pass sums to 250,000 x
            // 54 = 13,500,000.
            OMget_name_int_val(b, names[i & 3], &v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ByNameIntReads_1M)->Unit(benchmark::kMillisecond);

void BM_ReadWriteFetchRelease_10MFloats(benchmark::State& state) {
    setup_store();
    OMobj_id big = OMfind_str_subobj(OMroot_obj(), "b.big", OM_OBJ_RD);
    float k = 0;
    for (auto _ : state) {
        xp_long n = 0;
        float* p = static_cast<float*>(OMret_array_ptr_n(big, OM_GET_ARRAY_RW, &n));
        // The write must come before ARRfree, which ends this pass's use of p.
        p[n / 2] = ++k;
        ARRfree(p);
    }
}
BENCHMARK(BM_ReadWriteFetchRelease_10MFloats)->Unit(benchmark::kMillisecond);

}  // namespace
