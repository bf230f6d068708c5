// edit_material: the four-kind editor of the solids' material kinds and of the shell use.
#include "manipul/edt_mat/edt_mat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "misc/KZmisc.h"
#include "err.h"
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

// Runs an editor over a model whose solids carry one of four material kinds.
// KZedit_material_update performs at most one edit on the store arrays behind iout, then
// recomputes the panel values in info from those arrays, and builds the drawing last. That order
// matters, because collect_kind looks up the number of solids of a kind in info before it fetches
// any geometry. The editing and counting steps go through read_layout first and touch nothing in
// the store unless it has the four-kind shape. A step answers 1 for done or nothing to do, and the
// update stops at the first other answer.
constexpr const char* kModule = "edit_material";

int fail(const char* text) {
    kz::material::report(kModule, text);
    return -1;
}

// The four-kind layout: kinds bone, other, rubber, not used with the codes 0, 10, 20, 100; and its 16 shell
// keys (kind, other side), the use flag of rows 0-7 following the bone and the other choice.
constexpr int kKind2prop[4] = {0, 10, 20, 100};
// Rows come in blocks of four per kind, and the row with other side -1 leads its block. Kind k
// therefore starts at row 4k, which is element 12k of the flat list of (kind, other side, state)
// triples. The indexing in read_layout, init, shellset and info relies on this order.
constexpr int kKeys[16][2] = {{0, -1}, {0, 1}, {0, 2}, {0, 3}, {1, -1}, {1, 0}, {1, 2}, {1, 3},
                              {2, -1}, {2, 0}, {2, 1}, {2, 3}, {3, -1}, {3, 0}, {3, 1}, {3, 2}};

// The group's counts, kind2prop and, when keys_too, shkeylists checked for the four-kind layout.
struct Layout {
    GeomCounts c;
    KitArray<int> kind2prop;
    // Stays empty when read_layout was called with keys_too false, so such callers must not index
    // it.
    KitArray<int> keys;
};

// 1 in the layout; -1 (after reporting a failed store call) when not; 0 for an empty model.
int read_layout(OMobj_id iout, bool keys_too, Layout& l) {
    // read_counts has already reported its own failure in the module's name, so no second report
    // is made here.
    if (kz::material::read_counts(iout, l.c, kModule) != 1) return -1;
    // An empty model is told apart before any array is fetched. The editing and counting steps
    // turn this 0 into a quiet 1.
    if (l.c.nnodes < 1 || l.c.nsolid < 1) return 0;
    if (KZvacs_getp_geom_before_kind2prop(iout, l.kind2prop.out()) != 1 || !l.kind2prop)
        return fail("KZvacs_getp_geom_before_kind2prop");
    // The length test stands before std::equal so that the comparison cannot read past a short
    // array. A mismatch gives -1 without a report here, and the update then reports the name of
    // the step that failed.
    if (l.c.nkind != 4 || kz::material::member_size(iout, "kind2prop") < 4 ||
        !std::equal(kKind2prop, kKind2prop + 4, l.kind2prop.get()))
        return -1;
    if (!keys_too) return 1;
    if (l.c.nshkey != 16) return -1;
    if (KZvacs_getp_geom_before_shkeylists(iout, l.keys.out()) != 1 || !l.keys)
        return fail("KZvacs_getp_geom_before_shkeylists");
    // 16 rows of three values make 48 elements, which covers every index used on the keys below
    // and in the callers.
    if (kz::material::member_size(iout, "shkeylists") < 48) return -1;
    // Looks at the head row of each block: elements 0, 12, 24 and 36 must hold the kinds 0, 1, 2
    // and 3, each followed by -1. This confirms that the block order assumed by the fixed indexes
    // holds in the store.
    for (int k = 0; k < 4; ++k)
        if (l.keys[12 * k] != k || l.keys[12 * k + 1] != -1) return -1;
    return 1;
}

// Solids per kind 0-3 from sokind (other values are not counted).
int count_kinds(OMobj_id iout, int nsolid, int counts[4]) {
    std::fill(counts, counts + 4, 0);
    KitArray<int> sokind;
    if (KZvacs_getp_geom_before_sokind(iout, sokind.out()) != 1 || !sokind)
        return fail("KZvacs_getp_geom_before_sokind");
    // The loop is bounded by the real array length as well as by the model's count, so a short
    // sokind is not read past its end.
    const xp_long n = std::min<xp_long>(nsolid, kz::material::member_size(iout, "sokind"));
    for (xp_long i = 0; i < n; ++i)
        if (sokind[i] >= 0 && sokind[i] <= 3) ++counts[sokind[i]];
    return 1;
}

