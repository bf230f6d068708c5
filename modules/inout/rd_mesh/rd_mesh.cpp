// Module read_mesh: the project's surface-mesh file into the mesh-block group and the bone-axis group, with
// the number of parts and the node and triangle totals. A project without a readable mesh file leaves the
// outputs reset and the counts 0, without a report.
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

int KZread_mesh_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_mesh", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return 1;
    OMobj_id out = m.sub("out"), baxis = m.sub("baxis_out"), info = m.sub("out_info");
    if (!m.zero_counts(info, {"nparts", "nnodes", "nshell"})) return 0;
    if (!m.step(KZvacs_set_mblock_initialize(out, 1, 1), "KZvacs_set_mblock_initialize")) return 0;
    if (!m.step(KZvacs_set_baxis_init(baxis), "KZvacs_set_baxis_init")) return 0;
    char mesh[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".mesh", mesh)) return 1;
    KmeshSummary summary = {};
    if (KZfiles_read_mesh(mesh, out, baxis, summary) != 1) return 1;
    int nparts = 0;
    for (int s = 2; s < 16; ++s)
        if (summary[s]) ++nparts;
    if (!m.set_int(info, "nparts", nparts) || !m.set_int(info, "nnodes", summary[0]) ||
        !m.set_int(info, "nshell", summary[1]))
        return 0;
    return 1;
}
