// Module phan_contrast: two percentages of the phantom calibration's CT range as the display range of a group.
#include <utility>

#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Maps two percentages linearly onto the CT range read from the input group and stores the result
// as the display limits of the output group. The update function reads the flag and percentages
// and hands them on with both groups. The flag goes to "linking" first; when it is zero, "minval"
// and "maxval" are still read but keep their values.
int KZfunc_phan_contrast(OMobj_id in, int contrast, int permin, int permax, OMobj_id out);

namespace {

constexpr const char* kName = "phan_contrast";

// Writes `value` into `name` of `out` only when it differs, so an unchanged result notifies nobody.
int keep(const KZmodule_params& P, const char* name, bool drive, int value) {
    int now = 0;
    // The read comes before the drive test, so a parameter that cannot be read fails the call even
    // when nothing would be written.
    if (!P.get(name, now)) return -1;
    if (drive && now != value && !P.set(name, value)) return -1;
    return 1;
}

}  // namespace

int KZfunc_phan_contrast(OMobj_id in, int contrast, int permin, int permax, OMobj_id out) {
    double xsize[2], ysize[2], a = 0, b = 0;
    int ct_range[2] = {0, 0}, zero_dens = 0;
    if (KZvacs_get_phaninf_graph(in, xsize, ysize, &a, &b, ct_range, &zero_dens) != 1) {
        KZmodule_error(kName, "KZvacs_get_phaninf_graph");
        return -1;
    }
    int lo = permin, hi = permax;
    if (lo > hi) std::swap(lo, hi);
    // Equal percentages would give an empty range, so they are spread by one: 40 and 40 become 39
    // and 40, while 0 and 0 become 0 and 1.
    if (lo == hi) {
        if (lo == 0)
            hi = 1;
        else
            --lo;
    }
    const float step = static_cast<float>(static_cast<float>(ct_range[1] - ct_range[0]) / 100.0);
    // With a CT range of -1000 to 1000, step is 20 and 25 percent gives -500; the cast drops any
    // fraction towards zero.
    const int vmin = static_cast<int>(step * static_cast<float>(lo) + static_cast<float>(ct_range[0]));
    const int vmax = static_cast<int>(step * static_cast<float>(hi) + static_cast<float>(ct_range[0]));

    const KZmodule_params P(out, kName);
    if (keep(P, "linking", true, contrast) != 1) return -1;
    if (keep(P, "minval", contrast != 0, vmin) != 1) return -1;
    if (keep(P, "maxval", contrast != 0, vmax) != 1) return -1;
    return 1;
}

int KZphan_contrast_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    int contrast = 0, permin = 0, permax = 0;
    if (!M.get("contrast", contrast) || !M.get("permin", permin) || !M.get("permax", permax)) return 0;
    if (KZfunc_phan_contrast(M.sub("in"), contrast, permin, permax, M.sub("out")) != 1)
        return M.fail("KZfunc_phan_contrast");
    return 1;
}
