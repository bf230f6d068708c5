// Sections of the project information report. Codes outside a name table show their number.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "calc/KZcalc_unit.h"
#include "misc/KZmodule.h"
#include "rw_allif.h"

namespace kz::allinfo {

namespace {

// Turns records already in memory into the lines of each report section; no file is read here.
// Each section starts with its heading and then lists only the groups in use, numbered from 1
// although the arrays count from 0. Stored codes are shown through tables of Name, looked up by
// name_of. The material section joins two records: the geometry says which groups and shells
// exist, the property record gives their values. Phantom, mesh and analysis shorten themselves
// when the settings were not read, and load_section is the one that can refuse its input.
struct Name {
    const char* en;
    const char* ja;
};

// The name of code in a table, or the code itself when the table has no entry for it.
template <size_t N>
std::string name_of(const Context& c, const Name (&table)[N], int code, int first = 0) {
    // first is the code of the table's first entry: with first = -2, code -2 finds entry 0 and
    // code 3 finds entry 5.
    const int i = code - first;
    // An entry with a null English name marks a gap inside a table and is treated like a code
    // outside it.
    if (i < 0 || i >= static_cast<int>(N) || !table[i].en) return std::to_string(code);
    return c.t(table[i].en, table[i].ja);
}

// The position in the table is the stored code, here and in the tables below. An entry put in the
// middle would rename all codes after it.
const Name kAxisTypes[] = {{"Auto", "自動計算"},           {"2-point Pick", "２点指定法"},
                           {"3-point Pick", "３点指定法"},   {"6-point Pick", "６点指定法"},
                           {"Femoral Method", "大腿骨指定法"}, {"Vertebral Method", "椎骨指定法"}};

// Shared by the mesh and model sections, which each pass their own flags and axes. An axis that
// was not calculated is left out, and the others keep their numbers.
void axis_lines(const Context& c, const int32_t flags[KZ_NAXIS], const KaxisPart axes[KZ_NAXIS], Lines& out) {
    for (int a = 0; a < KZ_NAXIS; ++a)
        if (flags[a])
            out.push_back(KZmodule_format("%s%d : %s", c.t("Axis No.", "軸番号"), a + 1,
                                 name_of(c, kAxisTypes, axes[a].axistype).c_str()));
}

}  // namespace

// The extracted ranges are stored as inclusive indexes from 0 and shown from 1, so 0 and 511
// appear as 1-512. The CT range holds values, not indexes, and is printed unchanged.
Lines ct_section(const Context& c, const PRJform_ctm& t) {
    return {c.t("++ CT Information ++", "■■ ＣＴ情報 ■■"),
            KZmodule_format("%s : %d x %d", c.t("Pixel(X x Y)", "原画像配列"), t.dims[0], t.dims[1]),
            KZmodule_format("%s : %d", c.t("Slice(Z)", "原画像スライス枚数"), t.dims[2]),
            KZmodule_format("%s : X(%d-%d)  Y(%d-%d)  Z(%d-%d)", c.t("Extracted", "有効範囲"), t.iminmax[0] + 1,
                   t.iminmax[1] + 1, t.jminmax[0] + 1, t.jminmax[1] + 1, t.kminmax[0] + 1, t.kminmax[1] + 1),
            KZmodule_format("%s : %d - %d", c.t("CT Range(H.U.)", "ＣＴ値範囲"), t.mmxval[0], t.mmxval[1])};
}

Lines roi_section(const Context& c, const PRJform_roi& r) {
    Lines out = {c.t("++ ROI Extraction ++", "■■ ＲＯＩ抽出 ■■")};
    const char* group = c.t("ROI Group", "ＲＯＩグループ");
    const char* thres = c.t("Threshold", "しきい値");
    for (int g = 0; g < 7; ++g) {
        // Skipping does not renumber: with only the first and third groups in use the lines say 1
        // and 3.
        if (!r.grpflag[g]) continue;
        // Limits lie in pairs, lower first, so the group with g = 2 has elements 4 and 5.
        const int lo = r.all_thval[2 * g], hi = r.all_thval[2 * g + 1];
        // The mode decides which limits count: 0 uses the lower one, 1 both, 2 the upper one. For
        // any other mode its number is shown in brackets and no limit is given.
        switch (r.thres[g]) {
            case 0: out.push_back(KZmodule_format("%s%d : %s %d %s", group, g + 1, thres, lo, c.t("over", "以上"))); break;
            case 1: out.push_back(KZmodule_format("%s%d : %s %d - %d", group, g + 1, thres, lo, hi)); break;
            case 2: out.push_back(KZmodule_format("%s%d : %s %d %s", group, g + 1, thres, hi, c.t("under", "以下"))); break;
            default: out.push_back(KZmodule_format("%s%d : %s (%d)", group, g + 1, thres, r.thres[g])); break;
        }
    }
    return out;
}

Lines phantom_section(const Context& c, const Records& r) {
    Lines out = {c.t("++ Phantom Setting ++", "■■ ファントム設定 ■■")};
    if (!r.has_set) return out;  // whether a phantom is set is a setting
    // The setting decides what is shown here, not has_phan.
    if (r.set.phantom == 0) {
        out.push_back(c.t("Unset", "ファントム未設定"));
        return out;
    }
    out.push_back(c.t("Set", "ファントム設定済み"));
    out.push_back(KZmodule_format("%s [mg/cm3] = %s", c.t("( Density", "( 密度"), c.t("CT value[H.U.] * a + b )", "CT値[H.U.] * a + b )")));
    // The coefficients come from the phantom record, which is zero when its file was not read.
    out.push_back(KZmodule_format("%s : %.4g", c.t("a", "a値"), r.phan.a));
    out.push_back(KZmodule_format("%s : %.4g", c.t("b", "b値"), r.phan.b));
    return out;
}

Lines mesh_section(const Context& c, const Records& r) {
    const PRJform_mesh& m = r.mesh;
    const PRJform_set& s = r.set;
    Lines out = {c.t("++ Mesh Generation ++", "■■ メッシュ生成 ■■")};
    for (int p = 0; p < KZ_MESH_NPART; ++p) {
        if (!m.partflag[p]) continue;
        // Parts from KZ_MESH_NROI on are imports, and only they have a subgroup count, hence the
        // shifted index into ngroup. The printed number p - 6 is 1 for p = 7, so imports are
        // numbered from 1 only while KZ_MESH_NROI is 7. For the other parts the mesh size is a
        // setting, taken from sh_size one place above the part index, and it is left out for
        // isosurfaces and when no settings were read.
        if (p >= KZ_MESH_NROI)
            out.push_back(KZmodule_format("IMPORT No.%01d : nnodes=%d  ntri=%d  subgrp=%d", p - 6, m.nnodes[p], m.nshell[p],
                                 m.ngroup[p - KZ_MESH_NROI]));
        else if (m.mstype[p])
            out.push_back(KZmodule_format("ROIgrp No.%01d : nnodes=%d  nshell=%d  Isosurface", p + 1, m.nnodes[p], m.nshell[p]));
        else if (r.has_set)
            out.push_back(KZmodule_format("ROIgrp No.%01d : nnodes=%d  nshell=%d  meshSize=%.2f(mm)", p + 1, m.nnodes[p],
                                 m.nshell[p], s.sh_size[p + 1]));
        else
            out.push_back(KZmodule_format("ROIgrp No.%01d : nnodes=%d  nshell=%d", p + 1, m.nnodes[p], m.nshell[p]));
    }
    // The sizes of the internal mesh are settings as well, so without them the section goes
    // straight on to the axes.
    if (r.has_set) {
        const char* internal = c.t("Internal Mesh", "内部メッシュ");
        // Automatic (0) and manual (1) sizing show the same two limits and differ only in their
        // name.
        if (s.so_auto == 0 || s.so_auto == 1) {
            out.push_back(KZmodule_format("%s : %s %s=%f(mm)  %s=%f(mm)", internal,
                                 s.so_auto == 0 ? c.t("Auto Size", "自動サイズ") : c.t("Manual Size", "手動サイズ"),
                                 c.t("Minimum Size", "最小サイズ"), s.so_min, c.t("Maximum Size", "最大サイズ"),
                                 s.so_max));
        } else if (s.so_auto == 2) {
            std::string line = KZmodule_format("%s : %s ", internal, c.t("Part-specific Size", "個別強調サイズ"));
            // One size for each part in use, in part order and without its number, so the values
            // are matched by the part lines above.
            for (int p = 0; p < KZ_MESH_NPART; ++p)
                if (m.partflag[p]) line += KZmodule_format("%f(mm) ", s.so_maxsiz[p]);
            out.push_back(line);
        } else {
            out.push_back(KZmodule_format("%s : %d", internal, s.so_auto));
        }
    }
    axis_lines(c, m.axis_calc, m.axis, out);
    return out;
}

Lines model_section(const Context& c, const PRJform_geom& g) {
    Lines out = {c.t("++ Analysis Mesh ++", "■■ 解析メッシュ条件 ■■"),
                 KZmodule_format("%s : %d", c.t("Number of Nodes", "節点数"), g.nnodes),
                 KZmodule_format("%s : %d(%d)", c.t("Number of Solids (Rubber)", "ソリッド数(内ゴム要素)"), g.nsolid, g.nrubb),
                 KZmodule_format("%s : %d", c.t("Number of Shells", "シェル数"), g.nshell),
                 KZmodule_format("%s : %d", c.t("Number of Materials", "材料番号数"), g.nprop),
                 KZmodule_format("%s : %d", c.t("Number of Gap Elements", "ギャップ要素設定数"), g.ngaps[2]),
                 KZmodule_format("%s : %d", c.t("Number of Contact Elements", "接触要素設定数"), g.ntouchs[1]),
                 KZmodule_format("%s : %d", c.t("Number of Truss Elements", "トラス要素設定数"), g.ntruss[1])};
    // The solid count alone decides whether a group is listed; the shell count is only printed
    // beside it. material_section uses the same test, so both sections name the same bone and
    // other groups.
    for (int k = 0; k < 10; ++k)
        if (g.bones_solid[k] >= 1)
            out.push_back(KZmodule_format("%s%d : SOLID=%d SHELL=%d", c.t("Bone Material N0.", "骨材料"), k + 1,
                                 g.bones_solid[k], g.bones_shell[k]));
    for (int k = 0; k < 10; ++k)
        if (g.others_solid[k] >= 1)
            out.push_back(KZmodule_format("%s%d : SOLID=%d SHELL=%d", c.t("Other Material NO.", "他材料"), k + 1,
                                 g.others_solid[k], g.others_shell[k]));
    // Rubber groups have a line without shells, and material_section does not list them.
    for (int k = 0; k < 10; ++k)
        if (g.rubb_solid[k] >= 1)
            out.push_back(KZmodule_format("%s%d : SOLID=%d", c.t("Rubber Material NO.", "ゴム材料"), k + 1, g.rubb_solid[k]));
    axis_lines(c, g.axis_calc, g.axis, out);
    return out;
}

// ---------------- material ----------------

namespace {

// Serves both Young's modulus and yield stress in bone_group, so a changed entry shows up in both
// lines.
const Name kLaws[] = {{"User-established", "ユーザー換算式"}, {"Keyak(1998)", "Keyak(1998)"},
                      {"Carter(1977)", "Carter(1977)"},        {"Minamisawa(1981)", "南澤(1981)"},
                      {"Keller[Vertebrae](1994)", "Keller[Vertebrae](1994)"},
                      {"Keller[All](1994)", "Keller[All](1994)"}};
// Codes 1 to 11 are fixed ratios, for example 5 is 0.3; codes 0 and 12 name a formula instead.
const Name kPoisson[] = {{"User-established", "ユーザー換算式"}, {"0.49", "0.49"}, {"0.45", "0.45"}, {"0.4", "0.4"},
                         {"0.35", "0.35"}, {"0.3", "0.3"}, {"0.25", "0.25"}, {"0.2", "0.2"}, {"0.15", "0.15"},
                         {"0.1", "0.1"}, {"0.05", "0.05"}, {"0.0", "0.0"}, {"Minamisawa(1981)", "南澤(1981)"}};
// Codes 1 to 10 step down from 1.0 to 0.1, so code 4 reads σt=0.7σm.
const Name kCritical[] = {{"User-established", "ユーザー換算式"}, {"σt=1.0σm", "σt=1.0σm"}, {"σt=0.9σm", "σt=0.9σm"},
                          {"σt=0.8σm", "σt=0.8σm"}, {"σt=0.7σm", "σt=0.7σm"}, {"σt=0.6σm", "σt=0.6σm"},
                          {"σt=0.5σm", "σt=0.5σm"}, {"σt=0.4σm", "σt=0.4σm"}, {"σt=0.3σm", "σt=0.3σm"},
                          {"σt=0.2σm", "σt=0.2σm"}, {"σt=0.1σm", "σt=0.1σm"}};
const Name kRelax[] = {{"User-established", "ユーザー換算式"}, {"0.1", "0.1"}, {"0.05", "0.05"},
                       {"Perfect Elastoplasticity", "完全弾塑性"}};
const Name kDensity[] = {{"Auto", "自動処理"}, {"Arbitrary", "ユーザー定義"}};
const Name kCriterion[] = {{"KZE_AI_B6GQ", "KZE_AI_B6GQ"}, {"Von-Mises", "Von-Mises"}, {"Drucker-Prager", "Drucker-Prager"}};
// Bone shells: the three stored methods.
const Name kBoneShell[] = {{"Calculated by Input CT Value", "皮質骨ＣＴ値から計算"},
                           {"MAX(Input CT, Adjacent Solid)", "皮質骨ＣＴ値・隣接ソリッド値の高値"},
                           {"Arbitrary", "ユーザー入力値"}};
// The numbering differs from the bone table: entered values are code 1 here and code 2 there.
const Name kOtherShell[] = {{"Value of Adjacent Solid", "隣接ソリッド値"}, {"Arbitrary", "ユーザー入力値"}};

// Filled by position from brace lists in bone_group and other_group. All members are doubles, so
// the compiler would not notice two of them swapped; a new member means changing every such list.
struct Values {
    double young, poisson, stress, yield, relax, density;
};
// Also filled by position: the code of the criterion first, then crush strain, mass factor and
// hysteresis factor.
struct Criterion {
    int func;
    double brstrain, mass1, mass2;
};

void value_lines(const Context& c, const Values& v, Lines& out) {
    // Takes its argument by value, so the conversion gets the address of a copy and the property
    // record keeps its stored unit. The label printed next to a value was made from the same unit
    // choice in the context, and the two must stay in step.
    auto pres = [&](double x) { return KZcalc_unit_pressure(0, &x, c.unit_pres); };
    const double dens = KZcalc_unit_density(0, &v.density, c.unit_dens);
    out.push_back(KZmodule_format("  %s : %f(%s)", c.t("Young's Modulus", "ヤング率"), pres(v.young), c.pres_label.c_str()));
    out.push_back(KZmodule_format("  %s : %f", c.t("Poisson's Ratio", "ポアソン比"), v.poisson));
    out.push_back(KZmodule_format("  %s : %f(%s)", c.t("Critical Stress", "臨界応力"), pres(v.stress), c.pres_label.c_str()));
    out.push_back(KZmodule_format("  %s : %f(%s)", c.t("Yield Stress", "降伏応力"), pres(v.yield), c.pres_label.c_str()));
    out.push_back(KZmodule_format("  %s : %f", c.t("Stress Relaxation factor", "応力緩和係数"), v.relax));
    out.push_back(KZmodule_format("  %s : %f(%s)", c.t("Density", "密度"), dens, c.dens_label.c_str()));
}

void criterion_lines(const Context& c, const Criterion& k, Lines& out) {
    out.push_back(KZmodule_format("  %s : %s", c.t("Yield Criterion", "降伏基準"), name_of(c, kCriterion, k.func).c_str()));
    out.push_back(KZmodule_format("  %s : %f", c.t("Strain of Crush(μ)", "圧壊ひずみ(μ)"), k.brstrain));
    out.push_back(KZmodule_format("  %s : %f", c.t("Mass Relaxation Factor", "質量減衰係数"), k.mass1));
    out.push_back(KZmodule_format("  %s : %f", c.t("Hysteresis Relaxation Factor", "構造減衰係数"), k.mass2));
}

const char* shell_method_label(const Context& c) { return c.t("Property of Shell Material", "シェル材料の計算方法"); }

void shell_head(const Context& c, double thick, Lines& out) {
    out.push_back(KZmodule_format(" %s", c.t("Shell Material", "シェル材料")));
    out.push_back(KZmodule_format("  %s : %f(mm)", c.t("Thickness of Shell", "シェルの厚さ"), thick));
}

// Writes one bone group: the solid part, its yield criterion and, if shells is true, the shell
// part with a criterion of its own. g is the index from 0, shared by the geometry and property
// arrays.
void bone_group(const Context& c, const PRJform_proplimit_bones& b, int g, bool shells, Lines& out) {
    const char* label = c.t("Bone Material NO.", "骨材料");
    // Type 0 has one set of numbers for the whole group. For any other type the lines name the
    // chosen formulas, so the same headings carry names instead of values and no unit.
    if (b.proptype[g] == 0) {
        out.push_back(KZmodule_format("%s%d : %s", label, g + 1, c.t("Homogeneous Material", "均質材料")));
        value_lines(c, {b.k_young[g], b.k_poisson[g], b.k_stress[g], b.k_yield[g], b.k_relax[g], b.k_density[g]}, out);
    } else {
        out.push_back(KZmodule_format("%s%d : %s", label, g + 1, c.t("Nonhomogeneous Material", "不均質材料")));
        auto line = [&](const char* en, const char* ja, const std::string& name) {
            out.push_back(KZmodule_format("  %s : %s", c.t(en, ja), name.c_str()));
        };
        line("Young's Modulus", "ヤング率", name_of(c, kLaws, b.f_young[g]));
        line("Poisson's Ratio", "ポアソン比", name_of(c, kPoisson, b.f_poisson[g]));
        line("Critical Stress", "臨界応力", name_of(c, kCritical, b.f_stress[g]));
        line("Yield Stress", "降伏応力", name_of(c, kLaws, b.f_yield[g]));
        line("Stress Relaxation factor", "応力緩和係数", name_of(c, kRelax, b.f_relax[g]));
        line("Density", "密度", name_of(c, kDensity, b.f_density[g]));
    }
    // Printed for both types, since the criterion does not depend on how the values were chosen.
    criterion_lines(c, {b.f_yieldfunc[g], b.f_brstrain[g], b.f_mass1[g], b.f_mass2[g]}, out);
    if (!shells) return;
    shell_head(c, b.sh_thick[g], out);
    const int m = b.sh_method[g];
    // Methods 0 and 1 both work from the cortical CT value, which is therefore shown with them.
    // Method 2 shows the entered values, and an unknown method shows only its number.
    if (m == 0 || m == 1) {
        out.push_back(KZmodule_format("  %s : %s", shell_method_label(c), name_of(c, kBoneShell, m).c_str()));
        // trunc cuts the fraction toward zero, so 1250.9 is shown as 1250 and -0.5 as 0.
        out.push_back(KZmodule_format("  %s : %d", c.t("CT Value for Shell", "皮質骨ＣＴ値"), static_cast<int>(std::trunc(b.sh_cortex[g]))));
    } else if (m == 2) {
        out.push_back(KZmodule_format("  %s : %s", shell_method_label(c), name_of(c, kBoneShell, m).c_str()));
        value_lines(c, {b.sh_young[g], b.sh_poisson[g], b.sh_stress[g], b.sh_yield[g], b.sh_relax[g], b.sh_density[g]},
                    out);
    } else {
        out.push_back(KZmodule_format("  %s : %d", shell_method_label(c), m));
    }
    // Follows whichever method was found, an unknown one included.
    criterion_lines(c, {b.sh_yieldfunc[g], b.sh_brstrain[g], b.sh_mass1[g], b.sh_mass2[g]}, out);
}

// Like bone_group, but the solid values are always plain numbers, as these groups have no choice
// of formulas.
void other_group(const Context& c, const PRJform_proplimit_others& o, int g, bool shells, Lines& out) {
    out.push_back(KZmodule_format("%s%d :", c.t("Other Material NO.", "他材料"), g + 1));
    value_lines(c, {o.so_young[g], o.so_poisson[g], o.so_stress[g], o.so_yield[g], o.so_relax[g], o.so_density[g]}, out);
    criterion_lines(c, {o.so_yieldfunc[g], o.so_brstrain[g], o.so_mass1[g], o.so_mass2[g]}, out);
    if (!shells) return;
    shell_head(c, o.sh_thick[g], out);
    const int m = o.sh_method[g];
    // With method 0 the shell takes over the values of the adjacent solid, so there is nothing to
    // list; method 1 adds the entered ones.
    if (m == 0 || m == 1) {
        out.push_back(KZmodule_format("  %s : %s", shell_method_label(c), name_of(c, kOtherShell, m).c_str()));
        if (m == 1)
            value_lines(c, {o.sh_young[g], o.sh_poisson[g], o.sh_stress[g], o.sh_yield[g], o.sh_relax[g], o.sh_density[g]},
                        out);
    } else {
        out.push_back(KZmodule_format("  %s : %d", shell_method_label(c), m));
    }
    criterion_lines(c, {o.sh_yieldfunc[g], o.sh_brstrain[g], o.sh_mass1[g], o.sh_mass2[g]}, out);
}

}  // namespace

Lines material_section(const Context& c, const Records& r) {
    Lines out = {c.t("++ Material Property ++", "■■ 材料特性 ■■")};
    const PRJform_geom& g = r.geom;  // zero without a reconstructed model: no group is listed
    // The same k selects the group in the geometry and in the property record. The shell part is
    // asked for only when the group has at least one shell element.
    for (int k = 0; k < 10; ++k)
        if (g.bones_solid[k] >= 1) bone_group(c, r.prop.bones, k, g.bones_shell[k] >= 1, out);
    for (int k = 0; k < 10; ++k)
        if (g.others_solid[k] >= 1) other_group(c, r.prop.others, k, g.others_shell[k] >= 1, out);
    return out;
}

// ---------------- loads and analysis ----------------

bool load_section(const Context& c, const PRJform_forc& f, Lines& out) {
    // Replaces whatever the caller had in out, so lines to be kept belong in another list;
    // KZfunc_rw_allinfo_read passes a fresh one and appends it afterwards.
    out = {c.t("++ Load/Constraint ++", "■■ 荷重拘束条件 ■■")};
    const char* group = c.t("Load Group", "荷重グループ");
    auto nodes = [&](int n) { return KZmodule_format("  %s : %d", c.t("Number of Loaded Nodes", "荷重節点数"), n); };
    auto subs = [&](int n) { return KZmodule_format("  %s : %d", c.t("Number of Additional Loads", "追加荷重数"), n); };
    auto xyz = [&](const char* en, const char* ja, const double* u) {
        return KZmodule_format("  %s : x=%f y=%f z=%f", c.t(en, ja), u[0], u[1], u[2]);
    };
    for (int i = 0; i < f.nforce; ++i) {
        const PRJform_force& x = f.force[i];
        // Empty groups are skipped before the type is looked at, so an unknown type stops the
        // report only in a group that has nodes.
        if (x.nnodes < 1) continue;
        switch (x.type) {
            case 0:
                out.push_back(KZmodule_format("%s%d : %s", group, i + 1, c.t("Load", "並進荷重")));
                out.push_back(nodes(x.nnodes));
                out.push_back(xyz("Load Direction", "荷重方向", x.units));
                out.push_back(KZmodule_format("  %s : %f", c.t("Load Value", "並進荷重値"), x.sums[0]));
                out.push_back(subs(x.subnum));
                break;
            case 1: {
                static const double zero[3] = {0, 0, 0};
                out.push_back(KZmodule_format("%s%d : %s", group, i + 1, c.t("Load + Rotation", "並進・回転荷重")));
                out.push_back(nodes(x.nnodes));
                // A load that only rotates has no positive sum, and its direction is then shown as
                // zeros whatever units holds.
                out.push_back(xyz("Load Direction", "荷重方向", x.sums[0] > 0 ? x.units : zero));
                out.push_back(KZmodule_format("  %s : rx=%f ry=%f rz=%f", c.t("Rotational Load", "回転荷重値"), x.rotate[0],
                                     x.rotate[1], x.rotate[2]));
                out.push_back(subs(x.subnum));
                break;
            }
            case 2:
                out.push_back(KZmodule_format("%s%d : %s", group, i + 1, c.t("Forced Displacement", "強制変位")));
                out.push_back(nodes(x.nnodes));
                out.push_back(xyz("Direction of Forced Displacement", "強制変位方向", x.units));
                out.push_back(KZmodule_format("  %s : %f", c.t("Displacement", "強制変位値"), x.displace));
                out.push_back(subs(x.subnum));
                break;
            // Pressure has neither a direction line nor a count of additional loads.
            case 3:
                out.push_back(KZmodule_format("%s%d : %s", group, i + 1, c.t("Pressure", "面圧")));
                out.push_back(nodes(x.nnodes));
                out.push_back(KZmodule_format("  %s : %f", c.t("Pressure Value", "面圧値"), x.sums[0]));
                break;
            default:
                // out already holds the lines of the groups before this one; the caller must drop
                // them, as KZfunc_rw_allinfo_read does.
                return false;
        }
    }
    // Three translations, then three rotations, in the order of the flags array in the loop below.
    // The two are matched by position and must change together.
    static const Name dirs[6] = {{"X direction", "Ｘ方向"},        {"Y direction", "Ｙ方向"},
                                 {"Z direction", "Ｚ方向"},        {"θx direction", "θx方向"},
                                 {"θy direction", "θy方向"}, {"θz direction", "θz方向"}};
    for (int i = 0; i < f.nlimit; ++i) {
        const PRJform_limit& l = f.limit[i];
        if (l.nnodes < 1) continue;
        out.push_back(KZmodule_format("%s%d", c.t("Constraint Group", "拘束グループ"), i + 1));
        out.push_back(KZmodule_format("  %s : %d", c.t("Number of Constrained nodes", "拘束節点数"), l.nnodes));
        std::string line = KZmodule_format("  %s :", c.t("Constrained", "拘束方向"));
        const int32_t flags[6] = {l.lx_val, l.ly_val, l.lz_val, l.lx_rot, l.ly_rot, l.lz_rot};
        // The names of the set directions follow on one line: flags for lx_val and lz_rot give the
        // X direction and the θz direction.
        for (int d = 0; d < 6; ++d)
            if (flags[d]) line += std::string(" ") + c.t(dirs[d].en, dirs[d].ja);
        out.push_back(line);
    }
    for (int i = 0; i < f.nveloc; ++i) {
        const PRJform_veloc& v = f.veloc[i];
        // The number of solids alone decides whether a velocity group is listed, even though
        // shells are printed as well.
        if (v.nsolid < 1) continue;
        out.push_back(KZmodule_format("%s%d", c.t("Initial Velocity Group", "初速グループ"), i + 1));
        out.push_back(KZmodule_format("  %s : SOLID=%d  SHELL=%d", c.t("Number of Elements", "初速対象要素数"), v.nsolid, v.nshell));
        out.push_back(xyz("Direction", "初速方向", v.units));
        out.push_back(KZmodule_format("  %s : %f", c.t("Velocity", "初速値"), v.magvalue));
    }
    return true;
}

Lines analysis_section(const Context& c, const Records& r) {
    Lines out = {c.t("++ Analysis ++", "■■ 解析 ■■")};
    if (!r.has_set) return out;  // the solver choice is a setting
    const PRJform_set& s = r.set;
    const char* solver = c.t("Solver", "ソルバー");
    // steps says whether the time table is printed, dynamic whether the total time is shown and
    // which end time scales the table.
    bool steps = true, dynamic = false;
    // Type 0 keeps its kind of analysis in solver1; any other type uses the three switches in
    // solver2 and leaves steps true.
    if (s.solver_type == 0) {
        static const Name kinds[] = {{"Elastic Analysis", "弾性解析"},
                                     {"Prediction of Elastic Failure", "弾性骨折線予測解析"},
                                     {"Prediction of Plastic Failure", "非線形骨折線予測解析"}};
        // The range is tested first because name_of would print an unknown code as a number; here
        // the brackets stay empty.
        const std::string kind = s.solver1 >= 0 && s.solver1 <= 2 ? name_of(c, kinds, s.solver1) : std::string();
        out.push_back(KZmodule_format("%s : %s(%s)", solver, c.t("Core V1", "コアＶ１"), kind.c_str()));
        // Among the kinds of this solver only plastic failure goes through load steps, so the
        // others end after the memory line.
        steps = s.solver1 == 2;
    } else {
        dynamic = s.solver2[2] != 0;
        out.push_back(KZmodule_format("%s : %s(%s %s %s)", solver, c.t("Core V2", "コアＶ２"),
                             s.solver2[0] ? c.t("with Geometric Non-linear", "幾何学的非線形あり")
                                          : c.t("w/o Geometric Non-linear", "幾何学的非線形なし"),
                             s.solver2[1] ? c.t("with Material Non-linear", "材料非線形あり")
                                          : c.t("w/o Material Non-linear", "材料非線形なし"),
                             dynamic ? c.t("Dynamic Analysis", "動解析") : c.t("Static Analysis", "静解析")));
    }
    // 0 is shown as the single-core direct solver, the value older settings files carry for it
    static const Name solv[] = {{"Direct(Multi-core)", "直接法"}, {"Direct(Single-core)", "直接法(アウトコア対応)"},
                                {nullptr, nullptr}, {"Iterative(CG-method)", "反復法(ＣＧ法)"},
                                {"Iterative(CG by GPU)", "反復法(ＣＧ法・ＧＰＵ対応)"},
                                {"Iterative(BiCGstab)", "反復法(ＣＧ法・BiCGstab)"}};
    // The table starts at code -2, so code 1 finds entry 3, the CG method. Entry 2 is the gap for
    // code 0, which is turned into -1 before the lookup.
    out.push_back(KZmodule_format("%s : %s", c.t("Solver Type", "解法種別"),
                         name_of(c, solv, s.solv_kind == 0 ? -1 : s.solv_kind, -2).c_str()));
    out.push_back(KZmodule_format("%s : %d(MB)", c.t("Memory Usage for Analysis (MB)", "解析使用メモリ(MB)"), s.solv_mem));
    const PRJform_cond& k = r.cond;
    if (dynamic) out.push_back(KZmodule_format("%s : %f", c.t("Dynamic Analysis Time", "動解析総時間"), k.dend_time));
    if (!steps) return out;
    // The count from the file is capped before it serves as a limit for the indexes into times and
    // divide.
    const int kukan = std::min<int>(k.kukan, KZ_COND_MAXKUKAN);
    // kukan counts time points including the start, so 4 points make 3 steps, numbered 1 to 3 in
    // the loop below.
    out.push_back(KZmodule_format("%s : %d", c.t("Step", "時系列区間数"), kukan - 1));
    // The stored times are multiplied by the end time of the chosen analysis: a time of 0.5 with
    // an end of 2 is shown as 1.0.
    const double end = dynamic ? k.dend_time : k.send_time;
    for (int st = 1; st < kukan; ++st)
        out.push_back(KZmodule_format("  no.%02d : %f %d%s", st, static_cast<double>(static_cast<float>(k.times[st] * end)),
                             k.divide[st], c.t("Substep", "分割")));
    out.push_back(c.t("Load Scale by Step", "時系列荷重倍率"));
    for (int ci = 0; ci < k.ncase; ++ci) {
        const PRJform_cond_case& cs = k.cases[ci];
        // Adds one line of factors for a kind of load the case uses, from point 1 on to match the
        // step lines above.
        auto scale = [&](int used, const char* en, const char* ja, const double* v) {
            if (!used) return;
            std::string line = KZmodule_format("%s ", c.t(en, ja));
            // A case has its own number of points, which may be smaller than kukan: with kukan = 5
            // and ntimes = 3 only points 1 and 2 are printed. A null array leaves just the label.
            for (int st = 1; st < kukan && st < cs.ntimes && v; ++st) line += KZmodule_format("%f ", v[st]);
            out.push_back(line);
        };
        scale(cs.base_used, "Load Scale", "並進荷重値倍率", cs.base_magnify);
        scale(cs.rot_used, "Rotational Load Scale", "回転荷重値倍率", cs.rot_magnify);
        scale(cs.disp_used, "Forced Displacement Scale", "強制変位値倍率", cs.disp_magnify);
    }
    return out;
}

}  // namespace kz::allinfo
