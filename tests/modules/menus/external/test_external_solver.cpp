// external_solver on a small network: the plan-driven fake plays fea_core / fea_core2 in a program folder, the
// event loop runs on the virtual clock, and the test decides in real time when the fake goes on.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "results_fixture.h"
#include "forms/KZforms_set.h"
#include "modules/deck_test_util.h"
#include "outside_fixture.h"

namespace fs = std::filesystem;
using outside_test::exists;
using outside_test::pid_gone;
using outside_test::wait_file;

namespace {

const char* const kAlready = " external_solver : Error!! external process already running.";
const char* const kLaunchFailed = " external_solver : Error!! KZfunc_external_solver";

// A version-1 control card as the deck writer writes it, between the title and the end card.
void write_real_deck(const std::string& path) {
    deck_test::write_deck(path, [](std::vector<int32_t>& fl) {
        int32_t f = 0;
        KZdeck_write_title_v1(&f);
        fl.push_back(f);
        const int32_t restart = 0, loop = 5, s1 = 3, ascii = 1, kind = 1, print = 1, pre = 0, steps[4] = {7, 3, 4, 5},
                      lims[3] = {}, gpu = -1, cores = 4;
        const float thres = 0.5f, coeff = 0.125f, mem = 3000, brk = 2500, alpha = 1.75f, arc = 2.5f;
        KZdeck_write_control_v1(&restart, &loop, &s1, &thres, &coeff, &ascii, &kind, &print, &pre, &mem, &brk, &alpha,
                                &arc, &steps[0], &steps[1], &steps[2], &steps[3], lims, lims, &gpu, &cores, &f);
        fl.push_back(f);
        KZdeck_write_end(&f);
        fl.push_back(f);
    });
}

class SolverRun : public OutsideRun {
protected:
    void SetUp() override {
        OutsideRun::SetUp();
        network("external_solver", "solver", "execute => <-.menuStatus.solver;");
        write_results(3, "whole");
    }

