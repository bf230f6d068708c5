// Internal data of the object manager, shared by the kit's source files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit.h"

namespace kz::kit::detail {

enum class Kind : uint8_t { Group, Module, Int, Real, Long, Str, Ptr, Array, StrArray, GroupArray, Ref, RefList };

// A path of a V link, a dims expression or a statement: steps from a base object.
struct Step {
    enum Op : uint8_t { Parent, Name, Index } op;
    uint32_t name = 0;
    xp_long index = 0;
};
using Path = std::vector<Step>;

struct Expr;
using ExprP = std::shared_ptr<Expr>;
// A dims expression: a flat chain of terms ("1+1+...+1") is a tree as deep as the chain is long, so nothing walks
// it by recursion (its evaluation, its walks and its destructor keep stacks of their own).
struct Expr {
    enum Op : uint8_t { Num, Ref, Add, Sub, Mul, Div, Neg } op = Num;
    double num = 0;
    Path path;
    ExprP a, b;
    Expr() = default;
    Expr(const Expr&) = default;
    Expr& operator=(const Expr&) = default;
    ~Expr();
};

// A V value literal.
struct ValueMember;
struct Value {
    enum K : uint8_t { None, Num, Str, List, Members } k = None;
    double num = 0;
    bool integral = false;
    std::string str;
    std::vector<Value> items;                               // List
    std::vector<ValueMember> members;                       // Members: {m=v, ...}
};
// One m=v of a member list. (A std::pair of the still incomplete Value inside Value is refused by some
// standard libraries; a vector of an incomplete type is allowed.)
struct ValueMember {
    uint32_t first = 0;  // member name
    Value second;
    ValueMember() = default;
    ValueMember(uint32_t name, Value value) : first(name), second(std::move(value)) {}
};

struct TypeDef;
struct Stmt;
using StmtP = std::shared_ptr<Stmt>;

struct Stmt {
    enum K : uint8_t { Decl, Assign, Link, Open, Destroy, Define } k = Decl;
    int line = 0;
    std::shared_ptr<const std::string> origin;  // name of the text the statement was written in
    // Decl
    std::string type_name;
    const TypeDef* inline_type = nullptr;
    bool is_ref = false;
    bool ref_list = false;
    uint32_t name = 0;
    bool has_dims = false;
    std::vector<ExprP> dims;     // an empty entry ([]) = free size
    std::map<std::string, std::string> attrs;
    // Assign / Link / Open / Destroy target
    Path path;
    bool has_value = false;
    Value value;
    bool has_link = false;
    Path link;
    bool has_body = false;
    std::vector<StmtP> body;
    // Define
    TypeDef* def = nullptr;
};

struct TypeDef {
    std::string name;
    enum K : uint8_t { Group, Module, Macro } k = Group;
    std::vector<const TypeDef*> bases;
    int derived = 0;  // the levels of bases below it: 0 without bases, else one more than its deepest base's
    // the type and its bases as often as a walk through them reaches each (a base that two of its bases share is
    // reached through both): what each instance, trial and type check walks
    uint64_t reached = 1;
    std::map<std::string, std::string> attrs;
    std::vector<StmtP> body;
};

struct ArrayStore {
    int type = DTYPE_FLOAT;
    xp_long count = 0;
    void* data = nullptr;          // malloc'd, count elements
    std::vector<ExprP> dims;       // empty: size set by calls
    bool fixed = false;            // every dim a constant
    int outstanding = 0;           // handouts of `data` not yet released
    bool shared = false;           // `data` may be held by other arrays too (see State::shared_blocks)
    // The range the field library found for these values (read as vectors of `veclen`, null values as given left
    // out), kept until the array changes: a change stamps the array anew, and the block, count and type key it too.
    struct RangeMemo {
        int64_t stamp = -1;
        const void* data = nullptr;
        xp_long count = 0;
        int type = 0;
        int veclen = 0;
        bool null_on = false;
        double nullv = 0;
        double lo = 0, hi = 0;
    } range;
};

struct ModuleInst {
    const TypeDef* type = nullptr;
    uint64_t order = 0;
    OMupdate_func update = nullptr;
    OMupdate_func del = nullptr;
    OMcstruct_func s_update = nullptr;
    OMcstruct_func s_del = nullptr;
    const OMcstruct_desc* desc = nullptr;
    void* cstruct = nullptr;
    OMXupd_func c_update = nullptr;
    int last_seq = 0;
    unsigned pending_mask = 0;
    bool queued = false;
    int runs = 0;                  // runs within the current cascade (loop guard)
};

struct Obj {
    uint32_t name = 0;
    Kind kind = Kind::Group;
    bool has_value = false;
    bool notify = false;
    bool output = false;
    bool nosave = false;
    bool linked = false;           // a link/reference: reads and writes go to the target
    uint64_t parent = 0;           // slot
    int64_t stamp = 0;
    int64_t eff = 0;               // latest stamp of itself, its members and what it links to
    int64_t ival = 0;
    double rval = 0;
    void* pval = nullptr;
    std::string sval;
    std::unique_ptr<ArrayStore> arr;
    std::vector<std::string> strs;
    std::vector<ExprP> str_dims;   // StrArray sizing (empty: grows)
    std::vector<std::pair<uint32_t, uint64_t>> kids;  // (name, slot), V order; elements for GroupArray
    std::unique_ptr<std::unordered_map<uint32_t, uint64_t>> kid_index;
    OMobj_id target = OMnull_obj;  // link/reference target
    Path link_path;                // unresolved link: resolved from this object's parent
    std::shared_ptr<const std::string> link_origin;  // text and line of the statement that made the link
    int link_line = 0;
    std::vector<OMobj_id> refs;    // RefList
    std::vector<uint64_t> linked_by;   // slots of links/references/lists pointing here (may be stale)
    std::vector<uint64_t> size_deps;   // arrays whose dims use this object
    const TypeDef* type = nullptr;     // group / module / element type
    std::vector<StmtP> elem_body;      // GroupArray: body applied to every new element
    std::unique_ptr<ModuleInst> mod;
    uint64_t notify_of = 0;            // module slot for a notifying input
    OMXobj* binding = nullptr;
    OMXfree_func binding_free = nullptr;
    int atts = 0;
    uint64_t created = 0;              // creation order
    uint64_t self = 0;                 // own slot
    uint64_t elem_of = 0;              // element view of a value array (link target "a[i]")
    xp_long elem_index = 0;
    // links whose path runs through other links
    std::vector<uint64_t> path_users;  // path links resolved through this link (re-resolved when it moves)
    uint64_t link_epoch = 0;           // link epoch in which the cached target was resolved
    bool via_link = false;             // the path ran through a link: the target holds for its epoch only
    bool resolving = false;            // resolution of this link's path in progress (cycle check)
};

struct Slot {
    std::unique_ptr<Obj> obj;
    uint64_t gen = 1;
};

// Kit arrays handed out and allocated.
struct HandRec {
    OMobj_id obj = OMnull_obj;     // Direct: the array that handed the block out
    int mode = 0;
    xp_long count = 0;
    uint64_t hash = 0;
};
struct HandEntry {
    enum Src : uint8_t { Direct, Copy, Alloc } src = Direct;
    OMobj_id obj = OMnull_obj;     // array object (Direct, Copy)
    int type = 0;                  // element type of the block
    int store_type = 0;            // Copy: the array's type to convert back to
    xp_long count = 0;
    bool orphaned = false;         // Direct: the array moved on; the block is ours to free
    std::vector<HandRec> recs;
};

// Everything the object manager holds.
struct State {
    std::vector<Slot> slots;
    std::vector<uint64_t> free_slots;
    uint64_t root = 0;
    int64_t seq = 0;
    uint64_t created = 0;
    uint64_t module_order = 0;
    std::map<std::string, std::unique_ptr<TypeDef>> types;
    std::vector<std::unique_ptr<TypeDef>> anon_types;
    std::map<uint64_t, uint64_t> pending;     // module order -> slot
    uint64_t round_pos = 0;
    bool running = false;
    std::vector<uint64_t> running_stack;      // module slots whose update/delete/callback runs
    struct Ctx {
        uint64_t module;
        int mask;
    };
    std::vector<Ctx> ctx;
    std::unordered_map<void*, HandEntry> hand;
    // Blocks that several arrays hold at once (kz::kit::share_array), with the number of arrays holding each; a
    // block that is not listed has one holder. A holder writes only after taking a copy of its own.
    std::unordered_map<void*, int> shared_blocks;
    std::unordered_map<void*, uint64_t> cstructs;  // struct -> module slot
    int guard_trips = 0;
    std::vector<uint64_t> resize_queue;
    int resize_holds = 0;                     // live kz::kit::ResizeHold guards
    std::vector<uint64_t> unresolved;         // links to retry after a load, parse or destroy
    // link resolution
    uint64_t link_epoch = 1;                  // moves on every re-point or destroy of a link
    int link_depth = 0;                       // nested link resolutions of the chain being resolved
    std::vector<uint64_t>* via = nullptr;     // links passed by the path being resolved
    std::vector<uint64_t> relink_queue;       // path links to resolve again
    bool relinking = false;
    std::vector<struct ExecCtx*> exec_stack;  // V texts being run, innermost last
};

State& S();
Obj* get(OMobj_id id);
Obj* at(uint64_t slot);
OMobj_id id_of(uint64_t slot);
uint64_t slot_of(const Obj* o);
Obj* child(Obj* parent, uint32_t name);
Obj* deref(Obj* o);                     // follows links; nullptr when unresolved
bool elem_load(Obj* p);                 // element view: value from its array
void elem_store(Obj* p);                // element view: value into its array (a change of the array)
Obj* resolve_path(Obj* base, const Path& path, bool scope_search);
uint32_t intern(const std::string& s);
const std::string& name_str(uint32_t n);

Obj* create(Obj* parent, uint32_t name, Kind kind);
void destroy(Obj* o);                   // runs delete functions and __free, frees the subtree
void touch(Obj* o, unsigned mask = OM_EVENT_VAL);
void stamp_quiet(Obj* o);               // stamps without queueing (instantiation)
void queue_module(Obj* m, unsigned mask);
void set_link(Obj* o, OMobj_id target);
// Stores a number into an int, long or real object with the kit's range checks (an int takes what fits in 32
// bits; a real going into an integer is cut toward zero). No stamp. False when it does not fit or the object
// holds no number.
bool store_number(Obj* o, double rv, int64_t iv, bool is_real);
// A string out to a caller: into the buffer (at most maxlen - 1 characters and the terminator) or, when *buf is
// NULL, into a new malloc'd copy that the caller frees.
int copy_out_str(const std::string& s, char** buf, int maxlen);
void add_linked_by(Obj* target, uint64_t link_slot);

// arrays
int dtype_size(int type);
void convert(const void* src, int st, void* dst, int dt, xp_long n);
// Re-evaluates dims; false when they cannot be evaluated, are too large or cannot be allocated.
bool ensure_size(Obj* o);
// An array object's declared size: Ok, Unknown while a dim cannot be evaluated yet, TooLarge when the product of
// its dims passes 64 bits or the memory cannot hold its elements.
// BeyondText: the memory could hold it, but the V text being read has no room left for it (VTextBudget).
enum class SizeCheck { Ok, Unknown, TooLarge, BeyondText, Negative };
// The size an array's dims now give, as a V text statement that declares it or changes what sizes it is held to:
// Negative when a dim is a number below 0 (an array sized at run time counts it 0).
SizeCheck array_size_check(Obj* o);
bool array_resize(Obj* o, xp_long n);   // values, strings or group elements
// While one lives, the arrays made or grown take their elements from the bytes a V text may make (what a V text
// reads: the program's V definitions, or a statement text given to OMparse_buffer): 32 MB, or
// KZ_V_TEXT_LIMIT_MB megabytes where that is set. Each element counts at its real size, the arrays inside a group
// element at theirs. An array beyond what is left is refused before anything of it is made.
class VTextBudget {
public:
    VTextBudget();
    ~VTextBudget();
    VTextBudget(const VTextBudget&) = delete;
    VTextBudget& operator=(const VTextBudget&) = delete;
};
// The megabytes one V text's arrays may take.
uint64_t v_text_limit_mb();
// How many arrays the V texts read so far had no room for (a count that only grows).
uint64_t v_text_refusals();
// Takes one object that a V text's statement makes outside a group array's elements (those are counted with their
// array) from the bytes the V text being read may make (types holding two of a type holding two ... make a number of
// objects that doubles with each type): Ok, or, when none are left, Refused the first time in the text and Again
// after that (each counted as a refusal).
enum class ObjectTake { Ok, Refused, Again };
ObjectTake v_text_take_object();
// Above 0 while the elements of a group array are made.
extern int v_making_elements;
// zeros: the block holds only zeros and is not handed out (a freshly made array), so a zeroed block of the new
// type takes its place without a conversion pass
bool array_retype(Obj* o, int type, bool zeros = false);
int fetch_array(Obj* o, int req_type, int mode, bool retype_on_write, void** ptr, xp_long* count);
int store_array(Obj* o, int type, void* array, xp_long count, int mode);
// The array lets go of its block (data becomes null): freed, unless another array still holds it or a handout
// still reads it (the last release then frees it).
void drop_block(Obj* o);
// Before the array's values change in place: a block it shares becomes a copy of its own. False when the copy
// cannot be allocated (nothing changed).
bool make_private(Obj* o);
// `to` holds the block of `from` as its values too (type and count of `from`; what `to` held is let go).
void share_block(Obj* to, Obj* from);
uint64_t hash_bytes(const void* p, size_t n);
bool eval_expr(Obj* base, const Expr& e, double& out, uint64_t dep_slot);

// group arrays
Obj* new_element(Obj* array);

// V text
struct ExecCtx {
    bool loader = false;               // type definitions allowed at this level
    bool ok = true;
    std::string origin;
    std::vector<uint64_t> created;     // group/module objects created, in order (bindings, first updates)
    // Registered while it lives, so that a fault found below the statements (a link cycle) fails the text.
    ExecCtx();
    ~ExecCtx();
    ExecCtx(const ExecCtx&) = delete;
    ExecCtx& operator=(const ExecCtx&) = delete;
};
std::vector<StmtP> parse_v(const std::string& text, const std::string& origin, bool loader, bool& ok);
void exec_stmts(Obj* scope, const std::vector<StmtP>& stmts, ExecCtx& ctx);
void instantiate(Obj* o, const TypeDef* t, ExecCtx& ctx);
// A new object of a type: a module instance when the type is (or derives from) a module type.
void instantiate_new(Obj* o, const TypeDef* t, ExecCtx& ctx);
void finish_created(ExecCtx& ctx);     // links, bindings (__inst) and first updates
const TypeDef* find_type(const std::string& name);
// Whether a type name is one of the V text's own (int, real, string, ...), and the kind of object a declaration of
// it makes (with dims: an array), with the value type of its values.
bool is_prim(const std::string& t);
Kind prim_kind(const std::string& t, bool array, int& dtype);
void load_prelude();

// modules
void remove_timers_of(uint64_t module_slot);
uint64_t current_module();
void* named_func(const std::string& name);
void copy_struct_from_om(Obj* m);       // structure module: V values into its C struct

// each part's state back to empty (reset)
void reset_event_loop();
void reset_status();
void reset_paths();
void reset_startup();

}  // namespace kz::kit::detail
using kz::kit::kit_report;
