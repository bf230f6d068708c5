// One's own meshed bone analysed: a project whose tetrahedral mesh the batch runner made (batch_project, then
// jobrunner: the mesher's model in its .geom) is carried on to the solver's results through studio's modules on the
// object manager, each given the values its panel would give it. In a working folder (the project's files under the
// working base name vx_tmp): the rule assignment KZsort_mat_surf gives each kind of the mesh its material from the
// project's surface mesh and the network's rule, and the analysis model is built on the mesh; the property
// reader read_geoprop takes the material group from the project's settings, the bone material gets its laws (as the
// material panel sets them) and write_prop computes the properties from the CT volume through the project's phantom
// calibration; the network's two node selections (cond_roi, the rectangle page) box the surface nodes of the
// supports and of the load, the supports become constraint case 0 (held in x, y and z, as the constraint panel
// accepts them), the load-case editor (force_area_setting) spreads the load over its nodes by node area and the
// direction editor (force_direction) gives it its direction; write_forc writes the load file, the analysis steps
// (three stored steps: a third, two thirds and all of the load) the time-condition file, write_solin the deck and
// studio's solver run (external_solver) with the solver of the program folder stores the results. The model,
// properties, loads, steps and results go back into the project, which `studio PROJECT.sys` then shows with its
// fringe view. What the analysis cannot be made from is refused before the deck is written, saying what is missing
// and which step or value makes it.
//
//     bone_analysis PROJECT WORK_FOLDER NETWORK_FILE [PROGRAM_FOLDER]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "calcprop/KZcalcprop.h"
#include "cmdline/installation_env.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_set.h"
#include "futil/KZbinio.h"
#include "sample_road.h"
#include "driver_help.h"

namespace fs = std::filesystem;
using sample_road::at;

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "bone_analysis: %s\n", why.c_str());
    return 1;
}

int geti(const std::string& path) {
    int v = 0;
    OMget_int_val(at(path), &v);
    return v;
}

double getr(const std::string& path) {
    double v = 0;
    OMget_real_val(at(path), &v);
    return v;
}

// n values of a real array of the network (as doubles); false when it has fewer.
bool get_reals(const std::string& path, int n, double* out) {
    int type = OM_TYPE_DOUBLE;
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(at(path), &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) return false;
    const bool ok = count >= n;
    for (int i = 0; ok && i < n; ++i)
        out[i] = type == OM_TYPE_FLOAT ? static_cast<float*>(p)[i] : static_cast<double*>(p)[i];
    ARRfree(p);
    return ok;
}

bool set_floats(const std::string& path, std::vector<float> v) {
    return OMset_array(at(path), OM_TYPE_FLOAT, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY) == 1;
}

std::string mm(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", v);
    return s;
}

// What the user changes, from the network's "analysis" group.
struct Values {
    double support[6], load[6];  // the boxes: lo x, y, z, hi x, y, z
    double kgf = 0, dir[3] = {0, 0, 0};
    int roi_group = 1, bone = 1;
};

bool read_values(Values& v) {
    if (!get_reals("analysis.support_min", 3, v.support) || !get_reals("analysis.support_max", 3, v.support + 3) ||
        !get_reals("analysis.load_min", 3, v.load) || !get_reals("analysis.load_max", 3, v.load + 3) ||
        !get_reals("analysis.load_direction", 3, v.dir))
        return false;
    v.kgf = getr("analysis.load_kgf");
    v.roi_group = geti("analysis.rule_roi_group");
    v.bone = geti("analysis.rule_bone");
    return true;
}

std::string box_text(const double* b) {
    return "x " + mm(b[0]) + " to " + mm(b[3]) + ", y " + mm(b[1]) + " to " + mm(b[4]) + ", z " + mm(b[2]) + " to " +
           mm(b[5]) + " mm";
}

