// The module "mesh_size" on a small network: the used slots of a mesh-block group listed, the editor loaded and
// applied, the global ICEM CFD sizes derived, and the size glyphs drawn at a corner of the model's box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

class MeshSize : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KmultiBase mb;");
        tet_mesh("model", 2, 2, 2);
        add("mesh_size", "ms", "in => <-.model; multibase => <-.mb;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    void use(std::vector<int> slots) {
        std::vector<int> roi(7, 0), imp(7, 0);
        for (int s : slots) (s < 7 ? roi[s] : imp[s - 7]) = 1;
        Quiet q(obj("ms"));
        set_array("mb.roigrp", OM_TYPE_INT, roi);
        set_array("mb.impgrp", OM_TYPE_INT, imp);
    }
    // Sets one entry of a per-slot array of the module.
    template <class T>
    void put(const std::string& name, int slot, T value, int om_type) {
        std::vector<double> now = values("ms." + name);
        std::vector<T> v(now.begin(), now.end());
        v[static_cast<size_t>(slot)] = value;
        Quiet q(obj("ms"));
        set_array("ms." + name, om_type, v);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        OMobj_id arr = obj("ms.info.comment");
        for (int i = 0; i < geti("ms.info.ncolumn"); ++i) {
            char* s = nullptr;
            if (OMget_str_array_val(arr, i, &s, 0) == 1 && s) out.emplace_back(s);
            std::free(s);
        }
        return out;
    }
    int run_once() {
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
};

