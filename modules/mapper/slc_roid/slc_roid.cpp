// The ROI groups shown on CT slices: one orthogonal slice or a mosaic of consecutive z slices, as a grey CT image
// with the ROI outlines or as a colour image of the groups.
#include <algorithm>

#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/slicer.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vols/KZvols.h"

using namespace kz::slicer;

namespace {

// The module name handed to the shared slicer helpers and to the error reports.
constexpr const char* kModule = "slicer_roidisp";
// The largest mosaic drawn, in pixels.
constexpr int64_t kMosaicMax = int64_t{1} << 28;

void report(const char* text) { KZmodule_error(kModule, text); }

// The checks of a slice worker up to the node product: 1 go on, 0 nothing to show (no report), -1 reported.
int check_head(Volume& v) {
    // An empty field is a normal state and maps to 0. Whatever is neither kShow nor kEmpty is
    // taken as already reported, so callers pass -1 on without a text of their own.
    const Status h = v.head(kModule);
    return h == kShow ? 1 : (h == kEmpty ? 0 : -1);
}

// The mosaic's tiles: slices first .. last, dimen x dimen tiles of nx x ny.
struct Mosaic {
    // Both ends are inclusive, and first == last is a mosaic with one filled tile.
    int32_t first = 0, last = 0;
    int64_t width = 0, height = 0;
    float extent[4] = {0, 0, 0, 0};
    int32_t size[2] = {0, 0};
    // 1 laid out; -1 too large (reported).
    int lay(const Volume& v, int start, int dimen) {
        // last is counted from the clamped first, in 64 bits so that a large dimen does not
        // overflow the sum. With 50 slices, start 45 and dimen 3, the nine tiles would run to 53;
        // last becomes 49 and four tiles stay blank.
        first = clamp_index(start, v.dims[2]);
        last = clamp_index(int64_t{first} + int64_t{dimen} * dimen - 1, v.dims[2]);
        width = int64_t{dimen} * v.dims[0];
        height = int64_t{dimen} * v.dims[1];
        // Each side is tested before the product, so the product is formed from values of at most
        // 2^28 and cannot overflow 64 bits. Passing this test also makes the narrowing to int32_t
        // below lossless.
        if (width > kMosaicMax || height > kMosaicMax || width * height > kMosaicMax) return report("memory allocation failure!"), -1;
        size[0] = static_cast<int32_t>(width);
        size[1] = static_cast<int32_t>(height);
        const float x0 = v.at(0, 0), x1 = v.at(0, v.dims[0] - 1), y0 = v.at(1, 0), y1 = v.at(1, v.dims[1] - 1);
        const float d = static_cast<float>(dimen);
        extent[0] = x0;
        extent[1] = y0;
        // The distance from the first to the last node of one slice is scaled by the tile count: x
        // from 5 to 15 with dimen 3 gives 5 to 35. The mosaic keeps the slice's origin, but beyond
        // the first tile its coordinates are not volume positions.
        extent[2] = x0 + d * (x1 - x0);
        extent[3] = y0 + d * (y1 - y0);
        return 1;
    }
    // f(slice, first pixel of the tile) for every tile that shows a slice.
    template <class F>
    void tiles(const Volume& v, int dimen, F&& f) const {
        // Tiles fill row by row. For 100 x 80 slices and dimen 3 the width is 300; tile 4 is row
        // 1, column 1 and starts at 80 * 300 + 100 = 24100. Tiles past last get no call, so the
        // caller has to fill the background beforehand.
        for (int32_t s = first; s <= last; ++s) {
            const int32_t t = s - first, i = t / dimen, j = t % dimen;
            f(s, int64_t{i} * v.dims[1] * width + int64_t{j} * v.dims[0]);
        }
    }
};

}  // namespace

// Both outputs are reset together; if the image fails, the geometry is left as it was.
int KZfunc_slicer_roidisp_initialize(OMobj_id img_out, OMobj_id geo_out) {
    if (!clear_image(kModule, img_out)) return -1;
    KZgeom_init_output(geo_out);
    return 1;
}