    void deck(const char* title = "TITLE VXv1.0") { std::ofstream(w("EXEC.INP")) << title << "\nCNTRL\n"; }
    std::string solver(const std::string& plan, const char* name = "fea_core.exe") { return program(name, plan); }
    void start(int mode = 1) {
        set("menuStatus.solver", mode);
        run();
    }
    void tick() { advance(10000); }
    void settle() { advance(5000); }
    // A whole run of a fake that has nothing to wait for: start, its end read, the after-run steps.
    void run_through() {
        start();
        ASSERT_NE(job(), nullptr) << messages();
        wait_exit();
        tick();
        settle();
    }
    int interupted() {
        auto s = std::make_unique<PRJform_set>();
        EXPECT_EQ(KZforms_read_set(w("vx_tmp.set").c_str(), s.get()), 1);
        return s->interupted;
    }
    void write_set(int interupted) {
        auto s = std::make_unique<PRJform_set>();
        s->interupted = interupted;
        ASSERT_EQ(KZforms_write_set(w("vx_tmp.set").c_str(), s.get()), 1);
    }
    // Whole results of the given number of steps as <name>.Bdsp and <name>.Bstr in the work folder.
    void write_results(int steps, const std::string& name = "EXEC") {
        ASSERT_TRUE(kz_test::write_bdsp(w((name + ".Bdsp").c_str()), 2, {1, 0, 0, 0, 0},
                                        std::vector<kz_test::BdspStep>(steps, kz_test::BdspStep{{0, 0}, 2, {}})));
        ASSERT_TRUE(kz_test::write_bstr2(w((name + ".Bstr").c_str()), std::vector<kz_test::BstrStep>(steps, {1, 0, 0, 0}),
                                         [](int32_t) { return 1; }));
    }
    // Plan lines of a solver that leaves the results <name>.Bdsp and <name>.Bstr of the work folder as its own.
    static std::string results_plan(const std::string& name = "whole") {
        return "copy " + name + ".Bdsp EXEC.Bdsp\ncopy " + name + ".Bstr EXEC.Bstr\n";
    }
};

TEST_F(SolverRun, ProgressFollowedAndEndTidiedIntoTheWorkingCopy) {
    deck();
    write_set(1);
    solver("print ##$$ExSv proc 40\nwrite p1 x\nwait_for go\nprint ##$$ExSv proc 30\n" + results_plan() +
           "write EXEC.LOG log\nprint ##$$ExSv end 0 0\n");
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_NE(job(), nullptr);
    EXPECT_EQ(geti("menuStatus.active"), 0);
    EXPECT_EQ(geti("menuStatus.solver"), 0);
    EXPECT_EQ(geti("menuStatus.wait"), 1);
    EXPECT_EQ(geti("menuStatus.wait_time"), 0);
    EXPECT_EQ(gets("menuStatus.wait_title"), "Analysis Solver");
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Processing");
    EXPECT_EQ(geti("menuStatus.log_on"), 1);
    EXPECT_EQ(gets("menuStatus.log_name"), w("solver.log"));
    EXPECT_EQ(kz::kit::timer_count(), 1);

    wait_file(w("p1"));
    tick();
    EXPECT_EQ(geti("menuStatus.wait_time"), 40);
    // the path alone, started in the work folder
    EXPECT_EQ(kz_test::read_text(bin + "/fea_core.exe.args"), "cwd=" + work + "\n--\n");

    // a second start while it runs is refused and changes nothing
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{kAlready, kLaunchFailed}));
    EXPECT_EQ(geti("menuStatus.wait_time"), 40);
    EXPECT_EQ(geti("menuStatus.active"), 0);
    EXPECT_EQ(geti("menuStatus.solver"), 1);  // the refused trigger keeps its value
    set("menuStatus.solver", 0);
    run();
    clear_records();

    std::ofstream(w("go")) << "x";
    wait_exit();
    advance(0);
    // the end is read as soon as it is there, the clock not moved; the after-run steps wait five seconds on it
    EXPECT_EQ(geti("menuStatus.wait_time"), 40);
    EXPECT_NE(job(), nullptr);
    advance(4999);
    EXPECT_NE(job(), nullptr);
    advance(1);
    EXPECT_EQ(job(), nullptr);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished");
    EXPECT_EQ(geti("menuStatus.wait_time"), 100);
    EXPECT_EQ(geti("menuStatus.fs_refresh"), 1);
    EXPECT_EQ(geti("menuStatus.active"), 1);
    EXPECT_EQ(geti("menuStatus.wait"), 1);
    EXPECT_EQ(kz::kit::timer_count(), 0);
    EXPECT_TRUE(exists(w("vx_tmp.Bdsp")));
    EXPECT_TRUE(exists(w("vx_tmp.Bstr")));
    EXPECT_EQ(kz_test::read_text(w("solver.log")), "log");
    EXPECT_FALSE(exists(w("EXEC.INP")));
    EXPECT_EQ(interupted(), 0);
}

