// The MetaImage exchange of the AI segmentation on a CT-sized volume: the export of a 512 x 512 x 300 CT box
// through KZrw_ctmtomhd's update, and the read of a 512 x 512 x 300 label volume with three classes onto the ROI
// grid through KZrw_rawtoroi's read step, and the mapping pass of KZrw_rawtoroi's update with its apply: the three
// classes in groups 1 to 3 and two existing groups (1, and 2 moved to 4) written into a ROI volume of that size.
//
// The data (fixed seed) go to $KZ_MHD_BENCH_DIR (default /tmp/kz_mhd): ct_512x512x300_s16.raw (int16 little-
// endian, x fastest) and the label pair label.mhd / label.raw, so that bench/compare_mhd_vtk.py measures VTK's
// MetaImage writer and reader on the same data. The export writes export.mhd / export.raw there, without and
// with syncing the files to disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "arr.h"
#include "futil/KZbinio.h"
#include "bindings/modules.h"
#include "bench_kit.h"
#include "fld.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;
constexpr size_t kVoxels = static_cast<size_t>(kNx) * kNy * kNz;

std::string dir() {
    const char* env = std::getenv("KZ_MHD_BENCH_DIR");
    return env && *env ? env : "/tmp/kz_mhd";
}

// The benchmark's input files, put on disk before anything is timed: their write-back is no part of either side's
// export (each side's exports would otherwise share the disk with it).
void write_file(const std::string& path, const void* p, size_t bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(p, 1, bytes, f);
    std::fflush(f);
    kz::sync_fd(fileno(f));
    std::fclose(f);
}

// CT values with noise, and a label volume of three blocks (labels 1, 2, 3) over background.
const std::vector<int16_t>& ct() {
    static const std::vector<int16_t> v = [] {
        std::vector<int16_t> v(kVoxels);
        std::mt19937 rng(20261217);
        std::uniform_int_distribution<int> u(-1024, 2000);
        for (auto& x : v) x = static_cast<int16_t>(u(rng));
        std::filesystem::create_directories(dir());
        write_file(dir() + "/ct_512x512x300_s16.raw", v.data(), kVoxels * 2);
        std::vector<uint16_t> lab(kVoxels, 0);
        for (int k = 0; k < kNz; ++k)
            for (int j = 100; j < 400; ++j)
                for (int i = 100; i < 400; ++i) lab[i + size_t(kNx) * (j + size_t(kNy) * k)] = 1 + (k * 3) / kNz;
        write_file(dir() + "/label.raw", lab.data(), kVoxels * 2);
        const std::string head = "ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
                                 "CompressedData = False\nOffset = 0 0 0\nElementSpacing = 1 1 1\n"
                                 "DimSize = 512 512 300\nElementType = MET_SHORT\nElementDataFile = label.raw\n"
                                 "BoneType = 2\n";
        write_file(dir() + "/label.mhd", head.data(), head.size());
        return v;
    }();
    return v;
}

using kz_bench::find;

void volume(const char* name, int dtype, const void* values) { kz_bench::volume(name, kNx, kNy, kNz, dtype, values); }

// The ROI volume of the mapping: nothing where x < 50, else group 1 where y < 256 and group 2 elsewhere
// (compare_mhd_vtk.py builds the same bytes).
std::vector<unsigned char> two_groups() {
    std::vector<unsigned char> v(kVoxels);
    size_t o = 0;
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j)
            for (int i = 0; i < kNx; ++i) v[o++] = i < 50 ? 0 : j < 256 ? 1 : 2;
    return v;
}

