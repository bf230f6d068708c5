// Faces of tetrahedral solids as the mesh filters match them: the four faces of a solid in their
// stored orientation, keyed by the sum of their node numbers and sorted by that key; two faces are
// the same face when their node sets are equal.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace kz {

// Corners of face f of a solid (P, Q, S, T): (P, Q, S), (P, S, T), (P, T, Q), (Q, T, S).
inline constexpr int kTetFace[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};

inline void face_nodes(const int* solist, int face, int* tri) {
    const int* s = solist + 4 * (face / 4);
    const int* f = kTetFace[face % 4];
    tri[0] = s[f[0]];
    tri[1] = s[f[1]];
    tri[2] = s[f[2]];
}

// Key of a node triple: the sum of its node numbers (wrapping, never undefined).
inline int face_key(const int* tri) {
    return static_cast<int>(static_cast<uint32_t>(tri[0]) + static_cast<uint32_t>(tri[1]) +
                            static_cast<uint32_t>(tri[2]));
}

inline void sort3(const int* in, int* out) {
    int a = in[0], b = in[1], c = in[2];
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

inline bool same_set(const int* a, const int* b) {
    int x[3], y[3];
    sort3(a, x);
    sort3(b, y);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

// Sorted face keys of the selected solids (all when select is null), with the face numbers
// 4s + f carried along. false when memory runs out or the sort fails.
bool sorted_faces(int nsolid, const int* solist, const unsigned char* select, std::vector<int>& keys,
                  std::vector<int>& faces);

// Walks the sorted faces; for each face i, the later faces j of the same key in sorted order,
// skipping those for which skip(fi, fj) holds, and calls match(fi, fj) for every one with the same
// node set (face numbers 4s + f); the walk from face i stops when match returns true.
template <class Skip, class Match>
void walk_equal_faces(const int* solist, const std::vector<int>& keys, const std::vector<int>& faces, Skip skip,
                      Match match) {
    const std::size_t n = faces.size();
    for (std::size_t i = 0; i < n; ++i) {
        int ti[3];
        face_nodes(solist, faces[i], ti);
        for (std::size_t j = i + 1; j < n && keys[j] == keys[i]; ++j) {
            if (skip(faces[i], faces[j])) continue;
            int tj[3];
            face_nodes(solist, faces[j], tj);
            if (same_set(ti, tj) && match(faces[i], faces[j])) break;
        }
    }
}

// Faces matched as the boundary-triangle extraction does: each face gets the pair (kind of its
// solid, kind on the other side or -1); faces between solids of equal kind are dropped. Output:
// the remaining faces in sorted key order as node triples with their pairs. false on failure.
bool boundary_faces(int nsolid, const int* solist, const int* kind, std::vector<int>& tris,
                    std::vector<int>& pairs);

// Copies a vector into a new heap block (null for an empty vector); false without memory.
template <class T>
bool to_block(const std::vector<T>& v, T** out) {
    *out = nullptr;
    if (v.empty()) return true;
    *out = static_cast<T*>(std::malloc(sizeof(T) * v.size()));
    if (!*out) return false;
    std::memcpy(*out, v.data(), sizeof(T) * v.size());
    return true;
}

}  // namespace kz
