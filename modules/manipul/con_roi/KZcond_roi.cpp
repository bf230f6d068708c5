// The module "cond_roi": picks nodes of the shell surface for a load or constraint case (single node, an area
// grown from a picked point, a rectangle in the view, or the case's node set grown or shrunk by one ring) and
// writes them into its selection field with the operation code the receiving module applies.
#include <vector>

#include "calc/KZcalc_sort.h"
#include "filter/KZfilter.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "fld.h"
#include "manipul/con_roi/KZcond_roi.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kName = "cond_roi";

void report(const char* text) { KZmodule_error(kName, text); }

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }

bool get_int(OMobj_id p, const char* name, int& v) { return KZmodule_get_int(kName, p, name, v); }

// The surface as read by KZfunc_cond_roi_getin, released on destruction.
struct Surface {
    int nnodes = 0, ncells = 0;
    float* coords = nullptr;
    int* conn = nullptr;
    unsigned char* marks = nullptr;
    int result = 0;
    explicit Surface(OMobj_id in) { result = KZfunc_cond_roi_getin(in, &nnodes, &ncells, &coords, &conn, &marks); }
    ~Surface() {
        if (coords) ARRfree(coords);
        if (conn) ARRfree(conn);
        if (marks) ARRfree(marks);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// Reads the surface for a step: 1 read, 0 no nodes, -1 after the step's report.
int read_surface(Surface& s) {
    if (s.result == -1) report("KZfunc_cond_roi_getin");
    return s.result;
}

}  // namespace

int KZfunc_cond_roi_init(OMobj_id out) { return KZcond_reset_selection(kName, out); }

int KZfunc_cond_roi_getin(OMobj_id in, int* nnodes, int* ncells, float** coords, int** conn, unsigned char** marks) {
    *nnodes = *ncells = 0;
    *coords = nullptr;
    *conn = nullptr;
    *marks = nullptr;
    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    float* xyz = nullptr;
    int* cn = nullptr;
    char* mk = nullptr;
    int nc = 0, size = 0, ncomp = 0, dtype = 0, veclen = 0;
    const char* failed = KZcond_read_triangles(in, nn, true, &xyz, &cn, &nc);
    if (failed)
        ;
    else if (FLDget_node_data_ncomp(in, &ncomp) != 1)
        failed = "FLDget_node_data_ncomp";
    else if (ncomp != 1)
        failed = "node_data_ncomp is not 1.";
    else if (FLDget_node_data_type(in, 0, &dtype) != 1)
        failed = "FLDget_node_data_type";
    else if (dtype != DTYPE_BYTE)
        failed = "data type is not BYTE.";
    else if (FLDget_node_data_veclen(in, 0, &veclen) != 1)
        failed = "FLDget_node_data_veclen";
    else if (veclen != 1)
        failed = "veclen is not 1.";
    else {
        dtype = DTYPE_BYTE;
        if (FLDget_node_data(in, 0, &dtype, &mk, &size, OM_GET_ARRAY_RD) != 1 || !mk || size < nn)
            failed = "FLDget_node_data";
    }
    if (failed) {
        report(failed);
        if (xyz) ARRfree(xyz);
        if (cn) ARRfree(cn);
        if (mk) ARRfree(mk);
        return -1;
    }
    *nnodes = nn;
    *ncells = nc;
    *coords = xyz;
    *conn = cn;
    *marks = reinterpret_cast<unsigned char*>(mk);
    return 1;
}

int KZfunc_cond_roi_onepick(OMobj_id in, int marked_only, int code, const float* point, OMobj_id out) {
    Surface s(in);
    const int r = read_surface(s);
    if (r != 1) return r == 0 ? 1 : -1;
    const int node = KZcond_nearest_node(3, s.nnodes, s.ncells, s.coords, s.conn, point);
    if (node < 0) return 1;
    if (marked_only && s.marks[node] != 1) return 1;
    if (KZcond_write_selection(kName, out, code, 1, &node) != 1) return -1;
    float xyz[3] = {s.coords[3 * node], s.coords[3 * node + 1], s.coords[3 * node + 2]};
    if (FLDset_nspace(out, 3) != 1) {
        report("FLDset_nspace");
        return -1;
    }
    if (FLDset_coord_units(out, "") != 1) {
        report("FLDset_coord_units");
        return -1;
    }
    if (FLDset_coord(out, xyz, 3, OM_SET_ARRAY_COPY) != 1) {
        report("FLDset_coord");
        return -1;
    }
    return 1;
}

int KZfunc_cond_roi_area(int pick_type, int nnodes, int ncells, const float* coords, const int* conn, int seed,
                         const float* point, int pick_area, double pick_leng, int* count, int** list) {
    *count = 0;
    *list = nullptr;
    if (seed < 0 || seed >= nnodes) return 1;
    std::vector<int> level;
    try {
        level.assign(static_cast<size_t>(nnodes), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    level[static_cast<size_t>(seed)] = 1;
    KZcond_grow_levels(3, pick_type, nnodes, ncells, coords, conn, point, pick_area, static_cast<float>(pick_leng),
                       level);
    int n = 0;
    for (int v : level) n += v > 0;
    if (do_K_ALLOC(list, sizeof(int), n) != 1 && n > 0) return -1;
    for (int i = 0; i < nnodes; ++i)
        if (level[static_cast<size_t>(i)] > 0) (*list)[(*count)++] = i;
    return 1;
}

int KZfunc_cond_roi_pick(OMobj_id in, int code, const float* point, int pick_type, int pick_area, double pick_leng,
                         OMobj_id out) {
    Surface s(in);
    const int r = read_surface(s);
    if (r != 1) return r == 0 ? 1 : -1;
    const int seed = KZcond_nearest_node(3, s.nnodes, s.ncells, s.coords, s.conn, point);
    int count = 0;
    int* list = nullptr;
    if (KZfunc_cond_roi_area(pick_type, s.nnodes, s.ncells, s.coords, s.conn, seed, point, pick_area, pick_leng,
                             &count, &list) != 1) {
        report("KZfunc_cond_roi_area");
        return -1;
    }
    const int w = KZcond_write_selection(kName, out, code, count, list);
    Kfree(&list);
    return w;
}

int KZfunc_cond_roi_calc(const float* rect, const float* mat, const float* xlate, const float* center,
                         const float* dcenter, int nnodes, int ncells, const float* coords, const int* conn,
                         int* count, int* list) {
    *count = 0;
    const int nent = 3 * ncells;
    int* keys = nullptr;
    int* pos = nullptr;
    std::vector<unsigned char> inside;
    try {
        KZcond_rect_inside(rect, mat, xlate, center, dcenter, nnodes, coords, inside);
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    if (do_K_ALLOC(&keys, sizeof(int), nent) != 1 || do_K_ALLOC(&pos, sizeof(int), nent) != 1) {
        Kfree(&keys);
        Kfree(&pos);
        report("memory allocation failure!");
        return -1;
    }
    for (int e = 0; e < nent; ++e) {
        keys[e] = conn[e];
        pos[e] = e;
    }
    if (KZcalc_qsort(keys, pos, nent) != 1) {
        Kfree(&keys);
        Kfree(&pos);
        report("KZcalc_qsort");
        return -1;
    }
    for (int i = 0; i < nnodes; ++i)
        if (inside[static_cast<size_t>(i)] && KZcalc_bsearch(i, keys, nent) >= 0) list[(*count)++] = i;
    Kfree(&keys);
    Kfree(&pos);
    return 1;
}

int KZfunc_cond_roi_roi(OMobj_id in, int code, const float* rect, const float* mat, const float* xlate,
                        const float* center, const float* dcenter, OMobj_id out) {
    Surface s(in);
    const int r = read_surface(s);
    if (r != 1) return r == 0 ? 1 : -1;
    int* list = nullptr;
    if (do_K_ALLOC(&list, sizeof(int), s.nnodes) != 1) {
        report("memory allocation failure!");
        return 0;
    }
    int count = 0;
    if (KZfunc_cond_roi_calc(rect, mat, xlate, center, dcenter, s.nnodes, s.ncells, s.coords, s.conn, &count,
                             list) != 1) {
        Kfree(&list);
        return 0;
    }
    const int w = KZcond_write_selection(kName, out, code, count, list);
    Kfree(&list);
    return w;
}

int KZfunc_cond_roi_one(OMobj_id in, OMobj_id in_force, OMobj_id in_limit, int mode, int select, int kind,
                        OMobj_id out) {
    Surface s(in);
    const int r = read_surface(s);
    if (r != 1) return r == 0 ? 1 : -1;
    int n = 0;
    int* nodes = nullptr;
    if (mode == 0) {
        if (KZvacs_get_force_nnodes(in_force, select, &n) != 1) {
            report("KZvacs_get_force_nnodes");
            return -1;
        }
        if (n < 1) return 1;
        if (KZvacs_getp_force_nlists(in_force, select, &nodes) != 1) {
            report("KZvacs_getp_force_nlists");
            return -1;
        }
    } else {
        if (KZvacs_get_limit_nnodes(in_limit, select, &n) != 1) {
            report("KZvacs_get_limit_nnodes");
            return -1;
        }
        if (n < 1) return 1;
        if (KZvacs_getp_limit_nlists(in_limit, select, &nodes) != 1) {
            report("KZvacs_getp_limit_nlists");
            return -1;
        }
    }
    std::vector<unsigned char> mask;
    try {
        mask.assign(static_cast<size_t>(s.nnodes), kind == 1 ? 0 : 1);
    } catch (const std::bad_alloc&) {
        KZvacs_free_array(nodes);
        report("memory allocation failure!");
        return -1;
    }
    // Node numbers of another model (outside this surface) are left out of the mask.
    for (int j = 0; j < n; ++j)
        if (nodes[j] >= 0 && nodes[j] < s.nnodes) mask[static_cast<size_t>(nodes[j])] = kind == 1 ? 1 : 0;
    KZvacs_free_array(nodes);
    int count = 0;
    int* list = nullptr;
    if (KZfilter_expansion_shell_node(kind == 1 ? 0 : 1, s.nnodes, s.ncells, s.conn, mask.data(), &count, &list) !=
        1) {
        report("KZfilter_expansion_shell_node");
        return -1;
    }
    const int w = KZcond_write_selection(kName, out, kind == 1 ? KZCOND_ADD : KZCOND_REPLACE, count, list);
    Kfree(&list);
    return w;
}

int KZcond_roi_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    OMobj_id in = sub(obj, "in"), in_force = sub(obj, "in_force"), in_limit = sub(obj, "in_limit");
    OMobj_id out = sub(obj, "out"), active_obj = sub(obj, "active");
    (void)sub(obj, "in_surf");
    int active = 0;
    if (OMget_int_val(active_obj, &active) != 1) {
        KZmodule_error_get(kName, "active");
        return 0;
    }
    if (active == 0) return 1;
    int mode = 0, menu = 0, dir_mode = 0, menu0_mode = 0, menu0_smode = 0;
    if (!get_int(obj, "mode", mode) || !get_int(obj, "menu", menu) || !get_int(obj, "dir_mode", dir_mode) ||
        !get_int(obj, "menu0_mode", menu0_mode) || !get_int(obj, "menu0_smode", menu0_smode))
        return 0;

    enum Step { kNone, kReset, kOnePick, kMarkedPick, kAreaPick, kRect, kExpand, kShrink };
    Step step = kNone;
    int code = 0;     // label code of the step
    int inf_id = -1;  // status written into the load case, -1 none
    const bool reset = OMchanged(in, seq_num) || OMchanged(active_obj, seq_num);
    float point[3] = {0, 0, 0};
    auto picked = [&] {
        OMobj_id pick_in = sub(obj, "pick_in");
        return KZcond_read_floats(pick_in, 3, false, point) && OMchanged(pick_in, seq_num);
    };
    float rect[4], mat[16], xlate[3], center[3], ocenter[3], dcenter[3];
    int pick_mode = 0, pick_type = 0, pick_area = 0;
    double pick_leng = 0;

    if (((menu == 1 && dir_mode == 3) || menu == 2) && menu0_smode != 1) {
        const bool p = picked();
        if (reset)
            step = kReset;
        else if (p) {
            step = kOnePick;
            code = KZCOND_REPLACE;
            if (menu == 2) inf_id = 1;
        }
    } else if (menu == 0 && menu0_smode == 1) {
        const bool p = picked();
        if (reset)
            step = kReset;
        else if (p) {
            step = kMarkedPick;
            code = KZCOND_REPLACE;
            inf_id = 0;
        }
    } else if (menu == 0 && menu0_mode == 0) {
        const bool p = picked();
        if (!get_int(obj, "pick_mode", pick_mode) || !get_int(obj, "pick_type", pick_type) ||
            !get_int(obj, "pick_area", pick_area) || !KZmodule_get_real(kName, obj, "pick_leng", pick_leng))
            return 0;
        if (reset)
            step = kReset;
        else if (p && (pick_mode == 0 || pick_mode == 1)) {
            step = kAreaPick;
            code = pick_mode == 0 ? KZCOND_ADD : KZCOND_REMOVE;
            inf_id = code;
        }
    } else if (menu == 0 && menu0_mode == 1) {
        int app = 0, rep = 0, del = 0;
        OMobj_id app_obj = sub(obj, "roi_append"), rep_obj = sub(obj, "roi_replace"), del_obj = sub(obj, "roi_delete");
        if (OMget_int_val(app_obj, &app) != 1) return KZmodule_error_get(kName, "roi_append"), 0;
        if (OMget_int_val(rep_obj, &rep) != 1) return KZmodule_error_get(kName, "roi_replace"), 0;
        if (OMget_int_val(del_obj, &del) != 1) return KZmodule_error_get(kName, "roi_delete"), 0;
        // Without both corners there is nothing to do, not even a reset.
        if (!KZcond_read_floats(sub(obj, "roi_min"), 2, true, rect) ||
            !KZcond_read_floats(sub(obj, "roi_max"), 2, false, rect + 2))
            return 1;
        if (KZvacs_get_default_xform_detail(sub(obj, "roi_xform"), mat, xlate, center, ocenter, dcenter) != 1) {
            report("KZvacs_get_default_xform_detail");
            return -1;
        }
        if (reset)
            step = kReset;
        else if (KZmodule_triggered(app_obj, seq_num, app))
            code = KZCOND_ADD;
        else if (KZmodule_triggered(rep_obj, seq_num, rep))
            code = KZCOND_REPLACE;
        else if (KZmodule_triggered(del_obj, seq_num, del))
            code = KZCOND_REMOVE;
        if (code != 0) {
            step = kRect;
            inf_id = code;
        }
    } else if (menu == 0 && menu0_mode == 2) {
        int sel = 0, expans = 0, shrink = 0;
        OMobj_id ex_obj = sub(obj, "one_expans"), sh_obj = sub(obj, "one_shrink");
        if (!get_int(obj, "one_select", sel)) return 0;
        if (OMget_int_val(ex_obj, &expans) != 1) return KZmodule_error_get(kName, "one_expans"), 0;
        if (OMget_int_val(sh_obj, &shrink) != 1) return KZmodule_error_get(kName, "one_shrink"), 0;
        if (reset)
            step = kReset;
        else if (KZmodule_triggered(ex_obj, seq_num, expans)) {
            step = kExpand;
            inf_id = 1;
        } else if (KZmodule_triggered(sh_obj, seq_num, shrink)) {
            step = kShrink;
            inf_id = 3;
        }
    } else if (reset) {
        step = kReset;
    }

    int select = 0;
    if (!get_int(obj, "one_select", select)) return 0;
    if (inf_id >= 0 && KZvacs_set_force_inform(in_force, select, inf_id, 0) != 1) {
        report("KZvacs_set_force_inform");
        return -1;
    }

    switch (step) {
    case kNone:
        break;
    case kReset: {
        if (KZfunc_cond_roi_init(out) != 1) {
            report("KZfunc_cond_roi_init");
            return 0;
        }
        int nn = 0;
        if (FLDget_nnodes(in, &nn) != 1) {
            report("FLDget_nnodes(in)");
            return 0;
        }
        if (!KZmodule_set_int(kName, obj, "nnodes", nn)) return 0;
        break;
    }
    case kOnePick:
    case kMarkedPick:
        if (KZfunc_cond_roi_onepick(in, step == kMarkedPick, code, point, out) != 1) {
            report("KZfunc_cond_roi_onepick");
            return 0;
        }
        break;
    case kAreaPick:
        if (KZfunc_cond_roi_pick(in, code, point, pick_type, pick_area, pick_leng, out) != 1) {
            report("KZfunc_cond_roi_pick");
            return 0;
        }
        break;
    case kRect: {
        const int r = KZfunc_cond_roi_roi(in, code, rect, mat, xlate, center, dcenter, out);
        if (r == -1) {
            report("KZfunc_cond_roi_roi");
            return 0;
        }
        if (r == 1 && !KZmodule_set_int(kName, obj, "clear", 1)) return 0;
        break;
    }
    case kExpand:
    case kShrink:
        if (KZfunc_cond_roi_one(in, in_force, in_limit, mode, select, step == kExpand ? 1 : 2, out) != 1) {
            report("KZfunc_cond_roi_one");
            return 0;
        }
        if (!KZmodule_set_int(kName, obj, "clear", 1)) return 0;
        break;
    }
    return 1;
}
