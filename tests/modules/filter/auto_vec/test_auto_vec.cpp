// auto_vec on a small network: glyph lengths from the bounding box of the result and the item's largest vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modules/filter/common/cell_result_fixture.h"

namespace {

class AutoVec : public CellResultTest {
protected:
    void SetUp() override {
        CellResultTest::SetUp();
        // the 12 nodes stretched over a box of 100 x 40 x 30
        std::vector<float> c = mesh.coord;
        for (size_t i = 0; i < c.size(); i += 3) {
            c[i] *= 50;
            c[i + 1] *= 40;
            c[i + 2] *= 30;
        }
        coords(c);
        std::vector<float> disp(36, 0.0f);
        disp[3 * 4] = 1.5f;
        disp[3 * 4 + 1] = 2.0f;  // norm 2.5
        node_data({{"displacement", 3, disp}});
        vector_range(obj("result"), 2.5f);
        add("auto_vec", "av", "in => <-.result;");
    }
    void coords(std::vector<float> c) {
        ASSERT_EQ(FLDset_coord(obj("result"), c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
    }
    static void vector_range(OMobj_id f, float max, int comp = 0) {
        float lo = 0;
        ASSERT_EQ(FLDset_node_data_minmax(f, comp, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&max),
                                          DTYPE_FLOAT),
                  1);
    }
    std::pair<double, double> lengths() {
        EXPECT_EQ(result_of(run(), "av"), 1) << messages();
        return {getr("av.length"), getr("av.vec_length")};
    }
};

}  // namespace

TEST_F(AutoVec, LengthsFollowTheModelAndTheLargestVector) {
    const double diag = std::sqrt(100.0 * 100 + 40 * 40 + 30 * 30);
    set("av.mult", 0.1);
    set("av.vectNorm", 1);
    auto l = lengths();
    EXPECT_NEAR(l.first, diag * 0.1, 1e-4);
    EXPECT_NEAR(l.second, diag * 0.1, 1e-4);
    set("av.vectNorm", 0);
    l = lengths();
    EXPECT_NEAR(l.second, diag * 0.1 / 2.5, 1e-4);

    // a load list in kgf shown in N: the largest vector is 98.0665
    node_list(1, {2, 5}, {10, 0, 0, 0, 3, 4});
    vector_range(obj("result.L1_data"), 10.0f, 1);
    set("av.comp", 1);
    set("av.unit_load", 1);
    l = lengths();
    EXPECT_NEAR(l.second, diag * 0.1 / 98.0665, 1e-6);
    // an empty list stands for a largest vector of 1; so do vectors that are all zero
    node_list(2, {}, {});
    set("av.comp", 2);
    l = lengths();
    EXPECT_NEAR(l.second, l.first, 1e-9);
    vector_range(obj("result.L1_data"), 0.0f, 1);
    set("av.comp", 1);
    l = lengths();
    EXPECT_NEAR(l.second, l.first, 1e-9);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AutoVec, DegenerateBoxesAndItemsThatDoNotExist) {
    coords(std::vector<float>(36, 7.0f));
    set("av.mult", 0.1);
    auto l = lengths();
    EXPECT_EQ(l.first, 1.0);
    EXPECT_NEAR(l.second, 1.0 / 2.5, 1e-6);

    // nothing is written: switched off, a component that does not exist, an item beyond the item arrays
    struct Row {
        const char* what;
        int auto_set, comp;
        std::vector<int> flags;
    };
    const Row rows[] = {
        {"off", 0, 0, {0, 1, 2, 3}},
        {"no such component", 1, 5, {0, 0, 0, 0, 0, 0}},
        {"beyond the arrays", 1, 4, {0, 1, 2, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        set("av.length", 5.0);
        set("av.vec_length", 5.0);
        set_array("av.opt_flag", OM_TYPE_INT, r.flags);
        set_array("av.unit_node", OM_TYPE_INT, std::vector<int>(r.flags.size(), 0));
        set("av.autoSet", r.auto_set);
        set("av.comp", r.comp);
        l = lengths();
        EXPECT_EQ(l, (std::pair<double, double>{5.0, 5.0}));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// Without a range given by the writer, the largest vector is the longest one the kit finds in the component, not
// its largest single value (which is 0 for loads along -z, and -1 for vectors of negative values).
TEST_F(AutoVec, TheLargestVectorIsTheLongestOfTheComponent) {
    struct Case {
        const char* what;
        std::vector<float> first_two;
        double longest;
    };
    const Case cases[] = {
        {"loads along -z", {0, 0, -10, 0, 0, -12}, 12},
        {"negative values", {-1, -2, -3, -4, -5, -6}, std::sqrt(77.0)},
        {"longest vector without the largest value", {0.0216f, 0, 0, 0.1f, 0.07f, 0.0252f},
         std::sqrt(0.1 * 0.1 + 0.07 * 0.07 + 0.0252 * 0.0252)},
    };
    set("av.mult", 0.1);
    for (const Case& c : cases) {
        std::vector<float> v(36, 0.0f);
        std::copy(c.first_two.begin(), c.first_two.end(), v.begin());
        node_data({{"displacement", 3, v}});
        const auto [length, vec_length] = lengths();
        EXPECT_NEAR(vec_length * c.longest / length, 1.0, 1e-5) << c.what;
    }
    EXPECT_TRUE(reports().empty()) << messages();
}
