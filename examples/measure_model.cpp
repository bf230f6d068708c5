// The volume and surface area of the open project's solid model: studio's network (examples/first_network.v with
// a second network file that opens a project) run in-process until idle; the model's solid cell set is handed to
// the measurement module as its model and its part (volume mode); the texts the module shows are printed, then
// the area and volume it measured.
//     build/release/measure_model examples/first_network.v build/sample/open_project.v
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "cmdline/installation_env.h"
#include "fld.h"
#include "studio.h"
#include "studio_values.h"
#include "driver_help.h"

namespace {

// A field "solids" holding the model's first cell set (its solids) over the model's nodes.
bool solids_of_model() {
    OMobj_id model = kz_example::at("model_reader.out");
    int nnodes = 0, size = 0, ncells = 0;
    float* coord = nullptr;
    int* conn = nullptr;
    OMobj_id cs;
    if (FLDget_nnodes(model, &nnodes) != 1 || FLDget_coord(model, &coord, &size, OM_GET_ARRAY_RD) != 1 ||
        FLDget_cell_set(model, 0, &cs) != 1 || FLDget_ncells(cs, &ncells) != 1 ||
        FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD) != 1) {
        if (coord) ARRfree(coord);
        if (conn) ARRfree(conn);
        return false;
    }
    std::vector<float> xyz(coord, coord + 3 * static_cast<size_t>(nnodes));
    std::vector<xp_long> cells(conn, conn + size);
    ARRfree(coord);
    ARRfree(conn);
    if (OMparse_buffer(OMroot_obj(), "Field solids;", 0) != 1) return false;
    OMobj_id f = kz_example::at("solids");
    OMobj_id out;
    return FLDset_nnodes(f, nnodes) == 1 && FLDset_nspace(f, 3) == 1 &&
           FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY) == 1 &&
           FLDset_ncell_sets(f, 0) == 1 && FLDadd_cell_set(f, "Tet") == 1 && FLDget_cell_set(f, 0, &out) == 1 &&
           FLDset_ncells(out, ncells) == 1 &&
           FLDset_node_connect_w(out, cells.data(), static_cast<xp_long>(cells.size()), OM_SET_ARRAY_COPY) == 1;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "measure_model", "measure_model NETWORK_FILE OPEN_PROJECT_NETWORK_FILE",
    R"(Prints the volume and surface area of the open project's solid model, as studio's measurement module gives
them.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(開いたプロジェクトのソリッドモデルの体積と表面積を、studio の計測モジュールが出すとおりに表示します。

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2}}, line); rc >= 0) return rc;
    char* args[] = {argv[0], nullptr};
    void* handle = kz::studio::start(1, args);
    if (!handle) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({line[0], line[1]}) != 1) return 1;
    kz::studio::run_loop(handle);
    if (!solids_of_model()) {
        std::fprintf(stderr, "measure_model: the open project has no solid model\n");
        return 1;
    }
    if (OMparse_buffer(OMroot_obj(), "measurement measure { in => <-.solids; ext_in => <-.solids; mode = 4; };", 0) !=
        1)
        return 1;
    kz::studio::run_loop(handle);
    // the texts the module shows (the area in two units), then what it measured in the model's units
    const int n = kz_example::get_int("measure.out_str.nnum");
    for (int i = 0; i < n; ++i) {
        char* s = nullptr;
        if (OMget_str_array_val(kz_example::at("measure.out_str.information"), i, &s, 0) == 1 && s)
            std::printf("measurement shows: %s\n", s);
        std::free(s);
    }
    double area = 0, volume = 0;
    if (kz_example::get_int("measure.stock.md7_stk") != 1 ||
        OMget_real_val(kz_example::at("measure.stock.md7_area"), &area) != 1 ||
        OMget_real_val(kz_example::at("measure.stock.md7_volume"), &volume) != 1)
        return 1;
    std::printf("measurement: the solid model's surface area %.4g mm2, volume %.4g mm3\n", area, volume);
    return 0;
}
