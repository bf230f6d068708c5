// The project controller on a small network: a "menuStatus" object, the controller linked to it, projects of the
// synthetic project fixture on disk, the work folder and the installation folder in a temporary folder.
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>

#include "forms/KZforms.h"
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

const char* const kFlags[15] = {"fs_sys",  "fs_set",  "fs_pai",  "fs_ctm",  "fs_roi",  "fs_mesh", "fs_geom", "fs_prop",
                                "fs_forc", "fs_cond", "fs_soln", "fs_solc", "fs_phan", "fs_log",  "fs_rst"};


// A system file with the given magic and flags.
void put_system(const std::string& path, const char* magic, std::initializer_list<int> flagged) {
    PRJform_sys sys{};
    std::memcpy(sys.magic, magic, std::strlen(magic));
    for (int k : flagged) sys.flags[k] = 1;
    ASSERT_EQ(KZforms_write_system(path.c_str(), &sys), 1);
}

// The controller's reports of a failed action, as they read on the error channel.
std::vector<std::string> failed(const std::vector<const char*>& texts) {
    std::vector<std::string> v;
    for (const char* t : texts) v.push_back(std::string(" controller : Error!! ") + t);
    return v;
}

std::string magic_of(const std::string& path) { return kz_test::read_text(path).substr(0, 7); }

class Controller : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        inst = root.file("inst");
        work = root.file("work");
        fs::create_directories(inst + "/temp");
        fs::create_directories(work);
        fs::create_directories(root.file("user"));
        kz::kit::set_path(0, inst);
        kz_test::write_text(inst + "/pref.set", "installation settings");
        kz_test::write_text(inst + "/phantom.phan", "default phantom");
        load("KmenuStatus menuStatus;");
        set("menuStatus.temp_dir", work);
        add("controller", "ctl", "out => <-.menuStatus;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }

    // Sets a trigger and runs; the result of the controller's update.
    int fire(const std::string& trigger) {
        set("ctl." + trigger, 1);
        auto ran = run();
        int result = -1;
        for (auto& r : ran)
            if (r.name == "ctl") result = r.result;
        set_quietly("ctl." + trigger, 0);
        return result;
    }
    void set_quietly(const std::string& path, int v) {
        Quiet q(obj("ctl"));
        set(path, v);
    }
    std::vector<int> flags() {
        std::vector<int> v;
        for (const char* f : kFlags) v.push_back(geti(std::string("menuStatus.") + f));
        return v;
    }
    // A fixture project in the user folder; its path without extension.
    std::string project(kz_fixture::Project& p, const std::string& name) {
        const std::string base = root.file("user/" + name);
        EXPECT_TRUE(kz_fixture::write_project(p, base));
        return base;
    }
    std::string wfile(const char* ext) const { return work + "/vx_tmp" + ext; }
    // Opens the project at base (given with a non-system extension, as the open dialog may).
    int open(const std::string& base) {
        set("menuStatus.filename", base + ".geom");
        return fire("openend");
    }

    kz_test::TempDir root;
    std::string inst, work;
};

// The fixture project's kinds: sys set pai ctm roi mesh geom(2) prop forc cond phan.
const std::vector<int> kFixtureFlags = {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 0, 0, 1, 0, 0};

