// The slice views of ROI editing: a windowed grey CT slice with the ROI outlines of the same slice, a colour ROI
// slice, a maximum-intensity slab with the outlines of the ROI slab, and a filtered CT slice with its value range.
#include <algorithm>
#include <cmath>

#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "imgs/KZimgs.h"
#include "mapper/common/slicer.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vols/KZvols.h"

using namespace kz::slicer;

namespace {

// The module name under which the helpers and steps below report.
constexpr const char* kModule = "slicer_roiedit";

void report(const char* text) { KZmodule_error(kModule, text); }

// The full index ranges of a volume.
struct Ranges {
    // Inclusive index pairs, so an axis of 512 nodes gives 0 to 511. They are passed to the
    // cutting functions that accept a sub-box, here always for the whole volume.
    int32_t x[2], y[2], z[2];
    explicit Ranges(const int32_t* d) : x{0, d[0] - 1}, y{0, d[1] - 1}, z{0, d[2] - 1} {}
};

// Settings of the filter chain. clamp switches the level clamp to clampval on when it is not 0,
// and process must be 0 or 1 for the chain to run. smooth, edge, merge and mergeval are used with
// process 1 alone and go unchecked to the image functions.
struct Filter {
    int clamp = 0;
    float clampval[2] = {0, 0};
    int process = 0, smooth = 0, edge = 0, merge = 0;
    double mergeval = 0;
};

int read_filter(OMobj_id fil, Filter& f) {
    const KZmodule_params par(fil, kModule);
    if (!par.get("p1_clamp", f.clamp)) return -1;
    {
        // The type is asked for as float, and the cast below relies on getting the array in that
        // type.
        int type = OM_TYPE_FLOAT;
        void* p = nullptr;
        xp_long n = 0;
        const int r = OMget_array_sz_n(par.sub("p1_clampval"), &type, &p, &n, OM_GET_ARRAY_RD);
        // Both clamp limits are required; an array with one value is refused like one that cannot
        // be read.
        const bool ok = r == 1 && p && n >= 2;
        if (ok) std::copy_n(static_cast<const float*>(p), 2, f.clampval);
        // Released before the failure return, because a too short array also arrives with a
        // pointer that must be given back.
        if (p) ARRfree_f(p, __FILE__, __LINE__);
        if (!ok) return par.fail_get("p1_clampval", -1);
    }
    if (!par.get("p2_process", f.process) || !par.get("p2_smooth", f.smooth) || !par.get("p2_edge", f.edge) ||
        !par.get("p3_merge", f.merge) || !par.get("p3_mergeval", f.mergeval))
        return -1;
    return 1;
}

// The CT volume read for a CT step: head, the filter settings (filter steps), the node product (below 1 fails
// silently), the CT information (unreadable: silent failure, or "KZvacs_get_ctminf_mmxval" for the filter steps),
// the slice clamp and the grid. 1 with shown set: ready for the values; 1 without: nothing to show; 0 a silent
// failure; -1 reported.
struct CtRead {
    // pm tells whether the stored shorts are read as signed (not 0) or unsigned (0). mmx is the
    // value range from the CT information, used where no display window applies.
    int pm = 0;
    int mmx[2] = {0, 0};
};

int read_ct(Volume& ct, OMobj_id ctm, int axis, int* plane, bool report_ctm, CtRead& info, bool& shown,
            OMobj_id fil = OMnull_obj, Filter* out_filter = nullptr) {
    shown = false;
    const Status h = ct.head(kModule);
    // An empty field returns 1 with shown still false. Callers therefore have to test both the
    // result and shown before they use the volume.
    if (h != kShow) return h == kEmpty ? 1 : -1;
    // Read before the node count is tested, so bad filter settings fail the step even for a volume
    // without nodes.
    if (out_filter && read_filter(fil, *out_filter) != 1) return -1;
    if (ct.count() < 1) return 0;
    // The comma expression reports and yields -1; without report_ctm the result is a bare 0, which
    // the calling display case then reports under the step's name.
    if (KZvacs_get_ctminf_mmxval(ctm, &info.pm, info.mmx) != 1) return report_ctm ? (report("KZvacs_get_ctminf_mmxval"), -1) : 0;
    // Clamped in the caller's variable, so its later position and cut refer to the same slice. The
    // slab step passes null, as it clamps its two ends itself.
    if (plane) *plane = clamp_index(*plane, ct.dims[axis]);
    if (ct.grid(kModule) != kShow) return -1;
    // Set after the last check, so it is true only together with a result of 1. The voxel values
    // are still not loaded at this point.
    shown = true;
    return 1;
}

}  // namespace

