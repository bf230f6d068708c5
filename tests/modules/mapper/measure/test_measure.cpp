// The module "measurement" on a network: a tetrahedral model on "in", a section or part on "ext_in"; picks,
// the polyline's point-list file, section, cutting and volume measures, and the texts and markers shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"

namespace {

// Each test sets parameters of the module "m", runs the network through result(), and reads back
// the texts in out_str, the markers in out1 and out2, and the numbers kept in m.stock. The stock
// counts modes from one across both selectors: pick mode pmode 1 fills the md2_ fields, pmode 2
// md3_, pmode 3 md4_, and mode 4 fills md7_.
class Measure : public ModuleTest {
protected:
    // XP_LANG is set before the module exists because nearly all expected texts are the English
    // ones. The closing run() uses up the module's first execution, so a later result() reflects
    // the changes the test itself made. "part" starts as an empty field and keeps ext_in connected
    // until a test points it elsewhere.
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        tet_mesh("model", 1, 1, 1);
        load("Field part;");
        add("measurement", "m", "in => <-.model; ext_in => <-.part;");
        run();
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // Gives the result of the last execution of "m" when it ran more than once, and -99 when it
    // did not run at all, so a change that fails to trigger the module cannot pass for either 0 or
    // 1.
    int result() {
        int r = -99;
        for (auto& run_ : run())
            if (run_.name == "m") r = run_.result;
        return r;
    }
    // The coordinates go in before pick_act is raised, so the point is complete by the time the
    // network runs.
    int pick(float x, float y, float z) {
        set_array("m.pick", OM_TYPE_FLOAT, std::vector<float>{x, y, z});
        set("m.pick_act", 1);
        return result();
    }
    // Picking is mode 1; pmode then selects one point (0), two points (1), three points (2) or the
    // continuous list (3). The run here leaves the module in that mode before the first pick.
    void pick_mode(int pmode) {
        set("m.mode", 1);
        set("m.pmode", pmode);
        EXPECT_EQ(result(), 1);
    }
    // Reads as many entries as the module's own count says. An entry that cannot be read is
    // skipped, so the result gets shorter and a comparison with the full expected list fails. Each
    // string read is released here with free.
    std::vector<std::string> strings(const std::string& count, const std::string& array) {
        std::vector<std::string> out;
        const int n = geti("m.out_str." + count);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            if (OMget_str_array_val(obj("m.out_str." + array), i, &s, 0) == 1 && s) out.emplace_back(s);
            std::free(s);
        }
        return out;
    }
    std::vector<std::string> info() { return strings("nnum", "information"); }
    std::vector<std::string> points() { return strings("nnum_pnt", "inform_pnt"); }
    // Cells of the single cell set of an output field (0 when it has none) and its node colours.
    int cells(const std::string& field) {
        int nsets = 0, n = 0;
        OMobj_id cs;
        if (FLDget_ncell_sets(obj(field), &nsets) != 1 || nsets < 1) return 0;
        EXPECT_EQ(FLDget_cell_set(obj(field), 0, &cs), 1);
        EXPECT_EQ(FLDget_ncells(cs, &n), 1);
        return n;
    }
    // Takes at most three values, the colour of the first node. With fewer values the vector is
    // shorter, so a comparison with a colour fails instead of reading past the end.
    std::vector<double> first_colour(const std::string& field) {
        std::vector<double> all = values(field + ".node_data[0].values");
        return std::vector<double>(all.begin(), all.begin() + std::min<size_t>(3, all.size()));
    }
};

// Yellow marks a measurement that still lacks points, red a complete one. A single pick is
// complete at once and is therefore red.
const std::vector<double> kRed = {1, 0, 0}, kYellow = {1, 1, 0};

