// The post-processing panels: stock panels MOD1-MOD9 declared in the edition's family, the newest hidden again,
// and the result panel opened and closed in place.
#include "panels_fixture.h"

namespace {

const char* const kPostTypes[] = {"KpostCTBI",    "KpostCTDW",    "KpostRoiBI",    "KpostRoiDW",    "KpostMeshBI",
                                  "KpostMeshDW",  "KpostPropBI",  "KpostPropDW",   "KpostForcBI",   "KpostForcDW",
                                  "KexportCtmDW", "KexportRoiBI", "KexportRoiDW",  "KexportMeshBI", "KexportMeshDW",
                                  "KexportGeomBI", "KexportGeomDW", "KgraphSolvBI", "KgraphSolvDW"};

class PostPanels : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        std::string net;
        for (const char* t : kPostTypes) net += kz_test::panel_type(t);
        net += kz_test::panel_type("ResultPanel");
        net += "group Net {\n  group Execution { int Delete = 1; int DeleteOpt = 1; };\n  KmenuStatus menuStatus;\n"
               "  ResultPanel KpostSolv;\n};\nNet net;\n";
        load(net);
        set("net.menuStatus.prjname", prjname_);
        cp_ = add("control_post", "cp",
                  "relative => <-.net; stat => <-.net.menuStatus; delete => <-.net.Execution.Delete; "
                  "delete_opt => <-.net.Execution.DeleteOpt; edition = 1;");
    }
    void edition(int e) {
        Quiet q(cp_);
        set("cp.edition", e);
    }
    int press(const std::string& name) { return PanelTest::press("cp." + name); }
    OMobj_id cp_ = OMnull_obj;
};

