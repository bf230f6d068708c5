// The process panels: opening a step discards the later steps' files (after the user agrees) and connects the
// step's panel; closing cuts it loose and hands the menus back or requests the mesher or the solver.
#include <filesystem>

#include "panels_fixture.h"

namespace {

const char* const kWorking = "Working data after this process will be lost, OK?";
const char* const kAnalysis = "Analysis data will be lost, OK?";
const char* const kEdition = "We recommend you go back to Mesh process for keeping edition consistency. Continue?";
const char* const kPanels[7] = {"KvantorCTinfo", "KvantorRoi",   "KvantorMesh", "KvantorMate",
                                "KvantorProp",   "KvantorForce", "KvantorSolv"};

class ProcessPanels : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        std::string net = kz_test::panel_type("Panel");
        net += "group Net {\n  group Execution {\n";
        for (int i = 1; i <= 7; ++i) net += "    int Delete" + std::to_string(i) + " = 1;\n";
        net += "    int Proc1 = 0; int Proc2 = 0;\n  };\n  KmenuStatus menuStatus;\n";
        for (const char* p : kPanels) net += std::string("  Panel ") + p + ";\n";
        net += "  KvantorRoi { KmenuStatus &menuStatus; };\n";
        net += "  KvantorSolv { group Ksketch_solver { group Status { int menu = 5; }; }; };\n};\nNet net;\n";
        load(net);
        set("net.menuStatus.prjname", prjname_);
        std::string links = "relative => <-.net; stat => <-.net.menuStatus; edition = 1;";
        for (int i = 1; i <= 7; ++i)
            links += " delete" + std::to_string(i) + " => <-.net.Execution.Delete" + std::to_string(i) + ";";
        links += " proc1 => <-.net.Execution.Proc1; proc2 => <-.net.Execution.Proc2;";
        cm_ = add("control_module", "cm", links);
    }
    std::string panel(int step, const std::string& member) {
        return std::string("net.") + kPanels[step - 1] + ".Status." + member;
    }
    int press(int step) { return PanelTest::press("cm.button" + std::to_string(step)); }
    OMobj_id cm_ = OMnull_obj;
};

