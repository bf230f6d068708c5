// Statistics over single-precision value arrays and least-squares straight-line fits.
#pragma once

#include <cstdint>

// Spread |max - min| of the values; 0 for n < 1.
void KZcalc_array_fabs(int32_t n, const float* v, float* range);
// Mean in single precision; 0 for n < 1.
void KZcalc_array_average(int32_t n, const float* v, float* mean);
// Mean and population standard deviation; both 0 for n < 1.
void KZcalc_array_stddeflect(int32_t n, const float* v, float* mean, float* dev);
// Walks from index 0 while the values come strictly nearer to *target; index 0 for n <= 1.
void KZcalc_array_nearist(int32_t n, const float* v, const float* target, int32_t* index);

// y = a x + b; -1 (outputs untouched) when the x values do not span a line.
int KZcalc_least_square(int32_t n, const double* x, const double* y, double* a, double* b);
// x = a z + b and y = a z + b, z being the abscissa.
int KZcalc_least_square_xz(int32_t n, const double* x, const double* z, double* a, double* b);
int KZcalc_least_square_yz(int32_t n, const double* y, const double* z, double* a, double* b);
// Line x = ax z + bx, y = ay z + by through n points.
int KZcalc_least_square_3dz(int32_t n, const float* pts, double* ax, double* ay, double* bx, double* by);
// The same line through the centroids of 4-wide slabs of the listed nodes across direction d,
// starting near the reference point p.
int KZcalc_least_square_3dz2(const float* coords, int32_t nnode, int32_t n, const int32_t* list, const double* d,
                             const float* p, double* ax, double* ay, double* bx, double* by);
