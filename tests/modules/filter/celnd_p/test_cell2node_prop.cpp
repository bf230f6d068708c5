// cell2node_prop on a small network: a scalar property per element on the selected groups as node or cell values,
// with the kit's or the selection's range and pressure and density units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modules/filter/common/cell_result_fixture.h"
#include "test_util.h"

namespace {

constexpr int kBone0 = 1 << 0, kRubber1 = 1 << 21;

class Cell2NodeProp : public CellResultTest {
protected:
    void SetUp() override {
        CellResultTest::SetUp();
        // tetrahedra 0-7 bone group 0, 8-11 rubber group 1
        std::vector<int> keys(12, kBone0);
        for (int i = 8; i < 12; ++i) keys[i] = kRubber1;
        model(keys);
        std::vector<float> young, dens, vec(36, 1.0f);
        for (int i = 0; i < 12; ++i) {
            young.push_back(static_cast<float>(10 + i));
            dens.push_back(static_cast<float>(1e-6 * (i + 1)));
        }
        cell_data(0, {{"young", 1, young}, {"density", 1, dens}, {"axes", 3, vec}});
        // the kit's range of the young component, wider than its values
        float lo = -5, hi = 50;
        ASSERT_EQ(FLDset_cell_data_minmax(set_of("result"), 0, reinterpret_cast<char*>(&lo),
                                          reinterpret_cast<char*>(&hi), DTYPE_FLOAT),
                  1);
        add("cell2node_prop", "c2p", "in => <-.result; geom_in => <-.geom;");
    }
    int go() { return result_of(run(), "c2p"); }
};

}  // namespace

TEST_F(Cell2NodeProp, RangeOfTheKitOrOfTheSelection) {
    struct Row {
        int fact, select_mmx, tonode;
        size_t ncells;
        std::pair<float, float> range;
    };
    const Row rows[] = {
        {kBone0 | kRubber1, 1, 0, 12, {-5, 50}},  // every cell: taken whole, the kit's range
        {kBone0, 0, 0, 8, {-5, 50}},
        {kRubber1, 1, 0, 4, {18, 21}},
        {kRubber1, 1, 1, 4, {18, 21}},
        {kRubber1, 0, 1, 4, {-5, 50}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fact * 100 + r.select_mmx * 10 + r.tonode);
        set("c2p.solid_fact", r.fact);
        set("c2p.select_mmx", r.select_mmx);
        set("c2p.tonode", r.tonode);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(nnodes("c2p.out"), 12);
        if (r.tonode) {
            EXPECT_EQ(node_range("c2p.out"), r.range);
            const std::vector<float> v = node_values("c2p.out");
            ASSERT_EQ(v.size(), 12u);
            // node 0 lies in no rubber cell: 0 clamped into the range
            EXPECT_FLOAT_EQ(v[0], r.range.first > 0 ? r.range.first : 0.0f);
            for (float x : v) EXPECT_TRUE(x >= r.range.first && x <= r.range.second) << x;
        } else {
            EXPECT_EQ(cell_values("c2p.out").size(), r.ncells);
            EXPECT_EQ(cell_range("c2p.out"), r.range);
        }
    }
}

TEST_F(Cell2NodeProp, UnitKinds) {
    struct Row {
        int comp, kind, unit_pres, unit_dens;
        float first, factor;
    };
    const Row rows[] = {
        {1, 2, 0, 4, 1e-6f, 1e6f},          // kg/mm3 to g/cm3
        {0, 1, 3, 0, 10.0f, 9.80665e6f},    // kgf/mm2 to Pa
        {0, 3, 3, 4, 10.0f, 1.0f},          // an unknown kind: unchanged
    };
    set("c2p.solid_fact", kBone0);
    set("c2p.tonode", 0);
    set("c2p.select_mmx", 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.comp * 10 + r.kind);
        std::vector<int> kinds(6, 0);
        kinds[r.comp] = r.kind;
        set_array("c2p.unit_type", OM_TYPE_INT, kinds);
        set("c2p.unit_pres", r.unit_pres);
        set("c2p.unit_dens", r.unit_dens);
        set("c2p.solid_comp", r.comp);
        ASSERT_EQ(go(), 1) << messages();
        const std::vector<float> v = cell_values("c2p.out");
        ASSERT_EQ(v.size(), 8u);
        EXPECT_NEAR(v[0], r.first * r.factor, 1e-5 * r.first * r.factor);
        EXPECT_NEAR(cell_range("c2p.out").first, r.first * r.factor, 1e-5 * r.first * r.factor);
    }
}

