/*
 * Samples gridded data by locating the position on each axis and blending the neighbouring
 * samples; table lookup and polyline refinement stand beside this. The volume samplers turn each
 * coordinate into a cell with a fraction, then hand the cells to one shared trilinear sum, where a
 * small callable reads a sample in its own type. Positions beyond an axis take the value at its
 * nearer end, so nothing is extrapolated. The prepared grid differs in how it finds the cell, not
 * in how it sums.
 */
#include "KZcalc_interp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "misc/KZmisc.h"

namespace kz {
namespace {

// Lower sample, upper sample and fraction of a coordinate on one axis.
struct Cell {
    // Both indices are read even when f gives one of them weight 0, so both must be valid.
    int64_t lo, hi;
    float f;
};

// Needs n of at least 2. Below the axis the result is cell 0 with fraction 0, above it cell n - 2
// with fraction 1. With c = {0, 1, 3, 7} and p = 5 the search tries mid = 1, moves lo to 2 and
// stops, giving f = (5 - 3) / 4 = 0.5.
Cell locate(float p, const float* c, int64_t n) {
    Cell r{0, 0, 0};
    int64_t cell;
    if (p < c[0]) {
        cell = 0;
    } else if (p > c[n - 1]) {
        cell = n - 2;
        r.f = 1.0f;
    } else {
        int64_t lo = 0, hi = n - 2;
        cell = -1;
        while (lo < hi) {
            const int64_t mid = (lo + hi) / 2;
            if (p > c[mid + 1]) {
                lo = mid + 1;
            } else if (p < c[mid]) {
                hi = mid;
            } else {
                cell = mid;
                break;
            }
        }
        // The search can narrow to a single cell without testing it; lo is then that cell.
        if (cell < 0) cell = lo;
        r.f = (p - c[cell]) / (c[cell + 1] - c[cell]);
    }
    r.lo = cell;
    r.hi = std::min(cell + 1, n - 1);
    return r;
}

template <class Sample>
float trilinear(const Cell (&ax)[3], KimgDims dims, Sample sample) {
    float sum = 0;
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 2; i++) {
                // Each corner weight is a product of f or 1 - f per axis; the eight add up to 1
                // apart from rounding.
                const float w = (i ? ax[0].f : 1 - ax[0].f) * (j ? ax[1].f : 1 - ax[1].f) * (k ? ax[2].f : 1 - ax[2].f);
                const int64_t x = i ? ax[0].hi : ax[0].lo, y = j ? ax[1].hi : ax[1].lo, z = k ? ax[2].hi : ax[2].lo;
                // x runs fastest, then y, then z. The index is formed in 64 bits because a volume
                // can hold more samples than an int can count.
                sum += sample(x + static_cast<int64_t>(dims.nx) * (y + static_cast<int64_t>(dims.ny) * z)) * w;
            }
    return sum;
}

template <class Sample>
float trilinear(const float* pos, KimgDims dims, const float* cx, const float* cy, const float* cz, Sample sample) {
    const Cell ax[3] = {locate(pos[0], cx, dims.nx), locate(pos[1], cy, dims.ny), locate(pos[2], cz, dims.nz)};
    return trilinear(ax, dims, sample);
}

bool usable(KimgDims d) { return d.nx >= 2 && d.ny >= 2 && d.nz >= 2; }

// The cell of p as locate finds it, on an axis of n samples c with `step` samples per unit length (0: search
// it): inside a strictly ascending axis the cell the mean spacing points to, moved until it holds p. Where p lies
// on a sample both neighbouring cells hold it, with fraction 1 and 0: the trilinear sum is the same either way.
Cell find(const float* c, int64_t n, float step, float p) {
    // Written as a negation so that a NaN coordinate also goes to locate and does not reach the
    // integer conversion below.
    if (step == 0.0f || !(p >= c[0] && p <= c[n - 1])) return locate(p, c, n);
    // Only a first guess: for c = {0, 1, 3, 7} the step is 3/7, so p = 2 gives 0.86, cell 0, and
    // the second loop moves on to cell 1 with f = 0.5. At p = c[n - 1] the guess can be n - 1, one
    // past the last cell, hence the clamp.
    int64_t cell = std::clamp<int64_t>(static_cast<int64_t>((p - c[0]) * step), 0, n - 2);
    while (cell > 0 && p < c[cell]) --cell;
    while (cell < n - 2 && p > c[cell + 1]) ++cell;
    return {cell, cell + 1, (p - c[cell]) / (c[cell + 1] - c[cell])};
}

}  // namespace
}  // namespace kz

