// ROI and CT volume utilities: the "XYZ5.2" bit-volume file and the raw byte working file, bit packing,
// region fills in memory and through a working file, plane cuts and slab projections, float-volume
// filters, and closing, majority smoothing and label propagation of ROI byte volumes.
//
// Volumes hold one value per voxel, x fastest, then y, then z. A bit volume packs a row of nx voxels
// into bnx = ceil(nx / 8) bytes, the first voxel in bit 7. Sizes and offsets are 64-bit throughout, so
// full CT volumes (and working files beyond 2 GiB) are safe. Arrays handed to the caller are allocated
// with malloc and released with free (or Kfree).
#pragma once

#include <cstdint>
#include <vector>

#include "forms/KZforms_roi.h"

// ---------------- bit-volume file and byte working file ----------------

// Reads an "XYZ5.2" file. The header's dims must be positive and its bit dims must be (ceil(nx / 8), ny,
// nz); the coordinates and bits must be in the file. 1 read (four arrays allocated), -1 otherwise with the
// arrays empty and the dims as the header gave them.
int KZvols_files_roibit_read(const char* path, int32_t* dims, int32_t* bdims, int32_t* nsub, double** x,
                             double** y, double** z, unsigned char** bits);
// Writes an "XYZ5.2" file (an existing file is replaced only when the whole file was written). 1 or -1.
int KZvols_files_roibit_write(const char* path, const int32_t* dims, int32_t nsub, const double* x,
                              const double* y, const double* z, const unsigned char* bits);
// Three-way vote of three "XYZ5.2" files into a fourth: mode 0 one vote, 1 two, 2 all three. The merged
// bits also go into buf, which must hold buf_size >= bnx * bny * bnz bytes. 1 or -1.
int KZvols_files_roibit_merge_read(const char* path1, const char* path2, const char* path3, int mode,
                                   const char* out_path, unsigned char* buf, int64_t buf_size);
// Expands bits into a byte file of nx * ny * nz bytes (*value for set voxels, 0 for the others).
int KZvols_files_roibit2bytes(const int32_t* dims, const int32_t* bdims, const unsigned char* bits,
                              const unsigned char* value, const char* byte_path);
// Packs a byte file into an "XYZ5.2" file: a voxel is set where (byte & *mask) != 0.
int KZvols_files_bytes2roibit(const char* byte_path, const int32_t* dims, const int32_t* bdims, int32_t nsub,
                              const double* x, const double* y, const double* z, const unsigned char* mask,
                              const char* out_path);
// Planes first .. last (inclusive) of a byte file, (last - first + 1) * nx * ny bytes. 1 or -1.
int KZvols_files_bytes_read_planes(const char* path, const int32_t* dims, int32_t first, int32_t last,
                                   unsigned char* buf);
int KZvols_files_bytes_write_planes(const char* path, const int32_t* dims, int32_t first, int32_t last,
                                    const unsigned char* buf);

// extent: 1 one row, 2 one plane, 3 the whole volume. Unpacking writes 1 / 0 per voxel.
void KZvols_roibit_unpack(const unsigned char* bits, int extent, const int32_t* dims, unsigned char* bytes);
void KZvols_roibit_pack(const unsigned char* bytes, int extent, const int32_t* dims, const unsigned char* mask,
                        unsigned char* bits);

// One voxel of a bit volume record; each index is clamped into the volume first. get: 0 or 1 (0 for an
// empty record). set: on sets the bit, off clears it, the byte's other bits stay.
int KZvols_roibit_get(const PRJform_roibit* roi, int32_t x, int32_t y, int32_t z);
void KZvols_roibit_set(PRJform_roibit* roi, int32_t x, int32_t y, int32_t z, int on);

// ---------------- region fills ----------------

// Scan-line fill of the 4-connected voxels of plane z that hold the value of (x, y, z). 1, or -1 when the
// seed lies outside the volume or memory runs out.
int KZvols_paint_plane(const int32_t* dims, int32_t x, int32_t y, int32_t z, const unsigned char* value,
                       unsigned char* vol, int64_t* count);
