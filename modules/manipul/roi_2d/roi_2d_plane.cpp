// Shared parts of the slice editor's steps: reports, planes, the ROI field check and the picked points.
#include "roi_2d_plane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "err.h"
#include "fld.h"
#include "roi_2d.h"

namespace kz::roi2d {

void report(const char* text) { KZmodule_error(kModule, text); }

// For any other axis w and h are left untouched, so the caller must test the result before using
// them.
bool Vol::plane(int axis, xp_long* w, xp_long* h) const {
    switch (axis) {
    case 0: *w = n[1], *h = n[2]; return true;
    case 1: *w = n[0], *h = n[2]; return true;
    case 2: *w = n[0], *h = n[1]; return true;
    default: return false;
    }
}

int read_dims(OMobj_id field, Vol* vol) {
    xp_long* d = nullptr;
    int nd = 0;
    if (FLDget_dims_n(field, &d, &nd) != 1 || !d) return 0;
    KitArray hold(d);
    if (nd < 3) return 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] < 0) return 0;
        vol->n[i] = d[i];
    }
    return 1;
}

// The array is described with a leading dim of 1 for the vector length, hence axis + 1, and hi is
// exclusive. For dims 10 x 20 x 30, axis 1, slice 5, the range is {0,0,5,0} to {1,10,6,30}: 300
// bytes, w = 10 and h = 30.
int read_plane(OMobj_id field, const Vol& vol, int axis, int slice, unsigned char* out) {
    // Also rejects an axis outside 0 to 2, which would index past the four-entry arrays.
    if (!vol.inside(axis, slice)) return 0;
    xp_long dims[4] = {1, vol.n[0], vol.n[1], vol.n[2]};
    xp_long lo[4] = {0, 0, 0, 0};
    xp_long hi[4] = {1, vol.n[0], vol.n[1], vol.n[2]};
    lo[axis + 1] = slice;
    hi[axis + 1] = slice + 1;
    int type = DTYPE_BYTE;
    return FLDget_sub_node_data_n(field, 0, &type, 4, dims, lo, hi, reinterpret_cast<char*>(out)) == 1 ? 1 : 0;
}

int open_bytes(OMobj_id field, unsigned char** bytes, xp_long* count) {
    char* data = nullptr;
    int type = DTYPE_BYTE;
    *bytes = nullptr;
    *count = 0;
    // a write fetch of another type would retype the stored array: bytes only
    int stored = 0;
    if (FLDget_node_data_type(field, 0, &stored) != 1 || stored != DTYPE_BYTE) return 0;
    if (FLDget_node_data_n(field, 0, &type, &data, count, OM_GET_ARRAY_WR) != 1) return 0;
    *bytes = reinterpret_cast<unsigned char*>(data);
    return 1;
}

namespace {

// Moves the planes [first, first + count) along axis 0 (count at most 64) between the volume and a block (plane t
// at t * w * h, in plane order): to_block, or back. A tile of 64 pixels of a plane row at a time, through a local
// transpose: the tile's 64 volume rows are whole cache lines, and the block's side 64 runs of up to 64 bytes, so
// that neither side strides through a page a byte.
void move_block(unsigned char* bytes, const Vol& vol, xp_long first, xp_long count, unsigned char* block,
                bool to_block) {
    constexpr size_t kTile = 64;
    static_assert(AxisBlocks::kBlock <= static_cast<xp_long>(kTile), "a block's planes fit a tile's rows");
    const size_t nx = static_cast<size_t>(vol.n[0]), ny = static_cast<size_t>(vol.n[1]);
    const size_t nz = static_cast<size_t>(vol.n[2]), np = ny * nz, c = static_cast<size_t>(count);
    alignas(64) unsigned char tile[kTile][kTile];  // [pixel][plane]
    for (size_t v = 0; v < nz; ++v)
        for (size_t u0 = 0; u0 < ny; u0 += kTile) {
            // The last tile of a row may be short: ny = 100 gives tiles of 64 and 36 pixels.
            const size_t nu = std::min(kTile, ny - u0);
            // With nx = 200, ny = 100, first = 64, u0 = 64 and v = 2 this is byte 64 + 12800 +
            // 40000 = 52864. The matching pixel has index 64 + 200 = 264 in each plane of the
            // block.
            unsigned char* vox = bytes + static_cast<size_t>(first) + u0 * nx + v * nx * ny;
            unsigned char* pix = block + u0 + v * ny;
            if (to_block) {
                // Each copy takes c neighbouring voxels of one volume row, one for each plane. It
                // stays within the row because first + count never exceeds nx.
                for (size_t j = 0; j < nu; ++j) std::memcpy(tile[j], vox + j * nx, c);
                for (size_t t = 0; t < c; ++t)
                    for (size_t j = 0; j < nu; ++j) pix[t * np + j] = tile[j][t];
            } else {
                for (size_t t = 0; t < c; ++t)
                    for (size_t j = 0; j < nu; ++j) tile[j][t] = pix[t * np + j];
                // Only c bytes of each row are stored, so voxels outside the planes being moved
                // keep their values.
                for (size_t j = 0; j < nu; ++j) std::memcpy(vox + j * nx, tile[j], c);
            }
        }
}

}  // namespace