// The faces of the tetrahedra that only one of them has: the bone's surface, as corner triples.
std::vector<int> outer_faces(const std::vector<int>& tets) {
    static const int kSides[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::map<std::array<int, 3>, std::pair<int, std::array<int, 3>>> faces;
    for (size_t t = 0; t + 3 < tets.size(); t += 4)
        for (const auto& s : kSides) {
            std::array<int, 3> f = {tets[t + s[0]], tets[t + s[1]], tets[t + s[2]]};
            std::array<int, 3> key = f;
            std::sort(key.begin(), key.end());
            auto& e = faces[key];
            ++e.first;
            e.second = f;
        }
    std::vector<int> tri;
    for (const auto& [key, e] : faces)
        if (e.first == 1) tri.insert(tri.end(), e.second.begin(), e.second.end());
    return tri;
}

// The node numbers a selection holds.
std::vector<int> selected(const std::string& module) {
    std::vector<int> nodes;
    const OMobj_id out = at(module + ".out");
    int n = 0;
    FLDget_nnodes(out, &n);
    char* data = nullptr;
    int dtype = DTYPE_INT, size = 0;
    if (n > 0 && FLDget_node_data(out, 0, &dtype, &data, &size, OM_GET_ARRAY_RD) == 1 && data) {
        nodes.assign(reinterpret_cast<int*>(data), reinterpret_cast<int*>(data) + size);
        ARRfree(data);
    }
    return nodes;
}

// The surface nodes of a box boxed by a selection module as its rectangle page boxes them: the rectangle drawn in a
// view along z (x and y) replaces the selection, then the nodes below and above the box's z are taken off by
// rectangles drawn in a view along x (y and z). Each rectangle's nodes come out with what to do with them (replace,
// take off), as the load and constraint editors take them; the nodes that they leave.
std::vector<int> box_nodes(const std::string& module, const double* b) {
    constexpr float kFar = 1e9f;
    const std::vector<float> along_z = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> along_x = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    std::set<int> nodes;
    auto rect = [&](const std::vector<float>& mat, float x0, float y0, float x1, float y1, bool replace) {
        set_floats(module + ".roi_xform.mat", mat);
        set_floats(module + ".roi_min", {x0, y0});
        set_floats(module + ".roi_max", {x1, y1});
        kz::kit::run_until_idle();
        OMset_int_val(at(module + (replace ? ".roi_replace" : ".roi_delete")), 1);
        kz::kit::run_until_idle();
        const std::vector<int> boxed = selected(module);
        if (replace) nodes.clear();
        for (int n : boxed) replace ? (void)nodes.insert(n) : (void)nodes.erase(n);
    };
    // the edges of the box belong to it: the rectangles are open, so they reach a hair beyond them
    auto lo = [](double v) { return static_cast<float>(v - 1e-4 * (1 + std::fabs(v))); };
    auto hi = [](double v) { return static_cast<float>(v + 1e-4 * (1 + std::fabs(v))); };
    rect(along_z, lo(b[0]), lo(b[1]), hi(b[3]), hi(b[4]), true);
    rect(along_x, -kFar, -kFar, kFar, lo(b[2]), false);
    rect(along_x, -kFar, hi(b[5]), kFar, kFar, false);
    return {nodes.begin(), nodes.end()};
}

// Whether held nodes hold a body: three of them not on one line (held in x, y and z, they then stop every
// translation and rotation).
bool holds(const std::vector<float>& xyz, const std::vector<int>& nodes) {
    if (nodes.size() < 3) return false;
    const float* a = &xyz[3 * size_t(nodes[0])];
    size_t far = 0;
    double best = 0;
    for (size_t i = 1; i < nodes.size(); ++i) {
        const float* p = &xyz[3 * size_t(nodes[i])];
        const double d = std::hypot(p[0] - a[0], p[1] - a[1], p[2] - a[2]);
        if (d > best) best = d, far = i;
    }
    if (best <= 0) return false;
    const float* b = &xyz[3 * size_t(nodes[far])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    for (int n : nodes) {
        const float* p = &xyz[3 * size_t(n)];
        const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (std::hypot(c[0], c[1], c[2]) > 1e-3 * best * best) return true;
    }
    return false;
}

// The project as the analysis needs it, or why not: a CT volume, the mesher's tetrahedral mesh and the surface mesh
// it was made from, and a phantom calibration.
std::string project_refusal(const std::string& project, PRJform_phan& phan) {
    phan = PRJform_phan{};
    const std::string sys = project + SYSTEM_NM;
    PRJform_sys s{};
    if (KZforms_read_system(sys.c_str(), &s) != 1) return "cannot read the project's system file " + sys;
    if (!s.flags[fs_ctm_idx] || !fs::exists(project + ".ctm"))
        return "the project " + sys + " has no CT volume (.ctm): dicom_project makes a project from a DICOM series";
    if (!s.flags[fs_mesh_idx] || !fs::exists(project + ".mesh"))
        return "the project " + sys + " has no surface mesh (.mesh): sample_project --surface " + project +
               " WORK_FOLDER SIZE meshes the surface of its ROI (roi_threshold --project makes the ROI)";
    if (!s.flags[fs_geom_idx] || !fs::exists(project + GEOM_NM))
        return "the project " + sys + " has no tetrahedral mesh (.geom): batch_project " + project +
               " ROOT FOLDER marks a copy for the batch runner and jobrunner FOLDER/NAME.sys meshes it; analyse "
               "that copy";
    if (!fs::exists(project + ".phan"))
        return "the project " + sys + " has no density calibration (.phan): phan_control fits it from the phantom "
               "in the scan, and batch_project gives its copy the installation's default phantom file";
    if (KZforms_read_phan((project + ".phan").c_str(), &phan) != 1)
        return "cannot read the project's density calibration " + project + ".phan";
    if (!(phan.a != 0))
        return "the project's density calibration " + project + ".phan has no line (density = a x CT + b with a = 0): "
               "phan_control fits and accepts it";
    return {};
}

// 1. Each kind of the mesh gets its material by the rule (ROI group -> bone material), and the analysis model is
// built on the mesh.
int materials(const std::string& base, const Values& v) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("KmultiBase mb; KbaxisForm axes; Field before; KgeomBeforeForm geom;\n"
                             "KZsort_mat_surf ms { surf_mesh => <-.mb; mesh => <-.before; mat_conf => <-.geom; };\n") != 1)
        return refuse("the rule assignment's network does not load");
    KmeshSummary summary{};
    if (KZfiles_read_mesh((base + ".mesh").c_str(), at("mb"), at("axes"), summary) != 1)
        return refuse("cannot read the project's surface mesh (.mesh)");
    if (KZfiles_read_geom_before((base + GEOM_NM).c_str(), at("before"), at("geom")) != 1)
        return refuse("cannot read the mesher's tetrahedral mesh of the project's .geom");
    const int nkind = geti("geom.nkind");
    if (v.roi_group < 1 || v.roi_group > 7 || v.bone < 1 || v.bone > 10)
        return refuse("the material rule names ROI group " + std::to_string(v.roi_group) + " and bone " +
                      std::to_string(v.bone) + ": rule_roi_group is 1 to 7 and rule_bone 1 to 10 in the network's "
                      "analysis group");
    int roigrp[7], impgrp[7], mstype[7];
    double org[7], cal[7];
    if (KZvacs_get_mblock_group(at("mb"), roigrp, impgrp, mstype, org, cal) != 1 || !roigrp[v.roi_group - 1])
        return refuse("the project's surface mesh has no surface of ROI group " + std::to_string(v.roi_group) +
                      " (rule_roi_group of the network): sample_project --surface meshes the ROI groups' surfaces");
    std::vector<int> unset(static_cast<size_t>(nkind), -1);
    OMset_array(at("geom.kind2prop"), OM_TYPE_INT, unset.data(), nkind, OM_SET_ARRAY_COPY);
    // the one rule: the surface of the ROI group (slot group - 1) -> bone material (code bone - 1)
    OMset_array_size(at("ms.rule"), 1);
    const int rule[5] = {0, v.roi_group - 1, 0, 0, v.bone - 1};
    const char* names[5] = {"surf.type", "surf.group", "surf.sub", "mat.type", "mat.number"};
    for (int k = 0; k < 5; ++k) OMset_int_val(at(std::string("ms.rule[0].") + names[k]), rule[k]);
    kz::kit::run_until_idle();
    OMset_int_val(at("ms.go"), 1);
    kz::kit::run_until_idle();
    int* codes = nullptr;
    xp_long n = 0;
    int type = OM_TYPE_INT;
    if (OMget_array_sz_n(at("geom.kind2prop"), &type, reinterpret_cast<void**>(&codes), &n, OM_GET_ARRAY_RD) != 1)
        return refuse("KZsort_mat_surf gave no material codes");
    const std::vector<int> kind2prop(codes, codes + n);
    ARRfree(codes);
    const int bone = static_cast<int>(std::count(kind2prop.begin(), kind2prop.end(), v.bone - 1));
    std::printf("KZsort_mat_surf: %d of the mesh's %d kind(s) inside the surface of ROI group %d become bone %d\n",
                bone, nkind, v.roi_group, v.bone);
    if (bone != nkind)
        return refuse(std::to_string(nkind - bone) + " kind(s) of the mesh lie outside the surface of ROI group " +
                      std::to_string(v.roi_group) + " and get no material: rule_roi_group of the network names the ROI "
                      "group the mesh was made from");
    if (KZfiles_rewrite_geom(2, (base + GEOM_NM).c_str(), at("geom"), at("axes")) != 1)
        return refuse("cannot build the analysis model on the mesh (KZfiles_rewrite_geom)");
    return 0;
}

