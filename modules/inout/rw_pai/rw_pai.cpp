// Module rw_pai: the patient part of the working project's patient file loaded into the panel's objects when
// the panel is shown or refreshed, and written back when the user confirms.
#include "files/KZfiles.h"
#include "inout/common/rw_common_panel.h"

namespace {
constexpr const char* kName = "rw_pai";
}

int KZfunc_rw_pai_r(const char* filename, OMobj_id param) {
    return kz::rw::file_step(kName, filename, ".pai", "get PAI-data name.", KZfiles_read_pai, param,
                             "KZfiles_read_pai");
}

int KZfunc_rw_pai_w(const char* filename, OMobj_id param) {
    return kz::rw::file_step(kName, filename, ".pai", "get PAI-data name.", KZfiles_rewrite_pai, param,
                             "KZfiles_rewrite_pai");
}

int KZrw_pai_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    return kz::rw::panel_update(kName, obj, seq_num, KZfunc_rw_pai_w, "KZfunc_rw_pai_w", KZfunc_rw_pai_r,
                                "KZfunc_rw_pai_r", "changed");
}
