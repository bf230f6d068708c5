// Field copying through the field library.
#include <cstring>
#include <new>
#include <vector>

#include "KZfields.h"
#include "arr.h"
#include "fld.h"

namespace {

bool ok(int rc) { return rc == 1; }

// A kit array fetched from a field, released on every path.
struct Fetched {
    void* p = nullptr;
    ~Fetched() {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
    }
};

// Cell-set kind: 0 solid (3-D, 4 nodes), 1 shell (2-D, 3 nodes), -1 other; -2 a failed read.
int set_kind(OMobj_id cs) {
    int ndim = 0, npc = 0;
    if (!ok(FLDget_cell_ndim(cs, &ndim)) || !ok(FLDget_cell_set_nnodes(cs, &npc))) return -2;
    if (ndim == 3 && npc == 4) return 0;
    if (ndim == 2 && npc == 3) return 1;
    return -1;
}

int copy_cells(OMobj_id src, OMobj_id dst, int npc) {
    if (!ok(FLDset_ncells(dst, 0))) return -1;
    char name[121] = {};
    int type = 0;
    if (!ok(FLDget_cell_type(src, &type)) || !ok(FLDget_cell_set_name(src, name, sizeof name)) ||
        !ok(FLDset_cell_set(dst, name)))
        return -1;
    char user[121] = {};
    if (ok(FLDget_cell_set_user_name(src, user, sizeof user))) FLDset_cell_set_user_name(dst, user);
    xp_long n = 0;
    if (!ok(FLDget_ncells_n(src, &n)) || !ok(FLDset_ncells(dst, n))) return -1;
    if (n < 1) return 1;
    Fetched conn;
    xp_long len = 0;
    xp_long* c = nullptr;
    if (!ok(FLDget_node_connect_w(src, &c, &len, OM_GET_ARRAY_RD)) || !c) return -1;
    conn.p = c;
    if (len < n * npc) return -1;
    return ok(FLDset_node_connect_w(dst, c, n * npc, OM_SET_ARRAY_COPY)) ? 1 : -1;
}

enum Where { kNode, kCell };

// One data component of a field (node data) or cell set (cell data).
int copy_component(Where w, OMobj_id src, int sc, int dc, OMobj_id dst, xp_long count) {
    auto veclen_of = w == kNode ? FLDget_node_data_veclen : FLDget_cell_data_veclen;
    auto label_of = w == kNode ? FLDget_node_data_label : FLDget_cell_data_label;
    auto units_of = w == kNode ? FLDget_node_data_units : FLDget_cell_data_units;
    auto id_of = w == kNode ? FLDget_node_data_id : FLDget_cell_data_id;
    auto set_id = w == kNode ? FLDset_node_data_id : FLDset_cell_data_id;
    auto set_comp = w == kNode ? FLDset_node_data_comp : FLDset_cell_data_comp;
    auto type_of = w == kNode ? FLDget_node_data_type : FLDget_cell_data_type;
    auto set_type = w == kNode ? FLDset_node_data_type : FLDset_cell_data_type;
    auto data_of = w == kNode ? FLDget_node_data_n : FLDget_cell_data_n;
    auto set_data = w == kNode ? FLDset_node_data : FLDset_cell_data;

    int veclen = 0;
    if (!ok(veclen_of(src, sc, &veclen))) return -1;
    char label[31] = {}, units[31] = {};
    if (!ok(label_of(src, sc, label, sizeof label))) label[0] = '\0';
    if (!ok(units_of(src, sc, units, sizeof units))) units[0] = '\0';
    int id = 0;
    const bool has_id = ok(id_of(src, sc, &id));
    // The node data takes the id before its definition, the cell data after.
    if (w == kNode && has_id && !ok(set_id(dst, dc, id))) return -1;
    if (!ok(set_comp(dst, dc, veclen, label, units))) return -1;
    if (w == kCell && has_id && !ok(set_id(dst, dc, id))) return -1;
    int type = 0;
    if (!ok(type_of(src, sc, &type)) || !ok(set_type(dst, dc, type))) return -1;
    Fetched values;
    char* v = nullptr;
    xp_long size = 0;
    int t = type;
    if (!ok(data_of(src, sc, &t, &v, &size, OM_GET_ARRAY_RD)) || !v) return -1;
    values.p = v;
    const xp_long n = count * veclen;
    if (size < n || DTYPEtype_size(t) < 1) return -1;
    return ok(set_data(dst, dc, v, t, n, OM_SET_ARRAY_COPY)) ? 1 : -1;
}

}  // namespace

