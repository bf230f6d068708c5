// Editing one group in one slice plane by a painted mask (add, delete, extract; current slice or every slab
// slice) or by a picked point (add the area around it, delete or keep its component, move the component to
// another group; current slice only).
#include <cstdlib>
#include <memory>
#include <new>

#include "imgs/KZimgs.h"
#include "fld.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"

using namespace kz::roi2d;

namespace {

// What a mask pixel does to the group's bit: Add sets it under non-zero pixels, Delete clears it
// there, and Extract clears it under zero pixels. Extract therefore never gives the group a voxel
// it did not have.
enum class MaskOp { Add, Delete, Extract };

// Checks the inputs, fetches the ROI bytes and the mask image, then walks the plane once, pairing
// each voxel with its mask pixel. Returns 1 when done or when the input check finds nothing to
// work on, 0 when the group, axis or slice is out of reach, and -1 after a reported failure.
int painted(MaskOp op, OMobj_id ct, OMobj_id mask, int grp, int axis, int slice, int slab, OMobj_id stk,
            OMobj_id roi) {
    int vd[3] = {0, 0, 0}, md[2] = {0, 0};
    const int r = KZfunc_roi_2d_control_checks(ct, mask, vd, md);
    if (r == 0) return 1;
    if (r != 1) return report("KZfunc_roi_2d_control_checks"), -1;
    Vol vol;
    for (int i = 0; i < 3; ++i) vol.n[i] = vd[i];
    if (out_of_reach(vol, grp, axis, slice)) return 0;
    const unsigned char m = group_mask(grp);

    // The stock call has to come before the walk below changes the plane. Callers that pass a
    // non-zero slab skip it.
    if (slab == 0 && KZfunc_roi_2d_control_stock(axis, slice, stk, roi) != 1)
        return report("KZfunc_roi_2d_control_stock"), -1;
    xp_long w = 0, h = 0;
    if (!vol.plane(axis, &w, &h)) return report("unknown axis."), -1;
    // The walk takes one mask pixel per plane pixel, so a mask of another size would be read out
    // of step or past its end.
    if (md[0] != w || md[1] != h) return report("un'match dims size"), -1;

    xp_long nn = 0;
    unsigned char* bytes = nullptr;
    if (KZfunc_roi_2d_control_getoutp(roi, &nn, &bytes) != 1) return report("KZfunc_roi_2d_control_getoutp"), -1;
    KitArray hold(bytes);
    // The walk computes voxel indices from the CT dimensions, so the ROI array must hold exactly
    // that many bytes.
    if (nn != vol.voxels()) return hold.reset(), report("un'match nnodes."), -1;
    unsigned char* img = nullptr;
    if (KZfunc_roi_2d_control_getroi(mask, &img) != 1) return hold.reset(), report("KZfunc_roi_2d_control_getroi"), -1;
    std::unique_ptr<unsigned char, decltype(&std::free)> own(img, &std::free);

    // Every bit but the group's own. With m = 0x04 this is 0xFB, and a voxel of 0x07 becomes 0x03,
    // so the other groups sharing the byte keep their bits.
    const unsigned char clear = static_cast<unsigned char>(~m);
    switch (op) {
    case MaskOp::Add:
        walk_plane(bytes, vol, axis, slice, img, [m](unsigned char& v, unsigned char p) { v |= p ? m : 0; });
        break;
    case MaskOp::Delete:
        walk_plane(bytes, vol, axis, slice, img, [clear](unsigned char& v, unsigned char p) {
            if (p) v &= clear;
        });
        break;
    case MaskOp::Extract:
        walk_plane(bytes, vol, axis, slice, img, [clear](unsigned char& v, unsigned char p) {
            if (!p) v &= clear;
        });
        break;
    }
    return 1;
}

// What happens to the connected area under the picked point: Add gives it to the group, Delete
// removes it from the group, Extract removes everything else, and Change hands it to another
// group.
enum class PickOp { Add, Delete, Extract, Change };

// Works on a copy of the plane first: the area at the picked pixel is painted with a value chosen
// by op, and the ROI bytes are then updated by comparing against that painted copy. Missing CT or
// point input (0 from the readers) counts as nothing to do and returns 1.
int picked(PickOp op, OMobj_id ct, OMobj_id pic, int grp, int axis, int slice, int to_grp, OMobj_id stk,
           OMobj_id roi) {
    const unsigned char m = group_mask(grp);
    const unsigned char tm = group_mask(to_grp);
    // Moving a component to its own group would change nothing, so this returns before any input
    // is read.
    if (op == PickOp::Change && to_grp == grp) return 1;
    xp_long ct_nodes = 0;
    Vol vol;
    int r = read_ct3(ct, &ct_nodes, &vol);
    if (r != 1) return r == 0 ? 1 : -1;
    float x = 0, y = 0;
    r = read_points(pic, &x, &y);
    if (r != 1) return r == 0 ? 1 : -1;
    // The target mask matters to Change alone; the other operations pass 0 as to_grp.
    if (out_of_reach(vol, grp, axis, slice) || (op == PickOp::Change && tm == 0)) return 0;
    xp_long w = 0, h = 0;
    r = begin_plane_edit(vol, ct_nodes, axis, slice, 0, stk, roi, &w, &h);
    if (r != 1) return r;

    std::unique_ptr<unsigned char[]> img(new (std::nothrow) unsigned char[static_cast<size_t>(w * h)]);
    if (!img) return report("memory allocation error."), -1;
    if (read_plane(roi, vol, axis, slice, img.get()) != 1) return report("FLDget_sub_node_data"), -1;

    xp_long u = 0, v = 0;
    pick_pixel(x, y, w, h, &u, &v);
    const bool in_group = (img[static_cast<size_t>(u + v * w)] & m) != 0;
    // Add needs a pick outside the group, the other three a pick inside it. Any other pick is a
    // successful call that leaves the group as it was.
    if (op == PickOp::Add ? in_group : !in_group) return 1;

    // The other groups' bits must go before painting, otherwise they would split one area of this
    // group into several values. Afterwards each pixel is 0 or m.
    for (xp_long p = 0; p < w * h; ++p) img[static_cast<size_t>(p)] &= m;
    // 128 marks the component to move and must not be the mask of a group, or the group's other
    // components would match the test for it too.
    const unsigned char fill = op == PickOp::Add ? m : op == PickOp::Change ? 128 : 0;
    KimgDims d{static_cast<int32_t>(w), static_cast<int32_t>(h), 1};
    if (KZimgs_paint_image_pick(d, static_cast<int>(u), static_cast<int>(v), &fill, img.get()) != 1)
        return report("KZimgs_paint_image_pick"), -1;

    // The ROI array is opened for writing only now, so a failed read or paint above returns before
    // this function has changed any voxel.
    unsigned char* bytes = nullptr;
    xp_long count = 0;
    if (open_bytes(roi, &bytes, &count) != 1) return report("FLDget_node_data"), -1;
    KitArray hold(bytes);
    if (count != vol.voxels()) return report("un'match nnodes."), -1;
    const unsigned char clear = static_cast<unsigned char>(~m);
    switch (op) {
    case PickOp::Add:
        walk_plane(bytes, vol, axis, slice, img.get(), [](unsigned char& b, unsigned char p) { b |= p; });
        break;
    case PickOp::Delete:
        // The picked component was painted 0, like the background. Clearing the bit at every zero
        // pixel removes the component and does nothing to the background, which never had the bit.
        walk_plane(bytes, vol, axis, slice, img.get(), [clear](unsigned char& b, unsigned char p) {
            if (p == 0) b &= clear;
        });
        break;
    case PickOp::Extract:
        // Here the picked component is 0 and the group's other components still hold m, so the
        // non-zero pixels are exactly the ones to drop.
        walk_plane(bytes, vol, axis, slice, img.get(), [clear](unsigned char& b, unsigned char p) {
            if (p != 0) b &= clear;
        });
        break;
    case PickOp::Change:
        // With m = 0x02 and tm = 0x08, a marked voxel of 0x03 becomes (0x03 & 0xFD) | 0x08 = 0x09:
        // it leaves one group, joins the other and keeps its third bit.
        walk_plane(bytes, vol, axis, slice, img.get(), [clear, tm](unsigned char& b, unsigned char p) {
            if (p == 128) b = static_cast<unsigned char>((b & clear) | tm);
        });
        break;
    }
    return 1;
}

}  // namespace

