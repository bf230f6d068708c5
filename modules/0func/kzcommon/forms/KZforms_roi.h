// Region-of-interest file ".roi": a byte volume whose bits 0 to 6 mark seven regions, stored as
// runs after a header with the geometry, the position in the CT volume and the region settings.
#pragma once

#include <cstdint>

#include "KZforms.h"

struct PRJform_roi {
    char magic[8];          // "ROI120"
    int32_t dims[3];        // nx, ny, nz of the ROI volume
    double origin[2];       // x, y of the CT volume's first pixel
    double dij[2];          // pixel spacing in x and y
    double* dk;             // nz slice positions (owned)
    int32_t ctm_i[2];       // first and last column inside the CT volume
    int32_t ctm_j[2];       // first and last row
    int32_t ctm_k[2];       // first and last slice
    int32_t thres[7];       // threshold setting per region
    int32_t all_thval[14];  // threshold pair per region
    int32_t grpflag[7];     // > 0 when the region is in use
    unsigned char* volume;  // nx * ny * nz voxel bytes (owned)
};

// One region as a bit volume: rows of rowbytes bytes, first voxel in the highest bit.
struct PRJform_roibit {
    char magic[8];
    int32_t dims[3];
    int32_t rowbytes;  // (nx + 7) / 8
    int32_t nrow;      // ny
    int32_t nslice;    // nz
    double* x;         // nx voxel centres (owned)
    double* y;         // ny (owned)
    double* z;         // nz (owned)
    unsigned char mask;
    unsigned char* bits;  // nz * ny * rowbytes (owned)
};

// A region as float values per voxel, built by the volume utilities.
struct PRJform_roifloat {
    char magic[8];
    int32_t dims[3];
    int32_t rowbytes;
    int32_t nrow;
    int32_t nslice;
    double* x;
    double* y;
    double* z;
    unsigned char mask;
    float* values;  // nx * ny * nz (owned)
};

// Readers: 1 success, 0 the file cannot be opened, -1 a wrong magic, an inconsistent or short file
// (runs that end before the volume is covered included) or no memory; arrays are then released.
// A ROI belongs to its project's CT volume: where the CT file of the same name lies beside it, a ROI grid larger
// than the CT's in any direction (for the slice reader, a plane larger than the CT's) is refused before anything
// of its volume is allocated; without one, a grid of more than KZforms_roi_voxels_alone voxels in all is, by every
// reader.
int KZforms_read_roi(const char* path, PRJform_roi* roi);
// The most voxels a ROI grid may have when no CT volume lies beside its file: 8192 x 8192, twice the side of the
// largest CT slice (4096 x 4096), as for an image. Its runs can claim any grid in a few bytes, and its slices take
// 8 bytes each: without the CT volume nothing else holds the claim to what a project makes.
constexpr int64_t KZforms_roi_voxels_alone = int64_t{8192} * 8192;
// 1 when the grid of dims fits the CT volume beside the ROI file at path, or, where no CT volume can be read
// there, when it has at most KZforms_roi_voxels_alone voxels in all; 0 when it does not fit.
int KZforms_roi_fits_ct(const char* path, const int32_t* dims);
int KZforms_read_roi_head(const char* path, PRJform_roi* roi, int32_t* head_len);
// full 0: only region 1 (bit 0) is returned and the other regions are marked unused in the record.
// 0 when the header cannot be read.
int KZforms_read_roi_zslice(const char* path, int full, int slice, PRJform_roi* roi, unsigned char** image);
void KZforms_read_roi_check(const char* path, int32_t* result);
// mask: 0 or one region bit (1, 2, 4 ... 64).
int KZforms_read_roibit(const char* path, const unsigned char* mask, PRJform_roibit* bit);
// 1 success, 0 the file cannot be created, -1 any failed write (the previous file then stays).
int KZforms_write_roi(const char* path, PRJform_roi* roi);
void KZforms_free_roi(PRJform_roi* roi);
void KZforms_free_roibit(PRJform_roibit* bit);
void KZforms_free_roifloat(PRJform_roifloat* f);
