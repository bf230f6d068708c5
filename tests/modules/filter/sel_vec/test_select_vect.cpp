// select_vect on a small network: the displacement or a node list's vectors on every node, the selected groups'
// cells, forces in the display's load unit and the norm and component ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "modules/filter/common/cell_result_fixture.h"

namespace {

constexpr int kBone0 = 1 << 0, kOther0 = 1 << 10;

class SelectVect : public CellResultTest {
protected:
    void SetUp() override {
        CellResultTest::SetUp();
        // tetrahedra 0-5 (the cube x 0-1) bone group 0, 6-11 (x 1-2) other-material group 0
        std::vector<int> keys(12, kBone0);
        for (int i = 6; i < 12; ++i) keys[i] = kOther0;
        model(keys);
        // node 0 (x = 0) carries the largest displacement; it lies in no cell of the other-material group
        std::vector<float> disp(36, 0.0f);
        disp[0] = 30;
        disp[3 * 2 + 1] = 4;  // node 2: (x = 2)
        disp[3 * 2 + 2] = -3;
        node_data({{"displacement", 3, disp}});
        add("select_vect", "sv", "in => <-.result; geom_in => <-.geom;");
        set("sv.solid_fact", kBone0 | kOther0);
    }
    int go() { return result_of(run(), "sv"); }
    std::vector<float> range_vec(bool max) {
        float* lo = nullptr;
        float* hi = nullptr;
        std::vector<float> out;
        if (FLDget_node_data_minmax_vec(obj("sv.out"), 0, &lo, &hi, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(max ? hi : lo, (max ? hi : lo) + 3);
        ARRfree(lo);
        ARRfree(hi);
        return out;
    }
};

}  // namespace

TEST_F(SelectVect, RangesOverTheSelectedNodesOrAll) {
    struct Row {
        int fact, select_mmx;
        std::pair<float, float> norm;
        std::vector<float> lo, hi;
        size_t ncells;
    };
    const Row rows[] = {
        {kOther0, 1, {0, 5}, {0, 0, -3}, {0, 4, 0}, 6},
        {kOther0, 0, {0, 30}, {0, 0, -3}, {30, 4, 0}, 6},
        {kBone0 | kOther0, 1, {0, 30}, {0, 0, -3}, {30, 4, 0}, 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fact * 10 + r.select_mmx);
        set("sv.solid_fact", r.fact);
        set("sv.select_mmx", r.select_mmx);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(nnodes("sv.out"), 12);
        EXPECT_EQ(conn("sv.out").size(), 4 * r.ncells);
        EXPECT_EQ(node_range("sv.out"), r.norm);
        EXPECT_EQ(range_vec(false), r.lo);
        EXPECT_EQ(range_vec(true), r.hi);
        const std::vector<float> v = node_values("sv.out");
        ASSERT_EQ(v.size(), 36u);
        EXPECT_FLOAT_EQ(v[0], 30.0f);
    }
}

TEST_F(SelectVect, NodeListsInTheLoadUnit) {
    node_list(1, {3, 99, -2, 7, 3}, {1, 2, 3, 9, 9, 9, 8, 8, 8, 0, 0, 2, 1, 1, 1});
    node_list(2, {}, {});
    set("sv.unit_load", 1);
    set("sv.comp", 1);
    ASSERT_EQ(go(), 1) << messages();
    std::vector<float> v = node_values("sv.out");
    ASSERT_EQ(v.size(), 36u);
    std::vector<float> expect(36, 0.0f);
    // entries outside the nodes are skipped; node 3 keeps its last vector
    for (int k = 0; k < 3; ++k) expect[9 + k] = 9.80665f;
    expect[21 + 2] = 2 * 9.80665f;
    for (int i = 0; i < 36; ++i) EXPECT_NEAR(v[i], expect[i], 1e-5) << i;

    set("sv.comp", 2);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(node_values("sv.out"), std::vector<float>(36, 0.0f));
    EXPECT_EQ(node_label("sv.out"), KZlang_text("Contact Force", "接触反力"));  // named by its item all the same
    EXPECT_EQ(node_range("sv.out"), (std::pair<float, float>{0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SelectVect, ItemsThatDoNotExist) {
    ASSERT_EQ(go(), 1);
    // beyond the item arrays: nothing is written, the last output stays
    set("sv.comp", 4);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(node_values("sv.out").size(), 36u);
    set_array("sv.unit_node", OM_TYPE_INT, std::vector<int>{0, 1});
    set("sv.comp", 2);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(node_values("sv.out")[0], 30.0f);  // still the displacement
    EXPECT_TRUE(reports().empty()) << messages();

    // a node-data component the result does not have: only the step is reported
    set("sv.comp", 1);
    set_array("sv.opt_flag", OM_TYPE_INT, std::vector<int>{0, 0, 0, 0});
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), errors("select_vect", {"KZfunc_select_vect_solid"}));
    clear_records();
    // vectors of another length
    node_list(3, {1}, {1, 2}, 2);
    set_array("sv.opt_flag", OM_TYPE_INT, std::vector<int>{0, 1, 2, 3});
    set_array("sv.unit_node", OM_TYPE_INT, std::vector<int>{0, 1, 1, 1});
    set("sv.comp", 3);
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), errors("select_vect", {"NodeData is not vector.", "KZfunc_select_vect_solid"}));

    set("sv.active", 0);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(nnodes("sv.out"), 0);
}

// The vectors reach the glyphs and their legend under their item's name, in the unit they are in; a component
// that holds no item of the result keeps its label.
TEST_F(SelectVect, VectorsAreNamedByTheirItemInTheirUnit) {
    node_list(1, {3}, {1, 2, 3});
    node_list(3, {4}, {1, 0, 0});
    std::vector<float> disp(36, 1.0f);
    node_data({{"displacement", 3, disp}, {"velocity", 3, disp}});
    struct Row {
        const char* lang;
        int comp, unit_load;
        std::vector<int> unit_node;
        const char* title;
    };
    const Row rows[] = {
        {"C", 0, 1, {0, 1, 1, 1}, "Displacement (mm)"},
        {"japanese", 0, 1, {0, 1, 1, 1}, "変位 (mm)"},
        {"C", 1, 1, {0, 1, 1, 1}, "Load (N)"},
        {"C", 1, 1, {0, 0, 1, 1}, "Load (kgf)"},  // not converted: the stored unit
        {"C", 3, 0, {0, 1, 1, 1}, "Constraint Force (kgf)"},
        {"japanese", 3, 1, {0, 1, 1, 1}, "外部拘束力 (N)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        language(r.lang);
        set("sv.comp", r.comp);
        set("sv.unit_load", r.unit_load);
        set_array("sv.unit_node", OM_TYPE_INT, r.unit_node);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(titled("sv.out", false), r.title);
    }
    // the second node-data component is no item of the result
    language("C");
    set_array("sv.opt_flag", OM_TYPE_INT, std::vector<int>{0, 0, 0, 0});
    set("sv.comp", 1);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(titled("sv.out", false), "velocity ()");
    EXPECT_TRUE(reports().empty()) << messages();
}
