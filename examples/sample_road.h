// The steps of the main road that the sample project example and the meshed-model example share: the loads, the
// properties from the CT volume by studio's write_prop, and the solver deck by studio's write_solin, each on the
// object manager in-process.
#pragma once

#include <errno.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "arr.h"
#include "err.h"
#include "calc/KZcalc_geom.h"
#include "files/KZfiles.h"
#include "fld.h"
#include "forms/KZforms.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_roi.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"
#include "vacs/KZvacs.h"

namespace sample_road {

inline OMobj_id at(const std::string& path) { return OMfind_str_subobj(OMroot_obj(), path.c_str(), OM_OBJ_RD); }

// The property files hold densities in kg/mm3; the main job prints them in mg/cm3, as the phantom calibration
// gives them.
constexpr double kMgCm3PerKgMm3 = 1e9;

// Said under the name the program was started by (the driver's own), as every error line of a driver begins.
inline int fail(const char* what) {
    std::fprintf(stderr, "%s: failed: %s\n", program_invocation_short_name, what);
    return 1;
}


// The ROI group's volume (group 0 is ROI group 1): its voxels times the voxel size (the mean slice spacing).
inline double roi_volume(const std::string& path, int group) {
    PRJform_roi r{};
    if (KZforms_read_roi(path.c_str(), &r) != 1) return 0;
    long long n = 0;
    const long long voxels = static_cast<long long>(r.dims[0]) * r.dims[1] * r.dims[2];
    for (long long i = 0; i < voxels; ++i) n += (r.volume[i] >> group) & 1;
    const double dz = r.dims[2] > 1 ? (r.dk[r.dims[2] - 1] - r.dk[0]) / (r.dims[2] - 1) : r.dij[0];
    const double v = static_cast<double>(n) * r.dij[0] * r.dij[1] * dz;
    KZforms_free_roi(&r);
    return v;
}

// Why a work folder that is emptied before it is written cannot be one (empty when it can): it holds the project
// (base: its path without extension), or it holds files and none of them is `earlier`, the file an earlier run
// there leaves.
inline std::string work_folder_refusal(const std::string& base, const std::string& work, const std::string& earlier) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::absolute(work, ec).lexically_normal();
    const fs::path in_work = fs::absolute(base, ec).lexically_normal().lexically_relative(folder);
    if (!in_work.empty() && *in_work.begin() != "..")
        return "the work folder " + folder.string() + " holds the project: name a new or empty folder for its files";
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec) && !fs::exists(folder / earlier, ec))
        return "the work folder " + folder.string() + " holds other files: name a new or empty folder for its files";
    return {};
}

