/*
 * Cuts axis-aligned slices out of three-dimensional volumes and writes them as two-dimensional
 * image fields, and turns the borders of bit-coded groups in a byte image into line geometry. A
 * Volume is filled in steps: its dimensions come first, because the grid and value readers measure
 * their arrays against them. A slice function then cuts the voxels, takes size and extent from the
 * Volume's coordinates and hands both to one of the put functions, which shapes the output before
 * it fills the values. The grey slice with a paired ROI also shares a table of raw slices kept per
 * output, so that a change of window need not cut the volume again.
 */
#include "slicer.h"

#include <algorithm>
#include <cstring>

#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vols/KZvols.h"

namespace kz::slicer {

const float kFillPalette[7][3] = {{1.0f, 1.0f, 0.0f},  {0.0f, 1.0f, 0.0f},  {0.0f, 1.0f, 1.0f},  {1.0f, 0.5f, 0.0f},
                                  {0.25f, 0.5f, 1.0f}, {1.0f, 0.3f, 1.0f},  {1.0f, 0.2f, 0.2f}};
// The row number is the group's bit number, as in the fill palette, but rows 2 and 4 are
// exchanged: bit 2 is filled cyan and outlined blue, bit 4 the other way round. The two tables
// can't stand in for one another.
const float kOutlinePalette[7][3] = {{1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f},  {0.25f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.0f},
                                     {0.0f, 1.0f, 1.0f}, {1.0f, 0.3f, 1.0f},  {1.0f, 0.2f, 0.2f}};

// Group numbers count from 1 and bits from 0, so group 3 gives 0x04. A number outside 1 to 7 gives
// an empty mask, with which colour_pixel leaves zeros and outline finds no edges. Bit 7 belongs to
// no group and stays clear even when all groups are asked for.
unsigned char group_mask(int all_mode, int roigrp) {
    if (all_mode != 0) return 0x7F;
    if (roigrp < 1 || roigrp > 7) return 0;
    return static_cast<unsigned char>(1u << (roigrp - 1));
}

// The colour is the mean of the palette rows of all the groups set in the masked byte, written to
// bytes 1 to 3; byte 0 stays 0. With the fill palette, groups 1 and 2 together sum to (1, 2, 0),
// and halved and scaled this gives 127, 255, 0. A pixel with no group left after masking is four
// zeros.
void colour_pixel(unsigned char byte, unsigned char mask, Palette pal, bool round_single, unsigned char* out4) {
    const unsigned m = byte & mask & 0x7Fu;
    out4[0] = out4[1] = out4[2] = out4[3] = 0;
    if (!m) return;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int n = 0;
    for (int g = 0; g < 7; ++g) {
        if (!(m & (1u << g))) continue;
        for (int c = 0; c < 3; ++c) sum[c] = static_cast<float>(static_cast<double>(sum[c]) + pal[g][c]);
        ++n;
    }
    for (int c = 0; c < 3; ++c) {
        // The result is cut off, not rounded to the nearest whole number. With round_single the
        // double passes through a float first, which can lift a value a hair below a whole number
        // up to it, so the two ways may differ by one.
        const double v = static_cast<double>(sum[c]) * 255.0 / n;
        out4[c + 1] = static_cast<unsigned char>(round_single ? static_cast<int>(static_cast<float>(v))
                                                              : static_cast<int>(v));
    }
}

// The lowest group in which the two sides differ gives the colour: 0x06 beside 0x04 differ in bit
// 1 and take row 1. Groups present on both sides have no say. Row 6 is what remains when none of
// bits 0 to 5 differs, so callers must compare the masked bytes first.
const float* segment_colour(unsigned char a, unsigned char b, Palette pal) {
    const unsigned x = static_cast<unsigned>(a ^ b);
    for (int g = 0; g < 6; ++g)
        if (x & (1u << g)) return pal[g];
    return pal[6];
}

// ---------------- input volumes ----------------

namespace {
// A check's report, unless the volume is read quietly (no module).
void say(const char* module, const char* text) {
    if (module) KZmodule_error(module, text);
}
}  // namespace

// The values came from the field library as an array, so they go back through ARRfree_f and not
// through free.
Volume::~Volume() {
    if (data_) ARRfree_f(data_, __FILE__, __LINE__);
}

// An unreadable ndim counts as an empty input and is passed over without a report, while a wrong
// one is reported and fails. The comma expressions used here and below make the report and then
// yield the status.
Status Volume::read_ndim(const char* module) {
    int ndim = 0;
    if (FLDget_ndim(field_, &ndim) != 1) return kEmpty;
    if (ndim != 3) return say(module, "Invalid ndim in the input field, must be 3"), kFail;
    return kShow;
}

Status Volume::read_dims() {
    int* d = nullptr;
    int nd = 0;
    if (FLDget_dims(field_, &d, &nd) != 1 || !d) return kEmpty;
    // The length is judged before the array is released, and the release happens for a wrong
    // length too. Nothing is copied to dims unless there are exactly three entries.
    const bool ok = nd == 3;
    if (ok)
        for (int a = 0; a < 3; ++a) dims[a] = d[a];
    ARRfree_f(d, __FILE__, __LINE__);
    return ok ? kShow : kEmpty;
}

// The node count is asked for first, so that an empty field ends as kEmpty before any check can
// report on it. The dimensions are read last; grid, values and count rely on them, so this or
// shape has to succeed before those are used.
Status Volume::head(const char* module) {
    xp_long nn = 0;
    if (FLDget_nnodes_n(field_, &nn) != 1 || nn < 1) return kEmpty;
    const Status s = read_ndim(module);
    if (s != kShow) return s;
    int nspace = 0;
    if (FLDget_nspace(field_, &nspace) != 1) return say(module, "FLDget_nspace"), kFail;
    if (nspace != 3) return say(module, "Invalid nspace in the input field, must be 3"), kFail;
    return read_dims();
}

// The points lie as three runs, one per axis, each point with three floats of which only the run's
// own axis is used. For dims 4, 3, 2 the array needs 27 floats; the y coordinates are read from
// points 4 to 6 at offset 1, the z coordinates from points 7 and 8 at offset 2.
Status Volume::grid(const char* module) {
    float* p = nullptr;
    xp_long n = 0;
    if (FLDget_points_n(field_, &p, &n, OM_GET_ARRAY_RD) != 1 || !p) {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
        return say(module, "FLDget_points"), kFail;
    }
    // A grid without its nx + ny + nz points is refused rather than read past its end.
    const int64_t need = 3 * (int64_t{dims[0]} + dims[1] + dims[2]);
    if (n < need) {
        ARRfree_f(p, __FILE__, __LINE__);
        return say(module, "FLDget_points"), kFail;
    }
    int64_t first = 0;
    for (int a = 0; a < 3; ++a) {
        coords[a].resize(static_cast<size_t>(dims[a]));
        for (int32_t k = 0; k < dims[a]; ++k) coords[a][static_cast<size_t>(k)] = p[3 * (first + k) + a];
        first += dims[a];
    }
    ARRfree_f(p, __FILE__, __LINE__);
    return kShow;
}

// Nothing is converted: the stored type must already be the one asked for, since shorts() and
// bytes() read the block as it stands. Each property is checked before the array is fetched, so a
// refused field costs no read of its values.
Status Volume::values(const char* module, int dtype, bool labels) {
    int ncomp = 0;
    if (FLDget_node_data_ncomp(field_, &ncomp) != 1) return say(module, "FLDget_node_data_ncomp"), kFail;
    if (ncomp != 1) return say(module, "Invalid node_data_ncomp in the input field, must be 1"), kFail;
    if (labels) {
        // A missing label or unit is no failure and becomes an empty string. The last byte is set
        // by hand so that a text filling all 31 characters still ends.
        if (FLDget_node_data_label(field_, 0, label, 31) != 1) label[0] = '\0';
        if (FLDget_node_data_units(field_, 0, units, 31) != 1) units[0] = '\0';
        label[31] = units[31] = '\0';
    }
    int type = 0;
    if (FLDget_node_data_type(field_, 0, &type) != 1) return say(module, "FLDget_node_data_type"), kFail;
    if (type != dtype)
        return say(module, dtype == DTYPE_SHORT ? "Invalid node_data in the input field, must be DTYPE_SHORT"
                                                           : "Invalid node_data in the input field, must be DTYPE_BYTE"),
               kFail;
    int veclen = 0;
    if (FLDget_node_data_veclen(field_, 0, &veclen) != 1)
        return say(module, "FLDget_node_data_veclen"), kFail;
    if (veclen != 1) return say(module, "Invalid veclen in the input field, must be 1"), kFail;
    char* d = nullptr;
    xp_long n = 0;
    int t = dtype;
    // Fewer values than the dimensions call for are refused, because the slice functions index by
    // dims alone. A longer array is accepted.
    if (FLDget_node_data_n(field_, 0, &t, &d, &n, OM_GET_ARRAY_RD) != 1 || !d || n < count()) {
        if (d) ARRfree_f(d, __FILE__, __LINE__);
        return say(module, "FLDget_node_data"), kFail;
    }
    // From here the block belongs to the Volume, and the destructor releases it.
    data_ = d;
    return kShow;
}

// Checks less than head: neither the node count nor nspace is looked at. It still fills dims,
// which shorts_plain needs before it is called.
Status Volume::shape(const char* module) {
    const Status s = read_ndim(module);
    return s == kShow ? read_dims() : s;
}

// Reads grid and short values in one go with its own wording of the reports. The dimensions must
// have been read already, since grid sizes its coordinates by them and the value count is held
// against them.
Status Volume::shorts_plain(const char* module) {
    int nspace = 0;
    if (FLDget_nspace(field_, &nspace) != 1) return say(module, "FLDget_nspace"), kFail;
    if (nspace != 3) return say(module, "nspace is not 3."), kFail;
    if (grid(module) != kShow) return kFail;
    int ncomp = 0;
    if (FLDget_node_data_ncomp(field_, &ncomp) != 1) return say(module, "FLDget_node_data_ncomp"), kFail;
    if (ncomp != 1) return say(module, "ncomp is not 1."), kFail;
    if (FLDget_node_data_label(field_, 0, label, 31) != 1) label[0] = '\0';
    if (FLDget_node_data_units(field_, 0, units, 31) != 1) units[0] = '\0';
    label[31] = units[31] = '\0';
    int veclen = 0;
    if (FLDget_node_data_veclen(field_, 0, &veclen) != 1) return say(module, "FLDget_node_data_veclen"), kFail;
    if (veclen != 1) return say(module, "veclen is not 1."), kFail;
    int type = 0;
    if (FLDget_node_data_type(field_, 0, &type) != 1) return say(module, "FLDget_node_data_type"), kFail;
    if (type != DTYPE_SHORT) return say(module, "node_data is not short."), kFail;
    char* d = nullptr;
    xp_long n = 0;
    int t = DTYPE_SHORT;
    if (FLDget_node_data_n(field_, 0, &t, &d, &n, OM_GET_ARRAY_RD) != 1 || !d || n < count()) {
        if (d) ARRfree_f(d, __FILE__, __LINE__);
        return say(module, "FLDget_node_data"), kFail;
    }
    data_ = d;
    return kShow;
}

// Factors 3 and 4 thin out the first two axes and keep the third whole: factor 4 gives steps 3, 3,
// 1. A factor outside 1 to 4 falls back to row 0, which is no reduction.
void reduction_steps(int factor, int32_t* steps) {
    static const int32_t table[5][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {2, 2, 1}, {3, 3, 1}};
    const int f = factor >= 1 && factor <= 4 ? factor : 0;
    for (int a = 0; a < 3; ++a) steps[a] = table[f][a];
}

// Both ends are kept even when the step doesn't divide the range: 0 to 10 by 3 gives 0, 3, 6, 9,
// 10, while 0 to 9 by 3 gives 0, 3, 6, 9. There are at least two samples, so a range of one index
// yields it twice. The sums run in 64 bits, and the min holds the last sample at s1.
std::vector<int32_t> reduced_samples(int32_t s0, int32_t s1, int32_t d) {
    const int64_t r = int64_t{s1} - s0;
    if (d < 1) d = 1;
    int64_t n = r / d + 1 + (r % d != 0 ? 1 : 0);
    if (n < 2) n = 2;
    std::vector<int32_t> out(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) out[static_cast<size_t>(k)] = static_cast<int32_t>(std::min<int64_t>(s0 + k * d, s1));
    return out;
}

// The two axes left over keep their order: axis 0 gives y and z, axis 1 gives x and z, axis 2
// gives x and y. The extent is first u, first v, last u, last v, the corner order that shape
// writes as points. The grid must have been read, since front and back need at least one
// coordinate per axis.
void Volume::slice_extent(int axis, int32_t* size, float* extent) const {
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    size[0] = dims[u];
    size[1] = dims[v];
    extent[0] = coords[u].front();
    extent[1] = coords[v].front();
    extent[2] = coords[u].back();
    extent[3] = coords[v].back();
}

// ---------------- image outputs ----------------

namespace {

// The image is placed by two corner points alone, hence npoints 2 with four floats. The corners
// are a local array, so they are set in copy mode; handing over the pointer itself would leave the
// field with memory that ends with this call.
bool shape(const char* module, OMobj_id out, const int32_t* size, const float* extent) {
    if (FLDset_nspace(out, 2) != 1) return KZmodule_error(module, "FLDset_nspace"), false;
    if (FLDset_ndim(out, 2) != 1) return KZmodule_error(module, "FLDset_ndim"), false;
    const int d[2] = {size[0], size[1]};
    if (FLDset_dims(out, d) != 1) return KZmodule_error(module, "FLDset_dims"), false;
    if (FLDset_npoints(out, 2) != 1) return KZmodule_error(module, "FLDset_npoints"), false;
    float corners[4] = {extent[0], extent[1], extent[2], extent[3]};
    if (FLDset_points(out, corners, 4, OM_SET_ARRAY_COPY) != 1) return KZmodule_error(module, "FLDset_points"), false;
    if (FLDset_node_data_ncomp(out, 1) != 1) return KZmodule_error(module, "FLDset_node_data_ncomp"), false;
    return true;
}

// One factor is widened before the product, so that a large image doesn't overflow 32 bits.
xp_long pixels_of(const int32_t* size) { return xp_long{size[0]} * size[1]; }

}  // namespace

// Fetches component 0's values for writing and insists on exactly n of them, so a caller can fill
// the block without a further check. On true the caller releases the array with ARRfree_f; for n
// of 0 the pointer may be null. On false it is null and already released.
bool own_values(const char* module, OMobj_id out, int type, int64_t n, char** values) {
    *values = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(out, 0, &type, values, &size, OM_GET_ARRAY_WR) != 1 || (n > 0 && !*values) || size != n) {
        if (*values) ARRfree_f(*values, __FILE__, __LINE__);
        *values = nullptr;
        return KZmodule_error(module, "FLDset_node_data"), false;
    }
    return true;
}

