// Module probe_solv: the results of the picked nodes or elements of one load step as an information text, a
// highlight of the picked items, the status of the CSV file and, on request, the CSV file itself.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_unit.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/probe_common.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "probe_s_data.h"

namespace kz::probe {

namespace {

// Reduces the results of a pick to one set of values and shows them as text beside a highlight.
// KZprobe_solv_update calls KZfunc_probe_solv_out_strings, which gathers a SolvData and lets
// node_lines or elem_lines build the text from node_aggregate or elem_aggregate. The aggregates
// take positions in the pick list and a rule: 1 maximum, 2 minimum, 3 plain mean for elements, 0
// mean (weighted by size for elements). The CSV writer uses the same aggregates and labels, so a
// change here alters both outputs. Aggregates come back in the solver's units and are converted
// afterwards.
const char* const kModule = "probe_solv";

}  // namespace

// Reads quantity v (0 to 10, in the order of elem_label) of element number e, which is not a pick
// position. Quantities 0 to 3 share two arrays, a maximum and a minimum in each; 4 to 10 have an
// array each. For a shell with e = 5, layer 1 and v = 3 the index is 6*5 + 2*1 + 1 = 33 in
// cdata[1]; for a solid it is 3*5 + 2 = 17.
float SolvData::value(int e, int v) const {
    const bool shell = kind == 1;
    const int L = sh_plane;
    if (v < 4) {
        const float* c = cdata[v < 2 ? 0 : 1];
        const bool second = v == 1 || v == 3;
        return shell ? c[6 * e + 2 * L + (second ? 1 : 0)] : c[3 * e + (second ? 2 : 0)];
    }
    // The first two arrays hold four quantities, so v = 4 continues at cdata[2] and v = 10 ends at
    // cdata[8].
    const float* c = cdata[v - 2];
    return shell ? c[3 * e + L] : c[e];
}

// Translates the solver's state codes into three flags for element number e; shells are read at
// the chosen layer. The codes depend on the solver version, so the raw numbers must not be
// compared elsewhere without it.
void SolvData::states(int e, bool* plastic, bool* crushed, bool* cracked) const {
    const bool shell = kind == 1;
    const int L = sh_plane;
    // Version 1 stores two numbers, so an element can be plastic and cracked at once: the pair 1,
    // 1 sets both flags. Other versions store one code, which sets at most one flag, and there 1
    // means cracked, not plastic.
    if (version == 1) {
        const int at = shell ? 6 * e + 2 * L : 2 * e;
        *plastic = cstate[at] == 1;
        *crushed = cstate[at] == 2;
        *cracked = cstate[at + 1] != 0;
    } else {
        const int s = shell ? cstate[3 * e + L] : cstate[e];
        *cracked = s == 1;
        *plastic = s == 2;
        *crushed = s == 3;
    }
}

// Gives the areas of picked shells or the volumes of picked solids. The result follows the pick
// list, so it is indexed by pick position and not by element number. For other kinds it is empty.
std::vector<double> SolvData::sizes() const {
    std::vector<double> w;
    if (kind != 1 && kind != 2) return w;
    try {
        w.resize(static_cast<size_t>(count));
    } catch (...) {
        // A failed allocation also gives an empty vector; callers notice it by comparing the
        // length with count.
        return {};
    }
    if (kind == 1)
        KZcalc_measure_tri_sizefd_each(count, lists, coords, w.data());
    else
        KZcalc_measure_tetra_sizefd_each(count, lists, coords, w.data());
    return w;
}

// Reduces vector quantity q of the members to one vector, its length and the length of the sum.
// Maximum and minimum pick a whole member vector by length and do not mix components. For (3,0,0)
// and (0,4,0), rule 1 gives (0,4,0) with length 4, and rule 0 gives (1.5,2,0) with length 2.5; the
// total is 5 in both cases.
NodeAgg node_aggregate(const SolvData& d, int q, const std::vector<int>& members, int rule) {
    NodeAgg a;
    // Protects the access to members[0] and the division by the member count.
    if (members.empty()) return a;
    double sum[3] = {0, 0, 0};
    const float* chosen = d.node_vec(q, members[0]);
    float chosen_len = 0;
    KZcalc_measure_vector_leng(chosen, &chosen_len);
    for (int m : members) {
        const float* v = d.node_vec(q, m);
        for (int j = 0; j < 3; ++j) sum[j] += v[j];
        if (rule == 1 || rule == 2) {
            float len = 0;
            KZcalc_measure_vector_leng(v, &len);
            // The comparison is strict, so the first of several equally long vectors is kept.
            if (rule == 1 ? len > chosen_len : len < chosen_len) chosen = v, chosen_len = len;
        }
    }
    if (rule == 1 || rule == 2) {
        for (int j = 0; j < 3; ++j) a.v[j] = chosen[j];
    } else {
        for (int j = 0; j < 3; ++j) a.v[j] = static_cast<float>(sum[j] / static_cast<double>(members.size()));
    }
    // This is the length of the resulting vector, not the mean of the lengths: under the mean,
    // opposite vectors cancel out.
    KZcalc_measure_vector_leng(a.v, &a.len);
    double total = 0;
    // The total comes from the sum whatever the rule, so opposite forces reduce it as well.
    KZcalc_measure_vector_lengd(sum, &total);
    a.total = static_cast<float>(total);
    return a;
}

// Reduces the 11 quantities of the members and counts their states. Rule 0 needs sizes filled for
// the whole pick; the other rules do not touch it, so it may then be empty. Without cell data the
// result stays at its defaults.
ElemAgg elem_aggregate(const SolvData& d, const std::vector<int>& members, int rule, const std::vector<double>& sizes) {
    ElemAgg a;
    if (members.empty()) return a;
    if (d.has_cells()) {
        double wsum = 0;
        if (rule == 0) {
            for (int m : members) wsum += sizes[m];
            if (wsum == 0.0) rule = 3;  // no size to weigh by: the plain mean
        }
        // Quantities are reduced one by one, so under rule 1 or 2 they may come from different
        // elements. With values 10 and 20 and sizes 1 and 3, rule 0 gives 70/4 = 17.5, rule 3
        // gives 15 and rule 1 gives 20.
        for (int v = 0; v < 11; ++v) {
            double acc = 0;
            float best = d.value(d.numbs[members[0]], v);
            for (int m : members) {
                // The value is looked up by element number, its weight by pick position; swapping
                // the two indexes would read the wrong element.
                const float x = d.value(d.numbs[m], v);
                if (rule == 0)
                    acc += static_cast<double>(x) * sizes[m];
                else if (rule == 3)
                    acc += x;
                else if (rule == 1 ? x > best : x < best)
                    best = x;
            }
            a.v[v] = rule == 0   ? static_cast<float>(acc / wsum)
                     : rule == 3 ? static_cast<float>(acc / static_cast<double>(members.size()))
                                 : best;
        }
        // The counts do not depend on the rule, and an element with two flags set is counted under
        // both.
        for (int m : members) {
            bool p = false, c = false, k = false;
            d.states(d.numbs[m], &p, &c, &k);
            a.plastic += p;
            a.crushed += c;
            a.cracked += k;
        }
    }
    return a;
}

// Converts in place the quantities with the dimension of a pressure: the stresses and the energy
// per volume. Strains and risks have no such unit. Call it once per aggregate, as a second call
// would convert again.
void convert_pressures(float* v, int unit_pres) {
    for (int k : {0, 1, 4, 5, 8}) KZcalc_unit_pressure_chgarray(1, 0, &v[k], unit_pres);
}

// The order of both tables is that of the v in SolvData::value, and callers pair the two by index.
// v must be 0 to 10.
const char* elem_label(int v) {
    static const char* const en[11] = {"Max. Principal Stress", "Min. Principal Stress", "Max. Principal Strain",
                                       "Min. Principal Strain", "Equivalent Stress", "Max. Shear Stress",
                                       "Max. Shear Strain", "Equivalent Plastic Strain", "Strain Energy Density",
                                       "Tensile Failure Risk", "Yield Risk"};
    static const char* const ja[11] = {"最大主応力", "最小主応力", "最大主ひずみ", "最小主ひずみ",
                                       "相当応力", "最大せん断応力", "最大せん断ひずみ", "相当塑性ひずみ",
                                       "ひずみエネルギー密度", "引張破壊リスク", "降伏リスク"};
    return KZlang_check_lang() ? en[v] : ja[v];
}

namespace {

// Builds the text for picked nodes, treating the pick as one set whatever its groups. rule must be
// 0 to 2, because the heading tables have three entries; the caller turns 3 into 0 beforehand. The
// pick must not be empty, since the coordinates are divided by its count.
std::vector<std::string> node_lines(const SolvData& d, int rule, int unit_load) {
    const bool en = KZlang_check_lang() != 0;
    auto L = [en](const char* e, const char* j) { return en ? e : j; };
    char fu[32] = "";
    KZcalc_unit_label(KUNIT_LOAD, unit_load, fu);
    // The aggregates expect positions in the pick list, so the whole pick is 0 to count - 1.
    std::vector<int> all(static_cast<size_t>(d.count));
    for (int i = 0; i < d.count; ++i) all[i] = i;
    const bool one = d.count == 1;
    std::vector<std::string> out;
    static const char* const head_en[3] = {"## Node Information(Average) ##", "## Node Information(Maximum) ##",
                                           "## Node Information(Minimum) ##"};
    static const char* const head_ja[3] = {"### 節点情報(平均値) ###", "### 節点情報(最大値) ###",
                                           "### 節点情報(最小値) ###"};
    out.push_back(one ? L("## Node Information ##", "### 節点情報 ###") : (en ? head_en[rule] : head_ja[rule]));
    out.push_back(KZmodule_format("%s : %d", L("Number of Groups", "グループ数"), d.ngroup));
    double c[3] = {0, 0, 0};
    // For a single node the mean is the node's own coordinate, so both branches below can print
    // it.
    for (int i : all)
        for (int j = 0; j < 3; ++j) c[j] += d.coords[3 * static_cast<size_t>(d.numbs[i]) + j];
    for (double& x : c) x /= d.count;
    if (one) {
        out.push_back(KZmodule_format("%s : %d", L("Node NO.", "節点番号"), d.numbs[0] + 1));
        out.push_back(KZmodule_format("%s : (%.4f , %.4f , %.4f)", L("Coordinate", "節点座標"), c[0], c[1], c[2]));
    } else {
        out.push_back(KZmodule_format("%s : %d", L("Number of Nodes", "総節点数"), d.count));
        out.push_back(KZmodule_format("%s : (%.4f , %.4f , %.4f)", L("Coordinate(Average)", "節点座標(平均)"), c[0],
                                      c[1], c[2]));
    }
    // Quantity 0 is the displacement and is printed as stored; the four below it are forces and
    // follow unit_load.
    const NodeAgg disp = node_aggregate(d, 0, all, rule);
    out.push_back(KZmodule_format("%s : (%.4f , %.4f , %.4f)", L("Displacement", "変位"), disp.v[0], disp.v[1],
                                  disp.v[2]));
    out.push_back(KZmodule_format("%s : %f", L("Displacement", "変位の大きさ"), disp.len));
    static const char* const q_en[4] = {"Load", "Contact Force", "Constraint Force", "Truss Tension"};
    static const char* const q_ja[4] = {"荷重", "接触反力", "外部拘束力", "トラス張力"};
    for (int q = 1; q <= 4; ++q) {
        NodeAgg a = node_aggregate(d, q, all, rule);
        // Length and total were computed before the conversion, so they are converted separately.
        KZcalc_unit_load_chgarray(3, 0, a.v, unit_load);
        KZcalc_unit_load_chgarray(1, 0, &a.len, unit_load);
        KZcalc_unit_load_chgarray(1, 0, &a.total, unit_load);
        out.push_back(KZmodule_format("### %s ###", en ? q_en[q - 1] : q_ja[q - 1]));
        out.push_back(KZmodule_format("%s : (%.4f , %.4f , %.4f) (%s)", L("Component", "(X,Y,Z)成分"), a.v[0], a.v[1],
                                      a.v[2], fu));
        out.push_back(KZmodule_format("%s : %f (%s)", L("Scalar", "大きさ"), a.len, fu));
        out.push_back(KZmodule_format("%s : %f (%s)", L("Total", "総量"), a.total, fu));
    }
    return out;
}

// The element lines; false when the weights cannot be allocated.
bool elem_lines(const SolvData& d, int rule, int unit_pres, std::vector<std::string>* out) {
    const bool en = KZlang_check_lang() != 0;
    auto L = [en](const char* e, const char* j) { return en ? e : j; };
    char pu[32] = "";
    KZcalc_unit_label(KUNIT_PRESSURE, unit_pres, pu);
    std::vector<int> all(static_cast<size_t>(d.count));
    for (int i = 0; i < d.count; ++i) all[i] = i;
    std::vector<double> sizes;
    // Weights are needed for the size-weighted mean alone; with another rule the vector stays
    // empty and nothing is allocated.
    if (rule == 0 && d.has_cells()) {
        sizes = d.sizes();
        if (sizes.size() != static_cast<size_t>(d.count)) return false;
    }
    const bool one = d.count == 1;
    static const char* const head_en[4] = {"## Element Information(Ave.) ##", "## Element Information(Max.) ##",
                                           "## Element Information(Min.) ##", "## Element Info.(Arithmetic Ave.) ##"};
    static const char* const head_ja[4] = {"### セル情報(平均値) ###", "### セル情報(最大値) ###",
                                           "### セル情報(最小値) ###", "### セル情報(相加平均値) ###"};
    out->push_back(one ? L("## Element Information ##", "### セル情報 ###") : (en ? head_en[rule] : head_ja[rule]));
    for (std::string& l : element_lines(d.kind, d.ngroup, d.count, d.numbs[0], d.lists, d.total))
        out->push_back(std::move(l));
    ElemAgg a = elem_aggregate(d, all, rule, sizes);
    convert_pressures(a.v, unit_pres);
    for (int v = 0; v < 11; ++v) {
        // Three asterisks mark a quantity without data: the whole list when the result has no cell
        // data, and the equivalent plastic strain for solver version 1.
        if (!d.has_cells() || (v == 7 && d.version == 1))
            out->push_back(KZmodule_format("%s : ***", elem_label(v)));
        else if (v >= 9)
            out->push_back(KZmodule_format("%s : %e (%%)", elem_label(v), a.v[v]));
        else if (is_pressure(v))
            out->push_back(KZmodule_format("%s : %e (%s)", elem_label(v), a.v[v], pu));
        else
            out->push_back(KZmodule_format("%s : %e", elem_label(v), a.v[v]));
    }
    out->push_back(KZmodule_format("%s : %d", L("Number of Plastic Elements", "    塑性要素数"), a.plastic));
    out->push_back(KZmodule_format("%s : %d", L("Number of Crushed Elements", "    圧壊要素数"), a.crushed));
    out->push_back(KZmodule_format("%s : %d", L("Number of Cracked Elements", "ひび割れ要素数"), a.cracked));
    return true;
}

}  // namespace

}  // namespace kz::probe

