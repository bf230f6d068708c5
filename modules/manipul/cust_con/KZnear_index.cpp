#include "manipul/cust_con/KZnear_index.h"

#include <algorithm>
#include <cmath>

namespace {

float dist2(const float* a, const float* p) {
    const float dx = p[0] - a[0], dy = p[1] - a[1], dz = p[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

int KZnearIndex::cell_of(int axis, float v) const {
    const double c = std::floor((static_cast<double>(v) - lo_[axis]) / size_);
    if (c < 0) return 0;
    if (c >= dim_[axis]) return dim_[axis] - 1;
    return static_cast<int>(c);
}

bool KZnearIndex::build(int nnodes, const float* coords, const unsigned char* flags) {
    coords_ = coords;
    start_.clear();
    nodes_.clear();
    dim_[0] = dim_[1] = dim_[2] = 0;
    float hi[3] = {0, 0, 0};
    int count = 0;
    for (int i = 0; i < nnodes; ++i) {
        if (!flags[i]) continue;
        const float* c = coords + 3L * i;
        for (int a = 0; a < 3; ++a) {
            lo_[a] = count ? std::min(lo_[a], c[a]) : c[a];
            hi[a] = count ? std::max(hi[a], c[a]) : c[a];
        }
        ++count;
    }
    if (count == 0) return true;
    // About two candidates per cell.
    double ext[3], volume = 1;
    for (int a = 0; a < 3; ++a) ext[a] = std::max(1e-6, static_cast<double>(hi[a]) - lo_[a]);
    const double emax = std::max({ext[0], ext[1], ext[2]});
    for (int a = 0; a < 3; ++a) volume *= std::max(ext[a], emax * 1e-3);
    size_ = static_cast<float>(std::max(std::cbrt(volume * 2.0 / count), emax * 1e-4));
    long cells = 1;
    for (int a = 0; a < 3; ++a) {
        dim_[a] = std::max(1, std::min(1024, static_cast<int>(ext[a] / size_) + 1));
        cells *= dim_[a];
    }
    try {
        std::vector<int32_t> cell(static_cast<size_t>(count));
        start_.assign(static_cast<size_t>(cells) + 1, 0);
        int k = 0;
        for (int i = 0; i < nnodes; ++i) {
            if (!flags[i]) continue;
            const float* c = coords + 3L * i;
            const int id = (cell_of(2, c[2]) * dim_[1] + cell_of(1, c[1])) * dim_[0] + cell_of(0, c[0]);
            cell[static_cast<size_t>(k++)] = id;
            ++start_[static_cast<size_t>(id) + 1];
        }
        for (size_t j = 1; j < start_.size(); ++j) start_[j] += start_[j - 1];
        nodes_.assign(static_cast<size_t>(count), 0);
        std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
        k = 0;
        for (int i = 0; i < nnodes; ++i)  // ascending node numbers within each cell
            if (flags[i]) nodes_[static_cast<size_t>(fill[static_cast<size_t>(cell[static_cast<size_t>(k++)])]++)] = i;
    } catch (const std::bad_alloc&) {
        start_.clear();
        nodes_.clear();
        return false;
    }
    return true;
}

int KZnearIndex::nearest(const float* p) const {
    if (nodes_.empty()) return -1;
    int best = -1;
    float bestd = 1e20f;
    const int c0[3] = {cell_of(0, p[0]), cell_of(1, p[1]), cell_of(2, p[2])};
    const int rmax = std::max({dim_[0], dim_[1], dim_[2]});
    for (int r = 0; r <= rmax; ++r) {
        // Every node outside the shells searched so far lies at least this far from p (double, with a margin
        // so that float32 rounding can never hide a nearer node).
        if (best >= 0 && r > 0) {
            double gap = 1e300;
            for (int a = 0; a < 3; ++a) {
                const double lo = lo_[a] + static_cast<double>(c0[a] - r + 1) * size_;
                const double hi = lo_[a] + static_cast<double>(c0[a] + r) * size_;
                const double below = c0[a] - r + 1 <= 0 ? 1e300 : p[a] - lo;
                const double above = c0[a] + r >= dim_[a] ? 1e300 : hi - p[a];
                gap = std::min({gap, below, above});
            }
            if (gap > 0 && gap * gap > static_cast<double>(bestd) * (1 + 1e-5) + 1e-30) break;
        }
        for (int z = c0[2] - r; z <= c0[2] + r; ++z) {
            if (z < 0 || z >= dim_[2]) continue;
            for (int y = c0[1] - r; y <= c0[1] + r; ++y) {
                if (y < 0 || y >= dim_[1]) continue;
                const bool face = z == c0[2] - r || z == c0[2] + r || y == c0[1] - r || y == c0[1] + r;
                for (int x = c0[0] - r; x <= c0[0] + r; x += (face || r == 0) ? 1 : 2 * r) {
                    if (x < 0 || x >= dim_[0]) continue;
                    const size_t id = (static_cast<size_t>(z) * dim_[1] + y) * dim_[0] + x;
                    for (int32_t j = start_[id]; j < start_[id + 1]; ++j) {
                        const int node = nodes_[static_cast<size_t>(j)];
                        const float d = dist2(coords_ + 3L * node, p);
                        if (d < bestd || (d == bestd && best >= 0 && node < best)) {
                            bestd = d;
                            best = node;
                        }
                    }
                }
            }
        }
    }
    return best;
}