namespace {

// Component 0's values replaced by a block of n values of the type (size bytes each) as it comes from the heap, for
// the caller to fill whole: the values the component held (a new component holds zeros of another type) are not
// converted into the type first only to be overwritten. Values of the type already are kept, to be overwritten in
// place. A block given is handed over as it is.
bool fresh_values(const char* module, OMobj_id out, int type, int64_t n, size_t size, void* block = nullptr) {
    // A block passed in is owned by this function from the call on, so it is freed even when there
    // is nothing to store.
    if (n < 1) return std::free(block), true;
    int held = 0;
    if (!block && FLDget_node_data_type(out, 0, &held) == 1 && held == type) return true;
    if (!block) block = kz::kit::large_malloc(static_cast<size_t>(n) * size);
    if (!block) return KZmodule_error(module, "memory allocation failure!"), false;
    if (FLDset_node_data(out, 0, static_cast<char*>(block), type, n, OM_SET_ARRAY_FREE) != 1)
        return KZmodule_error(module, "FLDset_node_data"), false;
    return true;
}

// The n values (of size bytes each) copied into the output's own array of component 0.
bool copy_values(const char* module, OMobj_id out, int type, const void* values, int64_t n, size_t size) {
    char* own = nullptr;
    // The order matters: fresh_values gives the component its type and length, and own_values then
    // fetches that same array for writing.
    if (!fresh_values(module, out, type, n, size) || !own_values(module, out, type, n, &own)) return false;
    if (own) {
        std::memcpy(own, values, static_cast<size_t>(n) * size);
        ARRfree_f(own, __FILE__, __LINE__);
    }
    return true;
}

}  // namespace

