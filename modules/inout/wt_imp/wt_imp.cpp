// Module write_imp: the imported surface placed in the model saved as an import-part file (".imp"): every used
// slot of the multi-surface group merged into one surface, with the placement of the surface-offset group.
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "arr.h"
#include "inout/common/inout_text.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {
constexpr const char* kModule = "write_imp";
int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}
}  // namespace

int KZfunc_write_imp(OMobj_id msurf, OMobj_id soff, const char* filename) {
    if (!filename || std::string(filename).size() < 2) return fail("filename undefined!!");
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".imp", path) != 1) return fail("KZfutil_get_filname(IMP_SUFF)");
    int used[10] = {}, nused = 0, all_nnodes = 0, all_ntri = 0;
    float extents[6];
    if (KZvacs_get_multisurfbase_used(msurf, used, &nused) != 1) return fail("KZvacs_get_multisurfbase_used");
    if (KZvacs_get_multisurfbase_allsize(msurf, &all_nnodes, &all_ntri, extents) != 1)
        return fail("KZvacs_get_multisurfbase_allsize");
    if (nused < 1 || all_nnodes < 1 || all_ntri < 1) return 1;

    // The merged arrays grow by what the used slots hold: the stored totals only decide whether anything is
    // there to write.
    std::vector<float> coords;
    std::vector<int> tris;
    int nodes = 0;
    for (int s = 0; s < 10; ++s) {
        if (!used[s]) continue;
        int nn = 0, nt = 0;
        if (KZvacs_get_multisurfbase_size(msurf, s, &nn, &nt) != 1) return fail("KZvacs_get_multisurfbase_size");
        if (nn < 1 || nt < 1) continue;
        float* c = nullptr;
        int* t = nullptr;
        if (KZvacs_getp_multisurfbase_coord(msurf, s, &c) != 1 || !c) return fail("KZvacs_getp_multisurfbase_coord");
        if (KZvacs_getp_multisurfbase_trilist(msurf, s, &t) != 1 || !t) {
            ARRfree(c);
            return fail("KZvacs_getp_multisurfbase_trilist");
        }
        coords.insert(coords.end(), c, c + 3 * nn);
        for (int i = 0; i < 3 * nt; ++i) tris.push_back(t[i] + nodes);
        ARRfree(c);
        ARRfree(t);
        nodes += nn;
    }
    if (nodes < 1 || tris.empty()) return 1;

    float basesize = 0, pointsize = 0, vec[9], axis_coord[6], cent_point = 0, cent_base[3], disp_point = 0,
          disp_base[3];
    int axis_on = 0, axis_num = 0, cn = 0, cl = 0, dn = 0, dl = 0;
    if (KZvacs_get_surfoff_localvec(soff, &basesize, &pointsize, vec, vec + 3, vec + 6) != 1)
        return fail("KZvacs_get_surfoff_localvec");
    if (KZvacs_get_surfoff_axis(soff, &axis_on, &axis_num, axis_coord) != 1) return fail("KZvacs_get_surfoff_axis");
    if (KZvacs_get_surfoff_cent_size(soff, &cn, &cl, &cent_point, cent_base) != 1)
        return fail("KZvacs_get_surfoff_cent_size");
    if (KZvacs_get_surfoff_disp_size(soff, &dn, &dl, &disp_point, disp_base) != 1)
        return fail("KZvacs_get_surfoff_disp_size");
    if (KZixport_write_imp_param(path, nodes, static_cast<int>(tris.size() / 3), coords.data(), tris.data(),
                                 axis_coord, &cent_point, cent_base, &disp_point, disp_base, &basesize, vec, cent_base,
                                 vec) != 1)
        return fail("KZixport_write_imp_param");
    return 1;
}

int KZwrite_imp_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id msurf = OMfind_subobj(obj, OMstr_to_name("msurf_in"), OM_OBJ_RD);
    const OMobj_id soff = OMfind_subobj(obj, OMstr_to_name("soff_in"), OM_OBJ_RD);
    std::string filename;
    kz::inout::get_name_str(obj, "filename", filename, KZ_PATH_LEN);
    const OMobj_id go = OMfind_subobj(obj, OMstr_to_name("go_write"), OM_OBJ_RD);
    int go_write = 0;
    if (OMget_int_val(go, &go_write) != 1) {
        KZmodule_error_get(kModule, "go_write");
        return 0;
    }
    if (!KZmodule_triggered(go, seq_num, go_write)) return 1;
    if (KZfunc_write_imp(msurf, soff, filename.c_str()) != 1) {
        KZmodule_error(kModule, "KZfunc_write_imp");
        return 0;
    }
    return 1;
}
