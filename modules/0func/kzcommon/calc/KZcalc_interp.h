// Sampling on rectilinear grids (8-bit and 16-bit volumes, int32 slices) whose sample centres lie
// on ascending coordinate lists, linear interpolation in a table of double pairs, and the
// refinement of a polyline into a denser point list. Grid functions write 0 when an axis has fewer
// than two coordinates.
#pragma once

#include <cstdint>

#include "imgs/KZimgs.h"

// Trilinear value at pos, truncated and clamped to 0 ... 255.
void KZcalc_interp_struct_char(const float* pos, KimgDims dims, const unsigned char* vol, const float* cx,
                               const float* cy, const float* cz, unsigned char* out);
// Trilinear value of a 16-bit volume read as signed (sign 1) or unsigned (sign 0).
void KZcalc_interp_struct_short(const float* pos, KimgDims dims, const int16_t* vol, int sign, const float* cx,
                                const float* cy, const float* cz, double* out);
// Bilinear value of an int32 slice of nx x ny values.
void KZcalc_interp_struct_pixel(const float* pos, int nx, int ny, const int32_t* slice, const float* cx,
                                const float* cy, double* out);
// Linear value of the table (x, y) at *x0; returns the interval used (0 below, n - 2 above the
// table), -1 with the value 0 for fewer than two entries.
int KZcalc_interp_line1d_dvalue(int n, const double* x, const double* y, const double* x0, double* y0);
// Refines count points with n points per segment (mode 0 cubic, 1 linear) into a list allocated
// here (release with Kfree). 1 done, 0 for fewer than two points, -1 when memory runs out.
int KZcalc_interp_create_curve(int mode, int count, const float* pts, int n, int* outcount, float** outpts);

namespace kz {

// Where a coordinate lies on one axis of a grid: lower sample, upper sample and fraction between them.
struct GridCell {
    int64_t lo, hi;
    float f;
};

// One axis of at least two ascending coordinates (kept by the caller), located as the grid samplers above
// locate: below the first coordinate cell 0 at fraction 0, above the last the last cell at fraction 1. A
// strictly ascending axis finds the cell of a point by its equal-step estimate, checked against the cell's two
// coordinates (and moved by one cell when it misses); a point the estimate does not find is searched.
class GridAxis {
public:
    GridAxis(const float* c, int64_t n);
    GridCell locate(float p) const;

private:
    GridCell search(float p) const;
    const float* c_;
    int64_t n_;
    double first_ = 0, per_unit_ = 0;
    bool estimate_ = false;
};

// A 16-bit volume on a rectilinear grid sampled many times: the trilinear value of KZcalc_interp_struct_short
// (0 when an axis has fewer than two coordinates), with the axes prepared once.
class ShortGridSampler {
public:
    ShortGridSampler(KimgDims dims, const int16_t* vol, int sign, const float* cx, const float* cy, const float* cz);
    double at(const float* pos) const;

private:
    KimgDims dims_;
    const int16_t* vol_;
    bool sign_, usable_;
    GridAxis x_, y_, z_;
};

}  // namespace kz
