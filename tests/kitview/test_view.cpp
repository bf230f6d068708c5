// The viewer: known scenes in known views drawn into pictures, the 2-D calls painted where they were put, the
// view transform turned by the mouse, clicks picked, and studio's snapshot option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <vtkLookupTable.h>

#include "modules/manipul/graph_check.h"
#include "module_fixture.h"
#include "studio.h"
#include "view.h"
#include "view_front.h"
#include "view_scene.h"
#include "view_window.h"

namespace {

// Qt's offscreen platform for the pictures' text and the view windows.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

private:
    int argc_ = 1;
    char name_[16] = "test_kitview";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct Rgb {
    int r, g, b;
};

Rgb at(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

::testing::AssertionResult near(const QImage& img, int x, int y, Rgb want, int tol = 4) {
    const Rgb got = at(img, x, y);
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", "
                                         << got.b << "), expected (" << want.r << ", " << want.g << ", " << want.b
                                         << ")";
}

// Pixels that differ from the background.
int area(const QImage& img, Rgb bg) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Rgb p = at(img, x, y);
            n += std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 12;
        }
    return n;
}

class View : public ModuleTest {
protected:
    // A field of one cell set from node coordinates (three per node) and connectivity.
    OMobj_id cells(const std::string& name, const std::vector<float>& xyz, const char* type,
                   const std::vector<xp_long>& conn, int per_cell) {
        load("Field " + name + ";");
        OMobj_id f = obj(name);
        std::vector<float> c = xyz;
        std::vector<xp_long> k = conn;
        EXPECT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xyz.size() / 3)), 1);
        EXPECT_EQ(FLDset_nspace(f, 3), 1);
        EXPECT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        EXPECT_EQ(FLDset_ncell_sets(f, 0), 1);
        EXPECT_EQ(FLDadd_cell_set(f, type), 1);
        OMobj_id cs;
        EXPECT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        EXPECT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size()) / per_cell), 1);
        EXPECT_EQ(FLDset_node_connect_w(cs, k.data(), static_cast<xp_long>(k.size()), OM_SET_ARRAY_COPY), 1);
        return f;
    }
    // The unit cube [0, 1]^3 as one hexahedron.
    void unit_cube(const std::string& name) {
        cells(name, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, "Hex",
              {0, 1, 2, 3, 4, 5, 6, 7}, 8);
    }
    // The triangle (0,0,0) red, (1,0,0) green, (0,1,0) blue: node colours (data id 667).
    void rgb_triangle(const std::string& name) {
        OMobj_id f = cells(name, {0, 0, 0, 1, 0, 0, 0, 1, 0}, "Tri", {0, 1, 2}, 3);
        std::vector<float> rgb = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        EXPECT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        EXPECT_EQ(FLDset_node_data_comp(f, 0, 3, "colour", ""), 1);
        EXPECT_EQ(FLDset_node_data_id(f, 0, FLD_ID_RGB), 1);
        EXPECT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(rgb.data()), DTYPE_FLOAT, 9, OM_SET_ARRAY_COPY), 1);
    }
    QImage picture(const std::string& view) {
        std::string error;
        QImage img = kz::view::render(obj(view), &error);
        EXPECT_FALSE(img.isNull()) << error;
        return img;
    }
    // The rows of the first text of a kind (as "number", "tick") in the view's picture at w x h; 0 when it has none.
    int text_rows(const std::string& view, const char* kind, int w, int h) {
        set(view + ".width", w);
        set(view + ".height", h);
        run();
        std::vector<kz::view::Placed> placed;
        std::string error;
        EXPECT_FALSE(kz::view::render(obj(view), &error, &placed).isNull()) << error;
        for (const kz::view::Placed& p : placed)
            if (p.kind == kind) return p.h;
        return 0;
    }
    // The pixel (x right, y down) where the view shows the world point p, by its transform and its picture's frame.
    QPointF pixel(const std::string& view, double px, double py, double pz) {
        kz::view::Xform x;
        EXPECT_EQ(kz::view::read_xform(obj(view), x), 1);
        kz::view::Scene scene;
        kz::view::build_scene(obj(view), x, scene);
        const kz::view::Frame f = kz::view::frame_of(scene, geti(view + ".width"), geti(view + ".height"));
        const double p[3] = {px, py, pz};
        double v[3];
        kz::view::to_view(x, p, v);
        return {f.cx + v[0] * f.ppu, f.cy - v[1] * f.ppu};
    }
};

TEST_F(View, AnEmptyViewIsItsBackground) {
    load("View v { width = 64; height = 48; back_col = {0.2, 0.4, 0.6}; };");
    run();
    const QImage img = picture("v");
    ASSERT_EQ(img.size(), QSize(64, 48));
    EXPECT_EQ(area(img, {51, 102, 153}), 0);
    EXPECT_TRUE(near(img, 0, 0, {51, 102, 153}, 1));
    EXPECT_TRUE(near(img, 63, 47, {51, 102, 153}, 1));
    kz::view::Xform x;
    ASSERT_EQ(kz::view::read_xform(obj("v"), x), 1);
    EXPECT_EQ(x.set, 0) << "nothing to fit: the transform stays unset";
}

TEST_F(View, AUnitCubeOfOneColourFillsTheFittedWindow) {
    unit_cube("cube");
    load("View v { width = 200; height = 200; View_Field c { in => <-.<-.cube; color = {1, 0, 0}; }; };");
    run();
    const QImage img = picture("v");
    // fitted: the cube's face spans 0.9 of the window's half height on each side of the centre: 180 x 180 pixels
    EXPECT_NEAR(area(img, {0, 0, 0}), 180 * 180, 180 * 4);
    EXPECT_TRUE(near(img, 100, 100, {255, 0, 0}));
    EXPECT_TRUE(near(img, 15, 15, {255, 0, 0}));
    EXPECT_TRUE(near(img, 185, 185, {255, 0, 0}));
    EXPECT_TRUE(near(img, 5, 5, {0, 0, 0}, 0));
    EXPECT_TRUE(near(img, 195, 100, {0, 0, 0}, 0));
    kz::view::Xform x;
    ASSERT_EQ(kz::view::read_xform(obj("v"), x), 1);
    EXPECT_EQ(x.set, 1);
    EXPECT_FLOAT_EQ(x.mat[0], 1.8f);
    EXPECT_FLOAT_EQ(x.center[2], 0.5f);

    // hidden, the view is its background again
    set("v.c.visible", 0);
    EXPECT_EQ(area(picture("v"), {0, 0, 0}), 0);
}

TEST_F(View, ATriangleShowsItsNodeColours) {
    rgb_triangle("tri");
    load("View v { width = 200; height = 200; View_Field t { in => <-.<-.tri; }; };");
    run();
    const QImage img = picture("v");
    // corners at pixels (10, 190) red, (190, 190) green, (10, 10) blue; half of 180 x 180 covered
    EXPECT_NEAR(area(img, {0, 0, 0}), 180 * 180 / 2, 400);
    EXPECT_TRUE(near(img, 12, 187, {255, 0, 0}, 16));
    EXPECT_TRUE(near(img, 186, 188, {0, 255, 0}, 16));
    EXPECT_TRUE(near(img, 12, 14, {0, 0, 255}, 16));
    EXPECT_TRUE(near(img, 100, 188, {128, 128, 0}, 16));  // halfway between red and green
    EXPECT_TRUE(near(img, 180, 20, {0, 0, 0}, 0));
}

TEST_F(View, AMouseDragTurnsThePictureAsTheTransformSays) {
    rgb_triangle("tri");
    load("View v { width = 200; height = 200; View_Field t { in => <-.<-.tri; }; };");
    run();
    picture("v");  // fits
    // 360 pixels to the right: half a turn about the view's vertical axis, the red and green corners change sides
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Rotate, 20, 100, 380, 100), 1);
    kz::view::Xform x;
    ASSERT_EQ(kz::view::read_xform(obj("v"), x), 1);
    EXPECT_NEAR(x.mat[0], -1.8f, 1e-4);
    EXPECT_NEAR(x.mat[5], 1.8f, 1e-4);
    EXPECT_NEAR(x.mat[10], -1.8f, 1e-4);
    QImage img = picture("v");
    EXPECT_TRUE(near(img, 187, 187, {255, 0, 0}, 16));
    EXPECT_TRUE(near(img, 13, 188, {0, 255, 0}, 16));
    EXPECT_TRUE(near(img, 187, 14, {0, 0, 255}, 16));
    EXPECT_TRUE(near(img, 20, 20, {0, 0, 0}, 0));

    // a quarter turn down about the horizontal axis: the flat triangle is seen edge on
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Rotate, 100, 0, 100, 180), 1);
    EXPECT_LT(area(picture("v"), {0, 0, 0}), 3 * 200);

    // back, then a pan of 20 pixels to the left and 10 up moves every corner with the mouse
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Rotate, 100, 180, 100, 0), 1);
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Rotate, 380, 100, 20, 100), 1);
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Pan, 100, 100, 80, 90), 1);
    img = picture("v");
    EXPECT_TRUE(near(img, 100 - 20, 188 - 10, {128, 128, 0}, 16));
    EXPECT_TRUE(near(img, 186 - 20, 188 - 10, {0, 255, 0}, 16));
    EXPECT_TRUE(near(img, 52 - 20, 54 - 10, {3, 59, 193}, 16)) << "blue 0.756, green 0.233, red 0.011";

    // a zoom drag up by 70 pixels: twice the size about the view's centre point of the scene
    ASSERT_EQ(kz::view::read_xform(obj("v"), x), 1);
    const float before = x.mat[0];
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Zoom, 0, 100, 0, 30), 1);
    ASSERT_EQ(kz::view::read_xform(obj("v"), x), 1);
    EXPECT_NEAR(x.mat[0] / before, std::pow(1.01, 70), 1e-3);
}

// The mouse of a view's window, as Qt hands it over.
void mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