// Leaves a two-dimensional field of 0 by 0 pixels with no data component, which is how an output
// shows nothing.
bool clear_image(const char* module, OMobj_id out) {
    if (FLDset_nspace(out, 2) != 1) return KZmodule_error(module, "FLDset_nspace"), false;
    if (FLDset_ndim(out, 2) != 1) return KZmodule_error(module, "FLDset_ndim"), false;
    if (FLDset_node_data_ncomp(out, 0) != 1) return KZmodule_error(module, "FLDset_node_data_ncomp"), false;
    const int d[2] = {0, 0};
    if (FLDset_dims(out, d) != 1) return KZmodule_error(module, "FLDset_dims"), false;
    return true;
}

bool put_grey(const char* module, OMobj_id out, const int32_t* size, const float* extent, const char* label,
              const char* units, const unsigned char* pixels) {
    if (!shape(module, out, size, extent)) return false;
    if (FLDset_node_data_comp(out, 0, 1, label, units) != 1) return KZmodule_error(module, "FLDset_node_data_comp"), false;
    return put_byte_values(module, out, pixels, pixels_of(size), true);
}

namespace {

// Declared ahead because the next function needs it before its definition.
bool byte_header(const char* module, OMobj_id out, bool vectors);

}  // namespace

// Gives the pixels away instead of copying them. If an earlier step fails, the Buffer still frees
// them; release comes only at the handover. The block must come from malloc and must not be null:
// fresh_values takes null as no block given, and the image would be left with values nobody fills.
bool put_grey(const char* module, OMobj_id out, const int32_t* size, const float* extent, const char* label,
              const char* units, Buffer<unsigned char> pixels) {
    if (!shape(module, out, size, extent)) return false;
    if (FLDset_node_data_comp(out, 0, 1, label, units) != 1) return KZmodule_error(module, "FLDset_node_data_comp"), false;
    return fresh_values(module, out, DTYPE_BYTE, pixels_of(size), 1, pixels.release()) && byte_header(module, out, true);
}

