// The CT volume readers on a 512 x 512 x 300 volume of 16-bit values (a bone-like cylinder with a cortex in
// noise) with a crop box of 432 x 432 x 280: read_ctroi's CT read (the crop box and the whole volume), the
// 16-bit display volume (downsize codes 1 and 3) and the byte display volume (codes 1 and 3), each beside the
// decoding of the slices it reads with KZimgs_image_uncompress alone, from memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "imgs/KZimgs.h"
#include "files/KZfiles.h"
#include "inout/common/rd_ctvol.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;
constexpr int kBox[6] = {40, 471, 40, 471, 10, 289};

const std::string& base() {
    static const std::string b = [] {
        const char* t = std::getenv("TMPDIR");
        return std::string(t && *t ? t : "/tmp") + "/kz_bench_ct_display";
    }();
    return b;
}

// Writes the CT file once; the coded slices are kept for the decoding baselines.
struct Volume {
    std::vector<std::vector<unsigned char>> coded;
    bool ok = false;
    Volume() {
        PRJform_ctm c{};
        std::memcpy(c.magic, "CTM120\0\0", 8);
        c.dims[0] = kNx, c.dims[1] = kNy, c.dims[2] = kNz;
        c.dij[0] = c.dij[1] = 0.4;
        std::vector<double> dk(kNz);
        for (int k = 0; k < kNz; ++k) dk[size_t(k)] = 0.5 * k;
        c.iminmax[0] = kBox[0], c.iminmax[1] = kBox[1];
        c.jminmax[0] = kBox[2], c.jminmax[1] = kBox[3];
        c.kminmax[0] = kBox[4], c.kminmax[1] = kBox[5];
        c.signed_ = 1;
        c.mmxval[0] = -1024, c.mmxval[1] = 3071;
        std::vector<int16_t> vol(size_t(kNx) * kNy * kNz), mx(size_t(kNy) * kNz), my(size_t(kNx) * kNz),
            mz(size_t(kNx) * kNy);
        std::mt19937 rng(20261217);
        std::normal_distribution<float> noise(0.0f, 30.0f);
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i) {
                    const double r = std::hypot(i - 256.0, j - 256.0);
                    const float v = r < 80 ? 200.0f : r < 110 ? 1500.0f : r < 200 ? 40.0f : -1000.0f;
                    vol[size_t(i) + size_t(kNx) * (size_t(j) + size_t(kNy) * k)] = int16_t(v + noise(rng));
                }
        c.dk = dk.data();
        c.volume = vol.data();
        c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
        ok = KZforms_write_ctm((base() + ".ctm").c_str(), &c) == 1;
        std::vector<unsigned char> buf(size_t(3) * kNx * kNy);
        for (int k = 0; ok && k < kNz; ++k) {
            int32_t len = 0;
            KZimgs_image_compress(KimgDims{kNx, kNy, 1}, 1, vol.data() + size_t(k) * kNx * kNy, buf.data(), &len);
            coded.emplace_back(buf.begin(), buf.begin() + len);
        }
    }
};

const Volume& volume() {
    static const Volume v;
    return v;
}

// The object manager with the program's types and the fields and groups of the readers.
void objects() {
    static bool loaded = false;
    if (loaded) return;
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    kz::studio::load_program_types();
    if (kz::kit::load_v_text(
        "Field_Rect ctm { ndim = 3; nspace = 3; node_data_type = 2; };\n"
        "Field_Rect roi { ndim = 3; nspace = 3; node_data_type = 1; };\n"
        "Field_Rect small { ndim = 3; nspace = 3; nnode_data = 1; node_data_type = 2; };\n"
        "Field_Unif bytes { ndim = 3; nspace = 3; nnode_data = 1; node_data_type = 1; };\n"
        "KctmForm ctminf;\nKroiForm roinf;\n"
        "group Kbench_info { int dims[3] = {0, 0, 0}; float dsize[3] = {0, 0, 0}; int nnodes = 0; int mmx_val[2] = {0, 0}; };\nKbench_info info;\n",
        "bench") != 1)
        std::fprintf(stderr, "the bench objects do not load\n");
    loaded = true;
}

OMobj_id find(const char* name) { return OMfind_str_subobj(OMroot_obj(), name, OM_OBJ_RW); }

// Decoding alone: slices kmin..kmax (or all) with a step, from memory.
void BM_Uncompress(benchmark::State& state) {
    const Volume& v = volume();
    if (!v.ok) return state.SkipWithError("the volume was not written");
    const bool whole = state.range(0) == 0;
    const int step = int(state.range(1));
    std::vector<int16_t> out(size_t(kNx) * kNy);
    const int k0 = whole ? 0 : kBox[4], k1 = whole ? kNz - 1 : kBox[5];
    for (auto _ : state)
        for (int k = k0; k <= k1; k += step) {
            const auto& c = v.coded[size_t(k)];
            benchmark::DoNotOptimize(
                KZimgs_image_uncompress(KimgDims{kNx, kNy, 1}, 1, c.data(), int64_t(c.size()), out.data()));
        }
}
BENCHMARK(BM_Uncompress)->Args({1, 1})->Args({1, 2})->Args({0, 1})->Unit(benchmark::kMillisecond);

void BM_ReadCtroi(benchmark::State& state) {
    if (!volume().ok) return state.SkipWithError("the volume was not written");
    objects();
    const int flags[2] = {1, 0};
    const std::string name = base() + ".sys";
    for (auto _ : state)
        if (KZfunc_read_ctroi(name.c_str(), flags, int(state.range(0)), 0, 1, find("ctm"), find("roi"),
                              find("ctminf"), find("roinf"), find("info")) != 1)
            return state.SkipWithError("read_ctroi failed");
}
BENCHMARK(BM_ReadCtroi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CT file into the field alone, without the module's clearing of the fields before it.
void BM_ReadCtmField(benchmark::State& state) {
    if (!volume().ok) return state.SkipWithError("the volume was not written");
    objects();
    const std::string name = base() + ".ctm";
    for (auto _ : state)
        if (KZfiles_read_ctm(name.c_str(), int(state.range(0)), find("ctm"), find("ctminf")) != 1)
            return state.SkipWithError("KZfiles_read_ctm failed");
}
BENCHMARK(BM_ReadCtmField)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReadCtmshort(benchmark::State& state) {
    if (!volume().ok) return state.SkipWithError("the volume was not written");
    objects();
    const std::string name = base() + ".sys";
    for (auto _ : state)
        if (KZfunc_read_ctmshort(name.c_str(), 0, int(state.range(0)), find("small"), find("info")) != 1)
            return state.SkipWithError("read_ctmshort failed");
}
BENCHMARK(BM_ReadCtmshort)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ReadCtmbyteunif(benchmark::State& state) {
    if (!volume().ok) return state.SkipWithError("the volume was not written");
    objects();
    const std::string name = base() + ".sys";
    for (auto _ : state)
        if (KZfunc_read_ctmbyteunif(name.c_str(), int(state.range(0)), find("bytes"), find("info")) != 1)
            return state.SkipWithError("read_ctmbyteunif failed");
}
BENCHMARK(BM_ReadCtmbyteunif)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
