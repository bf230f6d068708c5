// levels_set on a small network: level lists from the data range or the user's bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

class LevelsSet : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("Field scalar;");
        OMobj_id f = obj("scalar");
        ASSERT_EQ(FLDset_nnodes(f, 2), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        add("levels_set", "lv", "in => <-.scalar;");
    }
    // One scalar component of two nodes; any kit type.
    template <class T>
    void data(T lo, T hi, int dtype, int veclen = 1) {
        OMobj_id f = obj("scalar");
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, veclen, "s", ""), 1);
        std::vector<T> v(static_cast<size_t>(2 * veclen), lo);
        v.back() = hi;
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), dtype, static_cast<xp_long>(v.size()),
                                   OM_SET_ARRAY_COPY),
                  1);
    }
    std::vector<float> levels() {
        std::vector<float> out;
        for (double d : values("lv.out.values")) out.push_back(static_cast<float>(d));
        return out;
    }
    int go() {
        int r = -99;
        for (auto& m : run())
            if (m.name == "lv") r = m.result;
        return r;
    }
};

}  // namespace

TEST_F(LevelsSet, AutomaticLevelsFromTheData) {
    struct Row {
        const char* what;
        float lo, hi;
        int n;
        std::vector<float> levels;
    };
    const Row rows[] = {
        {"-2 to 8", -2, 8, 6, {-2, 0, 2, 4, 6, 8}},
        {"constant 5", 5, 5, 2, {5, 5.0005f}},
        {"constant 0", 0, 0, 2, {0, 0.0001f}},
        {"constant -5 runs downwards", -5, -5, 2, {-5, -5.0005f}},
        {"one level at the minimum", 1, 3, 1, {1}},
        {"no level", 1, 3, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        data(r.lo, r.hi, DTYPE_FLOAT);
        set("lv.nLevel", r.n);
        ASSERT_EQ(go(), 1) << messages();
        const std::vector<float> got = levels();
        ASSERT_EQ(got.size(), r.levels.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], r.levels[i], 1e-6) << i;
        EXPECT_EQ(geti("lv.out.nLevel"), r.n);
        EXPECT_FLOAT_EQ(static_cast<float>(getr("lv.min_val")), r.lo);
        EXPECT_FLOAT_EQ(static_cast<float>(getr("lv.out.minValue")), r.lo);
    }
    // integer and double data are taken as floats
    data<int>(-2, 8, DTYPE_INT);
    set("lv.nLevel", 3);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(levels(), (std::vector<float>{-2, 3, 8}));
    data<double>(0, 1, DTYPE_DOUBLE);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(levels(), (std::vector<float>{0, 0.5f, 1}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(LevelsSet, ManualLevelsOnlyWhenSomethingChanged) {
    data(0.0f, 1.0f, DTYPE_FLOAT);
    set("lv.auto_set", 0);
    set("lv.min_val", 0.0);
    set("lv.max_val", 100.0);
    set("lv.nLevel", 5);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(levels(), (std::vector<float>{0, 25, 50, 75, 100}));
    // the same bounds and count again: the list is left as it is
    set("lv.out.values[1]", 7.0);
    set("lv.min_val", 0.0);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(levels()[1], 7.0f);
    set("lv.nLevel", 11);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(levels(), (std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    // vector data do not fit: nothing is written, though the bounds do not depend on the data
    data(0.0f, 1.0f, DTYPE_FLOAT, 3);
    set("lv.nLevel", 3);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(geti("lv.out.nLevel"), 11);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(LevelsSet, AParameterItCannotReadOrWriteStopsItWithTheMembersName) {
    struct Row {
        const char* holder;  // where the member is removed
        const char* change;
        const char* report;
    };
    const Row rows[] = {
        {"lv", "-nLevel;", " levels_set : Error!! get parameter(nLevel)"},
        {"lv", "-max_val; string max_val;", " levels_set : Error!! get parameter(max_val)"},
        {"lv.out", "-maxValue;", " levels_set : Error!! set parameter(maxValue)"},
    };
    data(0.0f, 4.0f, DTYPE_FLOAT);
    ASSERT_EQ(go(), 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.change);
        ASSERT_EQ(OMparse_buffer(root(), "-lv;", 0), 1);
        add("levels_set", "lv", "in => <-.scalar;");
        {
            Quiet q(obj("lv"));
            ASSERT_EQ(OMparse_buffer(obj(r.holder), r.change, 0), 1) << messages();
        }
        set("lv.min_val", 3.0);
        EXPECT_EQ(go(), 0);
        // in automatic mode it has written its own bounds before the output fails, so it may run once more
        const std::vector<std::string> got = reports();
        ASSERT_FALSE(got.empty());
        for (const std::string& line : got) EXPECT_EQ(line, r.report);
    }
}
