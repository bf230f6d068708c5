// draw_model on a small network: a block of three cubes (six tetrahedra each) in three groups with two
// interfaces; shared faces per share flag, keys of no group, special elements, the stock's lists and STL surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "grid_mesh.h"
#include "ixport/KZixport.h"
#include "module_fixture.h"
#include "test_util.h"

namespace {

class DrawModel : public ModuleTest {
protected:
    void SetUp() override {
        if (const char* l = std::getenv("XP_LANG")) lang_ = l;
        setenv("XP_LANG", "C", 1);
        ModuleTest::SetUp();
        tet_mesh("model", 3, 1, 1);
        load("KgeomAfterForm geom;");
        keys({1, 2, 1 << 10});
        add("draw_model", "dm", "in => <-.model; geom_in => <-.geom;");
    }
    void TearDown() override {
        ModuleTest::TearDown();
        setenv("XP_LANG", lang_.c_str(), 1);
    }
    // The key of each cube's six tetrahedra; the model's counts.
    void keys(const std::vector<int>& cube, int changed = 1) {
        std::vector<int> k;
        for (int c : cube) k.insert(k.end(), 6, c);
        set("geom.nnodes", 16);
        set("geom.nsolid", 18);
        set_array("geom.soprop", OM_TYPE_INT, k);
        set_array("geom.bones_solid", OM_TYPE_INT, std::vector<int>{6, 6, 0, 0, 0, 0, 0, 0, 0, 0});
        set_array("geom.others_solid", OM_TYPE_INT, std::vector<int>{6, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        set("geom.changed", changed);
    }
    // Triangles of each cell set of out1.
    std::vector<int> triangles() {
        std::vector<int> out;
        int n = 0;
        FLDget_ncell_sets(obj("dm.out1"), &n);
        for (int i = 0; i < n; ++i) {
            OMobj_id cs;
            int c = 0;
            FLDget_cell_set(obj("dm.out1"), i, &cs);
            FLDget_ncells(cs, &c);
            out.push_back(c);
        }
        return out;
    }
    int64_t nnodes(const std::string& f) {
        xp_long n = -1;
        FLDget_nnodes_n(obj(f), &n);
        return n;
    }
    std::vector<std::string> texts(const std::string& path) {
        std::vector<std::string> out;
        int n = 0;
        OMget_array_size(obj(path), &n);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            out.emplace_back(OMget_str_array_val(obj(path), i, &s, 0) == 1 && s ? s : "");
            std::free(s);
        }
        return out;
    }
    int go() {
        int r = -99;
        for (auto& m : run())
            if (m.name == "dm") r = m.result;
        return r;
    }
    std::string lang_ = "C";
};

}  // namespace

TEST_F(DrawModel, SharedFacesPerShareFlag) {
    struct Row {
        std::vector<int> share, vis;
        std::vector<int> cube_keys;
        std::vector<int> tris;
        int fact;
    };
    const Row rows[] = {
        {{0, 0, 0}, {1, 1, 1}, {1, 2, 1 << 10}, {12, 12, 12}, 0x403},  // every interface in both sets
        {{0, 1, 0}, {1, 1, 1}, {1, 2, 1 << 10}, {12, 8, 12}, 0x403},   // the middle group drops both of its own
        {{1, 1, 0}, {1, 1, 1}, {1, 2, 1 << 10}, {10, 8, 12}, 0x403},   // the first interface in neither
        {{1, 1, 1}, {1, 0, 1}, {1, 2, 1 << 10}, {12, 12}, 0x401},      // a hidden group shares nothing
        {{0, 0, 0}, {1, 1, 1}, {1, 3, 0}, {12}, 0x1},                  // two bits or none: no group
    };
    for (const Row& r : rows) {
        std::vector<int> share(30, 0), vis(30, 1);
        for (int g : {0, 1, 10}) {
            const int i = g == 10 ? 2 : g;
            share[g] = r.share[i];
            vis[g] = r.vis[i];
        }
        set_array("dm.stock.share", OM_TYPE_INT, share);
        set_array("dm.stock.vis", OM_TYPE_INT, vis);
        keys(r.cube_keys);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(triangles(), r.tris);
        EXPECT_EQ(geti("dm.stock.fact"), r.fact);
        EXPECT_EQ(nnodes("dm.out1"), 16);
    }
    // the group edit and all off through the panel
    set("dm.select1", 10);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(triangles(), (std::vector<int>{12}));  // selecting changes nothing
    set("dm.vis", 0);
    set("dm.change1", 1);
    ASSERT_EQ(go(), 1);
    set("dm.all_off", 1);
    ASSERT_EQ(go(), 1);
    EXPECT_TRUE(triangles().empty());
    EXPECT_EQ(geti("dm.stock.fact"), 0);
    // a selection outside the groups gives share 0
    set("dm.share", 5);
    set("dm.select1", 40);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(geti("dm.share"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DrawModel, SpecialElementsAndTheirList) {
    set_array("geom.ngaps", OM_TYPE_INT, std::vector<int>{0, 0, 1});
    set("geom.gapgrp[0].ngapnd", 2);
    set_array("geom.gapgrp[0].gandlist", OM_TYPE_INT, std::vector<int>{0, 0, 1, 99});
    set_array("geom.ntruss", OM_TYPE_INT, std::vector<int>{1, 1});
    set("geom.trussgrp[0].trussnum", 1);
    set_array("geom.trussgrp[0].trusslist", OM_TYPE_INT, std::vector<int>{0, 15});
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(geti("dm.stock.nspec"), 2);
    EXPECT_EQ(texts("dm.stock.spec_strings"),
              (std::vector<std::string>{"## Special Material (2) ##", "No.1 OFF Gap Element (node=2, face=0)",
                                        "No.2 OFF Truss Element (element=1)"}));
    // both groups switched on through the panel
    set_array("dm.select2list.selectedItems", OM_TYPE_INT, std::vector<int>{1, 2});
    set("dm.mode", 1);
    set("dm.select2list.numSelectedItems", 2);
    ASSERT_EQ(go(), 1);
    set("dm.spec_vis", 1);
    set("dm.change2", 1);
    ASSERT_EQ(go(), 1) << messages();
    // the gap pair on one node gives one sphere, the pair naming node 99 none; the truss two spheres and a bar
    EXPECT_EQ(nnodes("dm.out2"), 3);
    EXPECT_EQ(nnodes("dm.out3"), 18);
    EXPECT_EQ(texts("dm.stock.spec_strings")[1], "No.1 ON  Gap Element (node=2, face=0)");

    // a rebuild of the same model keeps the settings by position; a new model resets them
    set("geom.changed", 0);
    set("geom.nprop", 1);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(values("dm.stock.spec_vis"), (std::vector<double>{1, 1}));
    set("geom.changed", 1);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(values("dm.stock.spec_vis"), (std::vector<double>{0, 0}));
    setenv("XP_LANG", "japanese", 1);
    set("geom.nprop", 2);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(texts("dm.stock.spec_strings")[0], "## 特殊材料 (2) ##");
    EXPECT_TRUE(reports().empty()) << messages();
}

// A contact surface is drawn "offsval" off the model along its normal, so that it shows over the faces it lies on.
TEST_F(DrawModel, ContactSurfaceLiesOffsvalAlongItsNormal) {
    // one master triangle on the face z = 0 (nodes 0, 1 and 4 of the 4 x 2 x 2 grid), no slave side
    set_array("geom.ntouchs", OM_TYPE_INT, std::vector<int>{0, 1, 0});
    set_array("geom.touchgrp[0].ntouch", OM_TYPE_INT, std::vector<int>{1, 0});
    set_array("geom.touchgrp[0].touchmlist", OM_TYPE_INT, std::vector<int>{0, 1, 4});
    set("dm.offsval", 0.5);
    ASSERT_EQ(go(), 1) << messages();
    ASSERT_EQ(geti("dm.stock.nspec"), 1);
    set_array("dm.select2list.selectedItems", OM_TYPE_INT, std::vector<int>{1});
    set("dm.mode", 1);
    set("dm.select2list.numSelectedItems", 1);
    ASSERT_EQ(go(), 1);
    set("dm.spec_vis", 1);
    set("dm.change2", 1);
    ASSERT_EQ(go(), 1) << messages();
    const std::vector<float> model = kz_test::grid_mesh(3, 1, 1, true).coord;
    float* xyz = nullptr;
    xp_long n = 0;
    ASSERT_EQ(FLDget_coord_n(obj("dm.out3"), &xyz, &n, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(n, 9);
    const int corner[3] = {0, 1, 4};
    for (int v = 0; v < 3; ++v) {
        const float* o = &model[static_cast<size_t>(3 * corner[v])];
        EXPECT_FLOAT_EQ(xyz[3 * v], o[0]) << "corner " << v;
        EXPECT_FLOAT_EQ(xyz[3 * v + 1], o[1]) << "corner " << v;
        EXPECT_FLOAT_EQ(std::fabs(xyz[3 * v + 2] - o[2]), 0.5f) << "corner " << v;
    }
    ARRfree(xyz);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DrawModel, StlSurfacesAddedAndRemoved) {
    kz_test::TempDir dir;
    tri_surface("shape", 2.0f);
    const std::string a = dir.file("a.stl"), b = dir.file("b.stl");
    ASSERT_EQ(KZixport_write_stl_ascii(a.c_str(), obj("shape"), 0), 1);
    ASSERT_EQ(KZixport_write_stl_binary(b.c_str(), obj("shape"), 0, 0), 1);
    set("dm.mode", 2);
    for (const std::string& f : {a, b}) {
        set("dm.fname3", f);
        set("dm.added3", 1);
        ASSERT_EQ(go(), 1) << messages();
        set("dm.added3", 0);
        run();
    }
    EXPECT_EQ(geti("dm.stock.nopt"), 2);
    EXPECT_EQ(nnodes("dm.out4"), 12);
    EXPECT_EQ(texts("dm.stock.opt_strings"),
              (std::vector<std::string>{"## STL-LIST (2) ##", "No.01 a.stl", "No.02 b.stl"}));
    // an unreadable file fails the add and leaves the list as it was
    set("dm.fname3", dir.file("none.stl"));
    set("dm.added3", 1);
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" draw_model : Error!! KZfunc_draw_model_added"}));
    EXPECT_EQ(geti("dm.stock.nopt"), 2);
    clear_records();
    set("dm.select3", 1);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(values("dm.opt_rgb"), (std::vector<double>{1, 1, 1}));
    set("dm.delete3", 1);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(texts("dm.stock.opt_strings"), (std::vector<std::string>{"## STL-LIST (1) ##", "No.01 b.stl"}));
    EXPECT_EQ(nnodes("dm.out4"), 6);
}

// The model as a field of a shell (surface) set and the tetrahedra: the same drawing whichever set comes first.
TEST_F(DrawModel, SameDrawingWhateverTheOrderOfTheCellSets) {
    const kz_test::GridMesh m = kz_test::grid_mesh(3, 1, 1, true);
    const std::vector<xp_long> tets(m.conn.begin(), m.conn.end());
    const std::vector<xp_long> shell = {0, 1, 5, 0, 5, 4};  // two triangles of the block's face y = 0
    auto put = [&](OMobj_id f, int index, const char* type, const std::vector<xp_long>& conn, int per_cell) {
        OMobj_id cs;
        ASSERT_EQ(FLDadd_cell_set(f, type), 1);
        ASSERT_EQ(FLDget_cell_set(f, index, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size()) / per_cell), 1);
        ASSERT_EQ(FLDset_node_connect_w(cs, const_cast<xp_long*>(conn.data()), static_cast<xp_long>(conn.size()),
                                        OM_SET_ARRAY_COPY),
                  1);
    };
    // the node lists of out1's cell sets, one after the other
    auto drawn = [&] {
        std::vector<xp_long> out;
        int n = 0;
        FLDget_ncell_sets(obj("dm.out1"), &n);
        for (int i = 0; i < n; ++i) {
            OMobj_id cs;
            xp_long* c = nullptr;
            xp_long len = 0;
            if (FLDget_cell_set(obj("dm.out1"), i, &cs) != 1 ||
                FLDget_node_connect_w(cs, &c, &len, OM_GET_ARRAY_RD) != 1 || !c)
                continue;
            out.insert(out.end(), c, c + len);
            ARRfree(c);
        }
        return out;
    };
    std::vector<xp_long> first;
    for (const bool shell_first : {false, true}) {
        SCOPED_TRACE(shell_first ? "shell set first" : "tetrahedra first");
        const OMobj_id f = obj("model");
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        put(f, 0, shell_first ? "Tri" : "Tetra", shell_first ? shell : tets, shell_first ? 3 : 4);
        put(f, 1, shell_first ? "Tetra" : "Tri", shell_first ? tets : shell, shell_first ? 4 : 3);
        keys({1, 2, 1 << 10});
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(triangles(), (std::vector<int>{12, 12, 12}));
        EXPECT_EQ(geti("dm.stock.fact"), 0x403);
        EXPECT_EQ(nnodes("dm.out1"), 16);
        EXPECT_TRUE(reports().empty()) << messages();
        if (first.empty())
            first = drawn();
        else
            EXPECT_EQ(drawn(), first);
    }
}
