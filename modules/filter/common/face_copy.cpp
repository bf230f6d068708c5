// Shared steps of the display copies of the model mesh.
#include "face_copy.h"

#include <cstring>

#include "arr.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::facecopy {

namespace {

// Returns -1 so that a caller can report and leave in one statement.
int fail(const char* module, const char* text) {
    KZmodule_error(module, text);
    return -1;
}

}  // namespace

int clear(const char* module, OMobj_id out, bool data, bool nspace) {
    if (FLDset_nnodes(out, 0) != 1) return fail(module, "FLDset_nnodes");
    if (nspace && FLDset_nspace(out, 3) != 1) return fail(module, "FLDset_nspace");
    if (data && FLDset_node_data_ncomp(out, 0) != 1) return fail(module, "FLDset_node_data_ncomp");
    if (FLDset_ncell_sets(out, 0) != 1) return fail(module, "FLDset_ncell_sets");
    return 1;
}

int head(const char* module, OMobj_id in, OMobj_id geom, int set, OMobj_id out, bool clear_again, bool data,
         bool nspace, Counts& counts) {
    if (clear(module, out, data, nspace) != 1) return -1;
    int nn = 0, nsets = 0;
    // An unreadable node count is treated like an empty mesh: 0 without a report, with the output
    // already cleared.
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail(module, "FLDget_ncell_sets");
    // This also catches an input without cell sets, since with nsets 0 no index passes.
    if (set < 0 || set >= nsets) return fail(module, "unknown ncell_sets No.");
    if (KZfields_copy_coords(in, out) != 1) {
        if (clear_again) clear(module, out, data, nspace);
        return fail(module, "KZfields_copy_coords");
    }
    int gn = 0, nsolid = 0, nrubb = 0, nshell = 0, ngaps[3], ntouch[3], nprop = 0;
    if (KZvacs_get_geom_after_param(geom, &gn, &nsolid, &nrubb, &nshell, ngaps, ntouch, &nprop) != 1)
        return fail(module, "KZvacs_get_geom_after_param");
    // The marks and group counts come from geom but are applied to the cells of in, so the two
    // must describe the same mesh. From here on a failure leaves the copied nodes in the output.
    if (gn != nn) return fail(module, "un'match nnodes.");
    int bs[10], bsh[10], os[10], osh[10], rs[10];
    if (KZvacs_get_geom_after_items(geom, bs, bsh, os, osh, rs) != 1) return fail(module, "KZvacs_get_geom_after_items");
    for (int g = 0; g < 10; ++g) {
        // The index is the bit number in the mask: group 3 of the second solid kind lands in
        // solid[13], selected by 1 << 13.
        counts.solid[g] = bs[g], counts.solid[10 + g] = os[g], counts.solid[20 + g] = rs[g];
        counts.shell[g] = bsh[g], counts.shell[10 + g] = osh[g];
    }
    return 1;
}

int marks(const char* module, OMobj_id geom, bool solid, xp_long ncells, std::vector<int>& out) {
    int* p = nullptr;
    const char* call = solid ? "KZvacs_getp_geom_after_soprop" : "KZvacs_getp_geom_after_shprop";
    if ((solid ? KZvacs_getp_geom_after_soprop : KZvacs_getp_geom_after_shprop)(geom, &p) != 1 || !p)
        return fail(module, call);
    // The marks are copied into the caller's vector, so the array can be released when the
    // function returns. Its size is checked before the copy, which would otherwise read past a
    // shorter array; a longer one is accepted.
    std::unique_ptr<int, ArrFree> hold(p);
    if (kz::vacs::item_size(geom, solid ? "soprop" : "shprop") < ncells) return fail(module, call);
    out.assign(p, p + ncells);
    return 1;
}

int cells(const char* module, OMobj_id set, int per, Conn& c) {
    // Emptied first, so a Conn can be used again and an empty set leaves a null pointer with n 0,
    // which counts as success.
    c.n = 0;
    c.p.reset();
    if (FLDget_ncells_n(set, &c.n) != 1) return fail(module, "FLDget_ncells");
    if (c.n < 1) return 1;
    xp_long* p = nullptr;
    xp_long len = 0;
    if (FLDget_node_connect_w(set, &p, &len, OM_GET_ARRAY_RD) != 1 || !p) return fail(module, "FLDget_node_connect");
    c.p.reset(p);
    if (len < c.n * per) return fail(module, "FLDget_node_connect");
    return 1;
}

