// draw_presurf on a small network: the used slots coloured by slot, the axis marker and the box line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "module_fixture.h"

namespace {

// Slots are filled one by one with slot(), but a slot takes part in the drawing through its flag
// in "ms.used", which each test sets itself.
class Presurf : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiSurfBase ms; KsurfOffset soff; Field ref;");
        add("draw_presurf", "pv", "msurf_in => <-.ms; soff_in => <-.soff; fld_in => <-.ref;");
    }
    // Slot k: n nodes at x = k, one triangle (0, 1, 2).
    void slot(int k, int n) {
        const std::string s = "ms.surfbase[" + std::to_string(k) + "].";
        set(s + "nnodes", n);
        std::vector<float> c;
        // The slot number is the x coordinate of its nodes. At least three nodes are needed, since
        // the triangle names nodes 0 to 2.
        for (int i = 0; i < n; ++i) c.insert(c.end(), {static_cast<float>(k), static_cast<float>(i), 0});
        set_array(s + "coord", OM_TYPE_FLOAT, c);
        set(s + "ntri", 1);
        set_array(s + "tri_list", OM_TYPE_INT, std::vector<int>{0, 1, 2});
    }
    std::vector<float> floats(const std::string& path) {
        std::vector<float> out;
        for (double d : values(path)) out.push_back(static_cast<float>(d));
        return out;
    }
    std::vector<int64_t> conn(const std::string& f) {
        OMobj_id cs;
        xp_long* c = nullptr;
        xp_long n = 0;
        std::vector<int64_t> out;
        // An empty list means that the field has no first cell set or that its node list could not
        // be read.
        if (FLDget_cell_set(obj(f), 0, &cs) != 1 || FLDget_node_connect_w(cs, &c, &n, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(c, c + n);
        // The array obtained for reading has to be released by the caller, so it is copied out
        // first.
        ARRfree(c);
        return out;
    }
    int go() {
        int r = -99;
        for (auto& m : run())
            if (m.name == "pv") r = m.result;
        return r;
    }
};

}  // namespace

TEST_F(Presurf, SlotsColouredAndSizedByTheSlotsUsed) {
    slot(0, 4);
    slot(2, 3);
    slot(8, 3);
    // Ten flags, one per slot; slots 0, 2 and 8 are in use.
    set_array("ms.used", OM_TYPE_INT, std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    // stored totals larger than the slots hold: the output follows the slots
    set("ms.all_nnodes", 100);
    set("ms.all_ntri", 50);
    ASSERT_EQ(go(), 1) << messages();
    xp_long nn = 0;
    ASSERT_EQ(FLDget_nnodes_n(obj("pv.out_geom"), &nn), 1);
    // 4 + 3 + 3 nodes. The fourth node of slot 0 is counted although no triangle uses it.
    EXPECT_EQ(nn, 10);
    const std::vector<float> rgb = floats("pv.out_geom.node_data[0].values");
    ASSERT_EQ(rgb.size(), 30u);
    EXPECT_EQ(std::vector<float>(rgb.begin(), rgb.begin() + 3), (std::vector<float>{1, 1, 0}));
    // Colours are three floats per node, so slot 2 starts at 4 * 3 = 12 and slot 8 at 7 * 3 = 21.
    // The colour goes by the slot number, not by the position among the used slots.
    EXPECT_EQ(std::vector<float>(rgb.begin() + 12, rgb.begin() + 15), (std::vector<float>{0, 1, 1}));
    EXPECT_EQ(std::vector<float>(rgb.begin() + 21, rgb.begin() + 24), (std::vector<float>{0, 1, 0}));  // slot 8
    // The slots are packed without gaps and their node numbers shifted by the nodes before them: 0
    // for slot 0, 4 for slot 2 and 7 for slot 8.
    EXPECT_EQ(conn("pv.out_geom"), (std::vector<int64_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Presurf, AxisMarkerAndBoxLine) {
    slot(0, 3);
    set_array("ms.used", OM_TYPE_INT, std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    set("ms.all_nnodes", 3);
    set("ms.all_ntri", 1);
    // Stored as minimum and maximum for each axis in turn. Slot 0 itself is far smaller, so the
    // box below shows that these stored extents are used.
    set_array("ms.all_extents", OM_TYPE_FLOAT, std::vector<float>{0, 10, 0, 20, 0, 30});
    set("soff.axis_num", 1);
    set("soff.pointsize", 2.5);
    set_array("soff.axis_coord", OM_TYPE_FLOAT, std::vector<float>{1, 2, 3, 4, 5, 6});
    OMobj_id f = obj("ref");
    ASSERT_EQ(FLDset_nnodes(f, 2), 1);
    ASSERT_EQ(FLDset_nspace(f, 3), 1);
    std::vector<float> c = {-5, -5, -5, 5, 5, 5};
    // The length counts floats, two nodes of three coordinates, so the node count and the
    // dimension are set first.
    ASSERT_EQ(FLDset_coord(f, c.data(), 6, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(go(), 1) << messages();
    // With axis_num 1 the first of the two axis points is marked, and the marker carries the point
    // size as its node data.
    EXPECT_EQ(floats("pv.out_geom3.coordinates.values"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(floats("pv.out_geom3.node_data[0].values"), std::vector<float>{2.5f});
    // The box line joins two opposite corners of the union of both extents: the minimum comes from
    // the reference field, the maximum from the surfaces.
    EXPECT_EQ(floats("pv.out_geom4.coordinates.values"), (std::vector<float>{-5, -5, -5, 10, 20, 30}));
    // the axis on: the line is drawn, the marker goes
    set("soff.axis_on", 1);
    ASSERT_EQ(go(), 1) << messages();
    xp_long n = -1;
    FLDget_nnodes_n(obj("pv.out_geom3"), &n);
    EXPECT_EQ(n, 0);
    // The axis from (1, 2, 3) to (4, 5, 6) spans 3 in each coordinate and grows by half of that,
    // 1.5, at both ends.
    EXPECT_EQ(floats("pv.out_geom2.coordinates.values"), (std::vector<float>{-0.5f, 0.5f, 1.5f, 5.5f, 6.5f, 7.5f}));
}