// ---------------- steps ----------------

int KZfunc_slicer_roiedit_initialize(OMobj_id img_out, OMobj_id dat_out, OMobj_id geo_out) {
    // Both image outputs are reset, also for the display cases that fill just one of them, so no
    // raw slice of an earlier case is left in dat_out.
    if (!clear_image(kModule, img_out) || !clear_image(kModule, dat_out)) return -1;
    KZgeom_init_output(geo_out);
    return 1;
}

int KZfunc_slicer_roiedit_line(const unsigned char* image, const int32_t* size, const float* extent, int all_mode,
                               int roigrp, OMobj_id geo_out) {
    // A null image is an accepted input: the slab case hands one over when the ROI field is empty,
    // and gets a success without outlines.
    if (!image || size[0] < 1 || size[1] < 1) return 1;
    if (outline(image, size, extent, group_mask(all_mode, roigrp), kFillPalette, Edges::Cells, geo_out) != 1)
        return report("memory allocation failure!"), -1;
    return 1;
}

namespace {

// The outlines of the ROI slice: the cut made along with the CT slice where there is one, else the ROI read and
// cut here.
int line_single(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp, OMobj_id geo_out,
                const PairedRoi* paired) {
    int32_t size[2];
    float extent[4];
    // With a cut at hand, plane is ignored and the grid comes from the paired ROI volume.
    // Otherwise the ROI is read below, and its plane is clamped to the ROI's own size.
    if (paired && paired->cut()) {
        paired->volume().slice_extent(axis, size, extent);
        if (KZfunc_slicer_roiedit_line(paired->cut(), size, extent, all_mode, roigrp, geo_out) != 1)
            return report("KZfunc_slicer_roiedit_line"), -1;
        return 1;
    }
    Volume roi(roi_in);
    const Status h = roi.head(kModule);
    if (h != kShow) return h == kEmpty ? 1 : -1;
    plane = clamp_index(plane, roi.dims[axis]);
    if (roi.count() < 1) return 1;
    if (roi.grid(kModule) != kShow || roi.values(kModule, DTYPE_BYTE, false) != kShow) return -1;
    roi.slice_extent(axis, size, extent);
    unsigned char* cut = nullptr;
    int32_t od[2] = {0, 0};
    if (KZvols_slice_char(roi.dims, roi.bytes(), axis, plane, od, &cut) != 1 || !cut)
        return report("memory allocation failure!"), -1;
    // Owned from here on, so the error return below frees the cut as well.
    Buffer<unsigned char> img(cut, &std::free);
    if (KZfunc_slicer_roiedit_line(img.get(), size, extent, all_mode, roigrp, geo_out) != 1)
        return report("KZfunc_slicer_roiedit_line"), -1;
    return 1;
}

// The grey CT slice, with the ROI slice cut along into paired where it can be.
int sshort(OMobj_id org_in, OMobj_id ctm_in, int axis, int plane, OMobj_id img_out, float* position,
           const int* window, PairedRoi* paired) {
    *position = 0.0f;
    Volume ct(org_in);
    CtRead info;
    bool shown = false;
    const int r = read_ct(ct, ctm_in, axis, &plane, false, info, shown);
    // This one return covers nothing to show (1), a silent failure (0) and a reported one (-1);
    // position is 0 in these cases.
    if (r != 1 || !shown) return r;
    *position = ct.at(axis, plane);
    if (ct.values(kModule, DTYPE_SHORT, true) != kShow) return -1;
    // info.pm and the window decide the grey levels; a paired that is not null gets the ROI cut at
    // the clamped plane.
    return grey_slice(kModule, ct, info.pm, window, axis, plane, img_out, paired);
}

}  // namespace

