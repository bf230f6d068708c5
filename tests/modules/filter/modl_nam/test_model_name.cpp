// The material name list model_name ("mn") on its own: groups that occur set in its act lists.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using Ints = std::vector<int>;

// Each test starts with the language set to "C" and adds "mn" itself; items() and choice() then
// read its lines and its selection.
class ModelName : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
    }
    // Undoes the setting for the whole process, including the change to Japanese that one test
    // makes.
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // Bone groups 1 and 3 and rubber group 2 occur.
    void start() {
        add("model_name", "mn",
            "act_bone = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}; act_rubb = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};");
    }
    std::vector<std::string> items() {
        std::vector<std::string> out;
        for (int i = 0; i < geti("mn.out.nitem"); ++i) {
            char* s = nullptr;
            out.push_back(OMget_str_array_val(obj("mn.out.item_strings"), i, &s, 0) == 1 && s ? s : "<none>");
            std::free(s);
        }
        return out;
    }
    std::vector<int> choice() { return {geti("mn.select"), geti("mn.selectedNumber")}; }
};

TEST_F(ModelName, ListsTheGroupsThatOccurUnderTheirNames) {
    start();
    EXPECT_EQ(items(), (std::vector<std::string>{"Bone Material 1", "Bone Material 3", "Rubber Material 2"}));
    EXPECT_TRUE(reports().empty()) << messages();

    // The language is looked up again when the list is rebuilt, so the existing module switches
    // its names. The flags set next start that rebuild.
    setenv("XP_LANG", "japanese", 1);
    set_array("mn.act_other", OM_TYPE_INT, Ints{0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    set_array("mn.act_rubb", OM_TYPE_INT, Ints{0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    run();
    const std::vector<std::string> ja = items();
    EXPECT_EQ(ja, (std::vector<std::string>{"骨材料１", "骨材料３", "他材料１０", "ゴム材料１０"}));
    ASSERT_EQ(ja.size(), 4u);
    // Six characters of three UTF-8 bytes each make 18, and the terminator brings it to 19.
    EXPECT_EQ(std::strlen(ja[3].c_str()), 18u);  // fits its 20 bytes with the terminator
}

TEST_F(ModelName, KeepsTheLineAndTheCodeInStep) {
    start();
    struct Case {
        const char* what;
        int select, selected_number;  // what the test sets (-1: left alone)
        std::vector<int> after;      // select, selectedNumber
    } cases[] = {
        {"line 2 chosen", 2, -1, {2, 21}},
        {"code set elsewhere", -1, 2, {1, 2}},
        {"code of a group not listed", -1, 15, {0, 15}},
        {"line beyond the list", 7, -1, {7, 0}},
        {"both changed: only the code is written", 1, 29, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.select >= 0) set("mn.select", c.select);
        if (c.selected_number >= 0) set("mn.selectedNumber", c.selected_number);
        auto runs = run();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].result, 1);
        EXPECT_EQ(choice(), c.after);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ModelName, NoGroupNoLine) {
    add("model_name", "mn", "select = 3; selectedNumber = 12;");
    EXPECT_EQ(geti("mn.out.nitem"), 0);
    EXPECT_EQ(geti("mn.selectedNumber"), 0);  // the first run counts "select" as changed
    set_array("mn.act_other", OM_TYPE_INT, Ints{0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    run();
    // a rebuild with neither changed writes neither
    EXPECT_EQ(items(), (std::vector<std::string>{"Other Material 6"}));
    EXPECT_EQ(choice(), (std::vector<int>{3, 0}));
}

}  // namespace
