// draw_limit on the octahedron: the node spheres in the colours of the cases in and out of edit mode, the
// selected case's flags or 0s, the highlighted triangles with their area, and node indexes outside the mesh.
#include <cmath>

#include "../mapper_fixture.h"

namespace {

// Checks how constrained nodes and the triangles between them are drawn, and what is told of the
// selected case. put() writes a whole case into the form, go() runs the module, and the tests read
// the node points from dl.out, the triangles from dl.out2 and the flags, counts and area from
// dl.out_info. Cases and parameters stay set from one run to the next within a test, so a case is
// changed by writing it again.
class DrawLimit : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        tri_surface("surf");
        load("KlimitForm lm;");
        add("draw_limit", "dl", "in => <-.surf; limit_in => <-.lm;");
        set("dl.scale", 0.5);
    }
    // inf_id is i + 10, so a reported 10 or 13 shows which case was read and cannot be mistaken
    // for the 0 of an empty selection.
    void put(int i, const std::vector<int>& nodes, int accept = 1, std::vector<int> flags = {1, 1, 1, 0, 0, 0}) {
        const std::string p = "lm.case[" + std::to_string(i) + "].";
        static const char* const names[6] = {"lx_val", "ly_val", "lz_val", "lx_rot", "ly_rot", "lz_rot"};
        for (int k = 0; k < 6; ++k) set(p + names[k], flags[k]);
        set(p + "nnodes", static_cast<int>(nodes.size()));
        // An empty case gets only its count of 0; its node list is not touched.
        if (!nodes.empty()) set_array(p + "nlists", OM_TYPE_INT, nodes);
        set(p + "accept", accept);
        set(p + "inf_id", i + 10);
    }
    int go() {
        int r = -99;
        for (auto& m : run())
            if (m.name == "dl") r = m.result;
        return r;
    }
    std::vector<float> colour(size_t point) {
        const std::vector<float> d = node_values("dl.out");
        if (d.size() < point * 3 + 3) return {};
        return {d[point * 3], d[point * 3 + 1], d[point * 3 + 2]};
    }
};

TEST_F(DrawLimit, ColoursOfTheCases) {
    put(0, {0}, 1);
    put(1, {1}, 0);
    struct Row {
        int edit, grp_no;
        std::vector<float> first, second;
    };
    set_array("dl.rgb", OM_TYPE_FLOAT, std::vector<float>{0, 0, 1});
    set_array("dl.rgboff", OM_TYPE_FLOAT, std::vector<float>{0, 1, 0});
    // Outside edit mode only the selection counts: rgb for the selected case, rgboff for the
    // other. In edit mode those two are ignored: an accepted case is red or, unselected, {1, 0.5,
    // 0.5}, and one with accept 0 is yellow or, unselected, white.
    for (const Row& r : {Row{0, 0, {0, 0, 1}, {0, 1, 0}}, Row{0, 1, {0, 1, 0}, {0, 0, 1}},
                         Row{1, 0, {1, 0, 0}, {1, 1, 1}}, Row{1, 1, {1, 0.5f, 0.5f}, {1, 1, 0}}}) {
        set("dl.edit_mode", r.edit);
        set("dl.grp_no", r.grp_no);
        ASSERT_EQ(go(), 1) << messages();
        const Mesh m = mesh("dl.out");
        ASSERT_EQ(m.nodes(), 2u);
        EXPECT_EQ(m.cells("Point").size(), 2u);
        EXPECT_EQ(colour(0), r.first) << r.edit << r.grp_no;
        EXPECT_EQ(colour(1), r.second) << r.edit << r.grp_no;
    }
}

