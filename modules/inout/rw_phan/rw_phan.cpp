// Module rw_phan: the calibration phantom file of the working project loaded into the panel's phantom group when
// the panel is shown or refreshed, and written from it when the user confirms.
#include "files/KZfiles.h"
#include "inout/common/rw_common_panel.h"

namespace {
constexpr const char* kName = "rw_phan";
}

int KZfunc_rw_phan_r(const char* filename, OMobj_id param) {
    return kz::rw::file_step(kName, filename, ".phan", "get PAI-data name.", KZfiles_read_phan, param,
                             "KZfiles_read_phan");
}

int KZfunc_rw_phan_w(const char* filename, OMobj_id param) {
    return kz::rw::file_step(kName, filename, ".phan", "get PAI-data name.", KZfiles_write_phan, param,
                             "KZfiles_write_phan");
}

int KZrw_phan_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    return kz::rw::panel_update(kName, obj, seq_num, KZfunc_rw_phan_w, "KZfunc_rw_phan_w", KZfunc_rw_phan_r,
                                "KZfunc_rw_phan_r");
}
