// phan_control, page 1: known phantom models located in every slice entry of a synthetic CT volume, and the
// rods of a user-defined phantom picked, given densities and measured again.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../examples/phantom_draw.h"
#include "modules/manipul/phantom_fixture.h"

namespace {

class PhanRods : public PhantomTest {
protected:
    void SetUp() override {
        PhantomTest::SetUp();
        add("phan_control", "ctl");
    }
    int change(const std::string& path, int v) {
        set(path, v);
        auto ran = run();
        return ran.empty() ? -1 : ran[0].result;
    }
    // Opens the project and spreads `n` entries over the first n slices.
    void open_with_entries(int n) {
        set("ctl.filename", project());
        run();
        set(info("p1_nslice"), n);
        press("m0_setslice");
        set(info("p1_range"), 0.0);
        change("ctl.slice", 0);
        press("m0_allslice");
        ASSERT_EQ(flags()[0], 1);
    }
};

// Known model: QRM-BDC drawn into three of four slices; located in each, measured, fitted and accepted.
TEST_F(PhanRods, KnownPhantomLocatedInEverySliceEntry) {
    const double a = 0.5, b = -20.0, pixel = 0.5;
    const auto& m = kz_phantom::model(1);
    // the template the installation carries
    const std::string icons = install_dir() + "/icon/phn";
    std::filesystem::create_directories(icons);
    std::filesystem::copy_file(KZ_BINARY_DIR "/icon/phn/QRM-BDC.x", icons + "/QRM-BDC.x");
    const kz_phantom::Placement places[4] = {{250.0, 380.0, 12.5, false, pixel},
                                             {0, 0, 0, false, pixel},  // no phantom in this slice
                                             {262.0, 372.0, -8.0, false, pixel},
                                             {255.0, 385.0, 3.0, false, pixel}};
    std::vector<std::vector<int16_t>> slices;
    for (int k = 0; k < 4; ++k)
        slices.push_back(kz_phantom::draw_slice(512, 512, m, k == 1 ? nullptr : &places[k], a, b, 20.0, 30 + k));
    write_ct(512, 512, 4, pixel, 1.0, -1000, 3000,
             [&](int i, int j, int k) { return slices[k][static_cast<size_t>(j) * 512 + i]; });
    open_with_entries(4);
    EXPECT_EQ(ints(g("slicearr")), (std::vector<int>{0, 1, 2, 3}));

    // the phantom type applied on page 1: three rods, their densities, radius 14.4 mm on 0.5 mm pixels
    set("ctl.mode", 1);
    run();
    set(info("p2_phantype"), 1);
    EXPECT_EQ(press("m1_phanchg"), 1);
    EXPECT_EQ(geti(g("phantype")), 1);
    EXPECT_EQ(values(g("rodarr")), (std::vector<double>{200, 100, 0}));
    EXPECT_EQ(geti(info("p2_pixel")), 14);
    EXPECT_EQ(point(11).pixel, 14);

    // the region around the phantom of the first entry
    std::vector<unsigned char> roi(512 * 512, 0);
    for (int y = 250; y < 510; ++y)
        for (int x = 120; x < 390; ++x) roi[static_cast<size_t>(y) * 512 + x] = 1;
    image2d("roi", 512, 512, roi);
    load("ctl { in_roi => <-.roi; };");
    auto ran = run();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.back().result, 1) << messages();
    for (int s : {0, 2, 3}) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("entry " + std::to_string(s) + " rod " + std::to_string(k));
            double x = 0, y = 0;
            kz_phantom::rod_in_slice(m, places[s], k, x, y);
            const Pt p = point(s * 3 + k);
            EXPECT_EQ(p.setrod, 1);
            EXPECT_EQ(p.gused, 1);
            EXPECT_EQ(p.pixel, 14);
            // the locator's own tolerance of 2 pixels plus the rounding of the window's place
            EXPECT_NEAR(p.coord[0], x, 2.5);
            EXPECT_NEAR(p.coord[1], y, 2.5);
            EXPECT_NEAR(p.average, kz_phantom::ct_of(m.density[m.order[k]], a, b), 10.0);
        }
    }
    // the slice without a phantom keeps its points open (flag 1 stays 0), and says so
    EXPECT_EQ(point(3).setrod, 0);
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0}));
    ASSERT_EQ(reports().size(), 1u) << messages();
    EXPECT_EQ(reports()[0].rfind(" phan_control : Error!! the phantom was not located in slice entry 2 (slice 2): "
                                 "best match 0.",
                                 0),
              0u)
        << messages();
    EXPECT_NE(reports()[0].find(", below 0.70"), std::string::npos) << messages();
    clear_records();

    // the entry without a phantom moved to a slice that has one: located there alone, the list complete
    set("ctl.mode", 0);
    run();
    set("ctl.m0_selected", 1);
    run();
    change("ctl.slice", 3);
    press("m0_chgslice");
    set("ctl.mode", 1);
    run();
    roi[0] = 0;
    image2d("roi2", 512, 512, roi);
    load("ctl { in_roi => <-.roi2; };");
    run();
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));
    set("ctl.mode", 2);
    run();
    EXPECT_EQ(press("m2_accept"), 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));
    const Graph gr = graph();
    EXPECT_NEAR(gr.a, a, 0.02 * a);
    EXPECT_NEAR(gr.b, b, 3.0);
    EXPECT_TRUE(reports().empty()) << messages();

    // without the template: nothing can be located
    std::filesystem::remove(icons + "/QRM-BDC.x");
    set("ctl.mode", 1);
    run();
    image2d("roi3", 512, 512, roi);
    clear_records();
    load("ctl { in_roi => <-.roi3; };");
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" phan_control : Error!! KZlocate_phantom",
                                                   " phan_control : Error!! KZfunc_phan_control_m200set"}));
}

