#include <algorithm>
#include <new>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "KZfilter.h"
#include "KZfilter_faces.h"

namespace kz {
namespace {

bool nodes_in_range(const int* list, long count, int nnodes) {
    for (long i = 0; i < count; ++i)
        if (list[i] < 0 || list[i] >= nnodes) return false;
    return true;
}

// Matched flag per face number 4s + f: faces met twice or more end matched. `either` compares
// when at least one of the two faces is unmatched, otherwise only when the later one is.
bool match_faces(int nsolid, const int* solist, const unsigned char* select, bool either,
                 std::vector<unsigned char>& matched) {
    std::vector<int> keys, faces;
    try {
        if (!sorted_faces(nsolid, solist, select, keys, faces)) return false;
        matched.assign(4 * static_cast<std::size_t>(nsolid), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    walk_equal_faces(
        solist, keys, faces,
        [&](int fi, int fj) { return either ? (matched[fi] && matched[fj]) : matched[fj] != 0; },
        [&](int fi, int fj) {
            matched[fi] = matched[fj] = 1;
            return false;
        });
    return true;
}

}  // namespace
}  // namespace kz

int KZfilter_extract_surfnodes(int nnodes, int nsolid, const int* solist, unsigned char* nodemask) {
    if (nnodes < 1 || nsolid < 1) return -1;
    if (!kz::nodes_in_range(solist, 4L * nsolid, nnodes)) return -1;
    std::vector<unsigned char> matched;
    if (!kz::match_faces(nsolid, solist, nullptr, false, matched)) return -1;
    std::fill(nodemask, nodemask + nnodes, 0);
    for (std::size_t f = 0; f < matched.size(); ++f) {
        if (matched[f]) continue;
        int t[3];
        kz::face_nodes(solist, static_cast<int>(f), t);
        nodemask[t[0]] = nodemask[t[1]] = nodemask[t[2]] = 1;
    }
    return 1;
}

int KZfilter_extract_surf(int nnodes, int nsolid, const int* solist, const unsigned char* solmask, int* nsurf_tri,
                          int** solseq, int** surf_tris) {
    *nsurf_tri = 0;
    *solseq = *surf_tris = nullptr;
    if (nnodes < 1 || nsolid < 1) return 1;
    if (solmask && std::none_of(solmask, solmask + nsolid, [](unsigned char c) { return c != 0; })) return -1;
    std::vector<unsigned char> matched;
    if (!kz::match_faces(nsolid, solist, solmask, true, matched)) return -1;
    std::vector<int> seq, tris;
    try {
        for (int s = 0; s < nsolid; ++s) {
            if (solmask && !solmask[s]) continue;
            for (int f = 0; f < 4; ++f) {
                if (matched[4 * s + f]) continue;
                int t[3];
                kz::face_nodes(solist, 4 * s + f, t);
                tris.insert(tris.end(), t, t + 3);
                seq.push_back(s);
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (seq.empty()) return 1;
    if (!kz::to_block(seq, solseq) || !kz::to_block(tris, surf_tris)) {
        std::free(*solseq);
        std::free(*surf_tris);
        *solseq = *surf_tris = nullptr;
        return -1;
    }
    *nsurf_tri = static_cast<int>(seq.size());
    return 1;
}

int KZfilter_extract_surf_matchs(int nnodes, int nsolid, int npair, const int* solist, const int* pairs, int* count,
                                 int** matches) {
    *count = 0;
    *matches = nullptr;
    if (nnodes < 1 || nsolid < 1 || npair < 1) return 1;
    std::vector<unsigned char> given;
    std::vector<int> value, out;
    try {
        given.assign(static_cast<std::size_t>(nnodes), 0);
        value.assign(static_cast<std::size_t>(nnodes), 0);
        for (int i = 0; i < npair; ++i) {
            const int node = pairs[2 * i];
            if (node < 0 || node >= nnodes) continue;
            given[node] = 1;
            value[node] = pairs[2 * i + 1];
        }
        auto is_given = [&](int node) { return node >= 0 && node < nnodes && given[node]; };
        for (int f = 0; f < 4 * nsolid; ++f) {
            int t[3];
            kz::face_nodes(solist, f, t);
            if (!is_given(t[0]) || !is_given(t[1]) || !is_given(t[2])) continue;
            const int m[6] = {t[0], t[1], t[2], value[t[0]], value[t[1]], value[t[2]]};
            out.insert(out.end(), m, m + 6);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (out.empty()) return 1;
    if (!kz::to_block(out, matches)) return -1;
    *count = static_cast<int>(out.size() / 6);
    return 1;
}

namespace kz {
namespace {
// One ring around the seeds: free nodes of a triangle that holds a seed become grown.
void grow_ring(int nshell, const int* shlist, unsigned char* mask) {
    for (int t = 0; t < nshell; ++t) {
        const int* tr = shlist + 3 * t;
        if (mask[tr[0]] != 1 && mask[tr[1]] != 1 && mask[tr[2]] != 1) continue;
        for (int k = 0; k < 3; ++k)
            if (mask[tr[k]] == 0) mask[tr[k]] = 2;
    }
}
}  // namespace
}  // namespace kz

int KZfilter_expansion_shell_node(int flag, int nnodes, int nshell, const int* shlist, unsigned char* nodemask,
                                  int* count, int** nodes) {
    *count = 0;
    *nodes = nullptr;
    if (nnodes < 1) return 1;
    if (nshell > 0 && !kz::nodes_in_range(shlist, 3L * nshell, nnodes)) return -1;
    kz::grow_ring(nshell, shlist, nodemask);
    std::vector<int> out;
    try {
        for (int i = 0; i < nnodes; ++i)
            if ((flag == 0) == (nodemask[i] != 0)) out.push_back(i);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!kz::to_block(out, nodes)) return -1;
    *count = static_cast<int>(out.size());
    return 1;
}

int KZfilter_expansion_shell_cell(int flag, int nshell, const int* shlist, unsigned char* nodemask, int* count,
                                  int** tris) {
    *count = 0;
    *tris = nullptr;
    if (nshell < 1) return 1;
    kz::grow_ring(nshell, shlist, nodemask);
    std::vector<int> out;
    try {
        for (int t = 0; t < nshell; ++t) {
            const int* tr = shlist + 3 * t;
            const bool all_set = nodemask[tr[0]] && nodemask[tr[1]] && nodemask[tr[2]];
            const bool all_free = !nodemask[tr[0]] && !nodemask[tr[1]] && !nodemask[tr[2]];
            if (flag == 0 ? all_set : all_free) out.push_back(t);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!kz::to_block(out, tris)) return -1;
    *count = static_cast<int>(out.size());
    return 1;
}

int KZfilter_extract_match_shell(int ntri, int ngroup, const int* tris, const int* group, unsigned char* groupmask) {
    if (ngroup < 1) return 1;
    std::fill(groupmask, groupmask + ngroup, 1);
    if (ntri < 1 || ngroup == 1) return 1;
    std::vector<int> keys, order;
    try {
        keys.resize(static_cast<std::size_t>(ntri));
        order.resize(static_cast<std::size_t>(ntri));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int t = 0; t < ntri; ++t) {
        keys[t] = kz::face_key(tris + 3 * t);
        order[t] = t;
    }
    if (KZcalc_qsort(keys.data(), order.data(), ntri) != 1) return -1;
    KfilterSpecHash* table = nullptr;
    if (KZfilter_spechash_init(ngroup, &table) != 1) return -1;
    for (int i = 0; i < ntri; ++i)
        for (int j = i + 1; j < ntri && keys[j] == keys[i]; ++j) {
            const int a = order[i], b = order[j];
            const int pair[2] = {group[a], group[b]};
            if (pair[0] == pair[1] || pair[0] < 0 || pair[1] < 0 || pair[0] >= ngroup || pair[1] >= ngroup) continue;
            if (!kz::same_set(tris + 3 * a, tris + 3 * b)) continue;
            if (KZfilter_spechash_add(pair, table) != 1) {
                KZfilter_spechash_free(ngroup, &table);
                return -1;
            }
        }
    KZfilter_spechash_calcall(ngroup, table);
    for (int g = 1; g < ngroup; ++g) groupmask[g] = table[g].state == 2 ? 1 : 0;
    KZfilter_spechash_free(ngroup, &table);
    return 1;
}

int KZfilter_extract_edgenodes(int nnodes, int nshell, const int* shlist, unsigned char* nodemask) {
    if (nnodes < 1 || nshell < 1) return -1;
    if (!kz::nodes_in_range(shlist, 3L * nshell, nnodes)) return -1;
    if (static_cast<int64_t>(nshell) * 3 > INT32_MAX) return -1;
    const int nedge = 3 * nshell;
    std::vector<int> keys, edges;
    std::vector<unsigned char> matched;
    try {
        keys.resize(static_cast<std::size_t>(nedge));
        edges.resize(static_cast<std::size_t>(nedge));
        matched.assign(static_cast<std::size_t>(nedge), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Edge k of triangle t is (v[k], v[(k + 1) % 3]), numbered 3t + k.
    auto ends = [&](int e, int& a, int& b) {
        const int* tr = shlist + 3 * (e / 3);
        a = tr[e % 3];
        b = tr[(e % 3 + 1) % 3];
    };
    for (int e = 0; e < nedge; ++e) {
        int a, b;
        ends(e, a, b);
        keys[e] = static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
        edges[e] = e;
    }
    if (KZcalc_qsort(keys.data(), edges.data(), nedge) != 1) return -1;
    for (int i = 0; i < nedge; ++i) {
        int a, b;
        ends(edges[i], a, b);
        for (int j = i + 1; j < nedge && keys[j] == keys[i]; ++j) {
            if (matched[edges[j]]) continue;
            int c, d;
            ends(edges[j], c, d);
            if ((a == c && b == d) || (a == d && b == c)) matched[edges[i]] = matched[edges[j]] = 1;
        }
    }
    std::fill(nodemask, nodemask + nnodes, 0);
    for (int e = 0; e < nedge; ++e) {
        if (matched[e]) continue;
        int a, b;
        ends(e, a, b);
        nodemask[a] = nodemask[b] = 1;
    }
    return 1;
}