TEST_F(View, TheWindowTurnsTheViewByADragAndPicksByAClick) {
    rgb_triangle("tri");
    load("View v { width = 200; height = 200; View_Field t { in => <-.<-.tri; }; };");
    run();
    kz::view::ViewWindow w(obj("v"));
    w.show();
    w.refresh();
    ASSERT_EQ(w.size(), QSize(200, 200));
    // a drag to the right with the left button held: half a turn, the picture mirrored
    mouse(w, QEvent::MouseButtonPress, {20, 100}, Qt::LeftButton, Qt::LeftButton);
    for (int x = 60; x <= 380; x += 40) mouse(w, QEvent::MouseMove, {x, 100}, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, {380, 100}, Qt::LeftButton, Qt::NoButton);
    kz::view::Xform x;
    ASSERT_EQ(kz::view::read_xform(obj("v"), x), 1);
    EXPECT_NEAR(x.mat[0], -1.8f, 1e-3);
    EXPECT_NEAR(x.mat[10], -1.8f, 1e-3);
    const QImage img = w.grab().toImage();
    EXPECT_TRUE(near(img, 187, 187, {255, 0, 0}, 16));
    EXPECT_TRUE(near(img, 13, 188, {0, 255, 0}, 16));
    EXPECT_EQ(geti("v.pick.count"), 0) << "a drag picks nothing";

    // a click without a drag on the triangle: its point (the red corner, now at the lower right)
    mouse(w, QEvent::MouseButtonPress, {180, 180}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, {180, 180}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(geti("v.pick.count"), 1);
    EXPECT_EQ(geti("v.pick.hit"), 1);
    const std::vector<double> p = values("v.pick.point");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[0], 10.0 / 180, 0.02);
    EXPECT_NEAR(p[1], 10.0 / 180, 0.02);

    // the window made larger: the view with it
    w.resize(300, 240);
    QCoreApplication::processEvents();
    EXPECT_EQ(geti("v.width"), 300);
    EXPECT_EQ(geti("v.height"), 240);
}

TEST_F(View, AClickPicksThePointOfTheFieldUnderIt) {
    unit_cube("cube");
    load("View v { width = 200; height = 200; View_Field c { in => <-.<-.cube; }; };");
    run();
    picture("v");
    EXPECT_EQ(kz::view::pick(obj("v"), 100, 100), 1);
    const std::vector<double> p = values("v.pick.point");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[0], 0.5, 0.02);
    EXPECT_NEAR(p[1], 0.5, 0.02);
    EXPECT_NEAR(p[2], 1.0, 0.02) << "the front face";
    EXPECT_EQ(geti("v.pick.hit"), 1);
    EXPECT_EQ(geti("v.pick.count"), 1);
    // near the top left corner of the face: x small, y large (pixel rows run down)
    EXPECT_EQ(kz::view::pick(obj("v"), 20, 20), 1);
    EXPECT_NEAR(values("v.pick.point")[0], 10.0 / 180, 0.02);
    EXPECT_NEAR(values("v.pick.point")[1], 1 - 10.0 / 180, 0.02);
    EXPECT_EQ(kz::view::pick(obj("v"), 3, 3), 0);
    EXPECT_EQ(geti("v.pick.hit"), 0);
    EXPECT_EQ(geti("v.pick.count"), 3);
    EXPECT_EQ(geti("v.pick.x"), 3);
}

TEST_F(View, ACtSliceInGreyWithTheRoiGroupsOverIt) {
    // 4 x 4 x 3 CT values rising along x in the middle plane; ROI group 1 (bit 0) on its two left columns
    std::vector<short> ct(48, 0);
    std::vector<unsigned char> roi(48, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            ct[16 + y * 4 + x] = static_cast<short>(x * 100);
            if (x < 2) roi[16 + y * 4 + x] = 1;
        }
    ct_volume("ct", 4, 4, 3, ct);
    roi_volume("roi", 4, 4, 3, roi);
    load("View v { width = 100; height = 100;\n"
         "  View_Field c { in => <-.<-.ct; colormap = 1; range_set = 1; min = 0; max = 300; };\n"
         "  View_Field r { in => <-.<-.roi; colormap = 2; opacity = 0.5; };\n"
         "};");
    run();
    QImage img = picture("v");
    // the plane's nodes x = 3, 0 and 2 on its first row (at the top, clear of the orientation marker)
    const QPoint r3 = pixel("v", 2.9, 0.2, 1).toPoint(), r0 = pixel("v", 0.1, 0.2, 1).toPoint(),
                 r2 = pixel("v", 2, 0.2, 1).toPoint();
    const Rgb right = at(img, r3.x(), r3.y()), left = at(img, r0.x(), r0.y());
    EXPECT_GT(right.r, 230);
    EXPECT_EQ(right.r, right.g) << "grey";
    EXPECT_EQ(right.g, right.b) << "grey";
    EXPECT_GT(left.r, left.g + 60) << "the ROI group's red half over the dark CT";
    const Rgb third = at(img, r2.x(), r2.y());  // CT 200, no ROI
    EXPECT_NEAR(third.r, 170, 8);
    EXPECT_EQ(third.r, third.b);

    // without the overlay the left columns are the CT's dark grey
    set("v.r.visible", 0);
    img = picture("v");
    EXPECT_EQ(at(img, r0.x(), r0.y()).r, at(img, r0.x(), r0.y()).g);
    EXPECT_LT(at(img, r0.x(), r0.y()).r, 20);
}

// A picture of meshes shows which way is which (the world's axes as the view turns them, x red, y green, z blue, in
// the lower left corner); a plane of a volume is named by its axis, its number and its position instead.
TEST_F(View, MeshesCarryAnOrientationMarkerAndAVolumesPlaneItsPlace) {
    unit_cube("cube");
    std::vector<short> ct(48, 100);
    ct_volume("ct", 4, 4, 3, ct);
    load("View v { width = 300; height = 300; View_Field c { in => <-.<-.cube; color = {0.5, 0.5, 0.5}; }; };\n"
         "View s { width = 300; height = 300; View_Field c { in => <-.<-.ct; colormap = 1; }; };");
    run();
    // pixels of one axis's colour in the lower left quarter: (x, y) sums, for the direction from the corner
    auto axis = [](const QImage& img, const Rgb& c, double* mx = nullptr, double* my = nullptr) {
        int n = 0;
        double sx = 0, sy = 0;
        for (int y = 150; y < 300; ++y)
            for (int x = 0; x < 150; ++x) {
                const Rgb p = at(img, x, y);
                if (std::abs(p.r - c.r) < 30 && std::abs(p.g - c.g) < 30 && std::abs(p.b - c.b) < 30) {
                    ++n;
                    sx += x;
                    sy += y;
                }
            }
        if (mx && n) *mx = sx / n;
        if (my && n) *my = sy / n;
        return n;
    };
    const Rgb red = {230, 40, 40}, green = {40, 190, 40};
    // seen along z: x to the right, y up
    double rx = 0, ry = 0, gx = 0, gy = 0;
    QImage img = picture("v");
    ASSERT_GT(axis(img, red, &rx, &ry), 8);
    ASSERT_GT(axis(img, green, &gx, &gy), 8);
    EXPECT_GT(rx, gx + 5) << "x points right";
    EXPECT_LT(gy, ry - 5) << "y points up";
    // turned a quarter about z (x up, y to the left), the marker turns with it
    kz::view::Xform x;
    ASSERT_EQ(kz::view::read_xform(obj("v"), x), 1);
    const float turned[16] = {0, 1.8f, 0, 0, -1.8f, 0, 0, 0, 0, 0, 1.8f, 0, 0, 0, 0, 1};
    std::copy(turned, turned + 16, x.mat);
    ASSERT_EQ(kz::view::write_xform(obj("v"), x), 1);
    img = picture("v");
    ASSERT_GT(axis(img, red, &rx, &ry), 8);
    ASSERT_GT(axis(img, green, &gx, &gy), 8);
    EXPECT_LT(ry, gy - 5) << "x points up";
    EXPECT_LT(gx, rx - 5) << "y points left";
    // the view may go without it
    set("v.orientation", 0);
    EXPECT_EQ(axis(picture("v"), red), 0);

    // a volume's plane: the marker shows the plane's two axes (its rows downwards, as a DICOM viewer shows a
    // slice across z), not the one seen end on; its place named
    kz::view::Scene scene;
    kz::view::build_scene(obj("s"), kz::view::Xform{}, scene);
    EXPECT_FALSE(scene.meshes);
    ASSERT_EQ(scene.notes.size(), 1u);
    EXPECT_EQ(scene.notes[0].rfind("Z slice 2 of 3, z = ", 0), 0u) << scene.notes[0];
    EXPECT_EQ(scene.notes[0].substr(scene.notes[0].size() - 3), " mm") << scene.notes[0];  // in the model's unit
    img = picture("s");
    ASSERT_GT(axis(img, red, &rx, &ry), 8);
    ASSERT_GT(axis(img, green, &gx, &gy), 8);
    EXPECT_GT(rx, gx + 5) << "x points right";
    EXPECT_GT(gy, ry + 5) << "y points down";
    EXPECT_EQ(axis(img, {60, 110, 255}), 0) << "z, seen end on, is left out";
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int xx = 0; xx < 150; ++xx) ink += at(img, xx, y).r != at(img, 299, 299).r;
    EXPECT_GT(ink, 30) << "the note in the upper left corner";

    // a caption names what a picture shows, a note a line, before the plane's (empty lines left out)
    set("s.caption", "\nLoad No.01 : 100 (kgf)\n\nStep : 15\nTime : 1.00000 (s)");
    kz::view::Scene captioned;
    kz::view::build_scene(obj("s"), kz::view::Xform{}, captioned);
    ASSERT_EQ(captioned.notes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(captioned.notes.begin(), captioned.notes.begin() + 3),
              (std::vector<std::string>{"Load No.01 : 100 (kgf)", "Step : 15", "Time : 1.00000 (s)"}));
    EXPECT_EQ(captioned.notes[3].rfind("Z slice 2 of 3", 0), 0u) << captioned.notes[3];
}

