// Holder of one array that lives in the object manager: fetches the element pointer in an access mode when it is
// made and hands it back to the kit when it is destroyed. SelectedItems is the selection of a list control, held
// over the list's "selectedItems" array.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "KZvacs.h"
#include "om.h"
#include "omx.h"

// One triangle of a cell set's node connectivity.
struct OmTriangle {
    xp_long n[3];
};

namespace kz::vacs::detail {
template <typename T>
struct ElemType;
template <>
struct ElemType<int> {
    static constexpr int code = OM_TYPE_INT;
};
template <>
struct ElemType<double> {
    static constexpr int code = OM_TYPE_DOUBLE;
};
template <>
struct ElemType<OmTriangle> {
    static constexpr int code = OM_TYPE_LONG;
    static constexpr int per = 3;
};
template <typename T>
constexpr int per_elem() {
    if constexpr (requires { ElemType<T>::per; })
        return ElemType<T>::per;
    else
        return 1;
}
}  // namespace kz::vacs::detail

template <typename T>
class OmArrayPtr {
public:
    // mode: OM_GET_ARRAY_RD (0) or OM_GET_ARRAY_RW (2). A failed fetch leaves a null pointer.
    OmArrayPtr(OMobj_id id, int mode) : free_(KZvacs_free_array), id_(id), mode_(mode) { fetch(); }
    OmArrayPtr(const OmArrayPtr&) = delete;
    OmArrayPtr& operator=(const OmArrayPtr&) = delete;
    ~OmArrayPtr() { free_(ptr_); }

    T* operator[](int i) const { return ptr_ + i; }
    T* get() const { return ptr_; }
    // Elements of the array, never more than the pointer reaches (0 without a pointer).
    int size() const {
        if (!ptr_) return 0;
        xp_long n = 0;
        if (OMget_array_size_n(id_, &n) != OM_STAT_SUCCESS) n = 0;
        n /= kz::vacs::detail::per_elem<T>();
        return static_cast<int>(std::clamp<xp_long>(std::min(n, fetched_), 0, INT32_MAX));
    }
    T* begin() const { return ptr_; }
    T* end() const { return ptr_ + size(); }
    // Gives the array n elements and fetches the pointer again; false when the array then holds fewer.
    bool resize(int n) {
        if (ptr_) {
            free_(ptr_);
            ptr_ = nullptr;
        }
        OMset_array_size(id_, static_cast<xp_long>(n) * kz::vacs::detail::per_elem<T>());
        fetch();
        return ptr_ != nullptr ? fetched_ >= n : n <= 0;
    }

private:
    void fetch() {
        int type = kz::vacs::detail::ElemType<T>::code;
        void* p = nullptr;
        xp_long count = 0;
        fetched_ = 0;
        if (OMget_array_sz_n(id_, &type, &p, &count, mode_) != OM_STAT_SUCCESS ||
            type != kz::vacs::detail::ElemType<T>::code) {
            KZvacs_free_array(p);
            ptr_ = nullptr;
            return;
        }
        ptr_ = static_cast<T*>(p);
        fetched_ = count / kz::vacs::detail::per_elem<T>();
    }

    T* ptr_ = nullptr;
    void (*free_)(void*);
    OMobj_id id_;
    int mode_;
    xp_long fetched_ = 0;
};

class SelectedItems {
public:
    SelectedItems(int count, const OMXobj& selected_items)
        : count_(count), sel_(selected_items.obj_val(), OM_GET_ARRAY_RW) {}
    // Replaces the selection by the given item indexes, in their order; false when the array cannot hold them.
    bool assign(const std::vector<int>& items);
    // Appends every item index 0 to count-1 that is not selected, ascending.
    void unselected(std::vector<int>& out) const;
    const OmArrayPtr<int>& selection() const { return sel_; }

private:
    int count_;
    OmArrayPtr<int> sel_;
};
