// The optional panels' selectors: a button press as a kind and a project source, and the merged project name.
#include "module_fixture.h"

namespace {

class PanelSelectors : public ModuleTest {};

TEST_F(PanelSelectors, ButtonsGiveKindAndSource) {
    load("KmenuStatus menuStatus { prjname = \"/projects/tmp/vx_tmp.sys\"; };");
    add("control_pre1", "pre", "stat => <-.menuStatus;");
    // two buttons in one update: the earlier in the list wins; the working project is handed on at once
    set("pre.pe_mode", 1);
    set("pre.e_graph", 1);
    set("pre.p_mesh", 1);
    run();
    EXPECT_EQ(geti("pre.access_no"), 3);
    EXPECT_EQ(geti("pre.filetype"), 1);
    EXPECT_EQ(gets("pre.type1_filename"), "/projects/tmp/vx_tmp.sys");
    EXPECT_EQ(geti("pre.type0_brows"), 0);

    // a button back to 0 does nothing; a chosen project asks for the file dialog
    set("pre.access_no", 0);
    set("pre.p_mesh", 0);
    run();
    EXPECT_EQ(geti("pre.access_no"), 0);
    set("pre.pe_mode", 0);
    set("pre.e_stl2", 1);
    run();
    EXPECT_EQ(geti("pre.access_no"), 9);
    EXPECT_EQ(geti("pre.filetype"), 0);
    EXPECT_EQ(geti("pre.type0_brows"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PanelSelectors, NamesMergeWithTheChosenFileFirst) {
    add("control_pre2", "pre2");
    set("pre2.in2_name", "/projects/tmp/vx_tmp.sys");
    run();
    EXPECT_EQ(gets("pre2.out_name"), "/projects/tmp/vx_tmp.sys");
    set("pre2.in1_name", "/data/case1.sys");
    set("pre2.in2_name", "/projects/tmp/other.sys");
    run();
    EXPECT_EQ(gets("pre2.out_name"), "/data/case1.sys");
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
