// The module class KZsplit_imp_meshes: every part of the seven import groups gets a mesh of its own, mesh
// k = group × 20 + part, holding that part's triangles of its group field. The triangles keep the group
// field's node numbers, so each split mesh also gets the group field's nodes, to be drawn on its own.
#include <algorithm>
#include <vector>

#include "arr.h"
#include "bindings/modules.h"
#include "fld.h"

namespace {

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }

OMobj_id element(OMobj_id array, int i, int mode) {
    OMobj_id e = OMnull_obj;
    if (OMget_array_val(array, i, &e, mode) != 1) return OMnull_obj;
    return e;
}

// What one group field holds: nodes, space dimension, coordinates and the triangles of cell set 0.
struct GroupField {
    int nnodes = 0, nspace = 0, ncells = 0;
    bool usable = false;
    std::vector<float> coord;
    std::vector<int> conn;
};

GroupField read_group(OMobj_id field) {
    GroupField f;
    int nsets = 0;
    if (OMis_null_obj(field) || FLDget_nnodes(field, &f.nnodes) != 1 || f.nnodes < 1 ||
        FLDget_ncell_sets(field, &nsets) != 1 || nsets < 1 || FLDget_nspace(field, &f.nspace) != 1)
        return f;
    OMobj_id cs = OMnull_obj;
    if (FLDget_cell_set(field, 0, &cs) != 1 || FLDget_ncells(cs, &f.ncells) != 1) return f;
    float* c = nullptr;
    int csize = 0;
    if (FLDget_coord(field, &c, &csize, OM_GET_ARRAY_RD) == 1 && c) f.coord.assign(c, c + csize);
    ARRfree(c);
    int* t = nullptr;
    xp_long tsize = 0;
    if (FLDget_node_connect_n(cs, &t, &tsize, OM_GET_ARRAY_RD) == 1 && t) f.conn.assign(t, t + tsize);
    ARRfree(t);
    f.ncells = std::min<int>(f.ncells, static_cast<int>(f.conn.size() / 3));
    f.usable = true;
    return f;
}

std::vector<int> read_shells(OMobj_id parts) {
    std::vector<int> shells(20, 0);
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(sub(parts, "shellarr"), &type, &p, &n, OM_GET_ARRAY_RD) == 1 && p)
        std::copy_n(static_cast<int*>(p), std::min<xp_long>(n, 20), shells.begin());
    ARRfree(p);
    return shells;
}

// Mesh m holds triangles [first, first + count) of the group field, over the field's nodes.
void put_mesh(OMobj_id m, const GroupField& f, int first, int count) {
    FLDset_nspace(m, f.nspace);
    FLDset_nnodes(m, f.nnodes);
    if (!f.coord.empty())
        FLDset_coord(m, const_cast<float*>(f.coord.data()), static_cast<xp_long>(f.coord.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(m, 0);
    FLDadd_cell_set(m, "Tri");
    OMobj_id cs = OMnull_obj;
    if (FLDget_cell_set(m, 0, &cs) != 1) return;
    FLDset_ncells(cs, count);
    std::vector<int> tris(f.conn.begin() + 3 * static_cast<size_t>(first),
                          f.conn.begin() + 3 * static_cast<size_t>(first + count));
    FLDset_node_connect(cs, tris.data(), static_cast<xp_long>(tris.size()), OM_SET_ARRAY_COPY);
}

}  // namespace

int KZsplit_imp_meshes::upd(unsigned /*event_mask*/, int /*seq_num*/) {
    const OMobj_id self = obj_id();
    const OMobj_id mb = sub(self, "multiBase");
    const OMobj_id fields = sub(mb, "fields"), parts = sub(mb, "impParts");
    const OMobj_id meshes = OMfind_subobj(self, OMstr_to_name("meshes"), OM_OBJ_RW);
    for (int g = 0; g < 7; ++g) {
        const GroupField f = read_group(element(fields, g + 7, OM_OBJ_RD));
        const std::vector<int> shells = read_shells(element(parts, g, OM_OBJ_RD));
        int first = 0;
        for (int j = 0; j < 20; ++j) {
            const OMobj_id m = element(meshes, 20 * g + j, OM_OBJ_RW);
            if (OMis_null_obj(m)) continue;
            // a part count beyond the field's triangles stops at its last triangle
            const int count = f.usable && shells[j] >= 1 ? std::min(shells[j], std::max(0, f.ncells - first)) : 0;
            if (count < 1)
                FLDset_ncell_sets(m, 0);
            else
                put_mesh(m, f, first, count);
            first += std::max(0, shells[j]);
        }
    }
    return 1;
}
