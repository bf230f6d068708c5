// The main road of ROI marking as far as the slice editor carries it: writes a synthetic CT volume (a bone-like
// cylinder with a marrow cavity, in soft tissue, with noise) as a raw file, starts studio's object manager
// without a display, loads the network file with the editor, reads the CT volume into it, thresholds it into
// ROI group 1 with the whole-volume copy (hole filling on; its confirmation answered yes) and prints the
// group's voxel count. Then the 3D ROI editor picks the larger body of group 1 (the cylinder; a small block of
// bone lies apart from it in a corner), extracts it (its confirmation answered yes) and prints the voxel count
// kept.
//
//     roi_threshold <output folder> <network file>
//
// On a project of the user's (a project dicom_project made, with its CT volume of any size), the same network
// thresholds the project's own CT volume into ROI group 1 (the threshold range in the network file's roiinfo
// all_thval, the first pair for group 1; hole filling on) and write_roi writes the project's ROI file on the CT
// volume's grid; the system file's flags are refreshed. Prints the group's voxel count.
//
//     roi_threshold --project <project path, with or without .sys> <network file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cmdline/installation_env.h"
#include "err.h"
#include "fld.h"
#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "kit.h"
#include "studio.h"
#include "studio_values.h"
#include "vacs/KZvacs.h"
#include "driver_help.h"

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

// A volume field of a grid (the example's unless given) with one scalar component of the given type.
bool fill_volume(const char* name, int dtype, void* values, const int* grid = nullptr) {
    OMobj_id f = find(name);
    int dims[3] = {kNx, kNy, kNz};
    if (grid) std::copy(grid, grid + 3, dims);
    float pts[6] = {0, 0, 0, dims[0] - 1.0f, dims[1] - 1.0f, dims[2] - 1.0f};
    const xp_long n = static_cast<xp_long>(dims[0]) * dims[1] * dims[2];
    return FLDset_dims(f, dims) == 1 && FLDset_points(f, pts, 2, OM_SET_ARRAY_COPY) == 1 &&
           FLDset_node_data_ncomp(f, 1) == 1 && FLDset_node_data_comp(f, 0, 1, "", "") == 1 &&
           FLDset_node_data(f, 0, static_cast<char*>(values), dtype, n, OM_SET_ARRAY_COPY) == 1;
}

// The slice editor's whole-volume copy of the volumes loaded into the network (its confirmation answered yes):
// group 1 by the threshold range of the ROI information, holes filled; the voxel count of group 1 after it.
bool threshold_group1(int64_t* count, xp_long* n) {
    kz::kit::run_updates();
    kz::kit::set_yesno_handler([](const char* title, const char* text) {
        std::printf("%s: %s yes\n", title, text);
        return 1;
    });
    OMset_int_val(find("editor.reset_all"), 1);
    kz::kit::run_updates();
    return group1_count(count, n);
}

int refuse(const std::string& what) {
    std::fprintf(stderr, "roi_threshold: %s\n", what.c_str());
    return 1;
}

