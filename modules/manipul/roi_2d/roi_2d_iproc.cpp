// The seven clean-up steps of one group in one slice plane: hole filling, opening, closing, erosion, dilation
// (city-block distance), and the filling of small background regions and removal of small group regions.
#include <cstring>
#include <memory>
#include <new>

#include "imgs/KZimgs.h"
#include "fld.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"

using namespace kz::roi2d;

namespace {

// The values 1 to 7 are the step numbers that iproc_step casts to this type, so reordering the
// entries would change which step a number runs.
enum class Proc { FillHoles = 1, Open, Close, Erode, Dilate, FillSmall, RemoveSmall };

// Small-region fill (fill) or small-island removal: every 4-connected region of background (fill) or of the
// group of at most n pixels is set to the group (fill) or cleared. Each region is measured once: the marker
// image keeps 128 on every measured region.
int small_regions(bool fill, int n, KimgDims d, unsigned char m, unsigned char* img, unsigned char* marker) {
    // The marks go to a separate image because a region larger than n must keep its value in img,
    // yet must not be measured again from its next pixel.
    const unsigned char mark = 128;
    const unsigned char to = fill ? m : 0;
    for (int32_t v = 0; v < d.ny; ++v) {
        for (int32_t u = 0; u < d.nx; ++u) {
            const size_t p = static_cast<size_t>(u) + static_cast<size_t>(v) * static_cast<size_t>(d.nx);
            const bool member = (img[p] & m) != 0;
            // Skips pixels of the wrong kind and regions already measured. A region converted
            // earlier in img also drops out here, as its pixels have changed kind.
            if ((fill ? member : !member) || (marker[p] & mark)) continue;
            int c = 0;
            if (KZimgs_paint_image_count(d, u, v, &mark, marker, &c) != 1)
                return report("KZimgs_paint_image_count"), -1;
            // The limit is inclusive: with n = 3 a region of 3 pixels is converted and one of 4
            // stays. With n = 0 or less nothing changes, as a region has at least one pixel.
            // Background regions touching the plane's border are treated like any other.
            if (c <= n && KZimgs_paint_image_pick(d, u, v, &to, img) != 1)
                return report("KZimgs_paint_image_pick"), -1;
        }
    }
    return 1;
}

// Copies the plane into img, reduces it to the group's bit, runs the step on that two-valued image
// and merges the result into the ROI bytes. With blocks given, the plane is read and written there
// if it is held. Returns 1 when done or when the CT has no nodes, 0 when out of reach, and -1
// after a reported failure.
int iproc(Proc step, OMobj_id ct, int grp, int axis, int slice, int setting, int slab, OMobj_id stk, OMobj_id roi,
          AxisBlocks* blocks = nullptr) {
    xp_long ct_nodes = 0;
    if (!has_nodes(ct, &ct_nodes)) return 1;
    Vol vol;
    if (read_dims(ct, &vol) != 1) return report("FLDget_dims"), -1;
    if (out_of_reach(vol, grp, axis, slice)) return 0;
    const unsigned char m = group_mask(grp);
    xp_long w = 0, h = 0;
    const int r = begin_plane_edit(vol, ct_nodes, axis, slice, slab, stk, roi, &w, &h);
    if (r != 1) return r;

    const size_t np = static_cast<size_t>(w * h);
    // Only the two small-region steps need the marker image.
    const bool two = step == Proc::FillSmall || step == Proc::RemoveSmall;
    std::unique_ptr<unsigned char[]> img(new (std::nothrow) unsigned char[np]);
    std::unique_ptr<unsigned char[]> marker(two ? new (std::nothrow) unsigned char[np] : nullptr);
    if (!img || (two && !marker)) return report("memory allocation error."), -1;
    // 1 means the plane came from the block, 0 that it must be read from the ROI itself, and -1 a
    // failure.
    const int held = blocks ? blocks->read(roi, vol, axis, slice, img.get()) : 0;
    if (held == -1) return report("FLDget_node_data"), -1;
    if (held == 0 && read_plane(roi, vol, axis, slice, img.get()) != 1) return report("FLDget_sub_node_data"), -1;
    // The steps tell group from background by pixel value, so the other groups' bits must be gone
    // before they run.
    for (size_t p = 0; p < np; ++p) img[p] &= m;
    // Has to follow the masking: a leftover bit 128 would make a pixel look measured already, and
    // other groups' bits would break up its region.
    if (two) std::memcpy(marker.get(), img.get(), np);

    KimgDims d{static_cast<int32_t>(w), static_cast<int32_t>(h), 1};
    // Set by the steps that only add pixels to the group. Their result can be ORed in, while the
    // others must also be able to clear the bit.
    bool add = false;
    switch (step) {
    case Proc::FillHoles:
        if (KZimgs_paint_image_all(d, &m, img.get()) != 1) return report("KZimgs_paint_image_all"), -1;
        add = true;
        break;
    case Proc::Open:
    case Proc::Erode:
        // a distance of 0 or less is no step (the library's shrink by 0 would clear a plane wholly in the group)
        if (setting <= 0) break;
        if (KZimgs_morph_shrink_image(setting, d, img.get()) != 1) return report("KZimgs_morph_shrink_image"), -1;
        // Opening is the erosion followed by a dilation of the same distance; Erode stops after
        // the first half. Only the expansion is given m, the value it writes into new pixels.
        if (step == Proc::Open && KZimgs_morph_expand_image(setting, &m, d, img.get()) != 1)
            return report("KZimgs_morph_expand_image"), -1;
        break;
    case Proc::Close:
    case Proc::Dilate:
        if (setting <= 0) break;
        // Closing runs the same pair in reverse order, and Dilate stops after the expansion.
        if (KZimgs_morph_expand_image(setting, &m, d, img.get()) != 1)
            return report("KZimgs_morph_expand_image"), -1;
        if (step == Proc::Close && KZimgs_morph_shrink_image(setting, d, img.get()) != 1)
            return report("KZimgs_morph_shrink_image"), -1;
        break;
    case Proc::FillSmall:
    case Proc::RemoveSmall:
        // Here setting is a pixel count, not a distance. small_regions has already reported its
        // own failure.
        if (small_regions(step == Proc::FillSmall, setting, d, m, img.get(), marker.get()) != 1) return -1;
        marker.reset();
        add = step == Proc::FillSmall;
        break;
    }

    // With 0xff the expression (b & clear) | p is a plain OR. Otherwise the group's bit is
    // replaced: for m = 0x02 and b = 0x07, p = 0 gives 0x05 and p = 0x02 gives 0x07.
    const unsigned char clear = add ? 0xff : static_cast<unsigned char>(~m);
    // A held plane is updated inside the block and the ROI array is not opened here. Its bytes lie
    // in the same order as img, so one index serves both.
    if (unsigned char* __restrict in_block = held == 1 ? blocks->plane(slice) : nullptr) {
        const unsigned char* __restrict p = img.get();
        for (size_t i = 0; i < np; ++i) in_block[i] = static_cast<unsigned char>((in_block[i] & clear) | p[i]);
        return 1;
    }
    unsigned char* bytes = nullptr;
    xp_long count = 0;
    if (open_bytes(roi, &bytes, &count) != 1) return report("FLDget_node_data"), -1;
    KitArray hold(bytes);
    // The walk's indices come from the CT dimensions, so an array of another size must not be
    // written.
    if (count != vol.voxels()) return report("un'match nnodes."), -1;
    if (add) {
        walk_plane(bytes, vol, axis, slice, img.get(), [](unsigned char& b, unsigned char p) { b |= p; });
    } else {
        walk_plane(bytes, vol, axis, slice, img.get(),
                   [clear](unsigned char& b, unsigned char p) { b = static_cast<unsigned char>((b & clear) | p); });
    }
    return 1;
}

}  // namespace

