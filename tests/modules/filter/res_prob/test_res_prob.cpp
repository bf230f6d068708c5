// result_probe on a small network: the probe items of the loaded result's solver version with their unit kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/filter/common/result_list_fixture.h"

namespace {

// Joins one result_probe instance, "probe", to the fixture's result. A test changes what the
// module sees through load_version and then reads the item names and unit kinds back by path under
// probe.out. The solid lists (so_) and the shell lists (sh_) run in parallel, name i belonging to
// unit i, and several tests compare them by index.
class ResultProbe : public ResultListTest {
protected:
    void SetUp() override {
        ResultListTest::SetUp();
        add("result_probe", "probe", "in => <-.result;");
    }
};

}  // namespace

TEST_F(ResultProbe, CountsAndMovedItemsPerVersion) {
    struct Row {
        // sed_solid and sed_shell are 0-based list positions, so version 2's one extra item moves
        // both by one, 9 to 10 and 7 to 8.
        int version, so_num, sh_num, sed_solid, sed_shell;
    };
    // version 2 adds the equivalent plastic strain before the strain energy density
    const Row rows[] = {{1, 28, 26, 9, 7}, {2, 29, 27, 10, 8}, {1, 28, 26, 9, 7}};
    // The last row returns to version 1, so a list that has grown to 29 names must shrink to 28
    // again.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.version);
        load_version(r.version);
        EXPECT_EQ(geti("probe.out.solver_version"), r.version);
        EXPECT_EQ(geti("probe.out.so_num"), r.so_num);
        EXPECT_EQ(geti("probe.out.sh_num"), r.sh_num);
        const auto so = texts("probe.out.so_name"), sh = texts("probe.out.sh_name");
        ASSERT_EQ(so.size(), static_cast<size_t>(r.so_num));
        ASSERT_EQ(sh.size(), static_cast<size_t>(r.sh_num));
        EXPECT_EQ(position(so, "Strain Energy Density"), r.sed_solid);
        EXPECT_EQ(position(sh, "Strain Energy Density"), r.sed_shell);
        EXPECT_EQ(position(so, "Equivalent Plastic Strain") >= 0, r.version == 2);
        // The added item goes into the middle of the list, so this one stays last in both
        // versions.
        EXPECT_EQ(position(so, "Constraint Force-Z(W)"), r.so_num - 1);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ResultProbe, ShellListIsTheSolidListWithoutIntermediateValues) {
    for (bool en : {true, false}) {
        en ? english() : japanese();
        for (int version : {1, 2}) {
            SCOPED_TRACE(std::to_string(version) + (en ? " English" : " Japanese"));
            // Passing through version 0 gives each round the same start, the UNKNOWN lists,
            // whatever the round before left behind.
            load_version(0);
            load_version(version);
            const auto so = texts("probe.out.so_name"), sh = texts("probe.out.sh_name");
            const auto so_unit = ints("probe.out.so_unit"), sh_unit = ints("probe.out.sh_unit");
            std::vector<std::string> names;
            std::vector<int> units;
            for (size_t i = 0; i < so.size(); ++i) {
                // Leaving out two items turns 28 solid names into 26 shell names and moves solid
                // index 9 to shell index 7.
                if (i == 1 || i == 4) continue;  // the intermediate principal stress and strain
                names.push_back(so[i]);
                units.push_back(so_unit[i]);
            }
            EXPECT_EQ(sh, names);
            EXPECT_EQ(sh_unit, units);
        }
    }
}

TEST_F(ResultProbe, UnitKindsFollowTheItems) {
    load_version(1);
    const auto sh = texts("probe.out.sh_name");
    const auto unit = ints("probe.out.sh_unit");
    struct Row {
        const char* name;
        int unit;
    };
    const Row rows[] = {{"Min. Principal Strain", -1}, {"Strain Energy Density", 1}, {"Constraint Force-Z(W)", 2},
                        {"Max. Principal Stress", 1},  {"Z displacement (W)", -1},  {"Load Value", 2}};
    for (const Row& r : rows) {
        const int i = position(sh, r.name);
        // A missing name gives a negative position, which must not reach unit[i].
        ASSERT_GE(i, 0) << r.name;
        EXPECT_EQ(unit[i], r.unit) << r.name;
    }
    // the Japanese names of the components keep their full-width letters
    japanese();
    load_version(2);
    const auto ja = texts("probe.out.so_name");
    EXPECT_EQ(ja[14], "変位Ｘ(Ｕ)");
    EXPECT_EQ(ja[13], "変位の大きさ");
}

TEST_F(ResultProbe, UnknownVersionHasNoUnit) {
    load_version(2);
    // 0 and 3 lie just outside the known versions, and the full list loaded first must give way to
    // a single entry.
    for (int version : {0, 3}) {
        load_version(version);
        EXPECT_EQ(texts("probe.out.so_name"), std::vector<std::string>{"UNKNOWN"});
        EXPECT_EQ(texts("probe.out.sh_name"), std::vector<std::string>{"UNKNOWN"});
        EXPECT_EQ(ints("probe.out.so_unit"), std::vector<int>{-1});
        EXPECT_EQ(ints("probe.out.sh_unit"), std::vector<int>{-1});
    }
}