// Each of nodes' area on the face the loaded nodes lie on (area[i] for nodes[i]), as the load-area setting
// (force_area_setting) measures it: a third of every triangle of the face that the node is a corner of
// (KZcalc_measure_node_area). The face: the sides of the solids (tetrahedra, four nodes each) whose three corners are
// all face nodes. Nodes may be a part of face_nodes: each keeps the area it has on the whole face.
inline bool face_node_areas(const std::vector<float>& xyz, const std::vector<int>& tets,
                            const std::vector<int32_t>& face_nodes, const std::vector<int32_t>& nodes,
                            std::vector<double>& area) {
    const int nnodes = static_cast<int>(xyz.size() / 3);
    std::vector<unsigned char> on(static_cast<size_t>(nnodes), 0);
    for (int32_t n : face_nodes)
        if (n >= 0 && n < nnodes) on[static_cast<size_t>(n)] = 1;
    static const int kSides[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    std::vector<int> tris;
    for (size_t t = 0; t + 3 < tets.size(); t += 4)
        for (const auto& side : kSides) {
            const int a = tets[t + side[0]], b = tets[t + side[1]], c = tets[t + side[2]];
            if (a >= 0 && b >= 0 && c >= 0 && a < nnodes && b < nnodes && c < nnodes && on[size_t(a)] && on[size_t(b)] &&
                on[size_t(c)])
                tris.insert(tris.end(), {a, b, c});
        }
    std::vector<double> all(face_nodes.size());
    double total = 0;
    if (KZcalc_measure_node_area(nnodes, static_cast<int>(tris.size() / 3), xyz.data(), tris.data(),
                                 static_cast<int>(face_nodes.size()), face_nodes.data(), all.data(), &total) != 1)
        return false;
    area.assign(nodes.size(), 0.0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto it = std::find(face_nodes.begin(), face_nodes.end(), nodes[i]);
        if (it != face_nodes.end()) area[i] = all[static_cast<size_t>(it - face_nodes.begin())];
    }
    return true;
}

// The analysis steps of ncase load cases: three time sections of five calculation steps each (time points 0, 1/3,
// 2/3 and 1), the first case's load growing linearly from 0 to its full value at time 1, so that the solver stores
// three steps: a third, two thirds and all of the load.
inline bool write_steps(const std::string& condpath, int ncase) {
    PRJform_cond c {};
    c.send_time = c.dend_time = 1.0;
    c.kukan = 4;
    for (int k = 1; k < 4; ++k) {
        c.times[k] = k / 3.0;
        c.divide[k] = 5;
    }
    c.ncase = ncase;
    bool ok = do_K_ALLOC(&c.cases, static_cast<int32_t>(sizeof(PRJform_cond_case)), c.ncase) == K_SUCCESS;
    if (ok) {
        PRJform_cond_case& cs = c.cases[0];
        cs.base_used = 1;
        // one entry per time point: the load in proportion to the time
        cs.ntimes = c.kukan;
        ok = do_K_ALLOC(&cs.time_loadno, 4, c.kukan) == K_SUCCESS;
        for (double** a : {&cs.time_table, &cs.base_magnify, &cs.rot_magnify, &cs.disp_magnify, &cs.pres_magnify})
            ok = ok && do_K_ALLOC(a, 8, c.kukan) == K_SUCCESS;
        for (int k = 0; ok && k < c.kukan; ++k) cs.time_table[k] = cs.base_magnify[k] = c.times[k];
        ok = ok && KZforms_write_cond(condpath.c_str(), &c) == K_SUCCESS;
    }
    KZforms_free_cond(&c);
    return ok;
}

// A load of 100 kgf pressing on the loaded nodes along -z, the bottom nodes fixed, in the three steps of
// write_steps. The load is spread over the nodes by their areas (area[i] for loaded[i]), as the load-area setting
// spreads a total load.
inline bool write_loads(const std::string& forcpath, const std::string& condpath, const std::vector<int32_t>& loaded,
                        const std::vector<double>& area, const std::vector<int32_t>& bottom) {
    PRJform_forc f;
    if (KZforms_init_forc(&f) != K_SUCCESS) return false;
    PRJform_force& load = f.force[0];
    load.type = 0;
    load.flags[0] = 1;  // shares by node area
    load.nnodes = static_cast<int32_t>(loaded.size());
    load.units[2] = -1.0;
    std::snprintf(load.name, sizeof(load.name), "%s", "axial load");
    double total_area = 0;
    for (double a : area) total_area += a;
    bool ok = area.size() == loaded.size() && total_area > 0 &&
              do_K_ALLOC(&load.para_val, 8, load.nnodes) == K_SUCCESS &&
              do_K_ALLOC(&load.area_val, 8, load.nnodes) == K_SUCCESS &&
              do_K_ALLOC(&load.weight_val, 8, load.nnodes) == K_SUCCESS &&
              do_K_ALLOC(&load.nlists, 4, load.nnodes) == K_SUCCESS;
    for (int32_t i = 0; ok && i < load.nnodes; ++i) {
        load.para_val[i] = 100.0 * area[size_t(i)] / total_area;
        load.area_val[i] = area[size_t(i)];
        load.weight_val[i] = 1.0;
        load.nlists[i] = loaded[size_t(i)];
        // the case's totals are what its nodes give: load, area, weight
        load.sums[0] += load.para_val[i];
        load.sums[1] += load.area_val[i];
        load.sums[2] += load.weight_val[i];
    }
    PRJform_limit& fix = f.limit[0];
    fix.nnodes = static_cast<int32_t>(bottom.size());
    fix.lx_val = fix.ly_val = fix.lz_val = fix.lx_rot = fix.ly_rot = fix.lz_rot = 1;
    ok = ok && do_K_ALLOC(&fix.nlists, 4, fix.nnodes) == K_SUCCESS;
    if (ok) std::memcpy(fix.nlists, bottom.data(), 4 * bottom.size());
    ok = ok && KZforms_write_forc(forcpath.c_str(), &f) == K_SUCCESS;
    ok = ok && write_steps(condpath, f.nforce);
    KZforms_free_forc(&f);
    return ok;
}

// The solver deck of the project written by the module write_solin on the object manager, as the analysis menu
// asks for it: the project's name, then "go_write". 0 when the deck was written; its line names the deck in
// shown_folder (folder when none is given: the folder the deck goes to when the project is built elsewhere first).
inline int write_deck(const std::string& base, const std::string& folder, const std::string& shown_folder = "") {
    kz::kit::reset();
    if (kz::studio::load_program_types() != 1 || kz::kit::load_v_text("write_solin solin;") != 1)
        return fail("the module write_solin");
    OMset_str_val(at("solin.filename"), base.c_str());
    kz::kit::run_until_idle();
    OMset_int_val(at("solin.go_write"), 1);
    kz::kit::run_until_idle();
    int end = 0;
    OMget_int_val(at("solin.end"), &end);
    const std::string deck = folder + "/EXEC.INP";
    int32_t version = 0;
    if (end != 1 || KZforms_version_exinp(deck.c_str(), &version) != 1) return fail("writing EXEC.INP");
    std::FILE* f = std::fopen(deck.c_str(), "r");
    int cards = 0, c = 0, last = '\n';
    while (f && (c = std::fgetc(f)) != EOF) {
        cards += c == '\n';
        last = c;
    }
    if (f) std::fclose(f);
    cards += last != '\n';
    std::printf("%s/EXEC.INP: %d cards of deck version %d written by write_solin\n",
                (shown_folder.empty() ? folder : shown_folder).c_str(), cards, version);
    return 0;
}

// The property file computed anew from the project's CT volume by studio's write_prop on the object manager:
// the model, settings, whole CT volume and material groups loaded by the project loaders, the module triggered.
// Prints what it computed and the line of the module's report that says how many solids and shells lie outside the
// CT volume (its other reports go to standard error).
inline int prop_from_ct(const std::string& base) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("Field model; KgeomAfterForm geom; KsetForm set; KphanForm phan; KpropForm prop;\n"
                             "Field_Rect ct { ndim = 3; nspace = 3; node_data_type = 2; }; KctmForm ctminf;\n"
                             "write_prop wp { in => <-.model; geom_in => <-.geom; set_in => <-.set; ctm_in => <-.ct;\n"
                             "  phan_in => <-.phan; prop_in => <-.prop; };\n") != 1)
        return fail("the write_prop network");
    KgeomAfterInfo info;
    if (KZfiles_read_geom_after((base + GEOM_NM).c_str(), 2, at("model"), at("geom"), info) != 1 ||
        KZfiles_read_set((base + ".set").c_str(), at("set")) != 1 ||
        KZfiles_read_prop_param((base + PROP_NM).c_str(), at("prop")) != 1 ||
        KZfiles_read_ctm((base + ".ctm").c_str(), 1, at("ct"), at("ctminf")) != 1)
        return fail("loading the project for write_prop");
    const double zero = 0, size[2] = {0, 0};
    const int range[2] = {0, 0};
    KZvacs_set_phaninf_graph(at("phan"), size, size, &zero, &zero, range, 0);
    OMset_str_val(at("wp.filename"), base.c_str());
    std::vector<std::string> said;
    const auto before = kz::kit::error_sink();
    kz::kit::set_error_sink([&said](const kz::kit::ErrorRecord& r) { said.push_back(r.text); });
    OMset_int_val(at("wp.go_write"), 1);
    kz::kit::run_until_idle();
    kz::kit::set_error_sink(before);
    const std::string mine = " write_prop : ";
    for (const std::string& text : said) {
        if (text.rfind(mine, 0) == 0 && text.find("Error!!") == std::string::npos)
            std::printf("write_prop: %s\n", text.c_str() + mine.size());
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    int end = 0;
    OMget_int_val(at("wp.end"), &end);
    PRJform_prop p;
    if (end != 1 || KZforms_read_prop((base + PROP_NM).c_str(), &p) != 1) return fail("write_prop");
    const float lo = *std::min_element(p.sodat[5], p.sodat[5] + p.nsolid);
    const float hi = *std::max_element(p.sodat[5], p.sodat[5] + p.nsolid);
    const float elo = *std::min_element(p.sodat[0], p.sodat[0] + p.nsolid);
    const float ehi = *std::max_element(p.sodat[0], p.sodat[0] + p.nsolid);
    std::printf("write_prop: %s computed from the CT volume: %d solids, %d shells; solid density %.4g-%.4g mg/cm3, "
                "Young's modulus %.3g-%.4g kgf/mm2\n",
                PROP_NM, p.nsolid, p.nshell, lo * kMgCm3PerKgMm3, hi * kMgCm3PerKgMm3, elo, ehi);
    KZforms_free_prop(&p);
    return 0;
}