// For callers without a paired cut, such as the filter case, where the ROI must be read
// separately.
int KZfunc_slicer_roiedit_line_single(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp,
                                      OMobj_id geo_out) {
    return line_single(roi_in, axis, plane, all_mode, roigrp, geo_out, nullptr);
}

int KZfunc_slicer_roiedit_sshort(OMobj_id org_in, OMobj_id ctm_in, int axis, int plane, OMobj_id img_out,
                                 float* position, const int* window) {
    return sshort(org_in, ctm_in, axis, plane, img_out, position, window, nullptr);
}

// Takes no window and returns no position: the slice goes to dat_out with its values instead of
// grey levels. It reads the CT field itself and clamps plane by the same rule as the grey step, so
// both show the same slice.
int KZfunc_slicer_roiedit_sshort_raw(OMobj_id org_in, OMobj_id ctm_in, int axis, int plane, OMobj_id dat_out) {
    Volume ct(org_in);
    CtRead info;
    bool shown = false;
    const int r = read_ct(ct, ctm_in, axis, &plane, false, info, shown);
    if (r != 1 || !shown) return r;
    if (ct.values(kModule, DTYPE_SHORT, true) != kShow) return -1;
    return raw_slice(kModule, ct, axis, plane, dat_out);
}

int KZfunc_slicer_roiedit_schar(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp, OMobj_id img_out,
                                float* position) {
    *position = 0.0f;
    Volume roi(roi_in);
    const Status h = roi.head(kModule);
    if (h != kShow) return h == kEmpty ? 1 : -1;
    // Comes before the node count test, as the dimensions are already known from the head.
    plane = clamp_index(plane, roi.dims[axis]);
    if (roi.count() < 1) return 1;
    if (roi.grid(kModule) != kShow) return -1;
    *position = roi.at(axis, plane);
    // The position is set by now, so a failure to load the bytes still leaves the coordinate of
    // the clamped plane.
    if (roi.values(kModule, DTYPE_BYTE, false) != kShow) return -1;
    return colour_slice(kModule, roi, axis, plane, group_mask(all_mode, roigrp), kFillPalette, true, img_out);
}

namespace {

// Both slab ends clamped into the volume, then ordered.
void slab_ends(const int* thick, int32_t n, int32_t* ends) {
    // The ends may come in either order and lie outside. With 50 slices, 80 and 20 clamp to 49 and
    // 20 and are ordered to 20 and 49; 60 and 80 both become 49, a slab of one slice.
    const int32_t a = clamp_index(thick[0], n), b = clamp_index(thick[1], n);
    ends[0] = std::min(a, b);
    ends[1] = std::max(a, b);
}

}  // namespace

int KZfunc_slicer_roiedit_vshort(OMobj_id org_in, OMobj_id ctm_in, int axis, const int* thick, OMobj_id img_out,
                                 float* slab) {
    slab[0] = 0.0f;
    slab[1] = 1.0f;
    Volume ct(org_in);
    CtRead info;
    bool shown = false;
    // There is no single plane here, so null is passed and the clamp is left to slab_ends.
    const int r = read_ct(ct, ctm_in, axis, nullptr, false, info, shown);
    if (r != 1 || !shown) return r;
    int32_t ends[2];
    slab_ends(thick, ct.dims[axis], ends);
    // The coordinates of the ordered ends, so slab[0] belongs to the lower index whichever way
    // thick was given.
    slab[0] = ct.at(axis, ends[0]);
    slab[1] = ct.at(axis, ends[1]);
    if (ct.values(kModule, DTYPE_SHORT, true) != kShow) return -1;
    const Ranges rg(ct.dims);
    unsigned char* cut = nullptr;
    int32_t od[2] = {0, 0};
    // This step has no window parameter; the value range of the CT information is passed where the
    // bytes are made. The full ranges leave the axis and the two ends as the only limits of the
    // slab.
    if (KZvols_slice_volume2imgchar(ct.dims[0], ct.dims[1], ct.dims[2], ct.shorts(), info.pm, rg.x, rg.y, rg.z,
                                    info.mmx, axis, ends[0], ends[1], od, &cut) != 1 ||
        !cut)
        return report("KZvols_slice_volume2imgchar"), -1;
    Buffer<unsigned char> img(cut, &std::free);
    int32_t size[2];
    float extent[4];
    ct.slice_extent(axis, size, extent);
    // The buffer is handed over with std::move, so img must not be used after this call.
    return put_grey(kModule, img_out, size, extent, ct.label, ct.units, std::move(img)) ? 1 : -1;
}

