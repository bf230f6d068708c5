// Field library over the object manager's objects.
#include "fld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "arr.h"
#include "cell_types.h"
#include "fld_names.h"
#include "fld_range.h"
#include "om_internal.h"

using namespace kz::kit::detail;

namespace {

// ---- cell types ----

namespace fldn = kz::kit::fldn;
using kz::kit::CellTypeInfo;
using kz::kit::cell_type_info;

// ---- member access ----

Obj* fobj(OMobj_id id) {
    // A handle that leads to anything but a group or a module becomes null here. The member
    // helpers below accept null and report failure, which is why the FLD functions pass the result
    // on without testing it first.
    Obj* o = deref(get(id));
    return o && (o->kind == Kind::Group || o->kind == Kind::Module) ? o : nullptr;
}

// A null owner gives a null member, so lookups can be nested (coordinates, then values) and tested
// once at the end.
Obj* mem(Obj* o, const char* name) { return o ? deref(child(o, intern(name))) : nullptr; }

bool get_num(Obj* o, const char* name, int64_t& v) {
    Obj* m = mem(o, name);
    // A member that exists but has no value reads as absent, so num_or falls back to its default
    // for it.
    if (!m || !m->has_value) return false;
    if (m->kind == Kind::Int || m->kind == Kind::Long) {
        v = m->ival;
        return true;
    }
    // A real is cut toward zero, 2.9 giving 2. Infinities and NaN are refused, because converting
    // them to an integer is undefined.
    if (m->kind == Kind::Real && std::isfinite(m->rval)) {
        v = static_cast<int64_t>(m->rval);
        return true;
    }
    return false;
}

int64_t num_or(Obj* o, const char* name, int64_t dflt) {
    int64_t v;
    return get_num(o, name, v) ? v : dflt;
}

bool set_num(Obj* o, const char* name, int64_t v) {
    Obj* m = mem(o, name);
    // A refused store returns before touch, so a failed set does not mark the member as changed.
    if (!store_number(m, 0, v, false)) return false;
    touch(m);
    return true;
}

bool set_real(Obj* o, const char* name, double v) {
    Obj* m = mem(o, name);
    // Accepts real members alone: an integer member is refused rather than given a rounded value.
    // real_or is wider and reads integers as well.
    if (!m || m->kind != Kind::Real) return false;
    m->rval = v;
    m->has_value = true;
    touch(m);
    return true;
}

double real_or(Obj* o, const char* name, double dflt) {
    Obj* m = mem(o, name);
    if (!m || !m->has_value) return dflt;
    if (m->kind == Kind::Real) return m->rval;
    if (m->kind == Kind::Int || m->kind == Kind::Long) return static_cast<double>(m->ival);
    return dflt;
}

bool set_str(Obj* o, const char* name, const char* v) {
    Obj* m = mem(o, name);
    // A null text is refused here. Callers that want null to clear the member pass "" in its
    // place.
    if (!m || m->kind != Kind::Str || !v) return false;
    m->sval = v;
    m->has_value = true;
    touch(m);
    return true;
}

int get_str(Obj* o, const char* name, char* buf, int size) {
    Obj* m = mem(o, name);
    // Without a stored text the result is 0 and the buffer is left as it was, so callers must not
    // read it after a 0.
    if (!m || m->kind != Kind::Str || !m->has_value || !buf) return 0;
    return copy_out_str(m->sval, &buf, size);
}

Obj* arr(Obj* o, const char* name) {
    Obj* a = mem(o, name);
    // Callers use the array store of the result without looking at the kind again, so anything
    // that is not a value array has to become null here.
    return a && a->kind == Kind::Array ? a : nullptr;
}

// Reads a whole value array converted to double.
bool read_doubles(Obj* a, std::vector<double>& out) {
    // The sizing of an array may still be pending when it is read; ensure_size settles it before
    // count and data are used.
    if (!a || !ensure_size(a)) return false;
    out.resize(static_cast<size_t>(a->arr->count));
    convert(a->arr->data, a->arr->type, out.data(), DTYPE_DOUBLE, a->arr->count);
    return true;
}

// Reads a whole value array as one element type (a plain copy when it already has that type).
template <class T>
bool read_typed(Obj* a, int type, std::vector<T>& out) {
    if (!a || !ensure_size(a)) return false;
    // Reserved first, so that the huge-page advice is in place before resize writes its zeros,
    // which is the first touch of the block.
    kz::kit::reserve_large(out, static_cast<size_t>(a->arr->count));
    out.resize(static_cast<size_t>(a->arr->count));
    convert(a->arr->data, a->arr->type, out.data(), type, a->arr->count);
    return true;
}

// A whole value array as one element type for mesh information: the array itself, held for reading, when it
// already has that type (or is 32-bit where 64-bit integers are asked for); else a converted copy.
template <class T>
bool read_held(Obj* a, int type, FLDmesh_values<T>& out) {
    if (!a || !ensure_size(a)) return false;
    // True where the caller wants 64-bit integers. Together with a stored 32-bit type it lets a
    // list be held as it is: ten million entries stay in their 40 MB instead of being widened into
    // a copy of 80 MB.
    constexpr bool wide_ints = std::is_integral_v<T> && sizeof(T) == 8;
    const bool narrow = wide_ints && a->arr->type == DTYPE_INT && dtype_size(DTYPE_INT) == 4;
    // An empty array takes the copying path below, which yields an empty vector without leaving a
    // fetch outstanding.
    if ((a->arr->type == type || narrow) && a->arr->count > 0) {
        void* p = nullptr;
        xp_long n = 0;
        if (fetch_array(a, a->arr->type, OM_GET_ARRAY_RD, false, &p, &n) == 1 && p) {
            // hold_narrow is called just for 64-bit integer elements, so the call is compiled for
            // those instances alone.
            if constexpr (wide_ints) {
                if (narrow) {
                    out.hold_narrow(static_cast<int32_t*>(p), static_cast<size_t>(n));
                    return true;
                }
            }
            // The fetch stays outstanding for as long as the values are held; ARRfree, reached
            // through release_held, is what ends it.
            out.hold(static_cast<T*>(p), static_cast<size_t>(n));
            return true;
        }
    }
    // Also reached when the fetch for reading fails, so a caller still gets the values as long as
    // they can be copied.
    std::vector<T> v;
    if (!read_typed(a, type, v)) return false;
    out = std::move(v);
    return true;
}

// Stores values into an array, keeping the array's element type (connectivity stays 64-bit).
int store_keep_type(Obj* a, void* src, int src_type, xp_long count, int mode) {
    if (!a) {
        // With OM_SET_ARRAY_FREE the caller has given the block away, so it must be freed on
        // failure too. adopt_array takes it off the registry first, as free() alone would leave a
        // stale entry there.
        if (mode == OM_SET_ARRAY_FREE && src) std::free(kz::kit::adopt_array(src));
        return 0;
    }
    // With equal types the store gets the caller's block and mode unchanged. A count of 0 goes the
    // same way: malloc(0) may return null, which would look like a failed allocation below.
    if (src_type == a->arr->type || count == 0) return store_array(a, src_type, src, count, mode);
    int es = dtype_size(a->arr->type);
    void* buf = std::malloc(static_cast<size_t>(count) * es);
    if (!buf) {
        if (mode == OM_SET_ARRAY_FREE && src) std::free(kz::kit::adopt_array(src));
        return 0;
    }
    // The values are converted into a block of the array's own type. For example, 32-bit ids
    // stored into a 64-bit connectivity list arrive as 64-bit ids, and the list's type does not
    // change.
    convert(src, src_type, buf, a->arr->type, count);
    if (mode == OM_SET_ARRAY_FREE && src) std::free(kz::kit::adopt_array(src));
    // The converted block was made here, so it is handed over with OM_SET_ARRAY_FREE whatever mode
    // the caller gave; that mode concerned the source alone, which has been dealt with above.
    return store_array(a, a->arr->type, buf, count, OM_SET_ARRAY_FREE);
}

// Reads "a number of points or of floats": a count equal to the expected number of points means points.
xp_long float_count(xp_long count, xp_long points, int nspace) {
    // With 100 points in 3-space a count of 100 becomes 300 floats and a count of 300 stays 300.
    // With nspace 1 both readings agree, so nothing is changed.
    return (nspace > 1 && count == points && points > 0) ? count * nspace : count;
}

// ---- data components (node data on fields, cell data on cell sets) ----

struct Side {
    const char* array;
    const char* count;
    const char* deftype;
    const char* nvals;
};
// These two tables let one set of component functions serve both kinds of data: the holder is a
// field with kNode and a cell set with kCell. deftype names the member that gives the element type
// of new components.
const Side kNode = {fldn::node_data, fldn::nnode_data, fldn::node_data_type, fldn::nnodes};
const Side kCell = {fldn::cell_data, fldn::ncell_data, fldn::cell_data_type, fldn::ncells};

Obj* comp_obj(Obj* holder, const Side& s, int comp) {
    Obj* ga = mem(holder, s.array);
    // The group array is sized before an element is looked up, so that components which the count
    // calls for are there to be found.
    if (!ga || ga->kind != Kind::GroupArray || !ensure_size(ga)) return nullptr;
    // Components count from 0. An index outside the array gives null, which clear_all_pins relies
    // on to end its loop.
    if (comp < 0 || static_cast<size_t>(comp) >= ga->kids.size()) return nullptr;
    return at(ga->kids[static_cast<size_t>(comp)].second);
}

void clear_pins(Obj* c) {
    if (!c) return;
    // Reads before it writes: a flag that is already 0 is not stored again, so a component without
    // pinned ranges is not marked as changed for nothing.
    if (num_or(c, fldn::minmax_set, 0)) set_num(c, fldn::minmax_set, 0);
    if (num_or(c, fldn::minmax_vec_set, 0)) set_num(c, fldn::minmax_vec_set, 0);
}

void clear_all_pins(Obj* holder, const Side& s) {
    // Runs until comp_obj finds no further component, so it needs no count and covers the
    // components as they stand after sizing.
    for (int i = 0;; ++i) {
        Obj* c = comp_obj(holder, s, i);
        if (!c) break;
        clear_pins(c);
    }
}

int get_ncomp(Obj* holder, const Side& s, int* n) {
    int64_t v;
    if (!holder || !n || !get_num(holder, s.count, v)) return 0;
    *n = static_cast<int>(v);
    return 1;
}

int set_ncomp(Obj* holder, const Side& s, int n) {
    if (!holder || n < 0) return 0;
    // Read before the new count is stored, since the old value decides which components are new
    // and get the default type.
    int64_t old = num_or(holder, s.count, 0);
    // components made by this call (setting the count may make them) hold their type's fresh zeros: retyped
    // without a pass over them
    const Obj* before = mem(holder, s.array);
    // With two components present and n = 5 this is 2, so components 2, 3 and 4 are retyped as
    // fresh. Without a group array beforehand it is n, and no component is taken for fresh.
    const int made_from = before && before->kind == Kind::GroupArray ? static_cast<int>(before->kids.size()) : n;
    if (!set_num(holder, s.count, n)) return 0;
    Obj* ga = mem(holder, s.array);
    if (ga) ensure_size(ga);
    int type = static_cast<int>(num_or(holder, s.deftype, DTYPE_FLOAT));
    // Components below the old count keep their type and values; when the count shrinks or stays
    // the same the loop does not run at all.
    for (int i = static_cast<int>(old); i < n; ++i)
        if (Obj* c = comp_obj(holder, s, i))
            if (Obj* v = arr(c, fldn::values)) array_retype(v, type, i >= made_from);
    return 1;
}

int set_comp(Obj* holder, const Side& s, int comp, int veclen, const char* label, const char* units) {
    Obj* c = comp_obj(holder, s, comp);
    if (!c || veclen < 1) return 0;
    bool ok = set_num(c, fldn::veclen, veclen);
    // The store stands to the left of && so that it is tried even when an earlier one failed; the
    // result still reports the failure.
    ok = set_str(c, fldn::labels, label ? label : "") && ok;
    ok = set_str(c, fldn::units, units ? units : "") && ok;
    // A component defined anew starts without a null value and without pinned ranges, as those
    // described the data it held before.
    set_num(c, fldn::null_flag, 0);
    clear_pins(c);
    return ok ? 1 : 0;
}

int comp_veclen(Obj* c) { return static_cast<int>(num_or(c, fldn::veclen, 1)); }

int get_comp_int(Obj* holder, const Side& s, int comp, const char* name, int* v) {
    Obj* c = comp_obj(holder, s, comp);
    int64_t x;
    if (!c || !v || !get_num(c, name, x)) return 0;
    *v = static_cast<int>(x);
    return 1;
}

int set_veclen(Obj* holder, const Side& s, int comp, int veclen) {
    Obj* c = comp_obj(holder, s, comp);
    if (!c || veclen < 1) return 0;
    // A pinned range was given for the old vector length. For vectors the range is that of their
    // lengths, so 3 values a node and 1 value a node give different results from the same numbers.
    clear_pins(c);
    return set_num(c, fldn::veclen, veclen) ? 1 : 0;
}

int get_type(Obj* holder, const Side& s, int comp, int* type) {
    Obj* c = comp_obj(holder, s, comp);
    Obj* v = arr(c, fldn::values);
    if (!v || !type) return 0;
    *type = v->arr->type;
    return 1;
}

int set_type(Obj* holder, const Side& s, int comp, int type) {
    Obj* c = comp_obj(holder, s, comp);
    Obj* v = arr(c, fldn::values);
    if (!v || !dtype_size(type)) return 0;
    // a range given for the component stays: it describes the data, whatever type holds them
    if (!array_retype(v, type)) return 0;
    touch(v);
    return 1;
}

int get_data(Obj* holder, const Side& s, int comp, int* type, char** data, xp_long* size, int mode) {
    // Both outputs are cleared before anything can fail, so after a 0 the caller sees a null
    // pointer and a size of 0 rather than old values.
    if (data) *data = nullptr;
    if (size) *size = 0;
    Obj* v = arr(comp_obj(holder, s, comp), fldn::values);
    if (!v || !data) return 0;
    int req = type ? *type : 0;
    void* p = nullptr;
    xp_long n = 0;
    if (fetch_array(v, req, mode, true, &p, &n) != 1) return 0;
    *data = static_cast<char*>(p);
    if (size) *size = n;
    // The type goes both ways: a positive code on entry asks for that type and stays, while 0 asks
    // for the array's own type and returns with its code.
    if (type) *type = req > 0 ? req : v->arr->type;
    return 1;
}

int set_data(Obj* holder, const Side& s, int comp, char* values, int type, xp_long size, int mode) {
    Obj* v = arr(comp_obj(holder, s, comp), fldn::values);
    if (!v) {
        // On this failure the block has been given away already, so it is freed here as
        // store_keep_type does.
        if (mode == OM_SET_ARRAY_FREE && values) std::free(kz::kit::adopt_array(values));
        return 0;
    }
    // Passes the values on in the caller's type. Unlike store_keep_type it does not convert them
    // to the type the component has now.
    return store_array(v, type, values, size, mode);
}

// Whether a writer holds the array's own block: its values may still change without a new stamp.
bool being_written(Obj* v) {
    // Cheap way out for the common case: with no fetch outstanding there is no need to search the
    // table of handed-out blocks.
    if (v->arr->outstanding == 0) return false;
    // The table is keyed by block address, so fetches of this very block are the ones that count;
    // one block can have several records, and a single write or read-write among them is enough.
    auto it = S().hand.find(v->arr->data);
    if (it == S().hand.end()) return false;
    for (const HandRec& r : it->second.recs)
        if (r.mode == OM_GET_ARRAY_WR || r.mode == OM_GET_ARRAY_RW) return true;
    return false;
}

bool array_range(Obj* v, int veclen, bool null_on, double nullv, double& lo, double& hi);

// Range of a component (null values left out): pinned, or found from the values (the range of the vector lengths
// for a vector component) and kept with them until they change.
bool comp_range(Obj* c, double& lo, double& hi) {
    if (!c) return false;
    // A pinned range is returned as stored, without a look at the values, even when these have
    // changed since it was set.
    if (num_or(c, fldn::minmax_set, 0)) {
        lo = real_or(c, fldn::min, 0);
        hi = real_or(c, fldn::max, 0);
        return true;
    }
    Obj* v = arr(c, fldn::values);
    const bool null_on = num_or(c, fldn::null_flag, 0) != 0;
    // A vector length below 1 is read as 1. The null value is passed as 0.0 when it is not in use,
    // so that a leftover number in the member plays no part.
    return array_range(v, std::max(1, comp_veclen(c)), null_on, null_on ? real_or(c, fldn::null_value, 0) : 0.0, lo, hi);
}

// Whether the array's kept range is that of its values as they are, read as vectors of veclen.
bool range_kept(Obj* v, int veclen, bool null_on, double nullv) {
    const ArrayStore& a = *v->arr;
    const ArrayStore::RangeMemo& m = a.range;
    // The stamp alone would not do: block, count and type show whether it is still the same data,
    // and veclen and null settings whether the range was asked for in the same way. The null value
    // is compared just when it is in use.
    return !being_written(v) && m.stamp == v->stamp && m.data == a.data && m.count == a.count && m.type == a.type &&
           m.veclen == veclen && m.null_on == null_on && (!null_on || m.nullv == nullv);
}

// Range of a value array read as vectors of veclen (see comp_range), kept with the array until it changes.
bool array_range(Obj* v, int veclen, bool null_on, double nullv, double& lo, double& hi) {
    if (!v || !ensure_size(v)) return false;
    const ArrayStore& a = *v->arr;
    ArrayStore::RangeMemo& m = v->arr->range;
    const bool writing = being_written(v);
    // A hit costs no pass over the values, which matters for volume-sized arrays that are asked
    // for their range again and again.
    if (range_kept(v, veclen, null_on, nullv)) {
        lo = m.lo;
        hi = m.hi;
        return true;
    }
    if (!data_range(a.type, a.data, a.count, veclen, null_on, nullv, lo, hi)) return false;
    // A range found while a writer holds the block is returned but not kept; the writer's next
    // change would not show in the stamp and the old range would pass for current.
    if (!writing) m = {v->stamp, a.data, a.count, a.type, veclen, null_on, nullv, lo, hi};
    return true;
}

int comp_type(Obj* c) {
    Obj* v = arr(c, fldn::values);
    // Without a value array the answer is float, so the type is one that convert can be given.
    return v ? v->arr->type : DTYPE_FLOAT;
}

int get_minmax(Obj* holder, const Side& s, int comp, char* min, char* max) {
    Obj* c = comp_obj(holder, s, comp);
    double lo, hi;
    if (!c || !comp_range(c, lo, hi)) return 0;
    int t = comp_type(c);
    // The results are written in the component's own type, so the caller's buffers must have room
    // for one element of it: eight bytes each for doubles, one each for bytes. Either pointer may
    // be null.
    if (min) convert(&lo, DTYPE_DOUBLE, min, t, 1);
    if (max) convert(&hi, DTYPE_DOUBLE, max, t, 1);
    return 1;
}

int set_minmax(Obj* holder, const Side& s, int comp, char* min, char* max, int type) {
    Obj* c = comp_obj(holder, s, comp);
    if (!c || !min || !max || !dtype_size(type)) return 0;
    double lo, hi;
    convert(min, type, &lo, DTYPE_DOUBLE, 1);
    convert(max, type, &hi, DTYPE_DOUBLE, 1);
    // The flag is stored last and only after both limits went in, so a failed store does not pin a
    // half-written range.
    bool ok = set_real(c, fldn::min, lo) && set_real(c, fldn::max, hi) && set_num(c, fldn::minmax_set, 1);
    return ok ? 1 : 0;
}

// Fills min_vec / max_vec from the values unless pinned.
bool fill_minmax_vec(Obj* c) {
    Obj* mn = arr(c, fldn::min_vec);
    Obj* mx = arr(c, fldn::max_vec);
    if (!mn || !mx || !ensure_size(mn) || !ensure_size(mx)) return false;
    // Vectors that are pinned already hold what a caller put there, so they are reported as filled
    // and left alone.
    if (num_or(c, fldn::minmax_vec_set, 0)) return true;
    int vl = comp_veclen(c);
    // With a pinned component range this shortcut is not taken: comp_range would return the pin,
    // while the vectors are meant to come from the values themselves.
    if (vl == 1 && !num_or(c, fldn::minmax_set, 0)) {
        // a scalar's range is its component range, found from the values without a copy of them
        double a = 0, b = 0;
        if (!comp_range(c, a, b)) return false;
        const float lo1 = static_cast<float>(a), hi1 = static_cast<float>(b);
        // The vectors may share their block with another array. They are written directly below
        // and not through a store, so each must first have a block of its own.
        if (!make_private(mn) || !make_private(mx)) return false;
        convert(&lo1, DTYPE_FLOAT, mn->arr->data, mn->arr->type, std::min<xp_long>(1, mn->arr->count));
        convert(&hi1, DTYPE_FLOAT, mx->arr->data, mx->arr->type, std::min<xp_long>(1, mx->arr->count));
        return true;
    }
    Obj* v = arr(c, fldn::values);
    if (!v || !ensure_size(v)) return false;
    // One slot per vector place: for veclen 3 these are the ranges of x, of y and of z, not the
    // range of the vector's length that comp_range gives.
    std::vector<float> lo(static_cast<size_t>(vl), 0.0f), hi(static_cast<size_t>(vl), 0.0f);
    const bool null_on = num_or(c, fldn::null_flag, 0) != 0;
    if (!data_place_ranges(v->arr->type, v->arr->data, v->arr->count, vl, null_on,
                           null_on ? real_or(c, fldn::null_value, 0) : 0.0, lo.data(), hi.data()))
        return false;
    if (!make_private(mn) || !make_private(mx)) return false;
    // Copies no more places than the target has, so a vector sized differently from veclen is not
    // overrun.
    convert(lo.data(), DTYPE_FLOAT, mn->arr->data, mn->arr->type, std::min<xp_long>(vl, mn->arr->count));
    convert(hi.data(), DTYPE_FLOAT, mx->arr->data, mx->arr->type, std::min<xp_long>(vl, mx->arr->count));
    return true;
}

int get_minmax_vec(Obj* holder, const Side& s, int comp, float** min_vec, float** max_vec, int mode) {
    if (min_vec) *min_vec = nullptr;
    if (max_vec) *max_vec = nullptr;
    Obj* c = comp_obj(holder, s, comp);
    // a writer sets the vectors itself: the values' range is not worked out first only to be overwritten
    if (!c || !min_vec || !max_vec || (mode != OM_GET_ARRAY_WR && !fill_minmax_vec(c))) return 0;
    void* a = nullptr;
    void* b = nullptr;
    xp_long n;
    if (fetch_array(arr(c, fldn::min_vec), DTYPE_FLOAT, mode, false, &a, &n) != 1) return 0;
    if (fetch_array(arr(c, fldn::max_vec), DTYPE_FLOAT, mode, false, &b, &n) != 1) {
        // The first fetch has succeeded and would stay outstanding, so it is released before the
        // failure is reported.
        ARRfree(a);
        return 0;
    }
    // Any mode other than OM_GET_ARRAY_RD pins the vectors here, so that later calls keep what the
    // caller puts in them instead of filling them from the values again.
    if (mode != OM_GET_ARRAY_RD) set_num(c, fldn::minmax_vec_set, 1);
    *min_vec = static_cast<float*>(a);
    *max_vec = static_cast<float*>(b);
    return 1;
}

int copy_minmax(Obj* in, Obj* out, const Side& s, int cin, int cout) {
    Obj* a = comp_obj(in, s, cin);
    Obj* b = comp_obj(out, s, cout);
    double lo, hi;
    if (!a || !b || !comp_range(a, lo, hi)) return 0;
    // The copy is pinned on the output even where the input's range was worked out from its
    // values; it stays until something clears the pin, whatever values the output receives.
    bool ok = set_real(b, fldn::min, lo) && set_real(b, fldn::max, hi) && set_num(b, fldn::minmax_set, 1);
    return ok ? 1 : 0;
}

int copy_minmax_vec(Obj* in, Obj* out, const Side& s, int cin, int cout) {
    Obj* a = comp_obj(in, s, cin);
    Obj* b = comp_obj(out, s, cout);
    // Brings the input's vectors up to date first; they are computed on demand and may hold old
    // numbers until then.
    if (!a || !b || !fill_minmax_vec(a)) return 0;
    for (const char* nm : {fldn::min_vec, fldn::max_vec}) {
        Obj* src = arr(a, nm);
        Obj* dst = arr(b, nm);
        if (!src || !dst || !ensure_size(dst) || !make_private(dst)) return 0;
        std::vector<double> v;
        read_doubles(src, v);
        // The output keeps its own size: three input places into two keep the first two, and two
        // into three leave the last at 0.
        std::vector<double> w(static_cast<size_t>(dst->arr->count), 0.0);
        std::copy_n(v.begin(), std::min(v.size(), w.size()), w.begin());
        convert(w.data(), DTYPE_DOUBLE, dst->arr->data, dst->arr->type, dst->arr->count);
        touch(dst);
    }
    return set_num(b, fldn::minmax_vec_set, 1) ? 1 : 0;
}

int get_null(Obj* holder, const Side& s, int comp, int* flag, char* value) {
    Obj* c = comp_obj(holder, s, comp);
    if (!c || !flag) return 0;
    *flag = static_cast<int>(num_or(c, fldn::null_flag, 0));
    if (value) {
        double v = real_or(c, fldn::null_value, 0);
        // Written in the component's own type, like the limits in get_minmax, so the buffer must
        // hold one element of that type.
        convert(&v, DTYPE_DOUBLE, value, comp_type(c), 1);
    }
    return 1;
}

int set_null_flag(Obj* holder, const Side& s, int comp, int flag) {
    Obj* c = comp_obj(holder, s, comp);
    return c && set_num(c, fldn::null_flag, flag) ? 1 : 0;
}

int set_null_data(Obj* holder, const Side& s, int comp, char* value, int type) {
    Obj* c = comp_obj(holder, s, comp);
    if (!c || !value || !dtype_size(type)) return 0;
    double v;
    convert(value, type, &v, DTYPE_DOUBLE, 1);
    // a null value is given to be used: the component now has null values
    return set_real(c, fldn::null_value, v) && set_num(c, fldn::null_flag, 1) ? 1 : 0;
}

int out_int(int64_t v, int* out) {
    // A count beyond the range of int is reported as failure and the output is left alone, instead
    // of being cut to a wrong number: 3,000,000,000 cells fail here and are read through the
    // xp_long variant.
    if (!out || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    *out = static_cast<int>(v);
    return 1;
}

// Hands out a kit array (registered copy) holding `n` values of `type` converted from doubles.
void* hand_copy(const void* src, int st, int type, xp_long n) {
    // The block is registered as a kit array, so the receiver releases it with ARRfree; changes
    // made to it do not reach the source.
    void* p = ARRalloc_f(nullptr, type, n, 0, __FILE__, __LINE__);
    if (p && n) convert(src, st, p, type, n);
    return p;
}

// Type 1 is a uniform grid whose points are two opposite corners, type 2 a rectilinear grid whose
// points list the positions along the axes. For both the node coordinates are worked out from the
// points; the other types read the coordinates array.
int grid_type(Obj* f) { return static_cast<int>(num_or(f, fldn::grid_type, 0)); }

Obj* coords(Obj* f) { return arr(mem(f, fldn::coordinates), fldn::values); }

std::vector<xp_long> grid_dims(Obj* f) {
    std::vector<double> d;
    std::vector<xp_long> out;
    // Reading through double serves any element type the dims are stored in. A missing dims array
    // gives an empty list, which callers test for.
    if (read_doubles(arr(f, fldn::dims), d))
        for (double x : d) out.push_back(static_cast<xp_long>(x));
    return out;
}

// Node positions along each axis of a uniform or rectilinear grid (coordinate a of axis a; axes beyond nspace
// stay empty), and the grid's dims.
bool grid_axes(Obj* f, std::vector<xp_long>& dims, std::vector<float> (&axis)[3]) {
    const int gt = grid_type(f);
    const int nspace = static_cast<int>(num_or(f, fldn::nspace, 3));
    dims = grid_dims(f);
    std::vector<double> pts;
    // At most three dims are accepted because the caller's axis array has three places.
    if (!read_doubles(arr(f, fldn::points), pts) || dims.empty() || dims.size() > 3 || nspace < 1) return false;
    xp_long off = 0;
    for (int a = 0; a < static_cast<int>(dims.size()); ++a) {
        axis[a].clear();
        // A negative dimension counts as no nodes, so that it can neither size a vector nor move
        // the offset backwards.
        const xp_long n = std::max<xp_long>(dims[a], 0);
        if (a < nspace) {
            axis[a].assign(static_cast<size_t>(n), 0.0f);
            for (xp_long idx = 0; idx < n; ++idx) {
                double x = 0;
                if (gt == 1) {
                    // The points hold the low corner and then the high corner, nspace values each.
                    // With nspace 3, points 0 0 0 10 20 30 and five nodes along axis 1, lo is
                    // pts[1] = 0 and hi is pts[4] = 20, so node 2 lies at 0 + 20 * 2 / 4 = 10. A
                    // single node takes lo, which avoids a division by zero.
                    if (pts.size() >= static_cast<size_t>(2 * nspace)) {
                        const double lo = pts[a], hi = pts[static_cast<size_t>(nspace + a)];
                        x = n > 1 ? lo + (hi - lo) * static_cast<double>(idx) / static_cast<double>(n - 1) : lo;
                    }
                } else {
                    // The positions follow one another axis by axis, as tuples of nspace values of
                    // which axis a uses place a. For dims 4 and 3 in 2-space, axis 1 starts at
                    // tuple 4, and its last node reads (4 + 2) * 2 + 1 = 13, the last of 14
                    // values.
                    const size_t k = static_cast<size_t>((off + idx) * nspace + a);
                    // Positions missing from a short points array stay 0.
                    if (k < pts.size()) x = pts[k];
                }
                axis[a][static_cast<size_t>(idx)] = static_cast<float>(x);
            }
        }
        // Moves past this axis' tuples even when the axis lies beyond nspace and was not read,
        // since the next axis starts after them.
        off += n;
    }
    return true;
}

// Explicit coordinates of a uniform or rectilinear grid, nspace floats per node, x fastest.
bool grid_coords(Obj* f, std::vector<float>& out) {
    std::vector<xp_long> dims;
    std::vector<float> axis[3];
    if (!grid_axes(f, dims, axis)) return false;
    kz::kit::fld_axes_coord(static_cast<int>(dims.size()), dims.data(), axis,
                            static_cast<int>(num_or(f, fldn::nspace, 3)), out);
    return true;
}

}  // namespace

bool kz::kit::fld_node_range_known(OMobj_id field, int comp) {
    Obj* c = comp_obj(fobj(field), kNode, comp);
    if (!c) return false;
    // A pinned range is known without any values at all, so this comes before the array is looked
    // at.
    if (num_or(c, fldn::minmax_set, 0)) return true;
    Obj* v = arr(c, fldn::values);
    if (!v || !ensure_size(v)) return false;
    const bool null_on = num_or(c, fldn::null_flag, 0) != 0;
    // Looks at the kept range without computing one, with the same arguments comp_range would use;
    // the answer therefore tells whether asking for the range will cost a pass over the values.
    return range_kept(v, std::max(1, comp_veclen(c)), null_on, null_on ? real_or(c, fldn::null_value, 0) : 0.0);
}

bool kz::kit::fld_note_node_range(OMobj_id field, int comp, double lo, double hi) {
    Obj* c = comp_obj(fobj(field), kNode, comp);
    // The range is noted for a scalar without null value and without pin. In the other cases the
    // kept entry would describe something else than comp_range asks for, or would not be read at
    // all.
    if (!c || num_or(c, fldn::minmax_set, 0) || comp_veclen(c) > 1 || num_or(c, fldn::null_flag, 0) != 0) return false;
    Obj* v = arr(c, fldn::values);
    if (!v || !ensure_size(v) || being_written(v)) return false;
    const ArrayStore& a = *v->arr;
    // The limits are taken on the caller's word and not compared with the values. The entry has
    // the same form as one from array_range, so the next request finds it until the array changes.
    v->arr->range = {v->stamp, a.data, a.count, a.type, 1, false, 0.0, lo, hi};
    return true;
}

void kz::kit::fld_axes_coord(int ndim, const xp_long* dims, const std::vector<float> (&axis)[3], int nspace,
                             std::vector<float>& out) {
    xp_long nn = 1;
    // A dimension of 0 or less makes the product 0, and the output then stays empty.
    for (int a = 0; a < ndim; ++a) nn *= std::max<xp_long>(dims[a], 0);
    out.clear();
    if (nspace < 1) return;
    kz::kit::reserve_large(out, static_cast<size_t>(nn * nspace));
    // Nodes start at zero, so places that no axis supplies, such as z for a 2D grid in 3-space,
    // stay 0.
    out.assign(static_cast<size_t>(nn * nspace), 0.0f);
    if (nn == 0) return;
    // An axis beyond nspace still multiplies the nodes but has no place in the output tuple.
    const int used = std::min(ndim, nspace);
    std::vector<xp_long> at(static_cast<size_t>(ndim), 0);
    for (xp_long i = 0; i < nn; ++i) {
        float* o = &out[static_cast<size_t>(i * nspace)];
        for (int a = 0; a < used; ++a)
            if (static_cast<size_t>(at[a]) < axis[a].size()) o[a] = axis[a][static_cast<size_t>(at[a])];
        // Counts the node index up like an odometer with the first axis turning fastest: for dims
        // 3 and 2 the nodes come as (0,0), (1,0), (2,0), (0,1), (1,1), (2,1).
        for (int a = 0; a < ndim; ++a) {
            if (++at[a] < dims[a]) break;
            at[a] = 0;
        }
    }
}

int kz::kit::fld_mesh_coord(void* handle) {
    auto* info = static_cast<FLDmesh_info*>(handle);
    if (!info) return 0;
    // Without axes the coordinates are whatever the mesh information was given, and coordinates
    // built by an earlier call are reused. Building them on demand spares three floats a node for
    // callers that can work from the axes.
    if (info->naxes == 0 || !info->coord.empty()) return 1;
    std::vector<float> coord;
    fld_axes_coord(info->naxes, info->axis_dims, info->axis, info->nspace, coord);
    info->coord = std::move(coord);
    return 1;
}

// Stands between the holder of mesh values and the array registry: it ends the fetch that
// read_held left outstanding.
void kz::kit::release_held(void* kit_array) { ARRfree(kit_array); }

// ---------------------------------------------------------------- nodes and grids

int FLDfunc_init(void*, void*) { return 1; }

int FLDget_nnodes_n(OMobj_id field, xp_long* n) {
    int64_t v;
    if (!n || !get_num(fobj(field), fldn::nnodes, v)) return 0;
    *n = v;
    return 1;
}

int FLDget_nnodes(OMobj_id field, int* n) {
    int64_t v;
    return get_num(fobj(field), fldn::nnodes, v) ? out_int(v, n) : 0;
}

int FLDset_nnodes(OMobj_id field, xp_long n) {
    Obj* f = fobj(field);
    if (!f || n < 0) return 0;
    if (!set_num(f, fldn::nnodes, n)) return 0;
    // Pinned ranges were given for the old nodes, so they go once the new count is stored.
    clear_all_pins(f, kNode);
    return 1;
}

int FLDget_nspace(OMobj_id field, int* nspace) {
    int64_t v;
    return get_num(fobj(field), fldn::nspace, v) ? out_int(v, nspace) : 0;
}

int FLDset_nspace(OMobj_id field, int nspace) {
    // The axis and extent code works with three places, so 1 to 3 is the accepted range.
    return nspace >= 1 && nspace <= 3 && set_num(fobj(field), fldn::nspace, nspace) ? 1 : 0;
}

int FLDget_ndim(OMobj_id field, int* ndim) {
    int64_t v;
    return get_num(fobj(field), fldn::ndim, v) ? out_int(v, ndim) : 0;
}

int FLDset_ndim(OMobj_id field, int ndim) {
    return ndim >= 1 && ndim <= 3 && set_num(fobj(field), fldn::ndim, ndim) ? 1 : 0;
}

// Hands out a registered copy, which the caller releases with ARRfree; writing to it does not
// change the grid. FLDget_dims does the same in 32 bits.
int FLDget_dims_n(OMobj_id field, xp_long** dims, int* ndim) {
    Obj* f = fobj(field);
    Obj* d = arr(f, fldn::dims);
    if (!d || !dims || !ensure_size(d)) return 0;
    *dims = static_cast<xp_long*>(hand_copy(d->arr->data, d->arr->type, DTYPE_LONG, d->arr->count));
    if (!*dims) return 0;
    if (ndim) *ndim = static_cast<int>(d->arr->count);
    return 1;
}

int FLDget_dims(OMobj_id field, int** dims, int* ndim) {
    Obj* f = fobj(field);
    Obj* d = arr(f, fldn::dims);
    if (!d || !dims || !ensure_size(d)) return 0;
    *dims = static_cast<int*>(hand_copy(d->arr->data, d->arr->type, DTYPE_INT, d->arr->count));
    if (!*dims) return 0;
    if (ndim) *ndim = static_cast<int>(d->arr->count);
    return 1;
}

int FLDset_dims_n(OMobj_id field, const xp_long* dims) {
    Obj* f = fobj(field);
    Obj* d = arr(f, fldn::dims);
    if (!d || !dims || !ensure_size(d)) return 0;
    // The number of dims comes from the field's own array, so the caller must pass at least that
    // many entries; ndim has to be set beforehand where the array is sized by it.
    xp_long nd = d->arr->count;
    xp_long nn = 1, sum = 0;
    for (xp_long i = 0; i < nd; ++i) {
        // The whole list is looked through before anything is written, so a negative entry leaves
        // the field as it was.
        if (dims[i] < 0) return 0;
        nn *= dims[i];
        sum += dims[i];
    }
    // The dims are written directly into the block, which another array might share, so the array
    // needs its own copy first.
    if (!make_private(d)) return 0;
    convert(dims, DTYPE_LONG, d->arr->data, d->arr->type, nd);
    touch(d);
    int gt = grid_type(f);
    // The number of points follows from the dims: two corners for a uniform grid, one position per
    // node along each axis for a rectilinear one. For dims 4, 3 and 2 that is 2 or 9 points, with
    // 24 nodes in both cases.
    if (gt == 1) set_num(f, fldn::npoints, 2);
    if (gt == 2) set_num(f, fldn::npoints, sum);
    // The node count goes last, through FLDset_nnodes, so that pinned data ranges are cleared as
    // well.
    return FLDset_nnodes(field, nn);
}

int FLDset_dims(OMobj_id field, const int* dims) {
    Obj* d = arr(fobj(field), fldn::dims);
    if (!d || !dims || !ensure_size(d)) return 0;
    // Widened into a list of its own, so that the checks and the derived counts stay in one place.
    std::vector<xp_long> w(dims, dims + d->arr->count);
    return FLDset_dims_n(field, w.data());
}

int FLDget_npoints(OMobj_id field, xp_long* n) {
    int64_t v;
    if (!n || !get_num(fobj(field), fldn::npoints, v)) return 0;
    *n = v;
    return 1;
}

int FLDset_npoints(OMobj_id field, xp_long n) { return n >= 0 && set_num(fobj(field), fldn::npoints, n) ? 1 : 0; }

int FLDget_points_n(OMobj_id field, float** points, xp_long* size, int mode) {
    Obj* p = arr(fobj(field), fldn::points);
    if (!points) return 0;
    void* q = nullptr;
    int r = fetch_array(p, DTYPE_FLOAT, mode, true, &q, size);
    *points = static_cast<float*>(q);
    return r;
}

int FLDget_points(OMobj_id field, float** points, int* size, int mode) {
    xp_long n = 0;
    int r = FLDget_points_n(field, points, &n, mode);
    if (size) *size = static_cast<int>(n);
    return r;
}

int FLDset_points(OMobj_id field, float* points, xp_long size, int mode) {
    Obj* f = fobj(field);
    Obj* p = arr(f, fldn::points);
    if (!p) {
        if (mode == OM_SET_ARRAY_FREE && points) std::free(kz::kit::adopt_array(points));
        return 0;
    }
    // The size may be given in points or in floats. For a uniform grid in 3-space 2 means two
    // corners and becomes 6, and 6 is taken as it is; npoints must be set before this call for
    // that to work.
    xp_long n = float_count(size, num_or(f, fldn::npoints, 0), static_cast<int>(num_or(f, fldn::nspace, 3)));
    return store_array(p, DTYPE_FLOAT, points, n, mode);
}

int FLDget_coord_n(OMobj_id field, float** coord, xp_long* size, int mode) {
    if (coord) *coord = nullptr;
    if (size) *size = 0;
    Obj* f = fobj(field);
    if (!f || !coord) return 0;
    int gt = grid_type(f);
    if (gt == 1 || gt == 2) {
        // Computed coordinates have no array behind them that could take changes back, so just
        // reading and copying are served; to move such a grid, its points are written.
        if (mode != OM_GET_ARRAY_RD && mode != OM_GET_ARRAY_COPY) return 0;
        std::vector<float> c;
        if (!grid_coords(f, c)) return 0;
        // A grid without nodes is a success with a null pointer and size 0, so callers must look
        // at the size before they use the pointer.
        if (c.empty()) return 1;
        *coord = static_cast<float*>(hand_copy(c.data(), DTYPE_FLOAT, DTYPE_FLOAT, static_cast<xp_long>(c.size())));
        if (size) *size = static_cast<xp_long>(c.size());
        return *coord ? 1 : 0;
    }
    void* q = nullptr;
    int r = fetch_array(coords(f), DTYPE_FLOAT, mode, true, &q, size);
    *coord = static_cast<float*>(q);
    return r;
}

int FLDget_coord(OMobj_id field, float** coord, int* size, int mode) {
    xp_long n = 0;
    int r = FLDget_coord_n(field, coord, &n, mode);
    if (size) *size = static_cast<int>(n);
    return r;
}

int FLDset_coord(OMobj_id field, float* coord, xp_long size, int mode) {
    Obj* f = fobj(field);
    Obj* c = coords(f);
    if (!c) {
        if (mode == OM_SET_ARRAY_FREE && coord) std::free(kz::kit::adopt_array(coord));
        return 0;
    }
    xp_long n = float_count(size, num_or(f, fldn::nnodes, 0), static_cast<int>(num_or(f, fldn::nspace, 3)));
    // The array keeps its element type, so coordinates held as doubles stay doubles although the
    // values arrive as floats.
    return store_keep_type(c, coord, DTYPE_FLOAT, n, mode);
}

int FLDget_coord_extent(OMobj_id field, float* min, float* max) {
    Obj* f = fobj(field);
    Obj* co = mem(f, fldn::coordinates);
    if (!f || !min || !max) return 0;
    // An extent that was set by hand wins over the nodes and stays until FLDreset_coord_extent.
    if (num_or(co, fldn::extent_set, 0)) {
        std::vector<double> a, b;
        if (!read_doubles(arr(co, fldn::min), a) || !read_doubles(arr(co, fldn::max), b) || a.size() < 3 || b.size() < 3)
            return 0;
        for (int i = 0; i < 3; ++i) {
            min[i] = static_cast<float>(a[i]);
            max[i] = static_cast<float>(b[i]);
        }
        return 1;
    }
    int nspace = static_cast<int>(num_or(f, fldn::nspace, 3));
    std::vector<float> grid;
    const float* c = nullptr;
    xp_long n = 0;
    int gt = grid_type(f);
    std::vector<double> pts;
    if (gt == 1 || gt == 2) {
        // corners of the grid: the range of each axis' positions
        if (!read_doubles(arr(f, fldn::points), pts)) return 0;
        std::vector<xp_long> dims = grid_dims(f);
        // Axes beyond the dims or beyond nspace report an extent of 0 to 0.
        for (int a = 0; a < 3; ++a) min[a] = max[a] = 0;
        xp_long off = 0;
        for (int a = 0; a < static_cast<int>(dims.size()) && a < nspace; ++a) {
            // The extent needs the points alone, not the nodes. A uniform grid has two corner
            // tuples that serve all axes; a rectilinear one has dims[a] tuples per axis, beginning
            // after those of the axes before.
            xp_long first = gt == 1 ? 0 : off, count = gt == 1 ? 2 : dims[a];
            bool any = false;
            for (xp_long k = first; k < first + count; ++k) {
                size_t idx = static_cast<size_t>(k * nspace + a);
                // A points array shorter than the dims call for ends the axis early; the extent
                // then covers the positions that are there.
                if (idx >= pts.size()) break;
                float x = static_cast<float>(pts[idx]);
                // The first position sets both limits, so the 0 from above does not widen the
                // range, and positions that run downwards still give min below max.
                if (!any) min[a] = max[a] = x, any = true;
                else min[a] = std::min(min[a], x), max[a] = std::max(max[a], x);
            }
            off += dims[a];
        }
        return 1;
    }
    Obj* ca = coords(f);
    if (!ca || !ensure_size(ca)) return 0;
    std::vector<double> all;
    read_doubles(ca, all);
    // Counts whole nodes; values left over after the last full tuple are not used.
    n = nspace > 0 ? static_cast<xp_long>(all.size()) / nspace : 0;
    (void)c;
    for (int a = 0; a < 3; ++a) min[a] = max[a] = 0;
    for (int a = 0; a < nspace && a < 3; ++a) {
        // The coordinates lie node by node, so one axis steps through them nspace values at a
        // time. With nspace 3 the y of node 2 is value 2 * 3 + 1 = 7.
        for (xp_long i = 0; i < n; ++i) {
            float x = static_cast<float>(all[static_cast<size_t>(i * nspace + a)]);
            if (i == 0) min[a] = max[a] = x;
            else min[a] = std::min(min[a], x), max[a] = std::max(max[a], x);
        }
    }
    return 1;
}

int FLDset_coord_extent(OMobj_id field, const float* min, const float* max) {
    Obj* co = mem(fobj(field), fldn::coordinates);
    Obj* a = arr(co, fldn::min);
    Obj* b = arr(co, fldn::max);
    if (!a || !b || !min || !max || !ensure_size(a) || !ensure_size(b) || !make_private(a) || !make_private(b))
        return 0;
    convert(min, DTYPE_FLOAT, a->arr->data, a->arr->type, std::min<xp_long>(3, a->arr->count));
    convert(max, DTYPE_FLOAT, b->arr->data, b->arr->type, std::min<xp_long>(3, b->arr->count));
    touch(a);
    touch(b);
    // The flag goes up after both limits are written, since FLDget_coord_extent reads them as soon
    // as it is set.
    return set_num(co, fldn::extent_set, 1) ? 1 : 0;
}

int FLDreset_coord_extent(OMobj_id field) {
    Obj* co = mem(fobj(field), fldn::coordinates);
    // Takes back the flag alone. The stored limits remain in the members but are not read again
    // until a new extent is set.
    return co && set_num(co, fldn::extent_set, 0) ? 1 : 0;
}

int FLDget_coord_units(OMobj_id field, char* buf, int size) {
    return get_str(mem(fobj(field), fldn::coordinates), fldn::units, buf, size);
}

int FLDset_coord_units(OMobj_id field, const char* units) {
    return set_str(mem(fobj(field), fldn::coordinates), fldn::units, units ? units : "") ? 1 : 0;
}

int FLDget_xform(OMobj_id field, float* mat) {
    Obj* x = mem(fobj(field), fldn::xform);
    Obj* m = arr(x, fldn::mat);
    // Failure is -1 here and not 0 as in the neighbouring functions, because 0 means an identity
    // matrix and 1 any other.
    if (!m || !mat || !ensure_size(m) || m->arr->count < 16) return -1;
    convert(m->arr->data, m->arr->type, mat, DTYPE_FLOAT, 16);
    // In a 4 by 4 matrix the diagonal lies at 0, 5, 10 and 15, the multiples of 5. The comparison
    // is exact: a matrix that differs from identity by rounding counts as a transform.
    for (int i = 0; i < 16; ++i)
        if (mat[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return 1;
    return 0;
}

int FLDset_xform(OMobj_id field, const float* mat) {
    Obj* x = mem(fobj(field), fldn::xform);
    Obj* m = arr(x, fldn::mat);
    if (!m || !mat || !ensure_size(m) || m->arr->count < 16 || !make_private(m)) return 0;
    convert(mat, DTYPE_FLOAT, m->arr->data, m->arr->type, 16);
    touch(m);
    set_num(x, fldn::xform_set, 1);
    return 1;
}

// ---------------------------------------------------------------- cell sets

int kz::kit::fld_cell_type_from_name(const char* name) {
    const CellTypeInfo* c = cell_type_by_name(name);
    return c ? c->type : 0;
}

const char* kz::kit::fld_cell_type_name(int type) {
    const CellTypeInfo* c = cell_type_info(type);
    return c ? c->name : nullptr;
}

// A result of 0 stands for a point as well as for an unknown code, so a caller that must tell them
// apart needs the name or the table entry.
int kz::kit::fld_cell_type_ndim(int type) {
    const CellTypeInfo* c = cell_type_info(type);
    return c ? c->ndim : 0;
}

int kz::kit::fld_cell_type_nnodes(int type) {
    const CellTypeInfo* c = cell_type_info(type);
    return c ? c->nnodes : 0;
}

int FLDget_ncell_sets(OMobj_id field, int* n) {
    int64_t v;
    return get_num(fobj(field), fldn::ncell_sets, v) ? out_int(v, n) : 0;
}

int FLDset_ncell_sets(OMobj_id field, int n) {
    Obj* f = fobj(field);
    if (!f || n < 0 || !set_num(f, fldn::ncell_sets, n)) return 0;
    // Sized right away, so that the new sets exist when the caller asks for them next, as
    // FLDadd_cell_set does.
    if (Obj* ga = mem(f, fldn::cell_set)) ensure_size(ga);
    return 1;
}

int FLDget_cell_set(OMobj_id field, int index, OMobj_id* cs) {
    Obj* f = fobj(field);
    Obj* ga = mem(f, fldn::cell_set);
    if (!ga || !cs) return 0;
    return OMget_array_val(id_of(ga->self), index, cs, OM_OBJ_RD);
}

int FLDset_cell_set(OMobj_id cell_set, const char* type_name) {
    Obj* c = fobj(cell_set);
    if (!c || !type_name) return 0;
    // This name is no cell type: it marks the set as a carrier of data and leaves its type,
    // dimension and node counts alone.
    if (std::strcmp(type_name, "Cell_Data_Set") == 0) return set_num(c, fldn::cell_data_set, 1) ? 1 : 0;
    const CellTypeInfo* ct = kz::kit::cell_type_by_name(type_name);
    if (!ct) return 0;
    // The name is stored as the caller wrote it: "Tetra" gives type 6 but stays "Tetra" when the
    // name is read back. The first store that fails ends the chain, and members stored before it
    // keep their new values.
    bool ok = set_num(c, fldn::cell_type, ct->type) && set_num(c, fldn::cell_ndim, ct->ndim) &&
              set_num(c, fldn::cell_nnodes, ct->nnodes) && set_str(c, fldn::cell_name, type_name) &&
              set_num(c, fldn::poly_flag, ct->poly ? 1 : 0);
    return ok ? 1 : 0;
}

int FLDadd_cell_set(OMobj_id field, const char* type_name) {
    Obj* f = fobj(field);
    // The name is tested before the count grows, so an unknown one leaves the field without an
    // empty extra set. "Cell_Data_Set" is turned away here too, as it is not in the table.
    if (!f || !type_name || !kz::kit::fld_cell_type_from_name(type_name)) return 0;
    int n = static_cast<int>(num_or(f, fldn::ncell_sets, 0));
    if (FLDset_ncell_sets(field, n + 1) != 1) return 0;
    OMobj_id cs;
    // Sets count from 0, so the old count is the index of the new set.
    if (FLDget_cell_set(field, n, &cs) != 1) return 0;
    return FLDset_cell_set(cs, type_name);
}

int FLDget_cell_set_name(OMobj_id cell_set, char* buf, int size) { return get_str(fobj(cell_set), fldn::cell_name, buf, size); }
int FLDget_cell_set_user_name(OMobj_id cell_set, char* buf, int size) {
    return get_str(fobj(cell_set), fldn::user_name, buf, size);
}
int FLDset_cell_set_user_name(OMobj_id cell_set, const char* name) {
    return set_str(fobj(cell_set), fldn::user_name, name ? name : "") ? 1 : 0;
}

static int cs_int(OMobj_id cs, const char* name, int* v) {
    int64_t x;
    return get_num(fobj(cs), name, x) ? out_int(x, v) : 0;
}

// The type of a cell set; a set written member by member states only its dimension and nodes per cell.
static int set_cell_type(Obj* s) {
    int t = static_cast<int>(num_or(s, fldn::cell_type, 0));
    // A stated type wins over the shape. With type 0, dimension 3 and 8 nodes per cell give type
    // 9; members that are missing read as -1, which no shape has.
    if (t != 0) return t;
    return kz::kit::cell_type_from_shape(static_cast<int>(num_or(s, fldn::cell_ndim, -1)),
                                         static_cast<int>(num_or(s, fldn::cell_nnodes, -1)), num_or(s, fldn::poly_flag, 0) != 0);
}

int FLDget_cell_type(OMobj_id cell_set, int* type) {
    Obj* s = fobj(cell_set);
    int64_t x;
    // The member must hold a number, but that may be 0: set_cell_type then answers from the shape,
    // and 0 is still the result when no shape fits.
    if (!s || !type || !get_num(s, fldn::cell_type, x)) return 0;
    *type = set_cell_type(s);
    return 1;
}
int FLDget_cell_ndim(OMobj_id cell_set, int* ndim) { return cs_int(cell_set, fldn::cell_ndim, ndim); }
int FLDget_cell_set_nnodes(OMobj_id cell_set, int* nnodes) { return cs_int(cell_set, fldn::cell_nnodes, nnodes); }
int FLDget_cell_order(OMobj_id cell_set, int* order) { return cs_int(cell_set, fldn::cell_order, order); }
int FLDget_ncells(OMobj_id cell_set, int* n) { return cs_int(cell_set, fldn::ncells, n); }

int FLDget_ncells_n(OMobj_id cell_set, xp_long* n) {
    int64_t v;
    if (!n || !get_num(fobj(cell_set), fldn::ncells, v)) return 0;
    *n = v;
    return 1;
}

int FLDset_ncells(OMobj_id cell_set, xp_long n) {
    Obj* c = fobj(cell_set);
    if (!c || n < 0 || !set_num(c, fldn::ncells, n)) return 0;
    // As with a new node count, ranges pinned for the old cells no longer describe the data.
    clear_all_pins(c, kCell);
    return 1;
}

int FLDget_node_connect_w(OMobj_id cell_set, xp_long** conn, xp_long* size, int mode) {
    if (!conn) return 0;
    void* p = nullptr;
    // Asks for 64-bit ids whatever the list is stored in, so ids beyond 32 bits come through
    // unharmed; the variant for int asks for 32 bits.
    int r = fetch_array(arr(fobj(cell_set), fldn::node_connect_list), DTYPE_LONG, mode, false, &p, size);
    *conn = static_cast<xp_long*>(p);
    return r;
}

int FLDget_node_connect_range(OMobj_id cell_set, xp_long* lo, xp_long* hi) {
    double l = 0, h = 0;
    // Uses the range kept with the list when there is one, from an earlier call or from
    // FLDnote_node_connect_range, and makes a pass over the ids otherwise. Nothing is written on
    // failure.
    if (!lo || !hi || !array_range(arr(fobj(cell_set), fldn::node_connect_list), 1, false, 0.0, l, h)) return 0;
    *lo = static_cast<xp_long>(l);
    *hi = static_cast<xp_long>(h);
    return 1;
}

int FLDget_node_connect_n(OMobj_id cell_set, int** conn, xp_long* size, int mode) {
    if (!conn) return 0;
    void* p = nullptr;
    int r = fetch_array(arr(fobj(cell_set), fldn::node_connect_list), DTYPE_INT, mode, false, &p, size);
    *conn = static_cast<int*>(p);
    return r;
}

int FLDget_node_connect(OMobj_id cell_set, int** conn, int* size, int mode) {
    xp_long n = 0;
    int r = FLDget_node_connect_n(cell_set, conn, &n, mode);
    if (size) *size = static_cast<int>(n);
    return r;
}

int FLDset_node_connect_n(OMobj_id cell_set, int* conn, xp_long size, int mode) {
    // Ids given in 32 bits are converted to the type of the list, so mixing this call with the
    // 64-bit one does not change how the list is stored.
    return store_keep_type(arr(fobj(cell_set), fldn::node_connect_list), conn, DTYPE_INT, size, mode);
}

int FLDset_node_connect(OMobj_id cell_set, int* conn, xp_long size, int mode) {
    return FLDset_node_connect_n(cell_set, conn, size, mode);
}

int FLDnote_node_connect_range(OMobj_id cell_set, xp_long lo, xp_long hi) {
    Obj* v = arr(fobj(cell_set), fldn::node_connect_list);
    // While a writer holds the list its ids may still change without a new stamp, so a range noted
    // now could not be trusted later.
    if (!v || !ensure_size(v) || being_written(v)) return 0;
    const ArrayStore& a = *v->arr;
    // An empty list has no ids, so its range is noted as 0 to 0 whatever the caller passed.
    if (a.count == 0) lo = hi = 0;
    // Kept in the form array_range looks for, vector length 1 and no null value, which saves
    // FLDget_node_connect_range and FLDget_mesh_info the pass over the ids.
    v->arr->range = {v->stamp, a.data, a.count, a.type, 1, false, 0.0, static_cast<double>(lo), static_cast<double>(hi)};
    return 1;
}

int kz::kit::fld_share_coord(OMobj_id to, OMobj_id from) {
    Obj* t = coords(fobj(to));
    Obj* f = coords(fobj(from));
    // The ids handed on are those of the arrays actually reached, and both must exist. A 0 leaves
    // the target untouched, and the caller then has to copy the values itself.
    return t && f ? kz::kit::share_array(id_of(t->self), id_of(f->self)) : 0;
}

int kz::kit::fld_share_node_connect(OMobj_id to_set, OMobj_id from_set) {
    Obj* t = arr(fobj(to_set), fldn::node_connect_list);
    Obj* f = arr(fobj(from_set), fldn::node_connect_list);
    return t && f ? kz::kit::share_array(id_of(t->self), id_of(f->self)) : 0;
}

bool kz::kit::fld_coord_key(OMobj_id field, ArrayKey& key) {
    // Emptied first, so a false result cannot leave an older key behind that might compare equal.
    key = ArrayKey{};
    Obj* c = coords(fobj(field));
    return c && kz::kit::array_key(id_of(c->self), key);
}

bool kz::kit::fld_node_connect_key(OMobj_id cell_set, ArrayKey& key) {
    key = ArrayKey{};
    Obj* l = arr(fobj(cell_set), fldn::node_connect_list);
    return l && kz::kit::array_key(id_of(l->self), key);
}

int FLDset_node_connect_w(OMobj_id cell_set, xp_long* conn, xp_long size, int mode) {
    return store_keep_type(arr(fobj(cell_set), fldn::node_connect_list), conn, DTYPE_LONG, size, mode);
}

int FLDget_poly_flag(OMobj_id cell_set, int* flag) { return cs_int(cell_set, fldn::poly_flag, flag); }
int FLDset_poly_flag(OMobj_id cell_set, int flag) { return set_num(fobj(cell_set), fldn::poly_flag, flag) ? 1 : 0; }
int FLDget_npolys(OMobj_id cell_set, int* n) { return cs_int(cell_set, fldn::npolys, n); }

int FLDget_npolys_n(OMobj_id cell_set, xp_long* n) {
    int64_t v;
    if (!n || !get_num(fobj(cell_set), fldn::npolys, v)) return 0;
    *n = v;
    return 1;
}

int FLDset_npolys(OMobj_id cell_set, xp_long n) { return n >= 0 && set_num(fobj(cell_set), fldn::npolys, n) ? 1 : 0; }

int FLDget_poly_connect_w(OMobj_id cell_set, xp_long** conn, xp_long* size, int mode) {
    if (!conn) return 0;
    void* p = nullptr;
    int r = fetch_array(arr(fobj(cell_set), fldn::poly_connect_list), DTYPE_LONG, mode, false, &p, size);
    *conn = static_cast<xp_long*>(p);
    return r;
}

int FLDget_poly_connect(OMobj_id cell_set, xp_long** conn, xp_long* size, int mode) {
    return FLDget_poly_connect_w(cell_set, conn, size, mode);
}

int FLDset_poly_connect(OMobj_id cell_set, xp_long* conn, xp_long size, int mode) {
    return store_keep_type(arr(fobj(cell_set), fldn::poly_connect_list), conn, DTYPE_LONG, size, mode);
}

int FLDget_poly_nnodes_n(OMobj_id cell_set, int** counts, xp_long* size, int mode) {
    if (!counts) return 0;
    void* p = nullptr;
    int r = fetch_array(arr(fobj(cell_set), fldn::poly_nnodes), DTYPE_INT, mode, false, &p, size);
    *counts = static_cast<int*>(p);
    return r;
}

int FLDget_poly_nnodes(OMobj_id cell_set, int** counts, int* size, int mode) {
    xp_long n = 0;
    int r = FLDget_poly_nnodes_n(cell_set, counts, &n, mode);
    if (size) *size = static_cast<int>(n);
    return r;
}

int FLDset_poly_nnodes(OMobj_id cell_set, int* counts, xp_long size, int mode) {
    return store_keep_type(arr(fobj(cell_set), fldn::poly_nnodes), counts, DTYPE_INT, size, mode);
}

int FLDget_cell_faces_n(OMobj_id cell_set, int* nfaces, int** face_nnodes, int** face_ncorners, int** face_table,
                        int* table_len) {
    int t = 0;
    // Getting the type through FLDget_cell_type means that a set described by its shape alone is
    // served too.
    if (FLDget_cell_type(cell_set, &t) != 1 || !nfaces || !face_nnodes || !face_ncorners || !face_table) return 0;
    // The tables name corners by their place in the cell, from 0. The order of the corners gives
    // each face its direction, so they must not be sorted.
    static const std::vector<std::vector<int>> tet = {{1, 2, 0}, {2, 3, 0}, {3, 1, 0}, {1, 3, 2}};
    static const std::vector<std::vector<int>> pyr = {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};
    static const std::vector<std::vector<int>> prism = {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {2, 5, 3, 0}};
    static const std::vector<std::vector<int>> hex = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                                      {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    static const std::vector<std::vector<int>> tri = {{0, 1, 2}}, quad = {{0, 1, 2, 3}}, line = {{0, 1}},
                                               point = {{0}};
    const std::vector<std::vector<int>>* f = nullptr;
    switch (t) {
    case FLD_CELL_POINT: f = &point; break;
    case FLD_CELL_LINE: f = &line; break;
    case FLD_CELL_TRI: f = &tri; break;
    case FLD_CELL_QUAD: f = &quad; break;
    case FLD_CELL_TET: f = &tet; break;
    case FLD_CELL_PYR: f = &pyr; break;
    case FLD_CELL_PRISM: f = &prism; break;
    case FLD_CELL_HEX: f = &hex; break;
    // Poly types and types with mid-edge nodes have no table here.
    default: return 0;
    }
    // The faces are flattened: a prism gives the counts 3 3 4 4 4 and a table of 18 corners, and
    // face i starts after the sum of the counts before it. As these types have corners only, node
    // and corner counts are equal; they are still handed out as two arrays, each to be released
    // with ARRfree.
    std::vector<int> nn, table;
    for (auto& face : *f) {
        nn.push_back(static_cast<int>(face.size()));
        table.insert(table.end(), face.begin(), face.end());
    }
    *nfaces = static_cast<int>(f->size());
    *face_nnodes = static_cast<int*>(hand_copy(nn.data(), DTYPE_INT, DTYPE_INT, static_cast<xp_long>(nn.size())));
    *face_ncorners = static_cast<int*>(hand_copy(nn.data(), DTYPE_INT, DTYPE_INT, static_cast<xp_long>(nn.size())));
    *face_table = static_cast<int*>(hand_copy(table.data(), DTYPE_INT, DTYPE_INT, static_cast<xp_long>(table.size())));
    if (table_len) *table_len = static_cast<int>(table.size());
    return *face_nnodes && *face_ncorners && *face_table ? 1 : 0;
}

// ---------------------------------------------------------------- node data

int FLDget_node_data_ncomp(OMobj_id f, int* n) { return get_ncomp(fobj(f), kNode, n); }
// The node functions choose the holder and the kNode table and leave the work to the helpers
// above, so a change in a helper also changes the cell functions, which pass kCell.
int FLDset_node_data_ncomp(OMobj_id f, int n) { return set_ncomp(fobj(f), kNode, n); }
int FLDset_node_data_comp(OMobj_id f, int c, int veclen, const char* label, const char* units) {
    return set_comp(fobj(f), kNode, c, veclen, label, units);
}
int FLDget_node_data_veclen(OMobj_id f, int c, int* v) { return get_comp_int(fobj(f), kNode, c, fldn::veclen, v); }
int FLDset_node_data_veclen(OMobj_id f, int c, int v) { return set_veclen(fobj(f), kNode, c, v); }
int FLDget_node_data_type(OMobj_id f, int c, int* t) { return get_type(fobj(f), kNode, c, t); }
int FLDset_node_data_type(OMobj_id f, int c, int t) { return set_type(fobj(f), kNode, c, t); }
int FLDget_node_data_label(OMobj_id f, int c, char* buf, int size) {
    return get_str(comp_obj(fobj(f), kNode, c), fldn::labels, buf, size);
}
int FLDset_node_data_label(OMobj_id f, int c, const char* label) {
    // A null label clears the text, since set_str itself would refuse it.
    return set_str(comp_obj(fobj(f), kNode, c), fldn::labels, label ? label : "") ? 1 : 0;
}
int FLDget_node_data_units(OMobj_id f, int c, char* buf, int size) {
    return get_str(comp_obj(fobj(f), kNode, c), fldn::units, buf, size);
}
int FLDset_node_data_units(OMobj_id f, int c, const char* units) {
    return set_str(comp_obj(fobj(f), kNode, c), fldn::units, units ? units : "") ? 1 : 0;
}
int FLDget_node_data_id(OMobj_id f, int c, int* id) { return get_comp_int(fobj(f), kNode, c, fldn::id, id); }
int FLDset_node_data_id(OMobj_id f, int c, int id) {
    return set_num(comp_obj(fobj(f), kNode, c), fldn::id, id) ? 1 : 0;
}
int FLDget_node_data_n(OMobj_id f, int c, int* type, char** data, xp_long* size, int mode) {
    return get_data(fobj(f), kNode, c, type, data, size, mode);
}
int FLDget_node_data(OMobj_id f, int c, int* type, char** data, int* size, int mode) {
    xp_long n = 0;
    int r = get_data(fobj(f), kNode, c, type, data, &n, mode);
    if (size) *size = static_cast<int>(n);
    return r;
}
int FLDset_node_data(OMobj_id f, int c, char* values, int type, xp_long size, int mode) {
    return set_data(fobj(f), kNode, c, values, type, size, mode);
}
int FLDget_node_data_minmax(OMobj_id f, int c, char* min, char* max) { return get_minmax(fobj(f), kNode, c, min, max); }
int FLDset_node_data_minmax(OMobj_id f, int c, char* min, char* max, int type) {
    return set_minmax(fobj(f), kNode, c, min, max, type);
}
int FLDget_node_data_minmax_vec(OMobj_id f, int c, float** min_vec, float** max_vec, int mode) {
    return get_minmax_vec(fobj(f), kNode, c, min_vec, max_vec, mode);
}
int FLDcopy_node_minmax(OMobj_id in, OMobj_id out, int cin, int cout) {
    return copy_minmax(fobj(in), fobj(out), kNode, cin, cout);
}
int FLDcopy_node_minmax_vec(OMobj_id in, OMobj_id out, int cin, int cout) {
    return copy_minmax_vec(fobj(in), fobj(out), kNode, cin, cout);
}
int FLDget_node_null_data(OMobj_id f, int c, int* flag, char* value) { return get_null(fobj(f), kNode, c, flag, value); }
int FLDset_node_null_flag(OMobj_id f, int c, int flag) { return set_null_flag(fobj(f), kNode, c, flag); }
int FLDset_node_null_data(OMobj_id f, int c, char* value, int type) {
    return set_null_data(fobj(f), kNode, c, value, type);
}

int FLDget_sub_node_data_n(OMobj_id field, int comp, int* type, int ndim, xp_long* dims, xp_long* lo, xp_long* hi,
                           char* out) {
    Obj* c = comp_obj(fobj(field), kNode, comp);
    Obj* v = arr(c, fldn::values);
    if (!v || !dims || !lo || !hi || !out || ndim < 1 || ndim > 8 || !ensure_size(v)) return 0;
    xp_long total = 1, block = 1;
    for (int d = 0; d < ndim; ++d) {
        // The block is half open: lo is taken and hi is not, so lo 2 and hi 5 give three elements,
        // and lo equal to hi gives none.
        if (dims[d] < 0 || lo[d] < 0 || hi[d] < lo[d] || hi[d] > dims[d]) return 0;
        total *= dims[d];
        block *= hi[d] - lo[d];
    }
    // The dims must account for the whole array. Its count is in single values, so the length of a
    // vector component has to appear as a dimension too.
    if (total != v->arr->count) return 0;
    // The type goes both ways as in get_data: a positive code asks for a conversion, otherwise the
    // array's own type is used and reported.
    int req = type && *type > 0 ? *type : v->arr->type;
    if (!dtype_size(req)) return 0;
    if (type) *type = req;
    // An empty block is a success that writes nothing; it has to leave here because the loop below
    // copies before it tests for the end.
    if (block == 0) return 1;
    int es = dtype_size(v->arr->type), os = dtype_size(req);
    const char* src = static_cast<const char*>(v->arr->data);
    // A dimension taken whole merges with the next one (its elements lie contiguous within each of the next
    // one's steps), so that the runs along dimension 0 are as long as they can be.
    xp_long md[8], ml[8], mh[8];
    int nd = 0;
    for (int d = 0; d < ndim; ++d) {
        // For dims 3, 100, 50 with lo 0, 10, 5 and hi 3, 20, 6 the first dimension is whole, so
        // the first two merge into one of 300 with the range 30 to 60. That range is not whole, so
        // the third stays separate and the block is a single run of 30 values.
        if (nd > 0 && ml[nd - 1] == 0 && mh[nd - 1] == md[nd - 1]) {
            // Kept aside because md[nd - 1] is overwritten first, while the two limits still need
            // the old size.
            const xp_long n = md[nd - 1];
            md[nd - 1] = n * dims[d], ml[nd - 1] = n * lo[d], mh[nd - 1] = n * hi[d];
        } else {
            md[nd] = dims[d], ml[nd] = lo[d], mh[nd] = hi[d];
            ++nd;
        }
    }
    // runs along dimension 0 are contiguous; runs of one element step along dimension 1 with its stride
    const xp_long run = mh[0] - ml[0];
    // Taking one place out of a vector gives runs of a single element. With dims 3, 100, lo 1, 0
    // and hi 2, 100 this becomes one loop of 100 steps of 3 elements, beginning at element 1,
    // instead of 100 rounds of the outer loop.
    const bool strided = run == 1 && nd > 1;
    const int outer = strided ? 2 : 1;
    const xp_long steps = strided ? mh[1] - ml[1] : 1, step = strided ? md[0] : 0;
    const bool same = req == v->arr->type;
    xp_long idx[8];
    // idx covers the merged dimensions. Those handled by a run or a strided loop keep their lower
    // limit, and the counting at the end moves the outer ones alone.
    for (int d = 0; d < nd; ++d) idx[d] = ml[d];
    xp_long written = 0;
    for (;;) {
        // Offsets and strides are in elements and are scaled by the element size on use: es for
        // the source, os for the output, which differ when the type is converted.
        xp_long off = 0, stride = 1;
        for (int d = 0; d < nd; ++d) {
            off += idx[d] * stride;
            stride *= md[d];
        }
        if (!strided) {
            convert(src + off * es, v->arr->type, out + written * os, req, run);
            written += run;
        } else if (same && es == 1) {
            // Single bytes are assigned directly, which spares a call per element; larger elements
            // of equal type are copied whole, and convert is called per element just when the
            // types differ.
            for (xp_long t = 0; t < steps; ++t) out[written++] = src[off + t * step];
        } else if (same) {
            for (xp_long t = 0; t < steps; ++t, ++written)
                std::memcpy(out + written * os, src + (off + t * step) * es, static_cast<size_t>(es));
        } else {
            for (xp_long t = 0; t < steps; ++t, ++written)
                convert(src + (off + t * step) * es, v->arr->type, out + written * os, req, 1);
        }
        // Counts the outer dimensions up like an odometer. When the carry runs past the last one
        // the block is complete; with no outer dimension at all that happens after the first
        // round.
        int d = outer;
        for (; d < nd; ++d) {
            if (++idx[d] < mh[d]) break;
            idx[d] = ml[d];
        }
        if (d >= nd) break;
    }
    return 1;
}

int FLDget_sub_node_data(OMobj_id field, int comp, int* type, int ndim, int* dims, int* lo, int* hi, char* out) {
    // The limit of 8 is tested before the copies, as the local arrays have eight places; the
    // remaining checks are made by the function called below.
    if (!dims || !lo || !hi || ndim < 1 || ndim > 8) return 0;
    xp_long d[8], l[8], h[8];
    for (int i = 0; i < ndim; ++i) d[i] = dims[i], l[i] = lo[i], h[i] = hi[i];
    return FLDget_sub_node_data_n(field, comp, type, ndim, d, l, h, out);
}

// ---------------------------------------------------------------- cell data

int FLDget_cell_data_ncomp(OMobj_id cs, int* n) { return get_ncomp(fobj(cs), kCell, n); }
int FLDset_cell_data_ncomp(OMobj_id cs, int n) { return set_ncomp(fobj(cs), kCell, n); }
// Same rules as for node data: the null flag and pinned ranges are dropped, and null texts are
// stored as empty ones.
int FLDset_cell_data_comp(OMobj_id cs, int c, int veclen, const char* label, const char* units) {
    return set_comp(fobj(cs), kCell, c, veclen, label, units);
}
int FLDget_cell_data_veclen(OMobj_id cs, int c, int* v) { return get_comp_int(fobj(cs), kCell, c, fldn::veclen, v); }
int FLDset_cell_data_veclen(OMobj_id cs, int c, int v) { return set_veclen(fobj(cs), kCell, c, v); }
int FLDget_cell_data_type(OMobj_id cs, int c, int* t) { return get_type(fobj(cs), kCell, c, t); }
int FLDset_cell_data_type(OMobj_id cs, int c, int t) { return set_type(fobj(cs), kCell, c, t); }
int FLDget_cell_data_label(OMobj_id cs, int c, char* buf, int size) {
    return get_str(comp_obj(fobj(cs), kCell, c), fldn::labels, buf, size);
}
int FLDset_cell_data_label(OMobj_id cs, int c, const char* label) {
    return set_str(comp_obj(fobj(cs), kCell, c), fldn::labels, label ? label : "") ? 1 : 0;
}
int FLDget_cell_data_units(OMobj_id cs, int c, char* buf, int size) {
    return get_str(comp_obj(fobj(cs), kCell, c), fldn::units, buf, size);
}
int FLDset_cell_data_units(OMobj_id cs, int c, const char* units) {
    return set_str(comp_obj(fobj(cs), kCell, c), fldn::units, units ? units : "") ? 1 : 0;
}
int FLDget_cell_data_id(OMobj_id cs, int c, int* id) { return get_comp_int(fobj(cs), kCell, c, fldn::id, id); }
int FLDset_cell_data_id(OMobj_id cs, int c, int id) { return set_num(comp_obj(fobj(cs), kCell, c), fldn::id, id) ? 1 : 0; }
int FLDget_cell_data_n(OMobj_id cs, int c, int* type, char** data, xp_long* size, int mode) {
    return get_data(fobj(cs), kCell, c, type, data, size, mode);
}
int FLDget_cell_data(OMobj_id cs, int c, int* type, char** data, int* size, int mode) {
    xp_long n = 0;
    int r = get_data(fobj(cs), kCell, c, type, data, &n, mode);
    if (size) *size = static_cast<int>(n);
    return r;
}
int FLDset_cell_data(OMobj_id cs, int c, char* values, int type, xp_long size, int mode) {
    return set_data(fobj(cs), kCell, c, values, type, size, mode);
}
int FLDget_cell_data_minmax(OMobj_id cs, int c, char* min, char* max) { return get_minmax(fobj(cs), kCell, c, min, max); }
int FLDset_cell_data_minmax(OMobj_id cs, int c, char* min, char* max, int type) {
    return set_minmax(fobj(cs), kCell, c, min, max, type);
}
int FLDcopy_cell_minmax(OMobj_id in, OMobj_id out, int cin, int cout) {
    return copy_minmax(fobj(in), fobj(out), kCell, cin, cout);
}
int FLDget_cell_null_data(OMobj_id cs, int c, int* flag, char* value) { return get_null(fobj(cs), kCell, c, flag, value); }
int FLDset_cell_null_flag(OMobj_id cs, int c, int flag) { return set_null_flag(fobj(cs), kCell, c, flag); }
int FLDset_cell_null_data(OMobj_id cs, int c, char* value, int type) {
    return set_null_data(fobj(cs), kCell, c, value, type);
}

int FLDget_cell_data_minmax_total(OMobj_id field, int comp, char* min, char* max) {
    Obj* f = fobj(field);
    Obj* ga = mem(f, fldn::cell_set);
    if (!ga || ga->kind != Kind::GroupArray || !ensure_size(ga)) return 0;
    bool any = false;
    double lo = 0, hi = 0;
    int type = DTYPE_FLOAT;
    for (auto& k : ga->kids) {
        Obj* c = comp_obj(at(k.second), kCell, comp);
        double a, b;
        // Cell sets may differ in their components; a set without this one, or without a range for
        // it, is passed over instead of failing the whole call.
        if (!c || !comp_range(c, a, b)) continue;
        // The first range found sets the limits, so the initial 0 does not take part: sets of 2 to
        // 5 and 4 to 9 give 2 to 9. The first set's type also decides the type in which the result
        // is written.
        if (!any) {
            type = comp_type(c);
            lo = a;
            hi = b;
            any = true;
        } else {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    }
    // Without any range the caller's buffers are not written.
    if (!any) return 0;
    if (min) convert(&lo, DTYPE_DOUBLE, min, type, 1);
    if (max) convert(&hi, DTYPE_DOUBLE, max, type, 1);
    return 1;
}

// ---------------------------------------------------------------- named values

int FLDset_int(OMobj_id obj, const char* name, int val) {
    return name ? OMset_name_int_val(obj, OMstr_to_name(name), val) : 0;
}
int FLDget_int(OMobj_id obj, const char* name, int* val) {
    return name ? OMget_name_int_val(obj, OMstr_to_name(name), val) : 0;
}
int FLDset_long(OMobj_id obj, const char* name, xp_long val) {
    return name ? OMset_name_long_val(obj, OMstr_to_name(name), val) : 0;
}
int FLDget_long(OMobj_id obj, const char* name, xp_long* val) {
    return name ? OMget_name_long_val(obj, OMstr_to_name(name), val) : 0;
}

int FLDset_array_long(OMobj_id obj, const char* name, xp_long count, xp_long* array, int mode) {
    Obj* a = name ? arr(fobj(obj), name) : nullptr;
    // A missing array is passed on as null on purpose: store_keep_type then frees a block that was
    // given away with OM_SET_ARRAY_FREE.
    return store_keep_type(a, array, DTYPE_LONG, count, mode);
}

int FLDset_array_float(OMobj_id obj, const char* name, xp_long count, float* array, int mode) {
    Obj* a = name ? arr(fobj(obj), name) : nullptr;
    return store_keep_type(a, array, DTYPE_FLOAT, count, mode);
}

int FLDget_array_float_n(OMobj_id obj, const char* name, float** array, xp_long* count, int mode) {
    // Cleared before the lookup, so that a missing member leaves a null pointer behind and not an
    // old one.
    if (array) *array = nullptr;
    Obj* a = name ? arr(fobj(obj), name) : nullptr;
    if (!a || !array) return 0;
    void* p = nullptr;
    int r = fetch_array(a, DTYPE_FLOAT, mode, true, &p, count);
    *array = static_cast<float*>(p);
    return r;
}

int FLDget_array_float(OMobj_id obj, const char* name, float** array, int* count, int mode) {
    xp_long n = 0;
    int r = FLDget_array_float_n(obj, name, array, &n, mode);
    if (count) *count = static_cast<int>(n);
    return r;
}

int FLDget_array_long(OMobj_id obj, const char* name, xp_long** array, xp_long* count, int mode) {
    if (array) *array = nullptr;
    Obj* a = name ? arr(fobj(obj), name) : nullptr;
    if (!a || !array) return 0;
    void* p = nullptr;
    int r = fetch_array(a, DTYPE_LONG, mode, true, &p, count);
    *array = static_cast<xp_long*>(p);
    return r;
}

int FLDadd_float_array(OMobj_id obj, const char* name, xp_long count) {
    Obj* o = fobj(obj);
    if (!o || !name || !*name || count < 0) return 0;
    Obj* a = mem(o, name);
    if (!a) {
        // A member that does not exist yet is created as a float array. One that exists is reused
        // and merely resized, whatever its element type, so a second call with another count is
        // allowed.
        a = create(o, intern(name), Kind::Array);
        a->arr->type = DTYPE_FLOAT;
    } else if (a->kind != Kind::Array) {
        return 0;
    }
    // The size of an array with dims follows from those dims, so it is not set by hand here.
    if (!a->arr->dims.empty()) return 0;
    if (!array_resize(a, count)) return 0;
    touch(a);
    return 1;
}

// ---------------------------------------------------------------- sequence numbers, mesh information

int FLDget_subelem_seq(OMobj_id field, const char* part, int* seq) {
    Obj* f = fobj(field);
    if (!f || !part || !seq) return 0;
    // The members that make up each part. A new member that belongs to the mesh or to the node
    // data must be listed here, or changes to it do not show in the sequence number.
    static const char* mesh[] = {fldn::nnodes, fldn::nspace, fldn::coordinates, fldn::ncell_sets, fldn::cell_set, fldn::dims, fldn::points, fldn::xform};
    static const char* data[] = {fldn::nnode_data, fldn::node_data};
    const char* const* names;
    size_t n;
    if (std::strcmp(part, "Mesh") == 0) {
        names = mesh;
        n = std::size(mesh);
    } else if (std::strcmp(part, "Node_Data") == 0) {
        names = data;
        n = std::size(data);
    } else {
        return 0;
    }
    // The part is as new as its newest member: values of 12, 40 and 7 give 40. Missing members are
    // passed over, and a part without any gives 0.
    int64_t e = 0;
    for (size_t i = 0; i < n; ++i)
        if (Obj* m = child(f, intern(names[i]))) e = std::max(e, m->eff);
    *seq = static_cast<int>(e);
    return 1;
}

int FLDget_mesh_info(OMobj_id field, void** handle) {
    if (handle) *handle = nullptr;
    Obj* f = fobj(field);
    if (!f || !handle) return 0;
    int64_t nn = num_or(f, fldn::nnodes, 0);
    int ncs = static_cast<int>(num_or(f, fldn::ncell_sets, 0));
    // a 2D or 3D grid without cell sets: its cells are implicit between neighbouring nodes
    const int gt = grid_type(f);
    std::vector<xp_long> dims;
    // Types 1 to 3 are all taken as grids here. Types 1 and 2 are described by their axes further
    // down, while type 3 goes on to read its coordinates array.
    if (ncs < 1 && gt >= 1 && gt <= 3) {
        dims = grid_dims(f);
        xp_long prod = 1;
        // A dimension below 2 has no cells between neighbours and turns the product into 0 for
        // good. Dims 4, 3, 2 with 24 nodes pass, whereas dims 1, 5, 5 with 25 nodes give 0 and are
        // refused.
        for (xp_long d : dims) prod = d >= 2 ? prod * d : 0;
        if ((dims.size() != 2 && dims.size() != 3) || prod != nn) return 0;
    }
    // a field of nodes alone (no cell sets, no grid) is a field of points: its nodes and no cells
    if (nn < 1) return 0;
    // Owned here until it is released into the handle, so that it is freed if an allocation throws
    // on the way.
    auto info = std::make_unique<FLDmesh_info>();
    info->nnodes = nn;
    info->nspace = static_cast<int>(num_or(f, fldn::nspace, 3));
    if (!dims.empty()) {
        info->grid_ndim = static_cast<int>(dims.size());
        std::copy(dims.begin(), dims.end(), info->grid_dims);
    }
    if (gt == 1 || gt == 2) {
        // positions by axes: a volume's explicit coordinates would take three floats a node
        std::vector<xp_long> ad;
        // The positions are kept per axis; fld_mesh_coord expands them into coordinates when a
        // caller needs these.
        if (grid_axes(f, ad, info->axis)) {
            info->naxes = static_cast<int>(ad.size());
            std::copy(ad.begin(), ad.end(), info->axis_dims);
        }
    } else {
        // The result is not looked at: a field without readable coordinates still gets its mesh
        // information, with the coordinates left empty.
        read_held(coords(f), DTYPE_FLOAT, info->coord);
    }
    for (int i = 0; i < ncs; ++i) {
        OMobj_id cs;
        // A set that cannot be reached is left out, so the list may be shorter than the field's
        // count and its places need not match the field's indices.
        if (FLDget_cell_set(field, i, &cs) != 1) continue;
        Obj* s = fobj(cs);
        FLDmesh_cell_set m;
        // Filled in from the shape when the set states no type, so users of the mesh information
        // need not repeat that rule.
        m.cell_type = set_cell_type(s);
        m.cell_ndim = static_cast<int>(num_or(s, fldn::cell_ndim, 0));
        m.cell_nnodes = static_cast<int>(num_or(s, fldn::cell_nnodes, 0));
        m.cell_order = static_cast<int>(num_or(s, fldn::cell_order, 1));
        m.poly_flag = static_cast<int>(num_or(s, fldn::poly_flag, 0));
        m.ncells = num_or(s, fldn::ncells, 0);
        m.npolys = num_or(s, fldn::npolys, 0);
        char buf[256];
        if (get_str(s, fldn::cell_name, buf, sizeof buf)) m.name = buf;
        if (get_str(s, fldn::user_name, buf, sizeof buf)) m.user_name = buf;
        // Poly sets keep their connectivity in a list of their own, and the flag decides which of
        // the two lists is read.
        Obj* list = arr(s, m.poly_flag ? fldn::poly_connect_list : fldn::node_connect_list);
        read_held(list, DTYPE_LONG, m.connect);
        double lo = 0, hi = 0;
        // The lowest and highest id come from the range kept with the list, or from one pass that
        // is then kept for next time. They are left out while a writer holds the list, since its
        // ids may still change.
        if (!m.poly_flag && list && !m.connect.empty() && !being_written(list) &&
            array_range(list, 1, false, 0.0, lo, hi)) {
            m.ids_known = true;
            m.ids_lo = static_cast<xp_long>(lo);
            m.ids_hi = static_cast<xp_long>(hi);
            // Recorded with the ids, so that a user can tell later whether they still belong to
            // the list as it is.
            m.connect_stamp = list->stamp;
        }
        read_typed(arr(s, fldn::poly_nnodes), DTYPE_INT, m.poly_nnodes);
        info->cell_sets.push_back(std::move(m));
    }
    *handle = info.release();
    return 1;
}

// Counterpart of FLDget_mesh_info, which leaves the ownership with the caller. Arrays held for
// reading end with the object, so they stay outstanding until this call; a null handle does
// nothing.
void FLDfree_mesh_info(void* handle) { delete static_cast<FLDmesh_info*>(handle); }

// ---------------------------------------------------------------- field classes

static bool name_in(const char* name, std::initializer_list<const char*> names) {
    if (!name) return false;
    for (const char* n : names)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// Begins with a comma because it continues an initialiser list that already has the base class;
// each member is built on the view's own object and its path below it.
#define FLD_VIEW_MEMBER_INIT(T, member, path) , member(obj_id(), path, 2, this)
// The constructor and name answer of FLD_<V type>: its own class name, then the further names it answers to.
#define FLD_VIEW_DEFINE(VTYPE, ...)                                                                          \
    FLD_##VTYPE::FLD_##VTYPE(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type) \
        : OMXgroup(parent, name, mode, parent_view, type) FLD_MEMBERS_##VTYPE(FLD_VIEW_MEMBER_INIT) {}       \
    void* FLD_##VTYPE::named_class_ptr(const char* name) {                                                   \
        return name_in(name, {"FLD_" #VTYPE __VA_OPT__(, ) __VA_ARGS__}) ? static_cast<FLD_##VTYPE*>(this)   \
                                                                         : nullptr;                          \
    }
// An array makes its elements as views of its own kind, and indexing asks the element by class
// name for the matching pointer. An element that does not answer to that name gives null instead
// of a wrongly cast pointer.
#define FLD_VIEW_ARRAY_DEFINE(VTYPE)                                                                         \
    OMXobj* FLD_##VTYPE##_array::create_element(OMobj_id elem) {                                             \
        return static_cast<OMXgroup*>(new FLD_##VTYPE(elem, nullptr, 4, nullptr, #VTYPE));                   \
    }                                                                                                        \
    FLD_##VTYPE* FLD_##VTYPE##_array::operator[](int64_t index) {                                            \
        OMXgroup* g = OMXgroup_array::operator[](index);                                                     \
        return g ? static_cast<FLD_##VTYPE*>(g->named_class_ptr("FLD_" #VTYPE)) : nullptr;                   \
    }

// A view answers to its own class name and to the names listed after it: the Mesh view also
// answers to "FLD_Grid". The pointer is that of the view itself in all these cases.
FLD_VIEW_DEFINE(Data_Array)
FLD_VIEW_ARRAY_DEFINE(Data_Array)
FLD_VIEW_DEFINE(Cell_Set)
FLD_VIEW_ARRAY_DEFINE(Cell_Set)
FLD_VIEW_DEFINE(Mesh, "FLD_Grid", "FLD_Cells", "FLD_Xform")
FLD_VIEW_DEFINE(Mesh_Rect, "FLD_Grid_Rect", "FLD_Grid_Struct", "FLD_Grid", "FLD_Cells_Struct", "FLD_Cells",
                "FLD_Xform")
FLD_VIEW_DEFINE(Node_Data)
FLD_VIEW_DEFINE(Cell_Data)

FLD_Field::FLD_Field(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type)
    : OMXgroup(parent, name, mode, parent_view, type),
      FLD_Mesh(parent, name, mode, parent_view, "Mesh"),
      FLD_Node_Data(parent, name, mode, parent_view, "Node_Data") {}

void* FLD_Field::named_class_ptr(const char* name) {
    // The cast comes before the change to void*, since the bases of a field may lie at different
    // addresses. Names that are not the field's own go to the mesh part and then to the node data
    // part, each of which returns its own base pointer, or null at the end for an unknown name.
    if (name_in(name, {"FLD_Field"})) return static_cast<FLD_Field*>(this);
    if (void* p = FLD_Mesh::named_class_ptr(name)) return p;
    return FLD_Node_Data::named_class_ptr(name);
}
