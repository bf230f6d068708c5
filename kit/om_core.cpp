// Object tree, names, scalar values, references and change stamps.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "heap/heap.h"
#include "om_internal.h"

namespace kz::kit::detail {

namespace {

// Maps each text to one number, so names compare as integers. Id 0 is taken by the empty text in
// slot 0 and stands for "no name"; the first interned text gets id 1. An id is the index into
// texts, so entries must not be removed or reordered.
struct Names {
    std::unordered_map<std::string, uint32_t> index;
    std::vector<std::string> texts{""};
};

Names& names() {
    static Names n;
    return n;
}

}  // namespace

// The state is built on the first call and never deleted, so code that runs during program exit
// can still reach it.
State& S() {
    static State* s = [] {
        kz::tune_heap();  // arrays of one update reuse the pages of the last
        auto* st = new State;
        st->slots.resize(1);  // slot 0 = null
        return st;
    }();
    return *s;
}

uint32_t intern(const std::string& s) {
    auto& n = names();
    auto it = n.index.find(s);
    if (it != n.index.end()) return it->second;
    uint32_t id = static_cast<uint32_t>(n.texts.size());
    n.texts.push_back(s);
    n.index.emplace(s, id);
    return id;
}

// An id past the table gives a shared empty string, so the returned reference has something to
// refer to.
const std::string& name_str(uint32_t id) {
    auto& n = names();
    static const std::string empty;
    return id < n.texts.size() ? n.texts[id] : empty;
}

// Looks up by slot number alone, without the generation check that get() makes. A slot number kept
// after its object was destroyed can therefore name a newer object in the same slot, so lists of
// bare slots must be cleaned up or checked again when used.
Obj* at(uint64_t slot) {
    auto& st = S();
    return slot && slot < st.slots.size() ? st.slots[slot].obj.get() : nullptr;
}

// An id is valid only while its generation equals that of the slot. destroy() raises the
// generation, so an id held from before gives null even when the slot has been filled again.
Obj* get(OMobj_id id) {
    auto& st = S();
    if (id.slot == 0 || id.slot >= st.slots.size()) return nullptr;
    Slot& s = st.slots[id.slot];
    return s.gen == id.gen ? s.obj.get() : nullptr;
}

uint64_t slot_of(const Obj* o) { return o ? o->self : 0; }

OMobj_id id_of(uint64_t slot) {
    auto& st = S();
    if (!slot || slot >= st.slots.size() || !st.slots[slot].obj) return OMnull_obj;
    return OMobj_id{slot, st.slots[slot].gen};
}

// Does not follow links; callers pass a parent that deref() has already resolved. Group array
// elements are reached by index, so a name lookup there finds nothing. Where two members share a
// name, both the index and the scan give the one added first.
Obj* child(Obj* parent, uint32_t name) {
    if (!parent || !name || parent->kind == Kind::GroupArray) return nullptr;
    if (parent->kid_index) {
        auto it = parent->kid_index->find(name);
        return it == parent->kid_index->end() ? nullptr : at(it->second);
    }
    for (auto& k : parent->kids)
        if (k.first == name) return at(k.second);
    return nullptr;
}

namespace {

const int kMaxLinkDepth = 64;  // nested link resolutions in one chain

// A fault of link resolution: reported, and the V texts being run fail.
void link_fault(Obj* o, const char* what) {
    kit_report("link %s: %s", kz::kit::path_of(id_of(o->self)).c_str(), what);
    // Every execution on the stack is marked, not just the innermost, because the outer ones
    // depend on the result of the inner one.
    for (ExecCtx* c : S().exec_stack) c->ok = false;
}

void flush_relinks();

// Link l points elsewhere now (or is gone): the path links resolved through it follow.
void relinked(Obj* l) {
    auto& st = S();
    ++st.link_epoch;
    // The users are moved out, not copied: each one registers itself again with the links it
    // crosses when it is next resolved.
    if (l && !l->path_users.empty()) {
        st.relink_queue.insert(st.relink_queue.end(), l->path_users.begin(), l->path_users.end());
        l->path_users.clear();
    }
    // While a path is being walked the queue only grows. The outermost link_target() call empties
    // it once its own walk has ended, so targets do not move under a resolution in progress.
    if (st.link_depth == 0) flush_relinks();
}

// Returns the target one hop away, resolving the stored path when needed. A link without a path
// just returns its target. A path link reuses the cached target while that object lives, unless
// the path crossed other links and link_epoch has moved since; then one of those links may point
// elsewhere and the path is walked again.
Obj* link_target(Obj* o) {
    auto& st = S();
    Obj* t = get(o->target);
    if (o->link_path.empty() || (t && !(o->via_link && o->link_epoch != st.link_epoch))) return t;
    if (o->resolving) {
        // the path runs through this link itself: it can never resolve, so it is dropped
        link_fault(o, "its path runs through the link itself (a cycle); the link is dropped");
        o->link_path.clear();
        return nullptr;
    }
    if (st.link_depth >= kMaxLinkDepth) {
        link_fault(o, "the chain of links is too long");
        return nullptr;
    }
    // Tells a first resolution from a change. Finding a target for the first time, with no users
    // registered, moves nothing that others rely on, so relinked() is not called for it below.
    const bool had_target = t != nullptr || !o->path_users.empty();
    Obj* base = at(o->parent);
    std::vector<uint64_t> via;
    std::vector<uint64_t>* outer = st.via;
    // deref() writes the links it crosses into the current via list. Each nested resolution gets
    // its own list and the outer one is put back afterwards, so a link records just the links on
    // its own path.
    st.via = &via;
    o->resolving = true;
    ++st.link_depth;
    Obj* nt = base ? resolve_path(base, o->link_path, true) : nullptr;
    --st.link_depth;
    o->resolving = false;
    st.via = outer;
    // A path that ends at the link itself counts as no target; otherwise deref() would go round on
    // the same object.
    if (nt == o) nt = nullptr;
    o->target = nt ? id_of(nt->self) : OMnull_obj;
    o->link_epoch = st.link_epoch;
    o->via_link = !via.empty();
    if (nt) {
        // Registration goes both ways: the target lists this link so that changes reach it through
        // propagate(), and each crossed link lists it in path_users so that relinked() can have it
        // resolved again.
        add_linked_by(nt, o->self);
        for (auto v : via)
            if (Obj* l = at(v); l && l != o && std::find(l->path_users.begin(), l->path_users.end(), o->self) ==
                                                   l->path_users.end())
                l->path_users.push_back(o->self);
    }
    if (had_target && nt != t) relinked(o);
    if (st.link_depth == 0 && !st.relink_queue.empty()) flush_relinks();
    return nt;
}

// Resolves queued path links again until none is left. The relinking flag stops nested calls,
// since link_target() and touch() below can lead back here. The guard ends the loop after a
// million rounds should links keep moving each other, and what is still queued is then dropped.
void flush_relinks() {
    auto& st = S();
    if (st.relinking) return;
    st.relinking = true;
    for (size_t guard = 0; !st.relink_queue.empty() && guard < 1000000; ++guard) {
        uint64_t u = st.relink_queue.back();
        st.relink_queue.pop_back();
        Obj* uo = at(u);
        if (!uo || !uo->linked || uo->link_path.empty()) continue;
        Obj* old = get(uo->target);
        auto users = std::move(uo->path_users);
        uo->path_users.clear();
        // With the target cleared, link_target() cannot return its cached answer. With path_users
        // emptied as well, had_target is false there, so it does not call relinked() itself; the
        // comparison with old below decides what follows.
        uo->target = OMnull_obj;
        Obj* nt = link_target(uo);
        if (!nt) st.unresolved.push_back(u);
        if (nt == old) {
            // Same target as before: nothing changed for the users, so they are registered again
            // instead of being resolved.
            uo->path_users.insert(uo->path_users.end(), users.begin(), users.end());
            continue;
        }
        st.relink_queue.insert(st.relink_queue.end(), users.begin(), users.end());
        touch(uo);  // its value is another object's now: a change, registered at the new target
    }
    st.relink_queue.clear();
    st.relinking = false;
}

}  // namespace

ExecCtx::ExecCtx() { S().exec_stack.push_back(this); }

ExecCtx::~ExecCtx() {
    auto& v = S().exec_stack;
    // Searched for instead of popped, so contexts may end in a different order than they began.
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) v.erase(it);
}

