// The adapters' way to run a library that can crash: the work in a child process, its result, refusal or death
// handed back to the parent, which goes on either way.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "child_run.h"

namespace {

using kz::tools::ChildEnd;

std::string refusal(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (int code) {
        return "code " + std::to_string(code);
    } catch (const std::exception& x) {
        return x.what();
    }
}

// Frees its memory when it is destroyed, as a library's object does whose clean-up runs twice when an exception
// unwinds through it: here the second run crashes at once.
struct CrashesWhenUnwound {
    ~CrashesWhenUnwound() {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
};

[[noreturn]] void crash(int sig) {
    std::signal(sig, SIG_DFL);  // past any handler the test program has
    std::raise(sig);
    std::_Exit(99);
}

TEST(RunInChild, HandsBackTheResultTheRefusalOrHowTheChildEnded) {
    std::string big(3 << 20, '\0');  // more than a pipe holds at once
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    struct Case {
        const char* what;
        std::function<std::string()> work;
        ChildEnd::Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {"result", [&] { return big; }, ChildEnd::Delivered, big},
        {"empty result", [] { return std::string(); }, ChildEnd::Delivered, ""},
        {"refusal", []() -> std::string { throw 3; }, ChildEnd::Refused, "code 3"},
        {"refusal whose unwinding would crash",
         []() -> std::string {
             CrashesWhenUnwound library_object;
             throw std::runtime_error("the surfaces cross");
         },
         ChildEnd::Refused, "the surfaces cross"},
        {"segmentation fault", []() -> std::string { crash(SIGSEGV); }, ChildEnd::Died,
         "crashed (segmentation fault, signal 11)"},
        {"failed assertion", []() -> std::string { crash(SIGABRT); }, ChildEnd::Died, "crashed (aborted, signal 6)"},
        {"killed", []() -> std::string { crash(SIGKILL); }, ChildEnd::Died, "was killed (killed, signal 9)"},
        {"exit", []() -> std::string { std::_Exit(3); }, ChildEnd::Died,
         "ended with exit code 3 before handing back its result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildEnd end = kz::tools::run_in_child(c.work, refusal);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_TRUE(end.text == c.text) << end.text.substr(0, 200);
    }
}

// A bounded child is watched while it runs: past its deadline or holding more memory than its bound it is killed and
// ends Stopped at that bound; within them its result comes back whole, also one larger than a pipe holds.
TEST(RunInChild, ABoundedChildIsStoppedAtTheBoundItPasses) {
    using Clock = std::chrono::steady_clock;
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    struct Case {
        const char* what;
        std::function<std::string()> work;
        int deadline_ms;
        std::size_t memory_mb;
        ChildEnd::Kind kind;
        ChildEnd::Bound bound;
    };
    const Case cases[] = {
        {"within both", [&] { return big; }, 20000, 256, ChildEnd::Delivered, ChildEnd::NoBound},
        {"past the deadline",
         []() -> std::string {
             for (int i = 0; i < 300; ++i) usleep(100000);
             return "late";
         },
         200, 0, ChildEnd::Stopped, ChildEnd::TimeBound},
        {"past the memory bound",
         []() -> std::string {
             std::vector<std::vector<char>> held;
             for (int i = 0; i < 100; ++i) {  // 1.6 GB at most, written so that it is resident
                 held.emplace_back(std::size_t{16} << 20, static_cast<char>(i + 1));
                 usleep(20000);
             }
             return std::to_string(held.size());
         },
         60000, 64, ChildEnd::Stopped, ChildEnd::MemoryBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz::tools::ChildBounds bounds;
        bounds.deadline = Clock::now() + std::chrono::milliseconds(c.deadline_ms);
        bounds.memory_bytes = c.memory_mb << 20;
        const auto start = Clock::now();
        const ChildEnd end = kz::tools::run_in_child(c.work, refusal, bounds);
        EXPECT_EQ(end.kind, c.kind) << end.text;
        EXPECT_EQ(end.bound, c.bound);
        if (c.kind == ChildEnd::Delivered) {
            EXPECT_TRUE(end.text == big);
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    }
}

// The memory bound counts what the child holds of its own, whatever its parent holds: with the parent holding
// 768 MB (written, so resident) and a bound of 64 MB, a child that reads all of the parent's pages or allocates
// 32 MB is within it; one that allocates without end, or writes to the pages it inherited (each written page
// becomes a copy of its own), is stopped at it.
TEST(RunInChild, TheMemoryBoundCountsTheChildsOwnPagesWhateverTheParentHolds) {
    std::vector<char> held(std::size_t{768} << 20);
    for (std::size_t i = 0; i < held.size(); i += 4096) held[i] = static_cast<char>(i >> 12 | 1);
    struct Case {
        const char* what;
        std::function<std::string()> work;
        ChildEnd::Kind kind;
    };
    const Case cases[] = {
        {"reading the parent's pages",
         [&] {
             long long sum = 0;
             for (std::size_t i = 0; i < held.size(); i += 4096) sum += held[i];
             usleep(100000);
             return std::to_string(sum);
         },
         ChildEnd::Delivered},
        {"allocating 32 MB",
         [] {
             std::vector<char> own(std::size_t{32} << 20, 1);
             usleep(100000);
             return std::to_string(own.size());
         },
         ChildEnd::Delivered},
        {"allocating without end",
         [] {
             std::vector<std::vector<char>> own;
             for (int i = 0; i < 100; ++i) {  // 1.6 GB at most
                 own.emplace_back(std::size_t{16} << 20, static_cast<char>(i + 1));
                 usleep(20000);
             }
             return std::to_string(own.size());
         },
         ChildEnd::Stopped},
        {"writing the inherited pages",
         [&] {
             for (std::size_t i = 0; i < held.size(); i += 4096) {
                 held[i] = 7;
                 if (i % (std::size_t{16} << 20) == 0) usleep(20000);  // 16 MB every 20 ms
             }
             return std::string("written");
         },
         ChildEnd::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz::tools::ChildBounds bounds;
        bounds.memory_bytes = std::size_t{64} << 20;
        const ChildEnd end = kz::tools::run_in_child(c.work, refusal, bounds);
        EXPECT_EQ(end.kind, c.kind) << end.text.substr(0, 200);
        EXPECT_EQ(end.bound, c.kind == ChildEnd::Stopped ? ChildEnd::MemoryBound : ChildEnd::NoBound);
    }
    EXPECT_EQ(held[4096], 1);  // the child's writes stayed its own
}

// The adapter killed outright (as kill -9 does) takes the library's child with it.
TEST(RunInChild, TheChildEndsWithTheAdapter) {
    char dir[] = "/tmp/kzchild.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pidfile = std::string(dir) + "/child.pid";
    const pid_t adapter = fork();
    if (adapter == 0) {
        kz::tools::run_in_child(
            [&] {
                if (FILE* f = std::fopen(pidfile.c_str(), "w")) std::fprintf(f, "%d\n", getpid()), std::fclose(f);
                for (int i = 0; i < 600; ++i) usleep(100000);
                return std::string();
            },
            refusal);
        _exit(0);
    }
    pid_t child = 0;
    for (int i = 0; i < 1000 && child <= 0; ++i) {
        usleep(10000);
        if (FILE* f = std::fopen(pidfile.c_str(), "r")) {
            if (std::fscanf(f, "%d", &child) != 1) child = 0;
            std::fclose(f);
        }
    }
    ASSERT_GT(child, 0);
    kill(adapter, SIGKILL);
    waitpid(adapter, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = kill(child, 0) != 0;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "the child " << child << " runs on";
    if (!gone) kill(child, SIGKILL);
    std::remove(pidfile.c_str());
    rmdir(dir);
}

// Whether a process runs (a zombie waiting for its reaping has ended).
bool runs(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return false;
    int got = 0;
    char state = 'X';
    const bool read = std::fscanf(f, "%d %*s %c", &got, &state) == 2;
    std::fclose(f);
    return read && state != 'Z' && state != 'X';
}

// What the work starts (here a program that would sleep for 1000 s) ends with the child: when the child hands back
// its result and when it is stopped at its deadline.
TEST(RunInChild, WhatTheWorkStartsEndsWithTheChild) {
    using Clock = std::chrono::steady_clock;
    char dir[] = "/tmp/kzchild.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pidfile = std::string(dir) + "/grandchild.pid";
    struct Case {
        const char* what;
        bool waits;  // past its deadline
        ChildEnd::Kind kind;
    };
    for (const Case& c : {Case{"delivered", false, ChildEnd::Delivered}, Case{"stopped", true, ChildEnd::Stopped}}) {
        SCOPED_TRACE(c.what);
        std::remove(pidfile.c_str());
        kz::tools::ChildBounds bounds;
        bounds.deadline = Clock::now() + std::chrono::seconds(c.waits ? 1 : 30);
        const ChildEnd end = kz::tools::run_in_child(
            [&] {
                const pid_t g = fork();
                if (g == 0) {
                    execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
                    _exit(127);
                }
                if (FILE* f = std::fopen(pidfile.c_str(), "w")) std::fprintf(f, "%d\n", g), std::fclose(f);
                if (c.waits)
                    for (int i = 0; i < 300; ++i) usleep(100000);
                return std::string("started");
            },
            refusal, bounds);
        EXPECT_EQ(end.kind, c.kind) << end.text;
        pid_t grandchild = 0;
        if (FILE* f = std::fopen(pidfile.c_str(), "r")) {
            if (std::fscanf(f, "%d", &grandchild) != 1) grandchild = 0;
            std::fclose(f);
        }
        ASSERT_GT(grandchild, 0);
        bool gone = false;
        for (int i = 0; i < 200 && !gone; ++i) {
            gone = !runs(grandchild);
            if (!gone) usleep(10000);
        }
        EXPECT_TRUE(gone) << "the work's program " << grandchild << " outlived the child";
        if (!gone) kill(grandchild, SIGKILL);
    }
    std::remove(pidfile.c_str());
    rmdir(dir);
}

TEST(RunInChild, TheChildChangesNothingOfTheParent) {
    int value = 1;
    const ChildEnd end = kz::tools::run_in_child([&] { value = 2; return std::to_string(getpid()); }, refusal);
    ASSERT_EQ(end.kind, ChildEnd::Delivered);
    EXPECT_NE(end.text, std::to_string(getpid()));
    EXPECT_EQ(value, 1);
}

}  // namespace
