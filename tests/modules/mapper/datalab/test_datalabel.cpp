// datalabel: title, extent, the load lines of every load type in both languages and their units, the values
// followed through the time histories, and the step and time lines.
#include <cstdlib>

#include "../mapper_fixture.h"
#include "calc/KZcalc_unit.h"
#include "vacs/KZvacs.h"

namespace {

// XP_LANG for the length of a test.
class Language {
public:
    explicit Language(const char* value) {
        const char* old = std::getenv("XP_LANG");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("XP_LANG", value, 1);
    }
    ~Language() {
        if (had_)
            setenv("XP_LANG", old_.c_str(), 1);
        else
            unsetenv("XP_LANG");
    }

private:
    bool had_ = false;
    std::string old_;
};

class DataLabelTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("KsetForm st; KforceForm fc; KtimesForm tm; group Kstep { int now_step = 7; double now_time = 0.5; }; "
             "Kstep sp;");
    }
    void defaults() {
        add("datalabel", "dl",
            "set_in => <-.st; force_in => <-.fc; times_in => <-.tm; step_in => <-.sp; label = \"Femur\"; "
            "vis_label = 0; vis_extent = 0; vis_step = 0; vis_time = 0;");
    }
    // Case slot i: a load of a type with base value s (sums[0], or displace for type 2), moments 1, 2, 3.
    void load_case(int i, int type, double s, std::vector<double> dir = {1, 0, 0}) {
        const int flags[3] = {0, 0, 0};
        const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const double rotate[3] = {1, 2, 3}, sums[3] = {s, 0, 0};
        ASSERT_EQ(KZvacs_set_force_param(obj("fc"), i, type, flags, 4, 0, dir.data(), matrix, rotate, &s, sums), 1);
    }
    // Boundaries at the times given; each case's tables from the lists (loadno, base = rot = disp = pres).
    void history(std::vector<double> times, double dend = 1) {
        std::vector<int> divide(times.size(), 1);
        const double start = 0, send = times.back();
        ASSERT_EQ(KZvacs_set_times_time(obj("tm"), &start, &send, &dend), 1);
        ASSERT_EQ(KZvacs_set_times_kukan(obj("tm"), static_cast<int>(times.size()), times.data(), divide.data()), 1);
    }
    void magnify(int i, std::vector<int> loadno, std::vector<double> m) {
        ASSERT_EQ(KZvacs_set_times_magnify(obj("tm"), i, loadno.data(), m.data(), m.data(), m.data(), m.data()), 1);
    }
    int rerun() {
        int r = -99;
        for (auto& x : run())
            if (x.name == "dl") r = x.result;
        return r;
    }
};

