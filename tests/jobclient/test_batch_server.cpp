// jobclient's own form code against the real batch server (tools/batchserver), the deck converter and the solver
// played by the plan-driven fake: clients on hosts of their own, aborts, a server killed and started again, and
// hostile frames on the wire.
#include <algorithm>

#include "batch_server_fixture.h"
#include "forms/KZforms_results.h"

namespace {

using bs_test::cycle_until;
using bs_test::Raw;
using bs_test::Server;
using jc_test::Client;
using jc_test::read_all;
using jr_test::Install;
using jr_test::write_text;
namespace fs = std::filesystem;

using bs_test::base_of;
using bs_test::count;
using bs_test::in_network;
using bs_test::kDeck;
using bs_test::kOk;
using bs_test::kStopped;
using bs_test::submit;

TEST(BatchServer, ClientsOnTwoHostsEachSeeAndFetchOnlyTheirOwn) {
    if (!in_network()) return;
    Install in;
    const auto res = jr_test::write_results(in);
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "print ##$$ExSv proc 40 0\nwait_for " + in.root + "/go\n" + jr_test::stores(res) +
                                 "print ##$$ExSv end 0 1\n");
    Server srv(in.root + "/spool", {"programs=" + in.prog, "listen=127.0.0.2,127.0.0.3,127.0.0.4",
                                    "allow=127.0.0.2,127.0.0.3,127.0.0.4", "jobs=2"});
    const std::string pa = jr_test::make_project(in, "a", {}), pb = jr_test::make_project(in, "b", {});
    Client a(in), b(in);
    a.connect(srv.port, "127.0.0.2");
    b.connect(srv.port, "127.0.0.3");
    ASSERT_TRUE(a->connected && b->connected);
    submit(a, {pa});
    submit(b, {pb});
    // both run at once; each client sees its own project by its path, the other's only as a place in the schedule
    ASSERT_TRUE(cycle_until(a, [&] { return a->LogProcess.position == 40; })) << srv.log();
    ASSERT_TRUE(cycle_until(b, [&] { return b->LogProcess.position == 40; })) << srv.log();
    EXPECT_EQ(a->SolvScheduleList.items, (std::vector<std::string>{"No.1 --- from 127.0.0.2 1", pa,
                                                                    "No.2 --- from 127.0.0.3 2",
                                                                    "another client's project (running)"}));
    EXPECT_EQ(b->SolvScheduleList.items[3], pb);
    // a third host can neither stop them nor fetch them
    Raw stranger(srv.port, "127.0.0.4");
    stranger.text("##$$SVCOMM_DELSCHE");
    stranger.text("##$$SVCOMM_DELPROJ 1");
    stranger.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(stranger.list().size(), 4u);
    write_text(in.root + "/go", "");
    // both analysed: each stock lists its own entry only
    auto analysed = [&](int id) {
        return read_all(srv.spool + "/entries/" + std::to_string(id) + "/entry.state").find("state analysed") !=
               std::string::npos;
    };
    for (int i = 0; i < 500 && !(analysed(1) && analysed(2)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    a.loop.run_for(5000);
    ASSERT_EQ(a->SolvAfterStr.lines.size(), 3u);
    EXPECT_EQ(a->SolvAfterStr.lines[0], "No.1 --- from 127.0.0.2 1 0 1");
    for (Client* c : {&a, &b}) {
        ASSERT_TRUE(cycle_until(*c, [&] { return count((*c)->LogStr.lines, kOk) == 1; })) << srv.log();
    }
    for (const auto& p : {pa, pb}) {
        EXPECT_EQ(read_all(base_of(p) + ".Bdsp"), read_all(res.bdsp));
        EXPECT_EQ(read_all(base_of(p) + ".Bstr"), read_all(res.bstr));
        EXPECT_EQ(read_all(base_of(p) + ".log"), "log");
    }
    EXPECT_EQ(a->LogStr.lines[a->LogStr.lines.size() - 3], "* Project name * " + pa);
    EXPECT_EQ(b->LogStr.lines[b->LogStr.lines.size() - 3], "* Project name * " + pb);
    // nothing is delivered twice, and the log says who asked for what
    a.loop.run_for(10000);
    EXPECT_EQ(count(a->LogStr.lines, kOk), 1);
    EXPECT_EQ(a->SolvAfterStr.lines, (std::vector<std::string>{"There are currently no analyzed project."}));
    const std::string log = srv.log();
    EXPECT_NE(log.find("127.0.0.2:"), std::string::npos);
    EXPECT_NE(log.find("ADDSCHE 1 " + pb + " -> entry 2"), std::string::npos) << log;
    EXPECT_NE(log.find("GETSTK 1: results handed over"), std::string::npos) << log;
}

TEST(BatchServer, AbortTheSelectedRunThenAll) {
    Install in;
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "print ##$$ExSv proc 10 0\nspawn_child child.pid\nsleep 60000\n");
    Server srv(in.root + "/spool", {"programs=" + in.prog, "jobs=1"});
    std::vector<std::string> ps;
    for (const char* n : {"p1", "p2", "p3"}) ps.push_back(jr_test::make_project(in, n, {}));
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    submit(c, ps);
    ASSERT_TRUE(cycle_until(c, [&] { return c->LogProcess.position == 10; })) << srv.log();
    ASSERT_EQ(c->SolvScheduleList.items.size(), 6u);
    const std::string child_pid = srv.spool + "/entries/1/run-1/child.pid";
    ASSERT_TRUE(fs::exists(child_pid));
    const pid_t child = std::stoi(read_all(child_pid));
    // the running first entry, chosen by its text line
    c->SolvScheduleList.choose(1);
    c->InteruptProjBtn.click();
    ASSERT_TRUE(cycle_until(c, [&] { return count(c->LogStr.lines, kStopped) == 1; })) << srv.log();
    EXPECT_TRUE(kz_test::pid_gone(child));  // the solver's own child went with its run
    EXPECT_NE(read_all(base_of(ps[0]) + ".log").find("stopped at the client's request"), std::string::npos);
    ASSERT_TRUE(cycle_until(c, [&] { return fs::exists(srv.spool + "/entries/2/run-1/child.pid"); }));
    c.front.answer(kz::forms::mrYes);
    c->InteruptBtn.click();
    ASSERT_TRUE(cycle_until(c, [&] { return count(c->LogStr.lines, kStopped) == 2; })) << srv.log();
    c.loop.run_for(10000);
    EXPECT_EQ(c->SolvScheduleList.items, (std::vector<std::string>{"There are currently no analysis schedule."}));
    EXPECT_EQ(count(c->LogStr.lines, kStopped), 2);  // the third never ran: it left the schedule without a result
    EXPECT_FALSE(fs::exists(srv.spool + "/entries/3"));
    EXPECT_NE(read_all(base_of(ps[1]) + ".log").find("batch server: stopped at the client's request"), std::string::npos);
}

TEST(BatchServer, AServerKilledDuringARunComesBackWithItsScheduleAndStock) {
    Install in;
    const auto res = jr_test::write_results(in);
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "print ##$$ExSv proc 20 0\nspawn_child child.pid\nwait_for " + in.root + "/go\n" +
                                 jr_test::stores(res) + "print ##$$ExSv end 0 1\n");
    auto srv = std::make_unique<Server>(in.root + "/spool", std::vector<std::string>{"programs=" + in.prog});
    const std::string p1 = jr_test::make_project(in, "first", {}), p2 = jr_test::make_project(in, "second", {});
    {
        Client c(in);
        c.connect(srv->port);
        ASSERT_TRUE(c->connected);
        write_text(in.root + "/go", "");
        submit(c, {p1});
        // analysed, not fetched (no cycle runs)
        for (int i = 0; i < 400 && !fs::exists(srv->spool + "/entries/1/run-1/exit.state"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fs::remove(in.root + "/go");
        submit(c, {p2});
        for (int i = 0; i < 400 && !fs::exists(srv->spool + "/entries/2/run-1/child.pid"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        srv->kill_hard();
    }
    // nothing of the cut-off run is left running (its solver's own child neither), and the same schedule and
    // stock come back
    const pid_t child = std::stoi(read_all(srv->spool + "/entries/2/run-1/child.pid"));
    srv->start();
    for (int i = 0; i < 200 && !kz_test::pid_gone(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(kz_test::pid_gone(child));
    Raw q(srv->port);
    q.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(q.list(), (std::vector<std::string>{"##KZ_SOLV 127.0.0.1 2", p2}));
    q.text("##$$SVCOMM_INFSTK");
    EXPECT_EQ(q.list(), (std::vector<std::string>{"##KZ_AFTER 127.0.0.1 1 0 1", p1}));
    write_text(in.root + "/go", "");
    Client c(in);
    c.connect(srv->port);
    ASSERT_TRUE(cycle_until(c, [&] { return count(c->LogStr.lines, kOk) == 2; })) << srv->log();
    c.loop.run_for(15000);
    EXPECT_EQ(count(c->LogStr.lines, kOk), 2);
    EXPECT_EQ(read_all(base_of(p2) + ".Bdsp"), read_all(res.bdsp));
    EXPECT_NE(srv->log().find("entry 2: its run was cut off by the server's end; it runs again"), std::string::npos);
    // stopped again and started a third time: both stay fetched
    srv->stop();
    srv->start();
    Raw r(srv->port);
    r.text("##$$SVCOMM_INFSTK");
    EXPECT_EQ(r.list(), std::vector<std::string>{});
    // a second server started on the spool in use ends, and leaves what the first one has under way alone
    write_text(srv->spool + "/incoming/upload", "half");
    kz::pf::Process second;
    ASSERT_TRUE(second.start({std::string(KZ_TOOLS_DIR) + "/batchserver", "spool=" + srv->spool, "port=0"}, "", false));
    EXPECT_TRUE(second.wait(kz::pf::system_clock(), 20000, 10));
    EXPECT_EQ(second.exit_code(), 2);
    EXPECT_EQ(srv->lines_saying("another server uses the spool"), 1) << srv->log();
    EXPECT_EQ(read_all(srv->spool + "/incoming/upload"), "half");
}

// Frames no client of ours sends: each closes the connection, schedules nothing and leaves no file behind.
TEST(BatchServer, HostileFramesScheduleNothing) {
    if (!in_network()) return;
    Install in;
    const auto res = jr_test::write_results(in);
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", jr_test::stores(res) + "print ##$$ExSv end 0 1\n");
    Server srv(in.root + "/spool", {"programs=" + in.prog, "listen=127.0.0.1,127.0.0.2,127.0.0.3",
                                    "allow=127.0.0.1,127.0.0.2", "max_file_size=100000", "stall_seconds=1",
                                    "spool_limit=60000"});
    const std::string add1 = Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1";
    const std::string path = Raw::le32(9) + "../../x.y";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"negative text length", Raw::le32(-1)},
        {"empty text", Raw::le32(0)},
        {"text of 4096 bytes", Raw::le32(4096) + std::string(4096, 'a')},
        {"text of 2 GiB", Raw::le32(0x7fffffff) + "##$$"},
        {"unknown command", Raw::le32(14) + "##$$SVCOMM_FOO"},
        {"restart kind 4", Raw::le32(20) + "##$$SVCOMM_ADDSCHE 4"},
        {"path of 4096 bytes", add1 + Raw::le32(4096) + std::string(4096, 'p') + Raw::le32(5) + "binp!"},
        {"file of size 0", add1 + path + Raw::le32(0)},
        {"file of negative size", add1 + path + Raw::le32(-7)},
        {"file over the size limit", add1 + path + Raw::le32(100001) + std::string(5000, 'f')},
        {"gone inside the file", add1 + path + Raw::le32(50000) + std::string(1000, 'f')},
        {"stalled inside the file", add1 + path + Raw::le32(5000) + std::string(100, 'f')},
        {"gone before the restart file", Raw::le32(20) + "##$$SVCOMM_ADDSCHE 2" + path + Raw::le32(5) + "binp!"},
        {"entry number with letters", Raw::le32(21) + "##$$SVCOMM_DELPROJ 1x"},
        {"entry number of eleven digits", Raw::le32(30) + "##$$SVCOMM_GETSTK  12345678901"},
    };
    for (const auto& k : cases) {
        Raw r(srv.port);
        r.bytes(k.bytes);
        if (std::string(k.name).rfind("gone", 0) == 0) continue;  // the client's end closes it
        EXPECT_EQ(r.message(), "<closed>") << k.name;
    }
    Raw check(srv.port);
    check.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(check.list(), std::vector<std::string>{});
    check.text("##$$SVCOMM_INFSTK");
    EXPECT_EQ(check.list(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(srv.spool + "/entries"));
    for (int i = 0; i < 100 && !fs::is_empty(srv.spool + "/incoming"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a closed upload's folder goes at once
    EXPECT_TRUE(fs::is_empty(srv.spool + "/incoming")) << srv.log();

    // a restart file that did not come: the command in its place is answered, nothing is scheduled
    check.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 2" + path + Raw::le32(5) + "binp!");
    check.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(check.list(), std::vector<std::string>{});

    // a host not on the allow list is turned away
    Raw stranger(srv.port, "127.0.0.3");
    stranger.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(stranger.message(), "<closed>");
    EXPECT_NE(srv.log().find("127.0.0.3:"), std::string::npos);

    // an entry of 127.0.0.2 (its path only a label: nothing is made or read there)
    Raw owner(srv.port, "127.0.0.2");
    owner.bytes(add1 + path + Raw::le32(10) + "0123456789");
    owner.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(owner.list().size(), 2u);
    for (int i = 0; i < 200 && read_all(srv.spool + "/entries/1/entry.state").find("state analysed") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // another host neither lists its path, nor stops it, nor fetches it
    check.text("##$$SVCOMM_INFSTK");
    EXPECT_EQ(check.list(), std::vector<std::string>{});
    check.text("##$$SVCOMM_DELPROJ 1");
    check.text("##$$SVCOMM_DELSCHE");
    check.text("##$$SVCOMM_GETSTK  1");
    EXPECT_EQ(check.message(), "");
    owner.text("##$$SVCOMM_INFSTK");
    EXPECT_EQ(owner.list(), (std::vector<std::string>{"##KZ_AFTER 127.0.0.2 1 0 1", "../../x.y"}));
    EXPECT_FALSE(fs::exists(in.root + "/x.y"));
    EXPECT_FALSE(fs::exists(srv.spool + "/../../x.y"));
    owner.text("##$$SVCOMM_GETSTK  1");
    EXPECT_EQ(owner.message(), read_all(res.bdsp));
    EXPECT_EQ(owner.message(), read_all(res.bstr));
    EXPECT_EQ(owner.message(), "log");
    owner.text("##$$SVCOMM_GETSTK  1");
    EXPECT_EQ(owner.message(), "");  // handed over once

    // a project that does not fit the spool ends as a failure whose log says why
    owner.bytes(add1 + path + Raw::le32(70000) + std::string(70000, 'b'));
    owner.text("##$$SVCOMM_INFSTK");
    EXPECT_EQ(owner.list(), (std::vector<std::string>{"##KZ_AFTER 127.0.0.2 2 -5 0", "../../x.y"}));
    owner.text("##$$SVCOMM_GETSTK  2");
    EXPECT_EQ(owner.message(), "batch server: the spool is full (its limit is 60000 bytes)\n");
}

// A run's end reaches its client once, from the server, for that run alone: not also as the solver's own end line
// while the entry still runs, and not again on a later connection once its results were fetched.
TEST(BatchServer, TheEndOfARunIsToldOnceForThatRunAlone) {
    Install in;
    const auto res = jr_test::write_results(in);
    in.fake("deckgen.exe", kDeck);
    // the solver's end line stands in its output for a while before the run ends
    in.fake("fea_core2.exe", "print ##$$ExSv proc 50 0\nwait_for " + in.root + "/go\n" + jr_test::stores(res) +
                                 "print ##$$ExSv end 0 1\nsleep 600\n");
    Server srv(in.root + "/spool", {"programs=" + in.prog});
    auto add = [&](Raw& r, const std::string& label) {
        r.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(static_cast<int32_t>(label.size())) + label +
                Raw::le32(5) + "binp!");
    };
    auto analysed = [&](int id) {
        return read_all(srv.spool + "/entries/" + std::to_string(id) + "/entry.state").find("state analysed") !=
               std::string::npos;
    };
    Raw c(srv.port);
    add(c, "/p/one.sys");
    std::vector<std::string> seen;
    for (int i = 0; i < 1000 && seen.empty(); ++i) {
        c.text("##$$SVCOMM_NOWSCHE");
        seen = c.list();
        if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the run is still starting
    }
    ASSERT_EQ(seen, std::vector<std::string>{"##$$ExSv proc 50 0"}) << srv.log();
    write_text(in.root + "/go", "");
    // polled every 20 ms through the solver's end and the run's: one end, the server's
    std::vector<std::string> ends;
    for (int i = 0; i < 500 && !(analysed(1) && !ends.empty()); ++i) {
        c.text("##$$SVCOMM_NOWSCHE");
        for (const auto& l : c.list())
            if (l != "##$$ExSv proc 50 0") ends.push_back(l);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 5; ++i) {
        c.text("##$$SVCOMM_NOWSCHE");
        for (const auto& l : c.list()) ends.push_back(l);
    }
    EXPECT_EQ(ends, std::vector<std::string>{"##$$ExSv end 0 1"}) << srv.log();

    // a second run that ends and is fetched before any progress query: its end is told to the connection that
    // fetched it, once, and never to a later one
    fs::remove(in.root + "/go");
    add(c, "/p/two.sys");
    for (int i = 0; i < 500 && !fs::exists(srv.spool + "/entries/2/run-1/solver.out"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    write_text(in.root + "/go", "");
    for (int i = 0; i < 500 && !analysed(2); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(analysed(2)) << srv.log();
    for (int id : {1, 2}) {
        c.text("##$$SVCOMM_GETSTK  " + std::to_string(id));
        EXPECT_EQ(c.message(), read_all(res.bdsp));
        EXPECT_EQ(c.message(), read_all(res.bstr));
        EXPECT_EQ(c.message(), "log");
    }
    Raw later(srv.port);
    later.text("##$$SVCOMM_NOWSCHE");
    EXPECT_EQ(later.list(), std::vector<std::string>{});
    c.text("##$$SVCOMM_NOWSCHE");
    EXPECT_EQ(c.list(), std::vector<std::string>{"##$$ExSv end 0 1"});
    c.text("##$$SVCOMM_NOWSCHE");
    EXPECT_EQ(c.list(), std::vector<std::string>{});
}

// The sample project analysed by the real deck converter and the solver over CalculiX, through the server.
TEST(BatchServer, TheSampleIsAnalysedByTheRealProgramsAndComesBackWhole) {
    ASSERT_EQ(std::system("command -v ccx >/dev/null"), 0) << "ccx (Debian package calculix-ccx) is not installed";
    Install in;
    // the sample, made ready for batch runs as the installation's batch_project makes it
    ASSERT_NO_FATAL_FAILURE(bs_test::sample_for_batch(in));
    const std::string sys = in.root + "/proj/femur_bar.sys";
    Server srv(in.root + "/spool", {"programs=" + std::string(KZ_TOOLS_DIR)});
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    submit(c, {sys});
    ASSERT_TRUE(cycle_until(c, [&] { return c->LogStr.lines.size() >= 4; }, 60000)) << srv.log();
    EXPECT_EQ(c->LogStr.lines[2], kOk) << srv.log();
    EXPECT_EQ(KZforms_short_result((base_of(sys) + ".Bdsp").c_str(), (base_of(sys) + ".Bstr").c_str(), false),
              nullptr);
    EXPECT_NE(read_all(base_of(sys) + ".log").find("CalculiX"), std::string::npos);
}

}  // namespace
