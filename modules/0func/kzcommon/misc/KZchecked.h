// Checked arithmetic on counts and sizes: the result, or false when it does not fit in the type (the target is
// then left as it may be, and must not be used).
#pragma once

#include <type_traits>

namespace kz {

template <class T>
[[nodiscard]] bool checked_add(T a, T b, T* out) {
    static_assert(std::is_integral_v<T>);
    return !__builtin_add_overflow(a, b, out);
}

template <class T>
[[nodiscard]] bool checked_mul(T a, T b, T* out) {
    static_assert(std::is_integral_v<T>);
    return !__builtin_mul_overflow(a, b, out);
}

}  // namespace kz
