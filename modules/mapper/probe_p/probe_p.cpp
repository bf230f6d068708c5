// Module probe_prop: the positions of picked nodes, or the sizes, corners, centres and material properties of
// picked elements of the property field, as an information text, a highlight of the picked items, the status of
// the CSV file and, on request, the CSV file itself.
#include "probe_p.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_unit.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/probe_common.h"
#include "mapper/common/probe_pick.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

namespace kz::probe {

namespace {

// Gathers picked nodes or elements with six property components per cell, and shows them as text
// and as a highlight. KZprobe_prop_update dispatches the events; KZfunc_probe_prop_get fills a
// PropData, whose destructor frees the arrays through KZfunc_probe_prop_free. The prop_ functions
// and node_mean reduce a list of pick positions to a centre, a size or a set of property values,
// so they work for a whole selection as well as for a part of it. Components are indexed by cell
// number, corner lists by pick position, and the two must not be mixed. Unit conversion happens at
// the end of prop_aggregate; the gathered components stay in their stored units.
const char* const kModule = "probe_prop";

const char* L(const char* en, const char* ja) { return KZlang_text(en, ja); }

}  // namespace

// m is a pick position, not a cell number; kind decides whether the result is an area or a volume.
double PropData::size(int m) const { return elem_size(kind, lists, coords, m); }

void PropData::centre(int m, float c[3]) const {
    // The corners of pick m start at m times the corner count: for solids, position 2 begins at
    // entry 8. Valid for element kinds alone, since kind 0 has no corner lists to read here.
    const int* n = lists + corners() * static_cast<size_t>(m);
    for (int j = 0; j < 3; ++j) {
        float sum = 0;
        for (int k = 0; k < corners(); ++k) sum += coords[3 * static_cast<size_t>(n[k]) + j];
        c[j] = sum / static_cast<float>(corners());
    }
}

// Each member's centre counts once, whatever its size. No members give the origin instead of a
// division by zero.
void prop_centre(const PropData& d, const std::vector<int>& members, float c[3]) {
    double sum[3] = {0, 0, 0};
    for (int m : members) {
        float e[3];
        d.centre(m, e);
        for (int j = 0; j < 3; ++j) sum[j] += e[j];
    }
    for (int j = 0; j < 3; ++j) c[j] = members.empty() ? 0.0f : static_cast<float>(sum[j] / members.size());
}

double prop_size(const PropData& d, const std::vector<int>& members) {
    double s = 0;
    for (int m : members) s += d.size(m);
    return s;
}

// numbs maps a pick position to a node index. A node that appears twice among the members counts
// twice.
void node_mean(const float* coords, const int* numbs, const std::vector<int>& members, float c[3]) {
    double sum[3] = {0, 0, 0};
    for (int m : members)
        for (int j = 0; j < 3; ++j) sum[j] += coords[3 * static_cast<size_t>(numbs[m]) + j];
    for (int j = 0; j < 3; ++j) c[j] = members.empty() ? 0.0f : static_cast<float>(sum[j] / members.size());
}

// Sizes 1 and 3 with values 10 and 20 give 17.5 for rule 0, as (10 * 1 + 20 * 3) / 4, 20 for rule
// 1, 10 for rule 2 and 15 for rule 3. With no members all six values are 0 and no conversion is
// done.
void prop_aggregate(const PropData& d, const std::vector<int>& members, int rule, int unit_pres, int unit_dens,
                    float v[6]) {
    for (int k = 0; k < 6; ++k) v[k] = 0;
    if (members.empty()) return;
    std::vector<double> w;
    double W = 0, size_density = 0;
    // Only the two means need sizes; for maximum and minimum w stays empty and W stays 0.
    if (rule == 0 || rule == 3) {
        w.reserve(members.size());
        for (int m : members) {
            w.push_back(d.size(m));
            W += w.back();
            // The size is taken by pick position and the density by cell number, through numbs.
            // The sum is collected here because rule 3 needs it although it does not weight the
            // other components.
            size_density += w.back() * d.comps[5][d.numbs[m]];
        }
        // Without this, the weighted mean would divide zero by zero. As W is 0, the density
        // correction further down is skipped too and the density becomes a plain mean.
        if (rule == 0 && W == 0.0) rule = 3;  // no size to weigh by: the plain mean
    }
    for (int k = 0; k < 6; ++k) {
        const float* c = d.comps[k];
        double acc = 0;
        // Starting from the first member and not from 0 keeps the extremes right when all values
        // are negative, or all positive for the minimum.
        float best = c[d.numbs[members[0]]];
        for (size_t i = 0; i < members.size(); ++i) {
            const float x = c[d.numbs[members[i]]];
            if (rule == 0)
                acc += static_cast<double>(x) * w[i];
            else if (rule == 3)
                acc += x;
            else if (rule == 1 ? x > best : x < best)
                best = x;
        }
        v[k] = rule == 0   ? static_cast<float>(acc / static_cast<float>(W))
               : rule == 3 ? static_cast<float>(acc / static_cast<double>(members.size()))
                           : best;
    }
    // the arithmetic mean keeps the density weighted by size
    if (rule == 3 && static_cast<float>(W) > 1e-10f)
        v[5] = static_cast<float>(size_density) / static_cast<float>(W);
    // Young's modulus, critical stress and yield stress are pressures; Poisson's ratio and the
    // relaxation factor carry no unit and are left alone. Converting after the reduction means one
    // conversion per value and not one per member.
    for (int k : {0, 2, 3}) KZcalc_unit_pressure_chgarray(1, 0, &v[k], unit_pres);
    KZcalc_unit_density_chgarray(1, 0, &v[5], unit_dens);
}

namespace {

// Nodes have no cell properties, so neither the aggregation rule nor the units play a part here.
std::vector<std::string> node_lines(const PropData& d) {
    std::vector<int> all(static_cast<size_t>(d.count));
    for (int i = 0; i < d.count; ++i) all[i] = i;
    float c[3];
    node_mean(d.coords, d.numbs, all, c);
    const bool one = d.count == 1;
    return {one ? L("## Node Information ##", "### 節点情報 ###") : L("## Node Information(Average) ##", "### 節点情報(平均値) ###"),
            KZmodule_format("%s : %d", L("Number of Groups", "グループ数"), d.ngroup),
            one ? KZmodule_format("%s : %d", L("Node NO.", "節点番号"), d.numbs[0] + 1)
                : KZmodule_format("%s : %d", L("Number of Nodes", "総節点数"), d.count),
            KZmodule_format("%s : (%.3f , %.3f , %.3f)", one ? L("Coordinate", "節点座標") : L("Coordinate(Average)", "節点座標(平均)"),
                            c[0], c[1], c[2])};
}

// rule indexes the heading tables and must be 0 to 3, and numbs[0] needs at least one pick;
// KZfunc_probe_prop_out_strings sees to the range and sends an empty selection elsewhere.
std::vector<std::string> elem_lines(const PropData& d, int rule, int unit_pres, int unit_dens) {
    static const char* const head_en[4] = {"## Element Information(Ave.) ##", "## Element Information(Max.) ##",
                                           "## Element Information(Min.) ##", "## Element Info.(Arithmetic Ave.) ##"};
    static const char* const head_ja[4] = {"### セル情報(平均値) ###", "### セル情報(最大値) ###",
                                           "### セル情報(最小値) ###", "### セル情報(相加平均値) ###"};
    std::vector<int> all(static_cast<size_t>(d.count));
    for (int i = 0; i < d.count; ++i) all[i] = i;
    const bool one = d.count == 1;
    char P[32] = "", D[32] = "";
    // The labels come from the same unit codes that prop_aggregate converts with, so a printed
    // number and its unit agree.
    KZcalc_unit_label(KUNIT_PRESSURE, unit_pres, P);
    KZcalc_unit_label(KUNIT_DENSITY, unit_dens, D);
    std::vector<std::string> out;
    out.push_back(one ? L("## Element Information ##", "### セル情報 ###") : L(head_en[rule], head_ja[rule]));
    for (std::string& l : element_lines(d.kind, d.ngroup, d.count, d.numbs[0], d.lists, d.total))
        out.push_back(std::move(l));
    float c[3], v[6];
    prop_centre(d, all, c);
    out.push_back(KZmodule_format("%s : (%.3f , %.3f , %.3f)", L("Coordinate of Center", "重心座標"), c[0], c[1], c[2]));
    // The maximum of a single element is its own value, so rule 1 shows it without the rounding of
    // multiplying and dividing by its size, and also works when that size is 0.
    prop_aggregate(d, all, one ? 1 : rule, unit_pres, unit_dens, v);
    out.push_back(KZmodule_format("%s : %e (%s)", L("Young's Modulus", "ヤング率"), v[0], P));
    out.push_back(KZmodule_format("%s : %e", L("Poisson's Ratio", "ポアソン比"), v[1]));
    out.push_back(KZmodule_format("%s : %e (%s)", L("Critical Stress", "臨界応力"), v[2], P));
    out.push_back(KZmodule_format("%s : %e (%s)", L("Yield Stress", "降伏応力"), v[3], P));
    out.push_back(KZmodule_format("%s : %e", L("Stress Relaxation Factor", "応力緩和係数"), v[4]));
    out.push_back(KZmodule_format("%s : %e (%s)", L("Density", "密度"), v[5], D));
    return out;
}

}  // namespace

}  // namespace kz::probe