TEST_F(View, AHistogramOfTheCtStatisticsModuleIsPaintedWhereItsCallsPutIt) {
    load("View view { width = 420; height = 220; };\nKhistForm hist;");
    std::vector<int> x(400), y(400);
    for (int i = 0; i < 400; ++i) {
        x[i] = i;
        y[i] = i < 200 ? i : 400 - i;  // a tent
    }
    set("hist.npnt", 400);
    set_array("hist.xval", OM_TYPE_INT, x);
    set_array("hist.yval", OM_TYPE_INT, y);
    set_array("hist.range", OM_TYPE_INT, std::vector<int>{0, 0, 399, 200});
    set_array("hist.org_range", OM_TYPE_INT, std::vector<int>{0, 399});
    run();
    add("standard_hist", "pick", "in => <-.hist; view_in => <-.view; mode = 1;");
    const std::vector<kz_test::Drawn> drawn = kz_test::drawn(obj("view"));
    ASSERT_FALSE(drawn.empty());
    const QImage img = picture("view");
    int lines = 0;
    for (const kz_test::Drawn& d : drawn) {
        if (d.name != "GD2d_draw_polyline") continue;
        ++lines;
        const Rgb want{static_cast<int>(d.rgb[0] * 255), static_cast<int>(d.rgb[1] * 255),
                       static_cast<int>(d.rgb[2] * 255)};
        // every point of the line lies on a pixel of its colour or of a line drawn after it
        int own = 0, points = static_cast<int>(d.pts.size() / 2);
        for (int i = 0; i < points; ++i) {
            const int px = d.pts[2 * i], py = d.pts[2 * i + 1];
            if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
            own += near(img, px, py, want, 2) ? 1 : 0;
        }
        EXPECT_GE(own, points * 9 / 10) << "a line of " << points << " points";
    }
    EXPECT_GE(lines, 2) << "the curve and the axes";
    // inside the plot above the tent's flank: the background
    EXPECT_TRUE(near(img, 60, 30, {0, 0, 0}, 0));
}

TEST_F(View, TextIsDrawnWhereItsCallPutsIt) {
    load("View v { width = 160; height = 80; };");
    run();
    GDview* view = GDget_local(obj("v"), GDview_init);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->State, nullptr) << "the View's update gave it its window";
    GDview_call_func(view, "view_refresh", 0);
    const float yellow[3] = {1, 1, 0};
    GDstate_set_color(view, yellow);
    GDstate_set_font(view, "Segoe UI");
    const short pos[2] = {40, 50};
    ASSERT_EQ(GD2d_draw_text(view->State, "HHHH", pos), 1);
    const QImage img = picture("v");
    int inside = 0, outside = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            const Rgb p = at(img, x, y);
            if (p.r < 100) continue;
            // the text's top-left corner is at (40, 50): it hangs below y = 50
            if (x >= 40 && x < 100 && y >= 50 && y <= 64)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);

    // a new drawing of the view starts from its refresh: the earlier text is gone
    GDview_call_func(view, "view_refresh", 0);
    EXPECT_EQ(area(picture("v"), {0, 0, 0}), 0);
}

TEST_F(View, TheRangeBarsLabelsStandClearBelowItsBaseLine) {
    load("View view { width = 220; height = 60; };");
    run();
    add("mouse_ui", "m", "view_in => <-.view; graphType = 0; mode0 = 0; title_type = 1; title1 = \"CT\"; "
                         "minval = 0.0; maxval = 100.0; value1 = 25.0;");
    set("m.mouseState", 0);
    set("m.mouseX", 60);
    run();
    const QImage img = picture("view");
    img.save(QString::fromStdString(testing::TempDir() + "range_bar.png"));
    // white pixels: the ticks and the base line at y = 30 and above, the label's below it with a gap between
    int label = 0, touching = 0;
    for (int y = 31; y < 60; ++y)
        for (int x = 12; x < 200; ++x) {
            const Rgb p = at(img, x, y);
            if (p.r < 128 || p.g < 128 || p.b < 128) continue;
            ++label;
            if (y <= 31) ++touching;
        }
    EXPECT_GT(label, 20);
    EXPECT_EQ(touching, 0);
}

// The view transform written by hand: world coordinates times `scale`, the window's y from -1 to 1.
void plain_view(OMobj_id view, float scale) {
    kz::view::Xform x;
    for (int i = 0; i < 3; ++i) x.mat[i * 5] = scale;
    ASSERT_EQ(kz::view::write_xform(view, x), 1);
}

TEST_F(View, CellColoursAreDrawnFlatPerCell) {
    // two squares of [0, 2] x [0, 1]: the left one red, the right one blue, as cell colours (id 667)
    OMobj_id f = cells("sq", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}, "Quad", {0, 1, 2, 3, 1, 4, 5, 2}, 4);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
    std::vector<float> rgb = {1, 0, 0, 0, 0, 1};
    ASSERT_EQ(FLDset_cell_data_ncomp(cs, 1), 1);
    ASSERT_EQ(FLDset_cell_data_comp(cs, 0, 3, "rgb", ""), 1);
    ASSERT_EQ(FLDset_cell_data_id(cs, 0, FLD_ID_RGB), 1);
    ASSERT_EQ(FLDset_cell_data(cs, 0, reinterpret_cast<char*>(rgb.data()), DTYPE_FLOAT, 6, OM_SET_ARRAY_COPY), 1);
    load("View v { width = 200; height = 200; View_Field s { in => <-.<-.sq; color = {1, 1, 1}; }; };");
    run();
    plain_view(obj("v"), 0.5f);  // the square over pixels 100 ... 200 across, 100 ... 50 up
    const QImage img = picture("v");
    EXPECT_TRUE(near(img, 105, 95, {255, 0, 0})) << "the red cell, all of it red";
    EXPECT_TRUE(near(img, 140, 55, {255, 0, 0}));
    EXPECT_TRUE(near(img, 195, 95, {0, 0, 255})) << "the blue cell";
    EXPECT_TRUE(near(img, 160, 97, {0, 0, 255}));
    EXPECT_TRUE(near(img, 95, 95, {0, 0, 0}, 0));
}

TEST_F(View, EveryFieldIsPlacedByItsMatrixAboutItsCentreThenItsTranslation) {
    // the unit cube in red under the field's transform; the view: world x and y times 0.2 (pixel 100 + 20 per unit)
    struct Case {
        const char* what;
        float mat[16];
        float centre[3], xlate[3];
        int inside[2], outside[2];  // pixels
    };
    const Case cases[] = {
        {"moved 3 along x", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}, {3, 0, 0}, {170, 90}, {110, 90}},
        {"turned a quarter about z through (0.5, 0, 0)",
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0.5f, 0, 0}, {0, 0, 0}, {95, 105}, {85, 85}},
        {"turned about (0.5, 0, 0), then moved 2 along y",
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0.5f, 0, 0}, {0, 2, 0}, {95, 65}, {95, 105}},
    };
    unit_cube("cube");
    // the cube's pixels counted alone: without the orientation marker
    load("View v { width = 200; height = 200; orientation = 0; View_Field c { in => <-.<-.cube; color = {1, 0, 0}; }; };");
    run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OMobj_id xf = OMfind_subobj(obj("cube"), OMstr_to_name("xform"), 0);
        ASSERT_EQ(FLDset_xform(obj("cube"), c.mat), 1);
        ASSERT_EQ(OMset_name_array(xf, OMstr_to_name("center"), DTYPE_FLOAT, const_cast<float*>(c.centre), 3,
                                   OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(OMset_name_array(xf, OMstr_to_name("xlate"), DTYPE_FLOAT, const_cast<float*>(c.xlate), 3,
                                   OM_SET_ARRAY_COPY),
                  1);
        plain_view(obj("v"), 0.2f);
        const QImage img = picture("v");
        EXPECT_GT(at(img, c.inside[0], c.inside[1]).r, 40);
        EXPECT_TRUE(near(img, c.outside[0], c.outside[1], {0, 0, 0}, 0));
        EXPECT_NEAR(area(img, {0, 0, 0}), 20 * 20, 60);
    }
}

// A square of node values 0 ... 100 under a colour legend, the data labelled "Equivalent Stress" in "MPa".
class Legend : public View {
protected:
    void SetUp() override {
        View::SetUp();
        OMobj_id f = cells("sq", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "Quad", {0, 1, 2, 3}, 4);
        std::vector<float> v = {0, 100, 100, 0};
        EXPECT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        EXPECT_EQ(FLDset_node_data_comp(f, 0, 1, "Equivalent Stress", "MPa"), 1);
        EXPECT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 4, OM_SET_ARRAY_COPY), 1);
    }
    // Pixels in the columns from x0 on that are dark (the labels' ink on white).
    static int ink(const QImage& img, int x0) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = x0; x < img.width(); ++x) {
                const Rgb p = at(img, x, y);
                n += p.r < 90 && p.g < 90 && p.b < 90;
            }
        return n;
    }
};

