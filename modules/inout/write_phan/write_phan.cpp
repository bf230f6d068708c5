// Module write_phan: the calibration phantom of the working project written to its phantom file, once the
// phantom's three settings are complete when the project uses a phantom ("errorNo" 1 otherwise).
#include "files/KZfiles.h"
#include "inout/common/rw_common.h"
#include "vacs/KZvacs.h"
#include "inout/common/write_refusal.h"

namespace {
constexpr const char* kName = "write_phan";
}

int KZfunc_write_phan(OMobj_id phan_in, OMobj_id set_in, const char* filename, int* error_no) {
    *error_no = 0;
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".phan", path) != 1) {
        KZmodule_error(kName, "KZfutil_get_filname(PHAN)");
        return -1;
    }
    int phantom = 0, phantype = 0, setting[3] = {};
    if (!KZmodule_get_int(kName, set_in, "phantom", phantom)) return -1;
    if (KZvacs_get_phaninf_setting(phan_in, &phantype, setting) != 1) {
        KZmodule_error(kName, "KZvacs_get_phaninf_setting");
        return -1;
    }
    if (phantom != 0 && setting[0] + setting[1] + setting[2] != 3) {
        *error_no = 1;
        return -1;
    }
    if (kz::inout::write_reporting_refusal(kName, path, [&] { return KZfiles_write_phan(path, phan_in); }) != 1) {
        KZmodule_error(kName, "KZfiles_write_phan");
        return -1;
    }
    return 1;
}

int KZwrite_phan_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id phan_in = kz::rw::sub(obj, "phan_in"), set_in = kz::rw::sub(obj, "set_in");
    char filename[KZ_PATH_LEN];
    bool go = false;
    if (!kz::rw::filename(kName, obj, filename) ||
        !kz::rw::trigger(kName, obj, "go_write", seq_num, &go))
        return 0;
    if (!go) return 1;
    int error_no = 0;
    if (KZfunc_write_phan(phan_in, set_in, filename, &error_no) == 1)
        return KZmodule_set_int(kName, obj, "end", 1) ? 1 : 0;
    if (error_no <= 0 || OMset_name_int_val(obj, OMstr_to_name("errorNo"), error_no) != 1) {
        KZmodule_error(kName, "KZfunc_write_phan");
        return 0;
    }
    return 1;
}