// Takes the addresses so that it can null the pointers. This matters because a failed
// KZfunc_probe_prop_get frees everything itself, and the destructor of PropData then calls this
// again on the same members.
int KZfunc_probe_prop_free(int** numbs, int** group, float** coords, int** lists, float** comps) {
    // The four pick arrays are put into a temporary Pick so that the shared release function can
    // handle them; the components are freed separately below.
    kz::probe::Pick p;
    p.numbs = *numbs, p.group = *group, p.lists = *lists, p.coords = *coords;
    kz::probe::release_pick(&p);
    *numbs = *group = *lists = nullptr;
    *coords = nullptr;
    for (int k = 0; k < 6; ++k) {
        if (comps[k]) ARRfree_f(comps[k], __FILE__, __LINE__);
        comps[k] = nullptr;
    }
    return 1;
}

int KZfunc_probe_prop_get(OMobj_id in, OMobj_id model_in, int* kind, int* count, int* ngroup, int** numbs,
                          int** group, int** lists, int* nnodes, float** coords, float** comps, float* total,
                          float* size_density) {
    // Cleared before anything can fail, because the cleanup at the end frees every component that
    // is not null.
    for (int k = 0; k < 6; ++k) comps[k] = nullptr;
    *total = *size_density = 0;
    kz::probe::Pick p;
    int r = kz::probe::gather_pick("probe_prop", in, model_in, &p);
    *kind = p.kind;
    *count = p.count;
    *ngroup = p.ngroup;
    *numbs = p.numbs;
    *group = p.group;
    *lists = p.lists;
    *nnodes = p.nnodes;
    *coords = p.coords;
    const char* failed = nullptr;
    // The field's components are read for picked elements alone; nodes or an empty selection
    // succeed without them.
    if (r == 1 && p.kind > 0) {
        int ncomp = 0;
        // The first failure is kept in failed, which stops the later steps and leads to one report
        // and one cleanup at the end.
        if (FLDget_cell_data_ncomp(p.cells, &ncomp) != 1)
            failed = "FLDget_cell_data_ncomp";
        else if (ncomp != 6)
            failed = "data type is not COND";
        for (int k = 0; k < 6 && !failed; ++k) {
            int type = DTYPE_FLOAT;
            char* data = nullptr;
            xp_long got = 0;
            if (FLDget_cell_data_n(p.cells, k, &type, &data, &got, OM_GET_ARRAY_RD) != 1 || !data) {
                failed = "FLDget_cell_data";
                break;
            }
            // Stored before the length check, so an array that turns out too short is already in
            // comps and gets freed by the cleanup.
            comps[k] = reinterpret_cast<float*>(data);
            // Picked cell numbers index these arrays directly, so there must be a value for each
            // cell; a longer array is accepted.
            if (got < p.ncells) failed = "un'match ncells.";
        }
        if (!failed) {
            double t = 0, sd = 0;
            for (int m = 0; m < p.count; ++m) {
                const double s = kz::probe::elem_size(p.kind, p.lists, p.coords, m);
                // Accumulated in double precision. Elements of size 3 and 5 with densities 2 and 1
                // give a total of 8 and a size-density sum of 11.
                t += s;
                sd += s * comps[5][p.numbs[m]];
            }
            *total = static_cast<float>(t);
            *size_density = static_cast<float>(sd);
        }
    }
    if (failed) {
        KZmodule_error("probe_prop", failed);
        r = -1;
    }
    // Covers both a reported failure and a result of 0, which passes through without a report from
    // this function. Kind -1 marks the data as empty for a caller that looks at it anyway.
    if (r != 1) {
        KZfunc_probe_prop_free(numbs, group, coords, lists, comps);
        *kind = -1;
    }
    return r;
}

