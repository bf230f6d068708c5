// Module downsize: the CT volume (or its CT sub-range) cut out and resampled to (r - 1) / f + 1 entries per axis,
// at least 2, with its coordinates resampled the same way.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "arr.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "util_map.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"

// Checks the input field, cuts an index range out of its coordinates and voxels, and resamples
// both to the same output size. The range comes from the CT information when ctm_act is non-zero,
// otherwise it is the whole volume. The output is emptied before the input is looked at, so a
// return of 1 before its dims are set again means an empty result, not an error. Coordinates lie
// in three blocks of points, one per axis, while the voxels are shorts with x running fastest.
int KZfunc_downsize(OMobj_id in, OMobj_id ctm, int ctm_act, int active, int factor, OMobj_id out);

namespace {

constexpr const char* kName = "downsize";

using kz::cellcopy::KitArray;

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Divisors along x, y, z of a reduction setting.
void divisors(int factor, int* f) {
    // Row 0 reduces nothing and also serves a factor outside 1..4; settings 3 and 4 leave z at
    // full resolution.
    static const int table[5][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {2, 2, 1}, {3, 3, 1}};
    const int* row = table[factor >= 1 && factor <= 4 ? factor : 0];
    std::copy(row, row + 3, f);
}

// Output entries of a range of r entries reduced by divisor f.
int entries(int r, int f) { return std::max(2, (r - 1) / f + 1); }

}  // namespace

