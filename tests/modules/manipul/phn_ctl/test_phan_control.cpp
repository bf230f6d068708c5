// phan_control: opening a project, the slice list with its completion flags, the calibration line and the
// list texts, run through the module's dispatcher.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/manipul/phantom_fixture.h"

namespace {

class PhanControl : public PhantomTest {
protected:
    void SetUp() override {
        PhantomTest::SetUp();
        add("phan_control", "ctl");
    }
    // Opens the project and runs until idle; the update must succeed.
    void open() {
        set("ctl.filename", project());
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1) << messages();
    }
    int run_one() {
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
};

TEST_F(PhanControl, OpeningAProjectWithoutCtVolumeLeavesTheGroupReset) {
    {
        Quiet q(obj("ctl"));
        set(info("zdims"), 7);
        set(info("ctm_dij"), 3.0);
    }
    open();
    EXPECT_EQ(geti(g("nslice")), 1);
    EXPECT_EQ(ints(g("slicearr")), std::vector<int>{-1});
    EXPECT_EQ(values(g("rodarr")), (std::vector<double>{-1.0, -1.0}));
    EXPECT_EQ(geti(info("zdims")), 1);
    EXPECT_DOUBLE_EQ(getr(info("ctm_dij")), 1.0);
    EXPECT_DOUBLE_EQ(getr(info("p1_range")), 60.0);
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
    // setcalc ran after init: the reset line a = 1 shown in mg/cm3
    EXPECT_EQ(strings(info("p1_label")), std::vector<std::string>{"No.01-CT(####)"});
    EXPECT_TRUE(reports().empty()) << messages();
}

// Where init takes the calibration from, and what it does to the radii.
TEST_F(PhanControl, InitLoadsTheProjectOrTheDefaultCalibration) {
    struct Case {
        const char* what;
        bool project_file, default_file;
        int type;
        std::vector<int> setting;
        double dij;
        int want_nslice, want_radius;
    };
    const Case cases[] = {
        {"project file, complete: radii kept", true, true, 1, {1, 1, 1}, 0.5, 2, 3},
        {"project file, QRM-BDC not accepted: 14.4 mm on 0.5 mm", true, false, 1, {1, 1, 0}, 0.5, 2, 14},
        {"default file, B-MAS200 incomplete: 12.0 mm on 0.7 mm", false, true, 2, {1, 0, 0}, 0.7, 3, 8},
        {"user phantom incomplete: radius of point 0", true, false, 0, {0, 0, 0}, 0.5, 2, 3},
        {"no file at all: reset group", false, false, 0, {0, 0, 0}, 0.5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_ct(8, 8, 20, c.dij, 1.0, -1000, 3000);
        std::remove(project_file(".phan").c_str());
        std::remove(install_file("phantom.phan").c_str());
        PhanSpec s;
        s.type = c.type;
        s.setting = c.setting;
        s.pixel = 3;
        s.rods = {200, 100, 0};
        s.slices = {4, 9};
        if (c.project_file) write_phan(project_file(".phan"), s);
        s.slices = {1, 2, 3};
        if (c.default_file) write_phan(install_file("phantom.phan"), s);
        set("ctl.filename", "");
        run();
        open();
        EXPECT_EQ(geti(g("nslice")), c.want_nslice);
        EXPECT_EQ(point(0).pixel, c.want_radius);
        EXPECT_EQ(point(geti(g("nslice")) * geti(g("nrod")) - 1).pixel, c.want_radius);
        EXPECT_EQ(geti(info("p2_pixel")), c.want_radius);
        EXPECT_EQ(geti(info("zdims")), 20);
        EXPECT_DOUBLE_EQ(getr(info("ctm_dij")), c.dij);
        EXPECT_EQ(graph().range[0], -1000);
        EXPECT_EQ(graph().range[1], 3000);
        if (c.project_file || c.default_file) {
            EXPECT_EQ(geti(info("p2_phantype")), c.type);
            EXPECT_EQ(geti(info("p2_nrod")), 3);
            EXPECT_DOUBLE_EQ(getr(info("p2_value")), 200.0);
            EXPECT_DOUBLE_EQ(getr(info("p2_value2")), 100.0);
            EXPECT_DOUBLE_EQ(getr(info("p2_value4")), 0.0);
        }
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(PhanControl, ACalibrationBeyondTheGroupsLimitsIsRefused) {
    write_ct(8, 8, 20, 0.5, 1.0, 0, 100);
    PhanSpec s;
    s.slices = std::vector<int>(11, 0);
    write_phan(project_file(".phan"), s);
    set("ctl.filename", project());
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             module_error("phan_control", file_fault("KZfiles_read_phan", "phantom", "ファントム",
                                                                     project_file(".phan"), false)),
                             " phan_control : Error!! KZfunc_phan_control_init"}));
    EXPECT_EQ(geti(g("nslice")), 1);

    clear_records();
    s.slices = {1};
    s.rods = std::vector<double>(6, 10.0);
    write_phan(project_file(".phan"), s);
    set("ctl.filename", "");
    run();
    set("ctl.filename", project());
    run();
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_EQ(geti(g("nrod")), 2);
}

TEST_F(PhanControl, SliceListStepsFollowTheFlags) {
    write_ct(8, 8, 30, 0.5, 1.0, -1000, 3000);
    open();
    // three entries: all open, flags cleared, each point reset to radius 1
    set(info("p1_nslice"), 3);
    set("ctl.m0_setslice", 1);
    EXPECT_EQ(run_one(), 1);
    EXPECT_EQ(ints(g("slicearr")), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(strings(info("p1_label")), (std::vector<std::string>{"No.01-CT(####)", "No.02-CT(####)", "No.03-CT(####)"}));
    // the release of the button: code 0, the view moves to the first open entry (no slice yet: -1)
    set("ctl.slice", 12);
    run();
    set("ctl.m0_setslice", 0);
    EXPECT_EQ(run_one(), 1);
    EXPECT_EQ(geti("ctl.slice"), -1);
    EXPECT_EQ(geti("ctl.m0_selected"), 0);

    // slices put in one by one; the module's own write of "slice" does not swallow the next press
    const int put[3][2] = {{0, 5}, {2, 9}, {1, 7}};
    for (auto [entry, slice] : put) {
        set("ctl.m0_selected", entry);
        run();
        set("ctl.slice", slice);
        run();
        EXPECT_EQ(press("m0_chgslice"), 1);
    }
    EXPECT_EQ(ints(g("slicearr")), (std::vector<int>{5, 7, 9}));
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(strings(info("p1_label"))[1], "No.02-CT(0008)");

    // selecting an entry shows its slice
    set("ctl.m0_selected", 2);
    run();
    EXPECT_EQ(geti("ctl.slice"), 9);
    // and a press right after that write still counts
    set(info("p1_nslice"), 2);
    EXPECT_EQ(press("m0_setslice"), 1);
    EXPECT_EQ(geti(g("nslice")), 2);

    // the same count again changes nothing, not even the flags
    for (int e = 0; e < 2; ++e) {
        set("ctl.m0_selected", e);
        run();
        set("ctl.slice", 3 + e);
        run();
        press("m0_chgslice");
    }
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(press("m0_setslice"), 1);
    EXPECT_EQ(ints(g("slicearr")), (std::vector<int>{3, 4}));
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0}));

    // an entry outside the list changes nothing
    {
        Quiet q(obj("ctl"));
        set("ctl.m0_selected", -1);
    }
    EXPECT_EQ(press("m0_chgslice"), 1);
    EXPECT_EQ(ints(g("slicearr")), (std::vector<int>{3, 4}));

    // a count beyond the table is held to 10
    set(info("p1_nslice"), 25);
    EXPECT_EQ(press("m0_setslice"), 1);
    EXPECT_EQ(geti(g("nslice")), 10);
    EXPECT_EQ(geti(info("p1_nslice")), 10);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PhanControl, SpreadingTheEntriesAlongZ) {
    struct Case {
        int shown;
        double range;
        int nslice, zdims;
        std::vector<int> want;
        double want_range;
    };
    const Case cases[] = {
        {10, 60.0, 5, 100, {10, 25, 40, 55, 70}, 60.0},
        {98, 60.0, 5, 100, {95, 96, 97, 98, 99}, 4.0},  // too close to the end: range cut to the last slice
        {0, 2.0, 4, 100, {0, 1, 2, 3}, 3.0},            // range below the span of four neighbours: raised
        {3, 60.0, 1, 10, {3}, 6.0},  // cut to the distance to the last slice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        write_ct(4, 4, c.zdims, 1.0, 1.0, 0, 100);
        set("ctl.filename", "");
        run();
        open();
        set(info("p1_nslice"), c.nslice);
        press("m0_setslice");
        set(info("p1_range"), c.range);
        set("ctl.slice", c.shown);
        run();
        EXPECT_EQ(press("m0_allslice"), 1);
        EXPECT_EQ(ints(g("slicearr")), c.want);
        EXPECT_DOUBLE_EQ(getr(info("p1_range")), c.want_range);
        EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0}));
    }
    // more entries than slices: the list stays
    write_ct(4, 4, 3, 1.0, 1.0, 0, 100);
    set("ctl.filename", "");
    run();
    open();
    set(info("p1_nslice"), 5);
    press("m0_setslice");
    EXPECT_EQ(press("m0_allslice"), 1);
    EXPECT_EQ(ints(g("slicearr")), std::vector<int>(5, -1));
    EXPECT_TRUE(reports().empty()) << messages();
}

