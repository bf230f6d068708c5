// Module dispatch (queue, rounds, loop guard), contexts, named functions, structure modules, the event loop with
// its clock and timers, status ranges, start-up and the kit path list.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gfx_gd.h"
#include "om_internal.h"

namespace kz::kit::detail {

namespace {

std::unordered_map<uint32_t, void*>& funcs() {
    static std::unordered_map<uint32_t, void*> f;
    return f;
}

// The same functions by text, so that probing for class stubs interns no names.
std::unordered_map<std::string, void*>& funcs_by_text() {
    static std::unordered_map<std::string, void*> f;
    return f;
}

const int kLoopGuard = 100;

std::function<void(const kz::kit::UpdateTrace&)>& trace_hook() {
    static std::function<void(const kz::kit::UpdateTrace&)> h;
    return h;
}

}  // namespace

void* named_func(const std::string& name) {
    auto& f = funcs_by_text();
    auto it = f.find(name);
    return it == f.end() ? nullptr : it->second;
}

uint64_t current_module() {
    auto& st = S();
    return st.running_stack.empty() ? 0 : st.running_stack.back();
}

void queue_module(Obj* m, unsigned mask) {
    if (!m || !m->mod) return;
    auto& st = S();
    for (auto it = st.ctx.rbegin(); it != st.ctx.rend(); ++it) {
        if (it->module == m->self && it->mask == 0) return;
        break;
    }
    m->mod->pending_mask |= mask;
    if (!m->mod->queued) {
        m->mod->queued = true;
        st.pending.emplace(m->mod->order, m->self);
    }
}

static void copy_struct_from_om(Obj* m) {
    ModuleInst& mi = *m->mod;
    if (!mi.desc || !mi.cstruct) return;
    for (int i = 0; i < mi.desc->nfields; ++i) {
        const OMcstruct_field_desc& f = mi.desc->fields[i];
        Obj* v = deref(child(m, intern(f.name)));
        if (!v || !v->has_value) continue;
        char* dst = static_cast<char*>(mi.cstruct) + f.offset;
        if (v->kind == Kind::Int || v->kind == Kind::Long) {
            int64_t x = v->ival;
            convert(&x, DTYPE_LONG, dst, f.type, 1);
        } else if (v->kind == Kind::Real) {
            convert(&v->rval, DTYPE_DOUBLE, dst, f.type, 1);
        }
    }
}

static void run_module(Obj* m) {
    auto& st = S();
    ModuleInst& mi = *m->mod;
    unsigned mask = mi.pending_mask ? mi.pending_mask : OM_EVENT_VAL;
    mi.pending_mask = 0;
    mi.queued = false;
    int seq = mi.last_seq;
    mi.last_seq = static_cast<int>(st.seq);
    uint64_t slot = m->self;
    OMobj_id id = id_of(slot);
    st.running_stack.push_back(slot);
    int r = 1;
    if (mi.update) {
        r = mi.update(id, mask, seq);
    } else if (mi.s_update && mi.cstruct) {
        copy_struct_from_om(m);
        r = mi.s_update(mi.cstruct, static_cast<int>(mask));
    } else if (mi.c_update && m->binding) {
        r = mi.c_update(m->binding, mask, seq);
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

int kz::kit::run_updates() {
    auto& st = S();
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
        if (m->mod->runs == 0) touched.push_back(slot);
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
    for (auto s : touched)
        if (Obj* m = at(s); m && m->mod) m->mod->runs = 0;
    st.running = false;
    return runs;
}

int kz::kit::loop_guard_trips() { return S().guard_trips; }

void kz::kit::set_update_trace(std::function<void(const UpdateTrace&)> hook) { trace_hook() = std::move(hook); }

std::string kz::kit::path_of(OMobj_id obj) {
    auto& st = S();
    std::string out;
    for (Obj* x = get(obj); x && x->self != st.root; x = at(x->parent)) {
        Obj* p = at(x->parent);
        if (!p) return {};
        std::string part = name_str(x->name);
        if (p->kind == Kind::GroupArray) {  // an element: the array's name and the element's index
            size_t i = 0;
            while (i < p->kids.size() && p->kids[i].second != x->self) ++i;
            part += "[" + std::to_string(i) + "]";
            x = p;
        }
        out = out.empty() ? part : part + "." + out;
    }
    return out;
}

// ---- contexts ----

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

// ---- named functions ----

int OMadd_named_func(void* func, OMobj_name name) {
    if (!func || name <= 0) return 0;
    funcs()[static_cast<uint32_t>(name)] = func;
    funcs_by_text()[name_str(static_cast<uint32_t>(name))] = func;
    return 1;
}

void* OMfind_named_func(OMobj_name name) {
    auto it = funcs().find(static_cast<uint32_t>(name));
    return it == funcs().end() ? nullptr : it->second;
}

// ---- structure modules ----

int OMcstruct_resolve_ptr(void* cstruct, int) {
    auto& st = S();
    auto it = st.cstructs.find(cstruct);
    if (it == st.cstructs.end()) return 0;
    Obj* m = at(it->second);
    if (!m || !m->mod) return 0;
    copy_struct_from_om(m);
    return 1;
}

int OMcstruct_update_om(void* cstruct, int field_mask) {
    auto& st = S();
    auto it = st.cstructs.find(cstruct);
    if (it == st.cstructs.end()) return 0;
    Obj* m = at(it->second);
    if (!m || !m->mod || !m->mod->desc) return 0;
    const OMcstruct_desc* d = m->mod->desc;
    int ok = 1;
    for (int i = 0; i < d->nfields && i < 31; ++i) {
        if (!(field_mask & (1 << i))) continue;
        const OMcstruct_field_desc& f = d->fields[i];
        Obj* v = deref(child(m, intern(f.name)));
        if (!v) {
            ok = 0;
            continue;
        }
        const char* src = static_cast<const char*>(cstruct) + f.offset;
        OMobj_id vid = id_of(v->self);
        if (v->kind == Kind::Real) {
            double x;
            convert(src, f.type, &x, DTYPE_DOUBLE, 1);
            ok &= OMset_real_val(vid, x);
        } else {
            int64_t x;
            convert(src, f.type, &x, DTYPE_LONG, 1);
            ok &= OMset_long_val(vid, x);
        }
    }
    return ok;
}

// ---- event loop ----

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

// ---- start-up ----

namespace {

struct Startup {
    OMinit_func cb1 = nullptr;
    OMinit_func cb2 = nullptr;
    std::vector<char*> argv;
    OMobj_name proc_name = 0;
    int init_state = 0;
    std::vector<std::string> network_files;
};

Startup& SU() {
    static Startup s;
    return s;
}

}  // namespace

void PCcreate_argv(int* argc, char** argv, int max_args) {
    auto& su = SU();
    for (char* p : su.argv) std::free(p);
    su.argv.clear();
    if (!argc || !argv) return;
    int n = std::min(*argc, std::max(0, max_args));
    for (int i = 0; i < n; ++i) su.argv.push_back(strdup(argv[i] ? argv[i] : ""));
    *argc = n;
}

void PCdelete_argv() {
    auto& su = SU();
    for (char* p : su.argv) std::free(p);
    su.argv.clear();
}

int PCget_argc() { return static_cast<int>(SU().argv.size()); }
char** PCget_argv() { return SU().argv.empty() ? nullptr : SU().argv.data(); }

void OMset_init_funcs(OMinit_func cb1, OMinit_func cb2) {
    SU().cb1 = cb1;
    SU().cb2 = cb2;
}

void kz::kit::add_network_file(const std::string& path) { SU().network_files.push_back(path); }

void* OMmain_init(int, int, char**) {
    auto& su = SU();
    if (su.cb1) su.cb1(nullptr, nullptr);
    if (su.cb2) su.cb2(nullptr, nullptr);
    for (auto& f : su.network_files) kz::kit::load_v_file(f);
    return &S();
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

int OMset_my_proc_name(OMobj_name name) {
    SU().proc_name = name;
    return 1;
}

int OMset_init_state(int state) {
    SU().init_state = state;
    return 1;
}

// ---- status ranges ----

namespace {

struct Status {
    std::vector<std::pair<double, double>> ranges;
    bool stop = false;
    int percent = 0;
    std::string text;
    std::function<void(int, const std::string&)> sink;
};

Status& ST() {
    static Status s;
    return s;
}

}  // namespace

int OMpush_status_range(int from, int to) {
    auto& s = ST();
    double lo = 0, hi = 100;
    if (!s.ranges.empty()) std::tie(lo, hi) = s.ranges.back();
    s.ranges.emplace_back(lo + (hi - lo) * from / 100.0, lo + (hi - lo) * to / 100.0);
    return 1;
}

int OMpop_status_range() {
    auto& s = ST();
    if (s.ranges.empty()) {
        kit_report("OMpop_status_range without a pushed range; ignored");
        return 1;
    }
    s.ranges.pop_back();
    if (s.ranges.empty()) s.stop = false;
    return 1;
}

int OMstatus_check(int percent, const char* message, int* stop) {
    auto& s = ST();
    double lo = 0, hi = 100;
    if (!s.ranges.empty()) std::tie(lo, hi) = s.ranges.back();
    s.percent = static_cast<int>(lo + (hi - lo) * percent / 100.0 + 0.5);
    if (message) s.text = message;
    if (s.sink) s.sink(s.percent, s.text);
    if (stop) *stop = s.stop ? 1 : 0;
    if (percent == 0 && message && !*message) s.stop = false;
    return 1;
}

void kz::kit::set_status_sink(std::function<void(int, const std::string&)> sink) { ST().sink = std::move(sink); }
int kz::kit::status_percent() { return ST().percent; }
std::string kz::kit::status_text() { return ST().text; }
void kz::kit::request_stop(bool on) { ST().stop = on; }
int kz::kit::status_depth() { return static_cast<int>(ST().ranges.size()); }

// ---- kit path list ----

namespace {

std::string exe_folder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    auto cut = p.find_last_of('/');
    return cut == std::string::npos ? "." : p.substr(0, cut);
}

std::string& path_override(int kind) {
    static std::string p[3];
    return p[kind];
}

}  // namespace

void kz::kit::set_path(int kind, const std::string& list) {
    if (kind >= 0 && kind < 3) path_override(kind) = list;
}

const char* OMget_path(int kind) {
    static std::string out[3];
    if (kind < 0 || kind > 2) return "";
    if (!path_override(kind).empty()) {
        out[kind] = path_override(kind);
    } else {
        const char* env = std::getenv(kind == 2 ? "XP_PROGRAM_PATH" : "XP_PATH");
        out[kind] = env && *env ? env : exe_folder();
    }
    return out[kind].c_str();
}

// ---- reset ----

void kz::kit::reset() {
    auto& st = S();
    // drop everything below the root, then the root
    if (Obj* r = at(st.root)) destroy(r);
    for (auto& h : st.hand) {
        if (h.second.src != HandEntry::Direct || h.second.orphaned) std::free(h.first);
    }
    st.hand.clear();
    st.slots.clear();
    st.slots.resize(1);
    st.free_slots.clear();
    st.pending.clear();
    st.ctx.clear();
    st.running = false;
    st.running_stack.clear();
    st.cstructs.clear();
    st.types.clear();
    st.anon_types.clear();
    st.guard_trips = 0;
    st.resize_queue.clear();
    st.unresolved.clear();
    L().timers.clear();
    L().quit = false;
    ST().ranges.clear();
    ST().stop = false;
    ST().percent = 0;
    ST().text.clear();
    for (int k = 0; k < 3; ++k) path_override(k).clear();
    SU().network_files.clear();
    kz::gfx::reset();
    Obj* root = create(nullptr, intern("Root"), Kind::Group);
    st.root = root->self;
    load_prelude();
}
