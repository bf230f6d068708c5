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
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "deck/KZdeck.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_set.h"
#include "futil/KZbinio.h"
#include "misc/KZcount.h"
#include "misc/KZmisc.h"
#include "ProjectFit.h"
#include "sample_road.h"
#include "sysinfo/sysinfo.h"
#include "driver_help.h"

namespace fs = std::filesystem;
using sample_road::at;

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "bone_analysis: %s\n", why.c_str());
    return 1;
}

// The text in the language of the texts (XP_LANG).
std::string tr(const std::string& en, const std::string& ja) { return KZlang_check_lang() ? en : ja; }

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

// The values, or the member of the group that is missing or holds fewer than its three values (x, y, z; *triple
// set): "" when all are there.
std::string read_values(Values& v, bool* triple) {
    *triple = true;
    const struct {
        const char* name;
        double* out;
    } arrays[] = {{"support_min", v.support}, {"support_max", v.support + 3}, {"load_min", v.load},
                  {"load_max", v.load + 3},   {"load_direction", v.dir}};
    for (const auto& a : arrays)
        if (!get_reals(std::string("analysis.") + a.name, 3, a.out)) return a.name;
    *triple = false;
    for (const char* name : {"load_kgf", "rule_roi_group", "rule_bone"})
        if (OMis_null_obj(at(std::string("analysis.") + name))) return name;
    v.kgf = getr("analysis.load_kgf");
    v.roi_group = geti("analysis.rule_roi_group");
    v.bone = geti("analysis.rule_bone");
    return {};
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

// Whether the supported nodes, held in x, y and z, hold the bone (its solids, tets): by the solver's own rule, which
// refuses a model any part of which they leave free in one of its six rigid-body motions; what they leave free
// goes into *loose.
bool holds(const std::vector<float>& xyz, const std::vector<int>& tets, const std::vector<int>& nodes,
           KdeckLoosePart* loose) {
    KdeckModel model;
    model.coords = xyz;
    model.solids.assign(tets.begin(), tets.end());
    std::vector<unsigned char> held(xyz.size() / 3, 0);
    for (int n : nodes) held[static_cast<size_t>(n)] = 7;  // x, y and z
    return !KZdeck_loose_part(model, held, loose);
}

// What the supported nodes leave free, as the refusal says it.
std::string free_motions_text(const KdeckLoosePart& loose) {
    static const char* const kEn[6] = {"along x", "along y", "along z", "about x", "about y", "about z"};
    static const char* const kJa[6] = {"x 方向", "y 方向", "z 方向", "x 軸まわり", "y 軸まわり", "z 軸まわり"};
    std::string en, ja;
    for (int d = 0; d < 6; ++d)
        if (loose.free_axes & (1u << d)) {
            en += (en.empty() ? "" : ", ") + std::string(kEn[d]);
            ja += (ja.empty() ? "" : "、") + std::string(kJa[d]);
        }
    const std::string n = std::to_string(loose.free_motions);
    return tr("free to move in " + n + " of its 6 rigid-body motions" + (en.empty() ? "" : " (" + en + ")"),
              "6 つの剛体運動のうち " + n + " つ" + (ja.empty() ? "" : "（" + ja + "）") + "で自由に動けます");
}

// The project as the analysis needs it, or why not: a CT volume, the mesher's tetrahedral mesh and the surface mesh
// it was made from, and a phantom calibration.
std::string project_refusal(const std::string& project, PRJform_phan& phan) {
    phan = PRJform_phan{};
    const std::string sys = project + SYSTEM_NM;
    PRJform_sys s{};
    if (KZforms_read_system(sys.c_str(), &s) != 1)
        return tr("cannot read the project's system file " + sys, "プロジェクトのシステムファイル " + sys + " を読めません");
    if (!s.flags[fs_ctm_idx] || !fs::exists(project + ".ctm"))
        return tr("the project " + sys + " has no CT volume (.ctm): dicom_project makes a project from a DICOM series",
                  "プロジェクト " + sys + " に CT ボリューム（.ctm）がありません: dicom_project が DICOM シリーズから"
                  "プロジェクトを作ります");
    const std::string word = shell_word(project);
    if (!s.flags[fs_mesh_idx] || !fs::exists(project + ".mesh"))
        return tr("the project " + sys + " has no surface mesh (.mesh): sample_project --surface " + word +
                      " WORK_FOLDER SIZE meshes the surface of its ROI (roi_threshold --project makes the ROI)",
                  "プロジェクト " + sys + " に表面メッシュ（.mesh）がありません: sample_project --surface " + word +
                      " WORK_FOLDER SIZE がその ROI の表面をメッシュ化します（ROI は roi_threshold --project が作ります）");
    if (!s.flags[fs_geom_idx] || !fs::exists(project + GEOM_NM))
        return tr("the project " + sys + " has no tetrahedral mesh (.geom): batch_project " + word +
                      " ROOT FOLDER marks a copy for the batch runner and jobrunner FOLDER/NAME.sys meshes it; analyse "
                      "that copy",
                  "プロジェクト " + sys + " に四面体メッシュ（.geom）がありません: batch_project " + word +
                      " ROOT FOLDER がバッチ処理用のコピーに印を付け、jobrunner FOLDER/NAME.sys がそれをメッシュ化します。"
                      "そのコピーを解析してください");
    if (!fs::exists(project + ".phan"))
        return tr("the project " + sys + " has no density calibration (.phan): phan_control fits it from the phantom "
                  "in the scan, and batch_project gives its copy the installation's default phantom file",
                  "プロジェクト " + sys + " に密度の較正（.phan）がありません: phan_control がスキャン内のファントムから"
                  "当てはめます。batch_project はコピーにインストールの既定のファントムファイルを与えます");
    if (KZforms_read_phan((project + ".phan").c_str(), &phan) != 1)
        return tr("cannot read the project's density calibration " + project + ".phan",
                  "プロジェクトの密度の較正 " + project + ".phan を読めません");
    if (!(phan.a != 0))
        return tr("the project's density calibration " + project + ".phan has no line (density = a x CT + b with a = "
                  "0): phan_control fits and accepts it",
                  "プロジェクトの密度の較正 " + project + ".phan に直線がありません（密度 = a x CT + b で a = 0）: "
                  "phan_control で当てはめて確定してください");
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
        return refuse(tr("the rule assignment's network does not load", "材料ルールのネットワークを読み込めません"));
    KmeshSummary summary{};
    if (KZfiles_read_mesh((base + ".mesh").c_str(), at("mb"), at("axes"), summary) != 1)
        return refuse(tr("cannot read the project's surface mesh (.mesh)", "プロジェクトの表面メッシュ（.mesh）を読めません"));
    if (KZfiles_read_geom_before((base + GEOM_NM).c_str(), at("before"), at("geom")) != 1)
        return refuse(tr("cannot read the mesher's tetrahedral mesh of the project's .geom",
                         "プロジェクトの .geom にあるメッシャーの四面体メッシュを読めません"));
    const int nkind = geti("geom.nkind");
    if (v.roi_group < 1 || v.roi_group > 7 || v.bone < 1 || v.bone > 10)
        return refuse(tr("the material rule names ROI group " + std::to_string(v.roi_group) + " and bone " +
                             std::to_string(v.bone) + ": rule_roi_group is 1 to 7 and rule_bone 1 to 10 in the "
                             "network's analysis group",
                         "材料ルールが ROI グループ " + std::to_string(v.roi_group) + " と骨 " + std::to_string(v.bone) +
                             " を指定しています: ネットワークの analysis グループの rule_roi_group は 1 から 7、"
                             "rule_bone は 1 から 10 です"));
    int roigrp[7], impgrp[7], mstype[7];
    double org[7], cal[7];
    if (KZvacs_get_mblock_group(at("mb"), roigrp, impgrp, mstype, org, cal) != 1 || !roigrp[v.roi_group - 1])
        return refuse(tr("the project's surface mesh has no surface of ROI group " + std::to_string(v.roi_group) +
                             " (rule_roi_group of the network): sample_project --surface meshes the ROI groups' "
                             "surfaces",
                         "プロジェクトの表面メッシュに ROI グループ " + std::to_string(v.roi_group) +
                             " の表面がありません（ネットワークの rule_roi_group）: sample_project --surface が ROI "
                             "グループの表面をメッシュ化します"));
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
        return refuse(tr("KZsort_mat_surf gave no material codes", "KZsort_mat_surf が材料コードを返しませんでした"));
    const std::vector<int> kind2prop(codes, codes + n);
    ARRfree(codes);
    const int bone = static_cast<int>(std::count(kind2prop.begin(), kind2prop.end(), v.bone - 1));
    const std::string group = std::to_string(v.roi_group);
    std::printf("%s", tr("KZsort_mat_surf: " + std::to_string(bone) + " of the mesh's " +
                             counted(nkind, "kind", "kinds") + " inside the surface of ROI group " + group +
                             (bone == 1 ? " becomes" : " become") + " bone " + std::to_string(v.bone) + "\n",
                         "KZsort_mat_surf: メッシュの " + std::to_string(nkind) + " 種類のうち ROI グループ " + group +
                             " の表面の内側の " + std::to_string(bone) + " 種類が骨 " + std::to_string(v.bone) +
                             " になります\n")
                          .c_str());
    if (bone != nkind) {
        const int out = nkind - bone;
        return refuse(tr(counted(out, "kind", "kinds") + " of the mesh " + (out == 1 ? "lies" : "lie") +
                             " outside the surface of ROI group " + group + " and " + (out == 1 ? "gets" : "get") +
                             " no material: rule_roi_group of the network names the ROI group the mesh was made from",
                         "メッシュの " + std::to_string(out) + " 種類が ROI グループ " + group +
                             " の表面の外側にあり、材料がありません: ネットワークの rule_roi_group に、メッシュの元に"
                             "なった ROI グループを指定してください"));
    }
    if (KZfiles_rewrite_geom(2, (base + GEOM_NM).c_str(), at("geom"), at("axes")) != 1)
        return refuse(tr("cannot build the analysis model on the mesh (KZfiles_rewrite_geom)",
                         "メッシュに解析モデルを作れません（KZfiles_rewrite_geom）"));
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
        return refuse(tr("the property network does not load", "材料特性のネットワークを読み込めません"));
    OMset_str_val(at("gp.filename"), (base + SYSTEM_NM).c_str());
    kz::kit::run_until_idle();
    if (KZfiles_read_set((base + ".set").c_str(), at("set")) != 1 ||
        KZfiles_read_ctm((base + ".ctm").c_str(), 1, at("ct"), at("ctminf")) != 1)
        return refuse(tr("cannot load the project's settings and CT volume for write_prop",
                         "write_prop のためにプロジェクトの設定と CT ボリュームを読み込めません"));
    // the calibration: the phantom's line, which the settings' phantom switch makes write_prop take
    const double size[2] = {0, 0};
    const int range[2] = {0, 0};
    KZvacs_set_phaninf_graph(at("phan"), size, size, &phan.a, &phan.b, range, 0);
    OMset_int_val(at("set.phantom"), 1);
    const OMobj_id prop = at("gp.out3");
    const int g = v.bone - 1;  // bone n: property code n - 1, the material group the kinds were given
    if (KZvacs_set_prop_bones_mode(prop, g, 1) != 1 || KZvacs_set_prop_bones_hvalues(prop, g, kLaws) != 1)
        return refuse(tr("cannot set the bone material's laws", "骨材料の法則を設定できません"));
    OMset_str_val(at("wp.filename"), base.c_str());
    OMset_int_val(at("wp.go_write"), 1);
    kz::kit::run_until_idle();
    PRJform_prop p;
    if (geti("wp.end") != 1 || KZforms_read_prop((base + PROP_NM).c_str(), &p) != 1)
        return refuse(tr("write_prop wrote no property file (its report above says why)",
                         "write_prop が材料特性ファイルを書きませんでした（理由は上の報告にあります）"));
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
        return refuse(tr("the network " + network + " does not load", "ネットワーク " + network + " を読み込めません"));
    KgeomAfterInfo info;
    if (kz::kit::load_v_text("Field model; KgeomAfterForm geom;\n") != 1 ||
        KZfiles_read_geom_after((base + GEOM_NM).c_str(), 2, at("model"), at("geom"), info) != 1)
        return refuse(tr("cannot read the analysis model back", "解析モデルを読み戻せません"));
    std::vector<float> xyz;
    std::vector<int> tets;
    if (!sample_road::field_mesh(at("model"), xyz, tets)) return refuse(tr("the analysis model has no solids", "解析モデルにソリッドがありません"));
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
        return refuse(tr("cannot fill the network's surface field", "ネットワークの表面フィールドを埋められません"));
    kz::kit::run_until_idle();
    // where the bone lies, before what to set
    const std::string where = tr(" (the bone's surface spans " + box_text(span) + "): set ",
                                 "（骨の表面の範囲: " + box_text(span) + "）: ");

    const std::vector<int> held = box_nodes("supports", v.support);
    if (held.empty())
        return refuse(tr("the box of supported nodes (" + box_text(v.support) + ") holds no node of the bone's surface" +
                             where + "support_min and support_max in the network's analysis group",
                         "支持節点の箱（" + box_text(v.support) + "）に骨の表面の節点がありません" + where +
                             "ネットワークの analysis グループの support_min と support_max を設定してください"));
    if (KdeckLoosePart loose; !holds(xyz, tets, held, &loose)) {
        const std::string nodes = std::to_string(held.size()), box = box_text(v.support);
        const std::string en = held.size() == 1 ? "the 1 supported node in the box " + box + " leaves"
                                                : "the " + nodes + " supported nodes in the box " + box + " leave";
        if (loose.unheld)
            return refuse(tr(en + " a part of the bone (" + counted(loose.nodes, "node", "nodes") +
                                 ") unheld, free to move: the solver refuses it" + where +
                                 "support_min and support_max of the network's analysis group to take in every part",
                             "箱 " + box + " の " + nodes + " 個の支持節点は骨の一部（" + std::to_string(loose.nodes) +
                                 " 節点）を支えず、自由に動けます: ソルバーはこれを受け付けません" + where +
                                 "ネットワークの analysis グループの support_min と support_max ですべての部分を囲んでください"));
        return refuse(tr(en + " the bone " + free_motions_text(loose) +
                             ": the solver refuses it (the supported nodes, held in x, y and z, must stop all six "
                             "by its measure: nodes on one line, or too close together for the bone's size, do not)" +
                             where + "a larger box in support_min and support_max of the network's analysis group",
                         "箱 " + box + " の " + nodes + " 個の支持節点では、骨は" + free_motions_text(loose) +
                             ": ソルバーはこれを受け付けません（x、y、z で支える支持節点が、ソルバーの尺度で 6 つ"
                             "すべてを止める必要があります。一直線上の節点や、骨の大きさに比べて近すぎる節点では止まり"
                             "ません）" + where + "ネットワークの analysis グループの support_min と support_max をより大きな箱にしてください"));
    }
    const double len = std::hypot(v.dir[0], v.dir[1], v.dir[2]);
    if (!(v.kgf > 0) || !std::isfinite(v.kgf))
        return refuse(tr("the load is " + mm(v.kgf) + " kgf: set load_kgf, the load's size (above 0; its direction is "
                         "load_direction), in the network's analysis group",
                         "荷重が " + mm(v.kgf) + " kgf です: ネットワークの analysis グループの load_kgf に荷重の大きさ"
                         "（0 より大きい値。向きは load_direction）を設定してください"));
    if (!(len > 0) || !std::isfinite(len))
        return refuse(tr("the load has no direction (0, 0, 0): set load_direction in the network's analysis group",
                         "荷重に向きがありません (0, 0, 0): ネットワークの analysis グループの load_direction を設定して"
                         "ください"));
    const std::vector<int> loaded = box_nodes("loads", v.load);
    if (loaded.empty())
        return refuse(tr("the box of loaded nodes (" + box_text(v.load) + ") holds no node of the bone's surface" +
                             where + "load_min and load_max in the network's analysis group",
                         "荷重節点の箱（" + box_text(v.load) + "）に骨の表面の節点がありません" + where +
                             "ネットワークの analysis グループの load_min と load_max を設定してください"));

    // the constraint case as its panel accepts it: the supported nodes held in x, y and z
    OMobj_id limit = at("limit");
    int* list = nullptr;
    if (KZvacs_set_limit_init(limit) != 1 || KZvacs_set_limit_value(limit, 0, 1, 1, 1, 1, 1, 1) != 1 ||
        KZvacs_set_limit_nnodes(limit, 0, static_cast<int>(held.size())) != 1 ||
        KZvacs_setp_limit_nlists(limit, 0, &list) != 1 || !list)
        return refuse(tr("cannot set the constraint case", "拘束ケースを設定できません"));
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
        return refuse(tr("the load-case editors did not accept the load case (status " + std::to_string(inf_id) + ", " +
                             std::to_string(nnodes) + " of the " + std::to_string(loaded.size()) + " boxed nodes)",
                         "荷重ケースの編集が荷重ケースを受け付けませんでした（状態 " + std::to_string(inf_id) +
                             "、箱の " + std::to_string(loaded.size()) + " 節点のうち " + std::to_string(nnodes) + "）"));
    std::printf("supports: %s in %s held in x, y and z\n", counted(static_cast<long long>(held.size()), "surface node",
                "surface nodes").c_str(), box_text(v.support).c_str());
    std::printf("load: %.4g kgf along (%.3g, %.3g, %.3g) on %s in %s (%.1f mm2), spread by node area\n", sums[0],
                units[0], units[1], units[2], counted(nnodes, "surface node", "surface nodes").c_str(),
                box_text(v.load).c_str(), sums[1]);
    OMset_str_val(at("forc_writer.filename"), base.c_str());
    OMset_int_val(at("forc_writer.go_write"), 1);
    kz::kit::run_until_idle();
    if (geti("forc_writer.end") != 1)
        return refuse(tr("write_forc wrote no load file (errorNo " + std::to_string(geti("forc_writer.errorNo")) + ")",
                         "write_forc が荷重ファイルを書きませんでした（errorNo " +
                             std::to_string(geti("forc_writer.errorNo")) + "）"));
    return 0;
}

// The folder of the solver's programs when none is named: this program's own in an installation (its program
// folder holds the solver), else the build tree's tools/ beside it.
std::string default_program_folder() {
    const fs::path own = fs::path(kz::pf::own_program_path()).parent_path();
    return (fs::exists(own / "fea_core.exe") ? own : own / "tools").string();
}

// Why the project's folder cannot take the results (empty when it can): a file is made and written there and
// removed again, as the results are put in place at the end, so that a folder that cannot be written is found
// before the solve, with the system's reason.
std::string project_folder_refusal(const std::string& project) {
    const std::string folder = fs::path(project).parent_path().string();
    std::string staged = project + ".check.XXXXXX";
    const int fd = mkstemp(staged.data());
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const char byte = 0;
        if (write(fd, &byte, 1) != 1) error = errno ? errno : ENOSPC;
        if (close(fd) != 0 && !error) error = errno;
        unlink(staged.c_str());
    }
    if (!error) return {};
    return tr("cannot write into the project's folder " + folder + " (the results go there): " + std::strerror(error),
              "プロジェクトのフォルダ " + folder + " に書き込めません（結果はそこに入ります）: " + std::strerror(error));
}

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "bone_analysis", "bone_analysis PROJECT WORK_FOLDER NETWORK_FILE [PROGRAM_FOLDER]",
    R"(One's own meshed bone analysed: the project's tetrahedral mesh (made by batch_project and jobrunner) becomes
