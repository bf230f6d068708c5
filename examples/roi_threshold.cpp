// The main road of ROI marking as far as the slice editor carries it: writes a synthetic CT volume (a bone-like
// cylinder with a marrow cavity, in soft tissue, with noise) as a raw file, starts studio's object manager
// without a display, loads the network file with the editor, reads the CT volume into it, thresholds it into
// ROI group 1 with the whole-volume copy (hole filling on; its confirmation answered yes) and prints the
// group's voxel count. Then the 3D ROI editor picks the larger body of group 1 (the cylinder; a small block of
// bone lies apart from it in a corner), extracts it (its confirmation answered yes) and prints the voxel count
// kept.
//
//     roi_threshold <output folder> <network file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "err.h"
#include "fld.h"
#include "kit.h"
#include "studio.h"

namespace {

constexpr int kNx = 64, kNy = 64, kNz = 40;
constexpr size_t kVoxels = static_cast<size_t>(kNx) * kNy * kNz;

// Cortex 1300 between radius 12 and 20 around the axis, marrow 150 inside, soft tissue 40 outside, and a small
// block of bone (1300) in a corner of slices 5..15; noise of 40.
std::vector<int16_t> synthetic_ct() {
    std::vector<int16_t> v(kVoxels);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 40.0);
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j)
            for (int i = 0; i < kNx; ++i) {
                const double r = std::hypot(i - 31.5, j - 31.5);
                const bool block = i >= 2 && i <= 7 && j >= 2 && j <= 7 && k >= 5 && k <= 15;
                const double base = r < 12 ? 150 : r < 20 || block ? 1300 : 40;
                v[static_cast<size_t>(i + kNx * (j + kNy * k))] = static_cast<int16_t>(base + noise(rng));
            }
    return v;
}

bool write_file(const std::string& path, const void* data, size_t bytes) {
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    if (std::fclose(f) != 0 || !ok) return false;
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool read_file(const std::string& path, void* data, size_t bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = std::fread(data, 1, bytes, f) == bytes;
    std::fclose(f);
    return ok;
}

OMobj_id find(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD); }

// Voxels of the ROI volume in group 1.
bool group1_count(int64_t* count, xp_long* n) {
    char* data = nullptr;
    int type = DTYPE_BYTE;
    if (FLDget_node_data_n(find("roi"), 0, &type, &data, n, OM_GET_ARRAY_RD) != 1) return false;
    *count = 0;
    for (xp_long i = 0; i < *n; ++i) *count += data[i] & 1;
    ARRfree(data);
    return true;
}

// A volume field of the example's grid with one scalar component of the given type.
bool fill_volume(const char* name, int dtype, void* values) {
    OMobj_id f = find(name);
    int dims[3] = {kNx, kNy, kNz};
    float pts[6] = {0, 0, 0, kNx - 1.0f, kNy - 1.0f, kNz - 1.0f};
    return FLDset_dims(f, dims) == 1 && FLDset_points(f, pts, 2, OM_SET_ARRAY_COPY) == 1 &&
           FLDset_node_data_ncomp(f, 1) == 1 && FLDset_node_data_comp(f, 0, 1, "", "") == 1 &&
           FLDset_node_data(f, 0, static_cast<char*>(values), dtype, static_cast<xp_long>(kVoxels),
                            OM_SET_ARRAY_COPY) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <network file>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1], network = argv[2];
    std::filesystem::create_directories(out);
    const std::string raw = out + "/ct_bone_64x64x40_s16.raw";
    std::vector<int16_t> ct = synthetic_ct();
    if (!write_file(raw, ct.data(), ct.size() * sizeof(int16_t))) {
        std::fprintf(stderr, "cannot write %s\n", raw.c_str());
        return 1;
    }
    std::printf("wrote the CT volume %d x %d x %d: %s\n", kNx, kNy, kNz, raw.c_str());

    char* args[] = {argv[0], nullptr};
    if (!kz::studio::start(1, args)) return 1;
    struct Args {
        ~Args() { PCdelete_argv(); }
    } release_args;
    if (kz::studio::load_network_files({network}) != 1) return 1;
    std::vector<int16_t> loaded(kVoxels);
    std::vector<unsigned char> roi(kVoxels, 0);
    if (!read_file(raw, loaded.data(), loaded.size() * sizeof(int16_t)) ||
        !fill_volume("roi", DTYPE_BYTE, roi.data()) || !fill_volume("ct", DTYPE_SHORT, loaded.data())) {
        std::fprintf(stderr, "cannot load the CT volume into the network\n");
        return 1;
    }
    kz::kit::run_updates();
    kz::kit::set_yesno_handler([](const char* title, const char* text) {
        std::printf("%s: %s yes\n", title, text);
        return 1;
    });
    OMset_int_val(find("editor.reset_all"), 1);
    kz::kit::run_updates();

    xp_long n = 0;
    int64_t count = 0;
    if (!group1_count(&count, &n)) return 1;
    int undo = 0;
    OMget_int_val(find("editor.undo_count"), &undo);
    std::printf("ROI group 1 (CT 400..3000, holes filled): %lld of %lld voxels; undo levels %d\n",
                static_cast<long long>(count), static_cast<long long>(n), undo);
    if (count == 0) return 1;

    // The 3D editor: a pick in the cortex of the cylinder previews its body, which is then extracted.
    float pick[6] = {47, 31, 20, 0, 0, 0};
    if (OMset_array(find("editor3d.stock.pick_val"), OM_TYPE_FLOAT, pick, 6, OM_SET_ARRAY_COPY) != 1) return 1;
    OMset_int_val(find("editor3d.stock.pick_set"), 1);
    OMset_int_val(find("editor3d.preview"), 1);
    kz::kit::run_updates();
    OMset_int_val(find("editor3d.extract"), 1);
    kz::kit::run_updates();
    int64_t kept = 0;
    if (!group1_count(&kept, &n)) return 1;
    std::printf("3D ROI editor: the body picked at (47, 31, 20) extracted, %lld of %lld voxels of group 1 kept\n",
                static_cast<long long>(kept), static_cast<long long>(count));
    return kept > 0 && kept < count ? 0 : 1;
}
