/*
 * Rebuilds the connectivity of tetrahedral meshes: drops unused nodes, splits solids into
 * connected clusters and extracts boundary triangles. The face work rests on one idea: each face
 * gets a key from its nodes, and sorting by key puts candidates for the same face next to each
 * other. A face is named by the number 4s + f, so dividing by 4 gives back the solid. Boundary
 * extraction and face clusters both start from that sorted list, while node clusters use a union
 * of node numbers instead. The public functions clear their outputs first and return 1 on success
 * and -1 on failure.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "KZfilter.h"
#include "KZfilter_faces.h"

namespace kz {

// Fills keys and faces as parallel arrays, ordered by key. With select, only the marked solids
// contribute, but the face numbers still refer to the full solist.
bool sorted_faces(int nsolid, const int* solist, const unsigned char* select, std::vector<int>& keys,
                  std::vector<int>& faces) {
    keys.clear();
    faces.clear();
    if (nsolid < 1) return true;
    // Face numbers are ints, which limits a mesh to 536870911 solids.
    if (static_cast<int64_t>(nsolid) * 4 > INT32_MAX) return false;
    try {
        const std::size_t n = select ? static_cast<std::size_t>(std::count_if(
                                           select, select + nsolid, [](unsigned char c) { return c != 0; }))
                                     : static_cast<std::size_t>(nsolid);
        keys.reserve(4 * n);
        faces.reserve(4 * n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int s = 0; s < nsolid; ++s) {
        if (select && !select[s]) continue;
        for (int f = 0; f < 4; ++f) {
            int tri[3];
            face_nodes(solist, 4 * s + f, tri);
            keys.push_back(face_key(tri));
            faces.push_back(4 * s + f);
        }
    }
    return KZcalc_qsort(keys.data(), faces.data(), static_cast<int>(keys.size())) == 1;
}

// Keeps the faces that have no partner or whose partner is of another kind. A face between two
// kinds comes out twice, once from each side: two solids of kinds 3 and 5 with one common face
// give 8 triangles, three with (3, -1), three with (5, -1), one with (3, 5) and one with (5, 3).
// With equal kinds the common face vanishes and 6 remain.
bool boundary_faces(int nsolid, const int* solist, const int* kind, std::vector<int>& tris,
                    std::vector<int>& pairs) {
    tris.clear();
    pairs.clear();
    std::vector<int> keys, faces, other, flag;
    try {
        if (!sorted_faces(nsolid, solist, nullptr, keys, faces)) return false;
        // -1 stands for no neighbour and stays in the pairs of outer faces.
        other.assign(faces.size(), -1);
        // 0 is a face without partner, 1 a partner of another kind, 2 a partner of the same kind.
        flag.assign(faces.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::size_t n = faces.size();
    // other[] and flag[] are indexed by the face number 4s + f.
    walk_equal_faces(
        solist, keys, faces, [&](int, int fj) { return flag[fj] != 0; },
        [&](int fi, int fj) {
            const int ki = kind[fi / 4], kj = kind[fj / 4];
            other[fi] = kj;
            other[fj] = ki;
            flag[fi] = flag[fj] = (ki == kj) ? 2 : 1;
            return true;
        });
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (flag[faces[i]] != 2) ++count;
    try {
        tris.resize(3 * count);
        pairs.resize(2 * count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t k = 0;
    // Output follows the sorted key order, not the order of the solids.
    for (std::size_t i = 0; i < n; ++i) {
        const int f = faces[i];
        if (flag[f] == 2) continue;
        face_nodes(solist, f, &tris[3 * k]);
        pairs[2 * k] = kind[f / 4];
        pairs[2 * k + 1] = other[f];
        ++k;
    }
    return true;
}

}  // namespace kz

// Copies the mesh without the nodes that no solid or shell names. Returns 0 when there is nothing
// to copy. Only coordinates, solids and shells are filled, not soprop or shprop.
int KZfilter_reconstruct_mesh(const KfilterMesh* in, KfilterMesh* out) {
    KZfilter_struct_mesh_init(out);
    if (in->nnodes < 1 || (in->nsolid < 1 && in->nshell < 1)) return 0;
    const int nsolid = std::max(in->nsolid, 0), nshell = std::max(in->nshell, 0);
    std::vector<int> newnum;
    try {
        newnum.assign(static_cast<std::size_t>(in->nnodes), -1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // A node number outside the mesh is refused rather than read past the coordinates.
    auto mark = [&](const int* list, int count, int width) {
        for (long i = 0; i < static_cast<long>(count) * width; ++i) {
            if (list[i] < 0 || list[i] >= in->nnodes) return false;
            newnum[list[i]] = 0;
        }
        return true;
    };
    if (!mark(in->solist, nsolid, 4) || !mark(in->shlist, nshell, 3)) return -1;
    int kept = 0;
    // Ascending numbering keeps the order of the nodes: of five nodes with 1, 3 and 4 in use,
    // newnum becomes -1, 0, -1, 1, 2.
    for (int& v : newnum)
        if (v == 0) v = kept++;
    out->coords = static_cast<float*>(std::malloc(sizeof(float) * 3 * static_cast<std::size_t>(kept)));
    if (nsolid > 0) out->solist = static_cast<int*>(std::malloc(sizeof(int) * 4 * static_cast<std::size_t>(nsolid)));
    if (nshell > 0) out->shlist = static_cast<int*>(std::malloc(sizeof(int) * 3 * static_cast<std::size_t>(nshell)));
    if (!out->coords || (nsolid > 0 && !out->solist) || (nshell > 0 && !out->shlist)) {
        KZfilter_struct_mesh_free(out);
        return -1;
    }
    for (int i = 0; i < in->nnodes; ++i)
        if (newnum[i] >= 0)
            for (int c = 0; c < 3; ++c) out->coords[3 * newnum[i] + c] = in->coords[3 * i + c];
    for (long i = 0; i < 4L * nsolid; ++i) out->solist[i] = newnum[in->solist[i]];
    for (long i = 0; i < 3L * nshell; ++i) out->shlist[i] = newnum[in->shlist[i]];
    out->nnodes = kept;
    out->nsolid = nsolid;
    out->nshell = nshell;
    return 1;
}

// Groups solids joined face to face by a breadth-first walk. The output lists the solids cluster
// by cluster, and clusterof is parallel to that new list, not to solist. Clusters are numbered
// from 0 by their lowest-numbered solid.
int KZfilter_reconstruct_cluster(int nsolid, const int* solist, int* ncluster, int** clustsolist, int** clusterof) {
    *ncluster = 0;
    *clustsolist = nullptr;
    *clusterof = nullptr;
    if (nsolid < 1) return 1;
    std::vector<int> keys, faces, where, queue, cluster;
    std::vector<unsigned char> bits, state;  // state: 0 unseen, 1 queued, 2 finished
    try {
        if (!kz::sorted_faces(nsolid, solist, nullptr, keys, faces)) return -1;
        // One bit for each of the four faces, set once the face is dealt with; 15 means the solid
        // is done.
        bits.assign(static_cast<std::size_t>(nsolid), 0);
        state.assign(static_cast<std::size_t>(nsolid), 0);
        cluster.assign(static_cast<std::size_t>(nsolid), 0);
        where.resize(faces.size());
        queue.reserve(static_cast<std::size_t>(nsolid));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int nfaces = static_cast<int>(keys.size());
    // Sorted place of every face: the run of its key is found from there without a search.
    for (int j = 0; j < nfaces; ++j) where[faces[j]] = j;
    std::size_t head = 0;
    // Solid 0 is the first seed. next_unseen only moves forward, because no state returns to 0.
    int cur = 0, next_unseen = 1;
    queue.push_back(0);
    state[0] = 1;
    for (;;) {
        const int s = queue[head];
        // Every pass either closes a solid here or sets a further bit below, so the loop ends.
        if (bits[s] == 15) {
            cluster[s] = cur;
            state[s] = 2;
            ++head;
            if (head < queue.size()) continue;
            while (next_unseen < nsolid && state[next_unseen] != 0) ++next_unseen;
            ++cur;
            if (next_unseen >= nsolid) break;
            queue.push_back(next_unseen);
            state[next_unseen] = 1;
            continue;
        }
        // The lowest face not yet handled: bits 5 (faces 0 and 2) gives f = 1.
        int f = 0;
        while (bits[s] & (1 << f)) ++f;
        int tri[3];
        kz::face_nodes(solist, 4 * s + f, tri);
        const int key = kz::face_key(tri);
        int pos = where[4 * s + f];
        while (pos > 0 && keys[pos - 1] == key) --pos;
        for (int j = pos; j >= 0 && j < nfaces && keys[j] == key; ++j) {
            const int g = faces[j], t = g / 4, fg = g % 4;
            if (t == s || state[t] == 2 || (bits[t] & (1 << fg))) continue;
            int tg[3];
            kz::face_nodes(solist, g, tg);
            // Different faces may have equal keys, so the nodes themselves are compared.
            if (!kz::same_set(tri, tg)) continue;
            bits[t] |= static_cast<unsigned char>(1 << fg);
            if (bits[t] == 15) {
                // Four matches are needed to get here, and the first of them queued t; its cluster
                // is assigned when the head reaches it.
                state[t] = 2;
            } else if (state[t] == 0) {
                state[t] = 1;
                queue.push_back(t);
            }
            // One partner per face: a third solid on the same face is not joined through it here.
            break;
        }
        // Set even without a partner, which is the case of an outer face.
        bits[s] |= static_cast<unsigned char>(1 << f);
    }
    int* list = static_cast<int*>(std::malloc(sizeof(int) * 4 * static_cast<std::size_t>(nsolid)));
    int* of = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(nsolid)));
    if (!list || !of) {
        std::free(list);
        std::free(of);
        return -1;
    }
    if (cur == 1) {
        std::memcpy(list, solist, sizeof(int) * 4 * static_cast<std::size_t>(nsolid));
        std::fill(of, of + nsolid, 0);
    } else {
        std::vector<int> start(static_cast<std::size_t>(cur) + 1, 0);
        for (int s = 0; s < nsolid; ++s) ++start[cluster[s] + 1];
        // Counting sort: clusters 0, 1, 0 give start 0, 2, 3, so solids 0 and 2 go to places 0 and
        // 1, and solid 1 to place 2. Order within a cluster is kept.
        for (int c = 0; c < cur; ++c) start[c + 1] += start[c];
        for (int s = 0; s < nsolid; ++s) {
            const int p = start[cluster[s]]++;
            std::memcpy(list + 4 * static_cast<std::size_t>(p), solist + 4 * static_cast<std::size_t>(s), 4 * sizeof(int));
            of[p] = cluster[s];
        }
    }
    *ncluster = cur;
    *clustsolist = list;
    *clusterof = of;
    return 1;
}

// Labels nodes, not solids, from 1; a node that no solid names gets 0. One shared node is enough
// to join: solids (0, 1, 2, 3) and (3, 4, 5, 6) form a single cluster here, but two in the
// face-based function.
int KZfilter_reconstruct_clusternode(int nnodes, int nsolid, const int* solist, int* ncluster, int** nodeclust) {
    *ncluster = 0;
    *nodeclust = nullptr;
    if (nnodes < 0 || nsolid < 1) return 1;
    for (long i = 0; i < 4L * nsolid; ++i)
        if (solist[i] < 0 || solist[i] >= nnodes) return -1;
    // Solids joined through shared nodes, by union of their nodes; a cluster is numbered by the
    // order of its lowest-numbered solid, as a sweep from the lowest unmarked solid numbers it.
    std::vector<int> parent, label;
    try {
        parent.resize(static_cast<std::size_t>(nnodes));
        label.assign(static_cast<std::size_t>(nnodes), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[x] != x) {
            // Halves the path on the way up, which keeps later lookups short.
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    for (int s = 0; s < nsolid; ++s) {
        const int r = find(solist[4 * s]);
        for (int c = 1; c < 4; ++c) {
            const int o = find(solist[4 * s + c]);
            // r stays a root because the other tree is hung below it, so it need not be looked up
            // again.
            if (o != r) parent[o] = r;
        }
    }
    std::vector<int> root_label;
    try {
        root_label.assign(static_cast<std::size_t>(nnodes), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int count = 0;
    for (int s = 0; s < nsolid; ++s) {
        const int r = find(solist[4 * s]);
        // 0 means that the root has no number yet, hence the count from 1.
        if (root_label[r] == 0) root_label[r] = ++count;
        for (int c = 0; c < 4; ++c) label[solist[4 * s + c]] = root_label[r];
    }
    int* out = static_cast<int*>(std::malloc(sizeof(int) * (nnodes > 0 ? static_cast<std::size_t>(nnodes) : 1)));
    if (!out) return -1;
    std::copy(label.begin(), label.end(), out);
    *ncluster = count;
    *nodeclust = out;
    return 1;
}

// Boundary triangles by kind; shkind holds two values per triangle, the kind of its own solid and
// that of the neighbour, or -1 outside.
int KZfilter_reconstruct_solid2shell(int nsolid, const int* solist, const int* sokind, int* nshell, int** shlist,
                                     int** shkind) {
    *nshell = 0;
    *shlist = nullptr;
    *shkind = nullptr;
    if (nsolid < 1) return 1;
    std::vector<int> tris, pairs;
    if (!kz::boundary_faces(nsolid, solist, sokind, tris, pairs)) return -1;
    if (!kz::to_block(tris, shlist) || !kz::to_block(pairs, shkind)) {
        std::free(*shlist);
        std::free(*shkind);
        *shlist = *shkind = nullptr;
        return -1;
    }
    *nshell = static_cast<int>(pairs.size() / 2);
    return 1;
}
