// draw_times on the octahedron: the loads interpolated between the time points around the current time, the
// edit mode, the time history's case count made equal to the load cases', the turn between load directions,
// the base values when the history cannot be followed, and the text with the current values.
#include "../load_fixture.h"

namespace {

class DrawTimes : public LoadDisplayTest {
protected:
    void SetUp() override {
        LoadDisplayTest::SetUp();
        load("KsetForm st; KtimesForm tm; group Kstep { int now_step = 0; double now_time = 0; }; Kstep sp;");
        set_array("st.solver2", OM_TYPE_INT, std::vector<int>{0, 0, 0});
        add("draw_times", "dt", "in => <-.surf; set_in => <-.st; force_in => <-.fc; times_in => <-.tm; step_in => <-.sp;");
        set("dt.scale", 10.0);
        set("dt.scale2", 2.0);
        set("dt.centre", 1);
        set("dt.mode", 1);  // glyph points carry the node value
        Case c;
        c.nodes = {4};
        c.values = {5};
        c.sums = {5, 0, 0};
        put(0, c);
        history({0, 1, 2}, {0, 1, 3});
    }
    // The time points and case 0's load factors (and load numbers).
    // The tables hold 11 entries; the counts say how many are in use.
    void history(std::vector<double> times, std::vector<double> base, std::vector<int> loadno = {},
                 int ntimes = -1) {
        set("tm.kukan", static_cast<int>(times.size()));
        set("tm.case[0].ntimes", ntimes < 0 ? static_cast<int>(base.size()) : ntimes);
        loadno.resize(11, 0);
        times.resize(11, 0);
        base.resize(11, 0);
        set_array("tm.times", OM_TYPE_DOUBLE, times);
        set_array("tm.case[0].base_magnify", OM_TYPE_DOUBLE, base);
        set_array("tm.case[0].time_loadno", OM_TYPE_INT, loadno);
        for (const char* t : {"time_table", "rot_magnify", "disp_magnify", "pres_magnify"})
            set_array(std::string("tm.case[0].") + t, OM_TYPE_DOUBLE, base);
    }
    // The value carried by the glyph of case 0.
    float shown() {
        const std::vector<float> v = data("dt.out1");
        return v.empty() ? -1.0f : v[0];
    }
};

TEST_F(DrawTimes, InterpolatesBetweenTheTimePoints) {
    struct Row {
        double now;
        int editable;
        float value;  // 5 x the factor
    };
    for (const Row& r : {Row{0.5, 0, 2.5}, Row{1.5, 0, 10}, Row{1.0, 0, 5}, Row{0, 0, 0}, Row{-1, 0, 15},
                         Row{7, 0, 15}, Row{0.5, 1, 15}}) {
        set("sp.now_time", r.now);
        set("dt.editable", r.editable);
        ASSERT_EQ(go("dt"), 1) << messages();
        EXPECT_NEAR(shown(), r.value, 1e-5) << r.now << " " << r.editable;
    }
    EXPECT_EQ(texts("dt.out_info.infolist")[6], "Total Load:15(kgf)");
}

TEST_F(DrawTimes, TimePointsAsFractionsOfTheEndTime) {
    set("st.solver_type", 2);
    set_array("st.solver2", OM_TYPE_INT, std::vector<int>{0, 0, 1});
    set("tm.dend_time", 0.1);
    set("sp.now_time", 0.15);  // times 0, 0.1, 0.2
    ASSERT_EQ(go("dt"), 1) << messages();
    EXPECT_NEAR(shown(), 10, 1e-5);
    EXPECT_EQ(geti("dt.out_info.disp_mode"), 1);
}

TEST_F(DrawTimes, BaseValuesWhenTheHistoryCannotBeFollowed) {
    set("sp.now_time", 0.5);
    struct Row {
        std::vector<double> times, base;
        std::vector<int> loadno;
        int ntimes;
    };
    for (const Row& r : {Row{{0}, {2}, {}, -1},                     // one time point
                         Row{{}, {2}, {}, -1},                      // none
                         Row{{0, 1, 2}, {2, 2, 2}, {}, 2},          // table shorter than the time points
                         Row{{0, 1, 2}, {2, 2, 2}, {0, 11, 0}, -1},  // load number above 10
                         Row{{0, 1, 2}, {2, 2, 2}, {}, 12}}) {      // more entries than the store holds
        history(r.times, r.base, r.loadno, r.ntimes);
        ASSERT_EQ(go("dt"), 1) << messages();
        EXPECT_NEAR(shown(), 5, 1e-5) << r.times.size() << " " << r.ntimes;
        set("dt.editable", 1);
        ASSERT_EQ(go("dt"), 1) << messages();
        EXPECT_NEAR(shown(), 5, 1e-5) << "edit " << r.times.size() << " " << r.ntimes;
        set("dt.editable", 0);
    }
}

TEST_F(DrawTimes, TurnsBetweenLoadDirections) {
    Case c;
    c.nodes = {4};
    c.values = {5};
    c.sums = {5, 0, 0};
    c.subflag[0] = 1;
    c.subunit[0] = 1;  // sub-load 1 along +x
    put(0, c);
    history({0, 1}, {1, 1}, {0, 1});
    set("sp.now_time", 0.5);
    set("dt.mode", 0);
    ASSERT_EQ(go("dt"), 1) << messages();
    const auto t = texts("dt.out_info.infolist");
    EXPECT_EQ(t[3], "Load Direction:(0.707,0.000,0.707)");
    EXPECT_EQ(t[6], "Total Load:3.536(kgf)");
    // the arrow points along the halfway direction: the centre of its tail ring (points 1-6) lies behind the node
    const Mesh m = mesh("dt.out1");
    ASSERT_EQ(m.nodes(), 19u);
    float tail[3] = {0, 0, 0};
    for (size_t k = 1; k <= 6; ++k)
        for (int d = 0; d < 3; ++d) tail[d] += m.xyz[k * 3 + d] / 6;
    EXPECT_NEAR(tail[0], -10 * std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(tail[2], 1 - 10 * std::sqrt(0.5), 1e-3);

    // a sub-load that is switched off leaves the main direction
    c.subflag[0] = 0;
    put(0, c);
    ASSERT_EQ(go("dt"), 1) << messages();
    EXPECT_EQ(texts("dt.out_info.infolist")[3], "Load Direction:(0.000,0.000,1.000)");

    // edit mode with sub: the arrows point along the sub-load
    c.subflag[0] = 1;
    put(0, c);
    set("dt.editable", 1);
    set("dt.sub", 1);
    ASSERT_EQ(go("dt"), 1) << messages();
    EXPECT_EQ(texts("dt.out_info.infolist")[3], "Load Direction:(1.000,0.000,0.000)");
}

TEST_F(DrawTimes, CaseCountsAndText) {
    Case hidden;
    hidden.nodes = {0, 1};
    hidden.values = {1, 1};
    hidden.visible = 0;
    put(1, hidden);
    Case zero;
    zero.nodes = {2};
    zero.values = {4};
    put(2, zero);  // base 0: drawn with the value 0
    set("dt.all", 0);
    set("sp.now_time", 1.5);
    set("tm.ncase", 5);
    ASSERT_EQ(go("dt"), 1) << messages();
    EXPECT_EQ(geti("tm.ncase"), 3);
    EXPECT_EQ(texts("dt.out_info.infolist")[2], "Number of Loaded Nodes:( 1 / 4 )");
    const std::vector<float> v = data("dt.out1");
    ASSERT_EQ(v.size(), 19u + 6);
    EXPECT_EQ(v.back(), 0.0f);
    set("dt.grp_no", 1);
    ASSERT_EQ(go("dt"), 1) << messages();
    EXPECT_EQ(geti("dt.out_info.ftype"), -1);
    EXPECT_EQ(texts("dt.out_info.infolist"), std::vector<std::string>{"[ Info. of Selected Load Group ]"});
}

TEST_F(DrawTimes, MomentsFollowTheHistory) {
    Case c;
    c.type = 1;
    c.nodes = {4};
    c.values = {5};
    c.sums = {5, 0, 0};
    c.rotate = {2, 0, 0};
    put(0, c);
    set("tm.case[0].base_used", 1);
    set("sp.now_time", 1.5);
    set("dt.unit_load", 1);
    set("dt.unit_mome", 1);
    ASSERT_EQ(go("dt"), 1) << messages();
    EXPECT_EQ(mesh("dt.out2").nodes(), 78u);
    const auto t = texts("dt.out_info.infolist");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3], "Status of Load:On");
    EXPECT_EQ(t[4], "Total Load:98.07(N) xrot(39.23) yrot(0) zrot(0) (N mm)");

    setenv("XP_LANG", "ja", 1);
    set("dt.grp_no", 0);
    set("sp.now_time", 1.4);
    ASSERT_EQ(go("dt"), 1) << messages();
    EXPECT_EQ(texts("dt.out_info.infolist")[1], "荷重タイプ：回転荷重");
    EXPECT_EQ(texts("dt.out_info.infolist")[3], "並進荷重の有無：あり");
}

}  // namespace
