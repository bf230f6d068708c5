#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>

#include "fake_helpers.h"
#include "process/process.h"
#include "shscript/shscript.h"
#include "test_util.h"

using kz::pf::LineCarry;
using kz::pf::Process;
using kz::pf::SystemClock;
using kz::pf::VirtualClock;

namespace {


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

    std::string killed = kz_test::install_fake(dir.path(), "killed", "signal\n");
    Process p2;
    ASSERT_TRUE(p2.start({killed}, "", false));
    ASSERT_TRUE(p2.wait(clock, 10000, 5));
    EXPECT_TRUE(p2.signaled());
    EXPECT_FALSE(p2.succeeded());
    EXPECT_EQ(p2.exit_code(), -1);

    Process p3;
    std::string err;
    EXPECT_FALSE(p3.start({dir.file("missing.exe")}, "", true, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(p3.started());
    Process p4;
    EXPECT_FALSE(p4.start({bad}, dir.file("no such folder"), true));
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
