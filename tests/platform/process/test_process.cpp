#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "fake_helpers.h"
#include "process/process.h"
#include "shscript/shscript.h"
#include "test_util.h"

using kz::pf::LineCarry;
using kz::pf::Process;
using kz::pf::SystemClock;
using kz::pf::VirtualClock;

namespace {

// A chain of programs that start one another through this layer: this test program, started again with
// KZ_PROCESS_CHAIN="<folder> <depth>", plays a program of the system. At depth > 0 it starts the next link (depth
// - 1) from a thread that ends at once, then waits; every link writes <folder>/<depth>.pid and its standard error
// to <folder>/<depth>.err. The link plays its part before the tests' main starts.
std::string self_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

[[noreturn]] void play_chain_link(const std::string& spec) {
    const size_t blank = spec.rfind(' ');
    const std::string dir = spec.substr(0, blank);
    const int depth = std::atoi(spec.c_str() + blank + 1);
    if (!std::freopen((dir + "/" + std::to_string(depth) + ".err").c_str(), "w", stderr)) _exit(3);
    Process next;
    if (depth > 0) {
        setenv("KZ_PROCESS_CHAIN", (dir + " " + std::to_string(depth - 1)).c_str(), 1);
        bool ok = false;
        std::thread([&] { ok = next.start({self_path()}, dir, false); }).join();
        if (!ok) _exit(4);
    }
    // with KZ_PROCESS_KEPT the link also runs a server kept to its end; its clean-up writes whether the server
    // was still there
    Process server;
    if (std::getenv("KZ_PROCESS_KEPT")) {
        unsetenv("KZ_PROCESS_KEPT");
        server.kept_to_end(true);
        if (!server.start({kz_test::install_fake(dir, "server", "sleep 60000\n")}, dir, false)) _exit(5);
        std::ofstream(dir + "/server.pid") << server.pid() << "\n";
        const pid_t kept = server.pid();
        kz::pf::at_stop([dir, kept] { std::ofstream(dir + "/server.alive") << (kill(kept, 0) == 0 ? "yes" : "no"); });
    }
    std::ofstream(dir + "/" + std::to_string(depth) + ".pid") << getpid() << "\n";
    for (int i = 0; i < 600; ++i) usleep(100000);
    _exit(0);
}

// With KZ_PROCESS_HOLD=<folder> this test program plays one that holds stops off around a step: it stops itself
// by SIGTERM inside the hold, waits until the stop has begun (no child starts any more), then does the step
// (<folder>/step). Its clean-up writes whether the step was done before it ran.
[[noreturn]] void play_held_step(const std::string& dir) {
    kz::pf::at_stop([dir] { std::ofstream(dir + "/cleaned") << (std::filesystem::exists(dir + "/step") ? "after" : "before"); });
    {
        const kz::pf::StopHold hold;
        raise(SIGTERM);
        for (;;) {
            Process p;
            if (!p.start({"/bin/true"}, "", false)) break;
            p.stop(kz::pf::system_clock(), 0);
            usleep(1000);
        }
        std::ofstream(dir + "/step") << "done\n";
    }
    for (;;) pause();
}

const struct ChainLink {
    ChainLink() {
        if (const char* spec = std::getenv("KZ_PROCESS_CHAIN")) play_chain_link(spec);
        if (const char* dir = std::getenv("KZ_PROCESS_HOLD")) play_held_step(dir);
    }
} g_chain_link;

pid_t wait_for_pid(const std::string& file) {
    for (int i = 0; i < 1000; ++i) {
        pid_t pid = 0;
        std::ifstream(file) >> pid;
        if (pid > 0) return pid;
        usleep(10000);
    }
    return 0;
}

bool gone_within(pid_t pid, int ms) {
    for (int i = 0; i < ms / 10 && !kz_test::pid_gone(pid); ++i) usleep(10000);
    return kz_test::pid_gone(pid);
}

std::string drain(Process& p, SystemClock& clock) {
    std::string out;
    char buf[1000];
    while (p.running() || p.available() > 0) {
        long n = p.read_some(buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
        else clock.sleep_ms(10);
    }
    long n;
    while ((n = p.read_some(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace

TEST(Process, RunsArgvInWorkFolderWithOutputOnPipe) {
    kz_test::TempDir dir;
    std::string prog = kz_test::install_fake(dir.path(), "tool one", "print ##$$ExJp4 proc 40\nwrite out.txt done\nexit 0\n");
    std::string work = dir.file("work dir");
    std::filesystem::create_directory(work);
    Process p;
    std::string err;
    // blanks, quotes and shell syntax stay single arguments
    ASSERT_TRUE(p.start({prog, "a b", "it's", "$(touch x)"}, work, true, &err)) << err;
    SystemClock clock;
    std::string out = drain(p, clock);
    EXPECT_EQ(out, "##$$ExJp4 proc 40\n");
    EXPECT_TRUE(p.succeeded());
    EXPECT_EQ(p.exit_code(), 0);
    EXPECT_TRUE(std::filesystem::exists(work + "/out.txt"));
    EXPECT_FALSE(std::filesystem::exists(work + "/x"));
    EXPECT_EQ(kz_test::read_text(prog + ".args"), "cwd=" + work + "\na b\nit's\n$(touch x)\n--\n");
}

TEST(Process, ExitCodesAndSignalsAndMissingPrograms) {
    kz_test::TempDir dir;
    SystemClock clock;
    std::string bad = kz_test::install_fake(dir.path(), "bad", "exit 1\n");
    Process p1;
    ASSERT_TRUE(p1.start({bad}, "", false));
    ASSERT_TRUE(p1.wait(clock, 10000, 5));
    EXPECT_FALSE(p1.succeeded());
    EXPECT_EQ(p1.exit_code(), 1);
    EXPECT_EQ(p1.end_text(), "ended with exit code 1");

    std::string killed = kz_test::install_fake(dir.path(), "killed", "signal\n");
    Process p2;
    ASSERT_TRUE(p2.start({killed}, "", false));
    ASSERT_TRUE(p2.wait(clock, 10000, 5));
    EXPECT_TRUE(p2.signaled());
    EXPECT_FALSE(p2.succeeded());
    EXPECT_EQ(p2.exit_code(), -1);
    EXPECT_EQ(p2.term_signal(), SIGKILL);
    EXPECT_EQ(p2.end_text(), "was killed (killed, signal 9)");

    Process p3;
    std::string err;
    EXPECT_FALSE(p3.start({dir.file("missing.exe")}, "", true, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(p3.started());
    Process p4;
    EXPECT_FALSE(p4.start({bad}, dir.file("no such folder"), true));
}

// A file and a socket this program holds open without close-on-exec (as fopen and socket() make them) are not
// handed to the programs it starts: a decoding program holding the file being written keeps its blocks unflushed
// until the program ends, a server's socket held by its children keeps the port taken.
TEST(Process, AProgramGetsNoDescriptorOfItsStarter) {
    kz_test::TempDir dir;
    std::FILE* held = std::fopen(dir.file("held.bin").c_str(), "wb");
    ASSERT_NE(held, nullptr);
    const int file_fd = dup2(fileno(held), 100);
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    const int sock_fd = dup2(sock, 101);
    close(sock);
    ASSERT_EQ(file_fd, 100);
    ASSERT_EQ(sock_fd, 101);
    Process p;
    SystemClock clock;
    ASSERT_TRUE(p.start({"/bin/sh", "-c", "ls /proc/self/fd > fds.txt"}, dir.path(), false));
    ASSERT_TRUE(p.wait(clock, 10000, 5));
    EXPECT_TRUE(p.succeeded());
    std::istringstream listed(kz_test::read_text(dir.file("fds.txt")));
    std::set<std::string> fds;
    for (std::string fd; listed >> fd;) fds.insert(fd);
    EXPECT_TRUE(fds.count("0") && fds.count("1") && fds.count("2"));
    EXPECT_FALSE(fds.count("100")) << "the file was handed on";
    EXPECT_FALSE(fds.count("101")) << "the socket was handed on";
    close(file_fd);
    close(sock_fd);
    std::fclose(held);
}

TEST(Process, StopEndsTheProgramAndItsOwnChild) {
    kz_test::TempDir dir;
    std::string pidfile = dir.file("child.pid");
    std::string prog = kz_test::install_fake(
        dir.path(), "slow", "spawn_child " + pidfile + "\nprint ##$$ExSv proc 10 0\nsleep 200\nprint ##$$ExSv proc 20 0\nsleep 60000\n");
    Process p;
    ASSERT_TRUE(p.start({prog}, dir.path(), true));
    SystemClock real;
    std::string seen;
    char buf[1000];
    while (seen.find("proc 20") == std::string::npos) {
        long n = p.read_some(buf, sizeof buf);
        if (n > 0) seen.append(buf, static_cast<size_t>(n));
        else real.sleep_ms(10);
        ASSERT_TRUE(p.running());
    }
    pid_t child = 0;
    std::ifstream(pidfile) >> child;
    ASSERT_GT(child, 0);
    ASSERT_FALSE(kz_test::pid_gone(child));
    VirtualClock clock;  // the grace period passes virtually
    p.stop(clock, 2000);
    EXPECT_FALSE(p.running());
    EXPECT_FALSE(p.succeeded());
    for (int i = 0; i < 500 && !kz_test::pid_gone(child); ++i) real.sleep_ms(10);
    EXPECT_TRUE(kz_test::pid_gone(child));
}

// Output into a file (appended, standard error too, or standard error into one of its own), a child in this
// program's own group that a signal to it alone reaches, and a leader that ended while what it started lives on in its group: seen without reaping, then stopped.
TEST(Process, OutputToAFileTheParentsGroupAndWhatAnEndedLeaderLeft) {
    kz_test::TempDir dir;
    SystemClock clock;
    const std::string out = dir.file("out.txt");
    const std::string talk = kz_test::install_fake(dir.path(), "talk", "print one\n");
    for (int i = 0; i < 2; ++i) {
        Process p;
        p.output_to(out);
        std::string err;
        ASSERT_TRUE(p.start({talk}, dir.path(), true, &err)) << err;
        ASSERT_TRUE(p.wait(clock, 10000, 5));
        EXPECT_FALSE(p.has_pipe());
    }
    EXPECT_EQ(kz_test::read_text(out), "one\none\n");
    Process nowhere;
    nowhere.output_to(dir.file("no folder/out.txt"));
    std::string err;
    EXPECT_FALSE(nowhere.start({talk}, dir.path(), false, &err));
    EXPECT_NE(err.find("the output file"), std::string::npos) << err;
    // standard error into a file of its own, apart from the output
    Process both;
    both.output_to(dir.file("both.out"));
    both.error_to(dir.file("both.err"));
    ASSERT_TRUE(both.start({"/bin/sh", "-c", "echo out; echo err >&2"}, dir.path(), false, &err)) << err;
    ASSERT_TRUE(both.wait(clock, 10000, 5));
    EXPECT_EQ(kz_test::read_text(dir.file("both.out")), "out\n");
    EXPECT_EQ(kz_test::read_text(dir.file("both.err")), "err\n");
    Process no_err;
    no_err.error_to(dir.file("no folder/err.txt"));
    EXPECT_FALSE(no_err.start({talk}, dir.path(), false, &err));
    EXPECT_NE(err.find("the error file"), std::string::npos) << err;

    const std::string sleeper = kz_test::install_fake(dir.path(), "sleeper", "sleep 60000\n");
    Process mine;
    mine.in_parent_group(true);
    ASSERT_TRUE(mine.start({sleeper}, dir.path(), false, &err)) << err;
    EXPECT_EQ(getpgid(mine.pid()), getpgrp());
    EXPECT_TRUE(mine.signal(SIGTERM));  // the child alone, not this test's group
    ASSERT_TRUE(mine.wait(clock, 10000, 5));
    EXPECT_EQ(mine.end_text(), "was killed (terminated, signal 15)");
    EXPECT_FALSE(mine.signal(SIGTERM));  // reaped: nothing is signalled

    const std::string pidfile = dir.file("left.pid");
    const std::string leader = kz_test::install_fake(dir.path(), "leader", "spawn_child " + pidfile + "\nexit 0\n");
    Process p;
    ASSERT_TRUE(p.start({leader}, dir.path(), false, &err)) << err;
    const pid_t left = wait_for_pid(pidfile);
    ASSERT_GT(left, 0);
    for (int i = 0; i < 1000 && !p.has_ended(); ++i) usleep(10000);
    ASSERT_TRUE(p.has_ended());
    EXPECT_EQ(p.end_text(), "has not ended");  // not reaped yet: its group's id stays its own
    EXPECT_FALSE(kz_test::pid_gone(left));
    p.stop(clock, 0);
    EXPECT_TRUE(p.succeeded());
    EXPECT_TRUE(gone_within(left, 5000));
}

// A child served over a channel on its standard input and output: request after request on the one child, each
// answered in turn, from a thread that ends before the child is done; the channel's close is the end of its input.
TEST(Process, AChannelServesRequestsUntilItCloses) {
    SystemClock clock;
    Process p;
    p.channel_to_stdio(true);
    p.in_parent_group(true);
    std::string err;
    std::thread([&] { EXPECT_TRUE(p.start({"/bin/cat"}, "", true, &err)) << err; }).join();
    ASSERT_GE(p.channel(), 0);
    EXPECT_FALSE(p.has_pipe());
    EXPECT_EQ(getpgid(p.pid()), getpgrp());
    for (const std::string req : {"first request", "second"}) {
        ASSERT_EQ(write(p.channel(), req.data(), req.size()), static_cast<ssize_t>(req.size()));
        std::string back(req.size(), '\0');
        size_t got = 0;
        while (got < back.size()) {
            const ssize_t n = read(p.channel(), back.data() + got, back.size() - got);
            ASSERT_GT(n, 0);
            got += static_cast<size_t>(n);
        }
        EXPECT_EQ(back, req);
        EXPECT_TRUE(p.running());
    }
    p.close_channel();
    EXPECT_EQ(p.channel(), -1);
    ASSERT_TRUE(p.wait(clock, 10000, 5));
    EXPECT_EQ(p.end_text(), "ended with exit code 0");
}

// A program killed outright takes its children with it, and through theirs its grandchildren (each in a group of
// its own); one stopped by a signal stops them, says so and ends by that signal. Each link started its child from a
// thread that ended long before.
TEST(Process, ChildrenEndWithTheProgramThatStartedThem) {
    const struct {
        int sig;
        const char* said;  // the top link's standard error
    } cases[] = {
        {SIGKILL, ""},
        {SIGTERM, "interrupted by SIGTERM: stopped the 1 program(s) it had started\n"},
        {SIGINT, "interrupted by SIGINT: stopped the 1 program(s) it had started\n"},
        {SIGHUP, "interrupted by SIGHUP: stopped the 1 program(s) it had started\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        kz_test::TempDir dir;
        const char* lang = std::getenv("XP_LANG");
        const std::string lang_before = lang ? lang : "";
        setenv("KZ_PROCESS_CHAIN", (dir.path() + " 2").c_str(), 1);
        setenv("XP_LANG", "C", 1);
        Process top;
        const bool started = top.start({self_path()}, dir.path(), false);
        unsetenv("KZ_PROCESS_CHAIN");
        if (lang) setenv("XP_LANG", lang_before.c_str(), 1);
        else unsetenv("XP_LANG");
        ASSERT_TRUE(started);
        const pid_t child = wait_for_pid(dir.file("1.pid")), grandchild = wait_for_pid(dir.file("0.pid"));
        ASSERT_GT(child, 0);
        ASSERT_GT(grandchild, 0);
        usleep(100000);
        ASSERT_FALSE(kz_test::pid_gone(child)) << "the child ended with the thread that started it";
        ASSERT_EQ(kill(top.pid(), c.sig), 0);
        EXPECT_TRUE(gone_within(child, 5000));
        EXPECT_TRUE(gone_within(grandchild, 5000));
        SystemClock clock;
        ASSERT_TRUE(top.wait(clock, 10000, 10));
        EXPECT_TRUE(top.signaled());
        const std::string err = kz_test::read_text(dir.file("2.err"));
        if (*c.said) EXPECT_NE(err.find(c.said), std::string::npos) << err;
        else EXPECT_EQ(err, "");
        // stopped, not killed: the child was asked to end and stopped its own child in turn
        const std::string child_err = kz_test::read_text(dir.file("1.err"));
        if (*c.said) {
            EXPECT_NE(child_err.find("interrupted by SIGTERM: stopped the 1 program(s) it had started\n"), std::string::npos)
                << child_err;
        }
    }
}

// A server kept to the end (the display pictures are drawn on) outlives the stop of the other children and the
// clean-ups, is not counted among the programs stopped, and still ends with the program.
TEST(Process, AServerKeptToTheEndOutlivesTheCleanUps) {
    kz_test::TempDir dir;
    const char* lang = std::getenv("XP_LANG");
    const std::string lang_before = lang ? lang : "";
    setenv("KZ_PROCESS_CHAIN", (dir.path() + " 1").c_str(), 1);
    setenv("KZ_PROCESS_KEPT", "1", 1);
    setenv("XP_LANG", "C", 1);
    Process top;
    const bool started = top.start({self_path()}, dir.path(), false);
    unsetenv("KZ_PROCESS_CHAIN");
    unsetenv("KZ_PROCESS_KEPT");
    if (lang) setenv("XP_LANG", lang_before.c_str(), 1);
    else unsetenv("XP_LANG");
    ASSERT_TRUE(started);
    const pid_t child = wait_for_pid(dir.file("0.pid")), server = wait_for_pid(dir.file("server.pid"));
    ASSERT_GT(wait_for_pid(dir.file("1.pid")), 0);
    ASSERT_GT(child, 0);
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(top.pid(), SIGTERM), 0);
    SystemClock clock;
    ASSERT_TRUE(top.wait(clock, 10000, 10));
    EXPECT_TRUE(top.signaled());
    EXPECT_EQ(kz_test::read_text(dir.file("server.alive")), "yes");
    const std::string err = kz_test::read_text(dir.file("1.err"));
    EXPECT_NE(err.find("interrupted by SIGTERM: stopped the 1 program(s) it had started\n"), std::string::npos) << err;
    EXPECT_TRUE(gone_within(child, 5000));
    EXPECT_TRUE(gone_within(server, 5000)) << "the server outlives the program";
}

TEST(LineCarry, KeepsALineCutAtTheChunkEdge) {
    LineCarry c;
    EXPECT_EQ(c.take("##$$ExSv proc 40 0\n##$$Ex"), "##$$ExSv proc 40 0\n");
    EXPECT_EQ(c.pending(), "##$$Ex");
    EXPECT_EQ(c.take("Sv end 0 1"), "");
    EXPECT_EQ(c.take("\n"), "##$$ExSv end 0 1\n");
    EXPECT_EQ(c.take("tail", true), "tail");
    LineCarry small(4);
    EXPECT_EQ(small.take("abcdefgh"), "abcdefgh");  // an endless line is not held forever
}

TEST(ShScript, QuotesEveryValueAndRefusesControlCharacters) {
    std::string q;
    ASSERT_TRUE(kz::pf::sh_quote("it's $(x) `y` \"z\"", &q));
    EXPECT_EQ(q, "'it'\\''s $(x) `y` \"z\"'");
    EXPECT_FALSE(kz::pf::sh_quote("a\nrm -rf /", &q));
    EXPECT_FALSE(kz::pf::sh_quote(std::string("a\0b", 3), &q));
    EXPECT_FALSE(kz::pf::sh_command({"ok", "bad\r"}, &q));

    // the quoted values reach the program unchanged
    kz_test::TempDir dir;
    std::string prog = kz_test::install_fake(dir.path(), "echoer", "exit 0\n");
    std::string line;
    ASSERT_TRUE(kz::pf::sh_command({prog, "it's", "$(touch hacked)", "a b"}, &line));
    std::string script = dir.file("ftet.bat");
    std::ofstream(script) << line << " || exit 1\n";
    Process p;
    ASSERT_TRUE(p.start(kz::pf::sh_argv(script), dir.path(), false));
    SystemClock clock;
    ASSERT_TRUE(p.wait(clock, 10000, 5));
    EXPECT_TRUE(p.succeeded());
    EXPECT_FALSE(std::filesystem::exists(dir.file("hacked")));
    EXPECT_EQ(kz_test::read_text(prog + ".args"), "cwd=" + dir.path() + "\nit's\n$(touch hacked)\na b\n--\n");
}

// A stop that comes while a step is held against stops waits for the step's end: the step is done, then the
// clean-ups run and the program ends by the signal.
TEST(Process, AStopWaitsForAHeldStep) {
    kz_test::TempDir dir;
    setenv("KZ_PROCESS_HOLD", dir.path().c_str(), 1);
    Process held;
    held.quiet_stderr(true);  // its line on the stop
    const bool started = held.start({self_path()}, dir.path(), false);
    unsetenv("KZ_PROCESS_HOLD");
    ASSERT_TRUE(started);
    SystemClock clock;
    ASSERT_TRUE(held.wait(clock, 60000, 10));
    EXPECT_TRUE(held.signaled());
    EXPECT_EQ(kz_test::read_text(dir.file("step")), "done\n");
    EXPECT_EQ(kz_test::read_text(dir.file("cleaned")), "after");
}
