// Module write_cond: the analysis-step file of the working project, written from the time group whenever the
// module runs with "go_write" set.
#include "futil/KZfutil.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "inout/common/write_refusal.h"

namespace {

constexpr const char* kName = "write_cond";

}  // namespace

int KZwrite_cond_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName, true);
    char filename[KZ_PATH_LEN] = {};
    char* fp = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &fp, KZ_PATH_LEN) != 1)
        return p.fail_get("filename");
    int go_write = 0;
    if (!p.get("go_write", go_write)) return 0;
    // no change test: every run with "go_write" set writes the file again
    if (go_write == 0) return 1;
    OMobj_id times = OMfind_subobj(obj, OMstr_to_name("times_in"), OM_OBJ_RD);
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".cond", path) != 1) return p.fail("KZfutil_get_filname(COND)");
    if (kz::inout::write_reporting_refusal(kName, path, [&] { return KZfiles_write_cond(path, times); }) != 1)
        return p.fail("KZfiles_write_cond");
    if (!p.set("end", 1)) return 0;
    return 1;
}
