// Steps of the slice editor that this build does not have yet: each reports "not available" and fails.
#include "roi_2d.h"
#include "roi_2d_plane.h"

using kz::roi2d::report;

int KZfunc_roi_2d_control_acopy(OMobj_id, OMobj_id, int, OMobj_id, int, int, int, int, const int*, const int*, int,
                                OMobj_id, OMobj_id, OMobj_id) {
    return report("not available"), -1;
}
int KZfunc_roi_2d_control_copy(OMobj_id, OMobj_id, int, OMobj_id, int, int, int, const int*, const int*, int,
                               OMobj_id, OMobj_id) {
    return report("not available"), -1;
}
int KZfunc_roi_2d_control_add_del3(OMobj_id, OMobj_id, int, int, int, int, OMobj_id, OMobj_id, int, int, int) {
    return report("not available"), -1;
}
