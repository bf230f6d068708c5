// The result probe on a loaded step: studio's network (examples/first_network.v, a second file that opens a
// project, and examples/probe_step.v with two result probes) run in-process until idle; then the first node of the
// first solid and that solid are picked, the network runs again, and both probes' texts are printed.
//     build/release/probe_text examples/first_network.v build/sample/open_project.v examples/probe_step.v
#include <algorithm>
#include <cstdint>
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

void set_ints(const std::string& path, std::vector<int> v) {
    OMset_array(kz_example::at(path.c_str()), OM_TYPE_INT, v.data(), static_cast<xp_long>(v.size()),
                OM_SET_ARRAY_COPY);
}

// The corner nodes of the tetrahedra of the result field's first tetrahedron set (empty when it has none).
std::vector<int> solids(OMobj_id field) {
    int nsets = 0;
    FLDget_ncell_sets(field, &nsets);
    for (int k = 0; k < nsets; ++k) {
        OMobj_id cs;
        int dim = 0, n = 0, nn = 0;
        if (FLDget_cell_set(field, k, &cs) != 1 || FLDget_cell_ndim(cs, &dim) != 1 || FLDget_ncells(cs, &n) != 1 ||
            FLDget_cell_set_nnodes(cs, &nn) != 1 || dim != 3 || nn != 4 || n < 1)
            continue;
        int* conn = nullptr;
        xp_long size = 0;
        if (FLDget_node_connect_n(cs, &conn, &size, OM_GET_ARRAY_RD) != 1 || !conn) continue;
        std::vector<int> out(conn, conn + 4 * static_cast<int64_t>(n));
        ARRfree(conn);
        return out;
    }
    return {};
}

void print_text(const char* probe) {
    const std::string base = std::string(probe) + ".out_info.";
    const int n = kz_example::get_int((base + "nnum").c_str());
    for (int i = 0; i < n; ++i) {
        char* s = nullptr;
        OMget_str_array_val(kz_example::at((base + "information").c_str()), i, &s, 0);
        std::printf("%s: %s\n", probe, s ? s : "");
        std::free(s);
    }
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "probe_text", "probe_text NETWORK_FILE OPEN_PROJECT_NETWORK_FILE PROBE_NETWORK_FILE [GEOMETRY_CSV]",
    R"(Picks the first node of the first solid and that solid on a loaded step and prints both result probes' texts.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(読み込んだステップで最初のソリッドの最初の節点とそのソリッドを選び、二つの結果プローブのテキストを表示します。

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 3, 4}}, line); rc >= 0) return rc;
    char* args[] = {argv[0], nullptr};
    void* handle = kz::studio::start(1, args);
    if (!handle) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({line[0], line[1], line[2]}) != 1) return 1;
    OMmain_loop(handle);  // headless: returns once the network is idle
    const std::vector<int> all = solids(kz_example::at("step_loader.out"));
    const std::vector<int> solid(all.begin(), all.begin() + std::min<size_t>(4, all.size()));
    if (solid.empty()) {
        std::fprintf(stderr, "probe_text: the loaded step has no solid\n");
        return 1;
    }
    for (const char* pick : {"node_pick", "solid_pick"}) {
        const std::string p = pick;
        const bool node = p == "node_pick";
        OMset_int_val(kz_example::at((p + ".ngroup").c_str()), 1);
        OMset_int_val(kz_example::at((p + (node ? ".nnodes" : ".nsolid")).c_str()), 1);
        set_ints(p + (node ? ".nd_numbs" : ".so_numbs"), {node ? solid[0] : 0});
        set_ints(p + (node ? ".nd_group" : ".so_group"), {0});
        if (!node) set_ints(p + ".so_lists", solid);
        OMset_int_val(kz_example::at((p + ".accept").c_str()), 1);
    }
    // every solid for the process calculator
    const int nsolid = static_cast<int>(all.size() / 4);
    std::vector<int> numbs(static_cast<size_t>(nsolid));
    for (int i = 0; i < nsolid; ++i) numbs[i] = i;
    OMset_int_val(kz_example::at("all_solids.nsolid"), nsolid);
    set_ints("all_solids.so_numbs", numbs);
    set_ints("all_solids.so_group", std::vector<int>(numbs.size(), 0));
    set_ints("all_solids.so_lists", all);
    OMset_int_val(kz_example::at("all_solids.accept"), 1);
    // the sample project has no contact group: the first solid's face (0 1 2) stands for one, in the network's
    // model only (the project's files are not touched)
    set_ints("model_reader.out2.ntouchs", {0, 1, 0});
    set_ints("model_reader.out2.touchgrp[0].ntouch", {1, 1});
    set_ints("model_reader.out2.touchgrp[0].touchmlist", {solid[0], solid[1], solid[2]});
    set_ints("model_reader.out2.touchgrp[0].touchslist", {solid[0], solid[1], solid[2]});
    OMset_int_val(kz_example::at("process.execute"), 1);
    // the geometry probe: the first four solids in two groups, the grouped file written
    const int ngeom = std::min(4, nsolid);
    if (line.size() > 3 && ngeom > 0) {
        OMset_int_val(kz_example::at("geom_pick.nsolid"), ngeom);
        OMset_int_val(kz_example::at("geom_pick.ngroup"), 2);
        set_ints("geom_pick.so_numbs", std::vector<int>(numbs.begin(), numbs.begin() + ngeom));
        std::vector<int> groups(static_cast<size_t>(ngeom));
        for (int i = 0; i < ngeom; ++i) groups[i] = i < ngeom / 2 ? 0 : 1;
        set_ints("geom_pick.so_group", groups);
        set_ints("geom_pick.so_lists", std::vector<int>(all.begin(), all.begin() + 4 * ngeom));
        OMset_int_val(kz_example::at("geom_pick.accept"), 1);
        OMset_str_val(kz_example::at("geometry.filename"), line[3].c_str());
        OMmain_loop(handle);
        OMset_int_val(kz_example::at("geometry.overwrite"), 1);
    }
    kz::studio::run_loop(handle);
    std::printf("result probe on stored step %d (calculation step %d)\n", kz_example::get_int("step_loader.step"),
                kz_example::get_int("step_loader.out_e3.now_step"));
    print_text("node_probe");
    print_text("solid_probe");
    if (line.size() > 3) {
        // the probe's file check counts the file's lines, which its text calls columns
        const std::string state = kz_example::get_str("geometry.out_info.fstat");
        std::printf("geometry probe: %s written; its file check reads \"%s\": ", line[3].c_str(), state.c_str());
        int lines = 0;
        if (std::sscanf(state.c_str(), "Exist(%d", &lines) == 1)
            std::printf("the file exists and holds %d lines (a header line and one line per group)\n", lines);
        else
            std::printf("the file was not found after writing\n");
    }
    const int lines = kz_example::get_int("process.out_str.nnum");
    std::printf("process calculator over %d solids (contact pressure and area): %d faces\n", nsolid,
                kz_example::get_int("process.out_param.ncells"));
    for (int i = 0; i < lines; ++i) {
        char* s = nullptr;
        OMget_str_array_val(kz_example::at("process.out_str.information"), i, &s, 0);
        std::printf("process: %s\n", s ? s : "");
        std::free(s);
    }
    return kz_example::get_int("node_probe.out_info.nnum") == 22 && kz_example::get_int("solid_probe.out_info.nnum") == 19
               ? 0
               : 1;
}
