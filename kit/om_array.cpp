// Value arrays, string arrays and group arrays: sizing by dims expressions, fetches that hand out the storage,
// commit on release, and the registry of kit arrays.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <unistd.h>

#include "arr.h"
#include "om_internal.h"
#include "heap/heap.h"
#include "sysinfo/sysinfo.h"
#include "threads/threads.h"

namespace kz::kit::detail {

int dtype_size(int type) {
    switch (type) {
    case DTYPE_CHAR:
    case DTYPE_BYTE:
        return 1;
    case DTYPE_SHORT:
        return 2;
    case DTYPE_INT:
    case DTYPE_FLOAT:
        return 4;
    case DTYPE_DOUBLE:
    case DTYPE_LONG:
        return 8;
    default:
        return 0;
    }
}

namespace {

template <class T>
double load(const void* p, xp_long i) {
    return static_cast<double>(static_cast<const T*>(p)[i]);
}

template <class D>
void store_all(const void* src, int st, D* dst, xp_long n) {
    switch (st) {
    case DTYPE_CHAR: for (xp_long i = 0; i < n; ++i) dst[i] = static_cast<D>(static_cast<const char*>(src)[i]); break;
    case DTYPE_BYTE: for (xp_long i = 0; i < n; ++i) dst[i] = static_cast<D>(static_cast<const uint8_t*>(src)[i]); break;
    case DTYPE_SHORT: for (xp_long i = 0; i < n; ++i) dst[i] = static_cast<D>(static_cast<const int16_t*>(src)[i]); break;
    case DTYPE_INT: for (xp_long i = 0; i < n; ++i) dst[i] = static_cast<D>(static_cast<const int32_t*>(src)[i]); break;
    case DTYPE_FLOAT: for (xp_long i = 0; i < n; ++i) dst[i] = static_cast<D>(static_cast<const float*>(src)[i]); break;
    case DTYPE_DOUBLE: for (xp_long i = 0; i < n; ++i) dst[i] = static_cast<D>(static_cast<const double*>(src)[i]); break;
    case DTYPE_LONG: for (xp_long i = 0; i < n; ++i) dst[i] = static_cast<D>(static_cast<const int64_t*>(src)[i]); break;
    default: break;
    }
}

template <class D>
void store_from_float(const void* src, int st, D* dst, xp_long n) {
    // float to integer: round toward zero, clamp into range, NaN becomes 0
    for (xp_long i = 0; i < n; ++i) {
        double v = st == DTYPE_FLOAT ? static_cast<double>(static_cast<const float*>(src)[i])
                                     : static_cast<const double*>(src)[i];
        if (std::isnan(v)) v = 0;
        double lo = static_cast<double>(std::numeric_limits<D>::lowest());
        double hi = static_cast<double>(std::numeric_limits<D>::max());
        dst[i] = v <= lo ? std::numeric_limits<D>::lowest() : v >= hi ? std::numeric_limits<D>::max() : static_cast<D>(v);
    }
}

void convert_range(const void* src, int st, void* dst, int dt, xp_long n) {
    if (n <= 0) return;
    if (st == dt) {
        std::memcpy(dst, src, static_cast<size_t>(n) * dtype_size(st));
        return;
    }
    bool from_float = st == DTYPE_FLOAT || st == DTYPE_DOUBLE;
    switch (dt) {
    case DTYPE_CHAR:
        if (from_float) store_from_float(src, st, static_cast<char*>(dst), n); else store_all(src, st, static_cast<char*>(dst), n);
        break;
    case DTYPE_BYTE:
        if (from_float) store_from_float(src, st, static_cast<uint8_t*>(dst), n); else store_all(src, st, static_cast<uint8_t*>(dst), n);
        break;
    case DTYPE_SHORT:
        if (from_float) store_from_float(src, st, static_cast<int16_t*>(dst), n); else store_all(src, st, static_cast<int16_t*>(dst), n);
        break;
    case DTYPE_INT:
        if (from_float) store_from_float(src, st, static_cast<int32_t*>(dst), n); else store_all(src, st, static_cast<int32_t*>(dst), n);
        break;
    case DTYPE_LONG:
        if (from_float) store_from_float(src, st, static_cast<int64_t*>(dst), n); else store_all(src, st, static_cast<int64_t*>(dst), n);
        break;
    case DTYPE_FLOAT: store_all(src, st, static_cast<float*>(dst), n); break;
    case DTYPE_DOUBLE: store_all(src, st, static_cast<double*>(dst), n); break;
    default: break;
    }
}

}  // namespace

void convert(const void* src, int st, void* dst, int dt, xp_long n) {
    // a large array in parts on the common threads, each element converted on its own
    const int ss = dtype_size(st), ds = dtype_size(dt);
    if (n < (xp_long{1} << 19) || st == dt || ss == 0 || ds == 0) return convert_range(src, st, dst, dt, n);
    kz::run_parts(kz::parts_for(n, xp_long{1} << 18), n, [&](int64_t begin, int64_t end, int) {
        convert_range(static_cast<const char*>(src) + begin * ss, st, static_cast<char*>(dst) + begin * ds, dt,
                      end - begin);
    });
}

uint64_t hash_bytes(const void* p, size_t n) {
    // four independent lanes over 8-byte words, then the tail
    const unsigned char* b = static_cast<const unsigned char*>(p);
    const uint64_t k = 0x9E3779B97F4A7C15ull;
    uint64_t h[4] = {n, k, ~n, k ^ n};
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            std::memcpy(&w, b + i + 8 * l, 8);
            h[l] = (h[l] ^ w) * k;
            h[l] ^= h[l] >> 29;
        }
    }
    uint64_t r = h[0] ^ (h[1] * 3) ^ (h[2] * 5) ^ (h[3] * 7);
    for (; i < n; ++i) r = (r ^ b[i]) * k;
    return r ^ (r >> 31);
}