TEST_F(Controller, NewProjectAdoptsTheImportWithDefaultSettings) {
    put_system(wfile(".sys"), "SYS130a", {fs_sys_idx, fs_pai_idx, fs_ctm_idx, fs_roi_idx});
    for (const char* e : {".pai", ".ctm", ".set", ".roi", ".mesh", ".Bdsp", ".Adsp", ".rst", ".shl"})
        kz_test::write_text(wfile(e), std::string("old") + e);
    kz_test::write_text(inst + "/temp/pref.set", "user settings");  // the user's copy comes first

    EXPECT_EQ(fire("newend"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.project"), "vx_tmp");
    EXPECT_EQ(gets("menuStatus.prjname"), wfile(".sys"));
    EXPECT_EQ(gets("menuStatus.prjorg"), "");
    EXPECT_EQ(geti("menuStatus.mode"), 1);
    EXPECT_EQ(geti("menuStatus.changed"), 1);
    EXPECT_EQ(kz_test::read_text(wfile(".set")), "user settings");
    for (const char* e : {".pai", ".ctm"}) EXPECT_EQ(kz_test::read_text(wfile(e)), std::string("old") + e);
    for (const char* e : {".roi", ".mesh", ".Bdsp", ".Adsp", ".rst", ".shl"}) EXPECT_FALSE(fs::exists(wfile(e))) << e;
    // the flags as the system file holds them, not as the folder is
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    fs::remove_all(work);
    EXPECT_EQ(fire("newend"), 0);
    EXPECT_EQ(reports(), failed({"KZfutil_get_tmpname", "KZfunc_controller_newret"}));
}

TEST_F(Controller, OpenCurrentProjectCopiesItAndUpgradesNothing) {
    kz_fixture::Project p;
    const std::string base = project(p, "case1");
    PRJform_sys sys{};
    ASSERT_EQ(KZforms_read_system((base + ".sys").c_str(), &sys), 1);
    std::memcpy(sys.magic, "SYS130d", 7);
    ASSERT_EQ(KZforms_write_system((base + ".sys").c_str(), &sys), 1);
    kz_test::write_text(wfile(".log"), "previous working copy");

    EXPECT_EQ(open(base), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.project"), "case1");
    EXPECT_EQ(gets("menuStatus.prjname"), wfile(".sys"));
    EXPECT_EQ(gets("menuStatus.prjorg"), base + ".sys");
    EXPECT_EQ(geti("menuStatus.mode"), 2);
    EXPECT_EQ(geti("menuStatus.changed"), 0);  // current: as it was
    EXPECT_EQ(flags(), kFixtureFlags);
    for (const char* e : {".set", ".pai", ".ctm", ".roi", ".mesh", ".geom", ".prop", ".forc", ".cond", ".phan"})
        EXPECT_EQ(kz_test::read_text(wfile(e)), kz_test::read_text(base + e)) << e;
    EXPECT_FALSE(fs::exists(wfile(".log")));
    EXPECT_EQ(magic_of(wfile(".sys")), "SYS130d");  // no upgrade: the edition letter stays
}

TEST_F(Controller, OpenOlderProjectUpgradesTheWorkingCopyAndAddsTheDefaultPhantom) {
    kz_fixture::Project p;
    const std::string base = project(p, "old");
    fs::remove(base + ".phan");
    put_system(base + ".sys", "SYS120",
               {fs_sys_idx, fs_set_idx, fs_pai_idx, fs_ctm_idx, fs_roi_idx, fs_mesh_idx, fs_geom_idx, fs_prop_idx,
                fs_forc_idx, fs_cond_idx});
    const std::string stored = kz_test::read_text(base + ".sys");
    set_quietly("ctl.edition", 1);

    EXPECT_EQ(open(base), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("menuStatus.changed"), 1);
    EXPECT_EQ(magic_of(wfile(".sys")), "SYS130a");
    EXPECT_EQ(kz_test::read_text(wfile(".phan")), "default phantom");
    EXPECT_EQ(flags(), kFixtureFlags);  // the folder's files: the default phantom is flagged
    EXPECT_EQ(kz_test::read_text(base + ".sys"), stored);  // the user's project is not touched
    EXPECT_FALSE(fs::exists(base + ".phan"));
}

// A work folder that cannot take the project's copy is named with the system's reason: the project is whole.
TEST_F(Controller, AFullWorkFolderIsNamedWhenAProjectOpens) {
    kz_fixture::Project p;
    const std::string base = project(p, "full");
    kz_test::SmallDisk disk(work, 1024);
    if (!disk.ok()) GTEST_SKIP() << "no small disk of its own can be mounted here (needs root)";
    disk.fill();
    clear_records();
    EXPECT_EQ(open(base), 0);
    const std::string all = messages();
    EXPECT_NE(all.find("copy error from project to temp. (full.sys not copied into the work folder: " + work +
                       "/vx_tmp.sys: No space left on device"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("unreadable"), std::string::npos) << all;
}

TEST_F(Controller, FailedOpenKeepsThePublishedProject) {
    struct Case {
        const char* what;
        std::function<void(const std::string& base)> spoil;
        std::vector<const char*> reports;
        bool working_copy_left;
    };
    const std::vector<Case> cases = {
        {"system file of version 5.2",
         [](const std::string& b) { put_system(b + ".sys", "SYS5.2", {fs_sys_idx, fs_set_idx, fs_ctm_idx}); },
         {"KZfiles_convert_system", "KZfunc_controller_openret"},
         true},
        {"a flagged kind missing",
         [](const std::string& b) {
             put_system(b + ".sys", "SYS130", {fs_sys_idx, fs_ctm_idx, fs_soln_idx});
             fs::remove(b + ".Bdsp");
         },
         {"copy error from project to temp. (other.Bdsp missing)", "KZfunc_controller_openret"},
         false},
        {"an older load file of no known layout",
         [](const std::string& b) {
             put_system(b + ".sys", "SYS110", {fs_sys_idx, fs_forc_idx});
             kz_test::write_text(b + ".forc", "FOC100 and more");
         },
         {"KZfiles_convert_forc", "KZfunc_controller_openret"},
         true},
        {"no system file",
         [](const std::string& b) { fs::remove(b + ".sys"); },
         {"@sys", "KZfunc_controller_openret"},  // the system file's path and fault
         false},
    };
    kz_fixture::Project p;
    const std::string base = project(p, "case1");
    ASSERT_EQ(open(base), 1);
    const std::vector<int> published = flags();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz_fixture::Project q;
        const std::string other = project(q, "other");
        c.spoil(other);
        clear_records();
        EXPECT_EQ(open(other), 0);
        const std::string sys_fault = "system file " + other + ".sys cannot be opened";
        std::vector<const char*> want = c.reports;
        for (const char*& t : want)
            if (std::string(t) == "@sys") t = sys_fault.c_str();
        EXPECT_EQ(reports(), failed(want));
        EXPECT_EQ(gets("menuStatus.project"), "case1");
        EXPECT_EQ(gets("menuStatus.prjorg"), base + ".sys");
        EXPECT_EQ(geti("menuStatus.mode"), 2);
        EXPECT_EQ(flags(), published);
        EXPECT_EQ(fs::exists(wfile(".sys")), c.working_copy_left);
    }
}

TEST_F(Controller, MissingCompanionFilesDoNotStopAnOpen) {
    kz_fixture::Project p;
    const std::string base = project(p, "case1");
    put_system(base + ".sys", "SYS130", {fs_sys_idx, fs_ctm_idx, fs_soln_idx, fs_solc_idx, fs_log_idx, fs_rst_idx});
    for (const char* e : {".Bdsp", ".Bstr", ".rst"}) kz_test::write_text(base + e, e);
    EXPECT_EQ(open(base), 1) << messages();
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1}));
}

