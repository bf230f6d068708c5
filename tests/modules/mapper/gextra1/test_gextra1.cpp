// graph_extract1: a picked part copied into entry 10 of the model summary; a new model empties the summary.
#include <gtest/gtest.h>

#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

class GraphExtract1 : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        tet_mesh("model", 2, 1, 1);
        load("KmodelForm pick; KmodelSum summary;");
        add("graph_extract1", "ge", "in => <-.model; model_in => <-.pick; iout => <-.summary;");
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double d : values(path)) out.push_back(static_cast<int>(d));
        return out;
    }
};

}  // namespace

TEST_F(GraphExtract1, CopiesThePickedPart) {
    OMobj_id pick = obj("pick");
    ASSERT_EQ(KZvacs_set_model_param(pick, 1, 0, 1, 2, 2, 1), 1);
    int *nums, *grp, *lists;
    ASSERT_EQ(KZvacs_setp_model_solist(pick, &nums, &grp, &lists), 1);
    for (int j = 0; j < 2; ++j) {
        nums[j] = 7 + j, grp[j] = j;
        for (int c = 0; c < 4; ++c) lists[4 * j + c] = 10 * j + c;
    }
    ARRfree(nums), ARRfree(grp), ARRfree(lists);
    ASSERT_EQ(KZvacs_setp_model_shlist(pick, &nums, &grp, &lists), 1);
    nums[0] = 3, grp[0] = 0, lists[0] = 1, lists[1] = 2, lists[2] = 3;
    ARRfree(nums), ARRfree(grp), ARRfree(lists);
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("summary.data[10].accept"), 1);
    EXPECT_EQ(geti("summary.data[10].sh_plane"), 2);
    EXPECT_EQ(ints("summary.data[10].so_numbs"), (std::vector<int>{7, 8}));
    EXPECT_EQ(ints("summary.data[10].so_group"), (std::vector<int>{0, 1}));
    EXPECT_EQ(ints("summary.data[10].so_lists"), (std::vector<int>{0, 1, 2, 3, 10, 11, 12, 13}));
    EXPECT_EQ(ints("summary.data[10].sh_lists"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(geti("summary.accept"), 0);
    // nothing picked: entry 10 cleared
    set("pick.accept", 0);
    run();
    EXPECT_EQ(geti("summary.data[10].accept"), 0);
    EXPECT_EQ(geti("summary.data[10].nsolid"), 0);
    // a new model empties every entry
    ASSERT_EQ(KZvacs_set_modelsum_param(obj("summary"), 3, 1, 0, 0, 0, 0, 1), 1);
    ASSERT_EQ(KZvacs_set_modelsum_refresh(obj("summary")), 1);
    ASSERT_EQ(geti("summary.accept"), 1);
    FLDset_nnodes(obj("model"), 12);
    run();
    EXPECT_EQ(geti("summary.accept"), 0);
    EXPECT_EQ(geti("summary.data[3].accept"), 0);
}
