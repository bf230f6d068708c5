// The bone axes road: a synthetic proximal femur (shaft, neck and head) voxelised into ROI group 1 at 1 mm, its
// outer voxels as the surface in slot 0 of the network's mesh-block group; boneaxismesh fits the femoral axis from
// one pick on the shaft (method 3) and accepts it as axis type 3, the part the automatic femur load cases need.
// The accepted axes are stored in the saved project's surface-mesh file, and a second boneaxismesh copies them
// from there into a group of its own (method 4), printing each one.
//
//     bone_axes <project base path> <network file>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arr.h"
#include "cmdline/installation_env.h"
#include "fld.h"
#include "forms/KZforms_mesh.h"
#include "kit.h"
#include "studio.h"
#include "studio_values.h"
#include "vacs/KZvacs.h"
#include "driver_help.h"

namespace {

constexpr int kNx = 90, kNy = 60, kNz = 165;
// The femur in grid millimetres: shaft radius 12 along z from z = 5 to 105 at (70, 30), neck radius 10 from the
// shaft top along (-0.8, 0, 0.6) for 50, head radius 22 around (30, 30, 135).
bool bone(double x, double y, double z) {
    const double sx = x - 70, sy = y - 30, sz = z - 105;
    if (z >= 5 && z <= 105 && std::hypot(sx, sy) <= 12) return true;
    const double a = -0.8 * sx + 0.6 * sz, r2 = sx * sx + sy * sy + sz * sz - a * a;
    if (a > 0 && a < 50 && r2 < 100) return true;
    return std::hypot(x - 30, y - 30, z - 135) < 22;
}

OMobj_id find(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD); }
void set_int(const char* path, int v) {
    OMset_int_val(find(path), v);
    kz::kit::run_updates();
}

bool fill(std::vector<unsigned char>& bits, std::vector<float>& surface) {
    bits.assign(static_cast<size_t>(kNx) * kNy * kNz, 0);
    auto at = [&](int i, int j, int k) { return static_cast<size_t>(i) + static_cast<size_t>(j) * kNx + static_cast<size_t>(k) * kNx * kNy; };
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j)
            for (int i = 0; i < kNx; ++i)
                if (bone(i, j, k)) bits[at(i, j, k)] = 1;
    // the outer voxels: bone voxels with a face neighbour outside the bone
    for (int k = 1; k + 1 < kNz; ++k)
        for (int j = 1; j + 1 < kNy; ++j)
            for (int i = 1; i + 1 < kNx; ++i)
                if (bits[at(i, j, k)] && !(bits[at(i - 1, j, k)] && bits[at(i + 1, j, k)] && bits[at(i, j - 1, k)] &&
                                           bits[at(i, j + 1, k)] && bits[at(i, j, k - 1)] && bits[at(i, j, k + 1)]))
                    surface.insert(surface.end(), {float(i), float(j), float(k)});
    return !surface.empty();
}

bool put_volume(const std::vector<unsigned char>& bits) {
    OMobj_id f = find("roi");
    int dims[3] = {kNx, kNy, kNz};
    float corners[6] = {0, 0, 0, kNx - 1, kNy - 1, kNz - 1};
    std::vector<unsigned char> copy(bits);
    return FLDset_dims(f, dims) == 1 && FLDset_points(f, corners, 2, OM_SET_ARRAY_COPY) == 1 &&
           FLDset_node_data_ncomp(f, 1) == 1 && FLDset_node_data_comp(f, 0, 1, "", "") == 1 &&
           FLDset_node_data(f, 0, reinterpret_cast<char*>(copy.data()), DTYPE_BYTE, static_cast<xp_long>(copy.size()),
                            OM_SET_ARRAY_COPY) == 1;
}

// The surface points in slot 0, one triangle per three points (the fits use the points).
bool put_surface(std::vector<float>& xyz) {
    OMobj_id f = find("mb.fields[0]");
    const int n = static_cast<int>(xyz.size() / 3);
    std::vector<int> tri;
    for (int i = 0; i + 2 < n; i += 3) tri.insert(tri.end(), {i, i + 1, i + 2});
    OMobj_id cs;
    const int roigrp[7] = {1, 0, 0, 0, 0, 0, 0}, none[7] = {0, 0, 0, 0, 0, 0, 0};
    const double zero[7] = {0, 0, 0, 0, 0, 0, 0};
    return FLDset_nnodes(f, n) == 1 && FLDset_nspace(f, 3) == 1 &&
           FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY) == 1 &&
           FLDset_ncell_sets(f, 0) == 1 && FLDadd_cell_set(f, "Tri") == 1 && FLDget_cell_set(f, 0, &cs) == 1 &&
           FLDset_ncells(cs, static_cast<xp_long>(tri.size() / 3)) == 1 &&
           FLDset_node_connect(cs, tri.data(), static_cast<xp_long>(tri.size()), OM_SET_ARRAY_COPY) == 1 &&
           KZvacs_set_mblock_group(find("mb"), roigrp, none, none, zero, zero) == 1 &&
           KZvacs_set_mblock_info(find("mb"), 1, n, static_cast<int>(tri.size() / 3)) == 1;
}