// Follows a chain of links to the object that holds the value. A list of references is returned as
// it is, since it has no single target. After 33 hops the chain is given up with null, which also
// ends direct links that point at each other in a ring.
Obj* deref(Obj* o) {
    auto& st = S();
    for (int depth = 0; o && o->linked; ++depth) {
        if (depth > 32) return nullptr;
        if (o->kind == Kind::RefList) return o;
        if (st.via) st.via->push_back(o->self);
        o = link_target(o);
    }
    return o;
}

// Walks the steps from base and returns the last object without following it if it is a link, so
// callers can still see the link. An empty path gives base, and a step that finds nothing gives
// null.
Obj* resolve_path(Obj* base, const Path& path, bool scope_search) {
    Obj* cur = base;
    for (size_t i = 0; i < path.size() && cur; ++i) {
        const Step& s = path[i];
        if (s.op == Step::Parent) {
            // The parent step starts from the link itself, not from its target, so it stays in the
            // tree where the link was written.
            cur = at(cur->parent);
            continue;
        }
        Obj* d = deref(cur);
        if (!d) return nullptr;
        if (s.op == Step::Name) {
            Obj* c = child(d, s.name);
            // Only the first name may be searched outward: if base has no such member, its parent
            // is tried, then the parent above, up to the root. Later names must be direct members
            // of what the step before them found.
            if (!c && i == 0 && scope_search) {
                for (Obj* up = at(cur->parent); up && !c; up = at(up->parent)) {
                    Obj* du = deref(up);
                    c = du ? child(du, s.name) : nullptr;
                }
            }
            cur = c;
        } else {
            if (d->kind == Kind::GroupArray) {
                ensure_size(d);
                cur = s.index >= 0 && static_cast<size_t>(s.index) < d->kids.size() ? at(d->kids[s.index].second)
                                                                                     : nullptr;
            } else if (d->kind == Kind::Array && s.index >= 0) {
                // An element of a value array has no object of its own until it is addressed. The
                // view made here is kept among the array's kids and found again by its index, so
                // repeated paths share one view. The index is not compared with the array's size
                // here; elem_load() and elem_store() do that on access.
                cur = nullptr;
                for (auto& k : d->kids)
                    if (Obj* e = at(k.second); e && e->elem_index == s.index) cur = e;
                if (!cur) {
                    int t = d->arr->type;
                    cur = create(d, 0, t == DTYPE_FLOAT || t == DTYPE_DOUBLE ? Kind::Real
                                       : t == DTYPE_LONG                  ? Kind::Long
                                                                          : Kind::Int);
                    cur->elem_of = d->self;
                    cur->elem_index = s.index;
                    // Readers test has_value before they load the element, so a view must start
                    // with it set.
                    cur->has_value = true;
                }
            } else {
                return nullptr;
            }
        }
    }
    return cur;
}

