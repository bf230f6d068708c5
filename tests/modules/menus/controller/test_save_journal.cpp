// The project controller's save and save-as killed with SIGKILL at points all through their run: opening the project
// afterwards finds it as it was before the save or as it is after it, never with files of both, and says in one
// line when it finished or undid an interrupted save from the journal.
#include <filesystem>
#include <fstream>
#include <functional>

#include "modules/0func/kzcommon/futil/kill_harness.h"
#include "forms/KZforms.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "project_fixture/result_files.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

const std::string kCompleted = " controller : An interrupted save was completed: ";
const std::string kUndone = " controller : An interrupted save was undone, the project is as before it: ";
const std::string kKept = " controller : A result file its system file did not list was kept: ";

// Files of now that are in neither state: what a kill left and the open did not tidy.
std::vector<std::string> leftovers(const kz_kill::Files& before, const kz_kill::Files& after, const kz_kill::Files& now) {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : now)
        if (!before.count(name) && !after.count(name)) out.push_back(name);
    return out;
}


class SaveJournal : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        inst = root.file("inst");
        work = root.file("work");
        user = root.file("user");
        for (const std::string& d : {inst, work, user}) fs::create_directories(d);
        kz::kit::set_path(0, inst);
        load("KmenuStatus menuStatus;");
        set("menuStatus.temp_dir", work);
        add("controller", "ctl", "out => <-.menuStatus;");
        base = user + "/case1";
        ASSERT_TRUE(kz_fixture::write_project(project, base));
        ASSERT_EQ(open(base), 1);
        // the working copy edited: a new mesh and CT volume, the properties gone, a log added
        kz_test::write_text(wfile(".mesh"), "edited mesh");
        kz_test::write_text(wfile(".ctm"), std::string(300000, 'c'));
        fs::remove(wfile(".prop"));
        kz_test::write_text(wfile(".log"), "a log");
        set_quietly("menuStatus.changed", 1);
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }

    int fire(const std::string& trigger) {
        set("ctl." + trigger, 1);
        int result = -1;
        for (auto& r : run())
            if (r.name == "ctl") result = r.result;
        set_quietly("ctl." + trigger, 0);
        return result;
    }
    void set_quietly(const std::string& path, int v) {
        Quiet q(obj("ctl"));
        set(path, v);
    }
    int open(const std::string& b) {
        set("menuStatus.filename", b + ".sys");
        return fire("openend");
    }
    std::string wfile(const char* ext) const { return work + "/vx_tmp" + ext; }

    // Opens the project at b as the next start would, then puts the edited working copy and the state of the open
    // project back for the next run. The lines the open said, joined by '|'.
    std::string reopen(const std::string& b, const kz_kill::Files& working, int& result) {
        clear_records();
        result = open(b);
        const std::vector<std::string> said = reports();
        kz_kill::restore(work, working);
        set_quietly("menuStatus.mode", 2);
        set_quietly("menuStatus.changed", 1);
        set("menuStatus.prjname", wfile(".sys"));
        set("menuStatus.prjorg", base + ".sys");
        std::string lines;
        for (const std::string& l : said) lines += (lines.empty() ? "" : "|") + l;
        return lines;
    }

    // The first point of a save's run at which a kill leaves its journal (or, once the save has ended, the new
    // mesh); the project's folder then holds what a kill there left.
    long first_journal_point(const std::function<bool()>& save, const kz_kill::Files& before, long points) {
        const auto journal_or_new = [&](long k) {
            kz_kill::restore(user, before);
            EXPECT_TRUE(kz_kill::run_child(save, k).killed);
            return fs::exists(base + ".journal") || kz_test::read_text(base + ".mesh") == "edited mesh";
        };
        long lo = 1, hi = points;
        while (lo < hi) {
            const long mid = (lo + hi) / 2;
            if (journal_or_new(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        EXPECT_TRUE(journal_or_new(lo));
        return lo;
    }

    kz_kill::Folder root;
    std::string inst, work, user, base;
    kz_fixture::Project project;
};

TEST_F(SaveJournal, SaveKilledAnywhereOpensAsTheOldOrTheNewProject) {
    const kz_kill::Files working = kz_kill::snapshot(work);
    kz_kill::Sweep s{user, kz_kill::snapshot(user), [&] {
                         answer(true);
                         return fire("saved1") == 1;
                     }};
    s.budget = 16;
    s.tail = 12;  // the renames, the removals and the journal's end
    s.whole_set = true;
    int completed = 0, undone = 0;
    std::vector<std::string> wrong_lines, debris, missing;
    s.settle = [&] {
        // a file the project has before and after the save is there under its own name at every moment, for
        // readers that know nothing of the journal
        for (const auto& [name, bytes] : s.before)
            if (s.after.count(name) && !fs::exists(user + "/" + name)) missing.push_back(name);
        const bool journal = fs::exists(base + ".journal");
        int result = 0;
        const std::string line = reopen(base, working, result);
        const kz_kill::Files now = kz_kill::snapshot(user);
        // the staged copies, backups and temporaries of the killed save are gone once the project is open
        for (const std::string& f : leftovers(s.before, s.after, now)) debris.push_back(f);
        // the line names what the project is now: the new one when completed, the old one when undone
        if (!journal && line.empty() && result == 1) return;
        if (result == 1 && line == kCompleted + base + ".sys" && kz_kill::judge(s.after, s.after, now, true).empty())
            ++completed;
        else if (result == 1 && line == kUndone + base + ".sys" && kz_kill::judge(s.before, s.before, now, true).empty())
            ++undone;
        else
            wrong_lines.push_back(line + " (open " + std::to_string(result) + ")");
    };
    EXPECT_EQ(kz_kill::run(s), std::vector<std::string>{});
    EXPECT_EQ(wrong_lines, std::vector<std::string>{});
    EXPECT_EQ(debris, std::vector<std::string>{});
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(s.kills, std::min<long>(s.points, 16));
    EXPECT_GT(completed, 8);  // every kill after the journal was written
    EXPECT_EQ(undone, 0);      // nothing was damaged, so nothing is undone
    // the saved project itself: the working copy's kinds, nothing else
    EXPECT_EQ(s.after.count("case1.prop"), 0u);
    EXPECT_EQ(s.after.at("case1.log"), "a log");
    EXPECT_EQ(s.after.count("case1.journal"), 0u);
}

TEST_F(SaveJournal, SaveAsKilledAnywhereLeavesNoProjectOrTheWholeNewOne) {
    const kz_kill::Files working = kz_kill::snapshot(work);
    const std::string copy = user + "/copy";
    kz_kill::Sweep s{user, kz_kill::snapshot(user), [&] {
                         set("menuStatus.filename", copy + ".sys");
                         return fire("saved2") == 1;
                     }};
    s.budget = 8;
    s.tail = 6;
    s.whole_set = true;
    int opened = 0;
    s.settle = [&] {
        if (!fs::exists(copy + ".journal")) return;
        int result = 0;
        EXPECT_EQ(reopen(copy, working, result), kCompleted + copy + ".sys");
        EXPECT_EQ(result, 1);
        ++opened;
    };
    EXPECT_EQ(kz_kill::run(s), std::vector<std::string>{});
    EXPECT_GT(opened, 3);
    EXPECT_EQ(s.after.at("copy.mesh"), "edited mesh");
}

// A save killed after its journal, whose staged copy was then damaged (a power cut before the data reached the
// disk, say): the open puts the old files back and says so; and a journal that cannot be read stops the open with
// the project untouched.
TEST_F(SaveJournal, DamagedSaveIsUndoneAndAnUnreadableJournalStopsTheOpen) {
    const kz_kill::Files working = kz_kill::snapshot(work);
    const kz_kill::Files before = kz_kill::snapshot(user);
    const auto save = [&] {
        answer(true);
        return fire("saved1") == 1;
    };
    const kz_kill::Run whole = kz_kill::run_child(save, 0);
    ASSERT_TRUE(whole.ok);
    // the first point at which the journal is there (before it no journal and the old mesh)
    first_journal_point(save, before, whole.points);
    std::vector<kz::SaveStep> steps;
    ASSERT_TRUE(kz::read_save_journal(base + ".journal", steps));
    // the staged CT volume cut short
    bool cut = false;
    for (const kz::SaveStep& st : steps)
        if (st.target == base + ".ctm" && fs::exists(st.staged)) {
            fs::resize_file(st.staged, fs::file_size(st.staged) / 2);
            cut = true;
        }
    ASSERT_TRUE(cut);
    int result = 0;
    EXPECT_EQ(reopen(base, working, result), kUndone + base + ".sys");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(kz_kill::snapshot(user), before);

    kz_test::write_text(base + ".journal", "KZSAVE 1 3\nC 1 12 00000000000000ff 5:/a/b");
    const kz_kill::Files with_journal = kz_kill::snapshot(user);
    EXPECT_EQ(reopen(base, working, result),
              " controller : Error!! An interrupted save could not be finished: " + base +
                  ".sys| controller : Error!! KZfunc_controller_openret");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(kz_kill::snapshot(user), with_journal);
}

// The undo itself killed anywhere (putting the old files back, removing the staged copies, the journal): every
// later open finishes it, the project as before the save and nothing else left. The save to undo is one killed
// just before it would put its CT volume in place, with the staged volume then damaged, so the undo has old files
// to move back and staged copies to remove.
TEST_F(SaveJournal, UndoKilledAnywhereIsFinishedByTheNextOpen) {
    const kz_kill::Files working = kz_kill::snapshot(work);
    const kz_kill::Files before = kz_kill::snapshot(user);
    const auto save = [&] {
        answer(true);
        return fire("saved1") == 1;
    };
    const kz_kill::Run whole = kz_kill::run_child(save, 0);
    ASSERT_TRUE(whole.ok);
    // the staged CT volume of the journal, while it is still there
    const auto staged_ctm = [&](long k) {
        kz_kill::restore(user, before);
        EXPECT_TRUE(kz_kill::run_child(save, k).killed);
        std::vector<kz::SaveStep> steps;
        if (!kz::read_save_journal(base + ".journal", steps)) return std::string();
        for (const kz::SaveStep& st : steps)
            if (st.target == base + ".ctm" && fs::exists(st.staged)) return st.staged;
        return std::string();
    };
    // from the first point with the journal, the last one with the volume still staged
    long lo = first_journal_point(save, before, whole.points), hi = whole.points;
    while (lo < hi) {
        const long mid = (lo + hi + 1) / 2;
        if (!staged_ctm(mid).empty())
            lo = mid;
        else
            hi = mid - 1;
    }
    const std::string staged = staged_ctm(lo);
    ASSERT_FALSE(staged.empty());
    EXPECT_EQ(kz_test::read_text(base + ".mesh"), "edited mesh") << "the files before the volume are in place";
    fs::resize_file(staged, fs::file_size(staged) / 2);
    const kz_kill::Files damaged = kz_kill::snapshot(user);

    kz_kill::Sweep s{user, damaged, [&] { return kz::recover_project_save(base + ".sys") == kz::SaveRecovery::RolledBack; }};
    s.budget = 40;  // every point of the undo
    std::vector<std::string> wrong;
    s.settle = [&] {
        int result = 0;
        const std::string line = reopen(base, working, result);
        const kz_kill::Files now = kz_kill::snapshot(user);
        if (result != 1 || (!line.empty() && line != kUndone + base + ".sys") || now != before)
            wrong.push_back(line + " (open " + std::to_string(result) + ", " +
                            std::to_string(leftovers(before, before, now).size()) + " files left)");
    };
    EXPECT_EQ(kz_kill::run(s), std::vector<std::string>{});
    EXPECT_EQ(s.after, before);
    EXPECT_EQ(s.kills, std::min<long>(s.points, 40));
    EXPECT_GT(s.points, 8);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// A batch run killed anywhere in its rewrites after the results were copied into the project: the settings file
// (batch flag 0) is rewritten before the system file's result flags. In between, the results are there but not
// listed: the open keeps them, says so, and a save writes them back listed instead of deleting them.
TEST_F(SaveJournal, BatchRunKilledBetweenItsRewritesLosesNoResults) {
    const std::string sys = base + ".sys", set = base + ".set";
    ASSERT_TRUE(kz_fixture::write_results(base, kz_fixture::make_results(project.geom, {})));
    kz_test::write_text(base + ".log", "solver log");
    PRJform_sys flags{};
    ASSERT_EQ(KZforms_read_system(sys.c_str(), &flags), 1);
    for (int k : {fs_soln_idx, fs_solc_idx, fs_log_idx, fs_rst_idx}) flags.flags[k] = 0;
    ASSERT_EQ(KZforms_write_system(sys.c_str(), &flags), 1);
    PRJform_set settings;
    ASSERT_EQ(KZforms_read_set(set.c_str(), &settings), 1);
    settings.batch_flag = 1;
    ASSERT_EQ(KZforms_write_set(set.c_str(), &settings), 1);
    const kz_kill::Files results = {{"case1.Bdsp", kz_test::read_text(base + ".Bdsp")},
                                    {"case1.Bstr", kz_test::read_text(base + ".Bstr")},
                                    {"case1.log", "solver log"}};

    kz_kill::Sweep s{user, kz_kill::snapshot(user), [&] { return KZforms_rewrite_batch_sync_solver(sys.c_str()) == 1; }};
    s.budget = 60;
    int between = 0;
    std::vector<std::string> wrong;
    s.settle = [&] {
        const kz_kill::Files killed = kz_kill::snapshot(user);
        PRJform_set now_set;
        PRJform_sys now_sys{};
        ASSERT_EQ(KZforms_read_set(set.c_str(), &now_set), 1);
        ASSERT_EQ(KZforms_read_system(sys.c_str(), &now_sys), 1);
        const bool unlisted = now_sys.flags[fs_soln_idx] == 0;
        clear_records();
        const int result = open(base);
        std::string line;
        for (const std::string& l : reports()) line += (line.empty() ? "" : "|") + l;
        const std::string want = unlisted ? kKept + base + ".Bdsp|" + kKept + base + ".Bstr|" + kKept + base + ".log"
                                          : std::string();
        answer(true);
        set_quietly("menuStatus.changed", 1);
        const int saved = fire("saved1");
        const kz_kill::Files after_save = kz_kill::snapshot(user);
        PRJform_sys saved_sys{};
        bool kept = result == 1 && line == want && saved == 1 &&
                    KZforms_read_system(sys.c_str(), &saved_sys) == 1 && saved_sys.flags[fs_soln_idx] == 1 &&
                    saved_sys.flags[fs_solc_idx] == 1 && saved_sys.flags[fs_log_idx] == 1;
        for (const auto& [name, bytes] : results) kept = kept && after_save.count(name) && after_save.at(name) == bytes;
        if (!kept) wrong.push_back(line + " (open " + std::to_string(result) + ", save " + std::to_string(saved) + ")");
        between += unlisted && now_set.batch_flag == 0 ? 1 : 0;
        kz_kill::restore(user, killed);
    };
    EXPECT_EQ(kz_kill::run(s), std::vector<std::string>{});
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_GT(between, 0) << "no kill fell between the two rewrites";
    EXPECT_EQ(s.kills, std::min<long>(s.points, 60));
    // results that arrive while the project is open (a batch run still going) are not the save's to delete either
    for (const auto& [name, bytes] : results) fs::remove(user + "/" + name);
    ASSERT_EQ(open(base), 1);
    kz_kill::restore(user, s.before);
    answer(true);
    set_quietly("menuStatus.changed", 1);
    ASSERT_EQ(fire("saved1"), 1);
    for (const auto& [name, bytes] : results) EXPECT_EQ(kz_test::read_text(user + "/" + name), bytes) << name;
}

// Result files beside a project that its system file does not list are taken in only as the whole set of a
// finished batch run: both files, the same number of steps, the settings' batch state one a run leaves. Anything
// less is named and left untouched beside the project, through the open and a save.
TEST_F(SaveJournal, UnlistedResultsAreTakenOnlyAsAWholeSet) {
    const std::string sys = base + ".sys", set = base + ".set";
    const kz_kill::Files plain = kz_kill::snapshot(user);
    const kz_kill::Files working = kz_kill::snapshot(work);
    const std::string kLeft = " controller : A result file its system file did not list was left beside the project: ";
    struct Case {
        const char* what;
        int dsp_steps, str_steps;  // -1: no file
        int batch_flag;
        bool taken;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"whole set, killed before the rewrites", 3, 3, 1, true, ""},
        {"whole set, killed between the rewrites", 3, 3, 0, true, ""},
        {"displacements alone", 3, -1, 1, false, "the displacement or the stress results are missing"},
        {"stresses alone", -1, 3, 0, false, "the displacement or the stress results are missing"},
        {"stresses of fewer steps", 3, 1, 1, false, "the displacement and the stress results hold 3 and 1 steps"},
        {"a batch state no run leaves", 3, 3, 7, false, "the settings' batch state is not one of a batch run: 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz_kill::restore(user, plain);
        kz_fixture::ResultOptions o;
        const kz_fixture::Results three = kz_fixture::make_results(project.geom, o);
        o.calcsteps = {5}, o.times = {0.5f};
        const kz_fixture::Results one = kz_fixture::make_results(project.geom, o);
        if (c.dsp_steps > 0) { ASSERT_TRUE(kz_fixture::write_bdsp(base + ".Bdsp", c.dsp_steps == 1 ? one : three)); }
        if (c.str_steps > 0) { ASSERT_TRUE(kz_fixture::write_bstr(base + ".Bstr", c.str_steps == 1 ? one : three)); }
        kz_test::write_text(base + ".log", "solver log");
        PRJform_set settings;
        ASSERT_EQ(KZforms_read_set(set.c_str(), &settings), 1);
        settings.batch_flag = c.batch_flag;
        ASSERT_EQ(KZforms_write_set(set.c_str(), &settings), 1);
        const kz_kill::Files beside = kz_kill::snapshot(user);

        clear_records();
        ASSERT_EQ(open(base), 1) << messages();
        std::vector<std::string> want;
        for (const char* ext : {".Bdsp", ".Bstr", ".log"}) {
            if (!fs::exists(base + ext)) continue;
            want.push_back(c.taken ? kKept + base + ext : kLeft + base + ext + " (" + c.why + ")");
        }
        EXPECT_EQ(reports(), want);
        EXPECT_EQ(fs::exists(wfile(".Bdsp")), c.taken);
        EXPECT_EQ(fs::exists(wfile(".log")), c.taken);
        EXPECT_EQ(geti("menuStatus.fs_soln"), c.taken ? 1 : 0);
        EXPECT_EQ(geti("menuStatus.fs_log"), c.taken ? 1 : 0);

        answer(true);
        set_quietly("menuStatus.changed", 1);
        ASSERT_EQ(fire("saved1"), 1) << messages();
        PRJform_sys saved{};
        ASSERT_EQ(KZforms_read_system(sys.c_str(), &saved), 1);
        EXPECT_EQ(saved.flags[fs_soln_idx], c.taken ? 1 : 0);
        EXPECT_EQ(saved.flags[fs_solc_idx], c.taken ? 1 : 0);
        EXPECT_EQ(saved.flags[fs_log_idx], c.taken ? 1 : 0);
        ASSERT_EQ(KZforms_read_set(set.c_str(), &settings), 1);
        // taken: the project is what the finished run leaves, its batch state cleared as the run's rewrite does
        EXPECT_EQ(settings.batch_flag, c.taken ? 0 : c.batch_flag);
        const kz_kill::Files now = kz_kill::snapshot(user);
        for (const char* name : {"case1.Bdsp", "case1.Bstr", "case1.log"}) {
            EXPECT_EQ(now.count(name), beside.count(name)) << name;
            if (beside.count(name) && now.count(name)) { EXPECT_EQ(now.at(name), beside.at(name)) << name; }
        }
        kz_kill::restore(work, working);
    }
}

// A save that the disk refuses (full, read-only) says which file and the system's reason, in the user's language,
// and the project stays as it was.
TEST_F(SaveJournal, FailedSaveNamesTheFileAndTheSystemsReason) {
    const kz_kill::Files working = kz_kill::snapshot(work);
    struct Case {
        const char* what;
        bool full;  // else read-only
        const char* xp_lang;
        std::string lead, reason;
    };
    const std::string en = " controller : Error!! The project could not be saved, it is as it was: ";
    const std::string ja = " controller : Error!! プロジェクトを保存できませんでした（元のまま残っています）: ";
    const std::vector<Case> cases = {
        {"full disk", true, "C", en, "No space left on device"},
        {"full disk, in Japanese", true, "", ja, "ディスクの空き容量がありません"},
        {"read-only disk", false, "C", en, "Read-only file system"},
        {"read-only disk, in Japanese", false, "", ja, "読み取り専用のファイルシステムです"},
    };
    int ran = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        kz_test::SmallDisk disk(root.file("disk" + std::to_string(i)), 8192);
        if (!disk.ok()) continue;
        ++ran;
        const std::string b = disk.path() + "/case2";
        ASSERT_TRUE(kz_fixture::write_project(project, b));
        ASSERT_EQ(open(b), 1) << messages();
        kz_kill::restore(work, working);  // the edited working copy, with its CT volume of 300,000 bytes
        set_quietly("menuStatus.changed", 1);
        // what the project holds, with room for a little more but not for the new CT volume (once the copies
        // replaced meanwhile have freed their blocks)
        kz::wait_for_closes();
        ASSERT_TRUE(c.full ? disk.resize(disk.used_kb() + 64) : disk.read_only());
        const kz_kill::Files before = kz_kill::snapshot(disk.path());
        setenv("XP_LANG", c.xp_lang, 1);
        clear_records();
        answer(true);
        EXPECT_EQ(fire("saved1"), 0);
        const std::vector<std::string> said = reports();
        ASSERT_FALSE(said.empty());
        const std::string& line = said[0];
        EXPECT_EQ(line.rfind(c.lead + b + ".", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.reason.size() + 2)), ": " + c.reason) << line;
        EXPECT_EQ(kz_kill::snapshot(disk.path()), before);
        setenv("XP_LANG", "C", 1);
        kz_kill::restore(work, working);
    }
    if (ran == 0) GTEST_SKIP() << "no right to mount a small disk here";
}

}  // namespace