namespace {

// The byte type, the range 0..255 (with vectors: also as element 0 of the minimum and maximum vectors) and no
// null value of component 0.
bool byte_header(const char* module, OMobj_id out, bool vectors) {
    if (FLDset_node_data_type(out, 0, DTYPE_BYTE) != 1) return KZmodule_error(module, "FLDset_node_data_type"), false;
    unsigned char lo = 0, hi = 255;
    if (FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_BYTE) != 1)
        return KZmodule_error(module, "FLDset_node_data_minmax"), false;
    if (vectors) {
        // Both vectors are fetched for writing, and either may have arrived when the other failed,
        // so each is released on its own in the error path.
        float* minv = nullptr;
        float* maxv = nullptr;
        if (FLDget_node_data_minmax_vec(out, 0, &minv, &maxv, OM_GET_ARRAY_WR) != 1 || !minv || !maxv) {
            if (minv) ARRfree_f(minv, __FILE__, __LINE__);
            if (maxv) ARRfree_f(maxv, __FILE__, __LINE__);
            return KZmodule_error(module, "FLDget_node_data_minmax_vec"), false;
        }
        minv[0] = 0.0f;
        maxv[0] = 255.0f;
        ARRfree_f(minv, __FILE__, __LINE__);
        ARRfree_f(maxv, __FILE__, __LINE__);
    }
    if (FLDset_node_null_flag(out, 0, 0) != 1) return KZmodule_error(module, "FLDset_node_null_flag"), false;
    return true;
}

}  // namespace

