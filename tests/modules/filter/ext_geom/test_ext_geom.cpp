// extract_geom on a small network: every element of the chosen cell set is a candidate (no material groups),
// shells keep the shell plane, and "active" 0 still redraws the tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

class ExtractGeom : public ModuleTest {
protected:
    // Writing 0 before 1 makes execute change again although an earlier call left it at 1. -1
    // means that the module did not run.
    int execute(const std::string& m) {
        set(m + ".execute", 0);
        set(m + ".execute", 1);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double d : values(path)) out.push_back(static_cast<int>(d));
        return out;
    }
};

}  // namespace

TEST_F(ExtractGeom, SelectsEveryKindWithoutGroups) {
    tet_mesh("model", 2, 1, 1);
    add("extract_geom", "eg", "in => <-.model;");
    // The tool starts at the centre of the 2 x 1 x 1 mesh.
    EXPECT_EQ(values("eg.xform.xlate"), (std::vector<double>{1, 0.5, 0.5}));
    struct Row {
        int mode, md1_type, fact_or_node, nnum;
        double radius;
        const char* count;
        int expect, candidates;
    };
    // The mesh has 12 tetrahedra and 3 * 2 * 2 = 12 nodes, so asking for 20 gives 12 and asking
    // for 3 gives 3, while inf_ncells stays at the 12 candidates.
    const Row rows[] = {
        {1, 0, 0, 20, 0, "eg.out.nsolid", 12, 12},  // k = min(N, n)
        {1, 0, 0, 3, 0, "eg.out.nsolid", 3, 12},
        {3, 0, 1, 0, 0, "eg.out.nnodes", 12, 12},
        {3, 0, 0, 0, 0, "eg.out.nsolid", 12, 12},
    };
    for (const Row& r : rows) {
        set("eg.mode", r.mode);
        set("eg.md1_type", r.md1_type);
        set("eg.fact_or_node", r.fact_or_node);
        set("eg.md1_nnum", r.nnum);
        set("eg.md1_radii", r.radius);
        // The settings are taken in by a run of their own, before the one that carries execute.
        run();
        ASSERT_EQ(execute("eg"), 1) << messages();
        EXPECT_EQ(geti(r.count), r.expect);
        EXPECT_EQ(geti("eg.out.inf_ncells"), r.candidates);
    }
    EXPECT_EQ(ints("eg.out.so_numbs").size(), 12u);
    // the tetrahedra's centres lie 0.354 from their cube's centre
    set("eg.mode", 1);
    set("eg.md1_type", 1);
    set("eg.fact_or_node", 0);
    set("eg.md1_radii", 0.4);
    // With the tool at (1.5, 0.5, 0.5) the second cube's centres are within 0.4. Those of the
    // first cube have x of 0.75 at most, so they are at least 0.75 away and solids 6 to 11 remain.
    run();
    set_array("eg.xform.xlate", OM_TYPE_FLOAT, std::vector<float>{1.5f, 0.5f, 0.5f});
    ASSERT_EQ(execute("eg"), 1);
    EXPECT_EQ(ints("eg.out.so_numbs"), (std::vector<int>{6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ExtractGeom, ShellsKeepThePlaneAndActiveZeroRedraws) {
    tri_surface("skin");
    add("extract_geom", "eg", "in => <-.skin; mode = 3; shell_plane = 2;");
    ASSERT_EQ(execute("eg"), 1) << messages();
    EXPECT_EQ(geti("eg.out.nshell"), 8);
    EXPECT_EQ(geti("eg.out.sh_plane"), 2);
    EXPECT_EQ(ints("eg.out.sh_numbs"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Three corner nodes for each of the 8 triangles.
    EXPECT_EQ(ints("eg.out.sh_lists").size(), 24u);
    // nodes of shells store plane 0
    set("eg.fact_or_node", 1);
    run();
    ASSERT_EQ(execute("eg"), 1);
    EXPECT_EQ(geti("eg.out.nnodes"), 6);
    // shell_plane is still 2 here; the plane is kept with shells but not with their nodes.
    EXPECT_EQ(geti("eg.out.sh_plane"), 0);
    // active 0: no selection, the tool is still drawn (a box now)
    set("eg.active", 0);
    set("eg.mode", 2);
    run();
    // The run succeeds without selecting: the 6 nodes are those of the selection before, while
    // geom1_out already has the 8 corners of the box.
    EXPECT_EQ(execute("eg"), 1);
    EXPECT_EQ(geti("eg.out.nnodes"), 6);
    int n = 0;
    FLDget_nnodes(obj("eg.geom1_out"), &n);
    EXPECT_EQ(n, 8);
    // "clear" is still acted on
    set("eg.clear", 1);
    run();
    EXPECT_EQ(geti("eg.out.accept"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

// The failing step reports first and its callers after it, with the module's own name in front of
// each text.
TEST_F(ExtractGeom, ReportsUnderItsOwnName) {
    load("Field flat;");
    OMobj_id f = obj("flat");
    FLDset_nnodes(f, 3);
    FLDset_nspace(f, 3);
    std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    FLDset_coord(f, xyz.data(), 9, OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tri");
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    FLDset_ncells(cs, 1);
    // The field has nodes 0 to 2, so 7 makes reading the connectivity fail and execute returns 0.
    std::vector<xp_long> bad = {0, 1, 7};  // a node number outside the field
    FLDset_node_connect_w(cs, bad.data(), 3, OM_SET_ARRAY_COPY);
    add("extract_geom", "eg", "in => <-.flat; mode = 3;");
    EXPECT_EQ(execute("eg"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extract_geom : Error!! FLDget_node_connect",
                                                   " extract_geom : Error!! KZfunc_extract_geom_used_shell",
                                                   " extract_geom : Error!! KZfunc_extract_geom_type3sh"}));
}