// The shell display state: 0 no solid of the kind, 2 solids with shells used, 1 solids without.
int display_state(int solids, int use) { return solids == 0 ? 0 : (use != 0 ? 2 : 1); }

// What the drawings share: the nodes of "in", its tetrahedra, and the cells of one kind collected in order.
struct KindCells {
    xp_long nnodes = 0;
    // Held in the struct because the drawing functions still read the coordinates after
    // collect_kind has returned.
    KitArray<float> coord;
    std::vector<int32_t> cells;  // 4 node numbers per collected tetrahedron
};

// 1 with the kind's cells collected (none when there is nothing to draw); -1 after a report.
int collect_kind(OMobj_id in, OMobj_id iout, OMobj_id info, int kind, KindCells& k) {
    // The names stand in the order of the kinds 0 to 3, so the loop index below can be compared
    // with the kind.
    static const char* const kCounts[4] = {"so_bone", "so_other", "so_rubb", "so_nonuse"};
    // A kind outside the four is not an error but an empty result. draw_shell passes -1 on purpose
    // to get it.
    if (kind < 0 || kind > 3) return 1;
    int listed = 0;
    // All four counts are read although one is used, so a missing panel value fails the call
    // whichever kind is asked for.
    for (int i = 0; i < 4; ++i) {
        int v = 0;
        if (!get_int(info, kCounts[i], v, kModule)) return -1;
        if (i == kind) listed = v;
    }
    if (listed <= 0) return 1;
    if (FLDget_nnodes_n(in, &k.nnodes) != 1 || k.nnodes <= 0) return 1;
    xp_long csize = 0;
    if (FLDget_coord_n(in, k.coord.out(), &csize, OM_GET_ARRAY_RD) != 1 || !k.coord) return fail("FLDget_coord");
    // Three floats per node are needed, since the drawing functions read nnodes * 3 values from
    // this array.
    if (csize < k.nnodes * 3) return fail("FLDget_coord");
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    OMobj_id tets = OMnull_obj;
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        int ndim = 0, nper = 0;
        if (FLDget_cell_set(in, s, &cs) != 1) return fail("FLDget_cell_set");
        if (FLDget_cell_ndim(cs, &ndim) != 1) return fail("FLDget_cell_ndim");
        if (FLDget_cell_set_nnodes(cs, &nper) != 1) return fail("FLDget_cell_set_nnodes");
        // Tetrahedra are recognised by three dimensions and four nodes per cell. The first such
        // set is taken and later ones are ignored.
        if (ndim == 3 && nper == 4) {
            tets = cs;
            break;
        }
    }
    if (OMis_null_obj(tets)) return 1;
    xp_long ncells = 0, conn_size = 0;
    if (FLDget_ncells_n(tets, &ncells) != 1) return fail("FLDget_ncells");
    KitArray<int> conn;
    if (FLDget_node_connect_n(tets, conn.out(), &conn_size, OM_GET_ARRAY_RD) != 1 || !conn)
        return fail("FLDget_node_connect");
    Layout l;
    if (kz::material::read_counts(iout, l.c, kModule) != 1) return -1;
    // Tetrahedron i of the field and entry i of sokind are paired by position alone, so both sides
    // must agree in nodes and cells before the kinds mean anything here.
    if (l.c.nnodes != k.nnodes || l.c.nsolid != ncells) return fail("un'match in,iout");
    if (read_layout(iout, false, l) != 1) return -1;
    KitArray<int> sokind;
    if (KZvacs_getp_geom_before_sokind(iout, sokind.out()) != 1 || !sokind)
        return fail("KZvacs_getp_geom_before_sokind");
    // the buffer follows sokind itself, whatever the panel's counts say
    const xp_long n = std::min({ncells, conn_size / 4, kz::material::member_size(iout, "sokind")});
    // Solid i owns the connectivity entries 4i to 4i + 3, so solid 5 copies entries 20 to 23. The
    // order of the solids is kept.
    for (xp_long i = 0; i < n; ++i)
        if (sokind[i] == kind) k.cells.insert(k.cells.end(), conn.get() + 4 * i, conn.get() + 4 * i + 4);
    return 1;
}

}  // namespace