// ---- dims expressions ----

Expr::~Expr() {
    // the operands released one at a time: an operand's own destructor would release its operands in turn, down
    // the whole chain on the stack
    std::vector<ExprP> drop;
    if (a) drop.push_back(std::move(a));
    if (b) drop.push_back(std::move(b));
    while (!drop.empty()) {
        ExprP e = std::move(drop.back());
        drop.pop_back();
        if (e.use_count() != 1) continue;  // still held elsewhere: its operands stay with it
        if (e->a) drop.push_back(std::move(e->a));
        if (e->b) drop.push_back(std::move(e->b));
    }
}

namespace {

// A number, or the value of the member (or array element) a path names.
bool eval_leaf(Obj* base, const Expr& e, double& out, uint64_t dep_slot) {
    if (e.op == Expr::Num) {
        out = e.num;
        return true;
    }
    if (e.op != Expr::Ref) return false;
    auto dep = [&](Obj* x) {
        if (!dep_slot || !x) return;
        for (auto s : x->size_deps)
            if (s == dep_slot) return;
        x->size_deps.push_back(dep_slot);
    };
    if (!e.path.empty() && e.path.back().op == Step::Index) {
        // element of a value array: "ntouchs[2]"
        Path p(e.path.begin(), e.path.end() - 1);
        Obj* r = base ? resolve_path(base, p, true) : nullptr;
        Obj* a = deref(r);
        if (a && a->kind == Kind::Array) {
            dep(r);
            dep(a);
            ensure_size(a);
            xp_long i = e.path.back().index;
            if (i < 0 || i >= a->arr->count) return false;
            convert(static_cast<char*>(a->arr->data) + i * dtype_size(a->arr->type), a->arr->type, &out,
                    DTYPE_DOUBLE, 1);
            return true;
        }
    }
    Obj* r = base ? resolve_path(base, e.path, true) : nullptr;
    if (!r) return false;
    dep(r);
    Obj* v = deref(r);
    if (!v) return false;
    if (v != r) dep(v);
    if (!v->has_value) return false;
    if (v->kind == Kind::Int || v->kind == Kind::Long) out = static_cast<double>(v->ival);
    else if (v->kind == Kind::Real) out = v->rval;
    else return false;
    return true;
}

}  // namespace

bool eval_expr(Obj* base, const Expr& root, double& out, uint64_t dep_slot) {
    if (root.op == Expr::Num || root.op == Expr::Ref) return eval_leaf(base, root, out, dep_slot);
    // operands left to right, each operator once its operands are done, on stacks of its own
    struct Visit {
        const Expr* e;
        bool operands_done;
    };
    std::vector<Visit> todo{{&root, false}};
    std::vector<double> values;
    while (!todo.empty()) {
        const Visit v = todo.back();
        todo.pop_back();
        if (!v.e) return false;
        const Expr& e = *v.e;
        if (e.op == Expr::Num || e.op == Expr::Ref) {
            double x = 0;
            if (!eval_leaf(base, e, x, dep_slot)) return false;
            values.push_back(x);
            continue;
        }
        if (!v.operands_done) {
            todo.push_back({&e, true});
            if (e.op != Expr::Neg) todo.push_back({e.b.get(), false});
            todo.push_back({e.a.get(), false});
            continue;
        }
        if (e.op == Expr::Neg) {
            values.back() = -values.back();
            continue;
        }
        const double b = values.back();
        values.pop_back();
        double& a = values.back();
        switch (e.op) {
        case Expr::Add: a = a + b; break;
        case Expr::Sub: a = a - b; break;
        case Expr::Mul: a = a * b; break;
        case Expr::Div:
            if (b == 0) return false;
            a = std::trunc(a / b);
            break;
        default: return false;
        }
    }
    out = values.back();
    return true;
}

// What one object of the manager takes beside its record: the record's own heap block, its slot and its entry in
// its parent's member list (both vectors that grow by doubling, so up to twice their element each).
constexpr uint64_t kObjectBytes = sizeof(Obj) + 16 + 2 * sizeof(Slot) + 2 * sizeof(std::pair<uint32_t, uint64_t>);

