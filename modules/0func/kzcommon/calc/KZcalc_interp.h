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
// A rectilinear grid prepared for many samples: short_value gives what KZcalc_interp_struct_short gives, with
// the cell of a coordinate found from its axis' mean spacing instead of a binary search where the axis ascends
// strictly. The axes are read, not copied: they must outlive it. Safe to use from several threads at once.
class KZcalc_interp_grid {
public:
    KZcalc_interp_grid(KimgDims dims, const float* cx, const float* cy, const float* cz);
    float short_value(const float* pos, const int16_t* vol, int sign) const;

private:
    struct Axis {
        const float* c = nullptr;
        int64_t n = 0;
        float step = 0;  // samples per unit length; 0: the axis is searched
    };
    KimgDims dims_;
    bool usable_;
    Axis axis_[3];
};
// Bilinear value of an int32 slice of nx x ny values.
void KZcalc_interp_struct_pixel(const float* pos, int nx, int ny, const int32_t* slice, const float* cx,
                                const float* cy, double* out);
// Linear value of the table (x, y) at *x0; returns the interval used (0 below, n - 2 above the
// table), -1 with the value 0 for fewer than two entries.
int KZcalc_interp_line1d_dvalue(int n, const double* x, const double* y, const double* x0, double* y0);
// Refines count points with n points per segment (mode 0 cubic, 1 linear) into a list allocated
// here (release with Kfree). 1 done, 0 for fewer than two points, -1 when memory runs out.
int KZcalc_interp_create_curve(int mode, int count, const float* pts, int n, int* outcount, float** outpts);
