// The result items of the analysis result: which quantities the fringe, probe and graph displays offer for a
// solver version, under their English and Japanese names, where each one's values lie in the result field and
// in which unit kind they are expressed. The tables are constant and held once (result_items.cpp); the
// item-list modules result_fringe, result_probe and result_graph and the module class KZresult_procvis
// publish what they select from them.
#pragma once

#include <string>
#include <vector>

namespace kz::result_items {

// Unit kinds of the fringe tables: values in the pressure unit (stresses) or in the load unit (forces).
inline constexpr int kUnitNone = 0;
inline constexpr int kUnitStress = 1;
inline constexpr int kUnitForce = 2;
// Unit kind of the probe and graph items without a unit.
inline constexpr int kUnitNoneProbe = -1;

// Cell-data components and node items a consumer converts (unit_cell, unit_node of the fringe lists).
inline constexpr int kCellComponents = 9;
inline constexpr int kNodeItems = 4;

// The text of an unreadable result version, the same in both languages.
inline constexpr const char* kUnknown = "UNKNOWN";

enum class Table { Fringe, Probe, Graph };

// One published list, ordered by item position. Columns a table does not carry stay empty.
struct List {
    std::vector<const char*> name;
    std::vector<int> comp, vecl, node, maxv, unit, rubb;
    int count() const { return static_cast<int>(name.size()); }
};

// The lists of a table for one solver version in one language: solid (so_), shell (sh_) and, for the graph, the
// third list (sg_); the fringe adds the unit flags per cell-data component and per node item.
struct Lists {
    List so, sh, sg;
    std::vector<int> unit_cell, unit_node;
};

// The lists of `table` for `version` (1 and 2 have lists; 0 and every other value give the "UNKNOWN" lists).
Lists lookup(Table table, int version, bool english);

// The item of a process result (contact pressure, relative displacement, truss tension), chosen by calc_mode.
struct ProcessItem {
    const char* en;
    const char* ja;
    int comp, vecl, node, unit, unit_cell, unit_node;
};
// The item of calc_mode 0, 1 or 2; nullptr for any other mode.
const ProcessItem* process_item(int calc_mode);

// The fringe item whose values lie at a place of the result field: `node` 0 an element `elem` of the cell-data
// component `comp` (for a shell, the element within its plane), 1 the node-data component `comp`, 2 the node list
// "L<comp>_data"; `label` is the label the values carry there (empty for a node list without nodes). The item's
// name in the language, its unit kind in *unit; nullptr when no item lies there or the label is not the one the
// result field gives that place. With `version` 2 (the second-generation solver's results) a solid item carries
// the mark its list gives it there.
const char* fringe_item_name(bool shell, int node, int comp, int elem, const char* label, bool english, int* unit,
                             int version);

// The label of a unit (KZcalc_unit_label's kind and code) as a component's units: its first name alone ("MPa"
// for "MPa(N/mm2)"); empty for an unknown unit.
std::string component_units(int kind, int unit);

// Unit kinds of the material values: values in the pressure unit or in the density unit.
inline constexpr int kPropPressure = 1;
inline constexpr int kPropDensity = 2;
// The material value a property component holds, by its label ("yangu", "poisson", "rinkai", "koufuku", "kanwa",
// "mitsudo"): its name in the language and its unit kind in *unit (0 none); nullptr for any other label.
const char* property_item_name(const char* label, bool english, int* unit);

}  // namespace kz::result_items