TEST_F(Cell2NodeProp, ComponentChecks) {
    set("c2p.solid_fact", kBone0);
    struct Row {
        int comp;
        const char* text;
    };
    for (const Row& r : {Row{2, "data type is not SCALAR."}, Row{3, "comp is over."}}) {
        SCOPED_TRACE(r.comp);
        clear_records();
        set("c2p.solid_comp", r.comp);
        EXPECT_EQ(go(), 0);
        EXPECT_EQ(reports(), errors("cell2node_prop", {r.text, "KZfunc_cell2node_prop_incell2node_solid"}));
    }
    set("c2p.active", 0);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(nnodes("c2p.out"), 0);
}

// The six material values are published under their names in the unit they are in, for the legend; another
// component keeps its label.
TEST_F(Cell2NodeProp, MaterialValuesAreNamedInTheirUnit) {
    std::vector<float> v(12, 1.0f);
    cell_data(0, {{"yangu", 1, v}, {"poisson", 1, v}, {"mitsudo", 1, v}, {"young", 1, v}});
    set("c2p.solid_fact", kBone0);
    set("c2p.unit_pres", 4);
    set("c2p.unit_dens", 4);
    struct Row {
        const char* lang;
        int comp, tonode;
        std::vector<int> unit_type;
        const char* title;
    };
    const Row rows[] = {
        {"C", 0, 1, {1, 0, 2, 0, 0, 0}, "Young's modulus (MPa)"},
        {"C", 0, 0, {1, 0, 2, 0, 0, 0}, "Young's modulus (MPa)"},
        {"C", 0, 1, {0, 0, 0, 0, 0, 0}, "Young's modulus (kgf/mm2)"},  // not converted: the stored unit
        {"japanese", 0, 1, {1, 0, 2, 0, 0, 0}, "ヤング率 (MPa)"},
        {"C", 1, 1, {1, 0, 2, 0, 0, 0}, "Poisson's ratio ()"},
        {"C", 1, 1, {1, 1, 2, 0, 0, 0}, "Poisson's ratio (MPa)"},  // converted as the flags say: in that unit
        {"C", 2, 0, {1, 0, 2, 0, 0, 0}, "Density (g/cm3)"},
        {"C", 2, 1, {0, 0, 0, 0, 0, 0}, "Density (kg/mm3)"},
        {"C", 3, 1, {1, 0, 2, 0, 0, 0}, "young ()"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        language(r.lang);
        set("c2p.solid_comp", r.comp);
        set("c2p.tonode", r.tonode);
        set_array("c2p.unit_type", OM_TYPE_INT, r.unit_type);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(titled("c2p.out", r.tonode == 0), r.title);
    }
}

// A model of cells enough for several threads, some of its groups selected and its values of very different sizes
// (so that the order of the additions shows): the node means exactly as on one thread.
TEST_F(Cell2NodeProp, SameMeansOfSomeGroupsOnAnyThreadCount) {
    mesh = kz_test::grid_mesh(32, 32, 32, true);
    OMobj_id f = obj("result");
    ASSERT_EQ(FLDset_nnodes(f, mesh.nnodes), 1);
    ASSERT_EQ(FLDset_coord(f, mesh.coord.data(), static_cast<xp_long>(mesh.coord.size()), OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
    add_set("Tetra", mesh.ncells, mesh.conn);
    std::vector<int> keys;
    std::vector<float> young;
    for (int64_t i = 0; i < mesh.ncells; ++i) {
        keys.push_back((i / 5) % 3 == 0 ? kRubber1 : kBone0);
        young.push_back(std::ldexp(static_cast<float>((i * 7919) % 1000) + 1.0f, static_cast<int>((i * 31) % 40) - 20));
    }
    ASSERT_GT(std::count(keys.begin(), keys.end(), kRubber1), 2 * (1 << 15));  // the average's parts: 32,768 cells
    model(keys);
    cell_data(0, {{"young", 1, young}});
    set("c2p.solid_fact", kRubber1);
    set("c2p.tonode", 1);
    set("c2p.select_mmx", 1);
    std::vector<std::vector<float>> means;
    for (const char* threads : {"1", "6"}) {
        kz_test::ThreadSetting setting(threads);
        set("c2p.order", threads[0] == '1' ? 0 : 1);  // passed through only: the update runs again
        ASSERT_EQ(go(), 1) << messages();
        means.push_back(node_values("c2p.out"));
    }
    ASSERT_EQ(means[0].size(), static_cast<size_t>(mesh.nnodes));
    EXPECT_EQ(means[1], means[0]);
}
