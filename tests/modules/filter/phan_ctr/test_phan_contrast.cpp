// phan_contrast on a small network: a phantom calibration group in, the display range group out.
#include <gtest/gtest.h>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

class PhanContrast : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KphanForm phan;");
        range(-1000, 3000);
        add("phan_contrast", "pc", "in => <-.phan;");
    }
    // The two CT values are the ends of the calibration range, and the percentages are taken
    // between them. The calls are asserted here because the later numbers depend on them.
    void range(int c0, int c1) {
        const double xs[2] = {0, 1}, ys[2] = {0, 1}, a = 1, b = 0;
        const int ct[2] = {c0, c1};
        ASSERT_EQ(KZvacs_set_phaninf_graph(obj("phan"), xs, ys, &a, &b, ct, 0), 1);
    }
    void percent(int contrast, int lo, int hi) {
        set("pc.permin", lo);
        set("pc.permax", hi);
        set("pc.contrast", contrast);
        run();
    }
};

// A percentage p becomes c0 + p * (c1 - c0) / 100, so 10 of -1000 .. 3000 gives -1000 + 10 * 40 =
// -600. Equal percentages are spread by one: the lower drops from 50 to 49, but at 0 the upper
// rises to 1. In the last row the step is 0.05, so 10 gives -999.5 and 20 gives -999, which both
// end as -999.
TEST_F(PhanContrast, PercentagesToCtValues) {
    struct Case {
        int c0, c1, lo, hi, vmin, vmax;
    } cases[] = {
        {-1000, 3000, 10, 90, -600, 2600},  // step 40
        {-1000, 3000, 90, 10, -600, 2600},  // swapped
        {-1000, 3000, 50, 50, 960, 1000},   // equal: 49 .. 50
        {-1000, 3000, 0, 0, -1000, -960},   // 0 .. 1
        {-1000, -995, 10, 20, -999, -999},  // -999.5 truncated toward zero
    };
    for (const Case& c : cases) {
        range(c.c0, c.c1);
        percent(1, c.lo, c.hi);
        EXPECT_EQ(geti("pc.out.linking"), 1);
        EXPECT_EQ(geti("pc.out.minval"), c.vmin) << c.c0 << " " << c.lo << "/" << c.hi;
        EXPECT_EQ(geti("pc.out.maxval"), c.vmax) << c.c0 << " " << c.lo << "/" << c.hi;
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// Contrast off: the range is left alone and linking follows contrast.
TEST_F(PhanContrast, ContrastOffLeavesTheRange) {
    percent(1, 10, 90);
    // 20 and 30 would give -200 and 200 if they were used; the earlier -600 and 2600 must stay
    // instead.
    percent(0, 20, 30);
    EXPECT_EQ(geti("pc.out.linking"), 0);
    EXPECT_EQ(geti("pc.out.minval"), -600);
    EXPECT_EQ(geti("pc.out.maxval"), 2600);
}

TEST_F(PhanContrast, UnreadableCalibrationIsReported) {
    load("group bare { int x = 0; };");
    load("phan_contrast pc2 { in => <-.bare; };");
    run();
    // The failing read is reported first and the function that called it second, so the order is
    // part of the check.
    EXPECT_EQ(reports(), (std::vector<std::string>{" phan_contrast : Error!! KZvacs_get_phaninf_graph",
                                                   " phan_contrast : Error!! KZfunc_phan_contrast"}));
}

}  // namespace
