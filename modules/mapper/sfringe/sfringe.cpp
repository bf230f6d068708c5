// Module step_fringe: the kit's contour bands of the only node-data component.
#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"

// Draws contour bands for a field in 3D space that has at least one node and a single data
// component. The update reads its parameters and levels, has the init function prepare both
// outputs and judge the field, and then calls the contour service only if the module is active and
// the field qualifies.
int KZstep_fringe_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_step_fringe_init(OMobj_id in, OMobj_id out, OMobj_id out2, int* bandable);

int KZfunc_step_fringe_init(OMobj_id in, OMobj_id out, OMobj_id out2, int* bandable) {
    KZgeom_init_output(out);
    KZgeom_init_output(out2);
    int nn = 0, nspace = 0, ncomp = 0;
    *bandable = FLDget_nnodes(in, &nn) == 1 && nn >= 1 && FLDget_nspace(in, &nspace) == 1 && nspace == 3 &&
                FLDget_node_data_ncomp(in, &ncomp) == 1 && ncomp == 1;
    return 1;
}

int KZstep_fringe_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, "step_fringe");
    int active = 0, outflag = 0;
    // A missing parameter ends the update before the outputs are initialised.
    if (!p.get("active", active) || !p.get("outflag", outflag)) return 0;
    float* levels = nullptr;
    xp_long n = 0;
    int type = OM_TYPE_FLOAT;
    OMobj_id list = p.sub("level");
    if (OMis_null_obj(list) || OMget_array_sz_n(list, &type, reinterpret_cast<void**>(&levels), &n, OM_GET_ARRAY_RD) != 1) {
        levels = nullptr;
        n = 0;
    }
    // Frees the level array on every later return; after a failed read the pointer is null and
    // nothing is freed.
    struct Held {
        float* p;
        ~Held() {
            if (p) ARRfree(p);
        }
    } held{levels};
    int bandable = 0;
    OMobj_id in = p.sub("in");
    KZfunc_step_fringe_init(in, p.sub("out"), p.sub("out2"), &bandable);
    // Not an error: both outputs have already been initialised.
    if (!active || !bandable) return 1;
    // An empty level list is one band at the data midpoint (the service's rule).
    if (KZutilmap_contour(in, 0, static_cast<int>(n), n > 0 ? levels : nullptr, outflag, p.sub("out"), p.sub("out2")) !=
        1)
        return p.fail("KZutilmap_contour");
    return 1;
}
