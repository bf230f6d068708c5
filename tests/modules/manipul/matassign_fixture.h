// A model for the extended material assignment: six slabs of 2 x 2 unit cubes along x (six tetrahedra a cube),
// the fourth slab left empty, so that kinds 0, 1, 2 form one body and kinds 3, 4 another; kind 5 has no
// tetrahedra. Its shell triangles are the outer faces (neighbour -1) and both sides of every face between two
// kinds; the shell keys are the (kind, neighbour) pairs in the order they first occur, all undetermined.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "grid_mesh.h"
#include "matcode_fixture.h"

struct SlabModel {
    int64_t nnodes = 0;
    std::vector<float> coord;
    std::vector<int64_t> tets, tris;
    std::vector<int> sokind, shkind, shneighbor, keys;
    std::vector<int> key_tris;  // triangles per key
    static constexpr int kKinds = 6;
};

inline SlabModel slab_model() {
    SlabModel m;
    kz_test::GridMesh g = kz_test::grid_mesh(6, 2, 2, true);
    m.nnodes = g.nnodes;
    m.coord = g.coord;
    static const int kSlabKind[6] = {0, 1, 2, -1, 3, 4};
    for (int64_t c = 0; c < g.ncells; ++c) {
        const int slab = static_cast<int>((c / 6) % 6);
        if (kSlabKind[slab] < 0) continue;
        m.tets.insert(m.tets.end(), g.conn.begin() + 4 * c, g.conn.begin() + 4 * c + 4);
        m.sokind.push_back(kSlabKind[slab]);
    }
    // faces: sorted corners -> (tetrahedron, face corners in the tetrahedron's order)
    static const int kFace[4][3] = {{1, 2, 0}, {2, 3, 0}, {3, 1, 0}, {1, 3, 2}};
    std::map<std::array<int64_t, 3>, std::vector<std::pair<int, std::array<int64_t, 3>>>> faces;
    std::vector<std::array<int64_t, 3>> order;
    for (size_t t = 0; t < m.sokind.size(); ++t)
        for (auto& f : kFace) {
            std::array<int64_t, 3> v = {m.tets[4 * t + f[0]], m.tets[4 * t + f[1]], m.tets[4 * t + f[2]]};
            std::array<int64_t, 3> key = v;
            std::sort(key.begin(), key.end());
            if (faces.find(key) == faces.end()) order.push_back(key);
            faces[key].push_back({m.sokind[t], v});
        }
    std::map<std::pair<int, int>, int> key_of;
    auto shell = [&](int kind, int other, const std::array<int64_t, 3>& v) {
        m.tris.insert(m.tris.end(), v.begin(), v.end());
        m.shkind.push_back(kind);
        m.shneighbor.push_back(other);
        auto [it, added] = key_of.try_emplace({kind, other}, static_cast<int>(key_of.size()));
        if (added) {
            m.keys.insert(m.keys.end(), {kind, other, -1});
            m.key_tris.push_back(0);
        }
        ++m.key_tris[static_cast<size_t>(it->second)];
    };
    for (auto& key : order) {
        auto& f = faces[key];
        if (f.size() == 1) shell(f[0].first, -1, f[0].second);
        if (f.size() == 2 && f[0].first != f[1].first) {
            shell(f[0].first, f[1].first, f[0].second);
            shell(f[1].first, f[0].first, f[1].second);
        }
    }
    return m;
}

class MatAssignTest : public MaterialTest {
protected:
    // The model as the field `name`: cell set 0 the shell triangles, cell set 1 the tetrahedra.
    void model_field(const std::string& name, const SlabModel& m, bool with_tris = true) {
        load("Field " + name + ";");
        OMobj_id f = obj(name);
        ASSERT_EQ(FLDset_nnodes(f, m.nnodes), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        std::vector<float> c = m.coord;
        ASSERT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        int set = 0;
        auto put = [&](const char* type, const std::vector<int64_t>& conn, int per) {
            ASSERT_EQ(FLDadd_cell_set(f, type), 1);
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(f, set++, &cs), 1);
            ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size() / per)), 1);
            std::vector<xp_long> v(conn.begin(), conn.end());
            ASSERT_EQ(FLDset_node_connect_w(cs, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY), 1);
        };
        if (with_tris) put("Tri", m.tris, 3);
        put("Tet", m.tets, 4);
    }
    void model_geom(const SlabModel& m, const std::vector<int>& kind2prop) {
        geom("geom", static_cast<int>(m.nnodes), kind2prop, m.sokind, m.keys, m.shkind, m.shneighbor);
    }
};
