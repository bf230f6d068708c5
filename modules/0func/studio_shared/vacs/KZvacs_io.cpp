/*
 * Moves values between caller storage and the named items of a kit group, with small lookup and
 * field helpers built on the same calls. The direction is fixed when an Io is built, and each step
 * stores its outcome in ok_, so the steps after a failure do nothing. Array steps go through
 * copy_array, which borrows the kit's storage, checks it, copies and releases it. Pointer steps
 * leave the storage with the caller and note in fetched_ where each pointer variable lives. For
 * that reason result() comes last, while those variables still exist: it leaves the caller with
 * all the pointers or with none.
 */
#include "KZvacs_io.h"

#include <cstdlib>
#include <cstring>

#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "arr.h"
#include "fld.h"

namespace kz::vacs {

void release(void* p) { KZvacs_free_array(p); }

// A count of zero succeeds before the item or the data pointer is looked at, so both may be null
// then. A negative count fails.
int copy_array(OMobj_id item, int type, void* data, int64_t n, bool set) {
    if (n < 0) return -1;
    if (n == 0) return K_SUCCESS;
    if (!data) return -1;
    int t = type;
    void* ptr = nullptr;
    xp_long count = 0;
    // t is passed by address, so the kit can report a type other than the one asked for; the test
    // below catches that before raw bytes are copied as the wrong type.
    if (OMget_array_sz_n(item, &t, &ptr, &count, set ? OM_GET_ARRAY_RW : OM_GET_ARRAY_RD) != OM_STAT_SUCCESS)
        return -1;
    if (!ptr || t != type || count < n) {
        // the kit's array is shorter than the count to move: nothing is copied
        ARRfree_f(ptr, __FILE__, __LINE__);
        return -1;
    }
    // The product is formed in size_t, so a large 64-bit count is not cut to int. For example, 120
    // floats move 480 bytes.
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(DTYPEtype_size(type));
    if (set)
        std::memcpy(ptr, data, bytes);
    else
        std::memcpy(data, ptr, bytes);
    ARRfree_f(ptr, __FILE__, __LINE__);
    return K_SUCCESS;
}

Io::~Io() = default;

OMobj_id Io::find(const char* name) const { return OMfind_subobj(g_, OMstr_to_name(name), set_ ? OM_OBJ_RW : OM_OBJ_RD); }

Io& Io::i(const char* name, int* v) {
    if (!ok_) return *this;
    if (set_)
        ok_ = OMset_name_int_val(g_, OMstr_to_name(name), *v) == OM_STAT_SUCCESS;
    else
        ok_ = OMget_name_int_val(g_, OMstr_to_name(name), v) == OM_STAT_SUCCESS;
    return *this;
}

Io& Io::r(const char* name, double* v) {
    if (!ok_) return *this;
    if (set_)
        ok_ = OMset_name_real_val(g_, OMstr_to_name(name), *v) == OM_STAT_SUCCESS;
    else
        ok_ = OMget_name_real_val(g_, OMstr_to_name(name), v) == OM_STAT_SUCCESS;
    return *this;
}

Io& Io::rf(const char* name, float* v) {
    if (!ok_) return *this;
    if (set_) {
        ok_ = OMset_name_real_val(g_, OMstr_to_name(name), static_cast<double>(*v)) == OM_STAT_SUCCESS;
    } else {
        // The kit's real accessor works on a double, so the value passes through d, and *v changes
        // only when the read succeeded.
        double d = 0;
        ok_ = OMget_name_real_val(g_, OMstr_to_name(name), &d) == OM_STAT_SUCCESS;
        if (ok_) *v = static_cast<float>(d);
    }
    return *this;
}

Io& Io::arr(const char* name, int type, void* v, int64_t n) {
    if (!ok_) return *this;
    ok_ = copy_array(find(name), type, v, n, set_) == K_SUCCESS;
    return *this;
}

Io& Io::s(const char* name, char* buf, int cap) {
    if (!ok_) return *this;
    if (set_) {
        ok_ = OMset_name_str_val(g_, OMstr_to_name(name), buf ? buf : "") == OM_STAT_SUCCESS;
    } else {
        // The text is read into scratch space first, so buf keeps its old content when the read
        // fails.
        std::vector<char> local(static_cast<size_t>(cap) + 1, '\0');
        char* p = local.data();
        ok_ = OMget_name_str_val(g_, OMstr_to_name(name), &p, cap + 1) == OM_STAT_SUCCESS;
        if (ok_) {
            // The forced terminator bounds strlen, so at most cap + 1 bytes reach buf.
            local[static_cast<size_t>(cap)] = '\0';
            std::memcpy(buf, local.data(), std::strlen(local.data()) + 1);
        }
    }
    return *this;
}

Io& Io::slot(const char* name, int k, char* slot) {
    if (!ok_) return *this;
    OMobj_id item = find(name);
    if (set_) {
        char local[kSlot];
        std::memcpy(local, slot, kSlot);
        local[kSlot - 1] = '\0';  // a slot without its terminator is cut, never read past
        ok_ = OMset_str_array_val(item, k, local) == OM_STAT_SUCCESS;
    } else {
        char* text = nullptr;
        // A null text pointer with size 0 makes the kit allocate the string, which is why it is
        // released with free() below on both outcomes.
        ok_ = OMget_str_array_val(item, k, &text, 0) == OM_STAT_SUCCESS;
        if (ok_) {
            // All 21 bytes are cleared first, so nothing of an earlier, longer name stays behind
            // the new one. Text beyond 20 characters is cut.
            std::memset(slot, 0, kSlot);
            if (text) std::strncpy(slot, text, kSlot - 1);
            slot[kSlot - 1] = '\0';
        }
        std::free(text);
    }
    return *this;
}

// The element count is not passed on, so a caller needs the array's length from elsewhere, for
// example from item_size().
Io& Io::ptr(const char* name, int type, void** out) {
    if (!ok_) return *this;
    *out = nullptr;
    OMobj_id item = find(name);
    int t = type;
    xp_long count = 0;
    ok_ = OMget_array_sz_n(item, &t, out, &count, set_ ? OM_GET_ARRAY_RW : OM_GET_ARRAY_RD) == OM_STAT_SUCCESS;
    if (ok_ && t != type) ok_ = false;
    if (!ok_) {
        release(*out);
        *out = nullptr;
        return *this;
    }
    // The address of the caller's variable is kept, not the pointer itself, so that result() can
    // set the variable to null after a later step fails.
    fetched_.push_back(out);
    return *this;
}

int Io::result() {
    if (ok_) return K_SUCCESS;
    for (void** p : fetched_) {
        release(*p);
        *p = nullptr;
    }
    fetched_.clear();
    return -1;
}

// A failed lookup gives OMnull_obj, on which an Io starts out failed, so callers can pass the
// result straight to a chain without a test.
OMobj_id element(OMobj_id group, const char* name, int i, bool set) {
    const int flag = set ? OM_OBJ_RW : OM_OBJ_RD;
    OMobj_id arr = OMfind_subobj(group, OMstr_to_name(name), flag);
    OMobj_id e = OMnull_obj;
    if (OMget_array_val(arr, i, &e, flag) != OM_STAT_SUCCESS) return OMnull_obj;
    return e;
}

OMobj_id child(OMobj_id group, const char* name, bool set) {
    return OMfind_subobj(group, OMstr_to_name(name), set ? OM_OBJ_RW : OM_OBJ_RD);
}

int64_t item_size(OMobj_id group, const char* name) {
    xp_long n = 0;
    if (OMget_array_size_n(OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RD), &n) != OM_STAT_SUCCESS) return -1;
    return n;
}

