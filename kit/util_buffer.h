// A growable array on malloc/realloc for the results of the mapping algorithms. Growing a large block moves its
// pages instead of copying them, and a finished block can be handed over (release()) to become a kit array
// without a copy, which matters for iso-surfaces of large volumes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kz::kit {
void advise_large(void* p, size_t bytes);  // arr.h
}

namespace kz::util {

template <class T>
class Buffer {
    static_assert(std::is_trivially_copyable_v<T>, "Buffer holds plain values");

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    Buffer() = default;
    Buffer(std::initializer_list<T> v) { assign(v.begin(), v.end()); }
    Buffer(const Buffer& o) { assign(o.begin(), o.end()); }
    Buffer(Buffer&& o) noexcept { swap(o); }
    Buffer& operator=(const Buffer& o) {
        if (this != &o) {
            clear();
            assign(o.begin(), o.end());
        }
        return *this;
    }
    Buffer& operator=(Buffer&& o) noexcept {
        Buffer t(std::move(o));
        swap(t);
        return *this;
    }
    ~Buffer() { std::free(p_); }

    void swap(Buffer& o) noexcept {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
        std::swap(cap_, o.cap_);
    }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }
    T& operator[](size_t i) { return p_[i]; }
    const T& operator[](size_t i) const { return p_[i]; }
    T& back() { return p_[n_ - 1]; }
    void clear() { n_ = 0; }

    void push_back(T v) {
        if (n_ == cap_) grow(n_ + 1);
        p_[n_++] = v;
    }
    void reserve(size_t n) {
        if (n > cap_) set_capacity(n);
    }
    // n more values whose every entry the caller writes before reading it, the room grown as push_back grows it;
    // the first of them.
    T* extend_for_overwrite(size_t n) {
        if (n > cap_ - n_) grow(n_ + n);
        n_ += n;
        return p_ + (n_ - n);
    }
    void resize(size_t n, T v = T()) {
        reserve(n);
        for (size_t i = n_; i < n; ++i) p_[i] = v;
        n_ = n;
    }
    // n values whose every entry the caller writes before reading it: the room is taken, nothing is stored.
    void resize_for_overwrite(size_t n) {
        reserve(n);
        n_ = n;
    }
    template <class It>
    void assign(It first, It last) {
        n_ = 0;
        reserve(static_cast<size_t>(last - first));
        for (; first != last; ++first) p_[n_++] = *first;
    }
    // Hands the block to the caller (free() it); the buffer is empty afterwards. Null when it holds nothing.
    T* release() {
        T* p = n_ ? p_ : nullptr;
        if (!n_) std::free(p_);
        p_ = nullptr;
        n_ = cap_ = 0;
        return p;
    }

    friend bool operator==(const Buffer& a, const Buffer& b) {
        return a.n_ == b.n_ && (a.n_ == 0 || std::memcmp(a.p_, b.p_, a.n_ * sizeof(T)) == 0);
    }
    friend bool operator==(const Buffer& a, const std::vector<T>& b) {
        return a.n_ == b.size() && (a.n_ == 0 || std::memcmp(a.p_, b.data(), a.n_ * sizeof(T)) == 0);
    }

private:
    void grow(size_t need) { set_capacity(std::max(need, cap_ < 64 ? size_t(64) : cap_ * 2)); }
    void set_capacity(size_t cap) {
        if (cap > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* q = std::realloc(p_, cap * sizeof(T));
        if (!q) throw std::bad_alloc();
        p_ = static_cast<T*>(q);
        if (cap > cap_) kz::kit::advise_large(p_, cap * sizeof(T));
        cap_ = cap;
    }
    T* p_ = nullptr;
    size_t n_ = 0, cap_ = 0;
};

}  // namespace kz::util