namespace {

uint64_t sat_add(uint64_t a, uint64_t b) {
    uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}
uint64_t sat_mul(uint64_t a, uint64_t b) {
    uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t type_bytes(const TypeDef* t, bool arrays, int depth);
uint64_t body_bytes(const std::vector<StmtP>& body, bool arrays, int depth);

// What one element of an array of this type of value takes: a value at its type's size, a string at its record (its
// text's block comes with its value).
uint64_t value_bytes(const std::string& type_name) {
    int dtype = 0;
    const Kind k = prim_kind(type_name, true, dtype);
    if (k == Kind::StrArray) return sizeof(std::string);
    if (k == Kind::Array) return static_cast<uint64_t>(std::max(1, dtype_size(dtype)));
    return kObjectBytes;
}

// What one declaration of a body makes: its object, the members of its type and of its own body, and, with
// `arrays`, the elements of a member array whose dims are constants at their real size (an array whose size follows
// other members is counted when it is made).
uint64_t decl_bytes(const Stmt& s, bool arrays, int depth) {
    if (s.is_ref) return kObjectBytes;
    const TypeDef* t = s.inline_type ? s.inline_type : is_prim(s.type_name) ? nullptr : find_type(s.type_name);
    auto group_bytes = [&] {
        uint64_t n = kObjectBytes;
        if (t) n = sat_add(n, type_bytes(t, arrays, depth + 1));
        if (s.has_body) n = sat_add(n, body_bytes(s.body, arrays, depth + 1));
        return n;
    };
    if (!s.has_dims) return t ? group_bytes() : kObjectBytes;
    if (!arrays) return kObjectBytes;
    uint64_t count = 1;
    for (const ExprP& d : s.dims) {
        if (!d || d->op != Expr::Num) return kObjectBytes;
        const double v = d->num >= 0 ? d->num : 0;  // as a dim is evaluated: below 0 (or not a number) counts 0
        count = v >= 1.8e19 ? UINT64_MAX : sat_mul(count, static_cast<uint64_t>(v));
    }
    return sat_add(kObjectBytes, sat_mul(count, t ? group_bytes() : value_bytes(s.type_name)));
}

uint64_t body_bytes(const std::vector<StmtP>& body, bool arrays, int depth) {
    uint64_t n = 0;
    for (const StmtP& s : body)
        if (s && s->k == Stmt::Decl) n = sat_add(n, decl_bytes(*s, arrays, depth));
    return n;
}

uint64_t type_bytes(const TypeDef* t, bool arrays, int depth) {
    if (!t || depth > 32) return 0;  // a type that holds itself is refused where it is made
    uint64_t n = 0;
    for (const TypeDef* b : t->bases) n = sat_add(n, type_bytes(b, arrays, depth + 1));
    return sat_add(n, body_bytes(t->body, arrays, depth));
}

// What one element of an array object takes in memory: a value array's element at its type's size, a string at its
// record, a group element at every object it is made of and, with `arrays`, the arrays of constant size inside it
// at theirs.
uint64_t element_bytes(const Obj* o, bool arrays = true) {
    if (o->kind == Kind::Array) return static_cast<uint64_t>(std::max(1, dtype_size(o->arr->type)));
    if (o->kind == Kind::StrArray) return sizeof(std::string);
    return sat_add(kObjectBytes, sat_add(type_bytes(o->type, arrays, 0), body_bytes(o->elem_body, arrays, 0)));
}

// The V text being read: how many texts are read inside each other (a text that an update reads while another is
// read shares its bytes), the bytes its arrays may still take, and how often an array was refused for them.
struct TextBudget {
    int depth = 0;
    uint64_t left = 0;
    uint64_t refusals = 0;
    bool objects_refused = false;  // an object of the text was refused
};
TextBudget& text_budget() {
    static TextBudget b;
    return b;
}

constexpr uint64_t kDefaultTextMB = 32;

// Whether the V text being read (if any) leaves room for `bytes` more.
bool text_holds(uint64_t bytes) { return text_budget().depth == 0 || bytes <= text_budget().left; }

}  // namespace

uint64_t v_text_limit_mb() {
    if (const char* v = std::getenv("KZ_V_TEXT_LIMIT_MB")) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(v, &end, 10);
        if (end != v && *end == '\0' && n > 0) return n;
    }
    return kDefaultTextMB;
}

VTextBudget::VTextBudget() {
    TextBudget& b = text_budget();
    if (b.depth++ == 0) b.left = sat_mul(v_text_limit_mb(), uint64_t{1} << 20), b.objects_refused = false;
}

VTextBudget::~VTextBudget() { --text_budget().depth; }

uint64_t v_text_refusals() { return text_budget().refusals; }

int v_making_elements = 0;

ObjectTake v_text_take_object() {
    TextBudget& b = text_budget();
    if (b.depth == 0 || v_making_elements > 0) return ObjectTake::Ok;
    if (b.left < kObjectBytes) {
        ++b.refusals;
        return std::exchange(b.objects_refused, true) ? ObjectTake::Again : ObjectTake::Refused;
    }
    b.left -= kObjectBytes;
    return ObjectTake::Ok;
}

// The element count of an array's dims (a value that is not a finite number of 0 or more counts 0). Unknown
// while a dim cannot be evaluated yet; too large when the product passes 64 bits.
static SizeCheck eval_count(Obj* o, const std::vector<ExprP>& dims, xp_long& n) {
    Obj* base = at(o->parent);
    int64_t total = 1;
    for (auto& d : dims) {
        if (!d) return SizeCheck::Unknown;
        double v;
        if (!eval_expr(base, *d, v, o->self)) return SizeCheck::Unknown;
        if (!std::isfinite(v) || v < 0) v = 0;
        if (v >= 9.2e18) return SizeCheck::TooLarge;  // beyond what a count holds
        if (__builtin_mul_overflow(total, static_cast<int64_t>(v), &total)) return SizeCheck::TooLarge;
    }
    n = total;
    return SizeCheck::Ok;
}