void add_linked_by(Obj* target, uint64_t link_slot) {
    for (auto s : target->linked_by)
        if (s == link_slot) return;
    target->linked_by.push_back(link_slot);
}

// Objects live on the heap and slots only hold the pointer, so an Obj* stays valid when the slot
// table grows. The created number rises with each object and gives destroy() its newest-first
// order.
Obj* create(Obj* parent, uint32_t name, Kind kind) {
    auto& st = S();
    uint64_t slot;
    if (!st.free_slots.empty()) {
        slot = st.free_slots.back();
        st.free_slots.pop_back();
    } else {
        slot = st.slots.size();
        st.slots.emplace_back();
    }
    auto o = std::make_unique<Obj>();
    o->name = name;
    o->kind = kind;
    o->created = ++st.created;
    o->self = slot;
    if (kind == Kind::Array) o->arr = std::make_unique<ArrayStore>();
    Obj* raw = o.get();
    st.slots[slot].obj = std::move(o);
    if (parent) {
        raw->parent = slot_of(parent);
        parent->kids.emplace_back(name, slot);
        if (parent->kid_index) {
            // emplace keeps an existing entry, so the first member of a name stays the one found,
            // as in the plain scan.
            parent->kid_index->emplace(name, slot);
        } else if (parent->kids.size() > 8 && (parent->kind == Kind::Group || parent->kind == Kind::Module)) {
            // The index is built when a group or module gets its ninth member; up to eight are
            // scanned in order. From then on kids and kid_index must be changed together.
            parent->kid_index = std::make_unique<std::unordered_map<uint32_t, uint64_t>>();
            for (auto& k : parent->kids) parent->kid_index->emplace(k.first, k.second);
        }
    }
    return raw;
}

// ---- change stamps ----

static void propagate(Obj* o, int64_t s, unsigned mask, int depth) {
    if (depth > 64) return;
    auto& st = S();
    for (Obj* x = o; x; x = at(x->parent)) {
        // An object that already carries this stamp has been handled with everything above it, so
        // the climb stops. Since eff is set before links are followed, this also ends rings of
        // links and keeps a module from being reached again along a second way.
        if (x->eff == s) break;
        x->eff = s;
        if (x->notify && x->notify_of) {
            if (Obj* m = at(x->notify_of)) queue_module(m, mask);
        }
        // The arrays are only noted here; flush_resizes() sizes them after the stamps have spread.
        if (!x->size_deps.empty())
            for (auto d : x->size_deps) st.resize_queue.push_back(d);
        if (!x->linked_by.empty()) {
            uint64_t xs = slot_of(x);
            OMobj_id xid = id_of(xs);
            auto lb = x->linked_by;  // propagation may change the list
            size_t keep = 0;
            for (auto ls : lb) {
                Obj* l = at(ls);
                // linked_by is cleaned lazily: entries stay when a link is pointed elsewhere and
                // are dropped here when the next change passes. The target is compared as a full
                // id, so a link to an earlier object of the same slot does not count.
                bool live = l && l->linked &&
                            (l->target == xid || (l->kind == Kind::RefList &&
                                                  std::find(l->refs.begin(), l->refs.end(), xid) != l->refs.end()));
                if (!live) continue;
                x->linked_by[keep++] = ls;
                propagate(l, s, mask, depth + 1);
            }
            if (keep <= x->linked_by.size()) x->linked_by.resize(keep);
        }
    }
}

static xp_long element_count(const Obj* a) {
    switch (a->kind) {
    case Kind::Array: return a->arr->count;
    case Kind::StrArray: return static_cast<xp_long>(a->strs.size());
    case Kind::GroupArray: return static_cast<xp_long>(a->kids.size());
    default: return 0;
    }
}

// Arrays whose dims use a changed object take their new size; a value or string array that changed size is
// itself a change (its notify input queues its module, OMchanged sees it).
static void flush_resizes() {
    auto& st = S();
    if (st.resize_holds > 0) return;
    while (!st.resize_queue.empty()) {
        // The batch is taken out first, because touch() below can add arrays to the queue and
        // calls this function again.
        auto q = std::move(st.resize_queue);
        st.resize_queue.clear();
        for (auto s : q) {
            Obj* a = at(s);
            if (!a) continue;
            // The count is taken before ensure_size(), which may alter it; comparing the two is
            // what tells a real change of size from a dependency that gave the same size again.
            xp_long before = element_count(a);
            ensure_size(a);
            if ((a->kind == Kind::Array || a->kind == Kind::StrArray) && element_count(a) != before) touch(a);
        }
    }
}

}  // namespace kz::kit::detail

// Holds nest: resizing waits until the last one ends, and the queue gathered meanwhile is then
// worked off in one go.
kz::kit::ResizeHold::ResizeHold() { ++detail::S().resize_holds; }

kz::kit::ResizeHold::~ResizeHold() {
    if (--detail::S().resize_holds == 0) detail::flush_resizes();
}