TEST_F(PhanRods, StepsOfKnownModelsWaitForTheSliceList) {
    write_ct(16, 16, 4, 0.7, 1.0, -1000, 3000);
    set("ctl.filename", project());
    run();
    // an incomplete slice list: m20set does nothing
    set(info("p2_phantype"), 2);
    set("ctl.mode", 1);
    EXPECT_EQ(run().at(0).result, 1);
    EXPECT_EQ(geti(g("phantype")), 0);
    EXPECT_EQ(geti(g("nrod")), 2);
    // with the list complete: B-MAS200, five rods, radius 12.0 mm on 0.7 mm pixels
    set("ctl.mode", 0);
    run();
    set(info("p1_nslice"), 2);
    press("m0_setslice");
    press("m0_allslice");
    set("ctl.mode", 1);
    run();
    EXPECT_EQ(geti(g("phantype")), 2);
    EXPECT_EQ(values(g("rodarr")), (std::vector<double>{200, 150, 100, 50, 0}));
    EXPECT_EQ(geti(info("p2_pixel")), 8);
    EXPECT_EQ(geti(info("p2_nrod")), 5);
    EXPECT_DOUBLE_EQ(getr(info("p2_value5")), 0.0);
    EXPECT_DOUBLE_EQ(getr(info("p2_value2")), 150.0);
    // the same type again only refreshes the panel: the points keep their values
    put_point(3, 1, 42.0, 1, 5, 6, 8);
    set(info("p2_pixel"), 99);
    press("m1_phanchg");
    EXPECT_EQ(point(3).average, 42.0);
    EXPECT_EQ(geti(info("p2_pixel")), 8);
    // the hand steps do nothing with a known model
    set(info("p2_nrod"), 3);
    EXPECT_EQ(press("m1_setrod"), 1);
    EXPECT_EQ(geti(g("nrod")), 5);
    EXPECT_TRUE(reports().empty()) << messages();
}

