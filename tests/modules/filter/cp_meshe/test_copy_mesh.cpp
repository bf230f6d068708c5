// copy_mesh and copy_meshextend: the solid or shell cell set of the model mesh, whole or by groups.
#include "modules/filter/common/face_copy_fixture.h"

int KZfunc_copy_meshextend(OMobj_id in, OMobj_id geom, int fact, int set, int solid, OMobj_id out);

namespace {

class CopyMesh : public FaceCopyTest {
protected:
    void SetUp() override {
        FaceCopyTest::SetUp();
        add("copy_mesh", "cm", "in => <-.mesh;");
        add("copy_meshextend", "ce", "in => <-.mesh; geom_in => <-.geom;");
    }
};

TEST_F(CopyMesh, WholeSetsAndSelectedGroups) {
    EXPECT_EQ(nodes("cm.out"), 12);
    ASSERT_EQ(sets("cm.out"), 1);
    EXPECT_EQ(type_name("cm.out", 0), "Tetra");
    EXPECT_EQ(conn("cm.out", 0), conn("mesh", 0));
    set("cm.select_fact", 1);
    ASSERT_EQ(result_of("cm"), 1);
    EXPECT_EQ(type_name("cm.out", 0), "Tri");
    EXPECT_EQ(cells("cm.out", 0), 2);

    // the cells of one group, and of all groups as the input set itself
    set("ce.solid_fact", kOther1);
    ASSERT_EQ(result_of("ce"), 1) << messages();
    EXPECT_EQ(cells("ce.out", 0), 6);
    const Longs all = conn("mesh", 0);
    EXPECT_EQ(conn("ce.out", 0), Longs(all.begin() + 24, all.end()));
    set("ce.solid_fact", kBone1 | kOther1);
    ASSERT_EQ(result_of("ce"), 1);
    EXPECT_EQ(conn("ce.out", 0), all);
    EXPECT_EQ(type_name("ce.out", 0), "Tetra");
    {
        Quiet q(obj("ce"));
        set("ce.select_fact", 1);
    }
    set("ce.shell_fact", kBone1);
    ASSERT_EQ(result_of("ce"), 1);
    EXPECT_EQ(conn("ce.out", 0), (Longs{0, 3, 9}));
    // the step both kinds share, called by itself: the solid set's cells of one group
    load("Field direct;");
    ASSERT_EQ(KZfunc_copy_meshextend(obj("mesh"), obj("geom"), kOther1, 0, 1, obj("direct")), 1);
    EXPECT_EQ(conn("direct", 0), Longs(all.begin() + 24, all.end()));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CopyMesh, OnlyTetrahedraAndEmptyInputs) {
    tet_mesh("tets", 1, 1, 1);
    ASSERT_EQ(OMset_obj_ref(obj("cm.in"), obj("tets"), 0), 1);
    set("cm.select_fact", 1);  // no shell set: the last solid set
    ASSERT_EQ(result_of("cm"), 1);
    EXPECT_EQ(cells("cm.out", 0), 6);
    ASSERT_EQ(FLDset_nnodes(obj("tets"), 0), 1);
    ASSERT_EQ(result_of("cm"), 1);
    EXPECT_EQ(nodes("cm.out"), 0);
    EXPECT_EQ(sets("cm.out"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