TEST_F(ProcessPanels, EachStepDiscardsTheLaterFilesAndOpensItsPanel) {
    // the files each step deletes, as its Part lists them
    struct Row {
        int step;
        const char* question;
        std::vector<std::string> deleted;
    };
    const std::vector<std::string> results = {".Bdsp", ".Adsp", ".Bstr", ".Astr"};
    const std::vector<std::string> after_analysis = {".Bdsp", ".Adsp", ".Bstr", ".Astr", ".log", ".rst", ".sol", ".shl"};
    const Row rows[] = {
        {1, kWorking, {".roi", ".mesh", ".geom", ".prop", ".forc", ".cond", ".Bdsp", ".Adsp", ".Bstr", ".Astr", ".phan", ".log", ".rst", ".sol", ".shl"}},
        {2, kWorking, {".mesh", ".geom", ".prop", ".forc", ".cond", ".Bdsp", ".Adsp", ".Bstr", ".Astr", ".log", ".rst", ".sol", ".shl"}},
        {3, kWorking, {".geom", ".prop", ".forc", ".cond", ".Bdsp", ".Adsp", ".Bstr", ".Astr", ".log", ".rst", ".sol", ".shl"}},
        {4, kWorking, {".prop", ".forc", ".cond", ".Bdsp", ".Adsp", ".Bstr", ".Astr", ".log", ".rst", ".sol", ".shl"}},
        {5, kAnalysis, after_analysis},
        {6, kWorking, results},
        {7, kWorking, results},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.step);
        write_project(prjname_, "SYS130a", all_flags());
        set("net.menuStatus.active", 1);
        set("net.menuStatus.changed", 0);
        answer(true);
        EXPECT_EQ(press(r.step), 1);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], r.question);
        std::vector<std::string> kept;
        for (auto& [f, exts] : kz_test::kind_files())
            for (const std::string& e : exts)
                if (std::find(r.deleted.begin(), r.deleted.end(), e) == r.deleted.end()) kept.push_back(e);
        EXPECT_EQ(present(prjname_), kept);
        EXPECT_TRUE(exists(prjname_));

        // the panel follows its switch and holds the project's system file, its state reset
        EXPECT_EQ(gets(panel(r.step, "filename")), prjname_);
        EXPECT_EQ(geti(panel(r.step, "visible")), 1);
        EXPECT_EQ(geti(panel(r.step, "mode")), 0);
        EXPECT_EQ(geti(panel(r.step, "ext_mode")), 0);
        EXPECT_EQ(gets(panel(r.step, "optname1")), r.step == 7 ? "o1" : "");
        EXPECT_EQ(gets(panel(r.step, "optname3")), r.step == 7 ? "o3" : "");
        EXPECT_EQ(geti("net.menuStatus.active"), 0);
        EXPECT_EQ(geti("net.menuStatus.changed"), 1);
        clear_records();
    }
    EXPECT_EQ(gets("net.KvantorRoi.menuStatus.prjname"), prjname_);
    EXPECT_EQ(geti("net.KvantorSolv.Ksketch_solver.Status.menu"), 0);
    // the mesh and analysis panels follow their requests for the outside programs
    set("net.Execution.Proc2", 1);
    EXPECT_EQ(geti(panel(7, "ext_process")), 1);
    EXPECT_EQ(geti(panel(3, "ext_process")), 0);
    set("net.Execution.Proc1", 1);
    EXPECT_EQ(geti(panel(3, "ext_process")), 1);
    EXPECT_EQ(geti(panel(1, "ext_process")), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProcessPanels, QuestionsByEditionAndDeclinedOpening) {
    struct Row {
        int edition;
        const char* magic;
        bool later_files;
        const char* question;  // nullptr: none asked
    };
    const Row rows[] = {
        {2, "SYS130d", true, kEdition}, {3, "SYS130b", true, kEdition},  {3, "SYS130d", true, kWorking},
        {1, "SYS130d", true, kWorking}, {4, "SYS130b", true, kWorking},  {2, "SYS130d", false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.edition) + r.magic);
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        write_project(prjname_, r.magic, r.later_files ? all_flags() : std::map<int, int>{{3, 1}, {6, 2}});
        {
            Quiet q(cm_);
            set("cm.edition", r.edition);
        }
        if (r.question) answer(true);
        EXPECT_EQ(press(4), 1);
        EXPECT_EQ(questions, r.question ? std::vector<std::string>{r.question} : std::vector<std::string>{});
        EXPECT_EQ(gets(panel(4, "filename")), prjname_);
        set(panel(4, "filename"), "old");
        clear_records();
    }

    // the user declines: nothing deleted, nothing parsed, the status untouched
    write_project(prjname_, "SYS130a", all_flags());
    set("net.menuStatus.active", 1);
    set("net.menuStatus.changed", 0);
    answer(false);
    EXPECT_EQ(press(1), 1);
    EXPECT_EQ(present(prjname_).size(), 16u);
    EXPECT_EQ(gets(panel(1, "filename")), "old");
    EXPECT_EQ(geti(panel(1, "mode")), 3);
    EXPECT_EQ(geti("net.menuStatus.active"), 1);
    EXPECT_EQ(geti("net.menuStatus.changed"), 0);

    // two buttons in one update: the lower step wins, and a button wins over a switch
    write_project(prjname_, "SYS130a", {{3, 1}});
    {
        Quiet q(cm_);
        set("cm.button6", 1);
        set("net.Execution.Delete2", 0);
    }
    EXPECT_EQ(press(5), 1);
    EXPECT_EQ(gets(panel(5, "filename")), prjname_);
    EXPECT_EQ(gets(panel(6, "filename")), "old");
    EXPECT_EQ(gets(panel(2, "filename")), "old");
    EXPECT_EQ(geti("cm.delsync"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProcessPanels, ClosingCutsThePanelLooseAndRequestsTheOutsideProgram) {
    write_project(prjname_, "SYS130a", {{3, 1}});
    for (int step : {3, 7}) EXPECT_EQ(press(step), 1);
    set("net.Execution.Proc1", 1);
    set("net.Execution.Proc2", 1);
    set("net.menuStatus.active", 0);

    // closing the mesh panel while both requests are set: only the mesher is requested
    set("net.Execution.Delete3", 0);
    auto ran = run();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran[0].result, 1);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(geti("net.Execution.Delete" + std::to_string(i)), 1) << i;
    EXPECT_EQ(geti(panel(3, "visible")), 0) << "a closed panel no longer follows its switch";
    EXPECT_EQ(gets(panel(3, "filename")), "");
    EXPECT_EQ(gets(panel(3, "optname2")), "");
    EXPECT_EQ(geti(panel(3, "ext_process")), 0);
    EXPECT_EQ(geti(panel(7, "visible")), 1);
    EXPECT_EQ(geti("cm.delsync"), 1);
    EXPECT_EQ(geti("net.menuStatus.fs_refresh"), 1);
    EXPECT_EQ(geti("net.menuStatus.changed"), 1);
    EXPECT_EQ(geti("net.menuStatus.mesher"), 1);
    EXPECT_EQ(geti("net.Execution.Proc1"), 0);
    EXPECT_EQ(geti("net.Execution.Proc2"), 1);
    EXPECT_EQ(geti("net.menuStatus.solver"), 0);
    EXPECT_EQ(geti("net.menuStatus.active"), 0);

    // then the analysis panel: the solver
    set("net.Execution.Delete7", 0);
    run();
    EXPECT_EQ(geti("net.menuStatus.solver"), 1);
    EXPECT_EQ(geti("net.Execution.Proc2"), 0);
    EXPECT_EQ(geti(panel(7, "visible")), 0);
    EXPECT_EQ(geti(panel(7, "ext_process")), 0);

    // no request: the menus are the user's again; a switch turned on does nothing
    set("net.Execution.Delete1", 0);
    run();
    EXPECT_EQ(geti("net.menuStatus.active"), 1);
    set("net.menuStatus.active", 0);
    set("net.Execution.Delete1", 1);
    set("net.Execution.Delete1", 1);
    run();
    EXPECT_EQ(geti("net.menuStatus.active"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProcessPanels, FailedOpeningsAreReportedTwice) {
    struct Row {
        std::string prjname;
        std::string report;
    };
    const Row rows[] = {
        {dir_.file("none/vx_tmp.sys"), "system file " + dir_.file("none/vx_tmp.sys") + " cannot be opened"},
        {"", "un'get sys file-name."},
        {std::string(600, 'a'), "un'get sys file-name."},
    };
    for (const Row& r : rows) {
        set("net.menuStatus.prjname", r.prjname);
        EXPECT_EQ(press(1), 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" control_module : Error!! ") + r.report,
                                                       " control_module : Error!! KZfunc_control_module_procadd"}));
        clear_records();
    }
    EXPECT_EQ(gets(panel(1, "filename")), "old");
}

