// Trigger and timing modules: the time lag on an event-loop timer, one-shot latches, the closer, the change
// filter, the two-, three- and n-way sequencers, the trigger router and the value latch.
#include <cmath>
#include <cstddef>

#include "ev.h"
#include "menus/generic/KZgeneric.h"


// ---- time lag ----

namespace {

const OMcstruct_field_desc kTimelagFields[] = {
    {"ActSync", DTYPE_INT, DTYPE_INT, offsetof(TimelagStruct, ActSync), OM_CSTRUCT_INPUT},
    {"time", DTYPE_INT, DTYPE_INT, offsetof(TimelagStruct, time), OM_CSTRUCT_INPUT},
    {"complete", DTYPE_INT, DTYPE_INT, offsetof(TimelagStruct, complete), OM_CSTRUCT_OUTPUT},
};

const OMcstruct_desc kTimelagDesc = {"TimelagStruct", sizeof(TimelagStruct), alignof(TimelagStruct), 3,
                                     kTimelagFields};

constexpr int kCompleteField = 1 << 2;

void remove_timer(TimelagStruct* s) { EVdel_select(EV_TIMEOUT, 0, KZtimelag_timeout, nullptr, s, s->time); }

}  // namespace

const OMcstruct_desc* TimelagStruct_Desc__stub() { return &kTimelagDesc; }

int KZtimelag_update(void* cstruct, int event_word) {
    auto* s = static_cast<TimelagStruct*>(cstruct);
    if (!s || !(event_word & (OM_EVENT_INST | OM_EVENT_VAL))) return 1;
    if (s->armed) remove_timer(s);
    s->armed = s->ActSync;
    if (s->ActSync) EVadd_select(EV_TIMEOUT, 0, KZtimelag_timeout, nullptr, s, s->time);
    return 1;
}

void KZtimelag_timeout(void* cstruct) {
    auto* s = static_cast<TimelagStruct*>(cstruct);
    OMcstruct_resolve_ptr(s, 0);
    s->complete = 1;
    s->armed = 0;
    remove_timer(s);  // fires once
    OMcstruct_update_om(s, kCompleteField);
}

int KZtimelag_delete(void* cstruct, int) {
    auto* s = static_cast<TimelagStruct*>(cstruct);
    if (!s) return 1;
    if (s->armed) remove_timer(s);
    s->armed = 0;
    return 1;
}

// ---- latches and filters ----

int KZonetime_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "onetime");
    int in_sync = 0, out_sync = 0;
    if (!p.get("in_sync", in_sync)) return 0;
    if (in_sync == 0) return 1;
    if (!p.get("out_sync", out_sync)) return 0;
    if (out_sync == 0 && !p.set("out_sync", 1)) return 0;
    return 1;
}

int KZonetime_switch_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "onetime_switch");
    int in_sync = 0, mode = 0, reach = 0, out_sync = 0;
    if (!p.get("in_sync", in_sync) || !p.get("mode", mode) || !p.get("reach", reach) ||
        !p.get("out_sync", out_sync))
        return 0;
    if (out_sync != 0) return 1;
    // mode 0 fires on the first rise after a low was seen, any other mode on the first fall after a high
    const bool high = in_sync != 0;
    const bool arming = mode == 0 ? !high : high;
    if (reach == 0) {
        if (arming && !p.set("reach", 1)) return 0;
    } else if (!arming && !p.set("out_sync", 1)) {
        return 0;
    }
    return 1;
}

int KZclosed_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "closed");
    int sync = 0, out_visible = 0;
    if (!p.get("sync", sync) || !p.get("out_visible", out_visible)) return 0;
    if (sync != 0 && out_visible != 0 && !p.set("out_visible", 0)) return 0;
    return 1;
}

int KZchanged_boolean_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "changed_boolean");
    int inval = 0, otval = 0;
    if (!p.get("inval", inval) || !p.get("otval", otval)) return 0;
    if (otval != inval && !p.set("otval", inval)) return 0;
    return 1;
}

