#include "futil/KZfutil.h"
#include "forms/KZforms_set.h"
#include "futil/KZbinio.h"
#include "jobclient_fixture.h"

using namespace jc_test;
using namespace kz::forms;

namespace {

std::string base_of(const std::string& sys) { return sys.substr(0, sys.size() - 4); }

struct Flags {
    int bdsp, bstr, log, batch;
};

Flags project_flags(const std::string& sys) {
    PRJform_sys s;
    std::memset(&s, 0, sizeof s);
    EXPECT_EQ(KZforms_read_system(sys.c_str(), &s), 1);
    auto set = std::make_unique<PRJform_set>();
    EXPECT_EQ(KZforms_read_set((base_of(sys) + ".set").c_str(), set.get()), 1);
    return {s.flags[fs_soln_idx], s.flags[fs_solc_idx], s.flags[fs_log_idx], set->batch_flag};
}

// Result files of a stock entry, written for the fake to serve.
std::string result_plan(const kz_test::TempDir& d, int entry) {
    std::string plan;
    for (const char* ext : {"Bdsp", "Bstr", "rst", "sol", "shl", "log"}) {
        const std::string f = d.file(std::to_string(entry) + "." + ext);
        write_text(f, std::string("new ") + ext + " of " + std::to_string(entry));
        plan += "file " + std::to_string(entry) + " " + ext + " " + f + "\n";
    }
    return plan;
}

// The paths the client's log names as skipped, in order.
std::vector<std::string> skipped_paths(Client& c) {
    std::vector<std::string> skipped;
    for (const auto& l : c->LogStr.lines)
        if (l.rfind("Skipped: not a project sent by this client : ", 0) == 0) skipped.push_back(l.substr(45));
    return skipped;
}

// Connects and runs two refresh cycles; the connection must stay.
void connect_and_sync(Client& c, int port) {
    c.connect(port);
    ASSERT_TRUE(c->connected);
    c.loop.run_for(5000);
    c.loop.run_for(5000);
    EXPECT_TRUE(c->connected) << c.last_box();
}

void mark_sent(const Install& in, const std::vector<std::string>& paths) {
    std::string t;
    for (const auto& p : paths) t += p + "\n";
    write_text(in.root + "/temp/jobclient.sent", t);
}

}  // namespace

