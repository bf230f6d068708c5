// Object manager of the kit: a tree of named objects (groups, scalar values, typed arrays, group arrays,
// references, module instances), reads and writes by object and by name, change stamps, module dispatch,
// contexts, status ranges, the main loop and the kit path list.
//
// Every call works on the object manager's main-loop thread (the error channel in err.h is the exception).
// Status results: OM_STAT_SUCCESS (1) on success, anything else is a failure (0 failure/unset, -1 error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

typedef int64_t xp_long;

// Identifier of an object: passed by value, comparable. A stale id (its object destroyed) fails every call.
struct OMobj_id {
    uint64_t slot;
    uint64_t gen;
};
typedef OMobj_id _OMobj_id;

inline constexpr OMobj_id OMnull_obj{0, 0};
inline bool operator==(OMobj_id a, OMobj_id b) { return a.slot == b.slot && a.gen == b.gen; }
inline bool operator!=(OMobj_id a, OMobj_id b) { return !(a == b); }

// Handle of an interned V name; equal texts give equal handles (case-sensitive). 0 is "no name".
typedef int OMobj_name;

// ---- status codes ----
#define OM_STAT_SUCCESS 1
#define OM_STAT_FAILURE 0
#define OM_STAT_ERROR (-1)

// ---- lookup flags (a hint only: any flag allows any later access) ----
#define OM_OBJ_RD 1
#define OM_OBJ_RW 0

// ---- array access modes ----
#define OM_GET_ARRAY_RD 0
#define OM_GET_ARRAY_WR 1
#define OM_GET_ARRAY_RW 2
#define OM_GET_ARRAY_COPY 3

// ---- ownership hand-over in array setters ----
#define OM_SET_ARRAY_COPY 0
#define OM_SET_ARRAY_FREE 1

// ---- data type codes (one code space for arrays, field data and kit arrays) ----
#define DTYPE_CHAR 0
#define DTYPE_BYTE 1
#define DTYPE_SHORT 2
#define DTYPE_INT 3
#define DTYPE_FLOAT 4
#define DTYPE_DOUBLE 5
#define DTYPE_LONG 6
#define OM_TYPE_CHAR DTYPE_CHAR
#define OM_TYPE_BYTE DTYPE_BYTE
#define OM_TYPE_SHORT DTYPE_SHORT
#define OM_TYPE_INT DTYPE_INT
#define OM_TYPE_FLOAT DTYPE_FLOAT
#define OM_TYPE_DOUBLE DTYPE_DOUBLE
#define OM_TYPE_LONG DTYPE_LONG

// ---- object attributes ----
#define OM_OBJ_NOSAVE 1

// ---- event mask bits passed to update functions ----
#define OM_EVENT_INST 0x1
#define OM_EVENT_VAL 0x2
#define OM_EVENT_DEINST 0x4

// ---- names and the object tree ----
OMobj_name OMstr_to_name(const char* name);
const char* OMname_to_str(OMobj_name name);
OMobj_id OMfind_subobj(OMobj_id parent, OMobj_name name, int flag);
OMobj_id OMfind_str_subobj(OMobj_id parent, const char* path, int flag);
// The members of a group or module (a link or reference stands for its target), in V order: their number, and the
// one at an index (0 when there is none).
int OMget_num_subobjs(OMobj_id parent, int* n);
int OMget_array_subobj(OMobj_id parent, int index, OMobj_id* sub, int flag);
int OMis_null_obj(OMobj_id obj);
int OMequal_objs(OMobj_id a, OMobj_id b);
int OMvalid_obj(OMobj_id obj);
OMobj_id OMret_obj_parent(OMobj_id obj);
OMobj_name OMret_obj_name(OMobj_id obj);
OMobj_id OMroot_obj();
int OMget_obj_val(OMobj_id ref, OMobj_id* target);
// Links and references: a link whose path runs through another link follows that link when it is re-pointed or
// destroyed (its reads and change notices move to the new target). A link whose path runs through itself is
// reported as a cycle and dropped; link chains are bounded in depth.
int OMget_obj_ref(OMobj_id elem, OMobj_id* target);
int OMset_obj_ref(OMobj_id ref, OMobj_id target, int mode = 0);
int OMadd_obj_ref(OMobj_id list, OMobj_id target, int mode = 0);
int OMdel_obj_ref(OMobj_id list, OMobj_id target);
int OMget_num_refs(OMobj_id list, int* n);
int OMget_array_ref(OMobj_id list, int index, OMobj_id* target);
int OMget_array_val(OMobj_id array, int index, OMobj_id* elem, int flag);
int OMsend_event(OMobj_id obj, int event_mask);
int OMset_obj_atts(OMobj_id obj, int attribute);
int OMget_obj_atts(OMobj_id obj, int* attributes);
void OMprocess_exit(int status);