TEST_F(SolverRun, EndCodesBecomeMessagesAndTidyUp) {
    struct Case {
        const char* out;  // what the solver prints last
        const char* mess;
        bool success;
        int ticks = 1;  // output without an end line is drained one tick before the synthetic end line
        bool whole = true;  // the solver leaves whole results (else two files that are no results)
    };
    const Case cases[] = {
        {"##$$ExSv end 0 0", "Successfully finished", true},
        {"##$$ExSv end 3 0", "Successfully finished", true},
        {"##$$ExSv end -2 1", "Successfully finished(code:2)", true},
        {"##$$ExSv end -2 0", "Abnormally finished(code:2 Input data error)", false},
        {"##$$ExSv end -3 1", "Successfully finished(code:3)", true},
        {"##$$ExSv end -3 0", "Abnormally finished(code:3 Element is unsuitable for analysis)", false},
        {"##$$ExSv end -4 1", "Successfully finished(code:4)", true},
        {"##$$ExSv end -4 0", "Abnormally finished(code:4 Inadequate Constraint)", false},
        {"##$$ExSv end -5 1", "Successfully finished(code:5 Insufficient memory)", true},
        {"##$$ExSv end -5 0", "Abnormally finished(code:5 Insufficient memory)", false},
        {"##$$ExSv end -6 1", "Successfully finished(code:6)", true},
        {"##$$ExSv end -6 0", "Abnormally finished(code:6 Initially broken)", false},
        {"##$$ExSv end -7 1", "Successfully finished(code:7)", true},
        {"##$$ExSv end -7 0", "Abnormally finished(code:7 Can not solve at initial step)", false},
        {"##$$ExSv end -8 1", "Successfully finished(code:8)", true},
        {"##$$ExSv end -8 0", "Abnormally finished(code:8 Can not solve by CG-method)", false},
        {"##$$ExSv end -9 1", "Successfully finished(code:9)", true},
        {"##$$ExSv end -9 0", "Abnormally finished(code:9 Non-linear analysis is not converged)", false},
        {"##$$ExSv end -9001 1", "Abnormally finished(code:6 Initially broken)", false},
        {"##$$ExSv end -9000 0", "Abnormally finished(code:6 Initially broken)", false},
        {"##$$ExSv end -1 1", "Abnormally finished", false},
        {"##$$ExSv end -50 1", "Abnormally finished", false},
        {"##$$ExSv end -8999 1", "Abnormally finished", false},
        {"##$$ExSv end -101 1", "Abnormally finished", false},
        // -100 from the solver itself: its flag is replaced by the results check
        {"##$$ExSv end -100 1", "Abnormally finished(code:100 Aborted by stop bottom)", false, 1, false},
        {"##$$ExSv end -100 0", "Successfully finished(code:100 Result until aborted)", true},
        // an end line without its code is no success: it is judged like -100
        {"##$$ExSv end", "Abnormally finished(code:100 Aborted by stop bottom)", false, 1, false},
        {"##$$ExSv end", "Successfully finished(code:100 Result until aborted)", true},
        // several tags in one chunk: the last counts
        {"##$$ExSv end -4 0\n##$$ExSv proc 50\nnoise\n##$$ExSv end -4 1", "Successfully finished(code:4)", true},
        // an exit without an end line
        {"no tag at all", "Abnormally finished(code:100 Aborted by stop bottom)", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        deck();
        std::string plan = (c.whole ? results_plan() : "write EXEC.Bdsp d\nwrite EXEC.Bstr s\n") + "write EXEC.LOG log\n";
        std::istringstream in(c.out);
        for (std::string line; std::getline(in, line);) plan += "print " + line + "\n";
        solver(plan);
        start();
        ASSERT_NE(job(), nullptr) << messages();
        wait_exit();
        for (int t = 0; t < c.ticks; ++t) tick();
        settle();
        EXPECT_EQ(job(), nullptr);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(gets("menuStatus.wait_mess"), c.mess);
        EXPECT_EQ(geti("menuStatus.wait_time"), 100);
        EXPECT_EQ(geti("menuStatus.active"), 1);
        EXPECT_EQ(geti("menuStatus.fs_refresh"), 1);
        EXPECT_EQ(exists(w("vx_tmp.Bdsp")), c.success);
        EXPECT_FALSE(exists(w("EXEC.Bdsp")));
        EXPECT_EQ(kz_test::read_text(w("solver.log")), "log");
        for (const char* f : {"vx_tmp.Bdsp", "vx_tmp.Bstr", "solver.log", "solver.lst"}) fs::remove(w(f));
        set("menuStatus.fs_refresh", 0);
        clear_records();
    }
}

// The solver's reason after the end line's code and flag is reported with the failure it explains; a success or
// a reason-less end reports nothing.
TEST_F(SolverRun, TheSolversReasonIsReportedWithItsFailure) {
    const struct {
        const char* out;
        const char* mess;
        const char* reported;  // null: nothing
    } cases[] = {
        {"##$$ExSv end -2 0 CNTEL (line 278) solids: 999999999 counted, 960 cards",
         "Abnormally finished(code:2 Input data error)", "CNTEL (line 278) solids: 999999999 counted, 960 cards"},
        {"##$$ExSv end -1 0 unreadable line in ./EXEC.ccx.dat (No space left on device)", "Abnormally finished",
         "unreadable line in ./EXEC.ccx.dat (No space left on device)"},
        {"##$$ExSv end -4 1 a reason of a run with results", "Successfully finished(code:4)", nullptr},
        {"##$$ExSv end -2 0", "Abnormally finished(code:2 Input data error)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        deck();
        solver(results_plan() + "write EXEC.LOG log\nprint " + c.out + "\n");
        run_through();
        EXPECT_EQ(gets("menuStatus.wait_mess"), c.mess);
        if (c.reported)
            EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" external_solver : Error!! ") + c.reported}));
        else
            EXPECT_TRUE(reports().empty()) << messages();
        for (const char* f : {"vx_tmp.Bdsp", "vx_tmp.Bstr", "solver.log", "solver.lst"}) fs::remove(w(f));
        clear_records();
    }
}

