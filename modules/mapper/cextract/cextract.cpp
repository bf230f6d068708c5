// Module cell_extract: picks cells of a triangle or tetrahedron set by slice distance, size or aspect ratio.
#include "cextract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_sort.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/mapper_cells.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kModule = "cell_extract";

// Lets a step report and return its -1 in one statement.
int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

// The chosen set of the current field, released with the object.
struct CellSet {
    // All fields start at zero or null, so the destructor works even when
    // KZfunc_cell_extract_getin failed before reading arrays. Copying is deleted because two
    // objects would free the same arrays.
    int nnodes = 0, ncells = 0, celltype = 0;
    float* coords = nullptr;
    int* conn = nullptr;
    CellSet() = default;
    CellSet(const CellSet&) = delete;
    CellSet& operator=(const CellSet&) = delete;
    ~CellSet() {
        if (coords) ARRfree(coords);
        if (conn) ARRfree(conn);
    }
    // Nodes per cell, and so the stride of conn. Code 1 is a triangle, and other values count as a
    // tetrahedron, which is why getin refuses the remaining cell types.
    int per() const { return celltype == 1 ? 3 : 4; }
    // The corners of cell c, 3 floats each.
    void corners(int c, float* out) const {
        // conn is read with a stride of per() and coords with a stride of 3. For triangles, corner
        // 1 of cell 2 is the node in conn[7].
        for (int k = 0; k < per(); ++k)
            for (int j = 0; j < 3; ++j) out[3 * k + j] = coords[3 * conn[per() * c + k] + j];
    }
};

// The start every step shares: 0 when the field has no nodes, -1 after a report, 1 with the set read.
int read_set(OMobj_id in, int set_index, CellSet& s) {
    int nn = 0;
    // An unreadable node count is treated like an empty field: the step returns 0 without an error
    // and leaves s unfilled.
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    // Set numbers start at 0, so with two sets the last valid set_index is 1.
    if (set_index >= nsets) return fail("ncell_sets is over.");
    if (KZfunc_cell_extract_getin(in, set_index, &s.nnodes, &s.ncells, &s.celltype, &s.coords, &s.conn) != 1)
        return fail("KZfunc_cell_extract_getin");
    return 1;
}

// Frees its builder on each return path. Creation can fail, so test b before use.
struct Builder {
    KgeomBuilder* b = KZgeom_create(0);
    ~Builder() {
        if (b) KZgeom_free(b);
    }
};

// Adds cell c of the set to the builder with its own corner points.
bool add_cell(KgeomBuilder* b, const CellSet& s, int c) {
    // Room for the four corners of a tetrahedron. A triangle fills the first nine floats.
    float pts[12];
    s.corners(c, pts);
    // The last two arguments follow the type together: 3 points of dimension 2 for a triangle, 4
    // points of dimension 3 for a tetrahedron.
    return KZgeom_add_cell(b, pts, nullptr, s.per(), s.celltype == 1 ? 2 : 3) == 1;
}