TEST_F(Legend, IsTitledWithTheDataLabelAndUnitsUnlessTheViewNamesThem) {
    struct Case {
        const char* units;  // of the data component
        const char* field;
        const char* title;
    };
    const Case cases[] = {
        {"MPa", "", "Equivalent Stress (MPa)"},
        {"MPa", "units = \"kgf/mm2\";", "Equivalent Stress (kgf/mm2)"},
        {"MPa", "title = \"Stress\";", "Stress (MPa)"},
        // how a CT volume's values are stored is no unit
        {"unsigned", "", "Equivalent Stress"},
        {"signed", "title = \"CT value\";", "CT value"},
        {"signed", "units = \"HU\";", "Equivalent Stress (HU)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " " + c.field);
        ASSERT_EQ(FLDset_node_data_units(obj("sq"), 0, c.units), 1);
        const std::string v = "v" + std::to_string(n++);
        load("View " + v + " { View_Field s { in => <-.<-.sq; node_data = 0; legend = 1; " + c.field + " }; };");
        run();
        kz::view::Scene scene;
        kz::view::build_scene(obj(v), kz::view::Xform{}, scene);
        ASSERT_EQ(scene.legends.size(), 1u);
        EXPECT_EQ(scene.legends[0].title, c.title);
    }
    // a long title is cut at its spaces, a name's mark kept on the name's line
    kz::view::Legend marked = {vtkSmartPointer<vtkLookupTable>::New(), "Equivalent Stress * (MPa)"};
    marked.lut->SetTableRange(0, 100);
    EXPECT_EQ(kz::view::legend_title_lines(marked, 1600, 1200),
              (std::vector<std::string>{"Equivalent Stress * (MPa)"}));
    EXPECT_EQ(kz::view::legend_title_lines(marked, 480, 480),
              (std::vector<std::string>{"Equivalent Stress *", "(MPa)"}));
    marked.title = "相当応力 ※ (MPa)";
    const std::vector<std::string> ja = kz::view::legend_title_lines(marked, 200, 480);
    ASSERT_FALSE(ja.empty());
    EXPECT_EQ(ja[0].rfind("相当応力 ※", 0), 0u) << ja[0];
}

// The legend and the colours span the range the data component publishes (the one its module set, e.g. that of
// the element values averaged onto the nodes), not only that of the values drawn; the view's own range wins.
TEST_F(Legend, SpansTheRangeTheComponentPublishes) {
    struct Case {
        bool publish;
        const char* field;
        double lo, hi;
    };
    const Case cases[] = {
        {false, "", 0, 100},
        {true, "", -20, 250},
        {true, "range_set = 1; min = 5; max = 6;", 5, 6},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        if (c.publish) {
            float lo = -20, hi = 250;
            ASSERT_EQ(FLDset_node_data_minmax(obj("sq"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi),
                                              DTYPE_FLOAT),
                      1);
        }
        const std::string v = "r" + std::to_string(n++);
        load("View " + v + " { View_Field s { in => <-.<-.sq; node_data = 0; legend = 1; " + c.field + " }; };");
        run();
        kz::view::Scene scene;
        kz::view::build_scene(obj(v), kz::view::Xform{}, scene);
        ASSERT_EQ(scene.legends.size(), 1u);
        const double* r = scene.legends[0].lut->GetTableRange();
        EXPECT_DOUBLE_EQ(r[0], c.lo);
        EXPECT_DOUBLE_EQ(r[1], c.hi);
    }
}

// The numbers beside a colour bar share one format.
TEST(LegendNumbers, OneFormatForTheFiveNumbers) {
    struct Case {
        double lo, hi;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {1.338e-07, 12.98, {"0.0", "3.2", "6.5", "9.7", "13.0"}},
        {0, 100, {"0", "25", "50", "75", "100"}},
        {-40, 40, {"-40", "-20", "0", "20", "40"}},
        {0, 6.4e-4, {"0.00e+00", "1.60e-04", "3.20e-04", "4.80e-04", "6.40e-04"}},
        {0, 2.5e7, {"0.00e+00", "6.25e+06", "1.25e+07", "1.88e+07", "2.50e+07"}},
        {705.3, 1464, {"705", "895", "1085", "1274", "1464"}},
        {3, 3, {"3.00", "3.00", "3.00", "3.00", "3.00"}},
        {0, 0, {"0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " " << c.hi);
        EXPECT_EQ(kz::view::legend_numbers(c.lo, c.hi), c.numbers);
    }
}

// Bit masks per cell ("cell_bits" 1) are shown by the number of their lowest set bit: material group masks as
// group numbers.
TEST_F(View, BitMasksPerCellAreShownAsTheirBitNumbers) {
    cells("two", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}, "Quad", {0, 1, 2, 3, 1, 4, 5, 2}, 4);
    load("int masks[2] = {2, 1024};\n"
         "View v { View_Field s { in => <-.<-.two; cell_values => <-.<-.masks; cell_bits = 1; legend = 1; }; };\n"
         "View w { View_Field s { in => <-.<-.two; cell_values => <-.<-.masks; legend = 1; }; };");
    run();
    for (const char* v : {"v", "w"}) {
        SCOPED_TRACE(v);
        kz::view::Scene scene;
        kz::view::build_scene(obj(v), kz::view::Xform{}, scene);
        ASSERT_EQ(scene.legends.size(), 1u);
        std::vector<std::string> names;
        for (vtkIdType i = 0; i < scene.legends[0].lut->GetNumberOfAnnotatedValues(); ++i)
            names.push_back(scene.legends[0].lut->GetAnnotation(i));
        if (std::string(v) == "v") {
            // the numbers 1 ... 10, each its own colour
            EXPECT_EQ(names.size(), 10u);
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(names.front(), "1");
            EXPECT_EQ(names.back(), "10");
        } else {
            EXPECT_TRUE(names.empty()) << "the masks themselves: a range of 2 ... 1024, not whole numbers one by one";
        }
    }
}

TEST_F(Legend, StandsBesideTheModelInInkThatShowsOnTheBackgroundAndGrowsWithThePicture) {
    load("View v { width = 640; height = 480; back_col = {1, 1, 1};\n"
         "  View_Field s { in => <-.<-.sq; node_data = 0; legend = 1; }; };");
    run();
    QImage img = picture("v");
    kz::view::Scene scene;
    kz::view::build_scene(obj("v"), kz::view::Xform{}, scene);
    const int strip = kz::view::legend_strip(scene, 640, 480);
    ASSERT_GT(strip, 60);
    ASSERT_LT(strip, 640 / 3 + 1);
    const int small = ink(img, 640 - strip);
    EXPECT_GT(small, 150) << "labels in black on the white background";
    // the square fitted into the part left of the strip: 0.9 of its width (narrower than the picture's height)
    // each way, all of it shown
    const int side = static_cast<int>(std::lround(0.9 * (640 - strip)));
    EXPECT_NEAR(area(img, {255, 255, 255}) - area(img.copy(640 - strip, 0, strip, 480), {255, 255, 255}),
                side * side, side * 6);
    EXPECT_FALSE(near(img, (640 - strip - side) / 2 + 5, 240, {255, 255, 255}, 30));

    // turned and enlarged until the model fills the window: the strip keeps only the legend
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Rotate, 0, 0, 40, 30), 1);
    ASSERT_EQ(kz::view::drag(obj("v"), kz::view::Drag::Zoom, 0, 200, 0, 50), 1);
    img = picture("v");
    EXPECT_EQ(ink(img, 640 - strip), small) << "the same legend, nothing of the model under it";
    EXPECT_TRUE(near(img, 640 - strip + 2, 5, {255, 255, 255}, 0));
    EXPECT_TRUE(near(img, 639, 470, {255, 255, 255}, 0));
    EXPECT_FALSE(near(img, 640 - strip - 40, 240, {255, 255, 255}, 30)) << "the model fills the rest";

    // at 1600 x 1200 the text grows with the picture
    set("v.width", 1600);
    set("v.height", 1200);
    run();
    img = picture("v");
    const int big_strip = kz::view::legend_strip(scene, 1600, 1200);
    EXPECT_GT(big_strip, strip * 2);
    EXPECT_GT(ink(img, 1600 - big_strip), small * 4);

    // it grows with the height, and with the width where the picture is narrower than 4 : 3: a square picture has
    // the text of a 4 : 3 one as wide, smaller than that of one as high
    const int square = text_rows("v", "number", 1200, 1200);
    EXPECT_GT(square, 0);
    EXPECT_EQ(square, text_rows("v", "number", 1200, 900));
    EXPECT_LT(square, text_rows("v", "number", 1600, 1200));
    set("v.width", 1600);
    set("v.height", 1200);
    run();

    // over black, the labels are white
    set_array("v.back_col", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0});
    run();
    img = picture("v");
    int white = 0;
    for (int y = 0; y < 1200; ++y)
        for (int x = 1600 - big_strip; x < 1600; ++x) {
            const Rgb p = at(img, x, y);
            white += p.r > 200 && p.g > 200 && p.b > 200;
        }
    EXPECT_GT(white, small * 4);
}

TEST_F(View, AOnePlaneSceneIsSeenAlongItsNormal) {
    // one plane of a 4 x 4 x 4 CT volume across each axis in turn, grey: it faces the default view
    std::vector<short> ct(64, 200);
    ct_volume("ct", 4, 4, 4, ct);
    // the plane's grey pixels
    auto grey = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const Rgb p = at(img, x, y);
                n += std::abs(p.r - 170) <= 6 && p.r == p.g && p.g == p.b;
            }
        return n;
    };
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const std::string v = "v" + std::to_string(axis);
        load("View " + v + " { width = 100; height = 100; View_Field c { in => <-.<-.ct; " +
             "colormap = 1; range_set = 1; min = 0; max = 300; axis = " + std::to_string(axis) + "; }; };");
        run();
        const QImage img = picture(v);
        // 0.9 of the frame's square below the plane's name
        kz::view::Scene scene;
        kz::view::build_scene(obj(v), kz::view::Xform{}, scene);
        const double side = 0.9 * 2 * kz::view::frame_of(scene, 100, 100).ppu;
        EXPECT_NEAR(grey(img), side * side, side * 6);
        const QPoint mid = pixel(v, 1.5, 1.5, 1.5).toPoint();
        EXPECT_TRUE(near(img, mid.x(), mid.y(), {170, 170, 170}, 6));
    }
    // a turn given by the network stays as it is
    load("View t { width = 100; height = 100; xform { mat = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}; };\n"
         "  View_Field c { in => <-.<-.ct; colormap = 1; range_set = 1; min = 0; max = 300; axis = 2; }; };");
    run();
    EXPECT_LT(grey(picture("t")), 3 * 100) << "a plane across z turned edge on";
}

// The model's coloured pixels (not the background, not grey text): their box, {x0, y0, x1, y1}; x0 > x1 when none.
std::vector<int> coloured_box(const QImage& img) {
    std::vector<int> b = {img.width(), img.height(), -1, -1};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Rgb p = at(img, x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 60) continue;
            b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        }
    return b;
}

