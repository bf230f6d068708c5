/*
 * Fetches a result's group counts and cell arrays. An array reaches the caller only after its
 * length, and for node lists every index, has been checked, so it can be indexed directly; a
 * refused array is released here first.
 */
#include "mapper_cells.h"

#include "arr.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::mapper {

const char* model_counts(OMobj_id geom_in, int items[5][10], int* nnodes_out, int* nsolid_out) {
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3], ntouchs[3];
    if (KZvacs_get_geom_after_param(geom_in, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != 1)
        return "KZvacs_get_geom_after_param";
    if (KZvacs_get_geom_after_items(geom_in, items[0], items[1], items[2], items[3], items[4]) != 1)
        return "KZvacs_get_geom_after_items";
    if (nnodes_out) *nnodes_out = nnodes;
    if (nsolid_out) *nsolid_out = nsolid;
    return nullptr;
}

bool cell_values(OMobj_id cell_set, int comp, int type, int64_t need, void** out) {
    int t = type, size = 0;
    char* p = nullptr;
    *out = nullptr;
    // The type goes in by address and is compared again afterwards, so data of another kind is
    // refused, not reinterpreted.
    if (FLDget_cell_data(cell_set, comp, &t, &p, &size, OM_GET_ARRAY_RD) != 1 || t != type || size < need) {
        if (p) ARRfree(p);
        return false;
    }
    *out = p;
    return true;
}

bool node_lists(OMobj_id cell_set, int64_t ncells, int per, int64_t nnodes, int** out) {
    int size = 0;
    *out = nullptr;
    int* conn = nullptr;
    if (FLDget_node_connect(cell_set, &conn, &size, OM_GET_ARRAY_RD) != 1) {
        if (conn) ARRfree(conn);
        return false;
    }
    bool ok = size >= ncells * per;
    // Stops at the first bad index: with 8 nodes, 7 passes and 8 fails.
    for (int64_t k = 0; ok && k < ncells * per; ++k) ok = conn[k] >= 0 && conn[k] < nnodes;
    if (!ok) {
        ARRfree(conn);
        return false;
    }
    *out = conn;
    return true;
}

}  // namespace kz::mapper