int KZfunc_slicer_roiedit_vchar(OMobj_id roi_in, int axis, const int* thick, int32_t* size, float* extent,
                                unsigned char** image) {
    // Outputs get defined values before the first return. An empty ROI returns 1 with a null image
    // and size 0, and the caller can free the pointer and call the outline step without a special
    // case.
    size[0] = size[1] = 0;
    extent[0] = extent[1] = 0.0f;
    extent[2] = extent[3] = 1.0f;
    *image = nullptr;
    Volume roi(roi_in);
    const Status h = roi.head(kModule);
    if (h != kShow) return h == kEmpty ? 1 : -1;
    if (roi.grid(kModule) != kShow) return -1;
    int32_t ends[2];
    slab_ends(thick, roi.dims[axis], ends);
    if (roi.values(kModule, DTYPE_BYTE, false) != kShow) return -1;
    int32_t od[2] = {0, 0};
    // The image is handed to the caller, who has to release it with std::free. That holds after a
    // failure too, since the pointer may have been set by then.
    if (KZvols_slice_roivol2img(roi.dims, roi.bytes(), axis, ends[0], ends[1], od, image) != 1 || !*image)
        return report("KZvols_slice_roivol2img"), -1;
    roi.slice_extent(axis, size, extent);
    return 1;
}

namespace {

// The filter chain on one CT slice, as floats: the clamp, and for "p2_process" 1 smoothing, edge response and the
// merge within `window`. 1 with the image, -1 reported.
int filter_slice(const Volume& ct, const CtRead& info, const Filter& f, int axis, int plane, const float* window,
                 Buffer<float>& out, int32_t* od) {
    // The cut fixes the size: od from this call sets the dimensions of all following images, here
    // and in the callers.
    const Ranges rg(ct.dims);
    float* cut = nullptr;
    if (KZvols_slice_float(ct.dims, ct.shorts(), info.pm, rg.x, rg.y, rg.z, axis, plane, od, &cut) != 1 || !cut)
        return report("KZvols_slice_float"), -1;
    out = Buffer<float>(cut, &std::free);
    const int64_t n = int64_t{od[0]} * od[1];
    const KimgDims d{od[0], od[1], 1};
    const float range[2] = {static_cast<float>(info.mmx[0]), static_cast<float>(info.mmx[1])};
    // Work images are needed for process 1 alone. Otherwise they are requested with 0 elements,
    // and a null result is not treated as an error.
    Buffer<float> sm = buffer<float>(f.process == 1 ? n : 0), ed = buffer<float>(f.process == 1 ? n : 0);
    if (f.process == 1 && (!sm || !ed)) return report("memory allocation failure!"), -1;
    // Works in place on the cut and comes before the smoothing, so that values beyond the clamp do
    // not spread into their neighbours.
    if (f.clamp != 0) KZimgs_image_levels_clamp(d, f.clampval, out.get(), range);
    if (f.process == 1) {
        const float w = static_cast<float>(f.mergeval);
        // The data goes from out to sm, from sm to ed, and from sm and ed back into out. The merge
        // replaces the clamped cut, which is no longer needed once sm exists, so the order of the
        // three calls is fixed.
        KZimgs_image_smooth_gauss(d, f.smooth, out.get(), sm.get());
        KZimgs_image_edge_laplace(d, f.edge, sm.get(), ed.get());
        KZimgs_image_merge_added(d, f.merge, &w, sm.get(), window, ed.get(), out.get());
    }
    return 1;
}

}  // namespace

