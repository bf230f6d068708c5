// The bone-axis modules' inputs: the model (a mesh-block group or a mesh field with surface triangles), its
// bounding box, the ROI volume's group bits and the thinned voxel list of the ROI group under a point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "arr.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "manipul/common/KZbaxis.h"
#include "vacs/KZvacs.h"

namespace kz::baxis {

namespace {

// A group has 14 slots: entries 0 to 6 of the flag array come from the roi flags and 7 to 13 from
// the imp flags. The same number selects the slot's field in KZvacs_get_mblock_field, so the two
// orders must stay in step.
constexpr int kSlots = 14;

// The low corner sits in box[0..2] and the high corner in box[3..5]. Both input readers call this
// before any check, so a return of 0 or -1 still leaves the caller an ordered box with volume.
void unit_box(float* box) {
    for (int k = 0; k < 3; ++k) {
        box[k] = 0;
        box[3 + k] = 1;
    }
}

// A request for 0 elements is raised to 1, so callers can take a null result as failed allocation
// and never as an empty array. The result is released with ARRfree.
template <class T>
T* kit_array(int type, int64_t n) {
    return static_cast<T*>(ARRalloc(nullptr, type, n > 0 ? n : 1, 0));
}

// Slot flags and totals of a mesh-block group; 0 when it holds no model.
int mesh_totals(const M& m, OMobj_id in, int* flags, int* tot) {
    int roi[7], imp[7], mstype[7];
    double co[7], cc[7];
    if (KZvacs_get_mblock_group(in, roi, imp, mstype, co, cc) != 1) return fail(m, "KZvacs_get_mblock_group");
    if (KZvacs_get_mblock_info(in, &tot[0], &tot[1], &tot[2]) != 1) return fail(m, "KZvacs_get_mblock_info");
    for (int s = 0; s < 7; ++s) {
        flags[s] = roi[s];
        flags[7 + s] = imp[s];
    }
    // One empty total is enough to count as no model, which is a quiet 0 and not a reported
    // failure.
    return tot[0] < 1 || tot[1] < 1 || tot[2] < 1 ? 0 : 1;
}

// The triangle cell set of a mesh field and its cell count.
int geom_triangles(const M& m, OMobj_id in, OMobj_id* cs, int* ncells) {
    int kind = -1, index = -1;
    if (KZfields_check_factor(in, 1, &kind, &index) != 1 || kind != 1) return fail(m, "KZfields_check_factor");
    int nsets = 0, ndim = 0, npc = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail(m, "FLDget_ncell_sets");
    // The index found by the factor check picks the cell set, so it is held against the number of
    // sets before use.
    if (index < 0 || index >= nsets) return fail(m, "input (ncell_sets != 1)");
    if (FLDget_cell_set(in, index, cs) != 1) return fail(m, "FLDget_cell_set");
    if (FLDget_cell_ndim(*cs, &ndim) != 1) return fail(m, "FLDget_cell_ndim");
    if (FLDget_cell_set_nnodes(*cs, &npc) != 1) return fail(m, "FLDget_cell_set_nnodes");
    // Two-dimensional cells of three nodes are required because the connectivity is later read as
    // three indices per cell.
    if (ndim != 2 || npc != 3) return fail(m, "cell_type is not SHELL.");
    if (FLDget_ncells(*cs, ncells) != 1) return fail(m, "FLDget_ncells");
    return 1;
}

}  // namespace

// Returns 1 with counts and box, 0 when there is no model, and -1 after a reported failure. For a
// group the counts are the stored totals, whereas getin_data returns what it really copied, so the
// two can differ when a flagged slot has no nodes.
int getin_param(const M& m, OMobj_id in, int* nnodes, int* ntri, float* box) {
    *nnodes = *ntri = 0;
    unit_box(box);
    if (m.geom) {
        int nn = 0;
        if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
        float lo[3], hi[3];
        if (FLDget_coord_extent(in, lo, hi) != 1) return fail(m, "FLDget_coord_extent");
        OMobj_id cs;
        int nc = 0;
        if (geom_triangles(m, in, &cs, &nc) != 1) return -1;
        for (int k = 0; k < 3; ++k) {
            box[k] = lo[k];
            box[3 + k] = hi[k];
        }
        *nnodes = nn;
        *ntri = nc;
        return 1;
    }
    int flags[kSlots], tot[3];
    const int r = mesh_totals(m, in, flags, tot);
    if (r != 1) return r;
    // The box starts inside out, so the first coordinate read replaces both the low and the high
    // value of its axis.
    float b[6] = {1e20f, 1e20f, 1e20f, -1e20f, -1e20f, -1e20f};
    for (int s = 0; s < kSlots; ++s) {
        if (flags[s] == 0) continue;
        OMobj_id f;
        if (KZvacs_get_mblock_field(in, s, &f) != 1) return fail(m, "KZvacs_get_mblock_field");
        int nn = 0;
        if (FLDget_nnodes(f, &nn) != 1 || nn < 1) continue;
        float* c = nullptr;
        int size = 0;
        if (FLDget_coord(f, &c, &size, OM_GET_ARRAY_RD) != 1 || !c) return fail(m, "FLDget_coord");
        // The loop stays within the array that was delivered: with 4 nodes reported but a size of
        // 10 floats, 10 / 3 = 3 nodes are read.
        const int n = std::min(nn, size / 3);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                b[k] = std::min(b[k], c[3 * i + k]);
                b[3 + k] = std::max(b[3 + k], c[3 * i + k]);
            }
        ARRfree(c);
    }
    std::copy(b, b + 6, box);
    *nnodes = tot[1];
    *ntri = tot[2];
    return 1;
}

