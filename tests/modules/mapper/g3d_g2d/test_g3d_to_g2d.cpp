// g3d_to_g2d: a geometry laid into the frame of a four-node plane, its cell sets copied.
#include <cmath>

#include "../mapper_fixture.h"

namespace {

class PlaneTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("int dummy;");
    }
    void plane(std::vector<float> xyz) { result(1, xyz, {{"Quad", {0, 1, 2, 3}, 4}}, "pl"); }
    std::vector<float> xy() {
        float* c = nullptr;
        int size = 0;
        std::vector<float> v;
        if (FLDget_coord(obj("pr.out"), &c, &size, OM_GET_ARRAY_RD) == 1 && c) {
            v.assign(c, c + size);
            ARRfree(c);
        }
        return v;
    }
};

TEST_F(PlaneTest, NodesInThePlanesFrame) {
    result(1, {3, 4, 9, 7, 2, 3, 0, 0, 0}, {{"Tri", {0, 1, 2}, 3}, {"Line", {0, 1}, 2}}, "geo");
    EXPECT_EQ(FLDset_cell_set_user_name(cell_set(obj("geo"), 0), "shell"), 1);
    plane({0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5});
    add("g3d_to_g2d", "pr", "geom_in => <-.geo; plane_in => <-.pl;");
    EXPECT_TRUE(reports().empty()) << messages();
    int nspace = 0;
    ASSERT_EQ(FLDget_nspace(obj("pr.out"), &nspace), 1);
    EXPECT_EQ(nspace, 2);
    std::vector<float> q = xy();
    ASSERT_EQ(q.size(), 6u);
    EXPECT_NEAR(q[0], 3, 1e-5);
    EXPECT_NEAR(q[1], 4, 1e-5);
    Mesh m = mesh("pr.out");
    EXPECT_EQ(m.sets, (std::vector<std::string>{"Tri", "Line"}));
    EXPECT_EQ(m.cells("Tri"), (std::vector<int>{0, 1, 2}));
    char name[32] = {0};
    FLDget_cell_set_user_name(cell_set(obj("pr.out"), 0), name, sizeof name);
    EXPECT_STREQ(name, "shell");
    // the y-z plane, first edge along y: (7, 2, 3) becomes (2, 3)
    EXPECT_EQ(FLDset_coord(obj("pl"), std::vector<float>{0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1}.data(), 12,
                           OM_SET_ARRAY_COPY),
              1);
    run();
    q = xy();
    EXPECT_NEAR(q[2], 2, 1e-5);
    EXPECT_NEAR(q[3], 3, 1e-5);
    // a tilted plane: the origin at P0, x along the first edge, y in the plane
    const float s = std::sqrt(0.5f);
    EXPECT_EQ(FLDset_coord(obj("pl"), std::vector<float>{1, 1, 1, 1 + s, 1, 1 + s, 1 + s, 2, 1 + s, 1, 2, 1}.data(),
                           12, OM_SET_ARRAY_COPY),
              1);
    EXPECT_EQ(FLDset_coord(obj("geo"), std::vector<float>{1 + 2 * s, 4, 1 + 2 * s, 1, 1, 1, 1, 1, 5}.data(), 9,
                           OM_SET_ARRAY_COPY),
              1);
    run();
    q = xy();
    EXPECT_NEAR(q[0], 2, 1e-5);
    EXPECT_NEAR(q[1], 3, 1e-5);
    EXPECT_NEAR(q[2], 0, 1e-5);
    EXPECT_NEAR(q[3], 0, 1e-5);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PlaneTest, DegenerateAndMissingPlanes) {
    result(1, {3, 4, 9}, {{"Point", {0}, 1}}, "geo");
    plane({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // a plane whose first edge is (0, 2, 0) and whose nodes lie on one line: n = z, turned about z only
    EXPECT_EQ(FLDset_coord(obj("pl"), std::vector<float>{0, 0, 0, 0, 2, 0, 0, 4, 0, 0, 6, 0}.data(), 12,
                           OM_SET_ARRAY_COPY),
              1);
    add("g3d_to_g2d", "pr", "geom_in => <-.geo; plane_in => <-.pl;");
    std::vector<float> q = xy();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[0], 4, 1e-5);
    EXPECT_NEAR(q[1], -3, 1e-5);
    // three plane nodes: empty output, no report
    EXPECT_EQ(FLDset_nnodes(obj("pl"), 3), 1);
    run();
    EXPECT_TRUE(xy().empty());
    EXPECT_TRUE(mesh("pr.out").sets.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
