// Module class KZresult_procvis: the one-item list of the process result chosen by calc_mode (contact pressure,
// relative displacement or truss tension), in the form of the fringe's solid list, so that the fringe display
// offers a process result like any other result item.
#include <vector>

#include "bindings/modules.h"
#include "filter/common/result_items.h"
#include "filter/common/result_publish.h"
#include "misc/KZmisc.h"

int KZresult_procvis::upd(unsigned /*event_mask*/, int /*seq_num*/) {
    using kz::result_items::IntArrayOut;
    const kz::result_items::ProcessItem* item = kz::result_items::process_item(static_cast<int>(calc_mode));
    const bool english = KZlang_check_lang() == 1;
    const int version = static_cast<int>(in.solver_version);
    out.solver_version = version;
    out.so_num = 1;

    const OMobj_id o = out.obj_id();
    IntArrayOut comp(o, "so_comp", 1), vecl(o, "so_vecl", 1), node(o, "so_node", 1), unit(o, "so_unit", 1),
        cell(o, "unit_cell", 1), nodeunit(o, "unit_node", 1);
    // without all six arrays nothing more is written; the destructors release what was obtained
    if (!comp.ok() || !vecl.ok() || !node.ok() || !unit.ok() || !cell.ok() || !nodeunit.ok()) return 1;

    // an unreadable result (version 0 or one this program does not know) and a mode without an item publish the
    // "UNKNOWN" item with all numbers 0, never the item of an earlier run
    const bool known = item != nullptr && (version == 1 || version == 2);
    out.so_name.set_str_array_val(0, !known ? kz::result_items::kUnknown : english ? item->en : item->ja);
    comp.fill({known ? item->comp : 0});
    vecl.fill({known ? item->vecl : 0});
    node.fill({known ? item->node : 0});
    unit.fill({known ? item->unit : 0});
    cell.fill({known ? item->unit_cell : 0});
    nodeunit.fill({known ? item->unit_node : 0});
    return 1;
}