int KZfunc_slicer_roiedit_sfilter(OMobj_id org_in, OMobj_id ctm_in, OMobj_id fil_in, int axis, int plane,
                                  OMobj_id img_out, float* position, const int* window, int* range) {
    *position = 0.0f;
    // Both outputs are defined on the early returns; the update function writes them out as
    // fil_min and fil_max.
    range[0] = range[1] = 0;
    Volume ct(org_in);
    CtRead info;
    Filter f;
    bool shown = false;
    // Unlike the plain steps, this one asks for a report when the CT information cannot be read,
    // and it loads the filter settings along the way.
    const int r = read_ct(ct, ctm_in, axis, &plane, true, info, shown, fil_in, &f);
    if (r != 1 || !shown) return r;
    *position = ct.at(axis, plane);
    if (ct.values(kModule, DTYPE_SHORT, true) != kShow) return -1;
    if (f.process != 0 && f.process != 1) return 1;  // no filter chain: nothing to show
    // With neither clamp nor process there is nothing to compute, so the plain grey slice is drawn
    // and the CT's own range is given back.
    if (f.process == 0 && f.clamp == 0) {
        range[0] = info.mmx[0];
        range[1] = info.mmx[1];
        return grey_slice(kModule, ct, info.pm, window, axis, plane, img_out);
    }
    const float win[2] = {static_cast<float>(window[0]), static_cast<float>(window[1])};
    Buffer<float> img(nullptr, &std::free);
    int32_t od[2] = {0, 0};
    if (filter_slice(ct, info, f, axis, plane, win, img, od) != 1) return -1;
    const KimgDims d{od[0], od[1], 1};
    Buffer<unsigned char> bytes = buffer<unsigned char>(int64_t{od[0]} * od[1]);
    if (!bytes) return report("memory allocation failure!"), -1;
    // With the clamp alone the values keep their CT scale, so the display window still applies and
    // the range stays that of the CT.
    if (f.process == 0) {
        KZimgs_image_f2char(d, img.get(), window[0], window[1], bytes.get());
        range[0] = info.mmx[0];
        range[1] = info.mmx[1];
    } else {
        // The merged values have a scale of their own. The bytes are therefore spread over the
        // smallest and largest value found, and the display window has an influence through the
        // merge only.
        float vmin = 0, vmax = 0;
        KZimgs_image_f2char_mmxreset(d, img.get(), bytes.get(), &vmin, &vmax);
        const double lo = std::trunc(static_cast<double>(vmin)), hi = std::trunc(static_cast<double>(vmax));
        // The limits of a 16-bit value, signed or unsigned according to pm.
        const double floor_ = info.pm ? -32768.0 : 0.0, ceil_ = info.pm ? 32767.0 : 65535.0;
        // Truncated and clamped as doubles before the cast, because converting a double that does
        // not fit into int is undefined. With pm 0, a vmax of 70000.4 becomes 70000 and then
        // 65535.
        range[0] = static_cast<int>(std::clamp(lo, floor_, ceil_));
        range[1] = static_cast<int>(std::clamp(hi, floor_, ceil_));
    }
    int32_t size[2];
    float extent[4];
    ct.slice_extent(axis, size, extent);
    return put_grey(kModule, img_out, size, extent, ct.label, ct.units, std::move(bytes)) ? 1 : -1;
}

// Follows the same choices as the grey filter step, but delivers 16-bit values. Settings without a
// filter fall back to the unfiltered raw slice, and an unknown process leaves dat_out as it is.
int KZfunc_slicer_roiedit_sfilter_raw(OMobj_id org_in, OMobj_id ctm_in, OMobj_id fil_in, int axis, int plane,
                                      OMobj_id dat_out) {
    Volume ct(org_in);
    CtRead info;
    Filter f;
    bool shown = false;
    const int r = read_ct(ct, ctm_in, axis, &plane, true, info, shown, fil_in, &f);
    if (r != 1 || !shown) return r;
    if (ct.values(kModule, DTYPE_SHORT, true) != kShow) return -1;
    if (f.process != 0 && f.process != 1) return 1;
    if (f.process == 0 && f.clamp == 0) return raw_slice(kModule, ct, axis, plane, dat_out);
    // The merge gets the full CT range here, not the display window, so the raw result does not
    // change when the user moves the window.
    const float win[2] = {static_cast<float>(info.mmx[0]), static_cast<float>(info.mmx[1])};
    Buffer<float> img(nullptr, &std::free);
    int32_t od[2] = {0, 0};
    if (filter_slice(ct, info, f, axis, plane, win, img, od) != 1) return -1;
    Buffer<int16_t> out = buffer<int16_t>(int64_t{od[0]} * od[1]);
    if (!out) return report("memory allocation failure!"), -1;
    // The floats return to 16 bits with the signedness of the CT, so the result can be read the
    // same way as an unfiltered raw slice.
    KZimgs_image_f2short(KimgDims{od[0], od[1], 1}, info.pm, img.get(), out.get());
    int32_t size[2];
    float extent[4];
    ct.slice_extent(axis, size, extent);
    return put_raw(kModule, dat_out, org_in, size, extent, ct.label, ct.units, out.get()) ? 1 : -1;
}