// Serves the plane from the block, loading a new block when the slice is outside it or the dims
// differ. The test does not look at roi, so one object must serve one field until it is flushed.
int AxisBlocks::read(OMobj_id roi, const Vol& vol, int axis, int slice, unsigned char* out) {
    if (axis != 0 || !vol.inside(axis, slice)) return 0;
    const size_t np = static_cast<size_t>(vol.n[1] * vol.n[2]);
    const bool same = vol.n[0] == vol_.n[0] && vol.n[1] == vol_.n[1] && vol.n[2] == vol_.n[2];
    if (!same || slice < first_ || slice >= first_ + count_) {
        // Must come before vol_ and first_ change, since the flush uses them to find where the old
        // planes belong.
        if (flush(roi) != 1) return -1;
        // Empties the range, so that after a failed load below neither a later read nor plane()
        // takes the buffer for valid planes.
        count_ = 0;
        vol_ = vol;
        // A block starts at the requested slice, not at a multiple of 64. With nx = 100, slice 0
        // loads planes 0 to 63 and slice 64 loads the remaining 36.
        const xp_long count = std::min(kBlock, vol.n[0] - slice);
        // Sized for a full block even when fewer planes are left, so the buffer can be reused as
        // long as the dims stay the same.
        if (!buf_ || !same) buf_.reset(new (std::nothrow) unsigned char[np * static_cast<size_t>(kBlock)]);
        if (!buf_) return 0;
        char* data = nullptr;
        int type = DTYPE_BYTE, stored = 0;
        xp_long n = 0;
        if (FLDget_node_data_type(roi, 0, &stored) != 1 || stored != DTYPE_BYTE) return 0;
        if (FLDget_node_data_n(roi, 0, &type, &data, &n, OM_GET_ARRAY_RD) != 1 || !data) return 0;
        KitArray hold(data);
        if (n != vol.voxels()) return 0;
        move_block(reinterpret_cast<unsigned char*>(data), vol, slice, count, buf_.get(), true);
        first_ = slice, count_ = count;
    }
    std::memcpy(out, buf_.get() + static_cast<size_t>(slice - first_) * np, np);
    return 1;
}

unsigned char* AxisBlocks::plane(int slice) {
    if (slice < first_ || slice >= first_ + count_) return nullptr;
    // written_ is a count from first_, not a list of planes. With first_ = 64, asking for slice 70
    // makes it 7, and planes 64 to 70 all go back; those not changed return the bytes that were
    // read. The maximum keeps a request for an earlier plane from shrinking it.
    written_ = std::max(written_, slice - first_ + 1);
    return buf_.get() + static_cast<size_t>(slice - first_) * static_cast<size_t>(vol_.n[1] * vol_.n[2]);
}

// The class has no destructor that flushes, so the caller must do so after the last plane or lose
// the changes still in the block. With nothing written, the volume is not opened at all.
int AxisBlocks::flush(OMobj_id roi) {
    if (written_ == 0) return 1;
    unsigned char* bytes = nullptr;
    xp_long n = 0;
    if (open_bytes(roi, &bytes, &n) != 1 || n != vol_.voxels()) {
        // The array may be open with an unexpected count, so it is released here; written_ stays
        // set, and the planes still count as unwritten.
        if (bytes) ARRfree_f(bytes, __FILE__, __LINE__);
        return -1;
    }
    KitArray hold(bytes);
    move_block(bytes, vol_, first_, written_, buf_.get(), false);
    written_ = 0;
    return 1;
}

// *n is set only when the result is true.
bool has_nodes(OMobj_id field, xp_long* n) {
    xp_long c = 0;
    if (FLDget_nnodes_n(field, &c) != 1 || c < 1) return false;
    if (n) *n = c;
    return true;
}

