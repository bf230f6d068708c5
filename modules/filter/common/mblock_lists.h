// What merge_multi and merge_multi2 share: the flags of the 14 mesh-block slots, and a reference list rebuilt
// to point at the fields of the used slots of a range.
#pragma once

#include <array>

#include "om.h"

namespace kz::mblock {

// Slot flags, ROI slots 0-6 then import slots 7-13.
using Flags = std::array<int, 14>;

// Reads the flags of the mesh-block group; reports "KZvacs_get_mblock_group" in `module`'s name on failure.
bool read_flags(const char* module, OMobj_id group, Flags& flags);
// Removes every reference of `list`, from the last down ("get num-link", "OMdel_obj_ref" on failure).
bool clear_list(const char* module, OMobj_id list);
// Adds the fields of the used slots first .. last - 1 to `list`, in slot order, then sends the list the change
// event 3072 ("KZvacs_get_mblock_field", "OMadd_obj_ref" on failure).
bool fill_list(const char* module, OMobj_id group, const Flags& flags, int first, int last, OMobj_id list);
// Copies flags first .. first + count - 1 into the int array `name` of `obj`, refusing an array shorter than
// `count` ("get parameter(act_info)" on failure).
bool write_flags(const char* module, OMobj_id obj, const char* name, const Flags& flags, int first, int count);

}  // namespace kz::mblock
