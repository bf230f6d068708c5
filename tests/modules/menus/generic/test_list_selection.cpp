// The selection buttons of a list: all, invert, extend to the top and to the bottom, on a list's array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generic_fixture.h"

namespace {

// Runs the list-selection module on a plain int array and checks which indices it leaves and
// whether it wrote the array at all. SetUp connects selectedItems to `items` by reference, so the
// module edits the same array the test fills and reads back. Each row fills the array, sets its
// triggers, runs the module once and compares values and stamp.
class ListSelection : public GenericModuleTest {
protected:
    void SetUp() override {
        GenericModuleTest::SetUp();
        load("int items[];");
        sel_ = add("KZlist_selection", "sel", "stringdims = 8; selectedItems => <-.items;");
    }
    OMobj_id sel_ = OMnull_obj;
};

}  // namespace

TEST_F(ListSelection, EachButtonOnTheListsArray) {
    struct Row {
        int n;
        std::vector<int> selected;
        std::vector<const char*> pressed;  // set in one event
        std::vector<int> expected;
        bool written;
    };
    const Row rows[] = {
        {8, {2, 5}, {"inv"}, {0, 1, 3, 4, 6, 7}, true},
        {8, {2, 5}, {"above"}, {0, 1, 2, 5}, true},
        {8, {2, 5}, {"below"}, {2, 5, 6, 7}, true},
        {8, {2, 5}, {"all"}, {0, 1, 2, 3, 4, 5, 6, 7}, true},
        {4, {0, 3}, {"above"}, {0, 3}, true},
        {4, {0, 3}, {"below"}, {0, 3}, true},
        {0, {}, {"all"}, {}, true},
        {0, {1}, {"inv"}, {}, true},
        {5, {1, 3}, {"inv", "all"}, {0, 1, 2, 3, 4}, true},  // all comes first
        {5, {}, {"above"}, {}, false},
        {5, {}, {"below"}, {}, false},
        {6, {4, 1, 9}, {"inv"}, {0, 2, 3, 5}, true},  // repeats and strays remove nothing more
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pressed[0]) + " on " + std::to_string(row.selected.size()) + " of " +
                     std::to_string(row.n));
        {
            Quiet q(sel_);
            set("sel.stringdims", row.n);
            set_array("items", OM_TYPE_INT, row.selected);
        }
        // Taken after the array is filled, so that only a write by the module can move the stamp.
        const int before = stamp("items");
        // The triggers are all set before the single run. For {1, 3} of 5, inverting after all
        // would leave nothing, so 0 to 4 shows that all wins.
        for (const char* t : row.pressed) set(std::string("sel.event.") + t, 1);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        std::vector<double> want(row.expected.begin(), row.expected.end());
        EXPECT_EQ(values("items"), want);
        // Equal values do not prove that nothing was written: "above" on {0, 3} of 4 rewrites the
        // same indices, while on an empty selection the array must stay untouched.
        EXPECT_EQ(stamp("items") != before, row.written);
    }
    // a trigger set back to 0 applies nothing
    const int before = stamp("items");
    set("sel.event.all", 0);
    run();
    EXPECT_EQ(stamp("items"), before);
    EXPECT_TRUE(reports().empty()) << messages();
}