int KZfields_check_factor(OMobj_id field, int prefer_shell, int* kind, int* index) {
    if (!kind || !index) return -1;
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(field, &nn)) || nn < 1) return 0;
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(field, &nsets))) return -1;
    const int first = prefer_shell ? 1 : 0;  // the kind that ends the search
    int k = -1, idx = -1;
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        if (!ok(FLDget_cell_set(field, i, &cs))) return -1;
        const int s = set_kind(cs);
        if (s == -2) return -1;
        if (s == first) {
            k = s;
            idx = i;
            break;
        }
        if (s == 1 - first) {
            k = s;
            idx = i;
        }
    }
    *kind = k;
    if (k < 0) return 0;
    *index = idx;
    return 1;
}

int KZfields_check_active_factor(OMobj_id field, int* nnodes, int* solid_cells, int* solid_found,
                                 int* solid_index, int* shell_cells, int* shell_found, int* shell_index) {
    if (!nnodes || !solid_cells || !solid_found || !solid_index || !shell_cells || !shell_found || !shell_index)
        return -1;
    *nnodes = *solid_cells = *solid_found = *shell_cells = *shell_found = 0;
    *solid_index = *shell_index = -1;
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(field, &nn)) || nn < 1) return 1;
    *nnodes = static_cast<int>(nn);
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(field, &nsets))) return -1;
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        if (!ok(FLDget_cell_set(field, i, &cs))) return -1;
        const int s = set_kind(cs);
        if (s == -2) return -1;
        if (s < 0) continue;
        xp_long n = 0;
        if (!ok(FLDget_ncells_n(cs, &n))) return -1;
        *(s == 0 ? solid_cells : shell_cells) = static_cast<int>(n);
        *(s == 0 ? solid_found : shell_found) = 1;
        *(s == 0 ? solid_index : shell_index) = i;
    }
    return 1;
}

int KZfields_copy_coords(OMobj_id src, OMobj_id dst) {
    if (!ok(FLDset_nnodes(dst, 0)) || !ok(FLDset_nspace(dst, 3))) return -1;
    xp_long nn = 0;
    int nspace = 0;
    if (!ok(FLDget_nnodes_n(src, &nn)) || nn < 1) return -1;
    if (!ok(FLDget_nspace(src, &nspace)) || nspace != 3) return -1;
    Fetched coord;
    float* c = nullptr;
    xp_long size = 0;
    if (!ok(FLDget_coord_n(src, &c, &size, OM_GET_ARRAY_RD)) || !c) return -1;
    coord.p = c;
    if (size < nn * 3) return -1;
    // the destination holds the source's block, which either copies before it changes: nothing is copied now, and
    // no cleared block of the new size is made only to be replaced
    kz::kit::ResizeHold hold;
    if (!ok(FLDset_nnodes(dst, nn)) || !ok(FLDset_nspace(dst, 3))) return -1;
    if (size == nn * 3 && kz::kit::fld_share_coord(dst, src) == 1) return 1;
    return ok(FLDset_coord(dst, c, nn * 3, OM_SET_ARRAY_COPY)) ? 1 : -1;
}

int KZfields_copy_nodedata(OMobj_id src, int src_comp, int dst_comp, OMobj_id dst) {
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(src, &nn)) || nn < 1) return 0;
    return copy_component(kNode, src, src_comp, dst_comp, dst, nn);
}