namespace kz::kit::detail {

// Marks a change: takes a new sequence number, writes it as the object's own stamp and spreads it
// as eff to the parents and to links pointing at them. So stamp tells when the object itself
// changed, and eff when it or something below it did.
void touch(Obj* o, unsigned mask) {
    if (!o) return;
    auto& st = S();
    if (o->elem_of) o = at(o->elem_of);  // an element view changes its array
    if (!o) return;
    int64_t s = ++st.seq;
    o->stamp = s;
    propagate(o, s, mask, 0);
    if (o->kind == Kind::Array)
        for (auto& k : o->kids)
            if (Obj* e = at(k.second)) {
                e->stamp = s;
                // A changed array changes its element views too, so links to a single element hear
                // of it. Clearing eff makes sure propagate() does not stop at the view; it then
                // stops at the array, which already has this stamp.
                e->eff = 0;
                propagate(e, s, mask, 0);
            }
    flush_resizes();
}

// Refreshes the view's rval or ival from the array, which holds the real value. With 8-byte
// elements, index 3 is read at byte 24. False means the array is gone, cannot be sized or is too
// short, and the view's old number must not be used.
bool elem_load(Obj* p) {
    Obj* a = at(p->elem_of);
    if (!a || a->kind != Kind::Array || !ensure_size(a) || p->elem_index >= a->arr->count) return false;
    const char* src = static_cast<const char*>(a->arr->data) + p->elem_index * dtype_size(a->arr->type);
    if (p->kind == Kind::Real)
        convert(src, a->arr->type, &p->rval, DTYPE_DOUBLE, 1);
    else
        convert(src, a->arr->type, &p->ival, DTYPE_LONG, 1);
    return true;
}

// The reverse of elem_load(). The data pointer is taken only after ensure_size() and
// make_private() have succeeded, as the write goes straight into the array's block.
void elem_store(Obj* p) {
    Obj* a = at(p->elem_of);
    if (!a || a->kind != Kind::Array || !ensure_size(a) || p->elem_index >= a->arr->count || !make_private(a)) return;
    char* dst = static_cast<char*>(a->arr->data) + p->elem_index * dtype_size(a->arr->type);
    if (p->kind == Kind::Real)
        convert(&p->rval, DTYPE_DOUBLE, dst, a->arr->type, 1);
    else
        convert(&p->ival, DTYPE_LONG, dst, a->arr->type, 1);
}

// Stamps the object and its parents without queueing modules, following links or resizing arrays.
// OMchanged() still sees the change.
void stamp_quiet(Obj* o) {
    auto& st = S();
    int64_t s = ++st.seq;
    o->stamp = s;
    for (Obj* x = o; x && x->eff != s; x = at(x->parent)) x->eff = s;
}

// Makes a direct link: with no path and via_link off, link_target() returns the target without
// resolving again. It sets no change stamp; OMset_obj_ref() calls touch() after it.
void set_link(Obj* o, OMobj_id target) {
    o->link_path.clear();
    o->target = target;
    o->linked = true;
    o->via_link = false;
    if (Obj* t = get(target)) add_linked_by(t, slot_of(o));
    relinked(o);
}

// ---- destruction ----

// The object and everything below it, each before its members, in their order. Walked without recursion: objects
// opened through references may be made inside each other far deeper than any one text nests.
static void collect(Obj* o, std::vector<Obj*>& out) {
    // Members are pushed in reverse because the stack returns the last one first: with kids A and
    // B, B is pushed, then A, and A comes out first with all its members before B.
    std::vector<Obj*> todo{o};
    while (!todo.empty()) {
        Obj* x = todo.back();
        todo.pop_back();
        out.push_back(x);
        for (auto k = x->kids.rbegin(); k != x->kids.rend(); ++k)
            if (Obj* c = at(k->second)) todo.push_back(c);
    }
}

// Works in phases: delete functions and bindings run while the whole subtree still exists, then
// the object leaves its parent, then the links involved are noted, and only then is memory
// released. Ids of the subtree therefore still resolve inside a delete function.
void destroy(Obj* o) {
    if (!o) return;
    auto& st = S();
    std::vector<Obj*> all;
    collect(o, all);
    // delete functions and bindings first, newest first
    std::vector<Obj*> order = all;
    std::sort(order.begin(), order.end(), [](Obj* a, Obj* b) { return a->created > b->created; });
    for (Obj* x : order) {
        uint64_t xs = slot_of(x);
        if (x->mod) {
            ModuleInst& m = *x->mod;
            st.running_stack.push_back(xs);
            if (m.del) m.del(id_of(xs), OM_EVENT_DEINST, static_cast<int>(st.seq));
            if (m.s_del && m.cstruct) m.s_del(m.cstruct, OM_EVENT_DEINST);
            st.running_stack.pop_back();
            remove_timers_of(xs);
            // A module waiting in pending must leave it, as its object is about to go.
            if (m.queued) st.pending.erase(m.order);
        }
        if (x->binding && x->binding_free) {
            OMXobj* b = x->binding;
            // Cleared before the call, so the binding is not released a second time if the free
            // function leads back to this object.
            x->binding = nullptr;
            x->binding_free(b);
        }
    }
    Obj* parent = at(o->parent);
    if (parent) {
        uint64_t os = slot_of(o);
        auto& ks = parent->kids;
        for (size_t i = 0; i < ks.size(); ++i)
            if (ks[i].second == os) {
                ks.erase(ks.begin() + static_cast<long>(i));
                break;
            }
        if (parent->kid_index) {
            auto it = parent->kid_index->find(o->name);
            if (it != parent->kid_index->end() && it->second == os) parent->kid_index->erase(it);
        }
    }
    // Gathered in a pass of its own, since path_users and linked_by are lost once the objects are
    // reset below.
    std::vector<uint64_t> users;  // path links resolved through a destroyed link
    for (Obj* x : all) {
        for (auto ls : x->linked_by) st.unresolved.push_back(ls);
        users.insert(users.end(), x->path_users.begin(), x->path_users.end());
    }
    for (Obj* x : all) {
        uint64_t xs = slot_of(x);
        if (x->mod && x->mod->cstruct) {
            st.cstructs.erase(x->mod->cstruct);
            std::free(x->mod->cstruct);
        }
        if (x->arr) drop_block(x);
        st.slots[xs].obj.reset();
        // The new generation makes every id handed out for this object stale before the slot can
        // be used again.
        st.slots[xs].gen++;
        st.free_slots.push_back(xs);
    }
    // Resolved only after the subtree is gone, so the paths cannot find the old objects. Users
    // that were destroyed themselves have empty slots and are skipped.
    st.relink_queue.insert(st.relink_queue.end(), users.begin(), users.end());
    relinked(nullptr);
}

}  // namespace kz::kit::detail