TEST_F(Measure, TwoPicksGiveADistanceInProgressAndComplete) {
    pick_mode(1);
    ASSERT_EQ(pick(0, 0, 0), 1);
    EXPECT_EQ(info(), (std::vector<std::string>{"Mode: 2-pick Measurement", "Length:  *****(mm)  *****(cm)"}));
    EXPECT_EQ(points(), (std::vector<std::string>{"No.1  0 0 0", "No.2  ***** ***** *****"}));
    // out1 holds one cell per picked point and out2 one per segment between successive points, so
    // a lone point gives 1 and 0.
    EXPECT_EQ(cells("m.out1"), 1);
    EXPECT_EQ(first_colour("m.out1"), kYellow);
    EXPECT_EQ(cells("m.out2"), 0);

    ASSERT_EQ(pick(0, 12.5f, 0), 1);
    EXPECT_EQ(info()[1], "Length:  12.5(mm)  1.25(cm)");
    EXPECT_EQ(cells("m.out1"), 2);
    EXPECT_EQ(cells("m.out2"), 1);
    EXPECT_EQ(first_colour("m.out2"), kRed);
    EXPECT_FLOAT_EQ(static_cast<float>(getr("m.stock.md2_length")), 12.5f);

    // a third pick starts over; the same point twice empties the list
    ASSERT_EQ(pick(1, 1, 1), 1);
    EXPECT_EQ(geti("m.stock.md2_npnt"), 1);
    EXPECT_EQ(info()[1], "Length:  *****(mm)  *****(cm)");
    EXPECT_EQ(pick(1, 1, 1), 0);
    EXPECT_EQ(geti("m.stock.md2_npnt"), 0);
    // The innermost message comes first and the function that passed the failure on follows.
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0], " measurement : Error!! Point is same coordinates !!");
    EXPECT_EQ(reports()[1], " measurement : Error!! KZfunc_measurement_mode1");
}

TEST_F(Measure, ThreePicksGiveTwoLengthsAndTheAngle) {
    pick_mode(2);
    ASSERT_EQ(pick(3, 0, 0), 1);
    ASSERT_EQ(pick(0, 0, 0), 1);
    EXPECT_EQ(info(), (std::vector<std::string>{"Mode: 3-pick Measurement", "Length:  3(mm)  0.3(cm)",
                                                "Angle(deg.):  *****"}));
    EXPECT_EQ(cells("m.out1"), 2);
    EXPECT_EQ(cells("m.out2"), 1);
    EXPECT_EQ(first_colour("m.out2"), kYellow);
    // The second pick is the vertex: from (0, 0, 0) the arms run to (3, 0, 0) and (0, 4, 0), hence
    // 90 degrees. The text shows the sum 3 + 4 = 7, while the stock keeps the two lengths apart.
    ASSERT_EQ(pick(0, 4, 0), 1);
    EXPECT_EQ(info(), (std::vector<std::string>{"Mode: 3-pick Measurement", "Length:  7(mm)  0.7(cm)",
                                                "Angle(deg.):  90"}));
    EXPECT_EQ(points()[2], "No.3  0 4 0");
    EXPECT_EQ(cells("m.out2"), 2);
    EXPECT_EQ(first_colour("m.out1"), kRed);
    EXPECT_EQ(values("m.stock.md3_length"), (std::vector<double>{3, 4}));
    // a repeated point among three empties the list
    ASSERT_EQ(pick(5, 5, 5), 1);
    ASSERT_EQ(pick(6, 6, 6), 1);
    // The repeated point is the first of the three, not the one just before, so comparing only
    // neighbouring picks would not be enough to pass.
    EXPECT_EQ(pick(5, 5, 5), 0);
    EXPECT_EQ(geti("m.stock.md3_npnt"), 0);
}

