// edit_materialextend: the update with its dispatch, and the rebuild of the stock of outer faces per kind and
// triangles per shell key.
#include "manipul/edt_mate/edt_mate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fld.h"
#include "geom/KZgeom.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"

using kz::material::GeomCounts;
using kz::material::KitArray;
using kz::material::get_int;
using kz::material::set_int;
using kz::material::sub;

namespace {

// Keeps ready-made triangles for each material kind and each shell key in a stock, and runs the
// editor's commands against the store behind iout. A new input makes the update rebuild the stock;
// otherwise at most one pressed command is carried out and the stock stays as it is. Drawing and
// panel information come after that, so they work on the edited store. Set k of the solid stock
// belongs to kind k and set k of the shell stock to key k, so the numbering of the store must be
// kept when the stock is filled. on_boundary and surface_list decide which shell keys bound a
// given material code.
constexpr const char* kModule = kz::material::kExtendModule;

int fail(const char* text) {
    kz::material::report(kModule, text);
    return -1;
}

// The cells of the first set of a shape (cell dimension and nodes per cell): count and 64-bit connectivity.
struct ShapeSet {
    bool found = false;
    xp_long ncells = 0;
    KitArray<xp_long> conn;
};

// Takes the first triangle set and the first tetrahedron set and passes over all others. A shape
// that does not occur is no error here: its found flag stays false and the caller decides.
int find_shapes(OMobj_id in, ShapeSet& tris, ShapeSet& tets) {
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        int ndim = 0, nper = 0;
        if (FLDget_cell_set(in, s, &cs) != 1) return fail("FLDget_cell_set");
        if (FLDget_cell_ndim(cs, &ndim) != 1) return fail("FLDget_cell_ndim");
        if (FLDget_cell_set_nnodes(cs, &nper) != 1) return fail("FLDget_cell_set_nnodes");
        ShapeSet* target = (ndim == 2 && nper == 3 && !tris.found) ? &tris
                           : (ndim == 3 && nper == 4 && !tets.found) ? &tets
                                                                     : nullptr;
        if (!target) continue;
        xp_long size = 0;
        if (FLDget_ncells_n(cs, &target->ncells) != 1) return fail("FLDget_ncells_n");
        if (FLDget_node_connect_w(cs, target->conn.out(), &size, OM_GET_ARRAY_RD) != 1 || !target->conn)
            return fail("FLDget_node_connect_w");
        // The count is cut to what the connectivity really holds, so 10 numbers in a tetrahedron
        // set give 2 cells. A set cut this way then fails the comparison with the store's counts
        // in init.
        target->ncells = std::min(target->ncells, size / nper);
        target->found = true;
    }
    return 1;
}

// Cell set k of a stock field made a "Tri" set of n cells; its object in cs.
int tri_set(OMobj_id field, int k, xp_long n, OMobj_id& cs) {
    // Set k must already exist, so FLDset_ncell_sets has to be called on the field first. An n of
    // 0 makes a valid empty set.
    if (FLDget_cell_set(field, k, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDset_cell_set(cs, "Tri") != 1) return fail("FLDset_cell_set");
    if (FLDset_ncells(cs, n) != 1) return fail("FLDset_ncells");
    return 1;
}

// One kit array of a store call; -1 after reporting the call when it cannot be had.
template <class Get>
int store_array(Get get, OMobj_id iout, KitArray<int>& a, const char* name) {
    if (get(iout, a.out()) != 1 || !a) return fail(name);
    return 1;
}

}  // namespace

namespace kz::material {

// Tells whether a key row lies on the outside of its kind's material: the other side is open (-1)
// or has a different code. With the codes {0, 10, 10} the row (1, 2) is inside, while (1, 0) and
// (1, -1) are on the boundary. A kind whose own code is -1 has no boundary.
bool on_boundary(const int* kind2prop, int nkind, const int* row) {
    const int kind = row[0], other = row[1];
    // Both numbers index kind2prop below, so rows out of range are turned away first. For the
    // other side -1 is allowed and is never used as an index.
    if (kind < 0 || kind >= nkind || other < -1 || other >= nkind) return false;
    const int m = kind2prop[kind];
    return m != -1 && (other == -1 || kind2prop[other] != m);
}

// Returns key numbers in ascending order, not the rows themselves. With the codes {0, 10, 10}, the
// keys (0, 1), (1, 0), (1, 2), (2, -1) and code 10 the list is 1 and 3, because key 2 joins two
// kinds of the same code.
std::vector<int> surface_list(const int* kind2prop, int nkind, const int* keys, int nshkey, int code) {
    std::vector<int> list;
    if (code == -1) return list;
    for (int k = 0; k < nshkey; ++k) {
        const int* row = keys + 3 * static_cast<xp_long>(k);
        if (on_boundary(kind2prop, nkind, row) && kind2prop[row[0]] == code) list.push_back(k);
    }
    return list;
}

}  // namespace kz::material