// Every picture shows its whole model beside its legend and below its caption, whatever its size and aspect: a
// bar turned as the sample's model view turns it, coloured by its values under a legend with a long title, with
// three lines of caption.
TEST_F(Legend, TheWholeModelShowsBesideTheLegendAndBelowTheCaptionAtEverySize) {
    const std::vector<float> corners = {0, 0, 0, 1, 0, 0, 1, 4, 0, 0, 4, 0, 0, 0, 1, 1, 0, 1, 1, 4, 1, 0, 4, 1};
    OMobj_id bar = cells("bar", corners, "Hex", {0, 1, 2, 3, 4, 5, 6, 7}, 8);
    std::vector<float> v = {0, 10, 60, 100, 0, 10, 60, 100};
    ASSERT_EQ(FLDset_node_data_ncomp(bar, 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(bar, 0, 1, "Equivalent Stress *", "MPa"), 1);
    ASSERT_EQ(FLDset_node_data(bar, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 8, OM_SET_ARRAY_COPY), 1);
    struct Case {
        int w, h;
        bool lying;  // the bar turned a quarter about z: wider than high
    };
    const Case cases[] = {{480, 480, false}, {640, 480, false}, {300, 600, false}, {1000, 300, false},
                          {480, 480, true},  {300, 600, true},  {1000, 300, true}, {200, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.lying ? ", lying" : ", standing"));
        const std::string name = "v" + std::to_string(c.w) + "x" + std::to_string(c.h) + (c.lying ? "l" : "s");
        // the turn of examples/model_view.v (its scale and centre fitted), lying: first a quarter about z
        const char* turn = c.lying ? "0.3660, 0.5000, -0.7849, 0, -0.9063, 0, 0.4226, 0, 0.2113, 0.8660, 0.4532"
                                   : "0.9063, 0, -0.4226, 0, 0.3660, 0.5000, -0.7849, 0, 0.2113, 0.8660, 0.4532";
        load("View " + name + " { width = " + std::to_string(c.w) + "; height = " + std::to_string(c.h) +
             "; orientation = 0;\n  caption = \"Load No.01 : 100 (kgf)\\nStep : 15\\nTime : 1.00000 (s)\";\n" +
             "  xform { mat = {" + turn + ", 0, 0, 0, 0, 1}; };\n" +
             "  View_Field b { in => <-.<-.bar; node_data = 0; legend = 1; }; };");
        run();
        const QImage img = picture(name);
        kz::view::Xform x;
        ASSERT_EQ(kz::view::read_xform(obj(name), x), 1);
        kz::view::Scene scene;
        kz::view::build_scene(obj(name), x, scene);
        const kz::view::Frame f = kz::view::frame_of(scene, c.w, c.h);
        ASSERT_GT(f.strip, 0);
        // the bar's corners as the view projects them: inside the frame, filling 0.9 of its square one way
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (int k = 0; k < 8; ++k) {
            const QPointF q = pixel(name, corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]);
            lo[0] = std::min(lo[0], q.x()), lo[1] = std::min(lo[1], q.y());
            hi[0] = std::max(hi[0], q.x()), hi[1] = std::max(hi[1], q.y());
        }
        EXPECT_GE(lo[0], 0);
        EXPECT_LE(hi[0], c.w - f.strip);
        EXPECT_GE(lo[1], f.top);
        EXPECT_LE(hi[1], c.h);
        EXPECT_NEAR(std::max(hi[0] - lo[0], hi[1] - lo[1]), 0.9 * 2 * f.ppu, 2);
        // and as drawn: the coloured pixels are those of that box, none cut off by the legend's strip or an edge
        const std::vector<int> drawn = coloured_box(img.copy(0, 0, c.w - f.strip, c.h));
        EXPECT_NEAR(drawn[0], lo[0], 2);
        EXPECT_NEAR(drawn[1], lo[1], 2);
        EXPECT_NEAR(drawn[2], hi[0], 2);
        EXPECT_NEAR(drawn[3], hi[1], 2);
        EXPECT_GT(drawn[0], 0);
        EXPECT_LT(drawn[2], c.w - f.strip - 1);
        EXPECT_LT(drawn[3], c.h - 1);
        // the caption's lines (white text) all above it
        int text = 0, text_bottom = -1;
        for (int y = 0; y < c.h / 2; ++y)
            for (int xx = 0; xx < c.w - f.strip; ++xx) {
                const Rgb p = at(img, xx, y);
                if (p.r > 128 && p.r == p.g && p.g == p.b) ++text, text_bottom = y;
            }
        EXPECT_GT(text, 100);
        EXPECT_GT(drawn[1], text_bottom) << "the model below the caption";
    }
}

