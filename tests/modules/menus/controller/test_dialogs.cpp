// The file dialogs' modules on a small network: dialog_manager and dialog_after over a "menuStatus" object, and
// file_check on files made at test time.
#include <filesystem>
#include <fstream>

#include "module_fixture.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

void touch(const std::string& path) { std::ofstream(path) << "x"; }

class Dialogs : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KmenuStatus menuStatus;");
        add("dialog_manager", "dm", "menuStatus => <-.menuStatus;");
        add("dialog_after", "da", "menuStatus => <-.menuStatus;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    void project(int mode, int changed) {
        set("menuStatus.mode", mode);
        set("menuStatus.changed", changed);
        run();
    }
    kz_test::TempDir dir;
};

TEST_F(Dialogs, OpenAndSaveDialogResults) {
    touch(dir.file("case1.sys"));
    set("dm.openfile", dir.file("case1.geom"));
    run();
    EXPECT_EQ(gets("menuStatus.filename"), dir.file("case1.sys"));
    EXPECT_EQ(geti("menuStatus.opt_r_on"), 1);
    EXPECT_EQ(geti("dm.open_err"), 0);

    set("menuStatus.opt_r_on", 0);
    set("dm.openfile", dir.file("none.geom"));
    run();
    EXPECT_EQ(geti("dm.open_err"), 1);
    EXPECT_EQ(gets("dm.filename"), dir.file("none.sys"));
    EXPECT_EQ(geti("menuStatus.opt_r_on"), 0);
    EXPECT_TRUE(reports().empty()) << messages();

    // an existing project is not emptied before anything is saved
    for (const char* e : {".set", ".ctm"}) touch(dir.file(std::string("case1") + e));
    set("dm.savefile", dir.file("case1"));
    run();
    EXPECT_EQ(gets("menuStatus.filename"), dir.file("case1.sys"));
    EXPECT_EQ(geti("menuStatus.opt_w_on"), 1);
    for (const char* e : {".sys", ".set", ".ctm"}) EXPECT_TRUE(fs::exists(dir.file(std::string("case1") + e))) << e;

    // no base name, or the working copy itself: refused, nothing set
    set("menuStatus.opt_w_on", 0);
    set("menuStatus.prjname", dir.file("vx_tmp.sys"));
    touch(dir.file("vx_tmp.sys"));
    for (const std::string& name : {dir.path() + "/.sys", dir.file("vx_tmp")}) {
        clear_records();
        set("dm.savefile", name);
        run();
        EXPECT_EQ(reports(), (std::vector<std::string>{" dialog_manager : Error!! project name unknown.",
                                                       " dialog_manager : Error!! KZfunc_dialog_manager_save"}))
            << name;
        EXPECT_EQ(geti("menuStatus.opt_w_on"), 0);
    }
    EXPECT_TRUE(fs::exists(dir.file("vx_tmp.sys")));
}

