// copy_faceextend: outer faces or shell cells of the selected material groups of the model mesh.
#include "modules/filter/common/face_copy_fixture.h"

namespace {

class CopyFaceExtend : public FaceCopyTest {
protected:
    void SetUp() override {
        FaceCopyTest::SetUp();
        add("copy_faceextend", "cf", "in => <-.mesh; geom_in => <-.geom;");
    }
    int go(int linkface, int select, int solid, int shell) {
        {
            Quiet q(obj("cf"));
            set("cf.linkface", linkface);
            set("cf.select_fact", select);
            set("cf.solid_fact", solid);
        }
        set("cf.shell_fact", shell);
        return result_of("cf");
    }
};

TEST_F(CopyFaceExtend, GroupsGiveTheirOuterFacesOrTheirShellCells) {
    struct Case {
        const char* what;
        int linkface, select, solid, shell;
        std::vector<xp_long> cells;  // per output set
        const char* type;
    };
    const Case cases[] = {
        {"one set per solid group, the interface in both", 0, 0, kBone1 | kOther1, 0, {12, 12}, "Tri"},
        {"the merged groups without the interface", 1, 0, kBone1 | kOther1, 0, {20}, "Tri"},
        {"one solid group", 1, 0, kOther1, 0, {12}, "Tri"},
        {"a group with no cells is not listed", 0, 0, kBone1 | 1 << 5, 0, {12}, "Tri"},
        {"shell cells per group", 0, 1, 0, kBone1 | kOther1, {1, 1}, "Tri"},
        {"shell cells merged", 1, 1, 0, kOther1, {1}, "Tri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(go(c.linkface, c.select, c.solid, c.shell), 1) << messages();
        EXPECT_EQ(nodes("cf.out"), 12);  // every node, in input order
        ASSERT_EQ(sets("cf.out"), static_cast<int>(c.cells.size()));
        for (size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(cells("cf.out", static_cast<int>(i)), c.cells[i]);
            EXPECT_EQ(type_name("cf.out", static_cast<int>(i)), c.type);
        }
    }
    EXPECT_EQ(conn("cf.out", 0), (Longs{0, 9, 6}));  // the other shell group's triangle
    // every outer face of cube 0 uses its nodes only (x <= 1)
    ASSERT_EQ(go(0, 0, kBone1, 0), 1);
    for (int64_t v : conn("cf.out", 0)) EXPECT_NE(v % 3, 2) << v;
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CopyFaceExtend, NothingSelectedOrMismatchedModelsFail) {
    EXPECT_EQ(go(0, 0, 1 << 5, 0), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" copy_faceextend : Error!! ncell_sets is < 1.",
                                                   " copy_faceextend : Error!! KZfunc_copy_faceextend_nolink_solid"}));
    EXPECT_EQ(nodes("cf.out"), 0);
    clear_records();
    // merged with no group: the face computation gets no cell; the nodes stay, no cell set
    EXPECT_EQ(go(1, 0, 0, 0), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" copy_faceextend : Error!! KZutilmap_external_faces",
                                                   " copy_faceextend : Error!! KZfunc_copy_faceextend_link_solid"}));
    EXPECT_EQ(nodes("cf.out"), 12);
    EXPECT_EQ(sets("cf.out"), 0);
    clear_records();
    EXPECT_EQ(go(1, 1, 0, 0), 0);
    EXPECT_EQ(reports()[0], " copy_faceextend : Error!! set ncells is < 1.");
    clear_records();
    // a linkface of 2 does nothing; "through" 0 empties the output
    ASSERT_EQ(go(1, 0, kBone1, 0), 1);
    ASSERT_EQ(go(2, 0, kOther1, 0), 1);
    EXPECT_EQ(cells("cf.out", 0), 12);
    set("cf.through", 0);
    ASSERT_EQ(result_of("cf"), 1);
    EXPECT_EQ(nodes("cf.out"), 0);
    EXPECT_EQ(sets("cf.out"), 0);
    set("cf.through", 1);
    // a model of another node count
    model_groups(11, {6, 6}, {1, 1}, Ints(6, kBone1), Ints(6, kOther1), {kBone1, kOther1});
    EXPECT_EQ(go(1, 0, kBone1, 0), 0);
    EXPECT_EQ(reports()[0], " copy_faceextend : Error!! un'match nnodes.");
    EXPECT_EQ(nodes("cf.out"), 12);
    EXPECT_EQ(sets("cf.out"), 0);
}

TEST_F(CopyFaceExtend, MergedCopyIsSizedByTheMarkedCells) {
    // the counts say 1 cell per shell group, but both triangles carry the bone bit
    model_groups(12, {6, 6}, {1, 1}, Ints(6, kBone1), Ints(6, kOther1), {kBone1, kBone1});
    ASSERT_EQ(go(1, 1, 0, kBone1), 1) << messages();
    EXPECT_EQ(cells("cf.out", 0), 2);
    EXPECT_EQ(conn("cf.out", 0), (Longs{0, 3, 9, 0, 9, 6}));
}

}  // namespace
