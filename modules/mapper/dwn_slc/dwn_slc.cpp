// The CT volume as a reduced-resolution orthogonal slice: every first, second or third voxel along the slice's
// two axes as a windowed grey image, placed at the slice in 3D by its transform.
#include <algorithm>

#include "arr.h"
#include "fld.h"
#include "mapper/common/slicer.h"
#include "misc/KZmodule.h"
#include "util_mat.h"
#include "vacs/KZvacs.h"

using namespace kz::slicer;

namespace {

constexpr const char* kModule = "down_slice";
// Returns nothing, so callers write it before a comma and the -1 after it becomes the returned
// value.
void report(const char* text) { KZmodule_error(kModule, text); }

// The slice's own placement: image (u, v) to (c, u, v), (u, c, v) or (u, v, c), row-vector convention.
void slice_matrix(int axis, float c, float* m) {
    // Rows 0 and 1 say where image u and v go, row 2 where the image normal goes, and m[12] to
    // m[14] hold the shift.
    std::fill_n(m, 16, 0.0f);
    m[15] = 1.0f;
    if (axis == 0) {
        // u goes to y and v to z. With c = 5 the image point (10, 20) lands at (5, 10, 20).
        m[1] = 1, m[6] = 1, m[8] = 1, m[12] = c;
    } else if (axis == 1) {
        // u goes to x and v to z. The normal must then point along -y to keep the axes
        // right-handed, hence the -1.
        m[0] = 1, m[6] = 1, m[9] = -1, m[13] = c;
    } else {
        m[0] = 1, m[5] = 1, m[10] = 1, m[14] = c;
    }
}

// The CT information's crop box, checked against the volume (a box outside it cannot be cut).
bool crop_box(OMobj_id ctm, const int32_t* dims, int32_t (*range)[2]) {
    int lo_hi[3][2];
    if (KZvacs_get_ctminf_minmax(ctm, lo_hi[0], lo_hi[1], lo_hi[2]) != 1) return false;
    for (int a = 0; a < 3; ++a) {
        // Both ends are inclusive, so with 512 voxels the last valid index is 511, and equal ends
        // give one plane. On failure, range may already hold the axes checked before; the caller
        // gives up then.
        if (lo_hi[a][0] < 0 || lo_hi[a][1] < lo_hi[a][0] || lo_hi[a][1] >= dims[a]) return false;
        range[a][0] = lo_hi[a][0];
        range[a][1] = lo_hi[a][1];
    }
    return true;
}

}  // namespace

