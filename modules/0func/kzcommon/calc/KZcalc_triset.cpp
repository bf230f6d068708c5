/*
 * Grows a neighbourhood around a node, extracts the closed boundary loops of a triangle list and
 * derives centroids, a mean normal and membership answers from node lists. No state is kept
 * between calls; the nearest-node search builds on the centroid and the triangle membership test
 * on the single-node test. The ring growth and the loop search null their output pointers first,
 * so a call that returns -1 leaves nothing to release. The coordinate functions read three floats
 * at 3 * node, so node numbers there are zero-based and must lie within coords.
 */
#include "KZcalc_triset.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "KZcalc_sort.h"
#include "misc/KZmisc.h"

int KZcalc_geoms_tri_point2expand(int32_t nnodes, int32_t ntri, const int32_t* tris, int32_t start, int32_t nrings,
                                  unsigned char** mask) {
    *mask = nullptr;
    // Ring r is stored as r + 1 in one byte, so 249 rings reach the mark 250 and stay below the
    // byte limit.
    if (nnodes <= 0 || nrings < 0 || nrings > 249) return -1;
    unsigned char* m = nullptr;
    if (do_K_ALLOC(&m, 1, nnodes) != K_SUCCESS || !m) return -1;
    *mask = m;
    // A start node out of range counts as success and leaves the mask without a start mark. The
    // growth below reads 0 as "not reached", so it depends on a zero-filled block.
    if (start < 0 || start >= nnodes) return 1;
    m[start] = 1;
    auto valid = [&](int32_t v) { return v >= 0 && v < nnodes; };
    // Pass r spreads from corners marked exactly r and writes r + 1, so nodes reached in this pass
    // wait for the next one. With triangles (0,1,2) and (1,2,3) and start 0, pass 1 marks nodes 1
    // and 2 with 2, and pass 2 marks node 3 with 3.
    for (int32_t r = 1; r <= nrings; r++) {
        for (int64_t t = 0; t < ntri; t++) {
            const int32_t* c = tris + 3 * t;
            if (!valid(c[0]) || !valid(c[1]) || !valid(c[2])) continue;
            for (int a = 0; a < 3; a++) {
                if (m[c[a]] != r) continue;
                for (int b = 0; b < 3; b++)
                    if (b != a && m[c[b]] == 0) m[c[b]] = static_cast<unsigned char>(r + 1);
            }
        }
    }
    return 1;
}