TEST_F(Controller, CloseResetsEveryFieldAndDeletesTheWorkingCopyOfAnOpenProject) {
    auto dirty = [&] {
        Quiet q(obj("ctl"));
        for (const char* f : {"opt_n_on", "opt_r_on", "opt_c_on", "opt_w_on", "opt_e_on", "mesher", "solver",
                              "changed", "fs_ctm", "fs_rst"})
            set(std::string("menuStatus.") + f, 1);
        for (const char* f : {"project", "prjorg", "filename", "dicom_name"}) set(std::string("menuStatus.") + f, "x");
        set("menuStatus.prjname", wfile(".sys"));
    };
    put_system(wfile(".sys"), "SYS130", {fs_sys_idx});
    kz_test::write_text(wfile(".ctm"), "ct");
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        dirty();
        set_quietly("menuStatus.mode", mode);
        EXPECT_EQ(fire("closend"), 1);
        EXPECT_TRUE(reports().empty()) << messages();
        for (const char* f : {"mode", "changed", "opt_n_on", "opt_r_on", "opt_c_on", "opt_w_on", "opt_e_on", "mesher",
                              "solver"})
            EXPECT_EQ(geti(std::string("menuStatus.") + f), 0) << f;
        for (const char* f : {"project", "prjname", "prjorg", "filename", "dicom_name"})
            EXPECT_EQ(gets(std::string("menuStatus.") + f), "") << f;
        EXPECT_EQ(flags(), std::vector<int>(15, 0));
        EXPECT_EQ(fs::exists(wfile(".ctm")), mode == 0);
    }
}

