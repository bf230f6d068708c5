#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "ProjectFit.h"
#include "jobrunner_fixture.h"
#include "mutex/mutex.h"
#include "sysinfo/sysinfo.h"

using namespace jr_test;
using namespace kz::forms;

TEST(RunpanelSetup, InstallationPathsAndDefaults) {
    Install in;
    Runner r(in);
    TMainForm& f = *r.form;
    EXPECT_EQ(f.exe_dir, in.prog + "/");
    EXPECT_EQ(f.install_dir, in.root + "/");
    EXPECT_EQ(f.info_dir, in.root + "/vx_info");
    EXPECT_EQ(f.avsenv_path, in.root + "/avsenv");
    EXPECT_EQ(f.work_dir, in.work);
    EXPECT_TRUE(fs::is_directory(in.work));
    EXPECT_EQ(f.cellforge_path, in.prog + "/cellforge.exe");
    EXPECT_EQ(f.solver_path, f.fea_core2_path);
    EXPECT_EQ(f.tmp_rst_path, in.work + "vx_tmp.rst");  // the clean-up's spelling
    EXPECT_EQ(f.icem_version, 3);
    EXPECT_EQ(f.icem_batch_path, "c:\\program files\\ansys inc\\v110\\icemcfd\\win\\bin\\med_batch.exe");
}

TEST(RunpanelSetup, PreferencesChooseWorkFolderAndMesher) {
    Install in;
    std::string other = in.root + "/batch work";
    fs::create_directories(other);
    struct Case {
        std::string pref;
        std::string work;
        std::string icem_dir;
        int vers;
    };
    const std::string def_icem = "c:\\program files\\ansys inc\\v110\\icemcfd\\win";
    const std::vector<Case> cases = {
        {"BATCHTEMP_DIR\n" + other + "\n", other + "/", def_icem, 3},
        // folders stored in the installation are this installation's, wherever it lies
        {"BATCHTEMP_DIR\n$XP_PATH<0>/batch work\nMESH_DIR\n$XP_PATH<0>/icem\n", other + "/", in.root + "/icem", 3},
        {"BATCHTEMP_DIR\n" + other + "/\nMESH_DIR\n" + in.root + "/icem/\nICEM_VERS 4\n", other + "/",
         in.root + "/icem", 4},
        // an empty or missing batch folder falls back to the installation's own
        {"BATCHTEMP_DIR\n\n", in.work, def_icem, 3},
        {"BATCHTEMP_DIR\n" + in.root + "/missing\n", in.work, def_icem, 3},
        // a commented line and a line of four characters change nothing; MESH_DIR as the last
        // line keeps the default
        {"#ICEM_VERS 5\nICEM\nMESH_DIR\n", in.work, def_icem, 3},
        {"MESH_DIR\nc:\\ansys\\icem\\\r\n", in.work, "c:/ansys/icem", 3},
    };
    for (const auto& c : cases) {
        in.pref(c.pref);
        Runner r(in);
        EXPECT_EQ(r.form->work_dir, c.work) << c.pref;
        EXPECT_EQ(r.form->icem_dir, c.icem_dir) << c.pref;
        EXPECT_EQ(r.form->icem_version, c.vers) << c.pref;
        if (c.icem_dir != def_icem) {
            EXPECT_EQ(r.form->icem_batch_path, c.icem_dir + "/bin/med_batch.exe");
        }
    }
    char out[512];
    TMainForm::get_prefer_rtn("/", out);
    EXPECT_STREQ(out, "/");
    TMainForm::get_prefer_rtn("d:/x/y/\n", out);
    EXPECT_STREQ(out, "d:/x/y");
}

TEST(RunpanelSetup, OldLogFilesAreClearedAtStart) {
    Install in;
    fs::create_directories(in.work);
    for (const char* n : {"solv_log.000", "solv_log.999", "mesh_log.042", "solv_log.1000", "other.txt"})
        write_text(in.work + n, "x");
    Runner r(in);
    EXPECT_FALSE(fs::exists(in.work + "solv_log.000"));
    EXPECT_FALSE(fs::exists(in.work + "solv_log.999"));
    EXPECT_FALSE(fs::exists(in.work + "mesh_log.042"));
    EXPECT_TRUE(fs::exists(in.work + "solv_log.1000"));
    EXPECT_TRUE(fs::exists(in.work + "other.txt"));
}

