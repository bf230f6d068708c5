#include "tet_mesher.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <set>

#define TETLIBRARY
#include <tetgen.h>

namespace kz::tools {
namespace {

// The parts' surfaces as one set of points and triangles: equal points are one point, a triangle that two parts
// share (a surface between them) is one facet.
struct Joined {
    std::vector<double> xyz;
    std::vector<int> tri;
};

Joined join(const std::vector<MeshPart>& parts) {
    Joined j;
    std::map<std::array<double, 3>, int> index;
    std::set<std::array<int, 3>> faces;
    for (const MeshPart& p : parts) {
        std::vector<int> local(static_cast<std::size_t>(p.surface.npoints()));
        for (int i = 0; i < p.surface.npoints(); ++i) {
            const std::array<double, 3> key{p.surface.xyz[3 * i], p.surface.xyz[3 * i + 1], p.surface.xyz[3 * i + 2]};
            auto [it, fresh] = index.emplace(key, static_cast<int>(j.xyz.size() / 3));
            if (fresh) j.xyz.insert(j.xyz.end(), key.begin(), key.end());
            local[static_cast<std::size_t>(i)] = it->second;
        }
        for (int t = 0; t < p.surface.ntri(); ++t) {
            std::array<int, 3> f{local[p.surface.tri[3 * t]], local[p.surface.tri[3 * t + 1]],
                                 local[p.surface.tri[3 * t + 2]]};
            std::array<int, 3> key = f;
            std::sort(key.begin(), key.end());
            if (key[0] == key[1] || key[1] == key[2] || !faces.insert(key).second) continue;
            j.tri.insert(j.tri.end(), f.begin(), f.end());
        }
    }
    return j;
}

void fill_input(const Joined& j, tetgenio& in) {
    in.firstnumber = 0;
    in.numberofpoints = static_cast<int>(j.xyz.size() / 3);
    in.pointlist = new REAL[j.xyz.size()];
    std::copy(j.xyz.begin(), j.xyz.end(), in.pointlist);
    in.numberoffacets = static_cast<int>(j.tri.size() / 3);
    in.facetlist = new tetgenio::facet[in.numberoffacets];
    for (int t = 0; t < in.numberoffacets; ++t) {
        tetgenio::facet& f = in.facetlist[t];
        tetgenio::init(&f);
        f.numberofpolygons = 1;
        f.polygonlist = new tetgenio::polygon[1];
        tetgenio::init(&f.polygonlist[0]);
        f.polygonlist[0].numberofvertices = 3;
        f.polygonlist[0].vertexlist = new int[3]{j.tri[3 * t], j.tri[3 * t + 1], j.tri[3 * t + 2]};
    }
}

const char* tetgen_failure(int code) {
    switch (code) {
        case 1: return "out of memory";
        case 3: return "the surfaces cross one another";
        case 4: return "the surfaces hold a feature too small to mesh";
        case 5: return "two surfaces lie too close to each other";
        case 10: return "the surfaces are no valid input";
        default: return "internal error";
    }
}

// Runs TetGen; false with a message when it gives up.
bool run_tetgen(const char* switches, tetgenio& in, tetgenio& out, std::string& err) {
    try {
        std::string s = switches;
        tetrahedralize(s.data(), &in, &out);
    } catch (int code) {
        err = std::string("TetGen: ") + tetgen_failure(code);
        return false;
    } catch (const std::bad_alloc&) {
        err = "TetGen: out of memory";
        return false;
    }
    if (out.numberoftetrahedra < 1) {
        err = "TetGen: no tetrahedron inside the surfaces";
        return false;
    }
    return true;
}

double regular_tet_volume(double edge) { return edge * edge * edge / (6.0 * std::sqrt(2.0)); }

}  // namespace

double part_edge_length(const MeshPart& p) {
    double lo[3], hi[3];
    return p.target_edge_length * bounding_box(p.surface.xyz.data(), p.surface.npoints(), lo, hi);
}

bool mesh_parts(const std::vector<MeshPart>& parts, const MeshOptions& opt, TetMesh& out, std::string& err) {
    out = TetMesh();
    const Joined j = join(parts);
    if (j.tri.empty()) {
        err = "no surface to mesh";
        return false;
    }

    // 1. the spaces the surfaces enclose: a first mesh without refinement, one attribute per space
    tetgenio in, first;
    fill_input(j, in);
    if (!run_tetgen("pAQ", in, first, err)) return false;
    std::map<double, std::pair<double, int>> sample;  // attribute -> (volume, tetrahedron) of its largest
    for (int t = 0; t < first.numberoftetrahedra; ++t) {
        const double attr =
            first.numberoftetrahedronattributes > 0 ? first.tetrahedronattributelist[t * first.numberoftetrahedronattributes] : 0;
        const REAL* p[4];
        for (int k = 0; k < 4; ++k) p[k] = first.pointlist + 3 * first.tetrahedronlist[4 * t + k];
        double u[3], v[3], w[3];
        for (int c = 0; c < 3; ++c) u[c] = p[1][c] - p[0][c], v[c] = p[2][c] - p[0][c], w[c] = p[3][c] - p[0][c];
        const double vol = std::fabs(u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                                     u[2] * (v[0] * w[1] - v[1] * w[0]));
        auto [it, fresh] = sample.emplace(attr, std::make_pair(vol, t));
        if (!fresh && vol > it->second.first) it->second = {vol, t};
    }

    // 2. each space's part: the innermost part around a point inside it (its largest tetrahedron's centroid)
    std::vector<double> part_volume(parts.size()), part_maxvol(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        part_volume[p] = enclosed_volume(parts[p].surface);
        part_maxvol[p] = regular_tet_volume(part_edge_length(parts[p]));
    }
    std::vector<double> regions, holes;
    for (const auto& [attr, best] : sample) {
        double c[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k)
            for (int d = 0; d < 3; ++d) c[d] += first.pointlist[3 * first.tetrahedronlist[4 * best.second + k] + d] / 4;
        int owner = -1;
        for (std::size_t p = 0; p < parts.size(); ++p)
            if ((owner < 0 || part_volume[p] < part_volume[owner]) && inside(parts[p].surface, c))
                owner = static_cast<int>(p);
        if (owner < 0) {
            holes.insert(holes.end(), c, c + 3);
            continue;
        }
        regions.insert(regions.end(), c, c + 3);
        regions.push_back(static_cast<double>(regions.size() / 5 + 1));
        regions.push_back(part_maxvol[owner]);
    }
    if (regions.empty()) {
        err = "no space inside the part surfaces";
        return false;
    }

    // 3. the mesh: quality bound, each region's size bound, spaces of no part left out
    tetgenio in2, mesh;
    fill_input(j, in2);
    in2.numberofregions = static_cast<int>(regions.size() / 5);
    in2.regionlist = new REAL[regions.size()];
    std::copy(regions.begin(), regions.end(), in2.regionlist);
    in2.numberofholes = static_cast<int>(holes.size() / 3);
    if (!holes.empty()) {
        in2.holelist = new REAL[holes.size()];
        std::copy(holes.begin(), holes.end(), in2.holelist);
    }
    char switches[64];
    std::snprintf(switches, sizeof switches, "pq%.3fAaQ", opt.radius_edge);
    if (!run_tetgen(switches, in2, mesh, err)) return false;

    // 4. the mesh with only the points that tetrahedra use, every tetrahedron turned positive
    std::vector<int> renum(static_cast<std::size_t>(mesh.numberofpoints), -1);
    out.tet.resize(4 * static_cast<std::size_t>(mesh.numberoftetrahedra));
    out.region.resize(static_cast<std::size_t>(mesh.numberoftetrahedra));
    for (int t = 0; t < mesh.numberoftetrahedra; ++t) {
        for (int k = 0; k < 4; ++k) {
            int& r = renum[static_cast<std::size_t>(mesh.tetrahedronlist[4 * t + k])];
            if (r < 0) {
                r = out.nnodes();
                const REAL* p = mesh.pointlist + 3 * mesh.tetrahedronlist[4 * t + k];
                out.xyz.insert(out.xyz.end(), p, p + 3);
            }
            out.tet[4 * t + k] = r;
        }
        out.region[t] = mesh.numberoftetrahedronattributes > 0
                            ? static_cast<int>(mesh.tetrahedronattributelist[t * mesh.numberoftetrahedronattributes])
                            : 1;
    }
    for (int t = 0; t < out.ntet(); ++t)
        if (tet_volume6(out, t) < 0) std::swap(out.tet[4 * t + 2], out.tet[4 * t + 3]);
    return true;
}

}  // namespace kz::tools