int KZfunc_probe_prop_init(OMobj_id out_info, OMobj_id out) {
    return kz::probe::put_no_output("probe_prop", out_info, out);
}

// coll_type is read and written: the caller gets back the rule that was really used. Returns 1 on
// success, also when nothing is picked, and -1 after a report.
int KZfunc_probe_prop_out_strings(OMobj_id in, OMobj_id model_in, int* coll_type, int unit_pres, int unit_dens,
                                  OMobj_id out_info, OMobj_id out) {
    using namespace kz::probe;
    // Initialising first means that an empty selection, which skips the highlight below, does not
    // leave the previous one showing.
    if (KZgeom_init_output(out) != 1) {
        KZmodule_error(kModule, "KZgeom_init_output");
        return -1;
    }
    PropData d;
    if (d.gather(in, model_in) != 1) {
        KZmodule_error(kModule, "KZfunc_probe_prop_get");
        return -1;
    }
    // Must precede elem_lines, which uses the value as a table index. An unknown rule falls back
    // to 0, and so does rule 3 when nodes are picked.
    if (*coll_type < 0 || *coll_type > 3 || (d.kind == 0 && *coll_type == 3)) *coll_type = 0;
    const std::vector<std::string> lines = d.kind == -1  ? std::vector<std::string>{no_output_text()}
                                           : d.kind == 0 ? node_lines(d)
                                                         : elem_lines(d, *coll_type, unit_pres, unit_dens);
    if (put_lines(kModule, out_info, lines) != 1) return -1;
    // An empty selection has no items to highlight, so the output keeps the state set at the
    // start.
    if (d.kind != -1 && put_highlight(kModule, out, d.kind, d.coords, d.nnodes, d.numbs, d.lists, d.count) != 1)
        return -1;
    return 1;
}

