// copy_facecolors: a byte per node of a triangle surface as white (0) or cyan colours.
#include "modules/filter/common/face_copy_fixture.h"

namespace {

// Points copy_facecolors at small fields whose node data the tests set by hand, then checks the
// published colours and the reports. The instance starts without an input, so each test first sets
// cc.in. A result of 1 also covers an output left empty on purpose; a refused input gives 0 and a
// report.
class CopyFaceColors : public FaceCopyTest {
protected:
    void SetUp() override {
        FaceCopyTest::SetUp();
        add("copy_facecolors", "cc");
    }
};

TEST_F(CopyFaceColors, InputsThatAreNoByteTriangleSurface) {
    // a byte component of vector length 2: the first byte of each node counts
    tri_surface("octa");
    ASSERT_EQ(OMset_obj_ref(obj("cc.in"), obj("octa"), 0), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(obj("octa"), 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(obj("octa"), 0, 2, "b", ""), 1);
    // Two bytes for each of 6 nodes: node 0 holds {0, 1} and node 1 holds {5, 0}, so taking the
    // second byte would swap their colours. The 5 shows that a non-zero byte need not be 1 to give
    // cyan.
    std::vector<char> two = {0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(FLDset_node_data(obj("octa"), 0, two.data(), DTYPE_BYTE, 12, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(result_of("cc"), 1) << messages();
    const std::vector<double> rgb = node_data("cc.out");
    // Three colour values per node, so node n starts at 3n; its red value is 1 in white and 0 in
    // cyan.
    ASSERT_EQ(rgb.size(), 18u);
    EXPECT_EQ(rgb[0], 1);  // node 0: first byte 0
    EXPECT_EQ(rgb[3], 0);  // node 1: first byte 5
    // a float component, two components, tetrahedra
    std::vector<float> f(12, 1.0f);
    ASSERT_EQ(FLDset_node_data(obj("octa"), 0, reinterpret_cast<char*>(f.data()), DTYPE_FLOAT, 12, OM_SET_ARRAY_COPY),
              1);
    EXPECT_EQ(result_of("cc"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" copy_facecolors : Error!! in_type is not BYTE",
                                                   " copy_facecolors : Error!! KZfunc_copy_facecolors"}));
    EXPECT_EQ(nodes("cc.out") + sets("cc.out"), 0);
    clear_records();
    ASSERT_EQ(FLDset_node_data_ncomp(obj("octa"), 2), 1);
    EXPECT_EQ(result_of("cc"), 0);
    EXPECT_EQ(reports()[0], " copy_facecolors : Error!! in_ncomp isnot 1.");
    EXPECT_EQ(nodes("cc.out") + sets("cc.out"), 0);  // refused before anything is copied: no surface without colours
    clear_records();
    tet_mesh("tets");
    ASSERT_EQ(OMset_obj_ref(obj("cc.in"), obj("tets"), 0), 1);
    EXPECT_EQ(result_of("cc"), 0);
    EXPECT_EQ(reports()[0], " copy_facecolors : Error!! data isnot TRI");
}

TEST_F(CopyFaceColors, TwoCellSetsOrSwitchedOffGiveAnEmptyOutput) {
    tri_surface("octa");
    ASSERT_EQ(OMset_obj_ref(obj("cc.in"), obj("octa"), 0), 1);
    std::vector<char> bytes(6, 1);
    ASSERT_EQ(FLDset_node_data_ncomp(obj("octa"), 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(obj("octa"), 0, 1, "b", ""), 1);
    ASSERT_EQ(FLDset_node_data(obj("octa"), 0, bytes.data(), DTYPE_BYTE, 6, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(result_of("cc"), 1);
    // A filled output first (6 nodes x 3), so that the empty ones below show it was cleared.
    EXPECT_EQ(node_data("cc.out").size(), 18u);
    set("cc.through", 0);
    ASSERT_EQ(result_of("cc"), 1);
    EXPECT_EQ(nodes("cc.out") + sets("cc.out"), 0);
    set("cc.through", 1);
    // With "through" back at 1, only the second cell set can account for the empty output.
    add_triangles("octa", {0, 1, 2});
    ASSERT_EQ(result_of("cc"), 1);
    EXPECT_EQ(nodes("cc.out") + sets("cc.out"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
