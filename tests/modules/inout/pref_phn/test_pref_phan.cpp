// The panel pref_phan over phantom.phan and the user's copy in "temp".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "modules/inout/pref_fixture.h"

namespace fs = std::filesystem;

namespace {

class PrefPhan : public Pref {
protected:
    void write_phan(int phantype, int nslice, std::vector<double> rods, int pixel) {
        PRJform_phan p{};
        p.phantype = phantype;
        p.nslice = nslice;
        std::vector<int32_t> slices(nslice, 7);
        p.slicearr = slices.data();
        p.nrod = static_cast<int32_t>(rods.size());
        p.rodarr = rods.data();
        const size_t ncase = static_cast<size_t>(nslice) * rods.size();
        std::vector<int32_t> setrod(ncase, 1), coord(2 * ncase, 3), pix(ncase, pixel), gused(ncase, 1);
        std::vector<double> avg(ncase, 123.0);
        p.setrod = setrod.data(), p.coord = coord.data(), p.pixel = pix.data(), p.average = avg.data();
        p.gused = gused.data();
        p.xsize[1] = 50, p.ysize[1] = 60, p.a = 2.5, p.b = -3, p.ct_range[0] = -500, p.ct_range[1] = 900;
        ASSERT_EQ(KZforms_write_phan(base("phantom.phan").c_str(), &p), 1);
    }
    PRJform_phan read_phan() {
        PRJform_phan p{};
        EXPECT_EQ(KZforms_read_phan(base("phantom.phan").c_str(), &p), 1);
        return p;
    }
    std::vector<double> rods() { return values("ph.stock.rodarr"); }
};

TEST_F(PrefPhan, LoadShowsFactoryRodsOrTheStoredOnesUpToFive) {
    add("pref_phan", "ph");
    write_phan(1, 2, {1, 2, 3, 4}, 9);
    ASSERT_EQ(press("ph.visible"), 1) << messages();
    EXPECT_EQ(geti("ph.stock.phantype"), 1);
    EXPECT_EQ(geti("ph.stock.nslice"), 2);
    EXPECT_EQ(geti("ph.stock.nrod"), 3);
    EXPECT_EQ(rods(), (std::vector<double>{200, 100, 0, 0, 0}));
    EXPECT_EQ(geti("ph.stock.pixel"), 5);

    write_phan(0, 1, {10, 1e-12, 30, 40, 50, 60, 70}, 4);
    ASSERT_EQ(press("ph.cancel"), 1) << messages();
    EXPECT_EQ(geti("ph.stock.nrod"), 5);
    EXPECT_EQ(rods(), (std::vector<double>{10, 0, 30, 40, 50}));
    EXPECT_EQ(geti("ph.stock.pixel"), 4);

    write_phan(0, 0, {10, 20}, 4);
    ASSERT_EQ(press("ph.cancel", 2), 1);
    EXPECT_EQ(geti("ph.stock.pixel"), 0);
    EXPECT_EQ(rods(), (std::vector<double>{10, 20, 0, 0, 0}));
    EXPECT_TRUE(messages().empty()) << messages();
}

TEST_F(PrefPhan, AcceptWritesClearedCasesAndKeepsTheGraphResetGivesFactoryValues) {
    write_phan(0, 1, {10, 20}, 4);
    add("pref_phan", "ph");
    set("ph.stock.nslice", 3);
    set("ph.stock.phantype", 2);
    set("ph.stock.nrod", 5);
    set("ph.stock.rodarr[4]", 77.0);
    set("ph.stock.pixel", 6);
    ASSERT_EQ(press("ph.accept"), 1) << messages();
    PRJform_phan p = read_phan();
    EXPECT_EQ(p.phantype, 2);
    EXPECT_EQ(p.setting[0], 0);
    ASSERT_EQ(p.nslice, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.slicearr[i], -1);
    ASSERT_EQ(p.nrod, 5);
    EXPECT_EQ(p.rodarr[4], 77.0);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(p.setrod[i], 0);
        EXPECT_EQ(p.pixel[i], 6);
        EXPECT_EQ(p.average[i], 0.0);
        EXPECT_EQ(p.gused[i], 0);
        EXPECT_EQ(p.coord[2 * i + 1], 0);
    }
    EXPECT_EQ(p.a, 2.5);  // the regression graph stays as the file had it
    EXPECT_EQ(p.ct_range[1], 900);
    KZforms_free_phan(&p);

    // a panel of more rods than places writes five
    set("ph.stock.nrod", 9);
    ASSERT_EQ(press("ph.accept", 2), 1) << messages();
    p = read_phan();
    EXPECT_EQ(p.nrod, 5);
    KZforms_free_phan(&p);

    ASSERT_EQ(press("ph.reset"), 1) << messages();
    EXPECT_EQ(geti("ph.param.nslice"), 1);
    EXPECT_EQ(geti("ph.param.nrod"), 2);
    EXPECT_EQ(getr("ph.param.graph.a"), 1.0);
    EXPECT_EQ(values("ph.param.graph.ct_range"), (std::vector<double>{-1024, 1784}));
    EXPECT_EQ(geti("ph.stock.nrod"), 2);
    EXPECT_EQ(geti("ph.stock.phantype"), 0);
    EXPECT_EQ(rods(), std::vector<double>(5, 0.0));
    p = read_phan();
    EXPECT_EQ(p.nrod, 5);  // the reset does not touch the file
    KZforms_free_phan(&p);

    fs::remove(base("phantom.phan"));
    EXPECT_EQ(press("ph.visible"), 0);
    EXPECT_NE(messages().find("pref_phan : Error!! " +
                              file_fault("KZfiles_read_phan", "phantom", "ファントム", base("phantom.phan"), true)),
              std::string::npos);
    EXPECT_NE(messages().find("pref_phan : Error!! KZfunc_pref_phan_r"), std::string::npos);
}

}  // namespace
