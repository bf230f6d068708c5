// Value ranges of data arrays, one typed pass each: the range a component reports (its values, or the lengths of
// its vectors when it has more than one value per node or cell) and the per-value ranges of its vectors.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "kit.h"

namespace kz::kit::detail {

// Running minima and maxima side by side in a pass (see fld_range.cpp).
constexpr int kRangeLanes = 16;

// The value of T that no element is below (above): infinities for floating types.
template <class T>
constexpr T top() {
    if constexpr (std::numeric_limits<T>::has_infinity) return std::numeric_limits<T>::infinity();
    else return std::numeric_limits<T>::max();
}
template <class T>
constexpr T bottom() {
    if constexpr (std::numeric_limits<T>::has_infinity) return -std::numeric_limits<T>::infinity();
    else return std::numeric_limits<T>::lowest();
}

// The null value as a T; false when no T compares equal to it (a NaN, a value out of T's range, or one that T
// cannot hold exactly).
template <class T>
bool null_as(double v, T& out) {
    if (std::isnan(v)) return false;
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) return false;
    } else {
        const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
        const double hi = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        if (!(v >= lo && v < hi)) return false;
    }
    out = static_cast<T>(v);
    return static_cast<double>(out) == v;
}

// Smallest and largest of n values (values equal to nul left out when use_null); mn > mx when none is left.
template <class T, bool UseNull>
void scan_values(const T* p, xp_long n, T nul, T& mn, T& mx) {
    T lmn[kRangeLanes], lmx[kRangeLanes];
    for (int k = 0; k < kRangeLanes; ++k) lmn[k] = top<T>(), lmx[k] = bottom<T>();
    xp_long i = 0;
    for (; i + kRangeLanes <= n; i += kRangeLanes)
        for (int k = 0; k < kRangeLanes; ++k) {
            const T x = p[i + k];
            const bool keep = !UseNull || x != nul;
            lmn[k] = (keep & (x < lmn[k])) ? x : lmn[k];
            lmx[k] = (keep & (x > lmx[k])) ? x : lmx[k];
        }
    for (; i < n; ++i) {
        const T x = p[i];
        const bool keep = !UseNull || x != nul;
        lmn[0] = (keep & (x < lmn[0])) ? x : lmn[0];
        lmx[0] = (keep & (x > lmx[0])) ? x : lmx[0];
    }
    mn = lmn[0], mx = lmx[0];
    for (int k = 1; k < kRangeLanes; ++k) {
        mn = lmn[k] < mn ? lmn[k] : mn;
        mx = lmx[k] > mx ? lmx[k] : mx;
    }
}


// The range of `count` values of `type` read as vectors of `veclen` values: for veclen 1 the smallest and the
// largest value, above 1 the shortest and the longest vector length. With null_on, a value equal to nullv (for
// vectors: a vector holding it in any place) is left out; NaNs are left out always. False for an unknown type;
// with nothing left, lo = hi = 0.
bool data_range(int type, const void* data, xp_long count, int veclen, bool null_on, double nullv, double& lo,
                double& hi);

// Per place k < veclen, the smallest and the largest value of the vectors (null values left out as above):
// lo[k], hi[k] (0 when nothing is left). False for an unknown type.
bool data_place_ranges(int type, const void* data, xp_long count, int veclen, bool null_on, double nullv, float* lo,
                       float* hi);

}  // namespace kz::kit::detail
