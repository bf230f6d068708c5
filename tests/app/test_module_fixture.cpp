// The shared module fixture on a small network of a test module: first update on add, runs with their mask,
// seq and result, quiet writes, reports apart from the kit's own line, scripted questions, released arrays.
#include <gtest/gtest.h>

#include "module_fixture.h"

namespace {

// out = 2 * in; a negative input is reported and fails; in == 99 asks whether to go on.
int KZtest_twice_update(OMobj_id obj, unsigned, int) {
    int in = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("in"), &in) != 1) return 0;
    if (in < 0) {
        ERRverror("", 96, " %s : Error!! %s", "test_twice", "negative input");
        return 0;
    }
    if (in == 99 && !ERRsync_yesno_dialog(1, "test_twice", "go on?")) return 1;
    return OMset_name_int_val(obj, OMstr_to_name("out"), 2 * in);
}

class Fixture : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        OMadd_named_func(reinterpret_cast<void*>(&KZtest_twice_update), OMstr_to_name("KZtest_twice_update"));
        load("module test_twice<update=KZtest_twice_update> { int in<notify> = 1; int out<output> = 0; };\n"
             "int source = 3;");
        m = add("test_twice", "twice", "in => <-.source;");
    }
    OMobj_id m;
};

}  // namespace

TEST_F(Fixture, RunsTheModuleOnItsInputs) {
    EXPECT_EQ(geti("twice.out"), 6);  // the first update ran in add
    set("source", 5);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].name, "twice");
    EXPECT_EQ(ran[0].path, "twice");
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_GT(ran[0].seq, 0);
    EXPECT_EQ(geti("twice.out"), 10);
    EXPECT_TRUE(run().empty());  // its own output does not queue it again
    {
        Quiet q(m);
        set("source", 7);
    }
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(geti("twice.out"), 10);
}

TEST_F(Fixture, ReportsAreTheModulesOwnTexts) {
    set("source", -1);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), std::vector<std::string>{" test_twice : Error!! negative input"});
    ASSERT_EQ(kit_lines().size(), 1u);  // the kit's "update of ... returned 0"
}

TEST_F(Fixture, QuestionsAreAnsweredFromTheScript) {
    answer(false);
    set("source", 99);
    run();
    EXPECT_EQ(questions, std::vector<std::string>{"go on?"});
    EXPECT_EQ(geti("twice.out"), 6);
    answer(true);
    set("source", 0);
    set("source", 99);
    run();
    EXPECT_EQ(geti("twice.out"), 198);
}

TEST_F(Fixture, FieldBuildersGiveReadableFields) {
    OMobj_id tet = tet_mesh("tet", 2, 1, 1);
    int ncs = 0;
    ASSERT_EQ(FLDget_ncell_sets(tet, &ncs), 1);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(tet, 0, &cs), 1);
    xp_long nc = 0;
    ASSERT_EQ(FLDget_ncells_n(cs, &nc), 1);
    EXPECT_EQ(nc, 12);
    OMobj_id ct = ct_volume("ct", 2, 2, 2, {-1000, 0, 100, 200, 300, 400, 500, 1500});
    short lo = 0, hi = 0;
    ASSERT_EQ(FLDget_node_data_minmax(ct, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(lo, -1000);
    EXPECT_EQ(hi, 1500);
    OMobj_id img = image2d("img", 3, 2, {1, 2, 3, 4, 5, 6});
    xp_long nn = 0;
    ASSERT_EQ(FLDget_nnodes_n(img, &nn), 1);
    EXPECT_EQ(nn, 6);
    tri_surface("surf");
    roi_volume("roi", 2, 1, 1, {0, 1});
}