int KZfunc_slicer_roidisp_line(const unsigned char* image, int32_t width, int32_t height, const float* extent,
                               int all_mode, int roigrp, OMobj_id geo_out) {
    const int32_t size[2] = {width, height};
    // No image or an empty one is a success without outlines, and geo_out keeps the state that the
    // initialize step gave it.
    if (!image || width < 1 || height < 1) return 1;
    // group_mask turns the display mode and the chosen group into the bits to outline, so the
    // image itself can hold several groups per pixel.
    if (outline(image, size, extent, group_mask(all_mode, roigrp), kOutlinePalette, Edges::Centres, geo_out) != 1)
        return report("memory allocation failure!"), -1;
    return 1;
}

namespace {

// The ROI field through the checks, ready for its bytes: 1 ready, 0 nothing to show, -1 reported.
int read_roi(Volume& roi) {
    // The quiet checks come first and the reporting ones after them. Callers use bytes() only
    // after a result of 1, when the values have been loaded as bytes.
    int r = check_head(roi);
    if (r != 1) return r;
    if (roi.count() < 1) return 0;
    if (roi.grid(kModule) != kShow || roi.values(kModule, DTYPE_BYTE, false) != kShow) return -1;
    return 1;
}

// The CT field: 1 ready, 0 nothing to show, 2 a silent failure (no nodes along an axis, no CT information),
// -1 reported.
int read_ct(Volume& ct, OMobj_id ctm, int& pm) {
    // Leaves the voxel values unread: callers still have to load them as shorts before they use
    // them. The information object supplies pm, the signedness; its value range is dropped here,
    // because the grey images of this module use the caller's window.
    int r = check_head(ct);
    if (r != 1) return r;
    if (ct.count() < 1) return 2;
    int mmx[2];
    if (KZvacs_get_ctminf_mmxval(ctm, &pm, mmx) != 1) return 2;
    return ct.grid(kModule) == kShow ? 1 : -1;
}

// Turns a read_ct result into a step result: 2 becomes 0, 0 becomes 1, and the rest becomes -1. It
// is meant for results other than 1, since a 1 would come out as -1; both callers test for that
// first.
int worker_result(int r) { return r == 2 ? 0 : r == 0 ? 1 : -1; }

}  // namespace

namespace {

// The outlines of the ROI slice: the cut made along with the CT slice where there is one, else the ROI read and
// cut here.
int line_single(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp, OMobj_id geo_out,
                const PairedRoi* paired) {
    int32_t size[2];
    float extent[4];
    // The cut was made while the CT slice was built, so plane is not used on this path. Size and
    // extent come from the ROI volume, not from the CT.
    if (paired && paired->cut()) {
        paired->volume().slice_extent(axis, size, extent);
        if (KZfunc_slicer_roidisp_line(paired->cut(), size[0], size[1], extent, all_mode, roigrp, geo_out) != 1)
            return report("KZfunc_slicer_roidisp_line"), -1;
        return 1;
    }
    Volume roi(roi_in);
    const int r = read_roi(roi);
    if (r != 1) return r == 0 ? 1 : -1;
    // axis indexes dims directly, so it must be 0 to 2; the update function tests this before it
    // calls the steps.
    plane = clamp_index(plane, roi.dims[axis]);
    unsigned char* cut = nullptr;
    int32_t od[2] = {0, 0};
    if (KZvols_slice_char(roi.dims, roi.bytes(), axis, plane, od, &cut) != 1 || !cut)
        return report("memory allocation failure!"), -1;
    // Takes over the cut at once, so that both the normal and the failing return below free it.
    Buffer<unsigned char> img(cut, &std::free);
    roi.slice_extent(axis, size, extent);
    if (KZfunc_slicer_roidisp_line(img.get(), size[0], size[1], extent, all_mode, roigrp, geo_out) != 1)
        return report("KZfunc_slicer_roidisp_line"), -1;
    return 1;
}

// The grey CT slice, with the ROI slice cut along into paired where it can be.
int sshort(OMobj_id org_in, OMobj_id ctm_in, int axis, int plane, OMobj_id img_out, float* position,
           const int* window, PairedRoi* paired) {
    *position = 0.0f;
    // Position was set to 0 first, so the caller has a defined value on the early returns. It
    // becomes the coordinate of the clamped plane before the voxels are loaded, and so also holds
    // when loading fails.
    Volume ct(org_in);
    int pm = 0;
    const int r = read_ct(ct, ctm_in, pm);
    if (r != 1) return worker_result(r);
    plane = clamp_index(plane, ct.dims[axis]);
    *position = ct.at(axis, plane);
    if (ct.values(kModule, DTYPE_SHORT, true) != kShow) return -1;
    // Passing paired lets the ROI be cut at the same clamped plane; line_single then finds the cut
    // there. With a null paired this step draws just the CT.
    return grey_slice(kModule, ct, pm, window, axis, plane, img_out, paired);
}

}  // namespace