TEST(RunpanelSetup, LanguageFromTheEnvironmentFile) {
    {
        Install in("C");
        Runner r(in);
        EXPECT_EQ(r.form->caption, "Batch Program (Mesh/Analysis) (Vesion13)");
        EXPECT_EQ(r.form->ExecuteBtn.caption, "Run");
        EXPECT_EQ(r.form->InfileDialog.filter, "VX project file(*.sys)|*.sys");
        EXPECT_EQ(r.form->InfileName.caption, "Input Project Name :");
        EXPECT_TRUE(r.form->showing());
    }
    {
        Install in("japanese");
        Runner r(in);
        EXPECT_EQ(r.form->ExecuteBtn.caption, "処理実行");
        EXPECT_EQ(r.form->InfileName.caption, "入力プロジェクト名 :");
    }
    {
        Install in("english");
        Runner r(in);
        EXPECT_EQ(r.front.texts(), std::vector<std::string>{"Incorrect language setting."});
        EXPECT_TRUE(r.form->closed());
    }
    {
        Install in;
        fs::remove(in.root + "/avsenv");
        Runner r(in);
        EXPECT_EQ(r.front.texts(), std::vector<std::string>{"Could not open avsenv file."});
        EXPECT_TRUE(r.form->closed());
    }
}

using jr_test::NoWindows;