TEST_F(DrawLimit, SelectedCaseInformation) {
    put(0, {0, 1, 99, -2}, 1, {1, 0, 1, 0, 1, 0});
    put(3, {});
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(mesh("dl.out").nodes(), 2u);  // the two indexes outside the mesh are skipped
    // Both counts come from the length of the list, so they include 99 and -2, which are not
    // drawn.
    EXPECT_EQ(geti("dl.out_info.max_nd"), 4);
    EXPECT_EQ(geti("dl.out_info.sel_nd"), 4);
    const std::vector<int> flags = {geti("dl.out_info.x_val"), geti("dl.out_info.y_val"), geti("dl.out_info.z_val"),
                                    geti("dl.out_info.rx_val"), geti("dl.out_info.ry_val"), geti("dl.out_info.rz_val")};
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(geti("dl.out_info.inf_id"), 10);
    // a case without nodes still gives its flags
    set("dl.grp_no", 3);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(geti("dl.out_info.sel_nd"), 0);
    EXPECT_EQ(geti("dl.out_info.x_val"), 1);
    EXPECT_EQ(geti("dl.out_info.inf_id"), 13);
    // a grp_no outside the 20 cases: all drawn, nothing selected; alone it fails
    set("dl.grp_no", 20);
    // The cases run from 0 to 19, so 20 is the first number past the end.
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(geti("dl.out_info.sel_nd"), 0);
    EXPECT_EQ(geti("dl.out_info.inf_id"), 0);
    set("dl.all", 0);
    // The records of the earlier runs are dropped, so reports() holds just the messages of the
    // failing run.
    clear_records();
    // With all = 0 only the selected case could be drawn, and there is none.
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), chain("draw_limit", {"KZvacs_get_limit_value", "KZfunc_draw_limit"}));
    EXPECT_EQ(mesh("dl.out").nodes(), 0u);
}

TEST_F(DrawLimit, HighlightedTrianglesAndArea) {
    struct Row {
        std::vector<int> nodes;
        int accept;
        size_t tris;
        double area;
    };
    const double face = std::sqrt(3.0) / 2;
    // Two nodes never fill a triangle, so the last row gives no area. The row with accept 0 is
    // yellow, which the green component of 1 shows; red has 0 there.
    for (const Row& r : {Row{{0, 2, 4}, 1, 1, face}, Row{{0, 2, 4, 1}, 0, 2, 2 * face}, Row{{0, 2}, 1, 0, 0}}) {
        put(0, r.nodes, r.accept);
        set("dl.edit_mode", 1);
        ASSERT_EQ(go(), 1) << messages();
        const Mesh m = mesh("dl.out2");
        EXPECT_EQ(m.cells("Tri").size(), r.tris * 3);
        EXPECT_NEAR(getr("dl.out_info.sel_area"), r.area, 1e-6);
        if (r.tris) { EXPECT_EQ(node_values("dl.out2")[1], r.accept ? 0.0f : 1.0f); }
    }
    set("dl.active", 0);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(mesh("dl.out").nodes(), 0u);
    EXPECT_EQ(mesh("dl.out2").nodes(), 0u);
    EXPECT_EQ(getr("dl.out_info.sel_area"), 0.0);
}

TEST_F(DrawLimit, DegenerateTriangleAddsNoArea) {
    load("Field flat;");
    // triangle 0 is a sliver with all three corners on one line; triangle 1 is the unit right triangle
    const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0};
    OMobj_id f = obj("flat");
    FLDset_nnodes(f, 4);
    FLDset_nspace(f, 3);
    // The setter takes a non-const pointer, hence the cast; the copy mode leaves the field with
    // its own data, apart from the local vector.
    FLDset_coord(f, const_cast<float*>(xyz.data()), 12, OM_SET_ARRAY_COPY);
    // The count is set to 0 first, so the set added next has index 0.
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tri");
    OMobj_id cs = cell_set(f, 0);
    FLDset_ncells(cs, 2);
    std::vector<xp_long> conn = {0, 1, 2, 0, 1, 3};
    FLDset_node_connect_w(cs, conn.data(), 6, OM_SET_ARRAY_COPY);
    // The module now reads the flat mesh instead of the octahedron given in SetUp().
    OMset_obj_ref(obj("dl.in"), obj("flat"), 0);
    put(0, {0, 1, 2, 3});
    set("dl.edit_mode", 1);
    ASSERT_EQ(go(), 1) << messages();
    // The sliver is still drawn: two triangles of three corners each.
    EXPECT_EQ(mesh("dl.out2").cells("Tri").size(), 6u);
    // The sliver adds 0 and the right triangle 1 * 1 / 2 = 0.5. A NaN from the sliver would make
    // the sum NaN and fail this check.
    EXPECT_NEAR(getr("dl.out_info.sel_area"), 0.5, 1e-9);
}

}  // namespace