int KZfunc_edit_material_init(OMobj_id iout, OMobj_id info) {
    // These defaults are written before the store is looked at, so they are what the panel shows
    // when the model is empty or read_layout fails.
    set_int(info, "shuse_bone", 1);
    set_int(info, "shuse_other", 0);
    set_int(info, "shdsp_bone", 0);
    set_int(info, "shdsp_other", 0);
    Layout l;
    const int r = read_layout(iout, true, l);
    if (r != 1) return r == 0 ? 1 : -1;
    int counts[4];
    if (count_kinds(iout, l.c.nsolid, counts) != 1) return -1;
    // Element 2 is the state of row 0, (bone, -1), and element 14 is 3 * 4 + 2, the state of row
    // 4, (other, -1). The head row speaks for its whole block, as shellset gives all four rows of
    // the chosen kind the same state.
    const int use_bone = l.keys[2], use_other = l.keys[14];
    if (!set_int(info, "shuse_bone", use_bone, kModule) || !set_int(info, "shuse_other", use_other, kModule) ||
        !set_int(info, "shdsp_bone", display_state(counts[0], use_bone), kModule) ||
        !set_int(info, "shdsp_other", display_state(counts[1], use_other), kModule))
        return -1;
    return 1;
}

int KZfunc_edit_material_solidadd(OMobj_id roi_in, int kind, OMobj_id iout) {
    const char* question = kz::material::rubber_question();
    Layout l;
    const int r = read_layout(iout, false, l);
    if (r != 1) return r == 0 ? 1 : -1;
    xp_long nsel = 0;
    // No selected nodes means nothing to add, which counts as done.
    if (FLDget_nnodes_n(roi_in, &nsel) != 1 || nsel < 1) return 1;
    int ncomp = 0, veclen = 0;
    if (FLDget_node_data_ncomp(roi_in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (ncomp != 1) return 0;
    if (FLDget_node_data_veclen(roi_in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return 0;
    char label[64] = {0};
    if (FLDget_node_data_label(roi_in, 0, label, sizeof label) != 1) return fail("FLDget_node_data_label");
    // Passes only a label of a single character whose value is 1. Anything else means the field is
    // no list of solids, and nothing is edited.
    if (label[0] != 1 || label[1] != 0) return 0;
    int type = DTYPE_INT;
    xp_long size = 0;
    KitArray<char> data;
    // The array is fetched through a char pointer, so the type is checked after the call. The cast
    // to 32-bit integers below depends on it.
    if (FLDget_node_data_n(roi_in, 0, &type, data.out(), &size, OM_GET_ARRAY_RD) != 1 || !data || type != DTYPE_INT)
        return fail("FLDget_node_data");
    // a kind outside the four would break every later reader of sokind
    if (kind < 0 || kind > 3) return 1;
    const xp_long nsolid = std::min<xp_long>(l.c.nsolid, kz::material::member_size(iout, "sokind"));
    if (kind == 2) {
        int counts[4];
        if (count_kinds(iout, l.c.nsolid, counts) != 1) return -1;
        // Asked only while no solid is rubber yet. The write fetch of sokind comes later, so
        // declining leaves the store untouched and still counts as done.
        if (counts[2] == 0 && ERRsync_yesno_dialog(0, kz::material::kTitle, question) == 0) return 1;
    }
    KitArray<int> sokind;
    if (KZvacs_setp_geom_before_sokind(iout, sokind.out()) != 1 || !sokind)
        return fail("KZvacs_setp_geom_before_sokind");
    const int32_t* selected = reinterpret_cast<const int32_t*>(data.get());
    const xp_long n = std::min(nsel, size);
    // The selected values are solid numbers counted from 0. Those outside the model are skipped,
    // and a number listed twice just gets the same kind again.
    for (xp_long i = 0; i < n; ++i)
        if (selected[i] >= 0 && selected[i] < nsolid) sokind[selected[i]] = kind;
    return 1;
}

int KZfunc_edit_material_shellset(OMobj_id info, int choice, OMobj_id iout) {
    Layout l;
    const int r = read_layout(iout, true, l);
    if (r != 1) return r == 0 ? 1 : -1;
    int rows[16][3];
    for (int k = 0; k < 16; ++k) {
        rows[k][0] = kKeys[k][0];
        rows[k][1] = kKeys[k][1];
        // Only the state is taken from the store. Kind and other side come from kKeys, so the rows
        // written back are in the standard order whatever the twelve unchecked rows held.
        rows[k][2] = l.keys[3 * k + 2];
    }
    // rubber and not-used solids carry no shells: the shell-state rule turns their rows off
    kz::material::apply_shell_rule(kKind2prop, 4, &rows[0][0], 16);
    if (choice == 0 || choice == 1) {
        const char* use_name = choice == 0 ? "shuse_bone" : "shuse_other";
        const char* dsp_name = choice == 0 ? "shdsp_bone" : "shdsp_other";
        int use = 0;
        if (!get_int(info, use_name, use, kModule)) return -1;
        // Choice 0 sets rows 0 to 3 and choice 1 sets rows 4 to 7. Any other choice skips this
        // block, yet the rows are still written back.
        for (int k = 4 * choice; k < 4 * choice + 4; ++k) rows[k][2] = use;
        // A use of 0 gives display state 1 and a use of 1 gives 2, matching display_state for a
        // kind that has solids. The info step later in the same update recomputes the value from
        // the real counts.
        if (!set_int(info, dsp_name, use + 1, kModule)) return -1;
    }
    // The states are already copied into rows, so the read hold on the key list is given up before
    // the same list is fetched for writing.
    l.keys.release();
    KitArray<int> keys;
    if (KZvacs_setp_geom_before_shkeylists(iout, keys.out()) != 1 || !keys)
        return fail("KZvacs_setp_geom_before_shkeylists");
    std::memcpy(keys.get(), rows, sizeof rows);
    return 1;
}

int KZfunc_edit_material_info(OMobj_id iout, int choice, OMobj_id info, int* switch_result) {
    static const char* const kNames[7] = {"so_all",    "so_bone",    "so_other",   "so_rubb",
                                          "so_nonuse", "shdsp_bone", "shdsp_other"};
    *switch_result = 0;
    // Zeroed first, so an empty model or a failed read leaves zeros on the panel and not the
    // numbers of an earlier model.
    for (const char* name : kNames) set_int(info, name, 0);
    Layout l;
    const int r = read_layout(iout, true, l);
    if (r != 1) return r == 0 ? 1 : -1;
    int counts[4];
    if (count_kinds(iout, l.c.nsolid, counts) != 1) return -1;
    const int dsp_bone = display_state(counts[0], l.keys[2]);
    const int dsp_other = display_state(counts[1], l.keys[14]);
    // A switch is proposed only when the chosen kind has no solids and the other one has some.
    // With choice 0 and counts of 0 bone and 12 other the result is 1, and when both are empty the
    // choice stays.
    if (choice == 0 && counts[0] == 0 && counts[1] > 0) *switch_result = 1;
    if (choice == 1 && counts[0] > 0 && counts[1] == 0) *switch_result = 2;
    // The order must match kNames. The total is the model's own count, so it exceeds the sum of
    // the four kinds when sokind holds values outside 0 to 3.
    const int values[7] = {l.c.nsolid, counts[0], counts[1], counts[2], counts[3], dsp_bone, dsp_other};
    for (int i = 0; i < 7; ++i)
        if (!set_int(info, kNames[i], values[i], kModule)) return -1;
    return 1;
}

int KZfunc_edit_material_draw_solid(OMobj_id in, OMobj_id iout, OMobj_id info, int kind, OMobj_id out_geom) {
    // Runs before the early returns, so a kind without cells ends with the freshly initialised
    // output.
    if (KZgeom_init_output(out_geom) != 1) return fail("KZgeom_init_output");
    KindCells k;
    if (collect_kind(in, iout, info, kind, k) != 1) return -1;
    if (k.cells.empty()) return 1;
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return fail("memory allocation failure!");
    // All nodes are added, not just those the kind uses, so the node numbers in the cells stay
    // valid without renumbering.
    int r = KZgeom_add_points(b, k.coord.get(), nullptr, static_cast<int>(k.nnodes));
    if (r == 1) r = KZgeom_add_tetlists(b, k.cells.data(), static_cast<int>(k.cells.size() / 4));
    if (r != 1) {
        KZgeom_free(b);
        return fail("memory allocation failure!");
    }
    r = KZgeom_set_output(out_geom, b);
    // The builder is freed whether or not the output was set, just as on the failure path above.
    KZgeom_free(b);
    return r == 1 ? 1 : fail("KZgeom_set_output");
}

int KZfunc_edit_material_draw_shell(OMobj_id in, OMobj_id iout, OMobj_id info, int choice, OMobj_id out_geom) {
    if (KZgeom_init_output(out_geom) != 1) return fail("KZgeom_init_output");
    KindCells k;
    // Only bone and other have a shell view. Any other choice becomes -1, for which collect_kind
    // returns no cells.
    if (collect_kind(in, iout, info, choice == 0 || choice == 1 ? choice : -1, k) != 1) return -1;
    if (k.cells.empty()) return 1;
    const std::vector<xp_long> wide(k.cells.begin(), k.cells.end());
    int nfaces = 0;
    KitArray<xp_long> faces;
    if (KZutilmap_external_faces(static_cast<int>(k.nnodes), static_cast<int>(wide.size() / 4), wide.data(), &nfaces,
                                 faces.out()) != 1)
        return fail("KZutilmap_external_faces");
    if (FLDset_nnodes(out_geom, k.nnodes) != 1) return fail("FLDset_nnodes");
    if (FLDset_nspace(out_geom, 3) != 1) return fail("FLDset_nspace");
    // Dropping the existing cell sets first makes the "Tri" set added below set number 0, which is
    // the one fetched afterwards.
    if (FLDset_ncell_sets(out_geom, 0) != 1) return fail("FLDset_ncell_sets");
    {
        // The inner scope releases the writable coordinate array before the cell sets are built.
        KitArray<float> coord;
        xp_long size = 0;
        if (FLDget_coord_n(out_geom, coord.out(), &size, OM_GET_ARRAY_WR) != 1 || !coord || size < k.nnodes * 3)
            return fail("FLDget_coord");
        std::memcpy(coord.get(), k.coord.get(), sizeof(float) * 3 * static_cast<size_t>(k.nnodes));
    }
    if (FLDadd_cell_set(out_geom, "Tri") != 1) return fail("FLDadd_cell_set");
    OMobj_id cs;
    if (FLDget_cell_set(out_geom, 0, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDset_ncells(cs, nfaces) != 1) return fail("FLDset_ncells");
    if (FLDset_poly_flag(cs, 0) != 1) return fail("FLDset_poly_flag");
    KitArray<xp_long> conn;
    xp_long size = 0;
    if (FLDget_node_connect_w(cs, conn.out(), &size, OM_GET_ARRAY_WR) != 1 || !conn || size < 3 * xp_long{nfaces})
        return fail("FLDget_node_connect");
    std::memcpy(conn.get(), faces.get(), sizeof(xp_long) * 3 * static_cast<size_t>(nfaces));
    return 1;
}

int KZedit_material_update(OMobj_id obj, unsigned, int seq) {
    const OMobj_id in = sub(obj, "in"), roi_in = sub(obj, "roi_in"), iout = sub(obj, "iout");
    const OMobj_id sh_set = sub(obj, "sh_set"), out_geom = sub(obj, "out_geom"), info = sub(obj, "info");
    int factor_type = 0, so_select = 0, sh_select = 0, sh_set_value = 0;
    if (!get_int(obj, "factor_type", factor_type, kModule) || !get_int(obj, "so_select", so_select, kModule) ||
        !get_int(obj, "sh_select", sh_select, kModule))
        return 0;
    if (OMget_int_val(sh_set, &sh_set_value) != OM_STAT_SUCCESS) return KZmodule_error_get(kModule, "sh_set"), 0;
    // Anything but 1 counts as failure, including the 0 that solidadd returns for a field that is
    // no list of solids.
    auto step = [](int result, const char* name) {
        if (result == 1) return true;
        kz::material::report(kModule, name);
        return false;
    };
    // One branch at most runs. A new input outranks a selection or a shell setting that arrived in
    // the same run, since those may belong to the former model.
    if (OMchanged(in, seq)) {
        if (!step(KZfunc_edit_material_init(iout, info), "KZfunc_edit_material_init")) return 0;
    } else if (OMchanged(roi_in, seq) && factor_type == 0) {
        if (!step(KZfunc_edit_material_solidadd(roi_in, so_select, iout), "KZfunc_edit_material_solidadd")) return 0;
    } else if (OMchanged(sh_set, seq) && sh_set_value != 0 && factor_type == 1) {
        if (!step(KZfunc_edit_material_shellset(info, sh_select, iout), "KZfunc_edit_material_shellset")) return 0;
    }
    int switch_result = 0;
    // Runs on every update, after the edit so that the counts include it, and before the drawing,
    // which reads them.
    if (!step(KZfunc_edit_material_info(iout, sh_select, info, &switch_result), "KZfunc_edit_material_info"))
        return 0;
    if (switch_result == 1) kz::material::set_own_int(obj, "sh_select", 1);
    if (switch_result == 2) kz::material::set_own_int(obj, "sh_select", 0);
    if (factor_type == 0) {
        if (!step(KZfunc_edit_material_draw_solid(in, iout, info, so_select, out_geom),
                  "KZfunc_edit_material_draw_solid"))
            return 0;
    } else if (factor_type == 1) {
        if (!step(KZfunc_edit_material_draw_shell(in, iout, info, sh_select, out_geom),
                  "KZfunc_edit_material_draw_shell"))
            return 0;
    } else if (factor_type == 2) {
        KZgeom_init_output(out_geom);
    }
    return 1;
}
