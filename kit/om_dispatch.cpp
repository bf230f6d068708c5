// Module dispatch: the update queue, rounds of updates, the loop guard and the update trace.
#include <new>
#include <stdexcept>
#include <string>

#include "om_internal.h"

namespace kz::kit::detail {

namespace {

const int kLoopGuard = 100;

// A function-local static is built on first use, so a hook can be set even during static
// initialization.
std::function<void(const kz::kit::UpdateTrace&)>& trace_hook() {
    static std::function<void(const kz::kit::UpdateTrace&)> h;
    return h;
}

}  // namespace

uint64_t current_module() {
    auto& st = S();
    return st.running_stack.empty() ? 0 : st.running_stack.back();
}

void queue_module(Obj* m, unsigned mask) {
    if (!m || !m->mod) return;
    auto& st = S();
    // Looks at the innermost context alone: if it belongs to this module with mask 0, the event is
    // dropped.
    for (auto it = st.ctx.rbegin(); it != st.ctx.rend(); ++it) {
        if (it->module == m->self && it->mask == 0) return;
        break;
    }
    // Events arriving before the run merge into one call with their masks ORed, and the queued
    // flag keeps the module to one pending entry.
    m->mod->pending_mask |= mask;
    if (!m->mod->queued) {
        m->mod->queued = true;
        st.pending.emplace(m->mod->order, m->self);
    }
}

static void run_module(Obj* m) {
    auto& st = S();
    ModuleInst& mi = *m->mod;
    unsigned mask = mi.pending_mask ? mi.pending_mask : OM_EVENT_VAL;
    // Cleared before the call, so a change the update itself makes can queue the module again.
    mi.pending_mask = 0;
    mi.queued = false;
    int seq = mi.last_seq;
    mi.last_seq = static_cast<int>(st.seq);
    uint64_t slot = m->self;
    // The update may destroy its own module, so after the call the object is looked up again by id
    // instead of through m or mi.
    OMobj_id id = id_of(slot);
    st.running_stack.push_back(slot);
    const size_t ctx_depth = st.ctx.size();
    const int status_depth = kz::kit::status_depth();
    // Stays 1 when the module has no update function to call, which counts as success.
    int r = 1;
    // A module whose sizes outgrow the memory (or a container's limit) fails alone: reported under its name, its
    // update returns 0, and the contexts and status ranges it left open are closed.
    const char* fault = nullptr;
    try {
        if (mi.update) {
            r = mi.update(id, mask, seq);
        } else if (mi.s_update && mi.cstruct) {
            copy_struct_from_om(m);
            r = mi.s_update(mi.cstruct, static_cast<int>(mask));
        } else if (mi.c_update && m->binding) {
            r = mi.c_update(m->binding, mask, seq);
        }
    } catch (const std::bad_alloc&) {
        fault = "memory allocation failure!";
    } catch (const std::length_error&) {
        fault = "memory allocation failure!";
    }
    if (fault) {
        r = 0;
        if (st.ctx.size() > ctx_depth) st.ctx.resize(ctx_depth);
        while (kz::kit::status_depth() > status_depth) OMpop_status_range();
        Obj* self = get(id);
        const std::string who = self && self->mod && self->mod->type ? self->mod->type->name
                                : self                               ? name_str(self->name)
                                                                     : std::string("?");
        ERRverror("", 96, " %s : Error!! %s", who.c_str(), fault);
    }
    st.running_stack.pop_back();
    Obj* again = get(id);
    if (trace_hook()) {
        kz::kit::UpdateTrace t;
        t.module = id;
        t.name = again ? name_str(again->name) : std::string();
        t.path = kz::kit::path_of(id);
        t.mask = mask;
        t.seq = seq;
        t.result = r;
        trace_hook()(t);
    }
    if (r != 1)
        kz::kit::kit_report_flags(kz::kit::kUpdateResultFlag, "update of %s returned %d",
                                  again ? name_str(again->name).c_str() : "?", r);
}

}  // namespace kz::kit::detail

using namespace kz::kit::detail;

// Runs pending modules in ascending order, and one queued behind the current position waits for
// the next round. If module 2 queues 1 and 3, then 3 runs first and 1 follows after pos returns to
// 0. Orders must be above 0, as upper_bound(0) would never find a 0.
int kz::kit::run_updates() {
    auto& st = S();
    // A nested call runs nothing; what it would have run stays pending.
    if (st.running || !st.running_stack.empty()) return 0;
    st.running = true;
    int runs = 0;
    std::vector<uint64_t> touched;
    uint64_t pos = 0;
    while (!st.pending.empty()) {
        auto it = st.pending.upper_bound(pos);
        if (it == st.pending.end()) {
            pos = 0;  // next round
            continue;
        }
        pos = it->first;
        uint64_t slot = it->second;
        st.pending.erase(it);
        Obj* m = at(slot);
        if (!m || !m->mod) continue;
        // A count of 0 means the first run in this cascade, so a module is normally listed once
        // for the reset below.
        if (m->mod->runs == 0) touched.push_back(slot);
        // Runs 1 to 100 go ahead; the 101st is dropped and reported, and later ones are dropped
        // silently.
        if (++m->mod->runs > kLoopGuard) {
            m->mod->queued = false;
            m->mod->pending_mask = 0;
            if (m->mod->runs == kLoopGuard + 1) {
                st.guard_trips++;
                ERRverror("", 96, " %s : Error!! %s", name_str(m->name).c_str(),
                          "update loop stopped: the module was run 100 times in one cascade");
            }
            continue;
        }
        run_module(m);
        ++runs;
    }
    // Zeroes the counts so the next cascade gets its full allowance; the slot is checked again
    // because an update may have destroyed the module.
    for (auto s : touched)
        if (Obj* m = at(s); m && m->mod) m->mod->runs = 0;
    st.running = false;
    return runs;
}

int kz::kit::loop_guard_trips() { return S().guard_trips; }

// An empty function turns tracing off, since run_module tests the hook before filling a trace.
void kz::kit::set_update_trace(std::function<void(const UpdateTrace&)> hook) { trace_hook() = std::move(hook); }
