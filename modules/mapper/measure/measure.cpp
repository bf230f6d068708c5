// measurement: picks kept in the stock group, the polyline's point-list file, and the measures of a section
// or a part of the model.
#include "measure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_rot.h"
#include "filter/KZfilter.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "ixforms/KZixforms_gpoint.h"
#include "mapper/measure/measure_stock.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

using kz::measure::fail;
using kz::measure::kName;
using kz::measure::Stock;

namespace {

// A cell set's connectivity and the node coordinates of a field, released on every path.
struct FieldCells {
    // The four counts start at 0 and are filled by open_cells. nnodes and ncells may then be
    // lowered to what the fetched arrays really hold, so loops and index checks go by these fields
    // and not by the field's own counts.
    int nnodes = 0, ncells = 0, ndim = 0, per_cell = 0;
    float* coord = nullptr;
    int* conn = nullptr;
    FieldCells() = default;
    // Copying is disabled because the destructor releases both arrays, and a copied object would
    // release them a second time.
    FieldCells(const FieldCells&) = delete;
    FieldCells& operator=(const FieldCells&) = delete;
    ~FieldCells() {
        if (coord) ARRfree(coord);
        if (conn) ARRfree(conn);
    }
    // Whether cell c's nodes all lie inside the field's nodes.
    bool valid(int c) const {
        // The size_t cast keeps the product out of int range limits. With per_cell 3, cell 2 owns
        // entries 6, 7 and 8 of conn. The other accessors do no checking, so a cell must pass here
        // before its nodes are looked up.
        for (int k = 0; k < per_cell; ++k) {
            const int n = conn[static_cast<size_t>(c) * per_cell + k];
            if (n < 0 || n >= nnodes) return false;
        }
        return true;
    }
    const float* node(int n) const { return coord + 3 * static_cast<size_t>(n); }
    int at(int c, int k) const { return conn[static_cast<size_t>(c) * per_cell + k]; }
    // Area of the triangle of three nodes.
    double area(const int* nodes) const {
        // The three nodes can lie anywhere in coord, so their coordinates are gathered into one
        // run of nine floats for the size function.
        float tri[9];
        for (int k = 0; k < 3; ++k) std::memcpy(tri + 3 * k, node(nodes[k]), 3 * sizeof(float));
        double a = 0;
        KZcalc_measure_tri_sizefd(tri, &a);
        return a;
    }
    // Reads only the first three nodes of the cell, so it gives the cell's area just for cells of
    // three nodes.
    double cell_area(int c) const { return area(conn + static_cast<size_t>(c) * per_cell); }
};

// Shared checks of a measured field: nodes (at least min_nodes, else an empty measure), space 3, one cell set,
// its cell kind; then the coordinates and the connectivity. 1 ready, 0 nothing to measure, -1 after the report.
int open_cells(OMobj_id field, int min_nodes, FieldCells& f) {
    int nspace = 0, nsets = 0;
    // An unreadable node count is treated like a field with too few nodes: 0 and no report.
    // Failures from the cell sets on are reported.
    if (FLDget_nnodes(field, &f.nnodes) != 1 || f.nnodes < min_nodes) return 0;
    if (FLDget_nspace(field, &nspace) != 1) return 0;
    if (nspace != 3) return fail("nspace is not 3.");
    if (FLDget_ncell_sets(field, &nsets) != 1) return fail("FLDget_ncell_sets");
    if (nsets != 1) return fail("ncell_sets is not 1.");
    int size = 0;
    if (FLDget_coord(field, &f.coord, &size, OM_GET_ARRAY_RD) != 1 || !f.coord) return fail("FLDget_coord");
    // Trusts the shorter of count and array: with 10 nodes announced but 24 floats fetched, nnodes
    // becomes 8, and valid() then rejects cells that use node 8 or 9.
    if (size < 3 * f.nnodes) f.nnodes = size / 3;
    OMobj_id cs;
    if (FLDget_cell_set(field, 0, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(cs, &f.ncells) != 1) return fail("FLDget_ncells");
    if (f.ncells < 1) return 0;
    if (FLDget_cell_ndim(cs, &f.ndim) != 1) return fail("FLDget_cell_ndim");
    if (FLDget_cell_set_nnodes(cs, &f.per_cell) != 1) return fail("FLDget_cell_set_nnodes");
    return 1;
}

// Runs after open_cells, since it needs per_cell and ncells. The array belongs to f, whose
// destructor releases it even when this returns -1.
int read_conn(OMobj_id field, FieldCells& f) {
    OMobj_id cs;
    int size = 0;
    if (FLDget_cell_set(field, 0, &cs) != 1 || FLDget_node_connect(cs, &f.conn, &size, OM_GET_ARRAY_RD) != 1 ||
        !f.conn)
        return fail("FLDget_node_connect");
    // Drops cells the array does not fully hold: 10 entries at 3 per cell leave 3 cells, even if 4
    // were announced.
    if (f.per_cell > 0 && size / f.per_cell < f.ncells) f.ncells = size / f.per_cell;
    return 1;
}

// Sum of the distances of consecutive points, in single precision.
float polyline_length(const std::vector<float>& pts) {
    float total = 0;
    // i stands on the later point of each pair, so 9 floats give i = 3 and 6, two distances. An
    // empty list or a single point never enters the loop and has length 0.
    for (size_t i = 3; i + 2 < pts.size(); i += 3) {
        float d = 0;
        KZcalc_measure_leng(&pts[i - 3], &pts[i], &d);
        total += d;
    }
    return total;
}

// Exact comparison without tolerance: points that differ in the last bit of one coordinate count
// as different.
bool same(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Result of the model check for a step: 1 go on, 0 empty model (the step succeeds unchanged), -1 failed.
int model_check(OMobj_id model, int* type) {
    // A failing check has already reported its own cause, so this adds a second report that names
    // the check.
    const int rc = KZfunc_measurement_getin(model, type);
    if (rc < 0) fail("KZfunc_measurement_getin");
    return rc;
}

// Common path of modes 2, 3 and 4. The type comes from the model and the two measures from the
// field. Modes 3 and 4 measure in the same way and differ only in the stock names they write, so
// one result does not overwrite the other. An empty model leaves the stock untouched, while an
// empty field is stored as two zeros with its flag set.
int store_result(OMobj_id model, OMobj_id field, OMobj_id stock_obj, int mode) {
    int type = 0;
    const int rc = model_check(model, &type);
    if (rc <= 0) return rc < 0 ? -1 : 1;
    double a = 0, b = 0;
    if (mode == 2 ? KZfunc_measurement_getin_mode2(field, &a, &b) != 1
                  : KZfunc_measurement_getin_mode34(field, &a, &b) != 1)
        return fail(mode == 2 ? "KZfunc_measurement_getin_mode2" : "KZfunc_measurement_getin_mode34");
    const Stock st(stock_obj);
    const std::string flag = mode == 2 ? "md5_stk" : mode == 3 ? "md6_stk" : "md7_stk";
    const char* first = mode == 2 ? "md5_length" : mode == 3 ? "md6_area" : "md7_area";
    const char* second = mode == 2 ? "md5_area" : mode == 3 ? "md6_volume" : "md7_volume";
    // The writes run left to right and stop at the first one that fails, which makes the step
    // return -1.
    return st.seti("type", type) && st.seti(flag.c_str(), 1) && st.setr(first, a) && st.setr(second, b) ? 1 : -1;
}

}  // namespace

int KZfunc_measurement_init(OMobj_id stock) {
    const Stock st(stock);
    // Only the counts and flags are reset. Stored points, lengths, angles and areas keep their old
    // values until a later step writes over them.
    for (const char* name : {"md1_npnt", "md2_npnt", "md3_npnt", "md4_npnt", "md5_stk", "md6_stk", "md7_stk"})
        if (!st.seti(name, 0)) return -1;
    return 1;
}

int KZfunc_measurement_getin(OMobj_id model, int* type) {
    *type = 0;
    int nnodes = 0, nspace = 0, nsets = 0;
    // Unlike the later checks, an unreadable node count or space gives 0 without a report, which
    // callers take as an empty model.
    if (FLDget_nnodes(model, &nnodes) != 1 || nnodes <= 0) return 0;
    if (FLDget_nspace(model, &nspace) != 1) return 0;
    if (nspace != 3) return fail("nspace is not 3.");
    if (FLDget_ncell_sets(model, &nsets) != 1) return fail("FLDget_ncell_sets");
    if (nsets != 1) return fail("ncell_sets is not 1.");
    OMobj_id cs;
    int ncells = 0, ndim = 0, per_cell = 0;
    if (FLDget_cell_set(model, 0, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(cs, &ncells) != 1) return fail("FLDget_ncells");
    if (FLDget_cell_ndim(cs, &ndim) != 1) return fail("FLDget_cell_ndim");
    if (FLDget_cell_set_nnodes(cs, &per_cell) != 1) return fail("FLDget_cell_set_nnodes");
    // *type is still 0 from the start of the function, the value that stands for tetrahedra.
    if (ndim == 3 && per_cell == 4) return 1;
    if (ndim == 2 && per_cell == 3) {
        *type = 1;
        return 1;
    }
    return fail("cell type is not TRI or TETRA");
}

int KZfunc_measurement_mode1(OMobj_id model, int pmode, const float* pick, OMobj_id stock) {
    int type = 0;
    const int rc = model_check(model, &type);
    if (rc <= 0) return rc < 0 ? -1 : 1;
    const Stock st(stock);
    // Written before pmode is looked at, so the type is refreshed even for a pmode that matches no
    // case below.
    if (!st.seti("type", type)) return -1;
    switch (pmode) {
        case 0:
            return st.set_points("md1_pnt", pick, 0, 1) && st.seti("md1_npnt", 1) ? 1 : -1;
        case 1: {
            int n = 0;
            float pts[6];
            // Both slots are read whatever the count is, so the array must hold two points from
            // the start. Slots at or past n hold leftovers, which are not used.
            if (!st.count("md2_npnt", 2, n) || !st.get_points("md2_pnt", pts, 2)) return -1;
            // A complete pair is followed by a new one: with two points stored, the next pick goes
            // to slot 0 and the count becomes 1.
            if (n >= 2) n = 0;
            std::memcpy(pts + 3 * n, pick, 3 * sizeof(float));
            // Only the picked slot is written to the stock; the local pts already holds the merged
            // pair for the checks below.
            if (!st.set_points("md2_pnt", pick, n, 1)) return -1;
            ++n;
            if (n == 2 && same(pts, pts + 3)) {
                // Drops both points by count alone, so the next pick starts a new pair in slot 0.
                st.seti("md2_npnt", 0);
                return fail("Point is same coordinates !!");
            }
            if (n == 2) {
                float len = 0;
                KZcalc_measure_leng(pts, pts + 3, &len);
                if (!st.setr("md2_length", len)) return -1;
            }
            // The count is stored last, after the length, so a count of 2 is written only once the
            // length for that pair is in place.
            return st.seti("md2_npnt", n) ? 1 : -1;
        }
        case 2: {
            int n = 0;
            float pts[9];
            if (!st.count("md3_npnt", 3, n) || !st.get_points("md3_pnt", pts, 3)) return -1;
            // Same cycle as for the pair: a fourth pick starts a new triple in slot 0.
            if (n >= 3) n = 0;
            std::memcpy(pts + 3 * n, pick, 3 * sizeof(float));
            if (!st.set_points("md3_pnt", pick, n, 1)) return -1;
            ++n;
            // The comparisons follow the count, because slots past n still hold points of an
            // earlier triple. At n = 2 only points 0 and 1 are compared; at n = 3 the third is
            // compared with both.
            const bool repeated = (n >= 2 && same(pts, pts + 3)) ||
                                  (n == 3 && (same(pts, pts + 6) || same(pts + 3, pts + 6)));
            if (repeated) {
                st.seti("md3_npnt", 0);
                return fail("Point is same coordinates !!");
            }
            // Element 0 of md3_length is the leg from the first to the second point, and element
            // 1, written with the third pick, the leg from the second to the third.
            if (n == 2) {
                float len = 0;
                KZcalc_measure_leng(pts, pts + 3, &len);
                if (!st.set_element("md3_length", 0, len)) return -1;
            }
            if (n == 3) {
                float len = 0, v1[3], v2[3], deg = 0;
                KZcalc_measure_leng(pts + 3, pts + 6, &len);
                if (!st.set_element("md3_length", 1, len)) return -1;
                // Both vectors are taken from the second point, which makes it the corner of the
                // angle. Picks (1,0,0), (0,0,0), (0,1,0) give vectors along the x and y axes, a
                // right angle.
                if (KZcalc_measure_point2nvect(pts + 3, pts, v1) != 1 ||
                    KZcalc_measure_point2nvect(pts + 3, pts + 6, v2) != 1)
                    return fail("KZcalc_measure_point2nvect");
                KZcalc_rot_2vector_deg(v1, v2, &deg);
                if (!st.setr("md3_angle", deg)) return -1;
            }
            return st.seti("md3_npnt", n) ? 1 : -1;
        }
        case 3: {
            int n = 0;
            if (!st.count("md4_npnt", KZ_GPOINT_MAX, n)) return -1;
            if (n >= KZ_GPOINT_MAX) return 1;  // the list is full: the pick is ignored
            // Room for the stored points and the new one: with n = 2 this is 9 floats, and the
            // pick is copied to floats 6 to 8.
            std::vector<float> pts(3 * static_cast<size_t>(n + 1));
            // Skipped for an empty list, since the read fails on a missing array even when no
            // values are asked for.
            if (n > 0 && !st.get_points("md4_pnt", pts.data(), n)) return -1;
            std::memcpy(&pts[3 * static_cast<size_t>(n)], pick, 3 * sizeof(float));
            // The whole list is written back and its length summed anew from all points, so the
            // stored length does not depend on an earlier one.
            return st.seti("md4_npnt", n + 1) && st.set_points("md4_pnt", pts.data(), 0, n + 1) &&
                           st.setr("md4_length", polyline_length(pts))
                       ? 1
                       : -1;
        }
        default:
            return 1;
    }
}

// Replaces the stored polyline with the file's points instead of appending to it. With an empty
// model the file is not opened and the step succeeds.
int KZfunc_measurement_mode1_read(OMobj_id model, const char* path, OMobj_id stock) {
    int type = 0;
    const int rc = model_check(model, &type);
    if (rc <= 0) return rc < 0 ? -1 : 1;
    int32_t n = 0;
    float* read = nullptr;
    // A negative count must stop here, because the cast to size_t below would turn it into a huge
    // length.
    if (KZixforms_read_gpoint(path, &n, &read) != 1 || n < 0) {
        Kfree(&read);
        return fail("KZixforms_read_gpoint");
    }
    // Points beyond KZ_GPOINT_MAX are dropped, which keeps the stored count within the range that
    // Stock::count accepts when the list is read again.
    n = std::min<int32_t>(n, KZ_GPOINT_MAX);
    // Copied into a vector so that the reader's buffer can be released at once, before the stock
    // writes that may fail.
    std::vector<float> pts(read, read + 3 * static_cast<size_t>(n));
    Kfree(&read);
    const Stock st(stock);
    return st.seti("type", type) && st.seti("md4_npnt", n) && st.set_points("md4_pnt", pts.data(), 0, n) &&
                   st.setr("md4_length", polyline_length(pts))
               ? 1
               : -1;
}

int KZfunc_measurement_mode1_write(OMobj_id model, const char* path, OMobj_id stock) {
    int type = 0;
    const int rc = model_check(model, &type);
    if (rc <= 0) return rc < 0 ? -1 : 1;
    const Stock st(stock);
    int n = 0;
    // A stored count out of range is read as 0, and an empty list is still passed to the writer
    // with n = 0.
    if (!st.count("md4_npnt", KZ_GPOINT_MAX, n)) return -1;
    std::vector<float> pts(3 * static_cast<size_t>(n));
    if (n > 0 && !st.get_points("md4_pnt", pts.data(), n)) return -1;
    if (KZixforms_write_gpoint(path, n, pts.data()) != 1) return fail("KZixforms_write_gpoint");
    return 1;
}

int KZfunc_measurement_mode2(OMobj_id model, OMobj_id section, OMobj_id stock) {
    return store_result(model, section, stock, 2);
}
int KZfunc_measurement_mode3(OMobj_id model, OMobj_id part, OMobj_id stock) {
    return store_result(model, part, stock, 3);
}
int KZfunc_measurement_mode4(OMobj_id model, OMobj_id part, OMobj_id stock) {
    return store_result(model, part, stock, 4);
}

int KZfunc_measurement_getin_mode2(OMobj_id section, double* length, double* area) {
    *length = *area = 0;
    FieldCells f;
    // One node is enough to go on. An empty section ends here as a success with both measures 0.
    const int rc = open_cells(section, 1, f);
    if (rc <= 0) return rc < 0 ? -1 : 1;
    const bool segments = f.ndim == 1 && f.per_cell == 2, triangles = f.ndim == 2 && f.per_cell == 3;
    if (!segments && !triangles) return fail("cell type is not LINE or TRI");
    // Read after the kind check, so per_cell is known to be 2 or 3 when the connectivity is
    // indexed.
    if (read_conn(section, f) != 1) return -1;
    // For segments the length is the sum over all valid cells, and the area stays 0.
    if (segments) {
        for (int c = 0; c < f.ncells; ++c) {
            if (!f.valid(c)) continue;
            double d = 0;
            KZcalc_measure_lengfd(f.node(f.at(c, 0)), f.node(f.at(c, 1)), &d);
            *length += d;
        }
        return 1;
    }
    // triangles: the area, and the length of the edges that belong to one triangle only, each counted once
    std::unordered_map<uint64_t, int> uses;
    uses.reserve(static_cast<size_t>(f.ncells) * 2);
    // The smaller node goes into the high 32 bits, so both directions of an edge give one key: 7-2
    // and 2-7 both become 2 * 2^32 + 7 = 8589934599. Valid cells have no negative nodes, so the
    // casts lose nothing.
    auto key = [](int a, int b) {
        if (a > b) std::swap(a, b);
        return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
    };
    for (int c = 0; c < f.ncells; ++c) {
        if (!f.valid(c)) continue;
        *area += f.cell_area(c);
        // The modulo closes the triangle: k = 0, 1, 2 gives the edges 0-1, 1-2 and 2-0.
        for (int k = 0; k < 3; ++k) ++uses[key(f.at(c, k), f.at(c, (k + 1) % 3))];
    }
    for (const auto& [edge, count] : uses) {
        // Triangles 0,1,2 and 0,2,3 share edge 0-2, which has count 2 and is skipped; the other
        // four edges form the outline. Edges are matched by node number, so neighbours that meet
        // at duplicated nodes both keep that edge as boundary.
        if (count != 1) continue;
        double d = 0;
        // Takes the two node numbers back out of the key, high half first.
        KZcalc_measure_lengfd(f.node(static_cast<int>(edge >> 32)), f.node(static_cast<int>(edge & 0xffffffffu)), &d);
        *length += d;
    }
    return 1;
}

int KZfunc_measurement_getin_mode34(OMobj_id part, double* area, double* volume) {
    *area = *volume = 0;
    FieldCells f;
    const int rc = open_cells(part, 3, f);
    if (rc <= 0) return rc < 0 ? -1 : 1;
    const bool triangles = f.ndim == 2 && f.per_cell == 3, tets = f.ndim == 3 && f.per_cell == 4;
    if (!triangles && !tets) return fail("cell type is not TRI or TETRA");
    if (read_conn(part, f) != 1) return -1;
    // For triangles the area is the plain sum of the cells, and the volume stays 0.
    if (triangles) {
        for (int c = 0; c < f.ncells; ++c) {
            if (f.valid(c)) *area += f.cell_area(c);
        }
        return 1;
    }
    // Collects the nodes of valid cells only, four per cell, so the surface extraction gets no
    // node number outside the field. Its cell count is therefore cells.size() / 4 and not ncells.
    std::vector<int> cells;
    cells.reserve(static_cast<size_t>(f.ncells) * 4);
    for (int c = 0; c < f.ncells; ++c) {
        if (!f.valid(c)) continue;
        float tet[12];
        for (int k = 0; k < 4; ++k) {
            std::memcpy(tet + 3 * k, f.node(f.at(c, k)), 3 * sizeof(float));
            cells.push_back(f.at(c, k));
        }
        double v = 0;
        // A cell whose size cannot be computed adds no volume, but its nodes are already in cells
        // and still take part in the surface.
        if (KZcalc_measure_tetra_sizefd(tet, &v) == 1) *volume += v;
    }
    int ntri = 0;
    int *seq = nullptr, *tris = nullptr;
    if (KZfilter_extract_surf(f.nnodes, static_cast<int>(cells.size() / 4), cells.data(), nullptr, &ntri, &seq,
                              &tris) != 1) {
        // Both pointers start as null and are released on this path too, in case the failed call
        // had already filled one.
        Kfree(&seq);
        Kfree(&tris);
        return fail("KZfilter_extract_surf");
    }
    // Triangle t takes entries 3t to 3t+2 of tris, used as node numbers of the part itself: the
    // lookup goes through the same coordinates as the cells.
    for (int t = 0; t < ntri; ++t) *area += f.area(tris + 3 * t);
    Kfree(&seq);
    Kfree(&tris);
    return 1;
}

// Returns 1 on success and 0 on failure, unlike the steps with their -1. It reads the parameters,
// runs at most one step that changes the stock, then lets the view rebuild the display from it.
int KZmeasurement_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    const KZmodule_params p(obj, kName);
    OMobj_id in = p.sub("in"), ext_in = p.sub("ext_in"), stock = p.sub("stock"), out1 = p.sub("out1"),
             out2 = p.sub("out2"), out_str = p.sub("out_str");
    int visible = 0;
    if (!p.get("visible", visible)) return 0;
    // While hidden, the stock is reset and both outputs are emptied, so measuring starts from
    // nothing when the module is shown again.
    if (visible == 0) {
        KZfunc_measurement_init(stock);
        KZgeom_init_output(out1);
        KZgeom_init_output(out2);
        return 1;
    }
    int mode = 0, pmode = 0, clear = 0, pick_act = 0;
    if (!p.get("mode", mode) || !p.get("pmode", pmode) || !p.get("clear", clear) || !p.get("pick_act", pick_act))
        return 0;
    // a pick of fewer than three values is no pick
    float pick[3] = {0, 0, 0};
    {
        int type = OM_TYPE_FLOAT, count = 0;
        void* data = nullptr;
        if (OMget_array_sz(p.sub("pick"), &type, &data, &count, OM_GET_ARRAY_RD) == 1 && data && count >= 3)
            std::memcpy(pick, data, sizeof pick);
        else
            pick_act = 0;
        // Released whether or not the pick was accepted, since an array that is too short was
        // fetched as well.
        if (data) ARRfree(data);
    }
    double sphere = 0;
    if (!p.get("sphere", sphere)) return 0;
    std::string inname, otname;
    const bool have_in = KZmodule_get_name(obj, "inname", 511, inname);
    const bool have_out = KZmodule_get_name(obj, "otname", 511, otname);
    auto changed = [&](const char* member) { return p.changed(member, seq_num); };

    int rc = 1;
    // Stays null only while rc is 1: each branch that changes rc also names its step, so the
    // report below has a name to show.
    const char* step = nullptr;
    if (mode == 0) {
        rc = KZfunc_measurement_init(stock), step = "KZfunc_measurement_init";
    } else if (mode == 1) {
        // At most one branch runs, and a pick comes first: if pick and pmode change in the same
        // update, the point is added and the stock is not reset. The file steps come last, so a
        // reset wins over a new file name. If nothing relevant changed, rc stays 1 and only the
        // display is rebuilt.
        if (changed("pick") && pick_act != 0)
            rc = KZfunc_measurement_mode1(in, pmode, pick, stock), step = "KZfunc_measurement_mode1";
        else if (changed("in") || (changed("clear") && clear != 0) || changed("visible") || changed("mode") ||
                 changed("pmode"))
            rc = KZfunc_measurement_init(stock), step = "KZfunc_measurement_init";
        else if (changed("inname") && pmode == 3 && have_in)
            rc = KZfunc_measurement_mode1_read(in, inname.c_str(), stock), step = "KZfunc_measurement_mode1_read";
        else if (changed("otname") && pmode == 3 && have_out)
            rc = KZfunc_measurement_mode1_write(in, otname.c_str(), stock), step = "KZfunc_measurement_mode1_write";
    } else if (mode == 2) {
        // Modes 2 to 4 test no change flags, so the measure is computed again on every update.
        rc = KZfunc_measurement_mode2(in, ext_in, stock), step = "KZfunc_measurement_mode2";
    } else if (mode == 3) {
        rc = KZfunc_measurement_mode3(in, ext_in, stock), step = "KZfunc_measurement_mode3";
    } else if (mode == 4) {
        rc = KZfunc_measurement_mode4(in, ext_in, stock), step = "KZfunc_measurement_mode4";
    }
    if (rc != 1) {
        KZmodule_error(kName, step);
        return 0;
    }
    // Runs after the step because it shows what the step has just stored. A failed step returns
    // before this point.
    if (KZfunc_measurement_view(mode, pmode, stock, static_cast<float>(sphere), out1, out2, out_str) != 1) {
        KZmodule_error(kName, "KZfunc_measurement_view");
        return 0;
    }
    return 1;
}
