// The model summaries model_active ("ma") and model_detail_active ("md") on a small network: an analysis-model
// group "geom" and, for model_active, a mesh field.
#include <cstdlib>
#include <string>
#include <vector>

#include "module_fixture.h"

// Declared here so that a test can call the update directly, with a sequence number of its own
// choice.
int KZmodel_active_update(OMobj_id obj, unsigned event_mask, int seq_num);

namespace {

using Ints = std::vector<int>;

// values() returns doubles; the narrowing lets the tests compare them with integer lists.
Ints ints(const std::vector<double>& v) { return Ints(v.begin(), v.end()); }

class ModelActive : public ModuleTest {
protected:
    // Gives node, solid and shell counts and then the two flags for the kinds that exist, in the
    // order the expected lists use.
    Ints out() {
        return {geti("ma.out.nnodes"), geti("ma.out.nsolid"), geti("ma.out.nshell"), geti("ma.out.solid_act"),
                geti("ma.out.shell_act")};
    }
};

TEST_F(ModelActive, CountsTheFieldAndKeepsTheSideOnAKindThatExists) {
    tet_mesh("mesh");
    load("KgeomAfterForm geom;");
    set("geom.nsolid", 99);
    // The 99 solids of "geom" would show if the module had read the wrong input. The mesh has 6
    // solids and no shells, so the selected side 1 does not exist and is moved to 0.
    add("model_active", "ma", "fld_in => <-.mesh; geomform_in => <-.geom; selectedItem = 1;");
    // both inputs count as changed at the first run: the field wins
    EXPECT_EQ(out(), (Ints{8, 6, 0, 1, 0}));
    EXPECT_EQ(geti("ma.selectedItem"), 0);

    set("geom.nnodes", 30);
    set("geom.nshell", 12);
    set("geom.nsolid", 0);
    // Only "geom" has changed since the last run, so its counts replace those of the mesh. It has
    // 12 shells and no solids, and the side moves to 1.
    auto runs = run();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().result, 1);
    EXPECT_EQ(out(), (Ints{30, 0, 12, 0, 1}));
    EXPECT_EQ(geti("ma.selectedItem"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ModelActive, WritesNothingWhenNeitherInputChanged) {
    tri_surface("surf");
    add("model_active", "ma", "fld_in => <-.surf;");
    EXPECT_EQ(out(), (Ints{6, 0, 8, 0, 1}));
    EXPECT_EQ(geti("ma.selectedItem"), 1);
    set("ma.out.nnodes", -5);
    set("ma.selectedItem", 7);
    // Changing the outputs and the selected side starts no run. The direct call below passes the
    // current sequence number, against which neither input counts as changed: it succeeds and
    // leaves -5 and 7 in place.
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(KZmodel_active_update(obj("ma"), 0, kz::kit::current_seq()), 1);
    EXPECT_EQ(geti("ma.out.nnodes"), -5);
    EXPECT_EQ(geti("ma.selectedItem"), 7);
}

class ModelDetail : public ModuleTest {
protected:
    // The language is fixed before a test adds the module, because the expected element texts are
    // the English ones.
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KgeomAfterForm geom;");
    }
    // The environment belongs to the whole process, so the variable is removed again, also after a
    // failed assertion, before other tests run.
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // Sets the solid side only; shell counts and shell lists keep what the test gave them.
    void model(int nsolid, const Ints& bones, const Ints& others, const Ints& rubbers) {
        set("geom.nnodes", 100);
        set("geom.nsolid", nsolid);
        set_array("geom.bones_solid", OM_TYPE_INT, bones);
        set_array("geom.others_solid", OM_TYPE_INT, others);
        set_array("geom.rubb_solid", OM_TYPE_INT, rubbers);
    }
    // Starts a run without touching the model, by giving with_spec a value it has not had: the
    // counter starts at 1, so the first call writes 2. A with_spec of 0 stays 0, so the special
    // element lines are not switched on by accident.
    int rerun() {
        set("md.with_spec", geti("md.with_spec") == 0 ? 0 : ++spec_);
        auto runs = run();
        return runs.empty() ? -99 : runs.back().result;
    }
    Ints list(const std::string& name) { return ints(values("md.out." + name)); }

private:
    int spec_ = 1;
};

const Ints kNone(10, 0);

TEST_F(ModelDetail, ListsTheSpecialElementsInOrder) {
    set("geom.nnodes", 40);
    // The last entry of ngaps is the number of gap lines, here 2. In ntouchs the middle entry is
    // the number of contact lines and the last one the count shown in the SPC line, so there are 2
    // + 1 + 1 = 4 lines.
    set_array("geom.ngaps", OM_TYPE_INT, Ints{0, 0, 2});
    set_array("geom.ntouchs", OM_TYPE_INT, Ints{0, 1, 3});
    set("geom.gapgrp[0].ngapnd", 5);
    set("geom.gapgrp[1].ngapnd", 9);
    set_array("geom.touchgrp[0].ntouch", OM_TYPE_INT, Ints{7, 7});
    add("model_detail_active", "md", "in => <-.geom; with_spec = 1;");
    EXPECT_EQ(geti("md.out.nspec"), 4);
    EXPECT_EQ(geti("md.out.newsync"), 1);
    // Three numbers per line: kind, index within the kind, and count. {0, 1, 9} is the second gap
    // group with 9, {1, 0, 7} the contact with 7 and {2, 0, 3} the SPC line with 3.
    EXPECT_EQ(list("spec_value"), (Ints{0, 0, 5, 0, 1, 9, 1, 0, 7, 2, 0, 3}));
    const std::vector<std::string> texts = {"No.1 Gap Element 5\n", "No.2 Gap Element 9\n",
                                            "No.3 Contact Element 7x2\n", "No.4 SPC(Auto) 3\n"};
    for (int i = 0; i < 4; ++i) {
        char* s = nullptr;
        ASSERT_EQ(OMget_str_array_val(obj("md.out.spec_strings"), i, &s, 0), 1);
        EXPECT_EQ(std::string(s), texts[i]);
        // The string is handed over to the caller, so each one is freed inside the loop.
        std::free(s);
    }
    EXPECT_TRUE(reports().empty()) << messages();

    set("md.with_spec", 0);
    run();
    EXPECT_EQ(geti("md.out.nspec"), 0);
}

TEST_F(ModelDetail, CountsThatDoNotAddUpNeverWritePastTheLines) {
    set("geom.nnodes", 40);
    // The -1 and the two contacts add up to one line, although there are two contact lines to
    // write. The array holds 3 numbers, so the second line has no room and the run must fail
    // instead of writing past the end.
    set_array("geom.ngaps", OM_TYPE_INT, Ints{0, 0, -1});
    set_array("geom.ntouchs", OM_TYPE_INT, Ints{0, 2, 0});
    add("model_detail_active", "md", "in => <-.geom;");
    set("md.with_spec", 1);
    auto runs = run();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().result, 0);
    EXPECT_EQ(geti("md.out.nspec"), 1);
    EXPECT_EQ(list("spec_value").size(), 3u);
    EXPECT_NE(messages().find("model_detail_active : Error!! set parameter(spec_value)"), std::string::npos)
        << messages();
}