// Every text of a picture whole and apart from the others, at every size and aspect: the fringe (a legend over a
// range and a caption), the model (a legend of swatches), a CT slice (its name and marker), a graph (title,
// ticks, labels, captioned) and a graph whose frame leaves no margins (its texts inside its plot), each drawn at
// sizes from a thumbnail to a poster, tall, wide, short and narrow. What the 2-D layer placed is recorded: each text
// inside the picture, over no other text and no region it is not part of (the legends' strip, at most half the
// width, the marker, the plot), the x numbers apart by more than a third of their height, and each one of the
// view's texts shown whole (its lines, where it was cut at its spaces, make it up again) or not at all. A graph's
// text follows the width where its part of the picture is narrower than 4 : 3.
TEST_F(View, EveryTextIsWholeAndApartAtEverySize) {
    const std::vector<float> corners = {0, 0, 0, 1, 0, 0, 1, 4, 0, 0, 4, 0, 0, 0, 1, 1, 0, 1, 1, 4, 1, 0, 4, 1};
    OMobj_id bar = cells("bar", corners, "Hex", {0, 1, 2, 3, 4, 5, 6, 7}, 8);
    std::vector<float> v = {0, 10, 30, 38.3f, 0, 10, 30, 38.3f};
    ASSERT_EQ(FLDset_node_data_ncomp(bar, 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(bar, 0, 1, "Equivalent Stress *", "MPa"), 1);
    ASSERT_EQ(FLDset_node_data(bar, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 8, OM_SET_ARRAY_COPY), 1);
    image2d("img", 8, 8, std::vector<unsigned char>(64, 120));
    ct_volume("vol", 8, 8, 28, std::vector<short>(8 * 8 * 28, 40), 0.5f);
    // a step's caption: its loads (two), its calculation step and its time
    const std::string caption = "Load No.01 : 100 (kgf), Load No.02 : 50.5 (kgf)\\nStep : 15\\nTime : 1.00000 (s)";
    const std::vector<std::string> lines = {"Load No.01 : 100 (kgf), Load No.02 : 50.5 (kgf)", "Step : 15",
                                            "Time : 1.00000 (s)"};
    const std::string turn = "xform { mat = {0.9063, 0, -0.4226, 0, 0.3660, 0.5000, -0.7849, 0, 0.2113, 0.8660, "
                             "0.4532, 0, 0, 0, 0, 1}; };\n";
    const std::string title = "Solids per equivalent stress bin (the ten most stressed solids)";
    // two solids of material groups 1 and 10 (bit masks): a legend of ten swatches
    cells("two", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}, "Quad", {0, 1, 2, 3, 1, 4, 5, 2}, 4);
    load("int groups[2] = {2, 1024};\n"
         "View fringe { caption = \"" + caption + "\";\n  " + turn +
         "  View_Field b { in => <-.<-.bar; node_data = 0; legend = 1; }; };\n"
         "View model { " + turn +
         "  View_Field b { in => <-.<-.two; cell_values => <-.<-.groups; cell_bits = 1; legend = 1;\n"
         "    title = \"Material group (0-9 bone, 10-19 other)\"; }; };\n"
         "View ct { View_Field c { in => <-.<-.img; volume => <-.<-.vol; slice = 14; colormap = 1; }; };\n"
         "Kgdraw g { ndata = 1; xlabel = \"Equivalent Stress (MPa)\"; ylabel = \"Number of solids\"; };\n"
         "View graph { caption = \"" + caption + "\"; back_col = {0.1, 0.12, 0.16};\n"
         "  View_Graph h { in => <-.<-.g; bars = 1; title = \"" + title + "\"; }; };\n"
         "Kgdraw k { ndata = 2; xlabel = \"CT value\"; ylabel = \"Density (mg/cm3)\"; };\n"
         "View framed { View_Graph p { in => <-.<-.k; frame = {10, 10, 10, 10};\n"
         "  title = \"Density calibration\\ndensity = 0.6 x CT - 25\"; }; };");
    for (int c = 0; c < 2; ++c) {
        const std::string d = "k.data[" + std::to_string(c) + "].";
        set(d + "npnt", 2);
        set_array(d + "xval", OM_TYPE_FLOAT, std::vector<float>{1000, 2200});
        set_array(d + "yval", OM_TYPE_FLOAT, std::vector<float>{-25.0f + c, 575.0f});
        ASSERT_EQ(OMset_str_array_val(obj("k.datalab"), c, c ? "calibration line" : "phantom rods"), 1);
    }
    set("g.data[0].npnt", 5);
    set_array("g.data[0].xval", OM_TYPE_FLOAT, std::vector<float>{2421.5f, 2422.5f, 2423.5f, 2424.5f, 2425.5f});
    set_array("g.data[0].yval", OM_TYPE_FLOAT, std::vector<float>{4, 2, 1, 2, 1});
    run();
    // the texts of one kind in the order drawn
    using Placed = kz::view::Placed;
    auto texts = [](const std::vector<Placed>& placed, const char* kind) {
        std::vector<std::string> out;
        for (const Placed& p : placed)
            if (p.kind == kind) out.push_back(p.text);
        return out;
    };
    auto joined = [](const std::vector<std::string>& parts) {
        std::string s;
        for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
        return s;
    };
    // the notes drawn: each of the view's lines whole (its pieces in order) or left out; true when all are there
    auto notes_whole = [](const std::vector<std::string>& drawn, const std::vector<std::string>& want) {
        size_t i = 0, shown = 0;
        for (const std::string& line : want) {
            std::string got;
            size_t k = i;
            while (k < drawn.size() && got.size() < line.size() &&
                   line.compare(0, got.size() + (got.empty() ? 0 : 1) + drawn[k].size(),
                                got + (got.empty() ? "" : " ") + drawn[k]) == 0)
                got += (got.empty() ? "" : " ") + drawn[k++];
            if (got == line) i = k, ++shown;
        }
        EXPECT_EQ(i, drawn.size()) << "a note drawn in part";
        return shown == want.size();
    };
    const std::vector<std::string> stress = kz::view::legend_numbers(0, 38.3);
    struct Size {
        int w, h;
        bool roomy;  // room enough for every text
    };
    const Size sizes[] = {{400, 1600, true}, {1600, 400, true}, {250, 900, true},  {120, 120, false},
                          {800, 600, true},  {3000, 3000, true}, {1, 1, false},    {30, 2000, false},
                          // narrow, short and small ones where what does not fit at the least text size goes
                          {120, 400, false}, {900, 60, false},   {200, 300, false}, {80, 560, false},
                          {160, 160, false}, {80, 80, false},    {60, 80, false},   {48, 180, false},
                          {220, 60, false},  {980, 560, false},  {980, 440, false}};
    for (const char* view : {"fringe", "model", "ct", "graph", "framed"}) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::string(view) + " at " + std::to_string(s.w) + " x " + std::to_string(s.h));
            set(std::string(view) + ".width", s.w);
            set(std::string(view) + ".height", s.h);
            std::vector<Placed> placed;
            std::string error;
            ASSERT_FALSE(kz::view::render(obj(view), &error, &placed).isNull()) << error;
            const auto is_text = [](const Placed& p) { return p.width > 0; };
            const auto over = [](const Placed& a, const Placed& b) {
                return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
            };
            // the legends' strip takes at most half the width; the numbers of the x axis stand apart on their row
            std::vector<const Placed*> row;
            for (const Placed& p : placed) {
                if (p.kind == "strip") EXPECT_LE(p.w, s.w / 2);
                if (p.kind == "tick") row.push_back(&p);
            }
            std::sort(row.begin(), row.end(), [](const Placed* a, const Placed* b) {
                return a->y != b->y ? a->y < b->y : a->x < b->x;
            });
            for (size_t i = 1; i < row.size(); ++i)
                if (row[i]->y == row[i - 1]->y)
                    EXPECT_GE(row[i]->x - (row[i - 1]->x + row[i - 1]->w), (row[i]->h + 2) / 3)
                        << "\"" << row[i - 1]->text << "\" and \"" << row[i]->text << "\"";
            for (size_t i = 0; i < placed.size(); ++i) {
                const Placed& a = placed[i];
                EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= s.w && a.y + a.h <= s.h)
                    << a.kind << " \"" << a.text << "\" at " << a.x << ", " << a.y << " (" << a.w << " x " << a.h
                    << ")";
                if (is_text(a)) EXPECT_GE(std::max(a.w, a.h), a.width) << a.text;
                for (size_t j = i + 1; j < placed.size(); ++j) {
                    const Placed& b = placed[j];
                    if (!is_text(a) && !is_text(b)) continue;
                    // the legends' texts stand in their strip
                    const Placed& region = is_text(a) ? b : a;
                    const Placed& text = is_text(a) ? a : b;
                    if (region.kind == "strip" && (text.kind == "legend" || text.kind == "number")) continue;
                    // and a graph's texts inside its plot where its frame leaves no margins
                    if (region.kind == "plot" && std::string(view) == "framed") continue;
                    EXPECT_FALSE(over(a, b)) << a.kind << " \"" << a.text << "\" over " << b.kind << " \"" << b.text
                                             << "\"";
                }
            }
            std::vector<std::string> notes = lines;
            if (std::string(view) == "ct") notes = {"Z slice 15 of 28, z = 7.00 mm"};
            if (std::string(view) == "model") notes.clear();
            const bool all_notes = notes_whole(texts(placed, "note"), notes);
            const std::vector<std::string> legend = texts(placed, "legend"), numbers = texts(placed, "number");
            if (std::string(view) == "fringe" && (s.roomy || !legend.empty())) {
                EXPECT_EQ(joined(legend), "Equivalent Stress * (MPa)");
                EXPECT_EQ(numbers, stress);
            }
            if (std::string(view) == "model" && (s.roomy || !legend.empty())) {
                EXPECT_EQ(joined(legend), "Material group (0-9 bone, 10-19 other)");
                EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
            }
            if (legend.empty()) EXPECT_TRUE(numbers.empty()) << "a legend is left out whole";
            const std::vector<std::string> heading = texts(placed, "title");
            if (std::string(view) == "graph" && (s.roomy || !heading.empty())) EXPECT_EQ(joined(heading), title);
            if (std::string(view) == "framed") {
                // the frame leaves no margins: the title, the key and the labels stand inside the plot
                if (s.roomy) {
                    EXPECT_EQ(joined(heading), "Density calibration density = 0.6 x CT - 25");
                    const std::vector<std::string> key = texts(placed, "key");
                    const std::vector<std::string> both = {"phantom rods", "calibration line"};
                    // the key's labels from the right, those that do not fit beside the y label left out
                    EXPECT_TRUE(key.size() <= 2 && std::equal(key.begin(), key.end(), both.begin()) &&
                                (s.w < 800 || key == both))
                        << joined(key);
                    EXPECT_EQ(texts(placed, "label"), (std::vector<std::string>{"CT value", "Density (mg/cm3)"}));
                }
                continue;
            }
            if (!s.roomy) continue;
            EXPECT_TRUE(all_notes);
            if (std::string(view) != "graph") {
                EXPECT_EQ(std::count_if(placed.begin(), placed.end(), [](const Placed& p) { return p.kind == "axes"; }),
                          1)
                    << "the orientation marker";
            } else {
                EXPECT_GE(texts(placed, "tick").size(), 5u);
                EXPECT_EQ(texts(placed, "label"),
                          (std::vector<std::string>{"Equivalent Stress (MPa)", "Number of solids"}));
            }
        }
    }
    // a graph's text grows with the height, and with the width where its part of the picture is narrower than 4 : 3
    const int tall = text_rows("graph", "tick", 1200, 1500);
    EXPECT_GT(tall, 0);
    EXPECT_EQ(tall, text_rows("graph", "tick", 1200, 1200));
    EXPECT_LT(tall, text_rows("graph", "tick", 1600, 1500));
}

// A slice is shown as a DICOM viewer shows it, its axes marked and its place named: an image with a bright patch
// in its first rows (cut across z by the slicer: rows are y, at the top) and one cut across x (rows are z,
// upwards, as the volume's superior side), and a plane of the volume itself.
TEST_F(View, ASliceShowsItsFirstRowsAtTheTopItsAxesAndItsPlace) {
    // 8 x 8 pixels, the first two rows bright; the volume they were cut from: 8 x 8 x 5, 0.5 mm apart
    std::vector<unsigned char> px(64, 40);
    for (int i = 0; i < 16; ++i) px[i] = 250;
    image2d("img", 8, 8, px);
    std::vector<short> ct(8 * 8 * 5, 40);
    for (int z = 0; z < 5; ++z)
        for (int i = 0; i < 16; ++i) ct[z * 64 + i] = 250;
    ct_volume("vol", 8, 8, 5, ct, 0.5f);
    struct Case {
        const char* what;
        const char* field;  // the View_Field's members
        bool patch_at_top;
        Rgb right, vertical;  // the marker's axes: to the right, and up or down
        bool vertical_down;
        const char* note;
        const char* over = "";  // a View_Field over it
    };
    const Rgb red = {230, 40, 40}, green = {40, 190, 40}, blue = {60, 110, 255};
    const Case cases[] = {
        {"an image cut across z", "in => <-.<-.img; volume => <-.<-.vol; slice = 3;", true, red, green, true,
         "Z slice 4 of 5, z = 1.50 mm"},
        {"an image cut across x", "in => <-.<-.img; volume => <-.<-.vol; axis = 0; slice = 20;", false, green, blue,
         false, "X slice 8 of 8, x = 3.50 mm"},
        {"a plane of the volume across z", "in => <-.<-.vol; slice = 3;", true, red, green, true,
         "Z slice 4 of 5, z = 1.50 mm"},
        {"a plane of the volume with its ROI plane over it", "in => <-.<-.vol; slice = 3;", true, red, green, true,
         "Z slice 4 of 5, z = 1.50 mm",
         "  View_Field r { in => <-.<-.roi; slice = 3; colormap = 2; opacity = 0.45; };\n"},
        {"an image with outlines over it", "in => <-.<-.img; volume => <-.<-.vol; slice = 3;", true, red, green, true,
         "Z slice 4 of 5, z = 1.50 mm", "  View_Field o { in => <-.<-.outline; color = {1, 1, 0}; };\n"},
    };
    roi_volume("roi", 8, 8, 5, std::vector<unsigned char>(8 * 8 * 5, 0), 0.5f);
    // a yellow outline on the image's plane, as the slicer draws one: lines at z = 0
    cells("outline", {2, 2, 0, 5, 2, 0, 5, 5, 0, 2, 5, 0}, "Line", {0, 1, 1, 2, 2, 3, 3, 0}, 2);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "s" + std::to_string(n++);
        load("View " + name + " { width = 300; height = 300;\n  View_Field c { " + c.field +
             " colormap = 1; range_set = 1; min = 0; max = 255; };\n" + c.over + "};");
        run();
        const QImage img = picture(name);
        kz::view::Xform x;
        ASSERT_EQ(kz::view::read_xform(obj(name), x), 1);
        kz::view::Scene scene;
        kz::view::build_scene(obj(name), x, scene);
        ASSERT_EQ(scene.notes, std::vector<std::string>{c.note});
        const kz::view::Frame f = kz::view::frame_of(scene, 300, 300);
        // the bright rows: above or below the frame's middle
        double sum = 0;
        int bright = 0;
        for (int y = f.top; y < 300; ++y)
            for (int xx = 0; xx < 300; ++xx) {
                const Rgb p = at(img, xx, y);
                if (p.r > 230 && p.r == p.g && p.g == p.b) sum += y, ++bright;
            }
        ASSERT_GT(bright, 1000);
        if (c.patch_at_top)
            EXPECT_LT(sum / bright, f.cy - 50);
        else
            EXPECT_GT(sum / bright, f.cy + 50);
        // the marker in the lower left corner: the image's two axes, each in the colour of the volume's axis it is
        auto centroid = [&](const Rgb& k, double& mx, double& my) {
            int m = 0;
            mx = my = 0;
            for (int y = 150; y < 300; ++y)
                for (int xx = 0; xx < 150; ++xx) {
                    const Rgb p = at(img, xx, y);
                    if (std::abs(p.r - k.r) < 30 && std::abs(p.g - k.g) < 30 && std::abs(p.b - k.b) < 30)
                        ++m, mx += xx, my += y;
                }
            if (m) mx /= m, my /= m;
            return m;
        };
        double rx, ry, vx, vy;
        ASSERT_GT(centroid(c.right, rx, ry), 8);
        ASSERT_GT(centroid(c.vertical, vx, vy), 8);
        EXPECT_GT(rx, vx + 5) << "the first image axis points right";
        if (c.vertical_down)
            EXPECT_GT(vy, ry + 5) << "the rows run down";
        else
            EXPECT_LT(vy, ry - 5) << "the rows run up";
        // and not the axis seen end on: the one of the third colour
        for (const Rgb& k : {red, green, blue}) {
            const auto same = [&k](const Rgb& o) { return o.r == k.r && o.g == k.g && o.b == k.b; };
            if (!same(c.right) && !same(c.vertical)) {
                EXPECT_EQ(centroid(k, vx, vy), 0) << "the axis seen end on";
            }
        }
        // the place in the upper left corner, over the slice
        int ink = 0;
        for (int y = 0; y < f.top; ++y)
            for (int xx = 0; xx < 150; ++xx) ink += at(img, xx, y).r > 128;
        EXPECT_GT(ink, 30);
    }
}