// The bone laws the material panel gives a bone material whose properties come from the CT volume: Young's
// modulus and yield stress by Keyak's relations (1998), the Poisson ratio, critical stress and relaxation by the
// settings' first laws, the density from the CT value through the phantom calibration.
constexpr int kLaws[6] = {KLAW_KEYAK1998, 5, 1, KLAW_KEYAK1998, 1, 0};

// 2. The properties from the CT volume through the project's calibration, by write_prop.
int properties(const std::string& base, const Values& v, const PRJform_phan& phan) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("read_geoprop gp; KsetForm set; KphanForm phan;\n"
                             "Field_Rect ct { ndim = 3; nspace = 3; node_data_type = 2; }; KctmForm ctminf;\n"
                             "write_prop wp { in => <-.gp.out; geom_in => <-.gp.out2; set_in => <-.set; "
                             "ctm_in => <-.ct; phan_in => <-.phan; prop_in => <-.gp.out3; };\n") != 1)
        return refuse("the property network does not load");
    OMset_str_val(at("gp.filename"), (base + SYSTEM_NM).c_str());
    kz::kit::run_until_idle();
    if (KZfiles_read_set((base + ".set").c_str(), at("set")) != 1 ||
        KZfiles_read_ctm((base + ".ctm").c_str(), 1, at("ct"), at("ctminf")) != 1)
        return refuse("cannot load the project's settings and CT volume for write_prop");
    // the calibration: the phantom's line, which the settings' phantom switch makes write_prop take
    const double size[2] = {0, 0};
    const int range[2] = {0, 0};
    KZvacs_set_phaninf_graph(at("phan"), size, size, &phan.a, &phan.b, range, 0);
    OMset_int_val(at("set.phantom"), 1);
    const OMobj_id prop = at("gp.out3");
    const int g = v.bone - 1;  // bone n: property code n - 1, the material group the kinds were given
    if (KZvacs_set_prop_bones_mode(prop, g, 1) != 1 || KZvacs_set_prop_bones_hvalues(prop, g, kLaws) != 1)
        return refuse("cannot set the bone material's laws");
    OMset_str_val(at("wp.filename"), base.c_str());
    OMset_int_val(at("wp.go_write"), 1);
    kz::kit::run_until_idle();
    PRJform_prop p;
    if (geti("wp.end") != 1 || KZforms_read_prop((base + PROP_NM).c_str(), &p) != 1)
        return refuse("write_prop wrote no property file (its report above says why)");
    const float dlo = *std::min_element(p.sodat[5], p.sodat[5] + p.nsolid);
    const float dhi = *std::max_element(p.sodat[5], p.sodat[5] + p.nsolid);
    const float elo = *std::min_element(p.sodat[0], p.sodat[0] + p.nsolid);
    const float ehi = *std::max_element(p.sodat[0], p.sodat[0] + p.nsolid);
    std::printf("write_prop: %d solids of bone %d from the CT volume through the calibration density = %g x CT + %g: "
                "density %.4g-%.4g mg/cm3, Young's modulus %.4g-%.4g kgf/mm2 (%s)\n",
                p.nsolid, v.bone, phan.a, phan.b, dlo * sample_road::kMgCm3PerKgMm3, dhi * sample_road::kMgCm3PerKgMm3, elo,
                ehi, KZcalcprop_law_name(kLaws[0]));
    KZforms_free_prop(&p);
    return 0;
}

