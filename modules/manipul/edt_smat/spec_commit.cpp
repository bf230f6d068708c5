// edit_spec_material: committing the working item into the list of special elements.
#include "manipul/edt_smat/edt_smat.h"

int KZfunc_edit_spec_material_menu12set(OMobj_id, OMobj_id, OMobj_id, OMobj_id, int* errorNo) {
    *errorNo = 0;
    return kz::specmat::fail("not available");
}