TEST_F(Controller, SaveAsksOnlyForAChangedOpenProjectAndReplacesItsFiles) {
    kz_fixture::Project p;
    const std::string base = project(p, "case1");
    ASSERT_EQ(open(base), 1);
    const std::string sys = kz_test::read_text(base + ".sys");

    // nothing to save, or a new project: nothing asked, nothing done
    for (auto [mode, changed] : {std::pair{2, 0}, std::pair{1, 1}}) {
        set_quietly("menuStatus.mode", mode);
        set_quietly("menuStatus.changed", changed);
        EXPECT_EQ(fire("saved1"), 1);
        EXPECT_TRUE(questions.empty());
    }
    set_quietly("menuStatus.mode", 2);
    set_quietly("menuStatus.changed", 1);
    kz_test::write_text(wfile(".mesh"), "edited mesh");
    fs::remove(wfile(".prop"));
    kz_test::write_text(wfile(".log"), "a log");

    answer(false);
    EXPECT_EQ(fire("saved1"), 1);
    EXPECT_EQ(questions, std::vector<std::string>{"Overwrite?"});
    EXPECT_EQ(geti("menuStatus.changed"), 1);
    EXPECT_TRUE(fs::exists(base + ".prop"));
    EXPECT_EQ(kz_test::read_text(base + ".sys"), sys);

    answer(true);
    EXPECT_EQ(fire("saved1"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("menuStatus.changed"), 0);
    EXPECT_EQ(geti("menuStatus.mode"), 2);
    EXPECT_EQ(kz_test::read_text(base + ".mesh"), "edited mesh");
    EXPECT_EQ(kz_test::read_text(base + ".log"), "a log");
    EXPECT_FALSE(fs::exists(base + ".prop"));
    EXPECT_EQ(kz_test::read_text(base + ".sys"), kz_test::read_text(wfile(".sys")));
    PRJform_sys saved{};
    ASSERT_EQ(KZforms_read_system((base + ".sys").c_str(), &saved), 1);
    EXPECT_EQ(saved.flags[fs_prop_idx], 0);
    EXPECT_EQ(saved.flags[fs_log_idx], 1);
}

TEST_F(Controller, SaveThatFailsHalfWayLeavesTheProjectExactlyAsItWas) {
    kz_fixture::Project p;
    const std::string base = project(p, "case1");
    ASSERT_EQ(open(base), 1);
    set_quietly("menuStatus.changed", 1);
    kz_test::write_text(wfile(".mesh"), "edited mesh");
    kz_test::write_text(wfile(".log"), "a log");
    fs::remove(base + ".cond");
    fs::create_directory(base + ".cond");  // the analysis steps cannot be put in place
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(root.file("user")))
        if (e.is_regular_file()) before[e.path().string()] = kz_test::read_text(e.path().string());

    answer(true);
    EXPECT_EQ(fire("saved1"), 0);
    // the file that could not be put in place, and why
    const std::string why = "The project could not be saved, it is as it was: " + base + ".cond: Is a directory";
    EXPECT_EQ(reports(), failed({why.c_str(), "KZfunc_controller_saved1"}));
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(root.file("user")))
        if (e.is_regular_file()) after[e.path().string()] = kz_test::read_text(e.path().string());
    EXPECT_EQ(after, before);  // the system file included: it was not rewritten first
    EXPECT_EQ(geti("menuStatus.changed"), 1);

    // a working copy whose kinds cannot be told must not empty the project
    fs::remove(wfile(".sys"));
    clear_records();
    answer(true);
    EXPECT_EQ(fire("saved1"), 0);
    EXPECT_EQ(reports(), failed({"KZforms_refresh_system", "KZfunc_controller_saved1"}));
    after.clear();
    for (const auto& e : fs::directory_iterator(root.file("user")))
        if (e.is_regular_file()) after[e.path().string()] = kz_test::read_text(e.path().string());
    EXPECT_EQ(after, before);
}

TEST_F(Controller, SaveAsTiesTheProjectToTheNewName) {
    set_quietly("menuStatus.mode", 0);
    set("menuStatus.filename", root.file("user/copy.sys"));
    EXPECT_EQ(fire("saved2"), 1);
    EXPECT_FALSE(fs::exists(root.file("user/copy.sys")));

    put_system(wfile(".sys"), "SYS130", {fs_sys_idx});
    for (const char* e : {".set", ".pai", ".ctm"}) kz_test::write_text(wfile(e), e);
    ASSERT_EQ(fire("newend"), 1);
    set("menuStatus.filename", root.file("user/copy.sys"));
    EXPECT_EQ(fire("saved2"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.project"), "copy");
    EXPECT_EQ(gets("menuStatus.prjorg"), root.file("user/copy.sys"));
    EXPECT_EQ(geti("menuStatus.mode"), 2);
    EXPECT_EQ(geti("menuStatus.changed"), 0);
    for (const char* e : {".set", ".pai", ".ctm"})
        EXPECT_EQ(kz_test::read_text(root.file(std::string("user/copy") + e)), kz_test::read_text(wfile(e)));
    EXPECT_TRUE(fs::exists(wfile(".sys")));  // the working copy stays
}

TEST_F(Controller, ExitDeletesTheWorkingCopyAndEndsTheProcess) {
    kz_fixture::Project p;
    ASSERT_EQ(open(project(p, "case1")), 1);
    EXPECT_EQ(fire("exitend"), 1);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(fs::exists(wfile(".sys")));
    EXPECT_FALSE(fs::exists(wfile(".ctm")));
}

TEST_F(Controller, RefreshFollowsTheFilesAndOnlyTheFirstTriggerRuns) {
    kz_fixture::Project p;
    ASSERT_EQ(open(project(p, "case1")), 1);
    fs::remove(wfile(".forc"));
    kz_test::write_text(wfile(".Bdsp"), "results");
    EXPECT_EQ(fire("refresh"), 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 1, 0, 1, 1, 0, 1, 0, 0}));

    // open comes before close: the project stays open
    set("ctl.closend", 1);
    set("menuStatus.filename", root.file("user/case1.sys"));
    EXPECT_EQ(fire("openend"), 1);
    EXPECT_EQ(geti("menuStatus.mode"), 2);
    EXPECT_EQ(geti("menuStatus.fs_forc"), 1);
    set_quietly("ctl.closend", 0);

    // a trigger that changes to 0 starts nothing
    set("ctl.closend", 0);
    for (auto& r : run()) EXPECT_EQ(r.result, 1);
    EXPECT_EQ(geti("menuStatus.mode"), 2);
}

}  // namespace