// Returns 1 for a slice and also when there is nothing to show, -1 on failure. The output is
// emptied first, so each early return 1 leaves an empty image and position 0.
int KZfunc_down_slice(OMobj_id in, OMobj_id ctm, int ctm_act, int active, int plane, int axis, int factor,
                      OMobj_id out, float* position, const int* window) {
    if (FLDset_nspace(out, 2) != 1) return report("FLDset_nspace"), -1;
    if (FLDset_ndim(out, 2) != 1) return report("FLDset_ndim"), -1;
    if (FLDset_node_data_ncomp(out, 0) != 1) return report("FLDset_node_data_ncomp"), -1;
    const int zero[2] = {0, 0};
    if (FLDset_dims(out, zero) != 1) return report("FLDset_dims"), -1;
    *position = 0.0f;
    // axis indexes range, steps and stride below, so it has to be 0, 1 or 2 from here on.
    if (active == 0 || factor < 0 || axis < 0 || axis > 2) return 1;
    int32_t steps[3];
    reduction_steps(factor, steps);
    Volume v(in);
    const Status s = v.shape(kModule);
    if (s != kShow) return s == kEmpty ? 1 : -1;
    int pm = 0, mmx[2];
    if (KZvacs_get_ctminf_mmxval(ctm, &pm, mmx) != 1) return report("KZvacs_get_ctminf_mmxval"), -1;
    // Without ctm_act these defaults stay: the whole volume is the range, and the comparison of
    // dimensions below holds by itself.
    int info_dims[3] = {v.dims[0], v.dims[1], v.dims[2]};
    int32_t range[3][2] = {{0, v.dims[0] - 1}, {0, v.dims[1] - 1}, {0, v.dims[2] - 1}};
    if (ctm_act != 0) {
        int dpixel = 0;
        if (KZvacs_get_ctminf_dims(ctm, info_dims, &dpixel) != 1 || dpixel < 1) return 1;
        if (!crop_box(ctm, v.dims, range)) return report("KZvacs_get_ctminf_minmax"), -1;
    }
    // plane counts from the start of the crop box, not of the volume. A range of 100 to 149 has 50
    // planes, and plane 10 becomes voxel index 110 below.
    plane = clamp_index(plane, range[axis][1] - range[axis][0] + 1);
    if (v.count() < 1) return 1;
    if (info_dims[0] != v.dims[0] || info_dims[1] != v.dims[1] || info_dims[2] != v.dims[2])
        return report("different value ctmform(dims[3]),in(dims[3])!"), -1;
    {
        int nspace = 0;
        if (FLDget_nspace(in, &nspace) != 1) return report("FLDget_nspace"), -1;
        if (nspace != 3) return report("nspace is not 3."), -1;
    }
    float xform[16];
    const int xr = FLDget_xform(in, xform);
    if (xr < 0) return report("FLDget_xform"), -1;
    // No transform on the input means identity: indices 0, 5, 10 and 15 are the diagonal.
    if (xr == 0)
        for (int i = 0; i < 16; ++i) xform[i] = i % 5 == 0 ? 1.0f : 0.0f;
    if (v.shorts_plain(kModule) != kShow) return -1;
    const int32_t at = range[axis][0] + plane;
    *position = v.at(axis, at);
    const GreyWindow grey(window[0], window[1]);

    // The two axes left in the slice, in rising order: 1 and 2 for axis 0, 0 and 2 for axis 1, 0
    // and 1 for axis 2. slice_matrix relies on the same order.
    const int u = axis == 0 ? 1 : 0, w = axis == 2 ? 1 : 2;
    const std::vector<int32_t> su = reduced_samples(range[u][0], range[u][1], steps[u]);
    const std::vector<int32_t> sv = reduced_samples(range[w][0], range[w][1], steps[w]);
    const int32_t nu = static_cast<int32_t>(su.size()), nv = static_cast<int32_t>(sv.size());
    // One point per column and one per row, not one per pixel: 256 by 100 samples take 356 points,
    // or 712 floats.
    Buffer<float> pts = buffer<float>(2 * (int64_t{nu} + nv));
    Buffer<unsigned char> img = buffer<unsigned char>(int64_t{nu} * nv);
    if (!pts || !img) return report("memory allocation failure."), -1;
    for (int32_t a = 0; a < nu; ++a) {
        // The first nu points run along u at the lower edge of w; the nv points after them run
        // along w at the lower edge of u.
        pts[2 * a] = v.at(u, su[static_cast<size_t>(a)]);
        pts[2 * a + 1] = v.at(w, range[w][0]);
    }
    for (int32_t b = 0; b < nv; ++b) {
        pts[2 * (nu + b)] = v.at(u, range[u][0]);
        pts[2 * (nu + b) + 1] = v.at(w, sv[static_cast<size_t>(b)]);
    }
    // Voxel steps per axis, x running fastest. They are 64-bit so that the offsets formed from
    // them don't overflow on large volumes.
    const int64_t stride[3] = {1, v.dims[0], int64_t{v.dims[0]} * v.dims[1]};
    const int16_t* vol = v.shorts();
    for (int32_t b = 0; b < nv; ++b) {
        const int64_t row = at * stride[axis] + sv[static_cast<size_t>(b)] * stride[w];
        unsigned char* dst = img.get() + int64_t{b} * nu;
        for (int32_t a = 0; a < nu; ++a) {
            const int16_t raw = vol[row + su[static_cast<size_t>(a)] * stride[u]];
            // pm tells whether the stored 16 bits are signed. The raw value -1 stays -1 if so, and
            // otherwise counts as 65535.
            dst[a] = grey(pm ? int32_t{raw} : int32_t{static_cast<uint16_t>(raw)});
        }
    }
    float place[16], total[16];
    slice_matrix(axis, *position, place);
    // With row vectors the left matrix acts first: the image is placed in the volume, then follows
    // the volume's own transform.
    MATmat4_multiply(place, xform, total);

    const int d[2] = {nu, nv};
    if (FLDset_nspace(out, 2) != 1) return report("FLDset_nspace"), -1;
    if (FLDset_ndim(out, 2) != 1) return report("FLDset_ndim"), -1;
    if (FLDset_dims(out, d) != 1) return report("FLDset_dims"), -1;
    if (FLDset_xform(out, total) != 1) return report("FLDset_xform"), -1;
    // The output gets a copy, since pts is freed on return.
    if (FLDset_points(out, pts.get(), 2 * (int64_t{nu} + nv), OM_SET_ARRAY_COPY) != 1) return report("FLDset_points"), -1;
    if (FLDset_node_data_ncomp(out, 1) != 1) return report("FLDset_node_data_ncomp"), -1;
    if (FLDset_node_data_comp(out, 0, 1, v.label, v.units) != 1) return report("FLDset_node_data_comp"), -1;
    return put_byte_values(kModule, out, img.get(), int64_t{nu} * nv, true) ? 1 : -1;
}

int KZdown_slice_update(OMobj_id obj, unsigned, int) {
    auto input = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    const OMobj_id in = input("in"), ctm = input("ctm_in");
    const KZmodule_params par(obj, kModule);
    int ctm_act = 0, axis = 0, plane = 0, factor = 0, active = 0, window[2] = {0, 0};
    if (!par.get("ctm_act", ctm_act) || !par.get("axis", axis) || !par.get("plane", plane) ||
        !par.get("factor", factor) || !par.get("active", active) || !par.get("min", window[0]) ||
        !par.get("max", window[1]))
        return 0;
    const OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    float position = 0.0f;
    if (KZfunc_down_slice(in, ctm, ctm_act, active, plane, axis, factor, out, &position, window) != 1)
        return par.fail("KZfunc_down_slice");
    // Reached for an empty result too, which sets the slice position to 0.
    return par.set("slice_pos", double{position}) ? 1 : 0;
}