// Results are taken only as a run that ended by itself delivers them: every step whole and as many in each file.
// A file that ends short, or holds fewer steps than the other, makes the run a failure without results that names
// the file; a stopped run may end in the middle of its last step.
TEST_F(SolverRun, ShortResultFilesFailTheRunNamingTheFile) {
    write_results(2, "two");
    const std::string bstr = kz_test::read_text(w("whole.Bstr")), bdsp = kz_test::read_text(w("whole.Bdsp"));
    std::ofstream(w("cut.Bstr"), std::ios::binary) << bstr.substr(0, bstr.size() - 10);   // 2 whole steps and a cut one
    std::ofstream(w("cut.Bdsp"), std::ios::binary) << bdsp.substr(0, bdsp.size() - 10);
    std::ofstream(w("none.Bdsp"), std::ios::binary) << bdsp.substr(0, 28);  // the header, no step
    write_results(4, "four");  // 3 whole steps and a cut one: as many whole steps as the other file
    for (const char* ext : {".Bdsp", ".Bstr"}) {
        const std::string four = kz_test::read_text(w((std::string("four") + ext).c_str()));
        std::ofstream(w((std::string("cut4") + ext).c_str()), std::ios::binary) << four.substr(0, four.size() - 10);
    }
    struct Case {
        std::string bdsp, bstr;  // the files the solver leaves
        const char* out;
        const char* mess;
        const char* named;  // the file named, or none: the run succeeds
    };
    const Case cases[] = {
        {"whole", "cut", "##$$ExSv end 0 1", "Abnormally finished", "EXEC.Bstr"},
        {"cut", "whole", "##$$ExSv end 0 0", "Abnormally finished", "EXEC.Bdsp"},
        {"whole", "two", "##$$ExSv end 0 1", "Abnormally finished", "EXEC.Bstr"},  // whole steps, fewer
        {"two", "whole", "##$$ExSv end 0 1", "Abnormally finished", "EXEC.Bdsp"},
        {"none", "whole", "##$$ExSv end 0 1", "Abnormally finished", "EXEC.Bdsp"},
        {"whole", "cut4", "##$$ExSv end 0 1", "Abnormally finished", "EXEC.Bstr"},
        {"cut4", "whole", "##$$ExSv end 0 1", "Abnormally finished", "EXEC.Bdsp"},
        {"whole", "cut", "##$$ExSv end -4 1", "Abnormally finished(code:4 Inadequate Constraint)", "EXEC.Bstr"},
        {"whole", "cut", "##$$ExSv end -5 1", "Abnormally finished(code:5 Insufficient memory)", "EXEC.Bstr"},
        // a stopped run: its whole steps are its results
        {"cut", "two", "##$$ExSv end -100", "Successfully finished(code:100 Result until aborted)", nullptr},
        {"none", "two", "##$$ExSv end -100", "Abnormally finished(code:100 Aborted by stop bottom)", nullptr},
        {"whole", "whole", "##$$ExSv end 0 1", "Successfully finished", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bdsp + " " + c.bstr + " " + c.out);
        deck();
        fs::copy_file(w((c.bdsp + ".Bdsp").c_str()), w("EXEC.Bdsp"), fs::copy_options::overwrite_existing);
        solver("copy " + c.bstr + ".Bstr EXEC.Bstr\nwrite EXEC.LOG log\nprint " + c.out + "\n");
        start();
        ASSERT_NE(job(), nullptr) << messages();
        wait_exit();
        tick();
        settle();
        EXPECT_EQ(job(), nullptr);
        EXPECT_EQ(gets("menuStatus.wait_mess"), c.mess);
        if (c.named)
            EXPECT_EQ(reports(), (std::vector<std::string>{" external_solver : Error!! Result file is incomplete : " +
                                                           w(c.named)}));
        else
            EXPECT_TRUE(reports().empty()) << messages();
        const bool taken = c.named == nullptr && std::string(c.mess).rfind("Successfully", 0) == 0;
        EXPECT_EQ(exists(w("vx_tmp.Bdsp")), taken);
        EXPECT_EQ(exists(w("vx_tmp.Bstr")), taken);
        EXPECT_FALSE(exists(w("EXEC.Bdsp")));  // a failed run's results are removed with the work files
        EXPECT_FALSE(exists(w("EXEC.Bstr")));
        EXPECT_EQ(geti("menuStatus.active"), 1);
        for (const char* f : {"vx_tmp.Bdsp", "vx_tmp.Bstr", "solver.log"}) fs::remove(w(f));
        clear_records();
    }
    // the report in Japanese
    unsetenv("XP_LANG");
    deck();
    fs::copy_file(w("whole.Bdsp"), w("EXEC.Bdsp"), fs::copy_options::overwrite_existing);
    solver("copy cut.Bstr EXEC.Bstr\nprint ##$$ExSv end 0 1\n");
    start();
    wait_exit();
    tick();
    settle();
    EXPECT_EQ(gets("menuStatus.wait_mess"), "異常終了");
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_solver : Error!! 結果ファイルが不完全です : " +
                                                   w("EXEC.Bstr")}));
}

