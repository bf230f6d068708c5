#include "tet_zones.h"

#include <algorithm>
#include <array>
#include <cmath>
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
    // The node within r of p (the nearest of those), or -1.
    int find(const double* p, double r) const {
        int best = -1;
        double best_d = r * r;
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
                        if (d <= best_d) best_d = d, best = i;
                    }
                }
        return best;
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

    std::vector<int> node_of(static_cast<std::size_t>(surface.npoints()));
    for (int i = 0; i < surface.npoints(); ++i) {
        const double* p = &surface.xyz[3 * i];
        node_of[static_cast<std::size_t>(i)] = grid.find(p, std::max(r, std::min(rounding(p), rounding(far))));
    }
    std::set<Face> cut;
    for (int t = 0; t < surface.ntri(); ++t) {
        const int a = node_of[surface.tri[3 * t]], b = node_of[surface.tri[3 * t + 1]], c = node_of[surface.tri[3 * t + 2]];
        if (a < 0 || b < 0 || c < 0 || a == b || b == c || a == c) {
            err = "surface triangle " + std::to_string(t + 1) + " lies on no face of the mesh";
            return false;
        }
        cut.insert(sorted_face(a, b, c));
    }

    // tetrahedra joined across every face that is not on the surface
    std::vector<int> parent(static_cast<std::size_t>(m.ntet()));
    std::iota(parent.begin(), parent.end(), 0);
    std::unordered_map<Face, int, FaceHash> first;  // face -> the tetrahedron seen with it
    first.reserve(2 * static_cast<std::size_t>(m.ntet()));
    static const int kFace[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    std::size_t found = 0;
    for (int t = 0; t < m.ntet(); ++t)
        for (const auto& f : kFace) {
            const int* v = &m.tet[4 * t];
            const Face key = sorted_face(v[f[0]], v[f[1]], v[f[2]]);
            auto [it, fresh] = first.emplace(key, t);
            const bool on_surface = cut.count(key) != 0;
            if (fresh) {
                found += on_surface;
                continue;
            }
            if (!on_surface) parent[root(parent, t)] = root(parent, it->second);
        }
    if (found != cut.size()) {
        err = std::to_string(cut.size() - found) + " surface triangles are no face of the mesh";
        return false;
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
