// The load panel's case list on a small network: a load-case group "force" and an instance "sl" of
// select_load_group joined to it.
#include <cstdlib>
#include <string>
#include <vector>

#include "filter/sel_load/sel_load.h"
#include "module_fixture.h"

namespace {

// Each test fills the load-case group "force", starts "sl" on it in a display mode, then changes
// one parameter at a time and looks at the list lines, the three selection numbers and the
// reports. Mode 0 lists every case and mode 1 only those with accept set, so a line index equals a
// case index only in mode 0. Case indices are 0-based, while the numbers shown in the lines start
// at 1.
class SelectLoadGroup : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KforceForm force;");
    }
    void TearDown() override {
        // The variable belongs to the whole process, so it would otherwise carry over into later
        // tests.
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // Every case of the group in use under the name "case <n>", but those in `empty`.
    void cases(const std::vector<int>& empty = {}) {
        for (int j = 0; j < 20; ++j) {
            const std::string c = "force.case[" + std::to_string(j) + "].";
            set(c + "accept", 1);
            set(c + "name", "case " + std::to_string(j + 1));
        }
        // Only accept is cleared. The slot keeps its name, so a line of "-----" comes from the
        // flag and not from a missing name.
        for (int j : empty) set("force.case[" + std::to_string(j) + "].accept", 0);
    }
    void start(int display_mode) {
        add("select_load_group", "sl",
            "forceForm => <-.force; displayMode = " + std::to_string(display_mode) + ";");
    }
    // Returns the result of the last run, or -99 when the change ran nothing, which cannot be
    // mistaken for the 0 and 1 the tests expect.
    int rerun(const std::string& name, int value) {
        set("sl." + name, value);
        auto runs = run();
        return runs.empty() ? -99 : runs.back().result;
    }
    // The counter gives "update" a new value at each call, so every rebuild is a real change of
    // the parameter.
    void rebuild() { rerun("update", ++pulse_); }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        const int n = geti("sl.listNum");
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            out.push_back(OMget_str_array_val(obj("sl.extendList"), i, &s, 0) == 1 && s ? s : "<none>");
            std::free(s);
        }
        return out;
    }
    std::vector<int> selection() { return {geti("sl.selectNo"), geti("sl.selectExtNo"), geti("sl.selectLoadNo")}; }

private:
    int pulse_ = 0;
};

TEST(SelectLoadGroupLine, CutsTheNameFromItsFrontToTheLineWidth) {
    // Each of these characters takes three bytes in UTF-8, so substr(3) below drops exactly one
    // character.
    const std::string j10 = "左大腿骨荷重ケース一";  // ten characters of width 2
    struct Case {
        int number;
        std::string name, line;
    } cases[] = {
        {1, "axial load", "[1] axial load"},
        {1, "abcdefghijklmnopqrst", "[1] abcdefghijklmnopqrst"},      // 20 wide after a start of 4: whole
        {1, "abcdefghijklmnopqrstu", "[1] -cdefghijklmnopqrstu"},     // one more: "-" and a tail of 19
        {10, "abcdefghijklmnopqrs", "[10] abcdefghijklmnopqrs"},      // start of 5 leaves 19
        {10, "abcdefghijklmnopqrst", "[10] -cdefghijklmnopqrst"},
        {1, j10, "[1] " + j10},                                          // 20 wide: whole
        {1, "a" + j10, "[1] -" + j10.substr(3)},                         // tail of 9 wide characters: 23 wide
        {1, j10 + "b", "[1] -" + j10.substr(3) + "b"},                   // 2*9 + 1 = 19: 24 wide
        {2, "xx" + j10, "[2] -" + j10.substr(3)},
    };
    // The width limit is 24 columns with the start included. A name of 21 after "[1] " is cut to
    // "-" and its last 19 columns, and a wide character that would only half fit is dropped whole.
    for (const Case& c : cases) EXPECT_EQ(KZselect_load_group_line(c.number, c.name), c.line) << c.name;
}

TEST_F(SelectLoadGroup, ListsEveryCaseOrOnlyThoseInUse) {
    cases({2});
    set("force.case[3].name", "");
    set("force.case[3].type", 2);
    set("force.case[4].name", "a load case with a long name");
    start(0);
    rebuild();
    std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 20u);
    EXPECT_EQ(l[0], "[1] case 1");
    EXPECT_EQ(l[2], "[3] -----");
    EXPECT_EQ(l[3], "[4] Forced Displacement4");
    // The name is 28 wide and only 20 are left after "[5] ", so its first 9 characters give way to
    // the "-".
    EXPECT_EQ(l[4], "[5] -se with a long name");
    EXPECT_EQ(l[19], "[20] case 20");

    set("sl.displayMode", 1);
    rebuild();
    l = lines();
    ASSERT_EQ(l.size(), 19u);
    // The unused case 3 has no line here, so case 4 moves up to index 2 but keeps its own number.
    EXPECT_EQ(l[2], "[4] Forced Displacement4");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SelectLoadGroup, JapaneseLabelsAndNamesStayWholeCharacters) {
    // The language is switched before start, so the instance meets it from its first run.
    setenv("XP_LANG", "japanese", 1);
    cases();
    set("force.case[0].name", "");
    set("force.case[0].type", 1);
    set("force.case[1].name", "右大腿骨の転倒荷重ケース");
    start(0);
    rebuild();
    const std::vector<std::string> l = lines();
    EXPECT_EQ(l[0], "[1] 並進・回転荷重1");
    // Twelve wide characters take 24 columns. Nine of them, 18 columns, fit the tail of 19, so the
    // first three go.
    EXPECT_EQ(l[1], "[2] -骨の転倒荷重ケース");
}