void print_part(const char* what, OMobj_id group, int i) {
    int type = 0;
    double p[30], v[15], a[5], b[5];
    if (KZvacs_get_baxis_parts(group, i, &type, p, v, a, b) != 1) return;
    std::printf("%s part %d: shaft (%.1f, %.1f, %.1f) to (%.1f, %.1f, %.1f) mm", what, i, p[0], p[1], p[2], p[3], p[4],
                p[5]);
    if (type == 3)
        std::printf(", head centre (%.1f, %.1f, %.1f) mm, radius %.1f mm, neck direction (%.2f, %.2f, %.2f)", p[12], p[13],
                    p[14], p[21], v[6], v[7], v[8]);
    std::printf("\n");
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "bone_axes", "bone_axes PROJECT_BASE NETWORK_FILE",
    R"(The bone axes road on a synthetic proximal femur: boneaxismesh fits the femoral axis from one pick on the
shaft, the axes are stored in the saved project PROJECT_BASE and copied back from there, each one printed.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(合成した大腿骨近位部で骨軸を作ります: boneaxismesh が骨幹の一点から大腿骨軸を当てはめ、軸を保存した
プロジェクト PROJECT_BASE に書き、そこから読み戻して一つずつ表示します。

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2}}, line); rc >= 0) return rc;
    const std::string base = line[0];
    char* args[] = {argv[0], nullptr};
    if (!kz::studio::start(1, args)) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({line[1]}) != 1) return 1;
    std::vector<unsigned char> bits;
    std::vector<float> surface;
    if (!fill(bits, surface) || !put_volume(bits) || !put_surface(surface)) {
        std::fprintf(stderr, "bone_axes: cannot build the femur\n");
        return 1;
    }
    kz::kit::run_updates();

    // The femoral method, one pick on the shaft, then accept into part 0.
    OMset_int_val(find("femur_axes.stock.wk_axistype"), 3);
    float pick[3] = {75, 30, 65};
    OMset_array(find("femur_axes.pick_in"), OM_TYPE_FLOAT, pick, 3, OM_SET_ARRAY_COPY);
    kz::kit::run_updates();
    set_int("femur_axes.accept", 1);
    OMobj_id bax = find("bax");
    int calc[5] = {0, 0, 0, 0, 0};
    KZvacs_get_baxis_calc(bax, calc);
    if (calc[0] != 1) {
        std::fprintf(stderr, "bone_axes: the femoral axis was not accepted\n");
        return 1;
    }
    print_part("femoral axis accepted:", bax, 0);

    // The project keeps the axes in its surface-mesh file.
    PRJform_mesh mesh{};
    const std::string mesh_file = base + ".mesh";
    int ok = KZforms_read_mesh(mesh_file.c_str(), &mesh) == 1;
    if (ok) {
        std::memcpy(mesh.axis_calc, calc, sizeof calc);
        for (int i = 0; i < 5; ++i) {
            KaxisPart& a = mesh.axis[i];
            KZvacs_get_baxis_parts(bax, i, &a.axistype, a.point, a.vector, a.alpha, a.beta);
        }
        ok = KZforms_write_mesh(mesh_file.c_str(), &mesh) == 1;
    }
    KZforms_free_mesh(&mesh);
    if (!ok) {
        std::fprintf(stderr, "bone_axes: cannot store the axes in %s\n", mesh_file.c_str());
        return 1;
    }

    // Method 4: the saved project's axes copied into the second group.
    OMset_int_val(find("project_axes.stock.wk_axistype"), 4);
    OMset_str_val(find("project_axes.md5_prjname"), (base + ".sys").c_str());
    set_int("project_axes.md5_copy", 1);
    int fcnt = 0, scnt = 0, on = 0;
    OMget_int_val(find("project_axes.md5_fcnt"), &fcnt);
    OMget_int_val(find("project_axes.md5_scnt"), &scnt);
    OMget_int_val(find("project_axes.md5_on"), &on);
    std::printf("bone axes copied from %s.mesh: %d defined in the file, %d taken%s\n", base.c_str(), fcnt, scnt,
                on ? "" : " (the copy did not read the file)");
    OMobj_id copied = find("copied");
    KZvacs_get_baxis_calc(copied, calc);
    for (int i = 0; i < 5; ++i)
        if (calc[i]) print_part("copied:", copied, i);
    return scnt >= 1 ? 0 : 1;
}
