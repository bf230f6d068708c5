// mapping_geom on a 512 x 512 x 300 CT volume (two bone-like tubes with noise, 0.5 x 0.5 x 1 mm voxels) with an
// oblique axis: one update with a grid of 401 x 401 points (BM_Mapping/100) and of 1603 x 1603 (BM_Mapping/400;
// "multi" in percent), the CT sampled in place.
//
// When $KZ_MAPPING_BENCH_DIR names a folder, the CT volume (int16, x fastest) and both grids' points (float32, x y
// z per point) are written there (ct_512x512x300_i16.raw, grid_<multi>.raw) so that bench/compare_mapping_vtk.py
// samples the same CT at the same points with VTK's vtkProbeFilter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "ev.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;

std::string folder() {
    const char* env = std::getenv("KZ_MAPPING_BENCH_DIR");
    return env ? env : "";
}

void set_real(const char* path, double v) { OMset_real_val(kz_bench::find(path), v); }
void set_int(const char* path, int v) { OMset_int_val(kz_bench::find(path), v); }

void network() {
    static const bool built = [] {
        kz_bench::start_program();
        std::mt19937 rng(5);
        const std::vector<int16_t> ct =
            kz_bench::tube_ct(kNx, kNy, kNz, {{200, 256, 90, 55}, {330, 250, 60, 30}}, 15.0f, rng);
        kz_bench::rect_volume("ct", kNx, kNy, kNz, 0.5f, 1.0f, DTYPE_SHORT, ct.data());
        FLDset_node_data_comp(kz_bench::find("ct"), 0, 1, "", "signed");
        if (!folder().empty()) {
            std::filesystem::create_directories(folder());
            kz_bench::write_raw(folder() + "/ct_512x512x300_i16.raw", ct.data(), ct.size() * sizeof(int16_t));
        }
        // an oblique axis of length 200 through the middle of the volume
        const std::string v =
            "KsurfBase surf { nnodes = 4; ntri = 2; coord = {100, 100, 100, 150, 100, 120, 120, 160, 150, 90, 140, 180};"
            " tri_list = {0, 1, 2, 0, 2, 3}; };\n"
            "KsurfOffset soff { axis_on = 1; axis_coord = {78, 78, 79.3, 178, 178, 220.7}; cent_point = 50;"
            " cent_base = {128, 128, 150}; };\n"
            "KmatrixForm mat;\nField_Unif slice { nspace = 2; ndim = 2; };\n"
            "mapping_geom m { ctm_in => <-.ct; surf_in => <-.surf; soff_in => <-.soff; mat_in => <-.mat;"
            " acsimg_in => <-.slice; degree = 30; };";
        if (kz::kit::load_v_text(v, "bench") != 1) std::abort();
        return true;
    }();
    (void)built;
}

// The points of the grid of this size, through the plane stock.
void write_grid(int multi) {
    if (folder().empty()) return;
    set_int("m.degfix", 1);
    kz::kit::run_until_idle();
    float* p = nullptr;
    xp_long n = 0;
    int type = OM_TYPE_FLOAT;
    if (OMget_array_sz_n(kz_bench::find("m.stock.coord"), &type, reinterpret_cast<void**>(&p), &n, OM_GET_ARRAY_RD) == 1 &&
        p) {
        kz_bench::write_raw(folder() + "/grid_" + std::to_string(multi) + ".raw", p, static_cast<size_t>(n) * sizeof(float));
        ARRfree(p);
    }
    set_int("m.degfix", 0);
    kz::kit::run_until_idle();
}

void BM_Mapping(benchmark::State& state) {
    network();
    const int multi = static_cast<int>(state.range(0));
    set_real("m.multi", multi);
    kz::kit::run_until_idle();
    write_grid(multi);
    double degree = 30;
    for (auto _ : state) {
        // a new angle each time, as the slider gives it: the module samples the whole plane anew
        degree = degree == 30 ? 30.5 : 30;
        set_real("m.degree", degree);
        kz::kit::run_until_idle();
    }
    int* d = nullptr;
    int nd = 0;
    if (FLDget_dims(kz_bench::find("m.img_out"), &d, &nd) == 1 && d) {
        state.counters["points"] = static_cast<double>(d[0]) * d[1];
        ARRfree(d);
    }
}

}  // namespace

BENCHMARK(BM_Mapping)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