// 3. The supports and the load on the bone's surface, by the network's selections and load editors, and the load
// file by write_forc; refused when a box holds no surface node, the load is zero or the supports cannot hold the
// bone.
int loads(const std::string& base, const std::string& network_text, const std::string& network, const Values& v) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 || kz::kit::load_v_text(network_text, network) != 1)
        return refuse("the network " + network + " does not load");
    KgeomAfterInfo info;
    if (kz::kit::load_v_text("Field model; KgeomAfterForm geom;\n") != 1 ||
        KZfiles_read_geom_after((base + GEOM_NM).c_str(), 2, at("model"), at("geom"), info) != 1)
        return refuse("cannot read the analysis model back");
    std::vector<float> xyz;
    std::vector<int> tets;
    if (!sample_road::field_mesh(at("model"), xyz, tets)) return refuse("the analysis model has no solids");
    const std::vector<int> tri = outer_faces(tets);
    double span[6] = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    for (size_t k = 0; k < tri.size(); ++k)
        for (int a = 0; a < 3; ++a) {
            span[a] = std::min<double>(span[a], xyz[3 * size_t(tri[k]) + a]);
            span[3 + a] = std::max<double>(span[3 + a], xyz[3 * size_t(tri[k]) + a]);
        }
    std::printf("analysis model: %d nodes, %d solids; the bone's surface: %zu triangles spanning %s\n", info[8],
                info[10], tri.size() / 3, box_text(span).c_str());
    // the bone's surface as the selection modules take it: every node of the model (so that a surface node's number
    // is the model's), the outer faces as triangles
    if (!sample_road::fill_marked_triangles(at("surface"), xyz, tri))
        return refuse("cannot fill the network's surface field");
    kz::kit::run_until_idle();
    const std::string where = " (the bone's surface spans " + box_text(span) + "): set " ;

    const std::vector<int> held = box_nodes("supports", v.support);
    if (held.empty())
        return refuse("the box of supported nodes (" + box_text(v.support) + ") holds no node of the bone's surface" +
                      where + "support_min and support_max in the network's analysis group");
    if (!holds(xyz, held))
        return refuse("the " + std::to_string(held.size()) + " supported node(s) in the box " + box_text(v.support) +
                      " leave the bone free to move (holding it takes at least three nodes not on one line)" + where +
                      "a larger box in support_min and support_max of the network's analysis group");
    const double len = std::hypot(v.dir[0], v.dir[1], v.dir[2]);
    if (!(v.kgf > 0) || !std::isfinite(v.kgf))
        return refuse("the load is " + mm(v.kgf) + " kgf: set load_kgf, the load's size (above 0; its direction is "
                      "load_direction), in the network's analysis group");
    if (!(len > 0) || !std::isfinite(len))
        return refuse("the load has no direction (0, 0, 0): set load_direction in the network's analysis group");
    const std::vector<int> loaded = box_nodes("loads", v.load);
    if (loaded.empty())
        return refuse("the box of loaded nodes (" + box_text(v.load) + ") holds no node of the bone's surface" + where +
                      "load_min and load_max in the network's analysis group");

    // the constraint case as its panel accepts it: the supported nodes held in x, y and z
    OMobj_id limit = at("limit");
    int* list = nullptr;
    if (KZvacs_set_limit_init(limit) != 1 || KZvacs_set_limit_value(limit, 0, 1, 1, 1, 1, 1, 1) != 1 ||
        KZvacs_set_limit_nnodes(limit, 0, static_cast<int>(held.size())) != 1 ||
        KZvacs_setp_limit_nlists(limit, 0, &list) != 1 || !list)
        return refuse("cannot set the constraint case");
    std::copy(held.begin(), held.end(), list);
    KZvacs_free_array(list);
    KZvacs_set_limit_inform(limit, 0, 0, 1);
    // load case 0: the selection by node area, the total load, its direction by components, accepted
    OMset_int_val(at("area.usedArea"), 1);
    kz::kit::run_until_idle();
    OMset_real_val(at("area.mag_val"), v.kgf);
    kz::kit::run_until_idle();
    OMset_real_val(at("direction.fx_val"), v.dir[0]);
    OMset_real_val(at("direction.fy_val"), v.dir[1]);
    OMset_real_val(at("direction.fz_val"), v.dir[2]);
    OMset_int_val(at("direction.fxyz_set"), 1);
    kz::kit::run_until_idle();
    OMset_int_val(at("direction.accept"), 1);
    kz::kit::run_until_idle();
    OMobj_id force = at("force");
    int type = 0, flags[3], nnodes = 0, subnum = 0, inf_id = 0, accept = 0;
    double units[3], matrix[16], rotate[3], displace = 0, sums[3] = {0, 0, 0};
    if (KZvacs_get_force_param(force, 0, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace, sums) != 1 ||
        KZvacs_get_force_inform(force, 0, &inf_id, &accept) != 1 || accept != 1 ||
        nnodes != static_cast<int>(loaded.size()))
        return refuse("the load-case editors did not accept the load case (status " + std::to_string(inf_id) + ", " +
                      std::to_string(nnodes) + " of the " + std::to_string(loaded.size()) + " boxed nodes)");
    std::printf("supports: %zu surface node(s) in %s held in x, y and z\n", held.size(), box_text(v.support).c_str());
    std::printf("load: %.4g kgf along (%.3g, %.3g, %.3g) on %d surface node(s) in %s (%.1f mm2), spread by node area\n",
                sums[0], units[0], units[1], units[2], nnodes, box_text(v.load).c_str(), sums[1]);
    OMset_str_val(at("forc_writer.filename"), base.c_str());
    OMset_int_val(at("forc_writer.go_write"), 1);
    kz::kit::run_until_idle();
    if (geti("forc_writer.end") != 1)
        return refuse("write_forc wrote no load file (errorNo " + std::to_string(geti("forc_writer.errorNo")) + ")");
    return 0;
}

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "bone_analysis", "bone_analysis PROJECT WORK_FOLDER NETWORK_FILE [PROGRAM_FOLDER]",
    R"(One's own meshed bone analysed: the project's tetrahedral mesh (made by batch_project and jobrunner) becomes