// Modes 2 and 3: one walk over a sorted list of the stock.
int pick_ranked(OMobj_id in, int set_index, bool descending, OMobj_id stock, const char* list_name,
                const char* value_name, const char* string_name, int max_cell, int select, int cell_no, OMobj_id out,
                OMobj_id out2) {
    KZgeom_init_output(out);
    // out2 carries the slice plane of mode 1, so it is emptied here and stays empty.
    KZgeom_init_output(out2);
    CellSet s;
    const int r = read_set(in, set_index, s);
    if (r != 1) return r;
    const KZmodule_params st(stock, kModule);
    int n = 0;
    // n is the cell count from the last rebuild by KZfunc_cell_extract_stock, which must have run
    // before. It is 0 when that rebuild found no set, and the step then fails.
    if (!st.get("ncells", n)) return -1;
    if (n < 1) return fail("ncells is not > 0.");
    int* list = nullptr;
    float* values = nullptr;
    // The list must hold at least n entries, because the positions computed below go up to n - 1.
    if (kz::vacs::Io(stock, false).p(list_name, &list).result() != 1 || kz::vacs::item_size(stock, list_name) < n) {
        // Released by hand, since the holder that does it on later returns is declared further
        // down.
        kz::vacs::release(list);
        return st.fail_get(list_name, -1);
    }
    // Takes over both stock arrays, so the many returns below need no release of their own. The
    // second slot stays null until the values have passed their check.
    struct Hold {
        void* p[2];
        ~Hold() {
            for (void* q : p) kz::vacs::release(q);
        }
    } hold{{list, nullptr}};
    if (kz::vacs::Io(stock, false).p(value_name, &values).result() != 1 || kz::vacs::item_size(stock, value_name) < n) {
        kz::vacs::release(values);
        return st.fail_get(value_name, -1);
    }
    hold.p[1] = values;
    Builder B;
    if (!B.b) return fail("memory allocation failure.");
    // position of the walk's r-th cell (from 1) in the list
    auto at = [&](int rank) { return descending ? n - rank : rank - 1; };
    // The list comes from the stock and not from the set just read, so each cell number is checked
    // before it indexes conn. A number out of range is passed over without an error.
    auto cell_ok = [&](int c) { return c >= 0 && c < s.ncells; };
    char text[80] = "";
    if (select != 0) {
        // Shows a single cell. A cell_no beyond the list falls back to the last rank, and one
        // below 1 gives an empty drawing and an empty text. max_cell has no say in this branch.
        const int rank = std::min(cell_no, n);
        if (rank >= 1) {
            const int pos = at(rank);
            if (cell_ok(list[pos]) && !add_cell(B.b, s, list[pos])) return fail("KZgeom_add_cell");
            std::snprintf(text, sizeof text, "%.3g", static_cast<double>(values[pos]));
        }
    } else {
        // Caps the walk at the stock's length. A max_cell of zero or less draws nothing and leaves
        // the text empty.
        const int k = std::min(max_cell, n);
        for (int rank = 1; rank <= k; ++rank) {
            const int pos = at(rank);
            if (cell_ok(list[pos]) && !add_cell(B.b, s, list[pos])) return fail("KZgeom_add_cell");
        }
        // The text gives the first and last value in walking order. For stored values 1, 2, 5, 9
        // and three cells, a descending walk gives "9 - 2" and an ascending one "1 - 5".
        if (k >= 1)
            std::snprintf(text, sizeof text, "%.3g - %.3g", static_cast<double>(values[at(1)]),
                          static_cast<double>(values[at(k)]));
    }
    if (!st.set(string_name, text)) return -1;
    if (KZgeom_set_output(out, B.b) != 1) return fail("KZgeom_set_output");
    return 1;
}

}  // namespace

int KZfunc_cell_extract_getin(OMobj_id in, int set_index, int* nnodes, int* ncells, int* celltype, float** coords,
                              int** conn) {
    *coords = nullptr;
    *conn = nullptr;
    // For failures after the coordinates were read. It frees them and resets the pointer, because
    // the caller's CellSet would otherwise free the same array again.
    auto give_up = [&](const char* text) {
        if (*coords) ARRfree(*coords);
        *coords = nullptr;
        return fail(text);
    };
    if (FLDget_nnodes(in, nnodes) != 1) return fail("FLDget_nnodes");
    if (*nnodes < 1) return fail("nnodes is not > 0.");
    int size = 0;
    // The array must hold three floats for each node, since the node numbers in conn later index
    // it with that stride.
    if (FLDget_coord(in, coords, &size, OM_GET_ARRAY_RD) != 1 || size < 3 * *nnodes) return give_up("FLDget_coord");
    OMobj_id cs;
    if (FLDget_cell_set(in, set_index, &cs) != 1) return give_up("FLDget_cell_set");
    int ndim = 0, per = 0;
    if (FLDget_cell_ndim(cs, &ndim) != 1) return give_up("FLDget_cell_ndim");
    if (FLDget_cell_set_nnodes(cs, &per) != 1) return give_up("FLDget_cell_set_nnodes");
    // Both the dimension and the node count must match. A quad set, with dimension 2 and 4 nodes,
    // is refused although it also has four nodes per cell.
    if (ndim == 2 && per == 3)
        *celltype = 1;
    else if (ndim == 3 && per == 4)
        *celltype = 2;
    else
        return give_up("cell type is not tri & tetra type");
    // A set with no cells is accepted, so the steps that follow must cope with a count of 0.
    if (FLDget_ncells(cs, ncells) != 1 || *ncells < 0) return give_up("FLDget_ncells");
    // The node count goes along as the limit for the entries in conn, on which the unchecked
    // indexing in CellSet::corners relies.
    if (!kz::mapper::node_lists(cs, *ncells, per, *nnodes, conn)) return give_up("FLDget_node_connect");
    return 1;
}

