// copy_face: the surface cell set of a mesh, or the outer triangles of its volume cells.
#include "modules/filter/common/face_copy_fixture.h"

namespace {

class CopyFace : public FaceCopyTest {};

TEST_F(CopyFace, LastSurfaceSetOrOuterFaces) {
    add_triangles("mesh", {1, 4, 10});
    add("copy_face", "cf", "in => <-.mesh;");
    ASSERT_EQ(sets("cf.out"), 1);
    EXPECT_EQ(conn("cf.out", 0), (Longs{1, 4, 10}));  // the second triangle set
    tet_mesh("tets", 2, 1, 1);
    ASSERT_EQ(OMset_obj_ref(obj("cf.in"), obj("tets"), 0), 1);
    ASSERT_EQ(result_of("cf"), 1);
    EXPECT_EQ(type_name("cf.out", 0), "Tri");
    EXPECT_EQ(cells("cf.out", 0), 20);
    EXPECT_EQ(nodes("cf.out"), 12);
    set("cf.through", 0);
    ASSERT_EQ(result_of("cf"), 1);
    EXPECT_EQ(nodes("cf.out") + sets("cf.out"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