// On 1 the caller owns both arrays and releases them with ARRfree; on 0 or -1 they are null and
// the counts are 0. A mesh field hands over the arrays it delivered in read mode, while a group is
// merged into newly allocated ones.
int getin_data(const M& m, OMobj_id in, int* nnodes, int* ntri, float** nodes, int** tris, float* box) {
    *nnodes = *ntri = 0;
    *nodes = nullptr;
    *tris = nullptr;
    unit_box(box);
    if (m.geom) {
        int nn = 0;
        if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
        float* c = nullptr;
        int size = 0;
        if (FLDget_coord(in, &c, &size, OM_GET_ARRAY_RD) != 1 || !c || size < 3 * nn) {
            if (c) ARRfree(c);
            return fail(m, "FLDget_coord");
        }
        // Every failure after this point must release the coordinates. A null text means the
        // called function has already reported, so no second message is sent.
        auto bad = [&](const char* text) {
            ARRfree(c);
            return text ? fail(m, text) : -1;
        };
        float lo[3], hi[3];
        if (FLDget_coord_extent(in, lo, hi) != 1) return bad("FLDget_coord_extent");
        OMobj_id cs;
        int nc = 0;
        if (geom_triangles(m, in, &cs, &nc) != 1) return bad(nullptr);
        int* conn = nullptr;
        int csize = 0;
        if (FLDget_node_connect(cs, &conn, &csize, OM_GET_ARRAY_RD) != 1 || !conn || csize < 3 * nc) {
            if (conn) ARRfree(conn);
            return bad("FLDget_node_connect");
        }
        // Every index is checked against the node count before the array is handed on, so a
        // triangle of a mesh field can address the coordinates directly.
        for (int i = 0; i < 3 * nc; ++i)
            if (conn[i] < 0 || conn[i] >= nn) {
                ARRfree(conn);
                return bad("FLDget_node_connect");
            }
        for (int k = 0; k < 3; ++k) {
            box[k] = lo[k];
            box[3 + k] = hi[k];
        }
        *nnodes = nn;
        *ntri = nc;
        *nodes = c;
        *tris = conn;
        return 1;
    }

    int flags[kSlots], tot[3];
    const int r = mesh_totals(m, in, flags, tot);
    if (r != 1) return r;
    // The total is widened before it is multiplied, since 3 times more than 715,827,882 nodes
    // would overflow an int.
    float* xyz = kit_array<float>(OM_TYPE_FLOAT, 3 * static_cast<int64_t>(tot[1]));
    int* tri = kit_array<int>(OM_TYPE_INT, 3 * static_cast<int64_t>(tot[2]));
    auto bad = [&](const char* text) {
        if (xyz) ARRfree(xyz);
        if (tri) ARRfree(tri);
        return fail(m, text);
    };
    // The two allocations are tested together, and the helper frees whichever one succeeded.
    if (!xyz || !tri) return bad("memory allocation failure!");
    int noff = 0, toff = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (flags[s] == 0) continue;
        OMobj_id f;
        if (KZvacs_get_mblock_field(in, s, &f) != 1) return bad("KZvacs_get_mblock_field");
        int nn = 0;
        if (FLDget_nnodes(f, &nn) != 1 || nn < 1) continue;
        // The stored totals size the arrays: a slot that would carry them beyond is refused.
        if (nn > tot[1] - noff) return bad("total_nnodes is smaller than the nodes of the slots.");
        float* c = nullptr;
        int size = 0;
        if (FLDget_coord(f, &c, &size, OM_GET_ARRAY_RD) != 1 || !c || size < 3 * nn) {
            if (c) ARRfree(c);
            return bad("FLDget_coord");
        }
        std::memcpy(xyz + 3 * static_cast<int64_t>(noff), c, sizeof(float) * 3 * static_cast<size_t>(nn));
        ARRfree(c);
        int nsets = 0, ndim = 0, npc = 0, nc = 0;
        OMobj_id cs;
        if (FLDget_ncell_sets(f, &nsets) != 1) return bad("FLDget_ncell_sets");
        if (nsets != 1) return bad("input (ncell_sets != 1)");
        if (FLDget_cell_set(f, 0, &cs) != 1) return bad("FLDget_cell_set");
        if (FLDget_cell_ndim(cs, &ndim) != 1) return bad("FLDget_cell_ndim");
        if (FLDget_cell_set_nnodes(cs, &npc) != 1) return bad("FLDget_cell_set_nnodes");
        if (ndim != 2 || npc != 3) return bad("cell_type is not SHELL.");
        if (FLDget_ncells(cs, &nc) != 1) return bad("FLDget_ncells");
        // Comparing with the room left avoids the sum toff + nc, which could overflow. Earlier
        // passes through this test keep toff at or below the total.
        if (nc > tot[2] - toff) return bad("total_nshell is smaller than the triangles of the slots.");
        int* conn = nullptr;
        int csize = 0;
        if (FLDget_node_connect(cs, &conn, &csize, OM_GET_ARRAY_RD) != 1 || !conn || csize < 3 * nc) {
            if (conn) ARRfree(conn);
            return bad("FLDget_node_connect");
        }
        // Each slot numbers its nodes from 0, so its indices are shifted by the nodes already
        // merged. After a first slot of 100 nodes, triangle (0, 1, 2) of the second becomes (100,
        // 101, 102).
        for (int i = 0; i < 3 * nc; ++i) tri[3 * static_cast<int64_t>(toff) + i] = conn[i] + noff;
        ARRfree(conn);
        // The offsets move only after the triangles are written, because those still need the
        // position of this slot's own first node.
        noff += nn;
        toff += nc;
    }
    // Places the slots leave unfilled are not handed on.
    *nnodes = noff;
    *ntri = toff;
    // Without any merged node the unit box set at the start stays in place.
    if (noff > 0) {
        float b[6] = {xyz[0], xyz[1], xyz[2], xyz[0], xyz[1], xyz[2]};
        for (int i = 1; i < noff; ++i)
            for (int k = 0; k < 3; ++k) {
                const float v = xyz[3 * i + k];
                if (v < b[k]) b[k] = v;
                if (v > b[3 + k]) b[3 + k] = v;
            }
        std::copy(b, b + 6, box);
    }
    *nodes = xyz;
    *tris = tri;
    return 1;
}

