// Threshold copy: the group's bit of a plane becomes whether the CT value (or the filtered value) lies within the
// group's range; for one plane, or, after a confirmation, for every plane along the axis with optional hole
// filling, recording the group's threshold type and range in the ROI volume information.
#include <algorithm>
#include <atomic>
#include <limits>
#include <cstdlib>
#include <memory>
#include <new>

#include "imgs/KZimgs.h"
#include "misc/KZmisc.h"
#include "threads/threads.h"
#include "err.h"
#include "fld.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"
#include "vacs/KZvacs.h"

using namespace kz::roi2d;

namespace {

// Sets the group bit where lo <= value(voxel, pixel) <= hi and clears it elsewhere, over the plane.
template <class Value>
void threshold(unsigned char* roi, const Vol& vol, int axis, int slice, unsigned char m, int lo, int hi,
               Value value) {
    const unsigned char clear = static_cast<unsigned char>(~m);
    // captures by value: a byte store could change what a reference reaches, and the walk would reload it
    walk_index(vol, axis, slice, [roi, value, lo, hi, m, clear](size_t vox, size_t pix) {
        const int v = value(vox, pix);
        const unsigned char in = static_cast<unsigned char>((v >= lo) & (v <= hi));
        roi[vox] = static_cast<unsigned char>((roi[vox] & clear) | (in * m));
    });
}

inline int as_int(int16_t v, int pm) { return pm ? static_cast<int>(v) : static_cast<int>(static_cast<uint16_t>(v)); }

// The CT threshold of every voxel at once (all planes along an axis), split over the cores: each voxel on its own,
// so the bytes are those of the plane-by-plane run. The range is compared in the stored 16-bit values (its ends
// clamped to what they can hold, a range outside them matching nothing), which runs on twice the values a vector
// of 32-bit ones takes.
template <class T>
void threshold_values(unsigned char* roi, const T* cv, int64_t n, unsigned char m, int lo, int hi) {
    const unsigned char clear = static_cast<unsigned char>(~m);
    constexpr int kMin = std::numeric_limits<T>::min(), kMax = std::numeric_limits<T>::max();
    const bool none = lo > kMax || hi < kMin || lo > hi;
    const T l = static_cast<T>(std::max(lo, kMin)), h = static_cast<T>(std::min(hi, kMax));
    const unsigned char set = none ? 0 : m;
    // the loops read their bounds and mask from locals: stores through a byte pointer could change anything the
    // lambda reaches by reference, which would keep the loops scalar
    kz::run_parts(kz::parts_for(n, 1 << 20), n, [roi, cv, set, l, h, clear](int64_t b, int64_t e, int) {
        unsigned char* __restrict r = roi;
        const T* __restrict s = cv;
        for (int64_t v = b; v < e; ++v) {
            const T c = s[v];
            const unsigned char in = static_cast<unsigned char>(0u - static_cast<unsigned>((c >= l) & (c <= h)));
            r[v] = static_cast<unsigned char>((r[v] & clear) | (in & set));
        }
    });
}

void threshold_volume(unsigned char* roi, const int16_t* cv, int64_t n, unsigned char m, int lo, int hi, int pm) {
    if (pm)
        threshold_values(roi, cv, n, m, lo, hi);
    else
        threshold_values(roi, reinterpret_cast<const uint16_t*>(cv), n, m, lo, hi);
}

// The group's enclosed background filled in every plane along the axis, as the hole filling step does it plane
// by plane; the planes are split over the cores (each touches only its own voxels). 1, or -1 when a plane's work
// could not get its memory.
int fill_holes_volume(unsigned char* rv, const Vol& vol, int axis, unsigned char m) {
    xp_long w = 0, h = 0;
    if (!vol.plane(axis, &w, &h)) return 1;
    const int64_t np = static_cast<int64_t>(w) * h, planes = vol.planes(axis);
    std::atomic<bool> failed{false};
    // sizes and mask by value: stores through the byte pointers could change anything reached by reference,
    // which would keep the plane loops scalar
    kz::run_parts(kz::parts_for(planes * np, int64_t{1} << 20), planes, [&failed, &vol, rv, axis, m, np, w, h](
                                                                            int64_t b, int64_t e, int) {
        std::unique_ptr<unsigned char[]> img(new (std::nothrow) unsigned char[static_cast<size_t>(np)]);
        if (!img) {
            failed = true;
            return;
        }
        const KimgDims d{static_cast<int32_t>(w), static_cast<int32_t>(h), 1};
        for (int64_t s = b; s < e && !failed; ++s) {
            const int slice = static_cast<int>(s);
            unsigned char* __restrict p = img.get();
            unsigned char* __restrict plane = rv + s * np;  // axis 2: the plane's own bytes
            const unsigned char g = m;                      // a local: byte stores cannot change it
            if (axis == 2)
                for (int64_t i = 0; i < np; ++i) p[i] = plane[i] & g;
            else
                walk_index(vol, axis, slice, [p, rv, g](size_t vox, size_t pix) { p[pix] = rv[vox] & g; });
            if (KZimgs_paint_image_all(d, &m, p) != 1) {
                failed = true;
                return;
            }
            if (axis == 2)
                for (int64_t i = 0; i < np; ++i) plane[i] |= p[i];
            else
                walk_index(vol, axis, slice, [p, rv](size_t vox, size_t pix) { rv[vox] |= p[pix]; });
        }
    });
    return failed ? -1 : 1;
}

// The threshold copy of one plane, or with whole set of every plane along the axis in one pass (slab runs only),
// with fill set followed by the hole filling of every plane.
int copy_planes(OMobj_id ct, OMobj_id ctm, int grp, OMobj_id filt, int data, int axis, int slice, const int* thres,
                const int* filrange, int slab, OMobj_id stk, OMobj_id roi, bool whole, bool fill = false) {
    xp_long nn = 0;
    int ncomp = 0;
    if (FLDget_nnodes_n(ct, &nn) != 1 || nn < 1) return 1;
    if (FLDget_node_data_ncomp(ct, &ncomp) != 1 || ncomp < 1) return 1;
    Vol vol;
    if (read_dims(ct, &vol) != 1) return report("FLDget_dims"), -1;
    int veclen = 0, type = 0;
    if (FLDget_node_data_veclen(ct, 0, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != 1) return report("node_data is not scalar."), -1;
    if (FLDget_node_data_type(ct, 0, &type) != 1) return report("FLDget_node_data_type"), -1;
    if (type != DTYPE_SHORT) return report("node_data_type is not SHORT."), -1;
    if (out_of_reach(vol, grp, axis, slice)) return 0;
    const unsigned char m = group_mask(grp);
    int pm = 0, mmx[2] = {0, 0};
    if (KZvacs_get_ctminf_mmxval(ctm, &pm, mmx) != 1) return report("KZvacs_get_ctminf_mmxval"), -1;
    if (slab == 0 && KZfunc_roi_2d_control_stock(axis, slice, stk, roi) != 1)
        return report("KZfunc_roi_2d_control_stock"), -1;
    if (check_roi_matches(roi, nn, ncomp, veclen) != 1) return -1;

    char* ctp = nullptr;
    xp_long nct = 0, nroi = 0;
    type = DTYPE_SHORT;
    if (FLDget_node_data_n(ct, 0, &type, &ctp, &nct, OM_GET_ARRAY_RD) != 1) return report("FLDget_node_data"), -1;
    KitArray hct(ctp);
    unsigned char* rv = nullptr;
    if (open_bytes(roi, &rv, &nroi) != 1) return report("FLDget_node_data"), -1;
    KitArray hroi(rv);
    // The arrays must hold the whole grid the plane is taken from.
    if (nct != vol.voxels() || nroi != vol.voxels()) return report("un'match nnodes."), -1;
    const auto* cv = reinterpret_cast<const int16_t*>(ctp);

    if ((data >= 0 && data <= 3) && !vol.inside(axis, slice)) return report("unknown axis."), -1;
    if (whole && data >= 0 && data <= 2) {
        threshold_volume(rv, cv, static_cast<int64_t>(vol.voxels()), m, thres[0], thres[1], pm);
        if (fill && fill_holes_volume(rv, vol, axis, m) != 1) return report("KZimgs_paint_image_all"), -1;
    } else if (data >= 0 && data <= 2) {
        threshold(rv, vol, axis, slice, m, thres[0], thres[1],
                  [cv, pm](size_t vox, size_t) { return as_int(cv[vox], pm); });
    } else if (data == 3) {
        const int dims[3] = {static_cast<int>(vol.n[0]), static_cast<int>(vol.n[1]), static_cast<int>(vol.n[2])};
        int16_t* img = nullptr;
        if (KZfunc_roi_2d_control_sfilter(filt, dims, pm, mmx, axis, slice, cv, &img) != 1 || !img)
            return report("KZfunc_roi_2d_control_sfilter"), -1;
        std::unique_ptr<int16_t, decltype(&std::free)> own(img, &std::free);
        threshold(rv, vol, axis, slice, m, filrange[0], filrange[1],
                  [img, pm](size_t, size_t pix) { return as_int(img[pix], pm); });
    }
    return 1;
}

}  // namespace

int KZfunc_roi_2d_control_copy(OMobj_id ct, OMobj_id ctm, int grp, OMobj_id filt, int data, int axis, int slice,
                               const int* thres, const int* filrange, int slab, OMobj_id stk, OMobj_id roi) {
    return copy_planes(ct, ctm, grp, filt, data, axis, slice, thres, filrange, slab, stk, roi, false);
}

int KZfunc_roi_2d_control_acopy(OMobj_id ct, OMobj_id ctm, int grp, OMobj_id filt, int data, int axis, int slice,
                                int thres_type, const int* thres, const int* filrange, int apaint, OMobj_id status,
                                OMobj_id stk, OMobj_id roi) {
    if (group_mask(grp) == 0) return 0;
    if (!ERRsync_yesno_dialog(1, "VOXARA",
                              KZlang_text("You can not undo this process, OK?",
                                          "この処理のアンドゥは効きません。よろしいですか？")))
        return 1;
    if (!has_nodes(ct)) return 1;
    int ndim = 0;
    if (FLDget_ndim(ct, &ndim) != 1 || ndim != 3) return 0;
    Vol vol;
    if (read_dims(ct, &vol) != 1) return report("FLDget_dims"), -1;
    if (axis < 0 || axis > 2) return report("unknown axis."), -1;
    // The current slice receives the one level left in the stock: outside the volume there is none.
    if (!vol.inside(axis, slice)) return 0;

    const xp_long n = vol.planes(axis);
    OMpush_status_range(0, 100);
    // CT thresholds: every plane in one pass over the volume, then with apaint the holes of every plane (the
    // bytes of the plane-by-plane run: a plane's filling reads only its own thresholded voxels)
    const bool whole = data >= 0 && data <= 2;
    if (whole && copy_planes(ct, ctm, grp, filt, data, axis, 0, thres, filrange, 1, stk, roi, true, apaint != 0) != 1) {
        OMpop_status_range();
        return report("KZfunc_roi_2d_control_copy"), -1;
    }
    // plane by plane otherwise; the progress is that of the planes either way
    for (xp_long i = 0; i < n; ++i) {
        const int s = static_cast<int>(i);
        if (!whole &&
            KZfunc_roi_2d_control_copy(ct, ctm, grp, filt, data, axis, s, thres, filrange, 1, stk, roi) != 1) {
            OMpop_status_range();
            return report("KZfunc_roi_2d_control_copy"), -1;
        }
        if (!whole && apaint && KZfunc_roi_2d_control_iproc1(ct, grp, axis, s, 1, stk, roi) != 1) {
            OMpop_status_range();
            return report("KZfunc_roi_2d_control_iproc1"), -1;
        }
        if (i % 3 == 0) {
            int stop = 0;
            OMstatus_check(static_cast<int>(i * 100 / n), nullptr, &stop);
        }
    }
    const int cleared = KZfunc_roi_2d_control_sclear(stk);
    OMpop_status_range();
    if (cleared != 1) return report("KZfunc_roi_2d_control_sclear"), -1;

    int types[7] = {}, all[14] = {};
    if (KZvacs_get_roinf_thval(status, types, all) != 1) return report("KZvacs_get_roinf_thval"), -1;
    types[grp - 1] = thres_type;
    all[2 * (grp - 1)] = thres[0];
    all[2 * (grp - 1) + 1] = thres[1];
    if (KZvacs_set_roinf_thval(status, types, all) != 1) return report("KZvacs_set_roinf_thval"), -1;
    return KZfunc_roi_2d_control_stock(axis, slice, stk, roi);
}
