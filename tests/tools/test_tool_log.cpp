// The tool programs' log: its one line form, a file replaced or appended to, whole lines from many threads, and a
// file that the children the program starts do not inherit.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process/process.h"
#include "test_util.h"
#include "tool_log.h"

namespace {

using kz::tools::ToolLog;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream is(text);
    for (std::string l; std::getline(is, l);) out.push_back(l);
    return out;
}

TEST(ToolLog, EachStampHasItsLineForm) {
    kz_test::TempDir dir;
    const struct {
        ToolLog::Stamp stamp;
        const char* form;  // of the line "series 1.2.3: 40 slices"
    } cases[] = {
        {ToolLog::Stamp::TimeAndProgram,
         R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d scanlink: series 1\.2\.3: 40 slices)"},
        {ToolLog::Stamp::Program, R"(scanlink: series 1\.2\.3: 40 slices)"},
        {ToolLog::Stamp::None, R"(series 1\.2\.3: 40 slices)"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("log" + std::to_string(static_cast<int>(c.stamp)));
        {
            ToolLog log("scanlink", c.stamp);
            ASSERT_TRUE(log.open(path, ToolLog::Open::Replace));
            log.line("series 1.2.3: 40 slices");
            // written at once: readable before the log closes
            const std::vector<std::string> l = lines_of(kz_test::read_text(path));
            ASSERT_EQ(l.size(), 1u);
            EXPECT_TRUE(std::regex_match(l[0], std::regex(c.form))) << l[0];
            EXPECT_EQ(log.text("series 1.2.3: 40 slices"), l[0] + "\n");
        }
    }
}

TEST(ToolLog, ReplacesOrAppendsAndSaysWhenItCannotOpen) {
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.LOG");
    {
        ToolLog solver("", ToolLog::Stamp::None);
        ASSERT_TRUE(solver.open(path, ToolLog::Open::Replace));
        solver.line("first");
    }
    {
        ToolLog solver("", ToolLog::Stamp::None);
        ASSERT_TRUE(solver.open(path, ToolLog::Open::Replace));
        solver.line("model: 4 nodes");
    }
    {
        ToolLog note("batch server", ToolLog::Stamp::Program);
        ASSERT_TRUE(note.open(path, ToolLog::Open::Append));
        note.line("stopped at the client's request");
    }
    EXPECT_EQ(kz_test::read_text(path), "model: 4 nodes\nbatch server: stopped at the client's request\n");

    ToolLog none("scanlink");
    errno = 0;
    EXPECT_FALSE(none.open(dir.file("no/such/folder/scanlink.log"), ToolLog::Open::Replace));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(none.is_open());
    none.line("goes nowhere");  // and does no harm
}

TEST(ToolLog, LinesOfManyThreadsStayWhole) {
    kz_test::TempDir dir;
    const std::string path = dir.file("server.log");
    {
        ToolLog log("batchserver");
        ASSERT_TRUE(log.open(path, ToolLog::Open::Replace));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i) log.line("thread " + std::to_string(t) + " " + std::string(300, 'a' + t));
            });
        for (std::thread& th : threads) th.join();
    }
    const std::vector<std::string> l = lines_of(kz_test::read_text(path));
    ASSERT_EQ(l.size(), 1600u);
    const std::regex whole(R"(\S+ \S+ batchserver: thread (\d) ([a-h])\2{299})");
    for (const std::string& line : l) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 80);
        EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
    }
}

// A child of the program (the solver's ccx, the server's runs) holds no descriptor of the log: a log left open in
// a child that outlives its parent would keep the file, and its disk space, after the program ended.
TEST(ToolLog, ChildrenDoNotInheritTheFile) {
    kz_test::TempDir dir;
    const std::string path = dir.file("held.log");
    ToolLog log("fea_core");
    ASSERT_TRUE(log.open(path, ToolLog::Open::Replace));
    kz::pf::Process p;
    p.output_to(dir.file("fds"));
    std::string err;
    ASSERT_TRUE(p.start({"/bin/sh", "-c", "ls -l /proc/$$/fd"}, dir.path(), false, &err)) << err;
    ASSERT_TRUE(p.wait(kz::pf::system_clock(), 10000, 10));
    const std::string fds = kz_test::read_text(dir.file("fds"));
    EXPECT_NE(fds.find("fds"), std::string::npos) << fds;  // the listing lists the child's own output
    EXPECT_EQ(fds.find("held.log"), std::string::npos) << fds;
}

}  // namespace