// The values are put in place first, so that setting the type in byte_header has nothing to
// convert, and the writable pointer is fetched last, after the final change to the component. The
// caller fills all n bytes and releases the array with ARRfree_f.
bool byte_values(const char* module, OMobj_id out, int64_t n, bool vectors, unsigned char** values) {
    *values = nullptr;
    char* own = nullptr;
    if (!fresh_values(module, out, DTYPE_BYTE, n, 1) || !byte_header(module, out, vectors) ||
        !own_values(module, out, DTYPE_BYTE, n, &own))
        return false;
    *values = reinterpret_cast<unsigned char*>(own);
    return true;
}

bool put_byte_values(const char* module, OMobj_id out, const unsigned char* values, int64_t n, bool vectors) {
    unsigned char* own = nullptr;
    if (!byte_values(module, out, n, vectors, &own)) return false;
    if (own) {
        std::memcpy(own, values, static_cast<size_t>(n));
        ARRfree_f(own, __FILE__, __LINE__);
    }
    return true;
}

// The component has four bytes per pixel in the order colour_pixel writes them, so the value count
// is four times the pixel count: 512 by 512 pixels need 1048576 bytes.
bool put_colour(const char* module, OMobj_id out, const int32_t* size, const float* extent,
                const unsigned char* pixels) {
    if (!shape(module, out, size, extent)) return false;
    if (FLDset_node_data_comp(out, 0, 4, "", "") != 1) return KZmodule_error(module, "FLDset_node_data_comp"), false;
    if (FLDset_node_data_id(out, 0, 669) != 1) return KZmodule_error(module, "FLDset_node_data_id"), false;
    // the values first: the type is then theirs already, and nothing of the new component is converted into it
    if (!copy_values(module, out, DTYPE_BYTE, pixels, 4 * pixels_of(size), 1)) return false;
    if (FLDset_node_data_type(out, 0, DTYPE_BYTE) != 1) return KZmodule_error(module, "FLDset_node_data_type"), false;
    return true;
}

bool put_raw(const char* module, OMobj_id out, OMobj_id source, const int32_t* size, const float* extent,
             const char* label, const char* units, const int16_t* pixels) {
    if (!shape(module, out, size, extent)) return false;
    if (FLDset_node_data_comp(out, 0, 1, label, units) != 1) return KZmodule_error(module, "FLDset_node_data_comp"), false;
    if (!copy_values(module, out, DTYPE_SHORT, pixels, pixels_of(size), sizeof(int16_t))) return false;
    // The range is taken over from the source's component 0 and not worked out from the slice, so
    // slices of one volume carry the same range whatever voxels they show.
    if (FLDcopy_node_minmax(source, out, 0, 0) != 1) return KZmodule_error(module, "FLDcopy_node_minmax"), false;
    if (FLDcopy_node_minmax_vec(source, out, 0, 0) != 1) return KZmodule_error(module, "FLDcopy_node_minmax_vec"), false;
    return true;
}

// ---------------- slices into image outputs ----------------

int grey_slice(const char* module, const Volume& ct, int pm, const int* window, int axis, int plane, OMobj_id out) {
    // The ranges include their last index, so these cover the whole volume and the cut is a full
    // plane.
    const int32_t xr[2] = {0, ct.dims[0] - 1}, yr[2] = {0, ct.dims[1] - 1}, zr[2] = {0, ct.dims[2] - 1};
    unsigned char* cut = nullptr;
    int32_t od[2] = {0, 0};
    if (KZvols_slice_short2char(ct.dims, ct.shorts(), pm, xr, yr, zr, window, axis, plane, od, &cut) != 1 || !cut)
        return KZmodule_error(module, "KZvols_slice_short2char"), -1;
    // The cut is held by a Buffer with free as its deleter, which lets put_grey pass the same
    // block on to the field without a copy.
    Buffer<unsigned char> img(cut, &std::free);
    int32_t size[2];
    float extent[4];
    ct.slice_extent(axis, size, extent);
    return put_grey(module, out, size, extent, ct.label, ct.units, std::move(img)) ? 1 : -1;
}

// Reads the ROI without a module, so a failure makes no report and merely leaves the CT slice
// unpaired. The order counts: head fills the dimensions that the comparison and the two readers
// after it use. Equal dimensions are required because both volumes are cut with the CT's.
bool PairedRoi::read(const int32_t* dims) {
    ready_ = roi_.head(nullptr) == kShow && roi_.count() >= 1 && std::equal(dims, dims + 3, roi_.dims) &&
             roi_.grid(nullptr) == kShow && roi_.values(nullptr, DTYPE_BYTE, false) == kShow;
    return ready_;
}

