// The optional panels: loaded into ten slots MOD0-MOD9 once the project's system file shows the files they need
// (a numbered reason otherwise), hidden and freed when switched off, and their objects destroyed on request.
#include <filesystem>

#include "panels_fixture.h"

namespace {

const char* const kTypes[] = {
    "KpostCTBI",      "KpostCTDW",       "KpostRoiBI",    "KpostRoiDW",    "KpostMeshBI",  "KpostMeshDW",
    "KpostPropBI",    "KpostPropDW",     "KpostForcBI",   "KpostForcDW",   "KpostSolvBI",  "KpostSolvDW",
    "KpostSolvLiteBI", "KpostSolvLiteDW", "KexportCtmDW",  "KexportRoiBI",  "KexportRoiDW", "KexportMeshBI",
    "KexportMeshDW",  "KexportGeomBI",   "KexportGeomDW", "KgraphSolvBI",  "KgraphSolvDW", "KspecSIMP"};

class OptionalPanels : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        std::string net;
        for (const char* t : kTypes) net += kz_test::panel_type(t);
        net += "group Net {\n  group Execution { int Delete[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}; };\n"
               "  KmenuStatus menuStatus;\n};\nNet net;\n";
        load(net);
        set("net.menuStatus.prjname", prjname_);
        co_ = add("control_others", "co",
                  "relative => <-.net; stat => <-.net.menuStatus; delete => <-.net.Execution.Delete; edition = 1;");
        cd_ = add("control_delexe", "cd", "relative => <-.net;");
    }
    // Asks for a panel of the kind; the name is the chosen project's file (filetype 0) or only the trigger.
    int request(int kind, int filetype, const std::string& name = "") {
        {
            Quiet q(co_);
            set("co.access_no", kind);
            set("co.filetype", filetype);
            set("co.fname", "");
        }
        set("co.fname", name.empty() ? "request" : name);
        auto ran = run();
        return ran.empty() ? -999 : ran.front().result;
    }
    int special() { return press("co.spec"); }
    // Frees every slot again: the objects destroyed, the stock emptied, the reason code cleared.
    void empty_stock() {
        for (int i = 0; i < 10; ++i)
            if (declared("net.MOD" + std::to_string(i))) load("-net.MOD" + std::to_string(i) + ";");
        Quiet q(co_);
        set_array<int>("co.stock", OM_TYPE_INT, std::vector<int>(10, 0));
        set("co.errno", 0);
    }
    std::vector<double> stock() { return values("co.stock"); }
    OMobj_id co_ = OMnull_obj, cd_ = OMnull_obj;
};