// ---- sequencers ----

namespace {

// A trigger looked up as an object, so that the update can ask whether it changed in the current event.
struct Trigger {
    OMobj_id id = OMnull_obj;
    int value = 0;
    bool fired = false;  // changed in the current event and nonzero
};

bool read_trigger(const KZmodule_params& p, OMobj_id obj, const char* name, int seq, Trigger& t) {
    t.id = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW);
    if (OMis_null_obj(t.id) || OMget_int_val(t.id, &t.value) != 1) {
        p.fail_get(name);
        return false;
    }
    t.fired = t.value != 0 && OMchanged(t.id, seq);
    return true;
}

}  // namespace

int KZtwoway_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "twoway");
    Trigger in_sync, in_zset_sync;
    int out_sync = 0;
    if (!read_trigger(p, obj, "in_sync", seq_num, in_sync) ||
        !read_trigger(p, obj, "in_zset_sync", seq_num, in_zset_sync) || !p.get("out_sync", out_sync))
        return 0;
    if (!in_sync.fired && !in_zset_sync.fired) return 1;
    if (!p.set("out_sync", out_sync == 0 ? 1 : 0)) return 0;
    if (!in_sync.fired) {
        // the reset of the module's own input must not run it again
        OMpush_ctx(obj, 0, 0, 0);
        const int r = OMset_int_val(in_zset_sync.id, 0);
        OMpop_ctx(obj);
        if (r != 1) return p.fail_set("in_zset_sync");
    }
    return 1;
}

int KZthreeway_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "threeway");
    int in_sync = 0, out_sync = 0;
    if (!p.get("in_sync", in_sync)) return 0;
    if (in_sync == 0) return 1;
    if (!p.get("out_sync", out_sync)) return 0;
    if (out_sync < 0 || out_sync > 2) return 1;
    if (!p.set("out_sync", (out_sync + 1) % 3)) return 0;
    return 1;
}

int KZmultiway_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "multiway");
    int times = 0, bounce = 0, in_sync = 0, stk_way = 0, out_sync = 0;
    if (!p.get("times", times)) return 0;
    if (times < 2) return p.fail("(times) parameter is not >= 2");
    if (!p.get("bounce", bounce) || !p.get("in_sync", in_sync) || !p.get("stk_way", stk_way) ||
        !p.get("out_sync", out_sync))
        return 0;
    if (bounce == 0) {  // cycle
        if (++out_sync >= times) out_sync = 0;
        if (stk_way != 0 && !p.set("stk_way", 0)) return 0;
    } else if (stk_way == 0) {  // rising
        if (++out_sync >= times) {
            out_sync = times - 2;
            if (!p.set("stk_way", 1)) return 0;
        }
    } else if (--out_sync < 0) {  // falling
        out_sync = 1;
        if (!p.set("stk_way", 0)) return 0;
    }
    if (!p.set("out_sync", out_sync)) return 0;
    return 1;
}

int KZsyncway_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "syncway");
    int in_sync = 0, seq_no = 0;
    if (!p.get("in_sync", in_sync)) return 0;
    if (in_sync == 0) return 1;
    if (!p.get("seq_no", seq_no)) return 0;
    if (seq_no < 0 || seq_no > 4) return 1;
    if (!p.set(kz::menus::numbered("out_sync", seq_no), 1)) return 0;
    return 1;
}

int KZsyncval_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "syncval");
    int in_sync = 0, pre_sync = 0;
    double in_value = 0;
    if (!p.get("in_sync", in_sync) || !p.get("in_value", in_value) || !p.get("pre_sync", pre_sync)) return 0;
    if (std::fabs(in_value) < 1e-10) return 1;
    if (in_sync != 0 && pre_sync != in_sync && !p.set("value", in_value)) return 0;
    if (!p.set("pre_sync", in_sync)) return 0;
    return 1;
}