namespace {

// The CT slice a view showed last, kept for its next update: the slice of the CT values array (its block, count and
// change stamp, which any write moves on) across axis at plane of a volume of these dims. While all of them are the
// same the slice holds those voxels, and a view whose ROI, window or groups changed windows it afresh without
// reading the volume again.
struct KeptSlice {
    OMobj_id out = OMnull_obj;
    const void* block = nullptr;
    int64_t count = 0;
    int stamp = 0;
    int32_t dims[3] = {0, 0, 0};
    int axis = -1, plane = -1;
    std::vector<int16_t> raw;

    bool same(const KeptSlice& k) const {
        return out == k.out && block == k.block && count == k.count && stamp == k.stamp &&
               std::equal(dims, dims + 3, k.dims) && axis == k.axis && plane == k.plane;
    }
};

// One table serves all callers and is built on first use. Entries are found by their output
// object.
PerOutput<KeptSlice>& kept_slices() {
    static PerOutput<KeptSlice> t(8);
    return t;
}

// The raw CT slice of the key into raw (a kept one, else cut; the ROI's cut made along into roi when it can be),
// false when it cannot be cut.
bool raw_ct_slice(const Volume& ct, int axis, int plane, PairedRoi* roi, const KeptSlice& key, bool keyed,
                  std::vector<int16_t>& raw) {
    // The pixel count of the slice, by the same choice of axes as slice_extent: dims 512, 512, 100
    // across axis 0 give 512 * 100 = 51200.
    const int64_t n = int64_t{ct.dims[axis == 0 ? 1 : 0]} * ct.dims[axis == 2 ? 1 : 2];
    const bool paired = roi->read(ct.dims);
    bool kept = false;
    if (keyed)
        kept_slices().visit(key.out, [&](KeptSlice& k) {
            // The voxels are swapped out instead of copied, which leaves the table entry empty
            // until the caller keeps a new one. If the caller gives up in between, the entry still
            // matches its key but holds no voxels; the size check below then sends the next call
            // to a fresh cut.
            if (k.same(key)) raw.swap(k.raw), kept = true;
        });
    if (kept && static_cast<int64_t>(raw.size()) == n) {
        // The ROI may have changed while the CT did not, so its slice is cut anew even when the
        // CT's is kept. A failure here only loses the ready-made ROI cut, and the CT slice still
        // counts as done.
        if (paired) {
            unsigned char* cut = nullptr;
            int32_t od[2] = {0, 0};
            if (KZvols_slice_char(ct.dims, roi->volume().bytes(), axis, plane, od, &cut) == 1 && cut)
                roi->keep_cut(Buffer<unsigned char>(cut, &std::free));
            else
                std::free(cut);
        }
        return true;
    }
    int16_t* shorts = nullptr;
    int32_t od[2] = {0, 0};
    // Both volumes are cut in one call. If it fails or brings just one of the slices, both blocks
    // are freed and shorts is set to null, which leads into the plain CT cut below.
    if (paired) {
        unsigned char* cut = nullptr;
        if (kz::vols::slice_short_and_bytes(ct.dims, ct.shorts(), roi->volume().bytes(), axis, plane, od, &shorts,
                                            &cut) == 1 &&
            shorts && cut)
            roi->keep_cut(Buffer<unsigned char>(cut, &std::free));
        else
            std::free(cut), std::free(shorts), shorts = nullptr;
    }
    if (!shorts) {
        const int32_t xr[2] = {0, ct.dims[0] - 1}, yr[2] = {0, ct.dims[1] - 1}, zr[2] = {0, ct.dims[2] - 1};
        if (KZvols_slice_short(ct.dims, ct.shorts(), xr, yr, zr, axis, plane, od, &shorts) != 1 || !shorts)
            return std::free(shorts), false;
    }
    // The voxels are copied into the vector because that is what the table keeps; the Buffer frees
    // the cut block on leaving, also if the copy throws.
    Buffer<int16_t> held(shorts, &std::free);
    raw.assign(shorts, shorts + n);
    return true;
}

}  // namespace

int grey_slice(const char* module, const Volume& ct, int pm, const int* window, int axis, int plane, OMobj_id out,
               PairedRoi* roi) {
    // An axis outside 0 to 2 must not reach raw_ct_slice, whose index choices would treat it as
    // axis 1. The plain version takes it and leaves the answer to the slicing call.
    if (!roi || axis < 0 || axis > 2) return grey_slice(module, ct, pm, window, axis, plane, out);
    KeptSlice key;
    key.out = out;
    key.block = ct.shorts();
    key.count = ct.count();
    // The block's address alone proves nothing, as values can be rewritten in place, so the stamp
    // of the values object joins the key. Without that object there is no stamp, and the slice is
    // neither looked up nor kept.
    const OMobj_id values = OMfind_str_subobj(ct.field(), "node_data[0].values", OM_OBJ_RD);
    const bool keyed = !OMis_null_obj(values);
    key.stamp = keyed ? OMget_obj_seq(values, 0) : 0;
    std::copy_n(ct.dims, 3, key.dims);
    key.axis = axis;
    key.plane = plane;
    std::vector<int16_t> raw;
    if (!raw_ct_slice(ct, axis, plane, roi, key, keyed, raw)) {
        kept_slices().forget(out);
        // each step on its own, with its own reports
        return grey_slice(module, ct, pm, window, axis, plane, out);
    }
    const int64_t n = static_cast<int64_t>(raw.size());
    Buffer<unsigned char> img = buffer<unsigned char>(n);
    if (!img) return KZmodule_error(module, "KZvols_slice_short2char"), -1;
    kz::vols::window_shorts(raw.data(), n, pm, window, img.get());
    // Kept only after windowing, since the move empties raw. This also puts back voxels that were
    // swapped out of the table.
    if (keyed) {
        key.raw = std::move(raw);
        kept_slices().keep(std::move(key));
    }
    int32_t size[2];
    float extent[4];
    ct.slice_extent(axis, size, extent);
    return put_grey(module, out, size, extent, ct.label, ct.units, std::move(img)) ? 1 : -1;
}

