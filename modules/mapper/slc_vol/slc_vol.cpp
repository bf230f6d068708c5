// One orthogonal slice of a 16-bit volume as a 2D field placed in 3D at the slice, keeping the volume's values,
// label, units and value range.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "isa/isa.h"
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
// at r * width + c. The rows differ only in their coordinate along w: each row is the rows' common pattern with
// the row's own coordinate where the mask says so.
struct SliceRows {
    std::vector<uint32_t> pattern;  // the bits of each float of a row, 0 at the coordinates along w
    std::vector<uint32_t> is_w;     // all ones at the coordinates along w
    const std::vector<float>& along_w;

    SliceRows(int axis, float pos, const std::vector<float>& along_u, const std::vector<float>& w_coords)
        : pattern(3 * along_u.size(), 0), is_w(3 * along_u.size(), 0), along_w(w_coords) {
        const size_t u = axis == 0 ? 1 : 0, w = axis == 2 ? 1 : 2;
        for (size_t c = 0; c < along_u.size(); ++c) {
            pattern[3 * c + static_cast<size_t>(axis)] = std::bit_cast<uint32_t>(pos);
            pattern[3 * c + u] = std::bit_cast<uint32_t>(along_u[c]);
            is_w[3 * c + w] = ~uint32_t{0};
        }
    }
};

// The rows written whole into xyz (with the wider vectors where isa() allows AVX2).
[[gnu::always_inline]] inline void write_rows_each(const SliceRows& s, float* xyz) {
    const size_t run = s.pattern.size();
    const uint32_t* pat = s.pattern.data();
    const uint32_t* mask = s.is_w.data();
    uint32_t* out = reinterpret_cast<uint32_t*>(xyz);
    for (size_t r = 0; r < s.along_w.size(); ++r) {
        const uint32_t cw = std::bit_cast<uint32_t>(s.along_w[r]);
        uint32_t* row = out + r * run;
        for (size_t k = 0; k < run; ++k) row[k] = pat[k] | (mask[k] & cw);
    }
}
KZ_ISA_AVX2_OR_PLAIN(void, write_rows, write_rows_each, (const SliceRows& s, float* xyz), (s, xyz))

// Whether xyz holds the rows bit for bit. Reading the coordinates a slice of the same geometry left in the output
// costs half of writing them again (no line is fetched for ownership, none written back), and leaves them
// unchanged for whoever watches them.
[[gnu::always_inline]] inline bool rows_held_each(const SliceRows& s, const float* xyz) {
    const size_t run = s.pattern.size();
    const uint32_t* pat = s.pattern.data();
    const uint32_t* mask = s.is_w.data();
    const uint32_t* in = reinterpret_cast<const uint32_t*>(xyz);
    for (size_t r = 0; r < s.along_w.size(); ++r) {
        const uint32_t cw = std::bit_cast<uint32_t>(s.along_w[r]);
        const uint32_t* row = in + r * run;
        uint32_t differ = 0;
        for (size_t k = 0; k < run; ++k) differ |= row[k] ^ (pat[k] | (mask[k] & cw));
        if (differ != 0) return false;
    }
    return true;
}
KZ_ISA_AVX2_OR_PLAIN(bool, rows_held, rows_held_each, (const SliceRows& s, const float* xyz), (s, xyz))

// What the output's coordinate array held when this slicer last wrote or checked it: the array (its block, its
// size and its change stamp, which any write by anyone moves on) and the geometry its rows were made from (the
// axis, the position along it and the grid lines along u and w, bit for bit). While all of them are the same the
// array still holds those rows, and an update neither compares nor writes them.
struct HeldCoords {
    OMobj_id out = OMnull_obj;
    const void* block = nullptr;
    xp_long size = 0;
    int stamp = 0;
    int axis = -1;
    uint32_t pos = 0;
    std::vector<float> along_u, along_w;
};

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

PerOutput<HeldCoords>& held_table() {
    static PerOutput<HeldCoords> t(16);
    return t;
}

// Whether the output's entry is the array and geometry of now.
bool holds(const HeldCoords& now) {
    bool same = false;
    held_table().visit(now.out, [&](const HeldCoords& h) {
        same = h.block == now.block && h.size == now.size && h.stamp == now.stamp && h.axis == now.axis &&
               h.pos == now.pos && same_bits(h.along_u, now.along_u) && same_bits(h.along_w, now.along_w);
    });
    return same;
}

// The output's coordinate array as it stands: its block (null when it cannot be read), size and stamp.
void coords_now(OMobj_id out, HeldCoords& h) {
    Held<float> have;
    h.block = nullptr;
    h.size = 0;
    if (FLDget_coord_n(out, &have.p, &h.size, OM_GET_ARRAY_RD) == 1) h.block = have.p;
    h.stamp = OMget_obj_seq(OMfind_str_subobj(out, "coordinates.values", OM_OBJ_RD), 0);
}

// The slice's coordinates into the output's coordinate array of n nodes, unless it holds them already. False
// after the report.
bool put_coords(OMobj_id out, int axis, float pos, const std::vector<float>& along_u,
                const std::vector<float>& along_w, int64_t n) {
    HeldCoords now;
    now.out = out;
    now.axis = axis;
    now.pos = std::bit_cast<uint32_t>(pos);
    now.along_u = along_u;
    now.along_w = along_w;
    coords_now(out, now);
    if (now.block && now.size == 3 * n && holds(now)) return true;
    const SliceRows rows(axis, pos, along_u, along_w);
    xp_long size = 0;
    bool held = false;
    {
        Held<float> have;
        held = FLDget_coord_n(out, &have.p, &size, OM_GET_ARRAY_RD) == 1 && have.p && size == 3 * n &&
               rows_held(rows, have.p);
    }
    if (!held) {
        Held<float> xyz;
        if (FLDget_coord_n(out, &xyz.p, &size, OM_GET_ARRAY_WR) != 1 || !xyz.p || size != 3 * n) {
            held_table().forget(out);
            return report("FLDset_coord"), false;
        }
        write_rows(rows, xyz.p);
    }
    coords_now(out, now);
    if (now.block && now.size == 3 * n) held_table().keep(std::move(now));
    else held_table().forget(out);
    return true;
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
    if (!put_coords(out, axis, *position, v.coords[u], v.coords[w], n)) return -2;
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