// After a step the dispatcher rewrites the lists except after codes 3, 12, 35 and 260, and the line's
// values always.
TEST_F(PhanControl, TailStepsAfterEachCode) {
    write_ct(4, 4, 20, 1.0, 1.0, 0, 100);
    open();
    calibration({2, 4}, {200, 0}, {300, 100, 310, 110});
    struct Case {
        const char* what;
        int mode;
        const char* param;
        bool labels;
    };
    const Case cases[] = {
        {"units", 0, "units", true},          {"slice", 0, "slice", false},
        {"m0_selected", 0, "m0_selected", false}, {"m2_select", 2, "m2_select", false},
        {"m2_accept", 3, "m2_accept", true},  {"nothing on mode 5", 5, "m1_setval", true},
    };
    int value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Quiet q(obj("ctl"));
            set("ctl.mode", c.mode);
            OMset_array_size(obj(info("p1_label")), 0);
            set(info("unit_value_a"), -5.0);
        }
        set(std::string("ctl.") + c.param, ++value % 2 ? 4 : 1);
        EXPECT_EQ(run_one(), 1);
        EXPECT_EQ(strings(info("p1_label")).size(), c.labels ? 2u : 0u);
        EXPECT_NE(getr(info("unit_value_a")), -5.0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// The fit, its axes and the zero-density CT value, through exclusion, inclusion, reset and acceptance.
TEST_F(PhanControl, CalibrationLine) {
    write_ct(4, 4, 20, 1.0, 1.0, -1000, 3000);
    open();
    set("ctl.mode", 2);
    run();
    calibration({3}, {0, 200, 150}, {100, 300, 250});
    set_flags(0, {1, 1, 1});
    // every point in use already: nothing changes, the line stays accepted
    EXPECT_EQ(press("m2_initcalc"), 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));

    set("ctl.m2_select", 2);
    run();
    EXPECT_EQ(geti("ctl.slice"), 3);  // the point's entry is shown
    EXPECT_EQ(press("m2_delpnt"), 1);
    Graph gr = graph();
    EXPECT_NEAR(gr.a, 1.0, 1e-12);
    EXPECT_NEAR(gr.b, -100.0, 1e-9);
    EXPECT_EQ(gr.zd, 100);
    EXPECT_DOUBLE_EQ(gr.xsize[0], 0.0);
    EXPECT_DOUBLE_EQ(gr.xsize[1], 400.0);
    EXPECT_DOUBLE_EQ(gr.ysize[0], -100.0);
    EXPECT_DOUBLE_EQ(gr.ysize[1], 300.0);
    EXPECT_EQ(gr.range[0], -1000);
    EXPECT_EQ(point(2).gused, 0);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(strings(info("p3_label"))[2], "   01-ROD.3 X");

    // accepting, then excluding the same point again: refit and the acceptance cleared
    EXPECT_EQ(press("m2_accept"), 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(press("m2_delpnt"), 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));

    // one point left in use: the fit fails and the graph stays reset
    set("ctl.m2_select", 1);
    run();
    clear_records();
    EXPECT_EQ(press("m2_delpnt"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" phan_control : Error!! KZcalc_least_square",
                                                   " phan_control : Error!! KZfunc_phan_control_setgraph",
                                                   " phan_control : Error!! KZfunc_phan_control_m32set"}));
    gr = graph();
    EXPECT_EQ(gr.a, 1.0);
    EXPECT_EQ(gr.xsize[1], 100.0);

    // taken in again, then all points: the line through three points
    clear_records();
    EXPECT_EQ(press("m2_addpnt"), 1);
    EXPECT_NEAR(graph().a, 1.0, 1e-12);
    EXPECT_EQ(press("m2_initcalc"), 1);
    EXPECT_EQ(point(2).gused, 1);
    EXPECT_NEAR(graph().a, 1.0, 1e-12);
    EXPECT_NEAR(graph().b, -100.0, 1e-9);

    // no point in use: a = 1, b = 0, the axes still over every point; equal means widen by 10
    for (int i = 0; i < 3; ++i) put_point(i, 1, 50.0, 0);
    set("ctl.m2_select", 0);
    run();
    EXPECT_EQ(press("m2_delpnt"), 1);
    gr = graph();
    EXPECT_EQ(gr.a, 1.0);
    EXPECT_EQ(gr.b, 0.0);
    EXPECT_DOUBLE_EQ(gr.xsize[0], 40.0);
    EXPECT_DOUBLE_EQ(gr.xsize[1], 60.0);

    // a = 0.001, b = 100: the zero-density value -100000 is held at -40000
    calibration({3}, {100, 101}, {0, 1000});
    EXPECT_EQ(press("m2_addpnt"), 1);
    EXPECT_NEAR(graph().a, 0.001, 1e-12);
    EXPECT_EQ(graph().zd, -40000);
    // a falling line: the ceiling of -b / a
    calibration({3}, {100, 0}, {0, 29.5});
    EXPECT_EQ(press("m2_addpnt"), 1);
    EXPECT_EQ(graph().zd, 30);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PhanControl, ListTextsAndUnits) {
    for (const char* lang : {"C", "japanese"}) {
        SCOPED_TRACE(lang);
        setenv("XP_LANG", lang, 1);
        write_ct(4, 4, 60, 1.0, 1.0, -1000, 3000);
        set("ctl.filename", "");
        run();
        open();
        calibration({40, -1}, {200, 100}, {231.44, 0.0, 0, 0});
        put_point(1, 0, 0.0, 0);
        set("ctl.units", 4);
        run();
        set("ctl.units", 7);
        run();
        EXPECT_EQ(strings(info("p1_label")), (std::vector<std::string>{"No.01-CT(0041)", "No.02-CT(####)"}));
        const auto rods = strings(info("p2_label1"));
        ASSERT_EQ(rods.size(), 4u);
        EXPECT_EQ(rods[0], "No.01-ROD.1(red) OK val(     200) aveCT(  231.4)");
        EXPECT_EQ(rods[1], "   01-ROD.2(grn) ## val(     100) aveCT(    0.0)");
        EXPECT_EQ(strings(info("p3_label"))[0], "No.01-ROD.1 O");
        EXPECT_EQ(strings(info("p3_label"))[1], "   01-ROD.2 X");
        EXPECT_EQ(strings(info("p2_label2")), (std::vector<std::string>{"No.01-** ", "No.02-OK"}));

        // g/cm3: the density 0.2 right-aligned, a shown as 0.001
        set_graph({0, 1}, {0, 1}, 1.0, 0.0, {0, 1}, 0);
        set("ctl.units", 4);
        run();
        EXPECT_EQ(strings(info("p2_label1"))[0], "No.01-ROD.1(red) OK val(     0.2) aveCT(  231.4)");
        EXPECT_DOUBLE_EQ(getr(info("unit_value_a")), 0.001);
        set("ctl.units", 42);
        run();
        EXPECT_DOUBLE_EQ(getr(info("unit_value_a")), 0.0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PhanControl, AMissingParameterEndsTheUpdate) {
    load("module phan_short<update=KZphan_control_update> { string filename<notify> = \"\"; int mode<notify> = 0; };");
    load("phan_short shorty;");
    run();
    const auto r = reports();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0], " phan_control : Error!! get parameter(slice)");
}

}  // namespace
