// The result item tables. Japanese names are UTF-8; the texts keep their spacing exactly (the blank before the
// version-2 marks "*" and "※" where it has one, "Elem. Ctr." beside "Elem.Ctr.", full-width letters).
#include "filter/common/result_items.h"

#include <cstring>
#include <iterator>
#include <string>

#include "calc/KZcalc_unit.h"

namespace kz::result_items {
namespace {

// Both pointers refer to string literals, so the published lists can hold the bare pointers
// without owning or freeing them.
struct Text {
    const char* en;
    const char* ja;
    const char* in(bool english) const { return english ? en : ja; }
};

// A solid item of the fringe: its names (and the marked names of solver version 2, where it has them), where its
// values lie and its unit kind and rubber flag.
struct FringeSolid {
    Text name;
    // Both pointers are null where version 2 has no name of its own; readers test en alone, so a
    // row must fill both languages or neither. The four rows that fill it are also the four with
    // rubb 0.
    Text v2;
    int comp, vecl, node, unit, rubb;
};

// There is no second name here, so shell items read the same for solver versions 1 and 2. maxv is
// 2 in the four rows of principal values, which use vecl 0 and 1, and 1 in the others.
struct FringeShell {
    Text name;
    int comp, vecl, node, maxv, unit;
};

// A probe or graph item: names, unit kind, whether the probe of solver version 1 has it and whether the shell
// list has it (the shell list leaves out the intermediate principal values).
struct UnitItem {
    Text name;
    // An item without a unit has -1 here, whereas the fringe rows use 0, so the two columns cannot
    // be read by the same test.
    int unit;
    bool v1;
    bool shell;
};

// Row order is the published item position. A place is identified by comp, vecl and node together,
// because comp starts again at 0 for the node values: comp 0 is a principal stress with node 0 but
// the displacement with node 1. No two rows may share a place, since fringe_item_name stops at the
// first match. For node 2, comp is also the number in the label, so the load (comp 1) belongs to
// "L1_data".
const FringeSolid kFringeSolid[] = {
    {{"Max. Principal Stress", "最大主応力"}, {nullptr, nullptr}, 0, 0, 0, 1, 1},
    {{"Int. Principal Stress", "中間主応力"}, {nullptr, nullptr}, 0, 1, 0, 1, 1},
    {{"Min. Principal Stress", "最小主応力"}, {nullptr, nullptr}, 0, 2, 0, 1, 1},
    {{"Max. Principal Strain", "最大主ひずみ"}, {nullptr, nullptr}, 1, 0, 0, 0, 1},
    {{"Int. Principal Strain", "中間主ひずみ"}, {nullptr, nullptr}, 1, 1, 0, 0, 1},
    {{"Min. Principal Strain", "最小主ひずみ"}, {nullptr, nullptr}, 1, 2, 0, 0, 1},
    {{"Equivalent Stress", "相当応力"}, {"Equivalent Stress *", "相当応力 ※"}, 2, 0, 0, 1, 0},
    {{"Max. Shear Stress", "最大せん断応力"}, {nullptr, nullptr}, 3, 0, 0, 1, 1},
    {{"Max. Shear Strain", "最大せん断ひずみ"}, {nullptr, nullptr}, 4, 0, 0, 0, 1},
    {{"Equivalent Plastic Strain", "相当塑性ひずみ"}, {"Equivalent Plastic Strain *", "相当塑性ひずみ ※"}, 5, 0, 0, 0, 0},
    {{"Strain Energy Density", "ひずみエネルギー密度"}, {nullptr, nullptr}, 6, 0, 0, 1, 1},
    {{"Tensile Failure Risk (%)", "引張破壊リスク(%)"}, {"Tensile Failure Risk (%)*", "引張破壊リスク(%) ※"}, 7, 0, 0, 0, 0},
    {{"Yield Risk (%)", "降伏リスク(%)"}, {"Yield Risk (%)*", "降伏リスク(%) ※"}, 8, 0, 0, 0, 0},
    {{"Displacement", "変位"}, {nullptr, nullptr}, 0, 0, 1, 0, 1},
    {{"Load", "荷重"}, {nullptr, nullptr}, 1, 0, 2, 2, 1},
    {{"Contact Force", "接触反力"}, {nullptr, nullptr}, 2, 0, 2, 2, 1},
    {{"Constraint Force", "外部拘束力"}, {nullptr, nullptr}, 3, 0, 2, 2, 1},
};

// The minimum principal values have vecl 1 here but 2 in the solid table, as a shell row has no
// intermediate value. The same element number therefore names different items in the two tables:
// comp 0, element 1 is the minimum principal stress for a shell and the intermediate one for a
// solid.
const FringeShell kFringeShell[] = {
    {{"Max. Principal Stress", "最大主応力"}, 0, 0, 0, 2, 1},
    {{"Min. Principal Stress", "最小主応力"}, 0, 1, 0, 2, 1},
    {{"Max. Principal Strain", "最大主ひずみ"}, 1, 0, 0, 2, 0},
    {{"Min. Principal Strain", "最小主ひずみ"}, 1, 1, 0, 2, 0},
    {{"Equivalent Stress", "相当応力"}, 2, 0, 0, 1, 1},
    {{"Max. Shear Stress", "最大せん断応力"}, 3, 0, 0, 1, 1},
    {{"Max. Shear Strain", "最大せん断ひずみ"}, 4, 0, 0, 1, 0},
    {{"Equivalent Plastic Strain", "相当塑性ひずみ"}, 5, 0, 0, 1, 0},
    {{"Strain Energy Density", "ひずみエネルギー密度"}, 6, 0, 0, 1, 1},
    {{"Tensile Failure Risk (%)", "引張破壊リスク(%)"}, 7, 0, 0, 1, 0},
    {{"Yield Risk (%)", "降伏リスク(%)"}, 8, 0, 0, 1, 0},
    {{"Displacement", "変位"}, 0, 0, 1, 1, 0},
    {{"Load", "荷重"}, 1, 0, 2, 1, 2},
    {{"Contact Force", "接触反力"}, 2, 0, 2, 1, 2},
    {{"Constraint Force", "外部拘束力"}, 3, 0, 2, 1, 2},
};

// Indexed by cell-data component, not by item position. The ones stand at components 0, 2, 3 and
// 6, the same components whose rows above have unit 1, so a change to a row's unit has to be
// repeated here.
const int kFringeUnitCell[kCellComponents] = {1, 0, 1, 1, 0, 0, 1, 0, 0};
// Indexed by the comp of the node values: displacement, load, contact force, constraint force.
// These are flags and not unit kinds, so the forces have 1 here although their rows have unit 2.
const int kFringeUnitNode[kNodeItems] = {0, 1, 1, 1};

// The element values that probes and graphs offer, in their order. Solver version 1 has no equivalent plastic
// strain for the probe; the graph offers it for both versions.
const UnitItem kElementItems[] = {
    {{"Max. Principal Stress", "最大主応力"}, 1, true, true},
    {{"Int. Principal Stress", "中間主応力"}, 1, true, false},
    {{"Min. Principal Stress", "最小主応力"}, 1, true, true},
    {{"Max. Principal Strain", "最大主ひずみ"}, -1, true, true},
    {{"Int. Principal Strain", "中間主ひずみ"}, -1, true, false},
    {{"Min. Principal Strain", "最小主ひずみ"}, -1, true, true},
    {{"Equivalent Stress", "相当応力"}, 1, true, true},
    {{"Max. Shear Stress", "最大せん断応力"}, 1, true, true},
    {{"Max. Shear Strain", "最大せん断ひずみ"}, -1, true, true},
    {{"Equivalent Plastic Strain", "相当塑性ひずみ"}, -1, false, true},
    {{"Strain Energy Density", "ひずみエネルギー密度"}, 1, true, true},
    {{"Tensile Failure Risk (%)", "引張破壊リスク(%)"}, -1, true, true},
    {{"Yield Risk (%)", "降伏リスク(%)"}, -1, true, true},
};

// The node values of the probe, after the element values.
const UnitItem kProbeNodeItems[] = {
    {{"Displacement", "変位の大きさ"}, -1, true, true},
    {{"X displacement (U)", "変位Ｘ(Ｕ)"}, -1, true, true},
    {{"Y displacement (V)", "変位Ｙ(Ｖ)"}, -1, true, true},
    {{"Z displacement (W)", "変位Ｚ(Ｗ)"}, -1, true, true},
    {{"Load Value", "荷重の大きさ"}, 2, true, true},
    {{"Load-X(U)", "荷重Ｘ(Ｕ)"}, 2, true, true},
    {{"Load-Y(V)", "荷重Ｙ(Ｖ)"}, 2, true, true},
    {{"Load-Z(W)", "荷重Ｚ(Ｗ)"}, 2, true, true},
    {{"Contact Force", "接触反力の大きさ"}, 2, true, true},
    {{"Contact Force-X(U)", "接触反力Ｘ(Ｕ)"}, 2, true, true},
    {{"Contact Force-Y(V)", "接触反力Ｙ(Ｖ)"}, 2, true, true},
    {{"Contact Force-Z(W)", "接触反力Ｚ(Ｗ)"}, 2, true, true},
    {{"Constraint Force", "外部拘束力の大きさ"}, 2, true, true},
    {{"Constraint Force-X(U)", "外部拘束力Ｘ(Ｕ)"}, 2, true, true},
    {{"Constraint Force-Y(V)", "外部拘束力Ｙ(Ｖ)"}, 2, true, true},
    {{"Constraint Force-Z(W)", "外部拘束力Ｚ(Ｗ)"}, 2, true, true},
};

// The node quantities of the graph converted to element centres, after the element values.
const UnitItem kGraphCentreItems[] = {
    {{"Displacement(Elem. Ctr.)", "変位(要素中心に変換)"}, -1, true, true},
    {{"X displacement (U)(Elem. Ctr.)", "変位Ｘ(要素中心に変換)"}, -1, true, true},
    {{"Y displacement (V)(Elem. Ctr.)", "変位Ｙ(要素中心に変換)"}, -1, true, true},
    {{"Z displacement (W)(Elem. Ctr.)", "変位Ｚ(要素中心に変換)"}, -1, true, true},
    {{"Load(Elem. Ctr.)", "荷重(要素中心に変換)"}, 2, true, true},
    {{"Load-X(Elem. Ctr.)", "荷重Ｘ(要素中心に変換)"}, 2, true, true},
    {{"Load-Y(Elem. Ctr.)", "荷重Ｙ(要素中心に変換)"}, 2, true, true},
    {{"Load-Z(Elem. Ctr.)", "荷重Ｚ(要素中心に変換)"}, 2, true, true},
    {{"Contact Force(Elem. Ctr.)", "接触反力(要素中心に変換)"}, 2, true, true},
    {{"Contact Force-X(U)(Elem. Ctr.)", "接触反力Ｘ(要素中心に変換)"}, 2, true, true},
    {{"Contact Force-Y(V)(Elem. Ctr.)", "接触反力Ｙ(要素中心に変換)"}, 2, true, true},
    {{"Contact Force-Z(W)(Elem. Ctr.)", "接触反力Ｚ(要素中心に変換)"}, 2, true, true},
    {{"Constraint Force(Elem. Ctr.)", "外部拘束力(要素中心に変換)"}, 2, true, true},
    {{"Constraint Force-X(U)(Elem.Ctr.)", "外部拘束力Ｘ(要素中心に変換)"}, 2, true, true},
    {{"Constraint Force-Y(V)(Elem.Ctr.)", "外部拘束力Ｙ(要素中心に変換)"}, 2, true, true},
    {{"Constraint Force-Z(W)(Elem.Ctr.)", "外部拘束力Ｚ(要素中心に変換)"}, 2, true, true},
    {{"Truss Tension(Elem. Ctr.)", "トラス張力(要素中心に変換)"}, 2, true, true},
    {{"Truss Tension-X(U)(Elem.Ctr.)", "トラス張力Ｘ(要素中心に変換)"}, 2, true, true},
    {{"Truss Tension-Y(V)(Elem.Ctr.)", "トラス張力Ｙ(要素中心に変換)"}, 2, true, true},
    {{"Truss Tension-Z(W)(Elem.Ctr.)", "トラス張力Ｚ(要素中心に変換)"}, 2, true, true},
};

// Names only, because the third graph list is published without a unit column. It has no
// intermediate principal values and ends with the truss tension, which the fringe tables do not
// have.
const Text kGraphSg[] = {
    {"Max. Principal Stress", "最大主応力"},
    {"Min. Principal Stress", "最小主応力"},
    {"Max. Principal Strain", "最大主ひずみ"},
    {"Min. Principal Strain", "最小主ひずみ"},
    {"Equivalent Stress", "相当応力"},
    {"Max. Shear Stress", "最大せん断応力"},
    {"Max. Shear Strain", "最大せん断ひずみ"},
    {"Equivalent Plastic Strain", "相当塑性ひずみ"},
    {"Strain Energy Density", "ひずみエネルギー密度"},
    {"Tensile Failure Risk (%)", "引張破壊リスク(%)"},
    {"Yield Risk (%)", "降伏リスク(%)"},
    {"Displacement", "変位"},
    {"Load", "荷重"},
    {"Contact Force", "接触反力"},
    {"Constraint Force", "外部拘束力"},
    {"Truss Tension", "トラス張力"},
};

// The index is the calc_mode, so rows may be added at the end but not reordered: mode 2 has to
// stay the truss tension. process_item takes its upper limit from the size of this array.
const ProcessItem kProcess[] = {
    {"Contact Pressure", "接触圧力", 0, 1, 0, 1, 0, 1},
    {"Relative Displacement", "相対変位", 0, 1, 0, 2, 0, 1},
    {"Truss Tension", "トラス張力", 0, 1, 0, 3, 0, 1},
};

// Appends to both lists without clearing them, so the order of calls sets the item positions. For
// the probe, version 1 gives 12 element items and 16 node items, 28 in the solid list and 26 in
// the shell list; version 2 has one more in each. Name and unit are pushed together, which keeps
// the two columns equally long.
void add_unit_items(const UnitItem* rows, size_t n, int version, bool english, Lists& out) {
    for (size_t i = 0; i < n; ++i) {
        const UnitItem& r = rows[i];
        // Tested before either list is touched, so an item that version 1 lacks is missing from
        // the shell list as well.
        if (version == 1 && !r.v1) continue;
        out.so.name.push_back(r.name.in(english));
        out.so.unit.push_back(r.unit);
        if (!r.shell) continue;
        out.sh.name.push_back(r.name.in(english));
        out.sh.unit.push_back(r.unit);
    }
}

// One "UNKNOWN" item in every list of the table.
Lists unknown(Table table) {
    // Each column gets one entry, so it is as long as the name list and count() gives 1. Columns
    // that the table does not publish stay empty.
    Lists l;
    l.so.name = {kUnknown};
    l.sh.name = {kUnknown};
    switch (table) {
    case Table::Fringe:
        l.so.comp = l.so.vecl = l.so.node = l.so.unit = {0};
        l.so.rubb = {1};
        l.sh.comp = l.sh.vecl = l.sh.node = l.sh.maxv = l.sh.unit = {0};
        // These two are indexed by component and node item rather than by list position, so they
        // keep their full lengths of 9 and 4 even with a single item.
        l.unit_cell.assign(kCellComponents, 0);
        l.unit_node.assign(kNodeItems, 0);
        break;
    case Table::Probe:
        l.so.unit = l.sh.unit = {kUnitNoneProbe};
        break;
    case Table::Graph:
        l.so.unit = l.sh.unit = {kUnitNone};
        l.sg.name = {kUnknown};
        break;
    }
    return l;
}

}  // namespace

Lists lookup(Table table, int version, bool english) {
    // An unknown version is not an error: the caller still gets lists it can publish, and the code
    // below can rely on the version being 1 or 2.
    if (version != 1 && version != 2) return unknown(table);
    Lists l;
    switch (table) {
    case Table::Fringe:
        for (const FringeSolid& r : kFringeSolid) {
            // With version 2 the equivalent stress becomes "Equivalent Stress *", while the
            // displacement, which has no second name, keeps its first one. fringe_item_name makes
            // the same choice, and the two must agree for a looked-up name to equal the listed
            // one.
            l.so.name.push_back(version == 2 && r.v2.en ? r.v2.in(english) : r.name.in(english));
            l.so.comp.push_back(r.comp);
            l.so.vecl.push_back(r.vecl);
            l.so.node.push_back(r.node);
            l.so.unit.push_back(r.unit);
            l.so.rubb.push_back(r.rubb);
        }
        for (const FringeShell& r : kFringeShell) {
            l.sh.name.push_back(r.name.in(english));
            l.sh.comp.push_back(r.comp);
            l.sh.vecl.push_back(r.vecl);
            l.sh.node.push_back(r.node);
            l.sh.maxv.push_back(r.maxv);
            l.sh.unit.push_back(r.unit);
        }
        // Copied whole for both versions, since the flags belong to the components of the result
        // field and not to the items pushed above.
        l.unit_cell.assign(std::begin(kFringeUnitCell), std::end(kFringeUnitCell));
        l.unit_node.assign(std::begin(kFringeUnitNode), std::end(kFringeUnitNode));
        break;
    case Table::Probe:
        add_unit_items(kElementItems, std::size(kElementItems), version, english, l);
        add_unit_items(kProbeNodeItems, std::size(kProbeNodeItems), version, english, l);
        break;
    case Table::Graph:
        // the graph lists do not change between versions 1 and 2
        add_unit_items(kElementItems, std::size(kElementItems), 2, english, l);
        // Follows the 13 solid and 11 shell element items, so the first converted displacement is
        // at position 13 in the solid list and 11 in the shell list.
        add_unit_items(kGraphCentreItems, std::size(kGraphCentreItems), 2, english, l);
        for (const Text& t : kGraphSg) l.sg.name.push_back(t.in(english));
        break;
    }
    return l;
}

namespace {

// The labels the result field gives its cell-data components 0 to 8 and its node data (files_step.cpp).
const char* const kCellLabels[kCellComponents] = {"ouryoku",   "hizumi", "so-ouryoku",     "shear-ouryoku",
                                                  "shear-hizumi", "so-hizumi", "sed", "SSR(1st-crack)",
                                                  "SSR(plasticity)"};

// Tells whether the label is the one expected at this place, so that a component number alone is
// not enough to name the values. Any node other than 0 and 1 is handled as a node list; a number
// no table row has passes here with an empty label but then finds no row in fringe_item_name.
bool stored_label(int node, int comp, const char* label) {
    if (!label) return false;
    // The range test has to come first, as comp indexes the label array.
    if (node == 0) return comp >= 0 && comp < kCellComponents && std::strcmp(label, kCellLabels[comp]) == 0;
    if (node == 1) return comp == 0 && std::strcmp(label, "displacement") == 0;
    // a list without nodes has no vector component, so its values carry no label; they are still the list's
    return label[0] == '\0' || label == "L" + std::to_string(comp) + "_data";
}

}  // namespace

// Checks the label first, then scans the table of the solid or shell items for the place. For a
// solid, node 0, comp 1, elem 2 and label "hizumi" give "Min. Principal Strain" with unit 0; for a
// shell the same strain is at elem 1. When the result is nullptr, *unit keeps its old value, so
// the caller has to test the name before using the unit.
const char* fringe_item_name(bool shell, int node, int comp, int elem, const char* label, bool english, int* unit,
                             int version) {
    if (!stored_label(node, comp, label)) return nullptr;
    // element values name their element; node values are one item whichever element is shown
    auto match = [&](int c, int v, int n) { return c == comp && n == node && (node != 0 || v == elem); };
    if (!shell) {
        for (const FringeSolid& r : kFringeSolid)
            if (match(r.comp, r.vecl, r.node)) {
                // The caller may pass a null unit when it needs only the name.
                if (unit) *unit = r.unit;
                // The conditional yields a temporary Text, but the returned pointer refers to a
                // string literal and outlives it.
                return (version == 2 && r.v2.en ? r.v2 : r.name).in(english);
            }
    } else {
        for (const FringeShell& r : kFringeShell)
            if (match(r.comp, r.vecl, r.node)) {
                if (unit) *unit = r.unit;
                return r.name.in(english);
            }
    }
    return nullptr;
}

std::string component_units(int kind, int unit) {
    // Starts as an empty string, so the result is empty if the call writes no label.
    char text[32] = "";
    KZcalc_unit_label(kind, unit, text);
    const std::string t = text;
    // For "MPa(N/mm2)" the bracket is found at 3 and the first three characters remain. Without a
    // bracket find gives npos, and substr then returns the whole label.
    return t.substr(0, t.find('('));
}

// Compares the whole label, case included, and a null label matches nothing. "mitsudo" gives the
// density with unit 2, "poisson" a name with unit 0. These kinds are separate from the fringe
// ones, where 2 means a force. *unit is written only on a match.
const char* property_item_name(const char* label, bool english, int* unit) {
    struct Item {
        const char* label;
        Text name;
        int unit;
    };
    static const Item kItems[] = {
        {"yangu", {"Young's modulus", "ヤング率"}, kPropPressure},
        {"poisson", {"Poisson's ratio", "ポアソン比"}, 0},
        {"rinkai", {"Critical stress", "臨界応力"}, kPropPressure},
        {"koufuku", {"Yield stress", "降伏応力"}, kPropPressure},
        {"kanwa", {"Stress relaxation factor", "応力緩和係数"}, 0},
        {"mitsudo", {"Density", "密度"}, kPropDensity},
    };
    for (const Item& i : kItems)
        if (label && std::strcmp(label, i.label) == 0) {
            if (unit) *unit = i.unit;
            return i.name.in(english);
        }
    return nullptr;
}

// Both ends are tested before indexing, so a negative mode also gives nullptr. The result points
// into the constant table and must not be freed.
const ProcessItem* process_item(int calc_mode) {
    return calc_mode >= 0 && calc_mode < static_cast<int>(std::size(kProcess)) ? &kProcess[calc_mode] : nullptr;
}

}  // namespace kz::result_items