// studio's solver run on the object manager, as the analysis menu starts it: external_solver on the deck
// "EXEC.INP" of the working folder work (working base name vx_tmp), with fea_core.exe / fea_core2.exe of the
// program folder bindir; its watcher ticks every 10 s of the loop's clock, which moves on while the solver runs in
// real time, and the after-run clean-up leaves vx_tmp.Bdsp and vx_tmp.Bstr (and the solver's log solver.log or
// vx_tmp.log). The end text, or "" when the run did not start or never ended.
inline std::string solver_run(const std::string& work, const std::string& bindir) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    kz::kit::set_path(2, bindir);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("KmenuStatus menuStatus;\n"
                             "external_solver solver { execute => <-.menuStatus.solver; menuStatus => <-.menuStatus; };\n") != 1)
        return "";
    OMset_str_val(at("menuStatus.temp_dir"), work.c_str());
    kz::kit::run_until_idle();
    kz::kit::use_virtual_clock(true);
    OMset_int_val(at("menuStatus.solver"), 1);
    kz::kit::run_until_idle();
    // the run is over when the after-run steps have released the module's job
    auto running = [] {
        void* job = nullptr;
        OMget_ptr_val(at("solver.internal"), &job);
        return job != nullptr;
    };
    for (int i = 0; i < 36000 && running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kz::kit::advance_clock(10000);
    }
    kz::kit::use_virtual_clock(false);
    kz::kit::set_path(2, "");
    if (running()) return "";
    char* s = nullptr;
    std::string mess;
    if (OMget_str_val(at("menuStatus.wait_mess"), &s, 0) == 1 && s) mess = s;
    std::free(s);
    return mess;
}

