// Item access of the parameter store: one chain of reads or writes of a group's items by V name, stopping at
// the first kit call that fails. Every copy compares the element count that the kit reports with the count it
// moves and fails when the array is shorter; nothing is read or written past the kit's array.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "om.h"

namespace kz::vacs {

template <typename T>
constexpr int type_code();
template <>
constexpr int type_code<int>() { return OM_TYPE_INT; }
template <>
constexpr int type_code<float>() { return OM_TYPE_FLOAT; }
template <>
constexpr int type_code<double>() { return OM_TYPE_DOUBLE; }
template <>
constexpr int type_code<unsigned char>() { return OM_TYPE_BYTE; }

// Capacity of a string slot: 20 characters and the terminator.
constexpr int kSlot = 21;

// Releases a kit array handed out by a fetch (null and unknown pointers are left alone).
void release(void* p);

// Copies n elements of an array item between the kit and caller storage (set = into the kit).
int copy_array(OMobj_id item, int type, void* data, int64_t n, bool set);

// A chain of item accesses on one group. get: read lookups and read fetches; set: write lookups and read-write
// fetches. After the first failure every further step is skipped and result() is -1. Pointers handed out by
// ptr() belong to the caller on success; when the chain fails they are released and set to null.
class Io {
public:
    Io(OMobj_id group, bool set) : g_(group), set_(set), ok_(!OMis_null_obj(group)) {}
    Io(const Io&) = delete;
    Io& operator=(const Io&) = delete;
    ~Io();

    // Scalars: int, real, real narrowed to float for the caller, int written through the real accessor.
    Io& i(const char* name, int* v);
    Io& r(const char* name, double* v);
    Io& rf(const char* name, float* v);
    // Fixed-count arrays copied between caller storage and the kit.
    template <typename T>
    Io& a(const char* name, T* v, int64_t n) {
        return arr(name, type_code<T>(), v, n);
    }
    Io& arr(const char* name, int type, void* v, int64_t n);
    // Scalar string of capacity cap (buffer holds cap + 1 bytes when read).
    Io& s(const char* name, char* buf, int cap);
    // Element k of a string array, exchanged as a 21-character slot.
    Io& slot(const char* name, int k, char* slot);
    // A pointer to an array item's own storage (read-only in get, writable in set).
    template <typename T>
    Io& p(const char* name, T** out) {
        return ptr(name, type_code<T>(), reinterpret_cast<void**>(out));
    }
    Io& ptr(const char* name, int type, void** out);
    // Marks the chain failed (value checks of the caller).
    Io& fail() {
        ok_ = false;
        return *this;
    }

    bool ok() const { return ok_; }
    int result();
    OMobj_id obj() const { return g_; }
    bool setting() const { return set_; }
    // Keeps the pointers handed out so far (the caller owns them from now on).
    void keep() { fetched_.clear(); }

private:
    OMobj_id find(const char* name) const;
    OMobj_id g_;
    bool set_;
    bool ok_;
    std::vector<void**> fetched_;
};

// Element i of the group array "name" of a group (OMnull_obj when it cannot be had).
OMobj_id element(OMobj_id group, const char* name, int i, bool set);
// Sub-group "name" of a group.
OMobj_id child(OMobj_id group, const char* name, bool set);

// Element count of an array item (-1 when it cannot be had).
int64_t item_size(OMobj_id group, const char* name);

// Field slots: the kit's field members by name.
int field_counts(OMobj_id field, int64_t* nnodes, int* ncell_sets, int64_t* ncells0);
int field_clear(OMobj_id field);

}  // namespace kz::vacs

#define KZ_TRY(x)                         \
    do {                                  \
        if ((x) != K_SUCCESS) return -1;  \
    } while (0)
