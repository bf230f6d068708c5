// Module roi_upsizing: a copy of the ROI bit volume (bit g-1 of a voxel marks ROI group g), optionally padded by
// three empty voxels on every side, or with one or two slices inserted between every two neighbouring slices.
// An inserted slice gets the bit of a flagged group where the blend of the group's signed distance maps in the
// two neighbouring slices reaches one half.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "arr.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "imgs/KZimgs.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

int KZfunc_roi_upsizing_filter_0(OMobj_id in, int oversize, OMobj_id out);
int KZfunc_roi_upsizing_filter_1(OMobj_id in, OMobj_id roi, int oversize, OMobj_id out);
int KZfunc_roi_upsizing_filter_2(OMobj_id in, OMobj_id roi, int oversize, OMobj_id out);
int KZfunc_roi_upsizing_distance(const unsigned char* slice, unsigned char bit, const int* size, float* map);

namespace {

constexpr const char* kName = "roi_upsizing";
constexpr int kMargin = 3;

using kz::cellcopy::KitArray;

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Positions of one axis of the output: `per` - 1 entries inserted between neighbours (per = 1: none), and three
// entries in front and behind with the margin, spaced as the neighbouring interval divided by `per`. Only the
// axis' own component `a` is a position; the two others come from the nearest input entry (from the later one
// for inserted entries). An axis of one entry has spacing 1.
void build_axis(const float* in, int n, int a, int per, bool margin, float* out) {
    auto put = [&](const float* src, double pos) {
        out[0] = src[0];
        out[1] = src[1];
        out[2] = src[2];
        out[a] = static_cast<float>(pos);
        out += 3;
    };
    const float* first = in;
    const float* last = in + 3 * (n - 1);
    const float s = n > 1 ? in[3 + a] - first[a] : 1.0f;
    const float e = n > 1 ? last[a] - last[a - 3] : 1.0f;
    if (margin)
        for (int t = kMargin; t >= 1; --t) put(first, first[a] - static_cast<double>(s) * t / per);
    put(first, first[a]);
    for (int k = 1; k < n; ++k) {
        const float* p = in + 3 * (k - 1);
        const float* c = in + 3 * k;
        const float d = c[a] - p[a];
        for (int q = 1; q < per; ++q) put(c, p[a] + static_cast<double>(d) * q / per);
        put(c, c[a]);
    }
    if (margin)
        for (int t = 1; t <= kMargin; ++t) put(last, last[a] + static_cast<double>(e) * t / per);
}

struct Volume {
    int nx = 0, ny = 0, nz = 0;
    int ox = 0, oy = 0, oz = 0;
    int per = 1;  // output slice step per input slice
    int pad = 0;  // margin width
    KitArray<unsigned char> in;
    KitArray<unsigned char> out;
    size_t slice() const { return static_cast<size_t>(nx) * ny; }
    size_t oslice() const { return static_cast<size_t>(ox) * oy; }
    unsigned char* out_slice(int z) { return out.p + oslice() * static_cast<size_t>(z); }
    // Output z of input slice k.
    int z_of(int k) const { return per * k + pad; }
};

// Steps 1-7 shared by the three filters: output emptied, group flags read (filters 1 and 2), input tested,
// output dims, coordinates and node data set up, input slices copied into place. 1 ready, 0 nothing to do
// (output empty), -1 after a report.
int prepare(OMobj_id in, OMobj_id roi, int oversize, int per, OMobj_id out, Volume& v, int* flags) {
    const int zero[3] = {0, 0, 0};
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_node_data_ncomp(out, 0) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_dims(out, zero) != 1) return fail("FLDset_dims");
    if (flags && KZvacs_get_roinf_group(roi, flags) != 1) return fail("KZvacs_get_roinf_group");

