// jobclient's own form code against the real batch server at its limits: a spool on a small disk of its own that
// fills, a host that drips its frames beside a fair one, the end of a short run and of a stopped one, processes of
// others in the spool when the server stops, and Slurm's commands (played by fakes) that pend, hang or cannot reach
// their controller.
#include <netinet/tcp.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

#include "batch_server_fixture.h"

namespace {

using bs_test::base_of;
using bs_test::count;
using bs_test::cycle_until;
using bs_test::in_network;
using bs_test::kDeck;
using bs_test::kOk;
using bs_test::Raw;
using bs_test::Server;
using bs_test::submit;
using jc_test::Client;
using jc_test::read_all;
using jr_test::Install;
using jr_test::write_text;
namespace fs = std::filesystem;

const std::string kFull = "Failed(code:5 Analysis cannot be executed due to insufficient memory) [Project not changed]";

// A disk of its own (tmpfs of a given size) mounted on a folder of the test; unmounted at the end.
struct SmallDisk {
    std::string dir, why;
    SmallDisk(const std::string& d, int kib) : dir(d) {
        fs::create_directories(dir);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(kib) + "k").c_str()) != 0)
            why = std::string("mounting a tmpfs failed (the test needs root): ") + std::strerror(errno);
    }
    ~SmallDisk() {
        if (why.empty()) umount2(dir.c_str(), MNT_DETACH);
    }
    int64_t free_bytes() const {
        struct statvfs v {};
        statvfs(dir.c_str(), &v);
        return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
    }
    // Fills the disk up to the given free bytes with a file of its own.
    void leave_free(int64_t bytes) {
        const int64_t n = free_bytes() - bytes;
        std::ofstream f(dir + "/filler", std::ios::binary | std::ios::trunc);
        if (n > 0) f << std::string(static_cast<size_t>(n), 'f');
    }
    void unfill() { fs::remove(dir + "/filler"); }
};