void KZcalc_interp_struct_char(const float* pos, KimgDims dims, const unsigned char* vol, const float* cx,
                               const float* cy, const float* cz, unsigned char* out) {
    *out = 0;
    if (!kz::usable(dims)) return;
    const float v = kz::trilinear(pos, dims, cx, cy, cz, [&](int64_t i) { return static_cast<float>(vol[i]); });
    // Truncation toward zero, kept within the byte range (NaN gives 0).
    *out = v >= 255.0f ? 255 : v > 0.0f ? static_cast<unsigned char>(v) : 0;
}

void KZcalc_interp_struct_short(const float* pos, KimgDims dims, const int16_t* vol, int sign, const float* cx,
                                const float* cy, const float* cz, double* out) {
    *out = 0;
    if (!kz::usable(dims)) return;
    // Same bits, other reading: a stored -1 counts as 65535 when sign is 0.
    const auto* uvol = reinterpret_cast<const uint16_t*>(vol);
    *out = kz::trilinear(pos, dims, cx, cy, cz, [&](int64_t i) {
        return sign ? static_cast<float>(vol[i]) : static_cast<float>(uvol[i]);
    });
}

KZcalc_interp_grid::KZcalc_interp_grid(KimgDims dims, const float* cx, const float* cy, const float* cz)
    : dims_(dims), usable_(kz::usable(dims)) {
    const float* c[3] = {cx, cy, cz};
    const int64_t n[3] = {dims.nx, dims.ny, dims.nz};
    for (int a = 0; a < 3; ++a) {
        Axis& x = axis_[a];
        x.c = c[a];
        x.n = n[a];
        // An axis too short for a cell may have no sample to read, so the scan is skipped for all
        // three.
        if (!usable_) continue;
        bool ascending = true;
        // Equal neighbours or a NaN make this false, and the axis is then searched by locate.
        for (int64_t i = 0; i + 1 < x.n && ascending; ++i) ascending = x.c[i] < x.c[i + 1];
        const float span = x.c[x.n - 1] - x.c[0];
        // Four samples from 0 to 7 give 3 / 7. A span that overflows to infinity gives 0, which
        // sends find to locate.
        x.step = ascending && std::isfinite(span) && span > 0 ? static_cast<float>(x.n - 1) / span : 0.0f;
    }
}

float KZcalc_interp_grid::short_value(const float* pos, const int16_t* vol, int sign) const {
    if (!usable_) return 0.0f;
    const kz::Cell ax[3] = {kz::find(axis_[0].c, axis_[0].n, axis_[0].step, pos[0]),
                            kz::find(axis_[1].c, axis_[1].n, axis_[1].step, pos[1]),
                            kz::find(axis_[2].c, axis_[2].n, axis_[2].step, pos[2])};
    if (sign) return kz::trilinear(ax, dims_, [&](int64_t i) { return static_cast<float>(vol[i]); });
    const auto* uvol = reinterpret_cast<const uint16_t*>(vol);
    return kz::trilinear(ax, dims_, [&](int64_t i) { return static_cast<float>(uvol[i]); });
}

void KZcalc_interp_struct_pixel(const float* pos, int nx, int ny, const int32_t* slice, const float* cx,
                                const float* cy, double* out) {
    *out = 0;
    if (nx < 2 || ny < 2) return;
    const kz::Cell a = kz::locate(pos[0], cx, nx), b = kz::locate(pos[1], cy, ny);
    auto v = [&](int64_t x, int64_t y) { return static_cast<float>(slice[x + static_cast<int64_t>(nx) * y]); };
    // With fractions 0.25 in x and 0.5 in y the four weights are 0.375, 0.125, 0.375 and 0.125.
    const float s = v(a.lo, b.lo) * ((1 - a.f) * (1 - b.f)) + v(a.hi, b.lo) * (a.f * (1 - b.f)) +
                    v(a.lo, b.hi) * ((1 - a.f) * b.f) + v(a.hi, b.hi) * (a.f * b.f);
    *out = s;
}

int KZcalc_interp_line1d_dvalue(int n, const double* x, const double* y, const double* x0, double* y0) {
    *y0 = 0;
    if (n < 2) return -1;
    const double p = *x0;
    for (int i = 0; i + 1 < n; i++) {
        // Both ends belong to the interval and the first match wins: in x = {0, 1, 3} the value 1
        // returns interval 0, not 1.
        if (x[i] <= p && p <= x[i + 1]) {
            *y0 = y[i] + (y[i + 1] - y[i]) * (p - x[i]) / (x[i + 1] - x[i]);
            return i;
        }
    }
    if (p < x[0]) {
        *y0 = y[0];
        return 0;
    }
    *y0 = y[n - 2] + (y[n - 1] - y[n - 2]) * 1.0;
    return n - 2;
}

