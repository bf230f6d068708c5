// Modules copy_mesh and copy_meshextend: the solid or shell cell set of the model mesh, whole or only the
// cells of the selected material groups, as a display mesh with all the model's nodes.
#include "fields/KZfields.h"
#include "filter/common/face_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

using namespace kz::facecopy;

namespace {

constexpr const char* kMesh = "copy_mesh";
constexpr const char* kExtend = "copy_meshextend";

int fail(const char* module, const char* text) {
    KZmodule_error(module, text);
    return -1;
}

int copy_whole(OMobj_id in, int set, bool solid, OMobj_id out) {
    if (clear(kMesh, out, false, true) != 1) return -1;
    int nn = 0, nsets = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail(kMesh, "FLDget_ncell_sets");
    if (set < 0 || set >= nsets) return fail(kMesh, "unknown ncell_sets No.");
    if (KZfields_copy_coords(in, out) != 1) return fail(kMesh, "KZfields_copy_coords");
    OMobj_id src, dst;
    if (FLDget_cell_set(in, set, &src) != 1 || FLDset_ncell_sets(out, 1) != 1 || FLDget_cell_set(out, 0, &dst) != 1)
        return fail(kMesh, "FLDset_ncell_sets");
    if ((solid ? KZfields_copy_solid : KZfields_copy_shell)(src, dst) != 1)
        return fail(kMesh, solid ? "KZfields_copy_solid" : "KZfields_copy_shell");
    return 1;
}

// The cell set "select_fact" chooses: 1 with its kind and index, 0 when there is none (output cleared).
int chosen(const KZmodule_params& M, OMobj_id in, OMobj_id out, int& kind, int& set) {
    int select = 0;
    if (!M.get("select_fact", select)) return -1;
    const int found = KZfields_check_factor(in, select, &kind, &set);
    if (found == 0) return clear(M.module(), out, false, true) == 1 ? 0 : -1;
    if (found != 1) return M.fail_get("in", -1);
    return 1;
}

}  // namespace

int KZfunc_copy_mesh_solid(OMobj_id in, int set, OMobj_id out) { return copy_whole(in, set, true, out); }
int KZfunc_copy_mesh_shell(OMobj_id in, int set, OMobj_id out) { return copy_whole(in, set, false, out); }
// The step both kinds share: the common head of the group steps, then the cells of the groups the selection word
// `fact` names, of the solid set (solid non-zero) or the shell set, merged into one cell set.
int KZfunc_copy_meshextend(OMobj_id in, OMobj_id geom, int fact, int set, int solid, OMobj_id out) {
    Counts counts;
    const int h = head(kExtend, in, geom, set, out, false, false, true, counts);
    if (h != 1) return h == 0 ? 1 : -1;
    return merged_copy(kExtend, in, geom, fact, set, solid != 0, out);
}
int KZfunc_copy_meshextend_solid(OMobj_id in, OMobj_id geom, int solid_fact, int set, OMobj_id out) {
    return KZfunc_copy_meshextend(in, geom, solid_fact, set, 1, out);
}
int KZfunc_copy_meshextend_shell(OMobj_id in, OMobj_id geom, int shell_fact, int set, OMobj_id out) {
    return KZfunc_copy_meshextend(in, geom, shell_fact, set, 0, out);
}

int KZcopy_mesh_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kMesh);
    OMobj_id in = M.sub("in"), out = M.sub("out");
    int kind = -1, set = -1;
    const int c = chosen(M, in, out, kind, set);
    if (c != 1) return c == 0 ? 1 : 0;
    if (kind == 0 ? KZfunc_copy_mesh_solid(in, set, out) != 1 : KZfunc_copy_mesh_shell(in, set, out) != 1)
        return M.fail(kind == 0 ? "KZfunc_copy_mesh_solid" : "KZfunc_copy_mesh_shell");
    return 1;
}

int KZcopy_meshextend_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kExtend);
    OMobj_id in = M.sub("in"), geom = M.sub("geom_in"), out = M.sub("out");
    int kind = -1, set = -1, mask = 0;
    const int c = chosen(M, in, out, kind, set);
    if (c != 1) return c == 0 ? 1 : 0;
    if (!M.get(kind == 0 ? "solid_fact" : "shell_fact", mask)) return 0;
    if (kind == 0 ? KZfunc_copy_meshextend_solid(in, geom, mask, set, out) != 1
                  : KZfunc_copy_meshextend_shell(in, geom, mask, set, out) != 1)
        return M.fail(kind == 0 ? "KZfunc_copy_meshextend_solid" : "KZfunc_copy_meshextend_shell");
    return 1;
}
