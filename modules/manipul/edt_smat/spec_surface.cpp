// edit_spec_material: the picking surface of a material, ring growth and rectangle selection.
#include "manipul/edt_smat/edt_smat.h"

int KZfunc_edit_spec_material_box_node(const float*, const float*, const float*, const float*, const float*, int, int,
                                       const float*, const int*, int* count, int*) {
    *count = 0;
    return kz::specmat::fail("not available");
}
int KZfunc_edit_spec_material_box_cell(const float*, const float*, const float*, const float*, const float*, int, int,
                                       const float*, const int*, int* count, int*) {
    *count = 0;
    return kz::specmat::fail("not available");
}