// ---- scalar values ----
int OMget_int_val(OMobj_id obj, int* val);
int OMset_int_val(OMobj_id obj, int val);
int OMget_real_val(OMobj_id obj, double* val);
int OMset_real_val(OMobj_id obj, double val);
int OMget_long_val(OMobj_id obj, xp_long* val);
int OMset_long_val(OMobj_id obj, xp_long val);
// String getters (also OMget_name_str_val, OMget_str_array_val): *buf NULL = a malloc'd copy of the whole text
// (free it with free()), whatever maxlen; else at most maxlen - 1 characters and the terminator into *buf.
int OMget_str_val(OMobj_id obj, char** buf, int maxlen);
int OMset_str_val(OMobj_id obj, const char* val);
int OMget_ptr_val(OMobj_id obj, void** val);
int OMset_ptr_val(OMobj_id obj, void* val);
int OMget_name_int_val(OMobj_id parent, OMobj_name name, int* val);
int OMset_name_int_val(OMobj_id parent, OMobj_name name, int val);
int OMget_name_real_val(OMobj_id parent, OMobj_name name, double* val);
int OMset_name_real_val(OMobj_id parent, OMobj_name name, double val);
int OMget_name_long_val(OMobj_id parent, OMobj_name name, xp_long* val);
int OMset_name_long_val(OMobj_id parent, OMobj_name name, xp_long val);
int OMget_name_str_val(OMobj_id parent, OMobj_name name, char** buf, int maxlen);
int OMset_name_str_val(OMobj_id parent, OMobj_name name, const char* val);
int OMget_name_ptr_val(OMobj_id parent, OMobj_name name, void** val);
int OMset_name_ptr_val(OMobj_id parent, OMobj_name name, void* val);
int OMget_iarray_val(OMobj_id array, int index, int* val);
int OMset_iarray_val(OMobj_id array, int index, int val);
// Makes a scalar unset again (reads fail until the next set).
int OMunset_val(OMobj_id obj);

// ---- arrays ----
// type: in = wanted type (<= 0 native), out = type handed out. *ptr NULL on entry. count: out = element count.
int OMget_array_sz_n(OMobj_id obj, int* type, void** ptr, xp_long* count, int mode);
int OMget_array_sz(OMobj_id obj, int* type, void** ptr, int* count, int mode);
void* OMret_array_ptr(OMobj_id obj, int mode, int* count = nullptr, int* type = nullptr);
void* OMret_array_ptr_n(OMobj_id obj, int mode, xp_long* count = nullptr, int* type = nullptr);
void* OMret_name_array_ptr_n(OMobj_id parent, OMobj_name name, int mode, xp_long* count = nullptr, int* type = nullptr);
int OMget_array_size_n(OMobj_id obj, xp_long* count);
int OMget_array_size(OMobj_id obj, int* count);
// The size of an array whose dims follow a count member is set through that member; in more than one dimension
// (coords[ncoord][3]) count is the first dimension's. A fixed size succeeds only when it already is count.
int OMset_array_size(OMobj_id obj, xp_long count);
int OMget_array_type(OMobj_id obj, int* type);
// Whole-array set. An array sized by its V dims that does not have count elements takes what fits (the rest
// zero-filled), logs the difference and returns failure.
int OMset_array(OMobj_id obj, int type, void* array, xp_long count, int mode);
int OMset_name_array(OMobj_id parent, OMobj_name name, int type, void* array, xp_long count, int mode);
int OMget_str_array_val(OMobj_id obj, int index, char** buf, int maxlen);
int OMset_str_array_val(OMobj_id obj, int index, const char* val);

// ---- change tracking ----
int OMchanged(OMobj_id obj, int seq);
int OMget_obj_seq(OMobj_id obj, int mode = 3);

// ---- contexts ----
int OMpush_ctx(OMobj_id module, int state_mode, int event_mask, int source);
int OMpop_ctx(OMobj_id module);

// ---- V text at run time (names resolve below holder) ----
int OMparse_buffer(OMobj_id holder, const char* text, int flags);

