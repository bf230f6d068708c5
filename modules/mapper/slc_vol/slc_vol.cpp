// One orthogonal slice of a 16-bit volume as a 2D field placed in 3D at the slice, keeping the volume's values,
// label, units and value range.
#include <algorithm>

#include "arr.h"
#include "fld.h"
#include "mapper/common/mapper_cells.h"
#include "mapper/common/slicer.h"
#include "misc/KZmodule.h"

using kz::mapper::Held;
using namespace kz::slicer;

namespace {
constexpr const char* kModule = "slice_volume";
void report(const char* text) { KZmodule_error(kModule, text); }
}  // namespace

namespace {

// The node coordinates of a slice across axis at position pos, rows r along w and columns c along u: node (c, r)
// at r * width + c. The rows differ only in their coordinate along w: each is written as one run of floats taken
// from the rows' common pattern or, where the mask says so, the row's own coordinate (on processors that have
// them, with the wider vectors).
__attribute__((target_clones("avx2", "default"))) void slice_coords(int axis, float pos,
                                                                     const std::vector<float>& along_u,
                                                                     const std::vector<float>& along_w, float* xyz) {
    const int u = axis == 0 ? 1 : 0, w = axis == 2 ? 1 : 2;
    const size_t width = along_u.size(), run = 3 * width;
    std::vector<float> pattern(run, 0.0f);
    std::vector<uint32_t> is_w(run, 0);
    for (size_t c = 0; c < width; ++c) {
        pattern[3 * c + static_cast<size_t>(axis)] = pos;
        pattern[3 * c + static_cast<size_t>(u)] = along_u[c];
        is_w[3 * c + static_cast<size_t>(w)] = 1;
    }
    const float* pat = pattern.data();
    const uint32_t* mask = is_w.data();
    for (size_t r = 0; r < along_w.size(); ++r) {
        const float cw = along_w[r];
        float* row = xyz + r * run;
        for (size_t k = 0; k < run; ++k) {
            const float from_pattern = pat[k];
            row[k] = mask[k] != 0 ? cw : from_pattern;
        }
    }
}

// The slice into the output: 1 shown, 0 nothing to show, -1 failed before the output was touched, -2 failed while
// writing it. The coordinates and values go straight into the output's own arrays.
int cut_slice(OMobj_id in, int active, int axis, int plane, OMobj_id out, float* position) {
    if (active == 0 || axis < 0 || axis > 2) return 0;
    Volume v(in);
    const Status s = v.shape(kModule);
    if (s != kShow) return s == kEmpty ? 0 : -1;
    plane = clamp_index(plane, v.dims[axis]);
    if (v.count() < 1) return 0;
    if (v.shorts_plain(kModule) != kShow) return -1;
    *position = v.at(axis, plane);

    const int u = axis == 0 ? 1 : 0, w = axis == 2 ? 1 : 2;
    const int32_t width = v.dims[u], height = v.dims[w];
    const int64_t n = int64_t{width} * height;
    // from here on the output is written
    if (FLDset_nspace(out, 3) != 1) return report("FLDset_nspace"), -2;
    if (FLDset_ndim(out, 2) != 1) return report("FLDset_ndim"), -2;
    const int d[2] = {width, height};
    if (FLDset_dims(out, d) != 1) return report("FLDset_dims"), -2;
    {
        Held<float> xyz;
        xp_long size = 0;
        if (FLDget_coord_n(out, &xyz.p, &size, OM_GET_ARRAY_WR) != 1 || !xyz.p || size != 3 * n)
            return report("FLDset_coord"), -2;
        slice_coords(axis, *position, v.coords[u], v.coords[w], xyz.p);
    }
    if (FLDset_node_data_ncomp(out, 1) != 1) return report("FLDset_node_data_ncomp"), -2;
    if (FLDset_node_data_comp(out, 0, 1, v.label, v.units) != 1) return report("FLDset_node_data_comp"), -2;
    if (FLDcopy_node_minmax(in, out, 0, 0) != 1) return report("FLDcopy_node_minmax"), -2;
    if (FLDcopy_node_minmax_vec(in, out, 0, 0) != 1) return report("FLDcopy_node_minmax_vec"), -2;
    if (FLDset_node_null_flag(out, 0, 0) != 1) return report("FLDset_node_null_flag"), -2;
    Held<char> values;
    if (!own_values(kModule, out, DTYPE_SHORT, n, &values.p)) return -2;
    const int64_t stride[3] = {1, v.dims[0], int64_t{v.dims[0]} * v.dims[1]};
    const int16_t* vol = v.shorts() + plane * stride[axis];
    int16_t* dst = reinterpret_cast<int16_t*>(values.p);
    if (axis == 2) {
        std::copy_n(vol, n, dst);  // the whole slice lies in one run
    } else if (axis == 1) {
        for (int32_t r = 0; r < height; ++r) std::copy_n(vol + r * stride[w], width, dst + int64_t{r} * width);
    } else {
        for (int32_t r = 0; r < height; ++r)
            for (int32_t c = 0; c < width; ++c) dst[int64_t{r} * width + c] = vol[r * stride[w] + c * stride[u]];
    }
    return 1;
}

}  // namespace

int KZfunc_slicer_volume(OMobj_id in, int active, int axis, int plane, OMobj_id out, float* position) {
    *position = 0.0f;
    // The output is emptied unless a slice replaces it: a slice of the same size reuses the output's arrays
    // instead of having them freed and made again at every update.
    const int r = cut_slice(in, active, axis, plane, out, position);
    if (r == 1) return 1;
    if (r != -2) {
        FLDset_nspace(out, 2);
        FLDset_ndim(out, 2);
        FLDset_node_data_ncomp(out, 0);
        const int zero[2] = {0, 0};
        FLDset_dims(out, zero);
        if (r == 0) *position = 0.0f;
    }
    return r == 0 ? 1 : -1;
}

int KZslicer_volume_update(OMobj_id obj, unsigned, int) {
    const OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    const KZmodule_params par(obj, kModule);
    int axis = 0, plane = 0, active = 0;
    if (!par.get("axis", axis) || !par.get("plane", plane) || !par.get("active", active)) return 0;
    const OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    float position = 0.0f;
    if (KZfunc_slicer_volume(in, active, axis, plane, out, &position) != 1) return par.fail("KZfunc_slicer_volume");
    return par.set("slice_pos", double{position}) ? 1 : 0;
}
