// The menu switch modules effect_menu ("em") and roi_menu ("rm") on their own.
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

// Adds nothing to the base fixture; each test creates its own module, so no menu state passes from
// one test to the other.
class MenuSwitches : public ModuleTest {};

TEST_F(MenuSwitches, EffectMenuSetsTheFilterFormPerMenuType) {
    add("effect_menu", "em");
    const std::vector<std::string> ints = {"p2_process", "p2_insert", "p2_smooth", "p2_edge", "p3_merge",
                                           "p4_bitmerge", "p5_linkmode"};
    // Types 0 to 3 differ in p2_process, p2_insert and p5_linkmode, while the other four switches
    // get the same values each time.
    struct Case {
        int type;
        std::vector<int> switches;  // in the order of `ints`
    } cases[] = {
        {3, {1, 2, 1, 3, 0, 2, 1}},
        {0, {0, 0, 1, 3, 0, 2, 0}},
        {2, {1, 1, 1, 3, 0, 2, 0}},
        {1, {1, 0, 1, 3, 0, 2, 0}},
        {4, {9, 9, 9, 9, 9, 9, 9}},  // no such menu: the form stays as it is
        {-1, {9, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The value 9 is expected by no row with a valid type, so a switch the module failed to
        // write shows up. For types 4 and -1 the 9 has to survive.
        for (const std::string& s : ints) set("em.filterForm." + s, 9);
        set("em.filterForm.p3_mergeval", 5.0);
        set("em.menu_type", c.type);
        auto runs = run();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].result, 1);
        for (size_t k = 0; k < ints.size(); ++k) EXPECT_EQ(geti("em.filterForm." + ints[k]), c.switches[k]) << ints[k];
        // The merge value follows the same rule: it goes back to 1 for types 0 to 3 and keeps the
        // preset 5 otherwise.
        EXPECT_EQ(getr("em.filterForm.p3_mergeval"), c.type >= 0 && c.type <= 3 ? 1.0 : 5.0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MenuSwitches, RoiMenuKeepsToolAndModeValid) {
    add("roi_menu", "rm");
    // With data_type 2, a ptype of 2 and a mode of 3 each fall back to 0, independently of one
    // another: {2, 1, 3} keeps ptype 1 and loses the mode, {2, 2, 2} loses the ptype and keeps
    // mode 2. The rows with data_type 0 and 1 come back unchanged.
    struct Case {
        int data_type, ptype, mode;
        int ptype_after, mode_after;
    } cases[] = {
        {2, 2, 3, 0, 0},
        {1, 2, 3, 2, 3},
        {2, 1, 3, 1, 0},
        {2, 2, 2, 0, 2},
        {0, 1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.data_type) + " " + std::to_string(c.ptype) + " " + std::to_string(c.mode));
        set("rm.data_type", c.data_type);
        set("rm.ptype", c.ptype);
        set("rm.mode", c.mode);
        auto runs = run();
        ASSERT_EQ(runs.size(), 1u);  // its own writes do not run it again
        EXPECT_EQ(runs[0].result, 1);
        EXPECT_EQ(geti("rm.ptype"), c.ptype_after);
        EXPECT_EQ(geti("rm.mode"), c.mode_after);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
