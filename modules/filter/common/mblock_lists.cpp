/*
 * Turns the flags of the mesh-block slots into two outputs, a list of references to the used
 * fields and an int array of the flags themselves. read_flags fills the Flags array that fill_list
 * and write_flags take as input. fill_list only adds, so a rebuild needs clear_list on the same
 * list first. A reported failure ends the function at once, and changes made before it remain.
 */
#include "filter/common/mblock_lists.h"

#include "arr.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace kz::mblock {

bool read_flags(const char* module, OMobj_id group, Flags& flags) {
    int mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(group, flags.data(), flags.data() + 7, mstype, capa_org, capa_cal) != 1) {
        KZmodule_error(module, "KZvacs_get_mblock_group");
        return false;
    }
    return true;
}

bool clear_list(const char* module, OMobj_id list) {
    int n = 0;
    if (OMget_num_refs(list, &n) != 1) {
        KZmodule_error(module, "get num-link");
        return false;
    }
    // Counting down keeps the lower indexes valid while entries go: three references are removed
    // as 2, 1, 0.
    for (int i = n - 1; i >= 0; --i) {
        OMobj_id target;
        if (OMget_array_ref(list, i, &target) != 1) continue;
        if (OMdel_obj_ref(list, target) != 1) {
            KZmodule_error(module, "OMdel_obj_ref");
            return false;
        }
    }
    return true;
}

bool fill_list(const char* module, OMobj_id group, const Flags& flags, int first, int last, OMobj_id list) {
    for (int k = first; k < last; ++k) {
        if (flags[k] == 0) continue;
        OMobj_id field;
        if (KZvacs_get_mblock_field(group, k, &field) != 1) {
            KZmodule_error(module, "KZvacs_get_mblock_field");
            return false;
        }
        if (OMadd_obj_ref(list, field, 0) != 1) {
            KZmodule_error(module, "OMadd_obj_ref");
            return false;
        }
    }
    // Reached only when every used slot was added, so a failed fill sends no event, while a range
    // without used slots still does.
    OMsend_event(list, 3072);
    return true;
}

bool write_flags(const char* module, OMobj_id obj, const char* name, const Flags& flags, int first, int count) {
    const OMobj_id member = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW);
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long size = 0;
    if (OMis_null_obj(member) || OMget_array_sz_n(member, &type, &p, &size, OM_GET_ARRAY_WR) != 1 || !p ||
        type != OM_TYPE_INT || size < count) {
        // The array can have been obtained and then refused for its type or length, so it is
        // released here too.
        if (p) ARRfree(p);
        KZmodule_error(module, "get parameter(act_info)");
        return false;
    }
    int* out = static_cast<int*>(p);
    for (int k = 0; k < count; ++k) out[k] = flags[first + k];
    ARRfree(p);
    return true;
}

}  // namespace kz::mblock