int KZfunc_probe_prop_inf_file(const char* path, int* state, int* lines, int after_write) {
    return kz::probe::file_check(path, state, lines, after_write != 0);
}

int KZprobe_prop_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    // the aggregation type it hands back is no change of the user's at its next run
    const int seq = KZmodule_own_writes::seen(obj, seq_num);
    const KZmodule_params p(obj, "probe_prop");
    OMobj_id in = p.sub("in"), model_in = p.sub("model_in"), out_info = p.sub("out_info"), out = p.sub("out");
    int divide = 0, unit_pres = 0, unit_dens = 0, coll_type = 0, filecheck = 0, overwrite = 0;
    if (!p.get("divide", divide) || !p.get("unit_pres", unit_pres) || !p.get("unit_dens", unit_dens) ||
        !p.get("coll_type", coll_type) || !p.get("filecheck", filecheck) || !p.get("overwrite", overwrite))
        return 0;
    const std::string filename = kz::probe::read_filename(obj);
    // Tested before the picks, so when both changed the display is reset and the old picks are not
    // gathered from the new input.
    if (p.changed("in", seq)) return KZfunc_probe_prop_init(out_info, out) == 1 ? 1 : p.fail("KZfunc_probe_prop_init");
    if (p.changed("model_in", seq) || p.changed("coll_type", seq)) {
        // Remembers the user's choice to detect a fallback: with 3 selected and nodes picked, the
        // call returns 0 in coll_type, and that 0 is written back to the parameter.
        const int before = coll_type;
        if (KZfunc_probe_prop_out_strings(in, model_in, &coll_type, unit_pres, unit_dens, out_info, out) != 1)
            return p.fail("KZfunc_probe_prop_out_strings");
        if (coll_type == 0 && before != 0) {
            // The guard must exist while the parameter is set, so that the next run can tell this
            // write from a choice of the user's through the seen call at the top.
            KZmodule_own_writes quiet(obj);
            if (!p.set("coll_type", 0)) return 0;
        }
        return 1;
    }
    const kz::probe::FileSteps steps{"KZfunc_probe_prop_inf_file", "KZfunc_probe_prop_out_file",
                                     "KZfunc_probe_prop_out_file2"};
    return kz::probe::file_events(p, seq, filecheck, overwrite, divide, filename, steps, [&](const char* path) {
        // Rows per item take no coll_type, because a single element leaves nothing to aggregate;
        // rows per group need it.
        return divide != 0 ? KZfunc_probe_prop_out_file2(in, model_in, unit_pres, unit_dens, path)
                           : KZfunc_probe_prop_out_file(in, model_in, coll_type, unit_pres, unit_dens, path);
    });
}
