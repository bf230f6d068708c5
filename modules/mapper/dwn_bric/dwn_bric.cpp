// The CT crop box as a reduced-resolution brick: its six faces covered with quadrilaterals whose corner nodes carry
// the windowed CT value of the voxel under them.
#include <algorithm>

#include "arr.h"
#include "fld.h"
#include "mapper/common/slicer.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

using namespace kz::slicer;

namespace {

constexpr const char* kModule = "down_brick";
void report(const char* text) { KZmodule_error(kModule, text); }

// One face: the fixed axis at index `fixed`, outer and inner sample lists, and whether its cells turn the other way.
struct Face {
    int fixed_axis;
    int32_t fixed;
    int outer_axis, inner_axis;
    bool reversed;
};

}  // namespace

namespace {

// The brick into the output: 1 built, 0 nothing to show, -1 failed before the output was touched, -2 failed while
// writing it.
int build_brick(OMobj_id in, OMobj_id form, int active, int factor, OMobj_id out, const int* window) {
    if (active == 0 || factor < 0) return 0;
    int info_dims[3], dpixel = 0;
    if (KZvacs_get_ctminf_dims(form, info_dims, &dpixel) != 1 || dpixel < 1) return 0;
    int pm = 0, mmx[2];
    if (KZvacs_get_ctminf_mmxval(form, &pm, mmx) != 1) return report("KZvacs_get_ctminf_mmxval"), -1;
    int box[3][2];
    if (KZvacs_get_ctminf_minmax(form, box[0], box[1], box[2]) != 1) return report("KZvacs_get_ctminf_minmax"), -1;
    int32_t steps[3];
    reduction_steps(factor, steps);
    Volume v(in);
    const Status s = v.shape(kModule);
    if (s != kShow) return s == kEmpty ? 0 : -1;
    if (v.count() < 1) return 0;
    if (info_dims[0] != v.dims[0] || info_dims[1] != v.dims[1] || info_dims[2] != v.dims[2])
        return report("different value ctmform(dims[3]),in(dims[3])!"), -1;
    // A crop box that does not lie inside the volume cannot be sampled.
    for (int a = 0; a < 3; ++a)
        if (box[a][0] < 0 || box[a][1] < box[a][0] || box[a][1] >= v.dims[a])
            return report("KZvacs_get_ctminf_minmax"), -1;
    if (v.shorts_plain(kModule) != kShow) return -1;

    std::vector<int32_t> samples[3];
    for (int a = 0; a < 3; ++a) samples[a] = reduced_samples(box[a][0], box[a][1], steps[a]);
    const int64_t nu = static_cast<int64_t>(samples[0].size()), nv = static_cast<int64_t>(samples[1].size()),
                  nw = static_cast<int64_t>(samples[2].size());
    const int64_t nodes = 2 * (nv * nw + nu * nw + nu * nv);
    const int64_t cells = 2 * ((nv - 1) * (nw - 1) + (nu - 1) * (nw - 1) + (nu - 1) * (nv - 1));
    Buffer<float> xyz = buffer<float>(3 * nodes);
    Buffer<unsigned char> bytes = buffer<unsigned char>(nodes);
    Buffer<int> conn = buffer<int>(4 * cells);
    if (!xyz || !bytes || (cells > 0 && !conn)) return report("memory allocation failure."), -1;

    const GreyWindow grey(window[0], window[1]);
    const int64_t stride[3] = {1, v.dims[0], int64_t{v.dims[0]} * v.dims[1]};
    const int16_t* vol = v.shorts();
    const Face faces[6] = {{0, box[0][0], 2, 1, false}, {0, box[0][1], 2, 1, true},  {1, box[1][0], 2, 0, false},
                           {1, box[1][1], 2, 0, true},  {2, box[2][0], 1, 0, false}, {2, box[2][1], 1, 0, true}};
    int64_t node = 0, cell = 0;
    for (const Face& f : faces) {
        const std::vector<int32_t>& outer = samples[f.outer_axis];
        const std::vector<int32_t>& inner = samples[f.inner_axis];
        const int64_t no = static_cast<int64_t>(outer.size()), ni = static_cast<int64_t>(inner.size());
        const int64_t offset = node;
        for (int64_t o = 0; o < no; ++o)
            for (int64_t i = 0; i < ni; ++i, ++node) {
                int32_t idx[3];
                idx[f.fixed_axis] = f.fixed;
                idx[f.outer_axis] = outer[static_cast<size_t>(o)];
                idx[f.inner_axis] = inner[static_cast<size_t>(i)];
                for (int a = 0; a < 3; ++a) xyz[3 * node + a] = v.at(a, idx[a]);
                const int16_t raw = vol[idx[0] * stride[0] + idx[1] * stride[1] + idx[2] * stride[2]];
                bytes[node] = grey(pm ? int32_t{raw} : int32_t{static_cast<uint16_t>(raw)});
            }
        for (int64_t o = 0; o + 1 < no; ++o)
            for (int64_t i = 0; i + 1 < ni; ++i, ++cell) {
                const int a = static_cast<int>(offset + o * ni + i), n = static_cast<int>(ni);
                int* c = conn.get() + 4 * cell;
                c[0] = a, c[2] = a + n + 1;
                c[1] = f.reversed ? a + n : a + 1;
                c[3] = f.reversed ? a + 1 : a + n;
            }
    }

    if (FLDset_nnodes(out, nodes) != 1) return report("FLDset_nnodes"), -2;
    if (FLDset_nspace(out, 3) != 1) return report("FLDset_nspace"), -2;
    if (FLDset_coord(out, xyz.get(), 3 * nodes, OM_SET_ARRAY_COPY) != 1) return report("FLDset_coord"), -2;
    if (FLDset_node_data_ncomp(out, 1) != 1) return report("FLDset_node_data_ncomp"), -2;
    if (FLDset_node_data_comp(out, 0, 1, v.label, v.units) != 1) return report("FLDset_node_data_comp"), -2;
    if (!put_byte_values(kModule, out, bytes.get(), nodes, true)) return -2;
    if (FLDset_ncell_sets(out, 1) != 1) return report("FLDset_ncell_sets"), -2;
    OMobj_id cs;
    if (FLDget_cell_set(out, 0, &cs) != 1) return report("FLDget_cell_set"), -2;
    if (FLDset_cell_set(cs, "Quad") != 1) return report("FLDset_cell_set"), -2;
    if (FLDset_ncells(cs, cells) != 1) return report("FLDset_ncells"), -2;
    if (FLDset_node_connect(cs, conn.get(), 4 * cells, OM_SET_ARRAY_COPY) != 1) return report("FLDset_node_connect"), -2;
    return 1;
}

}  // namespace

int KZfunc_down_brick(OMobj_id in, OMobj_id form, int active, int factor, OMobj_id out, const int* window) {
    // The output is emptied unless a brick replaces it: a brick of the same size reuses the output's arrays.
    const int r = build_brick(in, form, active, factor, out, window);
    if (r == 1) return 1;
    if (r != -2) {
        FLDset_ncell_sets(out, 0);
        FLDset_node_data_ncomp(out, 0);
        FLDset_nnodes(out, 0);
        FLDset_nspace(out, 3);
    }
    return r == 0 ? 1 : -1;
}

int KZdown_brick_update(OMobj_id obj, unsigned, int) {
    auto input = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    const OMobj_id in = input("in"), form = input("form_in");
    const KZmodule_params par(obj, kModule);
    int active = 0, factor = 0, window[2] = {0, 0};
    if (!par.get("active", active) || !par.get("factor", factor) || !par.get("min", window[0]) ||
        !par.get("max", window[1]))
        return 0;
    const OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    if (KZfunc_down_brick(in, form, active, factor, out, window) != 1) return par.fail("KZfunc_down_brick");
    return 1;
}