// Accepts only scalar byte data in component 0, one byte per node, whose bits are the ROI groups.
// On 1 the caller owns the array and releases it with ARRfree.
int getoutp(const M& m, OMobj_id roi, int* nnodes, unsigned char** data) {
    *nnodes = 0;
    *data = nullptr;
    int nn = 0, ncomp = 0, veclen = 0, type = 0;
    if (FLDget_nnodes(roi, &nn) != 1) return fail(m, "FLDget_nnodes");
    if (FLDget_node_data_ncomp(roi, &ncomp) != 1) return fail(m, "FLDget_node_data_ncomp");
    if (ncomp < 1) return fail(m, "node_data_ncomp is under 1.");
    if (FLDget_node_data_veclen(roi, 0, &veclen) != 1) return fail(m, "FLDget_node_data_veclen");
    if (veclen != 1) return fail(m, "node_data is not scalar.");
    if (FLDget_node_data_type(roi, 0, &type) != 1) return fail(m, "FLDget_node_data_type");
    if (type != DTYPE_BYTE) return fail(m, "node_data_type is not BYTE.");
    char* d = nullptr;
    int size = 0;
    if (FLDget_node_data(roi, 0, &type, &d, &size, OM_GET_ARRAY_RD) != 1 || !d) return fail(m, "FLDget_node_data");
    // One byte per node: a shorter array cannot be indexed by node number.
    if (size < nn) {
        ARRfree(d);
        return fail(m, "FLDget_node_data");
    }
    *nnodes = nn;
    *data = reinterpret_cast<unsigned char*>(d);
    return 1;
}