// 3D fill from a seed: in-plane 4-neighbours and the voxels directly above and below. 1 or -1.
int KZvols_paint_roi(const int32_t* dims, int32_t x, int32_t y, int32_t z, const unsigned char* value,
                     unsigned char* vol);
// Extracts the part of a bit volume that holds the seed into out_path, through the working file
// "<out_path without extension>.tmp" (removed on every path). With opening set, thin links are cut first.
// 1 written; 0 the seed is outside the region (or the opening removed it), nothing written; -1 failure.
int KZvols_paint_roibit_write(const unsigned char* bits, const int32_t* dims, const int32_t* bdims, int32_t nsub,
                              const double* x, const double* y, const double* z, int opening, int32_t sx,
                              int32_t sy, int32_t sz, const char* out_path);
// Morphological opening (erosion, then dilation, face neighbours) of a 0/1 byte working file. 1 or -1.
int KZvols_files_morph_opening(const char* path, const int32_t* dims);

// ---------------- cuts and projections ----------------
// orientation 0 cuts across x (image y by z), 1 across y (x by z), 2 across z (x by y). Ranges are
// inclusive index pairs inside the volume; k is an offset from the start of the range of the cut axis.
// Every function validates its indices and returns -1 (no image) for any outside the volume; 1 with an
// image (owned by the caller) or, for another orientation, 1 with dims 0 x 0 and no image.

int KZvols_slice_char(const int32_t* dims, const unsigned char* vol, int orient, int32_t index, int32_t* odims,
                      unsigned char** image);
int KZvols_slice_short(const int32_t* dims, const int16_t* vol, const int32_t* xr, const int32_t* yr,
                       const int32_t* zr, int orient, int32_t k, int32_t* odims, int16_t** image);
int KZvols_slice_short2char(const int32_t* dims, const int16_t* vol, int sign, const int32_t* xr,
                            const int32_t* yr, const int32_t* zr, const int32_t* window, int orient, int32_t k,
                            int32_t* odims, unsigned char** image);
int KZvols_slice_float(const int32_t* dims, const int16_t* vol, int sign, const int32_t* xr, const int32_t* yr,
                       const int32_t* zr, int orient, int32_t k, int32_t* odims, float** image);
// Projections take nz too, so that the slab can be checked against the volume.
int KZvols_slice_short_mip(int32_t nx, int32_t ny, int32_t nz, const int16_t* vol, int sign, const int32_t* xr,
                           const int32_t* yr, const int32_t* zr, int orient, int32_t k0, int32_t k1,
                           int32_t* odims, int16_t** image);
int KZvols_slice_volume2imgchar(int32_t nx, int32_t ny, int32_t nz, const int16_t* vol, int sign,
                                const int32_t* xr, const int32_t* yr, const int32_t* zr, const int32_t* window,
                                int orient, int32_t k0, int32_t k1, int32_t* odims, unsigned char** image);
// Largest byte per pixel over the planes a .. b (clamped into the volume).
int KZvols_slice_roivol2img(const int32_t* dims, const unsigned char* vol, int orient, int32_t a, int32_t b,
                            int32_t* odims, unsigned char** image);

namespace kz::vols {
// The 16-bit cut of the whole volume vol at plane index (KZvols_slice_short's, over the whole box) and the cut of
// the byte volume `bytes` of the same dims at the same plane (KZvols_slice_char's), both images the caller's: 1 with
// both, or (another orientation) 1 with dims 0 x 0 and neither; -1 with neither. Across x the two are gathered in
// one pass.
int slice_short_and_bytes(const int32_t* dims, const int16_t* vol, const unsigned char* bytes, int orient,
                          int32_t index, int32_t* odims, int16_t** shorts, unsigned char** cut);
// n consecutive 16-bit values (read signed or not) windowed into bytes as KZvols_slice_short2char windows them.
void window_shorts(const int16_t* values, int64_t n, int sign, const int32_t* window, unsigned char* out);
}  // namespace kz::vols

// ---------------- float-volume filters ----------------

void KZvols_short2float(const int32_t* dims, int sign, const int16_t* src, float* dst);
// Refines along z by the factor m: nz' = m (nz - 1) + 1; with clamp set the values are held inside the
// window percentages. 1 made (z and values allocated), -1 otherwise.
int KZvols_interp_short2float(int32_t m, int clamp, const int32_t* dims, const double* z, const float* pct,
                              int sign, const int16_t* src, const int32_t* window, int32_t* odims, double** oz,
                              float** ovol);
