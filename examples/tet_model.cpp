// The sample's bone meshed into tetrahedra and carried on to the solver deck: a working project made from the
// sample project (vx_tmp in <sample>/tet_work) with the ROI surface that surf_mesh meshed at 0.5 mm as its part,
// the mesher job written for the programs of <program folder> (FloatTetwild_bin.exe and zonecarve.exe), then
// studio's mesher run KZexternal_ftetwild on the object manager, whose conversion writes the mesher-model block of
// the working geometry file. Every kind of the new mesh becomes bone 1 and the analysis model is built from it;
// then the loads on its top and bottom nodes, the properties from the CT volume (write_prop), the analysis input
// with the minimum-density rule and the deck (write_solin) over the new mesh, and, when the program folder also
// holds the solver's programs (fea_core.exe, fea_core2.exe), studio's solver run on that deck (external_solver),
// which leaves the results vx_tmp.Bdsp and vx_tmp.Bstr. Prints what each step gave.
//
//     tet_model <sample folder> <program folder>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cmdline/installation_env.h"
#include "ev.h"
#include "forms/KZforms_exbin.h"
#include "futil/KZbinio.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "ixforms/KZixforms_mesher.h"
#include "misc/KZcount.h"
#include "sample_road.h"
#include "driver_help.h"

namespace fs = std::filesystem;
using sample_road::at;
using sample_road::fail;

namespace {

int geti(const std::string& path) {
    int v = 0;
    OMget_int_val(at(path), &v);
    return v;
}

std::string gets(const std::string& path) {
    char* s = nullptr;
    std::string out;
    if (OMget_str_val(at(path), &s, 0) == 1 && s) out = s;
    std::free(s);
    return out;
}

// The working project: the sample project's files under the working base name, the ROI surface as part 00 and
// the mesher job of the project's settings for the programs of bindir.
bool working_project(const std::string& sample, const std::string& work, const std::string& bindir) {
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) return false;
    for (const char* ext : {".sys", ".set", ".ctm", ".roi", ".mesh", ".prop", ".forc", ".cond", ".geom"})
        if (!fs::copy_file(sample + "/femur_bar" + ext, work + "/vx_tmp" + ext, ec)) return false;
    if (!fs::copy_file(sample + "/mesh_work/vx_tmp00.stl", work + "/vx_tmp00.stl", ec)) return false;
    static PRJform_set set;
    if (KZforms_read_set((work + "/vx_tmp.set").c_str(), &set) != 1) return false;
    const int total_no[1] = {0};
    return KZixforms_write_ftetwild_input(bindir.c_str(), work.c_str(), set.ftw_parts, set.ftw_global_idealsize,
                                          set.ftw_global_tolerance, set.ftw_simplify, set.ftw_idealsize,
                                          set.ftw_tolerance, set.ftw_stop_energy, set.ftw_max_iter, set.so_corenum,
                                          0, 1, total_no) == 1;
}

// studio's mesher run on the working project: started by its trigger, its watcher ticking every 10 s of the
// loop's clock, which moves on while the job runs in real time. The end text, or "" when it never ended.
std::string mesher_run(const std::string& work) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("KmenuStatus menuStatus;\n"
                             "KZexternal_ftetwild ftet { execute => <-.menuStatus.mesher; menuStatus => <-.menuStatus;"
                             " mesher_type = 2; edition = 3; };\n") != 1)
        return "";
    OMset_str_val(at("menuStatus.temp_dir"), work.c_str());
    OMset_str_val(at("menuStatus.prjname"), (work + "/vx_tmp.sys").c_str());
    kz::kit::run_until_idle();
    kz::kit::use_virtual_clock(true);
    OMset_int_val(at("menuStatus.mesher"), 1);
    kz::kit::run_until_idle();
    for (int i = 0; i < 6000 && geti("ftet.internal") != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kz::kit::advance_clock(10000);
    }
    kz::kit::use_virtual_clock(false);
    return geti("ftet.internal") == 0 ? gets("menuStatus.wait_mess") : "";
}

