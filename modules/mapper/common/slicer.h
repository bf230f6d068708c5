// What the slicers of CT and ROI volumes share: the ROI group mask and the two group palettes, the colour of a
// ROI byte, the checks every slice step runs on its input volume, the shaping of the 2D image outputs, and the
// outlines of the ROI groups on a 2D ROI image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "om.h"

namespace kz::slicer {

// Red, green, blue in 0..1 of groups 1..7; the two differ in groups 3 and 5.
extern const float kFillPalette[7][3];
extern const float kOutlinePalette[7][3];
using Palette = const float (*)[3];

// 0x7F for all groups, the group's bit for 1..7, 0 (nothing to show) for any other group.
unsigned char group_mask(int all_mode, int roigrp);

// The colour of a ROI byte under the mask: 0, red, green, blue. The group colours present are summed in single
// precision and averaged; with round_single the average (formed in double) is rounded to single precision
// before it is truncated (groups 1, 4 and 6 then give green 153 instead of 152).
void colour_pixel(unsigned char byte, unsigned char mask, Palette pal, bool round_single, unsigned char* out4);

// The colour of an outline between two masked bytes: the group of the lowest differing bit among bits 0..5,
// group 7 otherwise.
const float* segment_colour(unsigned char a, unsigned char b, Palette pal);

// The grey window of a 16-bit value: trunc((v - lo) * f) clamped to 0..255, f = 255 / (hi - lo) formed in double
// and kept in single precision, 1 when hi is not above lo.
struct GreyWindow {
    int32_t lo;
    float f;
    GreyWindow(int32_t lo_, int32_t hi_)
        : lo(lo_), f(hi_ - lo_ <= 0 ? 1.0f : static_cast<float>(255.0 / static_cast<double>(static_cast<float>(hi_ - lo_)))) {}
    unsigned char operator()(int32_t v) const {
        // clamped before the cut toward zero: the same bytes without a branch, so that loops over it vectorize
        const float s = static_cast<float>(v - lo) * f;
        return static_cast<unsigned char>(static_cast<int>(std::min(std::max(s, 0.0f), 255.0f)));
    }
};

// Index clamped into [0, n - 1].
inline int32_t clamp_index(int64_t k, int32_t n) {
    return k < 0 ? 0 : (k >= n ? n - 1 : static_cast<int32_t>(k));
}

// A buffer from malloc (null when it cannot be had), freed on every path.
template <class T>
using Buffer = std::unique_ptr<T[], decltype(&std::free)>;
template <class T>
Buffer<T> buffer(int64_t n) {
    void* p = n > 0 ? std::malloc(static_cast<size_t>(n) * sizeof(T)) : nullptr;
    return Buffer<T>(static_cast<T*>(p), &std::free);
}

// What a slicer keeps between updates, one entry an output (T has a member `out`), for the outputs that ran last:
// an output no longer there leaves the table when newer ones push it out.
template <class T>
class PerOutput {
public:
    explicit PerOutput(size_t entries) : entries_(entries) {}
    // f(entry) on the output's entry under the table's lock; false when it has none.
    template <class F>
    bool visit(OMobj_id out, F&& f) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (T& k : kept_)
            if (k.out == out) return f(k), true;
        return false;
    }
    // The entry of k.out replaced by k.
    void keep(T k) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(kept_, [&](const T& h) { return h.out == k.out; });
        if (kept_.size() >= entries_) kept_.pop_back();
        kept_.insert(kept_.begin(), std::move(k));
    }
    void forget(OMobj_id out) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(kept_, [&](const T& h) { return h.out == out; });
    }

private:
    size_t entries_;
    std::mutex mutex_;
    std::vector<T> kept_;
};

// Outcome of a check on an input volume.
enum Status { kFail = -1, kEmpty = 0, kShow = 1 };

// An input volume read through the slicers' checks: rectilinear, 3D, nx + ny + nz grid points. The kit arrays it
// holds are released with it.
class Volume {
public:
    explicit Volume(OMobj_id field) : field_(field) {}
    ~Volume();
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    // The checks report with the module's name; a null module reads quietly.
    // Node count (below 1 or unreadable: kEmpty), ndim (unreadable: kEmpty; not 3: reported), nspace (reported)
    // and dims (unreadable: kEmpty).
    Status head(const char* module);
    // The grid coordinates ("FLDget_points").
    Status grid(const char* module);
    // One component of veclen 1 and the type (DTYPE_SHORT or DTYPE_BYTE) with its values; with labels, the
    // component's label and units (empty when unreadable).
    Status values(const char* module, int dtype, bool labels);

    // The checks of the volume slicers: ndim (unreadable: kEmpty; not 3: reported) and dims (unreadable: kEmpty).
    Status shape(const char* module);
    // Then nspace ("nspace is not 3."), the grid, one component ("ncomp is not 1.") with its label and units,
    // veclen 1 ("veclen is not 1."), the 16-bit type ("node_data is not short.") and the values.
    Status shorts_plain(const char* module);

    int64_t count() const { return int64_t{dims[0]} * dims[1] * dims[2]; }
    // Coordinate of grid line k along axis a.
    float at(int a, int32_t k) const { return coords[a][static_cast<size_t>(k)]; }
    // Image size and extent (first u, first v, last u, last v) of a slice across axis.
    void slice_extent(int axis, int32_t* size, float* extent) const;
    const int16_t* shorts() const { return static_cast<const int16_t*>(data_); }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(data_); }
    OMobj_id field() const { return field_; }

    int32_t dims[3] = {0, 0, 0};
    std::vector<float> coords[3];
    char label[32] = "";
    char units[32] = "";