// ---------------- display cases ----------------

namespace {

// Runs a step; a result other than 1 is reported with the step's name.
bool step(int result, const char* name) {
    // A silent 0 is a failure here too, and the name reported is then the first text about it.
    if (result == 1) return true;
    report(name);
    return false;
}

}  // namespace

int KZfunc_slicer_roiedit_single1(OMobj_id org_in, OMobj_id ctm_in, OMobj_id roi_in, int axis, int plane,
                                  int all_mode, int roigrp, int iso_vis, OMobj_id img_out, OMobj_id dat_out,
                                  OMobj_id geo_out, float* position, const int* window) {
    // Must outlive both the grey step, which can put the ROI cut into it, and the outline step at
    // the end, which takes the cut out.
    PairedRoi paired(roi_in);
    if (!step(sshort(org_in, ctm_in, axis, plane, img_out, position, window, &paired), "KZfunc_slicer_roiedit_sshort"))
        return -1;
    // The raw slice is made on request alone; otherwise dat_out stays as the initialize step left
    // it.
    if (iso_vis && !step(KZfunc_slicer_roiedit_sshort_raw(org_in, ctm_in, axis, plane, dat_out),
                         "KZfunc_slicer_roiedit_sshort_raw"))
        return -1;
    if (!step(line_single(roi_in, axis, plane, all_mode, roigrp, geo_out, &paired), "KZfunc_slicer_roiedit_line_single"))
        return -1;
    return 1;
}

int KZfunc_slicer_roiedit_single2(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp, OMobj_id img_out,
                                  float* position) {
    return step(KZfunc_slicer_roiedit_schar(roi_in, axis, plane, all_mode, roigrp, img_out, position),
                "KZfunc_slicer_roiedit_schar")
               ? 1
               : -1;
}

int KZfunc_slicer_roiedit_single3(OMobj_id org_in, OMobj_id ctm_in, OMobj_id roi_in, int axis, const int* thick,
                                  int all_mode, int roigrp, OMobj_id img_out, OMobj_id geo_out, float* slab) {
    if (!step(KZfunc_slicer_roiedit_vshort(org_in, ctm_in, axis, thick, img_out, slab), "KZfunc_slicer_roiedit_vshort"))
        return -1;
    int32_t size[2];
    float extent[4];
    unsigned char* image = nullptr;
    // thick is clamped a second time inside, against the ROI's own size. The slab and its outlines
    // cover the same slices when both volumes have the same number along the axis.
    const int v = KZfunc_slicer_roiedit_vchar(roi_in, axis, thick, size, extent, &image);
    // Wrapped before the result is tested, so the image is freed on the failing path as well; a
    // null pointer does no harm.
    Buffer<unsigned char> img(image, &std::free);
    if (!step(v, "KZfunc_slicer_roiedit_vchar")) return -1;
    if (!step(KZfunc_slicer_roiedit_line(img.get(), size, extent, all_mode, roigrp, geo_out),
              "KZfunc_slicer_roiedit_line"))
        return -1;
    return 1;
}

// The steps share no data: the filter steps each read and filter the CT, and the outlines come
// from a separate ROI read, as no paired cut is made here. The outlines belong to the unfiltered
// ROI groups, whatever the filter did to the image.
int KZfunc_slicer_roiedit_single4(OMobj_id org_in, OMobj_id ctm_in, OMobj_id roi_in, OMobj_id fil_in, int axis,
                                  int plane, int all_mode, int roigrp, int iso_vis, OMobj_id img_out,
                                  OMobj_id dat_out, OMobj_id geo_out, float* position, const int* window, int* range) {
    if (!step(KZfunc_slicer_roiedit_sfilter(org_in, ctm_in, fil_in, axis, plane, img_out, position, window, range),
              "KZfunc_slicer_roiedit_sfilter"))
        return -1;
    if (iso_vis && !step(KZfunc_slicer_roiedit_sfilter_raw(org_in, ctm_in, fil_in, axis, plane, dat_out),
                         "KZfunc_slicer_roiedit_sfilter_raw"))
        return -1;
    if (!step(KZfunc_slicer_roiedit_line_single(roi_in, axis, plane, all_mode, roigrp, geo_out),
              "KZfunc_slicer_roiedit_line_single"))
        return -1;
    return 1;
}