int KZfunc_probe_solv_init(OMobj_id out_info, OMobj_id out) {
    return kz::probe::put_no_output("probe_solv", out_info, out);
}

int KZfunc_probe_solv_out_strings(OMobj_id in, OMobj_id model_in, int* coll_type, int unit_pres, int unit_load,
                                  OMobj_id out_info, OMobj_id out) {
    using namespace kz::probe;
    // Clears the previous highlight before gathering, so a run that finds nothing picked leaves no
    // old geometry behind.
    if (KZgeom_init_output(out) != 1) {
        KZmodule_error(kModule, "KZgeom_init_output");
        return -1;
    }
    SolvData d;
    if (d.gather(in, model_in) != 1) {
        KZmodule_error(kModule, "KZfunc_probe_solv_get");
        return -1;
    }
    // The correction goes through the pointer so that the caller can show the rule really used. It
    // also keeps the index into the heading tables in range: three for nodes, four for elements.
    if (*coll_type < 0 || *coll_type > 3 || (d.kind == 0 && *coll_type == 3)) *coll_type = 0;
    std::vector<std::string> lines;
    // With nothing picked a text still goes out, but no highlight is drawn further down.
    if (d.kind == -1) {
        lines.emplace_back(no_output_text());
    } else if (d.kind == 0) {
        lines = node_lines(d, *coll_type, unit_load);
    } else if (!elem_lines(d, *coll_type, unit_pres, &lines)) {
        KZmodule_error(kModule, "memory allocation failure!");
        return -1;
    }
    if (put_lines(kModule, out_info, lines) != 1) return -1;
    if (d.kind != -1 &&
        put_highlight(kModule, out, d.kind, d.coords, d.nnodes, d.numbs, d.lists, d.count) != 1)
        return -1;
    return 1;
}

