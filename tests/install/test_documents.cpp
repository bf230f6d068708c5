// The commands the README and docs/*.md print, checked against what the build makes: each program they name is one
// the build or the installation has, each file of the sources they name is there, each script parses, and each of
// the programs with a command line answers --help; the main job's own --help and refusal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = KZ_SOURCE_DIR, kBuild = KZ_BUILD_DIR;

struct Command {
    std::string doc;
    int line = 0;
    std::string text;
};

bool starts(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

bool runnable(const std::string& s) {
    for (const char* p : {"build/release/", "build/install/bin/pc11_64/", "DIR/bin/pc11_64/", "bash scripts/"})
        if (starts(s, p)) return true;
    return false;
}

// The commands of a document: indented lines (a code block, or one inside a list) and `...` spans that begin with a
// program of the build, of an installation or a script; a line ending in '\' or "&&" goes on with the next. Each
// "&&" part is a command of its own.
std::vector<Command> commands_of(const std::string& doc) {
    std::vector<Command> out;
    std::ifstream f(kSource + "/" + doc);
    std::string line, pending;
    int n = 0, from = 0;
    auto add = [&](const std::string& text, int at) {
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t amp = text.find("&&", pos);
            if (amp == std::string::npos) amp = text.size();
            std::string part = text.substr(pos, amp - pos);
            part.erase(0, part.find_first_not_of(" "));
            if (const size_t hash = part.find(" #"); hash != std::string::npos) part.resize(hash);
            while (!part.empty() && (part.back() == ' ' || part.back() == '&')) part.pop_back();
            if (runnable(part)) out.push_back({doc, at, part});
            pos = amp + 2;
        }
    };
    while (std::getline(f, line)) {
        ++n;
        const size_t indent = line.find_first_not_of(' ');
        std::string body = indent == std::string::npos ? "" : line.substr(indent);
        if (!pending.empty() || (indent >= 3 && runnable(body))) {
            if (pending.empty()) from = n;
            std::string piece = body;
            const bool goes_on = (!piece.empty() && piece.back() == '\\') ||
                                 (piece.size() >= 2 && piece.compare(piece.size() - 2, 2, "&&") == 0);
            if (!piece.empty() && piece.back() == '\\') piece.pop_back();
            pending += piece + " ";
            if (!goes_on) {
                add(pending, from);
                pending.clear();
            }
            continue;
        }
        static const std::regex span("`([^`]+)`");
        for (std::sregex_iterator it(line.begin(), line.end(), span), end; it != end; ++it)
            if (runnable((*it)[1].str())) add((*it)[1].str(), n);
    }
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// The names the installation puts into its program folder, as the build's install scripts list them.
std::set<std::string> installed_programs() {
    std::set<std::string> names;
    static const std::regex entry("bin/pc11_64/([A-Za-z0-9_.]+)");
    for (const auto& e : fs::recursive_directory_iterator(kBuild)) {
        if (e.path().filename() != "cmake_install.cmake") continue;
        std::ifstream f(e.path());
        const std::string text((std::istreambuf_iterator<char>(f)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) names.insert((*it)[1]);
    }
    return names;
}

int status_of(const std::string& cmd, std::string* out = nullptr) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    const int st = pclose(p);
    if (out) *out = text;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

TEST(Documents, PrintedCommandsNameWhatTheBuildMakes) {
    std::vector<std::string> docs = {"README.md"};
    for (const auto& e : fs::directory_iterator(kSource + "/docs"))
        if (e.path().extension() == ".md") docs.push_back("docs/" + e.path().filename().string());
    const std::set<std::string> installed = installed_programs();
    ASSERT_TRUE(installed.count("studio")) << "no install script lists the program folder";
    // the programs with a command line of their own answer --help
    const std::set<std::string> with_help = {"studio", "jobrunner", "jobclient", "updater", "batch_project",
                                             "dicom_project"};
    std::set<std::string> helped;
    size_t checked = 0;
    for (const std::string& doc : docs) {
        for (const Command& c : commands_of(doc)) {
            SCOPED_TRACE(c.doc + ":" + std::to_string(c.line) + ": " + c.text);
            ++checked;
            const std::vector<std::string> w = words(c.text);
            std::string program;
            if (w[0] == "bash") {
                ASSERT_GE(w.size(), 2u);
                EXPECT_TRUE(fs::is_regular_file(kSource + "/" + w[1])) << w[1];
                EXPECT_EQ(status_of("bash -n '" + kSource + "/" + w[1] + "'"), 0) << w[1] << " does not parse";
            } else if (starts(w[0], "build/release/")) {
                program = w[0].substr(14);
                if (w.size() == 1 && fs::is_directory(kBuild + "/" + program)) continue;  // a folder named, no command
                EXPECT_TRUE(fs::is_regular_file(kBuild + "/" + program)) << "the build makes no " << program;
            } else {
                program = w[0].substr(w[0].rfind('/') + 1);
                EXPECT_TRUE(installed.count(program)) << "the installation has no " << program;
            }
            if (with_help.count(program) && helped.insert(program).second) {
                std::string said;
                EXPECT_EQ(status_of("XP_LANG=C '" + kBuild + "/" + program + "' --help", &said), 0) << said;
            }
            // what the sources hold (networks, scripts) is there; what the main job makes is not checked here
            for (size_t i = 1; i < w.size(); ++i)
                for (const char* tree : {"examples/", "scripts/", "docs/"})
                    if (starts(w[i], tree)) {
                        EXPECT_TRUE(fs::exists(kSource + "/" + w[i])) << w[i];
                    }
        }
    }
    // the README's own commands are among them
    EXPECT_GE(checked, 15u);
    EXPECT_TRUE(helped.count("dicom_project"));
}

// What the README's commands write stays under build/, so that they leave the clone as it was: every picture a
// -snapshot writes, and the batch server's spool (its default lies in the current folder).
TEST(Documents, ReadmeCommandsWriteUnderBuild) {
    int snapshots = 0, servers = 0;
    for (const Command& c : commands_of("README.md")) {
        SCOPED_TRACE(c.doc + ":" + std::to_string(c.line) + ": " + c.text);
        const std::vector<std::string> w = words(c.text);
        bool spool = false;
        for (const std::string& a : w) {
            if (starts(a, "-snapshot=")) {
                ++snapshots;
                const size_t colon = a.find(':');
                ASSERT_NE(colon, std::string::npos);
                EXPECT_TRUE(starts(a.substr(colon + 1), "build/")) << a;
            }
            if (starts(a, "spool=")) {
                spool = true;
                EXPECT_TRUE(starts(a.substr(6), "build/")) << a;
            }
        }
        if (w[0].size() >= 11 && w[0].compare(w[0].size() - 11, 11, "batchserver") == 0) {
            ++servers;
            EXPECT_TRUE(spool) << "the server keeps its spool in the current folder";
        }
    }
    EXPECT_GE(snapshots, 2);
    EXPECT_GE(servers, 1);
}

TEST(Documents, MainJobAnswersHelpAndRefusesWhatItDoesNotKnow) {
    std::string said;
    EXPECT_EQ(status_of("bash '" + kSource + "/scripts/run.sh' --help", &said), 0);
    EXPECT_EQ(said.rfind("usage: bash scripts/run.sh [SAMPLE_FOLDER]\n", 0), 0u) << said;
    EXPECT_NE(said.find("Exit codes:"), std::string::npos) << said;
    EXPECT_EQ(status_of("bash '" + kSource + "/scripts/run.sh' --frobnicate", &said), 2);
    EXPECT_EQ(said.rfind("run.sh: unknown option: --frobnicate\n", 0), 0u) << said;
    EXPECT_EQ(status_of("bash '" + kSource + "/scripts/run.sh' a b", &said), 2);
}

// A second main job in a clone whose first still runs says so, names it and ends, before it touches anything.
TEST(Documents, SecondMainJobInAClonePointsToTheFirst) {
    const std::string lock = kSource + "/build/main_job.lock";
    fs::create_directories(kSource + "/build");
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        GTEST_SKIP() << "a main job runs in this clone now";
    }
    const std::string pid = std::to_string(getpid());
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(write(fd, (pid + "\n").data(), pid.size() + 1), static_cast<ssize_t>(pid.size() + 1));
    const std::string log = kz_test::read_text(kSource + "/build/main_job.log");
    std::string said;
    const int code = status_of("bash '" + kSource + "/scripts/run.sh'", &said);
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_EQ(code, 1) << said;
    EXPECT_EQ(said.rfind("another main job is running in this clone (process " + pid + "): it shares build/release,", 0),
              0u)
        << said;
    // the first job's log is left as it was
    EXPECT_EQ(kz_test::read_text(kSource + "/build/main_job.log"), log);
}
