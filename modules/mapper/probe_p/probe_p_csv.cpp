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

// Writes the properties of the picked items as CSV. Both public functions end in write_file, where
// a negative rule means one row per item and any other rule one row per group. The pick is
// gathered once into a PropData, row() turns a list of pick positions into cells, and CsvFile
// collects the lines and writes them together at the end. Header and rows must keep the same
// column order, since they are built separately.
const char* const kModule = "probe_prop";
constexpr int kColumns = 23;

const char* L(const char* en, const char* ja) { return KZlang_text(en, ja); }

std::string header(const char* P, const char* D) {
    std::string h = geometry_header(false);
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
    // Picked nodes fill the geometry columns alone; columns 17 to 23 stay empty for them.
    if (d.kind == 0) {
        node_mean(d.coords, d.numbs, members, c);
        geometry_columns(r, 0, d.numbs, d.lists, members, one, c, 0);
        return r;
    }
    prop_centre(d, members, c);
    geometry_columns(r, d.kind, d.numbs, d.lists, members, one, c, static_cast<float>(prop_size(d, members)));
    // Columns count from 1: the rule name goes to 17 and the six values to 18 to 23.
    if (rule >= 0) r.set(17, rule_name(rule));
    float v[6];
    // One item has the same value under whichever rule, so rule 1 replaces the -1 that a per-item
    // row carries.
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
    // The group numbers index the vector below, so they are checked before it is filled.
    if (!per_item && !groups_in_range(kModule, d.group, d.count, d.ngroup)) return -1;
    // Must come after per_item is set; an unknown rule such as 7 becomes 0.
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

// A negative coll_type is raised to 0, because write_file would take it as a request for one row
// per item.
int KZfunc_probe_prop_out_file(OMobj_id in, OMobj_id model_in, int coll_type, int unit_pres, int unit_dens,
                               const char* path) {
    return kz::probe::write_file(in, model_in, coll_type < 0 ? 0 : coll_type, unit_pres, unit_dens, path);
}

int KZfunc_probe_prop_out_file2(OMobj_id in, OMobj_id model_in, int unit_pres, int unit_dens, const char* path) {
    return kz::probe::write_file(in, model_in, -1, unit_pres, unit_dens, path);
}
