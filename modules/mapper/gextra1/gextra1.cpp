// Module graph_extract1: a selected part of the model copied into the working entry 10 of the model summary,
// which a new model field empties whole.
#include <cstring>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

int KZgraph_extract1_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_graph_extract1(OMobj_id in, OMobj_id model, OMobj_id summary);

namespace {

constexpr const char* kName = "graph_extract1";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

void release(void* p) {
    if (p) ARRfree(p);
}

// Copies count values of each of the arrays (widths per entry) and releases them all.
void copy(int count, int n, int** from, int** to, const int* width) {
    for (int k = 0; k < n; ++k) std::memcpy(to[k], from[k], sizeof(int) * static_cast<size_t>(count) * width[k]);
}

}  // namespace

int KZfunc_graph_extract1(OMobj_id in, OMobj_id model, OMobj_id summary) {
    if (KZvacs_set_modelsum_clear(summary, 10) != 1) return fail("KZvacs_set_modelsum_clear");
    xp_long nn = 0;
    if (FLDget_nnodes_n(in, &nn) != 1 || nn < 1) return 1;
    int accept = 0, nnodes = 0, nshell = 0, nsolid = 0, plane = 0, ngroup = 0;
    if (KZvacs_get_model_param(model, &accept, &nnodes, &nshell, &nsolid, &plane, &ngroup) != 1)
        return fail("KZvacs_get_model_param");
    if (accept == 0) return 1;
    if (KZvacs_set_modelsum_param(summary, 10, accept, nnodes, nshell, nsolid, plane, ngroup) != 1)
        return fail("KZvacs_set_modelsum_param");
    struct Lists {
        int* a[3] = {nullptr, nullptr, nullptr};
        ~Lists() {
            for (int* p : a) release(p);
        }
    };
    if (nnodes > 0) {
        Lists from, to;
        static const int width[2] = {1, 1};
        if (KZvacs_getp_model_ndlist(model, &from.a[0], &from.a[1]) != 1 || !from.a[0] || !from.a[1])
            return fail("KZvacs_getp_model_ndlist");
        if (KZvacs_setp_modelsum_ndlist(summary, 10, &to.a[0], &to.a[1]) != 1 || !to.a[0] || !to.a[1])
            return fail("KZvacs_setp_modelsum_ndlist");
        copy(nnodes, 2, from.a, to.a, width);
    }
    if (nshell > 0) {
        Lists from, to;
        static const int width[3] = {1, 1, 3};
        if (KZvacs_getp_model_shlist(model, &from.a[0], &from.a[1], &from.a[2]) != 1 || !from.a[0] || !from.a[1] ||
            !from.a[2])
            return fail("KZvacs_getp_model_shlist");
        if (KZvacs_set_modelsum_shlist(summary, 10, &to.a[0], &to.a[1], &to.a[2]) != 1 || !to.a[0] || !to.a[1] ||
            !to.a[2])
            return fail("KZvacs_setp_modelsum_shlist");
        copy(nshell, 3, from.a, to.a, width);
    }
    if (nsolid > 0) {
        Lists from, to;
        static const int width[3] = {1, 1, 4};
        if (KZvacs_getp_model_solist(model, &from.a[0], &from.a[1], &from.a[2]) != 1 || !from.a[0] || !from.a[1] ||
            !from.a[2])
            return fail("KZvacs_getp_model_solist");
        if (KZvacs_set_modelsum_solist(summary, 10, &to.a[0], &to.a[1], &to.a[2]) != 1 || !to.a[0] || !to.a[1] ||
            !to.a[2])
            return fail("KZvacs_setp_modelsum_solist");
        copy(nsolid, 3, from.a, to.a, width);
    }
    return 1;
}

int KZgraph_extract1_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    OMobj_id model = OMfind_subobj(obj, OMstr_to_name("model_in"), OM_OBJ_RD);
    OMobj_id summary = OMfind_subobj(obj, OMstr_to_name("iout"), OM_OBJ_RW);
    KZmodule_own_writes own(obj);
    if (OMchanged(in, seq_num)) {
        if (KZvacs_set_modelsum_init(summary) == 1) return 1;
        KZmodule_error(kName, "KZvacs_set_modelsum_init");
        return 0;
    }
    if (OMchanged(model, seq_num) && KZfunc_graph_extract1(in, model, summary) != 1) {
        KZmodule_error(kName, "KZfunc_graph_extract1");
        return 0;
    }
    return 1;
}
