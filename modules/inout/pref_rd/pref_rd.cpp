// Module pref_rd: publishes the preferences in force ("pref.ini", the user's copy when there is one) into its
// parameters at start-up and signals "complete"; on a first start of the edition with the ICEM CFD mesher
// (no user copy yet) it also raises "extended_first".
#include <cstring>
#include <string>

#include "futil/KZfutil.h"
#include "misc/KZmodule.h"
#include "inout/common/pref_common.h"

namespace {
constexpr const char* kModule = "pref_rd";
}

int KZfunc_pref_rd(OMobj_id obj, int edition, int mesher_type, int* extended_first) {
    *extended_first = 0;
    char path[KZ_PATH_LEN], base[KZ_PATH_LEN];
    if (!kz::pref::ini_path(kModule, "pref.ini", kz::pref::Place::in_force, path)) return -1;
    if (!kz::pref::ini_path(kModule, "pref.ini", kz::pref::Place::installation, base)) return -1;
    if (std::strcmp(path, base) == 0 && edition == 3 && mesher_type == 1) *extended_first = 1;
    return kz::pref::read_and_publish(kModule, obj, path);
}

int KZpref_rd_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    int edition = 0, mesher_type = 0, extended = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("edition"), &edition) != 1) edition = -1;
    if (OMget_name_int_val(obj, OMstr_to_name("mesher_type"), &mesher_type) != 1) mesher_type = -1;
    KZfunc_pref_rd(obj, edition, mesher_type, &extended);
    if (extended == 1) OMset_name_int_val(obj, OMstr_to_name("extended_first"), 1);
    OMset_name_int_val(obj, OMstr_to_name("complete"), 1);
    return 1;
}
