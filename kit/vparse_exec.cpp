// V text: the executor. Applies parsed statements to the object tree (declarations, values, links, opened
// objects, destroys), instantiates types, tries type bodies in a scratch object, and finishes new objects (links,
// bindings, first updates).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "vparse_internal.h"

namespace kz::kit::detail {

uint64_t v_failures = 0;
int v_checking = 0;

constexpr const char* kPrims[] = {"int", "double", "real", "float", "long", "short", "byte", "char", "string", "str",
                        "ptr", "enum", "boolean"};

bool is_prim(const std::string& t) {
    for (const char* p : kPrims)
        if (t == p) return true;
    return false;
}

Kind prim_kind(const std::string& t, bool array, int& dtype) {
    dtype = DTYPE_INT;
    if (t == "string" || t == "str") return array ? Kind::StrArray : Kind::Str;
    if (t == "ptr") return Kind::Ptr;
    if (t == "double" || t == "real") {
        dtype = DTYPE_DOUBLE;
        return array ? Kind::Array : Kind::Real;
    }
    if (t == "float") {
        dtype = DTYPE_FLOAT;
        return array ? Kind::Array : Kind::Real;
    }
    if (t == "long") {
        dtype = DTYPE_LONG;
        return array ? Kind::Array : Kind::Long;
    }
    if (t == "short") dtype = DTYPE_SHORT;
    if (t == "byte") dtype = DTYPE_BYTE;
    if (t == "char") dtype = DTYPE_CHAR;
    return array ? Kind::Array : Kind::Int;
}

namespace {

// While a type's body is tried: the member names that the statements of the types instantiated so far reach
// into. A member of a defined type that no statement reaches into, declared without a value, link or body, is
// left an empty placeholder (its type is tried where it is defined), and so are the elements of a group array
// without an element body: a type of a few thousand objects is tried with a few dozen.
std::unordered_set<uint32_t> g_reached;

void reach_path(const Path& p) {
    for (auto& step : p)
        if (step.op == Step::Name) g_reached.insert(step.name);
}

void reach_expr(const Expr* e) {
    std::vector<const Expr*> todo{e};
    while (!todo.empty()) {
        const Expr* x = todo.back();
        todo.pop_back();
        if (!x) continue;
        if (x->op == Expr::Ref) reach_path(x->path);
        todo.push_back(x->a.get());
        todo.push_back(x->b.get());
    }
}

void reach_body(const std::vector<StmtP>& body) {
    for (auto& s : body) {
        reach_path(s->path);
        reach_path(s->link);
        for (auto& d : s->dims) reach_expr(d.get());
        reach_body(s->body);
        if (s->inline_type) reach_body(s->inline_type->body);
    }
}

void reach_type(const TypeDef* t) {
    for (auto* b : t->bases) reach_type(b);
    reach_body(t->body);
}

// A member that a type's trial may leave empty (see g_reached).
bool placeholder(const Stmt& s, const TypeDef* t) {
    return v_checking && t && !t->name.empty() && !s.has_value && !s.has_link && !s.has_body &&
           !g_reached.count(s.name);
}

// The types whose objects are being made, outermost first: each group (or group element) made inside another is
// one more. A type met again in its own making would be made without end.
std::vector<const TypeDef*> g_making;

struct Making {
    explicit Making(const TypeDef* t) { g_making.push_back(t); }
    ~Making() { g_making.pop_back(); }
    Making(const Making&) = delete;
    Making& operator=(const Making&) = delete;
};

// The group members a body makes (the members of its members' bodies too), each with the declaration that
// makes it; arrays are left out (theirs are as many as their size says, and may be none).
void held_types(const std::vector<StmtP>& body, std::vector<std::pair<const TypeDef*, const Stmt*>>& out) {
    for (const StmtP& s : body) {
        if (s->k == Stmt::Decl && !s->is_ref && !s->has_dims) {
            const TypeDef* t = s->inline_type ? s->inline_type : is_prim(s->type_name) ? nullptr : find_type(s->type_name);
            if (t) out.emplace_back(t, s.get());
            held_types(s->body, out);
        } else if (s->k == Stmt::Open) {
            held_types(s->body, out);
        }
    }
}

// The types (of those below roots, as their names now are) that hold themselves: a member of their type, or of a
// group they hold, holds them again. Tarjan's components, walked without recursion (a chain of types may be long).
std::unordered_set<const TypeDef*> self_holding(const std::vector<const TypeDef*>& roots,
                                                std::unordered_map<const TypeDef*, int>& component) {
    struct Node {
        int index = 0, low = 0;
        bool on_stack = false;
        std::vector<const TypeDef*> next;
    };
    std::unordered_map<const TypeDef*, Node> nodes;
    std::unordered_set<const TypeDef*> out;
    std::vector<const TypeDef*> stack;
    int counter = 0, components = 0;
    auto open = [&](const TypeDef* t) {
        Node& n = nodes[t];
        n.index = n.low = ++counter;
        n.on_stack = true;
        stack.push_back(t);
        std::vector<std::pair<const TypeDef*, const Stmt*>> held;
        held_types(t->body, held);
        for (const auto& h : held) n.next.push_back(h.first);
        for (const TypeDef* b : t->bases) n.next.push_back(b);
    };
    for (const TypeDef* root : roots) {
        if (nodes.count(root)) continue;
        std::vector<std::pair<const TypeDef*, size_t>> walk{{root, 0}};
        open(root);
        while (!walk.empty()) {
            auto& [t, edge] = walk.back();
            Node& n = nodes[t];
            if (edge < n.next.size()) {
                const TypeDef* u = n.next[edge++];
                auto it = nodes.find(u);
                if (it == nodes.end()) {
                    open(u);
                    walk.emplace_back(u, 0);
                } else if (it->second.on_stack) {
                    n.low = std::min(n.low, it->second.index);
                }
                continue;
            }
            const TypeDef* done = t;
            walk.pop_back();
            if (!walk.empty()) {
                Node& up = nodes[walk.back().first];
                up.low = std::min(up.low, n.low);
            }
            if (n.low != n.index) continue;
            // the component rooted here: on a cycle when it has more than one type or holds itself directly
            ++components;
            const bool self = std::find(n.next.begin(), n.next.end(), done) != n.next.end();
            const bool many = stack.back() != done;
            for (;;) {
                const TypeDef* m = stack.back();
                stack.pop_back();
                nodes[m].on_stack = false;
                component[m] = components;
                if (self || many) out.insert(m);
                if (m == done) break;
            }
        }
    }
    return out;
}

void mark(Obj* o, bool notify) {
    if (notify)
        touch(o);
    else
        stamp_quiet(o);
}

bool num_into(Obj* o, const Value& v) {
    if (v.k != Value::Num) return false;
    switch (o->kind) {
    case Kind::Int:
    case Kind::Long: {
        if (!std::isfinite(v.num)) return false;
        double t = std::trunc(v.num);
        double lim = o->kind == Kind::Int ? 2147483647.0 : 9.2e18;
        if (t > lim || t < -lim - 1) return false;
        o->ival = static_cast<int64_t>(t);
        break;
    }
    case Kind::Real: o->rval = v.num; break;
    default: return false;
    }
    o->has_value = true;
    if (o->elem_of) elem_store(o);
    return true;
}

bool assign_value(Obj* target, const Value& v, bool notify) {
    Obj* o = deref(target);
    if (!o) return false;
    switch (o->kind) {
    case Kind::Int:
    case Kind::Long:
    case Kind::Real:
        if (!num_into(o, v)) return false;
        break;
    case Kind::Str:
        if (v.k != Value::Str) return false;
        o->sval = v.str;
        o->has_value = true;
        break;
    case Kind::Array: {
        std::vector<double> vals;
        if (v.k == Value::Num) {
            vals.push_back(v.num);
        } else if (v.k == Value::List) {
            for (auto& it : v.items) {
                if (it.k != Value::Num) return false;
                vals.push_back(it.num);
            }
        } else {
            return false;
        }
        ArrayStore& a = *o->arr;
        if (a.dims.empty()) {
            array_resize(o, 0);
            array_resize(o, static_cast<xp_long>(vals.size()));
        } else if (!ensure_size(o)) {
            return false;
        }
        if (!make_private(o)) return false;
        xp_long n = std::min<xp_long>(a.count, static_cast<xp_long>(vals.size()));
        if (v.k == Value::Num) n = 0;
        convert(vals.data(), DTYPE_DOUBLE, a.data, a.type, n);
        if (v.k == Value::Num)  // one number fills the whole array
            for (xp_long i = 0; i < a.count; ++i)
                convert(vals.data(), DTYPE_DOUBLE, static_cast<char*>(a.data) + i * dtype_size(a.type), a.type, 1);
        break;
    }
    case Kind::StrArray: {
        if (v.k != Value::List) return false;
        for (auto& it : v.items)
            if (it.k != Value::Str) return false;
        if (o->str_dims.empty())
            o->strs.resize(v.items.size());
        else if (!ensure_size(o))
            return false;
        for (size_t i = 0; i < v.items.size() && i < o->strs.size(); ++i) o->strs[i] = v.items[i].str;
        break;
    }
    case Kind::GroupArray: {
        if (v.k != Value::List) return false;
        if (o->str_dims.empty()) array_resize(o, static_cast<xp_long>(v.items.size()));
        ensure_size(o);
        bool ok = true;
        for (size_t i = 0; i < v.items.size() && i < o->kids.size(); ++i)
            ok = assign_value(at(o->kids[i].second), v.items[i], notify) && ok;
        if (!ok) return false;
        break;
    }
    case Kind::Group:
    case Kind::Module: {
        if (v.k != Value::Members) return false;
        bool ok = true;
        for (auto& [name, value] : v.members) {
            Obj* c = child(o, name);
            ok = c && assign_value(c, value, notify) && ok;
        }
        return ok;
    }
    default:
        return false;
    }
    mark(o, notify);
    return true;
}

// Reports with the statement's own text and line: a type's body statement names the text that defined it.
void report_stmt(ExecCtx& ctx, const Stmt& s, const std::string& what) {
    ctx.ok = false;
    ++v_failures;
    const std::string& origin = s.origin ? *s.origin : ctx.origin;
    kit_report("V text %s, line %d: %s", origin.c_str(), s.line, what.c_str());
}

void note_link_origin(Obj* o, const Stmt& s, const ExecCtx& ctx) {
    o->link_origin = s.origin ? s.origin : std::make_shared<const std::string>(ctx.origin);
    o->link_line = s.line;
}

bool is_kind_word(const std::string& t) { return t == "group" || t == "module" || t == "macro"; }

struct Scalar {
    int64_t ival = 0;
    double rval = 0;
    bool has_value = false;
};

// The refusal of an array sized by the members beside `number` (and by those of the groups beside it, as a field's
// arrays are sized by its counts) when the size its dims now give is beyond a count, the memory or the V text
// being read; empty when every such array can have its size.
std::string size_refused_by(Obj* number) {
    Obj* parent = at(number->parent);
    if (!parent) return {};
    const uint64_t refusals = v_text_refusals();
    auto check = [&](Obj* a) -> std::string {
        if (!a || a == number) return {};
        const bool sized = (a->kind == Kind::Array && a->arr && !a->arr->dims.empty() && !a->arr->fixed) ||
                           ((a->kind == Kind::StrArray || a->kind == Kind::GroupArray) && !a->str_dims.empty());
        if (!sized) return {};
        const SizeCheck c = array_size_check(a);
        if (c == SizeCheck::BeyondText || (c == SizeCheck::TooLarge && v_text_refusals() != refusals))
            return "array size beyond what one V text may make (" + std::to_string(v_text_limit_mb()) +
                   " MB, KZ_V_TEXT_LIMIT_MB): " + name_str(a->name);
        if (c == SizeCheck::TooLarge) return "array size beyond what memory can hold: " + name_str(a->name);
        if (c == SizeCheck::Negative) return "array size below 0: " + name_str(a->name);
        return {};
    };
    for (const auto& [name, slot] : parent->kids) {
        Obj* k = at(slot);
        if (!k) continue;
        std::string why = check(k);
        if (why.empty() && k->kind == Kind::Group)
            for (const auto& [n2, s2] : k->kids)
                if (why = check(at(s2)); !why.empty()) break;
        if (!why.empty()) return why;
    }
    return {};
}

void exec_decl(Obj* scope, const Stmt& s, ExecCtx& ctx, int type_depth);

void exec_one(Obj* scope, const Stmt& s, ExecCtx& ctx, int type_depth) {
    bool notify = type_depth == 0;
    switch (s.k) {
    case Stmt::Define:
        if (!ctx.loader) report_stmt(ctx, s, "type definitions are only allowed at the top level");
        return;
    case Stmt::Decl:
        exec_decl(scope, s, ctx, type_depth);
        return;
    case Stmt::Assign: {
        Obj* o = resolve_path(scope, s.path, false);
        if (!o) return report_stmt(ctx, s, "unknown member " + name_str(s.path.back().name));
        Obj* number = deref(o);
        const bool counts = number && (number->kind == Kind::Int || number->kind == Kind::Long || number->kind == Kind::Real);
        const Scalar before = counts ? Scalar{number->ival, number->rval, number->has_value} : Scalar{};
        if (!assign_value(o, s.value, notify))
            return report_stmt(ctx, s, "value does not fit member " + name_str(o->name));
        if (counts) {
            // a number that sizes arrays beside it: a size they cannot have is the text's error, and the number
            // keeps the value it had (the arrays keep theirs)
            const std::string refused = size_refused_by(number);
            if (!refused.empty()) {
                number->ival = before.ival, number->rval = before.rval, number->has_value = before.has_value;
                if (number->elem_of) elem_store(number);
                mark(number, notify);
                return report_stmt(ctx, s, refused);
            }
        }
        return;
    }
    case Stmt::Link: {
        Obj* o = resolve_path(scope, s.path, false);
        if (!o) {
            if (s.path.size() != 1 || s.path[0].op != Step::Name || !scope)
                return report_stmt(ctx, s, "unknown member");
            o = create(scope, s.path[0].name, Kind::Ref);
            o->linked = true;
        }
        if (s.has_link) {
            // a number that sizes arrays beside it, linked to one that gives them a size they cannot have: the
            // text's error, and the number keeps what it had (its value or its link)
            const bool counts = o->kind == Kind::Int || o->kind == Kind::Long || o->kind == Kind::Real;
            const bool was_linked = o->linked;
            Path was_path = o->link_path;
            auto was_origin = o->link_origin;
            const int was_line = o->link_line;
            o->target = OMnull_obj;
            o->link_path = s.link;
            o->linked = true;
            note_link_origin(o, s, ctx);
            const bool resolved = deref(o) != nullptr;
            if (!resolved) S().unresolved.push_back(o->self);  // resolves now when it can
            const std::string refused = counts && resolved ? size_refused_by(o) : std::string();
            if (!refused.empty()) {
                o->target = OMnull_obj;
                o->link_path = std::move(was_path);
                o->linked = was_linked;
                o->link_origin = std::move(was_origin);
                o->link_line = was_line;
            }
            mark(o, notify);
            if (!refused.empty()) return report_stmt(ctx, s, refused);
            return;
        }
        // a constant cuts the link and gives the member its own value
        if (o->kind == Kind::Ref) {
            const Value& v = s.value;
            if (v.k == Value::Num) o->kind = v.integral ? Kind::Int : Kind::Real;
            else if (v.k == Value::Str) o->kind = Kind::Str;
            else if (v.k == Value::List) {
                o->kind = Kind::Array;
                o->arr = std::make_unique<ArrayStore>();
                o->arr->type = DTYPE_DOUBLE;
            } else return report_stmt(ctx, s, "value does not fit member " + name_str(o->name));
        }
        o->linked = false;
        o->target = OMnull_obj;
        o->link_path.clear();
        if (!assign_value(o, s.value, notify))
            return report_stmt(ctx, s, "value does not fit member " + name_str(o->name));
        return;
    }
    case Stmt::Open: {
        Obj* o = deref(resolve_path(scope, s.path, false));
        if (!o) return report_stmt(ctx, s, "unknown object " + name_str(s.path.back().name));
        for (auto& b : s.body) exec_one(o, *b, ctx, type_depth);
        return;
    }
    case Stmt::Destroy: {
        Obj* o = resolve_path(scope, s.path, false);
        if (!o || o == scope || o->self == S().root) return report_stmt(ctx, s, "nothing to destroy");
        Obj* parent = at(o->parent);
        destroy(o);
        if (parent) mark(parent, notify);
        return;
    }
    }
}

// The module instances of a declaration that is taken back never had a first update: they go without their
// delete functions.
void never_started(Obj* o) {
    if (o->mod) o->mod->del = nullptr, o->mod->s_del = nullptr;
    for (auto& k : o->kids)
        if (Obj* c = at(k.second)) never_started(c);
}

void exec_decl(Obj* scope, const Stmt& s, ExecCtx& ctx, int type_depth) {
    bool in_type = type_depth > 0;
    Obj* existing = child(scope, s.name);
    if (existing) {
        if (!in_type) return report_stmt(ctx, s, "name already taken: " + name_str(s.name));
        // a derived type's declaration replaces the base's member
        destroy(existing);
    }
    const TypeDef* t = s.inline_type ? s.inline_type : nullptr;
    if (!t && !s.is_ref && !is_prim(s.type_name)) {
        t = find_type(s.type_name);
        if (!t) return report_stmt(ctx, s, "unknown type " + s.type_name);
    }
    if (s.is_ref && !is_prim(s.type_name) && !is_kind_word(s.type_name) && !find_type(s.type_name))
        return report_stmt(ctx, s, "unknown type " + s.type_name);
    if (t && !s.is_ref) {
        // a group inside its own making would be made without end; one nested deeper than kTypeNesting is refused
        // alike (a group array holding its own type at a size above 0 ends there)
        if (!s.has_dims && std::find(g_making.begin(), g_making.end(), t) != g_making.end())
            return report_stmt(ctx, s, "group holds itself: " + t->name);
        if (g_making.size() >= static_cast<size_t>(kTypeNesting))
            return report_stmt(ctx, s, "groups nested deeper than " + std::to_string(kTypeNesting) + " levels: " +
                                           name_str(s.name));
    }
    if (const ObjectTake take = s.is_ref ? ObjectTake::Ok : v_text_take_object(); take != ObjectTake::Ok) {
        // the first object beyond the text's bytes says so; those after it fail without a word
        if (take == ObjectTake::Refused)
            return report_stmt(ctx, s, "objects beyond what one V text may make (" + std::to_string(v_text_limit_mb()) +
                                           " MB, KZ_V_TEXT_LIMIT_MB): " + name_str(s.name));
        ctx.ok = false;
        ++v_failures;
        return;
    }
    // the object is declared whole or not at all: a failure anywhere inside it removes it again
    uint64_t failures = v_failures;
    size_t created = ctx.created.size();
    size_t unresolved = S().unresolved.size();
    Obj* o = nullptr;
    if (s.is_ref) {
        o = create(scope, s.name, s.ref_list ? Kind::RefList : Kind::Ref);
        o->linked = true;
    } else if (t) {
        if (s.has_dims) {
            o = create(scope, s.name, Kind::GroupArray);
            o->type = t;
            if (v_checking && !g_reached.count(s.name)) {
                // one element tries the element body (or an inline element type); none is needed otherwise
                if (s.has_body) o->elem_body = s.body;
                if (s.has_body || t->name.empty()) array_resize(o, 1);
            } else {
                for (auto& d : s.dims)
                    if (d) o->str_dims.push_back(d);
                if (s.has_body) o->elem_body = s.body;
            }
        } else if (placeholder(s, t)) {
            o = create(scope, s.name, Kind::Group);
            o->type = t;
        } else {
            o = create(scope, s.name, Kind::Group);
            instantiate_new(o, t, ctx);
            ctx.created.push_back(o->self);
        }
    } else {
        int dtype;
        Kind k = prim_kind(s.type_name, s.has_dims, dtype);
        o = create(scope, s.name, k);
        if (k == Kind::Array) {
            o->arr->type = dtype;
            bool fixed = true;
            for (auto& d : s.dims) {
                if (d) o->arr->dims.push_back(d);
                fixed = fixed && d && d->op == Expr::Num;
            }
            o->arr->fixed = fixed && !o->arr->dims.empty();
        } else if (k == Kind::StrArray) {
            for (auto& d : s.dims)
                if (d) o->str_dims.push_back(d);
        }
    }
    if (s.attrs.count("notify")) {
        o->notify = true;
        if (Obj* m = module_of(scope)) o->notify_of = m->self;
    }
    if (s.attrs.count("output")) o->output = true;
    if (s.attrs.count("nosave")) {
        o->nosave = true;
        o->atts |= OM_OBJ_NOSAVE;
    }
    if (o->kind == Kind::Array || o->kind == Kind::StrArray || o->kind == Kind::GroupArray) {
        // a size beyond a count or the memory is refused here, with the statement's text and line, before anything
        // of it is allocated
        // the same when the memory runs out while it is made
        const uint64_t refusals = v_text_refusals();
        const SizeCheck size = array_size_check(o);
        if (size == SizeCheck::Negative) report_stmt(ctx, s, "array size below 0: " + name_str(s.name));
        else if (size == SizeCheck::TooLarge || size == SizeCheck::BeyondText ||
            (size == SizeCheck::Ok && !ensure_size(o))) {
            if (v_text_refusals() != refusals)
                report_stmt(ctx, s, "array size beyond what one V text may make (" + std::to_string(v_text_limit_mb()) +
                                        " MB, KZ_V_TEXT_LIMIT_MB): " + name_str(s.name));
            else
                report_stmt(ctx, s, "array size beyond what memory can hold: " + name_str(s.name));
        }
    }
    if (s.has_link) {
        o->link_path = s.link;
        o->linked = true;
        note_link_origin(o, s, ctx);
        if (!deref(o)) S().unresolved.push_back(o->self);
    }
    if (s.has_value && !assign_value(o, s.value, false))
        report_stmt(ctx, s, "value does not fit member " + name_str(s.name));
    if (s.has_body && o->kind != Kind::GroupArray)
        for (auto& b : s.body) exec_one(o, *b, ctx, type_depth);
    if (v_failures != failures) {
        never_started(o);
        destroy(o);
        if (ctx.created.size() > created) ctx.created.resize(created);
        if (S().unresolved.size() > unresolved) S().unresolved.resize(unresolved);
        ctx.ok = false;
        return;
    }
    if (o->kind == Kind::Ptr) o->has_value = true;
    stamp_quiet(o);
}

}  // namespace

void check_type(const TypeDef& t, ExecCtx& ctx) {
    auto& st = S();
    size_t unresolved = st.unresolved.size();
    uint64_t failures = v_failures;
    ++v_checking;
    g_reached.clear();
    Obj* scratch = create(nullptr, intern(t.name), Kind::Group);
    ExecCtx c;
    c.origin = ctx.origin;
    instantiate_new(scratch, &t, c);
    destroy(scratch);
    --v_checking;
    g_reached.clear();
    if (st.unresolved.size() > unresolved) st.unresolved.resize(unresolved);
    if (v_failures != failures) ctx.ok = false;
}

void check_types(const std::vector<const TypeDef*>& defs, ExecCtx& ctx) {
    std::unordered_map<const TypeDef*, int> component;
    const std::unordered_set<const TypeDef*> cyclic = self_holding(defs, component);
    for (const TypeDef* t : defs) {
        if (!cyclic.count(t)) {
            check_type(*t, ctx);
            continue;
        }
        // refused as it is defined (its trial leaves a member that no statement reaches empty), at the member of
        // its own body or of its bases' through which it holds itself
        std::vector<std::pair<const TypeDef*, const Stmt*>> own;
        std::vector<const TypeDef*> types{t};
        for (size_t i = 0; i < types.size(); ++i) {
            held_types(types[i]->body, own);
            for (const TypeDef* b : types[i]->bases) types.push_back(b);
        }
        for (const auto& [u, via] : own) {
            auto it = component.find(u);
            if (it == component.end() || it->second != component[t]) continue;
            report_stmt(ctx, *via, "group holds itself: " + t->name);
            break;
        }
        ctx.ok = false;
    }
}

void instantiate(Obj* o, const TypeDef* t, ExecCtx& ctx) {
    if (v_checking) reach_type(t);
    for (auto* b : t->bases) instantiate(o, b, ctx);
    for (auto& s : t->body) exec_one(o, *s, ctx, 1);
    o->type = t;
}

void instantiate_new(Obj* o, const TypeDef* t, ExecCtx& ctx) {
    Making making(t);
    if (is_module_type(t)) setup_module(o, t, ctx);
    instantiate(o, t, ctx);
}

void exec_stmts(Obj* scope, const std::vector<StmtP>& stmts, ExecCtx& ctx) {
    for (auto& s : stmts) exec_one(scope, *s, ctx, 0);
}

void finish_objects(ExecCtx& ctx, bool first_updates) {
    auto& st = S();
    if (v_checking) {
        ctx.created.clear();
        return;
    }
    auto pending = std::move(st.unresolved);
    st.unresolved.clear();
    for (auto slot : pending) {
        Obj* l = at(slot);
        if (l && l->linked && !l->link_path.empty() && !deref(l)) st.unresolved.push_back(slot);
    }
    auto created = std::move(ctx.created);
    ctx.created.clear();
    for (auto slot : created)
        if (Obj* o = at(slot); o && !o->binding) bind(o);
    if (!first_updates) return;
    for (auto slot : created)
        if (Obj* o = at(slot); o && o->mod) {
            o->mod->last_seq = 0;
            queue_module(o, OM_EVENT_INST);
        }
}

void finish_created(ExecCtx& ctx) { finish_objects(ctx, true); }

int instantiate_scratch(const std::string& type_name) {
    const TypeDef* t = find_type(type_name);
    if (!t) {
        kit_report("type %s is not defined", type_name.c_str());
        return 0;
    }
    uint64_t failures = v_failures;
    ExecCtx ctx;
    ctx.origin = "scratch";
    Obj* scratch = create(nullptr, intern("scratch"), Kind::Group);
    Obj* o = create(scratch, intern(type_name), Kind::Group);
    instantiate_new(o, t, ctx);
    ctx.created.push_back(o->self);
    finish_objects(ctx, false);
    destroy(scratch);
    return v_failures == failures ? 1 : 0;
}

}  // namespace kz::kit::detail
