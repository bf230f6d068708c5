// Module result_fringe: the items a fringe can show for the loaded result's solver version, in the user's
// language: solid and shell lists with where each item's values lie, unit kinds, rubber flags, and the unit flags
// per cell-data component and node item.
#include "filter/common/result_publish.h"

int KZresult_fringe_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    return kz::result_items::publish_lists(kz::result_items::Table::Fringe, "result_fringe", obj);
}
