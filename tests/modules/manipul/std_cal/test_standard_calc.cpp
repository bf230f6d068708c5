// standard_calc: the count of every CT value and its cut to a percentage window.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "modules/manipul/hist_fixture.h"

namespace {

class StandardCalc : public HistTest {
protected:
    // A CT volume of the values (nx = count, 1 x 1), the value range, then the module.
    void start(int pm, int lo, int hi, const std::vector<short>& v, double permin = 0, double permax = 100) {
        ctinfo(pm, lo, hi);
        ct_volume("ct", static_cast<int>(v.size()), 1, 1, v);
        load("double pmin = " + std::to_string(permin) + ";\ndouble pmax = " + std::to_string(permax) +
             ";\nint refresh = 0;");
        m = add("standard_calc", "calc",
                "org_in => <-.ct; form_in => <-.ctminf; refresh => <-.refresh; permin => <-.pmin; "
                "permax => <-.pmax;");
    }
    // A new count with the current value range (refresh raised).
    void recount() {
        set("refresh", 0);
        set("refresh", 1);
        run();
    }
    OMobj_id m;
};

TEST_F(StandardCalc, CountsEveryValueAndCutsTheWorkedExample) {
    // -1024 twice, 0, 1023, 3071; -2000 and 4000 lie outside the value range
    start(1, -1024, 3071, {-1024, -1024, 0, 1023, 3071, -2000, 4000}, 10, 50);
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_EQ(geti("calc.stock.npnt"), 4096);
    auto sx = ints("calc.stock.xval"), sy = ints("calc.stock.yval");
    EXPECT_EQ(sx.front(), -1024);
    EXPECT_EQ(sx.back(), 3071);
    EXPECT_EQ(sy[0], 2);
    EXPECT_EQ(sy[1024], 1);
    EXPECT_EQ(sy[2047], 1);
    EXPECT_EQ(sy[4095], 1);
    EXPECT_EQ(std::accumulate(sy.begin(), sy.end(), 0), 5);
    EXPECT_EQ(ints("calc.stock.range"), (std::vector<int>{-1024, 0, 3071, 2}));
    EXPECT_EQ(ints("calc.stock.org_range"), (std::vector<int>{-1024, 3071}));

    ASSERT_EQ(geti("calc.out.npnt"), 1639);
    auto ox = ints("calc.out.xval"), oy = ints("calc.out.yval");
    EXPECT_EQ(ox.front(), -615);
    EXPECT_EQ(ox.back(), 1023);
    EXPECT_EQ(oy.back(), 1);
    // the cut's range: its first and last CT value, the smallest and largest count inside it (0 counts too)
    EXPECT_EQ(ints("calc.out.range"), (std::vector<int>{-615, 0, 1023, 1}));
    EXPECT_EQ(ints("calc.out.org_range"), (std::vector<int>{-1024, 3071}));
}

TEST_F(StandardCalc, SignedAndUnsignedValues) {
    struct Case {
        int pm, lo, hi;
        std::vector<int> counts;  // expected counts of the bins lo ... hi
    };
    // stored patterns: 0xFFFF, 0, 1, 0x8000 (-32768 signed, 32768 unsigned)
    const std::vector<short> v = {-1, 0, 1, static_cast<short>(-32768)};
    const Case cases[] = {
        {1, -1, 1, {1, 1, 1}},           // 0xFFFF is -1
        {0, -1, 1, {0, 1, 1}},           // 0xFFFF is 65535, outside
        {0, 65534, 65535, {0, 1}},       // ... and counted where the range reaches it
        {1, -32768, -32767, {1, 0}},     // 0x8000 as signed
        {0, 32767, 32768, {0, 1}},       // ... and as unsigned
    };
    start(1, 0, 1, v);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pm " << c.pm << " range " << c.lo << ".." << c.hi);
        ctinfo(c.pm, c.lo, c.hi);
        recount();
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(ints("calc.stock.yval"), c.counts);
    }
}