its analysis model with its materials by the rule, properties from the CT volume through the calibration, the
supports and the load boxed on its surface and three load steps, all as NETWORK_FILE (examples/bone_analysis.v)
names them; the solver of PROGRAM_FOLDER (the build's tools/ when none is given; an installation's bin/pc11_64)
analyses it in WORK_FOLDER and the results go into the project.

Exit codes: 0 done, 1 refused or a step failed (said on standard error), 2 wrong arguments.
)",
    R"(自分のメッシュ済みの骨を解析します: プロジェクトの四面体メッシュ（batch_project と jobrunner が作ったもの）を
解析モデルにし、ルールで材料を与え、CT ボリュームから較正を通して材料特性を計算し、表面の支持と荷重を箱で
囲み、3 つの荷重ステップを置きます（すべて NETWORK_FILE（examples/bone_analysis.v）の値のとおり）。
PROGRAM_FOLDER のソルバー（指定しなければビルドの tools/、インストールでは bin/pc11_64）が WORK_FOLDER で
解析し、結果はプロジェクトに入ります。

終了コード: 0 完了、1 拒否または手順が失敗（標準エラーに表示）、2 引数が正しくない。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args cmd;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 3, 4}}, cmd); rc >= 0) return rc;
    const std::string project = fs::absolute(kz::project_base(cmd[0])).string();
    const std::string work = fs::absolute(cmd[1]).string(), network = cmd[2];
    const std::string bindir = cmd.size() > 3 ? fs::absolute(cmd[3]).string()
                                              : (fs::absolute(argv[0]).parent_path() / "tools").string();
    const std::string base = work + "/vx_tmp";

    // what the user changes, from the network
    std::ifstream in(network, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return refuse("cannot read the network file " + network);
    if (text.empty()) return refuse("cannot read the network file " + network);
    Values v;
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 || kz::kit::load_v_text(text, network) != 1 || !read_values(v))
        return refuse("the network " + network + " has no analysis group of the values (examples/bone_analysis.v)");

    // (the calibration's line is what the analysis takes of the phantom file)
    PRJform_phan phan{};
    const std::string why = project_refusal(project, phan);
    const PRJform_phan line = [&] {
        PRJform_phan l{};
        l.a = phan.a, l.b = phan.b;
        return l;
    }();
    KZforms_free_phan(&phan);
    if (!why.empty()) return refuse(why);
    if (!fs::exists(bindir + "/fea_core2.exe") || !fs::exists(bindir + "/fea_core.exe"))
        return refuse("no solver (fea_core.exe, fea_core2.exe) in the program folder " + bindir +
                      ": name the folder of the solver's programs (an installation's bin/pc11_64)");

    // the working project: the project's files under the working base name, in a folder of its own that is emptied
    // first (a folder that holds anything but an earlier working project, the project among it, is not touched)
    std::error_code ec;
    if (const std::string why = sample_road::work_folder_refusal(project, work, std::string("vx_tmp") + SYSTEM_NM);
        !why.empty())
        return refuse(why);
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) return refuse("cannot make the work folder " + work + ": " + ec.message());
    for (const char* ext : {SYSTEM_NM, ".set", ".ctm", ".roi", ".mesh", GEOM_NM, ".phan", ".pai"})
        if (fs::exists(project + ext) && !fs::copy_file(project + ext, base + ext, ec))
            return refuse("cannot copy " + project + ext + " into the work folder");
    for (const char* ext : {".prop", ".forc", ".cond", ".Bdsp", ".Bstr"}) fs::remove(base + ext, ec);

    if (materials(base, v) != 0 || properties(base, v, line) != 0 || loads(base, text, network, v) != 0) return 1;
    // the analysis steps: the load growing to its full value in three stored steps
    PRJform_forc f;
    const bool forc_read = KZforms_read_forc((base + ".forc").c_str(), &f) == K_SUCCESS;
    const int ncase = forc_read ? f.nforce : 0;
    if (forc_read) KZforms_free_forc(&f);
    if (!forc_read || !sample_road::write_steps(base + ".cond", ncase))
        return refuse("cannot write the time-condition file");
    std::printf("steps: the load in three stored steps (a third, two thirds and all of it)\n");
    const std::string binp = work + "/solver_run/" KZ_EXBIN_NAME;
    fs::create_directories(work + "/solver_run", ec);
    if (KZforms_rewrite_exbinproj(base.c_str(), binp.c_str()) != 1) return refuse("cannot write " KZ_EXBIN_NAME);
    if (sample_road::write_deck(base, work) != 0 || sample_road::solve(work, bindir) != 0) return 1;

    // the analysed project: its model, properties, loads, steps and results, each copied beside its file first and
    // renamed over it once all are there (a failed copy leaves the project as it was)
    const std::vector<std::string> kept = {".set", GEOM_NM, PROP_NM, ".forc", ".cond", ".Bdsp", ".Bstr"};
    for (const std::string& ext : kept)
        if (!fs::copy_file(base + ext, project + ext + ".new", fs::copy_options::overwrite_existing, ec)) {
            for (const std::string& e : kept) fs::remove(project + e + ".new", ec);
            return refuse("cannot copy " + base + ext + " into the project's folder: " + ec.message());
        }
    for (const std::string& ext : kept) {
        fs::rename(project + ext + ".new", project + ext, ec);
        if (ec) return refuse("cannot put " + project + ext + " in place: " + ec.message());
    }
    PRJform_sys sys{};
    if (KZforms_refresh_system(project.c_str(), &sys) != 1) return refuse("cannot refresh the project's system file");
    int32_t steps = 0;
    KZforms_search_bstr((project + ".Bstr").c_str(), &steps);
    std::printf("results: %s.Bdsp and %s.Bstr, %d stored steps; studio %s%s shows them with its fringe_view\n",
                project.c_str(), project.c_str(), steps, project.c_str(), SYSTEM_NM);
    return 0;
}
