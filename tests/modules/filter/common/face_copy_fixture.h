// The display copies of the model mesh on a small model: two unit cubes of six tetrahedra each along x (cube 0
// in bone group 1, cube 1 in other-material group 1) and two triangles on the face x = 0 (bone shell group 1
// and other shell group 1), with the analysis model "geom" that describes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

class FaceCopyTest : public ModuleTest {
protected:
    using Ints = std::vector<int>;
    using Longs = std::vector<int64_t>;
    static constexpr int kBone1 = 1, kOther1 = 1 << 10;

    void SetUp() override {
        ModuleTest::SetUp();
        tet_mesh("mesh", 2, 1, 1);
        add_triangles("mesh", {0, 3, 9, 0, 9, 6});
        load("KgeomAfterForm geom;");
        model_groups(12, {6, 6}, {1, 1}, Ints(6, kBone1), Ints(6, kOther1), {kBone1, kOther1});
    }
    // A "Tri" cell set appended to a field.
    void add_triangles(const std::string& field, const Longs& conn) {
        OMobj_id f = obj(field), cs;
        int n = 0;
        ASSERT_EQ(FLDget_ncell_sets(f, &n), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
        ASSERT_EQ(FLDget_cell_set(f, n, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size() / 3)), 1);
        std::vector<xp_long> c(conn.begin(), conn.end());
        ASSERT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
    }
    // The analysis model: node count, solid counts of bone group 1 and other group 1, shell counts of bone shell
    // group 1 and other shell group 1, the solid marks (two runs) and the shell marks.
    void model_groups(int nnodes, std::pair<int, int> solid, std::pair<int, int> shell, Ints so_a, const Ints& so_b,
                      const Ints& sh) {
        OMobj_id g = obj("geom");
        so_a.insert(so_a.end(), so_b.begin(), so_b.end());
        const int ngaps[3] = {}, ntouchs[3] = {};
        ASSERT_EQ(KZvacs_set_geom_after_param(g, nnodes, static_cast<int>(so_a.size()), 0,
                                              static_cast<int>(sh.size()), ngaps, ntouchs, 0),
                  1);
        int bs[10] = {}, bh[10] = {}, os[10] = {}, oh[10] = {}, rs[10] = {};
        bs[0] = solid.first, os[0] = solid.second, bh[0] = shell.first, oh[0] = shell.second;
        ASSERT_EQ(KZvacs_set_geom_after_items(g, bs, bh, os, oh, rs), 1);
        set_array("geom.soprop", OM_TYPE_INT, so_a);
        set_array("geom.shprop", OM_TYPE_INT, sh);
    }
    int result_of(const std::string& name) {
        int r = -99;
        for (auto& x : run())
            if (x.name == name) r = x.result;
        return r;
    }
    xp_long nodes(const std::string& field) {
        xp_long n = -1;
        EXPECT_EQ(FLDget_nnodes_n(obj(field), &n), 1);
        return n;
    }
    int sets(const std::string& field) {
        int n = -1;
        EXPECT_EQ(FLDget_ncell_sets(obj(field), &n), 1);
        return n;
    }
    OMobj_id cell_set(const std::string& field, int i) {
        OMobj_id cs = OMnull_obj;
        EXPECT_EQ(FLDget_cell_set(obj(field), i, &cs), 1);
        return cs;
    }
    xp_long cells(const std::string& field, int i) {
        xp_long n = -1;
        EXPECT_EQ(FLDget_ncells_n(cell_set(field, i), &n), 1);
        return n;
    }
    std::string type_name(const std::string& field, int i) {
        char buf[130] = {};
        EXPECT_EQ(FLDget_cell_set_name(cell_set(field, i), buf, sizeof buf), 1);
        return buf;
    }
    // Node-data component 0 as doubles (bytes or floats).
    std::vector<double> node_data(const std::string& field) {
        int type = 0;
        char* data = nullptr;
        xp_long n = 0;
        std::vector<double> out;
        if (FLDget_node_data_n(obj(field), 0, &type, &data, &n, OM_GET_ARRAY_RD) != 1 || !data) return out;
        for (xp_long i = 0; i < n; ++i)
            out.push_back(type == DTYPE_BYTE ? static_cast<unsigned char>(data[i]) : reinterpret_cast<float*>(data)[i]);
        ARRfree(data);
        return out;
    }
    Longs conn(const std::string& field, int i) {
        xp_long* c = nullptr;
        xp_long len = 0;
        Longs out;
        if (FLDget_node_connect_w(cell_set(field, i), &c, &len, OM_GET_ARRAY_RD) != 1 || !c) return out;
        out.assign(c, c + len);
        ARRfree(c);
        return out;
    }
};