int KZfunc_cell_extract_sizeaspect(int celltype, int ncells, const float* coords, const int* conn, float* size,
                                   float* aspect) {
    // Refuses unknown codes before the node stride is derived from them.
    if (celltype != 1 && celltype != 2) return -1;
    const int per = celltype == 1 ? 3 : 4;
    for (int c = 0; c < ncells; ++c) {
        float pts[12];
        for (int k = 0; k < per; ++k)
            for (int j = 0; j < 3; ++j) pts[3 * k + j] = coords[3 * conn[per * c + k] + j];
        if (celltype == 1) {
            KZcalc_measure_tri_sizeaspect(pts, &size[c], &aspect[c]);
        } else if (KZcalc_measure_tetra_sizeaspect(pts, &size[c], &aspect[c]) != 1) {
            // Gives a tetrahedron that can't be measured fixed values, so both arrays are filled
            // for each cell and the later sort has no gap. Size 0 puts it at the small end of the
            // size ranking.
            size[c] = 0;
            aspect[c] = 1000;
        }
    }
    return 1;
}

int KZfunc_cell_extract_stock(OMobj_id in, int set_index, OMobj_id stock) {
    const KZmodule_params st(stock, kModule);
    // The count is cleared before anything can fail. If the set can't be read, pick_ranked then
    // finds 0 and stops instead of using lists of an earlier set.
    if (!st.set("ncells", 0)) return -1;
    int nn = 0;
    // 0 tells the update that there is nothing to rank, which it takes as success.
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    if (set_index >= nsets) return fail("ncell_sets is over.");
    CellSet s;
    if (KZfunc_cell_extract_getin(in, set_index, &s.nnodes, &s.ncells, &s.celltype, &s.coords, &s.conn) != 1)
        return fail("KZfunc_cell_extract_getin");
    // Empties the texts of the former ranking and stores the type and count of the new set.
    // pick_ranked later trusts this count and checks the array lengths against it.
    if (!st.set("m2string", "") || !st.set("m3string", "") || !st.set("celltype", s.celltype) ||
        !st.set("ncells", s.ncells))
        return -1;
    const int n = s.ncells;
    std::vector<int> l2(n), l3(n);
    std::vector<float> v2(n), v3(n);
    // Both lists start as the plain cell numbers and are then carried along by the sorts.
    for (int c = 0; c < n; ++c) l2[c] = l3[c] = c;
    if (KZfunc_cell_extract_sizeaspect(s.celltype, n, s.coords, s.conn, v2.data(), v3.data()) != 1)
        return fail("KZfunc_cell_extract_sizeaspect");
    // Size and aspect ratio are sorted apart, each with its own list of cells. Sizes 4, 1, 3
    // become values 1, 3, 4 with the list 1, 2, 0, so value and cell share a position.
    if (n > 0 && (KZcalc_qsortf(v2.data(), l2.data(), n) != 1 || KZcalc_qsortf(v3.data(), l3.data(), n) != 1))
        return fail("quick sort error !!");
    auto put = [&](const char* name, int type, void* data) {
        OMobj_id item = OMfind_subobj(stock, OMstr_to_name(name), OM_OBJ_RW);
        // An empty set counts as stored without a write. A failed copy is reported under the
        // item's name, and the comma expression then yields false.
        return n == 0 || kz::vacs::copy_array(item, type, data, n, true) == 1 ? true : (st.fail_get(name), false);
    };
    if (!put("m2list", OM_TYPE_INT, l2.data()) || !put("m3list", OM_TYPE_INT, l3.data()) ||
        !put("m2value", OM_TYPE_FLOAT, v2.data()) || !put("m3value", OM_TYPE_FLOAT, v3.data()))
        return -1;
    return 1;
}