// Finds the group bit of the marked voxel closest to p, then lists a thinned set of all nodes
// carrying that bit. Nothing is returned, so the caller tells the cases apart by the list: null
// means the allocation failed, while a list with count 0 means no voxel was found.
void roivoxels(int nnodes, const float* coords, const unsigned char* data, const int* dims, const float* p,
               int* count, int** list) {
    *count = 0;
    *list = nullptr;
    const int64_t nx = dims[0], ny = dims[1], nz = dims[2];
    std::vector<int> found;
    // Grid sizes that are not positive, or that need more nodes than the arrays hold, give an
    // empty list. The check comes before any node number is formed.
    if (nx >= 1 && ny >= 1 && nz >= 1 && nx * ny * nz <= nnodes) {
        // x runs fastest, then y, then z: with nx = 10 and ny = 20, voxel (3, 2, 1) is node 3 + 20
        // + 200 = 223.
        auto node = [&](int64_t i, int64_t j, int64_t k) { return i + j * nx + k * nx * ny; };
        // Each axis is searched alone along the grid edge through node 0, which takes n steps
        // instead of a pass over the volume and relies on the grid lying along the axes.
        auto nearest = [&](int64_t n, int axis, auto at) {
            // The middle index stands when no distance falls below 1e10, as with a NaN coordinate.
            int64_t best_i = n / 2;
            double best = 1e10;
            for (int64_t i = 0; i < n; ++i) {
                // Distances are cut to whole units and only a smaller one replaces the best. For p
                // = 5.8 on nodes 0, 1, 2 and so on, node 5 gives 0 and is kept, as node 6 also
                // gives 0.
                const double d = std::trunc(std::fabs(static_cast<double>(p[axis]) - coords[3 * at(i) + axis]));
                if (d < best) {
                    best = d;
                    best_i = i;
                }
            }
            return best_i;
        };
        const int64_t i0 = nearest(nx, 0, [&](int64_t i) { return node(i, 0, 0); });
        const int64_t j0 = nearest(ny, 1, [&](int64_t j) { return node(0, j, 0); });
        const int64_t k0 = nearest(nz, 2, [&](int64_t k) { return node(0, 0, k); });
        // Returns the lowest set bit from 1 to 64, so 12 gives 4. A value of 128 alone gives 0 and
        // counts as unmarked.
        auto first_bit = [](unsigned char v) {
            for (int b = 1; b <= 64; b <<= 1)
                if (v & b) return b;
            return 0;
        };
        int bit = first_bit(data[node(i0, j0, k0)]);
        // A start voxel that is already marked needs only a small window of 5 voxels per axis;
        // otherwise 21 are searched. If that window holds no mark either, bit 1 is used.
        const int64_t width = bit ? 5 : 21;
        if (!bit) bit = 1;
        // A window that would begin below 0 is moved up and keeps its width: i0 = 1 with width 5
        // covers 0 to 4. The loops cut it at the far side.
        const int64_t is = std::max<int64_t>(0, i0 - width / 2), js = std::max<int64_t>(0, j0 - width / 2),
                      ks = std::max<int64_t>(0, k0 - width / 2);
        // The squared distance to the real coordinates decides here, so a nearer marked voxel can
        // replace the bit of the start voxel. On a tie the first one in k, j, i order wins.
        float best = 1e10f;
        for (int64_t k = ks; k < ks + width && k < nz; ++k)
            for (int64_t j = js; j < js + width && j < ny; ++j)
                for (int64_t i = is; i < is + width && i < nx; ++i) {
                    const int64_t n = node(i, j, k);
                    const int b = first_bit(data[n]);
                    if (!b) continue;
                    const float* c = coords + 3 * n;
                    const float d = (c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1]) +
                                    (c[2] - p[2]) * (c[2] - p[2]);
                    if (d < best) {
                        best = d;
                        bit = b;
                    }
                }
        // This is an upper bound, as odd slices can hold fewer: for nx = 5, even slices take i =
        // 0, 2, 4 and odd ones 1, 3.
        found.reserve(static_cast<size_t>(((nx + 1) / 2) * ((ny + 1) / 2) * nz));
        // Even slices keep even i and j, odd slices odd i and j, so about a quarter of the nodes
        // remain and neighbouring slices are staggered.
        for (int64_t k = 0; k < nz; ++k)
            for (int64_t j = k % 2; j < ny; j += 2)
                for (int64_t i = k % 2; i < nx; i += 2) {
                    const int64_t n = node(i, j, k);
                    // A voxel in several groups is listed as long as this bit is among its own,
                    // even when it is not the lowest.
                    if (data[n] & bit) found.push_back(static_cast<int>(n));
                }
    }
    *list = kit_array<int>(OM_TYPE_INT, static_cast<int64_t>(found.size()));
    // The count is still 0 here, so a null list is never paired with a positive count.
    if (!*list) return;
    std::copy(found.begin(), found.end(), *list);
    *count = static_cast<int>(found.size());
}