int add_outer_faces(const char* module, int nnodes, const xp_long* tets, xp_long ntets, OMobj_id out, bool status) {
    int nfaces = 0;
    xp_long* faces = nullptr;
    int r;
    {
        // The status range ends with this block, before a failure is reported or the output is
        // touched.
        std::unique_ptr<KZmodule_progress> range(status ? new KZmodule_progress : nullptr);
        r = KZutilmap_external_faces(nnodes, static_cast<int>(ntets), tets, &nfaces, &faces);
    }
    if (r != 1 || !faces) {
        if (faces) ARRfree(faces);
        return fail(module, "KZutilmap_external_faces");
    }
    int nsets = 0;
    OMobj_id cs;
    // The new set goes to the end, so its index is the count taken before it was added: with two
    // sets present it is number 2.
    if (FLDget_ncell_sets(out, &nsets) != 1 || FLDadd_cell_set(out, "Tri") != 1 ||
        FLDget_cell_set(out, nsets, &cs) != 1 || FLDset_ncells(cs, nfaces) != 1) {
        ARRfree(faces);
        return fail(module, "FLDadd_cell_set");
    }
    // the field owns the face array from here on
    if (FLDset_node_connect_w(cs, faces, 3 * static_cast<xp_long>(nfaces), OM_SET_ARRAY_FREE) != 1)
        return fail(module, "FLDset_node_connect");
    return 1;
}

int merged_copy(const char* module, OMobj_id in, OMobj_id geom, int mask, int set, bool solid, OMobj_id out) {
    const int per = solid ? 4 : 3;
    OMobj_id src;
    if (FLDget_cell_set(in, set, &src) != 1) return fail(module, "FLDget_cell_set");
    xp_long n = 0;
    if (FLDget_ncells_n(src, &n) != 1) return fail(module, "FLDget_ncells");
    std::vector<int> mark;
    // An empty cell set skips the marks and then fails below, because its total is 0.
    if (n > 0 && marks(module, geom, solid, n, mark) != 1) return -1;
    // the output is sized by the cells that carry a selected bit, whatever the group counts say
    xp_long total = 0;
    for (int m : mark)
        if (m & mask) ++total;
    if (total < 1) return fail(module, "set ncells is < 1.");
    char name[121] = {}, user[121] = {};
    if (FLDget_cell_set_name(src, name, sizeof name) != 1) return fail(module, "FLDget_cell_set_name");
    // The user name is optional: a set without one is copied all the same, whereas a missing type
    // name is an error.
    const bool has_user = FLDget_cell_set_user_name(src, user, sizeof user) == 1;
    Conn conn;
    if (cells(module, src, per, conn) != 1) return -1;
    OMobj_id cs;
    if (FLDset_ncell_sets(out, 1) != 1 || FLDget_cell_set(out, 0, &cs) != 1 || FLDset_cell_set(cs, name) != 1)
        return fail(module, "FLDset_ncell_sets");
    if (has_user && FLDset_cell_set_user_name(cs, user) != 1) return fail(module, "FLDset_cell_set_user_name");
    if (FLDset_ncells(cs, total) != 1) return fail(module, "FLDset_ncells");
    xp_long* dst = nullptr;
    xp_long len = 0;
    if (FLDget_node_connect_w(cs, &dst, &len, OM_GET_ARRAY_WR) != 1 || !dst) return fail(module, "FLDget_node_connect");
    std::unique_ptr<xp_long, ArrFree> hold(dst);
    // The destination is checked against the full size before either copy writes to it.
    if (len < total * per) return fail(module, "FLDget_node_connect");
    if (total == n) {
        std::memcpy(dst, conn.data(), sizeof(xp_long) * static_cast<size_t>(n * per));  // every cell: one block
        return 1;
    }
    xp_long k = 0;
    // k advances for selected cells alone and so packs them without gaps, in input order. With
    // marks 1, 2, 4 and mask 5, cells 0 and 2 are kept, and for tetrahedra the second goes from
    // index 8 to index 4.
    for (xp_long i = 0; i < n; ++i)
        if (mark[i] & mask) std::memcpy(dst + per * k++, conn.data() + per * i, sizeof(xp_long) * per);
    return 1;
}

}  // namespace kz::facecopy
