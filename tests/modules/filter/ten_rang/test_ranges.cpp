// tensor_range and threshold_range on a small network: the principal stress or strain range of the selected groups
// in the display's unit with its display bounds, and threshold values at percentages of a scalar range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/filter/common/cell_result_fixture.h"

namespace {

// These bits serve both as the cells' keys and as the selection mask in solid_fact, so kBone0 |
// kOther0 (1 + 1024 = 1025) selects both groups.
constexpr int kBone0 = 1 << 0, kOther0 = 1 << 10;

class TensorRange : public CellResultTest {
protected:
    // The result, its geometry and the info group must exist before the module is added, because
    // its in, geom_in and info links refer to them by name. The set values start at 7, which no
    // row expects, so a bound that was never written shows up.
    void SetUp() override {
        CellResultTest::SetUp();
        std::vector<int> keys(12, kBone0);
        for (int i = 6; i < 12; ++i) keys[i] = kOther0;
        model(keys);
        // principal stresses: cell i holds (12 - i, 0, -30 + i); the other-material cells range -24 to 6
        std::vector<float> stress, strain(36, 0.001f);
        // Cell 0 holds (12, 0, -30) and cell 11 holds (1, 0, -19), so all cells together span -30
        // to 12.
        for (int i = 0; i < 12; ++i) stress.insert(stress.end(), {12.0f - i, 0.0f, -30.0f + i});
        cell_data(0, {{"index", 1, std::vector<float>(12, 0.0f)}, {"ouryoku", 3, stress}, {"hizumi", 3, strain}});
        load("group Kinfo { double min_val = 0; double max_val = 0; double set_minval = 7; double set_maxval = 7; };\n"
             "Kinfo info;");
        add("tensor_range", "tr", "in => <-.result; geom_in => <-.geom; info => <-.info;");
        set("tr.solid_fact", kBone0 | kOther0);
        set("tr.unit_pres", 4);
        set("tr.min_perc", 50);
        set("tr.max_perc", 50);
    }
    int go() { return result_of(run(), "tr"); }
    std::vector<double> info() {
        return {getr("info.min_val"), getr("info.max_val"), getr("info.set_minval"), getr("info.set_maxval")};
    }
    // The fatal size check leaves just this helper, not the calling test, and keeps the loop from
    // reading past the shorter vector.
    static void near(const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
    }
};

}  // namespace

