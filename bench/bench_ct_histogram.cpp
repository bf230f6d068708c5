// The CT value histogram's count: one pass over a 512 x 512 x 300 volume of signed 16-bit CT values into one
// bin per value of the range -1024 ... 3071, in a CT field of the kit.
//
// The values come from a fixed seed and are written as raw little-endian int16 to the file named by the
// environment variable KZ_BENCH_CT_RAW (default /tmp/kz_bench_ct_histogram.raw), so that
// bench/compare_ct_histogram.py counts the same values with its anchors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fld.h"
#include "kit.h"
#include "manipul/std_cal/KZstandard_calc.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;
constexpr int kLo = -1024, kHi = 3071;

std::string raw_path() {
    const char* p = std::getenv("KZ_BENCH_CT_RAW");
    return p && *p ? p : "/tmp/kz_bench_ct_histogram.raw";
}

// Air, soft tissue and bone around their typical values, from one seed; a few values lie outside the range.
std::vector<short> ct_values() {
    std::vector<short> v(static_cast<size_t>(kNx) * kNy * kNz);
    std::mt19937 rng(20261217);
    std::normal_distribution<float> air(-1000.0f, 20.0f), soft(40.0f, 60.0f), bone(1200.0f, 500.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    for (auto& x : v) {
        const int k = pick(rng);
        const float f = k < 4 ? air(rng) : k < 8 ? soft(rng) : bone(rng);
        x = static_cast<short>(f < -1100.0f ? -1100.0f : f > 3200.0f ? 3200.0f : f);
    }
    return v;
}

void write_raw(const std::vector<short>& v) {
    const std::string path = raw_path(), tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return;
    const bool ok = std::fwrite(v.data(), sizeof(short), v.size(), f) == v.size();
    if (std::fclose(f) == 0 && ok)
        std::rename(tmp.c_str(), path.c_str());
    else
        std::remove(tmp.c_str());
}

void BM_CountCtValues(benchmark::State& state) {
    kz::kit::reset();
    kz::kit::load_v_text(
        "group Kbench_ct { int pm = 1; int mmx_val[2] = {" + std::to_string(kLo) + ", " + std::to_string(kHi) +
        "}; };\nKbench_ct ctminf;\n"
        "group Kbench_hist { int npnt = 0; int org_range[2]; int xval[npnt]; int yval[npnt]; int range[4]; };\n"
        "Kbench_hist stock;\nField_Unif ct { nspace = 3; ndim = 3; };\n");
    OMobj_id root = OMroot_obj();
    OMobj_id ct = OMfind_str_subobj(root, "ct", OM_OBJ_RW);
    OMobj_id ctminf = OMfind_str_subobj(root, "ctminf", OM_OBJ_RW);
    OMobj_id stock = OMfind_str_subobj(root, "stock", OM_OBJ_RW);
    std::vector<short> v = ct_values();
    write_raw(v);
    const int dims[3] = {kNx, kNy, kNz};
    FLDset_dims(ct, dims);
    FLDset_node_data_ncomp(ct, 1);
    FLDset_node_data_comp(ct, 0, 1, "", "");
    FLDset_node_data(ct, 0, reinterpret_cast<char*>(v.data()), DTYPE_SHORT, static_cast<xp_long>(v.size()),
                     OM_SET_ARRAY_COPY);
    v = {};
    for (auto _ : state) {
        if (KZfunc_standard_calc_stock(ct, ctminf, stock) != 1) {
            state.SkipWithError("the count failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kNx} * kNy * kNz);
    kz::kit::reset();
}
BENCHMARK(BM_CountCtValues)->Unit(benchmark::kMillisecond);

}  // namespace