// The node count is compared first, so a ROI of another size is reported as a mismatch even when
// it is empty.
int check_roi(OMobj_id roi_data, xp_long ct_nnodes) {
    xp_long nn = 0;
    if (FLDget_nnodes_n(roi_data, &nn) != 1) return report("FLDget_nnodes"), -1;
    if (nn != ct_nnodes) return report("un'match nnodes."), -1;
    int ncomp = 0;
    if (FLDget_node_data_ncomp(roi_data, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (nn < 1 || ncomp < 1) return report("nnodes or ncomp is different size"), -1;
    return check_scalar_bytes(roi_data, 0);
}

// Unlike check_roi, this accepts a vector length above 1 as long as it equals the CT's, and
// compares component counts instead of asking for at least one.
int check_roi_matches(OMobj_id roi, xp_long ct_nodes, int ct_ncomp, int ct_veclen) {
    xp_long nn = 0;
    if (FLDget_nnodes_n(roi, &nn) != 1) return report("FLDget_nnodes"), -1;
    if (nn != ct_nodes) return report("un'match nnodes."), -1;
    int ncomp = 0, veclen = 0, type = 0;
    if (FLDget_node_data_ncomp(roi, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (ncomp != ct_ncomp) return report("un'match node_data_ncomp."), -1;
    if (FLDget_node_data_veclen(roi, 0, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != ct_veclen) return report("un'match node_data_veclen."), -1;
    if (FLDget_node_data_type(roi, 0, &type) != 1) return report("FLDget_node_data_type"), -1;
    if (type != DTYPE_BYTE) return report("node_data_type is not BYTE."), -1;
    return 1;
}

int begin_plane_edit(const Vol& vol, xp_long ct_nodes, int axis, int slice, int slab, OMobj_id stk, OMobj_id roi,
                     xp_long* w, xp_long* h) {
    // The stock runs before the caller changes the plane, and its failure ends the step. A slab
    // other than 0 skips it.
    if (slab == 0 && KZfunc_roi_2d_control_stock(axis, slice, stk, roi) != 1)
        return report("KZfunc_roi_2d_control_stock"), -1;
    if (check_roi(roi, ct_nodes) != 1) return -1;
    return vol.plane(axis, w, h) ? 1 : 0;
}

int check_scalar_bytes(OMobj_id field, int comp) {
    int veclen = 0;
    if (FLDget_node_data_veclen(field, comp, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != 1) return report("node_data is not scalar."), -1;
    int type = 0;
    if (FLDget_node_data_type(field, comp, &type) != 1) return report("FLDget_node_data_type"), -1;
    if (type != DTYPE_BYTE) return report("node_data_type is not BYTE."), -1;
    return 1;
}

// The outputs are cleared first, so *values is null on each return other than 1 and the caller can
// free it either way.
int read_points(OMobj_id in_pic, float* x, float* y, float** values, xp_long* n) {
    if (values) *values = nullptr;
    if (n) *n = 0;
    if (!has_nodes(in_pic)) return 0;
    int nspace = 0;
    if (FLDget_nspace(in_pic, &nspace) != 1 || nspace != 2) return 0;
    float* c = nullptr;
    xp_long size = 0;
    if (FLDget_coord_n(in_pic, &c, &size, OM_GET_ARRAY_RD) != 1 || !c || size < 2) {
        // The array may have been fetched with fewer than two values; no holder owns it yet.
        if (c) ARRfree_f(c, __FILE__, __LINE__);
        return report("FLDget_coord"), -1;
    }
    KitArray hold(c);
    *x = c[0];
    *y = c[1];
    if (values) {
        // Drops an unpaired last value, 7 becoming 6, so the caller can step through x, y pairs.
        // The size is at least 2 here, so the copy is never empty.
        size -= size % 2;
        *values = static_cast<float*>(std::malloc(static_cast<size_t>(size) * sizeof(float)));
        if (!*values) return report("memory allocation(rp_coord)"), -1;
        std::memcpy(*values, c, static_cast<size_t>(size) * sizeof(float));
        *n = size;
    }
    return 1;
}

// *nnodes is already set when a field that is not 3D returns 0, so only a result of 1 makes the
// outputs usable.
int read_ct3(OMobj_id in_org, xp_long* nnodes, Vol* vol) {
    if (!has_nodes(in_org, nnodes)) return 0;
    int ndim = 0;
    if (FLDget_ndim(in_org, &ndim) != 1) return report("FLDget_ndim"), -1;
    if (ndim != 3) return 0;
    if (read_dims(in_org, vol) != 1) return report("FLDget_dims"), -1;
    return 1;
}

namespace {
// For n = 10, 3.4 gives 3, 3.5 gives 4, -0.7 gives 0 and 12 gives 9. Both limits are tested as
// doubles, so a huge coordinate never reaches the cast. n must be at least 1.
xp_long pixel_of(float c, xp_long n) {
    double t = std::trunc(static_cast<double>(c) + 0.5);
    if (!(t > 0)) return 0;  // NaN too
    if (t > static_cast<double>(n - 1)) return n - 1;
    return static_cast<xp_long>(t);
}
}  // namespace

void pick_pixel(float x, float y, xp_long w, xp_long h, xp_long* u, xp_long* v) {
    *u = pixel_of(x, w);
    *v = pixel_of(y, h);
}

}  // namespace kz::roi2d
