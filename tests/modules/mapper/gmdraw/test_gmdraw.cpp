// graph_model_draw: each accepted summary entry as one or two coloured triangle sets on the model's nodes.
#include <gtest/gtest.h>

#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

// Checks graph_model_draw by writing entries into a model summary and counting what the module
// draws from them. SetUp links one draw module to a 12-node tetrahedral mesh and an empty summary.
// A test fills entries with entry(), calls run() and reads the output field through sets() and
// cells(). Entries have to be filled before run(), since the checks read what that run left in
// draw.out.
class GraphModelDraw : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        tet_mesh("model", 2, 1, 1);
        load("KmodelSum summary;");
        add("graph_model_draw", "draw", "in => <-.model; model_in => <-.summary;");
    }
    // Entry i with one shell (nodes 0 1 2) when shell, and the two solids 0 and 1 of the model when solids.
    void entry(int i, bool shell, bool solids, int bad_node = -1) {
        OMobj_id s = obj("summary");
        ASSERT_EQ(KZvacs_set_modelsum_param(s, i, 1, 0, shell ? 1 : 0, solids ? 2 : 0, 0, 1), 1);
        int *nums, *grp, *lists;
        if (shell) {
            ASSERT_EQ(KZvacs_set_modelsum_shlist(s, i, &nums, &grp, &lists), 1);
            // The corners are nodes 0, 1 and 4 by default; a bad_node of 0 or more replaces just
            // the third, so a single wrong number is enough to provoke the refusal.
            nums[0] = 0, grp[0] = 0, lists[0] = 0, lists[1] = 1, lists[2] = bad_node >= 0 ? bad_node : 4;
            ARRfree(nums), ARRfree(grp), ARRfree(lists);
        }
        if (solids) {
            ASSERT_EQ(KZvacs_set_modelsum_solist(s, i, &nums, &grp, &lists), 1);
            int* conn = nullptr;
            int size = 0;
            OMobj_id cs;
            FLDget_cell_set(obj("model"), 0, &cs);
            FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD);
            for (int j = 0; j < 2; ++j) {
                nums[j] = j, grp[j] = 0;
                for (int c = 0; c < 4; ++c) lists[4 * j + c] = conn[4 * j + c];
            }
            ARRfree(conn), ARRfree(nums), ARRfree(grp), ARRfree(lists);
        }
        ASSERT_EQ(KZvacs_set_modelsum_refresh(s), 1);
    }
    int sets() {
        int n = -1;
        // Starting at -1 keeps a failed query from passing for an empty field, which gives 0.
        FLDget_ncell_sets(obj("draw.out"), &n);
        return n;
    }
    int cells(int set) {
        OMobj_id cs;
        int n = -1;
        FLDget_cell_set(obj("draw.out"), set, &cs);
        FLDget_ncells(cs, &n);
        return n;
    }
};

}  // namespace

TEST_F(GraphModelDraw, EntriesInTheirColours) {
    EXPECT_EQ(sets(), 0);  // nothing accepted: empty
    entry(3, true, true);
    entry(10, false, true);
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    int nn = 0;
    FLDget_nnodes(obj("draw.out"), &nn);
    EXPECT_EQ(nn, 12);
    // Entry 3 gives a shell set and a solid set, entry 10 has no shell and gives one, so set 2
    // belongs to entry 10.
    ASSERT_EQ(sets(), 3);
    EXPECT_EQ(cells(0), 1);  // entry 3's shell first
    EXPECT_EQ(cells(1), 6);  // two tetrahedra sharing a face: six outer faces
    EXPECT_EQ(cells(2), 6);
    EXPECT_EQ(values("draw.out.cell_set[0].cell_data[0].values"), (std::vector<double>{1, 0.5, 0}));
    // One colour triple per triangle: 6 faces x 3 values = 18.
    EXPECT_EQ(values("draw.out.cell_set[2].cell_data[0].values").size(), 18u);
    EXPECT_EQ(values("draw.out.cell_set[2].cell_data[0].values")[0], 1);  // entry 10: red
    EXPECT_EQ(geti("draw.out.cell_set[1].cell_data[0].id"), 667);
}

TEST_F(GraphModelDraw, NodeNumbersOutsideTheModelAreRefused) {
    // The model's node numbers run from 0 to 11, so 99 is refused and the output keeps no cell
    // set, not even a partial one.
    entry(0, true, false, 99);
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" graph_model_draw : Error!! un'match nnodes",
                                                   " graph_model_draw : Error!! KZfunc_graph_model_draw"}));
    EXPECT_EQ(sets(), 0);
}
