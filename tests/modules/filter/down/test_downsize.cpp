// downsize on a small network: a rectilinear CT volume and its information group in, the reduced volume out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fld.h"
#include "modules/filter/common/grid_read.h"
#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

class Downsize : public ModuleTest {
protected:
    std::vector<int> dims() { return kz_test::grid_dims(obj("ds.out")); }
    std::vector<float> points() { return kz_test::grid_points(obj("ds.out")); }
    std::vector<short> values() { return kz_test::grid_values<short>(obj("ds.out"), DTYPE_SHORT); }

    // A 10 x 4 x 3 CT volume, value = x + 10 y + 100 z, positions x = 2 i, y = 100 + j, z = 50 + 5 k.
    void SetUp() override {
        ModuleTest::SetUp();
        load("Field_Rect ct { ndim = 3; nspace = 3; }; KctmForm ctm;");
        OMobj_id f = obj("ct");
        const int d[3] = {10, 4, 3};
        ASSERT_EQ(FLDset_dims(f, d), 1);
        std::vector<float> pts;
        for (int i = 0; i < 10; ++i) pts.insert(pts.end(), {2.0f * i, 100, 50});
        for (int j = 0; j < 4; ++j) pts.insert(pts.end(), {0, 100.0f + j, 50});
        for (int k = 0; k < 3; ++k) pts.insert(pts.end(), {0, 100, 50.0f + 5 * k});
        ASSERT_EQ(FLDset_points(f, pts.data(), 17, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "CT", "HU"), 1);
        std::vector<short> v;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 10; ++i) v.push_back(static_cast<short>(i + 10 * j + 100 * k));
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_SHORT, 120, OM_SET_ARRAY_COPY), 1);
        range({10, 4, 3}, {0, 9}, {0, 3}, {0, 2});
        add("downsize", "ds", "in => <-.ct; ctm_in => <-.ctm;");
    }
    void range(std::vector<int> d, std::vector<int> im, std::vector<int> jm, std::vector<int> km) {
        ASSERT_EQ(KZvacs_set_ctminf_dims(obj("ctm"), d.data()), 1);
        ASSERT_EQ(KZvacs_set_ctminf_minmax(obj("ctm"), im.data(), jm.data(), km.data()), 1);
    }
    void go(int ctm_act, int factor) {
        set("ds.ctm_act", ctm_act);
        set("ds.factor", factor);
        run();
    }
};

// The factor table and o = (r - 1) / f + 1, at least 2.
TEST_F(Downsize, FactorTable) {
    struct Case {
        int factor;
        std::vector<int> dims;
    } cases[] = {{1, {5, 2, 2}}, {2, {4, 2, 2}}, {3, {5, 2, 3}}, {4, {4, 2, 3}}, {0, {10, 4, 3}}, {-1, {10, 4, 3}}};
    const int in[3] = {10, 4, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        go(0, c.factor);
        ASSERT_EQ(dims(), c.dims);
        const std::vector<short> v = values();
        ASSERT_EQ(v.size(), static_cast<size_t>(c.dims[0] * c.dims[1] * c.dims[2]));
        // entry m of an axis samples the input at m (r - 1) / (o - 1): the value x + 10 y + 100 z there, to the unit
        auto at = [&](int a, int m) {
            return static_cast<double>(m) * (in[a] - 1) / (c.dims[static_cast<size_t>(a)] - 1);
        };
        size_t n = 0;
        for (int k = 0; k < c.dims[2]; ++k)
            for (int j = 0; j < c.dims[1]; ++j)
                for (int i = 0; i < c.dims[0]; ++i, ++n)
                    EXPECT_NEAR(v[n], at(0, i) + 10 * at(1, j) + 100 * at(2, k), 1.0) << i << ", " << j << ", " << k;
        const std::vector<float> p = points();
        ASSERT_EQ(p.size(), 3u * (c.dims[0] + c.dims[1] + c.dims[2]));
        for (int i = 0; i < c.dims[0]; ++i) EXPECT_NEAR(p[3 * i], 2 * at(0, i), 1e-4) << "x " << i;
        for (int k = 0; k < c.dims[2]; ++k)
            EXPECT_NEAR(p[3 * (c.dims[0] + c.dims[1] + k) + 2], 50 + 5 * at(2, k), 1e-4) << "z " << k;
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// With the CT sub-range and no reduction the output is the exact cut, values and coordinates.
TEST_F(Downsize, ExactCutOfTheSubRange) {
    range({10, 4, 3}, {2, 4}, {1, 2}, {1, 2});
    go(1, 0);
    ASSERT_EQ(dims(), (std::vector<int>{3, 2, 2}));
    EXPECT_EQ(values(), (std::vector<short>{112, 113, 114, 122, 123, 124, 212, 213, 214, 222, 223, 224}));
    const std::vector<float> p = points();
    ASSERT_EQ(p.size(), 21u);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{4, 101, 55}));
    EXPECT_EQ((std::vector<float>{p[3 * 4], p[3 * 4 + 1], p[3 * 4 + 2]}), (std::vector<float>{4, 102, 55}));
    EXPECT_EQ((std::vector<float>{p[3 * 6], p[3 * 6 + 1], p[3 * 6 + 2]}), (std::vector<float>{4, 101, 60}));
    // whole rows and slices from slice 1 on: one block of the input
    range({10, 4, 3}, {0, 9}, {0, 3}, {1, 2});
    go(1, 0);
    ASSERT_EQ(dims(), (std::vector<int>{10, 4, 2}));
    const std::vector<short> block = values();
    ASSERT_EQ(block.size(), 80u);
    EXPECT_EQ(block.front(), 100);
    EXPECT_EQ(block.back(), 239);
    range({10, 4, 3}, {2, 4}, {1, 2}, {1, 2});
    // halving keeps the end samples on the end samples
    go(1, 3);
    ASSERT_EQ(dims(), (std::vector<int>{2, 2, 2}));
    EXPECT_FLOAT_EQ(points()[3], 8.0f);
}

