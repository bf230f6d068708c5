// Triangle and vertex editing of the pre-surface editor: a triangle from three picked vertices, a band from a
// chain of picked vertices, and the selection and stepwise move of one vertex. Corners are matched to the
// slot's nodes by coordinates.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ed_psurf.h"
#include "ed_psurf_internal.h"
#include "vacs/KZvacs.h"

using namespace kz::presurf;

namespace {

// Tolerance for each coordinate, not for the distance. Neighbouring floats near 1 are about 1e-7
// apart, so there only equal values match; the tolerance makes a difference only for values close
// to 0.
constexpr double kSame = 1e-10;

// The totals are dropped; the call only makes a step stop early when the base cannot be read.
int read_totals(OMobj_id msurf) {
    int nn = 0, nt = 0;
    float box[6];
    if (KZvacs_get_multisurfbase_allsize(msurf, &nn, &nt, box) != 1) return fail("KZvacs_get_multisurfbase_allsize");
    return 1;
}

// The undo record of created triangles first .. last in the slot.
int record_created(OMobj_id stock, int slot, int first, int last) {
    // Type 1 stands for created triangles, and the span is inclusive: one new triangle with number
    // 12 is stored as 12, 12.
    if (stock_set(stock, {{"undo_type", 1}, {"undo_slot", slot}}) != 1) return -1;
    int span[2] = {first, last};
    if (stock_array(stock, "undo_create", span, 2, true) != 1) return fail("get numeric(undo_create)");
    return 1;
}

}  // namespace

int KZfunc_edit_presurf_added(int slot, const float* corners, OMobj_id msurf, OMobj_id soff) {
    int used[10];
    if (read_used(msurf, used) != 1) return -1;
    Slot s;
    if (read_slot(msurf, slot, s) != 1) return -1;
    // Only the nodes present before the call are searched, and the first match wins. New corners
    // are not compared with each other.
    const int n0 = s.nnodes;
    int node[3];
    for (int c = 0; c < 3; ++c) {
        const float* p = corners + 3 * c;
        node[c] = -1;
        for (int j = 0; j < n0 && node[c] < 0; ++j)
            if (std::fabs(static_cast<double>(s.coord[3 * j]) - p[0]) < kSame &&
                std::fabs(static_cast<double>(s.coord[3 * j + 1]) - p[1]) < kSame &&
                std::fabs(static_cast<double>(s.coord[3 * j + 2]) - p[2]) < kSame)
                node[c] = j;
        if (node[c] < 0) {
            // A corner without a match becomes a new node at the end. In a slot of 4 nodes it gets
            // number 4 and the coordinates grow from 12 to 15 floats; existing numbers do not
            // shift, so old triangles stay valid.
            node[c] = s.nnodes++;
            s.coord.insert(s.coord.end(), p, p + 3);
        }
    }
    s.tri.insert(s.tri.end(), node, node + 3);
    ++s.ntri;
    if (write_slot(msurf, slot, s) != 1) return -1;
    // All ten flags are written back together, which is why they were read at the start. This
    // comes before the refresh, so the totals are renewed with the slot marked as used.
    used[slot] = 1;
    if (KZvacs_set_multisurfbase_used(msurf, used) != 1) return fail("KZvacs_set_multisurfbase_used");
    if (refresh(msurf) != 1) return -1;
    // The first triangle of an empty slot also sets the defaults of the surface offset from its
    // box; later triangles leave those settings alone.
    if (n0 == 0) {
        float box[6];
        extents_of(s.coord.data(), s.nnodes, box);
        const float factor = 5.0f;
        if (KZvacs_set_surfoff_defaultset(box, &factor, soff) != 1) return fail("KZvacs_set_surfoff_defaultset");
    }
    return 1;
}

