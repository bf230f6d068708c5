// read_after_geom on synthetic projects: the model in its second coordinate set with counts and changed flag,
// and missing or damaged geometry.
#include <gtest/gtest.h>

#include "modules/inout/readers_fixture.h"

namespace {

using AfterGeom = ReaderTest;

}  // namespace

TEST_F(AfterGeom, DeliversTheModelInItsSecondCoordinateSetWithCountsAndChangedFlag) {
    const std::string base = write();
    module("read_after_geom", "ra", "with_baxis = 1; changed_type = 1;");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_EQ(geti("ra.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("ra.out_info.nprop"), p.geom.nprop);
    EXPECT_EQ(geti("ra.out_info.nshell"), p.geom.a_nshell);
    EXPECT_EQ(geti("ra.out_info.nsolid"), p.geom.a_nsolid);
    std::vector<double> xyz;
    for (float v : p.geom.sets[1]) xyz.push_back(v);
    EXPECT_EQ(values("ra.out.coordinates.values"), xyz);
    EXPECT_EQ(geti("ra.out.ncell_sets"), 2);
    EXPECT_EQ(geti("ra.out2.changed"), 1);
    EXPECT_EQ(ints("ra.out2.ntruss"), (std::vector<int>{p.geom.ntruss[0], p.geom.ntruss[1]}));
    EXPECT_EQ(ints("ra.out3.axis_calc"), std::vector<int>(p.geom.axis_calc, p.geom.axis_calc + 5));
    EXPECT_TRUE(reports().empty()) << messages();

    // changed_type 0 leaves "changed" 0 whatever the file holds; without axes they stay reset
    set("ra.changed_type", 0);
    set("ra.with_baxis", 0);
    EXPECT_EQ(run().size(), 1u);
    EXPECT_EQ(geti("ra.out2.changed"), 0);
    EXPECT_EQ(ints("ra.out3.axis_calc"), std::vector<int>(5, 0));
    EXPECT_EQ(geti("ra.out_info.nnodes"), p.geom.a_nnodes);

    // a one-character name and an empty one: everything reset, nothing reported
    for (const char* name : {"x", ""}) {
        EXPECT_EQ(open(name), std::vector<int>{1});
        EXPECT_EQ(geti("ra.out_info.nnodes"), 0);
        EXPECT_EQ(geti("ra.out.nnodes"), 0);
        EXPECT_EQ(geti("ra.out.ncell_sets"), 0);
        EXPECT_EQ(geti("ra.out2.nnodes"), 0);
        EXPECT_EQ(ints("ra.out2.ntruss"), (std::vector<int>{0, 0}));
        open(base);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AfterGeom, MissingOrDamagedGeometryIsReportedWithCountsZero) {
    for (bool damaged : {false, true}) {
        const std::string base = write(kz_fixture::Options(), damaged ? "d" : "m");
        module("read_after_geom", damaged ? "rd" : "rm");
        if (damaged)
            damage(".geom", 400);
        else
            drop(".geom");
        EXPECT_EQ(open(base), std::vector<int>{0});
        EXPECT_EQ(reports(), chain("read_after_geom", {file_fault("KZfiles_read_geom_after", "model", "モデル",
                                                                  base + ".geom", !damaged)}));
        EXPECT_EQ(geti(std::string(damaged ? "rd" : "rm") + ".out_info.nnodes"), 0);
        set("file", "");
        run();
        clear_records();
        load(std::string("-") + (damaged ? "rd" : "rm") + ";");
    }
}