// Whether an outside program's end text is the plain success, in either language of the texts.
inline bool finished_well(const std::string& end) { return end == "Successfully finished" || end == "正常終了"; }

// The solver run with its end printed, and each step whose first solution failed the solver's check and was solved
// again (its result line in the solver's log); 0 when it finished well, else 1 with the solver's log named (in
// shown_work when given: the folder the work folder becomes).
inline int solve(const std::string& work, const std::string& bindir, const std::string& shown_work = "") {
    const std::string end = solver_run(work, bindir);
    std::printf("external_solver: %s\n", end.empty() ? "did not end" : end.c_str());
    for (const char* name : {"/solver.log", "/vx_tmp.log"})
        if (std::FILE* f = std::fopen((work + name).c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, f))
                if (std::strstr(line, " result: ") && std::strstr(line, "; solved again on one thread"))
                    std::printf("external_solver: %s", line);
            std::fclose(f);
            break;
        }
    if (finished_well(end)) return 0;
    // the log named only where the solver left one
    const std::string there = shown_work.empty() ? work : shown_work;
    std::error_code ec;
    const char* log = std::filesystem::exists(work + "/solver.log", ec)   ? "/solver.log"
                      : std::filesystem::exists(work + "/vx_tmp.log", ec) ? "/vx_tmp.log"
                                                                           : nullptr;
    if (log)
        std::fprintf(stderr, "%s: the solver's log: %s%s\n", program_invocation_short_name, there.c_str(), log);
    else
        std::fprintf(stderr, "%s: the solver left no log in %s\n", program_invocation_short_name, there.c_str());
    return fail("the solver run");
}

// The model's node coordinates and the corners of its first cell set (its solids) from a field.
inline bool field_mesh(OMobj_id field, std::vector<float>& xyz, std::vector<int>& tets) {
    float* c = nullptr;
    int n = 0;
    OMobj_id cs;
    if (FLDget_coord(field, &c, &n, OM_GET_ARRAY_RD) != 1 || !c) return false;
    xyz.assign(c, c + n);
    ARRfree(c);
    int* conn = nullptr;
    if (FLDget_cell_set(field, 0, &cs) != 1 || FLDget_node_connect(cs, &conn, &n, OM_GET_ARRAY_RD) != 1 || !conn)
        return false;
    tets.assign(conn, conn + n);
    ARRfree(conn);
    return true;
}

// A selection modules' input field: the nodes at xyz, the triangles tri as its one cell set ("Tri"), one byte mark
// a node.
inline bool fill_marked_triangles(OMobj_id f, std::vector<float> xyz, std::vector<int> tri) {
    const int n = static_cast<int>(xyz.size() / 3);
    std::vector<unsigned char> marks(static_cast<size_t>(n), 1);
    OMobj_id cs;
    return FLDset_nnodes(f, n) == 1 && FLDset_nspace(f, 3) == 1 &&
           FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY) == 1 &&
           FLDset_ncell_sets(f, 0) == 1 && FLDadd_cell_set(f, "Tri") == 1 && FLDget_cell_set(f, 0, &cs) == 1 &&
           FLDset_ncells(cs, static_cast<xp_long>(tri.size() / 3)) == 1 &&
           FLDset_node_connect(cs, tri.data(), static_cast<xp_long>(tri.size()), OM_SET_ARRAY_COPY) == 1 &&
           FLDset_node_data_ncomp(f, 1) == 1 && FLDset_node_data_comp(f, 0, 1, "", "") == 1 &&
           FLDset_node_data(f, 0, reinterpret_cast<char*>(marks.data()), DTYPE_BYTE, n, OM_SET_ARRAY_COPY) == 1;
}

}  // namespace sample_road
