// The coordinate rewrite rw_after_geom on a synthetic project.
#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz_rw::bytes;

// Changes the model coordinates held in the network, fires the rewrite and compares the project's
// .geom file with what was expected. SetUp reads the model, the axes and their form from that file
// before the module is linked to them, so a test starts with network and file in agreement.
// stored() reads the file again on its own, independent of the network objects.
class RwAfterGeom : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("KgeomAfterForm after; KbaxisForm axes; KsetForm settings;");
        KgeomAfterInfo info = {};
        ASSERT_EQ(KZfiles_read_geom_after(p.path(".geom").c_str(), 2, obj("model"), obj("after"), info), 1);
        ASSERT_EQ(KZfiles_read_geom_after_baxis(p.path(".geom").c_str(), 1, obj("axes")), 1);
        add("rw_after_geom", "ag", "filename => <-.file; geom_in => <-.model; baxis_in => <-.axes; set_io => <-.settings;");
        take_runs();
    }
    // Returns the coordinates of one set in the file, three floats per node, or an empty list when
    // the set cannot be read, so a failed read shows up as a mismatch.
    std::vector<float> stored(int set) {
        PRJform_geom g{};
        std::vector<float> out;
        if (KZforms_read_geom(p.path(".geom").c_str(), set, &g) == 1) out.assign(g.coords, g.coords + 3 * g.nnodes);
        KZforms_free_geom(&g);
        return out;
    }
};

TEST_F(RwAfterGeom, MovedCoordinatesReachTheFile) {
    float* xyz = nullptr;
    xp_long n = 0;
    ASSERT_EQ(FLDget_coord_n(obj("model"), &xyz, &n, OM_GET_ARRAY_RW), 1);
    // The shift grows with the index, so values written in the wrong order or place would not
    // compare equal.
    for (xp_long k = 0; k < n; ++k) xyz[k] += 0.5f * static_cast<float>(k);
    std::vector<float> moved(xyz, xyz + n);
    ARRfree(xyz);
    const auto set1 = stored(0);
    struct Case {
        int disp_nodes, out_restart, out_restart_after;
    };
    // The restart setting is cleared only when disp_nodes is on: it stays 1 in the first case,
    // drops to 0 in the second and is already 0 in the third.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 0}, Case{1, 0, 0}}) {
        set("settings.disp_nodes", c.disp_nodes);
        set("settings.out_restart", c.out_restart);
        set("ag.end", 0);
        set("ag.go_rewrite", geti("ag.go_rewrite") + 1);
        EXPECT_EQ(results(run()), std::vector<int>{1});
        EXPECT_EQ(geti("settings.out_restart"), c.out_restart_after);
        EXPECT_EQ(geti("ag.end"), 1);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(stored(2), moved);
    // Set 0 shares the file with the rewritten set 2 and must come through unchanged.
    EXPECT_EQ(stored(0), set1);
}

TEST_F(RwAfterGeom, AModelOfAnotherNodeCountIsRefused) {
    // Three nodes no longer match the node count stored in the file.
    ASSERT_EQ(FLDset_nnodes(obj("model"), 3), 1);
    const auto geom = bytes(p.path(".geom"));
    set("settings.disp_nodes", 1);
    set("settings.out_restart", 1);
    set("ag.go_rewrite", 1);
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_after_geom", {"KZfiles_rewrite_geom_coord"}));
    EXPECT_EQ(bytes(p.path(".geom")), geom);
    // The settings are changed before the coordinates are written, so a refused rewrite still
    // leaves the restart flag at 0, while the end flag is not raised.
    EXPECT_EQ(geti("settings.out_restart"), 0) << "the settings step is not undone";
    EXPECT_EQ(geti("ag.end"), 0);
}

}  // namespace