TEST_F(PostPanels, StockPanelsInTheEditionsFamily) {
    struct Row {
        int edition;
        const char* button;
        const char* type;
        const char* title;  // nullptr: the type's own stays
    };
    const Row rows[] = {
        {1, "button1", "KpostCTDW", nullptr},          {2, "button1", "KpostCTBI", nullptr},
        {3, "button3", "KpostMeshDW", "Mesh Geometry"}, {2, "button4", "KpostPropBI", "Material Property"},
        {1, "button5", "KpostForcDW", "Load/Constraint"}, {2, "buttonE1", "KexportCtmDW", nullptr},
        {3, "buttonE2", "KexportRoiDW", nullptr},      {2, "buttonE3", "KexportMeshBI", nullptr},
        {1, "buttonE4", "KexportGeomDW", nullptr},     {2, "buttonE5", "KgraphSolvBI", nullptr},
    };
    // the counter runs 1 to 9 and starts again at 1, whether or not the slot's object still exists
    int slot = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        slot = slot + 1 >= 10 ? 1 : slot + 1;
        const std::string mod = "net.MOD" + std::to_string(slot);
        if (declared(mod)) load("-" + mod + ";");
        edition(r.edition);
        set("net.menuStatus.active", 1);
        EXPECT_EQ(press(r.button), 1);
        EXPECT_EQ(geti("cp.stock_no"), slot);
        ASSERT_TRUE(declared(mod));
        EXPECT_EQ(gets(mod + ".tname"), r.type);
        EXPECT_EQ(gets(mod + ".Status.filename"), prjname_);
        EXPECT_EQ(gets(mod + ".Status.title"), r.title ? r.title : "");
        EXPECT_EQ(geti(mod + ".Status.visible"), 1);
        EXPECT_EQ(geti(mod + ".Status.mode"), 0);
        EXPECT_EQ(geti(mod + ".Status.ext_mode"), 0);
        EXPECT_EQ(geti("net.menuStatus.active"), 0);
    }
    EXPECT_EQ(slot, 1);

    // a slot whose object still exists is not declared again; once destroyed, Japanese titles
    setenv("XP_LANG", "ja", 1);
    edition(1);
    EXPECT_EQ(press("button3"), 1);
    EXPECT_EQ(gets("net.MOD2.tname"), "KpostCTBI");
    load("-net.MOD3;");
    EXPECT_EQ(press("button3"), 1);
    EXPECT_EQ(gets("net.MOD3.Status.title"), "メッシュ形状");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PostPanels, RemovalHidesTheNewestAndTheResultPanelOpensInPlace) {
    for (int i = 0; i < 2; ++i) EXPECT_EQ(press("button1"), 1);
    set("net.menuStatus.active", 0);
    set("net.Execution.Delete", 0);
    auto ran = run();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(geti("net.MOD2.Status.visible"), 0);
    EXPECT_EQ(gets("net.MOD2.Status.filename"), "");  // the removed panel no longer names the project
    EXPECT_EQ(geti("net.MOD1.Status.visible"), 1) << "the others follow the switch, which is on again";
    EXPECT_EQ(gets("net.MOD1.Status.filename"), prjname_);
    EXPECT_EQ(geti("cp.deled_no"), 2);
    EXPECT_EQ(geti("cp.stock_no"), 2);
    EXPECT_EQ(geti("cp.delsync"), 1);
    EXPECT_EQ(geti("net.Execution.DeleteOpt"), 1);
    EXPECT_EQ(geti("net.menuStatus.active"), 1);

    // the result panel: opened in place, closed by its own switch
    EXPECT_EQ(press("button_opt"), 1);
    EXPECT_EQ(gets("net.KpostSolv.Status.filename"), prjname_);
    EXPECT_EQ(gets("net.KpostSolv.Status.title"), "Result");
    EXPECT_EQ(geti("net.KpostSolv.Status.visible"), 1);
    EXPECT_EQ(geti("net.KpostSolv.Status.mode"), 0);
    EXPECT_EQ(geti("net.menuStatus.active"), 0);
    set("net.Execution.DeleteOpt", 0);
    run();
    EXPECT_EQ(geti("net.KpostSolv.Status.visible"), 0);
    EXPECT_EQ(gets("net.KpostSolv.Status.filename"), "");
    EXPECT_EQ(geti("net.Execution.DeleteOpt"), 1);
    EXPECT_EQ(geti("net.KpostSolv.Status.visible"), 0);
    EXPECT_EQ(geti("net.menuStatus.active"), 1);
    EXPECT_EQ(geti("net.MOD1.Status.visible"), 1);

    // a button and a switch in one update: the button wins
    {
        Quiet q(cp_);
        set("net.Execution.Delete", 0);
        set("cp.button_opt", 100);
    }
    EXPECT_EQ(press("button2"), 1);
    EXPECT_TRUE(declared("net.MOD3"));
    EXPECT_EQ(geti("net.KpostSolv.Status.visible"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PostPanels, FailuresAndNamesThatCannotAddStatements) {
    // an unknown edition: reported, nothing added, the counter advanced all the same
    edition(4);
    EXPECT_EQ(press("button1"), 0);
    EXPECT_EQ(reports(), std::vector<std::string>{" control_post : Error!! unknown SET EDITION !!"});
    EXPECT_EQ(geti("cp.stock_no"), 1);
    EXPECT_FALSE(declared("net.MOD1"));
    clear_records();

    // a project name with quotes lands whole in the file name; one with a line end adds nothing
    edition(1);
    const std::string quoted = "/p\\q\"; mode = 7; };\n";
    set("net.menuStatus.prjname", quoted.substr(0, quoted.size() - 1));
    EXPECT_EQ(press("button1"), 1);
    EXPECT_EQ(gets("net.MOD2.Status.filename"), quoted.substr(0, quoted.size() - 1));
    EXPECT_EQ(geti("net.MOD2.Status.mode"), 0);
    EXPECT_EQ(press("button_opt"), 1);
    EXPECT_EQ(gets("net.KpostSolv.Status.filename"), quoted.substr(0, quoted.size() - 1));
    set("net.menuStatus.prjname", quoted + "-KpostSolv;\nKpostCTDW MOD9 {};");
    EXPECT_EQ(press("button1"), 0);
    EXPECT_EQ(press("button_opt"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" control_post : Error!! get parameter(prjname)",
                                                   " control_post : Error!! KZfunc_control_post_add_DW",
                                                   " control_post : Error!! get parameter(prjname)",
                                                   " control_post : Error!! KZfunc_control_post_vis"}));
    EXPECT_FALSE(declared("net.MOD3"));
    EXPECT_FALSE(declared("net.MOD9"));
    EXPECT_TRUE(declared("net.KpostSolv"));
}

}  // namespace