its analysis model with its materials by the rule, properties from the CT volume through the calibration, the
supports and the load boxed on its surface and three load steps, all as NETWORK_FILE (examples/bone_analysis.v,
DIR/examples/bone_analysis.v in an installation) names them; the solver of PROGRAM_FOLDER (when none is given,
this program's own folder in an installation, DIR/bin/pc11_64, and the build's tools/ in a build tree; it holds
fea_core.exe and fea_core2.exe) analyses it in WORK_FOLDER and the results go into the project.

Exit codes: 0 done, 1 refused or a step failed (said on standard error), 2 wrong arguments.
)",
    R"(自分のメッシュ済みの骨を解析します: プロジェクトの四面体メッシュ（batch_project と jobrunner が作ったもの）を
解析モデルにし、ルールで材料を与え、CT ボリュームから較正を通して材料特性を計算し、表面の支持と荷重を箱で
囲み、3 つの荷重ステップを置きます（すべて NETWORK_FILE（examples/bone_analysis.v、インストールでは
DIR/examples/bone_analysis.v）の値のとおり）。PROGRAM_FOLDER のソルバー（指定しなければ、インストールでは
このプログラム自身のフォルダ DIR/bin/pc11_64、ビルドツリーではビルドの tools/。fea_core.exe と fea_core2.exe
があるフォルダ）が WORK_FOLDER で解析し、結果はプロジェクトに入ります。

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
    const std::string bindir = cmd.size() > 3 ? fs::absolute(cmd[3]).string() : default_program_folder();
    const std::string base = work + "/vx_tmp";

    // what the user changes, from the network
    std::ifstream in(network, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if ((!in.good() && !in.eof()) || text.empty())
        return refuse(tr("cannot read the network file " + network, "ネットワークファイル " + network + " を読めません"));
    Values v;
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 || kz::kit::load_v_text(text, network) != 1 ||
        OMis_null_obj(at("analysis")))
        return refuse(tr("the network " + network + " has no analysis group of the values (examples/bone_analysis.v)",
                         "ネットワーク " + network + " に値の analysis グループがありません（examples/bone_analysis.v）"));
    bool triple = false;
    if (const std::string missing = read_values(v, &triple); !missing.empty())
        return refuse(tr("the analysis group of the network " + network + " has no " + missing +
                             (triple ? " of three values (x, y, z)" : "") +
                             ": examples/bone_analysis.v gives each member of the group",
                         "ネットワーク " + network + " の analysis グループに " + missing +
                             (triple ? "（x, y, z の 3 つの値）" : " ") +
                             "がありません: examples/bone_analysis.v にグループのすべてのメンバーがあります"));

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
    if (const std::string why = project_folder_refusal(project); !why.empty()) return refuse(why);
    if (!fs::exists(bindir + "/fea_core2.exe") || !fs::exists(bindir + "/fea_core.exe"))
        return refuse(tr("no solver (fea_core.exe, fea_core2.exe) in the program folder " + bindir +
                             ": name the folder of the solver's programs (an installation's bin/pc11_64)",
                         "プログラムフォルダ " + bindir + " にソルバー（fea_core.exe、fea_core2.exe）がありません: "
                             "ソルバーのプログラムのフォルダ（インストールの bin/pc11_64）を指定してください"));

    // the working project: the project's files under the working base name, in a folder of its own that is emptied
    // first (a folder that holds anything but an earlier working project, the project among it, is not touched)
    std::error_code ec;
    if (const std::string why = sample_road::work_folder_refusal(project, work, std::string("vx_tmp") + SYSTEM_NM);
        !why.empty())
        return refuse(why);
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec)
        return refuse(tr("cannot make the work folder " + work + ": " + ec.message(),
                         "作業フォルダ " + work + " を作れません: " + ec.message()));
    for (const char* ext : {SYSTEM_NM, ".set", ".ctm", ".roi", ".mesh", GEOM_NM, ".phan", ".pai"})
        if (fs::exists(project + ext) && !fs::copy_file(project + ext, base + ext, ec))
            return refuse(tr("cannot copy " + project + ext + " into the work folder: " + ec.message(),
                             project + ext + " を作業フォルダにコピーできません: " + ec.message()));
    for (const char* ext : {".prop", ".forc", ".cond", ".Bdsp", ".Bstr"}) fs::remove(base + ext, ec);

    if (materials(base, v) != 0 || properties(base, v, line) != 0 || loads(base, text, network, v) != 0) return 1;
    // the analysis steps: the load growing to its full value in three stored steps
    PRJform_forc f;
    const bool forc_read = KZforms_read_forc((base + ".forc").c_str(), &f) == K_SUCCESS;
    const int ncase = forc_read ? f.nforce : 0;
    if (forc_read) KZforms_free_forc(&f);
    if (!forc_read || !sample_road::write_steps(base + ".cond", ncase))
        return refuse(tr("cannot write the time-condition file", "時間条件ファイルを書けません"));
    std::printf("steps: the load in three stored steps (a third, two thirds and all of it)\n");
    const std::string binp = work + "/solver_run/" KZ_EXBIN_NAME;
    fs::create_directories(work + "/solver_run", ec);
    if (KZforms_rewrite_exbinproj(base.c_str(), binp.c_str()) != 1) return refuse(tr("cannot write " KZ_EXBIN_NAME, KZ_EXBIN_NAME " を書けません"));
    if (sample_road::write_deck(base, work) != 0 || sample_road::solve(work, bindir) != 0) return 1;

    // the analysed project: its model, properties, loads, steps and results, each copied beside its file first and
    // renamed over it once all are there (a failed copy leaves the project as it was)
    const std::vector<std::string> kept = {".set", GEOM_NM, PROP_NM, ".forc", ".cond", ".Bdsp", ".Bstr"};
    for (const std::string& ext : kept)
        if (!fs::copy_file(base + ext, project + ext + ".new", fs::copy_options::overwrite_existing, ec)) {
            // the copy's reason, before the clean-up's own results take the place of it
            const std::string reason = ec.message();
            std::error_code left;
            for (const std::string& e : kept) fs::remove(project + e + ".new", left);
            return refuse(tr("cannot copy " + base + ext + " into the project's folder: " + reason,
                             base + ext + " をプロジェクトのフォルダにコピーできません: " + reason));
        }
    for (const std::string& ext : kept) {
        fs::rename(project + ext + ".new", project + ext, ec);
        if (ec)
            return refuse(tr("cannot put " + project + ext + " in place: " + ec.message(),
                             project + ext + " を置き換えられません: " + ec.message()));
    }
    PRJform_sys sys{};
    if (KZforms_refresh_system(project.c_str(), &sys) != 1)
        return refuse(tr("cannot refresh the project's system file", "プロジェクトのシステムファイルを更新できません"));
    int32_t steps = 0;
    KZforms_search_bstr((project + ".Bstr").c_str(), &steps);
    const std::string show = shell_word(project + SYSTEM_NM);
    std::printf(KZlang_text("results: %s.Bdsp and %s.Bstr, %d stored steps; studio %s shows them with its fringe_view\n",
                            "結果: %s.Bdsp と %s.Bstr、保存ステップ %d 個; studio %s で fringe_view に表示されます\n"),
                project.c_str(), project.c_str(), steps, show.c_str());
    return 0;
}