int KZfunc_roi_2d_control_added1(OMobj_id ct, OMobj_id mask, int grp, int axis, int slice, int slab, OMobj_id stk,
                                 OMobj_id roi) {
    return painted(MaskOp::Add, ct, mask, grp, axis, slice, slab, stk, roi);
}
int KZfunc_roi_2d_control_delete1(OMobj_id ct, OMobj_id mask, int grp, int axis, int slice, int slab,
                                  OMobj_id stk, OMobj_id roi) {
    return painted(MaskOp::Delete, ct, mask, grp, axis, slice, slab, stk, roi);
}
int KZfunc_roi_2d_control_extract1(OMobj_id ct, OMobj_id mask, int grp, int axis, int slice, int slab,
                                   OMobj_id stk, OMobj_id roi) {
    return painted(MaskOp::Extract, ct, mask, grp, axis, slice, slab, stk, roi);
}
int KZfunc_roi_2d_control_added2(OMobj_id ct, OMobj_id pic, int grp, int axis, int slice, OMobj_id stk,
                                 OMobj_id roi) {
    return picked(PickOp::Add, ct, pic, grp, axis, slice, 0, stk, roi);
}
int KZfunc_roi_2d_control_delete2(OMobj_id ct, OMobj_id pic, int grp, int axis, int slice, OMobj_id stk,
                                  OMobj_id roi) {
    return picked(PickOp::Delete, ct, pic, grp, axis, slice, 0, stk, roi);
}
int KZfunc_roi_2d_control_extract2(OMobj_id ct, OMobj_id pic, int grp, int axis, int slice, OMobj_id stk,
                                   OMobj_id roi) {
    return picked(PickOp::Extract, ct, pic, grp, axis, slice, 0, stk, roi);
}
int KZfunc_roi_2d_control_changed2(OMobj_id ct, OMobj_id pic, int grp, int axis, int slice, int to_grp,
                                   OMobj_id stk, OMobj_id roi) {
    return picked(PickOp::Change, ct, pic, grp, axis, slice, to_grp, stk, roi);
}
