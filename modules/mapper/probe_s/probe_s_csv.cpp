// The result probe's CSV files: one row per group of picked items (45 columns) or one per picked item (46).
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_unit.h"
#include "mapper/common/probe_common.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "probe_s_data.h"

namespace kz::probe {

namespace {

// Writes the results of a pick as CSV, by group or by item, with node and element columns in one
// common layout. write_file does the work for both public functions: it checks the path, gathers
// the data, computes the element sizes, builds the lines and writes them in one go. row() fills
// the 45 grouped columns and leaves those of the other kind empty; the per-item file then gets one
// more cell. The header is built apart from the rows, so a column change must be made in both.
const char* const kModule = "probe_solv";
constexpr int kColumns = 45;

const char* L(const char* en, const char* ja) { return KZlang_text(en, ja); }

// layer is the shell layer index, 0 to 2, the same one that selects the layer in SolvData::value.
const char* layer_name(int layer) {
    static const char* const en[3] = {"(Upper Layer)", "(Middle Layer)", "(Lower Layer)"};
    static const char* const ja[3] = {"(上層)", "(中層)", "(下層)"};
    return L(en[layer], ja[layer]);
}

// The header line; per_item adds "Total Displacement" after the displacement's magnitude.
std::string header(bool per_item, const char* P, const char* F) {
    const char* disp = L("Displacement", "変位");
    std::string h = per_item ? KZmodule_format("%s , %s , %s-U , %s-V , %s-W , %s , %s ", L("Node NO.", "節点番号"),
                                               L("Number of Nodes", "総節点数"), disp, disp, disp,
                                               L("Displacement", "変位の大きさ"), L("Total Displacement", "変位の総量(計)"))
                             : KZmodule_format("%s , %s , %s-U , %s-V , %s-W , %s ", L("Node NO.", "節点番号"),
                                               L("Number of Nodes", "総節点数"), disp, disp, disp,
                                               L("Displacement", "変位の大きさ"));
    const char* scalar = L("Scalar", "大きさ");
    const char* total = L("Total", "総量");
    // Four quantities with five columns each fill columns 7 to 26 of the grouped layout.
    for (const char* q : {L("Load", "荷重"), L("Contact Force", "接触反力"), L("Constraint Force", "外部拘束力"),
                          L("Truss Tension", "トラス張力")})
        h += KZmodule_format(", %s-U(%s) , %s-V(%s) , %s-W(%s) , %s(%s) , %s(%s) ", q, F, q, F, q, F, scalar, F, total, F);
    h += KZmodule_format(", %s , %s , %s , %s ", L("Element NO.", "セル番号"), L("Number of Element", "総セル数"),
                         L("Area(mm2)", "面積(mm2)"), L("Volume(mm3)", "体積(mm3)"));
    // Fifteen columns, 31 to 45: the processing, the 11 quantities in the order of elem_label and
    // the three state counts.
    h += KZmodule_format(", %s , %s(%s) , %s(%s) , %s , %s , %s(%s) , %s(%s) , %s , %s , %s(%s) , %s(%%) , %s(%%) , "
                         "%s , %s , %s\n",
                         L("Processing", "集約タイプ"), elem_label(0), P, elem_label(1), P, elem_label(2), elem_label(3),
                         elem_label(4), P, elem_label(5), P, elem_label(6), elem_label(7), elem_label(8), P,
                         elem_label(9), elem_label(10), L("Number of Plastic Elements", "    塑性要素数"),
                         L("Number of Crushed Elements", "    圧壊要素数"),
                         L("Number of Cracked Elements", "ひび割れ要素数"));
    h.pop_back();  // the line end is the file's
    return h;
}

// The row of members (positions in the pick list) in the grouped layout. one: the row of a single item (its
// own number, no totals); rule: the aggregation, shown as the group's processing.
CsvRow row(const SolvData& d, const std::vector<int>& members, bool one, int rule, bool named_rule,
           const std::vector<double>& sizes, int unit_pres, int unit_load) {
    CsvRow r(kColumns);
    // With one member maximum, minimum and mean agree, and rule 1 needs no weights.
    const int agg = one ? 1 : rule;  // a single item's own values
    if (d.kind == 0) {
        // A single node shows its 1-based number in column 1, a group its node count in column 2;
        // the other cell stays empty.
        if (one)
            r.integer(1, d.numbs[members[0]] + 1);
        else
            r.integer(2, static_cast<int>(members.size()));
        for (int q = 0; q < 5; ++q) {
            NodeAgg a = node_aggregate(d, q, members, agg);
            if (q > 0) {
                KZcalc_unit_load_chgarray(3, 0, a.v, unit_load);
                KZcalc_unit_load_chgarray(1, 0, &a.len, unit_load);
                KZcalc_unit_load_chgarray(1, 0, &a.total, unit_load);
            }
            // The displacement has four columns from 3 on, the forces five each from 7 on. The
            // truss tension, q = 4, starts at 7 + 5*3 = 22 and ends with its total in 26.
            const int base = q == 0 ? 3 : 7 + 5 * (q - 1);
            for (int j = 0; j < 3; ++j) r.real(base + j, a.v[j]);
            r.real(base + 3, a.len);
            // The total of a single item would repeat its length, so the cell is left empty.
            if (q > 0 && !one) r.real(base + 4, a.total);
        }
        if (!one && named_rule) r.set(31, rule_name(rule));
        return r;
    }
    const bool shell = d.kind == 1;
    if (one)
        r.integer(27, d.numbs[members[0]] + 1);
    else
        r.integer(28, static_cast<int>(members.size()));
    // The area or volume is summed over the members whatever the rule, which is why sizes must be
    // filled for elements even under maximum or minimum.
    double size = 0;
    for (int m : members) size += sizes[m];
    r.real(shell ? 29 : 30, static_cast<float>(size));
    // A shell group shows the rule name followed by the layer; a single shell shows the layer
    // alone, and a single solid nothing.
    std::string processing = one || !named_rule ? "" : rule_name(rule);
    if (shell) processing += layer_name(d.sh_plane);
    r.set(31, processing);
    // Without cell data columns 32 to 45 stay empty instead of showing zeros.
    if (d.has_cells()) {
        ElemAgg a = elem_aggregate(d, members, agg, sizes);
        convert_pressures(a.v, unit_pres);
        for (int v = 0; v < 11; ++v) r.real(32 + v, a.v[v]);
        r.integer(43, a.plastic);
        r.integer(44, a.crushed);
        r.integer(45, a.cracked);
    }
    return r;
}

// The common frame: file check, gathering, rows, the whole file written. rule < 0: one row per item.
int write_file(OMobj_id in, OMobj_id model_in, int rule, int unit_pres, int unit_load, const char* path) {
    const int go = csv_precheck(kModule, "KZfunc_probe_solv_inf_file", path);
    if (go != 1) return go == 0 ? 1 : -1;
    SolvData d;
    if (d.gather(in, model_in) != 1) {
        KZmodule_error(kModule, "KZfunc_probe_solv_get");
        return -1;
    }
    if (d.kind == -1) return 1;
    const bool per_item = rule < 0;
    // Runs before the grouping below, which uses the group numbers as indexes without a further
    // test.
    if (!per_item && !groups_in_range(kModule, d.group, d.count, d.ngroup)) return -1;
    // A negative rule passes unchanged. Nodes have no weighted mean to tell from a plain one, so
    // rule 3 becomes 0 and the name in the row matches.
    if (rule > 3 || (d.kind == 0 && rule == 3)) rule = 0;
    std::vector<double> sizes = d.sizes();
    // An empty vector is normal for nodes, but for elements a wrong length means that the
    // allocation failed.
    if (d.kind != 0 && sizes.size() != static_cast<size_t>(d.count)) {
        KZmodule_error(kModule, "memory allocation failure!");
        return -1;
    }
    char P[32] = "", F[32] = "";
    KZcalc_unit_label(KUNIT_PRESSURE, unit_pres, P);
    KZcalc_unit_label(KUNIT_LOAD, unit_load, F);
    CsvFile csv;
    csv.raw(header(per_item, P, F));
    if (per_item) {
        for (int i = 0; i < d.count; ++i) {
            // The rule 0 passed here has no effect: the row of a single item uses its own values
            // and names no rule.
            CsvRow r = row(d, {i}, true, 0, false, sizes, unit_pres, unit_load);
            // Makes room for the extra displacement column of the per-item header. The load moves
            // from column 7 to 8, and the last count from 45 to 46.
            r.insert_empty(7);
            csv.line(r.cells());
        }
    } else {
        std::vector<std::vector<int>> groups(static_cast<size_t>(d.ngroup));
        // Stores pick positions, not item numbers, because row() and the aggregates look up
        // numbers and sizes by position.
        for (int i = 0; i < d.count; ++i) groups[static_cast<size_t>(d.group[i])].push_back(i);
        // A group with one member is written like a single item, with its own number in place of a
        // count and without totals.
        for (const auto& g : groups) csv.line(row(d, g, g.size() == 1, rule, true, sizes, unit_pres, unit_load).cells());
    }
    return csv.write(kModule, path) == 1 ? 1 : -1;
}

}  // namespace

}  // namespace kz::probe

// Keeps a negative coll_type from being read as the per-item mode, which write_file recognises by
// a rule below 0.
int KZfunc_probe_solv_out_file(OMobj_id in, OMobj_id model_in, int coll_type, int unit_pres, int unit_load,
                               const char* path) {
    return kz::probe::write_file(in, model_in, coll_type < 0 ? 0 : coll_type, unit_pres, unit_load, path);
}

int KZfunc_probe_solv_out_file2(OMobj_id in, OMobj_id model_in, int unit_pres, int unit_load, const char* path) {
    return kz::probe::write_file(in, model_in, -1, unit_pres, unit_load, path);
}