int KZfunc_edit_presurf_addtri(int slot, OMobj_id msurf, const float* vertex, OMobj_id soff, OMobj_id stock) {
    if (read_totals(msurf) != 1) return -1;
    // Drops the other edits in progress and the undo record. The item tri_no is not in the list,
    // since it counts the picks of this very step.
    if (stock_set(stock, {{"point1_accept", 0}, {"point2_accept", 0}, {"bnd_no", 0}, {"chg_on", 0}, {"undo_type", 0}}) !=
        1)
        return -1;
    int n = 0;
    if (stock_get(stock, "tri_no", n) != 1) return -1;
    // A stored count outside 0 to 2 restarts the triangle with this vertex as its first corner.
    if (n < 0 || n > 2) n = 0;
    float pts[9];
    if (stock_array(stock, "tri_point", pts, 9, false) != 1) return fail("get numeric(stock_point)");
    // Pick n fills floats 3n to 3n + 2, so the second pick (n = 1) goes to 3 to 5. The picks
    // persist in the stock between calls until the third one completes the triangle.
    std::copy(vertex, vertex + 3, pts + 3 * n);
    if (stock_array(stock, "tri_point", pts, 9, true) != 1) return fail("get numeric(stock_point)");
    if (n < 2) return stock_set(stock, {{"tri_no", n + 1}});
    if (stock_set(stock, {{"tri_no", 0}}) != 1) return -1;
    int nn = 0, t = 0;
    // The triangle count before the addition is the number of the new triangle, as it is appended:
    // with 12 triangles present it becomes number 12. Reading it after the addition would give 13.
    if (read_size(msurf, slot, &nn, &t) != 1) return -1;
    if (KZfunc_edit_presurf_added(slot, pts, msurf, soff) != 1) return fail("KZfunc_edit_presurf_added");
    return record_created(stock, slot, t, t);
}

int KZfunc_edit_presurf_addband(int create, int slot, OMobj_id msurf, const float* vertex, OMobj_id soff,
                                OMobj_id stock) {
    if (read_totals(msurf) != 1) return -1;
    if (stock_set(stock, {{"point1_accept", 0}, {"point2_accept", 0}, {"tri_no", 0}, {"chg_on", 0}, {"undo_type", 0}}) !=
        1)
        return -1;
    int m = 0;
    if (stock_get(stock, "bnd_no", m) != 1) return -1;
    m = std::max(m, 0);
    std::vector<float> pts(3 * static_cast<size_t>(m));
    if (m > 0 && stock_array(stock, "bnd_point", pts.data(), 3 * m, false) != 1) return fail("get numeric(stock_point)");
    // Without create the vertex only extends the chain; with create the vertex is ignored and the
    // stored chain is turned into triangles. With two stored points, bnd_no becomes 3 and 9 floats
    // are written.
    if (!create) {
        pts.insert(pts.end(), vertex, vertex + 3);
        if (stock_set(stock, {{"bnd_no", m + 1}}) != 1) return -1;
        if (stock_array(stock, "bnd_point", pts.data(), 3 * (m + 1), true) != 1)
            return fail("get numeric(stock_point)");
        return 1;
    }
    // The chain is used up here, even when it has fewer than three points and gives no triangle.
    if (stock_set(stock, {{"bnd_no", 0}}) != 1) return -1;
    if (m < 3) return 1;
    int first = -1, last = -1;
    // Each triangle uses three consecutive points, so m points give m - 2 triangles.
    for (int i = 0; i + 2 < m; ++i) {
        const float* a = &pts[3 * static_cast<size_t>(i)];
        const float* b = a + 3;
        const float* c = a + 6;
        float corners[9];
        // Every second triangle swaps its first two corners to keep one winding along the band.
        // Points 0 to 3 give (0, 1, 2) and (2, 1, 3), which run through the shared edge 1-2 in
        // opposite directions.
        std::copy(i % 2 == 0 ? a : b, (i % 2 == 0 ? a : b) + 3, corners);
        std::copy(i % 2 == 0 ? b : a, (i % 2 == 0 ? b : a) + 3, corners + 3);
        std::copy(c, c + 3, corners + 6);
        int nn = 0, t = 0;
        // The size is read again in each pass because every addition makes the slot longer by one
        // triangle.
        if (read_size(msurf, slot, &nn, &t) != 1) return -1;
        if (KZfunc_edit_presurf_added(slot, corners, msurf, soff) != 1) return fail("KZfunc_edit_presurf_added");
        if (first < 0) first = t;
        last = t;
    }
    // The triangles were appended one after another, so one span covers the band: five points
    // added to a slot of 10 triangles are recorded as 10 to 12.
    return record_created(stock, slot, first, last);
}