int KZfunc_cell_extract_m1(OMobj_id in, int set_index, int m1_vis, int m1_slice, double m1_position, int max_cell,
                           int select, int cell_no, OMobj_id out, OMobj_id out2) {
    KZgeom_init_output(out);
    KZgeom_init_output(out2);
    // Works on the field directly and not on the stock, since the distances depend on a slice
    // position that may change without a new field.
    CellSet s;
    const int r = read_set(in, set_index, s);
    if (r != 1) return r;
    float lo[3], hi[3];
    // The extent is needed for the plane drawn at the end, not for the ranking.
    if (FLDget_coord_extent(in, lo, hi) != 1) return fail("FLDget_coord_extent");
    // A slice across no axis extracts nothing.
    if (m1_slice < 0 || m1_slice > 2) return 1;
    Builder B1, B2;
    if (!B1.b || !B2.b) return fail("memory allocation failure.");
    const int n = s.ncells;
    std::vector<int> keys;
    std::vector<float> dist;
    // Both arrays grow with the cell count, so running out of memory is turned into a reported
    // failure instead of an exception leaving the module.
    try {
        keys.resize(n);
        dist.resize(n);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure.");
    }
    const float pos = static_cast<float>(m1_position);
    for (int c = 0; c < n; ++c) {
        // A cell's place is the mean of its corners along the slice axis. Corners at 1, 2 and 6
        // give 3, so with the slice at 5 the distance is 2.
        float pts[12], mean = 0;
        s.corners(c, pts);
        for (int k = 0; k < s.per(); ++k) mean += pts[3 * k + m1_slice];
        mean /= static_cast<float>(s.per());
        // The absolute value ranks cells on both sides of the slice together.
        dist[c] = static_cast<float>(std::fabs(m1_position - mean));
        keys[c] = c;
    }
    // Sorts the distances and moves the cell numbers with them. From here on keys lists the cells
    // from the nearest on.
    if (n > 0 && KZcalc_qsortf(dist.data(), keys.data(), n) != 1) return fail("quick sort error !!");
    if (select != 0) {
        // The chosen rank is held within max_cell as well as the set. With cell_no 8, max_cell 5
        // and 100 cells, the fifth nearest is shown.
        const int rank = std::min({cell_no, max_cell, n});
        if (rank >= 1 && !add_cell(B1.b, s, keys[rank - 1])) return fail("KZgeom_add_cell");
    } else {
        const int k = std::min(max_cell, n);
        for (int i = 0; i < k; ++i)
            if (!add_cell(B1.b, s, keys[i])) return fail("KZgeom_add_cell");
    }
    if (m1_vis != 0) {
        float q[12];
        // a is the slice axis, u and v the other two, found from 0 + 1 + 2 = 3. Axis 1 gives u = 0
        // and v = 3 - 1 - 0 = 2.
        const int a = m1_slice, u = a == 0 ? 1 : 0, v = 3 - a - u;
        // corners (lo u, lo v), (hi u, lo v), (hi u, hi v), (lo u, hi v) in the plane of the axis
        const float cu[4] = {lo[u], hi[u], hi[u], lo[u]}, cv[4] = {lo[v], lo[v], hi[v], hi[v]};
        for (int k = 0; k < 4; ++k) {
            q[3 * k + a] = pos;
            q[3 * k + u] = cu[k];
            q[3 * k + v] = cv[k];
        }
        if (KZgeom_add_cell(B2.b, q, nullptr, 4, 2) != 1) return fail("KZgeom_add_cell");
    }
    // B2 is handed over even when the plane is switched off, and then it is empty.
    if (KZgeom_set_output(out, B1.b) != 1 || KZgeom_set_output(out2, B2.b) != 1) return fail("KZgeom_set_output");
    return 1;
}

