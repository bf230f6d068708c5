#include <cstdlib>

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

TEST(RunpanelSetup, SecondInstanceEndsAtOnce) {
    kz_test::TempDir rt;
    setenv("XDG_RUNTIME_DIR", rt.path().c_str(), 1);
    kz::pf::NamedMutex held;
    ASSERT_TRUE(held.try_acquire("VX_BATCH"));
    char name[] = "jobrunner";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(jobrunner_main(1, argv), 1);
    unsetenv("XDG_RUNTIME_DIR");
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

    f.check_input(unmarked);  // not marked for batch: no box, only the line
    EXPECT_FALSE(f.input_ok);
    EXPECT_EQ(f.InfileInfo.caption, "----　This project cannot be add to projects list　----");
    EXPECT_TRUE(r.front.boxes.empty());
    // the condition that refused it, for the batch run's message
    EXPECT_EQ(f.texts.getString(f.refusal),
              "The project is not marked for the batch (the batch flag of its settings file is not set; batch_project "
              "marks it, and a batch run clears it).");

    f.check_input(old);
    EXPECT_EQ(r.front.texts(), std::vector<std::string>{"This project file(.sys) is not latest version. Failed to read."});
    EXPECT_EQ(f.texts.getString(f.refusal), "This project file(.sys) is not latest version. Failed to read.");

    f.check_input(in.project_path("none.sys"));
    EXPECT_EQ(r.front.texts().back(), "Project file(.sys) is not exist.");
    EXPECT_EQ(f.InfileInfo.caption, "This project cannot be add.");
    EXPECT_EQ(f.texts.getString(f.refusal), "Project file(.sys) is not exist.");
    f.check_input(mesh);
    EXPECT_STREQ(f.refusal, "");  // a project that can be queued has no refusal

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
    f.UpBtnClick();  // would displace the running item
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
    f.UpBtnClick();
    EXPECT_EQ(f.item_paths[1], in.project_path("c") + ".sys");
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