using namespace kz::kit::detail;

// ---- names and tree ----

OMobj_name OMstr_to_name(const char* name) { return name ? static_cast<OMobj_name>(intern(name)) : 0; }

const char* OMname_to_str(OMobj_name name) { return name_str(static_cast<uint32_t>(name)).c_str(); }

OMobj_id OMroot_obj() {
    // The tree is made on first use, so a caller need not set it up beforehand.
    if (!S().root) kz::kit::reset();
    return id_of(S().root);
}

// The parent is followed through links but the member found is not, so the caller gets the link
// itself and can change it.
OMobj_id OMfind_subobj(OMobj_id parent, OMobj_name name, int) {
    Obj* p = deref(get(parent));
    if (!p || p->kind == Kind::RefList) return OMnull_obj;
    Obj* c = child(p, static_cast<uint32_t>(name));
    return c ? id_of(slot_of(c)) : OMnull_obj;
}

int OMget_num_subobjs(OMobj_id parent, int* n) {
    Obj* p = deref(get(parent));
    if (!p || !n || p->kind == Kind::RefList) return 0;
    *n = static_cast<int>(p->kids.size());
    return 1;
}

int OMget_array_subobj(OMobj_id parent, int index, OMobj_id* sub, int) {
    Obj* p = deref(get(parent));
    if (!p || !sub || p->kind == Kind::RefList || index < 0 || static_cast<size_t>(index) >= p->kids.size()) return 0;
    *sub = id_of(p->kids[static_cast<size_t>(index)].second);
    return 1;
}

namespace kz::kit {
namespace {
bool derives(const detail::TypeDef* t, const std::string& name, int depth) {
    // The depth limit ends the search if types name each other as bases in a ring.
    if (!t || depth > 64) return false;
    if (t->name == name) return true;
    for (const detail::TypeDef* b : t->bases)
        if (derives(b, name, depth + 1)) return true;
    return false;
}
}  // namespace

bool is_of_type(OMobj_id obj, const std::string& type) {
    Obj* o = deref(get(obj));
    if (!o) return false;
    // For a module the type of its instance comes first; the type noted on the object serves for
    // the rest.
    const detail::TypeDef* t = o->mod && o->mod->type ? o->mod->type : o->type;
    return derives(t, type, 0);
}
}  // namespace kz::kit

namespace kz::kit::detail {
bool parse_path_text(const std::string& text, Path& out);
}

OMobj_id OMfind_str_subobj(OMobj_id parent, const char* path, int) {
    Obj* p = get(parent);
    if (!p || !path) return OMnull_obj;
    Path steps;
    if (!parse_path_text(path, steps)) return OMnull_obj;
    Obj* o = resolve_path(p, steps, false);
    return o ? id_of(slot_of(o)) : OMnull_obj;
}

int OMis_null_obj(OMobj_id obj) { return obj == OMnull_obj ? 1 : 0; }
int OMequal_objs(OMobj_id a, OMobj_id b) { return a == b ? 1 : 0; }
int OMvalid_obj(OMobj_id obj) { return get(obj) ? 1 : 0; }

OMobj_id OMret_obj_parent(OMobj_id obj) {
    Obj* o = get(obj);
    if (!o || slot_of(o) == S().root) return OMnull_obj;
    return id_of(o->parent);
}

OMobj_name OMret_obj_name(OMobj_id obj) {
    Obj* o = get(obj);
    return o ? static_cast<OMobj_name>(o->name) : 0;
}

// Follows the whole chain, while OMget_obj_ref() goes one hop: with a linked to b and b linked to
// c, this gives c and the other gives b. A plain object is its own value, a list answers with its
// first entry, and an empty reference fails.
int OMget_obj_val(OMobj_id ref, OMobj_id* target) {
    Obj* o = get(ref);
    if (!o || !target) return 0;
    if (!o->linked || o->kind == Kind::RefList) {
        if (o->kind == Kind::RefList && !o->refs.empty() && get(o->refs[0])) {
            *target = o->refs[0];
            return 1;
        }
        if (o->kind == Kind::Ref || o->kind == Kind::RefList) return 0;
        *target = ref;
        return 1;
    }
    Obj* t = deref(o);
    if (!t) return 0;
    *target = id_of(slot_of(t));
    return 1;
}