TEST(ClientSync, EachCodeAndKindRow) {
    struct Case {
        std::string lang;
        int code, kind;
        std::vector<std::string> fetched;  // extensions written beside the project
        bool changed;
        std::string status_line;  // empty: nothing logged
    };
    const std::vector<Case> cases = {
        {"C", 0, 1, {"Bdsp", "Bstr", "log"}, true, "Successful [Project changed]"},
        {"C", -9001, 2, {"Bdsp", "Bstr", "rst", "log"}, false,
         "Failed(code:6 Failed to calculate in first step) [Project not changed]"},
        {"C", -5, 0, {"log"}, false, "Failed(code:5 Analysis cannot be executed due to insufficient memory) [Project not changed]"},
        {"C", -9, 3, {"Bdsp", "Bstr", "rst", "sol", "shl", "log"}, true,
         "Failed(code:9 Nonlinear analysis was unconvergence) [Project changed]"},
        {"C", 0, 0, {}, false, ""},
        {"japanese", -100, 1, {"Bdsp", "Bstr", "log"}, true,
         "正常終了(code:100 中止までの途中結果です) [プロジェクト変更されました]"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.code) + "/" + std::to_string(k.kind));
        kz_test::TempDir d;
        Install in(k.lang);
        jr_test::ProjectSpec keep_restart;
        keep_restart.out_restart = 1;
        const std::string p = jr_test::make_project(in, "proj", keep_restart);
        mark_sent(in, {p});
        FakeServer srv("stock self 7 " + std::to_string(k.code) + " " + std::to_string(k.kind) + " " + p + "\n" +
                       result_plan(d, 7) + "now ##$$ExSv proc 40\n");
        Client c(in);
        c.connect(srv.port);
        ASSERT_TRUE(c->connected);
        c.loop.run_for(5000);
        EXPECT_TRUE(c->connected) << c.last_box();
        EXPECT_TRUE(c->SyncTimer.enabled());
        EXPECT_EQ(c->LogProcess.position, 40);
        for (const char* ext : {"Bdsp", "Bstr", "rst", "sol", "shl", "log"}) {
            const bool want = std::find(k.fetched.begin(), k.fetched.end(), ext) != k.fetched.end();
            EXPECT_EQ(fs::exists(base_of(p) + "." + ext), want) << ext;
            if (want) {
                EXPECT_EQ(read_all(base_of(p) + "." + ext), std::string("new ") + ext + " of 7");
            }
        }
        const Flags f = project_flags(p);
        EXPECT_EQ(f.bdsp, k.changed ? 1 : 0);
        EXPECT_EQ(f.batch, k.changed ? 0 : 1);
        if (k.status_line.empty()) {
            EXPECT_TRUE(c->LogStr.lines.empty());
            for (const auto& l : srv.commands()) EXPECT_NE(l.rfind("##$$SVCOMM_GETSTK", 0), 0u);
        } else {
            const std::string head = k.lang == "C" ? "* Project name * " : "■プロジェクト名■ ";
            EXPECT_EQ(c->LogStr.lines, (std::vector<std::string>{head + p, k.status_line, ""}));
            EXPECT_TRUE(srv.saw("##$$SVCOMM_GETSTK  7"));
        }
        // no temporary file is left beside the project
        for (const auto& e : fs::directory_iterator(in.root + "/proj"))
            EXPECT_EQ(kz::temp_owner(e.path().filename().string()), 0) << e.path();
    }
}

TEST(ClientSync, ProgressLinesAndTwoOwnEntries) {
    kz_test::TempDir d;
    Install in;
    const std::string p1 = jr_test::make_project(in, "one", {}), p2 = jr_test::make_project(in, "two", {});
    mark_sent(in, {p1, p2});
    FakeServer srv("stock 10.0.0.9 3 0 1 /other/x.sys\nstock self 4 -5 0 " + p1 + "\nstock self 5 -5 0 " + p2 + "\n" +
                   result_plan(d, 4) + result_plan(d, 5) + "now ##$$ExSv end -9 1\nnow junk\nnow ##$$ExSv run 7\n");
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    c.loop.run_for(5000);
    EXPECT_EQ(c->CurrLogStr.caption, "Status : Analysis running");
    EXPECT_EQ(c->LogProcess.position, 100);
    EXPECT_TRUE(fs::exists(base_of(p1) + ".log"));
    EXPECT_FALSE(fs::exists(base_of(p2) + ".log"));
    c.loop.run_for(5000);
    EXPECT_TRUE(fs::exists(base_of(p2) + ".log"));
    EXPECT_EQ(c->LogStr.lines.size(), 6u);
    EXPECT_TRUE(c->connected);
}

TEST(ClientSync, EndLineWithoutKind) {
    FakeServer srv("now ##$$ExSv end 0\n");
    Install in;
    Client c(in);
    c.connect(srv.port);
    c->LogProcess.set_position(3);
    c.loop.run_for(5000);
    EXPECT_EQ(c->CurrLogStr.caption, "Status : Successful");
    EXPECT_EQ(c->LogProcess.position, 100);
}

