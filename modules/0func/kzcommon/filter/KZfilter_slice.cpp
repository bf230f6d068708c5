#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "KZfilter.h"
#include "KZfilter_faces.h"

namespace kz {
namespace {

// Cut edges per pattern of below nodes (bit k for corner k of (P, Q, S, T)): corners (first,
// second) of each edge in the order that gives the element's corners.
struct CutPattern {
    int n;
    int e[4][2];
};
constexpr int P = 0, Q = 1, S = 2, T = 3;
const CutPattern kCut[16] = {
    {0, {}},                                        // none below
    {3, {{P, Q}, {P, S}, {P, T}}},                  // P
    {3, {{Q, P}, {Q, T}, {Q, S}}},                  // Q
    {4, {{S, P}, {T, P}, {T, Q}, {S, Q}}},          // P, Q
    {3, {{S, P}, {S, Q}, {S, T}}},                  // S
    {4, {{T, P}, {Q, P}, {Q, S}, {T, S}}},          // P, S
    {4, {{P, Q}, {T, Q}, {T, S}, {P, S}}},          // Q, S
    {3, {{T, P}, {T, Q}, {T, S}}},                  // all but T
    {3, {{T, P}, {T, S}, {T, Q}}},                  // T
    {4, {{Q, P}, {S, P}, {S, T}, {Q, T}}},          // P, T
    {4, {{P, T}, {S, T}, {S, Q}, {P, Q}}},          // Q, T
    {3, {{S, P}, {S, T}, {S, Q}}},                  // all but S
    {4, {{P, S}, {Q, S}, {Q, T}, {P, T}}},          // S, T
    {3, {{Q, P}, {Q, S}, {Q, T}}},                  // all but Q
    {3, {{P, Q}, {P, T}, {P, S}}},                  // all but P
    {0, {}},                                        // all below
};

uint64_t edge_id(int a, int b) {
    const uint32_t lo = static_cast<uint32_t>(a < b ? a : b), hi = static_cast<uint32_t>(a < b ? b : a);
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

}  // namespace
}  // namespace kz

int KZfilter_slice_solid2plane(const KfilterMesh* mesh, const unsigned char* mask, const float* values, float level,
                               KfilterMesh* section) {
    section->nnodes = section->nsolid = section->nrubb = 0;
    section->coords = nullptr;
    section->solist = section->soprop = section->shlist = section->shprop = nullptr;
    if (mesh->nnodes < 1 || mesh->nsolid < 1) return 1;
    std::unordered_map<uint64_t, int> edge_point;  // each cut edge gives one shared point
    std::vector<float> pts;
    std::vector<int> tri, triprop, quad, quadprop;
    try {
        for (int s = 0; s < mesh->nsolid; ++s) {
            if (mask && !mask[s]) continue;
            const int* v = mesh->solist + 4 * s;
            bool inside = true;
            for (int k = 0; k < 4; ++k) inside = inside && v[k] >= 0 && v[k] < mesh->nnodes;
            if (!inside) continue;  // a solid naming a node beyond the mesh cannot be cut
            int below = 0;
            for (int k = 0; k < 4; ++k)
                if (values[v[k]] < level) below |= 1 << k;
            const kz::CutPattern& cut = kz::kCut[below];
            if (cut.n == 0) continue;
            int corner[4];
            for (int e = 0; e < cut.n; ++e) {
                const int a = v[cut.e[e][0]], b = v[cut.e[e][1]];
                const auto [it, fresh] = edge_point.try_emplace(kz::edge_id(a, b), static_cast<int>(pts.size() / 3));
                if (fresh) {
                    const float t = (level - values[a]) / (values[b] - values[a]);
                    for (int c = 0; c < 3; ++c) {
                        const float pa = mesh->coords[3 * a + c], pb = mesh->coords[3 * b + c];
                        pts.push_back(pa + (pb - pa) * t);
                    }
                }
                corner[e] = it->second;
            }
            if (cut.n == 3) {
                tri.insert(tri.end(), corner, corner + 3);
                triprop.push_back(s);
            } else {
                quad.insert(quad.end(), corner, corner + 4);
                quadprop.push_back(s);
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (pts.empty() || (triprop.empty() && quadprop.empty())) return 1;
    if (!kz::to_block(pts, &section->coords) || !kz::to_block(tri, &section->solist) ||
        !kz::to_block(triprop, &section->soprop) || !kz::to_block(quad, &section->shlist) ||
        !kz::to_block(quadprop, &section->shprop)) {
        KZfilter_struct_mesh_free(section);
        return -1;
    }
    section->nnodes = static_cast<int>(pts.size() / 3);
    section->nsolid = static_cast<int>(triprop.size());
    section->nrubb = static_cast<int>(quadprop.size());
    return 1;
}

int KZfilter_offset_surf(int nnodes, int nshell, const float* coords, const int* shlist, float distance,
                         float** newcoords) {
    *newcoords = nullptr;
    if (nnodes < 1) return -1;
    for (long i = 0; i < 3L * (nshell > 0 ? nshell : 0); ++i)
        if (shlist[i] < 0 || shlist[i] >= nnodes) return -1;
    std::vector<double> sum;
    std::vector<int> count;
    try {
        sum.assign(3 * static_cast<std::size_t>(nnodes), 0.0);
        count.assign(static_cast<std::size_t>(nnodes), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int t = 0; t < nshell; ++t) {
        float tri[9];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) tri[3 * k + c] = coords[3 * shlist[3 * t + k] + c];
        double n[3] = {0, 0, 0};
        KZcalc_measure_unit_normfd(tri, n);
        for (int k = 0; k < 3; ++k) {
            const int node = shlist[3 * t + k];
            for (int c = 0; c < 3; ++c) sum[3 * node + c] += n[c];
            ++count[node];
        }
    }
    float* out = static_cast<float*>(std::malloc(sizeof(float) * 3 * static_cast<std::size_t>(nnodes)));
    if (!out) return -1;
    for (int i = 0; i < nnodes; ++i) {
        if (count[i] == 0) {
            for (int c = 0; c < 3; ++c) out[3 * i + c] = coords[3 * i + c];
            continue;
        }
        double avg[3], u[3];
        for (int c = 0; c < 3; ++c) avg[c] = sum[3 * i + c] / count[i];
        KZcalc_measure_vector_normd(avg, u);
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = static_cast<float>(static_cast<double>(distance) * u[c] + coords[3 * i + c]);
    }
    *newcoords = out;
    return 1;
}