int OMget_obj_ref(OMobj_id elem, OMobj_id* target) {
    Obj* o = get(elem);
    if (!o || !target || !o->linked || o->kind == Kind::RefList) return 0;
    // Called for its effect on o->target too: a path link may not have been resolved yet, or its
    // cached target may be out of date.
    Obj* t = link_target(o);
    if (!t) {
        *target = OMnull_obj;
        return 0;
    }
    *target = o->target;
    return 1;
}

int OMset_obj_ref(OMobj_id ref, OMobj_id target, int) {
    Obj* o = get(ref);
    if (!o) return 0;
    if (o->kind == Kind::RefList) {
        // Setting a list replaces all its entries by the one target. A null or stale target leaves
        // it empty and still counts as success.
        o->refs.clear();
        if (Obj* t = get(target)) {
            o->refs.push_back(target);
            add_linked_by(t, slot_of(o));
        }
        o->linked = true;
        touch(o);
        return 1;
    }
    if (target == OMnull_obj) {
        o->target = OMnull_obj;
        // The path must go as well, or link_target() would resolve it again and bring the old
        // target back.
        o->link_path.clear();
        // a reference stays a reference (now empty); a typed member becomes a plain value again
        o->linked = (o->kind == Kind::Ref);
        relinked(o);
        touch(o);
        return 1;
    }
    Obj* t = get(target);
    if (!t || t == o) return 0;
    set_link(o, target);
    touch(o);
    return 1;
}

// A list keeps duplicates, so adding a target twice gives two entries. On something other than a
// list this replaces the target instead of adding one.
int OMadd_obj_ref(OMobj_id list, OMobj_id target, int) {
    Obj* o = get(list);
    Obj* t = get(target);
    if (!o || !t) return 0;
    if (o->kind != Kind::RefList) return OMset_obj_ref(list, target, 0);
    o->refs.push_back(target);
    o->linked = true;
    add_linked_by(t, slot_of(o));
    touch(o);
    return 1;
}

int OMdel_obj_ref(OMobj_id list, OMobj_id target) {
    Obj* o = get(list);
    if (!o) return 0;
    if (o->kind != Kind::RefList) {
        if (o->linked && o->target == target) return OMset_obj_ref(list, OMnull_obj, 0);
        return 0;
    }
    // Only the first matching entry is removed. The target's linked_by is left alone; propagate()
    // drops it later if no entry remains.
    auto it = std::find(o->refs.begin(), o->refs.end(), target);
    if (it == o->refs.end()) return 0;
    o->refs.erase(it);
    touch(o);
    return 1;
}

// The size of a list includes entries whose object is gone; OMget_array_ref() returns 0 for those,
// so a loop over the count must check each result.
int OMget_num_refs(OMobj_id list, int* n) {
    Obj* o = get(list);
    if (!o || !n) return 0;
    if (o->kind == Kind::RefList) {
        *n = static_cast<int>(o->refs.size());
        return 1;
    }
    if (o->kind == Kind::Ref || o->linked) {
        *n = deref(o) ? 1 : 0;
        return 1;
    }
    return 0;
}

int OMget_array_ref(OMobj_id list, int index, OMobj_id* target) {
    Obj* o = get(list);
    if (!o || !target) return 0;
    if (o->kind == Kind::RefList) {
        if (index < 0 || static_cast<size_t>(index) >= o->refs.size() || !get(o->refs[index])) return 0;
        *target = o->refs[index];
        return 1;
    }
    if (index == 0) return OMget_obj_ref(list, target);
    return 0;
}

int OMget_array_val(OMobj_id array, int index, OMobj_id* elem, int) {
    Obj* o = deref(get(array));
    if (!o || !elem) return 0;
    if (o->kind == Kind::RefList) return OMget_array_ref(id_of(slot_of(o)), index, elem);
    if (o->kind != Kind::GroupArray) return 0;
    // Elements may not exist yet or be too many until the dims are applied, so the size is settled
    // before the index is checked.
    if (!ensure_size(o)) return 0;
    if (index < 0 || static_cast<size_t>(index) >= o->kids.size()) return 0;
    *elem = id_of(o->kids[index].second);
    return 1;
}

int OMsend_event(OMobj_id obj, int event_mask) {
    Obj* o = get(obj);
    if (!o) return 0;
    // The value event is added to whatever the caller asks for. The object itself is stamped, not
    // the target of a link.
    touch(o, static_cast<unsigned>(event_mask) | OM_EVENT_VAL);
    return 1;
}

int OMset_obj_atts(OMobj_id obj, int attribute) {
    Obj* o = get(obj);
    if (!o) return 0;
    // Attributes are only added; bits set earlier stay.
    o->atts |= attribute;
    if (attribute & OM_OBJ_NOSAVE) o->nosave = true;
    return 1;
}

int OMget_obj_atts(OMobj_id obj, int* attributes) {
    Obj* o = get(obj);
    if (!o || !attributes) return 0;
    *attributes = o->atts;
    return 1;
}

// ---- scalar values ----