// Edges used by a single triangle form the boundary; they are chained head to tail, and chains
// that close become loops. The chaining follows the corner order of the triangles, so neighbouring
// triangles must have the same winding.
int KZcalc_geoms_tri_hole(int32_t ntri, const int32_t* tris, int32_t* nloop, int32_t** counts, int32_t** edges,
                          int32_t* open) {
    *nloop = 0;
    *counts = nullptr;
    *edges = nullptr;
    *open = 0;
    if (ntri < 1) return 1;
    if (ntri > INT32_MAX / 3) return -1;
    const int32_t ne = 3 * ntri;
    std::vector<int> key, order;
    std::vector<unsigned char> matched;
    try {
        key.resize(ne);
        order.resize(ne);
        matched.assign(ne, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Edge e runs from corner e % 3 of triangle e / 3 to the next corner; edge 5 is triangle 1
    // from corner 2 back to corner 0.
    auto edge = [&](int32_t e, int32_t* a, int32_t* b) {
        const int32_t* c = tris + 3 * static_cast<int64_t>(e / 3);
        *a = c[e % 3];
        *b = c[(e % 3 + 1) % 3];
    };
    // The node sum is the same in both directions, so (4,7) and (7,4) share key 11. So does (5,6),
    // which is why the node pairs are compared after sorting.
    for (int32_t e = 0; e < ne; e++) {
        int32_t a, b;
        edge(e, &a, &b);
        // The sum wraps rather than overflows; equal pairs keep equal keys.
        key[e] = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
        order[e] = e;
    }
    if (KZcalc_qsort(key.data(), order.data(), ne) != 1) return -1;
    for (int32_t i = 0; i < ne; i++) {
        int32_t a, b;
        edge(order[i], &a, &b);
        // Equal edges lie within one run of equal keys. An edge shared by three triangles is
        // matched in all its copies and is not boundary.
        for (int32_t j = i + 1; j < ne && key[j] == key[i]; j++) {
            if (matched[order[j]]) continue;
            int32_t c, d;
            edge(order[j], &c, &d);
            if ((a == c && b == d) || (a == d && b == c)) {
                matched[order[i]] = 1;
                matched[order[j]] = 1;
            }
        }
    }
    std::vector<std::pair<int32_t, int32_t>> bnd;
    for (int32_t e = 0; e < ne; e++) {
        if (matched[e]) continue;
        int32_t a, b;
        edge(e, &a, &b);
        bnd.emplace_back(a, b);
    }
    const int64_t k = static_cast<int64_t>(bnd.size());
    if (k < 2) return 1;
    std::vector<int32_t> loop(k, 0);
    int32_t nl = 0;
    int64_t s = 0;
    int32_t g = bnd[0].first;
    // The current chain occupies bnd[s..f+1] and began at node g. The edge starting where edge f
    // ends is swapped to f + 1. For (0,1), (2,0), (1,2) the first round brings (1,2) forward, the
    // second finds (2,0) ending at node 0, and loop 1 gets three edges.
    for (int64_t f = 0; f + 1 < k; f++) {
        if (loop[f] != 0) continue;
        int64_t j = f + 1;
        while (j < k && bnd[j].first != bnd[f].second) j++;
        // Nothing continues the chain: its edges keep loop number 0 and a new chain starts at the
        // next edge.
        if (j == k) {
            s = f + 1;
            g = bnd[f + 1].first;
            continue;
        }
        std::swap(bnd[j], bnd[f + 1]);
        if (bnd[f + 1].second == g) {
            nl++;
            for (int64_t i = s; i <= f + 1; i++) loop[i] = nl;
            s = f + 2;
            if (s < k) g = bnd[s].first;
        }
    }
    int64_t numbered = 0;
    for (int64_t i = 0; i < k; i++) numbered += loop[i] != 0;
    if (nl == 0) return 1;
    int32_t* cnt = nullptr;
    int32_t* ed = nullptr;
    if (do_K_ALLOC(&cnt, sizeof(int32_t), nl) != K_SUCCESS ||
        do_K_ALLOC(&ed, sizeof(int32_t), static_cast<int32_t>(2 * numbered)) != K_SUCCESS) {
        Kfree(&cnt);
        Kfree(&ed);
        return -1;
    }
    // Loops were numbered in the order they lie in bnd, so the edges come out grouped by loop in
    // the order of the counts.
    int64_t w = 0;
    for (int64_t i = 0; i < k; i++) {
        if (loop[i] == 0) continue;
        cnt[loop[i] - 1]++;
        ed[2 * w] = bnd[i].first;
        ed[2 * w + 1] = bnd[i].second;
        w++;
    }
    *nloop = nl;
    *open = numbered < k;
    *counts = cnt;
    *edges = ed;
    return 1;
}

void KZcalc_geoms_lines_norm(const float* coords, const float* p, int32_t n, const int32_t* lines, float* normal) {
    normal[0] = 0;
    normal[1] = 0;
    normal[2] = 1;
    const float q[3] = {p[0], p[1], p[2]};
    float sum[3] = {0, 0, 0};
    int64_t cnt = 0;
    for (int64_t i = 0; i < n; i++) {
        const float* a = coords + 3 * static_cast<int64_t>(lines[2 * i]);
        const float* b = coords + 3 * static_cast<int64_t>(lines[2 * i + 1]);
        const float u[3] = {a[0] - q[0], a[1] - q[1], a[2] - q[2]};
        const float v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float s = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        // Drops lines that are nearly collinear with the point or have almost no length; the bound
        // applies to the squared length of the cross product.
        if (static_cast<double>(s) < 1e-20) continue;
        const double len = std::sqrt(static_cast<double>(s));
        for (int j = 0; j < 3; j++) sum[j] += static_cast<float>(c[j] / len);
        cnt++;
    }
    // The mean is not normalised again: (1,0,0) and (0,1,0) give (0.5,0.5,0).
    if (cnt > 0)
        for (int j = 0; j < 3; j++) normal[j] = sum[j] / static_cast<float>(cnt);
}

void KZcalc_geoms_centre(const float* coords, int32_t n, const int32_t* list, float* centre) {
    float s[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; i++)
        for (int j = 0; j < 3; j++) s[j] += coords[3 * static_cast<int64_t>(list[i]) + j];
    for (int j = 0; j < 3; j++) centre[j] = n < 1 ? 0.f : s[j] / static_cast<float>(n);
}

void KZcalc_geoms_centre_nlist(const float* coords, int32_t n, const int32_t* list, int32_t* node) {
    *node = -1;
    if (n < 1) return;
    float c[3];
    KZcalc_geoms_centre(coords, n, list, c);
    float best = 0;
    for (int32_t i = 0; i < n; i++) {
        const float* p = coords + 3 * static_cast<int64_t>(list[i]);
        const float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Squared distances are enough for ordering, and the strict comparison keeps the earlier
        // node on a tie.
        if (i == 0 || s < best) {
            best = s;
            *node = list[i];
        }
    }
}

int KZcalc_geoms_tri_includes_node(const int32_t* tri, int32_t node) {
    return (tri[0] == node || tri[1] == node || tri[2] == node) ? 1 : 0;
}

// Counts list entries that are corners and stops at the third, so the list must not repeat a node.
int KZcalc_geoms_nodes_include_tri(int32_t n, const int32_t* list, const int32_t* tri) {
    int found = 0;
    for (int32_t i = 0; i < n; i++) {
        if (KZcalc_geoms_tri_includes_node(tri, list[i]) && ++found >= 3) return 1;
    }
    return 0;
}