// Ranks by size, the smallest cells first unless reverse is set.
int KZfunc_cell_extract_m2(OMobj_id in, int set_index, int reverse, OMobj_id stock, int max_cell, int select,
                           int cell_no, OMobj_id out, OMobj_id out2) {
    return pick_ranked(in, set_index, reverse != 0, stock, "m2list", "m2value", "m2string", max_cell, select, cell_no,
                       out, out2);
}

// The sense of reverse is the opposite of the size mode: without it the walk starts at the largest
// aspect ratio.
int KZfunc_cell_extract_m3(OMobj_id in, int set_index, int reverse, OMobj_id stock, int max_cell, int select,
                           int cell_no, OMobj_id out, OMobj_id out2) {
    return pick_ranked(in, set_index, reverse == 0, stock, "m3list", "m3value", "m3string", max_cell, select, cell_no,
                       out, out2);
}

int KZcell_extract_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kModule);
    OMobj_id in = p.sub("in"), stock = p.sub("stock"), out = p.sub("out"), out2 = p.sub("out2");
    int select_fact = 0;
    if (!p.get("select_fact", select_fact)) return 0;
    int kind = -1, set_index = -1;
    // Turns the selected factor into a cell set number. 0 is taken as no selection, which empties
    // both outputs and succeeds.
    const int r = KZfields_check_factor(in, select_fact, &kind, &set_index);
    if (r == 0) {
        KZgeom_init_output(out);
        KZgeom_init_output(out2);
        return 1;
    }
    if (r != 1) return p.fail_get("in");
    int max_cell = 0, select = 0, cell_no = 0, reverse = 0, mode = 0;
    if (!p.get("max_cell", max_cell) || !p.get("select", select) || !p.get("cell_no", cell_no) ||
        !p.get("reverse", reverse) || !p.get("mode", mode))
        return 0;
    // The ranking depends on the field and the chosen set alone, so changing a cell count or the
    // mode reuses it. It must precede the switch, as modes 2 and 3 read the stock.
    if (p.changed("in", seq_num) || p.changed("select_fact", seq_num)) {
        const int s = KZfunc_cell_extract_stock(in, set_index, stock);
        if (s < 0) return p.fail("KZfunc_cell_extract_stock");
        if (s == 0) return 1;
    }
    int result = 1;
    switch (mode) {
        case 0:
            KZgeom_init_output(out);
            KZgeom_init_output(out2);
            return 1;
        case 1: {
            int vis = 0, slice = 0;
            double position = 0;
            if (!p.get("m1_vis", vis) || !p.get("m1_slice", slice) || !p.get("m1_position", position)) return 0;
            // A result of 0, for a field without nodes, is not an error, so negative results alone
            // fail the module.
            if (KZfunc_cell_extract_m1(in, set_index, vis, slice, position, max_cell, select, cell_no, out, out2) < 0)
                return p.fail("KZfunc_cell_extract_m1");
            break;
        }
        case 2:
            result = KZfunc_cell_extract_m2(in, set_index, reverse, stock, max_cell, select, cell_no, out, out2);
            if (result < 0) return p.fail("KZfunc_cell_extract_m2");
            break;
        case 3:
            result = KZfunc_cell_extract_m3(in, set_index, reverse, stock, max_cell, select, cell_no, out, out2);
            if (result < 0) return p.fail("KZfunc_cell_extract_m3");
            break;
        default:
            break;
    }
    return 1;
}
