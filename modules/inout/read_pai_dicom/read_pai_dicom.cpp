// Module read_pai_dicom: the DICOM part of the working project's patient file read into the DICOM information
// objects when the panel is made visible.
#include "files/KZfiles.h"
#include "inout/common/rw_common.h"

namespace {
constexpr const char* kName = "read_pai_dicom";
}

int KZfunc_read_pai_dicom_r(const char* filename, OMobj_id param) {
    return kz::rw::file_step(kName, filename, ".pai", "KZfutil_get_filname(PAI)", KZfiles_read_pai_dicom, param,
                             "KZfiles_read_pai_dicom");
}

int KZread_pai_dicom_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id param = kz::rw::sub(obj, "param");
    bool visible = false;
    char filename[KZ_PATH_LEN];
    if (!kz::rw::trigger(kName, obj, "visible", seq_num, &visible) ||
        !kz::rw::filename(kName, obj, filename))
        return 0;
    if (!visible) return 1;
    if (KZfunc_read_pai_dicom_r(filename, param) != 1) {
        KZmodule_error(kName, "KZfunc_read_pai_dicom_r");
        return 0;
    }
    return 1;
}