    int ndim = 0, nspace = 0;
    if (flags) {
        if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
        if (FLDget_ndim(in, &ndim) != 1) return 0;
    } else {
        if (FLDget_ndim(in, &ndim) != 1) return 0;
        if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    }
    int* dims = nullptr;
    int nd = 0;
    if (FLDget_dims(in, &dims, &nd) != 1 || !dims) return 0;
    // the voxel count of the dims the input has, whatever its ndim: only an empty input ends without a report
    bool empty = nd < 1;
    for (int i = 0; i < nd; ++i) empty = empty || dims[i] < 1;
    if (nd == 3) {
        v.nx = dims[0];
        v.ny = dims[1];
        v.nz = dims[2];
    }
    ARRfree(dims);
    if (empty) return 0;
    if (ndim != 3 || nd != 3) return fail("Invalid ndim in the input field, must be 3");
    if (nspace != 3) return fail("nspace is not 3.");

    const bool margin = oversize != 0;
    v.per = per;
    v.pad = margin ? kMargin : 0;
    v.ox = v.nx + 2 * v.pad;
    v.oy = v.ny + 2 * v.pad;
    v.oz = per * (v.nz - 1) + 1 + 2 * v.pad;
    const int odims[3] = {v.ox, v.oy, v.oz};
    if (FLDset_dims(out, odims) != 1) return fail("FLDset_dims");

    {
        KitArray<float> ip, op;
        if (FLDget_points_n(in, &ip.p, &ip.n, OM_GET_ARRAY_RD) != 1 || !ip.p ||
            ip.n < 3 * (xp_long{v.nx} + v.ny + v.nz))
            return fail("FLDget_points");
        if (FLDget_points_n(out, &op.p, &op.n, OM_GET_ARRAY_WR) != 1 || !op.p ||
            op.n < 3 * (xp_long{v.ox} + v.oy + v.oz))
            return fail("FLDget_points");
        build_axis(ip.p, v.nx, 0, 1, margin, op.p);
        build_axis(ip.p + 3 * v.nx, v.ny, 1, 1, margin, op.p + 3 * v.ox);
        build_axis(ip.p + 3 * (v.nx + v.ny), v.nz, 2, per, margin, op.p + 3 * (v.ox + v.oy));
    }

    int ncomp = 0, veclen = 0, type = 0;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (ncomp != 1) return fail("ncomp is not 1.");
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("veclen is not 1.");
    if (FLDget_node_data_type(in, 0, &type) != 1) return fail("FLDget_node_data_type");
    if (type != DTYPE_BYTE) return fail("node_data is not byte.");
    char label[31] = {}, units[31] = {};
    if (FLDget_node_data_label(in, 0, label, sizeof label) != 1) label[0] = '\0';
    if (FLDget_node_data_units(in, 0, units, sizeof units) != 1) units[0] = '\0';
    if (FLDset_node_data_ncomp(out, 1) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_comp(out, 0, 1, label, units) != 1) return fail("FLDset_node_data_comp");
    if (FLDset_node_data_type(out, 0, DTYPE_BYTE) != 1) return fail("FLDset_node_data_type");
    if (FLDset_node_null_flag(out, 0, 0) != 1) return fail("FLDset_node_null_flag");

    type = DTYPE_BYTE;
    if (FLDget_node_data_n(in, 0, &type, reinterpret_cast<char**>(&v.in.p), &v.in.n, OM_GET_ARRAY_RD) != 1 ||
        !v.in.p || v.in.n < static_cast<xp_long>(v.slice()) * v.nz)
        return fail("FLDget_node_data");
    type = DTYPE_BYTE;
    if (FLDget_node_data_n(out, 0, &type, reinterpret_cast<char**>(&v.out.p), &v.out.n, OM_GET_ARRAY_WR) != 1 ||
        !v.out.p || v.out.n < static_cast<xp_long>(v.oslice()) * v.oz)
        return fail("FLDget_node_data");
    return 1;
}