int KZfields_copy_celldata(OMobj_id src_set, int src_comp, int dst_comp, OMobj_id dst_set) {
    xp_long n = 0;
    if (!ok(FLDget_ncells_n(src_set, &n)) || n < 1) return 0;
    return copy_component(kCell, src_set, src_comp, dst_comp, dst_set, n);
}

int KZfields_copy_shell(OMobj_id src_set, OMobj_id dst_set) { return copy_cells(src_set, dst_set, 3); }
int KZfields_copy_solid(OMobj_id src_set, OMobj_id dst_set) { return copy_cells(src_set, dst_set, 4); }

int KZfields_copy_shell_masked(OMobj_id src_set, const int* flags, int mask, OMobj_id dst_set) {
    if (!ok(FLDset_ncells(dst_set, 0))) return -1;
    char name[121] = {}, user[121] = {};
    int type = 0;
    if (!ok(FLDget_cell_type(src_set, &type)) || !ok(FLDget_cell_set_name(src_set, name, sizeof name))) return -1;
    if (!ok(FLDget_cell_set_user_name(src_set, user, sizeof user))) user[0] = '\0';
    xp_long n = 0;
    if (!ok(FLDget_ncells_n(src_set, &n))) return -1;
    if (n < 1) return 1;
    if (!flags) return -1;
    Fetched conn;
    xp_long len = 0;
    xp_long* c = nullptr;
    if (!ok(FLDget_node_connect_w(src_set, &c, &len, OM_GET_ARRAY_RD)) || !c) return -1;
    conn.p = c;
    if (len < n * 3) return -1;
    std::vector<xp_long> kept;
    try {
        for (xp_long i = 0; i < n; ++i)
            if (flags[i] & mask) kept.insert(kept.end(), c + 3 * i, c + 3 * i + 3);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const xp_long nk = static_cast<xp_long>(kept.size() / 3);
    if (!ok(FLDset_cell_set(dst_set, name)) || !ok(FLDset_cell_set_user_name(dst_set, user)) ||
        !ok(FLDset_ncells(dst_set, nk)))
        return -1;
    if (nk < 1) return 1;
    return ok(FLDset_node_connect_w(dst_set, kept.data(), nk * 3, OM_SET_ARRAY_COPY)) ? 1 : -1;
}

int KZfields_allcopy_cellgeom(OMobj_id src, OMobj_id dst) {
    if (!ok(FLDset_ncell_sets(dst, 0))) return -1;
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(src, &nsets))) return -1;
    for (int i = 0; i < nsets; ++i) {
        OMobj_id scs, dcs;
        int type = 0;
        char name[129] = {};
        if (!ok(FLDget_cell_set(src, i, &scs)) || !ok(FLDget_cell_type(scs, &type)) ||
            !ok(FLDget_cell_set_name(scs, name, sizeof name)) || !ok(FLDadd_cell_set(dst, name)) ||
            !ok(FLDget_cell_set(dst, i, &dcs)))
            return -1;
        char user[129] = {};
        if (ok(FLDget_cell_set_user_name(scs, user, sizeof user))) FLDset_cell_set_user_name(dcs, user);
        if (type == FLD_CELL_POLYLINE || type == FLD_CELL_POLYTRI || type == FLD_CELL_POLYHEDRON) {
            xp_long np = 0, len = 0;
            xp_long* pc = nullptr;
            if (!ok(FLDget_npolys_n(scs, &np)) || !ok(FLDset_npolys(dcs, np))) return -1;
            if (np < 1) continue;
            Fetched polys;
            if (!ok(FLDget_poly_connect_w(scs, &pc, &len, OM_GET_ARRAY_RD))) return -1;
            polys.p = pc;
            if (len > 0 && (!pc || !ok(FLDset_poly_connect(dcs, pc, len, OM_SET_ARRAY_COPY)))) return -1;
            if (type == FLD_CELL_POLYHEDRON) {
                int* counts = nullptr;
                xp_long clen = 0;
                Fetched pn;
                if (!ok(FLDget_poly_nnodes_n(scs, &counts, &clen, OM_GET_ARRAY_RD))) return -1;
                pn.p = counts;
                if (clen > 0 && (!counts || !ok(FLDset_poly_nnodes(dcs, counts, clen, OM_SET_ARRAY_COPY))))
                    return -1;
            }
        } else {
            xp_long n = 0, len = 0;
            xp_long* c = nullptr;
            if (!ok(FLDget_ncells_n(scs, &n)) || !ok(FLDset_ncells(dcs, n))) return -1;
            if (n < 1) continue;
            Fetched conn;
            if (!ok(FLDget_node_connect_w(scs, &c, &len, OM_GET_ARRAY_RD))) return -1;
            conn.p = c;
            if (len > 0 && (!c || !ok(FLDset_node_connect_w(dcs, c, len, OM_SET_ARRAY_COPY)))) return -1;
        }
    }
    return 1;
}

