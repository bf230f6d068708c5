// Module read_after_geom: the analysis model (the reconstructed model after meshing) with its node, property,
// shell and solid counts, optionally with the bone axes stored with it.
#include <cstring>

#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

int KZread_after_geom_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_after_geom", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return 1;
    int changed_type = 0, with_baxis = 0;
    if (!m.get_int("changed_type", &changed_type) || !m.get_int("with_baxis", &with_baxis)) return 0;
    OMobj_id out = m.sub("out"), out2 = m.sub("out2"), out3 = m.sub("out3"), info = m.sub("out_info");
    if (!m.zero_counts(info, {"nnodes", "nshell", "nsolid", "nprop"}) || !m.model_reset(out, out2, true) ||
        !m.step(KZvacs_set_baxis_init(out3), "KZvacs_set_baxis_init"))
        return 0;
    char geom[KZ_PATH_LEN];
    if (std::strlen(filename) < 2 || !kz::readers::project_file(filename, ".geom", geom)) return 1;
    KgeomAfterInfo ginfo = {};
    if (!m.model_read(geom, 1, out, out2, ginfo, with_baxis ? out3 : OMnull_obj) || !m.changed_flag(out2, changed_type))
        return 0;
    if (!m.set_int(info, "nnodes", ginfo[8]) || !m.set_int(info, "nprop", ginfo[4]) ||
        !m.set_int(info, "nshell", ginfo[9]) || !m.set_int(info, "nsolid", ginfo[10]))
        return 0;
    return 1;
}