// The form without a CT slice: with no paired cut, the ROI field is read and cut within the call.
int KZfunc_slicer_roidisp_line_single(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp,
                                      OMobj_id geo_out) {
    return line_single(roi_in, axis, plane, all_mode, roigrp, geo_out, nullptr);
}

int KZfunc_slicer_roidisp_line_multi(OMobj_id roi_in, int start, int dimen, int all_mode, int roigrp,
                                     OMobj_id geo_out) {
    Volume roi(roi_in);
    const int r = read_roi(roi);
    if (r != 1) return r == 0 ? 1 : -1;
    Mosaic m;
    // A mosaic that is too large has been reported by lay, so no second text is added.
    if (m.lay(roi, start, dimen) != 1) return -1;
    Buffer<unsigned char> img = buffer<unsigned char>(m.width * m.height);
    if (!img) return report("memory allocation failure!"), -1;
    // Tiles without a slice keep the value 0, which has no group bit set.
    std::fill_n(img.get(), m.width * m.height, static_cast<unsigned char>(0));
    const int64_t plane = int64_t{roi.dims[0]} * roi.dims[1];
    m.tiles(roi, dimen, [&](int32_t s, int64_t at) {
        const unsigned char* src = roi.bytes() + s * plane;
        // Copied row by row, because a row of the mosaic is dimen slices wide: the source advances
        // by dims[0] and the target by m.width.
        for (int32_t y = 0; y < roi.dims[1]; ++y)
            std::copy_n(src + int64_t{y} * roi.dims[0], roi.dims[0], img.get() + at + y * m.width);
    });
    if (KZfunc_slicer_roidisp_line(img.get(), m.size[0], m.size[1], m.extent, all_mode, roigrp, geo_out) != 1)
        return report("KZfunc_slicer_roidisp_line"), -1;
    return 1;
}

int KZfunc_slicer_roidisp_sshort(OMobj_id org_in, OMobj_id ctm_in, int axis, int plane, OMobj_id img_out,
                                 float* position, const int* window) {
    return sshort(org_in, ctm_in, axis, plane, img_out, position, window, nullptr);
}

// An empty ROI field returns 1 with position 0 and leaves img_out alone. Otherwise the plane is
// clamped, its coordinate goes to position, and the groups in the mask are coloured.
int KZfunc_slicer_roidisp_schar(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp, OMobj_id img_out,
                                float* position) {
    *position = 0.0f;
    Volume roi(roi_in);
    const int r = read_roi(roi);
    if (r != 1) return r == 0 ? 1 : -1;
    plane = clamp_index(plane, roi.dims[axis]);
    *position = roi.at(axis, plane);
    return colour_slice(kModule, roi, axis, plane, group_mask(all_mode, roigrp), kFillPalette, false, img_out);
}

int KZfunc_slicer_roidisp_mshort(OMobj_id org_in, OMobj_id ctm_in, int start, int dimen, OMobj_id img_out,
                                 float* positions, const int* window) {
    // Defaults for the early returns: the update function writes both values out even when there
    // was no volume to show.
    positions[0] = 0.0f;
    positions[1] = 1.0f;
    Volume ct(org_in);
    int pm = 0;
    const int r = read_ct(ct, ctm_in, pm);
    if (r != 1) return worker_result(r);
    Mosaic m;
    if (m.lay(ct, start, dimen) != 1) return -1;
    // Taken from the slices really laid out, not from start and dimen, so a clamped mosaic gives
    // the coordinates of its true first and last slice.
    positions[0] = ct.at(2, m.first);
    positions[1] = ct.at(2, m.last);
    if (ct.values(kModule, DTYPE_SHORT, true) != kShow) return -1;
    Buffer<unsigned char> img = buffer<unsigned char>(m.width * m.height);
    if (!img) return report("memory allocation failure!"), -1;
    std::fill_n(img.get(), m.width * m.height, static_cast<unsigned char>(0));
    // One window serves the whole mosaic, which keeps equal CT values equally grey in all tiles.
    const GreyWindow w(window[0], window[1]);
    const int64_t plane = int64_t{ct.dims[0]} * ct.dims[1];
    // The values are stored as signed shorts whatever their meaning. With pm 0 the same bits are
    // read as unsigned, so a stored -1 goes through the window as 65535 instead of -1.
    m.tiles(ct, dimen, [&](int32_t s, int64_t at) {
        const int16_t* src = ct.shorts() + s * plane;
        for (int32_t y = 0; y < ct.dims[1]; ++y) {
            const int16_t* row = src + int64_t{y} * ct.dims[0];
            unsigned char* dst = img.get() + at + y * m.width;
            for (int32_t x = 0; x < ct.dims[0]; ++x)
                dst[x] = w(pm ? int32_t{row[x]} : int32_t{static_cast<uint16_t>(row[x])});
        }
    });
    return put_grey(kModule, img_out, m.size, m.extent, ct.label, ct.units, img.get()) ? 1 : -1;
}