// ---- named functions ----
int OMadd_named_func(void* func, OMobj_name name);
void* OMfind_named_func(OMobj_name name);

// ---- structure modules ----
// Descriptor returned by a registered "<Struct>_Desc__stub" function: the fields of the C struct that the kit
// keeps in step with the module's V object (by field name). Field flags: input 1, output 2; a field without a
// V member of its name is private and never touched.
#define OM_CSTRUCT_INPUT 1
#define OM_CSTRUCT_OUTPUT 2
struct OMcstruct_field_desc {
    const char* name;
    int type;   // type code of the struct field
    int vtype;  // type code of the V member
    int offset;
    int flags;
};
struct OMcstruct_desc {
    const char* name;
    int size;
    int align;
    int nfields;
    const OMcstruct_field_desc* fields;
};
typedef const OMcstruct_desc* (*OMcstruct_desc_stub)();
int OMcstruct_resolve_ptr(void* cstruct, int flags);
int OMcstruct_update_om(void* cstruct, int field_mask);

// ---- status ranges and the stop request ----
int OMpush_status_range(int from, int to);
int OMpop_status_range();
int OMstatus_check(int percent, const char* message, int* stop);

// ---- start-up and main loop ----
typedef int (*OMinit_func)(void* a1, void* a2);
void PCcreate_argv(int* argc, char** argv, int max_args);
void PCdelete_argv();
int PCget_argc();
char** PCget_argv();
void OMset_init_funcs(OMinit_func cb1, OMinit_func cb2);
void* OMmain_init(int flags, int argc, char** argv);
// Runs queued updates and due timers until OMprocess_exit or quit_main_loop, or until nothing is left that
// could ever run (no timer, no queued update).
void OMmain_loop(void* handle);
int OMset_my_proc_name(OMobj_name name);
int OMset_init_state(int state);

// ---- the kit path list (';'-separated folders; kind 0 installation, kind 2 program folder) ----
const char* OMget_path(int kind);

// ---- substitute-only controls (tests, start-up code) ----
namespace kz::kit {

// Drops every object, type, module queue, timer, context and status range, the graphics records of the views,
// the path overrides (set_path) and the network-file list (add_network_file), and starts from an empty root.
// Registered named functions and installed hooks stay.
void reset();

// One module update run by the kit, as the trace hook sees it after the update returned.
struct UpdateTrace {
    OMobj_id module;      // the module instance (may be stale when the update destroyed it)
    std::string name;     // its V name
    std::string path;     // its path below the root, e.g. "net.reader" ("" when it no longer exists)
    unsigned mask = 0;    // event mask passed (OM_EVENT_INST on the first run)
    int seq = 0;          // sequence number passed
    int result = 0;       // what the update returned (1 success)
};
// Receives every module update the kit runs (function, structure and class modules), in the order they ran.
// Empty = no trace. Kept across reset().
void set_update_trace(std::function<void(const UpdateTrace&)> hook);

// Whether the object (a link or reference: its target) is a group or module of the type or of a type derived
// from it.
bool is_of_type(OMobj_id obj, const std::string& type);

// Path of an object below the root ("a.b.c", group-array elements as "list[2]"); "" for the root or a stale id.
std::string path_of(OMobj_id obj);

// Runs queued module updates (in declaration order, round by round) until none is pending. Returns the number of
// updates run. Never call it from inside an update.
int run_updates();

// The sequence counter's current value.
int current_seq();

// Hook that replaces the process exit of OMprocess_exit (tests record the call). Empty = really exit.
void set_exit_hook(std::function<void(int)> hook);

// Status display: receives every mapped percentage (0-100 of the base range) and the current text.
void set_status_sink(std::function<void(int percent, const std::string& text)> sink);
int status_percent();
std::string status_text();
// Raises (or clears) the stop request that OMstatus_check hands out.
void request_stop(bool on = true);
int status_depth();

// Text dump of an object tree (names, kinds, values) for diagnostics.
std::string dump(OMobj_id obj);

// Kit path lists; by default kind 0 comes from "XP_PATH" and kind 2 from "XP_PROGRAM_PATH", both falling back to
// the executable's folder (kind 0 of a program in an installation's program folder: the installation's root two
// folders above, which holds its avsenv; kind 2 of a program in the build tree's top folder: the build's tools/).
void set_path(int kind, const std::string& list);

// Number of module update runs stopped by the loop guard since reset (runaway cycles).
int loop_guard_trips();

}  // namespace kz::kit