namespace {

bool real_to_int64(double v, int64_t lo, int64_t hi, int64_t& out) {
    if (!std::isfinite(v)) return false;
    double t = std::trunc(v);
    // INT64_MAX rounds up to 2^63 as a double, which no int64 holds
    if (t < static_cast<double>(lo) || t > static_cast<double>(hi) || t >= 9223372036854775808.0) return false;
    out = static_cast<int64_t>(t);
    return true;
}

Obj* value_obj(OMobj_id id) {
    Obj* o = deref(get(id));
    return o;
}

// Reads Int, Long and Real objects as an integer within lo..hi and fails outside it instead of
// wrapping: a Long of 3000000000 cannot be read as int. An element view is loaded from its array
// first.
bool read_int64(Obj* o, int64_t lo, int64_t hi, int64_t& out) {
    if (!o || !o->has_value || (o->elem_of && !elem_load(o))) return false;
    switch (o->kind) {
    case Kind::Int:
    case Kind::Long:
        if (o->ival < lo || o->ival > hi) return false;
        out = o->ival;
        return true;
    case Kind::Real:
        return real_to_int64(o->rval, lo, hi, out);
    default:
        return false;
    }
}

// The order matters: the number is checked and stored in the object, then copied into the array if
// this is an element view, and only then announced, so whoever reacts to touch() finds the new
// data.
int write_number(Obj* o, double rv, int64_t iv, bool is_real) {
    if (!store_number(o, rv, iv, is_real)) return 0;
    if (o->elem_of) elem_store(o);
    touch(o);
    return 1;
}

// Links are followed on both sides, the parent and the member, so the result is the object that
// holds the value. Null when either is absent.
Obj* named(OMobj_id parent, OMobj_name name) {
    Obj* p = deref(get(parent));
    if (!p) return nullptr;
    return deref(child(p, static_cast<uint32_t>(name)));
}

}  // namespace

// Stores the number in the object's own kind and leaves the object unchanged on failure. For an
// Int, 2.9 is stored as 2 while 3000000000 is refused; a Real takes either form, including NaN. It
// neither writes to an array nor stamps a change; write_number() adds both.
bool kz::kit::detail::store_number(Obj* o, double rv, int64_t iv, bool is_real) {
    if (!o) return false;
    switch (o->kind) {
    case Kind::Int:
    case Kind::Long: {
        const bool narrow = o->kind == Kind::Int;
        const int64_t lo = narrow ? std::numeric_limits<int>::min() : std::numeric_limits<int64_t>::min();
        const int64_t hi = narrow ? std::numeric_limits<int>::max() : std::numeric_limits<int64_t>::max();
        int64_t v = iv;
        if (is_real && !real_to_int64(rv, lo, hi, v)) return false;
        if (v < lo || v > hi) return false;
        o->ival = v;
        break;
    }
    case Kind::Real:
        o->rval = is_real ? rv : static_cast<double>(iv);
        break;
    default:
        return false;
    }
    o->has_value = true;
    return true;
}

int kz::kit::detail::copy_out_str(const std::string& s, char** buf, int maxlen) {
    if (!buf) return 0;
    if (*buf == nullptr) {  // the kit allocates (whatever maxlen says); the caller frees with free()
        char* p = static_cast<char*>(std::malloc(s.size() + 1));
        if (!p) return 0;
        std::memcpy(p, s.data(), s.size());
        p[s.size()] = '\0';
        *buf = p;
        return 1;
    }
    // A caller's buffer is cut to fit and the call still succeeds: "hello" with maxlen 4 gives
    // "hel" and the closing zero.
    if (maxlen <= 0) return 0;
    size_t n = std::min(s.size(), static_cast<size_t>(maxlen - 1));
    std::memcpy(*buf, s.data(), n);
    (*buf)[n] = '\0';
    return 1;
}

int OMget_int_val(OMobj_id obj, int* val) {
    int64_t v;
    if (!val || !read_int64(value_obj(obj), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
        return 0;
    *val = static_cast<int>(v);
    return 1;
}

int OMset_int_val(OMobj_id obj, int val) { return write_number(value_obj(obj), 0, val, false); }

int OMget_real_val(OMobj_id obj, double* val) {
    Obj* o = value_obj(obj);
    if (!o || !val || !o->has_value || (o->elem_of && !elem_load(o))) return 0;
    if (o->kind == Kind::Real) {
        *val = o->rval;
        return 1;
    }
    if (o->kind == Kind::Int || o->kind == Kind::Long) {
        *val = static_cast<double>(o->ival);
        return 1;
    }
    return 0;
}

int OMset_real_val(OMobj_id obj, double val) { return write_number(value_obj(obj), val, 0, true); }

int OMget_long_val(OMobj_id obj, xp_long* val) {
    int64_t v;
    if (!val ||
        !read_int64(value_obj(obj), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), v))
        return 0;
    *val = v;
    return 1;
}

int OMset_long_val(OMobj_id obj, xp_long val) { return write_number(value_obj(obj), 0, val, false); }

int OMget_str_val(OMobj_id obj, char** buf, int maxlen) {
    Obj* o = value_obj(obj);
    if (!o || o->kind != Kind::Str || !o->has_value) return 0;
    return copy_out_str(o->sval, buf, maxlen);
}

int OMset_str_val(OMobj_id obj, const char* val) {
    Obj* o = value_obj(obj);
    if (!o || o->kind != Kind::Str || !val) return 0;
    o->sval = val;
    o->has_value = true;
    touch(o);
    return 1;
}

// has_value is not asked here, unlike for numbers and strings: a pointer that was never set is
// returned as it stands.
int OMget_ptr_val(OMobj_id obj, void** val) {
    Obj* o = value_obj(obj);
    if (!o || o->kind != Kind::Ptr || !val) return 0;
    *val = o->pval;
    return 1;
}

int OMset_ptr_val(OMobj_id obj, void* val) {
    Obj* o = value_obj(obj);
    if (!o || o->kind != Kind::Ptr) return 0;
    // Setting a pointer makes no change stamp, so no module is queued and OMchanged() does not see
    // it.
    o->pval = val;
    o->has_value = true;
    return 1;
}

int OMunset_val(OMobj_id obj) {
    Obj* o = value_obj(obj);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Int:
    case Kind::Long:
    case Kind::Real:
    case Kind::Str:
        // Only the flag is cleared; the old value stays in the object, and readers must test
        // has_value before using it.
        o->has_value = false;
        touch(o);
        return 1;
    default:
        return 0;
    }
}

