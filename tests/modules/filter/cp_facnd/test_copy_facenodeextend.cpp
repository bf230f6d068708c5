// copy_facenodeextend and copy_facecolors: outer faces of the selected groups with the nodes of the shell
// cells marked, and those marks as colours.
#include "modules/filter/common/face_copy_fixture.h"

namespace {

// Chains the two modules: cn publishes outer faces with a flag per node, and cc reads that output
// as its input. Setting a parameter of cn and running once therefore updates both, and the tests
// read cc.out without touching cc.
class CopyFaceNodes : public FaceCopyTest {
protected:
    void SetUp() override {
        FaceCopyTest::SetUp();
        add("copy_facenodeextend", "cn", "in => <-.mesh; geom_in => <-.geom;");
        add("copy_facecolors", "cc", "in => <-.cn.out;");
    }
};

TEST_F(CopyFaceNodes, ShellNodesAreFlaggedAndColouredCyan) {
    set("cn.solid_fact", kBone1);
    ASSERT_EQ(result_of("cn"), 1) << messages();
    EXPECT_EQ(cells("cn.out", 0), 12);
    char label[64] = {};
    ASSERT_EQ(FLDget_node_data_label(obj("cn.out"), 0, label, sizeof label), 1);
    EXPECT_STREQ(label, "shell-flag");
    const std::vector<double> flags = node_data("cn.out");
    // Nodes 0, 3, 6 and 9 are the corners of the two shell triangles {0, 3, 9} and {0, 9, 6}. Node
    // 6 belongs only to the other group's triangle, so the flags do not follow solid_fact, which
    // selects kBone1 alone.
    EXPECT_EQ(flags, (std::vector<double>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    // the colour copy: white for 0, cyan for the flagged nodes; identifier 667
    const std::vector<double> rgb = node_data("cc.out");
    ASSERT_EQ(rgb.size(), 36u);
    // Node 0 is flagged and gives 0, 1, 1; node 1 is not and gives 1, 1, 1.
    EXPECT_EQ(std::vector<double>(rgb.begin(), rgb.begin() + 6), (std::vector<double>{0, 1, 1, 1, 1, 1}));
    int id = 0;
    ASSERT_EQ(FLDget_node_data_id(obj("cc.out"), 0, &id), 1);
    EXPECT_EQ(id, 667);
    EXPECT_EQ(cells("cc.out", 0), 12);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CopyFaceNodes, WithoutShellCellsNoNodeIsFlagged) {
    tet_mesh("tets", 2, 1, 1);
    ASSERT_EQ(OMset_obj_ref(obj("cn.in"), obj("tets"), 0), 1);
    set("cn.solid_fact", kBone1 | kOther1);
    ASSERT_EQ(result_of("cn"), 1) << messages();
    // A 2 x 1 x 1 block shows 10 unit squares of two triangles each; the interface between the
    // cubes is not counted.
    EXPECT_EQ(cells("cn.out", 0), 20);
    EXPECT_EQ(node_data("cn.out"), std::vector<double>(12, 0));
}

TEST_F(CopyFaceNodes, TrianglesOnlyAreRefused) {
    tri_surface("octa");
    ASSERT_EQ(OMset_obj_ref(obj("cn.in"), obj("octa"), 0), 1);
    EXPECT_EQ(result_of("cn"), 0);
    EXPECT_EQ(reports()[0], " copy_facenodeextend : Error!! KZfields_check_factor");
}

}  // namespace
