// Module read_prop: the analysis model with its bone axes and the material properties of every element as cell
// data of the model field (property post-processing).
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

// 1 loaded or no file named; -1 after a reported failure.
int KZfunc_read_prop(const char* filename, int changed_type, OMobj_id out, OMobj_id out2, OMobj_id out3,
                     OMobj_id out_info) {
    const kz::readers::Module m{"read_prop", OMnull_obj};
    if (!m.zero_counts(out_info, {"nnodes", "nshell", "nsolid"}) || !m.model_reset(out, out2, true) ||
        !m.step(KZvacs_set_baxis_init(out3), "KZvacs_set_baxis_init"))
        return -1;
    char geom[KZ_PATH_LEN], prop[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".geom", geom)) return 1;
    KgeomAfterInfo info = {};
    if (!m.model_read(geom, 1, out, out2, info, out3)) return -1;
    kz::readers::project_file(filename, ".prop", prop);
    if (!m.prop_step(KZfiles_read_prop(prop, info, out), prop, info) ||
        !m.changed_flag(out2, changed_type))
        return -1;
    if (!m.model_counts(out_info, info)) return -1;
    return 1;
}

int KZread_prop_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_prop", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return 1;
    int changed_type = 0;
    if (!m.get_int("changed_type", &changed_type)) return 0;
    if (KZfunc_read_prop(filename, changed_type, m.sub("out"), m.sub("out2"), m.sub("out3"), m.sub("out_info")) != 1) {
        m.report("KZfunc_read_prop");
        return 0;
    }
    return 1;
}
