// The event loop: timers with the loop's clock (real or virtual), descriptors watched for input, the main loop and
// the process exit.
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "om_internal.h"

using namespace kz::kit::detail;

namespace {

// Runs module callbacks from two lists, timers and watched descriptors, and runs the pending
// updates after each callback. The main loop, run_until_idle and advance_clock share one pattern:
// updates first, then ready descriptors, then a single timer, and round again until nothing fires.
// Lists, clock and quit flag live in one Loop object without a lock, so all of this belongs on one
// thread. A registration records the module that made it; that owner is pushed on the running
// stack around its callback, and remove_timers_of uses it to drop what a module left behind.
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

// A descriptor watched for input.
struct Watch {
    int fd;
    EVfunc cb;
    void* arg;
    uint64_t order;
    uint64_t owner;
};

struct Loop {
    std::vector<Timer> timers;
    std::vector<Watch> watches;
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
        // Among timers due at the same time the earlier registration goes first, as order numbers
        // only grow.
        if (best < 0 || t.due < l.timers[best].due ||
            (t.due == l.timers[best].due && t.order < l.timers[best].order))
            best = static_cast<int>(i);
    }
    if (best < 0) return false;
    // Taken as a copy, because the callback may add or remove timers and so move or erase the
    // entry in the vector.
    Timer t = l.timers[best];
    // The virtual clock steps to the timer's own due time, not to the limit, so the callback reads
    // the time it was due.
    if (l.virtual_clock && t.due > l.vnow) l.vnow = t.due;
    // Moved on before the call, and from the due time rather than from now, so that periods do not
    // drift. The minimum of 1 lets a timer of period 0 get past the limit: due at 100, it is next
    // due at 101.
    l.timers[best].due += std::max<int64_t>(1, t.period);
    auto& st = S();
    st.running_stack.push_back(t.owner);
    t.cb(t.arg);
    st.running_stack.pop_back();
    kz::kit::run_updates();
    return true;
}

// Waits at most timeout_ms (0: not at all) for a watched descriptor to be ready, then runs the callback of each
// one that is, in the order of registration, each followed by the updates it caused. A callback may remove any
// registration: one removed before its turn is not called. False when none was ready.
bool serve_ready(int timeout_ms) {
    auto& l = L();
    if (l.watches.empty()) return false;
    std::vector<pollfd> fds;
    std::vector<uint64_t> orders;
    for (const Watch& w : l.watches) {
        fds.push_back(pollfd{w.fd, POLLIN, 0});
        // Callbacks may change the watch list, so a watch is found again by its order number and
        // not by its place.
        orders.push_back(w.order);
    }
    int n;
    do {
        n = poll(fds.data(), fds.size(), timeout_ms);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    bool fired = false;
    auto& st = S();
    for (size_t i = 0; i < fds.size(); ++i) {
        // Any event counts, not just readable data: an error or a hang-up also reaches the
        // callback, which can then remove its registration.
        if (!fds[i].revents) continue;
        const auto it = std::find_if(l.watches.begin(), l.watches.end(),
                                     [&](const Watch& w) { return w.order == orders[i]; });
        if (it == l.watches.end()) continue;
        const Watch w = *it;
        fired = true;
        st.running_stack.push_back(w.owner);
        w.cb(w.arg);
        st.running_stack.pop_back();
        kz::kit::run_updates();
    }
    return fired;
}

}  // namespace

namespace kz::kit::detail {
void remove_timers_of(uint64_t module_slot) {
    auto& v = L().timers;
    // A slot of 0 matches nothing, so registrations made outside any module stay.
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return module_slot && t.owner == module_slot; }),
            v.end());
    auto& w = L().watches;
    w.erase(std::remove_if(w.begin(), w.end(), [&](const Watch& x) { return module_slot && x.owner == module_slot; }),
            w.end());
}
}  // namespace kz::kit::detail

int EVadd_select(int kind, int descriptor, EVfunc callback, EVfunc callback2, void* arg, int period_ms) {
    auto& l = L();
    if (kind == EV_INPUT) {
        if (!callback || descriptor < 0) return 0;
        l.watches.push_back(Watch{descriptor, callback, arg, ++l.order, current_module()});
        return 1;
    }
    if (kind != EV_TIMEOUT || !callback || period_ms < 0) return 0;
    // The first call comes one full period after registration, not at once.
    l.timers.push_back(Timer{kind, callback, callback2, arg, period_ms, kz::kit::ev_now_ms() + period_ms, ++l.order,
                             current_module()});
    return 1;
}

int EVdel_select(int kind, int, EVfunc callback, EVfunc, void* arg, int) {
    if (kind == EV_INPUT) {
        auto& w = L().watches;
        const size_t before = w.size();
        w.erase(std::remove_if(w.begin(), w.end(), [&](const Watch& x) { return x.cb == callback && x.arg == arg; }),
                w.end());
        return w.size() < before ? 1 : 0;
    }
    auto& v = L().timers;
    size_t before = v.size();
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const Timer& t) { return t.kind == kind && t.cb == callback && t.arg == arg; }),
            v.end());
    return v.size() < before ? 1 : 0;
}

void kz::kit::use_virtual_clock(bool on) {
    L().virtual_clock = on;
    // Switching in either direction puts the virtual time back to 0; timers already registered
    // keep their due times.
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
    // With a 40 ms timer registered at 0, advancing by 100 fires it at 40 and at 80; the clock is
    // then set to 100.
    while (serve_ready(0) || fire_one(target)) {
    }
    if (l.virtual_clock) l.vnow = std::max(l.vnow, target);
}

void kz::kit::run_until_idle() {
    for (;;) {
        run_updates();
        if (!serve_ready(0) && !fire_one(ev_now_ms())) break;
    }
}

void kz::kit::quit_main_loop() { L().quit = true; }

int kz::kit::timer_count() { return static_cast<int>(L().timers.size()); }

int kz::kit::input_watch_count() { return static_cast<int>(L().watches.size()); }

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
        // Cleared once called, so that nothing running later in the exit calls them a second time.
        o->mod->del = nullptr;
        o->mod->s_del = nullptr;
    }
    l.timers.clear();
    l.watches.clear();
    std::fflush(nullptr);
    std::exit(status);
}

void OMmain_loop(void*) {
    auto& l = L();
    l.quit = false;
    while (!l.quit) {
        kz::kit::run_updates();
        if (l.quit) break;
        if (serve_ready(0) || fire_one(kz::kit::ev_now_ms())) continue;
        if (l.timers.empty() && l.watches.empty() && S().pending.empty()) break;  // nothing can happen any more
        int64_t next = INT64_MAX;
        for (auto& t : l.timers) next = std::min(next, t.due);
        // At least 1 ms, so the loop does not spin, and at most 50 ms; without timers next is
        // INT64_MAX and the upper bound applies.
        int64_t wait = std::clamp<int64_t>(next - kz::kit::ev_now_ms(), 1, 50);
        // on the real clock the wait ends as soon as a watched descriptor has something
        if (l.virtual_clock || l.watches.empty())
            kz::kit::ev_sleep_ms(wait);
        else
            serve_ready(static_cast<int>(wait));
    }
}

namespace kz::kit::detail {
void reset_event_loop() {
    L().timers.clear();
    L().watches.clear();
    L().quit = false;
}
}  // namespace kz::kit::detail
