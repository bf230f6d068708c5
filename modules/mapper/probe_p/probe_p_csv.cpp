// The property probe's CSV files: one row per group of picked items or one per picked item, 23 columns each.
#include <string>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "mapper/common/probe_common.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "probe_p.h"

namespace kz::probe {

namespace {

const char* const kModule = "probe_prop";
constexpr int kColumns = 23;

const char* L(const char* en, const char* ja) { return KZlang_text(en, ja); }

std::string header(const char* P, const char* D) {
    const char* coord = L("Coordinate", "節点座標");
    const char* by = L("Constructed by nodes", "構成節点番号");
    const char* centre = L("Coordinate of Center", "重心座標");
    std::string h = KZmodule_format("%s , %s , %s-X , %s-Y , %s-Z ", L("Node NO.", "節点番号"),
                                    L("Number of Nodes", "総節点数"), coord, coord, coord);
    h += KZmodule_format(", %s , %s , %s , %s ", L("Element NO.", "セル番号"), L("Number of Element", "総セル数"),
                         L("Area(mm2)", "面積(mm2)"), L("Volume(mm3)", "体積(mm3)"));
    h += KZmodule_format(", %s-1 , %s-2 , %s-3 , %s-4 , %s-X , %s-Y , %s-Z ", by, by, by, by, centre, centre, centre);
    h += KZmodule_format(", %s , %s(%s) , %s , %s(%s) , %s(%s) , %s , %s(%s)\n", L("Processing", "集約タイプ"),
                         L("Young's Modulus", "ヤング率"), P, L("Poisson's Ratio", "ポアソン比"),
                         L("Critical Stress", "臨界応力"), P, L("Yield Stress", "降伏応力"), P,
                         L("Stress Relaxation Factor", "応力緩和係数"), L("Density", "密度"), D);
    h.pop_back();  // the line end is the file's
    return h;
}

// The row of members (pick positions). one: a single item's own row; rule < 0: no rule named.
CsvRow row(const PropData& d, const std::vector<int>& members, bool one, int rule, int unit_pres, int unit_dens) {
    CsvRow r(kColumns);
    float c[3];
    if (d.kind == 0) {
        if (one)
            r.integer(1, d.numbs[members[0]] + 1);
        else
            r.integer(2, static_cast<int>(members.size()));
        node_mean(d.coords, d.numbs, members, c);
        for (int j = 0; j < 3; ++j) r.real(3 + j, c[j]);
        return r;
    }
    if (one) {
        r.integer(6, d.numbs[members[0]] + 1);
        const int* n = d.lists + d.corners() * static_cast<size_t>(members[0]);
        for (int k = 0; k < d.corners(); ++k) r.integer(10 + k, n[k] + 1);
    } else {
        r.integer(7, static_cast<int>(members.size()));
    }
    r.real(d.kind == 1 ? 8 : 9, static_cast<float>(prop_size(d, members)));
    prop_centre(d, members, c);
    for (int j = 0; j < 3; ++j) r.real(14 + j, c[j]);
    if (rule >= 0) r.set(17, rule_name(rule));
    float v[6];
    prop_aggregate(d, members, one ? 1 : rule, unit_pres, unit_dens, v);
    for (int k = 0; k < 6; ++k) r.real(18 + k, v[k]);
    return r;
}

// File check, gathering, rows, the whole file written. rule < 0: one row per item.
int write_file(OMobj_id in, OMobj_id model_in, int rule, int unit_pres, int unit_dens, const char* path) {
    const int go = csv_precheck(kModule, "KZfunc_probe_prop_inf_file", path);
    if (go != 1) return go == 0 ? 1 : -1;
    PropData d;
    if (d.gather(in, model_in) != 1) {
        KZmodule_error(kModule, "KZfunc_probe_prop_get");
        return -1;
    }
    if (d.kind == -1) return 1;
    const bool per_item = rule < 0;
    if (!per_item && !groups_in_range(kModule, d.group, d.count, d.ngroup)) return -1;
    if (rule > 3) rule = 0;
    char P[32] = "", D[32] = "";
    KZcalc_unit_label(KUNIT_PRESSURE, unit_pres, P);
    KZcalc_unit_label(KUNIT_DENSITY, unit_dens, D);
    CsvFile csv;
    csv.raw(header(P, D));
    if (per_item) {
        for (int i = 0; i < d.count; ++i) csv.line(row(d, {i}, true, -1, unit_pres, unit_dens).cells());
    } else {
        std::vector<std::vector<int>> groups(static_cast<size_t>(d.ngroup));
        for (int i = 0; i < d.count; ++i) groups[static_cast<size_t>(d.group[i])].push_back(i);
        for (const auto& g : groups) csv.line(row(d, g, g.size() == 1, rule, unit_pres, unit_dens).cells());
    }
    return csv.write(kModule, path) == 1 ? 1 : -1;
}

}  // namespace

}  // namespace kz::probe

int KZfunc_probe_prop_out_file(OMobj_id in, OMobj_id model_in, int coll_type, int unit_pres, int unit_dens,
                               const char* path) {
    return kz::probe::write_file(in, model_in, coll_type < 0 ? 0 : coll_type, unit_pres, unit_dens, path);
}

int KZfunc_probe_prop_out_file2(OMobj_id in, OMobj_id model_in, int unit_pres, int unit_dens, const char* path) {
    return kz::probe::write_file(in, model_in, -1, unit_pres, unit_dens, path);
}
