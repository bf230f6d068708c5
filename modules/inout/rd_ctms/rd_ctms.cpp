// Module read_ctmshort: the project's CT volume within its crop box, every s-th voxel along each axis, as a
// rectilinear field of the stored 16-bit values; optionally placed in the frame of the reconstructed model.
#include <cstring>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "inout/common/rd_common.h"
#include "inout/common/rd_ctvol.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kName = "read_ctmshort";
const kz::readers::Module kShort{kName, OMnull_obj};

int fail(const char* step) {
    kShort.report(step);
    return -1;
}

// Steps in x, y, z by the "downsize" code.
void steps(int downsize, int32_t s[3]) {
    static const int32_t table[5][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {2, 2, 1}, {3, 3, 1}};
    const int32_t* row = downsize >= 1 && downsize <= 4 ? table[downsize] : table[0];
    s[0] = row[0], s[1] = row[1], s[2] = row[2];
}

int set_xform(OMobj_id out, const float* mat, const float* centre) {
    const float zeros[3] = {0, 0, 0};
    OMobj_id x = OMfind_subobj(out, OMstr_to_name("xform"), OM_OBJ_RW);
    return KZvacs_set_default_xform_detail(x, mat, zeros, centre, centre, centre);
}

int set_info(OMobj_id info, const int dims[3], int nnodes, const int mmx[2]) {
    if (OMset_name_array(info, OMstr_to_name("dims"), OM_TYPE_INT, const_cast<int*>(dims), 3, OM_SET_ARRAY_COPY) != 1)
        return kShort.params(info).fail_set("dims", -1);
    if (!kShort.params(info).set("nnodes", nnodes)) return -1;
    if (OMset_name_array(info, OMstr_to_name("mmx_val"), OM_TYPE_INT, const_cast<int*>(mmx), 2, OM_SET_ARRAY_COPY) != 1)
        return kShort.params(info).fail_set("mmx_val", -1);
    return 1;
}

}  // namespace

int KZfunc_read_ctmshort_clear(OMobj_id out, OMobj_id info) {
    const int zeros[3] = {0, 0, 0}, range[2] = {0, 255};
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_dims(out, zeros) != 1) return fail("FLDset_dims");
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, centre[3] = {0, 0, 0};
    if (set_xform(out, identity, centre) != 1) return fail("KZvacs_set_default_xform_detail");
    return set_info(info, zeros, 0, range);
}

int KZfunc_read_ctmshort(const char* filename, int matrix_on, int downsize, OMobj_id out, OMobj_id info) {
    KZfunc_read_ctmshort_clear(out, info);
    char ctm[KZ_PATH_LEN], geom[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".ctm", ctm) || !kz::readers::project_file(filename, ".geom", geom))
        return 1;
    float mat[16] = {}, centre[3] = {};
    if (matrix_on) {
        double c[3], m[16];
        if (KZfiles_read_geom_after_rotparam(geom, c, m) != 1) return fail("KZfiles_read_geom_after_rotparam");
        for (int i = 0; i < 16; ++i) mat[i] = float(m[i]);
        for (int i = 0; i < 3; ++i) centre[i] = float(c[i]);
    }
    kz::ctvol::Header h;
    if (h.read(kName, ctm) != 1) return -1;
    const PRJform_ctm& c = h.c;
    int32_t s[3];
    steps(downsize, s);
    std::vector<int32_t> keep[3];
    std::vector<char> keep_k;
    try {
        for (int a = 0; a < 3; ++a) keep[a] = kz::ctvol::kept(h.n[a], s[a]);
        keep_k.assign(static_cast<size_t>(h.n[2]), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    for (int32_t k : keep[2]) keep_k[static_cast<size_t>(k)] = 1;
    const int dims[3] = {int(keep[0].size()), int(keep[1].size()), int(keep[2].size())};
    if (FLDset_dims(out, dims) != 1) return fail("FLDset_dims");

    float* pts = nullptr;
    xp_long npts = 0;
    if (FLDget_points_n(out, &pts, &npts, OM_GET_ARRAY_WR) != 1 || !pts ||
        npts < 3 * (xp_long{dims[0]} + dims[1] + dims[2])) {
        ARRfree(pts);
        return fail("FLDget_points");
    }
    const double x0 = c.origin[0] + c.dij[0] * double(float(h.lo[0]));
    const double y0 = c.origin[1] + c.dij[1] * double(float(h.lo[1]));
    const double z0 = c.dk[h.lo[2]];
    float* p = pts;
    for (int32_t i : keep[0]) *p++ = float(c.origin[0] + c.dij[0] * double(float(h.lo[0] + i))), *p++ = float(y0), *p++ = float(z0);
    for (int32_t j : keep[1]) *p++ = float(x0), *p++ = float(c.origin[1] + c.dij[1] * double(float(h.lo[1] + j))), *p++ = float(z0);
    for (int32_t k : keep[2]) *p++ = float(x0), *p++ = float(y0), *p++ = float(c.dk[h.lo[2] + k]);
    ARRfree(pts);

    const xp_long nnodes = xp_long{dims[0]} * dims[1] * dims[2];
    char* data = kz::ctvol::write_node_data(kName, out, DTYPE_SHORT, nnodes);
    if (!data) return -1;
    if (FLDset_node_data_units(out, 0, c.signed_ ? "signed" : "unsigned") != 1) {
        ARRfree(data);
        return fail("FLDset_node_data_units");
    }
    bool ok = true;
    {
        kz::ctvol::Slices slices(h, kName);
        std::vector<int16_t> slice;
        try {
            slice.resize(static_cast<size_t>(c.dims[0]) * static_cast<size_t>(c.dims[1]));
        } catch (const std::bad_alloc&) {
            ok = false;
            kShort.report("memory allocation failure!");
        }
        ok = ok && slices.open(ctm) && slices.seek(h.lo[2]);
        int16_t* o = reinterpret_cast<int16_t*>(data);
        const int64_t nx = c.dims[0];
        for (int32_t k = 0; ok && k < h.n[2]; ++k) {
            const bool use = keep_k[static_cast<size_t>(k)] != 0;
            ok = slices.next(h.lo[2] + k, use ? slice.data() : nullptr);
            if (!ok || !use) continue;
            for (int32_t j : keep[1]) {
                const int16_t* row = slice.data() + (h.lo[1] + j) * nx + h.lo[0];
                for (int32_t i : keep[0]) *o++ = row[i];
            }
        }
    }
    ARRfree(data);
    if (!ok) return -1;
    if (matrix_on && set_xform(out, mat, centre) != 1) return fail("KZvacs_set_default_xform_detail");
    return set_info(info, dims, int(nnodes), c.mmxval);
}

int KZread_ctmshort_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{kName, obj};
    char filename[KZ_PATH_LEN];
    m.filename(filename);
    int downsize = 0, matrix_on = 0, go = 0;
    if (!m.get_int("downsize", &downsize) || !m.get_int("matrix_on", &matrix_on) || !m.get_int("go_read_clear", &go))
        return 0;
    OMobj_id out = m.sub("out"), info = m.sub("info");
    switch (kz::ctvol::trigger_mode(obj, seq_num, go, filename)) {
        case kz::ctvol::Mode::read:
            return m.step(KZfunc_read_ctmshort(filename, matrix_on, downsize, out, info), "KZfunc_read_ctmshort") ? 1 : 0;
        case kz::ctvol::Mode::clear:
            return m.step(KZfunc_read_ctmshort_clear(out, info), "KZfunc_read_ctmshort") ? 1 : 0;
        default:
            return 1;
    }
}