double mesh_volume(const std::vector<float>& xyz, const std::vector<int>& tets) {
    double v = 0;
    for (size_t t = 0; t + 3 < tets.size(); t += 4) {
        const float* p[4];
        for (int k = 0; k < 4; ++k) p[k] = &xyz[3 * static_cast<size_t>(tets[t + k])];
        double u[3], w[3], x[3];
        for (int c = 0; c < 3; ++c) u[c] = p[1][c] - p[0][c], w[c] = p[2][c] - p[0][c], x[c] = p[3][c] - p[0][c];
        v += std::fabs(u[0] * (w[1] * x[2] - w[2] * x[1]) - u[1] * (w[0] * x[2] - w[2] * x[0]) +
                       u[2] * (w[0] * x[1] - w[1] * x[0])) / 6;
    }
    return v;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "tet_model", "tet_model SAMPLE_FOLDER PROGRAM_FOLDER",
    R"(The sample's bone meshed into tetrahedra by the mesher job of PROGRAM_FOLDER and carried on to the solver deck
(and the solver's results when PROGRAM_FOLDER holds the solver), in SAMPLE_FOLDER/tet_work.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(サンプルの骨を PROGRAM_FOLDER のメッシャージョブで四面体メッシュにし、ソルバーデックまで（PROGRAM_FOLDER に
ソルバーがあれば結果まで）SAMPLE_FOLDER/tet_work で作ります。

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2}}, line); rc >= 0) return rc;
    const std::string sample = fs::absolute(line[0]).string(), bindir = fs::absolute(line[1]).string();
    const std::string work = sample + "/tet_work", base = work + "/vx_tmp";
    if (!working_project(sample, work, bindir)) return fail("the working project and its mesher job");
    std::printf("mesher job: %s/inputs.json and ftet.bat for %s/FloatTetwild_bin.exe and zonecarve.exe\n",
                work.c_str(), bindir.c_str());

    // 1. the mesher run and its conversion into the mesher-model block
    const std::string end = mesher_run(work);
    std::printf("KZexternal_ftetwild: %s\n", end.empty() ? "did not end" : end.c_str());
    if (!sample_road::finished_well(end)) return fail("the mesher run");

    // 2. every kind of the mesh is bone 1; the analysis model is built from the mesher's model
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("Field before; KgeomBeforeForm geom; KbaxisForm axes; Field model; "
                             "KgeomAfterForm after;\n") != 1)
        return fail("the model's groups");
    if (KZfiles_read_geom_before((base + GEOM_NM).c_str(), at("before"), at("geom")) != 1)
        return fail("KZfiles_read_geom_before");
    const int nkind = geti("geom.nkind");
    std::vector<int> bone1(static_cast<size_t>(nkind), 1);  // the property group of each kind: bone group 1
    OMset_array(at("geom.kind2prop"), OM_TYPE_INT, bone1.data(), nkind, OM_SET_ARRAY_COPY);
    std::vector<float> xyz;
    std::vector<int> tets;
    if (!sample_road::field_mesh(at("before"), xyz, tets)) return fail("the mesher's model");
    const double vmesh = mesh_volume(xyz, tets), vroi = sample_road::roi_volume(base + ".roi", 0);
    std::printf("tetrahedral mesh: %d nodes, %d tetrahedra, %d surface triangles, %s; volume %.1f mm3 against "
                "the ROI's %.1f mm3 (%.1f%%)\n",
                geti("geom.nnodes"), geti("geom.nsolid"), geti("geom.nshell"), counted(nkind, "kind", "kinds").c_str(),
                vmesh, vroi,
                vroi > 0 ? 100.0 * vmesh / vroi : 0.0);
    if (KZfiles_rewrite_geom(2, (base + GEOM_NM).c_str(), at("geom"), at("axes")) != 1)
        return fail("KZfiles_rewrite_geom");
    KgeomAfterInfo info;
    if (KZfiles_read_geom_after((base + GEOM_NM).c_str(), 2, at("model"), at("after"), info) != 1 ||
        !sample_road::field_mesh(at("model"), xyz, tets))
        return fail("KZfiles_read_geom_after");
    std::printf("analysis model: %d nodes, %d solids, %d shells in bone group 1 (the surface triangles only bound the "
                "mesh: they are no shells of the analysis)\n",
                info[8], info[10], info[9]);

    // 3. loads on the new nodes: the top face pressed, the bottom face fixed
    float zlo = xyz[2], zhi = xyz[2];
    for (size_t i = 2; i < xyz.size(); i += 3) zlo = std::min(zlo, xyz[i]), zhi = std::max(zhi, xyz[i]);
    std::vector<int32_t> top, bottom;
    for (size_t i = 0; 3 * i + 2 < xyz.size(); ++i) {
        if (xyz[3 * i + 2] >= zhi - 1e-3f) top.push_back(static_cast<int32_t>(i));
        if (xyz[3 * i + 2] <= zlo + 1e-3f) bottom.push_back(static_cast<int32_t>(i));
    }
    // the load on the nodes of the flat top face by their areas on it (a top node on no triangle of it has none)
    std::vector<double> all_area, area;
    if (!sample_road::face_node_areas(xyz, tets, top, top, all_area)) return fail("the top face's node areas");
    std::vector<int32_t> loaded;
    for (size_t i = 0; i < top.size(); ++i)
        if (all_area[i] > 0) loaded.push_back(top[i]), area.push_back(all_area[i]);
    if (loaded.empty() || !sample_road::write_loads(base + ".forc", base + ".cond", loaded, area, bottom))
        return fail("the loads");
    double face = 0, amin = area[0], amax = amin;
    for (double a : area) face += a, amin = std::min(amin, a), amax = std::max(amax, a);
    std::printf("loads: 100 kgf along -z on the %zu nodes of the flat top face (z = %.2f mm, %.1f mm2), spread by node "
                "area (%.3g to %.3g kgf a node); the %zu bottom nodes fixed\n",
                loaded.size(), zhi, face, 100 * amin / face, 100 * amax / face, bottom.size());

    // 4. properties from the CT volume, the analysis input with the minimum-density rule, the deck
    if (sample_road::prop_from_ct(base) != 0) return 1;
    const std::string binp = work + "/solver_run/" KZ_EXBIN_NAME;
    std::error_code ec;
    fs::create_directories(work + "/solver_run", ec);
    if (KZforms_rewrite_exbinproj(base.c_str(), binp.c_str()) != 1) return fail("writing " KZ_EXBIN_NAME);
    PRJform_exbin x;
    static PRJform_set after;
    if (KZforms_read_exbin(binp.c_str(), &x) != 1 || KZforms_read_set((base + ".set").c_str(), &after) != 1)
        return fail("reading " KZ_EXBIN_NAME " back");
    if (after.limden_exe)
        std::printf("minimum-density rule: %d solids raised to at least %.4g mg/cm3\n", after.limden_nso[0],
                    after.limden_val1[0] * sample_road::kMgCm3PerKgMm3);
    else
        std::printf("minimum-density rule: no solid below %g of the highest density, none raised\n", after.limden_mult);
    std::printf("%s: %lld bytes: %d nodes, %d solids\n", binp.c_str(), static_cast<long long>(kz::file_size64(binp)),
                x.nnodes, x.nsolid);
    KZforms_free_exbin(&x);
    if (sample_road::write_deck(base, work) != 0) return 1;

    // 5. the analysis, when the program folder holds the solver: studio's solver run on the deck
    if (fs::exists(bindir + "/fea_core2.exe") && fs::exists(bindir + "/fea_core.exe")) {
        if (sample_road::solve(work, bindir) != 0) return 1;
    } else {
        std::printf("analysis: no fea_core.exe / fea_core2.exe in %s, the meshed bone is not analysed\n", bindir.c_str());
    }
    PRJform_sys sys{};
    if (KZforms_refresh_system(base.c_str(), &sys) != 1) return fail("system file refresh");
    return 0;
}