int KZfunc_edit_materialextend_init(OMobj_id in, OMobj_id iout, OMobj_id stock) {
    const OMobj_id stk_solid = sub(stock, "stk_solid"), stk_shell = sub(stock, "stk_shell");
    set_int(stock, "somenu_end", 0);
    set_int(stock, "shmenu_end", 0);
    // Both stocks are emptied before anything is checked, so an early return leaves no triangles
    // of a former input behind.
    FLDset_ncell_sets(stk_solid, 0);
    FLDset_ncell_sets(stk_shell, 0);
    xp_long nnodes = 0;
    // An input without nodes is a finished job with an empty stock, not a failure.
    if (FLDget_nnodes_n(in, &nnodes) != 1 || nnodes < 1) return 1;
    ShapeSet tris, tets;
    if (find_shapes(in, tris, tets) != 1) return -1;
    if (!tris.found || !tets.found) return fail("unknown SHELL or SOLID");
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    // Cells and store entries are matched by position only. These three comparisons make sure that
    // entry i of sokind, shkind and shneighbor speaks of cell i of the input.
    if (c.nnodes != nnodes) return fail("un'match nnodes.");
    if (c.nsolid != tets.ncells) return fail("un'match nsolid.");
    if (c.nshell != tris.ncells) return fail("un'match nshell.");
    if (c.nkind < 1 || c.nneighb < 1 || c.nshkey < 1) return fail("nkind or nneighb or nshkey is not >= 1.");

    // solid stock: the tetrahedra bucketed by kind in one pass, then the outer faces of each kind
    {
        KitArray<int> sokind;
        if (store_array(KZvacs_getp_geom_before_sokind, iout, sokind, "KZvacs_getp_geom_before_sokind") != 1)
            return -1;
        const xp_long n = std::min<xp_long>(c.nsolid, kz::material::member_size(iout, "sokind"));
        std::vector<std::vector<xp_long>> buckets(static_cast<size_t>(c.nkind));
        for (xp_long i = 0; i < n; ++i) {
            const int k = sokind[i];
            // A solid whose kind lies outside the table goes into no bucket and so appears in no
            // set.
            if (k < 0 || k >= c.nkind) continue;
            std::vector<xp_long>& b = buckets[static_cast<size_t>(k)];
            b.insert(b.end(), tets.conn.get() + 4 * i, tets.conn.get() + 4 * i + 4);
        }
        if (FLDset_ncell_sets(stk_solid, c.nkind) != 1) return fail("FLDset_ncell_sets");
        for (int k = 0; k < c.nkind; ++k) {
            OMobj_id cs;
            // The set is prepared with 0 triangles first, so the continue below leaves a usable
            // empty set and kind k keeps its place.
            if (tri_set(stk_solid, k, 0, cs) != 1) return -1;
            std::vector<xp_long>& b = buckets[static_cast<size_t>(k)];
            int nfaces = 0;
            xp_long* faces = nullptr;
            if (b.empty() || KZutilmap_external_faces(static_cast<int>(nnodes), static_cast<int>(b.size() / 4),
                                                      b.data(), &nfaces, &faces) != 1)
                continue;  // a kind without tetrahedra keeps an empty set
            // Swapping with an empty vector gives the memory back at once, which clear() would not
            // do. The bucket is not needed again once its faces exist.
            std::vector<xp_long>().swap(b);
            if (FLDset_ncells(cs, nfaces) != 1) {
                // Until the connectivity has been set, the face array still belongs to this
                // function and must be freed here.
                ARRfree_f(faces, __FILE__, __LINE__);
                return fail("FLDset_ncells");
            }
            // OM_SET_ARRAY_FREE hands the array over to the kit, so it must not be freed here
            // after the call.
            if (FLDset_node_connect_w(cs, faces, 3 * xp_long{nfaces}, OM_SET_ARRAY_FREE) != 1)
                return fail("FLDset_node_connect_w");
        }
    }

    // shell stock: the triangles of each (kind, neighbour kind) pair, once for every key of that pair
    KitArray<int> shkind, shneighbor, keys;
    if (store_array(KZvacs_getp_geom_before_shkind, iout, shkind, "KZvacs_getp_geom_before_shkind") != 1 ||
        store_array(KZvacs_getp_geom_before_shneighbor, iout, shneighbor, "KZvacs_getp_geom_before_shneighbor") != 1 ||
        store_array(KZvacs_getp_geom_before_shkeylists, iout, keys, "KZvacs_getp_geom_before_shkeylists") != 1)
        return -1;
    // One index runs through both arrays, so the shortest of the four lengths is the limit.
    const xp_long nsh = std::min({static_cast<xp_long>(c.nshell), kz::material::member_size(iout, "shkind"),
                                  static_cast<xp_long>(c.nneighb), kz::material::member_size(iout, "shneighbor")});
    // A key row takes three values, so an array of 47 elements yields 15 usable keys.
    const int nkeys = static_cast<int>(std::min<xp_long>(c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    std::map<std::pair<int, int>, std::vector<xp_long>> pairs;
    // Indexing the map creates an empty list for each pair. Keys with the same pair share one
    // list.
    for (int k = 0; k < nkeys; ++k) pairs[{keys[3 * k], keys[3 * k + 1]}];
    for (xp_long i = 0; i < nsh; ++i) {
        // A triangle of kind 1 with neighbour 0 joins the list of pair (1, 0). find is used so
        // that a pair without a key adds no entry, and its triangles are left out.
        auto it = pairs.find({shkind[i], shneighbor[i]});
        if (it != pairs.end()) it->second.insert(it->second.end(), tris.conn.get() + 3 * i, tris.conn.get() + 3 * i + 3);
    }
    if (FLDset_ncell_sets(stk_shell, c.nshkey) != 1) return fail("FLDset_ncell_sets");
    for (int k = 0; k < nkeys; ++k) {
        const std::vector<xp_long>& t = pairs[{keys[3 * k], keys[3 * k + 1]}];
        OMobj_id cs;
        if (tri_set(stk_shell, k, static_cast<xp_long>(t.size() / 3), cs) != 1) return -1;
        // The set already has its size of 0, and there is nothing to copy into it.
        if (t.empty()) continue;
        KitArray<xp_long> conn;
        xp_long size = 0;
        if (FLDget_node_connect_w(cs, conn.out(), &size, OM_GET_ARRAY_WR) != 1 || !conn ||
            size < static_cast<xp_long>(t.size()))
            return fail("FLDget_node_connect_w");
        std::memcpy(conn.get(), t.data(), sizeof(xp_long) * t.size());
    }
    return 1;
}

int KZedit_materialextend_update(OMobj_id obj, unsigned, int seq) {
    const OMobj_id in = sub(obj, "in"), iout = sub(obj, "iout");
    int factor_type = 0, next = 0, code = 0, so_select = 0, sh_select = 0, disp = 0;
    if (!get_int(obj, "factor_type", factor_type, kModule) || !get_int(obj, "next", next, kModule) ||
        !get_int(obj, "grpno_select", code, kModule) || !get_int(obj, "so_select", so_select, kModule) ||
        !get_int(obj, "sh_select", sh_select, kModule))
        return 0;
    // the commands, in the order they are tested; an action: (list, all, code or state)
    struct Command {
        const char* name;
        int list;  // 0 kind list, 1 surface list
        int all;
        int value;  // kind settings: -1 the chosen code, else the code; surface settings: the state
        bool cluster;
    };
    // When several buttons arrive in one run, the earlier row wins. The row {"so_setnone", 0, 0,
    // 100} gives code 100 to the selected kind, and its "_all" partner differs only in the all
    // flag.
    static const Command kCommands[9] = {
        {"so_set", 0, 0, -1, false},    {"so_set_all", 0, 1, -1, false}, {"so_setnone", 0, 0, 100, false},
        {"so_setnone_all", 0, 1, 100, false}, {"so_setnone_clust", 0, 0, 0, true}, {"sh_setused", 1, 0, 1, false},
        {"sh_setused_all", 1, 1, 1, false},   {"sh_setnone", 1, 0, 0, false},      {"sh_setnone_all", 1, 1, 0, false}};
    bool pressed[9] = {};
    for (int i = 0; i < 9; ++i) {
        const OMobj_id o = sub(obj, kCommands[i].name);
        int v = 0;
        if (OMis_null_obj(o) || OMget_int_val(o, &v) != OM_STAT_SUCCESS) return KZmodule_params(obj, kModule).fail_get(kCommands[i].name);
        // A press needs a nonzero value that changed since the last run. Setting a button back to
        // 0 triggers nothing, and a value left standing does not repeat its command.
        pressed[i] = v != 0 && OMchanged(o, seq);
    }
    if (!get_int(obj, "disp", disp, kModule)) return 0;
    const OMobj_id stock = sub(obj, "stock"), out_info = sub(obj, "out_info");
    const OMobj_id g1 = sub(obj, "out_geom1"), g2 = sub(obj, "out_geom2"), g3 = sub(obj, "out_geom3");
    auto step = [](int result, const char* name) {
        if (result == 1) return true;
        kz::material::report(kModule, name);
        return false;
    };

    const bool rebuild = OMchanged(in, seq) != 0;
    // New input outranks the buttons: any command pressed in the same run is dropped.
    if (rebuild) {
        if (!step(KZfunc_edit_materialextend_init(in, iout, stock), "KZfunc_edit_materialextend_init")) return 0;
    } else if (factor_type == 0 || factor_type == 1) {
        const Command* c = nullptr;
        // Stops at the first pressed command of the list now shown. Commands of the other list are
        // ignored even when pressed.
        for (int i = 0; i < 9 && !c; ++i)
            if (pressed[i] && kCommands[i].list == factor_type) c = &kCommands[i];
        if (c && c->list == 0) {
            bool single = false;
            if (c->cluster) {
                if (!step(KZfunc_edit_materialextend_solidclust(stock, iout), "KZfunc_edit_materialextend_solidclust"))
                    return 0;
                // The cluster command marks the solids as changed whenever it succeeds, while the
                // other kind commands do so only when solidset reports a change.
                if (!set_int(obj, "solid_changed", 1, kModule)) return 0;
                single = true;
            } else {
                int changed = 0;
                // -1 in the table stands for the code chosen in grpno_select, and any other value
                // is the code itself.
                const int value = c->value == -1 ? code : c->value;
                if (!step(KZfunc_edit_materialextend_solidset(c->all, so_select, value, iout, &changed),
                          "KZfunc_edit_materialextend_solidset"))
                    return 0;
                if (changed && !set_int(obj, "solid_changed", 1, kModule)) return 0;
                single = c->all == 0;
            }
            // Moving on happens after a command on a single kind or the cluster command, and only
            // while next is 1. When no following kind is found, the selection stays and the update
            // carries on.
            int following = -1;
            if (single && next == 1 && KZfunc_edit_materialextend_next(so_select, iout, &following) == 1 &&
                following >= 0) {
                kz::material::set_own_int(obj, "so_select", following);
                // The local copy moves along with the stored selection, so the drawing and the
                // panel information below already show the following kind.
                so_select = following;
            }
        } else if (c) {
            if (!step(KZfunc_edit_materialextend_shellset(code, c->all, sh_select, c->value, iout),
                      "KZfunc_edit_materialextend_shellset"))
                return 0;
        }
    }

    if (factor_type == 0) {
        if (!step(KZfunc_edit_materialextend_draw_solid(in, iout, stock, disp, so_select, g1, g2, g3),
                  "KZfunc_edit_materialextend_draw_solid"))
            return 0;
    } else if (factor_type == 1) {
        if (!step(KZfunc_edit_materialextend_draw_shell(in, iout, stock, disp, code, sh_select, g1, g2, g3),
                  "KZfunc_edit_materialextend_draw_shell"))
            return 0;
    } else if (factor_type == 2) {
        KZgeom_init_output(g1);
        KZgeom_init_output(g2);
        KZgeom_init_output(g3);
    }
    // In mode 2 no command can have run, so the information is refreshed there only after a
    // rebuild.
    if (factor_type == 0 || factor_type == 1 || rebuild) {
        if (!step(KZfunc_edit_materialextend_info(iout, factor_type, so_select, sh_select, code, out_info),
                  "KZfunc_edit_materialextend_info"))
            return 0;
    }
    return 1;
}
