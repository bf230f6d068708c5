// Module read_ctroi: the working project's CT volume and ROI as kit fields with their information groups. Every
// update clears both fields and rebuilds what the read flags ask for; a project without a ROI file gets a first
// ROI (group 1) from the CT volume by its threshold when "creator" is on.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "arr.h"
#include "fld.h"
#include "files/KZfiles.h"
#include "inout/common/rd_common.h"
#include "inout/common/rd_ctvol.h"
#include "vacs/KZvacs.h"

namespace {

const kz::readers::Module kRoi{"read_ctroi", OMnull_obj};

bool fail(const char* step) {
    kRoi.report(step);
    return false;
}

// A kit array handed out by the field library, released on every path.
template <class T>
struct KitArray {
    T* p = nullptr;
    ~KitArray() { ARRfree(p); }
};

inline bool range_ok(const int* r, int n) { return r[0] >= 0 && r[0] <= r[1] && r[1] < n; }

// The CT volume as the first ROI was asked for it: the CT field's grid, values and sign, and the CT group.
struct CtSource {
    int dims[3] = {};
    bool sign = false;
    KitArray<float> points;
    xp_long npoints = 0;
    KitArray<char> data;
    xp_long ndata = 0;
    int gdims[3] = {}, dpixel = 0;
    std::vector<double> dk;
    double dij[2] = {}, origin[2] = {};
    int box[3][2] = {};
    int pm = 0, mmx[2] = {};
};

bool read_source(OMobj_id ctm, OMobj_id ctminf, CtSource& s) {
    char units[32] = {};
    if (FLDget_points_n(ctm, &s.points.p, &s.npoints, OM_GET_ARRAY_RD) != 1 || !s.points.p)
        return fail("FLDget_points");
    if (FLDget_node_data_units(ctm, 0, units, sizeof units) != 1) return fail("FLDget_node_data_units");
    if (std::strcmp(units, "signed") == 0)
        s.sign = true;
    else if (std::strcmp(units, "unsigned") != 0)
        return fail("unknown sign flag.");
    int type = -1;
    if (FLDget_node_data_type(ctm, 0, &type) != 1) return fail("FLDget_node_data_type");
    if (type != DTYPE_SHORT) return fail("unknown in-data type (short only)");
    if (FLDget_node_data_n(ctm, 0, &type, &s.data.p, &s.ndata, OM_GET_ARRAY_RD) != 1 || !s.data.p)
        return fail("FLDget_node_data");
    if (KZvacs_get_ctminf_dims(ctminf, s.gdims, &s.dpixel) != 1) return fail("KZvacs_get_ctminf_dims");
    try {
        s.dk.assign(static_cast<size_t>(std::max(s.gdims[2], 0)), 0.0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    if (KZvacs_get_ctminf_dijk(ctminf, s.gdims, s.dij, s.dk.data()) != 1) return fail("KZvacs_get_ctminf_dijk");
    if (KZvacs_get_ctminf_origin(ctminf, s.origin) != 1) return fail("KZvacs_get_ctminf_origin");
    if (KZvacs_get_ctminf_minmax(ctminf, s.box[0], s.box[1], s.box[2]) != 1) return fail("KZvacs_get_ctminf_minmax");
    if (KZvacs_get_ctminf_mmxval(ctminf, &s.pm, s.mmx) != 1) return fail("KZvacs_get_ctminf_mmxval");
    return true;
}

// The ROI grid and voxels from the CT source: the whole CT field (all_range 0) or the crop box of the whole
// stored volume (all_range 1). The crop box and the field are checked against the stored volume first.
bool make_roi(const CtSource& s, int all_range, int t, OMobj_id roi, int rdims[3]) {
    const int64_t nx = s.dims[0], ny = s.dims[1], nz = s.dims[2];
    const bool box_ok = range_ok(s.box[0], s.gdims[0]) && range_ok(s.box[1], s.gdims[1]) &&
                        range_ok(s.box[2], s.gdims[2]);
    const bool whole = all_range != 0;
    // the field holds the whole volume (all_range 1) or the crop box (0); either way its slices start at kmin
    const bool field_ok =
        whole ? s.dims[0] == s.gdims[0] && s.dims[1] == s.gdims[1] && s.dims[2] == s.gdims[2]
              : s.dims[0] == s.box[0][1] - s.box[0][0] + 1 && s.dims[1] == s.box[1][1] - s.box[1][0] + 1 &&
                    s.dims[2] == s.box[2][1] - s.box[2][0] + 1;
    if (!box_ok || !field_ok || s.ndata < nx * ny * nz || s.npoints < nx + ny + nz)
        return fail("crop box outside the CT volume");
    for (int a = 0; a < 3; ++a) rdims[a] = whole ? s.box[a][1] - s.box[a][0] + 1 : s.dims[a];
    if (FLDset_dims(roi, rdims) != 1) return fail("FLDset_dims");
    if (FLDset_node_data_ncomp(roi, 1) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_veclen(roi, 0, 1) != 1) return fail("FLDset_node_data_veclen");
    int type = -1;
    if (FLDget_node_data_type(roi, 0, &type) != 1 || type != DTYPE_BYTE)
        return fail("unknown out-data type (byte only)");
    KitArray<float> pts;
    xp_long npts = 0;
    if (FLDget_points_n(roi, &pts.p, &npts, OM_GET_ARRAY_WR) != 1 || !pts.p) return fail("FLDget_points");
    KitArray<char> out;
    xp_long nout = 0;
    type = DTYPE_BYTE;
    if (FLDget_node_data_n(roi, 0, &type, &out.p, &nout, OM_GET_ARRAY_WR) != 1 || !out.p)
        return fail("FLDget_node_data");
    const int64_t rn = int64_t{rdims[0]} * rdims[1] * rdims[2];
    if (npts < 3 * (int64_t{rdims[0]} + rdims[1] + rdims[2]) || nout < rn) return fail("FLDget_node_data");
    const float* cp = s.points.p;
    if (!whole) {
        std::memcpy(pts.p, cp, sizeof(float) * 3 * static_cast<size_t>(nx + ny + nz));
    } else {
        // the x points, then the y points, then the z points of the box, each at the box's first index
        float* p = pts.p;
        const float* xs = cp;
        const float* ys = cp + 3 * nx;
        const float* zs = cp + 3 * (nx + ny);
        const int i0 = s.box[0][0], j0 = s.box[1][0], k0 = s.box[2][0];
        for (int i = i0; i <= s.box[0][1]; ++i, p += 3) p[0] = xs[3 * i], p[1] = ys[3 * j0 + 1], p[2] = zs[3 * k0 + 2];
        for (int j = j0; j <= s.box[1][1]; ++j, p += 3) p[0] = xs[3 * i0], p[1] = ys[3 * j + 1], p[2] = zs[3 * k0 + 2];
        for (int k = k0; k <= s.box[2][1]; ++k, p += 3) p[0] = xs[3 * i0], p[1] = ys[3 * j0 + 1], p[2] = zs[3 * k + 2];
    }
    const int16_t* v = reinterpret_cast<const int16_t*>(s.data.p);
    unsigned char* o = reinterpret_cast<unsigned char*>(out.p);
    auto above = [&](int64_t n) {
        const int32_t x = s.sign ? int32_t{v[n]} : int32_t{static_cast<uint16_t>(v[n])};
        return static_cast<unsigned char>(x >= t ? 1 : 0);
    };
    if (!whole) {
        for (int64_t n = 0; n < rn; ++n) o[n] = above(n);
    } else {
        for (int k = s.box[2][0]; k <= s.box[2][1]; ++k)
            for (int j = s.box[1][0]; j <= s.box[1][1]; ++j)
                for (int i = s.box[0][0]; i <= s.box[0][1]; ++i) *o++ = above(i + nx * (j + ny * int64_t{k}));
    }
    return true;
}

}  // namespace

int KZfunc_read_ctroi_init(OMobj_id ctm, OMobj_id roi, OMobj_id ctminf, OMobj_id roinf) {
    const int zeros[3] = {0, 0, 0};
    for (OMobj_id f : {ctm, roi}) {
        if (FLDset_nspace(f, 3) != 1) return fail("FLDset_nspace"), -1;
        if (FLDset_ndim(f, 3) != 1) return fail("FLDset_ndim"), -1;
        if (FLDset_node_data_ncomp(f, 0) != 1) return fail("FLDset_node_data_ncomp"), -1;
        if (FLDset_dims(f, zeros) != 1) return fail("FLDset_dims"), -1;
    }
    if (KZvacs_set_ctminf_dims(ctminf, zeros) != 1) return fail("KZvacs_set_ctminf_dims"), -1;
    if (KZvacs_set_roinf_dims(roinf, zeros) != 1) return fail("KZvacs_set_roinf_dims"), -1;
    return 1;
}

int KZfunc_read_ctroi_copyroi(OMobj_id ctm, OMobj_id ctminf, int all_range, OMobj_id roi, OMobj_id roinf) {
    CtSource s;
    int* d = nullptr;
    int nd = 0;
    if (FLDget_dims(ctm, &d, &nd) != 1 || !d) {
        ARRfree(d);
        return fail("FLDget_dims"), -1;
    }
    for (int a = 0; a < 3; ++a) s.dims[a] = a < nd ? d[a] : 0;
    ARRfree(d);
    if (int64_t{s.dims[0]} * s.dims[1] * s.dims[2] < 1) return 1;  // no CT volume was read
    if (!read_source(ctm, ctminf, s)) return -1;
    // 300 held inside the value range
    int t = 300;
    if (s.mmx[0] > t) t = s.mmx[0];
    if (s.mmx[1] < t) t = s.mmx[1];
    int rdims[3];
    if (!make_roi(s, all_range, t, roi, rdims)) return -1;
    const int thres[7] = {0, 0, 0, 0, 0, 0, 0};
    int thval[14];
    for (int g = 0; g < 7; ++g) thval[2 * g] = t, thval[2 * g + 1] = s.mmx[1];
    const int grpflag[7] = {1, 0, 0, 0, 0, 0, 0};
    if (KZvacs_set_roinf_dims(roinf, rdims) != 1) return fail("KZvacs_set_roinf_dims"), -1;
    if (KZvacs_set_roinf_dijk(roinf, rdims, s.dij, s.dk.data() + s.box[2][0]) != 1)
        return fail("KZvacs_set_roinf_dijk"), -1;
    if (KZvacs_set_roinf_origin(roinf, s.origin) != 1) return fail("KZvacs_set_roinf_origin"), -1;
    if (KZvacs_set_roinf_range(roinf, s.box[0], s.box[1], s.box[2]) != 1) return fail("KZvacs_set_roinf_range"), -1;
    if (KZvacs_set_roinf_thval(roinf, thres, thval) != 1) return fail("KZvacs_set_roinf_thval"), -1;
    if (KZvacs_set_roinf_group(roinf, grpflag) != 1) return fail("KZvacs_set_roinf_group"), -1;
    return 1;
}

int KZfunc_read_ctroi_setinfo(OMobj_id field, OMobj_id info) {
    int* d = nullptr;
    int nd = 0;
    if (FLDget_dims(field, &d, &nd) != 1 || !d) {
        ARRfree(d);
        return fail("FLDget_dims"), -1;
    }
    int dims[3] = {0, 0, 0};
    for (int a = 0; a < 3 && a < nd; ++a) dims[a] = d[a];
    ARRfree(d);
    float lo[3] = {}, hi[3] = {};
    if (FLDget_coord_extent(field, lo, hi) != 1) return fail("FLDget_coord_extent"), -1;
    float size[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    // the module has always reported these two writes as "get parameter"
    if (OMset_name_array(info, OMstr_to_name("dims"), OM_TYPE_INT, dims, 3, OM_SET_ARRAY_COPY) != 1)
        return fail("get parameter(dims)"), -1;
    if (OMset_name_array(info, OMstr_to_name("dsize"), OM_TYPE_FLOAT, size, 3, OM_SET_ARRAY_COPY) != 1)
        return fail("get parameter(dsize)"), -1;
    return 1;
}

int KZfunc_read_ctroi(const char* filename, const int flags[2], int all_range, int creator, int edition,
                      OMobj_id ctm_out, OMobj_id roi_out, OMobj_id ctmform_out, OMobj_id roiform_out, OMobj_id info) {
    if (KZfunc_read_ctroi_init(ctm_out, roi_out, ctmform_out, roiform_out) != 1)
        return fail("KZfunc_read_ctroi_init"), -1;
    char ctm[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".ctm", ctm)) return 1;
    if (flags[0] && KZfiles_read_ctm(ctm, all_range, ctm_out, ctmform_out) != 1)
        return fail(KZmodule_file_fault("KZfiles_read_ctm", ctm).c_str()), -1;
    if (flags[1]) {
        char roi[KZ_PATH_LEN];
        const bool exists = kz::readers::project_file(filename, ".roi", roi) && KZfutil_exist_file(roi) == 1;
        if (creator && !exists) {
            if (KZfunc_read_ctroi_copyroi(ctm_out, ctmform_out, all_range, roi_out, roiform_out) != 1)
                return fail("KZfunc_read_ctroi_copyroi"), -1;
        } else if (!exists) {
            return fail("KZfutil_exist_file(ROI)"), -1;
        } else {
            const int all_groups = edition == 1 || edition == 3 ? 1 : 0;
            if (KZfiles_read_roi(roi, all_groups, roi_out, roiform_out) != 1)
                return fail(KZmodule_file_fault("KZfiles_read_roi", roi).c_str()), -1;
        }
    }
    const int done = flags[1] ? KZfunc_read_ctroi_setinfo(roi_out, info)
                              : flags[0] ? KZfunc_read_ctroi_setinfo(ctm_out, info) : 1;
    if (done != 1) return fail("KZfunc_read_ctroi_setinfo"), -1;
    return 1;
}

int KZread_ctroi_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_ctroi", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return 1;
    int flags[2] = {0, 0}, all_range = 0, creator = 0, edition = 0;
    if (!m.get_int("ctm_read", &flags[0]) || !m.get_int("roi_read", &flags[1]) || !m.get_int("all_range", &all_range) ||
        !m.get_int("creator", &creator) || !m.get_int("edition", &edition))
        return 0;
    const int r = KZfunc_read_ctroi(filename, flags, all_range, creator, edition, m.sub("ctm_out"), m.sub("roi_out"),
                                    m.sub("ctmform_out"), m.sub("roiform_out"), m.sub("info"));
    return m.step(r, "KZfunc_read_ctroi") ? 1 : 0;
}