// Copies the nodes that at least one triangle uses, once each and in node order: triangles (0, 2,
// 5) and (2, 5, 7) give nodes 0, 2, 5, 7 and a count of 4. Indices outside the node range are
// skipped. The caller releases the result with ARRfree; -1 means the allocation failed.
int surfnodes(int nnodes, const float* nodes, int ntri, const int* tris, int* used, float** used_nodes) {
    // A negative count is raised to 0, since its conversion to size_t would ask for a huge vector.
    std::vector<unsigned char> mark(static_cast<size_t>(std::max(nnodes, 0)), 0);
    for (int64_t i = 0; i < 3 * static_cast<int64_t>(ntri); ++i)
        if (tris[i] >= 0 && tris[i] < nnodes) mark[static_cast<size_t>(tris[i])] = 1;
    int n = 0;
    // Marks are 0 or 1, so their sum is the exact number of nodes the copy below writes.
    for (unsigned char k : mark) n += k;
    float* out = kit_array<float>(OM_TYPE_FLOAT, 3 * static_cast<int64_t>(n));
    *used = 0;
    *used_nodes = out;
    if (!out) return -1;
    int w = 0;
    for (int i = 0; i < nnodes; ++i)
        if (mark[static_cast<size_t>(i)]) {
            std::copy(nodes + 3 * static_cast<int64_t>(i), nodes + 3 * static_cast<int64_t>(i) + 3, out + 3 * w);
            ++w;
        }
    *used = n;
    return 1;
}

}  // namespace kz::baxis