void network() {
    static const bool built = [] {
        kz_bench::start_program();
        volume("ct", DTYPE_SHORT, ct().data());
        const std::vector<unsigned char> roi(kVoxels, 1);
        volume("roi", DTYPE_BYTE, roi.data());
        volume("roi2", DTYPE_BYTE, two_groups().data());
        kz::kit::load_v_text("KroiForm rf { ctm_i = {0, 511}; ctm_j = {0, 511}; ctm_k = {0, 299}; };\n"
                             "KZrw_ctmtomhd m { ctm_in => <-.ct; roiform_in => <-.rf; sysname = \"" +
                                 dir() + "/export.sys\"; pixelx = 0.48828125; pixely = 0.48828125; thick = 1; "
                                         "imin = 0; imax = 511; jmin = 0; jmax = 511; kmin = 0; kmax = 299; };\n"
                                         "KZrw_rawtoroi raw { roi_in => <-.roi; roiform_in => <-.rf; };\n"
                                         "KZrw_rawtoroi map { roi_in => <-.roi2; roiform_in => <-.rf; roigrpnum = 7; "
                                         "roidisp_toggle_flg = 1; };",
                             "bench");
        kz::kit::run_updates();
        return true;
    }();
    (void)built;
}

// Puts a file's data on disk (nothing when it does not exist).
void settle(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        kz::sync_fd(fileno(f));
        std::fclose(f);
    }
}

// The export as studio makes it (files replaced through a temporary file and a rename, not synced), and with
// every file synced to disk before its rename (as the batch programs write). Every export replaces a copy that is
// already on disk, as an export made after the one before has long been written (and as compare_mhd_vtk.py leaves
// VTK's copy before each of its runs): the disk's work on the copy before is not counted as this one's. Each form
// is run once untimed before its first repetition, as compare_mhd_vtk.py runs VTK's writer once before timing it:
// the first timed export then replaces a copy this process wrote, as VTK's first timed one does.
void export_ct_box(benchmark::State& state, bool synced) {
    network();
    kz::set_sync_writes(synced);
    static int n = 0;
    static bool ran[2] = {false, false};
    auto once = [] {
        settle(dir() + "/export.raw");
        settle(dir() + "/export.mhd");
        OMset_int_val(find("m.go_write"), ++n);
        kz::kit::run_updates();
    };
    if (!ran[synced]) once(), ran[synced] = true;
    for (auto _ : state) {
        state.PauseTiming();
        settle(dir() + "/export.raw");
        settle(dir() + "/export.mhd");
        state.ResumeTiming();
        OMset_int_val(find("m.go_write"), ++n);
        kz::kit::run_updates();
    }
    kz::set_sync_writes(false);
    if (std::filesystem::file_size(dir() + "/export.raw") != kVoxels * 2) state.SkipWithError("export failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVoxels) * 2);
}

void BM_ExportCtBox(benchmark::State& state) { export_ct_box(state, false); }
void BM_ExportCtBoxSynced(benchmark::State& state) { export_ct_box(state, true); }

void BM_ReadLabels(benchmark::State& state) {
    network();
    KZrw_rawtoroi raw(find("raw"), nullptr, 3, nullptr, "KZrw_rawtoroi");
    raw.in_mhdname = dir() + "/label.mhd";
    for (auto _ : state)
        if (raw.KZrw_rawtoroi_read_mhd() != 1 || static_cast<int>(raw.bone_num) != 3) state.SkipWithError("read failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVoxels) * 2);
}

// Sets an int of the network and runs what it queued.
void fire(const char* path, int v) {
    OMset_int_val(find(path), v);
    kz::kit::run_updates();
}

void BM_MapAndApply(benchmark::State& state) {
    network();
    static const bool read = [] {
        OMset_str_val(find("map.in_mhdname"), (dir() + "/label.mhd").c_str());
        fire("map.mhd_read", 1);
        fire("map.list_sel", 3 + 1 + 2);  // existing group 2 ...
        fire("map.roigrp", 4);            // ... into group 4
        return true;
    }();
    int bone_num = 0;
    OMget_int_val(find("map.bone_num"), &bone_num);
    if (!read || bone_num != 3) state.SkipWithError("read failed");
    int n = 0;
    for (auto _ : state) fire("map.set_roinum", ++n);
    int left = -1;
    OMget_int_val(find("map.set_roinum"), &left);
    if (left != 0) state.SkipWithError("apply failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVoxels));
}

}  // namespace

BENCHMARK(BM_ExportCtBox)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ExportCtBoxSynced)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ReadLabels)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_MapAndApply)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseRealTime();