TEST_F(View, ElementEdgesAreDrawnOverTheFaces) {
    // two unit hexahedra side by side, red: with "edges" 1 the edge between them shows as a dark line
    cells("bar", {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0,
                  0, 0, 1, 1, 0, 1, 2, 0, 1, 0, 1, 1, 1, 1, 1, 2, 1, 1},
          "Hex", {0, 1, 4, 3, 6, 7, 10, 9, 1, 2, 5, 4, 7, 8, 11, 10}, 8);
    load("View v { width = 200; height = 200; View_Field b { in => <-.<-.bar; color = {1, 0, 0}; }; };");
    run();
    auto darkest = [](const QImage& img) {  // the darkest red across the middle of the front face
        int lo = 255;
        for (int x = 95; x <= 105; ++x) lo = std::min(lo, at(img, x, 100).r);
        return lo;
    };
    QImage img = picture("v");
    EXPECT_GT(darkest(img), 200) << "faces only";
    set("v.b.edges", 1);
    img = picture("v");
    EXPECT_LT(darkest(img), 60);
    EXPECT_TRUE(near(img, 60, 100, {255, 0, 0})) << "the faces keep their colour";
}

TEST_F(View, ElementEdgesAreLeftOutWhereTheyWouldCoverTheFaces) {
    // a red square of n x n quadrilaterals filling a 200 x 200 view, with "edges" 1: at n = 4 (50 pixels an edge)
    // the edges cross the middle row, at n = 40 (5 pixels an edge, against a line of 2) the faces stand alone
    const struct {
        int n;
        bool edges;
    } cases[] = {{4, true}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<float> xyz;
        std::vector<xp_long> conn;
        for (int j = 0; j <= c.n; ++j)
            for (int i = 0; i <= c.n; ++i) xyz.insert(xyz.end(), {float(i) / c.n, float(j) / c.n, 0});
        for (int j = 0; j < c.n; ++j)
            for (int i = 0; i < c.n; ++i) {
                const xp_long a = j * (c.n + 1) + i;
                conn.insert(conn.end(), {a, a + 1, a + c.n + 2, a + c.n + 1});
            }
        const std::string name = "plate" + std::to_string(c.n);
        cells(name, xyz, "Quad", conn, 4);
        load("View v" + name + " { width = 200; height = 200; orientation = 0;\n  View_Field p { in => <-.<-." + name +
             "; color = {1, 0, 0}; edges = 1; }; };");
        run();
        const QImage img = picture("v" + name);
        int darkest = 255;
        for (int x = 40; x <= 160; ++x) darkest = std::min(darkest, at(img, x, 97).r);
        if (c.edges)
            EXPECT_LT(darkest, 60);
        else
            EXPECT_GT(darkest, 150);
    }
}

// The number of separate runs of bright pixels along a row (or a column).
int runs(const QImage& img, int fixed, int from, int to, bool row) {
    int n = 0;
    bool in = false;
    for (int k = from; k <= to; ++k) {
        const Rgb p = row ? at(img, k, fixed) : at(img, fixed, k);
        const bool lit = p.r > 150 && p.g > 150 && p.b > 150;
        n += lit && !in;
        in = lit;
    }
    return n;
}

TEST_F(View, AGraphDrawsItsAxesWithTicksNumbersLabelsAndCurves) {
    // a graph-data group of one curve (0, 0) ... (10, 100) on a 400 x 300 view, its plot 60 ... 380 across and
    // 30 ... 250 down
    load("Kgdraw g { ndata = 1; title = \"Solver Histogram\"; xlabel = \"Stress\"; ylabel = \"Count\"; };\n"
         "View v { width = 400; height = 300;\n"
         "  View_Graph graph { in => <-.<-.g; frame = {60, 30, 20, 50}; }; };");
    set("g.data[0].npnt", 3);
    set_array("g.data[0].xval", OM_TYPE_FLOAT, std::vector<float>{0, 5, 10});
    set_array("g.data[0].yval", OM_TYPE_FLOAT, std::vector<float>{0, 50, 100});
    run();
    QImage img = picture("v");
    // axes along the plot's left and bottom sides
    EXPECT_GT(at(img, 200, 250).r, 150);
    EXPECT_GT(at(img, 59, 140).r, 150);
    // ticks below and left of them: 0, 2, ... 10 and 0, 20, ... 100
    EXPECT_EQ(runs(img, 252, 50, 390, true), 6);
    EXPECT_EQ(runs(img, 56, 25, 255, false), 6);
    // a tick at 4 stands where the curve's x of 4 lies: 60 + 0.4 * 320
    EXPECT_GT(at(img, 188, 252).r, 150);
    // the curve through the plot, in the first curve colour: (5, 50) at 250 - 50 / 105 * 220 (the y range from 0
    // to the highest value and a twentieth more)
    Rgb mid{0, 0, 0};
    for (int y = 143; y <= 147; ++y)
        if (at(img, 220, y).r > mid.r) mid = at(img, 220, y);
    EXPECT_GT(mid.r, 200);
    EXPECT_LT(mid.g, 160);
    // numbers under the x axis, the labels and the title in the margins
    int below = 0, left = 0, above = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            if (at(img, x, y).r < 150) continue;
            below += y > 256;
            left += x < 52;
            above += y < 26;
        }
    EXPECT_GT(below, 60);
    EXPECT_GT(left, 60);
    EXPECT_GT(above, 40);

    // a plot filling the view to 10 pixels of its sides (the phantom graphs'), over a given range: the ticks and
    // numbers inside; 0 ... 1000 across puts 200 at 10 + 0.2 * 380
    load("View p { width = 400; height = 300;\n"
         "  View_Graph axes { xrange = {0, 1000}; yrange = {0, 2}; frame = {10, 10, 10, 10}; }; };");
    run();
    img = picture("p");
    EXPECT_EQ(runs(img, 287, 10, 395, true), 6);
    EXPECT_GT(at(img, 86, 287).r, 150);
    EXPECT_TRUE(near(img, 86, 293, {0, 0, 0}, 0)) << "nothing below the axis";
}

TEST_F(View, AHistogramIsDrawnAsBarsBetweenItsBinEdges) {
    // five bins centred at 0 ... 4 holding 8, 0, 0, 0 and 2, on a 400 x 300 view whose plot spans 60 ... 380 across
    // and 30 ... 250 down: the x range the bins' edges -0.5 ... 4.5, the y range 0 ... 8.4
    load("Kgdraw g { ndata = 1; xlabel = \"Stress\"; ylabel = \"Total\"; };\n"
         "View v { width = 400; height = 300;\n"
         "  View_Graph graph { in => <-.<-.g; frame = {60, 30, 20, 50}; bars = 1; }; };");
    set("g.data[0].npnt", 5);
    set_array("g.data[0].xval", OM_TYPE_FLOAT, std::vector<float>{0, 1, 2, 3, 4});
    set_array("g.data[0].yval", OM_TYPE_FLOAT, std::vector<float>{8, 0, 0, 0, 2});
    ASSERT_EQ(OMset_str_array_val(obj("g.datalab"), 0, "Graph No.01"), 1);
    run();
    auto X = [](double v) { return static_cast<int>(std::lround(60 + (v + 0.5) / 5 * 320)); };
    auto Y = [](double v) { return static_cast<int>(std::lround(250 - v / 8.4 * 220)); };
    auto red = [](Rgb p) { return p.r > 100 && p.r > p.g + 50; };
    QImage img = picture("v");
    // the first bar full to its top across its bin (a line through the centres would pass lower there), the
    // empty bins empty, the last bar a quarter of the first's height
    EXPECT_TRUE(red(at(img, X(0.35), Y(7.5))));
    EXPECT_TRUE(red(at(img, X(-0.35), Y(7.5))));
    EXPECT_FALSE(red(at(img, X(2), Y(1))));
    EXPECT_TRUE(red(at(img, X(4), Y(1.5))));
    EXPECT_FALSE(red(at(img, X(4), Y(2.5))));
    // ticks at the six edges, one at 0.5 where the first bin ends
    EXPECT_EQ(runs(img, 252, 50, 390, true), 6);
    EXPECT_GT(at(img, X(0.5), 252).r, 150);
    // one curve: no key in the top margin
    int above = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 400; ++x) above += at(img, x, y).r > 100;
    EXPECT_EQ(above, 0);
    // as a line (no bars) the first bin's top corner beside its centre stays empty
    set("v.graph.bars", 0);
    img = picture("v");
    EXPECT_FALSE(red(at(img, X(0.35), Y(7.5))));
}