// A user-defined phantom: rod count, picks in the shown slice, typed densities, measuring again.
TEST_F(PhanRods, HandSetRods) {
    // CT value i + 10 j + 100 k at column i, row j of slice k
    write_ct(16, 16, 4, 1.0, 1.0, -1000, 3000, [](int i, int j, int k) { return i + 10 * j + 100 * k; });
    open_with_entries(2);
    set("ctl.mode", 1);
    run();
    set(info("p2_nrod"), 9);  // held to 5
    EXPECT_EQ(press("m1_setrod"), 1);
    EXPECT_EQ(geti(g("nrod")), 5);
    EXPECT_EQ(geti(info("p2_nrod")), 5);
    set(info("p2_nrod"), 2);
    EXPECT_EQ(press("m1_setrod"), 1);
    EXPECT_EQ(geti(g("nrod")), 2);
    EXPECT_EQ(values(g("rodarr")), (std::vector<double>{0, 0}));

    // rod 1 of entry 0 picked on slice 0: set in every entry that lacks it, the selection moves to rod 2
    change("ctl.slice", 0);
    set("ctl.m1_select", 0);
    run();
    set(info("p2_pixel"), 0);
    set_array("ctl.m1_picked", OM_TYPE_INT, std::vector<int>{3, 4});
    EXPECT_EQ(run().at(0).result, 1);
    EXPECT_EQ(point(0).average, 43.0);  // radius 0: the centre value itself
    EXPECT_EQ(point(2).average, 143.0);
    EXPECT_EQ(point(2).coord[0], 3);
    EXPECT_EQ(point(1).setrod, 0);
    EXPECT_EQ(geti("ctl.m1_select"), 1);
    // rod 2 picked outside the slice: stored at the nearest edge pixel
    set_array("ctl.m1_picked", OM_TYPE_INT, std::vector<int>{40, -5});
    run();
    EXPECT_EQ(point(1).coord[0], 15);
    EXPECT_EQ(point(1).coord[1], 0);
    EXPECT_EQ(point(3).average, 115.0);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));

    // all set: a pick on slice 1 near rod 2 of entry 1 moves and measures only that rod
    change("ctl.slice", 1);
    set_array("ctl.m1_picked", OM_TYPE_INT, std::vector<int>{12, 2});
    run();
    EXPECT_EQ(geti("ctl.m1_select"), 3);
    EXPECT_EQ(point(3).coord[0], 12);
    EXPECT_EQ(point(3).average, 132.0);
    EXPECT_EQ(point(2).coord[0], 3);

    // typed densities: the fit follows
    set("ctl.m1_select", 0);
    run();
    set(info("p2_value"), 200.0);
    EXPECT_EQ(press("m1_setval"), 1);
    set("ctl.m1_select", 1);
    run();
    set(info("p2_value"), 50.0);
    EXPECT_EQ(press("m1_setval"), 1);
    EXPECT_EQ(values(g("rodarr")), (std::vector<double>{200, 50}));
    EXPECT_NE(graph().a, 1.0);

    // the selected point shows its slice and density
    change("ctl.slice", 0);
    set("ctl.m1_select", 2);
    run();
    EXPECT_EQ(geti("ctl.slice"), 1);
    EXPECT_DOUBLE_EQ(getr(info("p2_value")), 200.0);
    EXPECT_EQ(geti(info("p2_pixel")), 0);

    // measured again with radius 1: the acceptance is cleared, the rods stay set
    set("ctl.mode", 3);
    run();
    press("m2_accept");
    set("ctl.mode", 1);
    run();
    set(info("p2_pixel"), 1);
    EXPECT_EQ(press("m1_setpixel1"), 1);
    EXPECT_EQ(point(2).pixel, 1);
    EXPECT_EQ(point(2).average, 143.0);  // a disc of the linear field has the centre's mean
    EXPECT_EQ(point(0).pixel, 0);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));
    set(info("p2_pixel"), 2);
    EXPECT_EQ(press("m1_setpixel2"), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(point(i).pixel, 2);
    // at the edge the disc is cut by the slice: (15, 0) with radius 2 on slice 0
    EXPECT_NEAR(point(1).average, (15.0 + 13 + 14 + 15 + 24 + 25 + 35) / 7.0, 1e-9);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace

namespace {

// The region of the locator step: a single row finds no window, values that are not bytes are refused.
TEST_F(PhanRods, RegionChecks) {
    write_ct(16, 16, 2, 0.5, 1.0, -1000, 3000);
    open_with_entries(2);
    set("ctl.mode", 1);
    run();
    set(info("p2_phantype"), 1);
    press("m1_phanchg");
    std::vector<unsigned char> row(16 * 16, 0);
    for (int x = 2; x < 12; ++x) row[5 * 16 + x] = 1;
    image2d("one_row", 16, 16, row);
    load("ctl { in_roi => <-.one_row; };");
    EXPECT_EQ(run().at(0).result, 1);
    EXPECT_EQ(point(0).setrod, 0);
    EXPECT_TRUE(reports().empty()) << messages();

    ct_volume("shorts", 16, 16, 1, std::vector<short>(256, 1));
    load("ctl { in_roi => <-.shorts; };");
    EXPECT_EQ(run().at(0).result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" phan_control : Error!! node_data_type is not BYTE.",
                                                   " phan_control : Error!! KZfunc_phan_control_m200set"}));
}

}  // namespace
