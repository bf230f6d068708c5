// The offset search of the model matching, written so that the compiler vectorises the row over ix: each distance
// is formed as the kit's point distance does (float differences, their squares summed in double in x, y, z order,
// the root in double, 0 below 1e-20, stored as float) and the sums are added in float in the order of the points.
#pragma GCC optimize("O3", "no-math-errno")
#include "manipul/mat_ctl/mat_ctl_search.h"

#include <cmath>

namespace {

constexpr int kRange = 500, kRow = 2 * kRange;

struct Offsets {
    double v[kRow];
    Offsets() {
        for (int i = 0; i < kRow; ++i) v[i] = 0.01 * (i - kRange);
    }
};
const Offsets kOff;

}  // namespace

KZmatch_best KZmatching_control_search(int m, const float (*p1)[3], const float (*base)[5][3]) {
    KZmatch_best best{1e10f, 0, 0, 0};
    alignas(64) float sums[kRow];
    for (int i = 0; i < m; ++i)
        for (int iy = -kRange; iy < kRange; ++iy) {
            for (float& s : sums) s = 0;
            for (int k = 0; k < m; ++k) {
                const float* q = base[i][k];
                const float wy = static_cast<float>(static_cast<double>(q[1]) + 0.01 * iy);
                const float dy = wy - p1[k][1], dz = q[2] - p1[k][2];
                // the squares join in x, y, z order: (dx² + dy²) + dz²
                const double dy2 = static_cast<double>(dy) * dy, dz2 = static_cast<double>(dz) * dz;
                float* __restrict out = sums;
                for (int j = 0; j < kRow; ++j) {
                    const float dx = static_cast<float>(static_cast<double>(q[0]) + kOff.v[j]) - p1[k][0];
                    double s = static_cast<double>(dx) * dx;
                    s += dy2;
                    s += dz2;
                    out[j] += static_cast<float>(s < 1e-20 ? 0.0 : std::sqrt(s));
                }
            }
            for (int j = 0; j < kRow; ++j)
                if (sums[j] < best.sum) best = {sums[j], i, j - kRange, iy};
        }
    return best;
}