private:
    Status read_ndim(const char* module);
    Status read_dims();

    OMobj_id field_;
    void* data_ = nullptr;
};

// Reduction steps along x, y, z of a reduced CT view: factor 1 (2, 2, 2), 2 (3, 3, 3), 3 (2, 2, 1), 4 (3, 3, 1),
// any other (1, 1, 1).
void reduction_steps(int factor, int32_t* steps);
// The reduced samples of the index range s0..s1 with step d: (s1 - s0) / d + 1, one more when d does not divide
// s1 - s0, at least 2; sample k at min(s0 + k d, s1), so the range's last index is always kept.
std::vector<int32_t> reduced_samples(int32_t s0, int32_t s1, int32_t d);

// Image outputs: nspace 2, ndim 2, dims, two corner points (extent) and one component. Each failed kit call is
// reported with its name and answers false.
bool clear_image(const char* module, OMobj_id out);
// Grey image: veclen 1, label and units, bytes, minimum 0 and maximum 255 (also as the minimum and maximum vectors).
bool put_grey(const char* module, OMobj_id out, const int32_t* size, const float* extent, const char* label,
              const char* units, const unsigned char* pixels);
// The same with pixels from malloc, which become the output's values as they are (nothing copied).
bool put_grey(const char* module, OMobj_id out, const int32_t* size, const float* extent, const char* label,
              const char* units, Buffer<unsigned char> pixels);
// The n values of component 0 (already declared) as the type: the output's own array, to be filled in place
// (a kit array for ARRfree; null for no values), so that nothing is sized, cleared and copied on the way. False
// after the report ("FLDset_node_data").
bool own_values(const char* module, OMobj_id out, int type, int64_t n, char** values);
// The byte values of component 0 (already declared): byte type, minimum 0 and maximum 255 (with vectors: also as
// element 0 of the minimum and maximum vectors), no null value, then the n values.
bool put_byte_values(const char* module, OMobj_id out, const unsigned char* values, int64_t n, bool vectors);
// The same steps up to the values, then in *values the output's own array of the n values to fill in place (a
// kit array for ARRfree; null for no values); false after the report.
bool byte_values(const char* module, OMobj_id out, int64_t n, bool vectors, unsigned char** values);
// Colour image: veclen 4, no label, node-data id 669, four bytes per pixel.
bool put_colour(const char* module, OMobj_id out, const int32_t* size, const float* extent,
                const unsigned char* pixels);
// Raw slice: veclen 1, label and units, 16-bit values, minimum and maximum (and their vectors) of the source.
bool put_raw(const char* module, OMobj_id out, OMobj_id source, const int32_t* size, const float* extent,
             const char* label, const char* units, const int16_t* pixels);

// The ROI slice that a CT view's outline step draws, cut in the same pass as the CT's grey slice when the ROI volume
// passes the outline step's checks and has the CT's dims: across x every voxel of either cut is on a cache line of
// its own, and the two gathered side by side take less than one after the other. Without a cut the outline step
// reads and cuts the ROI itself, with its own reports.
class PairedRoi {
public:
    explicit PairedRoi(OMobj_id roi_in) : roi_(roi_in) {}
    // Reads the ROI volume without reports: true when it has nodes, passes the checks (head, grid, one byte
    // component) and has these dims.
    bool read(const int32_t* dims);
    const Volume& volume() const { return roi_; }
    // The ROI's cut at the CT slice's plane, null when none was made.
    const unsigned char* cut() const { return ready_ ? cut_.get() : nullptr; }
    void keep_cut(Buffer<unsigned char> cut) { cut_ = std::move(cut); }

private:
    Volume roi_;
    bool ready_ = false;
    Buffer<unsigned char> cut_{nullptr, &std::free};
};

// A slice across axis at plane (inside the volume) cut into an image output, 1 or -1 after the report: the grey
// image of a CT volume over the window ("KZvols_slice_short2char"), its raw values ("KZvols_slice_short"), or the
// colour image of a ROI volume's masked groups ("KZvols_slice_char", "memory allocation failure!").
int grey_slice(const char* module, const Volume& ct, int pm, const int* window, int axis, int plane, OMobj_id out);
// The same, with the ROI slice at the same plane cut along into roi where it can be (see PairedRoi).
int grey_slice(const char* module, const Volume& ct, int pm, const int* window, int axis, int plane, OMobj_id out,
               PairedRoi* roi);
int raw_slice(const char* module, const Volume& ct, int axis, int plane, OMobj_id out);
int colour_slice(const char* module, const Volume& roi, int axis, int plane, unsigned char mask, Palette pal,
                 bool round_single, OMobj_id out);

// Where the outlines of a ROI image run.
enum class Edges {
    Cells,    // on the edges of nu x nv equal cells of the extent; every neighbour pair inside the image
    Centres,  // half a pixel step around the pixel centres (step = extent / (n - 1)); the last row and column
              // are not compared
};
// Outlines of the masked groups of a ROI image into a line geometry with a colour per point ("Line", "RGB").
// 1 drawn (or nothing to draw: no image, a size below 1; the output untouched), -1 when the builder cannot be
// created or grown.
int outline(const unsigned char* image, const int32_t* size, const float* extent, unsigned char mask,
            Palette pal, Edges edges, OMobj_id geo);

}  // namespace kz::slicer