// A disk that fills, at the upload and in either program of the run: every submission comes back to the client as an
// analysed entry that says so, and no entry is run or handed out again by the next server on that spool.
TEST(BatchServerLimits, AFullDiskEndsEverySubmissionAsAnEntryTheClientSeesOnce) {
    if (!in_network()) return;  // (before any program starts: they start in the namespace of the first)
    Install in;
    const auto res = jr_test::write_results(in);
    const std::string big(600000, 'x');
    const std::string filled = in.root + "/filled";
    struct Case {
        const char* name;
        int64_t free;  // -1: the disk fills while the solver runs
        std::string deck, solver;
        const char* said;  // in the log handed back
        std::string line;  // the client's result line
    } cases[] = {
        {"no room at all", 0, kDeck, jr_test::stores(res) + "print ##$$ExSv end 0 1\n", "the spool is full", kFull},
        {"room for 64 KiB", 64 << 10, kDeck, "print ##$$ExSv proc 10 0\nwrite big.dat " + big + "\n",
         "the disk is full: the solver ended with exit code 4", kFull},
        // a few blocks left by a write that did not fit (not none): the disk is full all the same
        {"a few blocks left", 32 << 10, kDeck, "print ##$$ExSv proc 10 0\nexit 4\n",
         "the disk is full: the solver ended with exit code 4", kFull},
        {"room for 436 KiB", 436 << 10, "require EXEC.BINP\nwrite EXEC.INP " + big + "\n",
         jr_test::stores(res) + "print ##$$ExSv end 0 1\n", "the disk is full: the deck converter ended with exit code 4",
         kFull},
        {"full under a solver that tells its end", -1, kDeck,
         "print ##$$ExSv proc 10 0\nwait_for " + filled + "\nprint ##$$ExSv end -1 0\n",
         "the disk is full (the solver ended with code -1)", kFull},
        // a solver that tells its failure on a full disk by its exit code, with room again by its end
        {"a solver that says so by its code", 512 << 10, kDeck,
         "print ##$$ExSv proc 10 0\nprint ##$$ExSv end -1 0 the results cannot be written\nexit 5\n",
         "the disk is full (the solver ended with code -1)", kFull},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SmallDisk disk(in.root + "/disk" + std::to_string(++n), 1024);
        ASSERT_TRUE(disk.why.empty()) << disk.why;
        in.fake("deckgen.exe", k.deck);
        in.fake("fea_core2.exe", k.solver);
        const std::string log = in.root + "/server" + std::to_string(n) + ".log";
        auto srv = std::make_unique<Server>(disk.dir + "/spool", std::vector<std::string>{"programs=" + in.prog,
                                                                                          "log=" + log});
        const std::string p = jr_test::make_project(in, "p" + std::to_string(n), {});
        if (k.free >= 0) disk.leave_free(k.free);
        {
            Client c(in);
            c.connect(srv->port);
            ASSERT_TRUE(c->connected);
            submit(c, {p});
            if (k.free < 0) {
                const std::string out = disk.dir + "/spool/entries/" + std::to_string(1) + "/run-1/solver.out";
                for (int i = 0; i < 500 && read_all(out).find("proc 10") == std::string::npos; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                disk.leave_free(0);
                write_text(filled, "");
            }
            ASSERT_TRUE(cycle_until(c, [&] { return count(c->LogStr.lines, k.line) == 1; })) << read_all(log);
            EXPECT_NE(read_all(base_of(p) + ".log").find(k.said), std::string::npos) << read_all(base_of(p) + ".log");
            EXPECT_NE(read_all(log).find(k.said), std::string::npos) << read_all(log);
            c.loop.run_for(10000);
            EXPECT_EQ(count(c->LogStr.lines, k.line), 1);  // handed out once
        }
        // the next server on the same spool, with room again: nothing to run, nothing to hand out
        srv->stop();
        disk.unfill();
        srv->start();
        Raw r(srv->port);
        r.text("##$$SVCOMM_INFSCHE");
        EXPECT_EQ(r.list(), std::vector<std::string>{}) << read_all(log);
        r.text("##$$SVCOMM_INFSTK");
        EXPECT_EQ(r.list(), std::vector<std::string>{}) << read_all(log);
        srv.reset();
    }
}

// An entry whose state could not be written on a full disk lives with its server only; the folder it leaves is
// removed by the next server, so that the spool does not stay full.
TEST(BatchServerLimits, AFolderNoEntryOwnsIsRemovedAtTheNextStart) {
    if (!in_network()) return;
    Install in;
    in.fake("deckgen.exe", kDeck);
    const std::string filled = in.root + "/filled";
    in.fake("fea_core2.exe", "print ##$$ExSv proc 10 0\nwrite big.dat " + std::string(500000, 'x') + "\nwait_for " +
                                 filled + "\nprint ##$$ExSv end -1 0\n");
    SmallDisk disk(in.root + "/disk", 1024);
    ASSERT_TRUE(disk.why.empty()) << disk.why;
    const std::string log = in.root + "/server.log";
    Server srv(disk.dir + "/spool", {"programs=" + in.prog, "log=" + log});
    const std::string add = Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/p.sys";
    {
        Raw c(srv.port);
        c.bytes(add + Raw::le32(5) + "binp!");
        const std::string run = disk.dir + "/spool/entries/1/run-1";
        for (int i = 0; i < 500 && read_all(run + "/big.dat").size() < 500000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(read_all(run + "/big.dat").size(), 500000u) << read_all(log);
        disk.leave_free(0);
        write_text(filled, "");
        for (int i = 0; i < 500 && read_all(log).find("could not be written") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(read_all(log).find("entry 1: its state (analysed) could not be written"), std::string::npos)
            << read_all(log);
    }
    srv.stop();
    disk.unfill();
    srv.start();
    EXPECT_NE(read_all(log).find("entry folder 1: no state file, so no entry owns it; removed ("), std::string::npos)
        << read_all(log);
    EXPECT_FALSE(fs::exists(disk.dir + "/spool/entries/1"));
    // a project as large as the room the folder held is taken
    in.fake("fea_core2.exe", "wait_for " + in.root + "/never\n");
    Raw c(srv.port);
    c.bytes(add + Raw::le32(450000) + std::string(450000, 'b'));
    c.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(c.list(), (std::vector<std::string>{"##KZ_SOLV 127.0.0.1 2", "/p.sys"})) << read_all(log);

    // such a folder's bytes are its own files', not those of a folder or a file outside that its links name (which
    // stay where they are)
    const std::string spool = in.root + "/spool2", orphan = spool + "/entries/3";
    fs::create_directories(orphan + "/input");
    fs::create_directories(in.root + "/outside");
    write_text(orphan + "/input/EXEC.BINP", "binp!");
    write_text(in.root + "/outside/big", std::string(300000, 'o'));
    fs::create_directory_symlink(in.root + "/outside", orphan + "/folder");
    fs::create_symlink(in.root + "/outside/big", orphan + "/file");
    // and an entry folder that is itself a link is the link alone
    fs::create_directory_symlink(in.root + "/outside", spool + "/entries/4");
    Server other(spool, {"programs=" + in.prog});
    EXPECT_EQ(other.lines_saying("entry folder 3: no state file, so no entry owns it; removed (5 bytes)"), 1)
        << other.log();
    EXPECT_EQ(other.lines_saying("entry folder 4: no state file, so no entry owns it; removed (0 bytes)"), 1)
        << other.log();
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_FALSE(fs::is_symlink(spool + "/entries/4"));
    EXPECT_EQ(read_all(in.root + "/outside/big").size(), 300000u);
}

// The real deck converter and solver on a disk that has room for the upload but not for the deck, or for the deck
// but not for the solver's work: the converter removes what it wrote, the solver what it can, and each tells the
// full disk by its exit code, so that the client hears of a full disk (-5) whatever the messages' language.
TEST(BatchServerLimits, TheRealProgramsOnAFullDiskAreKnownByTheirCodesInEitherLanguage) {
    if (!in_network()) return;
    ASSERT_EQ(std::system("command -v ccx >/dev/null"), 0) << "ccx (Debian package calculix-ccx) is not installed";
    Install in;
    ASSERT_NO_FATAL_FAILURE(bs_test::sample_for_batch(in));
    const std::string sys = in.root + "/proj/femur_bar.sys";
    for (const char* program : {"deckgen.exe", "fea_core2.exe"})
        fs::create_symlink(std::string(KZ_TOOLS_DIR) + "/" + program, in.prog + "/" + program);
    const char* lang = std::getenv("XP_LANG");
    const std::string kept = lang ? lang : "";
    const std::string deck_full = "the disk is full: the deck converter ended with exit code 5";
    struct Case {
        const char* lang;  // XP_LANG ("" and unset: Japanese)
        int room;          // free bytes beyond the upload; 0: the disk's whole room; -1: the deck's and 600 KiB
        std::string said;  // in the log handed back
    } cases[] = {
        {"C", 0, ""},  // how much the upload and the deck take
        {"", 64 << 10, deck_full},
        {"C", 64 << 10, deck_full},
        {nullptr, 64 << 10, deck_full},
        {nullptr, -1, "the disk is full (the solver ended with code -1)"},
    };
    int n = 0;
    int64_t upload = 0, deck = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.lang ? k.lang : "(unset)") + " " + k.said);
        if (k.lang) setenv("XP_LANG", k.lang, 1);
        else unsetenv("XP_LANG");
        SmallDisk disk(in.root + "/disk" + std::to_string(++n), 2048);
        ASSERT_TRUE(disk.why.empty()) << disk.why;
        const std::string log = in.root + "/server" + std::to_string(n) + ".log";
        Server srv(disk.dir + "/spool", {"programs=" + in.prog, "log=" + log});
        if (k.room != 0) disk.leave_free(upload + (k.room > 0 ? k.room : deck + (600 << 10)));
        Client c(in);
        c.connect(srv.port);
        ASSERT_TRUE(c->connected);
        submit(c, {sys});
        const std::string run = disk.dir + "/spool/entries/1/run-1";
        if (k.room == 0) {
            for (int i = 0; i < 1000 && !fs::exists(run + "/exit.state"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            upload = static_cast<int64_t>(fs::file_size(disk.dir + "/spool/entries/1/input/EXEC.BINP"));
            deck = static_cast<int64_t>(fs::file_size(run + "/EXEC.INP"));
            ASSERT_GT(deck, 128 << 10);  // more than the room left for it below
            EXPECT_EQ(read_all(run + "/exit.state").substr(0, 8), "0 1 end ") << read_all(log);
            continue;
        }
        ASSERT_TRUE(cycle_until(c, [&] { return count(c->LogStr.lines, kFull) == 1; })) << read_all(log);
        EXPECT_NE(read_all(base_of(sys) + ".log").find(k.said), std::string::npos) << read_all(base_of(sys) + ".log");
    }
    if (lang) setenv("XP_LANG", kept.c_str(), 1);
    else unsetenv("XP_LANG");
}

// True once the server has closed the connection (without waiting).
bool gone(int fd) {
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A host that opens more connections than its share and drips its frames holds its share only, each of its frames
// for stall_seconds at the most; a client on another host is served all the while.
TEST(BatchServerLimits, ADrippingHostHoldsOnlyItsShareWhileAnotherIsServed) {
    if (!in_network()) return;
    Install in;
    Server srv(in.root + "/spool", {"programs=" + in.prog, "listen=127.0.0.2,127.0.0.3", "allow=127.0.0.2,127.0.0.3",
                                    "max_clients=4", "max_clients_per_host=2", "stall_seconds=1", "idle_seconds=60"});
    // four connections from one host that say nothing: the third and fourth are over the host's share
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<Raw>(srv.port, "127.0.0.2"));
    EXPECT_EQ(idle[2]->message(), "<closed>");
    EXPECT_EQ(idle[3]->message(), "<closed>");
    // the other host is served while the first holds its share
    Client fair(in);
    fair.connect(srv.port, "127.0.0.3");
    ASSERT_TRUE(fair->connected) << srv.log();
    EXPECT_EQ(fair->SolvScheduleList.items, (std::vector<std::string>{"There are currently no analysis schedule."}));
    idle.clear();
    // the two held connections' slots are free once the server has seen them go (it frees a slot just after it
    // logs the connection gone)
    for (int i = 0; i < 500 && srv.lines_saying(": gone") < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(srv.lines_saying(": gone"), 2) << srv.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // lengths cut after 2 bytes end after stall_seconds, not idle_seconds
    Raw cut1(srv.port, "127.0.0.2"), cut2(srv.port, "127.0.0.2");
    cut1.bytes(std::string("\x12\x00", 2));
    cut2.bytes(std::string("\x12\x00", 2));
    EXPECT_EQ(cut1.message(), "<closed>");
    EXPECT_EQ(cut2.message(), "<closed>");
    // a frame dripped a byte at a time, each byte inside stall_seconds of the last, is closed by its deadline
    Raw slow(srv.port, "127.0.0.2");
    const std::string frame = Raw::le32(18) + "##$$SVCOMM_INFSCHE";
    size_t sent = 0;
    for (; sent < frame.size() && !gone(slow.fd); ++sent) {
        slow.bytes(frame.substr(sent, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(sent, frame.size()) << "the dripped frame was served";
    EXPECT_NE(srv.log().find("127.0.0.2"), std::string::npos);
    EXPECT_NE(srv.log().find("refused (2 connections from this address, its most)"), std::string::npos) << srv.log();
    EXPECT_NE(srv.log().find("a text frame did not come whole within 1 s"), std::string::npos) << srv.log();
}

// Hosts that hold every slot and say nothing make room for another: the busiest address's connection idle longest
// is let go, and says why; a client that stops reading its replies is let go after stall_seconds, and says why; an
// upload sent slowly but at the rate served is taken whole however long it takes, one far below it is cut.
TEST(BatchServerLimits, EveryHostIsServedWhenOthersHoldEverySlotOrStopReading) {
    if (!in_network()) return;
    Install in;
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "wait_for " + in.root + "/never\n");
    Server srv(in.root + "/spool", {"programs=" + in.prog, "listen=127.0.0.2,127.0.0.3,127.0.0.4",
                                    "allow=127.0.0.2,127.0.0.3,127.0.0.4", "max_clients=4", "max_clients_per_host=2",
                                    "stall_seconds=1", "idle_seconds=60"});
    // an upload of 96 KiB at 32 KiB a second: three times stall_seconds, at twice the slowest rate served
    {
        Raw up(srv.port, "127.0.0.4");
        up.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/p.sys" + Raw::le32(96 << 10));
        for (int i = 0; i < 24; ++i) {
            up.bytes(std::string(4 << 10, 'b'));
            std::this_thread::sleep_for(std::chrono::milliseconds(125));
        }
        up.text("##$$SVCOMM_INFSCHE");
        EXPECT_EQ(up.list(), (std::vector<std::string>{"##KZ_SOLV 127.0.0.4 1", "/p.sys"})) << srv.log();
    }
    // a large file dripped, never silent for stall_seconds but far below the rate served, is cut once it falls
    // behind, not at the end its whole size would have had (a minute here)
    {
        Raw drip(srv.port, "127.0.0.4");
        drip.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/q.sys" + Raw::le32(1 << 20));
        const auto from = std::chrono::steady_clock::now();
        while (!gone(drip.fd) && std::chrono::steady_clock::now() - from < std::chrono::seconds(20)) {
            drip.bytes(std::string(100, 'd'));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(20)) << srv.log();
    }
    // (and the log says it was the rate, not a silence or a break)
    for (int i = 0; i < 300 && srv.lines_saying("nothing scheduled", "127.0.0.4") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(srv.lines_saying(": ADDSCHE: EXEC.BINP came slower than the slowest rate served (16 KiB a second after "
                               "the first 1 s): ", "127.0.0.4"),
              1)
        << srv.log();
    // two hosts take every slot and say nothing
    std::vector<std::unique_ptr<Raw>> idle;
    for (const char* h : {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3"}) {
        idle.push_back(std::make_unique<Raw>(srv.port, h));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 300 && srv.lines_saying(": connected") < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // a third host is served all the same: the first connection of the first host makes room
    {
        Client fair(in);
        fair.connect(srv.port, "127.0.0.4");
        ASSERT_TRUE(fair->connected) << srv.log();
        EXPECT_EQ(fair->SolvScheduleList.items, (std::vector<std::string>{"No.1 --- from 127.0.0.4 1", "/p.sys"}));
    }
    EXPECT_EQ(idle[0]->message(), "<closed>");
    EXPECT_EQ(srv.lines_saying(": closed: let go for a connection from 127.0.0.4: all 4 slots were taken and this one, of "
                           "the busiest address (2 connections), was idle longest"),
              1)
        << srv.log();
    EXPECT_EQ(srv.lines_saying("refused"), 0) << srv.log();

    // a client that asks and never reads its replies: let go after stall_seconds, the log says so
    idle.clear();
    // once the server has seen both of 127.0.0.3's connections go: a new one before that is refused as its third
    for (int i = 0; i < 500 && srv.lines_saying(": gone", "127.0.0.3") < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Raw deaf(srv.port, "127.0.0.3");
    int small = 2048;
    setsockopt(deaf.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string ask = Raw::le32(18) + "##$$SVCOMM_INFSCHE";
    std::string asks;
    for (int i = 0; i < 1000; ++i) asks += ask;
    for (int i = 0; i < 2000; ++i)
        if (send(deaf.fd, asks.data(), asks.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) break;
    // (given time enough for a loaded machine: the wait ends when the server says it)
    for (int i = 0; i < 2000 && srv.lines_saying("the client does not read its replies") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(srv.lines_saying(": closed: a reply was not taken within 1 s (and a second for each 16 KiB): the client "
                           "does not read its replies"),
              1)
        << srv.log();
}

// A connection at work is never let go for a newcomer, though it connected first, and a client that takes its reply
// a little at a time, never silent for stall_seconds, is cut once its reply falls behind the slowest rate served.
TEST(BatchServerLimits, AConnectionAtWorkKeepsItsSlotAndASlowReaderIsCut) {
    if (!in_network()) return;
    Install in;
    in.fake("deckgen.exe", kDeck);
    // a log larger than what the sockets' buffers hold between the server and its client
    const std::string big = in.root + "/big.log";
    write_text(big, std::string(16 << 20, 'l'));
    // (the run lasts long enough for the schedule to be asked while it is still in it)
    in.fake("fea_core2.exe", "sleep 3000\ncopy " + big + " EXEC.LOG\nprint ##$$ExSv end -1 0\n");
    Server srv(in.root + "/spool", {"programs=" + in.prog, "listen=127.0.0.2,127.0.0.3,127.0.0.4",
                                    "allow=127.0.0.2,127.0.0.3,127.0.0.4", "max_clients=3", "max_clients_per_host=2",
                                    "stall_seconds=2", "idle_seconds=60"});
    // every slot taken, the first by an upload under way: the newcomer's slot is the idle one's of that host
    {
        Raw up(srv.port, "127.0.0.2");
        up.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/p.sys" + Raw::le32(96 << 10));
        std::thread drip([&] {
            for (int i = 0; i < 24; ++i) {
                up.bytes(std::string(4 << 10, 'b'));
                std::this_thread::sleep_for(std::chrono::milliseconds(125));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Raw idle(srv.port, "127.0.0.2"), other(srv.port, "127.0.0.3");
        for (int i = 0; i < 300 && srv.lines_saying(": connected") < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Raw newcomer(srv.port, "127.0.0.4");
        newcomer.text("##$$SVCOMM_INFSCHE");
        EXPECT_EQ(newcomer.list(), std::vector<std::string>{}) << srv.log();
        drip.join();
        EXPECT_EQ(idle.message(), "<closed>");
        up.text("##$$SVCOMM_INFSCHE");
        EXPECT_EQ(up.list(), (std::vector<std::string>{"##KZ_SOLV 127.0.0.2 1", "/p.sys"})) << srv.log();
        EXPECT_EQ(srv.lines_saying(": closed: let go for a connection from 127.0.0.4"), 1) << srv.log();
    }
    for (int i = 0; i < 1000 && srv.log().find("entry 1 analysed") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 500 && srv.lines_saying(": gone") < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // a reply of 16 MiB taken a little at a time through small buffers (the server's own as a busy network leaves
    // them: at most 32 KiB queued), never silent for stall_seconds: a few bytes every stall_seconds - 1, and 8 KiB
    // every second, half the slowest rate served; each is cut, however long it would hold its slot
    std::ofstream("/proc/sys/net/ipv4/tcp_wmem") << "4096 16384 32768\n";
    int cut = 0;
    for (const size_t each : {size_t(16), size_t(8) << 10}) {
        SCOPED_TRACE(each);
        Raw slow(srv.port, "127.0.0.2", [](int fd) {
            int small = 2048;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        });
        slow.text("##$$SVCOMM_GETSTK  1");
        const auto from = std::chrono::steady_clock::now();
        std::string buf(each, '\0');
        while (srv.lines_saying("the client does not read its replies") == cut &&
               std::chrono::steady_clock::now() - from < std::chrono::seconds(60)) {
            for (size_t got = 0; got < buf.size();) {
                const ssize_t n = recv(slow.fd, buf.data() + got, buf.size() - got, MSG_DONTWAIT);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        EXPECT_EQ(srv.lines_saying(": closed: a reply was not taken within 2 s (and a second for each 16 KiB): the "
                                   "client does not read its replies"),
                  ++cut)
            << srv.log();
    }
}


// A run that ends between two cycles shows its end; a stopped run whose solver stored steps brings them back.
TEST(BatchServerLimits, TheEndOfEveryRunIsShownAndAStoppedRunBringsItsStoredSteps) {
    if (!in_network()) return;  // (before any program starts: they start in the namespace of the first)
    Install in;
    const auto res = jr_test::write_results(in);
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "print ##$$ExSv proc 63 0\n" + jr_test::stores(res) + "print ##$$ExSv end 0 1\n");
    Server srv(in.root + "/spool", {"programs=" + in.prog});
    const std::string p1 = jr_test::make_project(in, "short", {}), p2 = jr_test::make_project(in, "stopped", {});
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    submit(c, {p1});
    ASSERT_TRUE(cycle_until(c, [&] { return count(c->LogStr.lines, kOk) == 1; })) << srv.log();
    c.loop.run_for(5000);  // the end is relayed by the next progress query at the latest
    EXPECT_EQ(c->CurrLogStr.caption, "Status : Successful");
    EXPECT_EQ(c->LogProcess.position, 100);

    in.fake("fea_core2.exe", "print ##$$ExSv proc 40 0\n" + jr_test::stores(res) + "wait_for " + in.root + "/never\n");
    c->LogProcess.position = 0;
    submit(c, {p2});
    ASSERT_TRUE(cycle_until(c, [&] { return c->LogProcess.position == 40; })) << srv.log();
    c->SolvScheduleList.choose(0);
    c->InteruptProjBtn.click();
    const std::string kept = "Successful(code:100 Results until discontinued) [Project changed]";
    ASSERT_TRUE(cycle_until(c, [&] { return count(c->LogStr.lines, kept) == 1; })) << srv.log();
    c.loop.run_for(5000);
    EXPECT_EQ(c->CurrLogStr.caption, "Status : Successful(code:100 Results until discontinued)");
    EXPECT_EQ(read_all(base_of(p2) + ".Bdsp"), read_all(res.bdsp));
    EXPECT_EQ(read_all(base_of(p2) + ".Bstr"), read_all(res.bstr));
}

// The server stops what it started, and after a hard end what its runs left, but not a process of someone else
// that works in its spool.
TEST(BatchServerLimits, TheServerStopsOnlyWhatItStarted) {
    if (!in_network()) return;  // (before any program starts: they start in the namespace of the first)
    Install in;
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "print ##$$ExSv proc 10 0\nspawn_child child.pid\nwait_for " + in.root + "/never\n");
    auto srv = std::make_unique<Server>(in.root + "/spool", std::vector<std::string>{"programs=" + in.prog});
    const std::string p = jr_test::make_project(in, "p", {});
    Client c(in);
    c.connect(srv->port);
    ASSERT_TRUE(c->connected);
    submit(c, {p});
    const std::string run1 = srv->spool + "/entries/1/run-1";
    ASSERT_TRUE(cycle_until(c, [&] { return fs::exists(run1 + "/child.pid"); })) << srv->log();
    kz::pf::Process own;  // the operator's, in the run's folder
    std::string err;
    ASSERT_TRUE(own.start({"/bin/sleep", "60"}, run1, false, &err)) << err;
    const pid_t child1 = std::stoi(read_all(run1 + "/child.pid"));
    srv->kill_hard();
    srv->start();
    for (int i = 0; i < 300 && !kz_test::pid_gone(child1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(kz_test::pid_gone(child1));  // left by the killed server's run
    EXPECT_TRUE(own.running());
    // the entry runs again; a normal stop of the server ends that run and nothing else
    const std::string run2 = srv->spool + "/entries/1/run-2";
    for (int i = 0; i < 500 && !fs::exists(run2 + "/child.pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(run2 + "/child.pid")) << srv->log();
    kz::pf::Process own2;
    ASSERT_TRUE(own2.start({"/bin/sleep", "60"}, run2, false, &err)) << err;
    const pid_t child2 = std::stoi(read_all(run2 + "/child.pid"));
    srv->stop();
    EXPECT_TRUE(kz_test::pid_gone(child2));
    EXPECT_TRUE(own.running());
    EXPECT_TRUE(own2.running());
}

// Gives an installed fake a new plan, replaced whole: the server may run it at any moment.
void replan(const std::string& program, const std::string& plan) {
    write_text(program + ".plan.tmp", plan);
    fs::rename(program + ".plan.tmp", program + ".plan");
}

// Slurm's commands played by fakes: a submission that hangs keeps no client waiting, a job that pends shows as
// waiting, and a controller that cannot be reached is tried again for the stated time, in the log.
TEST(BatchServerLimits, SlurmCommandsNeverHoldClientsAndAnUnreachableControllerIsTriedAgain) {
    if (!in_network()) return;
    Install in;
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "print ##$$ExSv end 0 1\n");
    const std::string bin = in.root + "/slurm";
    fs::create_directories(bin);
    kz_test::install_fake(bin, "sbatch", "wait_for " + in.root + "/release\nprint 7\n");
    kz_test::install_fake(bin, "squeue", "print 7 PENDING\n");
    kz_test::install_fake(bin, "scancel", "");
    auto srv = std::make_unique<Server>(in.root + "/spool", std::vector<std::string>{
        "programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_bin=" + bin, "listen=127.0.0.2,127.0.0.3",
        "allow=127.0.0.2,127.0.0.3", "slurm_retry_seconds=3"});
    const std::string p1 = jr_test::make_project(in, "p1", {}), p2 = jr_test::make_project(in, "p2", {});
    Client a(in);
    a.connect(srv->port, "127.0.0.2");
    ASSERT_TRUE(a->connected);
    submit(a, {p1});
    for (int i = 0; i < 500 && !fs::exists(bin + "/sbatch.args"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(bin + "/sbatch.args")) << srv->log();
    // sbatch hangs: another host's requests are answered all the same (the wire client waits 5 s at the most)
    Raw other(srv->port, "127.0.0.3");
    other.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(other.list(), (std::vector<std::string>{"##KZ_SOLV 127.0.0.2 1", "another client's project (waiting)"}));
    Client b(in);
    b.connect(srv->port, "127.0.0.3");
    EXPECT_TRUE(b->connected);
    write_text(in.root + "/release", "");
    // the job pends in Slurm: it is still waiting; once it runs, it is running
    for (int i = 0; i < 300 && read_all(srv->spool + "/entries/1/entry.state").find("\njob 7\n") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fs::remove(bin + "/squeue.args");  // a look at the jobs after the submission
    for (int i = 0; i < 300 && !fs::exists(bin + "/squeue.args"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(other.list(), (std::vector<std::string>{"##KZ_SOLV 127.0.0.2 1", "another client's project (waiting)"}));
    replan(bin + "/squeue", "print 7 RUNNING\nprint 8 RUNNING\n");
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        other.text("##$$SVCOMM_INFSCHE");
        seen = other.list();
        if (seen.size() == 2 && seen[1] == "another client's project (running)") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"##KZ_SOLV 127.0.0.2 1", "another client's project (running)"}));

    // a controller that does not answer the first try, then takes the job: tried again, in the log
    replan(bin + "/sbatch", "skip_if_exists " + in.root + "/tried 3\nwrite " + in.root +
                                             "/tried x\nprint sbatch: error: Batch job submission failed: Unable to "
                                             "contact slurm controller (connect failure)\nexit 1\nprint 8\n");
    submit(a, {p2});
    for (int i = 0; i < 600 && read_all(srv->spool + "/entries/2/entry.state").find("\njob 8\n") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(read_all(srv->spool + "/entries/2/entry.state").find("\njob 8\n"), std::string::npos) << srv->log();
    EXPECT_NE(srv->log().find("entry 2: sbatch could not reach the Slurm controller (sbatch: error: Batch job "
                              "submission failed: Unable to contact slurm controller (connect failure)"),
              std::string::npos)
        << srv->log();
    EXPECT_NE(srv->log().find("trying again for up to 3 s in all"), std::string::npos);

    const std::vector<std::string> both_running = {"##KZ_SOLV 127.0.0.2 1", "another client's project (running)",
                                                   "##KZ_SOLV 127.0.0.2 2", "another client's project (running)"};
    for (int i = 0; i < 40 && seen != both_running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.text("##$$SVCOMM_INFSCHE");
        seen = other.list();
    }
    EXPECT_EQ(seen, both_running);
    // the controller down while clients ask: they are answered, the runs stay as they were, and the log says so
    replan(bin + "/squeue", "print slurm_load_jobs error: Unable to contact slurm controller\nexit 1\n");
    for (int i = 0; i < 300 && srv->log().find("squeue could not ask the Slurm controller") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(srv->log().find("squeue could not ask the Slurm controller (slurm_load_jobs error: Unable to contact"),
              std::string::npos)
        << srv->log();
    other.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(other.list(), both_running);
    replan(bin + "/squeue", "print 7 RUNNING\nprint 8 RUNNING\n");
    for (int i = 0; i < 300 && srv->log().find("the Slurm controller answers squeue again") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(srv->log().find("the Slurm controller answers squeue again"), std::string::npos);
    // an answer over its bound is named as such
    {
        const std::string squeue = bin + "/squeue";
        write_text(squeue + ".sh", "#!/bin/sh\nhead -c 67108865 /dev/zero\n");
        fs::permissions(squeue + ".sh", fs::perms::owner_all);
        fs::rename(squeue + ".sh", squeue);
        for (int i = 0; i < 500 && srv->lines_saying("squeue's answer") == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(srv->lines_saying("squeue's answer was more than its bound of 67108864 bytes (asked about 2 jobs); "
                                    "asking again every second"),
                  1)
            << srv->log();
        kz_test::install_fake(bin, "squeue", "print 7 RUNNING\nprint 8 RUNNING\n");
        for (int i = 0; i < 500 && srv->lines_saying("the Slurm controller answers squeue again") < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(srv->lines_saying("the Slurm controller answers squeue again"), 2) << srv->log();
    }

    // one that never answers: the entry fails after the stated time, and its log says why
    replan(bin + "/sbatch", "print sbatch: error: Unable to contact slurm controller\nexit 1\n");
    const std::string p3 = jr_test::make_project(in, "p3", {});
    submit(a, {p3});
    ASSERT_TRUE(cycle_until(a, [&] { return count(a->LogStr.lines, "Failed [Project not changed]") == 1; })) << srv->log();
    EXPECT_NE(read_all(base_of(p3) + ".log").find("sbatch could not reach the Slurm controller in 2 tries over 3 s"),
              std::string::npos)
        << read_all(base_of(p3) + ".log");
}

// How a Slurm job ended decides over what its run wrote: a run that told its end in a job Slurm saw fail, cancel,
// time out or lose its node is a failure; a job Slurm no longer lists is taken at its run's word, and without one
// it is lost and cancelled; a job in any state Slurm still lists goes on.
TEST(BatchServerLimits, SlurmsEndOfAJobDecidesOverItsRunsWord) {
    if (!in_network()) return;
    Install in;
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "print ##$$ExSv end 0 1\n");
    const std::string bin = in.root + "/slurm";
    fs::create_directories(bin);
    kz_test::install_fake(bin, "sbatch", "print 100\n");
    kz_test::install_fake(bin, "squeue", "");
    kz_test::install_fake(bin, "scancel", "");
    Server srv(in.root + "/spool", {"programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_bin=" + bin});
    struct Case {
        const char* state;  // as squeue lists the job at its end; empty: no longer listed
        bool told;          // the run wrote its end (code 0, results of kind 1; stopped: -100 with them)
        std::string stock;  // the entry's code and kind in the stock
        bool stopped = false;  // the client stopped it (DELPROJ) while it ran
    } cases[] = {
        {"FAILED", true, "-1 0"},   {"CANCELLED", true, "-1 0"}, {"NODE_FAIL", true, "-1 0"},
        {"TIMEOUT", true, "-1 0"},  {"OUT_OF_MEMORY", true, "-1 0"}, {"COMPLETED", true, "0 1"},
        {"", true, "0 1"},          {"", false, "-1 0"},         {"SUSPENDED", true, ""},
        {"REQUEUE_HOLD", true, ""},
        // a run stopped after it stored steps keeps them, though Slurm lists its job cancelled before the run told
        // its end; one that has not told it yet is waited for
        {"CANCELLED", true, "-100 1", true}, {"CANCELLED", false, "", true},
    };
    Raw c(srv.port);
    std::string running, ended;
    int id = 0;
    for (const auto& k : cases) {
        const std::string job = std::to_string(100 + ++id);
        replan(bin + "/sbatch", "print " + job + "\n");
        running += "print " + job + " RUNNING\n";
        replan(bin + "/squeue", running);
        c.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/p.sys" + Raw::le32(5) + "binp!");
        const std::string state = srv.spool + "/entries/" + std::to_string(id) + "/entry.state";
        for (int i = 0; i < 500 && read_all(state).find("\njob " + job + "\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(read_all(state).find("\njob " + job + "\n"), std::string::npos) << srv.log();
        if (k.stopped) {
            c.text("##$$SVCOMM_DELPROJ " + std::to_string(id));
            for (int i = 0; i < 500 && read_all(bin + "/scancel.args").find("\n" + job) == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (k.told && !k.stopped)
            write_text(srv.spool + "/entries/" + std::to_string(id) + "/run-1/exit.state", "0 1 end\n");
        if (*k.state) ended += "print " + job + " " + k.state + "\n";
    }
    replan(bin + "/squeue", ended);
    auto stock = [&] {
        c.text("##$$SVCOMM_INFSTK");
        return c.list();
    };
    std::vector<std::string> want, before_stopped;
    id = 0;
    for (const auto& k : cases) {
        ++id;
        if (k.stock.empty()) continue;
        want.push_back("##KZ_AFTER 127.0.0.1 " + std::to_string(id) + " " + k.stock);
        want.push_back("/p.sys");
        if (!k.stopped) before_stopped = want;
    }
    std::vector<std::string> seen;
    for (int i = 0; i < 300 && (seen = stock()) != before_stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(seen, before_stopped) << srv.log();
    // the stopped runs tell their ends only now, long after Slurm listed their jobs cancelled
    id = 0;
    for (const auto& k : cases)
        if (++id, k.stopped && k.told)
            write_text(srv.spool + "/entries/" + std::to_string(id) + "/run-1/exit.state",
                       "-100 1 end the solver was stopped, with the steps it had stored\n");
    for (int i = 0; i < 300 && (seen = stock()) != want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(seen, want) << srv.log();
    c.text("##$$SVCOMM_INFSCHE");
    EXPECT_EQ(c.list(), (std::vector<std::string>{"##KZ_SOLV 127.0.0.1 9", "/p.sys", "##KZ_SOLV 127.0.0.1 10", "/p.sys",
                                                  "##KZ_SOLV 127.0.0.1 12", "/p.sys"}));
    const std::string log = srv.log();
    EXPECT_NE(log.find("entry 1 analysed: code -1 kind 0 (the Slurm job 101 ended FAILED)"), std::string::npos) << log;
    EXPECT_NE(log.find("entry 4 analysed: code -1 kind 0 (the Slurm job 104 ended TIMEOUT)"), std::string::npos) << log;
    EXPECT_NE(log.find("entry 8 analysed: code -1 kind 0 (the Slurm job 108 was lost"), std::string::npos) << log;
    // the lost job is cancelled, in case it runs on unseen
    for (int i = 0; i < 300 && read_all(bin + "/scancel.args").find("\n108") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(read_all(bin + "/scancel.args").find("\n108"), std::string::npos);

    // asked about its one job, squeue fails for a job the controller does not know: lost as well
    Server one(in.root + "/spool1", {"programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_bin=" + bin});
    replan(bin + "/sbatch", "print 200\n");
    replan(bin + "/squeue", "print slurm_load_jobs error: Invalid job id specified\nexit 1\n");
    Raw d(one.port);
    d.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/p.sys" + Raw::le32(5) + "binp!");
    for (int i = 0; i < 300 && one.log().find("entry 1 analysed") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(one.log().find("entry 1 analysed: code -1 kind 0 (the Slurm job 200 was lost"), std::string::npos)
        << one.log();

    // a lost job whose run goes on (the controller forgot it, its node did not) is cancelled: the log handed back
    // says the job was lost and what the run had, never that it was stopped as a client stops it
    const std::string bin2 = in.root + "/slurm2", spool2 = in.root + "/spool2", run = spool2 + "/entries/1/run-1";
    fs::create_directories(bin2);
    // sbatch runs the job script in the job's folder, in a group of its own; scancel sends that group SIGTERM
    write_text(bin2 + "/sbatch", "#!/bin/sh\nfor a; do case \"$a\" in --chdir=*) dir=\"${a#--chdir=}\";; esac; "
                                 "script=\"$a\"; done\ncd \"$dir\" || exit 1\nsetsid \"$script\" >slurm.out 2>&1 "
                                 "</dev/null &\necho $! >job.pid\necho 300\n");
    write_text(bin2 + "/scancel", "#!/bin/sh\nkill -TERM -$(cat " + run + "/job.pid)\n");
    for (const char* cmd : {"sbatch", "scancel"}) fs::permissions(bin2 + "/" + cmd, fs::perms::owner_all);
    kz_test::install_fake(bin2, "squeue", "print 300 RUNNING\n");
    in.fake("deckgen.exe", "require EXEC.BINP\nappend EXEC.LOG the run's own line\\n\nwrite started x\nwait_for " +
                               in.root + "/never\n");
    Server lost(spool2, {"programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_bin=" + bin2});
    Raw l(lost.port);
    l.bytes(Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/p.sys" + Raw::le32(5) + "binp!");
    for (int i = 0; i < 500 && !fs::exists(run + "/started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(run + "/started")) << lost.log();
    replan(bin2 + "/squeue", "");
    for (int i = 0; i < 500 && !fs::exists(run + "/exit.state"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(run + "/exit.state")) << lost.log();
    l.text("##$$SVCOMM_GETSTK  1");
    const std::string got = l.message();
    EXPECT_EQ(got.rfind("the run's own line\n", 0), 0u) << got;
    EXPECT_EQ(got.find("batch server: stopped"), std::string::npos) << got;
    EXPECT_NE(got.find("batch server: the run ended on SIGTERM before its solver started\n"), std::string::npos) << got;
    const std::string said = "batch server: the Slurm job 300 was lost (the controller no longer knows it)\n";
    EXPECT_EQ(got.substr(got.size() - std::min(got.size(), said.size())), said) << got;
    EXPECT_EQ(got.find(said), got.size() - said.size()) << got;  // once
}

}  // namespace

// A controller played by scripts over a folder (a job a line in "jobs": its id, made of the entry and the run, and
// its comment; its state in state.<id>, RUNNING unless written): sbatch and squeue that note on their standard
// error, a submission that the connection's reset loses or that fails after the job was taken, a job that can never
// start, a controller down for one entry while the others go on, squeue hanging while a client stops a run, and the
// server stopped and killed in the middle of its submissions: each entry has one job, and every wait is said.
TEST(BatchServerLimits, EverySubmissionIsOneJobWhateverFailsOnTheWay) {
    if (!in_network()) return;
    Install in;
    in.fake("deckgen.exe", kDeck);
    const std::string b = in.root + "/ctl";
    fs::create_directories(b);
    write_text(b + "/jobs", "");
    write_text(b + "/sbatch",
               "#!/bin/sh\nB=" + b + "\nfor a; do case \"$a\" in --comment=*) c=\"${a#--comment=}\";; esac; done\n"
               "echo \"$c\" >>$B/submitted\n"
               "id=$(echo \"$c\" | sed 's/kzbatch-\\([0-9]*\\)-run-\\([0-9]*\\)-.*/\\10\\2/')\ne=${id%0?}\n"
               "if [ -e $B/down.$e ]; then echo 'sbatch: error: Batch job submission failed: Connection reset by "
               "peer' >&2; exit 1; fi\n"
               "mode=$(head -n 1 $B/mode.$e 2>/dev/null); sed -i 1d $B/mode.$e 2>/dev/null\n"
               "case \"$mode\" in reset) echo 'sbatch: error: Batch job submission failed: Connection reset by peer' "
               ">&2; exit 1;; esac\n"
               "echo \"$id $c\" >>$B/jobs\n"
               "case \"$mode\" in\n"
               "  note) echo 'sbatch: the site notes: job size rounded' >&2;;\n"
               "  taken) echo 'sbatch: error: Batch job submission failed: Job violates accounting/QOS policy' >&2; "
               "exit 1;;\n"
               "  hang) touch $B/hung.$e; while :; do sleep 0.1; done;;\n"
               "esac\necho \"$id\"\n");
    write_text(b + "/squeue",
               "#!/bin/sh\nB=" + b + "\necho 'squeue: the site notes: please use sacct' >&2\n"
               "case \"$*\" in *--name=*) if [ -e $B/lookdown ]; then echo 'slurm_load_jobs error: Unable to contact "
               "slurm controller' >&2; exit 1; fi; cat $B/jobs; exit 0;; esac\n"
               "if [ -e $B/hang ]; then touch $B/hanging; while [ -e $B/hang ]; do sleep 0.1; done; fi\n"
               "while read id c; do s=$(cat $B/state.$id 2>/dev/null); echo \"$id ${s:-RUNNING None}\"; done <$B/jobs\n");
    write_text(b + "/scancel", "#!/bin/sh\necho \"$1\" >>" + b + "/cancelled\necho CANCELLED >" + b + "/state.$1\n");
    for (const char* cmd : {"sbatch", "squeue", "scancel"}) fs::permissions(b + "/" + cmd, fs::perms::owner_all);
    const std::string spool = in.root + "/spool";
    Server srv(spool, {"programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_bin=" + b,
                       "slurm_retry_seconds=60"});
    auto state = [&](int id) { return read_all(spool + "/entries/" + std::to_string(id) + "/entry.state"); };
    auto has_job = [&](int id, const std::string& job) {
        for (int i = 0; i < 1000 && state(id).find("\njob " + job + "\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return state(id).find("\njob " + job + "\n") != std::string::npos;
    };
    auto submitted = [&](int id) {  // the tries of the entry that sbatch was given
        std::istringstream is(read_all(b + "/submitted"));
        int n = 0;
        for (std::string l; std::getline(is, l);) n += l.rfind("kzbatch-" + std::to_string(id) + "-", 0) == 0;
        return n;
    };
    auto until_log = [](Server& s, const std::string& what) {
        for (int i = 0; i < 1000 && s.lines_saying(what) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return s.lines_saying(what) > 0;
    };
    Raw c(srv.port);
    const std::string add = Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + Raw::le32(6) + "/p.sys" + Raw::le32(5) + "binp!";
    // a note on sbatch's standard error beside the job's id; a connection reset, tried again; a job taken though
    // sbatch failed, found by its comment
    write_text(b + "/mode.1", "note\n");
    write_text(b + "/mode.2", "reset\n");
    write_text(b + "/mode.3", "taken\n");
    write_text(b + "/state.401", "PENDING PartitionConfig\n");
    write_text(b + "/lookdown", "");  // and squeue cannot tell for a while whether they were taken
    for (int i = 0; i < 4; ++i) c.bytes(add);
    EXPECT_TRUE(has_job(1, "101")) << srv.log();
    EXPECT_TRUE(until_log(srv, "entry 3: squeue could not tell whether the Slurm controller has the job of its "
                               "submission (squeue: the site notes: please use sacct / slurm_load_jobs error: Unable "
                               "to contact slurm controller); asking again every 2 s"))
        << srv.log();
    fs::remove(b + "/lookdown");
    EXPECT_TRUE(has_job(2, "201")) << srv.log();
    EXPECT_TRUE(has_job(3, "301")) << srv.log();
    EXPECT_EQ(srv.lines_saying("entry 1: sbatch noted: sbatch: the site notes: job size rounded"), 1) << srv.log();
    EXPECT_EQ(srv.lines_saying("entry 1: the controller had taken"), 0) << srv.log();  // its answer was heard
    EXPECT_EQ(srv.lines_saying("entry 2: sbatch could not reach the Slurm controller (sbatch: error: Batch job "
                               "submission failed: Connection reset by peer); trying again"),
              1)
        << srv.log();
    EXPECT_EQ(srv.lines_saying("entry 3: the controller had taken the submission though sbatch failed (sbatch: "
                               "error: Batch job submission failed: Job violates accounting/QOS policy): Slurm job 301"),
              1)
        << srv.log();
    // a job that Slurm can never start: its reason said, the job cancelled and the entry failed with it
    EXPECT_TRUE(until_log(srv, "entry 4 analysed")) << srv.log();
    EXPECT_EQ(srv.lines_saying("entry 4 analysed: code -1 kind 0 (Slurm cannot start the job 401 as it was asked "
                               "(pending: PartitionConfig), so it was cancelled)"),
              1)
        << srv.log();
    EXPECT_TRUE(until_log(srv, "squeue noted: squeue: the site notes: please use sacct"));

    // a controller that resets every connection of one entry's submissions: the others end and are stopped
    // meanwhile, and a stop asked while squeue hangs is sent at once
    write_text(b + "/down.5", "");
    c.bytes(add);
    ASSERT_TRUE(until_log(srv, "entry 5: sbatch could not reach the Slurm controller")) << srv.log();
    for (int id : {1, 2}) write_text(spool + "/entries/" + std::to_string(id) + "/run-1/exit.state", "0 1 end\n");
    for (const char* job : {"101", "201"}) write_text(b + "/state." + job, "COMPLETED\n");
    EXPECT_TRUE(until_log(srv, "entry 2 analysed: code 0 kind 1")) << srv.log();
    EXPECT_TRUE(until_log(srv, "entry 1 analysed: code 0 kind 1")) << srv.log();
    write_text(b + "/hang", "");
    for (int i = 0; i < 1000 && !fs::exists(b + "/hanging"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    c.text("##$$SVCOMM_DELPROJ 3");
    for (int i = 0; i < 1000 && read_all(b + "/cancelled").find("301\n") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(read_all(b + "/cancelled").find("301\n"), std::string::npos) << srv.log();
    fs::remove(b + "/hang");
    EXPECT_EQ(srv.lines_saying("entry 5 analysed"), 0) << srv.log();

    // stopped while it submits, one entry between its tries and one while sbatch hangs after the controller took
    // the job: the server ends at once and both stay as they are; the next server submits again the one Slurm has
    // no job of and finds the other's job
    write_text(b + "/mode.6", "hang\n");
    c.bytes(add);
    for (int i = 0; i < 1000 && !fs::exists(b + "/hung.6"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(b + "/hung.6")) << srv.log();
    srv.stop();
    EXPECT_EQ(srv.lines_saying("batchserver: stopped"), 1) << srv.log();  // (within the fixture's grace)
    for (int id : {5, 6}) {
        EXPECT_EQ(srv.lines_saying("entry " + std::to_string(id) + " analysed"), 0) << srv.log();
        EXPECT_NE(state(id).find("\nstate running\n"), std::string::npos) << state(id);
    }
    fs::remove(b + "/down.5");
    srv.start();
    EXPECT_TRUE(has_job(5, "502")) << srv.log();
    EXPECT_EQ(srv.lines_saying("entry 5: Slurm has no job of its submission (run 1); it is submitted again"), 1);
    EXPECT_TRUE(has_job(6, "601")) << srv.log();
    EXPECT_EQ(srv.lines_saying("entry 6: the job that an earlier server submitted for it is known to Slurm: Slurm "
                               "job 601"),
              1)
        << srv.log();
    // killed (SIGKILL) while sbatch hangs after the controller took the job: the next server finds that job
    write_text(b + "/mode.7", "hang\n");
    Raw d(srv.port);
    d.bytes(add);
    for (int i = 0; i < 1000 && !fs::exists(b + "/hung.7"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(b + "/hung.7")) << srv.log();
    srv.kill_hard();
    srv.start();
    EXPECT_TRUE(has_job(7, "701")) << srv.log();
    for (int id : {1, 3, 6, 7}) EXPECT_EQ(submitted(id), 1) << id;
    EXPECT_NE(read_all(b + "/submitted").find("kzbatch-5-run-2-"), std::string::npos);
}
