// Module write_cond: the analysis-step file of the working project, written from the time group whenever the
// module runs with "go_write" set.
#include "futil/KZfutil.h"
#include "err.h"
#include "files/KZfiles.h"
#include "om.h"

namespace {

constexpr const char* kName = "write_cond";

int failed(const char* what) {
    ERRverror(kName, 96, " %s : Error!! %s", kName, what);
    return 0;
}

}  // namespace

int KZwrite_cond_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    char filename[KZ_PATH_LEN] = {};
    char* fp = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &fp, KZ_PATH_LEN) != 1)
        return failed("get parameter(filename)");
    int go_write = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("go_write"), &go_write) != 1) return failed("get parameter(go_write)");
    // no change test: every run with "go_write" set writes the file again
    if (go_write == 0) return 1;
    OMobj_id times = OMfind_subobj(obj, OMstr_to_name("times_in"), OM_OBJ_RD);
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".cond", path) != 1) return failed("KZfutil_get_filname(COND)");
    if (KZfiles_write_cond(path, times) != 1) return failed("KZfiles_write_cond");
    if (OMset_name_int_val(obj, OMstr_to_name("end"), 1) != 1) return failed("set parameter(end)");
    return 1;
}