// Clears the output and copies every input slice into its output slice.
void place_slices(Volume& v) {
    std::memset(v.out.p, 0, v.oslice() * static_cast<size_t>(v.oz));
    if (v.pad == 0 && v.per == 1) {
        std::memcpy(v.out.p, v.in.p, v.slice() * static_cast<size_t>(v.nz));
        return;
    }
    for (int k = 0; k < v.nz; ++k) {
        const unsigned char* src = v.in.p + v.slice() * static_cast<size_t>(k);
        unsigned char* dst = v.out_slice(v.z_of(k));
        if (v.pad == 0) {
            std::memcpy(dst, src, v.slice());
            continue;
        }
        for (int y = 0; y < v.ny; ++y)
            std::memcpy(dst + static_cast<size_t>(y + v.pad) * v.ox + v.pad, src + static_cast<size_t>(y) * v.nx,
                        static_cast<size_t>(v.nx));
    }
}

// The buffers of one distance step: a byte mask and the inside and outside maps of one slice. The filters keep
// one set for all their steps instead of asking the system for fresh pages every slice.
struct DistanceWork {
    std::unique_ptr<unsigned char[]> mask;
    std::unique_ptr<int32_t[]> inside, outside;
    size_t size = 0;
    bool reserve(size_t n) {
        if (n <= size) return true;
        mask.reset(new (std::nothrow) unsigned char[n]);
        inside.reset(new (std::nothrow) int32_t[n]);
        outside.reset(new (std::nothrow) int32_t[n]);
        size = mask && inside && outside ? n : 0;
        return size != 0;
    }
};

// Signed distance map of the group with bit `bit` in one slice: distance to the outside for inside pixels minus
// distance to the inside for outside pixels.
int distance(const unsigned char* slice, unsigned char bit, const int* size, float* map, DistanceWork& w) {
    const size_t n = static_cast<size_t>(size[0]) * size[1];
    if (!w.reserve(n)) {
        std::fill(map, map + n, 0.0f);
        return fail("memory allocation failure!");
    }
    for (size_t p = 0; p < n; ++p) w.mask[p] = slice[p] & bit;
    const KimgDims dims{size[0], size[1], 1};
    int method = 0;
    if (KZimgs_morph_length_image(dims, w.mask.get(), 0, 0, w.inside.get(), &method) != 1 ||
        KZimgs_morph_length_image(dims, w.mask.get(), 1, method, w.outside.get(), nullptr) != 1) {
        std::fill(map, map + n, 0.0f);
        return fail("KZimgs_morph_length_image");
    }
    for (size_t p = 0; p < n; ++p) map[p] = static_cast<float>(w.inside[p] - w.outside[p]);
    return 1;
}

// The inserted slices of every flagged group: per - 1 between each pair of neighbouring input slices. Null when
// done, else the failure to report (after the status range is popped).
const char* interpolate_groups(Volume& v, const int* flags, float* prev, float* next) {
    const size_t n = v.slice();
    int ngroups = 0;
    for (int g = 0; g < 7; ++g)
        if (flags[g] != 0) ++ngroups;
    const int size[2] = {v.nx, v.ny};
    DistanceWork work;
    KZmodule_progress progress;
    progress.at(0);
    int done = 0;
    for (int g = 0; g < 7; ++g) {
        if (flags[g] == 0) continue;
        const unsigned char bit = static_cast<unsigned char>(1u << g);
        for (int i = 0; i < v.nz; ++i) {
            if (distance(v.in.p + n * static_cast<size_t>(i), bit, size, i == 0 ? prev : next, work) != 1)
                return "KZfunc_roi_upsizing_distance";
            if (i > 0) {
                for (int q = 1; q < v.per; ++q) {
                    unsigned char* dst = v.out_slice(v.z_of(i - 1) + q);
                    for (int y = 0; y < v.ny; ++y) {
                        const size_t row = static_cast<size_t>(y) * v.nx;
                        unsigned char* orow = dst + static_cast<size_t>(y + v.pad) * v.ox + v.pad;
                        for (int x = 0; x < v.nx; ++x) {
                            const float a = prev[row + x];
                            const float d = next[row + x] - a;
                            const float b = static_cast<float>(a + static_cast<double>(d) * q / v.per);
                            if (b >= 0.5f) orow[x] |= bit;
                        }
                    }
                }
                std::memcpy(prev, next, n * sizeof(float));
            }
            if (i % 5 == 0)
                progress.at(static_cast<int>((int64_t{done} * v.nz + i) * 100 / (int64_t{v.nz} * ngroups)));
        }
        ++done;
    }
    progress.at(100);
    return nullptr;
}