int raw_slice(const char* module, const Volume& ct, int axis, int plane, OMobj_id out) {
    const int32_t xr[2] = {0, ct.dims[0] - 1}, yr[2] = {0, ct.dims[1] - 1}, zr[2] = {0, ct.dims[2] - 1};
    int16_t* cut = nullptr;
    int32_t od[2] = {0, 0};
    if (KZvols_slice_short(ct.dims, ct.shorts(), xr, yr, zr, axis, plane, od, &cut) != 1 || !cut)
        return KZmodule_error(module, "KZvols_slice_short"), -1;
    // put_raw copies the pixels, so the cut stays here and is freed at the end, unlike the grey
    // cut.
    Buffer<int16_t> img(cut, &std::free);
    int32_t size[2];
    float extent[4];
    ct.slice_extent(axis, size, extent);
    return put_raw(module, out, ct.field(), size, extent, ct.label, ct.units, img.get()) ? 1 : -1;
}

int colour_slice(const char* module, const Volume& roi, int axis, int plane, unsigned char mask, Palette pal,
                 bool round_single, OMobj_id out) {
    unsigned char* cut = nullptr;
    int32_t od[2] = {0, 0};
    if (KZvols_slice_char(roi.dims, roi.bytes(), axis, plane, od, &cut) != 1 || !cut)
        return KZmodule_error(module, "KZvols_slice_char"), -1;
    Buffer<unsigned char> slice(cut, &std::free);
    // The colour buffer is sized by the cut's own dimensions, while put_colour copies by those of
    // slice_extent. The two must name the same number of pixels.
    const int64_t n = int64_t{od[0]} * od[1];
    Buffer<unsigned char> rgba = buffer<unsigned char>(4 * n);
    if (!rgba) return KZmodule_error(module, "memory allocation failure!"), -1;
    for (int64_t i = 0; i < n; ++i) colour_pixel(slice[i], mask, pal, round_single, rgba.get() + 4 * i);
    int32_t size[2];
    float extent[4];
    roi.slice_extent(axis, size, extent);
    return put_colour(module, out, size, extent, rgba.get()) ? 1 : -1;
}

// ---------------- outlines ----------------