namespace {

// The connectivity of a cell set in the caller's index type (count entries), through the kit call that connect_call
// names; false when the call fails.
bool read_connect(OMobj_id cs, int** conn, xp_long* count) {
    int n = 0;
    const bool ok = FLDget_node_connect(cs, conn, &n, OM_GET_ARRAY_RD) == 1;
    *count = n;
    return ok;
}
bool read_connect(OMobj_id cs, xp_long** conn, xp_long* count) {
    return FLDget_node_connect_w(cs, conn, count, OM_GET_ARRAY_RD) == 1;
}
const char* connect_call(int**) { return "FLDget_node_connect"; }
const char* connect_call(xp_long**) { return "FLDget_node_connect_w"; }

template <class Index>
const char* read_triangles(OMobj_id in, int nn, bool need_cells, float** coords, Index** conn, int* ncells) {
    *coords = nullptr;
    *conn = nullptr;
    *ncells = 0;
    const char* failed = nullptr;
    int size = 0, nsets = 0, ndim = 0, per = 0, nc = 0;
    xp_long csize = 0;
    OMobj_id cs;
    if (FLDget_coord(in, coords, &size, OM_GET_ARRAY_RD) != 1 || !*coords || size < 3 * nn)
        failed = "FLDget_coord";
    else if (FLDget_ncell_sets(in, &nsets) != 1)
        failed = "FLDget_ncell_sets";
    else if (nsets != 1)
        failed = "input (ncell_sets != 1)";
    else if (FLDget_cell_set(in, 0, &cs) != 1)
        failed = "FLDget_cell_set";
    else if (FLDget_cell_ndim(cs, &ndim) != 1)
        failed = "FLDget_cell_ndim";
    else if (FLDget_cell_set_nnodes(cs, &per) != 1)
        failed = "FLDget_cell_set_nnodes";
    else if (ndim != 2 || per != 3)
        failed = "cell_type is not SHELL.";
    else if (FLDget_ncells(cs, &nc) != 1)
        failed = "FLDget_ncells";
    else if (need_cells && nc < 1)
        failed = "ncells is not > 0.";
    else if (nc > 0 && (!read_connect(cs, conn, &csize) || !*conn || csize < 3L * nc))
        failed = connect_call(conn);
    if (failed) {
        if (*coords) ARRfree(*coords);
        if (*conn) ARRfree(*conn);
        *coords = nullptr;
        *conn = nullptr;
        return failed;
    }
    *ncells = nc > 0 ? nc : 0;
    return nullptr;
}

}  // namespace

const char* KZfields_read_triangles(OMobj_id in, int nn, bool need_cells, float** coords, int** conn, int* ncells) {
    return read_triangles(in, nn, need_cells, coords, conn, ncells);
}

const char* KZfields_read_triangles(OMobj_id in, int nn, bool need_cells, float** coords, xp_long** conn,
                                    int* ncells) {
    return read_triangles(in, nn, need_cells, coords, conn, ncells);
}
