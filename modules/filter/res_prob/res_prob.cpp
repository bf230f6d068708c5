// Module result_probe: the items a probe can read for the loaded result's solver version, in the user's language:
// solid and shell lists with unit kinds.
#include "filter/common/result_publish.h"

int KZresult_probe_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    return kz::result_items::publish_lists(kz::result_items::Table::Probe, "result_probe", obj);
}
