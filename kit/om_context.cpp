// Contexts: a module's pushed event mask (mask 0 keeps its own writes from queueing it again).
#include "om_internal.h"

using namespace kz::kit::detail;

int OMpush_ctx(OMobj_id module, int, int event_mask, int) {
    Obj* m = get(module);
    if (!m) return 0;
    S().ctx.push_back({m->self, event_mask});
    return 1;
}

int OMpop_ctx(OMobj_id module) {
    auto& st = S();
    for (size_t i = st.ctx.size(); i-- > 0;) {
        if (st.ctx[i].module == module.slot) {
            st.ctx.erase(st.ctx.begin() + static_cast<long>(i));
            return 1;
        }
    }
    kit_report("OMpop_ctx: no context open for this object");
    return 0;
}