int KZfunc_downsize(OMobj_id in, OMobj_id ctm, int ctm_act, int active, int factor, OMobj_id out) {
    const int zero[3] = {0, 0, 0};
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_dims(out, zero) != 1) return fail("FLDset_dims");
    if (FLDset_node_data_ncomp(out, 0) != 1) return fail("FLDset_node_data_ncomp");
    // Switched off, the module succeeds with the output emptied above.
    if (active == 0) return 1;
    int f[3];
    divisors(factor, f);

    int nn = 0, ndim = 0, nspace = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_ndim(in, &ndim) != 1) return 1;
    int* dp = nullptr;
    int nd = 0;
    if (FLDget_dims(in, &dp, &nd) != 1 || !dp) return 1;
    int dims[3] = {0, 0, 0};
    for (int k = 0; k < 3 && k < nd; ++k) dims[k] = dp[k];
    // The sizes have been copied out, so the kit's array is freed here, before the checks below
    // can return.
    ARRfree(dp);
    if (ndim != 3 || nd != 3) return fail("Invalid ndim in the input field, must be 3");
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("nspace is not 3.");

    int cdims[3] = {0, 0, 0};
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (ctm_act != 0) {
        int dpixel = 0;
        // CT information that cannot be read or has no pixels counts as no data yet: success with
        // an empty output.
        if (KZvacs_get_ctminf_dims(ctm, cdims, &dpixel) != 1 || dpixel < 1) return 1;
        int im[2], jm[2], km[2];
        if (KZvacs_get_ctminf_minmax(ctm, im, jm, km) != 1) return fail("KZvacs_get_ctminf_minmax");
        lo[0] = im[0], hi[0] = im[1], lo[1] = jm[0], hi[1] = jm[1], lo[2] = km[0], hi[2] = km[1];
    } else {
        std::copy(dims, dims + 3, cdims);
        // Multiplied in 64 bits, because the product of three ints can overflow: 2048 * 2048 *
        // 1024 is already 2^32. A zero extent ends as a success with nothing to do.
        if (int64_t{dims[0]} * dims[1] * dims[2] < 1) return 1;
        for (int k = 0; k < 3; ++k) hi[k] = dims[k] - 1;
    }
    // Without ctm_act, cdims is a copy of dims, so this can only fail for sizes read from the CT
    // information.
    if (dims[0] != cdims[0] || dims[1] != cdims[1] || dims[2] != cdims[2])
        return fail("different value ctmform(dims[3]),in(dims[3])!");
    // the range indexes the volume and its coordinates: one reaching outside is refused
    for (int k = 0; k < 3; ++k)
        if (lo[k] < 0 || lo[k] > hi[k] || hi[k] >= dims[k]) return fail("index range outside the CT volume.");

    int r[3], o[3];
    for (int k = 0; k < 3; ++k) {
        // Both ends belong to the range: lo 10 and hi 19 give 10 entries.
        r[k] = hi[k] - lo[k] + 1;
        // With r = 512 and f = 2 this gives 511 / 2 + 1 = 256 entries; a single slice (r = 1)
        // still gives 2.
        o[k] = entries(r[k], f[k]);
    }

    {
        KitArray<float> ip;
        // The points are three floats for each entry of the three axis blocks: a 512 x 512 x 100
        // volume needs at least 3 * 1124 = 3372 floats.
        if (FLDget_points_n(in, &ip.p, &ip.n, OM_GET_ARRAY_RD) != 1 || !ip.p ||
            ip.n < 3 * (xp_long{dims[0]} + dims[1] + dims[2]))
            return fail("FLDget_points");
        std::vector<float> cut;
        try {
            cut.resize(3 * static_cast<size_t>(r[0] + r[1] + r[2]));
        } catch (const std::bad_alloc&) {
            return fail("memory allocation failure!");
        }
        // start of each axis block in the input, and the entry of the other axes every entry takes
        const int base[3] = {0, dims[0], dims[0] + dims[1]};
        // Component q is read from block q, the one it varies in. In the x block (a = 0) entry i
        // therefore takes x from point i, y from point dims[0] + lo[1] and z from point dims[0] +
        // dims[1] + lo[2].
        float* c = cut.data();
        for (int a = 0; a < 3; ++a)
            for (int i = lo[a]; i <= hi[a]; ++i, c += 3)
                for (int q = 0; q < 3; ++q) c[q] = ip.p[3 * (base[q] + (q == a ? i : lo[q])) + q];
        if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
        // The new size must be set before the points are fetched for writing, because the check on
        // op.n expects room for o[0] + o[1] + o[2] points.
        if (FLDset_dims(out, o) != 1) return fail("FLDset_dims");
        if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
        KitArray<float> op;
        if (FLDget_points_n(out, &op.p, &op.n, OM_GET_ARRAY_WR) != 1 || !op.p ||
            op.n < 3 * (xp_long{o[0]} + o[1] + o[2]))
            return fail("FLDget_points");
        const float* src = cut.data();
        float* dst = op.p;
        // Each axis block is resampled as a row of its own with three values per entry, so entries
        // of different axes never mix. Both pointers then step over the finished block.
        for (int a = 0; a < 3; ++a) {
            if (KZutilmap_resample(1, &r[a], &o[a], 3, DTYPE_FLOAT, src, dst) != 1) return fail("KZutilmap_resample");
            src += 3 * r[a];
            dst += 3 * o[a];
        }
    }

    int ncomp = 0, veclen = 0, type = 0, id = 0;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (ncomp != 1) return fail("node_data is not 1.");
    if (FLDset_node_data_ncomp(out, 1) != 1) return fail("FLDset_node_data_ncomp");
    char label[31] = {}, units[31] = {};
    // A missing label or unit is no error; the output then carries an empty text.
    if (FLDget_node_data_label(in, 0, label, sizeof label) != 1) label[0] = '\0';
    if (FLDget_node_data_units(in, 0, units, sizeof units) != 1) units[0] = '\0';
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("data is not scalar.");
    if (FLDset_node_data_comp(out, 0, 1, label, units) != 1) return fail("FLDset_node_data_comp");
    if (FLDget_node_data_id(in, 0, &id) == 1) FLDset_node_data_id(out, 0, id);
    if (FLDget_node_data_type(in, 0, &type) != 1) return fail("FLDget_node_data_type");
    // The voxel buffers below are arrays of short, so another data type is refused before they are
    // fetched.
    if (type != DTYPE_SHORT) return fail("node_data is not short.");
    if (FLDset_node_data_type(out, 0, DTYPE_SHORT) != 1) return fail("FLDset_node_data_type");

    {
        KitArray<short> iv;
        type = DTYPE_SHORT;
        const int64_t nvox = int64_t{dims[0]} * dims[1] * dims[2];
        if (FLDget_node_data_n(in, 0, &type, iv.bytes(), &iv.n, OM_GET_ARRAY_RD) != 1 || !iv.p || iv.n < nvox)
            return fail("FLDget_node_data");
        // a range of whole rows and slices is one block of the input: resampled in place, without a copy
        const size_t row = static_cast<size_t>(dims[0]), slice = row * dims[1];
        std::unique_ptr<short[]> cut;
        const short* from = iv.p + slice * lo[2];
        // Only a cut in x or y breaks the block up and needs a copy. Slices 20 to 59 of full width
        // are read straight from iv.p + 20 * slice, with r[2] = 40.
        if (r[0] != dims[0] || r[1] != dims[1]) {
            // The shorts start uninitialised; the loops below write r[0] values for each row of
            // each slice and so fill the whole buffer.
            cut.reset(new (std::nothrow) short[static_cast<size_t>(r[0]) * r[1] * r[2]]);
            if (!cut) return fail("memory allocation failure!");
            short* c = cut.get();
            for (int k = lo[2]; k <= hi[2]; ++k)
                for (int j = lo[1]; j <= hi[1]; ++j, c += r[0])
                    std::memcpy(c, iv.p + slice * k + row * j + lo[0], static_cast<size_t>(r[0]) * sizeof(short));
            from = cut.get();
        }
        KitArray<short> ov;
        type = DTYPE_SHORT;
        if (FLDget_node_data_n(out, 0, &type, ov.bytes(), &ov.n, OM_GET_ARRAY_WR) != 1 || !ov.p ||
            ov.n < int64_t{o[0]} * o[1] * o[2])
            return fail("FLDget_node_data");
        // the output takes the input's whole range: when the kit does not know it yet and the resampling reads
        // the whole input, the resampling finds it on its way, so that the volume is read once, not twice
        int null_flag = 0;
        char null_value[8] = {};
        // The range found counts for the whole input only if the resampling starts at its first
        // voxel, covers all slices and no element lies beyond nvox. It is also left to the kit
        // when a null value is in use.
        const bool find_range = from == iv.p && r[2] == dims[2] && iv.n == nvox &&
                                FLDget_node_null_data(in, 0, &null_flag, null_value) == 1 && null_flag == 0 &&
                                !kz::kit::fld_node_range_known(in, 0);
        double range[2] = {0, 0};
        const int64_t rin[3] = {r[0], r[1], r[2]}, rout[3] = {o[0], o[1], o[2]};
        if (!kz::util::resample(3, rin, rout, 1, DTYPE_SHORT, from, ov.p, find_range ? range : nullptr))
            return fail("KZutilmap_resample");
        // Has to come before FLDcopy_node_minmax, which takes the input's range over to the
        // output.
        if (find_range) kz::kit::fld_note_node_range(in, 0, range[0], range[1]);
    }
    // The output shows the range of the whole input, even if the cut-out part spans less.
    if (FLDcopy_node_minmax(in, out, 0, 0) != 1) return fail("FLDcopy_node_minmax");
    if (FLDcopy_node_minmax_vec(in, out, 0, 0) != 1) return fail("FLDcopy_node_minmax_vec");
    if (FLDset_node_null_flag(out, 0, 0) != 1) return fail("FLDset_node_null_flag");
    return 1;
}

int KZdownsize_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    int ctm_act = 0, active = 0, factor = 0;
    if (!M.get("ctm_act", ctm_act) || !M.get("active", active) || !M.get("factor", factor)) return 0;
    if (KZfunc_downsize(M.sub("in"), M.sub("ctm_in"), ctm_act, active, factor, M.sub("out")) != 1)
        return M.fail("KZfunc_downsize");
    return 1;
}