// Stock entries whose path line names no project this client handed over: nothing is fetched
// or changed, and each is noted once per connection.
TEST(ClientSync, ResultsGoOnlyIntoSubmittedProjects) {
    kz_test::TempDir d;
    Install in;
    const std::string sent = jr_test::make_project(in, "sent", {});
    const std::string stranger = jr_test::make_project(in, "stranger", {});
    const std::string gone = jr_test::make_project(in, "gone", {});
    fs::create_directories(in.root + "/proj/sub");
    const std::string dotted = in.root + "/proj/sub/../stranger.sys";
    const std::string longp = in.root + "/" + std::string(600, 'l') + ".sys";
    mark_sent(in, {sent, gone, dotted, "proj/stranger.sys", longp});
    fs::remove(gone);
    write_text(base_of(stranger) + ".log", "sentinel");
    write_text(base_of(gone) + ".log", "sentinel");
    const std::vector<std::string> hostile = {stranger, "proj/stranger.sys", dotted, gone, longp};
    std::string plan;
    int e = 10;
    for (const auto& h : hostile) plan += "stock self " + std::to_string(e++) + " -5 0 " + h + "\n";
    plan += "stock self 20 0 1 " + sent + "\n" + result_plan(d, 20) + "keep\n";
    FakeServer srv(plan);
    Client c(in);
    connect_and_sync(c, srv.port);
    EXPECT_EQ(read_all(base_of(stranger) + ".log"), "sentinel");
    EXPECT_EQ(read_all(base_of(gone) + ".log"), "sentinel");
    EXPECT_EQ(read_all(base_of(sent) + ".Bdsp"), "new Bdsp of 20");
    EXPECT_EQ(skipped_paths(c), hostile);
    for (const auto& l : srv.commands())
        if (l.rfind("##$$SVCOMM_GETSTK", 0) == 0) {
            EXPECT_EQ(l, "##$$SVCOMM_GETSTK  20");
        }
}

// With synced writes (as the program runs) every fetched file is synced before it is renamed into the
// project, and the folder after: one sync per file and one for the folder more than the batch-state
// rewrites that follow already make.
TEST(ClientSync, FetchedResultsAreSynced) {
    auto sync_points = [](bool sync) {
        kz_test::TempDir d;
        Install in;
        const std::string sent = jr_test::make_project(in, "sent", {});
        mark_sent(in, {sent});
        FakeServer srv("stock self 20 0 1 " + sent + "\n" + result_plan(d, 20) + "keep\n");
        Client c(in);
        kz::set_sync_writes(sync);
        kz::io_watch(0);
        connect_and_sync(c, srv.port);
        const long n = kz::io_points();
        kz::io_unwatch();
        kz::set_sync_writes(false);
        EXPECT_EQ(read_all(base_of(sent) + ".Bdsp"), "new Bdsp of 20");
        return n;
    };
    // the entry stays listed, so its results are fetched at both ticks; each fetch syncs .Bdsp, .Bstr, .log and
    // their folder, and the batch-state rewrite that follows the system and settings files with their folder
    const long fetched = 3 + 1, rewrites = 2 + 2;
    EXPECT_EQ(sync_points(true) - sync_points(false), 2 * (fetched + rewrites));
}

// A path line that is a sent path followed by a NUL byte and more is no sent path: nothing is fetched.
TEST(ClientSync, APathLineWithANulByteIsNoSentProject) {
    kz_test::TempDir d;
    Install in;
    const std::string sent = jr_test::make_project(in, "sent", {});
    mark_sent(in, {sent});
    write_text(base_of(sent) + ".Bdsp", "old Bdsp");
    FakeServer srv("stock self 20 0 1 " + sent + "\n" + result_plan(d, 20) + "keep\non INFSTK 0 nulpath\n");
    Client c(in);
    connect_and_sync(c, srv.port);
    EXPECT_EQ(read_all(base_of(sent) + ".Bdsp"), "old Bdsp");
    EXPECT_EQ(skipped_paths(c), std::vector<std::string>{sent + std::string(1, '\0') + "/x"});
    for (const auto& l : srv.commands()) EXPECT_EQ(l.rfind("##$$SVCOMM_GETSTK", 0), std::string::npos) << l;
}

