// The pieces that node and element selection share: nearest item, level growth, rectangle test and the
// selection field.
#include <cstring>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_triset.h"
#include "arr.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "manipul/con_roi/KZcond_roi.h"
#include "misc/KZmodule.h"

namespace {

// Finds the node or cell closest to a point, spreads a selection over neighbouring cells, tests
// projected nodes against a rectangle, and writes the chosen numbers into a field. Cells come as a
// flat list of k node numbers each, and a number outside the mesh is passed over instead of being
// used as an index. A caller that grows a selection gives the seed's nodes level 1, has the levels
// grown and hands the resulting list to the writer.
float dist2(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

bool cell_ok(int k, int nnodes, const int* cell) {
    for (int j = 0; j < k; ++j)
        if (cell[j] < 0 || cell[j] >= nnodes) return false;
    return true;
}

}  // namespace

// Walks the connectivity rather than the coordinates, so a node that no cell uses cannot be
// returned. On equal distances the first one met stays; -1 means there was no usable node.
int KZcond_nearest_node(int k, int nnodes, int ncells, const float* coords, const int* conn, const float* p) {
    int best = -1;
    float bestd = 0;
    const long n = static_cast<long>(k) * ncells;
    for (long e = 0; e < n; ++e) {
        const int node = conn[e];
        if (node < 0 || node >= nnodes) continue;
        const float d = dist2(coords + 3L * node, p);
        if (best < 0 || d < bestd) {
            best = node;
            bestd = d;
        }
    }
    return best;
}

int KZcond_nearest_cell(int k, int nnodes, int ncells, const float* coords, const int* conn, const float* p) {
    int best = -1;
    float bestd = 0;
    for (int c = 0; c < ncells; ++c) {
        const int* cell = conn + static_cast<long>(k) * c;
        if (!cell_ok(k, nnodes, cell)) continue;
        float centre[3];
        KZcalc_geoms_centre(coords, k, cell, centre);
        const float d = dist2(centre, p);
        if (best < 0 || d < bestd) {
            best = c;
            bestd = d;
        }
    }
    return best;
}

// Levels count rings: nodes of level lv pass lv + 1 to the unmarked nodes of their cells, and 0
// means not reached. With pick_type 0 and pick_area 2, seeds at 1 give levels 2 and 3, then growth
// stops. Other pick types ignore pick_area and take nodes within leng of p, as long as they are
// linked through nodes already taken.
void KZcond_grow_levels(int k, int pick_type, int nnodes, int ncells, const float* coords, const int* conn,
                        const float* p, int pick_area, float leng, std::vector<int>& level) {
    auto near_enough = [&](int node) {
        float len = 0;
        KZcalc_measure_leng(p, coords + 3L * node, &len);
        return len <= leng;
    };
    for (int lv = 1;; ++lv) {
        if (pick_type == 0 && lv > pick_area) break;
        bool marked = false;
        for (int c = 0; c < ncells; ++c) {
            const int* cell = conn + static_cast<long>(k) * c;
            if (!cell_ok(k, nnodes, cell)) continue;
            bool spreads = false;
            // Only an exact match spreads, so nodes marked lv + 1 during this pass wait for the
            // next one and the order of the cells does not matter.
            for (int j = 0; j < k && !spreads; ++j) spreads = level[cell[j]] == lv;
            if (!spreads) continue;
            for (int j = 0; j < k; ++j) {
                const int node = cell[j];
                if (level[node] != 0) continue;
                if (pick_type != 0 && !near_enough(node)) continue;
                level[node] = lv + 1;
                marked = true;
            }
        }
        if (!marked) break;  // rings stop early too: nothing is left to reach
    }
}

void KZcond_rect_inside(const float* rect, const float* mat, const float* xlate, const float* center,
                        const float* dcenter, int nnodes, const float* coords, std::vector<unsigned char>& inside) {
    inside.assign(static_cast<size_t>(nnodes > 0 ? nnodes : 0), 0);
    for (int i = 0; i < nnodes; ++i) {
        const float* c = coords + 3L * i;
        const float dx = c[0] - center[0], dy = c[1] - center[1], dz = c[2] - center[2];
        // Row vector times matrix, turned about center. Depth is not computed, so nodes hidden
        // behind others count as well.
        const float X = dx * mat[0] + dy * mat[4] + dz * mat[8] + xlate[0] + dcenter[0];
        const float Y = dx * mat[1] + dy * mat[5] + dz * mat[9] + xlate[1] + dcenter[1];
        // Strict comparisons leave a node exactly on the border outside.
        inside[static_cast<size_t>(i)] = rect[0] < X && X < rect[2] && rect[1] < Y && Y < rect[3];
    }
}

int KZcond_write_selection(const char* module, OMobj_id out, int code, int count, const int* list) {
    if (FLDset_node_data_ncomp(out, 1) != 1) {
        KZmodule_error(module, "FLDset_node_data_ncomp");
        return -1;
    }
    if (FLDset_nnodes(out, count) != 1) {
        KZmodule_error(module, "FLDset_nnodes");
        return -1;
    }
    // An empty selection ends here with its node count already written, so list may be null in
    // that case.
    if (count <= 0) return 1;
    if (FLDset_node_data_veclen(out, 0, 1) != 1) {
        KZmodule_error(module, "FLDset_node_data_veclen");
        return -1;
    }
    const char label[2] = {static_cast<char>(code), '\0'};
    if (FLDset_node_data_label(out, 0, label) != 1) {
        KZmodule_error(module, "FLDset_node_data_label");
        return -1;
    }
    int type = DTYPE_INT;
    char* data = nullptr;
    int size = 0;
    if (FLDget_node_data(out, 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data || size < count) {
        if (data) ARRfree(data);
        KZmodule_error(module, "FLDget_node_data");
        return -1;
    }
    std::memcpy(data, list, sizeof(int) * static_cast<size_t>(count));
    ARRfree(data);
    return 1;
}

int KZcond_reset_selection(const char* module, OMobj_id out) {
    if (FLDset_node_data_ncomp(out, 1) != 1) {
        KZmodule_error(module, "FLDset_node_data_ncomp");
        return -1;
    }
    if (FLDset_node_data_label(out, 0, "") != 1) {
        KZmodule_error(module, "FLDset_node_data_label");
        return -1;
    }
    if (FLDset_nnodes(out, 0) != 1) {
        KZmodule_error(module, "FLDset_nnodes");
        return -1;
    }
    return 1;
}

// Leaves out untouched on failure. With exact false a longer array is accepted and its first n
// values are taken.
bool KZcond_read_floats(OMobj_id arr, int n, bool exact, float* out) {
    if (OMis_null_obj(arr)) return false;
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(arr, &type, &p, &count, OM_GET_ARRAY_RD) != 1) return false;
    const bool ok = p && (exact ? count == n : count >= n);
    if (ok) std::memcpy(out, p, sizeof(float) * static_cast<size_t>(n));
    if (p) ARRfree(p);
    return ok;
}

// Null means success; otherwise the text names the step that failed, and the caller can report it
// as it is.
const char* KZcond_read_triangles(OMobj_id in, int nn, bool need_cells, float** coords, int** conn, int* ncells) {
    return KZfields_read_triangles(in, nn, need_cells, coords, conn, ncells);
}
