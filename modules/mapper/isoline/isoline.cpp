// Module isoline: evenly spaced iso-lines of the only node-data component.
#include <vector>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"

int KZisoline_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_isoline(OMobj_id in, int nlevel, OMobj_id out);

namespace {

int fail(const char* text) {
    KZmodule_error("isoline", text);
    return -1;
}

}  // namespace

// Empties the output before looking at the input, so every later return but the last leaves no
// lines from an earlier run. Fewer than one level, no nodes, or a component count other than one
// is a quiet success; a wrong type or vector length is reported.
int KZfunc_isoline(OMobj_id in, int nlevel, OMobj_id out) {
    if (FLDset_nnodes(out, 0) != 1) return fail("FLDset_nnodes");
    if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_sets");
    if (FLDset_node_data_ncomp(out, 0) != 1) return fail("FLDset_node_data_ncomp");
    if (nlevel < 1) return 1;
    if (nlevel > 100) nlevel = 100;
    int nn = 0, nspace = 0, ncomp = 0, veclen = 0, type = 0;
    if (FLDget_nnodes(in, &nn) != 1) return fail("FLDget_nnodes");
    if (nn < 1) return 1;
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("nspace is not 3.");
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (ncomp != 1) return 1;
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("veclen is not 1.");
    if (FLDget_node_data_type(in, 0, &type) != 1) return fail("FLDget_node_data_type");
    // This test must precede the min/max call below, which writes in the component's type into two
    // floats.
    if (type != DTYPE_FLOAT) return fail("node_data is not FLOAT.");
    char* values = nullptr;
    int size = 0, dtype = DTYPE_FLOAT;
    if (FLDget_node_data(in, 0, &dtype, &values, &size, OM_GET_ARRAY_RD) != 1) return fail("FLDget_node_data");
    // Frees the values and the mesh info on every return; mesh stays null until it has been
    // fetched.
    struct Held {
        char* p;
        void* mesh = nullptr;
        ~Held() {
            if (p) ARRfree(p);
            if (mesh) FLDfree_mesh_info(mesh);
        }
    } held{values};
    float mn = 0, mx = 0;
    if (FLDget_node_data_minmax(in, 0, reinterpret_cast<char*>(&mn), reinterpret_cast<char*>(&mx)) != 1)
        return fail("FLDget_node_data_minmax");
    if (FLDget_mesh_info(in, &held.mesh) != 1 || !held.mesh) return fail("FLDget_mesh_info");
    // A single line lies at the data minimum.
    const double step = nlevel > 1 ? static_cast<double>(mx - mn) / (nlevel - 1) : 0.0;
    std::vector<double> levels(nlevel);
    // Both ends are included: a range of 0 to 10 with 5 levels has step 2.5 and gives 0, 2.5, 5,
    // 7.5, 10. Constant data makes the step 0 and all levels equal.
    for (int k = 0; k < nlevel; ++k) levels[k] = k * step + mn;
    const double range[2] = {mn, mx};
    if (KZutilmap_isoline(held.mesh, nspace, values, DTYPE_FLOAT, nlevel, levels.data(), 1, range, out) != 1)
        return fail("KZutilmap_isoline");
    return 1;
}

// Tests no change flags, so each update recomputes the lines.
int KZisoline_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, "isoline");
    int nlevel = 0;
    if (!p.get("nlevel", nlevel)) return 0;
    return KZfunc_isoline(p.sub("in"), nlevel, p.sub("out")) == 1 ? 1 : p.fail("KZfunc_isoline");
}
