// Module rw_after_geom: the current node coordinates of the reconstructed model and the bone axes stored into
// the geometry file of the working project (a model whose node count differs from the stored one is refused).
#include "futil/KZfutil.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"

namespace {
constexpr const char* kName = "rw_after_geom";
}

int KZrw_after_geom_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id geom_in = OMfind_subobj(obj, OMstr_to_name("geom_in"), OM_OBJ_RW);
    const OMobj_id baxis_in = OMfind_subobj(obj, OMstr_to_name("baxis_in"), OM_OBJ_RW);
    const OMobj_id set_io = OMfind_subobj(obj, OMstr_to_name("set_io"), OM_OBJ_RW);
    char filename[KZ_PATH_LEN];
    char* p = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &p, KZ_PATH_LEN) != 1) {
        KZmodule_error_get(kName, "filename");
        return 0;
    }
    int go = 0;
    if (!KZmodule_get_int(kName, obj, "go_rewrite", go)) return 0;
    if (!KZmodule_triggered(OMfind_subobj(obj, OMstr_to_name("go_rewrite"), OM_OBJ_RD), seq_num, go)) return 1;
    int disp_nodes = 0, out_restart = 0;
    if (!KZmodule_get_int(kName, set_io, "disp_nodes", disp_nodes) ||
        !KZmodule_get_int(kName, set_io, "out_restart", out_restart))
        return 0;
    if (disp_nodes != 0 && out_restart != 0 && !KZmodule_set_int(kName, set_io, "out_restart", 0)) return 0;
    char geom[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".geom", geom) != 1) {
        KZmodule_error(kName, "KZfutil_get_filname(GEOM)");
        return 0;
    }
    if (KZfiles_rewrite_geom_coord(geom, geom_in, baxis_in) != 1) {
        KZmodule_error(kName, "KZfiles_rewrite_geom_coord");
        return 0;
    }
    return KZmodule_set_int(kName, obj, "end", 1) ? 1 : 0;
}