// The output takes the input's whole range, found or given, whatever part of the input it samples; a null value of
// the input is left out of it.
TEST_F(Downsize, OutputTakesTheRangeOfTheWholeInput) {
    auto out_range = [&] {
        short lo = -1, hi = -1;
        EXPECT_EQ(FLDget_node_data_minmax(obj("ds.out"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)),
                  1);
        return std::vector<int>{lo, hi};
    };
    struct Case {
        int ctm_act, factor;
        std::vector<int> im;
    } cases[] = {{0, 1, {0, 9}}, {0, 3, {0, 9}}, {0, 0, {0, 9}}, {1, 1, {2, 4}}, {1, 2, {0, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ctm_act << " " << c.factor);
        range({10, 4, 3}, c.im, {0, 3}, {0, 2});
        go(c.ctm_act, c.factor);
        EXPECT_EQ(out_range(), (std::vector<int>{0, 239}));
        short lo = -1, hi = -1;
        ASSERT_EQ(FLDget_node_data_minmax(obj("ct"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
        EXPECT_EQ((std::vector<int>{lo, hi}), (std::vector<int>{0, 239}));
        // a new input with other values: the range found anew, not the one before
        short* v = nullptr;
        int type = DTYPE_SHORT;
        xp_long n = 0;
        ASSERT_EQ(FLDget_node_data_n(obj("ct"), 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_RW), 1);
        v[5] = -700;
        ARRfree(v);
        go(c.ctm_act, c.factor);
        EXPECT_EQ(out_range(), (std::vector<int>{-700, 239}));
        ASSERT_EQ(FLDget_node_data_n(obj("ct"), 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_RW), 1);
        v[5] = 5;
        ARRfree(v);
    }
    short null_value = 239;
    ASSERT_EQ(FLDset_node_null_data(obj("ct"), 0, reinterpret_cast<char*>(&null_value), DTYPE_SHORT), 1);
    go(0, 1);
    EXPECT_EQ(out_range(), (std::vector<int>{0, 238}));
    ASSERT_EQ(FLDset_node_null_flag(obj("ct"), 0, 0), 1);
    short lo = -5, hi = 5000;
    ASSERT_EQ(FLDset_node_data_minmax(obj("ct"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_SHORT),
              1);
    go(0, 1);
    EXPECT_EQ(out_range(), (std::vector<int>{-5, 5000}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// Bad or mismatched information: reported, the output empty; inactive: empty without a report.
TEST_F(Downsize, RefusalsAndInactive) {
    struct Case {
        std::vector<int> d, im;
        std::string text;
    } cases[] = {{{10, 4, 4}, {0, 9}, "different value ctmform(dims[3]),in(dims[3])!"},
                 {{10, 4, 3}, {0, 10}, "index range outside the CT volume."},
                 {{10, 4, 3}, {5, 2}, "index range outside the CT volume."}};
    for (const Case& c : cases) {
        clear_records();
        range(c.d, c.im, {0, 3}, {0, 2});
        go(1, 1);
        EXPECT_EQ(reports(), (std::vector<std::string>{" downsize : Error!! " + c.text,
                                                       " downsize : Error!! KZfunc_downsize"}));
        EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
    }
    clear_records();
    range({10, 4, 3}, {0, 9}, {0, 3}, {0, 2});
    set("ds.active", 0);
    go(0, 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(values().empty());
}

}  // namespace
