// Slice and volume image processing: slice compression, region filling, morphology and
// distance maps, pixel conversion and resizing, smoothing, edges, histograms and clustering.
// Every function works on caller-owned arrays; slices are row-major (pixel x + nx * y),
// volumes slice after slice (voxel x + nx * (y + ny * z)).
#pragma once

#include <cstdint>

// Size of a slice (nx, ny) or volume (nx, ny, nz).
struct KimgDims {
    int32_t nx;
    int32_t ny;
    int32_t nz;
};

// One record of the seed stack of the scanline fill.
struct KfillSeed {
    int32_t x;       // column of the seed pixel
    int32_t y;       // its row
    int32_t pleft;   // first column of the span the seed was found from
    int32_t pright;  // last column of that span
    int32_t prow;    // row of that span
    int32_t active;  // 1 still to be processed, 0 dropped
};

// ---------------- slice compression ----------------
// Codes nx * ny 16-bit pixels (signed flag 0: unsigned values) into out, which holds at least
// 3 * nx * ny bytes; *len receives the stream length.
void KZimgs_image_compress(KimgDims dims, int32_t sign, const int16_t* pixels, unsigned char* out, int32_t* len);
// Decodes nx * ny pixels from a stream of inlen bytes. Returns the bytes consumed, or -1 when
// the stream ends before every pixel is decoded (out may then be partly written).
int64_t KZimgs_image_uncompress(KimgDims dims, int32_t sign, const unsigned char* in, int64_t inlen, int16_t* out);

// ---------------- region filling and labelling ----------------
// Results: 1 success, -1 no work memory or a seed outside the slice.
int KZimgs_paint_image_count(KimgDims dims, int x, int y, const unsigned char* value, unsigned char* image,
                             int* count);
int KZimgs_paint_image_pick(KimgDims dims, int x, int y, const unsigned char* value, unsigned char* image);
int KZimgs_paint_imageint_count(KimgDims dims, int x, int y, int value, int32_t* image, int* count);
int KZimgs_paint_image_all_rtn(int x, int y, int label, KimgDims dims, const unsigned char* image, int32_t* labels,
                               int* flag);
int KZimgs_paint_image_all(KimgDims dims, const unsigned char* value, unsigned char* image);

// ---------------- morphology and distance maps ----------------
// Method codes: 0 automatic, 1 standard, 2 perfect.
int KZimgs_morph_length_image_standard(KimgDims dims, const unsigned char* image, int inverse, int32_t* dist);
int KZimgs_morph_length_image_perfect(KimgDims dims, const unsigned char* image, int inverse, int32_t* dist);
int KZimgs_morph_length_image_standard2(KimgDims dims, const unsigned char* image, int inverse, int32_t* dist);
int KZimgs_morph_length_image_auto(KimgDims dims, const unsigned char* image, int inverse, int method, int length,
                                   int32_t* dist, int* method_used);
int KZimgs_morph_length_image(KimgDims dims, const unsigned char* image, int inverse, int method, int32_t* dist,
                              int* method_used);
int KZimgs_morph_shrink_image(int length, KimgDims dims, unsigned char* image);
int KZimgs_morph_expand_image(int length, const unsigned char* value, KimgDims dims, unsigned char* image);

// ---------------- pixel conversion and resizing ----------------
void KZimgs_image_pixeltype(KimgDims dims, const double* a, const double* b, int* cls, int* parts);
void KZimgs_image_s2char_mmxreset(KimgDims dims, int sign, const int16_t* src, unsigned char* dst, int* vmin,
                                  int* vmax);
void KZimgs_image_s2float(KimgDims dims, int sign, const int16_t* src, float* dst);
void KZimgs_image_s2float_crop(KimgDims dims, int sign, const int* xr, const int* yr, const int16_t* src, float* dst);
void KZimgs_image_s2float_clamp(KimgDims dims, int sign, const int* range, int kind, const float* window,
                                const int16_t* src, float* dst);
// box: x0, y0, z0, x1, y1, z1 (inclusive).
void KZimgs_image_s2float_custom(int axis, int position, int sub, int kind, const float* window, KimgDims dims,
                                 const int* box, int sign, const int16_t* volume, const int* range, float* dst);
void KZimgs_image_f2char(KimgDims dims, const float* src, int lo, int hi, unsigned char* dst);
void KZimgs_image_f2char_mmxreset(KimgDims dims, const float* src, unsigned char* dst, float* vmin, float* vmax);
void KZimgs_image_f2char_custom(KimgDims dims, const float* src, int lo, int hi, const unsigned char* value,
                                unsigned char* dst);
void KZimgs_image_f2short(KimgDims dims, int sign, const float* src, int16_t* dst);
void KZimgs_image_f2bit_volume_custom(KimgDims dims, int axis, int position, const float* image, int lo, int hi,
                                      unsigned char* bits);
void KZimgs_image_upsize(KimgDims dims, const float* src, int mode, int* new_nx, int* new_ny, float* dst);
// Pixels of 4 bytes (float or int32).
void KZimgs_image_downsize(KimgDims dims, const void* src, int mode, int* new_nx, int* new_ny, void* dst);

// ---------------- smoothing ----------------
void KZimgs_image_kernel2d(int r, const double* sigma, double* kernel);
void KZimgs_image_smooth_median(KimgDims dims, const float* src, float* dst);
void KZimgs_image_smooth_average(KimgDims dims, int mode, const float* src, float* dst);
void KZimgs_image_smooth_gauss(KimgDims dims, int type, const float* src, float* dst);
void KZimgs_image_smooth_edge(KimgDims dims, int type, const float* src, float* dst);
void KZimgs_image_smooth_bilateral(KimgDims dims, int type, const float* src, float* dst);

// ---------------- edges, histograms and clustering ----------------
void KZimgs_image_edge_sobel(KimgDims dims, const float* src, float* dst);
void KZimgs_image_edge_prewitt(KimgDims dims, const float* src, float* dst, unsigned char* dir);
void KZimgs_image_edge_laplace(KimgDims dims, int type, const float* src, float* dst);
void KZimgs_image_edge_laplace_zcross(KimgDims dims, int type, const float* lap, float* dst);
void KZimgs_image_gradient_mag(KimgDims dims, const float* src, float* dst);
void KZimgs_image_judge_histogram(KimgDims dims, int mode, int percent, const float* src, unsigned char* mask);
void KZimgs_image_levels_clamp(KimgDims dims, const float* window, float* image, const float* range);
void KZimgs_image_merge_added(KimgDims dims, int type, const float* weight, const float* src, const float* clamp,
                              const float* edge, float* dst);
// 1 regions found, 0 none, -1 no memory. The caller frees *labels, *sizes and *label_image.
int KZimgs_image_c2i_clustering(KimgDims dims, const unsigned char* mask, int* count, int32_t** labels,
                                int32_t** sizes, int32_t** label_image);
void KZimgs_image_circleval(KimgDims dims, const float* image, int cx, int cy, int radius, double* mean);