// A line's length beyond any line is refused before its body is awaited, and a server that drips its reply
// cannot hold an exchange past its time limit: both drop the connection (socket waits on a virtual clock).
TEST(ClientSync, ExchangesEndByTheirLimits) {
    std::string entries;
    for (int i = 1; i <= 20; ++i) entries += "sche self " + std::to_string(i) + " " + std::string(400, 'a') + "\n";
    struct Case {
        std::string plan;
        std::vector<std::string> boxes;
        kz::pf::Millis waited_below;
    };
    const std::vector<Case> cases = {
        {"on NOWSCHE 1 lenhold 4611686018427387904\n", {"Command transmission failed(command_send_nowsche)"}, 10000},
        {"on NOWSCHE 1 lenhold 4096\n", {"Command transmission failed(command_send_nowsche)"}, 10000},
        {entries + "on INFSCHE 1 drip 20\n",
         {"The exchange with the server took longer than its time limit.",
          "Command transmission failed(command_send_infsche)"},
         130000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.plan.substr(k.plan.size() > 60 ? k.plan.size() - 60 : 0));
        FakeServer srv(k.plan);
        Install in;
        Client c(in, true);
        c.connect(srv.port);
        c.loop.run_for(5000);
        EXPECT_FALSE(c->connected);
        EXPECT_FALSE(c->SyncTimer.enabled());
        EXPECT_EQ(c.boxes(), k.boxes);
        EXPECT_LT(c.net_clock.now_ms(), k.waited_below);
    }
}

// A broken GETSTK leaves the project's files as they were and drops the connection.
TEST(ClientSync, BrokenResultTransferLeavesTheProjectUnchanged) {
    struct Case {
        std::string sw;
        bool net_virtual;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"closeafter " + std::to_string(8 + 13 + 4), false, "Failed to receive data(BSTR)"},  // inside the Bstr length
        {"closeafter " + std::to_string(8 + 13 + 8 + 5), false, "Failed to receive data(BSTR)"},  // inside its body
        {"len 4611686018427387904", false, "Failed to receive data(BDSP)"},  // larger than any disk: refused
        {"len 0", false, "Failed to receive data(BDSP)"},
        {"silent", true, "Failed to receive data(BDSP)"},
        {"neg 0", false, "Failed to receive data(BDSP)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sw);
        kz_test::TempDir d;
        Install in;
        const std::string p = jr_test::make_project(in, "proj", {});
        mark_sent(in, {p});
        write_text(base_of(p) + ".Bdsp", "old Bdsp");
        write_text(base_of(p) + ".log", "old log");
        const std::string sys_before = read_all(p), set_before = read_all(base_of(p) + ".set");
        FakeServer srv("stock self 7 0 1 " + p + "\n" + result_plan(d, 7) + "on GETSTK 1 " + k.sw + "\n");
        Client c(in, k.net_virtual);
        c.connect(srv.port);
        ASSERT_TRUE(c->connected);
        c.loop.run_for(5000);
        EXPECT_FALSE(c->connected);
        EXPECT_FALSE(c->SyncTimer.enabled());
        EXPECT_EQ(c.boxes().empty() ? std::string() : c.last_box(), k.box);
        EXPECT_EQ(read_all(base_of(p) + ".Bdsp"), "old Bdsp");
        EXPECT_EQ(read_all(base_of(p) + ".log"), "old log");
        EXPECT_FALSE(fs::exists(base_of(p) + ".Bstr"));
        EXPECT_EQ(read_all(p), sys_before);
        EXPECT_EQ(read_all(base_of(p) + ".set"), set_before);
        EXPECT_TRUE(c->LogStr.lines.empty());
        for (const auto& e : fs::directory_iterator(in.root + "/proj"))
            EXPECT_EQ(kz::temp_owner(e.path().filename().string()), 0) << e.path();
    }
}

