// mesh_extent ("me") and plane_dist ("pd") on small meshes: the box and its diagonal, and the node values along
// a cutting plane's normal, made again only when the plane turns or the mesh changes.
#include <cmath>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"

namespace {

using Floats = std::vector<float>;

class MeshMeasure : public ModuleTest {
protected:
    // A field of loose nodes with `nspace` coordinates each.
    OMobj_id nodes(const std::string& name, int nspace, const Floats& xyz) {
        if (OMis_null_obj(find(name))) load("Field " + name + ";");
        OMobj_id f = obj(name);
        EXPECT_EQ(FLDset_nspace(f, nspace), 1);
        EXPECT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xyz.size()) / nspace), 1);
        Floats c = xyz;
        EXPECT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        return f;
    }
    // The cutting plane: a 2 × 2 uniform square at height z.
    void plane_at(float z) {
        if (OMis_null_obj(find("pl"))) {
            load("Field_Unif pl { nspace = 3; ndim = 2; };");
            const int dims[2] = {2, 2};
            EXPECT_EQ(FLDset_dims(obj("pl"), dims), 1);
        }
        Floats corners = {0, 0, z, 1, 1, z};
        EXPECT_EQ(FLDset_points(obj("pl"), corners.data(), 2, OM_SET_ARRAY_COPY), 1);
    }
    int data_seq() {
        int seq = -1;
        EXPECT_EQ(FLDget_subelem_seq(obj("pd.out"), "Node_Data", &seq), 1);
        return seq;
    }
    std::vector<double> dist_values() { return values("pd.out.node_data[0].values"); }
    int last_result(const std::vector<kz_test::ModuleRun>& runs) { return runs.empty() ? -99 : runs.back().result; }
};

TEST_F(MeshMeasure, ExtentOfABoxOfAPointAndOfNothing) {
    struct Case {
        const char* what;
        Floats xyz;
        double extent;
        double box[6];  // xmin, xmax, ymin, ymax, zmin, zmax
    } cases[] = {
        {"box", {-4, -2, 0, 4, 2, 14, 1, 0, 3}, 16.6132, {-4, 4, -2, 2, 0, 14}},
        {"one point", {2, 3, 4, 2, 3, 4}, 1.0, {2, 2, 3, 3, 4, 4}},
        {"no nodes", {}, 1.0, {0, 1, 0, 1, 0, 1}},
    };
    nodes("m", 3, {9, 9, 9});
    add("mesh_extent", "me", "fld_in => <-.m;");
    static const char* const names[6] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nodes("m", 3, c.xyz);
        EXPECT_EQ(last_result(run()), 1);
        EXPECT_NEAR(getr("me.extent"), c.extent, 1e-4);
        for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(getr(std::string("me.") + names[k]), c.box[k]) << names[k];
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MeshMeasure, AFlatMeshIsRefusedAndNothingIsWritten) {
    nodes("m", 3, {-4, -2, 0, 4, 2, 14});
    add("mesh_extent", "me", "fld_in => <-.m;");
    nodes("m", 2, {0, 0, 5, 5});
    EXPECT_EQ(last_result(run()), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" mesh_extent : Error!! nspace is not 3.",
                                                   " mesh_extent : Error!! KZfunc_mesh_extent"}));
    EXPECT_NEAR(getr("me.extent"), 16.6132, 1e-4);
    EXPECT_DOUBLE_EQ(getr("me.zmax"), 14.0);
}