TEST_F(StandardCalc, CutWindows) {
    // 11 bins: CT values 100 ... 110, bin i counted i + 1 times
    std::vector<short> v;
    for (int i = 0; i <= 10; ++i) v.insert(v.end(), i + 1, static_cast<short>(100 + i));
    start(1, 100, 110, v);
    struct Case {
        double permin, permax;
        int first, last;  // CT values of the cut
    };
    const Case cases[] = {
        {0, 100, 100, 110},   // the whole stock
        {0, 0, 100, 101},     // at least two bins at the bottom
        {100, 100, 109, 110}, // ... and at the top
        {20, 50, 102, 105},
        {50, 20, 102, 105},   // swapped percentages give the same cut
        {-30, 250, 100, 110}, // percentages held to 0 ... 100
        {50, 50, 104, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.permin << "% .. " << c.permax << "%");
        set("pmin", c.permin);
        set("pmax", c.permax);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        const int n = c.last - c.first + 1;
        ASSERT_EQ(geti("calc.out.npnt"), n);
        auto x = ints("calc.out.xval"), y = ints("calc.out.yval");
        EXPECT_EQ(x.front(), c.first);
        EXPECT_EQ(x.back(), c.last);
        EXPECT_EQ(y.front(), c.first - 99);
        EXPECT_EQ(ints("calc.out.range"), (std::vector<int>{c.first, c.first - 99, c.last, c.last - 99}));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StandardCalc, RefreshRecountsOnlyWhenSet) {
    start(1, 0, 3, {0, 1, 2, 3, 4});
    EXPECT_EQ(ints("calc.stock.yval"), (std::vector<int>{1, 1, 1, 1}));
    ctinfo(1, 2, 4);  // a new value range only recuts the stock as it is
    run();
    EXPECT_EQ(ints("calc.stock.xval"), (std::vector<int>{0, 1, 2, 3}));
    set("refresh", 1);
    set("refresh", 0);
    run();
    EXPECT_EQ(ints("calc.stock.xval"), (std::vector<int>{0, 1, 2, 3})) << "a refresh back to 0 only recuts";
    set("refresh", 1);
    run();
    EXPECT_EQ(ints("calc.stock.xval"), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ints("calc.out.yval"), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ints("calc.out.org_range"), (std::vector<int>{2, 4}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StandardCalc, ValueRangesWithoutACut) {
    struct Case {
        int lo, hi, stock_npnt;
    };
    const Case cases[] = {
        {5, 5, 1},   // one bin: the stock holds it, the cut stays empty
        {9, 3, 0},   // a reversed range gives no bins
    };
    start(1, 0, 9, {5, 5, 7});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        ctinfo(1, c.lo, c.hi);
        recount();
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(geti("calc.stock.npnt"), c.stock_npnt);
        EXPECT_EQ(geti("calc.out.npnt"), 0);
    }
}

TEST_F(StandardCalc, UnusableVolumes) {
    ctinfo(1, 0, 10);
    load("Field_Unif empty { nspace = 3; ndim = 3; };");
    m = add("standard_calc", "calc", "org_in => <-.empty; form_in => <-.ctminf;");
    EXPECT_TRUE(reports().empty()) << "a volume without nodes is no failure: " << messages();
    EXPECT_EQ(geti("calc.stock.npnt"), 0);
    EXPECT_EQ(geti("calc.out.npnt"), 0);

    struct Case {
        int veclen, type;
        const char* text;
    };
    const Case cases[] = {
        {2, DTYPE_SHORT, " standard_calc : Error!! node_data is not scalar."},
        {1, DTYPE_BYTE, " standard_calc : Error!! ctm_data is not short."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clear_records();
        const std::string bad = "bad" + std::to_string(c.type), calc = "calc" + std::to_string(c.type);
        load("Field_Unif " + bad + " { nspace = 3; ndim = 3; };");
        OMobj_id f = obj(bad);
        int dims[3] = {2, 1, 1};
        ASSERT_EQ(FLDset_dims(f, dims), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, c.veclen, "", ""), 1);
        std::vector<char> bytes(8, 1);
        ASSERT_EQ(FLDset_node_data(f, 0, bytes.data(), c.type, 2 * c.veclen, OM_SET_ARRAY_COPY), 1);
        load("standard_calc " + calc + " { org_in => <-." + bad + "; form_in => <-.ctminf; };");
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{c.text, " standard_calc : Error!! KZfunc_standard_calc_stock"}));
        EXPECT_EQ(geti(calc + ".stock.npnt"), 0);
    }
}

}  // namespace