TEST_F(Measure, OnePickShowsTheCoordinateInBothLanguages) {
    pick_mode(0);
    EXPECT_EQ(info(), (std::vector<std::string>{"Mode: 1-pick Measurement", "Coordinate:  (*****, *****, *****)"}));
    ASSERT_EQ(pick(1.5f, 2, -3), 1);
    EXPECT_EQ(info()[1], "Coordinate:  (1.5, 2, -3)");
    EXPECT_EQ(first_colour("m.out1"), kRed);
    // a pick of fewer than three values is no pick
    set_array("m.pick", OM_TYPE_FLOAT, std::vector<float>{7, 7});
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(info()[1], "Coordinate:  (1.5, 2, -3)");
    // Japanese texts with any other language setting
    setenv("XP_LANG", "ja", 1);
    set("m.sphere", 2.0);
    // Changing the environment alone alters nothing in the network; the new sphere size is what
    // makes the module run again and rebuild its texts.
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(info()[0], "モード：１点ピック計測");
    EXPECT_EQ(info()[1], "座標：  (1.5, 2, -3)");
}

TEST_F(Measure, ContinuousListWithItsPointListFile) {
    kz_test::TempDir dir;
    pick_mode(3);
    ASSERT_EQ(pick(0, 0, 0), 1);
    EXPECT_EQ(info(), (std::vector<std::string>{"Mode: Continuous-pick Measurement", "Number of Picked Points:  1",
                                                "Length:  *****(mm)  *****(cm)"}));
    EXPECT_EQ(cells("m.out1"), 1);
    EXPECT_EQ(cells("m.out2"), 0);
    ASSERT_EQ(pick(3, 0, 0), 1);
    ASSERT_EQ(pick(3, 4, 0), 1);
    EXPECT_EQ(info()[2], "Length:  7(mm)  0.7(cm)");
    EXPECT_EQ(points(), (std::vector<std::string>{"No.001  0 0 0", "No.002  3 0 0", "No.003  3 4 0"}));
    EXPECT_EQ(cells("m.out2"), 2);

    // written, then read back with a plain parse: the count, then the points
    const std::string path = dir.file("line.gpt");
    set("m.otname", path);
    ASSERT_EQ(result(), 1) << messages();
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    std::vector<double> numbers;
    for (std::string tok; in >> tok;) {
        char* end = nullptr;
        const double v = std::strtod(tok.c_str(), &end);
        // Only tokens that are numbers from end to end count, which drops words such as the header
        // tag.
        if (end && *end == '\0') numbers.push_back(v);
    }
    // Guards the step back by nine below. Comparing only the last nine values leaves numbers ahead
    // of the coordinates, such as the point count, out of the check.
    ASSERT_GE(numbers.size(), 9u);
    const std::vector<double> tail(numbers.end() - 9, numbers.end());
    EXPECT_EQ(tail, (std::vector<double>{0, 0, 0, 3, 0, 0, 3, 4, 0}));

    // a file of 350 points loads its first 300, and the 301st pick is ignored
    {
        // The inner scope closes the stream, so the whole file is on disk before the module is
        // told its name.
        std::ofstream many(dir.file("many.gpt"));
        many << "#VXgroup-points_v60\n350\n";
        for (int i = 0; i < 350; ++i) many << i << ".000000 0.000000 0.000000\n";
        many << "END\n";
    }
    set("m.inname", dir.file("many.gpt"));
    ASSERT_EQ(result(), 1) << messages();
    EXPECT_EQ(geti("m.stock.md4_npnt"), 300);
    // The points lie 1 apart along x, so the 300 kept span 299 segments; all 350 would give 349.
    EXPECT_FLOAT_EQ(static_cast<float>(getr("m.stock.md4_length")), 299);
    ASSERT_EQ(pick(9, 9, 9), 1);
    EXPECT_EQ(geti("m.stock.md4_npnt"), 300);

    // a name while another pick mode is on does nothing; an empty list writes no file
    set("m.clear", 1);
    ASSERT_EQ(result(), 1);
    set("m.otname", dir.file("empty.gpt"));
    ASSERT_EQ(result(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.gpt")));
    set("m.pmode", 0);
    ASSERT_EQ(result(), 1);
    set("m.otname", dir.file("other.gpt"));
    ASSERT_EQ(result(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.gpt")));
    // Covers the whole test: the shortened load, the ignored pick and the two names that wrote
    // nothing all pass without a message.
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Measure, SectionCuttingAndVolumeMeasures) {
    // a unit square of two triangles: the diagonal is inside and is no boundary
    cell_field("square", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "Tri", 3, {0, 1, 2, 0, 2, 3});
    cell_field("outline", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "Line", 2, {0, 1, 1, 2, 2, 3, 3, 0});
    tri_surface("octa");
    // Areas are divided by 100 for cm2 and volumes by 1000 for cm3. The square's two triangles
    // give 2 x 0.5 = 1, and the outline has no faces, so its area is 0. The octahedron has 8 faces
    // of edge sqrt(2), each sqrt(3) / 2 in area, together 6.9282; being a surface without
    // tetrahedra, it has volume 0.
    struct Case {
        int mode;
        const char* field;
        std::vector<std::string> text;
    } cases[] = {
        {2, "square", {"Mode: Slice Measurement", "Boundary Length:  4(mm)  0.4(cm)", "Surface Area:  1(mm2)  0.01(cm2)"}},
        {2, "outline", {"Mode: Slice Measurement", "Boundary Length:  4(mm)  0.4(cm)", "Surface Area:  0(mm2)  0(cm2)"}},
        {3, "model", {"Mode: Cutting Measurement", "Volume:  1(mm3)  0.001(cm3)"}},
        {4, "model", {"Mode: Volume Measurement", "Surface Area:  6(mm2)  0.06(cm2)", "Volume:  1(mm3)  0.001(cm3)"}},
        {4, "octa", {"Mode: Volume Measurement", "Surface Area:  6.9282(mm2)  0.069282(cm2)", "Volume:  0(mm3)  0(cm3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " of " + c.field);
        // The reference is replaced, not added to, so every case measures its own field alone.
        EXPECT_EQ(OMset_obj_ref(obj("m.ext_in"), obj(c.field), 0), 1);
        set("m.mode", c.mode);
        ASSERT_EQ(result(), 1) << messages();
        EXPECT_EQ(info(), c.text);
    }
    // a part of two nodes or fewer measures zeros, stored
    cell_field("tiny", {0, 0, 0, 1, 0, 0}, "Line", 2, {0, 1});
    EXPECT_EQ(OMset_obj_ref(obj("m.ext_in"), obj("tiny"), 0), 1);
    ASSERT_EQ(result(), 1);
    // The mode is still 4 from the last case of the loop, which is why the md7_ fields are the
    // ones to look at.
    EXPECT_EQ(geti("m.stock.md7_stk"), 1);
    EXPECT_EQ(getr("m.stock.md7_volume"), 0);
    // a part of quadrilaterals is refused
    cell_field("quads", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "Quad", 4, {0, 1, 2, 3});
    EXPECT_EQ(OMset_obj_ref(obj("m.ext_in"), obj("quads"), 0), 1);
    EXPECT_EQ(result(), 0);
    // Only the first two lines are pinned down; callers further out may add their own.
    ASSERT_GE(reports().size(), 2u);
    EXPECT_EQ(reports()[0], " measurement : Error!! cell type is not TRI or TETRA");
    EXPECT_EQ(reports()[1], " measurement : Error!! KZfunc_measurement_getin_mode34");
}

TEST_F(Measure, HidingResetsTheListsAndEmptiesTheMarkersButKeepsTheTexts) {
    pick_mode(1);
    ASSERT_EQ(pick(0, 0, 0), 1);
    ASSERT_EQ(pick(1, 0, 0), 1);
    // Copied before hiding, because the two-point list behind these texts is gone afterwards and
    // the texts can no longer be derived from it.
    const auto shown = info();
    set("m.visible", 0);
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(geti("m.stock.md2_npnt"), 0);
    EXPECT_EQ(cells("m.out1"), 0);
    EXPECT_EQ(cells("m.out2"), 0);
    EXPECT_EQ(info(), shown);
}

}  // namespace