TEST_F(ModelDetail, UseListsFollowTheModel) {
    // The entries are cell counts per material group. The act lists reduce them to 0 or 1: bone
    // counts 4 and 2 in groups 0 and 2 become {1, 0, 1, ...}.
    Ints bones = {4, 0, 2, 0, 0, 0, 0, 0, 0, 0}, rubbers = {0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    model(9, bones, kNone, rubbers);
    set("geom.nshell", 2);
    set_array("geom.others_shell", OM_TYPE_INT, Ints{0, 0, 0, 0, 2, 0, 0, 0, 0, 0});
    add("model_detail_active", "md", "in => <-.geom; with_spec = 1;");
    // a model loaded into an empty panel: exactly the groups that occur are in use
    EXPECT_EQ(list("act_so_bone"), (Ints{1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list("use_so_bone"), (Ints{1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list("use_so_rubber"), (Ints{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list("use_sh_other"), (Ints{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(geti("md.out.solid_act"), 1);
    EXPECT_EQ(geti("md.out.shell_act"), 1);

    // a choice made elsewhere survives; a group that no longer occurs drops out
    set_array("md.out.use_so_bone", OM_TYPE_INT, Ints{0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    // Group 2 was the only bone group still chosen, so its removal leaves the bone list empty.
    // Group 0 occurs but is not switched back on, as the rubber choice still stands.
    bones[2] = 0;
    model(9, bones, kNone, rubbers);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(list("use_so_bone"), kNone);
    EXPECT_EQ(list("use_so_rubber"), (Ints{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // nothing left in use: the use lists take the groups' cell counts
    set_array("md.out.use_so_rubber", OM_TYPE_INT, kNone);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(list("use_so_bone"), bones);
    EXPECT_EQ(list("use_so_rubber"), rubbers);

    // a changed model starts again from the groups that occur
    set("geom.changed", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(list("use_so_rubber"), (Ints{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ModelDetail, SidesAndListsOfAKindTheModelLacks) {
    set("geom.nnodes", 10);
    set("geom.nshell", 4);
    add("model_detail_active", "md", "in => <-.geom; selectedItem = 0;");
    EXPECT_EQ(geti("md.selectedItem"), 1);
    // The marks differ from what a model without solids would give, so a rewrite of the list by
    // the next run would be noticed.
    set_array("md.out.act_so_bone", OM_TYPE_INT, Ints{1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    set("geom.nshell", 0);
    set("md.selectedItem", 0);
    run();
    // no solids: the solid lists stay as they are; no kind at all: the side stays
    EXPECT_EQ(list("act_so_bone"), Ints(10, 1));
    EXPECT_EQ(geti("md.selectedItem"), 0);
    EXPECT_EQ(geti("md.out.solid_act"), 0);
}

TEST_F(ModelDetail, AModelItCannotReadIsReportedTwice) {
    add("model_detail_active", "md", "in => <-.geom;");
    // The value is removed after the module's first run, so the two reports come from the run that
    // with_spec starts: one for the failed read and one for the step as a whole.
    OMunset_val(obj("geom.nnodes"));
    set("md.with_spec", 1);
    auto runs = run();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().result, 0);
    EXPECT_EQ(reports().size(), 2u) << messages();
    EXPECT_NE(messages().find("model_detail_active : Error!! KZvacs_get_geom_after_param"), std::string::npos);
    EXPECT_NE(messages().find("model_detail_active : Error!! KZmodel_detail_active"), std::string::npos);
}

}  // namespace
