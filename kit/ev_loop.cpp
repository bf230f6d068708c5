// The event loop: timers with the loop's clock (real or virtual), the main loop and the process exit.
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "om_internal.h"

using namespace kz::kit::detail;

namespace {

struct Timer {
    int kind;
    EVfunc cb;
    EVfunc cb2;
    void* arg;
    int64_t period;
    int64_t due;
    uint64_t order;
    uint64_t owner;
};

struct Loop {
    std::vector<Timer> timers;
    uint64_t order = 0;
    bool virtual_clock = false;
    int64_t vnow = 0;
    bool quit = false;
    std::function<void(int)> exit_hook;
};

Loop& L() {
    static Loop l;
    return l;
}

int64_t real_now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Fires the earliest timer due at or before `limit`; false when none is due.
bool fire_one(int64_t limit) {
    auto& l = L();
    int best = -1;
    for (size_t i = 0; i < l.timers.size(); ++i) {
        const Timer& t = l.timers[i];
        if (t.due > limit) continue;
        if (best < 0 || t.due < l.timers[best].due ||
            (t.due == l.timers[best].due && t.order < l.timers[best].order))
            best = static_cast<int>(i);
    }
    if (best < 0) return false;
    Timer t = l.timers[best];
    if (l.virtual_clock && t.due > l.vnow) l.vnow = t.due;
    l.timers[best].due += std::max<int64_t>(1, t.period);
    auto& st = S();
    st.running_stack.push_back(t.owner);
    t.cb(t.arg);
    st.running_stack.pop_back();
    kz::kit::run_updates();
    return true;
}

}  // namespace

namespace kz::kit::detail {
void remove_timers_of(uint64_t module_slot) {
    auto& v = L().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return module_slot && t.owner == module_slot; }),
            v.end());
}
}  // namespace kz::kit::detail

int EVadd_select(int kind, int, EVfunc callback, EVfunc callback2, void* arg, int period_ms) {
    if (kind != EV_TIMEOUT || !callback || period_ms < 0) return 0;
    auto& l = L();
    l.timers.push_back(Timer{kind, callback, callback2, arg, period_ms, kz::kit::ev_now_ms() + period_ms, ++l.order,
                             current_module()});
    return 1;
}

int EVdel_select(int kind, int, EVfunc callback, EVfunc, void* arg, int) {
    auto& v = L().timers;
    size_t before = v.size();
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const Timer& t) { return t.kind == kind && t.cb == callback && t.arg == arg; }),
            v.end());
    return v.size() < before ? 1 : 0;
}

void kz::kit::use_virtual_clock(bool on) {
    L().virtual_clock = on;
    L().vnow = 0;
}

int64_t kz::kit::ev_now_ms() { return L().virtual_clock ? L().vnow : real_now(); }

void kz::kit::ev_sleep_ms(int64_t ms) {
    if (ms <= 0) return;
    if (L().virtual_clock)
        L().vnow += ms;
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void kz::kit::advance_clock(int64_t ms) {
    auto& l = L();
    int64_t target = ev_now_ms() + ms;
    run_updates();
    while (fire_one(target)) {
    }
    if (l.virtual_clock) l.vnow = std::max(l.vnow, target);
}

void kz::kit::run_until_idle() {
    for (;;) {
        run_updates();
        if (!fire_one(ev_now_ms())) break;
    }
}

void kz::kit::quit_main_loop() { L().quit = true; }

int kz::kit::timer_count() { return static_cast<int>(L().timers.size()); }

void kz::kit::set_exit_hook(std::function<void(int)> hook) { L().exit_hook = std::move(hook); }

void OMprocess_exit(int status) {
    auto& l = L();
    l.quit = true;
    if (l.exit_hook) {
        l.exit_hook(status);
        return;
    }
    // delete functions of the live module instances, then leave
    auto& st = S();
    for (auto& s : st.slots) {
        Obj* o = s.obj.get();
        if (!o || !o->mod) continue;
        st.running_stack.push_back(o->self);
        if (o->mod->del) o->mod->del(id_of(o->self), OM_EVENT_DEINST, static_cast<int>(st.seq));
        if (o->mod->s_del && o->mod->cstruct) o->mod->s_del(o->mod->cstruct, OM_EVENT_DEINST);
        st.running_stack.pop_back();
        o->mod->del = nullptr;
        o->mod->s_del = nullptr;
    }
    l.timers.clear();
    std::fflush(nullptr);
    std::exit(status);
}

void OMmain_loop(void*) {
    auto& l = L();
    l.quit = false;
    while (!l.quit) {
        kz::kit::run_updates();
        if (l.quit) break;
        if (fire_one(kz::kit::ev_now_ms())) continue;
        if (l.timers.empty() && S().pending.empty()) break;  // nothing can happen any more
        int64_t next = INT64_MAX;
        for (auto& t : l.timers) next = std::min(next, t.due);
        int64_t wait = std::clamp<int64_t>(next - kz::kit::ev_now_ms(), 1, 50);
        kz::kit::ev_sleep_ms(wait);
    }
}

namespace kz::kit::detail {
void reset_event_loop() {
    L().timers.clear();
    L().quit = false;
}
}  // namespace kz::kit::detail