int interpolate(Volume& v, const int* flags) {
    const size_t n = v.slice();
    std::unique_ptr<float[]> prev(new (std::nothrow) float[n]);
    std::unique_ptr<float[]> next(new (std::nothrow) float[n]);
    if (!prev || !next) return fail("memory allocatin failure!");
    if (const char* failed = interpolate_groups(v, flags, prev.get(), next.get())) return fail(failed);
    return 1;
}

int run_filter(OMobj_id in, OMobj_id roi, int oversize, int per, OMobj_id out) {
    Volume v;
    int flags[7] = {};
    const int r = prepare(in, roi, oversize, per, out, v, per > 1 ? flags : nullptr);
    if (r != 1) return r < 0 ? -1 : 1;
    place_slices(v);
    if (per > 1 && interpolate(v, flags) != 1) return -1;
    return 1;
}

}  // namespace

int KZfunc_roi_upsizing_filter_0(OMobj_id in, int oversize, OMobj_id out) {
    return run_filter(in, OMnull_obj, oversize, 1, out);
}
int KZfunc_roi_upsizing_filter_1(OMobj_id in, OMobj_id roi, int oversize, OMobj_id out) {
    return run_filter(in, roi, oversize, 2, out);
}
int KZfunc_roi_upsizing_filter_2(OMobj_id in, OMobj_id roi, int oversize, OMobj_id out) {
    return run_filter(in, roi, oversize, 3, out);
}

int KZfunc_roi_upsizing_distance(const unsigned char* slice, unsigned char bit, const int* size, float* map) {
    DistanceWork work;
    return distance(slice, bit, size, map, work);
}

int KZroi_upsizing_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const KZmodule_params M(obj, kName);
    const OMobj_id in = M.sub("in");
    const OMobj_id roi = M.sub("roi_in");
    int mode = 0, oversize = 0, go = 0;
    if (!M.get("mode", mode) || !M.get("oversize", oversize) || !M.get("go_calc", go)) return 0;
    const OMobj_id out = M.sub("out");

    if (M.changed("roi_in", seq)) {
        if (KZfunc_roi_upsizing_filter_0(in, 0, out) != 1) return M.fail("KZfunc_roi_upsizing_filter_0");
        if (mode != 0 && !M.set("mode", 0)) return 0;
        if (oversize != 0 && !M.set("oversize", 0)) return 0;
        return M.set("now_data_mode", 0) ? 1 : 0;
    }
    if (!M.changed("go_calc", seq) || go == 0) return 1;
    int r = 0;
    switch (mode) {
        case 0:
            if (KZfunc_roi_upsizing_filter_0(in, oversize, out) != 1) return M.fail("KZfunc_roi_upsizing_filter_0");
            r = 0;
            break;
        case 1:
            if (KZfunc_roi_upsizing_filter_1(in, roi, oversize, out) != 1)
                return M.fail("KZfunc_roi_upsizing_filter_1");
            r = 2;
            break;
        case 2:
            if (KZfunc_roi_upsizing_filter_2(in, roi, oversize, out) != 1)
                return M.fail("KZfunc_roi_upsizing_filter_2");
            r = 4;
            break;
        default:
            return 1;
    }
    return M.set("now_data_mode", r + (oversize != 0 ? 1 : 0)) ? 1 : 0;
}