namespace {

// Segments gathered in batches and added to the builder a batch at a time: the same points, colours (one per
// end) and line cells, in the same order, as one cell added per segment.
class SegmentBatch {
public:
    // The builder is borrowed and must outlive the batch. Nothing is flushed on destruction, so
    // the owner has to call flush after its last add or the remaining segments are lost.
    explicit SegmentBatch(KgeomBuilder* b) : b_(b) {}
    bool add(double u0, double v0, double u1, double v1, const float* colour) {
        float* p = pts_ + 6 * n_;
        float* c = rgb_ + 6 * n_;
        p[0] = static_cast<float>(u0), p[1] = static_cast<float>(v0), p[2] = 0.0f;
        p[3] = static_cast<float>(u1), p[4] = static_cast<float>(v1), p[5] = 0.0f;
        c[0] = c[3] = colour[0], c[1] = c[4] = colour[1], c[2] = c[5] = colour[2];
        // True while there is room; the 512th segment empties the batch, and the result is then
        // that of the builder.
        return ++n_ < kSize || flush();
    }
    bool flush() {
        if (n_ == 0) return true;
        // Cell indices count over the whole builder, so its point count is read before this
        // batch's points go in. With 10 points present, three segments use the points 10 to 15 in
        // pairs.
        const int32_t first = b_->point_count;
        for (int i = 0; i < 2 * n_; ++i) cells_[i] = first + i;
        const bool ok = KZgeom_add_points(b_, pts_, rgb_, 2 * n_) == 1 && KZgeom_add_linelists(b_, cells_, n_) == 1;
        n_ = 0;
        return ok;
    }

private:
    static constexpr int kSize = 512;
    KgeomBuilder* b_;
    int n_ = 0;
    float pts_[6 * kSize], rgb_[6 * kSize];
    int32_t cells_[2 * kSize];
};

// Eight bytes from p as one word.
inline uint64_t word(const unsigned char* p) {
    uint64_t w;
    // Copying allows any address; reading through a cast pointer would need an aligned one.
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

// An absent or empty image is a success that leaves geo as it was. Any failure returns -1 before
// geo is touched, because the output is set in the last step only. The image must hold size[0] *
// size[1] bytes, row after row.
int outline(const unsigned char* image, const int32_t* size, const float* extent, unsigned char mask, Palette pal,
            Edges edges, OMobj_id geo) {
    if (!image || size[0] < 1 || size[1] < 1) return 1;
    const int32_t nu = size[0], nv = size[1];
    std::unique_ptr<KgeomBuilder, decltype(&KZgeom_free)> b(KZgeom_create(3), &KZgeom_free);
    if (!b) return -1;
    // About 28 KB of arrays, so it is kept on the heap and not on the stack.
    auto batch = std::make_unique<SegmentBatch>(b.get());
    const double us = extent[0], vs = extent[1];
    auto add = [&](double u0, double v0, double u1, double v1, const float* colour) {
        return batch->add(u0, v0, u1, v1, colour);
    };
    // Eight pixels at a time whose masked bytes equal their right and lower neighbours' draw nothing and are
    // passed over as one word (most of an image lies inside or outside every group).
    const uint64_t mask8 = uint64_t{mask} * 0x0101010101010101ull;
    // The word at + 1 reaches up to at[8], which is why the callers demand c + 8 < nu. Without a
    // row below, the lower comparison is left out, as it would read past the image.
    auto quiet = [&](const unsigned char* at, bool below) {
        const uint64_t a = word(at);
        const uint64_t x = (a ^ word(at + 1)) | (below ? a ^ word(at + nu) : 0);
        return (x & mask8) == 0;
    };
    if (edges == Edges::Cells) {
        // Here a pixel is a cell and the extent is the outer border, so the width is divided by
        // the pixel count. With 4 pixels over 0 to 8, du is 2, and a change between columns 1 and
        // 2 is drawn at u = 4.
        const float du = (extent[2] - extent[0]) / static_cast<float>(nu);
        const float dv = (extent[3] - extent[1]) / static_cast<float>(nv);
        for (int32_t r = 0; r < nv; ++r) {
            const unsigned char* row = image + int64_t{r} * nu;
            const bool below = r < nv - 1;
            for (int32_t c = 0; c < nu; ++c) {
                if (c + 8 < nu && quiet(row + c, below)) {
                    // Seven here and one from the loop make the eight pixels passed over.
                    c += 7;
                    continue;
                }
                const unsigned char m = row[c] & mask;
                // A change to the right gives an upright segment, a change to the row below a
                // level one. The last column and row have no such neighbour, so a group that
                // reaches the image border isn't closed there.
                if (c < nu - 1) {
                    const unsigned char n = row[c + 1] & mask;
                    if (m != n && !add(us + (c + 1) * double{du}, vs + r * double{dv}, us + (c + 1) * double{du},
                                       vs + (r + 1) * double{dv}, segment_colour(m, n, pal)))
                        return -1;
                }
                if (below) {
                    const unsigned char n = row[c + nu] & mask;
                    if (m != n && !add(us + c * double{du}, vs + (r + 1) * double{dv}, us + (c + 1) * double{du},
                                       vs + (r + 1) * double{dv}, segment_colour(m, n, pal)))
                        return -1;
                }
            }
        }
    } else {
        // Here a pixel is a node and the first and last ones lie on the extent, so there is one
        // step fewer than pixels. With 5 pixels over 0 to 8, du is 2, and a change between columns
        // 1 and 2 is drawn halfway, at u = 3. A single row or column gets step 0 instead of a
        // division by zero.
        const float du = nu > 1 ? (extent[2] - extent[0]) / static_cast<float>(nu - 1) : 0.0f;
        const float dv = nv > 1 ? (extent[3] - extent[1]) / static_cast<float>(nv - 1) : 0.0f;
        for (int32_t r = 0; r + 1 < nv; ++r) {
            const unsigned char* row = image + int64_t{r} * nu;
            // Both loops stop one short, because each pixel is compared with its right and its
            // lower neighbour in the same pass.
            for (int32_t c = 0; c + 1 < nu; ++c) {
                if (c + 8 < nu && quiet(row + c, true)) {
                    c += 7;
                    continue;
                }
                const unsigned char a = row[c] & mask;
                const unsigned char right = row[c + 1] & mask;
                const unsigned char down = row[c + nu] & mask;
                if (a != right && !add(us + (c + 0.5) * du, vs + (r - 0.5) * dv, us + (c + 0.5) * du,
                                       vs + (r + 0.5) * dv, segment_colour(a, right, pal)))
                    return -1;
                if (a != down && !add(us + (c - 0.5) * du, vs + (r + 0.5) * dv, us + (c + 0.5) * du,
                                      vs + (r + 0.5) * dv, segment_colour(a, down, pal)))
                    return -1;
            }
        }
    }
    // The last, partly filled batch has to reach the builder before the output is made from it.
    if (!batch->flush()) return -1;
    KZgeom_set_output(geo, b.get());
    return 1;
}

}  // namespace kz::slicer
