// What the steps of the slice editor share: the failure report, group masks, slice planes of a volume (their
// dims, the plane read through the field library and the walk that writes a plane back) and the checks of the
// ROI field.
//
// Plane order: axis 0 holds the voxels i = slice with pixel (u, v) = voxel (slice, u, v), dims (ny, nz);
// axis 1 holds j = slice, pixel (u, v) = voxel (u, slice, v), dims (nx, nz); axis 2 holds k = slice,
// pixel (u, v) = voxel (u, v, slice), dims (nx, ny). Pixel (u, v) has index u + v * w.
#pragma once

#include "arr.h"
#include "misc/KZmodule.h"
#include "om.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kz::roi2d {

inline constexpr const char* kModule = "roi_2d_control";

// " roi_2d_control : Error!! <text>" on the kit's error channel.
void report(const char* text);

// The set mask of group g (1..7); 0 for any other group.
inline unsigned char group_mask(int g) { return g >= 1 && g <= 7 ? static_cast<unsigned char>(1u << (g - 1)) : 0; }

// Volume dims of a 3D grid (nx, ny, nz).
struct Vol {
    xp_long n[3] = {0, 0, 0};
    xp_long voxels() const { return n[0] * n[1] * n[2]; }
    // Plane dims (w, h) of an axis; false for an axis other than 0, 1 and 2.
    bool plane(int axis, xp_long* w, xp_long* h) const;
    // Planes along an axis (0 for another axis).
    xp_long planes(int axis) const { return axis >= 0 && axis <= 2 ? n[axis] : 0; }
    // The slice lies inside the volume along a valid axis.
    bool inside(int axis, int slice) const { return slice >= 0 && slice < planes(axis); }
};

// Reads the dims of a field into vol; 1, or 0 when they cannot be read or the field has fewer than 3 or any
// dim below 0. The kit's dims array is released.
int read_dims(OMobj_id field, Vol* vol);

// Reads the plane of component 0 of a byte field into out (w*h bytes) with the kit's sub-array read.
// 1, or 0 when the kit refuses.
int read_plane(OMobj_id field, const Vol& vol, int axis, int slice, unsigned char* out);

// Calls op(voxel index, pixel index) for every pixel of the plane, in plane order.
template <class Op>
void walk_index(const Vol& vol, int axis, int slice, Op op) {
    const size_t nx = static_cast<size_t>(vol.n[0]), ny = static_cast<size_t>(vol.n[1]);
    const size_t nz = static_cast<size_t>(vol.n[2]), nxy = nx * ny, s = static_cast<size_t>(slice);
    if (axis == 2) {
        const size_t base = s * nxy;
        for (size_t p = 0; p < nxy; ++p) op(base + p, p);
    } else if (axis == 1) {
        size_t p = 0;
        for (size_t v = 0; v < nz; ++v) {
            const size_t row = s * nx + v * nxy;
            for (size_t u = 0; u < nx; ++u) op(row + u, p++);
        }
    } else if (axis == 0) {
        size_t p = 0;
        for (size_t v = 0; v < nz; ++v) {
            const size_t col = s + v * nxy;
            for (size_t u = 0; u < ny; ++u) op(col + u * nx, p++);
        }
    }
}

// Calls op(voxel, pixel) for every pixel of the plane, in plane order, with its voxel of vol_bytes.
template <class Op>
void walk_plane(unsigned char* vol_bytes, const Vol& vol, int axis, int slice, const unsigned char* img, Op op) {
    // by value: a byte store could change what a reference reaches, and the walk would reload it every pixel
    walk_index(vol, axis, slice, [vol_bytes, img, op](size_t vox, size_t pix) mutable { op(vol_bytes[vox], img[pix]); });
}

// The planes of a slab run along axis 0, held in blocks of consecutive planes. A plane along axis 0 steps through
// the volume a whole row at a time, so that reading or writing one plane by itself touches a cache line (and soon a
// page) a pixel; a block of kBlock planes moves each line once for all of them. Planes are read in increasing
// order, each after the planes before it were written; the written planes of a block go back into the volume
// before the next block is read and at flush, so that the volume ends as the plane-by-plane run leaves it.
class AxisBlocks {
public:
    static constexpr xp_long kBlock = 64;
    AxisBlocks() = default;
    AxisBlocks(const AxisBlocks&) = delete;
    AxisBlocks& operator=(const AxisBlocks&) = delete;
    // The plane `slice` of component 0 of the byte field roi (of dims vol) along axis 0 into out (w*h bytes),
    // through the block holding it. 1; 0 when the run is not held in blocks (another axis, other dims, a field the
    // blocks cannot read: the caller reads the plane itself); -1 when the previous block could not be written back.
    int read(OMobj_id roi, const Vol& vol, int axis, int slice, unsigned char* out);
    // The block's bytes of a plane read through it (plane order, w*h bytes), to be changed in place; nullptr for
    // any other plane. The plane counts as written.
    unsigned char* plane(int slice);
    // Writes the written planes back into roi; 1, or -1 when the volume cannot be opened for writing.
    int flush(OMobj_id roi);

private:
    Vol vol_;
    xp_long first_ = 0, count_ = 0, written_ = 0;  // planes [first_, first_ + count_), [first_, first_ + written_)
    std::unique_ptr<unsigned char[]> buf_;
};