TEST_F(MeshMeasure, NodeValuesFollowTheNormalAndOnlyATurnRemakesThem) {
    nodes("m", 3, {0, 0, 1, 1, 0, 2, 0, 1, -3});
    plane_at(5);
    add("plane_dist", "pd", "in => <-.m; plane => <-.pl;");
    EXPECT_DOUBLE_EQ(getr("pd.dist"), 5.0);
    EXPECT_EQ(dist_values(), (std::vector<double>{1, 2, -3}));
    EXPECT_EQ(values("pd.out.plane_norm"), (std::vector<double>{0, 0, 1}));
    int attrs = 0;
    EXPECT_EQ(OMget_obj_atts(obj("pd.out.plane_norm"), &attrs), 1);
    EXPECT_TRUE(attrs & OM_OBJ_NOSAVE);

    // a move along the normal: only "dist" changes
    const int seq = data_seq();
    plane_at(7);
    EXPECT_EQ(last_result(run()), 1);
    EXPECT_DOUBLE_EQ(getr("pd.dist"), 7.0);
    EXPECT_EQ(data_seq(), seq);

    // half a turn about x: the normal points down, the values become -z
    const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    EXPECT_EQ(FLDset_xform(obj("pl"), flip), 1);
    EXPECT_EQ(last_result(run()), 1);
    EXPECT_DOUBLE_EQ(getr("pd.dist"), 7.0);  // the point went to z = -7 along a normal of (0, 0, -1)
    EXPECT_EQ(dist_values(), (std::vector<double>{-1, -2, 3}));
    EXPECT_EQ(values("pd.out.plane_norm"), (std::vector<double>{0, 0, -1}));

    // the mesh's own transform enters the values; a changed mesh remakes them under an unturned plane
    const float lift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    EXPECT_EQ(FLDset_xform(obj("m"), lift), 1);
    EXPECT_EQ(last_result(run()), 1);
    EXPECT_EQ(dist_values(), (std::vector<double>{-11, -12, -7}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// 100,000 nodes under a tilted plane and a mesh transform, made in parts on four threads: every node value
// exactly as on one thread.
TEST_F(MeshMeasure, ManyThreadsGiveTheOneThreadValues) {
    Floats xyz(300000);
    for (size_t i = 0; i < xyz.size(); ++i) xyz[i] = static_cast<float>((i * 7919) % 10007) * 0.013f - 60.0f;
    nodes("m", 3, xyz);
    const float lift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 10, 1};
    EXPECT_EQ(FLDset_xform(obj("m"), lift), 1);
    plane_at(5);
    const float tilt[16] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1};
    EXPECT_EQ(FLDset_xform(obj("pl"), tilt), 1);
    std::vector<double> by[2];
    const char* threads[2] = {"1", "4"};
    for (int t = 0; t < 2; ++t) {
        kz_test::ThreadSetting setting(threads[t]);
        if (t == 0) {
            add("plane_dist", "pd", "in => <-.m; plane => <-.pl;");
        } else {
            nodes("m", 3, xyz);  // a changed mesh: the values are made again
            EXPECT_EQ(last_result(run()), 1);
        }
        by[t] = dist_values();
    }
    ASSERT_EQ(by[0].size(), 100000u);
    EXPECT_EQ(by[1], by[0]);
    EXPECT_NEAR(by[0][1], -0.6 * xyz[4] + 0.8 * (xyz[5] + 10), 1e-3);  // the normal (0, -0.6, 0.8)
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MeshMeasure, AnEmptyMeshStillGivesTheDistance) {
    nodes("m", 3, {});
    plane_at(5);
    add("plane_dist", "pd", "in => <-.m; plane => <-.pl;");
    int n = -1;
    EXPECT_EQ(FLDget_nnodes(obj("pd.out"), &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_DOUBLE_EQ(getr("pd.dist"), 5.0);
    EXPECT_NE(values("pd.out.plane_norm"), (std::vector<double>{0, 0, 1}));
    // nodes arriving later are valued although the plane never turned
    nodes("m", 3, {0, 0, 4});
    EXPECT_EQ(last_result(run()), 1);
    EXPECT_EQ(dist_values(), (std::vector<double>{4}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MeshMeasure, APlaneWithoutNormalFailsAndKeepsTheValues) {
    nodes("m", 3, {0, 0, 1, 0, 0, 2});
    plane_at(5);
    add("plane_dist", "pd", "in => <-.m; plane => <-.pl;");
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(FLDset_xform(obj("pl"), flat), 1);
    plane_at(9);
    EXPECT_EQ(last_result(run()), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" plane_dist : Error!! plane normal of zero length",
                                                   " plane_dist : Error!! KZfunc_plane_dist"}));
    EXPECT_DOUBLE_EQ(getr("pd.dist"), 5.0);
    EXPECT_EQ(dist_values(), (std::vector<double>{1, 2}));
}

}  // namespace
