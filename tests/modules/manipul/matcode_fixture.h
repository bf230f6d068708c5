// Small models for the material modules: a row of unit cubes of six tetrahedra each, its geometry-before group,
// selections of solids, closed box surfaces in mesh-block slots, and readers of fields and int arrays.
#pragma once

#include <string>
#include <vector>

#include "module_fixture.h"

class MaterialTest : public ModuleTest {
protected:
    // The int values of an array member.
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
    void set_ints(const std::string& path, const std::vector<int>& v) { set_array(path, OM_TYPE_INT, v); }

    // A geometry-before group `name` with its counts and arrays (shell keys given as rows of three).
    void geom(const std::string& name, int nnodes, const std::vector<int>& kind2prop, const std::vector<int>& sokind,
              const std::vector<int>& keys = {}, const std::vector<int>& shkind = {},
              const std::vector<int>& shneighbor = {}) {
        load("KgeomBeforeForm " + name + ";");
        set(name + ".nnodes", nnodes);
        set(name + ".nsolid", static_cast<int>(sokind.size()));
        set(name + ".nshell", static_cast<int>(shkind.size()));
        set(name + ".nkind", static_cast<int>(kind2prop.size()));
        set(name + ".nneighb", static_cast<int>(shneighbor.size()));
        set(name + ".nshkey", static_cast<int>(keys.size() / 3));
        if (!kind2prop.empty()) set_ints(name + ".kind2prop", kind2prop);
        if (!sokind.empty()) set_ints(name + ".sokind", sokind);
        if (!keys.empty()) set_ints(name + ".shkeylists", keys);
        if (!shkind.empty()) set_ints(name + ".shkind", shkind);
        if (!shneighbor.empty()) set_ints(name + ".shneighbor", shneighbor);
    }

    // The 16 shell keys of the four-kind layout with the bone and other use flags, rows 8-15 flagged `rest`.
    static std::vector<int> four_kind_keys(int bone, int other, int rest = 0) {
        static const int kRows[16][2] = {{0, -1}, {0, 1}, {0, 2}, {0, 3}, {1, -1}, {1, 0}, {1, 2}, {1, 3},
                                         {2, -1}, {2, 0}, {2, 1}, {2, 3}, {3, -1}, {3, 0}, {3, 1}, {3, 2}};
        std::vector<int> k;
        for (int r = 0; r < 16; ++r) k.insert(k.end(), {kRows[r][0], kRows[r][1], r < 4 ? bone : r < 8 ? other : rest});
        return k;
    }

    // A list of solids as the selection field: one node per solid number, int32 data labelled "\1".
    void selection(const std::string& name, const std::vector<int>& solids, const char* label = "\x01") {
        if (OMis_null_obj(find(name))) load("Field " + name + ";");
        OMobj_id f = obj(name);
        EXPECT_EQ(FLDset_nnodes(f, static_cast<xp_long>(solids.size())), 1);
        EXPECT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        EXPECT_EQ(FLDset_node_data_comp(f, 0, 1, label, ""), 1);
        std::vector<int> copy = solids;
        EXPECT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(copy.data()), DTYPE_INT,
                                   static_cast<xp_long>(copy.size()), OM_SET_ARRAY_COPY),
                  1);
    }

    // Nodes and cells per cell set of a field: {nnodes, ncells of set 0, ncells of set 1, ...}.
    std::vector<long> shape(const std::string& path) {
        OMobj_id f = obj(path);
        xp_long nn = 0;
        FLDget_nnodes_n(f, &nn);
        std::vector<long> out{static_cast<long>(nn)};
        int ns = 0;
        FLDget_ncell_sets(f, &ns);
        for (int s = 0; s < ns; ++s) {
            OMobj_id cs;
            xp_long nc = 0;
            FLDget_cell_set(f, s, &cs);
            FLDget_ncells_n(cs, &nc);
            out.push_back(static_cast<long>(nc));
        }
        return out;
    }

    // The connectivity of cell set `set` of a field.
    std::vector<long> connect(const std::string& path, int set) {
        OMobj_id cs;
        std::vector<long> out;
        if (FLDget_cell_set(obj(path), set, &cs) != 1) return out;
        xp_long* c = nullptr;
        xp_long n = 0;
        if (FLDget_node_connect_w(cs, &c, &n, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(c, c + n);
        ARRfree(c);
        return out;
    }

    // A closed box surface (8 corners, 12 outward triangles) appended to the points and triangles.
    static void box(std::vector<float>& xyz, std::vector<int64_t>& tri, const float lo[3], const float hi[3]) {
        const int64_t base = static_cast<int64_t>(xyz.size() / 3);
        for (int c = 0; c < 8; ++c) {
            xyz.push_back((c & 1) ? hi[0] : lo[0]);
            xyz.push_back((c & 2) ? hi[1] : lo[1]);
            xyz.push_back((c & 4) ? hi[2] : lo[2]);
        }
        static const int kTri[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                        {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (auto& t : kTri)
            for (int v : t) tri.push_back(base + v);
    }

    // Nodes and one "Tri" cell set written into a field (or a mesh-block slot).
    void put_tris(const std::string& path, const std::vector<float>& xyz, const std::vector<int64_t>& tri) {
        OMobj_id f = obj(path);
        ASSERT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xyz.size() / 3)), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        std::vector<float> c = xyz;
        ASSERT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(tri.size() / 3)), 1);
        std::vector<xp_long> t(tri.begin(), tri.end());
        ASSERT_EQ(FLDset_node_connect_w(cs, t.data(), static_cast<xp_long>(t.size()), OM_SET_ARRAY_COPY), 1);
    }
};