TEST_F(SolverRun, MessagesInJapanese) {
    unsetenv("XP_LANG");
    deck();
    solver("print ##$$ExSv end -4 0\n");
    start();
    EXPECT_EQ(gets("menuStatus.wait_title"), "解析処理プログラム");
    EXPECT_EQ(gets("menuStatus.wait_mess"), "プログラム処理中");
    wait_exit();
    tick();
    settle();
    EXPECT_EQ(gets("menuStatus.wait_mess"), "異常終了(code:4 拘束条件が不安定です)");
}

TEST_F(SolverRun, StopRequestEndsTheSolverAndItsChildren) {
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "results stored" : "no results");
        deck();
        write_set(0);
        if (stored) write_results(2);
        fs::remove(w("child.pid"));
        fs::remove(w("p1"));
        solver("spawn_child child.pid\nprint ##$$ExSv proc 10\nwrite p1 x\nwait_for never\n");
        start();
        wait_file(w("p1"));
        tick();
        EXPECT_EQ(geti("menuStatus.wait_time"), 10);
        KexternalJob* j = job();
        ASSERT_NE(j, nullptr);
        const pid_t pid = j->process.pid();
        const pid_t child = std::stoi(kz_test::read_text(w("child.pid")));

        set("solver.interupt", 1);
        tick();  // the whole group is stopped and reaped
        EXPECT_TRUE(pid_gone(pid));
        for (int i = 0; i < 400 && !pid_gone(child); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(pid_gone(child));
        EXPECT_NE(job(), nullptr);
        tick();  // the exit is seen: the synthetic end line
        settle();
        EXPECT_EQ(job(), nullptr);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(geti("solver.interupt"), 0);
        EXPECT_EQ(geti("menuStatus.active"), 1);
        if (stored) {
            EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished(code:100 Result until aborted)");
            EXPECT_TRUE(exists(w("vx_tmp.Bdsp")));
            EXPECT_TRUE(exists(w("vx_tmp.Bstr")));
            EXPECT_EQ(interupted(), 1);
        } else {
            EXPECT_EQ(gets("menuStatus.wait_mess"), "Abnormally finished(code:100 Aborted by stop bottom)");
            EXPECT_EQ(interupted(), 0);
        }
    }
}