// Clean-up step `step` (1..7, as KZfunc_roi_2d_control_iproc1..7; any other: nothing) of one plane, its planes
// along axis 0 read and written through blocks when given. Results as the steps.
int iproc_step(int step, OMobj_id ct, int grp, int axis, int slice, int setting, int slab, OMobj_id stk,
               OMobj_id roi, AxisBlocks* blocks);

// Component comp of a field holds scalar bytes: vector length 1 and the byte type, each failure reported with its
// text ("FLDget_node_data_veclen", "node_data is not scalar.", "FLDget_node_data_type",
// "node_data_type is not BYTE."). 1 or -1.
int check_scalar_bytes(OMobj_id field, int comp);

// Opens component 0 of a byte field to edit it in place: 1 with the stored bytes and their count, 0 when the
// kit refuses. The fetch is a write fetch of the stored type, which hands out the stored bytes themselves (so a
// plane edited in them keeps every other byte) and announces the change on release without comparing the whole
// volume: editing one plane costs one plane. Release with ARRfree_f (KitArray).
int open_bytes(OMobj_id field, unsigned char** bytes, xp_long* count);

// Checks a ROI field against the CT node count as the editing steps do (node count equal, at least one node and
// one component, component 0 scalar bytes); each failure is reported with its text. 1 or -1.
int check_roi(OMobj_id roi_data, xp_long ct_nnodes);

// The ROI field matches the CT field in node count, component count and vector length of component 0, and holds
// bytes; each failure reported with its text ("un'match nnodes.", "un'match node_data_ncomp.", ...). 1 or -1.
int check_roi_matches(OMobj_id roi_data, xp_long ct_nnodes, int ct_ncomp, int ct_veclen);

// Nothing to edit: a group outside 1..7, or a slice outside the volume along one of the axes 0, 1 and 2.
inline bool out_of_reach(const Vol& vol, int grp, int axis, int slice) {
    return group_mask(grp) == 0 || (axis >= 0 && axis <= 2 && !vol.inside(axis, slice));
}

// The start of a step that edits one plane: stocks the slice in a single-slice run (slab 0), checks the ROI field
// against the CT node count and gives the plane dims. 1 go on; 0 an axis other than 0, 1 and 2 (nothing done,
// nothing reported); -1 after a report.
int begin_plane_edit(const Vol& vol, xp_long ct_nnodes, int axis, int slice, int slab, OMobj_id stk_data,
                     OMobj_id roi_data, xp_long* w, xp_long* h);

// Node count of a field; false when it cannot be read or is below 1.
bool has_nodes(OMobj_id field, xp_long* n = nullptr);

// A kit array released on every way out.
class KitArray {
public:
    KitArray() = default;
    explicit KitArray(void* p) : p_(p) {}
    ~KitArray() { reset(); }
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;
    void reset(void* p = nullptr) {
        if (p_) ARRfree_f(p_, __FILE__, __LINE__);
        p_ = p;
    }
    template <class T>
    T* as() const {
        return static_cast<T*>(p_);
    }
    void* get() const { return p_; }

private:
    void* p_ = nullptr;
};

// The first point (x, y) of a 2D points field. 1 with the point, 0 when the field has no points or is not 2D,
// -1 after reporting "FLDget_coord". With all set, every coordinate value is copied into *values (n values,
// owned by the caller: free()); an allocation failure reports "memory allocation(rp_coord)".
int read_points(OMobj_id in_pic, float* x, float* y, float** values = nullptr, xp_long* n = nullptr);

// The CT field of a picked or drawn step: 1 with its node count and dims, 0 when it has no nodes or is not 3D,
// -1 after reporting "FLDget_ndim" or "FLDget_dims".
int read_ct3(OMobj_id in_org, xp_long* nnodes, Vol* vol);

// Pixel (u, v) of a point in plane pixel coordinates: x + 0.5 and y + 0.5 truncated toward zero, then clamped
// into the plane.
void pick_pixel(float x, float y, xp_long w, xp_long h, xp_long* u, xp_long* v);

}  // namespace kz::roi2d
