// The pre-surface editor's moves, turns, scales and offsets of whole surfaces, and its axis and markers.
#include <cmath>

#include "calc/KZcalc_glyph.h"
#include "edit_presurf_fixture.h"

namespace {

class PresurfMoves : public EditPresurf {
protected:
    // Frame, axis and markers set up from slot 0's box as the first triangle does.
    void defaults() {
        float box[6];
        ASSERT_EQ(KZvacs_get_multisurfbase_extents(msurf(), 0, box), 1);
        const float factor = 5;
        ASSERT_EQ(KZvacs_set_surfoff_defaultset(box, &factor, soff()), 1);
    }
    void axis(int on, int num, Floats c) { ASSERT_EQ(KZvacs_set_surfoff_axis(soff(), on, num, c.data()), 1); }
    void centre(Floats base) {
        int nn, nl;
        float pt, b[3];
        ASSERT_EQ(KZvacs_get_surfoff_cent_size(soff(), &nn, &nl, &pt, b), 1);
        ASSERT_EQ(KZvacs_set_surfoff_cent_size(soff(), nn, nl, &pt, base.data()), 1);
    }
    void frame(Floats x, Floats y, Floats z) {
        float bs = 10, ps = 1;
        ASSERT_EQ(KZvacs_set_surfoff_localvec(soff(), &bs, &ps, x.data(), y.data(), z.data()), 1);
    }
    Floats node(int s, int i) {
        auto d = slot(s);
        return Floats(&d.coord[3 * i], &d.coord[3 * i] + 3);
    }
    std::vector<double> vec(const std::string& path) { return values(path); }
    static void near(const std::vector<double>& got, std::vector<double> want, double tol = 1e-4) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
    }
    static std::vector<double> d(const Floats& f) { return std::vector<double>(f.begin(), f.end()); }
};