void KZvols_float2short(const int32_t* dims, int sign, const float* src, int16_t* dst);
void KZvols_filter_gauss(const int32_t* dims, int kernel, const float* src, float* dst);
void KZvols_filter_minrange(const int32_t* dims, int radius, const float* src, float* dst);
// src points at the first plane of the slab (centre plane - r); dst at the destination plane.
void KZvols_filter_minrange_plane1(const int32_t* dims, const float* src, float* dst);
void KZvols_filter_minrange_plane2(const int32_t* dims, const float* src, float* dst);
void KZvols_filter_minrange_plane3(const int32_t* dims, const float* src, float* dst);
void KZvols_filter_laplacian(const int32_t* dims, int kind, const float* src, float* dst);
void KZvols_filter_extremal_laplacian(const int32_t* dims, int kind, const float* src, float* dst);

// ---------------- morphology and label propagation ----------------

void KZvols_morph_closing(const int32_t* dims, unsigned char* vol);
void KZvols_filter_majority(const int32_t* dims, int mode, unsigned char* vol);
int KZvols_follow_roi_byregion(const int32_t* dims, int32_t x, int32_t y, int32_t z, const float* ratios,
                               const unsigned char* value, unsigned char* vol);
int KZvols_follow_roi_bytotal(const int32_t* dims, int32_t z, const float* ratios, const unsigned char* value,
                              unsigned char* vol);

// ---------------- bit-volume resampling and smoothing ----------------
// Each step fills a new "ROI120" record from a source record; a source without voxels gives an empty
// record and 1. -1 on failure, with the new record released. A margin adds 8 clear voxels before and after
// in x and 4 in y and z.

// Method 0 copies the planes; methods 1 and 2 put 1 or 2 new planes between two source planes, found from
// the signed distance maps of the two planes.
int KZvols_roibits_upsize_0(const PRJform_roibit* src, int margin, PRJform_roibit* out);
int KZvols_roibits_upsize_1(const PRJform_roibit* src, int margin, PRJform_roibit* out);
int KZvols_roibits_upsize_2(const PRJform_roibit* src, int margin, PRJform_roibit* out);
// Subsampling: kind 1 every 2nd voxel, 2 every 3rd, 3 and 4 the same in x and y only; other kinds copy.
int KZvols_roibits_downsize(const PRJform_roibit* src, int kind, PRJform_roibit* out);
// Float twin: inner voxels take the share of set voxels among their 6 (kind 1), 18 (2) or 26 (3)
// neighbours, or their own bit (0); the voxels on the faces of the box take their own bit.
int KZvols_roibits_smooth_2roifloats(const PRJform_roibit* src, int kind, PRJform_roifloat* out);
// Plane z of that float twin (dims[0] * dims[1] values into out) from the unpacked planes z - 1, z, z + 1 of
// the bits (win[0], win[1], win[2]; those outside the volume are not read).
void KZvols_roibits_smooth_plane(const int32_t* dims, int kind, int32_t z, const unsigned char* const* win,
                                 float* out);
// The planes of the float twin one at a time, from three unpacked planes of bits kept around z (one more
// unpacked when z grows by one), so that the whole float volume need never exist.
class KvolsSmoothPlanes {
public:
    // 1 ready (an empty record gives no planes), -1 a record the smoothing refuses or out of memory. The record
    // must outlive the planes.
    int start(const PRJform_roibit* src, int kind);
    // Plane z's values into out (dims[0] * dims[1] floats).
    void plane(int32_t z, float* out);

private:
    void unpack(int32_t z, unsigned char* dst) const;
    const PRJform_roibit* src_ = nullptr;
    int kind_ = 0;
    int32_t middle_ = -2;
    std::vector<unsigned char> win_[3];
};
// Signed distance map of plane k (positive inside the region, negative outside, in pixel steps).
// 1, or -1 with the plane set to 0.
int KZvols_roibits_plane_distance(const PRJform_roibit* src, int32_t k, float* plane);
