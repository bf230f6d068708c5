// Visibility switches: every menu of every family, and the trigger and failure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generic_fixture.h"
#include "menus/generic/KZgeneric.h"

namespace {

const std::vector<std::string> kAll = {"edge_disp", "cext_disp", "gprb_disp", "pfri_disp", "pprb_disp",
                                       "off1_disp", "off2_disp", "frin_disp", "crac_disp", "tens_disp",
                                       "vect_disp", "prob_disp", "volm_disp", "baxs_disp", "meas_disp",
                                       "modl_disp", "prv1_disp", "prv2_disp", "prv3_disp"};
const std::set<std::string> kLevel = {"edge_disp", "off2_disp"};

// A family: the displays it governs and, per menu, the displays of that menu, which stay as they are.
struct Family {
    std::vector<int> post_types;
    std::vector<std::string> displays;
    std::map<int, std::set<std::string>> own;
};

const std::vector<Family> kFamilies = {
    {{0},
     {"edge_disp", "cext_disp", "gprb_disp", "baxs_disp", "meas_disp"},
     {{1, {"edge_disp"}}, {2, {"cext_disp"}}, {3, {"gprb_disp"}}, {4, {"meas_disp"}}, {5, {"baxs_disp"}}}},
    {{1, 2},
     {"edge_disp", "pfri_disp", "pprb_disp", "baxs_disp", "meas_disp", "modl_disp"},
     {{1, {"edge_disp"}},
      {2, {"baxs_disp"}},
      {3, {"pfri_disp"}},
      {4, {"pprb_disp"}},
      {5, {"meas_disp"}},
      {6, {"modl_disp"}}}},
    {{3},
     {"off2_disp", "frin_disp", "crac_disp", "tens_disp", "vect_disp", "prob_disp", "pfri_disp", "pprb_disp",
      "volm_disp", "baxs_disp", "meas_disp", "modl_disp", "prv1_disp", "prv2_disp", "prv3_disp"},
     {{1, {"off2_disp"}},
      {2, {"off2_disp", "frin_disp"}},
      {3, {"crac_disp"}},
      {4, {"tens_disp"}},
      {5, {"vect_disp"}},
      {6, {"prob_disp"}},
      {9, {"volm_disp"}},
      {10, {"baxs_disp"}},
      {11, {"pfri_disp"}},
      {12, {"pprb_disp"}},
      {13, {"meas_disp"}},
      {14, {"modl_disp"}},
      {17, {"prv1_disp", "prv2_disp", "prv3_disp"}}}},
};

class Visibility : public GenericModuleTest {
protected:
    void SetUp() override {
        GenericModuleTest::SetUp();
        m_ = add("unvisible", "m");
    }
    // Sets every switch to `level` and the menu quietly, then pulses go.
    std::vector<kz_test::ModuleRun> pulse(int post_type, int menu, int level) {
        {
            Quiet q(m_);
            set("m.post_type", post_type);
            set("m.menu", menu);
            for (auto& s : kAll) set("m." + s, level);
            set("m.go", 0);
        }
        for (auto& s : kAll) stamps_[s] = stamp("m." + s);
        set("m.go", 1);
        return run();
    }
    bool written(const std::string& s) { return stamp("m." + s) != stamps_[s]; }

    OMobj_id m_ = OMnull_obj;
    std::map<std::string, int> stamps_;
};

}  // namespace

TEST_F(Visibility, EveryMenuOfEveryFamilyLowersTheOtherMenusDisplays) {
    for (int post_type = -1; post_type <= 4; ++post_type) {
        const Family* family = nullptr;
        for (auto& f : kFamilies)
            if (std::count(f.post_types.begin(), f.post_types.end(), post_type)) family = &f;
        for (int menu = -1; menu <= 19; ++menu) {
            const bool acts = family && family->own.count(menu);
            for (int level : {2, 1, -1}) {
                SCOPED_TRACE("post type " + std::to_string(post_type) + ", menu " + std::to_string(menu) +
                             ", switches at " + std::to_string(level));
                auto ran = pulse(post_type, menu, level);
                ASSERT_EQ(ran.size(), 1u);
                EXPECT_EQ(ran[0].result, 1);
                for (auto& s : kAll) {
                    const bool lowered = acts &&
                                         std::count(family->displays.begin(), family->displays.end(), s) &&
                                         !family->own.at(menu).count(s);
                    const int limit = kLevel.count(s) ? 1 : 0;
                    const int want = lowered && level > limit ? limit : level;
                    EXPECT_EQ(geti("m." + s), want) << s;
                    EXPECT_EQ(written(s), want != level) << s;  // a switch at its limit gets no event
                }
            }
        }
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Visibility, OnlyARisingOrChangedNonZeroGoActs) {
    pulse(3, 3, 1);
    EXPECT_EQ(geti("m.frin_disp"), 0);
    // menu changed, go unchanged: nothing
    {
        Quiet q(m_);
        set("m.frin_disp", 1);
    }
    set("m.menu", 4);
    EXPECT_EQ(KZunvisible_update(m_, OM_EVENT_VAL, kz::kit::current_seq()), 1);
    EXPECT_EQ(geti("m.frin_disp"), 1);
    // go back to 0: nothing is read (a missing menu goes unnoticed)
    drop("m", "menu");
    set("m.go", 0);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    // any non-zero go acts, then the missing menu is reported
    set("m.go", -3);
    ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" unvisible : Error!! get parameter(menu)"}));
}

TEST_F(Visibility, AnUnreadableSwitchStopsTheRunBeforeAnyWrite) {
    drop("m", "prv3_disp");
    {
        Quiet q(m_);
        set("m.post_type", 0);
        set("m.menu", 5);
        for (const char* s : {"edge_disp", "cext_disp", "meas_disp", "baxs_disp"}) set(std::string("m.") + s, 2);
    }
    set("m.go", 1);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    for (const char* s : {"edge_disp", "cext_disp", "meas_disp", "baxs_disp"}) EXPECT_EQ(geti(std::string("m.") + s), 2);
    EXPECT_EQ(reports(), (std::vector<std::string>{" unvisible : Error!! get parameter(prv3_disp)"}));
    clear_records();
    drop("m", "go");
    EXPECT_EQ(KZunvisible_update(m_, OM_EVENT_VAL, 0), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" unvisible : Error!! get parameter(go)"}));
}