// Whether memory can hold n elements of the array.
static bool memory_holds(const Obj* o, xp_long n) {
    uint64_t bytes = 0;
    return !__builtin_mul_overflow(static_cast<uint64_t>(n), element_bytes(o), &bytes) &&
           kz::kit::memory_can_hold(bytes);
}

// The element count of an array's dims, as eval_count gives it, and too large too when the memory cannot hold it;
// beyond the text when the V text being read has no room left for it.
static SizeCheck eval_dims(Obj* o, const std::vector<ExprP>& dims, xp_long& n) {
    xp_long total = 0;
    const SizeCheck c = eval_count(o, dims, total);
    if (c != SizeCheck::Ok) return c;
    if (!memory_holds(o, total)) return SizeCheck::TooLarge;
    if (!text_holds(sat_mul(static_cast<uint64_t>(total), element_bytes(o)))) {
        ++text_budget().refusals;
        return SizeCheck::BeyondText;
    }
    n = total;
    return SizeCheck::Ok;
}

// An array sized as its dims say. The size the array has already needs no memory check: every fetch of an array
// asks for it, and the check walks a group element's type and asks the system for its limits.
static bool sized(Obj* o, const std::vector<ExprP>& dims, xp_long have, xp_long& n) {
    return eval_count(o, dims, n) == SizeCheck::Ok && (n == have || memory_holds(o, n));
}

SizeCheck array_size_check(Obj* o) {
    xp_long n = 0;
    const std::vector<ExprP>* dims = o->kind == Kind::Array ? &o->arr->dims
                                     : o->kind == Kind::StrArray || o->kind == Kind::GroupArray ? &o->str_dims
                                                                                               : nullptr;
    if (!dims || dims->empty()) return SizeCheck::Ok;
    Obj* base = at(o->parent);
    for (const ExprP& d : *dims) {
        double v = 0;
        if (d && eval_expr(base, *d, v, o->self) && v < 0) return SizeCheck::Negative;
    }
    return eval_dims(o, *dims, n);
}

bool ensure_size(Obj* o) {
    if (!o) return false;
    if (o->kind == Kind::Array) {
        if (o->arr->dims.empty()) return true;
        xp_long n;
        if (!sized(o, o->arr->dims, o->arr->count, n)) return false;
        return n == o->arr->count || array_resize(o, n);
    }
    if (o->kind == Kind::StrArray || o->kind == Kind::GroupArray) {
        if (o->str_dims.empty()) return true;
        xp_long cur = o->kind == Kind::StrArray ? static_cast<xp_long>(o->strs.size()) : static_cast<xp_long>(o->kids.size());
        xp_long n;
        if (!sized(o, o->str_dims, cur, n)) return false;
        return n == cur || array_resize(o, n);
    }
    return true;
}

void drop_block(Obj* o) {
    auto& st = S();
    ArrayStore& a = *o->arr;
    void* p = a.data;
    const bool shared = a.shared;
    a.data = nullptr;
    a.outstanding = 0;
    a.shared = false;
    if (!p) return;
    if (shared) {
        auto sb = st.shared_blocks.find(p);
        if (sb != st.shared_blocks.end()) {
            // another array still holds the block: it stays
            if (--sb->second < 2) st.shared_blocks.erase(sb);
            return;
        }
    }
    auto it = st.hand.find(p);
    if (it != st.hand.end() && it->second.src == HandEntry::Direct)
        it->second.orphaned = true;  // still read or written: the last release frees it
    else
        kz::hand_back(p);
}

bool make_private(Obj* o) {
    ArrayStore& a = *o->arr;
    if (!a.shared) return true;
    auto& st = S();
    auto sb = st.shared_blocks.find(a.data);
    if (sb == st.shared_blocks.end()) {
        a.shared = false;  // the other holders let go: the block is this array's alone
        return true;
    }
    const size_t bytes = static_cast<size_t>(a.count) * dtype_size(a.type);
    void* own = kz::kit::large_malloc(bytes);
    if (!own) return false;
    std::memcpy(own, a.data, bytes);
    if (--sb->second < 2) st.shared_blocks.erase(sb);
    a.data = own;
    a.outstanding = 0;  // handouts of the shared block are the block's, not of this copy
    a.shared = false;
    return true;
}

void share_block(Obj* to, Obj* from) {
    ArrayStore& t = *to->arr;
    ArrayStore& f = *from->arr;
    if (&t == &f || (t.data == f.data && t.data)) return;
    drop_block(to);
    t.type = f.type;
    t.count = f.count;
    if (!f.data) return;
    auto& st = S();
    auto [sb, fresh] = st.shared_blocks.try_emplace(f.data, 1);
    ++sb->second;
    t.data = f.data;
    t.shared = f.shared = true;
}

// Takes what n elements of the array need beyond the `had` it has from the V text being read (when one is): false,
// with nothing taken, when the text has no room left for them.
static bool take_from_text(const Obj* o, xp_long had, xp_long n) {
    TextBudget& b = text_budget();
    if (b.depth == 0 || n <= had) return true;
    const uint64_t more = static_cast<uint64_t>(n - had);
    if (!text_holds(sat_mul(more, element_bytes(o)))) {
        ++b.refusals;
        return false;
    }
    // a group element's arrays take their own share as they are made
    b.left -= std::min(b.left, sat_mul(more, element_bytes(o, false)));
    return true;
}

