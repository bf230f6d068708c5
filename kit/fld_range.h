// Value ranges of data arrays, one typed pass each: the range a component reports (its values, or the lengths of
// its vectors when it has more than one value per node or cell) and the per-value ranges of its vectors.
#pragma once

#include "kit.h"

namespace kz::kit::detail {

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
