// edit_spec_material: building the working item by picked or typed points.
#include "manipul/edt_smat/edt_smat.h"

int KZfunc_edit_spec_material_pick(OMobj_id, OMobj_id, OMobj_id, int, const float*, int, const KspecSelection&,
                                   OMobj_id) {
    return kz::specmat::fail("not available");
}