int KZfunc_slicer_roidisp_mchar(OMobj_id roi_in, int start, int dimen, int all_mode, int roigrp, OMobj_id img_out,
                                float* positions) {
    positions[0] = 0.0f;
    positions[1] = 1.0f;
    Volume roi(roi_in);
    const int r = read_roi(roi);
    if (r != 1) return r == 0 ? 1 : -1;
    Mosaic m;
    if (m.lay(roi, start, dimen) != 1) return -1;
    positions[0] = roi.at(2, m.first);
    positions[1] = roi.at(2, m.last);
    // Four bytes per pixel. lay limits the pixel count to 2^28, so this is at most 2^30 bytes.
    Buffer<unsigned char> rgba = buffer<unsigned char>(4 * m.width * m.height);
    if (!rgba) return report("memory allocation failure!"), -1;
    // Tiles without a slice stay 0 in all four components, the fourth included.
    std::fill_n(rgba.get(), 4 * m.width * m.height, static_cast<unsigned char>(0));
    // Computed once, as it is the same for every pixel.
    const unsigned char mask = group_mask(all_mode, roigrp);
    const int64_t plane = int64_t{roi.dims[0]} * roi.dims[1];
    // Offsets are counted in pixels and multiplied by 4 at the end, so at from tiles() can be used
    // as it is for a four-byte image.
    m.tiles(roi, dimen, [&](int32_t s, int64_t at) {
        const unsigned char* src = roi.bytes() + s * plane;
        for (int32_t y = 0; y < roi.dims[1]; ++y)
            for (int32_t x = 0; x < roi.dims[0]; ++x)
                colour_pixel(src[int64_t{y} * roi.dims[0] + x], mask, kOutlinePalette, false,
                             rgba.get() + 4 * (at + y * m.width + x));
    });
    return put_colour(kModule, img_out, m.size, m.extent, rgba.get()) ? 1 : -1;
}

// ---------------- dispatching steps ----------------

namespace {

// Here 0 counts as a failure as well: a step that failed silently is reported by its name at this
// point.
bool run_step(int result, const char* name) {
    if (result == 1) return true;
    report(name);
    return false;
}

}  // namespace

// paired lives across both steps and carries the ROI cut from the first to the second. The CT step
// has to run first; the other way round the outline step would find no cut and read the ROI
// itself.
int KZfunc_slicer_roidisp_single1(OMobj_id org_in, OMobj_id ctm_in, OMobj_id roi_in, int axis, int plane,
                                  int all_mode, int roigrp, OMobj_id img_out, OMobj_id geo_out, float* position,
                                  const int* window) {
    PairedRoi paired(roi_in);
    if (!run_step(sshort(org_in, ctm_in, axis, plane, img_out, position, window, &paired),
                  "KZfunc_slicer_roidisp_sshort") ||
        !run_step(line_single(roi_in, axis, plane, all_mode, roigrp, geo_out, &paired),
                  "KZfunc_slicer_roidisp_line_single"))
        return -1;
    return 1;
}

int KZfunc_slicer_roidisp_single2(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp, OMobj_id img_out,
                                  float* position) {
    return run_step(KZfunc_slicer_roidisp_schar(roi_in, axis, plane, all_mode, roigrp, img_out, position),
                    "KZfunc_slicer_roidisp_schar")
               ? 1
               : -1;
}

