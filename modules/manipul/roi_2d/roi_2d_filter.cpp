// The slice filter of the threshold copy: one CT plane, optionally clamped to a window of the CT value range and
// passed through smoothing, a Laplacian edge image and the edge merge, as a 16-bit plane.
#include <cstdlib>
#include <memory>

#include "imgs/KZimgs.h"
#include "arr.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"
#include "vols/KZvols.h"

using namespace kz::roi2d;

namespace {

// The filter's parameters as read from the module: a non-zero clamp applies the clampval window,
// and process 1 runs smoothing, edge and merge with the settings beside it.
struct FilterSettings {
    int clamp = 0;
    float clampval[2] = {0, 0};
    int process = 0, smooth = 0, edge = 0, merge = 0;
    double mergeval = 0;
};

// Returns 1, or -1 at the first parameter that cannot be read. All of them must be readable, even
// those of a step that is switched off.
int read_settings(OMobj_id filt, FilterSettings& s) {
    const KZmodule_params par(filt, kModule);
    auto get_int = [&par](const char* name, int* v) { return par.get(name, *v); };
    if (!get_int("p1_clamp", &s.clamp)) return -1;
    {
        int type = OM_TYPE_FLOAT;
        void* p = nullptr;
        xp_long n = 0;
        OMobj_id a = OMfind_subobj(filt, OMstr_to_name("p1_clampval"), OM_OBJ_RD);
        // The array must have at least two floats, the ends of the window. One that is too short
        // has still been handed over, so it is freed before failing.
        if (OMget_array_sz_n(a, &type, &p, &n, OM_GET_ARRAY_RD) != 1 || !p || n < 2) {
            if (p) ARRfree_f(p, __FILE__, __LINE__);
            return par.fail_get("p1_clampval", -1);
        }
        s.clampval[0] = static_cast<float*>(p)[0];
        s.clampval[1] = static_cast<float*>(p)[1];
        ARRfree_f(p, __FILE__, __LINE__);
    }
    if (!get_int("p2_process", &s.process) || !get_int("p2_smooth", &s.smooth) || !get_int("p2_edge", &s.edge) ||
        !get_int("p3_merge", &s.merge))
        return -1;
    if (!par.get("p3_mergeval", s.mergeval)) return -1;
    return 1;
}

using FloatImage = std::unique_ptr<float, decltype(&std::free)>;

}  // namespace

// On success *image is a malloc'ed plane that the caller releases with std::free; on failure it
// stays null.
int KZfunc_roi_2d_control_sfilter(OMobj_id filt, const int* dims, int pm, const int* mmx, int axis, int slice,
                                  const int16_t* ct, int16_t** image) {
    *image = nullptr;
    FilterSettings s;
    if (read_settings(filt, s) != 1) return -1;
    const int32_t d3[3] = {dims[0], dims[1], dims[2]};
    const int32_t xr[2] = {0, dims[0] - 1}, yr[2] = {0, dims[1] - 1}, zr[2] = {0, dims[2] - 1};
    int32_t od[2] = {0, 0};
    // With no filtering the stored 16-bit values are cut out directly, without a detour through
    // float. pm is not needed here, because the caller applies it when it reads the pixels.
    if (s.process == 0 && s.clamp == 0) {
        int16_t* out = nullptr;
        if (KZvols_slice_short(d3, ct, xr, yr, zr, axis, slice, od, &out) != 1 || !out)
            return report("KZvols_slice_short"), -1;
        *image = out;
        return 1;
    }
    // Process 0 gets past this point only with the clamp on.
    if (s.process != 0 && s.process != 1) return report("unknown p2_process."), -1;

    float* cut = nullptr;
    if (KZvols_slice_float(d3, ct, pm, xr, yr, zr, axis, slice, od, &cut) != 1 || !cut)
        return report("KZvols_slice_float"), -1;
    FloatImage f(cut, &std::free);
    const size_t np = static_cast<size_t>(od[0]) * static_cast<size_t>(od[1]);
    const KimgDims d{od[0], od[1], 1};
    const float range[2] = {static_cast<float>(mmx[0]), static_cast<float>(mmx[1])};
    // The extra byte keeps the request above zero, since malloc(0) may return null and would look
    // like a failure. out has no owner object, so the failure branch below frees it by hand.
    auto* out = static_cast<int16_t*>(std::malloc(np * sizeof(int16_t) + 1));
    FloatImage sm(s.process == 1 ? static_cast<float*>(std::malloc(np * sizeof(float) + 1)) : nullptr, &std::free);
    FloatImage ed(s.process == 1 ? static_cast<float*>(std::malloc(np * sizeof(float) + 1)) : nullptr, &std::free);
    if (!out || (s.process == 1 && (!sm || !ed))) {
        std::free(out);
        return report("memory allocation failure!"), -1;
    }
    // Clamping works in place on f and must precede smoothing, which reads f.
    if (s.clamp != 0) KZimgs_image_levels_clamp(d, s.clampval, f.get(), range);
    if (s.process == 1) {
        const float w = static_cast<float>(s.mergeval);
        // Each step reads what the one before it wrote: f to sm, sm to ed, then both merged back
        // into f. The conversion below can thus read f whether or not these steps ran.
        KZimgs_image_smooth_gauss(d, s.smooth, f.get(), sm.get());
        KZimgs_image_edge_laplace(d, s.edge, sm.get(), ed.get());
        KZimgs_image_merge_added(d, s.merge, &w, sm.get(), range, ed.get(), f.get());
    }
    KZimgs_image_f2short(d, pm, f.get(), out);
    *image = out;
    return 1;
}