TEST_F(OptionalPanels, FileChecksDecideWhichPanelsLoad) {
    struct Row {
        const char* what;
        std::map<int, int> flags;  // with ctm, unless replaced
        int kind, filetype;
        int exec_bytes;  // size of the running analysis's EXEC.Bstr; -1: none
        bool project_bstr;
        int code;  // 0: loaded
    };
    const std::map<int, int> all = all_flags();
    std::map<int, int> no_results = all;
    no_results.erase(10);
    no_results.erase(11);
    std::map<int, int> surface_model = all;
    surface_model[6] = 1;
    const Row rows[] = {
        {"every file", all, 1, 1, -1, true, 0},
        {"no CT volume", {{4, 1}}, 1, 1, -1, true, 2},
        {"no CT volume, export", {{4, 1}}, 8, 1, -1, true, 2},
        {"ROI without phantom", {{3, 1}, {4, 1}}, 2, 1, -1, true, 4},
        {"ROI without phantom, export", {{3, 1}, {4, 1}}, 9, 1, -1, true, 4},
        {"no geometry", {{3, 1}}, 3, 1, -1, true, 5},
        {"no geometry, export", {{3, 1}}, 10, 1, -1, true, 5},
        {"surface model", surface_model, 4, 1, -1, true, 6},
        {"surface model, export", surface_model, 11, 1, -1, true, 6},
        {"no loads", {{3, 1}}, 5, 1, -1, true, 7},
        {"running analysis, 100 bytes", no_results, 6, 1, 100, false, 0},
        {"running analysis, 99 bytes", no_results, 7, 1, 99, false, 8},
        {"result flags, no stress file", all, 12, 1, -1, false, 8},
        {"result flags, running analysis", all, 12, 1, 100, false, 0},
        {"chosen project, no result flags", no_results, 6, 0, 100, true, 8},
        {"chosen project, result flags", all, 7, 0, -1, false, 0},
        {"every file, export", all, 11, 1, -1, true, 0},
        {"result flags and the project's stress file", all, 6, 1, -1, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        write_project(prjname_, "SYS130a", r.flags);
        if (!r.project_bstr) std::filesystem::remove(with_ext(prjname_, ".Bstr"));
        if (r.exec_bytes >= 0) touch(dir_.file("EXEC.Bstr"), static_cast<size_t>(r.exec_bytes));
        EXPECT_EQ(request(r.kind, r.filetype, r.filetype ? "" : prjname_), 1);
        EXPECT_EQ(geti("co.errno"), r.code);
        EXPECT_EQ(declared("net.MOD0"), r.code == 0);
        EXPECT_EQ(stock()[0], r.code == 0 ? 1 : 0);
        empty_stock();
    }

    // an older project, and no project open
    write_project(prjname_, "SYS120", all_flags());
    EXPECT_EQ(request(3, 1), 1);
    EXPECT_EQ(geti("co.errno"), 1);
    set("net.menuStatus.prjname", "x");
    EXPECT_EQ(request(3, 1), 1);
    EXPECT_EQ(geti("co.errno"), 10);
    EXPECT_FALSE(declared("net.MOD0"));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(OptionalPanels, PanelTextsByKindAndEdition) {
    write_project(prjname_, "SYS130a", all_flags());
    // the result view for the working project: file type, file name, title and the change flag
    EXPECT_EQ(request(6, 1), 1);
    EXPECT_EQ(gets("net.MOD0.tname"), "KpostSolvDW");
    EXPECT_EQ(geti("net.MOD0.Status.filetype"), 1);
    EXPECT_EQ(gets("net.MOD0.Status.filename"), prjname_);
    EXPECT_EQ(gets("net.MOD0.Status.title"), "Result(Option)");
    EXPECT_EQ(geti("net.MOD0.Status.change_prj"), 1);
    EXPECT_EQ(geti("net.MOD0.Status.visible"), 1);
    EXPECT_EQ(geti("net.MOD0.Status.mode"), 3) << "the optional panels keep their own mode";

    // edition 2: the BI family, but the one CT-volume export type; a mesh view with its title and no file type
    {
        Quiet q(co_);
        set("co.edition", 2);
    }
    EXPECT_EQ(request(8, 1), 1);
    EXPECT_EQ(gets("net.MOD1.tname"), "KexportCtmDW");
    EXPECT_EQ(request(3, 1), 1);
    EXPECT_EQ(gets("net.MOD2.tname"), "KpostMeshBI");
    EXPECT_EQ(gets("net.MOD2.Status.title"), "Mesh Geometry (Option)");
    EXPECT_EQ(geti("net.MOD2.Status.filetype"), -1);

    // the special panel takes no project: only its switch
    std::filesystem::remove(prjname_);
    EXPECT_EQ(special(), 1);
    EXPECT_EQ(gets("net.MOD3.tname"), "KspecSIMP");
    EXPECT_EQ(gets("net.MOD3.Status.filename"), "old");
    EXPECT_EQ(geti("net.MOD3.Status.change_prj"), 0);
    EXPECT_EQ(geti("net.MOD3.Status.visible"), 1);

    // a name change without a kind loads nothing
    EXPECT_EQ(request(0, 1), 1);
    EXPECT_EQ(request(13, 1), 1);
    EXPECT_FALSE(declared("net.MOD4"));
    EXPECT_EQ(stock(), (std::vector<double>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(OptionalPanels, SlotsFreedBySwitchAndObjectsDestroyed) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(special(), 1);
    EXPECT_EQ(stock(), std::vector<double>(10, 1));
    // all slots in use: nothing, and nothing reported
    EXPECT_EQ(special(), 1);
    EXPECT_EQ(stock(), std::vector<double>(10, 1));

    // two panels switched off at once: each update hides and frees the lowest; the module's own write of the
    // switches brings it back for the next
    set_array<int>("net.Execution.Delete", OM_TYPE_INT, {1, 1, 1, 0, 1, 0, 1, 1, 1, 1});
    auto ran = run();
    ASSERT_GE(ran.size(), 2u);
    EXPECT_EQ(ran[0].name, "co");
    EXPECT_EQ(ran[1].name, "co");
    EXPECT_EQ(geti("co.delno"), 5);
    EXPECT_EQ(geti("co.delsync"), 1);
    EXPECT_EQ(stock(), (std::vector<double>{1, 1, 1, 0, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(values("net.Execution.Delete"), std::vector<double>(10, 1));
    EXPECT_EQ(geti("net.MOD3.Status.visible"), 0) << "a hidden panel no longer follows its switch";
    EXPECT_EQ(geti("net.MOD5.Status.visible"), 0);
    EXPECT_EQ(geti("net.MOD4.Status.visible"), 1);

    // the deleter takes the slot number, then destroys that object when triggered
    set("cd.delno", 3);
    run();
    EXPECT_EQ(geti("cd.stockval"), 3);
    set("cd.sync", 1);
    run();
    EXPECT_FALSE(declared("net.MOD3"));
    EXPECT_TRUE(declared("net.MOD4"));
    // number and trigger in one update: the number remembered before is used, the new one not taken
    set("cd.delno", 5);
    set("cd.sync", 2);
    run();
    EXPECT_TRUE(declared("net.MOD5"));
    EXPECT_EQ(geti("cd.stockval"), 3);

    // the freed slot is filled again
    EXPECT_EQ(special(), 1);
    EXPECT_TRUE(declared("net.MOD3"));
    EXPECT_EQ(stock()[3], 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(OptionalPanels, FailuresAndNamesThatCannotAddStatements) {
    // a chosen project whose name holds quotes and V statements loads with that name, whole
    const std::string quoted = dir_.file("c\"; change_prj = 7; }; KspecSIMP MOD9 { \"");
    std::filesystem::create_directories(quoted);
    write_project(quoted + "/p.sys", "SYS130a", {{3, 1}});
    EXPECT_EQ(request(1, 0, quoted + "/p.sys"), 1) << messages();
    EXPECT_EQ(gets("net.MOD0.Status.filename"), quoted + "/p.sys");
    EXPECT_EQ(geti("net.MOD0.Status.change_prj"), 1);
    EXPECT_FALSE(declared("net.MOD9"));
    clear_records();

    struct Row {
        int edition, filetype;
        std::string prjname, fname;
        std::vector<std::string> reports;
    };
    const std::string line_end = dir_.file("a\n-MOD0;\nKspecSIMP MOD8;\n");
    std::filesystem::create_directories(line_end);
    write_project(line_end + "/vx_tmp.sys", "SYS130a", {{3, 1}});
    const Row rows[] = {
        {4, 1, prjname_, "", {"unknown SET EDITION !!"}},
        {1, 0, prjname_, line_end + "/vx_tmp.sys", {"get parameter(fname)", "load module failure !!"}},
        {3, 1, line_end + "/vx_tmp.sys", "", {"get parameter(prjname)", "load module failure !!"}},
        {2, 0, prjname_, dir_.file("none.sys"),
         {"system file " + dir_.file("none.sys") + " cannot be opened", "load module failure !!"}},
    };
    for (const Row& r : rows) {
        {
            Quiet q(co_);
            set("co.edition", r.edition);
        }
        set("net.menuStatus.prjname", r.prjname);
        EXPECT_EQ(request(1, r.filetype, r.fname), 0);
        std::vector<std::string> expected;
        for (const std::string& t : r.reports) expected.push_back(" control_others : Error!! " + t);
        EXPECT_EQ(reports(), expected);
        clear_records();
    }
    EXPECT_TRUE(declared("net.MOD0"));
    EXPECT_FALSE(declared("net.MOD1"));
    EXPECT_FALSE(declared("net.MOD8"));
    EXPECT_EQ(stock(), (std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