TEST_F(Dialogs, CloseAndExitAskOnlyForUnsavedChanges) {
    struct Case {
        int mode, changed;
        bool confirm;
    };
    for (const Case& c : {Case{0, 1, false}, Case{2, 0, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.changed);
        project(c.mode, c.changed);
        set("menuStatus.opt_c_on", 0);
        set("dm.dlog_close", 0);
        set("dm.closed", 1);
        run();
        set("dm.closed", 0);
        EXPECT_EQ(geti("dm.dlog_close"), c.confirm ? 1 : 0);
        EXPECT_EQ(geti("menuStatus.opt_c_on"), c.confirm ? 0 : 1);

        set("dm.sync", 0);
        if (!c.confirm) answer(false);  // "Exit VOXARA?" answered no
        set("dm.exit", 1);
        run();
        set("dm.exit", 0);
        EXPECT_EQ(geti("dm.dlog_exit"), c.confirm ? 1 : 0);
        EXPECT_EQ(geti("dm.sync"), c.confirm ? 0 : 1);
        EXPECT_TRUE(exits.empty());
    }
    EXPECT_EQ(questions, (std::vector<std::string>{"Exit VOXARA?", "Exit VOXARA?"}));

    // the window closed with nothing unsaved, answered yes: the working copy goes and the program ends
    touch(dir.file("vx_tmp.sys"));
    set("menuStatus.prjname", dir.file("vx_tmp.sys"));
    project(2, 0);
    answer(true);
    set("dm.visible", 0);
    run();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(fs::exists(dir.file("vx_tmp.sys")));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Dialogs, ConfirmationAnswers) {
    struct Case {
        const char* answer;
        int visible;
        const char* field;  // of menuStatus set to 1
        int sync;
    };
    const Case cases[] = {{"cl_yes", 1, "f_save2", 0},   {"cl_no", 0, "opt_c_on", 0}, {"ex_yes", 1, "f_save2", 0},
                          {"ex_yes", 0, "f_save2", 1},   {"ex_no", 0, "opt_e_on", 0}, {"ex_cancel", 1, nullptr, 0},
                          {"ex_cancel", 0, nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " visible " + std::to_string(c.visible));
        for (const char* f : {"f_save2", "opt_c_on", "opt_e_on"}) set(std::string("menuStatus.") + f, 0);
        set("menuStatus.visible", c.visible);
        set("da.sync", 0);
        set(std::string("da.") + c.answer, 1);
        run();
        set(std::string("da.") + c.answer, 0);
        run();
        for (const char* f : {"f_save2", "opt_c_on", "opt_e_on"})
            EXPECT_EQ(geti(std::string("menuStatus.") + f), c.field && std::string(f) == c.field ? 1 : 0) << f;
        EXPECT_EQ(geti("da.sync"), c.sync);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Dialogs, FileNameCompletionAndOverwriteQuestion) {
    add("file_check", "fc");
    set("fc.suffix_num", 2);
    ASSERT_EQ(OMset_str_array_val(obj("fc.suffix_list"), 0, ".txt"), 1);
    ASSERT_EQ(OMset_str_array_val(obj("fc.suffix_list"), 1, ".csv"), 1);
    set("fc.suff_no", 1);
    touch(dir.file("a.csv"));
    touch(dir.file("b.txt.csv"));
    struct Case {
        std::string infile;
        int exist_check;
        std::string outfile;
        int exist, ok, checked;
    };
    const Case cases[] = {
        {dir.file("a.csv"), 2, dir.file("a.csv"), 1, 1, 0},     // typed with its suffix: accepted
        {dir.file("a"), 2, dir.file("a.csv"), 1, 0, 1},         // reached by completion: asked
        {dir.file("b.txt"), 0, dir.file("b.txt.csv"), 1, 1, 0}, // never asked
        {dir.file("c.txt"), 1, dir.file("c.txt.csv"), 0, 1, 0}, // new file
        {dir.file("a.csv"), 1, dir.file("a.csv"), 1, 0, 1},
    };
    int go = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.infile);
        set("fc.ok", 0);
        set("fc.checked", 0);
        set("fc.infile", c.infile);
        set("fc.exist_check", c.exist_check);
        set("fc.go_check", go++ % 2);  // any change starts a check
        run();
        EXPECT_EQ(gets("fc.outfile"), c.outfile);
        EXPECT_EQ(gets("fc.filename"), fs::path(c.outfile).filename().string());
        EXPECT_EQ(geti("fc.exist"), c.exist);
        EXPECT_EQ(geti("fc.ok"), c.ok);
        EXPECT_EQ(geti("fc.checked"), c.checked);
    }
    EXPECT_TRUE(reports().empty()) << messages();

    set("fc.clear_output", 1);
    run();
    EXPECT_EQ(gets("fc.outfile"), "");
    EXPECT_EQ(geti("fc.exist"), 0);

    // a name too short, or a suffix outside the list: reported, nothing set
    set("fc.infile", "x");
    set("fc.go_check", 5);
    run();
    EXPECT_EQ(gets("fc.infile"), "");
    set("fc.infile", dir.file("d"));
    set("fc.suff_no", 2);
    set("fc.go_check", 6);
    run();
    EXPECT_EQ(gets("fc.outfile"), "");
    EXPECT_EQ(reports(), (std::vector<std::string>{" file_check : Error!! filename error",
                                                   " file_check : Error!! filename error"}));
}

}  // namespace
