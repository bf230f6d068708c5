// edit_spec_material: the picking surface of a material (the stock's patches between that material and
// another one), ring growth around a picked node or triangle, and the nodes and triangles inside a screen
// rectangle.
#include <algorithm>
#include <new>
#include <numeric>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "fld.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_smat/edt_smat.h"
#include "vacs/KZvacs.h"

using kz::material::KitArray;
using kz::specmat::fail;
using kz::specmat::kModule;

namespace {

// The patches of the stock, in order, that the selection takes: 1 with their cell sets, 0 with none.
int taken_patches(OMobj_id iout, OMobj_id stock, const KspecSelection& sel, std::vector<OMobj_id>& sets) {
    kz::material::GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    if (c.nkind < 1) return fail("kind2pro is not > 0");
    KitArray<int> kind2prop, keys;
    if (KZvacs_getp_geom_before_kind2prop(iout, kind2prop.out()) != 1 || !kind2prop)
        return fail("KZvacs_getp_geom_before_kind2prop");
    if (c.nshkey > 0 && (KZvacs_getp_geom_before_shkeylists(iout, keys.out()) != 1 || !keys))
        return fail("KZvacs_getp_geom_before_shkeylists");
    int nsets = 0;
    if (FLDget_ncell_sets(stock, &nsets) != 1) return fail("FLDget_ncell_sets");
    // The counts are limited by the real sizes of the arrays; shkeylists has three numbers for
    // each patch, so its size is divided by 3.
    const int nkind = static_cast<int>(std::min<xp_long>(c.nkind, kz::material::member_size(iout, "kind2prop")));
    const int nkeys = static_cast<int>(std::min<xp_long>(c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    const int m = sel.material;
    if (m < 0 || sel.part < 0) return 1;
    int number = 0;
    for (int j = 0; j < std::min(nsets, nkeys); ++j) {
        const int kind = keys[3 * j], other = keys[3 * j + 1];
        // Key triple j belongs to cell set j and starts with the two kinds that meet there, the
        // second being -1 for none. With kind2prop {5,5,7} and material 5, the keys (1,2) and
        // (0,-1) are taken; (0,1) has 5 on both sides and (2,1) starts from 7.
        if (kind < 0 || kind >= nkind || kind2prop[kind] != m) continue;
        if (other != -1 && (other < 0 || other >= nkind || kind2prop[other] == m)) continue;
        // Parts are numbered from 1 among the patches that pass the tests above, not by j, so the
        // number has to go up before the part is compared. Part 0 takes them all.
        ++number;
        if (sel.part != 0 && sel.part != number) continue;
        OMobj_id cs;
        if (FLDget_cell_set(stock, j, &cs) != 1) return fail("FLDget_cell_set");
        sets.push_back(cs);
    }
    return 1;
}

}  // namespace

// Gives 1 with a surface, 0 when there is none and another value on failure. The outputs are
// cleared first, and the coordinates are handed over only together with 1; until then the local
// KitArray keeps them.
int KZfunc_edit_spec_material_getin(OMobj_id in, OMobj_id iout, OMobj_id stock, const KspecSelection& sel,
                                    int* nnodes, int* ntri, float** coord, std::vector<int>* tris) {
    *nnodes = 0;
    *ntri = 0;
    *coord = nullptr;
    tris->clear();
    xp_long nn = 0;
    if (FLDget_nnodes_n(in, &nn) != 1 || nn < 1) return 0;
    KitArray<float> xyz;
    xp_long size = 0;
    if (FLDget_coord_n(in, xyz.out(), &size, OM_GET_ARRAY_RD) != 1 || !xyz || size < 3 * nn)
        return fail("FLDget_coord");
    std::vector<OMobj_id> sets;
    if (taken_patches(iout, stock, sel, sets) != 1) return -1;

    // first pass: the total, so that the triangles are allocated once
    xp_long total = 0;
    std::vector<xp_long> counts;
    for (OMobj_id cs : sets) {
        xp_long n = 0;
        if (FLDget_ncells_n(cs, &n) != 1) return fail("FLDget_ncells");
        // A count is kept for every set, even an empty one, because the second pass looks up
        // counts[k] by the index of the set.
        counts.push_back(std::max<xp_long>(n, 0));
        total += counts.back();
    }
    if (total < 1) return 0;
    try {
        tris->reserve(static_cast<size_t>(total) * 3);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    // second pass: the connectivity; a triangle with a node outside the field is left out
    for (size_t k = 0; k < sets.size(); ++k) {
        if (counts[k] < 1) continue;
        KitArray<xp_long> conn;
        xp_long csize = 0;
        if (FLDget_node_connect_w(sets[k], conn.out(), &csize, OM_GET_ARRAY_RD) != 1 || !conn) {
            tris->clear();
            return fail("FLDget_node_connect");
        }
        // The smaller of the announced count and the delivered array bounds the loop, so a short
        // connectivity array is not read past its end.
        for (xp_long t = 0; t < std::min(counts[k], csize / 3); ++t) {
            const xp_long* v = conn.get() + 3 * t;
            // grow_levels and the nearest node search index by these node numbers without
            // checking, so they depend on this test.
            if (std::any_of(v, v + 3, [nn](xp_long x) { return x < 0 || x >= nn; })) continue;
            tris->insert(tris->end(), {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])});
        }
    }
    if (tris->empty()) return 0;
    *nnodes = static_cast<int>(nn);
    *ntri = static_cast<int>(tris->size() / 3);
    *coord = xyz.get();
    *xyz.out() = nullptr;  // handed over
    return 1;
}

namespace {

constexpr int kMaxRings = 254;  // ring levels are kept in one byte

// Levels of the nodes within `rings` rings of the seed nodes (level 1): 0 unreached, d + 1 at distance d.
bool grow_levels(int nnodes, int ntri, const int* tris, const int* seeds, int nseeds, int rings,
                 std::vector<unsigned char>& level) {
    try {
        level.assign(static_cast<size_t>(std::max(nnodes, 0)), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A seed outside the field is skipped; with no valid seed nothing is reached, so a seed of -1
    // gives the node area an empty list.
    for (int s = 0; s < nseeds; ++s)
        if (seeds[s] >= 0 && seeds[s] < nnodes) level[static_cast<size_t>(seeds[s])] = 1;
    // The last possible pass has r = 253 and writes level 255, the largest value a byte holds.
    rings = std::clamp(rings, 0, kMaxRings);
    for (int r = 0; r < rings; ++r) {
        bool grew = false;
        const auto from = static_cast<unsigned char>(r + 1), to = static_cast<unsigned char>(r + 2);
        for (int t = 0; t < ntri; ++t) {
            const int* v = tris + 3 * t;
            for (int a = 0; a < 3; ++a) {
                // Only nodes of exactly the current level spread, so nodes marked in this pass
                // wait for the next one and the order of the triangles has no influence. With
                // triangles (0,1,2) and (2,3,4) and seed 0, ring 1 gives nodes 1 and 2 level 2,
                // and ring 2 gives nodes 3 and 4 level 3.
                if (level[static_cast<size_t>(v[a])] != from) continue;
                for (int b = 0; b < 3; ++b)
                    if (level[static_cast<size_t>(v[b])] == 0) {
                        level[static_cast<size_t>(v[b])] = to;
                        grew = true;
                    }
            }
        }
        if (!grew) break;
    }
    return true;
}

}  // namespace

int KZfunc_edit_spec_material_area_node(int nnodes, int ntri, const int* tris, int seed, int rings,
                                        std::vector<int>* nodes) {
    nodes->clear();
    std::vector<unsigned char> level;
    if (!grow_levels(nnodes, ntri, tris, &seed, 1, rings, level)) return -1;
    try {
        for (int n = 0; n < nnodes; ++n)
            if (level[static_cast<size_t>(n)]) nodes->push_back(n);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

int KZfunc_edit_spec_material_area_cell(int nnodes, int ntri, const int* tris, int seed, int rings,
                                        std::vector<int>* faces) {
    faces->clear();
    // The test has to precede the call below, which takes the address of the seed's corners. No
    // seed is no error: the list stays empty.
    if (seed < 0 || seed >= ntri) return 1;
    std::vector<unsigned char> level;
    if (!grow_levels(nnodes, ntri, tris, tris + 3 * seed, 3, rings, level)) return -1;
    try {
        for (int t = 0; t < ntri; ++t) {
            const int* v = tris + 3 * t;
            // All three corners must be reached, so 0 rings give the seed triangle (and a twin on
            // the same nodes), and a triangle that touches the area with one corner stays out.
            if (level[static_cast<size_t>(v[0])] && level[static_cast<size_t>(v[1])] && level[static_cast<size_t>(v[2])])
                faces->insert(faces->end(), v, v + 3);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

namespace {

// Whether node i lies strictly inside the rectangle in the view; NaN positions are outside.
bool inside(const float* rect, const float* m, const float* xlate, const float* c, const float* dc, const float* p) {
    // The point is taken relative to the centre, multiplied as a row vector by the matrix, then
    // shifted. Depth is not computed, so nodes hidden behind others are caught by the rectangle
    // too.
    const float dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
    const float vx = dx * m[0] + dy * m[4] + dz * m[8] + xlate[0] + dc[0];
    const float vy = dx * m[1] + dy * m[5] + dz * m[9] + xlate[1] + dc[1];
    return rect[0] < vx && vx < rect[2] && rect[1] < vy && vy < rect[3];
}

}  // namespace

int KZfunc_edit_spec_material_box_node(const float* rect, const float* mat, const float* xlate, const float* center,
                                       const float* dcenter, int nnodes, int ntri, const float* coord,
                                       const int* tris, int* count, int* nodes) {
    *count = 0;
    std::vector<int> used, index;
    try {
        used.assign(tris, tris + 3 * static_cast<size_t>(std::max(ntri, 0)));
        index.resize(used.size());
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    std::iota(index.begin(), index.end(), 0);
    const int nused = static_cast<int>(used.size());
    // KZcalc_bsearch below needs the corners in order. The index array only travels along with the
    // sort and is not read afterwards.
    if (nused > 0 && KZcalc_qsort(used.data(), index.data(), nused) != 1) return fail("KZcalc_qsort");
    // Nodes come out ascending and once each, and only if a triangle uses them. The caller's array
    // must have room for up to nnodes numbers.
    for (int i = 0; i < nnodes; ++i)
        if (inside(rect, mat, xlate, center, dcenter, coord + 3 * static_cast<size_t>(i)) &&
            KZcalc_bsearch(i, used.data(), nused) >= 0)
            nodes[(*count)++] = i;
    return 1;
}

int KZfunc_edit_spec_material_box_cell(const float* rect, const float* mat, const float* xlate, const float* center,
                                       const float* dcenter, int nnodes, int ntri, const float* coord,
                                       const int* tris, int* count, int* faces) {
    *count = 0;
    std::vector<unsigned char> in;
    try {
        in.assign(static_cast<size_t>(std::max(nnodes, 0)), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    for (int i = 0; i < nnodes; ++i)
        in[static_cast<size_t>(i)] = inside(rect, mat, xlate, center, dcenter, coord + 3 * static_cast<size_t>(i));
    for (int t = 0; t < ntri; ++t) {
        const int* v = tris + 3 * t;
        // A triangle cut by the edge of the rectangle is left out. faces takes three numbers for
        // each hit, so the caller provides room for up to 3 * ntri.
        if (in[static_cast<size_t>(v[0])] && in[static_cast<size_t>(v[1])] && in[static_cast<size_t>(v[2])]) {
            std::copy(v, v + 3, faces + 3 * static_cast<size_t>(*count));
            ++*count;
        }
    }
    return 1;
}