TEST_F(SelectLoadGroup, FollowsTheSelectionBetweenCasesAndLines) {
    cases({1, 2});
    start(1);
    // line 2 of the cases in use is case 5 (index 4)
    EXPECT_EQ(rerun("selectExtNo", 2), 1);
    EXPECT_EQ(selection(), (std::vector<int>{4, 2, 4}));
    EXPECT_EQ(rerun("selectNo", 5), 1);
    EXPECT_EQ(selection(), (std::vector<int>{5, 3, 5}));
    EXPECT_EQ(rerun("selectExtNo", -1), 1);
    EXPECT_EQ(selection(), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(rerun("selectExtNo", 30), 1);  // beyond the list: no case
    EXPECT_EQ(selection(), (std::vector<int>{-1, 30, -1}));

    set("sl.displayMode", 0);
    EXPECT_EQ(rerun("selectExtNo", 25), 1);
    EXPECT_EQ(selection(), (std::vector<int>{-1, 25, 25}));
    EXPECT_EQ(rerun("selectNo", 7), 1);
    EXPECT_EQ(selection(), (std::vector<int>{7, 7, 7}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SelectLoadGroup, ARebuildResetsASelectionOutOfRange) {
    cases();
    start(0);
    {
        Quiet q(obj("sl"));
        set("sl.selectLoadNo", 20);
        set("sl.selectNo", 4);
    }
    rebuild();
    // 20 is one past the last case index, and it resets all three numbers, including the selectNo
    // of 4 that was in range.
    EXPECT_EQ(selection(), (std::vector<int>{0, 0, 0}));
    {
        Quiet q(obj("sl"));
        set("sl.selectLoadNo", 19);
        set("sl.selectExtNo", 19);
    }
    rebuild();
    // 19 is the last valid index, so it survives the rebuild. The 0 in selectNo is left from the
    // first half.
    EXPECT_EQ(selection(), (std::vector<int>{0, 19, 19}));
}

TEST_F(SelectLoadGroup, AppendsACaseOnlyWhenTheLastOneIsInUse) {
    cases({18, 19});
    set("force.ncase", 19);
    start(0);
    EXPECT_EQ(rerun("addLoad", 1), 1);  // case 19 is an empty slot: it is selected, nothing added
    EXPECT_EQ(geti("force.ncase"), 19);
    EXPECT_EQ(selection(), (std::vector<int>{-1, 18, 18}));

    set("force.case[18].accept", 1);
    EXPECT_EQ(rerun("addLoad", 2), 1);
    // With case 19 now in use the count grows by one. The new slot is selected but not marked as
    // used, so its line still reads "-----".
    EXPECT_EQ(geti("force.ncase"), 20);
    EXPECT_EQ(geti("sl.listNum"), 20);
    EXPECT_EQ(lines()[19], "[20] -----");
    EXPECT_EQ(selection(), (std::vector<int>{-1, 19, 19}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// A project's group holds its 20 cases with the count 20, as the readers leave it: a new load takes the first
// empty case, and only a group with every case in use refuses, saying so.
TEST_F(SelectLoadGroup, AProjectsTwentyCasesTakeANewLoadInTheirFirstEmptyOne) {
    struct Row {
        std::vector<int> empty;
        int taken;  // 0-based; -1: refused
    };
    const Row rows[] = {
        {{4}, 4},
        {{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 5},
        {{19}, 19},
        {{}, -1},
    };
    // The instance lives on through all rows, so the value must keep rising for each press to
    // count as a change.
    int press = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.taken);
        cases(r.empty);
        if (OMis_null_obj(find("sl"))) start(0);
        rebuild();
        // Drops what the setup and the rebuild recorded, so the reports checked below come from
        // the add alone.
        clear_records();
        const int result = rerun("addLoad", ++press);
        EXPECT_EQ(geti("force.ncase"), 20);
        EXPECT_EQ(geti("sl.listNum"), 20);
        if (r.taken >= 0) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(selection(), (std::vector<int>{-1, r.taken, r.taken}));
            EXPECT_TRUE(reports().empty()) << messages();
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{
                                 " select_load_group : Error!! All 20 load cases are in use: delete one to add another.",
                                 " select_load_group : Error!! KZselect_load_group_add"}))
            << messages();
    }
}

TEST_F(SelectLoadGroup, ACountBeyondTheCasesListsNothingAndFailsNothing) {
    cases();
    start(0);
    rebuild();
    set("force.ncase", 25);
    EXPECT_EQ(rerun("ncase", 25), 1);
    EXPECT_EQ(geti("sl.listNum"), 20);  // the list of the last good rebuild
    // Index 24 is within the count of 25 but beyond the 20 slots, and the run must still succeed.
    EXPECT_EQ(rerun("selectNo", 24), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SelectLoadGroup, WithoutALoadCaseGroupItWaits) {
    add("select_load_group", "sl");
    EXPECT_EQ(rerun("update", 1), 1);
    EXPECT_EQ(geti("sl.listNum"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