TEST_F(PresurfMoves, TranslationFollowsTheLocalAxesAndCarriesTheAxisWhenAsked) {
    octahedron(0);
    defaults();  // axis (0, 0, -1)-(0, 0, 1), centre at the origin
    set("ed.object", 1);
    set("ed.dlinks", 1);
    mode(2);
    ASSERT_EQ(fire("xtrans", 5.0), 1) << messages();
    near(d(node(0, 0)), {6, 0, 0});
    near(vec("soff.axis_coord"), {5, 0, -1, 5, 0, 1});
    near(vec("soff.cent_base"), {5, 0, 0});
    near(vec("msurf.all_extents"), {4, -1, -1, 6, 1, 1});
    clear_records();
    // without the carry the axis stays
    set("ed.dlinks", 0);
    ASSERT_EQ(fire("ytrans", 2.0), 1);
    near(d(node(0, 0)), {6, 2, 0});
    near(vec("soff.axis_coord"), {5, 0, -1, 5, 0, 1});
    // the local x axis along world y: an x step moves along y
    frame({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    ASSERT_EQ(fire("xtrans", 3.0), 1);
    near(d(node(0, 0)), {6, 5, 0});
    // x and y changed in one update: the x step only
    set("ed.xtrans", 1.0);
    set("ed.ytrans", 7.0);
    ASSERT_EQ(result(), 1);
    near(d(node(0, 0)), {6, 6, 0});
}

TEST_F(PresurfMoves, MoveToTheCentreGoesOneCoordinateAtATime) {
    octahedron(0);
    defaults();
    centre({3, 4, 0});
    mode(1);
    for (auto want : {Floats{-2, 0, 0}, Floats{-2, -4, 0}, Floats{-2, -4, 0}}) {
        ASSERT_EQ(fire("cent_zero"), 1) << messages();
        near(d(node(0, 0)), d(want));
        set("ed.cent_zero", 0);
    }
    near(vec("soff.cent_base"), {0, 0, 0});
}

TEST_F(PresurfMoves, TurnsAboutTheCentreMarkerAndTheLocalAxes) {
    octahedron(0);
    defaults();
    set("ed.dlinks", 1);
    const auto arrows = vec("soff.disp_coord");
    mode(3);
    ASSERT_EQ(fire("yrot", 90.0), 1) << messages();
    near(d(node(0, 0)), {0, 0, -1});  // k + (1, 0, 0) -> k + (0, 0, -1)
    near(vec("soff.local_xvec"), {0, 0, -1});
    near(vec("soff.axis_coord"), {-1, 0, 0, 1, 0, 0});
    // the direction marker turns with the frame: (x, y, z) -> (z, y, -x)
    const auto turned = vec("soff.disp_coord");
    ASSERT_EQ(turned.size(), arrows.size());
    for (size_t i = 0; i < arrows.size(); i += 3) {
        EXPECT_NEAR(turned[i], arrows[i + 2], 1e-3);
        EXPECT_NEAR(turned[i + 2], -arrows[i], 1e-3);
    }
    // a z turn goes the other way round: k + (1, 0, 0) -> k + (0, -1, 0)
    octahedron(0);
    defaults();
    ASSERT_EQ(fire("zrot", 90.0), 1);
    near(d(node(0, 0)), {0, -1, 0});
    // a reset group has no direction marker: the carried turn leaves it empty
    ASSERT_EQ(KZvacs_set_surfoff_init(soff()), 1);
    axis(1, 0, {0, 0, -1, 0, 0, 1});
    ASSERT_EQ(fire("xrot", 45.0), 1) << messages();
    EXPECT_EQ(geti("soff.disp_nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PresurfMoves, ScaleAboutTheBoxCentreCarriesByTheSizeRatio) {
    put_slot(0, {0, 0, 0, 10, 0, 0, 0, 4, 0, 10, 4, 2}, {0, 1, 2, 1, 3, 2});
    defaults();  // axis (5, 2, 0)-(5, 2, 2), markers at (5, 2, 1) and (5, 2, 2.2)
    set("ed.dlinks", 1);
    mode(4);
    set("ed.allscale", 2.0);
    ASSERT_EQ(fire("scale_go"), 1) << messages();
    near(d(node(0, 1)), {15, -2, -1});
    near(vec("soff.axis_coord"), {5, 2, -1, 5, 2, 3});
    near(vec("soff.disp_base"), {5, 2, 3.4});
    for (const char* p : {"ed.allscale", "ed.xscale", "ed.yscale", "ed.zscale"}) EXPECT_EQ(getr(p), 1) << p;
    // y only: the largest side stays 20, the ratio 1 and the axis where it was
    set("ed.scmode", 2);
    set("ed.yscale", 2.0);
    ASSERT_EQ(fire("scale_go", 2), 1);
    near(d(node(0, 1)), {15, -6, -1});
    near(vec("soff.axis_coord"), {5, 2, -1, 5, 2, 3});
    // a scale mode outside 0-3 scales by 1
    set("ed.scmode", 7);
    set("ed.xscale", 3.0);
    ASSERT_EQ(fire("scale_go", 3), 1);
    near(d(node(0, 1)), {15, -6, -1});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PresurfMoves, OffsetMovesEveryCornerOfACubeOutwardByTheDistance) {
    const Floats cube = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1};
    put_slot(0, cube, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                       2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
    mode(5);
    ASSERT_EQ(fire("offs_go"), 1);  // "offsval" 0: nothing
    EXPECT_EQ(slot(0).coord, cube);
    set("ed.offsval", 1.0);
    ASSERT_EQ(fire("offs_go", 2), 1) << messages();
    const auto moved = slot(0).coord;
    for (int i = 0; i < 8; ++i) {
        double dist = 0, out = 0;
        for (int k = 0; k < 3; ++k) {
            const double e = moved[3 * i + k] - cube[3 * i + k];
            dist += e * e;
            out += e * cube[3 * i + k];
        }
        EXPECT_NEAR(std::sqrt(dist), 1, 1e-5) << "node " << i;
        EXPECT_GT(out, 0) << "node " << i;
    }
    EXPECT_EQ(getr("ed.offsval"), 0);
}

TEST_F(PresurfMoves, AlignmentTurnsTheAxisOntoAWorldAxis) {
    octahedron(0);
    defaults();
    axis(1, 0, {0, 0, 10, 0, 0, 0});  // already along z, pointing down: taken upward
    mode(0);
    ASSERT_EQ(fire("axis_z"), 1) << messages();
    near(d(node(0, 0)), {1, 0, 0});
    axis(1, 0, {0, 0, 0, 10, 0, 0});
    ASSERT_EQ(fire("axis_z", 2), 1);
    const auto a = vec("soff.axis_coord");
    EXPECT_NEAR(a[0], a[3], 1e-4);
    EXPECT_NEAR(a[1], a[4], 1e-4);
    EXPECT_NEAR(a[2] - a[5], 10, 1e-4);  // with equal z, point 1 - point 2 is the direction turned up
    near(d(node(0, 0)), {0, 0, -1});      // the surface turned with it about the box centre
}

TEST_F(PresurfMoves, AxisByPicksAndTypedPoints) {
    octahedron(0);
    defaults();
    mode(0);
    ASSERT_EQ(pick("pick_point", {0, 0, 0}), 1) << messages();
    EXPECT_EQ(geti("soff.axis_num"), 1);
    EXPECT_EQ(geti("ed.stock.point2_accept"), 0);
    ASSERT_EQ(pick("pick_point", {0, 0, 100}), 1);
    EXPECT_EQ(geti("soff.axis_on") * 10 + geti("soff.axis_num"), 10);
    near(vec("soff.cent_base"), {0, 0, 50});
    near(vec("soff.disp_base"), {0, 0, 110});
    EXPECT_EQ(geti("ed.stock.point1_accept") + geti("ed.stock.point2_accept"), 2);
    // a typed point 2 re-places the markers
    set_array("ed.stock.point2", OM_TYPE_FLOAT, Floats{0, 0, 200});
    ASSERT_EQ(fire("chg_pnt2"), 1);
    near(vec("soff.axis_coord"), {0, 0, 0, 0, 0, 200});
    near(vec("soff.cent_base"), {0, 0, 100});
    // a third pick starts a new axis; the markers stay
    ASSERT_EQ(pick("pick_point", {1, 1, 1}), 1);
    EXPECT_EQ(geti("soff.axis_on") * 10 + geti("soff.axis_num"), 1);
    near(vec("soff.cent_base"), {0, 0, 100});
    // the same point again: no axis, and the update fails
    EXPECT_EQ(pick("pick_point", {1, 1, 1}), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_presurf : Error!! Points is same coordinates !!",
                                                   " edit_presurf : Error!! KZfunc_edit_presurf_axispick"}));
    EXPECT_EQ(geti("soff.axis_on") + geti("soff.axis_num"), 0);
    clear_records();
    // a mode change drops a half axis
    ASSERT_EQ(pick("pick_point", {2, 2, 2}), 1);
    mode(1);
    EXPECT_EQ(geti("soff.axis_num"), 0);
    // init with a half axis shows point 1, but typing it then does nothing
    mode(0);
    ASSERT_EQ(pick("pick_point", {3, 3, 3}), 1);
    ASSERT_EQ(fire("sync_in"), 1);
    EXPECT_EQ(geti("ed.stock.point1_accept"), 1);
    EXPECT_EQ(geti("soff.axis_num"), 0);
    set_array("ed.stock.point1", OM_TYPE_FLOAT, Floats{9, 9, 9});
    ASSERT_EQ(fire("chg_pnt1"), 1);
    near(vec("soff.axis_coord"), {3, 3, 3, 1, 1, 1});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PresurfMoves, LocalFrameOntoTheAxisAndBackToTheWorld) {
    octahedron(0);
    defaults();
    set("ed.sphere", 0.5);
    axis(1, 0, {0, 0, 0, 0, 10, 0});
    mode(1);
    ASSERT_EQ(fire("disp_dir_z"), 1) << messages();
    near(vec("soff.local_zvec"), {0, -1, 0});  // with equal z the direction is point 1 - point 2
    EXPECT_EQ(getr("soff.pointsize"), 0.5);
    ASSERT_EQ(fire("disp_dir_w"), 1);
    near(vec("soff.local_zvec"), {0, 0, 1});
    axis(1, 0, {0, 0, 0, 1, 0, -1});
    ASSERT_EQ(fire("disp_dir_z", 2), 1);
    near(vec("soff.local_zvec"), {-std::sqrt(0.5), 0, std::sqrt(0.5)});

    // the arrows rebuilt at basesize × size
    float bs = 40, ps = 0.5f;
    const Floats x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    ASSERT_EQ(KZvacs_set_surfoff_localvec(soff(), &bs, &ps, x.data(), y.data(), z.data()), 1);
    set("ed.size", 5.0);
    ASSERT_EQ(fire("disp_dir_w", 2), 1);
    Floats pts(78 * 3), colors(78 * 3);
    std::vector<int32_t> lines(72 * 2);
    const float size = 200;
    KZcalc_geocrt_rgbarrows_line(&size, pts.data(), colors.data(), lines.data());
    near(vec("soff.disp_coord"), d(pts));
    near(vec("soff.disp_color"), d(colors));
    // a reset group has no arrows to rebuild: left empty
    ASSERT_EQ(KZvacs_set_surfoff_init(soff()), 1);
    ASSERT_EQ(fire("disp_dir_w", 3), 1);
    EXPECT_EQ(geti("soff.disp_nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