// A second start while the first runs, or one that cannot make its lock, ends at once with 1 and
// says why: on standard error, and in a box when there is a display.
TEST(RunpanelSetup, SecondInstanceEndsAtOnceSayingWhy) {
    setenv("XP_LANG", "C", 1);
    kz_test::TempDir rt;
    char name[] = "jobrunner";
    char* argv[] = {name, nullptr};
    setenv("XDG_RUNTIME_DIR", rt.path().c_str(), 1);
    {
        kz::pf::NamedMutex held;
        ASSERT_TRUE(held.try_acquire("VX_BATCH"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(jobrunner_main(1, argv), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "jobrunner: another jobrunner or updater is running (only one of them runs at a time)\n");
        NoWindows windows;
        testing::internal::CaptureStderr();
        EXPECT_EQ(jobrunner_main(1, argv, &windows), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(windows.boxes.texts(),
                  std::vector<std::string>{"another jobrunner or updater is running (only one of them runs at a time)"});
    }
    const std::string missing = rt.path() + "/gone";
    setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(jobrunner_main(1, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "jobrunner: cannot take the lock that lets only one jobrunner or updater run: " + missing +
                  "/VX_BATCH.lock: No such file or directory\n");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XP_LANG");
}

// Outside an installation (no environment file two folders above the program) the batch run
// cannot start and says so with its end code.
TEST(RunpanelSetup, BatchRunThatCannotStartFails) {
    const fs::path avsenv = fs::path(kz::pf::own_program_path("")).parent_path() / "../../avsenv";
    if (fs::exists(avsenv)) GTEST_SKIP() << avsenv << " exists";
    kz_test::TempDir rt;
    setenv("XDG_RUNTIME_DIR", rt.path().c_str(), 1);
    char name[] = "jobrunner";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(jobrunner_main(1, argv), 1);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(RunpanelList, ChoosingClassifiesAndRefusesProjects) {
    Install in("C");
    Runner r(in);
    TMainForm& f = *r.form;
    std::string mesh = make_project(in, "mesh", {Kind::Mesh, 3});
    std::string ana = make_project(in, "ana", {Kind::Analysis});
    std::string unmarked = make_project(in, "unmarked", {Kind::Analysis, 3, 0});
    std::string old = make_project(in, "old", {Kind::Analysis, 3, 1, "SYS120"});
    std::string edition = make_project(in, "edition", {Kind::Analysis, 3, 1, "SYS130B"});

    // the dialog may give the .set of a project: its .sys is taken
    r.front.choose_file(in.project_path("mesh") + ".set");
    f.InBtn.click();
    EXPECT_EQ(f.input_project, mesh);
    EXPECT_TRUE(f.input_ok);
    EXPECT_TRUE(f.AddBtn.enabled);
    EXPECT_EQ(f.InfileInfo.caption, "++++　You can add it to projects list　++++");
    f.AddBtn.click();
    r.add(ana);
    r.add(edition);
    EXPECT_EQ(f.item_kinds, (std::vector<std::string>{"type_1", "type_3", "type_3"}));
    EXPECT_EQ(f.ProjectList.items, (std::vector<std::string>{mesh, ana, edition}));

    f.check_input(unmarked);  // not marked for batch: no box, only the line, with the way to a copy that runs
    EXPECT_FALSE(f.input_ok);
    EXPECT_EQ(f.InfileInfo.caption, "----　This project cannot be add to projects list　---- it is not marked for batch "
                                    "processing. batch_project makes a copy without the results, marked for batch "
                                    "processing: " + in.prog + "/batch_project " + in.project_path("unmarked") + " " +
                                        in.root + " " + in.root + "/data");
    EXPECT_TRUE(r.front.boxes.empty());

    f.check_input(old);
    EXPECT_EQ(r.front.texts(), std::vector<std::string>{"This project file(.sys) is not latest version. Failed to read."});

    f.check_input(in.project_path("none.sys"));
    EXPECT_EQ(r.front.texts().back(), "Project file(.sys) is not exist. : " + in.project_path("none.sys"));
    EXPECT_EQ(f.InfileInfo.caption, "This project cannot be add.");
    f.check_input(in.root + "/proj");  // a folder is named as one
    EXPECT_EQ(r.front.texts().back(),
              "Project file(.sys) is not exist. : " + in.root + "/proj is a folder: name a project's .sys file");

    f.input_project = ana;  // the same path again
    f.input_ok = true;
    f.AddBtnClick();
    EXPECT_EQ(r.front.texts().back(), "Same project is exist in list.");
    EXPECT_EQ(f.item_count, 3);

    // a model meshed but not reconstructed fits neither pattern
    PRJform_sys sys;
    ASSERT_EQ(KZforms_read_system(ana.c_str(), &sys), 1);
    sys.flags[6] = 1;
    ASSERT_EQ(KZforms_write_system(ana.c_str(), &sys), 1);
    f.input_project = ana;
    f.item_paths[1] = "elsewhere";
    f.AddBtnClick();
    EXPECT_EQ(r.front.texts().back(), "Project file component is incorrect.");

    // a cancelled dialog changes nothing
    f.input_project = "kept";
    r.front.cancel_dialog();
    f.InBtn.click();
    EXPECT_EQ(f.input_project, "kept");
}

// A refused project is refused with every condition that refuses it, beside the line of the list
// and, for a project named on the command line, on standard error or in a box.
TEST(RunpanelList, RefusalSaysWhy) {
    Install in("C");
    Runner r(in);
    TMainForm& f = *r.form;
    auto with_flags = [&](const std::string& name, const ProjectSpec& spec, std::vector<std::pair<int, int>> flags) {
        const std::string sys_path = make_project(in, name, spec);
        PRJform_sys sys;
        EXPECT_EQ(KZforms_read_system(sys_path.c_str(), &sys), 1);
        for (auto [i, v] : flags) sys.flags[i] = v;
        EXPECT_EQ(KZforms_write_system(sys_path.c_str(), &sys), 1);
        return sys_path;
    };
    const std::string unmarked = "it is not marked for batch processing";
    struct Case {
        std::string sys_path, why;
        bool copy;  // batch_project's copy would run: its command is the way out
    };
    const std::string no_set = make_project(in, "no_set", {Kind::Mesh});
    fs::remove(in.project_path("no_set") + ".set");
    const Case cases[] = {
        {make_project(in, "unmarked", {Kind::Analysis, 3, 0}), unmarked, true},
        {with_flags("results", {Kind::Analysis}, {{10, 1}, {11, 1}}), "the project already has results", true},
        {with_flags("unbuilt", {Kind::Analysis}, {{6, 1}}), "its model is meshed but not yet rebuilt for analysis (.geom)",
         false},
        {with_flags("both", {Kind::Mesh, 3, 0}, {{12, 0}}), "it lacks : phantom (.phan); " + unmarked, true},
        {with_flags("odd", {Kind::Mesh}, {{8, 1}, {2, 0}}),
         "it lacks : patient information (.pai), it has what neither a mesh nor an analysis run starts from : loads "
         "(.forc)",
         false},
        {with_flags("nopai", {Kind::Analysis}, {{2, 0}}), "it lacks : patient information (.pai)", true},
        {no_set, "cannot read : " + in.project_path("no_set") + ".set", false},
    };
    for (const Case& c : cases) {
        f.check_input(c.sys_path);
        EXPECT_FALSE(f.input_ok) << c.sys_path;
        EXPECT_EQ(f.refusal, c.why) << c.sys_path;
        const std::string way = c.copy ? "batch_project makes a copy without the results, marked for batch processing: " +
                                             in.prog + "/batch_project " +
                                             c.sys_path.substr(0, c.sys_path.size() - 4) + " " + in.root +
                                             " " + in.root + "/data"
                                       : "";
        EXPECT_EQ(f.way_out, way) << c.sys_path;
        EXPECT_EQ(f.InfileInfo.caption,
                  "----　This project cannot be add to projects list　---- " + c.why + (c.copy ? ". " + way : ""));
    }
    write_text(in.project_path("garbage") + ".sys", "SYS130 but nothing more");
    f.check_input(in.project_path("garbage") + ".sys");
    EXPECT_EQ(f.refusal.rfind("cannot read : " + in.project_path("garbage") + ".sys", 0), 0u) << f.refusal;

    // the command line: in batch mode a line for each refused, in a window a box each; the good one is queued
    const std::string good = make_project(in, "good", {Kind::Analysis});
    std::ostringstream err;
    r.front.boxes.clear();
    EXPECT_EQ(f.queue_named({cases[0].sys_path, good}, &err), 1);
    const std::string way = "batch_project makes a copy without the results, marked for batch processing: " + in.prog +
                            "/batch_project ";
    // a line for the refused one alone, saying why
    EXPECT_EQ(err.str(), "jobrunner: " + cases[0].sys_path + ": This project cannot be add. (" + unmarked + "). " + way +
                             in.project_path("unmarked") + " " + in.root + " " + in.root + "/data\n");
    EXPECT_TRUE(r.front.boxes.empty());
    EXPECT_EQ(f.item_paths, std::vector<std::string>{good});
    EXPECT_EQ(f.queue_named({cases[1].sys_path}, nullptr), 1);
    EXPECT_EQ(r.front.texts(), std::vector<std::string>{"This project cannot be add. (" + cases[1].why + ")\n" +
                                                        cases[1].sys_path + "\n" + way + in.project_path("results") +
                                                        " " + in.root + " " + in.root + "/data"});
    // chosen in the window: the label cuts a long line, the log box holds it whole
    r.front.choose_file(cases[0].sys_path);
    f.InBtn.click();
    ASSERT_FALSE(f.LogStr.lines.empty());
    EXPECT_EQ(f.LogStr.lines.back(), "This project cannot be add. (" + unmarked + "): " + cases[0].sys_path + ". " + way +
                                         in.project_path("unmarked") + " " + in.root + " " + in.root + "/data");
}

// No copy is offered that the batch would refuse too: one of a model not rebuilt for analysis, or one without settings.
TEST(RunpanelList, NoWayOutThatWouldBeRefused) {
    Install in("C");
    Runner r(in);
    TMainForm& f = *r.form;
    for (const auto& [name, flag, drop_set] : {std::tuple{"unbuilt", 6, false}, std::tuple{"noset", 10, true}}) {
        const std::string sys_path = make_project(in, name, {Kind::Analysis, 3, drop_set ? 1 : 0});
        PRJform_sys sys;
        ASSERT_EQ(KZforms_read_system(sys_path.c_str(), &sys), 1);
        sys.flags[flag] = 1;
        ASSERT_EQ(KZforms_write_system(sys_path.c_str(), &sys), 1);
        if (drop_set) fs::remove(in.project_path(name) + ".set");
        f.check_input(sys_path);
        EXPECT_FALSE(f.input_ok) << name;
        EXPECT_FALSE(f.refusal.empty()) << name;
        EXPECT_EQ(f.way_out, "") << name;
    }
}

TEST(RunpanelList, ButtonsFollowSelectionAndRunningItem) {
    Install in;
    Runner r(in);
    TMainForm& f = *r.form;
    EXPECT_FALSE(f.ExecuteBtn.enabled);
    for (const char* n : {"a", "b", "c"}) r.add(make_project(in, n, {Kind::Analysis}));
    EXPECT_TRUE(f.ExecuteBtn.enabled);
    f.running = true;  // item 0 runs
    f.ProjectList.choose(0);
    EXPECT_FALSE(f.DelBtn.enabled);
    f.DownBtnClick();
    EXPECT_EQ(f.item_paths[0], in.project_path("a") + ".sys");
    f.ProjectList.choose(1);
    EXPECT_TRUE(f.DelBtn.enabled);
    f.UpBtn.click();  // would displace the running item
    EXPECT_EQ(f.item_paths[1], in.project_path("b") + ".sys");
    EXPECT_FALSE(f.ExecuteBtn.enabled);
    EXPECT_FALSE(f.CloseBtn.enabled);
    EXPECT_TRUE(f.InteruptBtn.enabled);
    f.running = false;
    f.DownBtn.click();
    EXPECT_EQ(f.item_paths[2], in.project_path("b") + ".sys");
    EXPECT_EQ(f.selected, 2);
    f.DelBtn.click();  // the last line: nothing stays selected
    EXPECT_EQ(f.item_count, 2);
    EXPECT_EQ(f.ProjectList.item_index, -1);
    EXPECT_FALSE(f.DelBtn.enabled);
    EXPECT_TRUE(f.UpBtn.enabled);
    f.UpBtn.click();
    EXPECT_EQ(f.item_paths[1], in.project_path("c") + ".sys");
}

// The buttons a user can press for each line chosen in the list, idle and while item 0 runs,
// and what pressing them does.
TEST(RunpanelList, ButtonsOfEachChosenLine) {
    Install in;
    Runner r(in);
    TMainForm& f = *r.form;
    for (const char* n : {"a", "b", "c"}) r.add(make_project(in, n, {Kind::Analysis}));
    struct Case {
        bool running;
        int line;
        bool del, up, down;
    };
    const Case cases[] = {
        {false, -1, false, false, false}, {false, 0, true, false, true}, {false, 1, true, true, true},
        {false, 2, true, true, false},    {true, 0, false, false, true}, {true, 1, true, true, true},
        {true, 2, true, true, false},
    };
    for (const Case& c : cases) {
        f.running = c.running;
        f.ProjectList.choose(c.line);
        EXPECT_EQ(f.DelBtn.enabled, c.del) << c.running << " " << c.line;
        EXPECT_EQ(f.UpBtn.enabled, c.up) << c.running << " " << c.line;
        EXPECT_EQ(f.DownBtn.enabled, c.down) << c.running << " " << c.line;
    }
    const std::vector<std::string> order = f.item_paths;
    // pressing a disabled Up on the first line, or Up on line 1 while line 0 runs, moves nothing
    f.running = false;
    f.ProjectList.choose(0);
    EXPECT_FALSE(f.UpBtn.click());
    f.running = true;
    f.ProjectList.choose(1);
    f.UpBtn.click();
    EXPECT_EQ(f.item_paths, order);
    f.running = false;
    f.ProjectList.choose(2);
    EXPECT_TRUE(f.UpBtn.click());
    EXPECT_EQ(f.item_paths, (std::vector<std::string>{order[0], order[2], order[1]}));
    EXPECT_EQ(f.ProjectList.item_index, 1);
    EXPECT_TRUE(f.UpBtn.enabled);
}

TEST(RunpanelList, ClosingWhileRunningAsks) {
    Install in;
    Runner r(in);
    r.add(make_project(in, "a", {Kind::Analysis}));
    r.form->running = true;
    r.front.answer(mrNo);
    EXPECT_FALSE(r.form->close());
    EXPECT_EQ(r.form->item_count, 1);
    EXPECT_EQ(r.front.boxes.back().text, "Process is running. Do you stop it?");
    EXPECT_EQ(r.front.boxes.back().caption, "Warning");
    r.front.answer(mrYes);
    EXPECT_TRUE(r.form->close());
    EXPECT_EQ(r.form->item_count, 0);
    EXPECT_FALSE(r.form->running);
}

// The way to a batch copy is a command that works as printed: every word a shell would split or read otherwise is
// quoted, and the copy's folder is a real one, never the project's own.
TEST(RunpanelList, CopyCommandWorksAsPrinted) {
    Localize texts;
    texts.setEnglish();
    batch_fit_texts(texts);
    const std::string head = "batch_project makes a copy without the results, marked for batch processing: ";
    const struct {
        std::string exe, root, sys, command;
    } cases[] = {
        {"/i/bin/pc11_64/", "/i/", "/w/proj/p.sys", "/i/bin/pc11_64/batch_project /w/proj/p /i /i/data"},
        // a project in the data folder already goes into a folder of its own there
        {"/i/bin/", "/i", "/i/data/p.sys", "/i/bin/batch_project /i/data/p /i /i/data/batch"},
        {"/in st/bin/", "/in st", "/a b/it's/p.sys",
         "'/in st/bin/batch_project' '/a b/it'\\''s/p' '/in st' '/in st/data'"},
        {"/i/bin/", "/i", "/w/$HOME;x/p.sys", "/i/bin/batch_project '/w/$HOME;x/p' /i /i/data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(batch_copy_way_out(texts, c.exe, c.root, c.sys), head + c.command) << c.sys;
        // the shell reads each quoted word back as it was
        const std::string echo = "printf '%s\\n' " + shell_word(c.sys) + " " + shell_word(c.root);
        FILE* p = popen(echo.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512] = {};
        const size_t n = fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        EXPECT_EQ(std::string(buf, n), c.sys + "\n" + c.root + "\n") << echo;
    }
}
