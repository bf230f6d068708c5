#include "tet_zones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <unordered_map>

namespace kz::tools {
namespace {

// Mesh nodes by grid cell, for the node nearest to a surface point.
class NodeGrid {
public:
    NodeGrid(const TetMesh& m, const double* lo, double cell) : m_(m), lo_{lo[0], lo[1], lo[2]}, cell_(cell > 0 ? cell : 1.0) {
        for (int i = 0; i < m.nnodes(); ++i) cells_[key(&m.xyz[3 * i])].push_back(i);
    }
    // The nodes within r of p, nearest first, at most `most` of them.
    std::vector<int> near(const double* p, double r, std::size_t most) const {
        std::vector<std::pair<double, int>> found;
        const long long c[3] = {cell(p[0], 0), cell(p[1], 1), cell(p[2], 2)};
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto it = cells_.find(pack(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (it == cells_.end()) continue;
                    for (int i : it->second) {
                        const double* q = &m_.xyz[3 * i];
                        const double d = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                         (p[2] - q[2]) * (p[2] - q[2]);
                        if (d <= r * r) found.emplace_back(d, i);
                    }
                }
        std::sort(found.begin(), found.end());
        std::vector<int> nodes;
        for (std::size_t k = 0; k < found.size() && k < most; ++k) nodes.push_back(found[k].second);
        return nodes;
    }

private:
    long long cell(double v, int k) const { return static_cast<long long>(std::floor((v - lo_[k]) / cell_)); }
    static long long pack(long long x, long long y, long long z) {
        return ((x & 0x1fffff) << 42) | ((y & 0x1fffff) << 21) | (z & 0x1fffff);
    }
    long long key(const double* p) const { return pack(cell(p[0], 0), cell(p[1], 1), cell(p[2], 2)); }
    const TetMesh& m_;
    double lo_[3];
    double cell_;
    std::unordered_map<long long, std::vector<int>> cells_;
};

struct FaceHash {
    std::size_t operator()(const Face& f) const {
        return std::hash<long long>()((static_cast<long long>(f[0]) * 73856093) ^ (static_cast<long long>(f[1]) * 19349663) ^
                                      (static_cast<long long>(f[2]) * 83492791));
    }
};

int root(std::vector<int>& parent, int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

}  // namespace

bool carve_zones(const TetMesh& m, const Surface& surface, double tol, std::vector<int>& zone, int& nzone,
                 std::string& err) {
    zone.assign(static_cast<std::size_t>(m.ntet()), -1);
    nzone = 0;
    double lo[3], hi[3];
    const double diag = bounding_box(m.xyz.data(), m.nnodes(), lo, hi);
    const double r = std::max(tol, 0.0) * diag;
    // the surface's points are float32: far from the origin their rounding (up to 2^-24 of the largest coordinate
    // in each) outgrows the tolerance, and a point then matches the node within its own rounding
    auto rounding = [](const double* p) {
        return std::ldexp(std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])}), -23);
    };
    const double far[3] = {std::max(std::fabs(lo[0]), std::fabs(hi[0])), std::max(std::fabs(lo[1]), std::fabs(hi[1])),
                           std::max(std::fabs(lo[2]), std::fabs(hi[2]))};
    const NodeGrid grid(m, lo, std::max({r, rounding(far), diag * 1e-3}));

    // the mesh's faces, each with the tetrahedron first seen with it and whether it bounds a region (on the
    // outside, or between tetrahedra of different regions)
    struct FaceOf {
        int first;
        bool bounds;
    };
    std::unordered_map<Face, FaceOf, FaceHash> faces;
    faces.reserve(2 * static_cast<std::size_t>(m.ntet()));
    static const int kFace[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    for (int t = 0; t < m.ntet(); ++t)
        for (const auto& f : kFace) {
            const int* v = &m.tet[4 * t];
            auto [it, fresh] = faces.emplace(sorted_face(v[f[0]], v[f[1]], v[f[2]]), FaceOf{t, true});
            if (!fresh) it->second.bounds = m.region[t] != m.region[it->second.first];
        }

    // A surface point's candidate nodes: those that round to it in float32 (the surface's file holds each node so
    // rounded), else those nearest to it within the tolerance. Where rounding makes several nodes one point (far
    // from the origin, or a fine mesh), the triangle's own corners tell them apart: the candidates that make a
    // face of the mesh, a face that bounds a region before one inside a region.
    std::unordered_map<Face, std::vector<int>, FaceHash> by_float;
    auto float_key = [](const double* p) {
        Face k;
        for (int d = 0; d < 3; ++d) {
            const float f = static_cast<float>(p[d]);
            std::memcpy(&k[d], &f, sizeof f);
        }
        return k;
    };
    by_float.reserve(static_cast<std::size_t>(m.nnodes()));
    for (int i = 0; i < m.nnodes(); ++i) by_float[float_key(&m.xyz[3 * i])].push_back(i);
    constexpr std::size_t kMostCandidates = 8;
    std::vector<std::vector<int>> candidates(static_cast<std::size_t>(surface.npoints()));
    for (int i = 0; i < surface.npoints(); ++i) {
        const double* p = &surface.xyz[3 * i];
        const auto exact = by_float.find(float_key(p));
        if (exact != by_float.end())
            candidates[i] = exact->second;
        else
            candidates[i] = grid.near(p, std::max(r, std::min(rounding(p), rounding(far))), kMostCandidates);
    }
    std::set<Face> cut;
    for (int t = 0; t < surface.ntri(); ++t) {
        const std::vector<int>& ca = candidates[surface.tri[3 * t]];
        const std::vector<int>& cb = candidates[surface.tri[3 * t + 1]];
        const std::vector<int>& cc = candidates[surface.tri[3 * t + 2]];
        Face best{};
        int rank = 0;  // 2 a face bounding a region, 1 another face, 0 none
        for (std::size_t i = 0; i < ca.size() && rank < 2; ++i)
            for (std::size_t j = 0; j < cb.size() && rank < 2; ++j)
                for (std::size_t k = 0; k < cc.size() && rank < 2; ++k) {
                    const int a = ca[i], b = cb[j], c = cc[k];
                    if (a == b || b == c || a == c) continue;
                    const Face f = sorted_face(a, b, c);
                    const auto it = faces.find(f);
                    if (it == faces.end()) continue;
                    const int r = it->second.bounds ? 2 : 1;
                    if (r > rank) best = f, rank = r;
                }
        if (rank > 0) cut.insert(best);
        if (rank == 0) {
            err = "surface triangle " + std::to_string(t + 1) + " lies on no face of the mesh";
            return false;
        }
    }

    // tetrahedra joined across every face that is not on the surface
    std::vector<int> parent(static_cast<std::size_t>(m.ntet()));
    std::iota(parent.begin(), parent.end(), 0);
    for (int t = 0; t < m.ntet(); ++t)
        for (const auto& f : kFace) {
            const int* v = &m.tet[4 * t];
            const Face key = sorted_face(v[f[0]], v[f[1]], v[f[2]]);
            const int other = faces.at(key).first;
            if (other != t && !cut.count(key)) parent[root(parent, t)] = root(parent, other);
        }
    std::unordered_map<int, int> number;
    for (int t = 0; t < m.ntet(); ++t) {
        auto [it, fresh] = number.emplace(root(parent, t), nzone);
        if (fresh) ++nzone;
        zone[static_cast<std::size_t>(t)] = it->second;
    }
    return true;
}

}  // namespace kz::tools