// Fails on a field without nodes or without cell sets, while zero cells pass. Only cell set 0 is
// counted, and the outputs are written only after every call succeeded.
int field_counts(OMobj_id field, int64_t* nnodes, int* ncell_sets, int64_t* ncells0) {
    xp_long nn = 0, nc = 0;
    int ns = 0;
    if (FLDget_nnodes_n(field, &nn) != OM_STAT_SUCCESS || nn < 1) return -1;
    if (FLDget_ncell_sets(field, &ns) != OM_STAT_SUCCESS || ns < 1) return -1;
    OMobj_id cs = OMnull_obj;
    if (FLDget_cell_set(field, 0, &cs) != OM_STAT_SUCCESS) return -1;
    if (FLDget_ncells_n(cs, &nc) != OM_STAT_SUCCESS) return -1;
    *nnodes = nn;
    *ncell_sets = ns;
    *ncells0 = nc;
    return K_SUCCESS;
}

// The cell sets go before the nodes they refer to. A cleared field has no nodes, so field_counts()
// fails on it from then on.
int field_clear(OMobj_id field) {
    if (FLDset_ncell_sets(field, 0) != OM_STAT_SUCCESS) return -1;
    if (FLDset_nnodes(field, 0) != OM_STAT_SUCCESS) return -1;
    if (FLDset_nspace(field, 3) != OM_STAT_SUCCESS) return -1;
    return K_SUCCESS;
}

}  // namespace kz::vacs

void KZvacs_free_array(void* p) {
    if (p && ARRvalid(p)) ARRfree_f(p, __FILE__, __LINE__);
}
