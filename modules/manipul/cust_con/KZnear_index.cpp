#include "manipul/cust_con/KZnear_index.h"

#include <algorithm>
#include <cmath>

int KZnearIndex::cell_of(int axis, float v) const {
    const double c = std::floor((static_cast<double>(v) - lo_[axis]) / size_);
    if (c < 0) return 0;
    if (c >= dim_[axis]) return dim_[axis] - 1;
    return static_cast<int>(c);
}

bool KZnearIndex::build(int nnodes, const float* coords, const unsigned char* flags) {
    start_.clear();
    entries_.clear();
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
    // Cell boundaries are found in double from lo_ and size_: far more than their rounding at this scale.
    double scale = size_;
    for (int a = 0; a < 3; ++a) scale = std::max(scale, std::fabs(static_cast<double>(lo_[a])) + ext[a]);
    slack_ = scale * 1e-9;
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
        entries_.resize(static_cast<size_t>(count));
        std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
        k = 0;
        for (int i = 0; i < nnodes; ++i)  // ascending node numbers within each cell
            if (flags[i]) {
                const float* c = coords + 3L * i;
                entries_[static_cast<size_t>(fill[static_cast<size_t>(cell[static_cast<size_t>(k++)])]++)] =
                    Entry{c[0], c[1], c[2], i};
            }
    } catch (const std::bad_alloc&) {
        start_.clear();
        entries_.clear();
        return false;
    }
    return true;
}

int KZnearIndex::nearest(const float* p) const {
    if (entries_.empty()) return -1;
    int best = -1;
    float bestd = 1e20f;
    // A cell whose box lies farther than this holds no node that could replace the best or tie with it (the
    // same margin for float32 rounding as the shells' bound below).
    double bound = static_cast<double>(bestd) * (1 + 1e-5) + 1e-30;
    const int c0[3] = {cell_of(0, p[0]), cell_of(1, p[1]), cell_of(2, p[2])};
    const int rmax = std::max({dim_[0], dim_[1], dim_[2]});
    // Squared distance from p to the box of cell c along axis a (0 inside; the outermost cells reach to
    // infinity, as they hold the nodes clamped into them), less a margin for the rounding of cell boundaries.
    const double off[3] = {static_cast<double>(p[0]) - lo_[0], static_cast<double>(p[1]) - lo_[1],
                           static_cast<double>(p[2]) - lo_[2]};
    const double size = size_, slack = slack_;
    auto box_gap2 = [&](int a, int c) {
        double g = 0;
        if (c > 0) g = static_cast<double>(c) * size - off[a];
        if (c + 1 < dim_[a]) g = std::max(g, off[a] - static_cast<double>(c + 1) * size);
        g -= slack;
        return g > 0 ? g * g : 0.0;
    };
    const Entry* entries = entries_.data();
    const int32_t* start = start_.data();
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
        for (int z = std::max(0, c0[2] - r); z <= std::min(dim_[2] - 1, c0[2] + r); ++z) {
            const double gz = box_gap2(2, z);
            if (gz > bound) continue;
            for (int y = std::max(0, c0[1] - r); y <= std::min(dim_[1] - 1, c0[1] + r); ++y) {
                const double gzy = gz + box_gap2(1, y);
                if (gzy > bound) continue;
                const bool face = z == c0[2] - r || z == c0[2] + r || y == c0[1] - r || y == c0[1] + r;
                const size_t row = (static_cast<size_t>(z) * dim_[1] + y) * dim_[0];
                for (int x = c0[0] - r; x <= c0[0] + r; x += (face || r == 0) ? 1 : 2 * r) {
                    if (x < 0 || x >= dim_[0]) continue;
                    const int32_t e = start[row + x + 1];
                    int32_t j = start[row + x];
                    if (j == e || gzy + box_gap2(0, x) > bound) continue;
                    for (; j < e; ++j) {
                        const Entry& q = entries[j];
                        const float dx = p[0] - q.x, dy = p[1] - q.y, dz = p[2] - q.z;
                        const float d = dx * dx + dy * dy + dz * dz;
                        if (d < bestd || (d == bestd && best >= 0 && q.node < best)) {
                            bestd = d;
                            best = q.node;
                        }
                    }
                    bound = static_cast<double>(bestd) * (1 + 1e-5) + 1e-30;
                }
            }
        }
    }
    return best;
}
