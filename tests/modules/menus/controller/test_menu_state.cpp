// The process-chain state from the working copy's file flags, and the small menu modules, on a small network.
#include <map>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

const char* const kOuts[21] = {"out_proc_s", "out_proc1", "out_proc2", "out_proc3", "out_proc4", "out_proc5",
                               "out_proc6",  "out_proc_e", "act_proc1", "act_proc2", "act_proc3", "act_proc41",
                               "act_proc42", "act_proc5", "act_proc6", "act_disp1", "act_disp2", "act_disp3",
                               "act_disp4",  "act_disp5", "act_disp6"};
const char* const kFlags[15] = {"fs_sys",  "fs_set",  "fs_pai",  "fs_ctm",  "fs_roi",  "fs_mesh", "fs_geom", "fs_prop",
                                "fs_forc", "fs_cond", "fs_soln", "fs_solc", "fs_phan", "fs_log",  "fs_rst"};

class MenuState : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmenuStatus menuStatus;");
        add("file_proc", "fp", "in => <-.menuStatus;");
    }
    // Sets the flags (all others 0) and "active", runs; the 21 outputs.
    std::vector<int> state(const std::map<std::string, int>& flags, int active = 1) {
        for (const char* f : kFlags) {
            auto it = flags.find(f);
            set(std::string("menuStatus.") + f, it == flags.end() ? 0 : it->second);
        }
        set("menuStatus.active", active);
        for (auto& r : run()) EXPECT_EQ(r.result, 1) << messages();
        std::vector<int> v;
        for (const char* o : kOuts) v.push_back(geti(std::string("fp.") + o));
        return v;
    }
};

TEST_F(MenuState, ProcessChainFollowsTheFiles) {
    struct Case {
        const char* what;
        std::map<std::string, int> flags;
        int active;
        std::vector<int> outs;  // states s 1-6 e | act_proc 1 2 3 41 42 5 6 | act_disp 1-6
    };
    const std::map<std::string, int> all = {{"fs_sys", 1},  {"fs_set", 1},  {"fs_pai", 1},  {"fs_ctm", 1},
                                            {"fs_roi", 1},  {"fs_phan", 1}, {"fs_mesh", 1}, {"fs_geom", 2},
                                            {"fs_prop", 1}, {"fs_forc", 1}, {"fs_soln", 1}, {"fs_solc", 1}};
    const Case cases[] = {
        {"start files only", {{"fs_sys", 1}, {"fs_set", 1}, {"fs_pai", 1}}, 1,
         {2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"every kind", all, 1, {2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1}},
        {"mesh without geometry", {{"fs_roi", 1}, {"fs_phan", 1}, {"fs_mesh", 1}}, 1,
         {0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
        {"CT volume without settings", {{"fs_sys", 1}, {"fs_ctm", 1}}, 1,
         {0, 2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"geometry not reconstructed", {{"fs_mesh", 1}, {"fs_geom", 1}}, 1,
         {0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
        {"inactive", all, 0, {2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(state(c.flags, c.active), c.outs);
        EXPECT_TRUE(reports().empty()) << messages();
    }
    // the same values again: nothing is written
    std::vector<int> stamps;
    for (const char* o : kOuts) stamps.push_back(OMget_obj_seq(obj(std::string("fp.") + o), 0));
    state(all, 0);
    for (int k = 0; k < 21; ++k) EXPECT_EQ(OMget_obj_seq(obj(std::string("fp.") + kOuts[k]), 0), stamps[k]) << kOuts[k];
}

TEST_F(MenuState, UnknownEditionWritesNothing) {
    state({{"fs_ctm", 1}});
    for (int edition : {0, 4}) {
        clear_records();
        set("fp.edition", edition);
        set("menuStatus.fs_ctm", 0);
        run();
        EXPECT_EQ(reports(), std::vector<std::string>{" file_proc : Error!! unknown SET EDITION !!"});
        EXPECT_EQ(geti("fp.out_proc1"), 2);
    }
}

TEST_F(MenuState, MenuValueVolumeMenuAndContrast) {
    add("menu_set", "ms");
    set_array<int>("ms.setmenus", OM_TYPE_INT, {3, 5, 5});
    set("ms.setval", 7);
    set("ms.menu", 4);
    run();
    EXPECT_EQ(geti("ms.outmenu"), 0);  // not listed: nothing written
    const int before = OMget_obj_seq(obj("ms.outmenu"), 0);
    set("ms.menu", 5);
    run();
    EXPECT_EQ(geti("ms.outmenu"), 7);
    EXPECT_GT(OMget_obj_seq(obj("ms.outmenu"), 0), before);

    add("menu_volume", "mv");
    set("mv.setmenu", 2);
    set("mv.setunread", 1);
    set("mv.nnodes", 8);
    set("mv.visible", 1);
    run();
    EXPECT_EQ(geti("mv.setmenu"), 2);  // shown: untouched
    set("mv.visible", 0);
    run();
    EXPECT_EQ(geti("mv.setmenu"), 0);
    EXPECT_EQ(geti("mv.setunread"), 0);

    add("contrast", "c");
    set("c.permin", 80.0);
    set("c.permax", 20.0);
    set("c.contrast", 3);
    run();
    EXPECT_EQ(geti("c.out.minval"), 0);  // inactive
    set("c.active", 1);
    run();
    EXPECT_EQ(geti("c.out.linking"), 3);
    EXPECT_EQ(geti("c.out.minval"), 51);
    EXPECT_EQ(geti("c.out.maxval"), 204);
    set("c.permin", 50.0);
    set("c.permax", 100.0);
    run();
    EXPECT_EQ(geti("c.out.minval"), 127);
    EXPECT_EQ(geti("c.out.maxval"), 255);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
