// draw_truss on a small network: two truss groups selected, included, excluded and reset, with their list texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fld.h"
#include "module_fixture.h"

namespace {

// Runs the module on a network built in SetUp and checks it through its outputs and list arrays.
// Each step of the test sets parameters, runs, and then reads node counts with nodes() or list
// lines with texts(). The module's state carries over from one run to the next, so the steps
// depend on their order.
class DrawTruss : public ModuleTest {
protected:
    void SetUp() override {
        if (const char* l = std::getenv("XP_LANG")) lang_ = l;
        // Set before the base SetUp and the first run because the list texts follow the language,
        // as the last step with "japanese" shows.
        setenv("XP_LANG", "C", 1);
        ModuleTest::SetUp();
        tet_mesh("model", 3, 1, 1);
        load("KgeomAfterForm geom;");
        add("draw_truss", "dt", "in => <-.model; geom_in => <-.geom;");
        set("geom.nnodes", 16);
        set("geom.nsolid", 18);
        // The values agree with the groups below: 3 trusses in all (1 + 2) in 2 groups.
        set_array("geom.ntruss", OM_TYPE_INT, std::vector<int>{3, 2});
        set("geom.trussgrp[0].trussnum", 1);
        set_array("geom.trussgrp[0].trusslist", OM_TYPE_INT, std::vector<int>{0, 15});
        set("geom.trussgrp[1].trussnum", 2);
        // Two node pairs, 1-14 and 2-99. With 16 nodes the last valid index is 15, so 99 names no
        // node.
        set_array("geom.trussgrp[1].trusslist", OM_TYPE_INT, std::vector<int>{1, 14, 2, 99});
        run();
    }
    void TearDown() override {
        ModuleTest::TearDown();
        setenv("XP_LANG", lang_.c_str(), 1);
    }
    // Counts come in the order out1 to out4: the first two belong to included groups, the last two
    // to selected excluded ones.
    std::vector<int64_t> nodes() {
        std::vector<int64_t> out;
        for (const char* f : {"dt.out1", "dt.out2", "dt.out3", "dt.out4"}) {
            xp_long n = -1;
            FLDget_nnodes_n(obj(f), &n);
            out.push_back(n);
        }
        return out;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        int n = 0;
        OMget_array_size(obj("dt.stock.truss_strings"), &n);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            // The string is copied into the vector before it is freed; a failed read gives an
            // empty text, so the indices still match the lines.
            out.emplace_back(OMget_str_array_val(obj("dt.stock.truss_strings"), i, &s, 0) == 1 && s ? s : "");
            std::free(s);
        }
        return out;
    }
    void select(std::vector<int> lines) {
        set_array("dt.selectlist.selectedItems", OM_TYPE_INT, lines);
        set("dt.selectlist.numSelectedItems", static_cast<int>(lines.size()));
        run();
    }
    std::string lang_ = "C";
};

}  // namespace

TEST_F(DrawTruss, SelectIncludeExcludeAndReset) {
    EXPECT_EQ(texts(), (std::vector<std::string>{"## Truss Element (2) ##", "No.1 OFF Truss Element (element=1)",
                                                 "No.2 OFF Truss Element (element=2)"}));
    EXPECT_EQ(nodes(), (std::vector<int64_t>{0, 0, 0, 0}));
    // a selected excluded group is drawn in out3/out4 (its truss to node 99 is left out)
    select({2});
    // The 2 is the two ends of truss 1-14.
    EXPECT_EQ(nodes(), (std::vector<int64_t>{0, 0, 2, 18}));
    set("dt.include", 1);
    run();
    EXPECT_EQ(nodes(), (std::vector<int64_t>{2, 18, 0, 0}));
    EXPECT_EQ(texts()[2], "No.2 ON  Truss Element (element=2)");
    EXPECT_EQ(values("dt.stock.truss_rgb"), (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0}));
    // selecting an included group marks nothing
    select({2, 1});
    // Group 2 stays included (1) while group 1 becomes selected but excluded (2).
    EXPECT_EQ(values("dt.stock.truss_vis"), (std::vector<double>{2, 1}));
    EXPECT_EQ(nodes(), (std::vector<int64_t>{2, 18, 2, 18}));
    set("dt.include", 0);
    set("dt.exclude", 1);
    run();
    EXPECT_EQ(values("dt.stock.truss_vis"), (std::vector<double>{0, 0}));
    // only with calc_mode 2
    set("dt.calc_mode", 1);
    run();
    EXPECT_EQ(nodes(), (std::vector<int64_t>{0, 0, 0, 0}));
    // tdisp 0 resets every group; the next draw sets it back to 1
    set("dt.calc_mode", 2);
    set("dt.tdisp", 0);
    run();
    EXPECT_EQ(geti("dt.tdisp"), 0);
    EXPECT_EQ(texts()[1], "No.1 OFF Truss Element (element=1)");
    set("dt.sphere_size", 2.0);
    run();
    EXPECT_EQ(geti("dt.tdisp"), 1);
    setenv("XP_LANG", "japanese", 1);
    set_array("geom.ntruss", OM_TYPE_INT, std::vector<int>{0, 0});
    run();
    // With zero counts only the title remains, although the trussgrp entries are still filled.
    EXPECT_EQ(texts(), std::vector<std::string>{"## トラス要素 (none) ##"});
    EXPECT_TRUE(reports().empty()) << messages();
}
