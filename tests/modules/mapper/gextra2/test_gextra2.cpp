// graph_extract2 on a synthetic project (a bar of 12 solids, group 0 = solids 0-5, group 1 = solids 6-11):
// selection modes over property and result values into entry 10 of the model summary, the range search in the
// user's units, the Part's worked values, and files that disagree with the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/mapper/graph_project.h"

namespace {

class GraphExtract2 : public GraphProject {
protected:
    // solid 0 of the first step: principal stresses 30, 10, -10 and strains 0.25, 0, -0.125
    void shape(kz_fixture::Results& r) override {
        float* s0 = &r.steps[0].sovals[0];
        s0[0] = 30, s0[1] = 10, s0[2] = -10, s0[12] = 0.25f, s0[13] = 0, s0[14] = -0.125f;
    }
    void SetUp() override {
        GraphProject::SetUp();
        // consistent groups: bone group 0 the first six solids, bone group 1 the others
        std::vector<int> soprop(12, 1), bones(10, 0);
        for (int e = 6; e < 12; ++e) soprop[e] = 2;
        bones[0] = bones[1] = 6;
        set_array("model_reader.out2.soprop", OM_TYPE_INT, soprop);
        set_array("model_reader.out2.bones_solid", OM_TYPE_INT, bones);
        add("graph_extract2", "ge",
            "in => <-.model_reader.out; geom_in => <-.model_reader.out2; iout => <-.summary; basename => <-.file; "
            "solvname => <-.file; solid_fact = 3;");
    }
    int execute() {
        set("ge.execute", 0);
        set("ge.execute", 1);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    std::vector<int> picked() { return ints("summary.data[10].so_numbs"); }
};

}  // namespace

TEST_F(GraphExtract2, SelectionModes) {
    struct Row {
        const char* what;
        int data_type, item, step, seqtype, seqnums, unit_pres;
        double v1, v2;
        std::vector<int> picked;
    };
    const Row rows[] = {
        {"largest Young", 0, 0, 1, 0, 3, 0, 0, 0, {11, 10, 9}},
        {"smallest Young", 0, 0, 1, 1, 2, 0, 0, 0, {0, 1}},
        {"more than used", 0, 0, 1, 1, 99, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"at or above 5 kgf/mm2 given in MPa", 0, 0, 1, 2, 0, 4, 5 * 9.80665, 0, {5, 6, 7, 8, 9, 10, 11}},
        {"at or below", 0, 0, 1, 3, 0, 0, 1, 0, {0, 1}},
        {"range, bounds swapped", 0, 0, 1, 4, 0, 0, 4, 2, {2, 3, 4}},
        {"outside", 0, 0, 1, 5, 0, 0, 2, 9, {0, 1, 10, 11}},
        {"count 0", 0, 0, 1, 0, 0, 0, 0, 0, {}},
        {"negative count", 0, 0, 1, 0, -2, 0, 0, 0, {}},
        {"no such mode", 0, 0, 1, 9, 5, 0, 0, 0, {}},
        {"max shear stress 20", 1, 7, 1, 2, 0, 0, 20, 0, {0}},
        {"max shear strain 0.375", 1, 8, 1, 2, 0, 0, 0.375, 0, {0}},
        {"largest equivalent stress of step 2", 1, 6, 2, 0, 3, 0, 0, 0, {10, 9, 8}},  // solid 11 is rubber: 0
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        set("ge.data_type", r.data_type);
        set(r.data_type ? "ge.solv_so" : "ge.prop", r.item);
        set("ge.solv_no", r.step);
        set("ge.seqtype", r.seqtype);
        set("ge.seqnums", r.seqnums);
        set("ge.unit_pres", r.unit_pres);
        set("ge.value1", r.v1);
        set("ge.value2", r.v2);
        run();
        ASSERT_EQ(execute(), 1) << messages();
        EXPECT_EQ(picked(), r.picked);
        EXPECT_EQ(geti("summary.data[10].accept"), 1);
        EXPECT_EQ(geti("summary.data[10].nsolid"), static_cast<int>(r.picked.size()));
        EXPECT_EQ(geti("summary.accept"), 0);  // entry 10 is not counted
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(GraphExtract2, RangeSearchAndClear) {
    set("ge.unit_pres", 4);
    set("ge.solid_fact", 2);
    run();
    set("ge.search", 1);
    ASSERT_EQ(run().back().result, 1) << messages();
    EXPECT_EQ(geti("ge.inf_mmx"), 1);
    EXPECT_NEAR(getr("ge.inf_minval"), 6 * 9.80665, 1e-4);
    EXPECT_NEAR(getr("ge.inf_maxval"), 11 * 9.80665, 1e-4);
    EXPECT_EQ(geti("summary.data[10].accept"), 0);
    ASSERT_EQ(execute(), 1);
    EXPECT_EQ(geti("summary.data[10].accept"), 1);
    set("ge.clear", 1);
    run();
    EXPECT_EQ(geti("summary.data[10].accept"), 0);
}

TEST_F(GraphExtract2, FilesThatDisagreeWithTheModelAreRefused) {
    set("ge.data_type", 1);
    set("ge.solv_so", 13);  // mean displacement length: node vectors
    run();
    ASSERT_EQ(execute(), 1) << messages();
    // a connectivity naming a node beyond the model's nodes
    const std::vector<int> conn = ints("model_reader.out.cell_set[0].node_connect_list");
    std::vector<int> bad = conn;
    bad.back() = geti("model_reader.out.nnodes");
    set_array("model_reader.out.cell_set[0].node_connect_list", OM_TYPE_INT, bad);
    clear_records();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), chain("graph_extract2", {"FLDget_node_connect", "KZfunc_graph_extract2_used_solid",
                                                  "KZfunc_graph_extract2_type2"}));
    set_array("model_reader.out.cell_set[0].node_connect_list", OM_TYPE_INT, conn);
    ASSERT_EQ(execute(), 1) << messages();
    // result files of a smaller model: their nodes do not reach the model's connectivity
    kz_fixture::Geom small = p.geom;
    small.a_nnodes = 5;
    ASSERT_TRUE(kz_fixture::write_results(base, kz_fixture::make_results(small, {})));
    clear_records();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), chain("graph_extract2", {"un'match nnodes", "KZfunc_graph_extract2_type2"}));
    EXPECT_EQ(geti("summary.data[10].accept"), 0);
    // items and layers outside the tables change nothing
    ASSERT_TRUE(kz_fixture::write_results(base, results));
    ASSERT_EQ(execute(), 1);
    set("ge.solv_so", 33);
    run();
    clear_records();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), chain("graph_extract2", {"get parameter(solv_so)"}));
    EXPECT_EQ(geti("summary.data[10].accept"), 1);
    // a missing property file
    set("ge.data_type", 0);
    run();
    drop(".prop");
    clear_records();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(),
              chain("graph_extract2", {file_fault("KZforms_read_prop", "property", "材料特性", p.path(".prop"), true),
                                       "KZfunc_graph_extract2_type1"}));
}