TEST_F(SolverRun, InitialFractureRepeatsFromTheSavedDeck) {
    write_real_deck(w("EXEC.INP"));
    const std::vector<std::string> first = deck_test::lines_of(w("EXEC.INP"));
    ASSERT_EQ(first.at(1).substr(0, 13), "CNTRL INIT  5");
    // three runs: -9003, -9002, then 0; each keeps the deck it was given
    solver("skip_if_exists r1 4\nwrite r1 x\ncopy EXEC.INP deck1\nprint ##$$ExSv end -9003 0\nexit 0\n"
           "skip_if_exists r2 4\nwrite r2 x\ncopy EXEC.INP deck2\nprint ##$$ExSv end -9002 0\nexit 0\n"
           "copy EXEC.INP deck3\n" + results_plan() + "print ##$$ExSv end 0 1\n");
    start();
    for (int n : {2, 1}) {
        SCOPED_TRACE(n);
        wait_exit();
        tick();
        settle();  // repeat steps, then the module starts again through "solver" = 2
        EXPECT_TRUE(reports().empty()) << messages();
        ASSERT_NE(job(), nullptr);
        EXPECT_EQ(gets("menuStatus.wait_mess"), "Processing(Repeat because of initial fracture)");
        EXPECT_EQ(geti("menuStatus.wait_time"), 0);
        EXPECT_EQ(geti("menuStatus.active"), 0);
        EXPECT_EQ(geti("menuStatus.solver"), 0);
        EXPECT_EQ(geti("menuStatus.fs_refresh"), 0);
        EXPECT_FALSE(exists(w("EXEC.ORG")));
        const std::vector<std::string> now = deck_test::lines_of(w("EXEC.INP"));
        ASSERT_EQ(now.size(), first.size());
        EXPECT_EQ(now[1].substr(0, 13), "CNTRL INIT  " + std::to_string(n));
        EXPECT_EQ(now[1].substr(13), first[1].substr(13));  // columns 14-110 kept
    }
    wait_exit();
    tick();
    settle();
    EXPECT_EQ(job(), nullptr);
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished");
    EXPECT_EQ(deck_test::lines_of(w("deck1")), first);
    EXPECT_EQ(deck_test::lines_of(w("deck3"))[1].substr(0, 13), "CNTRL INIT  1");
    EXPECT_EQ(geti("menuStatus.fs_refresh"), 1);
    EXPECT_EQ(geti("menuStatus.active"), 1);
}

TEST_F(SolverRun, DeckChoosesTheGenerationAndBadStartsAreRefused) {
    // no deck, and a deck of neither generation: refused before anything starts
    for (const char* title : {"", "TITLE VXv3.0"}) {
        SCOPED_TRACE(title);
        fs::remove(w("EXEC.INP"));
        if (*title) deck(title);
        solver("print ##$$ExSv end 0 0\n");
        start();
        EXPECT_EQ(reports(), (std::vector<std::string>{" external_solver : Error!! KZforms_version_exinp",
                                                       kLaunchFailed}));
        EXPECT_EQ(job(), nullptr);
        EXPECT_EQ(kz::kit::timer_count(), 0);
        EXPECT_EQ(geti("menuStatus.log_on"), 0);  // published only once the deck is known
        set("menuStatus.solver", 0);
        run();
        clear_records();
    }
    // version 2 without its program: "create process."
    deck("TITLE VXv2.0");
    set("menuStatus.active", 0);
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_solver : Error!! create process.", kLaunchFailed}));
    EXPECT_EQ(geti("menuStatus.active"), 1);
    EXPECT_EQ(geti("menuStatus.solver"), 0);
    EXPECT_EQ(job(), nullptr);
    clear_records();
    // with it, fea_core2 runs
    solver(results_plan() + "print ##$$ExSv end 0 0\n", "fea_core2.exe");
    fs::remove(bin + "/fea_core.exe.args");
    run_through();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_TRUE(exists(bin + "/fea_core2.exe.args"));
    EXPECT_FALSE(exists(bin + "/fea_core.exe.args"));
}

TEST(SolverTag, LastTagOfTheChunk) {
    struct Case {
        const char* text;
        int found;
        const char* word;
        int code, flag;
    };
    const Case cases[] = {
        {"##$$ExSv proc 40\n", 1, "proc", 40, 0},
        {"##$$ExSv proc 40 7\n", 1, "proc", 40, 0},  // the flag belongs to end lines only
        {"##$$ExSv end -4 1\n", 1, "end", -4, 1},
        {"##$$ExSv end -4\n", 1, "end", -4, 0},
        {"##$$ExSv end\n", 1, "end", -100, 0},
        {"x ##$$ExSv end 2 1\n##$$ExSv proc 9\n", 1, "proc", 9, 0},
        {"NO", 0, "", 0, 0},
        {"abc", 0, "", 0, 0},
        {"##$$ExIf end 0\n", 0, "", 0, 0},
        {"##$$ExSv", 1, "", 0, 0},  // a bare tag: found, nothing read
    };
    for (const Case& c : cases) {
        char word[32] = "junk";
        int code = 77, flag = 77;
        EXPECT_EQ(KZfunc_external_solver_tag(c.text, word, &code, &flag), c.found) << c.text;
        EXPECT_STREQ(word, c.word) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(flag, c.flag) << c.text;
    }
}

}  // namespace