TEST_F(MeshSize, ListLinesCharacterForCharacter) {
    // no used slot: only the header
    set("ms.selected", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(lines(), (std::vector<std::string>{"*** PARTS NO. ***"}));
    EXPECT_EQ(geti("ms.info.active"), 0);

    // ICEM CFD, given sizes, ROI slot 2 (English)
    use({1, 9});
    put("so_edge", 1, 1, OM_TYPE_INT);
    put("so_mag", 1, 1.5, OM_TYPE_DOUBLE);
    put("so_maxsiz", 9, 2.0, OM_TYPE_DOUBLE);
    put("so_maxon", 9, 1, OM_TYPE_INT);
    set("ms.so_auto", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(lines(), (std::vector<std::string>{"*** PARTS NO. ***", "ROI-No.2(GRN) edge=on  Mag.=1.50 ",
                                                 "IMP-No.3(SKY) edge=off Mag.=0.00 "}));
    EXPECT_EQ(geti("ms.info.active"), 1);
    EXPECT_EQ(geti("ms.info.edge_val"), 1);
    EXPECT_DOUBLE_EQ(getr("ms.info.mag_val"), 1.5);

    // with a maximum size per slot, import slot 3 (Japanese)
    unsetenv("XP_LANG");
    set("ms.so_auto", 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(lines()[2], "IMP-No.3(SKY) edge=off SIZE=2.00 内部=on ");

    // fTetWild: a slot on the global values, and one with its own
    setenv("XP_LANG", "C", 1);
    use({0, 7});
    put("ftw_parts", 7, 1, OM_TYPE_INT);
    put("ftw_idealsize", 7, 0.5, OM_TYPE_DOUBLE);
    put("ftw_tolerance", 7, 0.001, OM_TYPE_DOUBLE);
    set("ms.mesher_type", 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"*** PARTS NO. ***", "ROI-No.1(YLW) parts_setting=off",
                                                 "IMP-No.1(YLW) simp.=off L=0.50 e=0.00 "}));
    // any other mesher: kind, number and label only
    set("ms.mesher_type", 3);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(lines()[1], "ROI-No.1(YLW)   ");
}

TEST_F(MeshSize, DerivedGlobalSizes) {
    struct Case {
        std::vector<int> used;
        std::vector<double> sh_size;
        double so_min, so_max;
    };
    const std::vector<Case> cases = {
        {{}, {0, 1, 1, 1, 1, 1, 1, 1}, 10, 40},
        {{0, 3}, {0, 12, 1, 1, 15, 1, 1, 1}, 10, 40},
        {{1, 4, 8}, {0, 1, 1.5, 1, 1, 0.8, 1, 1}, 0.8, 3.2},
        {{7, 8}, {0, 0.1, 0.1, 1, 1, 1, 1, 1}, 10, 40},  // import slots never lower the minimum
    };
    int k = 0;
    for (const Case& c : cases) {
        use(c.used);
        {
            Quiet q(obj("ms"));
            set_array("ms.sh_size", OM_TYPE_DOUBLE, c.sh_size);
        }
        set("ms.selected", k++);
        ASSERT_EQ(run_once(), 1) << messages();
        EXPECT_DOUBLE_EQ(getr("ms.so_min"), c.so_min) << k;
        EXPECT_DOUBLE_EQ(getr("ms.so_max"), c.so_max) << k;
        EXPECT_DOUBLE_EQ(getr("ms.so_base"), 1.0);
    }
    // given sizes are read, not written
    {
        Quiet q(obj("ms"));
        set("ms.so_min", 2.5);
        set("ms.so_max", 7.0);
    }
    set("ms.so_auto", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_DOUBLE_EQ(getr("ms.so_min"), 2.5);
    EXPECT_DOUBLE_EQ(getr("ms.so_max"), 7.0);
}

TEST_F(MeshSize, EditorAppliesOnlyOnRequest) {
    use({2});
    set("ms.selected", 1);
    ASSERT_EQ(run_once(), 1);
    // ICEM: editing the magnification alone changes nothing until "change"
    set("ms.info.mag_val", 2.25);
    EXPECT_TRUE(run().empty());
    set("ms.dpos", 0);  // another input: the stored value comes back into the editor
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(values("ms.so_mag")[2], 0.0);
    EXPECT_EQ(getr("ms.info.mag_val"), 0.0);
    set("ms.info.mag_val", 2.25);
    set("ms.info.edge_val", 1);
    set("ms.change", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(values("ms.so_mag")[2], 2.25);
    EXPECT_EQ(values("ms.so_edge")[2], 1.0);

    // fTetWild: own values with simplification off store the global tolerance
    {
        Quiet q(obj("ms"));
        set("ms.mesher_type", 2);
        set("ms.ftw_global_idealsize", 3.0);
        set("ms.ftw_global_tolerance", 0.002);
        set("ms.info.simplify_val", 0);
        set("ms.info.idealsize_val", 0.7);
        set("ms.info.tolerance_val", 0.5);
    }
    set("ms.info.parts_val", 1);  // applies at once
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(values("ms.ftw_parts")[2], 1.0);
    EXPECT_EQ(values("ms.ftw_idealsize")[2], 0.7);
    EXPECT_EQ(values("ms.ftw_tolerance")[2], 0.002);
    {
        Quiet q(obj("ms"));
        // the editor was reloaded from the slot: its tolerance is the stored one until edited again
        EXPECT_EQ(getr("ms.info.tolerance_val"), 0.002);
        set("ms.info.simplify_val", 1);
        set("ms.info.tolerance_val", 0.5);
    }
    set("ms.change", 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(values("ms.ftw_tolerance")[2], 0.5);
    EXPECT_EQ(values("ms.ftw_simplify")[2], 1.0);
    // back to the global values
    set("ms.info.parts_val", 0);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(values("ms.ftw_parts")[2], 0.0);
    EXPECT_EQ(values("ms.ftw_idealsize")[2], 3.0);
    EXPECT_EQ(values("ms.ftw_tolerance")[2], 0.002);
    EXPECT_EQ(values("ms.ftw_simplify")[2], 0.0);

    // nothing selected: the editor stays and applying changes nothing
    set("ms.selected", 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("ms.info.active"), 0);
    {
        Quiet q(obj("ms"));
        set("ms.info.idealsize_val", 9.0);
        set("ms.info.parts_val", 1);
    }
    set("ms.change", 3);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(values("ms.ftw_idealsize")[2], 3.0);
    EXPECT_EQ(getr("ms.info.idealsize_val"), 9.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

// A module whose selection is set before its first update shows the slot's stored values; the editor's
// defaults do not overwrite them.
TEST_F(MeshSize, FirstUpdateWithASelectionKeepsTheSlot) {
    use({2});
    add("mesh_size", "ms2",
        "in => <-.model; multibase => <-.mb; selected = 1; so_edge = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};"
        "so_mag = {0, 0, 1.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; ftw_parts = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};"
        "ftw_idealsize = {0, 0, 0.8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};");
    EXPECT_EQ(values("ms2.so_edge")[2], 1.0);
    EXPECT_EQ(values("ms2.so_mag")[2], 1.5);
    EXPECT_EQ(values("ms2.ftw_parts")[2], 1.0);
    EXPECT_EQ(values("ms2.ftw_idealsize")[2], 0.8);
    EXPECT_EQ(geti("ms2.info.active"), 1);
    EXPECT_EQ(geti("ms2.info.edge_val"), 1);
    EXPECT_EQ(getr("ms2.info.mag_val"), 1.5);
    EXPECT_EQ(geti("ms2.info.parts_val"), 1);
    EXPECT_EQ(getr("ms2.info.idealsize_val"), 0.8);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MeshSize, SizeGlyphsAtTheChosenCorner) {
    auto glyphs = [&](std::vector<float>& xyz, std::vector<float>& rgb) {
        xyz.clear();
        rgb.clear();
        OMobj_id out = obj("ms.out");
        int nn = 0, ns = 0;
        FLDget_nnodes(out, &nn);
        if (nn == 0) return 0;
        float* c = nullptr;
        int n = 0;
        EXPECT_EQ(FLDget_coord(out, &c, &n, OM_GET_ARRAY_RD), 1);
        xyz.assign(c, c + n);
        ARRfree(c);
        FLDget_ncell_sets(out, &ns);
        OMobj_id cs = OMnull_obj;
        FLDget_cell_set(out, 0, &cs);
        char name[16] = {};
        FLDget_cell_set_name(cs, name, sizeof name);
        EXPECT_STREQ(name, "Tet");
        char label[16] = {};
        FLDget_node_data_label(out, 0, label, sizeof label);
        EXPECT_STREQ(label, "RGB");
        int type = 0, m = 0;
        char* d = nullptr;
        EXPECT_EQ(FLDget_node_data(out, 0, &type, &d, &m, OM_GET_ARRAY_RD), 1);
        rgb.assign(reinterpret_cast<float*>(d), reinterpret_cast<float*>(d) + m);
        ARRfree(d);
        int ncells = 0;
        FLDget_ncells(cs, &ncells);
        return ncells;
    };
    auto centre = [](const std::vector<float>& xyz, int g) {
        std::vector<double> c(3, 0.0);
        for (int p = 0; p < 4; ++p)
            for (int a = 0; a < 3; ++a) c[a] += xyz[12 * g + 3 * p + a] / 4.0;
        return c;
    };
    std::vector<float> xyz, rgb;
    use({0, 4, 10});
    // derived sizes: so_min 1, so_max 4 (all sh_size 1); corner 7 of the box 0..2: the anchor inset by so_max
    set("ms.dpos", 7);
    ASSERT_EQ(run_once(), 1) << messages();
    ASSERT_EQ(glyphs(xyz, rgb), 2);
    for (int g = 0; g < 2; ++g) {
        const auto c = centre(xyz, g);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(c[a], 2.0 - 4.0, 1e-5);
    }
    EXPECT_EQ(std::vector<float>(rgb.begin(), rgb.begin() + 3), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(std::vector<float>(rgb.begin() + 12, rgb.begin() + 15), (std::vector<float>{1, 0, 0}));
    // edge length of the red glyph is so_max
    const double dx = xyz[12 + 3] - xyz[12], dy = xyz[12 + 4] - xyz[13], dz = xyz[12 + 5] - xyz[14];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 4.0, 1e-5);

    // a maximum size per slot: one glyph per used slot in its colour, corner 1
    put("so_maxsiz", 4, 0.5, OM_TYPE_DOUBLE);
    set("ms.so_auto", 2);
    {
        Quiet q(obj("ms"));
        set("ms.so_max", 0.25);
    }
    set("ms.dpos", 1);
    ASSERT_EQ(run_once(), 1);
    ASSERT_EQ(glyphs(xyz, rgb), 3);
    EXPECT_NEAR(centre(xyz, 1)[0], 0.25, 1e-5);
    EXPECT_EQ(std::vector<float>(rgb.begin() + 12, rgb.begin() + 15), (std::vector<float>{0.25f, 0.5f, 1}));
    EXPECT_EQ(std::vector<float>(rgb.begin() + 24, rgb.begin() + 27), (std::vector<float>{1, 0.5f, 0}));

    // no glyph: corner 0, a corner outside 1-8, a model without nodes
    for (int dpos : {0, 9, -1}) {
        set("ms.dpos", dpos);
        ASSERT_EQ(run_once(), 1);
        EXPECT_EQ(glyphs(xyz, rgb), 0) << dpos;
    }
    load("Field empty;");
    add("mesh_size", "ms2", "in => <-.empty; multibase => <-.mb; dpos = 3;");
    int nn = -1;
    FLDget_nnodes(obj("ms2.out"), &nn);
    EXPECT_EQ(nn, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