bool array_resize(Obj* o, xp_long n) {
    if (n < 0) return false;
    const xp_long had = o->kind == Kind::Array       ? o->arr->count
                        : o->kind == Kind::StrArray  ? static_cast<xp_long>(o->strs.size())
                        : o->kind == Kind::GroupArray ? static_cast<xp_long>(o->kids.size())
                                                      : 0;
    if (!take_from_text(o, had, n)) return false;
    if (o->kind == Kind::Array) {
        ArrayStore& a = *o->arr;
        if (n == a.count) return true;
        int es = dtype_size(a.type);
        void* nd = n ? kz::kit::large_calloc(static_cast<size_t>(n), static_cast<size_t>(es)) : nullptr;
        if (n && !nd) return false;
        xp_long keep = std::min(n, a.count);
        if (keep > 0) std::memcpy(nd, a.data, static_cast<size_t>(keep) * es);
        drop_block(o);
        a.data = nd;
        a.count = n;
        return true;
    }
    // strings and group elements come from the heap piece by piece: a failed allocation leaves the array at the
    // size it had (the caller reports it), never ends the process
    if (o->kind == Kind::StrArray) {
        try {
            o->strs.resize(static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    if (o->kind == Kind::GroupArray) {
        while (static_cast<xp_long>(o->kids.size()) > n) destroy(at(o->kids.back().second));
        ExecCtx ctx;
        const uint64_t refusals = text_budget().refusals;
        struct Making {
            Making() { ++v_making_elements; }
            ~Making() { --v_making_elements; }
        } making;
        try {
            while (static_cast<xp_long>(o->kids.size()) < n) {
                Obj* e = create(o, o->name, Kind::Group);
                if (o->type) instantiate_new(e, o->type, ctx);
                if (!o->elem_body.empty()) exec_stmts(e, o->elem_body, ctx);
                ctx.created.push_back(e->self);
                // an element whose arrays the V text being read had no room for: the array is refused whole
                if (text_budget().refusals != refusals) throw std::bad_alloc();
            }
        } catch (const std::bad_alloc&) {
            while (static_cast<xp_long>(o->kids.size()) > had) destroy(at(o->kids.back().second));
            return false;
        }
        finish_created(ctx);
        return true;
    }
    return false;
}

bool array_retype(Obj* o, int type, bool zeros) {
    ArrayStore& a = *o->arr;
    if (a.type == type) return true;
    if (!dtype_size(type)) return false;
    const size_t n = static_cast<size_t>(a.count);
    zeros = zeros && a.outstanding == 0 && !a.shared;
    void* nd = !n ? nullptr : zeros ? kz::kit::large_calloc(n, dtype_size(type)) : kz::kit::large_malloc(n * dtype_size(type));
    if (n && !nd) return false;
    if (!zeros) convert(a.data, a.type, nd, type, a.count);
    drop_block(o);
    a.data = nd;
    a.type = type;
    return true;
}

int fetch_array(Obj* o, int req_type, int mode, bool retype_on_write, void** ptr, xp_long* count) {
    if (ptr) *ptr = nullptr;
    if (count) *count = 0;
    if (!o || o->kind != Kind::Array || !ptr) return 0;
    if (!ensure_size(o)) return 0;
    ArrayStore& a = *o->arr;
    if (req_type <= 0) req_type = a.type;
    if (!dtype_size(req_type)) return 0;
    if (mode == OM_GET_ARRAY_WR && retype_on_write && req_type != a.type) {
        if (!array_retype(o, req_type)) return 0;
    }
    if (count) *count = a.count;
    if (a.count == 0) return 1;
    auto& st = S();
    OMobj_id id = id_of(o->self);
    if (req_type == a.type && mode != OM_GET_ARRAY_COPY) {
        if ((mode == OM_GET_ARRAY_WR || mode == OM_GET_ARRAY_RW) && !make_private(o)) return 0;
        HandEntry& e = st.hand[a.data];
        if (e.recs.empty()) {
            e = HandEntry{};
            e.src = HandEntry::Direct;
            e.obj = id;
            e.type = a.type;
            e.count = a.count;
        }
        HandRec r;
        r.obj = id;
        r.mode = mode;
        r.count = a.count;
        if (mode == OM_GET_ARRAY_RW) r.hash = hash_bytes(a.data, static_cast<size_t>(a.count) * dtype_size(a.type));
        e.recs.push_back(r);
        a.outstanding++;
        *ptr = a.data;
        return 1;
    }
    void* buf = kz::kit::large_malloc(static_cast<size_t>(a.count) * dtype_size(req_type));
    if (!buf) return 0;
    convert(a.data, a.type, buf, req_type, a.count);
    HandEntry& e = st.hand[buf];
    e = HandEntry{};
    e.src = HandEntry::Copy;
    e.obj = mode == OM_GET_ARRAY_COPY ? OMnull_obj : id;
    e.type = req_type;
    e.store_type = a.type;
    e.count = a.count;
    HandRec r;
    r.mode = mode == OM_GET_ARRAY_COPY ? OM_GET_ARRAY_RD : mode;
    r.count = a.count;
    if (mode == OM_GET_ARRAY_RW) r.hash = hash_bytes(buf, static_cast<size_t>(a.count) * dtype_size(req_type));
    e.recs.push_back(r);
    *ptr = buf;
    return 1;
}

int store_array(Obj* o, int type, void* array, xp_long count, int mode) {
    if (!o || o->kind != Kind::Array || count < 0 || (count > 0 && !array) || !dtype_size(type)) {
        if (mode == OM_SET_ARRAY_FREE && array) std::free(kz::kit::adopt_array(array));
        return 0;
    }
    ArrayStore& a = *o->arr;
    bool fits = true;
    if (!a.dims.empty()) {
        // a block handed over at the size the dimensions give becomes the array as it is: nothing is sized (and
        // cleared) first only to be freed
        xp_long n = 0;
        if (!(mode == OM_SET_ARRAY_FREE && eval_count(o, a.dims, n) == SizeCheck::Ok && n == count)) {
            ensure_size(o);
            fits = a.count == count;
        }
    }
    if (fits) {
        if (mode == OM_SET_ARRAY_FREE) {
            void* own = kz::kit::adopt_array(array);
            drop_block(o);
            a.data = count ? own : nullptr;
            if (!count) std::free(own);
            a.type = type;
            a.count = count;
        } else {
            if (!array_resize(o, 0)) return 0;
            a.type = type;
            if (!array_resize(o, count)) return 0;
            convert(array, type, a.data, type, count);
        }
    } else {
        // the size follows the V definition: copy what fits, zero the rest
        if (!array_retype(o, type)) {
            if (mode == OM_SET_ARRAY_FREE) std::free(kz::kit::adopt_array(array));
            return 0;
        }
        xp_long n = std::min(count, a.count);
        if (a.outstanding > 0 || a.shared) {
            xp_long keep = a.count;
            array_resize(o, 0);
            array_resize(o, keep);
        } else if (a.count) {
            std::memset(a.data, 0, static_cast<size_t>(a.count) * dtype_size(a.type));
        }
        convert(array, type, a.data, a.type, n);
        kit_report("array %s: %lld values given for %lld elements", name_str(o->name).c_str(),
                   static_cast<long long>(count), static_cast<long long>(a.count));
        if (mode == OM_SET_ARRAY_FREE) std::free(kz::kit::adopt_array(array));
    }
    touch(o);
    return fits ? 1 : 0;  // cut or padded data is stored, but never reported as success
}

}  // namespace kz::kit::detail

using namespace kz::kit::detail;

// ---- registry ----

void* ARRalloc_f(void*, int type, xp_long count, int, const char*, int) {
    int es = dtype_size(type);
    if (!es || count < 0) return nullptr;
    return kz::kit::register_array(
        kz::kit::large_calloc(static_cast<size_t>(count ? count : 1), static_cast<size_t>(es)), type, count);
}

void kz::kit::advise_large(void* p, size_t bytes) {
    kz::advise_huge_pages(p, bytes);
}

void* kz::kit::large_malloc(size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    advise_large(p, bytes);
    return p;
}

bool kz::kit::memory_can_hold(uint64_t bytes) { return kz::pf::memory_can_hold(bytes); }

void* kz::kit::large_calloc(size_t count, size_t size) {
    // A block of a few MB comes from the heap, mostly one that an array freed before: calloc then clears it on
    // this thread alone, which takes as long as the caller's whole pass over it. Such blocks are cleared on the
    // common threads instead. Larger ones are mapped afresh and so come cleared already.
    constexpr size_t kSplitFrom = size_t(2) << 20, kMappedFrom = size_t(32) << 20;
    if (count && size && count <= SIZE_MAX / size && count * size >= kSplitFrom && count * size < kMappedFrom) {
        const size_t bytes = count * size;
        void* p = std::malloc(bytes);
        if (!p) return nullptr;
        advise_large(p, bytes);
        constexpr int64_t kPart = int64_t(1) << 20;
        const int64_t n = static_cast<int64_t>(bytes);
        kz::run_parts(kz::parts_for(n, kPart), n, [p](int64_t b, int64_t e, int) {
            std::memset(static_cast<char*>(p) + b, 0, static_cast<size_t>(e - b));
        });
        return p;
    }
    void* p = std::calloc(count ? count : 1, size ? size : 1);
    if (p && count && size) advise_large(p, count * size);
    return p;
}

void* kz::kit::register_array(void* block, int type, xp_long count) {
    if (!block) return nullptr;
    HandEntry& e = S().hand[block];
    e = HandEntry{};
    e.src = HandEntry::Alloc;
    e.type = type;
    e.count = count;
    return block;
}

void* kz::kit::adopt_array(void* ptr) {
    auto& st = S();
    auto it = st.hand.find(ptr);
    if (it != st.hand.end()) {
        if (it->second.src == HandEntry::Alloc) {
            st.hand.erase(it);
            return ptr;
        }
        // a handed-out block cannot change owner: take a copy of it
        HandEntry& e = it->second;
        size_t bytes = static_cast<size_t>(e.count) * dtype_size(e.type);
        void* c = kz::kit::large_malloc(bytes);
        if (c) std::memcpy(c, ptr, bytes);
        ARRfree_f(ptr, __FILE__, __LINE__);
        return c;
    }
    return ptr;
}

static void commit_rec(HandEntry& e, const HandRec& r, void* ptr) {
    if (r.mode != OM_GET_ARRAY_WR && r.mode != OM_GET_ARRAY_RW) return;
    Obj* o = get(e.obj);
    size_t bytes = static_cast<size_t>(e.count) * dtype_size(e.type);
    bool changed = r.mode == OM_GET_ARRAY_WR || hash_bytes(ptr, bytes) != r.hash;
    if (!o || o->kind != Kind::Array) return;
    ArrayStore& a = *o->arr;
    if (e.src == HandEntry::Direct && !e.orphaned) {
        if (changed) touch(o);
        return;
    }
    if (!changed || !make_private(o)) return;
    xp_long n = std::min(e.count, a.count);
    if (n != e.count || a.count != e.count)
        kit_report("array %s: %lld elements handed out, %lld now; %lld committed", name_str(o->name).c_str(),
                   static_cast<long long>(e.count), static_cast<long long>(a.count), static_cast<long long>(n));
    convert(ptr, e.type, a.data, a.type, n);
    touch(o);
}

void ARRfree_f(void* ptr, const char*, int) {
    if (!ptr) return;
    auto& st = S();
    auto it = st.hand.find(ptr);
    if (it == st.hand.end()) {
        kit_report("ARRfree: %p is not a kit array; ignored", ptr);
        return;
    }
    HandEntry& e = it->second;
    if (e.src == HandEntry::Alloc) {
        st.hand.erase(it);
        kz::hand_back(ptr);
        return;
    }
    HandRec r = e.recs.back();
    e.recs.pop_back();
    if (e.src == HandEntry::Direct && !e.orphaned) {
        if (Obj* o = get(r.obj); o && o->arr && o->arr->data == ptr && o->arr->outstanding > 0) o->arr->outstanding--;
    }
    commit_rec(e, r, ptr);
    it = st.hand.find(ptr);  // commit may have changed the registry
    if (it == st.hand.end()) return;
    if (it->second.recs.empty()) {
        bool own = it->second.src == HandEntry::Copy || it->second.orphaned;
        st.hand.erase(it);
        if (own) kz::hand_back(ptr);
    }
}

void ARRfree(void* ptr) { ARRfree_f(ptr, nullptr, 0); }

int ARRvalid(void* ptr) { return ptr && S().hand.count(ptr) ? 1 : 0; }

int DTYPEtype_size(int type) { return dtype_size(type); }

size_t kz::kit::live_arrays() { return S().hand.size(); }

int kz::kit::share_array(OMobj_id to, OMobj_id from) {
    Obj* t = deref(get(to));
    Obj* f = deref(get(from));
    if (!t || !f || t->kind != Kind::Array || f->kind != Kind::Array || !ensure_size(f)) return 0;
    ArrayStore& a = *f->arr;
    if (!t->arr->dims.empty()) {
        xp_long n = 0;
        if (eval_count(t, t->arr->dims, n) != SizeCheck::Ok || n != a.count) return 0;
    }
    if (t == f) return 1;
    bool writing = false;
    if (auto it = S().hand.find(a.data); a.data && it != S().hand.end() && it->second.src == HandEntry::Direct)
        for (const HandRec& r : it->second.recs) writing = writing || r.mode == OM_GET_ARRAY_WR || r.mode == OM_GET_ARRAY_RW;
    if (writing) return store_array(t, a.type, a.data, a.count, OM_SET_ARRAY_COPY);
    share_block(t, f);
    touch(t);
    const ArrayStore::RangeMemo& m = a.range;
    if (m.stamp == f->stamp && m.data == a.data && m.count == a.count && m.type == a.type) {
        t->arr->range = m;
        t->arr->range.stamp = t->stamp;
    }
    return 1;
}

bool kz::kit::array_key(OMobj_id arr, ArrayKey& key) {
    key = ArrayKey{};
    Obj* o = deref(get(arr));
    if (!o || o->kind != Kind::Array || !ensure_size(o)) return false;
    const ArrayStore& a = *o->arr;
    if (a.outstanding > 0 && a.data)
        if (auto it = S().hand.find(a.data); it != S().hand.end())
            for (const HandRec& r : it->second.recs)
                if (r.mode == OM_GET_ARRAY_WR || r.mode == OM_GET_ARRAY_RW) return false;
    key = ArrayKey{id_of(slot_of(o)), o->stamp, a.data, a.count, a.type};
    return true;
}

// ---- OM array calls ----

int OMget_array_sz_n(OMobj_id obj, int* type, void** ptr, xp_long* count, int mode) {
    Obj* o = deref(get(obj));
    int req = type ? *type : 0;
    void* p = nullptr;
    xp_long n = 0;
    int r = fetch_array(o, req, mode, true, &p, &n);
    if (ptr) *ptr = p;
    if (count) *count = n;
    if (r == 1 && type) *type = req > 0 ? req : o->arr->type;
    return r;
}

int OMget_array_sz(OMobj_id obj, int* type, void** ptr, int* count, int mode) {
    xp_long n = 0;
    int r = OMget_array_sz_n(obj, type, ptr, &n, mode);
    if (count) *count = static_cast<int>(n);
    return r;
}

void* OMret_array_ptr_n(OMobj_id obj, int mode, xp_long* count, int* type) {
    int t = 0;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(obj, &t, &p, &n, mode) != 1) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = n;
    if (type) *type = t;
    return p;
}

void* OMret_array_ptr(OMobj_id obj, int mode, int* count, int* type) {
    xp_long n = 0;
    void* p = OMret_array_ptr_n(obj, mode, &n, type);
    if (count) *count = static_cast<int>(n);
    return p;
}

void* OMret_name_array_ptr_n(OMobj_id parent, OMobj_name name, int mode, xp_long* count, int* type) {
    return OMret_array_ptr_n(OMfind_subobj(parent, name, OM_OBJ_RD), mode, count, type);
}

int OMget_array_size_n(OMobj_id obj, xp_long* count) {
    Obj* o = deref(get(obj));
    if (!o || !count) return 0;
    if (!ensure_size(o)) return 0;
    switch (o->kind) {
    case Kind::Array: *count = o->arr->count; return 1;
    case Kind::StrArray: *count = static_cast<xp_long>(o->strs.size()); return 1;
    case Kind::GroupArray: *count = static_cast<xp_long>(o->kids.size()); return 1;
    case Kind::RefList: *count = static_cast<xp_long>(o->refs.size()); return 1;
    default: return 0;
    }
}

int OMget_array_size(OMobj_id obj, int* count) {
    xp_long n = 0;
    int r = OMget_array_size_n(obj, &n);
    if (r == 1 && count) *count = static_cast<int>(n);
    return count ? r : 0;
}

int OMget_array_type(OMobj_id obj, int* type) {
    Obj* o = deref(get(obj));
    if (!o || !type || o->kind != Kind::Array) return 0;
    *type = o->arr->type;
    return 1;
}

int OMset_array_size(OMobj_id obj, xp_long count) {
    Obj* o = deref(get(obj));
    if (!o || count < 0) return 0;
    const std::vector<ExprP>* dims = o->kind == Kind::Array ? &o->arr->dims : &o->str_dims;
    if (o->kind != Kind::Array && o->kind != Kind::StrArray && o->kind != Kind::GroupArray) return 0;
    if (!dims->empty()) {
        // a size that follows a count member is set through that member; in more than one dimension
        // (coords[ncoord][3]) the count is the first dimension's
        const ExprP& first = (*dims)[0];
        if (first && first->op == Expr::Ref && first->path.back().op != Step::Index) {
            Obj* c = deref(resolve_path(at(o->parent), first->path, true));
            if (!c || !store_number(c, 0, count, false)) return 0;
            touch(c);
            ensure_size(o);
            touch(o);
            return 1;
        }
        xp_long n;
        if (!OMget_array_size_n(obj, &n)) return 0;
        if (dims->size() > 1) {
            double rows;
            if (!first || !eval_expr(at(o->parent), *first, rows, 0)) return 0;
            n = static_cast<xp_long>(rows);
        }
        return n == count ? 1 : 0;
    }
    if (!array_resize(o, count)) return 0;
    touch(o);
    return 1;
}

int OMset_array(OMobj_id obj, int type, void* array, xp_long count, int mode) {
    return store_array(deref(get(obj)), type, array, count, mode);
}

int OMset_name_array(OMobj_id parent, OMobj_name name, int type, void* array, xp_long count, int mode) {
    Obj* p = deref(get(parent));
    Obj* o = p ? deref(child(p, static_cast<uint32_t>(name))) : nullptr;
    return store_array(o, type, array, count, mode);
}

int OMget_iarray_val(OMobj_id array, int index, int* val) {
    Obj* o = deref(get(array));
    if (!o || !val || o->kind != Kind::Array || !ensure_size(o)) return 0;
    if (index < 0 || index >= o->arr->count) return 0;
    double d;
    convert(static_cast<char*>(o->arr->data) + static_cast<size_t>(index) * dtype_size(o->arr->type), o->arr->type, &d,
            DTYPE_DOUBLE, 1);
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return 0;
    *val = static_cast<int>(d);
    return 1;
}

int OMset_iarray_val(OMobj_id array, int index, int val) {
    Obj* o = deref(get(array));
    if (!o || o->kind != Kind::Array || !ensure_size(o)) return 0;
    if (index < 0 || index >= o->arr->count || !make_private(o)) return 0;
    convert(&val, DTYPE_INT, static_cast<char*>(o->arr->data) + static_cast<size_t>(index) * dtype_size(o->arr->type),
            o->arr->type, 1);
    touch(o);
    return 1;
}

int OMget_str_array_val(OMobj_id obj, int index, char** buf, int maxlen) {
    Obj* o = deref(get(obj));
    if (!o || o->kind != Kind::StrArray || !buf || !ensure_size(o)) return 0;
    if (index < 0 || static_cast<size_t>(index) >= o->strs.size()) return 0;
    return copy_out_str(o->strs[index], buf, maxlen);
}

int OMset_str_array_val(OMobj_id obj, int index, const char* val) {
    Obj* o = deref(get(obj));
    if (!o || o->kind != Kind::StrArray || !val || index < 0 || !ensure_size(o)) return 0;
    if (static_cast<size_t>(index) >= o->strs.size()) {
        if (!o->str_dims.empty()) return 0;
        o->strs.resize(static_cast<size_t>(index) + 1);
    }
    o->strs[index] = val;
    touch(o);
    return 1;
}
