// The project dialogs' checks on system files made at test time.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "forms/KZforms.h"
#include "module_fixture.h"
#include "test_util.h"

namespace {

void put_system(const std::string& path, const char* magic, std::initializer_list<std::pair<int, int>> flags) {
    PRJform_sys sys{};
    std::memcpy(sys.magic, magic, std::strlen(magic));
    for (auto [k, v] : flags) sys.flags[k] = v;
    ASSERT_EQ(KZforms_write_system(path.c_str(), &sys), 1);
}

class ProjectChecks : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmenuStatus menuStatus;");
        add("proj_check", "pc");
        set("pc.ui_active", 1);
        run();
    }
    // Types the name into the dialog; the warning given (0 when accepted).
    int check(const std::string& name, int process, int edition = 1, int filetype = 0) {
        set("pc.warn_dialog", 0);
        set("pc.edition", edition);
        set("pc.filetype", filetype);
        set("pc.process", process);
        run();
        // the name spelt with and without its extension in turn, so that it always differs from "filename"
        typed = name + (++turn % 2 ? ".sys" : "");
        set("pc.ui_filename", typed);
        run();
        return geti("pc.warn_dialog");
    }
    kz_test::TempDir dir;
    std::string typed;
    int turn = 0;
};

TEST_F(ProjectChecks, ProcessStepsNeedTheirFiles) {
    const std::string full = dir.file("full"), older = dir.file("older"), bare = dir.file("bare"),
                      flat = dir.file("flat");
    put_system(full + ".sys", "SYS130b",
               {{fs_ctm_idx, 1}, {fs_roi_idx, 1}, {fs_phan_idx, 1}, {fs_geom_idx, 2}, {fs_prop_idx, 1},
                {fs_forc_idx, 1}, {fs_soln_idx, 1}, {fs_solc_idx, 1}});
    put_system(older + ".sys", "SYS120", {{fs_ctm_idx, 1}});
    put_system(bare + ".sys", "SYS130", {{fs_roi_idx, 1}});
    put_system(flat + ".sys", "SYS130", {{fs_geom_idx, 1}, {fs_prop_idx, 1}});
    struct Case {
        std::string name;
        int process;
        int warning;
    };
    const Case cases[] = {
        {full, 0, 0},  {full, 13, 0}, {full, 5, 0},   {full, 20, 0},           {older, 0, 1}, {older, 4, 1},
        {bare, 10, 2}, {bare, 1, 4},  {bare, 12, 5},  {flat, 3, 6},            {flat, 2, 0},  {bare, 4, 7},
        {bare, 6, 8},  {dir.file("none"), 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " process " + std::to_string(c.process));
        const std::string before = gets("pc.filename");
        EXPECT_EQ(check(c.name, c.process), c.warning);
        EXPECT_EQ(gets("pc.filename"), c.warning ? before : typed);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("pc.projname"), "flat");

    // a raw solver result beside the project counts from 100 bytes on
    std::ofstream(dir.file("EXEC.Bdsp")) << std::string(99, 'x');
    EXPECT_EQ(check(bare, 5, 1, 1), 8);
    std::ofstream(dir.file("EXEC.Bdsp")) << std::string(100, 'x');
    EXPECT_EQ(check(bare, 5, 1, 1), 0);
    EXPECT_EQ(geti("pc.projtype"), 1);

    // the edition's steps
    EXPECT_EQ(check(full, 13, 3), 0);
    check(full, 10, 2);
    check(bare, 0, 4);
    check(older, 0, 4);  // an older project is warned before the edition is looked at
    EXPECT_EQ(reports(), (std::vector<std::string>{" proj_check : Error!! parameter(process_no) unknown.",
                                                   " proj_check : Error!! unknown SET EDITION !!"}));
}

TEST_F(ProjectChecks, SaveNameAndProcessFlags) {
    add("save_check", "sc", "io => <-.menuStatus;");
    set("sc.active", 1);
    std::ofstream(dir.file("proj.sys")) << "x";
    struct Case {
        std::string typed;
        std::string outname;
        int question;
    };
    const Case cases[] = {
        {dir.file("proj"), "", 1},                            // exists, reached by completion: ask
        {dir.file("proj.sys"), dir.file("proj.sys"), 0},      // typed whole: taken
        {dir.file("new"), dir.file("new.sys"), 0},            // no such project
        {dir.file("proj.SYS"), dir.file("proj.SYS.sys"), 0},  // the suffix is exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        set("sc.outname", "");
        set("sc.question", 0);
        set("sc.filename", c.typed);
        run();
        EXPECT_EQ(gets("sc.outname"), c.outname);
        EXPECT_EQ(geti("sc.question"), c.question);
    }
    set("sc.over_ok", 1);
    set("sc.filename", dir.file("proj"));
    run();
    EXPECT_EQ(gets("sc.outname"), dir.file("proj.sys"));
    set("sc.outname", "kept");
    set("sc.over_no", 1);
    run();
    EXPECT_EQ(geti("menuStatus.f_save2"), 1);
    EXPECT_EQ(gets("sc.outname"), "kept");
    EXPECT_TRUE(reports().empty()) << messages();

    set("sc.filename", "x");
    run();
    EXPECT_EQ(gets("sc.filename"), "");
    EXPECT_FALSE(reports().empty());
    for (const std::string& r : reports()) EXPECT_EQ(r, " save_check : Error!! filename error");

    add("proc_stat", "ps");
    set("ps.go", 1);
    run();
    EXPECT_EQ(geti("ps.set_proc"), 1);
    EXPECT_EQ(geti("ps.end"), 1);
}

}  // namespace