TEST_F(View, ATitleWithoutRoomAboveThePlotStandsInsideItsTopLeft) {
    // the phantom graphs' frame of 10 pixels: the title's two lines inside the plot below its top, none above it
    load("View p { width = 400; height = 300;\n"
         "  View_Graph axes { xrange = {0, 1000}; yrange = {0, 2}; frame = {10, 10, 10, 10}; }; };");
    auto lit = [](const QImage& img, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = 40; x < 300; ++x) n += at(img, x, y).r > 150;
        return n;
    };
    run();
    QImage img = picture("p");
    EXPECT_EQ(lit(img, 12, 50), 0);
    set("p.axes.title", std::string("Density calibration\ndensity = 0.6 x CT - 25"));
    run();
    img = picture("p");
    EXPECT_EQ(lit(img, 0, 9), 0) << "nothing above the plot";
    EXPECT_GT(lit(img, 12, 30), 40) << "the first line";
    EXPECT_GT(lit(img, 31, 50), 40) << "the second line";
}

// studio with -snapshot on a network of its own: the picture written once the network is idle, at the size asked.
class StudioSnapshot : public View {
protected:
    void TearDown() override {
        PCdelete_argv();
        View::TearDown();
    }
    int studio(std::vector<std::string> a) {
        PCdelete_argv();
        kz::kit::reset();  // each run of studio starts from an empty network
        a.insert(a.begin(), "studio");
        std::vector<char*> v;
        for (auto& t : a) v.push_back(t.data());
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int rc = kz::studio::run(static_cast<int>(v.size()), v.data(), &kz::view::after_networks);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return rc;
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string p = testing::TempDir() + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return p;
    }
    std::string out, err;
};

// Without a display and without -snapshot, studio says how many views it could not show, in the noun's number.
TEST_F(StudioSnapshot, WithoutADisplayItCountsTheViewsItCannotShow) {
    // no display of any kind, English; put back at the end
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XP_LANG"}) {
        const char* v = std::getenv(name);
        if (v) saved.emplace_back(name, v);
        unsetenv(name);
    }
    setenv("XP_LANG", "C", 1);
    const struct {
        const char* network;
        const char* says;
    } cases[] = {{"View one;", "1 view"}, {"View one;\nView two;", "2 views"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        studio({write("views.v", c.network)});
        EXPECT_NE(out.find(std::string("no display to show the network's ") + c.says + " in windows"), std::string::npos)
            << out;
    }
    unsetenv("XP_LANG");
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

// A view whose "filename" a network file sets is written there once the networks are idle, without a display and
// without -snapshot; a file of no picture format is refused by name.
TEST_F(StudioSnapshot, AViewNamingAFileIsWrittenThere) {
    const std::string png = testing::TempDir() + "named_view.png";
    std::remove(png.c_str());
    const std::string net = write("named_net.v", "View v { width = 60; height = 50; back_col = {0, 1, 0}; };\n");
    const std::string name = write("named_file.v", "v.filename = \"" + png + "\";\n");
    // no display (as headless): nothing else to do than the picture
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const std::string saved_qpa = qpa ? qpa : "";
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int rc = studio({net, name});
    setenv("QT_QPA_PLATFORM", saved_qpa.c_str(), 1);
    ASSERT_EQ(rc, 0) << err;
    EXPECT_NE(out.find("studio: wrote " + png + " (view v, 60 x 50)"), std::string::npos) << out;
    QImage img(QString::fromStdString(png));
    ASSERT_EQ(img.size(), QSize(60, 50));
    EXPECT_TRUE(near(img, 30, 25, {0, 255, 0}, 0));
    const std::string tif = write("named_tif.v", "v.filename = \"" + testing::TempDir() + "named_view.tif\";\n");
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(studio({net, tif}), 1);
    setenv("QT_QPA_PLATFORM", saved_qpa.c_str(), 1);
    EXPECT_NE(err.find("named_view.tif"), std::string::npos) << err;
}

TEST_F(StudioSnapshot, WritesTheViewsPictureOnceTheNetworkIsIdle) {
    const std::string net = write("snapshot_net.v",
                                  "Field tri {\n"
                                  "  nnodes = 3;\n"
                                  "  coordinates { values = {0, 0, 0, 1, 0, 0, 0, 1, 0}; };\n"
                                  "  ncell_sets = 1;\n"
                                  "  cell_set[0] { cell_name = \"Tri\"; cell_type = 4; cell_ndim = 2; cell_nnodes = 3;\n"
                                  "                ncells = 1; node_connect_list = {0, 1, 2}; };\n"
                                  "};\n"
                                  "View v { width = 100; height = 80; back_col = {0, 0, 1};\n"
                                  "  View_Field t { in => <-.<-.tri; color = {1, 1, 0}; }; };\n");
    const std::string png = testing::TempDir() + "snapshot.png";
    std::remove(png.c_str());
    ASSERT_EQ(studio({net, "-snapshot=v:" + png + ":120x90"}), 0) << err;
    EXPECT_NE(out.find("studio: wrote " + png), std::string::npos) << out;
    QImage img(QString::fromStdString(png));
    ASSERT_EQ(img.size(), QSize(120, 90));
    EXPECT_TRUE(near(img, 2, 2, {0, 0, 255}, 0));
    // the fitted triangle: corners at pixels (15, 81), (96, 81) and (15, 0); inside it, yellow
    EXPECT_TRUE(near(img, 25, 70, {255, 255, 0}));
    EXPECT_TRUE(near(img, 110, 10, {0, 0, 255}, 0));

    // a view that is not there, and a malformed option: reported, the end code 1
    EXPECT_EQ(studio({net, "-snapshot=nowhere:" + png}), 1);
    EXPECT_NE(err.find("ビュー nowhere がありません"), std::string::npos) << err;
    setenv("XP_LANG", "C", 1);
    EXPECT_EQ(studio({net, "-snapshot=nowhere:" + png}), 1);
    unsetenv("XP_LANG");
    EXPECT_NE(err.find("no view nowhere"), std::string::npos) << err;
    EXPECT_EQ(studio({net, "-snapshot=v:" + png + ":12x"}), 1);
    EXPECT_NE(err.find("-snapshot="), std::string::npos) << err;
    // the size's reason names it
    kz::view::Snapshot bad;
    std::string why;
    EXPECT_FALSE(kz::view::parse_snapshot("v:m.png:abc", bad, &why));
    EXPECT_EQ(why, "not a size WxH (W and H whole numbers of 1 to 16384): abc");
    // a view without a file names what is missing, an extension of another format is refused by name
    EXPECT_FALSE(kz::view::parse_snapshot("model_view", bad, &why));
    EXPECT_EQ(why, "no picture file: the view path is followed by ':' and the file (<view path>:<file.png>)");
    EXPECT_FALSE(kz::view::parse_snapshot("v:m.tif", bad, &why));
    EXPECT_NE(why.find("m.tif"), std::string::npos) << why;

    // a name ending in .jpg gets JPEG, one in .png (or without an extension) PNG
    struct Format {
        const char* name;
        unsigned char first, second;
    };
    for (const Format& f : {Format{"shot.jpg", 0xFF, 0xD8}, Format{"shot.PNG", 0x89, 'P'}, Format{"shot", 0x89, 'P'}}) {
        SCOPED_TRACE(f.name);
        const std::string file = testing::TempDir() + f.name;
        std::remove(file.c_str());
        ASSERT_EQ(studio({net, "-snapshot=v:" + file}), 0) << err;
        FILE* in = std::fopen(file.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        unsigned char head[2] = {0, 0};
        EXPECT_EQ(std::fread(head, 1, 2, in), 2u);
        std::fclose(in);
        EXPECT_EQ(head[0], f.first);
        EXPECT_EQ(head[1], f.second);
    }
}

TEST(ViewSnapshot, OptionValues) {
    struct Case {
        const char* value;
        bool ok;
        const char* path;
        const char* file;
        int w, h;
    };
    const Case cases[] = {
        {"net.view:out/a.png", true, "net.view", "out/a.png", 0, 0},
        {"v:a.png:800x600", true, "v", "a.png", 800, 600},
        {"v:dir:a.png", true, "v", "dir:a.png", 0, 0},
        {"v:a:b.png:800x600", true, "v", "a:b.png", 800, 600},
        {"v:shots/a:b", true, "v", "shots/a:b", 0, 0},
        {"v:m.png:abc", false, "", "", 0, 0},
        {"v:m.PNG:12", false, "", "", 0, 0},
        {"v:a.png:0x600", false, "", "", 0, 0},
        {"v:a.png:800x", false, "", "", 0, 0},
        {"v:a.png:99999x10", false, "", "", 0, 0},
        {"v:", false, "", "", 0, 0},
        {":a.png", false, "", "", 0, 0},
        {"v", false, "", "", 0, 0},
        {"v:a.jpg", true, "v", "a.jpg", 0, 0},
        {"v:shots/a.JPEG:10x20", true, "v", "shots/a.JPEG", 10, 20},
        {"v:shots.d/a", true, "v", "shots.d/a", 0, 0},
        {"v:a.bmp", false, "", "", 0, 0},
        {"v:a.png.gif:8x8", false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        kz::view::Snapshot s;
        std::string why;
        ASSERT_EQ(kz::view::parse_snapshot(c.value, s, &why), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(s.path, c.path);
        EXPECT_EQ(s.file, c.file);
        EXPECT_EQ(s.w, c.w);
        EXPECT_EQ(s.h, c.h);
    }
}

}  // namespace
