// graph_matching on a synthetic project (a bar of 12 solids): the working extraction added as a group, the group
// list, deleting, and the property histogram and step curve of two groups in the graph-data group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/mapper/graph_project.h"
#include "vacs/KZvacs.h"

namespace {

class GraphMatching : public GraphProject {
protected:
    void SetUp() override {
        GraphProject::SetUp();
        add("graph_matching", "gm",
            "in => <-.model_reader.out; iout => <-.summary; basename => <-.file; solvname => <-.file;");
    }
    // Entry i: the solids [first, first + n) of the model with their node lists, and one shell (nodes 0 1 2).
    void entry(int i, int first, int n, bool shell, int bad = -1) {
        OMobj_id s = obj("summary");
        ASSERT_EQ(KZvacs_set_modelsum_param(s, i, 1, 0, shell ? 1 : 0, n, 0, 1), 1);
        int *nums, *grp, *lists, *conn = nullptr, size = 0;
        OMobj_id cs;
        FLDget_cell_set(obj("model_reader.out"), 0, &cs);
        FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD);
        ASSERT_EQ(KZvacs_set_modelsum_solist(s, i, &nums, &grp, &lists), 1);
        for (int j = 0; j < n; ++j) {
            nums[j] = first + j, grp[j] = 0;
            for (int k = 0; k < 4; ++k) lists[4 * j + k] = conn[4 * (first + j) + k];
        }
        if (bad >= 0) lists[0] = bad;
        ARRfree(conn), ARRfree(nums), ARRfree(grp), ARRfree(lists);
        if (shell) {
            ASSERT_EQ(KZvacs_set_modelsum_shlist(s, i, &nums, &grp, &lists), 1);
            nums[0] = 0, grp[0] = 0, lists[0] = 0, lists[1] = 1, lists[2] = 2;
            ARRfree(nums), ARRfree(grp), ARRfree(lists);
        }
        ASSERT_EQ(KZvacs_set_modelsum_refresh(s), 1);
    }
    void pulse(const std::string& name) {
        set("gm." + name, 0);
        set("gm." + name, 1);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        const int n = geti("gm.info.nexe");
        for (int i = 0; i < n; ++i) {
            char* t = nullptr;
            if (OMget_str_array_val(obj("gm.info.exelab"), i, &t, 0) == 1 && t) out.push_back(t);
            std::free(t);
        }
        return out;
    }
};

}  // namespace

TEST_F(GraphMatching, AddListAndDelete) {
    setenv("XP_LANG", "C", 1);
    entry(10, 0, 2, true);
    run();
    EXPECT_EQ(geti("gm.info.grp_add"), 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"#####  Graph None  #####"});
    set("gm.grp_select", 2);
    run();  // a change of the slot only redraws the list
    pulse("grp_added");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    // both kinds carried, the nodes of both, entry 10 emptied
    EXPECT_EQ(geti("summary.data[2].nsolid"), 2);
    EXPECT_EQ(geti("summary.data[2].nshell"), 1);
    EXPECT_EQ(ints("summary.data[2].sh_lists"), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(geti("summary.data[10].accept"), 0);
    EXPECT_EQ(geti("summary.accept"), 1);
    EXPECT_EQ(ints("gm.info.grp_on"), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"#####  Graph List  #####",
                                                 "Graph.01(03)  SHELL(Upper Layer)  (1 shell)"}));
    EXPECT_EQ(geti("gm.info.exe_act"), 1);
    const std::vector<int> nodes = ints("summary.data[2].nd_numbs");
    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
    EXPECT_EQ(nodes.front(), 0);
    // a slot outside the ten, and node numbers outside the model, are refused
    set("gm.grp_select", 12);
    run();
    EXPECT_EQ(reports(), std::vector<std::string>{" graph_matching : Error!! get parameter(grp_select)"});
    clear_records();
    set("gm.grp_select", 2);
    run();
    entry(10, 0, 1, false, 99);
    run();
    pulse("grp_added");
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" graph_matching : Error!! un'match nnodes",
                                                   " graph_matching : Error!! KZfunc_graph_matching_added"}));
    clear_records();
    pulse("grp_deled");
    run();
    EXPECT_EQ(geti("summary.accept"), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"#####  Graph None  #####"});
    unsetenv("XP_LANG");
}

TEST_F(GraphMatching, HistogramAndStepCurve) {
    entry(0, 0, 6, false);
    entry(1, 6, 6, false);
    run();
    set("gm.graph1_divide", 4);
    pulse("go_graph");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("gm.out.ndata"), 2);
    EXPECT_EQ(gets("gm.out.title"), "Property Histogram");
    EXPECT_EQ(gets("gm.out.ylabel"), "Total");
    // Young's modulus e kgf/mm2 of solid e: edges 0, 2.75, 5.5, 8.25, 11
    EXPECT_EQ(values("gm.out.data[0].xval"), (std::vector<double>{1.375, 4.125, 6.875, 9.625}));
    EXPECT_EQ(values("gm.out.data[0].yval"), (std::vector<double>{3, 3, 0, 0}));
    EXPECT_EQ(values("gm.out.data[1].yval"), (std::vector<double>{0, 0, 3, 3}));
    EXPECT_EQ(geti("gm.out.data[1].no"), 1);
    EXPECT_EQ(values("gm.info.xrange"), (std::vector<double>{1.375, 9.625}));
    // no bins: refused
    set("gm.graph1_divide", 0);
    pulse("go_graph");
    run();
    EXPECT_EQ(reports(), std::vector<std::string>{" graph_matching : Error!! get parameter(graph1_divide)"});
    clear_records();
    // the mean equivalent stress of each group over the three stored steps (calculation steps 5, 10, 15)
    set("gm.graph_mode", 2);
    set("gm.graph3_solv", 4);
    pulse("go_graph");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("gm.out.title"), "Sequential Graph");
    EXPECT_EQ(values("gm.out.data[0].xval"), (std::vector<double>{5, 10, 15}));
    const std::vector<double> y = values("gm.out.data[0].yval");
    ASSERT_EQ(y.size(), 3u);
    for (int s = 0; s < 3; ++s) EXPECT_NEAR(y[s], kz_fixture::result_value(s, 0, 19) + 25, 1e-3);
}