// The outputs are cleared first, so every return without a list leaves a null pointer and a count
// of 0. An unknown mode or a negative n also returns 1 that way, so test the pointer as well as
// the result.
int KZcalc_interp_create_curve(int mode, int count, const float* pts, int n, int* outcount, float** outpts) {
    *outcount = 0;
    *outpts = nullptr;
    if (count < 2) return 0;
    // Two points define only a straight line, and with n below 2 there are no inner points to
    // curve.
    if (count == 2 || n < 2) mode = 1;
    if ((mode != 0 && mode != 1) || n < 0) return 1;
    // Each segment adds its start and n - 1 inner points, and the last point comes once at the
    // end: 4 points with n = 10 give 31. The limit keeps three floats per point countable in an
    // int32.
    const int64_t total = static_cast<int64_t>(count - 1) * n + 1;
    if (total > INT32_MAX / 3) return -1;
    float* out = nullptr;
    if (do_K_ALLOC(&out, sizeof(float), static_cast<int32_t>(3 * total)) != K_SUCCESS || !out) return -1;
    if (mode == 1) {
        for (int64_t i = 0; i + 1 < count; i++) {
            const float* p = pts + 3 * i;
            float step[3];
            for (int c = 0; c < 3; c++) step[c] = (p[3 + c] - p[c]) / static_cast<float>(n);
            for (int64_t s = 0; s < n; s++)
                for (int c = 0; c < 3; c++)
                    out[3 * (i * n + s) + c] = static_cast<float>(static_cast<double>(p[c]) + static_cast<double>(step[c]) * s);
        }
    } else {
        std::vector<double> w;
        std::vector<float> q;
        try {
            w.resize(4 * static_cast<size_t>(n));
            q.resize(3 * (static_cast<size_t>(count) + 2));
        } catch (const std::bad_alloc&) {
            // The vectors free themselves, but the output list is a raw allocation and must be
            // released here.
            Kfree(&out);
            return -1;
        }
        // Weights of the cubic through four points at t = -1, 0, 1, 2, shared by all segments. At
        // t = 0 they are 0, 1, 0, 0, so the curve passes through the given points; at t = 0.5 they
        // are -0.0625, 0.5625, 0.5625, -0.0625.
        for (int64_t s = 0; s < n; s++) {
            const double t = static_cast<float>(s * (1.0 / n));
            w[4 * s] = -t * (t - 1) * (t - 2) / 6;
            w[4 * s + 1] = (t + 1) * (t - 1) * (t - 2) * 0.5;
            w[4 * s + 2] = (t - 2) * (t + 1) * t * (-0.5);
            w[4 * s + 3] = (t + 1) * t * (t - 1) / 6;
        }
        const float* last = pts + 3 * static_cast<int64_t>(count - 1);
        for (int c = 0; c < 3; c++) {
            // The end segments lack an outer neighbour, so one is extrapolated in a straight line
            // at each end: x values 0 and 1 at the start give -1. This shifts the given points by
            // one place in q.
            q[c] = pts[c] - (pts[3 + c] - pts[c]);
            q[3 * (static_cast<size_t>(count) + 1) + c] = last[c] + (last[c] - last[c - 3]);
        }
        std::copy(pts, pts + 3 * static_cast<int64_t>(count), q.begin() + 3);
        for (int64_t j = 0; j + 1 < count; j++)
            for (int64_t s = 0; s < n; s++)
                for (int c = 0; c < 3; c++) {
                    const double v = ((w[4 * s] * q[3 * j + c] + w[4 * s + 1] * q[3 * (j + 1) + c]) +
                                      w[4 * s + 2] * q[3 * (j + 2) + c]) +
                                     w[4 * s + 3] * q[3 * (j + 3) + c];
                    out[3 * (j * n + s) + c] = static_cast<float>(v);
                }
    }
    // Copied from the input, so the list ends on the given point without rounding.
    for (int c = 0; c < 3; c++) out[3 * (total - 1) + c] = pts[3 * static_cast<int64_t>(count - 1) + c];
    *outcount = static_cast<int>(total);
    *outpts = out;
    return 1;
}
