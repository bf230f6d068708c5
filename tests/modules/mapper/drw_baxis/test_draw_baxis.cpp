// draw_baxis: rods and diamonds of the bone-axis parts, their colours, and what is told of the selected part.
#include <algorithm>

#include "../mapper_fixture.h"

namespace {

// Drives the bone-axis drawing with made-up parts and checks the mesh, colours and out_info it
// gives. part() writes one part into the form, go() runs the network and hands back the module's
// result, and the tests then read db.out. Parts have to be written before go(). The form and the
// db settings last through a test, so later steps build on what earlier ones set.
class DrawBaxis : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("KbaxisForm bx;");
        add("draw_baxis", "db", "in => <-.bx;");
        set("db.scale", 0.5);
        set("db.scale2", 2.0);
    }
    // Part k of the given type: segment s from (s, 0, 0) to (s, 0, 10), the direction (0, k, 1).
    void part(int k, int axistype) {
        // The flags set so far are read back and rewritten with one more, so part(0, ...) followed
        // by part(1, ...) leaves both parts defined.
        std::vector<int> calc = {geti("bx.axis_calc[0]"), geti("bx.axis_calc[1]"), geti("bx.axis_calc[2]"),
                                 geti("bx.axis_calc[3]"), geti("bx.axis_calc[4]")};
        calc[k] = 1;
        set_array("bx.axis_calc", OM_TYPE_INT, calc);
        const std::string p = "bx.parts[" + std::to_string(k) + "].";
        set(p + "axistype", axistype);
        std::vector<double> pts;
        for (int s = 0; s < 5; ++s) pts.insert(pts.end(), {double(s), 0, 0, double(s), 0, 10});
        set_array(p + "point", OM_TYPE_DOUBLE, pts);
        std::vector<double> vec(15, 0);
        // Only the first of the five directions is filled; k = 2 gives (0, 2, 1), which comes back
        // as vy_val 2.0.
        vec[1] = k;
        vec[2] = 1;
        set_array(p + "vector", OM_TYPE_DOUBLE, vec);
    }
    int go() {
        // -99 stays if no module named db ran, so the check for 1 fails then too.
        int r = -99;
        for (auto& m : run())
            if (m.name == "db") r = m.result;
        return r;
    }
};

TEST_F(DrawBaxis, PartsByKind) {
    struct Row {
        int axistype;
        size_t points, tris;
        int accept;
    };
    // Kind 3 is three rods and a diamond: 3 * 18 + 6 = 60 points and 3 * 32 + 8 = 104 triangles.
    // Kinds 4 and -2 draw nothing, yet the run still returns 1.
    for (const Row& r : {Row{0, 18, 32, 1}, Row{-1, 18, 32, 1}, Row{2, 18, 32, 1}, Row{3, 60, 104, 1},
                         Row{4, 0, 0, 0}, Row{-2, 0, 0, 0}}) {
        part(2, r.axistype);
        set("db.all", 0);
        set("db.grp_no", 2);
        ASSERT_EQ(go(), 1) << messages();
        const Mesh m = mesh("db.out");
        EXPECT_EQ(m.nodes(), r.points) << r.axistype;
        EXPECT_EQ(m.cells("Tri").size(), r.tris * 3) << r.axistype;
        EXPECT_EQ(geti("db.out_info.accept"), r.accept);
        EXPECT_EQ(geti("db.out_info.axistype"), r.accept ? r.axistype : 0);
        EXPECT_EQ(getr("db.out_info.vy_val"), r.accept ? 2.0 : 0.0);
        if (r.points) { EXPECT_EQ(node_values("db.out")[1], 0.0f); }  // red
    }
    // the diamond of the three-segment kind sits on the start of segment 3 with corners scale2 away
    part(2, 3);
    ASSERT_EQ(go(), 1) << messages();
    const Mesh m = mesh("db.out");
    float lo = 1e9f, hi = -1e9f;
    // The rods take points 0 to 53, the diamond 54 to 59. Segment 3 starts at x = 3, so the
    // corners reach 3 - 2 = 1 and 3 + 2 = 5.
    for (size_t k = 54; k < 60; ++k) lo = std::min(lo, m.xyz[k * 3]), hi = std::max(hi, m.xyz[k * 3]);
    EXPECT_NEAR(lo, 1, 1e-5);
    EXPECT_NEAR(hi, 5, 1e-5);
}

TEST_F(DrawBaxis, AllPartsAndSelection) {
    part(0, 0);
    part(1, 1);
    set("db.grp_no", 1);
    ASSERT_EQ(go(), 1) << messages();
    const std::vector<float> rgb = node_values("db.out");
    ASSERT_EQ(rgb.size(), 36u * 3);
    EXPECT_EQ((std::vector<float>(rgb.begin(), rgb.begin() + 3)), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ((std::vector<float>(rgb.begin() + 18 * 3, rgb.begin() + 18 * 3 + 3)), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(geti("db.out_info.all_setting"), 2);
    EXPECT_EQ(geti("db.out_info.accept"), 1);
    // an undefined selected part: nothing of its own, accept 0
    set("db.grp_no", 3);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(mesh("db.out").nodes(), 36u);
    EXPECT_EQ(geti("db.out_info.accept"), 0);
    // inactive or grp_no 5: nothing drawn, out_info kept
    set("db.grp_no", 1);
    // This run puts accept back to 1 after the undefined part gave 0; the loop can then tell a
    // kept out_info from a cleared one.
    ASSERT_EQ(go(), 1) << messages();
    for (const char* s : {"db.grp_no", "db.active"}) {
        set(s, std::string(s) == "db.grp_no" ? 5 : 0);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(mesh("db.out").nodes(), 0u) << s;
        EXPECT_EQ(geti("db.out_info.accept"), 1) << s;
    }
}

}  // namespace