int KZfunc_edit_presurf_chgvert(int slot, OMobj_id msurf, const float* vertex, OMobj_id stock) {
    bool ok = false;
    if (usable(msurf, slot, ok) != 1) return -1;
    if (!ok) return 1;
    if (stock_set(stock, {{"point1_accept", 0},
                          {"point2_accept", 0},
                          {"tri_no", 0},
                          {"bnd_no", 0},
                          {"chg_on", 0},
                          {"undo_type", 0}}) != 1)
        return -1;
    Slot s;
    if (read_slot(msurf, slot, s) != 1) return -1;
    // The selection is switched on only after the slot was read; a failed read leaves it off, as
    // cleared above. It is kept as a node number, so it follows the node when that is moved.
    return stock_set(stock, {{"chg_on", 1}, {"chg_numb", nearest_node(s, vertex)}});
}

int KZfunc_edit_presurf_chgtrans(int slot, OMobj_id msurf, const float* step, OMobj_id stock) {
    bool ok = false;
    if (usable(msurf, slot, ok) != 1) return -1;
    if (!ok) return 1;
    // The item chg_on is not cleared here, so the same vertex can be moved again by further calls.
    if (stock_set(stock, {{"point1_accept", 0}, {"point2_accept", 0}, {"tri_no", 0}, {"bnd_no", 0}, {"undo_type", 0}}) !=
        1)
        return -1;
    int on = 0, k = 0, nn = 0, nt = 0;
    if (stock_get(stock, "chg_on", on) != 1) return -1;
    if (on == 0) return 1;
    if (stock_get(stock, "chg_numb", k) != 1) return -1;
    if (read_size(msurf, slot, &nn, &nt) != 1) return -1;
    // The stored number may no longer fit the slot, as its node count can have changed since the
    // selection.
    if (k < 0 || k >= nn) return 1;
    if (KZfunc_edit_presurf_changed(slot, k, step, msurf) != 1) return fail("KZfunc_edit_presurf_changed");
    // The undo record is written after the move succeeded. Type 2 stands for a moved vertex and
    // holds the opposite step: (0, 0.5, 0) is stored as (0, -0.5, 0).
    if (stock_set(stock, {{"undo_type", 2}, {"undo_slot", slot}, {"undo_chgnumb", k}}) != 1) return -1;
    float back[3] = {-step[0], -step[1], -step[2]};
    if (stock_array(stock, "undo_chgvert", back, 3, true) != 1) return fail("set numeric(undo_chgvert)");
    return 1;
}

int KZfunc_edit_presurf_changed(int slot, int node, const float* d, OMobj_id msurf) {
    bool ok = false;
    if (usable(msurf, slot, ok) != 1) return -1;
    if (!ok) return 1;
    Slot s;
    if (read_slot(msurf, slot, s) != 1) return -1;
    if (node < 0 || node >= s.nnodes) return 1;
    float box[6];
    // The old box must be read before write_coords, which replaces the extents by exact ones. The
    // widened box is then written over them: with x from 0 to 10, a node moved from 10 to 7 leaves
    // the upper limit at 10.
    if (KZvacs_get_multisurfbase_extents(msurf, slot, box) != 1) return fail("KZvacs_get_multisurfbase_extents");
    float* p = &s.coord[3 * static_cast<size_t>(node)];
    for (int k = 0; k < 3; ++k) {
        p[k] += d[k];
        box[k] = std::min(box[k], p[k]);
        box[k + 3] = std::max(box[k + 3], p[k]);
    }
    if (write_coords(msurf, slot, s.coord) != 1) return -1;
    // the box only widens: a node moved inward leaves it as it was
    if (KZvacs_set_multisurfbase_extents(msurf, slot, box) != 1) return fail("KZvacs_set_multisurfbase_extents");
    return refresh(msurf);
}
