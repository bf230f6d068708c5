// The module "cond_roimesh": picks whole cells of one kind (tetrahedra or triangles) of a mesh list, grown from a
// picked point or inside a rectangle in the view, and writes their numbers into its selection field.
#include <vector>

#include "misc/KZmisc.h"
#include "arr.h"
#include "fld.h"
#include "manipul/con_roi/KZcond_roi.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// An update reads the module's members, then empties the selection field, handles a picked point
// or handles a rectangle button. Both selecting paths load the mesh through MeshList, build a list
// of cell numbers and write it with a code for add, replace or remove. The point path grows node
// levels from the nearest cell; the rectangle path tests projected nodes. In both, a cell is
// chosen only when all its nodes qualify.
constexpr const char* kName = "cond_roimesh";

void report(const char* text) { KZmodule_error(kName, text); }

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }

int nodes_per_cell(int factor_type) { return factor_type == 0 ? 4 : 3; }

// The mesh list as read by KZfunc_cond_roimesh_getin, released on destruction.
struct MeshList {
    int nnodes = 0, ncells = 0;
    float* coords = nullptr;
    int* conn = nullptr;
    int result = 0;
    // result is 1 with both arrays held, 0 when the field has no nodes and -1 after a failure, so
    // callers must test it before using the mesh.
    MeshList(OMobj_id in, int factor_type) {
        result = KZfunc_cond_roimesh_getin(in, factor_type, &nnodes, &ncells, &coords, &conn);
        if (result == -1) report("KZfunc_cond_roimesh_getin");
    }
    ~MeshList() {
        if (coords) ARRfree(coords);
        if (conn) ARRfree(conn);
    }
    // A copy would release the same two arrays a second time.
    MeshList(const MeshList&) = delete;
    MeshList& operator=(const MeshList&) = delete;
};

}  // namespace

int KZfunc_cond_roimesh_init(OMobj_id out) { return KZcond_reset_selection(kName, out); }

// Fetches into locals and hands the arrays over only at the end, so after 0 or -1 the caller sees
// zero counts and null pointers and has nothing to release.
int KZfunc_cond_roimesh_getin(OMobj_id in, int factor_type, int* nnodes, int* ncells, float** coords, int** conn) {
    *nnodes = *ncells = 0;
    *coords = nullptr;
    *conn = nullptr;
    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    const char* failed = nullptr;
    float* xyz = nullptr;
    int* cn = nullptr;
    int size = 0, nsets = 0, nc = 0;
    if (FLDget_coord(in, &xyz, &size, OM_GET_ARRAY_RD) != 1 || !xyz || size < 3 * nn)
        failed = "FLDget_coord";
    else if (FLDget_ncell_sets(in, &nsets) != 1)
        failed = "FLDget_ncell_sets";
    // Sets of another dimension or node count are skipped, so a mesh may mix kinds: factor_type 0
    // takes 3 dimensions with 4 nodes, 1 takes 2 dimensions with 3 nodes. A matching set without
    // cells is an error, not a skip.
    for (int i = 0; !failed && i < nsets; ++i) {
        OMobj_id cs;
        int ndim = 0, cnodes = 0, n = 0;
        if (FLDget_cell_set(in, i, &cs) != 1) {
            failed = "FLDget_cell_set";
        } else if (FLDget_cell_ndim(cs, &ndim) != 1) {
            failed = "FLDget_cell_ndim";
        } else if (FLDget_cell_set_nnodes(cs, &cnodes) != 1) {
            failed = "FLDget_cell_set_nnodes";
        } else if ((factor_type == 0 && ndim == 3 && cnodes == 4) || (factor_type == 1 && ndim == 2 && cnodes == 3)) {
            int* c = nullptr;
            if (FLDget_ncells(cs, &n) != 1)
                failed = "FLDget_ncells";
            else if (n < 1)
                failed = "ncells is not > 0.";
            else if (FLDget_node_connect(cs, &c, &size, OM_GET_ARRAY_RD) != 1 || !c || size < cnodes * n) {
                if (c) ARRfree(c);
                failed = "FLDget_node_connect";
            } else {
                if (cn) ARRfree(cn);  // the last matching set counts
                cn = c;
                nc = n;
            }
        }
    }
    // A factor_type other than 0 or 1 matches no set and ends here too.
    if (!failed && !cn) failed = "mesh-list not found.";
    if (failed) {
        report(failed);
        if (xyz) ARRfree(xyz);
        if (cn) ARRfree(cn);
        return -1;
    }
    *nnodes = nn;
    *ncells = nc;
    *coords = xyz;
    *conn = cn;
    return 1;
}