TEST(ClientSync, FailedListQueryDropsTheConnection) {
    struct Case {
        std::string sw, box;
    };
    for (const Case& k : {Case{"on NOWSCHE 1 closeafter 4\n", "Command transmission failed(command_send_nowsche)"},
                          Case{"on NOWSCHE 1 linelen 5000\n", "Command transmission failed(command_send_nowsche)"},
                          Case{"on INFSCHE 2 badnum\n", "Command transmission failed(command_send_infsche)"},
                          Case{"on INFSTK 2 longhost\n", "Command transmission failed(command_send_infstk)"}}) {
        SCOPED_TRACE(k.sw);
        FakeServer srv("sche self 1 x\nstock self 2 0 0 /x.sys\nnow ##$$ExSv proc 5\n" + k.sw);
        Install in;
        Client c(in);
        c.connect(srv.port);
        ASSERT_TRUE(c->connected);
        c.loop.run_for(5000);
        EXPECT_FALSE(c->connected);
        EXPECT_FALSE(c->SyncTimer.enabled());
        EXPECT_EQ(c.last_box(), k.box);
        c.loop.run_for(20000);  // no more cycles
        EXPECT_EQ(c.boxes().size(), 1u);
    }
}

TEST(ClientCancel, AbortAllAsksFirstAndAbortOneOnlyOwnEntries) {
    FakeServer srv("sche self 11 mine\nsche 10.1.2.3 12 theirs\n");
    Install in;
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    // another client's entry, selected by its text line
    c->SolvScheduleList.choose(3);
    EXPECT_TRUE(c->InteruptProjBtn.enabled);
    c->InteruptProjBtn.click();
    EXPECT_EQ(c.last_box(), "Projects of other clients can not be canceled.");
    // this client's entry, selected by its text line
    c->SolvScheduleList.choose(1);
    c->InteruptProjBtn.click();
    EXPECT_TRUE(c->connected);
    EXPECT_TRUE(c->SyncTimer.enabled());
    ASSERT_TRUE(srv.saw("##$$SVCOMM_DELPROJ 11"));
    // abort all: No sends nothing, Yes sends DELSCHE
    c.front.answer(mrNo);
    c->InteruptBtn.click();
    EXPECT_EQ(c.last_box(), "Do you abort all analyses on the server?");
    EXPECT_EQ(c.front.boxes.back().caption, "Confirmation");
    c.front.answer(mrYes);
    c->InteruptBtn.click();
    EXPECT_TRUE(c->connected);
    ASSERT_TRUE(srv.saw("##$$SVCOMM_DELSCHE"));
    int delsche = 0;
    for (const auto& l : srv.commands()) delsche += l == "##$$SVCOMM_DELSCHE";
    EXPECT_EQ(delsche, 1);
    c.loop.run_for(5000);
    EXPECT_EQ(c->SolvScheduleList.items, std::vector<std::string>{"There are currently no analysis schedule."});
    EXPECT_FALSE(c->InteruptBtn.enabled);
    c->SolvScheduleList.choose(0);
    EXPECT_FALSE(c->InteruptProjBtn.enabled);
    // with the connection gone the abort fails and says so
    c->sock.close();
    c->connected = false;
    c.front.answer(mrYes);
    c->InteruptBtnClick();
    EXPECT_EQ(c.last_box(), "Command transmission failed(command_send_delsche)");
    EXPECT_FALSE(c->connected);
}

TEST(ClientSync, TickInsideTheAbortQuestionRunsACycle) {
    FakeServer srv("sche self 1 x\n");
    Install in;
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    // a tick that comes due while the abort question is open runs a whole cycle
    c.front.answer(mrNo, 6000);
    c->InteruptBtnClick();
    int nowsche = 0;
    for (const auto& l : srv.commands()) nowsche += l == "##$$SVCOMM_NOWSCHE";
    EXPECT_EQ(nowsche, 1);
    EXPECT_FALSE(c->busy());
}