TEST_F(ProcessPanels, ProjectPathsCannotAddStatements) {
    // a folder name that would end the file name's string and set other members if it were not escaped
    const std::string evil = dir_.file("a\\b\"; mode = 7; optname1 = \"x\"; };\n-KvantorMesh;\nKvantorRoi { Status { filename = \"y");
    const std::string quoted = dir_.file("p\"; mode = 7; optname1 = \"x");
    std::filesystem::create_directories(quoted);
    write_project(quoted + "/vx_tmp.sys", "SYS130a", {{3, 1}});
    set("net.menuStatus.prjname", quoted + "/vx_tmp.sys");
    EXPECT_EQ(press(1), 1);
    EXPECT_EQ(gets(panel(1, "filename")), quoted + "/vx_tmp.sys");
    EXPECT_EQ(geti(panel(1, "mode")), 0);
    EXPECT_EQ(gets(panel(1, "optname1")), "");

    // a name with a line end cannot be carried: nothing opens, nothing is deleted
    std::filesystem::create_directories(evil);
    write_project(evil + "/vx_tmp.sys", "SYS130a", all_flags());
    set("net.menuStatus.prjname", evil + "/vx_tmp.sys");
    EXPECT_EQ(press(2), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" control_module : Error!! un'get sys file-name.",
                                                   " control_module : Error!! KZfunc_control_module_procadd"}));
    EXPECT_EQ(present(evil + "/vx_tmp.sys").size(), 16u);
    EXPECT_TRUE(declared("net.KvantorMesh"));
    EXPECT_EQ(gets(panel(2, "filename")), "old");
}

}  // namespace