int KZfunc_probe_solv_inf_file(const char* path, int* state, int* lines, int after_write) {
    return kz::probe::file_check(path, state, lines, after_write != 0);
}

int KZprobe_solv_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    // the aggregation type it hands back is no change of the user's at its next run
    const int seq = KZmodule_own_writes::seen(obj, seq_num);
    const KZmodule_params p(obj, "probe_solv");
    OMobj_id in = p.sub("in"), model_in = p.sub("model_in"), out_info = p.sub("out_info"), out = p.sub("out");
    xp_long nnodes = 0;
    if (FLDget_nnodes_n(in, &nnodes) != 1 || nnodes < 1) return 1;
    int result_change = 0, divide = 0, unit_pres = 0, unit_load = 0, coll_type = 0, filecheck = 0, overwrite = 0;
    if (!p.get("result_change", result_change) || !p.get("divide", divide) || !p.get("unit_pres", unit_pres) ||
        !p.get("unit_load", unit_load) || !p.get("coll_type", coll_type) || !p.get("filecheck", filecheck) ||
        !p.get("overwrite", overwrite))
        return 0;
    const std::string filename = kz::probe::read_filename(obj);
    const bool in_changed = p.changed("in", seq);
    // A replaced result clears text and highlight and ends the run, before the branch below could
    // gather from it.
    if (in_changed && result_change == 1) {
        if (KZfunc_probe_solv_init(out_info, out) != 1) return p.fail("KZfunc_probe_solv_init");
        return 1;
    }
    // A new rule changes the text too, so coll_type is tested here along with the inputs. File
    // events wait for a run without these changes.
    if (in_changed || p.changed("model_in", seq) || p.changed("coll_type", seq)) {
        const int before = coll_type;
        if (KZfunc_probe_solv_out_strings(in, model_in, &coll_type, unit_pres, unit_load, out_info, out) != 1)
            return p.fail("KZfunc_probe_solv_out_strings");
        // The parameter is written back just when a nonzero choice was lowered to 0, for example 3
        // with picked nodes.
        if (coll_type == 0 && before != 0) {
            // Must be in place before the set below, so that the write is recorded as the module's
            // own and does not start the text again.
            KZmodule_own_writes quiet(obj);
            if (!p.set("coll_type", 0)) return 0;
        }
        return 1;
    }
    const kz::probe::FileSteps steps{"KZfunc_probe_solv_inf_file", "KZfunc_probe_solv_out_file",
                                     "KZfunc_probe_solv_out_file2"};
    return kz::probe::file_events(p, seq, filecheck, overwrite, divide, filename, steps, [&](const char* path) {
        // divide selects the file layout: nonzero gives one row per picked item, 0 one row per
        // group with the chosen rule.
        return divide != 0 ? KZfunc_probe_solv_out_file2(in, model_in, unit_pres, unit_load, path)
                           : KZfunc_probe_solv_out_file(in, model_in, coll_type, unit_pres, unit_load, path);
    });
}
