// Module write_solin: the solver deck "EXEC.INP" of the working project, written whenever "go_write" changes to
// a value other than 0; "end" is set to 1 after a deck was written.
#include <string>

#include "futil/KZfutil.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace {
constexpr const char* kName = "write_solin";
}  // namespace

int KZwrite_solin_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    int go_write = 0;
    if (!KZmodule_get_int(kName, obj, "go_write", go_write)) return 0;
    if (!KZmodule_triggered(OMfind_subobj(obj, OMstr_to_name("go_write"), OM_OBJ_RD), seq_num, go_write)) return 1;
    char filename[KZ_PATH_LEN] = {};
    char* fp = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &fp, KZ_PATH_LEN) != 1) {
        KZmodule_error_get(kName, "filename");
        return 0;
    }
    std::string reason;
    OMpush_status_range(0, 100);
    const int rc = KZfiles_write_exinp(filename, &reason);
    OMpop_status_range();
    if (rc != 1) {
        KZmodule_error(kName, "KZfiles_write_exinp");
        if (!reason.empty()) KZmodule_error(kName, reason.c_str());
        return 0;
    }
    return KZmodule_set_int(kName, obj, "end", 1) ? 1 : 0;
}
