// Module rw_xform: the registration transform of the view loaded from and saved to its file; a change of
// "in_filename" loads, a change of "ot_filename" saves. The record's scale is not kept: a save writes 1.
#include <string>

#include "futil/KZfutil.h"
#include "inout/common/inout_text.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {
constexpr const char* kModule = "rw_xform";
const char* const kOffsets[3] = {"offset1", "offset2", "offset3"};
}  // namespace

int KZrw_xform_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id xform = OMfind_subobj(obj, OMstr_to_name("xform"), OM_OBJ_RW);
    const OMobj_id in_id = OMfind_subobj(obj, OMstr_to_name("in_filename"), OM_OBJ_RD);
    const OMobj_id ot_id = OMfind_subobj(obj, OMstr_to_name("ot_filename"), OM_OBJ_RD);
    std::string name;
    KregistXform xf;
    if (OMchanged(in_id, seq_num)) {
        if (!kz::inout::get_str(in_id, name, KZ_PATH_LEN)) {
            KZmodule_error_get(kModule, "in_filename");
            return 0;
        }
        if (KZfutil_exist_file(name.c_str()) != 1) return 1;
        if (KZixport_read_regist(name.c_str(), &xf) != 1) {
            KZmodule_error(kModule, "KZixport_read_regist");
            return 0;
        }
        for (int i = 0; i < 3; ++i)
            if (!KZmodule_set_real(kModule, obj, kOffsets[i], xf.offset[i])) return 0;
        if (KZvacs_set_default_xform_detail(xform, xf.matrix, xf.xlate, xf.center, xf.ocenter, xf.dcenter) != 1) {
            KZmodule_error(kModule, "KZvacs_set_default_xform_detail");
            return 0;
        }
        return 1;
    }
    if (OMchanged(ot_id, seq_num)) {
        KZixport_init_regist(&xf);
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            if (!KZmodule_get_real(kModule, obj, kOffsets[i], v)) return 0;
            xf.offset[i] = static_cast<float>(v);
        }
        if (KZvacs_get_default_xform_detail(xform, xf.matrix, xf.xlate, xf.center, xf.ocenter, xf.dcenter) != 1) {
            KZmodule_error(kModule, "KZvacs_get_default_xform_detail");
            return 0;
        }
        if (!kz::inout::get_str(ot_id, name, KZ_PATH_LEN)) {
            KZmodule_error_get(kModule, "ot_filename");
            return 0;
        }
        if (KZixport_write_regist(name.c_str(), &xf) != 1) {
            KZmodule_error(kModule, "KZixport_write_regist");
            return 0;
        }
    }
    return 1;
}
