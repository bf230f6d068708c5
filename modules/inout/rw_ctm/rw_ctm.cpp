// Module rw_ctm: spacing, slice positions and index ranges of the CT volume moved between the CT information
// group and the working project: the CT volume file's header rewritten from the group, read back into it, or
// derived from the patient file. The header is rewritten only when the group's slice count is the file's.
#include <vector>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_pai.h"
#include "futil/KZfutil.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kName = "rw_ctm";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The slice count stored in the CT volume file; -1 when its header cannot be read.
int file_slices(const char* path) {
    PRJform_ctm c{};
    int32_t head_len = 0;
    const int rc = KZforms_read_ctm_head(path, &c, &head_len);
    const int nz = rc == 1 ? c.dims[2] : -1;
    KZforms_free_ctm(&c);
    return nz;
}

}  // namespace

int KZfunc_rw_ctm_write(const char* filename, OMobj_id param) {
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".ctm", path) != 1) return 1;
    int dims[3] = {}, dpixel = 0;
    if (KZvacs_get_ctminf_dims(param, dims, &dpixel) != 1) return fail("KZvacs_get_ctminf_dims");
    if (dims[2] < 1) return 1;
    std::vector<double> dk;
    try {
        dk.resize(static_cast<size_t>(dims[2]));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    double dij[2] = {};
    int iminmax[2] = {}, jminmax[2] = {}, kminmax[2] = {};
    if (KZvacs_get_ctminf_dijk(param, dims, dij, dk.data()) != 1) return fail("KZvacs_get_ctminf_dijk");
    if (KZvacs_get_ctminf_minmax(param, iminmax, jminmax, kminmax) != 1) return fail("KZvacs_get_ctminf_minmax");
    // the file takes exactly the group's slice positions: a file of another slice count is refused
    const int nz = file_slices(path);
    if (nz < 0) return fail("KZfiles_rewrite_ctm_param");
    if (nz != dims[2]) return fail("dims[2] is not the slice count of the CT volume file.");
    if (KZfiles_rewrite_ctm_param(path, dij, dk.data(), iminmax, jminmax, kminmax) != 1)
        return fail("KZfiles_rewrite_ctm_param");
    return 1;
}

int KZfunc_rw_ctm_read(const char* filename, OMobj_id param) {
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".ctm", path) != 1) return 1;
    return KZfiles_read_ctm_param(path, param) == 1 ? 1
                                                    : fail(KZmodule_file_fault("KZfiles_read_ctm_param", path).c_str());
}

int KZfunc_rw_ctm_pai_read(const char* filename, OMobj_id param) {
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".pai", path) != 1) return 1;
    PRJform_pai p{};
    if (KZforms_read_pai(path, &p) != 1) return fail(KZmodule_file_fault("KZforms_read_pai", path).c_str());
    const int dims[3] = {p.imrow, p.imclm, p.nslice};
    const double dij[2] = {p.pixelx, p.pixely};
    const int iminmax[2] = {0, p.imrow - 1}, jminmax[2] = {0, p.imclm - 1}, kminmax[2] = {0, p.nslice - 1};
    int rc = 1;
    if (KZvacs_set_ctminf_dijk(param, dims, dij, p.position) != 1)
        rc = fail("KZvacs_set_ctminf_dijk");
    else if (KZvacs_set_ctminf_minmax(param, iminmax, jminmax, kminmax) != 1)
        rc = fail("KZvacs_set_ctminf_minmax");
    KZforms_free_pai(&p);
    return rc;
}

int KZrw_ctm_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id param = OMfind_subobj(obj, OMstr_to_name("param"), OM_OBJ_RW);
    int go = 0, visible = 0, refresh = 0;
    if (!KZmodule_get_int(kName, obj, "go_rewrite", go) || !KZmodule_get_int(kName, obj, "visible", visible) ||
        !KZmodule_get_int(kName, obj, "refresh", refresh))
        return 0;
    char filename[KZ_PATH_LEN];
    char* p = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &p, KZ_PATH_LEN) != 1) {
        KZmodule_error_get(kName, "filename");
        return 0;
    }
    auto fired = [&](const char* name, int value) {
        return KZmodule_triggered(OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD), seq_num, value) != 0;
    };
    if (fired("go_rewrite", go)) {
        if (KZfunc_rw_ctm_write(filename, param) != 1) {
            KZmodule_error(kName, "KZfunc_rw_ctm_write");
            return 0;
        }
        return KZmodule_set_int(kName, obj, "end", 1) ? 1 : 0;
    }
    if (fired("visible", visible)) {
        if (KZfunc_rw_ctm_read(filename, param) != 1) {
            KZmodule_error(kName, "KZfunc_rw_ctm_read");
            return 0;
        }
        return 1;
    }
    if (fired("refresh", refresh) && KZfunc_rw_ctm_pai_read(filename, param) != 1) {
        KZmodule_error(kName, "KZfunc_rw_ctm_pai_read");
        return 0;
    }
    return 1;
}
