// Value ranges of data arrays in their own element type: sixteen running minima and maxima side by side, updated
// by selects rather than branches, so that the optimiser turns the pass into whole-vector minimum and maximum
// operations; the sixteen are folded into one at the end.
#include "fld_range.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "om_internal.h"

namespace kz::kit::detail {

namespace {

// Shortest and longest squared length of n vectors of vl values (vectors holding nul left out when use_null);
// mn > mx when none is left.
template <class T>
void scan_lengths(const T* p, xp_long n, int vl, bool use_null, T nul, double& mn, double& mx) {
    mn = std::numeric_limits<double>::infinity();
    mx = -mn;
    for (xp_long i = 0; i < n; ++i) {
        const T* v = p + i * vl;
        double s = 0;
        bool keep = true;
        for (int k = 0; k < vl; ++k) {
            const double x = static_cast<double>(v[k]);
            s += x * x;
            keep &= !use_null || v[k] != nul;
        }
        mn = (keep & (s < mn)) ? s : mn;
        mx = (keep & (s > mx)) ? s : mx;
    }
}

// f(values as const T*, whether null values are left out, the null value as a T) for the element type T.
template <class F>
bool with_values(int type, const void* data, bool null_on, double nullv, F&& f) {
    auto call = [&](auto tag) {
        using T = decltype(tag);
        T nul{};
        const bool use_null = null_on && null_as(nullv, nul);
        f(static_cast<const T*>(data), use_null, nul);
    };
    switch (type) {
    case DTYPE_CHAR: call(char{}); return true;
    case DTYPE_BYTE: call(uint8_t{}); return true;
    case DTYPE_SHORT: call(int16_t{}); return true;
    case DTYPE_INT: call(int32_t{}); return true;
    case DTYPE_FLOAT: call(float{}); return true;
    case DTYPE_DOUBLE: call(double{}); return true;
    case DTYPE_LONG: call(int64_t{}); return true;
    default: return false;
    }
}

}  // namespace

bool data_range(int type, const void* data, xp_long count, int veclen, bool null_on, double nullv, double& lo,
                double& hi) {
    lo = hi = 0;
    if (veclen < 1) veclen = 1;
    const xp_long n = data && count > 0 ? count / veclen : 0;
    return with_values(type, data, null_on, nullv, [&](const auto* p, bool use_null, auto nul) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
        if (n == 0) return;
        if (veclen == 1) {
            T mn, mx;
            if (use_null) scan_values<T, true>(p, n, nul, mn, mx);
            else scan_values<T, false>(p, n, nul, mn, mx);
            if (mn <= mx) lo = static_cast<double>(mn), hi = static_cast<double>(mx);
            return;
        }
        double mn, mx;
        scan_lengths(p, n, veclen, use_null, nul, mn, mx);
        if (mn <= mx) lo = std::sqrt(mn), hi = std::sqrt(mx);
    });
}

bool data_place_ranges(int type, const void* data, xp_long count, int veclen, bool null_on, double nullv, float* lo,
                       float* hi) {
    if (veclen < 1) return false;
    const xp_long n = data && count > 0 ? count / veclen : 0;
    return with_values(type, data, null_on, nullv, [&](const auto* p, bool use_null, auto nul) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
        std::vector<T> mn(static_cast<size_t>(veclen), top<T>()), mx(static_cast<size_t>(veclen), bottom<T>());
        for (xp_long i = 0; i < n; ++i)
            for (int k = 0; k < veclen; ++k) {
                const T x = p[i * veclen + k];
                const bool keep = !use_null || x != nul;
                mn[k] = (keep & (x < mn[k])) ? x : mn[k];
                mx[k] = (keep & (x > mx[k])) ? x : mx[k];
            }
        for (int k = 0; k < veclen; ++k) {
            const bool any = mn[k] <= mx[k];
            lo[k] = any ? static_cast<float>(mn[k]) : 0.0f;
            hi[k] = any ? static_cast<float>(mx[k]) : 0.0f;
        }
    });
}

}  // namespace kz::kit::detail
