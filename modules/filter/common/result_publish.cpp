/*
 * Publishes the item lists for one table and solver version into the out group of a module
 * instance. publish_lists reads the version, has lookup build the lists in memory and then writes
 * them column by column through a Publisher. Int columns go through IntArrayOut, which holds the
 * array only while it is filled, and names are set one string at a time. Arrays are grown when
 * needed but not shortened, so the published counts tell readers how many entries are valid.
 */
#include "filter/common/result_publish.h"

#include <algorithm>

#include "arr.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

namespace kz::result_items {

namespace {

// Grows an array that is shorter than n where its length is not fixed (a fixed or count-bound length stays).
void fit(OMobj_id array, int n) {
    xp_long size = 0;
    // The outcome is not examined here: an array that could not grow shows up later, as a short
    // length in ok() or as a failed string write.
    if (OMget_array_size_n(array, &size) == 1 && size < n) OMset_array_size(array, n);
}

}  // namespace

// A negative length counts as 0. The constructor reports nothing itself; each early return leaves
// data_ null, which ok() shows.
IntArrayOut::IntArrayOut(OMobj_id parent, const char* name, int needed) : needed_(std::max(needed, 0)) {
    OMobj_id array = OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW);
    if (OMis_null_obj(array)) return;
    fit(array, needed_);
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(array, &type, &p, &n, OM_GET_ARRAY_WR) != 1) return;
    data_ = static_cast<int*>(p);
    // Kept even when shorter than needed: ok() then refuses the array, but the destructor still
    // has to release it.
    count_ = n;
}

void IntArrayOut::fill(const std::vector<int>& values) {
    if (!ok()) return;
    // Limits the copy to the needed length that ok() has checked, so a longer vector cannot write
    // past it. Later entries of the array keep their values.
    const size_t n = std::min(values.size(), static_cast<size_t>(needed_));
    std::copy_n(values.begin(), n, data_);
}

void IntArrayOut::release() {
    if (data_) ARRfree_f(data_, __FILE__, __LINE__);
    // Clearing the pointer lets release() be called early, as the destructor's second call then
    // does nothing.
    data_ = nullptr;
    count_ = 0;
}

bool Publisher::count(const char* name, int value) const { return KZmodule_set_int(module_, out_, name, value); }

bool Publisher::names(const char* name, const std::vector<const char*>& names) const {
    OMobj_id array = OMfind_subobj(out_, OMstr_to_name(name), OM_OBJ_RW);
    if (!OMis_null_obj(array)) fit(array, static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        // The missing array is tested inside the loop, so an empty name list succeeds even without
        // an array.
        if (OMis_null_obj(array) || OMset_str_array_val(array, static_cast<int>(i), names[i]) != 1) {
            KZmodule_error_set(module_, name);
            return false;
        }
    }
    return true;
}

bool Publisher::ints(const char* name, const std::vector<int>& values) const {
    IntArrayOut array(out_, name, static_cast<int>(values.size()));
    if (!array.ok()) {
        KZmodule_error_get(module_, name);
        return false;
    }
    array.fill(values);
    return true;
}

}  // namespace kz::result_items

namespace kz::result_items {

int publish_lists(Table table, const char* module, OMobj_id obj) {
    const bool english = KZlang_check_lang() == 1;
    const OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    // the graph has no input field: its version is a parameter of its own and is not published again
    const OMobj_id source = table == Table::Graph ? obj : OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    int version = 0;
    // Returns before the first write, so a version that cannot be read leaves out as it was.
    if (!KZmodule_get_int(module, source, "solver_version", version)) return 0;
    const Lists l = lookup(table, version, english);
    const Publisher p(module, out);
    bool done = false;
    switch (table) {
    case Table::Fringe:
        // The && chain fixes the order of writes and stops at the first failure: if so_comp fails,
        // the counts and so_name are already new while the later columns are still old.
        done = p.count("solver_version", version) && p.count("so_num", l.so.count()) &&
               p.count("sh_num", l.sh.count()) && p.names("so_name", l.so.name) && p.ints("so_comp", l.so.comp) &&
               p.ints("so_vecl", l.so.vecl) && p.ints("so_node", l.so.node) && p.ints("so_unit", l.so.unit) &&
               p.names("sh_name", l.sh.name) && p.ints("sh_comp", l.sh.comp) && p.ints("sh_vecl", l.sh.vecl) &&
               p.ints("sh_node", l.sh.node) && p.ints("sh_maxv", l.sh.maxv) && p.ints("sh_unit", l.sh.unit) &&
               p.ints("unit_cell", l.unit_cell) && p.ints("unit_node", l.unit_node) &&
               p.ints("rubb_value", l.so.rubb);
        break;
    case Table::Probe:
        done = p.count("solver_version", version) && p.count("so_num", l.so.count()) &&
               p.count("sh_num", l.sh.count()) && p.names("so_name", l.so.name) && p.names("sh_name", l.sh.name) &&
               p.ints("so_unit", l.so.unit) && p.ints("sh_unit", l.sh.unit);
        break;
    case Table::Graph:
        done = p.count("so_num", l.so.count()) && p.count("sh_num", l.sh.count()) &&
               p.count("sg_num", l.sg.count()) && p.names("so_name", l.so.name) && p.names("sh_name", l.sh.name) &&
               p.names("sg_name", l.sg.name) && p.ints("so_unit", l.so.unit) && p.ints("sh_unit", l.sh.unit);
        break;
    }
    return done ? 1 : 0;
}

}  // namespace kz::result_items