// Each step lays out its own mosaic from its own volume. Tiles and outlines therefore fall on each
// other when the CT and ROI fields have the same dimensions and coordinates.
int KZfunc_slicer_roidisp_multi1(OMobj_id org_in, OMobj_id ctm_in, OMobj_id roi_in, int start, int dimen,
                                 int all_mode, int roigrp, OMobj_id img_out, OMobj_id geo_out, float* positions,
                                 const int* window) {
    if (!run_step(KZfunc_slicer_roidisp_mshort(org_in, ctm_in, start, dimen, img_out, positions, window),
                  "KZfunc_slicer_roidisp_mshort") ||
        !run_step(KZfunc_slicer_roidisp_line_multi(roi_in, start, dimen, all_mode, roigrp, geo_out),
                  "KZfunc_slicer_roidisp_line_multi"))
        return -1;
    return 1;
}

int KZfunc_slicer_roidisp_multi2(OMobj_id roi_in, int start, int dimen, int all_mode, int roigrp, OMobj_id img_out,
                                 float* positions) {
    return run_step(KZfunc_slicer_roidisp_mchar(roi_in, start, dimen, all_mode, roigrp, img_out, positions),
                    "KZfunc_slicer_roidisp_mchar")
               ? 1
               : -1;
}

// ---------------- update ----------------

int KZslicer_roidisp_update(OMobj_id obj, unsigned, int) {
    // Inputs are looked up for reading and the outputs further down for writing. All parameters
    // are read before an output is changed, so a failing one returns 0 with the last image still
    // in place.
    auto input = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    const OMobj_id org_in = input("org_in"), ctm_in = input("ctm_in"), roi_in = input("roi_in");
    const KZmodule_params par(obj, kModule);
    int mode = 0, all_mode = 0, roigrp = 0, dselect = 0, axis = 0, plane = 0, start = 0, dimen = 0,
        window[2] = {0, 0};
    if (!par.get("mode", mode) || !par.get("all_mode", all_mode) || !par.get("roigrp", roigrp) ||
        !par.get("dselect", dselect) || !par.get("axis", axis) || !par.get("plane", plane) ||
        !par.get("start", start) || !par.get("dimen", dimen) || !par.get("min", window[0]) ||
        !par.get("max", window[1]))
        return 0;
    auto output = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); };
    const OMobj_id img_out = output("img_out"), geo_out = output("geo_out");
    // Unknown selections leave before the initialize step, so the previous image stays. The exits
    // after that step leave reset outputs instead.
    if ((mode != 0 && mode != 1) || (dselect != 0 && dselect != 1)) return 1;
    if (KZfunc_slicer_roidisp_initialize(img_out, geo_out) != 1) return par.fail("KZfunc_slicer_roidisp_initialize");
    // No orientation, no group or no tile: nothing to show.
    if (group_mask(all_mode, roigrp) == 0 || (mode == 0 && (axis < 0 || axis > 2)) || (mode == 1 && dimen < 1))
        return 1;

    float position = 0.0f, positions[2] = {0.0f, 1.0f};
    // mode picks one slice (0) or the mosaic (1); dselect picks the grey CT with outlines (0) or
    // the coloured groups (1). After the test above no other pairs get here, so the last else is
    // the coloured mosaic.
    if (mode == 0 && dselect == 0) {
        if (KZfunc_slicer_roidisp_single1(org_in, ctm_in, roi_in, axis, plane, all_mode, roigrp, img_out, geo_out,
                                          &position, window) != 1)
            return par.fail("KZfunc_slicer_roidisp_single1");
    } else if (mode == 0) {
        if (KZfunc_slicer_roidisp_single2(roi_in, axis, plane, all_mode, roigrp, img_out, &position) != 1)
            return par.fail("KZfunc_slicer_roidisp_single2");
    } else if (dselect == 0) {
        if (KZfunc_slicer_roidisp_multi1(org_in, ctm_in, roi_in, start, dimen, all_mode, roigrp, img_out, geo_out,
                                         positions, window) != 1)
            return par.fail("KZfunc_slicer_roidisp_multi1");
    } else {
        if (KZfunc_slicer_roidisp_multi2(roi_in, start, dimen, all_mode, roigrp, img_out, positions) != 1)
            return par.fail("KZfunc_slicer_roidisp_multi2");
    }
    // A single slice publishes one coordinate, a mosaic the coordinates of its two end slices.
    // With nothing to show, the defaults 0, or 0 and 1, are written.
    if (mode == 0) return par.set("position", double{position}) ? 1 : 0;
    return par.set("minpos", double{positions[0]}) && par.set("maxpos", double{positions[1]}) ? 1 : 0;
}