// Marks the seed's nodes, grows the levels and lists the cells whose nodes were all reached. With
// tetrahedra, pick_type 0 and pick_area 0 nothing grows, and the result is the seed cell plus any
// other cell built from the same four nodes. The caller frees the list with Kfree; it stays null
// when nothing is chosen.
int KZfunc_cond_roimesh_area(int k, int pick_type, int nnodes, int ncells, const float* coords, const int* conn,
                             int seed, const float* point, int pick_area, double pick_leng, int* count, int** list) {
    *count = 0;
    *list = nullptr;
    if (nnodes < 1 || ncells < 1 || seed < 0 || seed >= ncells) return 1;
    std::vector<int> level;
    std::vector<int> cells;
    try {
        level.assign(static_cast<size_t>(nnodes), 0);
        const int* s = conn + static_cast<long>(k) * seed;
        // The seed's node numbers are used as indexes unchecked. This holds because
        // KZcond_nearest_cell returns only cells whose nodes lie in range; another source of seeds
        // must keep that rule.
        for (int j = 0; j < k; ++j) level[static_cast<size_t>(s[j])] = 1;
        KZcond_grow_levels(k, pick_type, nnodes, ncells, coords, conn, point, pick_area,
                           static_cast<float>(pick_leng), level);
        // A cell that growth reached with some of its nodes but not all, as can happen at the
        // distance limit, is left out.
        for (int c = 0; c < ncells; ++c) {
            const int* cell = conn + static_cast<long>(k) * c;
            bool all = true;
            for (int j = 0; j < k && all; ++j)
                all = cell[j] >= 0 && cell[j] < nnodes && level[static_cast<size_t>(cell[j])] > 0;
            if (all) cells.push_back(c);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int n = static_cast<int>(cells.size());
    if (n > 0 && do_K_ALLOC(list, sizeof(int), n) != 1) return -1;
    for (int c : cells) (*list)[(*count)++] = c;
    return 1;
}

int KZfunc_cond_roimesh_pick(OMobj_id in, int factor_type, int code, const float* point, int pick_type,
                             int pick_area, double pick_leng, OMobj_id out) {
    MeshList m(in, factor_type);
    // An empty mesh counts as success and leaves the selection field as it is.
    if (m.result != 1) return m.result == 0 ? 1 : -1;
    const int k = nodes_per_cell(factor_type);
    // No usable cell gives -1, which the area function turns into an empty list, so the field is
    // then written with 0 nodes.
    const int seed = KZcond_nearest_cell(k, m.nnodes, m.ncells, m.coords, m.conn, point);
    int count = 0;
    int* list = nullptr;
    if (KZfunc_cond_roimesh_area(k, pick_type, m.nnodes, m.ncells, m.coords, m.conn, seed, point, pick_area,
                                 pick_leng, &count, &list) != 1) {
        report("KZfunc_cond_roimesh_area");
        return -1;
    }
    const int w = KZcond_write_selection(kName, out, code, count, list);
    Kfree(&list);
    return w;
}

// Sizes the list for the worst case of all cells chosen, then projects the nodes once and tests
// the cells against the marks. *count says how many entries are filled, and the caller frees the
// list.
int KZfunc_cond_roimesh_calc(int k, const float* rect, const float* mat, const float* xlate, const float* center,
                             const float* dcenter, int nnodes, int ncells, const float* coords, const int* conn,
                             int* count, int** list) {
    *count = 0;
    *list = nullptr;
    if (nnodes < 1 || ncells < 1) return 1;
    std::vector<unsigned char> inside;
    if (do_K_ALLOC(list, sizeof(int), ncells) != 1) {
        report("memory allocation failure!");
        return -1;
    }
    try {
        KZcond_rect_inside(rect, mat, xlate, center, dcenter, nnodes, coords, inside);
    } catch (const std::bad_alloc&) {
        // Released here because the caller returns on failure without freeing the list.
        Kfree(list);
        report("memory allocation failure!");
        return -1;
    }
    for (int c = 0; c < ncells; ++c) {
        const int* cell = conn + static_cast<long>(k) * c;
        bool all = true;
        for (int j = 0; j < k && all; ++j)
            all = cell[j] >= 0 && cell[j] < nnodes && inside[static_cast<size_t>(cell[j])];
        if (all) (*list)[(*count)++] = c;
    }
    return 1;
}

int KZfunc_cond_roimesh_roi(OMobj_id in, int factor_type, int code, const float* rect, const float* mat,
                            const float* xlate, const float* center, const float* dcenter, OMobj_id out) {
    MeshList m(in, factor_type);
    if (m.result != 1) return m.result == 0 ? 1 : -1;
    int count = 0;
    int* list = nullptr;
    if (KZfunc_cond_roimesh_calc(nodes_per_cell(factor_type), rect, mat, xlate, center, dcenter, m.nnodes, m.ncells,
                                 m.coords, m.conn, &count, &list) != 1) {
        report("KZfunc_cond_roimesh_calc");
        return -1;
    }
    const int w = KZcond_write_selection(kName, out, code, count, list);
    Kfree(&list);
    return w;
}

// The numbers are read before anything is decided, so a missing one ends an active update in
// either mode, even if only a reset is due.
int KZcond_roimesh_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    OMobj_id in = sub(obj, "in"), out = sub(obj, "out"), active_obj = sub(obj, "active");
    int active = 0;
    if (OMget_int_val(active_obj, &active) != 1) {
        KZmodule_error_get(kName, "active");
        return 0;
    }
    if (active == 0) return 1;
    int factor_type = 0, mode = 0, pick_mode = 0, pick_type = 0, pick_area = 0, app = 0, rep = 0, del = 0;
    double pick_leng = 0;
    auto get_int = [&](const char* name, int& v) { return KZmodule_get_int(kName, obj, name, v); };
    if (!get_int("factor_type", factor_type) || !get_int("mode", mode)) return 0;
    OMobj_id pick_in = sub(obj, "pick_in");
    float point[3] = {0, 0, 0};
    const bool has_point = KZcond_read_floats(pick_in, 3, false, point);
    if (!get_int("pick_mode", pick_mode) || !get_int("pick_type", pick_type) || !get_int("pick_area", pick_area) ||
        !KZmodule_get_real(kName, obj, "pick_leng", pick_leng) || !get_int("roi_append", app) ||
        !get_int("roi_replace", rep) || !get_int("roi_delete", del))
        return 0;
    float rect[4], mat[16], xlate[3], center[3], ocenter[3], dcenter[3];
    // The corners fill rect with x and y of roi_min, then x and y of roi_max, the order
    // KZcond_rect_inside expects.
    const bool corners = KZcond_read_floats(sub(obj, "roi_min"), 2, true, rect) &&
                         KZcond_read_floats(sub(obj, "roi_max"), 2, true, rect + 2);
    if (KZvacs_get_default_xform_detail(sub(obj, "roi_xform"), mat, xlate, center, ocenter, dcenter) != 1) {
        report("KZvacs_get_default_xform_detail");
        return -1;
    }

    // Cell numbers belong to the mesh they were picked on, so a changed mesh empties the
    // selection. The update ends there: a pick or button arriving in the same update is not
    // handled.
    if (OMchanged(in, seq_num) || OMchanged(active_obj, seq_num)) {
        if (KZfunc_cond_roimesh_init(out) != 1) {
            report("KZfunc_cond_roimesh_init");
            return 0;
        }
        return 1;
    }
    if (mode == 0) {
        // Without the test for a changed pick_in, a change to another member would repeat the old
        // pick.
        if (!has_point || !OMchanged(pick_in, seq_num) || (pick_mode != 0 && pick_mode != 1)) return 1;
        const int code = pick_mode == 0 ? KZCOND_ADD : KZCOND_REMOVE;
        if (KZfunc_cond_roimesh_pick(in, factor_type, code, point, pick_type, pick_area, pick_leng, out) != 1) {
            report("KZfunc_cond_roimesh_pick");
            return 0;
        }
        return 1;
    }
    if (mode != 1 || !corners) return 1;
    // 0 stands for no button, so the three codes must differ from 0. When several buttons fire at
    // once, append wins over replace and replace over delete.
    int code = 0;
    if (KZmodule_triggered(sub(obj, "roi_append"), seq_num, app))
        code = KZCOND_ADD;
    else if (KZmodule_triggered(sub(obj, "roi_replace"), seq_num, rep))
        code = KZCOND_REPLACE;
    else if (KZmodule_triggered(sub(obj, "roi_delete"), seq_num, del))
        code = KZCOND_REMOVE;
    if (code == 0) return 1;
    if (KZfunc_cond_roimesh_roi(in, factor_type, code, rect, mat, xlate, center, dcenter, out) != 1) {
        report("KZfunc_cond_roimesh_roi");
        return 0;
    }
    // Set only after the rectangle path has succeeded; the point path leaves clear alone.
    if (!KZmodule_set_int(kName, obj, "clear", 1)) return 0;
    return 1;
}