// The project's CT volume thresholded into ROI group 1 by the network's slice editor and written as the
// project's ROI file by write_roi.
int threshold_project(char* program, std::string project, const std::string& network) {
    project = kz::project_base(project);
    PRJform_ctm ctm{};
    if (KZforms_read_ctm((project + ".ctm").c_str(), &ctm) != 1)
        return refuse("cannot read the project's CT volume " + project + ".ctm");
    const int dims[3] = {ctm.dims[0], ctm.dims[1], ctm.dims[2]};
    const size_t voxels = static_cast<size_t>(dims[0]) * dims[1] * dims[2];
    std::vector<int16_t> ct(ctm.volume, ctm.volume + voxels);
    const std::vector<double> dk(ctm.dk, ctm.dk + dims[2]);
    const double origin[3] = {ctm.origin[0], ctm.origin[1], dk.empty() ? 0.0 : dk[0]};
    const double dij[2] = {ctm.dij[0], ctm.dij[1]};
    KZforms_free_ctm(&ctm);
    std::printf("the project's CT volume %s.ctm: %d x %d x %d voxels of %g x %g mm\n", project.c_str(), dims[0], dims[1],
                dims[2], dij[0], dij[1]);

    char* args[] = {program, nullptr};
    if (!kz::studio::start(1, args)) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({network}) != 1 ||
        kz::kit::load_v_text("write_roi roi_writer { in => <-.roi; roi_in => <-.roiinfo; };", "roi_threshold") != 1)
        return refuse("the network does not load");
    // the ROI volume on the CT volume's grid, the whole of it in the editor's reach
    std::vector<unsigned char> roi(voxels, 0);
    const OMobj_id info = OMfind_str_subobj(OMroot_obj(), "roiinfo", OM_OBJ_RW);
    const int all_i[2] = {0, dims[0] - 1}, all_j[2] = {0, dims[1] - 1}, all_k[2] = {0, dims[2] - 1};
    if (!fill_volume("roi", DTYPE_BYTE, roi.data(), dims) || !fill_volume("ct", DTYPE_SHORT, ct.data(), dims) ||
        KZvacs_set_roinf_dims(info, dims) != 1 || KZvacs_set_roinf_dijk(info, dims, dij, dk.data()) != 1 ||
        KZvacs_set_roinf_origin(info, origin) != 1 || KZvacs_set_roinf_range(info, all_i, all_j, all_k) != 1)
        return refuse("cannot load the project's CT volume into the network");
    xp_long n = 0;
    int64_t count = 0;
    if (!threshold_group1(&count, &n)) return 1;
    std::printf("ROI group 1 (the network's threshold range, holes filled): %lld of %lld voxels\n",
                static_cast<long long>(count), static_cast<long long>(n));
    if (count == 0) return refuse("no voxel of the CT volume lies in the threshold range: change all_thval in " + network);
    OMset_str_val(OMfind_str_subobj(OMroot_obj(), "roi_writer.filename", OM_OBJ_RW), (project + SYSTEM_NM).c_str());
    OMset_int_val(OMfind_str_subobj(OMroot_obj(), "roi_writer.go_write", OM_OBJ_RW), 1);
    kz::kit::run_updates();
    int end = 0;
    OMget_int_val(find("roi_writer.end"), &end);
    PRJform_sys sys{};
    if (end != 1 || KZforms_refresh_system(project.c_str(), &sys) != 1)
        return refuse("cannot write the project's ROI file " + project + ".roi");
    std::printf("write_roi: the project's ROI file %s.roi, its system file refreshed\n", project.c_str());
    return 0;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "roi_threshold", "roi_threshold OUTPUT_FOLDER NETWORK_FILE | roi_threshold --project PROJECT NETWORK_FILE",
    R"(ROI marking by the slice editor: thresholds a synthetic CT volume written into OUTPUT_FOLDER into ROI group 1
(holes filled) and keeps its larger body with the 3D ROI editor, printing the voxel counts.
  --project PROJECT NETWORK_FILE   thresholds the project's own CT volume into ROI group 1 and saves its ROI

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(スライスエディタで ROI を付けます: OUTPUT_FOLDER に書いた合成 CT ボリュームを ROI グループ 1 にしきい値処理し
（穴埋めあり）、3D ROI エディタで大きいほうの塊を残し、ボクセル数を表示します。
  --project PROJECT NETWORK_FILE   プロジェクト自身の CT ボリュームを ROI グループ 1 にし、その ROI を保存する

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2}, {"--project", 2, 2}}, line); rc >= 0)
        return rc;
    if (line.mode) return threshold_project(argv[0], line[0], line[1]);
    const std::string out = line[0], network = line[1];
    std::filesystem::create_directories(out);
    const std::string raw = out + "/ct_bone_64x64x40_s16.raw";
    std::vector<int16_t> ct = synthetic_ct();
    if (!write_file(raw, ct.data(), ct.size() * sizeof(int16_t))) {
        std::fprintf(stderr, "roi_threshold: cannot write %s\n", raw.c_str());
        return 1;
    }
    std::printf("wrote the CT volume %d x %d x %d: %s\n", kNx, kNy, kNz, raw.c_str());

    char* args[] = {argv[0], nullptr};
    if (!kz::studio::start(1, args)) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({network}) != 1) return 1;
    std::vector<int16_t> loaded(kVoxels);
    std::vector<unsigned char> roi(kVoxels, 0);
    if (!read_file(raw, loaded.data(), loaded.size() * sizeof(int16_t)) ||
        !fill_volume("roi", DTYPE_BYTE, roi.data()) || !fill_volume("ct", DTYPE_SHORT, loaded.data())) {
        std::fprintf(stderr, "roi_threshold: cannot load the CT volume into the network\n");
        return 1;
    }

    xp_long n = 0;
    int64_t count = 0;
    if (!threshold_group1(&count, &n)) return 1;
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
