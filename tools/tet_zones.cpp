#include "tet_zones.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "threads/threads.h"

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

// A point's float32 rounding as three words, the key a surface point is matched to mesh nodes by.
using FloatKey = std::array<std::uint32_t, 3>;
FloatKey float_key(const double* p) {
    FloatKey k;
    for (int d = 0; d < 3; ++d) {
        const float f = static_cast<float>(p[d]);
        std::memcpy(&k[d], &f, sizeof f);
    }
    return k;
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
    // the mesh's faces: each tetrahedron's neighbours, and the tetrahedra around each node to find a face by
    const TetAdjacency adjacency(m);

    // A surface point's candidate nodes: those that round to it in float32 (the surface's file holds each node so
    // rounded), else those nearest to it within the tolerance. Where rounding makes several nodes one point (far
    // from the origin, or a fine mesh), the triangle's own corners tell them apart: the candidates that make a
    // face of the mesh, a face that bounds a region (on the outside, or between tetrahedra of different regions)
    // before one inside a region.
    const int nn = m.nnodes();
    std::vector<std::pair<FloatKey, int>> by_float(static_cast<std::size_t>(nn));
    kz::run_parts(kz::parts_for(nn, 1 << 14), nn, [&](std::int64_t b, std::int64_t e, int) {
        for (std::int64_t i = b; i < e; ++i)
            by_float[static_cast<std::size_t>(i)] = {float_key(&m.xyz[3 * static_cast<std::size_t>(i)]), static_cast<int>(i)};
    });
    std::sort(by_float.begin(), by_float.end());
    constexpr std::size_t kMostCandidates = 8;
    std::unique_ptr<NodeGrid> grid;  // made when a point rounds to no node
    auto grid_near = [&](const double* p) {
        return grid->near(p, std::max(r, std::min(rounding(p), rounding(far))), kMostCandidates);
    };
    // the nodes that round to p, in ascending order; empty when none does
    auto exact = [&](const double* p, std::vector<int>& nodes) {
        nodes.clear();
        const FloatKey k = float_key(p);
        auto it = std::lower_bound(by_float.begin(), by_float.end(), std::make_pair(k, -1));
        for (; it != by_float.end() && it->first == k; ++it) nodes.push_back(it->second);
        return !nodes.empty();
    };
    // each surface triangle's face of the mesh: its first tetrahedron and the face's number in it; -1 for a
    // triangle on no face, -2 for one with a point that rounds to no node (matched by the grid afterwards)
    const int ns = surface.ntri();
    std::vector<std::pair<int, int>> hit(static_cast<std::size_t>(ns), {-1, 0});
    auto match = [&](const std::vector<int>* candidates) {
        const std::vector<int>&ca = candidates[0], &cb = candidates[1], &cc = candidates[2];
        std::pair<int, int> best{-1, 0};
        int rank = 0;  // 2 a face bounding a region, 1 another face, 0 none
        for (std::size_t i = 0; i < ca.size() && rank < 2; ++i)
            for (std::size_t j = 0; j < cb.size() && rank < 2; ++j)
                for (std::size_t k = 0; k < cc.size() && rank < 2; ++k) {
                    int f = 0;
                    const int u = adjacency.with_face(ca[i], cb[j], cc[k], &f);
                    if (u < 0) continue;
                    const int other = adjacency.neighbour(u, f);
                    const int rk = other < 0 || m.region[static_cast<std::size_t>(u)] != m.region[static_cast<std::size_t>(other)] ? 2 : 1;
                    if (rk > rank) best = {u, f}, rank = rk;
                }
        return best;
    };
    std::atomic<bool> need_grid{false};
    kz::run_parts(kz::parts_for(ns, 1 << 12), ns, [&](std::int64_t b, std::int64_t e, int) {
        std::vector<int> candidates[3];
        for (std::int64_t t = b; t < e; ++t) {
            bool all = true;
            for (int k = 0; k < 3; ++k)
                all = all && exact(&surface.xyz[3 * static_cast<std::size_t>(surface.tri[3 * t + k])], candidates[k]);
            if (!all) {
                hit[static_cast<std::size_t>(t)].first = -2;
                need_grid = true;
                continue;
            }
            hit[static_cast<std::size_t>(t)] = match(candidates);
        }
    });
    if (need_grid) {
        grid = std::make_unique<NodeGrid>(m, lo, std::max({r, rounding(far), diag * 1e-3}));
        std::vector<int> candidates[3];
        for (int t = 0; t < ns; ++t) {
            if (hit[static_cast<std::size_t>(t)].first != -2) continue;
            for (int k = 0; k < 3; ++k) {
                const double* p = &surface.xyz[3 * static_cast<std::size_t>(surface.tri[3 * t + k])];
                if (!exact(p, candidates[k])) candidates[k] = grid_near(p);
            }
            hit[static_cast<std::size_t>(t)] = match(candidates);
        }
    }
    // the faces on the surface, marked on both their tetrahedra
    std::vector<unsigned char> cut(4 * static_cast<std::size_t>(m.ntet()), 0);
    for (int t = 0; t < ns; ++t) {
        const auto [u, f] = hit[static_cast<std::size_t>(t)];
        if (u < 0) {
            const std::string n = std::to_string(t + 1);
            err = in_lang("surface triangle " + n + " lies on no face of the mesh",
                          "表面の三角形 " + n + " はメッシュのどの面にもありません");
            return false;
        }
        cut[4 * static_cast<std::size_t>(u) + f] = 1;
        const int other = adjacency.neighbour(u, f);
        if (other < 0) continue;
        for (int g = 0; g < 4; ++g)
            if (adjacency.neighbour(other, g) == u) cut[4 * static_cast<std::size_t>(other) + g] = 1;
    }

    // tetrahedra joined across every face that is not on the surface, on the machine's threads: each tree's root
    // linked below the other's when it is the larger (so a zone's root is its first tetrahedron), the zones
    // numbered in the order of their roots
    const int nt = m.ntet();
    std::vector<std::atomic<int>> parent(static_cast<std::size_t>(nt));
    const int parts = kz::parts_for(nt, 1 << 14);
    kz::run_parts(parts, nt, [&](std::int64_t b, std::int64_t e, int) {
        for (std::int64_t t = b; t < e; ++t) parent[static_cast<std::size_t>(t)].store(static_cast<int>(t), std::memory_order_relaxed);
    });
    auto find = [&](int x) {
        for (;;) {
            int p = parent[static_cast<std::size_t>(x)].load(std::memory_order_relaxed);
            if (p == x) return x;
            const int g = parent[static_cast<std::size_t>(p)].load(std::memory_order_relaxed);
            if (g != p) parent[static_cast<std::size_t>(x)].compare_exchange_weak(p, g, std::memory_order_relaxed);
            x = g;
        }
    };
    kz::run_parts(parts, nt, [&](std::int64_t b, std::int64_t e, int) {
        for (std::int64_t t = b; t < e; ++t)
            for (int f = 0; f < 4; ++f) {
                const int u = adjacency.neighbour(static_cast<int>(t), f);
                if (u < 0 || u == t || cut[4 * static_cast<std::size_t>(t) + f]) continue;
                for (int x = find(static_cast<int>(t)), y = find(u); x != y; x = find(x), y = find(y)) {
                    if (x < y) std::swap(x, y);
                    int expected = x;
                    if (parent[static_cast<std::size_t>(x)].compare_exchange_strong(expected, y, std::memory_order_relaxed)) break;
                }
            }
    });
    // each tetrahedron's root, and the roots' numbers: how many roots come before each part, then within it
    std::vector<int> roots_before(static_cast<std::size_t>(parts) + 1, 0);
    kz::run_parts(parts, nt, [&](std::int64_t b, std::int64_t e, int p) {
        int n = 0;
        for (std::int64_t t = b; t < e; ++t) {
            const int r = find(static_cast<int>(t));
            zone[static_cast<std::size_t>(t)] = r;
            n += r == t;
        }
        roots_before[static_cast<std::size_t>(p) + 1] = n;
    });
    for (int p = 0; p < parts; ++p) roots_before[static_cast<std::size_t>(p) + 1] += roots_before[static_cast<std::size_t>(p)];
    nzone = roots_before[static_cast<std::size_t>(parts)];
    std::vector<int> number(static_cast<std::size_t>(nt), -1);
    kz::run_parts(parts, nt, [&](std::int64_t b, std::int64_t e, int p) {
        int n = roots_before[static_cast<std::size_t>(p)];
        for (std::int64_t t = b; t < e; ++t)
            if (zone[static_cast<std::size_t>(t)] == t) number[static_cast<std::size_t>(t)] = n++;
    });
    kz::run_parts(parts, nt, [&](std::int64_t b, std::int64_t e, int) {
        for (std::int64_t t = b; t < e; ++t) zone[static_cast<std::size_t>(t)] = number[static_cast<std::size_t>(zone[static_cast<std::size_t>(t)])];
    });
    return true;
}

}  // namespace kz::tools
