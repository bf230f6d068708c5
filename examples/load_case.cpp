// The load road on the synthetic model: its shell surface (the face x = 0 of the bone bar of the sample project,
// 5 × 11 nodes 2 mm apart, each square split into two triangles) goes into the network file's node selection,
// and a rectangle drawn in the view boxes a patch of its nodes into the selection field; the load-case editor makes
// the patch load case 0 and spreads a total load of 100 kgf over its nodes by node area; the direction editor gives
// the case its direction by XYZ components (into the bone, +x) and accepts it.
//
//     load_case <network file>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "arr.h"
#include "cmdline/installation_env.h"
#include "err.h"
#include "fld.h"
#include "kit.h"
#include "studio.h"
#include "studio_values.h"
#include "vacs/KZvacs.h"
#include "driver_help.h"
#include "sample_road.h"

namespace {

constexpr int kNy = 5, kNz = 11;
constexpr float kCell = 2.0f;

OMobj_id find(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD); }

// The face x = 0: node j + kNy·k at (0, 2j, 2k), one byte mark per node.
bool fill_shell(OMobj_id f) {
    std::vector<float> xyz;
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j) xyz.insert(xyz.end(), {0.0f, j * kCell, k * kCell});
    std::vector<int> tri;
    for (int k = 0; k + 1 < kNz; ++k)
        for (int j = 0; j + 1 < kNy; ++j) {
            const int a = j + kNy * k, b = a + 1, c = a + kNy, d = c + 1;
            tri.insert(tri.end(), {a, c, d, a, b, d});
        }
    return sample_road::fill_marked_triangles(f, std::move(xyz), std::move(tri));
}

bool set_floats(const char* path, std::vector<float> v) {
    return OMset_array(find(path), OM_TYPE_FLOAT, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY) == 1;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "load_case", "load_case NETWORK_FILE",
    R"(The load road on the synthetic model: a patch of its shell nodes boxed in the view becomes load case 0 with
100 kgf spread by node area and a direction by XYZ components.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(合成モデルで荷重を設定します: ビューで囲んだシェル節点の一部を荷重ケース 0 とし、100 kgf を節点面積で
分配し、XYZ 成分で方向を与えます。

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 1, 1}}, line); rc >= 0) return rc;
    char* args[] = {argv[0], nullptr};
    if (!kz::studio::start(1, args)) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({line[0]}) != 1) return 1;
    if (!fill_shell(find("shell"))) {
        std::fprintf(stderr, "load_case: cannot build the shell surface\n");
        return 1;
    }
    kz::kit::run_updates();

    // Box the nodes with 2 < y < 6 and 6 < z < 12 (view coordinates) and append them.
    if (!set_floats("select.roi_min", {1.0f, 5.0f}) || !set_floats("select.roi_max", {7.0f, 13.0f})) return 1;
    OMset_int_val(find("select.roi_append"), 1);
    kz::kit::run_updates();
    OMobj_id out = find("select.out");
    int n = 0;
    FLDget_nnodes(out, &n);
    std::printf("node selection: %d shell nodes boxed", n);
    char* data = nullptr;
    int dtype = DTYPE_INT, size = 0;
    if (n > 0 && FLDget_node_data(out, 0, &dtype, &data, &size, OM_GET_ARRAY_RD) == 1 && data) {
        std::printf(":");
        for (int i = 0; i < size; ++i) std::printf(" %d", reinterpret_cast<int*>(data)[i]);
        ARRfree(data);
    }
    std::printf("\n");
    if (n < 1) return 1;

    // Load case 0: shares by node area, total 100 kgf (as the sample's analysis has on its top face).
    OMset_int_val(find("area.usedArea"), 1);
    kz::kit::run_updates();
    OMset_real_val(find("area.mag_val"), 100.0);
    kz::kit::run_updates();
    OMobj_id force = find("force");
    int type = 0, flags[3], nnodes = 0, subnum = 0, inf_id = 0, accept = 0;
    double units[3], matrix[16], rotate[3], displace = 0, sums[3] = {0, 0, 0};
    if (KZvacs_get_force_param(force, 0, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace, sums) != 1 ||
        KZvacs_get_force_inform(force, 0, &inf_id, &accept) != 1 || nnodes < 1)
        return 1;
    double* para = nullptr;
    if (KZvacs_getp_force_para(force, 0, &para) != 1) return 1;
    double lo = para[0], hi = para[0], total = 0;
    for (int i = 0; i < nnodes; ++i) {
        lo = std::min(lo, para[i]);
        hi = std::max(hi, para[i]);
        total += para[i];
    }
    KZvacs_free_array(para);
    std::printf("load case 0 (on the panels only: the project's analysis keeps its own load): %d nodes, node area "
                "%.1f mm2, total load %.1f kgf spread by area (%.2f to %.2f kgf per node, sum %.1f kgf)\n",
                nnodes, sums[1], sums[0], lo, hi, total);

    // Direction +x by components, then accept.
    OMset_real_val(find("direction.fx_val"), 2.0);
    OMset_real_val(find("direction.fz_val"), 0.0);
    OMset_int_val(find("direction.fxyz_set"), 1);
    kz::kit::run_updates();
    OMset_int_val(find("direction.accept"), 1);
    kz::kit::run_updates();
    if (KZvacs_get_force_direction(force, 0, units, matrix) != 1 || KZvacs_get_force_inform(force, 0, &inf_id, &accept) != 1)
        return 1;
    std::printf("load case 0: direction (%g, %g, %g), %s\n", units[0], units[1], units[2],
                inf_id == 7 && accept == 1 ? "accepted" : "NOT accepted");
    return inf_id == 7 && accept == 1 ? 0 : 1;
}
