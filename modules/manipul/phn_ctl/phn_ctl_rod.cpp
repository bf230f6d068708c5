// phan_control, page 1: the rod steps (not built yet).
#include "manipul/phn_ctl/phn_ctl.h"

namespace {
int not_available() { return kz::phan::fail("not available"); }
}  // namespace

int KZfunc_phan_control_m20set(OMobj_id, OMobj_id) { return not_available(); }
int KZfunc_phan_control_m200set(OMobj_id, const char*, int, OMobj_id, OMobj_id) { return not_available(); }
int KZfunc_phan_control_m210set(OMobj_id, OMobj_id) { return not_available(); }
int KZfunc_phan_control_m220set(const char*, int, const int*, int, OMobj_id, OMobj_id, OMobj_id, OMobj_id) {
    return not_available();
}
int KZfunc_phan_control_m220setsub(const char*, int, const int*, OMobj_id, OMobj_id) { return not_available(); }
int KZfunc_phan_control_m230set(int, OMobj_id, OMobj_id) { return not_available(); }
int KZfunc_phan_control_m240set(const char*, int, OMobj_id, OMobj_id) { return not_available(); }
int KZfunc_phan_control_m250set(const char*, OMobj_id, OMobj_id) { return not_available(); }
int KZfunc_phan_control_m260set(int, OMobj_id, OMobj_id, int* out) {
    *out = -1;
    return not_available();
}