// ---------------- update ----------------

int KZslicer_roiedit_update(OMobj_id obj, unsigned, int) {
    // Runs in a fixed order: inputs, parameters, selection test, reset of the outputs, the chosen
    // case, then the result values. 0 means that a parameter could not be read or written;
    // failures of a step go through par.fail.
    auto input = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    const OMobj_id org_in = input("org_in"), ctm_in = input("ctm_in"), roi_in = input("roi_in"),
                   fil_in = input("fil_in");
    const KZmodule_params par(obj, kModule);
    int all_mode = 0, roigrp = 0, dselect = 0, axis = 0, plane = 0, thick[2] = {0, 0}, iso_vis = 0, window[2] = {0, 0};
    if (!par.get("all_mode", all_mode) || !par.get("roigrp", roigrp) || !par.get("dselect", dselect) ||
        !par.get("axis", axis) || !par.get("plane", plane) || !par.get("thick1", thick[0]) ||
        !par.get("thick2", thick[1]) || !par.get("iso_vis", iso_vis) || !par.get("min", window[0]) ||
        !par.get("max", window[1]))
        return 0;
    auto output = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); };
    const OMobj_id img_out = output("img_out"), dat_out = output("dat_out"), geo_out = output("geo_out");
    // Leaves before the reset, so an unknown selection keeps the last image. It also guarantees
    // that the default branch of the switch means 3.
    if (dselect < 0 || dselect > 3) return 1;
    if (KZfunc_slicer_roiedit_initialize(img_out, dat_out, geo_out) != 1)
        return par.fail("KZfunc_slicer_roiedit_initialize");
    // No slice orientation or no group: nothing to show.
    if (axis < 0 || axis > 2 || group_mask(all_mode, roigrp) == 0) return 1;

    // These defaults are what gets written if the chosen case finds nothing to show and returns 1.
    float position = 0.0f, slab[2] = {0.0f, 1.0f};
    int range[2] = {0, 0};
    switch (dselect) {
        case 0:
            if (KZfunc_slicer_roiedit_single1(org_in, ctm_in, roi_in, axis, plane, all_mode, roigrp, iso_vis, img_out,
                                              dat_out, geo_out, &position, window) != 1)
                return par.fail("KZfunc_slicer_roiedit_single1");
            break;
        case 1:
            if (KZfunc_slicer_roiedit_single2(roi_in, axis, plane, all_mode, roigrp, img_out, &position) != 1)
                return par.fail("KZfunc_slicer_roiedit_single2");
            break;
        case 2:
            if (KZfunc_slicer_roiedit_single3(org_in, ctm_in, roi_in, axis, thick, all_mode, roigrp, img_out, geo_out,
                                              slab) != 1)
                return par.fail("KZfunc_slicer_roiedit_single3");
            break;
        default:
            if (KZfunc_slicer_roiedit_single4(org_in, ctm_in, roi_in, fil_in, axis, plane, all_mode, roigrp, iso_vis,
                                              img_out, dat_out, geo_out, &position, window, range) != 1)
                return par.fail("KZfunc_slicer_roiedit_single4");
            break;
    }
    // The slab has two coordinates and no single position, so it writes its own pair and returns
    // here.
    if (dselect == 2) {
        if (!par.set("minpos", double{slab[0]}) || !par.set("maxpos", double{slab[1]})) return 0;
        return 1;
    }
    if (!par.set("position", double{position})) return 0;
    // The value range exists for the filtered slice alone; in the other cases fil_min and fil_max
    // keep their former values.
    if (dselect == 3 && (!par.set("fil_min", range[0]) || !par.set("fil_max", range[1]))) return 0;
    return 1;
}