TEST_F(TensorRange, StressRangeInMegapascalAndItsBounds) {
    struct Row {
        int min_perc, type, select, fact, select_mmx;
        std::vector<double> info;
    };
    // In unit 4 the stored values are multiplied by 9.80665: -30 gives -294.1995 and 12 gives
    // 117.6798. The upper bound is 50 percent of the maximum, 58.8399. The third row expects the
    // lower bound -147.0997 that the second row left behind, so these rows must stay in this
    // order.
    const Row rows[] = {
        {50, 0, 0, kBone0 | kOther0, 0, {-294.1995, 117.6798, 0, 58.8399}},
        {-50, 0, 0, kBone0 | kOther0, 0, {-294.1995, 117.6798, -147.0997, 58.8399}},
        {50, 1, 0, kOther0, 1, {-235.3596, 58.8399, -147.0997, 58.8399}},  // type 1 keeps the bounds
        {50, 0, 0, kOther0, 0, {-294.1995, 117.6798, 0, 58.8399}},          // every cell without select_mmx
        {50, 0, 1, kOther0, 1, {0.001, 0.001, -0.0005, 0.0005}},            // strains: no unit
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.min_perc * 100 + r.type * 10 + r.select);
        set("tr.min_perc", r.min_perc);
        set("tr.type", r.type);
        set("tr.select", r.select);
        set("tr.solid_fact", r.fact);
        set("tr.select_mmx", r.select_mmx);
        ASSERT_EQ(go(), 1) << messages();
        near(info(), r.info);
    }
    // one part of the tensor: the minimum principal values only (-30 to -19)
    set("tr.select", 0);
    set("tr.type", 0);
    set("tr.solid_fact", kBone0 | kOther0);
    set("tr.all_factor_so", 0);
    set("tr.sel_factor_so", 2);
    set("tr.unit_pres", 0);
    ASSERT_EQ(go(), 1) << messages();
    // The minima run from -30 in cell 0 to -19 in cell 11, unconverted with unit_pres 0. Half of
    // the negative maximum would be -9.5, yet the upper bound is expected at 0.
    near(info(), {-30, -19, 0, 0});
    // a selection of no element writes nothing
    set("info.min_val", 1.0);
    set("tr.solid_fact", 1 << 7);
    // No cell has bit 7 as its key. The run still succeeds, and the 1.0 stored beforehand shows
    // that the range was left alone.
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(getr("info.min_val"), 1.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TensorRange, ShellLayersAndTheirChecks) {
    add_set("Tri", 2, {0, 1, 4, 1, 2, 5});
    std::vector<int> keys(12, kBone0);
    model(keys, {kBone0, kBone0});
    // Six values per triangle form three layers of two. Layer 2 holds 3, -3 and 30, -30, hence the
    // range -30 to 30 and an upper bound of 15.
    cell_data(1, {{"ouryoku", 6, {1, -1, 2, -2, 3, -3, 10, -10, 20, -20, 30, -30}}});
    set("tr.select_fact", 1);
    set("tr.shell_fact", kBone0);
    set("tr.unit_pres", 0);
    set("tr.plane", 2);
    ASSERT_EQ(go(), 1) << messages();
    near(info(), {-30, 30, 0, 15});

    struct Row {
        const char* what;
        int plane;
        std::vector<float> values;
        int veclen, result;
        std::vector<std::string> reports;
    };
    // The first two rows have no values of their own and use the six-value data set above. The
    // last row replaces that data, so it has to come last. A bad layer returns 0, a bad vector
    // length -1.
    const Row rows[] = {
        {"a layer that does not exist", 3, {}, 6, 0, {"get parameter(plane)"}},
        {"a negative layer", -1, {}, 6, 0, {"get parameter(plane)"}},
        {"two values per cell", 0, {1, 2, 3, 4}, 2, -1, {"get cell_data", "KZfunc_tensor_range_2d"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clear_records();
        if (!r.values.empty()) cell_data(1, {{"ouryoku", r.veclen, r.values}});
        set("tr.plane", r.plane);
        EXPECT_EQ(go(), r.result);
        EXPECT_EQ(reports(), errors("tensor_range", r.reports));
    }
}

TEST_F(TensorRange, ThresholdValuesAtPercentagesOfTheRange) {
    load("Field scalar;");
    load("threshold_range th { in => <-.scalar; };");
    OMobj_id f = obj("scalar");
    ASSERT_EQ(FLDset_nnodes(f, 3), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "s", ""), 1);
    std::vector<float> v = {0, 50, 200};
    ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 3, OM_SET_ARRAY_COPY), 1);
    struct Row {
        int min_perc, max_perc;
        double v1, v2;
    };
    // On the range 0 to 200, 10 and 90 percent give 20 and 180. Percentages outside 0 to 100 are
    // not clamped: -10 gives -20 and 150 gives 300.
    for (const Row& r : {Row{10, 90, 20, 180}, Row{-10, 150, -20, 300}}) {
        set("th.min_perc", r.min_perc);
        set("th.max_perc", r.max_perc);
        EXPECT_EQ(result_of(run(), "th"), 1);
        EXPECT_NEAR(getr("th.out.value1"), r.v1, 1e-9);
        EXPECT_NEAR(getr("th.out.value2"), r.v2, 1e-9);
    }
    // vector data do not fit: nothing is written
    ASSERT_EQ(FLDset_node_data_comp(f, 0, 3, "s", ""), 1);
    set("th.min_perc", 0);
    EXPECT_EQ(result_of(run(), "th"), 1);
    // This is still the value from the second row; a write at 0 percent would have replaced it.
    EXPECT_NEAR(getr("th.out.value1"), -20, 1e-9);
}
