// The material-use dialog model_detail_used ("mu") on its own: its triggers set, the choice lists in "stock".
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using Ints = std::vector<int>;

const Ints kNone(10, 0);

Ints group(int k) {
    Ints v(10, 0);
    v[k] = 1;
    return v;
}

class ModelDetailUsed : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        add("model_detail_used", "mu");
    }
    void lists(const std::string& prefix, const Ints& bone, const Ints& other, const Ints& rubber) {
        Quiet q(obj("mu"));
        set_array("mu.stock." + prefix + "bone", OM_TYPE_INT, bone);
        set_array("mu.stock." + prefix + "other", OM_TYPE_INT, other);
        set_array("mu.stock." + prefix + "rubber", OM_TYPE_INT, rubber);
    }
    Ints list(const std::string& name) {
        const std::vector<double> v = values("mu.stock." + name);
        return Ints(v.begin(), v.end());
    }
    // Sets the triggers, in one update; returns the module's result.
    int fire(const std::vector<std::pair<std::string, int>>& triggers) {
        for (auto& [name, value] : triggers) set("mu." + name, value);
        auto runs = run();
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? -99 : runs.back().result;
    }
    void outputs(int error_no, int end) {
        Quiet q(obj("mu"));
        set("mu.errorNo", error_no);
        set("mu.end", end);
    }
};

TEST_F(ModelDetailUsed, AcceptsAChoiceAndChecksItsMask) {
    lists("ot_", group(1), kNone, group(0));
    EXPECT_EQ(fire({{"changed", 1}, {"accept", 1}}), 1);
    EXPECT_EQ(list("in_bone"), group(1));
    EXPECT_EQ(list("in_rubber"), group(0));
    EXPECT_EQ(geti("mu.errorNo"), 0);
    EXPECT_EQ(geti("mu.end"), 1);
    EXPECT_EQ(geti("mu.stock.ot_flag"), 2 + (1 << 20));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ModelDetailUsed, AnEmptyChoiceIsAnErrorAndChangesNothing) {
    lists("in_", group(3), kNone, kNone);
    lists("ot_", kNone, kNone, kNone);
    {
        Quiet q(obj("mu"));
        set("mu.stock.ot_flag", 77);
    }
    outputs(0, 0);
    EXPECT_EQ(fire({{"accept", 1}}), 1);
    EXPECT_EQ(geti("mu.errorNo"), 1);
    EXPECT_EQ(geti("mu.end"), 0);
    EXPECT_EQ(list("in_bone"), group(3));
    EXPECT_EQ(geti("mu.stock.ot_flag"), 77);  // no check after a refused accept
}

TEST_F(ModelDetailUsed, TheTriggersThatActAndThoseThatDoNot) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> triggers;
        Ints ot_other;  // the working copy's other-material list afterwards
        int ot_flag, error_no, end;
    } cases[] = {
        // a copy refreshes the working copy from the accepted choice and checks ("changed" is 7: the accepted one)
        {"visible", {{"visible", 1}}, group(4), 1 << 14, 0, 5},
        {"newsync", {{"newsync", 1}}, group(4), 1 << 14, 0, 5},
        {"newsync to 0", {{"newsync", 0}}, group(9), -1, 5, 5},
        // "changed" to 0 checks the groups that occur, to another value the accepted choice
        {"changed 0", {{"changed", 0}}, group(9), 1 << 2, 0, 5},
        {"changed 1", {{"changed", 1}}, group(9), 1 << 14, 0, 5},
        {"cancel", {{"cancel", 1}}, group(9), -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a run that leaves the triggers behind it, then the lists and outputs of the case
        set("mu.newsync", 7);
        set("mu.changed", 7);
        set("mu.cancel", 0);
        run();
        lists("in_", kNone, group(4), kNone);
        lists("ot_", kNone, group(9), kNone);
        lists("act_", group(2), kNone, kNone);
        {
            Quiet q(obj("mu"));
            set("mu.stock.ot_flag", -1);
        }
        outputs(5, 5);
        EXPECT_EQ(fire(c.triggers), 1);
        EXPECT_EQ(list("ot_other"), c.ot_other);
        EXPECT_EQ(geti("mu.stock.ot_flag"), c.ot_flag);
        EXPECT_EQ(geti("mu.errorNo"), c.error_no);
        EXPECT_EQ(geti("mu.end"), c.end);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ModelDetailUsed, AnUnchangedMaskIsNotWrittenAgain) {
    lists("in_", group(0), kNone, kNone);
    {
        Quiet q(obj("mu"));
        set("mu.stock.ot_flag", 1);
    }
    const int before = OMget_obj_seq(obj("mu.stock.ot_flag"), 0);
    EXPECT_EQ(fire({{"changed", 2}}), 1);
    EXPECT_EQ(OMget_obj_seq(obj("mu.stock.ot_flag"), 0), before);
    EXPECT_EQ(geti("mu.errorNo"), 0);
}

}  // namespace
