// edit_spec_material: the display and panel lists, the screen rectangle, whole material surfaces, one ring
// grown or shrunk, and contact sides from the body list.
#include "manipul/edt_smat/edt_smat.h"

namespace {

int not_available() { return kz::specmat::fail("not available"); }

}  // namespace

int KZfunc_edit_spec_material_roi(OMobj_id, OMobj_id, OMobj_id, int, const float*, const float*, const float*,
                                  const float*, const float*, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_roi_sep(OMobj_id, OMobj_id, OMobj_id, int, const float*, const float*, const float*,
                                      const float*, const float*, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_roi_gap(OMobj_id, OMobj_id, OMobj_id, int, const float*, const float*, const float*,
                                      const float*, const float*, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_roi_toc(OMobj_id, OMobj_id, OMobj_id, int, const float*, const float*, const float*,
                                      const float*, const float*, const KspecSelection&, OMobj_id) {
    return not_available();
}

int KZfunc_edit_spec_material_list(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_list_sep(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_list_gap(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_list_toc(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}

int KZfunc_edit_spec_material_one(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_one_sep(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_one_gap(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_one_toc(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id) {
    return not_available();
}

int KZfunc_edit_spec_material_bodylist(OMobj_id, OMobj_id, int, KspecSelection*) { return not_available(); }

int KZfunc_edit_spec_material_draw(OMobj_id, OMobj_id, OMobj_id, OMobj_id, const KspecSelection&, float, float,
                                   OMobj_id, OMobj_id) {
    return not_available();
}
int KZfunc_edit_spec_material_info(OMobj_id, OMobj_id, int, int, OMobj_id) { return not_available(); }