int OMget_name_int_val(OMobj_id parent, OMobj_name name, int* val) {
    Obj* o = named(parent, name);
    int64_t v;
    if (!val || !read_int64(o, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v)) return 0;
    *val = static_cast<int>(v);
    return 1;
}

int OMset_name_int_val(OMobj_id parent, OMobj_name name, int val) {
    return write_number(named(parent, name), 0, val, false);
}

int OMget_name_real_val(OMobj_id parent, OMobj_name name, double* val) {
    Obj* o = named(parent, name);
    return o ? OMget_real_val(id_of(slot_of(o)), val) : 0;
}

int OMset_name_real_val(OMobj_id parent, OMobj_name name, double val) {
    return write_number(named(parent, name), val, 0, true);
}

int OMget_name_long_val(OMobj_id parent, OMobj_name name, xp_long* val) {
    Obj* o = named(parent, name);
    return o ? OMget_long_val(id_of(slot_of(o)), val) : 0;
}

int OMset_name_long_val(OMobj_id parent, OMobj_name name, xp_long val) {
    return write_number(named(parent, name), 0, val, false);
}

int OMget_name_str_val(OMobj_id parent, OMobj_name name, char** buf, int maxlen) {
    Obj* o = named(parent, name);
    if (!o || o->kind != Kind::Str || !o->has_value) return 0;
    return copy_out_str(o->sval, buf, maxlen);
}

int OMset_name_str_val(OMobj_id parent, OMobj_name name, const char* val) {
    Obj* o = named(parent, name);
    return o ? OMset_str_val(id_of(slot_of(o)), val) : 0;
}

int OMget_name_ptr_val(OMobj_id parent, OMobj_name name, void** val) {
    Obj* o = named(parent, name);
    return o ? OMget_ptr_val(id_of(slot_of(o)), val) : 0;
}

int OMset_name_ptr_val(OMobj_id parent, OMobj_name name, void* val) {
    Obj* o = named(parent, name);
    return o ? OMset_ptr_val(id_of(slot_of(o)), val) : 0;
}

// ---- change tracking ----

int OMchanged(OMobj_id obj, int seq) {
    Obj* o = get(obj);
    if (!o) return 0;
    int64_t e = o->eff;
    if (o->linked && o->kind != Kind::RefList) {
        if (Obj* t = deref(o)) e = std::max(e, t->eff);
    }
    return e > seq ? 1 : 0;
}

int OMget_obj_seq(OMobj_id obj, int mode) {
    Obj* o = get(obj);
    if (!o) return 0;
    // Mode 3 includes changes to members below; other modes give just the object's own stamp. For
    // a link the later of its own and its target's number is used.
    int64_t e = mode == 3 ? o->eff : o->stamp;
    if (o->linked && o->kind != Kind::RefList) {
        if (Obj* t = deref(o)) e = std::max(e, mode == 3 ? t->eff : t->stamp);
    }
    return static_cast<int>(e);
}

// ---- diagnostics ----

namespace {

void dump_obj(Obj* o, int depth, std::ostringstream& out) {
    // Indexed by the value of Kind, so the texts must stay in the order of that enum and a new
    // kind needs an entry here.
    static const char* kinds[] = {"group", "module", "int", "double", "long", "string", "ptr",
                                  "array", "strings", "groups", "ref", "refs"};
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << kinds[static_cast<int>(o->kind)] << ' '
        << name_str(o->name);
    if (o->linked && o->kind != Kind::RefList) out << " =>";
    if (o->has_value) {
        if (o->kind == Kind::Int || o->kind == Kind::Long) out << " = " << o->ival;
        if (o->kind == Kind::Real) out << " = " << o->rval;
        if (o->kind == Kind::Str) out << " = \"" << o->sval << '"';
    }
    if (o->arr) out << " [" << o->arr->count << "] type " << o->arr->type;
    out << '\n';
    // Members are printed down to depth 16; a link is marked but not followed, so rings of links
    // do not matter here.
    if (depth < 16)
        for (auto& k : o->kids)
            if (Obj* c = at(k.second)) dump_obj(c, depth + 1, out);
}

}  // namespace

std::string kz::kit::dump(OMobj_id obj) {
    std::ostringstream out;
    if (Obj* o = get(obj)) dump_obj(o, 0, out);
    return out.str();
}

int kz::kit::current_seq() { return static_cast<int>(S().seq); }

// Builds the path from the object upward, putting each part in front. The root's name is left out,
// so the root gives an empty text, as do a stale id and an object not attached to the tree.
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
            // The part already names the array, so the climb goes on from the array's parent:
            // element 2 of rows in grid becomes grid.rows[2], not grid.rows.rows[2].
            x = p;
        }
        out = out.empty() ? part : part + "." + out;
    }
    return out;
}