int kz::roi2d::iproc_step(int step, OMobj_id ct, int grp, int axis, int slice, int setting, int slab, OMobj_id stk,
                          OMobj_id roi, AxisBlocks* blocks) {
    // Tested before the cast, so that no number without a Proc entry reaches iproc. Such a step
    // counts as done and changes nothing.
    if (step < 1 || step > 7) return 1;
    return iproc(static_cast<Proc>(step), ct, grp, axis, slice, setting, slab, stk, roi, blocks);
}

// The 0 stands in the setting's place, which hole filling does not read. Like the six functions
// below, this passes no blocks and so works on the ROI array directly.
int KZfunc_roi_2d_control_iproc1(OMobj_id ct, int grp, int axis, int slice, int slab, OMobj_id stk, OMobj_id roi) {
    return iproc(Proc::FillHoles, ct, grp, axis, slice, 0, slab, stk, roi);
}
// areaval is the distance for the shrink and the expansion; 0 or less leaves the plane's content
// as it is. The same holds for the next three functions.
int KZfunc_roi_2d_control_iproc2(OMobj_id ct, int grp, int axis, int slice, int areaval, int slab, OMobj_id stk,
                                 OMobj_id roi) {
    return iproc(Proc::Open, ct, grp, axis, slice, areaval, slab, stk, roi);
}
int KZfunc_roi_2d_control_iproc3(OMobj_id ct, int grp, int axis, int slice, int areaval, int slab, OMobj_id stk,
                                 OMobj_id roi) {
    return iproc(Proc::Close, ct, grp, axis, slice, areaval, slab, stk, roi);
}
int KZfunc_roi_2d_control_iproc4(OMobj_id ct, int grp, int axis, int slice, int areaval, int slab, OMobj_id stk,
                                 OMobj_id roi) {
    return iproc(Proc::Erode, ct, grp, axis, slice, areaval, slab, stk, roi);
}
int KZfunc_roi_2d_control_iproc5(OMobj_id ct, int grp, int axis, int slice, int areaval, int slab, OMobj_id stk,
                                 OMobj_id roi) {
    return iproc(Proc::Dilate, ct, grp, axis, slice, areaval, slab, stk, roi);
}
// fine_areaval is the largest region, in pixels, that is still filled.
int KZfunc_roi_2d_control_iproc6(OMobj_id ct, int grp, int axis, int slice, int fine_areaval, int slab,
                                 OMobj_id stk, OMobj_id roi) {
    return iproc(Proc::FillSmall, ct, grp, axis, slice, fine_areaval, slab, stk, roi);
}
// The counterpart for the group's own islands: those of up to fine_areaval pixels are cleared, and
// the other groups' bits there survive.
int KZfunc_roi_2d_control_iproc7(OMobj_id ct, int grp, int axis, int slice, int fine_areaval, int slab,
                                 OMobj_id stk, OMobj_id roi) {
    return iproc(Proc::RemoveSmall, ct, grp, axis, slice, fine_areaval, slab, stk, roi);
}