TEST_F(DataLabelTest, TitleExtentStepAndTime) {
    defaults();
    set("dl.vis_label", 1);
    set("dl.vis_extent", 1);
    set("dl.act_load", 0);
    EXPECT_EQ(rerun(), 1);
    const std::string extent = "\nx : 0.000 - 1.000\ny : 0.000 - 1.000\nz : 0.000 - 1.000";
    EXPECT_EQ(gets("dl.out"), "\nFemur" + extent);
    // a result step on show: an empty line, then the step and the time in ms
    set("dl.act_solv", 1);
    set("dl.vis_step", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nFemur" + extent + "\n\nStep : 7");
    set("dl.vis_time", 1);
    set("dl.unit_time", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nFemur" + extent + "\n\nStep : 7\nTime : 500.00000 (ms)");
    // the extent of a field
    result(1, {-1, 0, 2, 3, 4.5f, 6}, {{"Line", {0, 1}, 2}}, "model");
    load("dl.fld_in => <-.model;");
    set("dl.vis_step", 0);
    set("dl.vis_time", 0);
    set("dl.act_solv", 0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nFemur\nx : -1.000 - 3.000\ny : 0.000 - 4.500\nz : 2.000 - 6.000");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DataLabelTest, LoadLinesOfEveryTypeInTheChosenUnits) {
    load_case(3, 0, 10);
    load_case(5, 1, 10);
    load_case(7, 2, 0.5);
    load_case(9, 3, 1);
    load_case(11, 9, 1);  // a type that prints nothing
    defaults();
    struct Case {
        const char* lang;
        int load, mome, pres;
        std::string text;
    };
    const Case cases[] = {
        {"C", 1, 1, 4,
         "\nLoad No.04 : 98.07 (N)\nLoad No.06 : 98.07 (N)\n             : xrot(9.807) yrot(19.61) zrot(29.42) (N mm)\n"
         "Load No.08 : 0.5 (mm)\nLoad No.10 : 9.807 (MPa(N/mm2))\n"},
        {"C", 0, 0, 0,
         "\nLoad No.04 : 10 (kgf)\nLoad No.06 : 10 (kgf)\n             : xrot(1) yrot(2) zrot(3) (kgf mm)\n"
         "Load No.08 : 0.5 (mm)\nLoad No.10 : 1 (kgf/mm2)\n"},
    };
    for (const Case& k : cases) {
        Language lang(k.lang);
        set("dl.unit_load", k.load);
        set("dl.unit_mome", k.mome);
        set("dl.unit_pres", k.pres);
        EXPECT_EQ(rerun(), 1);
        EXPECT_EQ(gets("dl.out"), k.text);
    }
    // in Japanese the moment unit has a middle dot
    Language ja("japanese");
    set("dl.unit_mome", 1);
    EXPECT_EQ(rerun(), 1);
    char label[32];
    KZcalc_unit_label(3, 1, label);
    EXPECT_NE(gets("dl.out").find(std::string(" (") + label + ")\n"), std::string::npos);
    EXPECT_NE(std::string(label), "N mm");
    // no load text without act_load
    set("dl.act_load", 0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DataLabelTest, ValuesFollowTheTimeHistories) {
    load_case(0, 0, 10, {1, 0, 0});
    load_case(1, 2, 1, {0, 1, 0});
    history({0, 1, 2});
    magnify(0, {0, 0, 0}, {0, 1, 3});
    magnify(1, {0, 0, 2}, {0, 1, 3});
    // sub-load 2 of case 1 along z
    int subflag[10] = {0, 1};
    double subunit[30] = {0, 0, 0, 0, 0, 1}, submat[160] = {};
    ASSERT_EQ(KZvacs_set_force_subval(obj("fc"), 1, subflag, subunit, submat), 1);
    defaults();
    set("dl.unit_load", 0);
    set("dl.act_solv", 1);
    struct Case {
        double time;
        const char* text;
    };
    // case 0 scalar; case 1 switches from its main direction (y) to sub-load 2 (z) within the second interval
    const Case cases[] = {
        {0.5, "\nLoad No.01 : 5 (kgf)\nLoad No.02 : 0.5 (mm)\n"},
        {1.0, "\nLoad No.01 : 10 (kgf)\nLoad No.02 : 1 (mm)\n"},       // the interval that ends there
        {1.5, "\nLoad No.01 : 20 (kgf)\nLoad No.02 : 1.581 (mm)\n"},   // |(0, 0.5, 1.5)|
        {9.0, "\nLoad No.01 : 30 (kgf)\nLoad No.02 : 3 (mm)\n"},       // after the last boundary
        {-1.0, "\nLoad No.01 : 30 (kgf)\nLoad No.02 : 3 (mm)\n"},      // before the first
        {0.0, "\nLoad No.01 : 0 (kgf)\nLoad No.02 : 0 (mm)\n"},       // on the first
    };
    for (const Case& k : cases) {
        set("sp.now_time", k.time);
        EXPECT_EQ(rerun(), 1);
        EXPECT_EQ(gets("dl.out"), k.text) << k.time;
    }
    // on the boundary where case 1's load number changes, the interval that ends there holds: its load number
    // does not change, so the value is the scalar whatever the length of the direction
    load_case(1, 2, 1, {0, 2, 0});
    set("sp.now_time", 1.0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 10 (kgf)\nLoad No.02 : 1 (mm)\n");
    load_case(1, 2, 1, {0, 1, 0});
    // sub-load 2 switched off: the scalar
    subflag[1] = 0;
    ASSERT_EQ(KZvacs_set_force_subval(obj("fc"), 1, subflag, subunit, submat), 1);
    set("sp.now_time", 1.5);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 20 (kgf)\nLoad No.02 : 2 (mm)\n");
    // boundaries scaled by dend_time (solver 1 with the third flag), and solver type 2: boundary 1
    set_array("st.solver2", OM_TYPE_INT, std::vector<int>{0, 0, 1});
    set("st.solver_type", 1);
    history({0, 1, 2}, 10);
    set("sp.now_time", 5.0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 5 (kgf)\nLoad No.02 : 0.5 (mm)\n");
    set("st.solver_type", 2);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 10 (kgf)\nLoad No.02 : 1 (mm)\n");
    // act_solv off: base values
    set("dl.act_solv", 0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 10 (kgf)\nLoad No.02 : 1 (mm)\n");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DataLabelTest, ShortHistoriesFallBackToBaseValues) {
    load_case(0, 0, 10);
    load_case(1, 0, 20);
    history({0, 1, 2});
    magnify(0, {0, 0, 0}, {0, 1, 3});
    magnify(1, {0, 11, 0}, {0, 1, 3});  // a load number naming no sub-load
    defaults();
    set("dl.unit_load", 0);
    set("dl.act_solv", 1);
    set("sp.now_time", 0.5);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 5 (kgf)\nLoad No.02 : 10 (kgf)\n");
    // case 1's table shorter than the boundary in use
    set("tm.case[1].ntimes", 1);
    set("sp.now_time", 1.5);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 20 (kgf)\nLoad No.02 : 20 (kgf)\n");
    // fewer than two boundaries: no interval, base values
    history({0});
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 10 (kgf)\nLoad No.02 : 20 (kgf)\n");
    // twelve boundaries cannot be held: the label fails as a whole and keeps its text
    set("tm.kukan", 12);
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("datalabel", {"KZvacs_get_times_kukan", "KZfunc_datalabel_load"}));
    EXPECT_EQ(gets("dl.out"), "\nLoad No.01 : 10 (kgf)\nLoad No.02 : 20 (kgf)\n");
}

}  // namespace
