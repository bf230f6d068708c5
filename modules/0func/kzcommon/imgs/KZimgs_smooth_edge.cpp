// Edge-preserving mean: each pixel takes the mean of the most uniform of several sub-regions of
// its window (smallest range; the first listed region wins a tie).
#include "calc/KZcalc_stat.h"
#include "KZimgs.h"

#include <cstring>

namespace kz {
namespace {

struct Off {
    int dx, dy;
};

// Regions of the three window types, each as a list of offsets in summing order.
const Off kType1[8][4] = {
    {{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}}, {{0, 0}, {1, -1}, {1, 0}, {1, 1}},
    {{0, 0}, {-1, -1}, {0, -1}, {1, -1}}, {{0, 0}, {-1, 1}, {0, 1}, {1, 1}},
    {{0, -1}, {0, 0}, {-1, -1}, {-1, 0}}, {{0, -1}, {0, 0}, {1, -1}, {1, 0}},
    {{0, 1}, {0, 0}, {1, 1}, {1, 0}},     {{0, 1}, {0, 0}, {-1, 1}, {-1, 0}},
};
const Off kBlock[9] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
const Off kType2[8][7] = {
    {{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {-2, -1}, {-2, 0}, {-2, 1}},
    {{0, 0}, {1, -1}, {1, 0}, {1, 1}, {2, -1}, {2, 0}, {2, 1}},
    {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, -2}, {0, -2}, {1, -2}},
    {{0, 0}, {-1, 1}, {0, 1}, {1, 1}, {-1, 2}, {0, 2}, {1, 2}},
    {{0, -1}, {0, 0}, {-1, -2}, {-1, -1}, {-1, 0}, {-2, -2}, {-2, -1}},
    {{0, -1}, {0, 0}, {1, -2}, {1, -1}, {1, 0}, {2, -2}, {2, -1}},
    {{0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}, {2, 2}, {2, 1}},
    {{0, 1}, {0, 0}, {-1, 2}, {-1, 1}, {-1, 0}, {-2, 2}, {-2, 1}},
};
const Off kType3[8][10] = {
    {{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {-2, -1}, {-2, 0}, {-2, 1}, {-3, -1}, {-3, 0}, {-3, 1}},
    {{0, 0}, {1, -1}, {1, 0}, {1, 1}, {2, -1}, {2, 0}, {2, 1}, {3, -1}, {3, 0}, {3, 1}},
    {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, -2}, {0, -2}, {1, -2}, {-1, -3}, {0, -3}, {1, -3}},
    {{0, 0}, {-1, 1}, {0, 1}, {1, 1}, {-1, 2}, {0, 2}, {1, 2}, {-1, 3}, {0, 3}, {1, 3}},
    {{0, -1}, {0, 0}, {-1, -2}, {-1, -1}, {-1, 0}, {-2, -3}, {-2, -2}, {-2, -1}, {-3, -3}, {-3, -2}},
    {{0, -1}, {0, 0}, {1, -2}, {1, -1}, {1, 0}, {2, -3}, {2, -2}, {2, -1}, {3, -3}, {3, -2}},
    {{0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}, {2, 3}, {2, 2}, {2, 1}, {3, 3}, {3, 2}},
    {{0, 1}, {0, 0}, {-1, 2}, {-1, 1}, {-1, 0}, {-2, 3}, {-2, 2}, {-2, 1}, {-3, 3}, {-3, 2}},
};

struct Region {
    const Off* off;
    int n;
};

}  // namespace
}  // namespace kz

void KZimgs_image_smooth_edge(KimgDims dims, int type, const float* src, float* dst) {
    if (dims.nx < 1 || dims.ny < 1 || !src || !dst) return;
    const int64_t nx = dims.nx, ny = dims.ny;
    std::memcpy(dst, src, static_cast<size_t>(nx * ny) * sizeof(float));
    kz::Region regions[9];
    int nreg = 0;
    if (type == 1) {
        for (const auto& r : kz::kType1) regions[nreg++] = {r, 4};
    } else if (type == 2 || type == 3) {
        regions[nreg++] = {kz::kBlock, 9};
        if (type == 2)
            for (const auto& r : kz::kType2) regions[nreg++] = {r, 7};
        else
            for (const auto& r : kz::kType3) regions[nreg++] = {r, 10};
    } else {
        return;
    }
    const int m = type;
    if (nx < 2 * m + 1 || ny < 2 * m + 1) return;
    // offsets of each region as pixel index steps
    int64_t steps[9][10];
    for (int k = 0; k < nreg; ++k)
        for (int j = 0; j < regions[k].n; ++j) steps[k][j] = regions[k].off[j].dx + nx * regions[k].off[j].dy;
    float vals[10];
    for (int64_t y = m; y < ny - m; ++y)
        for (int64_t x = m; x < nx - m; ++x) {
            const int64_t i = x + nx * y;
            float best_range = 0.0f, best_mean = 0.0f;
            for (int k = 0; k < nreg; ++k) {
                for (int j = 0; j < regions[k].n; ++j) vals[j] = src[i + steps[k][j]];
                float range = 0.0f, mean = 0.0f;
                KZcalc_array_fabs(regions[k].n, vals, &range);
                if (k > 0 && !(range < best_range)) continue;
                KZcalc_array_average(regions[k].n, vals, &mean);
                best_range = range;
                best_mean = mean;
            }
            dst[i] = best_mean;
        }
}
