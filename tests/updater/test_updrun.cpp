// The update run: a complete run, hostile packages and installations, copies that fail part-way
// and a placing that cannot finish.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "updater_fixture.h"
#include "updrun.h"

using namespace updater;
using upd_test::Folders;
using upd_test::fs::directory_iterator;
using upd_test::mode_of;
using upd_test::read_file;

namespace {

UpdatePackage package(std::vector<std::string> dirs, std::vector<std::string> news, std::vector<std::string> repls) {
    UpdatePackage p;
    p.dirCount = static_cast<int>(dirs.size());
    p.newCount = static_cast<int>(news.size());
    p.replCount = static_cast<int>(repls.size());
    for (size_t i = 0; i < dirs.size(); ++i) p.dirList[i] = dirs[i];
    for (size_t i = 0; i < news.size(); ++i) p.newList[i] = news[i];
    for (size_t i = 0; i < repls.size(); ++i) p.replList[i] = repls[i];
    p.updValid = true;
    return p;
}

// The names in a folder, so that no temporary or backup copy goes unnoticed.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> s;
    for (const auto& e : directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
}

std::vector<DirOutcome> outcomes(const RunOutcome& r) {
    std::vector<DirOutcome> v;
    for (const auto& d : r.dirs) v.push_back(d.outcome);
    return v;
}

}  // namespace

TEST(UpdateRun, CompleteRunCreatesCopiesAndReplaces) {
    Folders f;
    f.inst_file("bin/studio.exe", "old studio");
    f.inst_file("bin/keep.dat", "kept");
    f.pkg_file("bin/studio.exe", std::string(200000, 'S'));  // larger than one copy block
    f.pkg_file("plugins/x/a.dll", "new a");
    f.pkg_file("b.dll", "new b");
    chmod((f.pkg + "bin/studio.exe").c_str(), 04750);
    chmod((f.pkg + "b.dll").c_str(), 0640);
    UpdatePackage p = package({"bin", "plugins", "plugins\\x"}, {"plugins\\x\\a.dll", "b.dll"}, {"bin/studio.exe"});

    RunOutcome r = apply_package(p, f.pkg, f.inst);
    EXPECT_EQ(r.failCount, 0);
    EXPECT_TRUE(r.placed);
    EXPECT_EQ(outcomes(r), (std::vector<DirOutcome>{DirOutcome::Skipped, DirOutcome::Created, DirOutcome::Created}));
    EXPECT_EQ(r.dirs[2].entry, "plugins\\x");  // a directory is named as written in the list
    ASSERT_EQ(r.newFiles.size(), 2u);
    EXPECT_EQ(r.newFiles[0].name, "a.dll");  // a file by its name alone
    EXPECT_TRUE(r.newFiles[0].ok && r.newFiles[1].ok && r.replFiles.at(0).ok);
    EXPECT_EQ(read_file(f.inst + "bin/studio.exe"), std::string(200000, 'S'));
    EXPECT_EQ(read_file(f.inst + "plugins/x/a.dll"), "new a");
    EXPECT_EQ(read_file(f.inst + "b.dll"), "new b");
    EXPECT_EQ(mode_of(f.inst + "bin/studio.exe"), 0750u);  // without set-user-ID
    EXPECT_EQ(mode_of(f.inst + "b.dll"), 0640u);
    // no temporary or backup copy is left
    EXPECT_EQ(names_in(f.inst + "bin"), (std::set<std::string>{"keep.dat", "studio.exe"}));
    EXPECT_EQ(names_in(f.inst), (std::set<std::string>{"b.dll", "bin", "plugins"}));
    EXPECT_EQ(names_in(f.inst + "plugins/x"), (std::set<std::string>{"a.dll"}));

    // the same package again: every directory skipped, every file replaced
    RunOutcome again = apply_package(p, f.pkg, f.inst);
    EXPECT_EQ(again.failCount, 0);
    EXPECT_EQ(outcomes(again), std::vector<DirOutcome>(3, DirOutcome::Skipped));
}

TEST(UpdateRun, DirectoryBeforeItsParentFailsAndNoParentIsMade) {
    Folders f;
    f.pkg_file("n.dll", "n");
    f.inst_file("plain", "a file, not a folder");
    RunOutcome r = apply_package(package({"a/b", "a", "plain", "c/d/e"}, {"n.dll"}, {}), f.pkg, f.inst);
    EXPECT_EQ(outcomes(r), (std::vector<DirOutcome>{DirOutcome::Failed, DirOutcome::Created, DirOutcome::Failed,
                                                    DirOutcome::Failed}));
    EXPECT_EQ(r.failCount, 3);
    EXPECT_FALSE(upd_test::fs::exists(f.inst + "c"));
    // the copies are complete, so they are put in place
    EXPECT_TRUE(r.placed);
    EXPECT_EQ(read_file(f.inst + "n.dll"), "n");
}

TEST(UpdateRun, NothingIsWrittenOutsideTheInstallationOrReadOutsideThePackage) {
    Folders f;
    f.inst_file("bin/old.dll", "old");
    // a link inside the installation to a folder outside it
    ASSERT_EQ(symlink(f.outside.c_str(), (f.inst + "lib").c_str()), 0);
    // a link of a file inside the installation to the sentinel outside
    ASSERT_EQ(symlink(f.sentinel.c_str(), (f.inst + "bin/link.dll").c_str()), 0);
    f.pkg_file("lib/sentinel.dll", "evil");
    f.pkg_file("lib/new.dll", "evil");
    f.pkg_file("bin/link.dll", "fine");
    f.pkg_file("bin/old.dll", "new");
    // a package file that is a link to a file outside the package
    ASSERT_EQ(symlink(f.sentinel.c_str(), (f.pkg + "stolen.dll").c_str()), 0);

    struct Case {
        const char* what;
        UpdatePackage pkg;
    };
    const Case cases[] = {
        {"replacement through a linked folder", package({}, {}, {"lib/sentinel.dll", "bin/old.dll"})},
        {"new file through a linked folder", package({}, {"lib/new.dll", "bin/old.dll"}, {})},
        {"directory below a linked folder", package({"lib/sub"}, {}, {})},
        {"linked folder itself", package({"lib"}, {}, {})},
        {"parent steps that passed no list check", package({"../outside/d"}, {"../outside/x.dll"}, {})},
        {"source outside the package", package({}, {"stolen.dll", "bin/old.dll"}, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOutcome r = apply_package(c.pkg, f.pkg, f.inst);
        EXPECT_GT(r.failCount, 0);
        EXPECT_TRUE(f.sentinel_untouched());
        EXPECT_EQ(read_file(f.inst + "bin/old.dll"), "old");  // one failed copy: nothing put in place
        EXPECT_FALSE(upd_test::fs::exists(f.inst + "stolen.dll"));
    }
    // a link in the place of a file is replaced itself; what it pointed to stays as it was
    RunOutcome r = apply_package(package({}, {}, {"bin/link.dll"}), f.pkg, f.inst);
    EXPECT_EQ(r.failCount, 0);
    EXPECT_FALSE(upd_test::fs::is_symlink(f.inst + "bin/link.dll"));
    EXPECT_EQ(read_file(f.inst + "bin/link.dll"), "fine");
    EXPECT_TRUE(f.sentinel_untouched());
}

TEST(UpdateRun, CopyFailingPartWayKeepsEveryOldFile) {
    Folders f;
    f.inst_file("a.dll", "old a");
    f.inst_file("big.dat", "old big");
    f.pkg_file("a.dll", "new a");
    f.pkg_file("n.dll", "new n");
    f.pkg_file("big.dat", std::string(64 * 1024, 'B'));
    UpdatePackage p = package({"d"}, {"n.dll", "missing.dll"}, {"a.dll", "big.dat"});

    // a package file that is not there
    RunOutcome r = apply_package(p, f.pkg, f.inst);
    EXPECT_EQ(r.failCount, 1);
    EXPECT_FALSE(r.placed);
    EXPECT_FALSE(r.newFiles[1].ok);
    EXPECT_TRUE(r.replFiles[0].ok);  // its copy was complete; it is just not put in place

    // a write that fails part-way: a file-size limit in a child process
    p.newCount = 1;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        RunOutcome c = apply_package(p, f.pkg, f.inst);
        _exit(c.failCount == 1 && !c.placed && !c.replFiles[1].ok && c.replFiles[0].ok ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);

    EXPECT_EQ(read_file(f.inst + "a.dll"), "old a");
    EXPECT_EQ(read_file(f.inst + "big.dat"), "old big");
    EXPECT_EQ(names_in(f.inst), (std::set<std::string>{"a.dll", "big.dat", "d"}));  // directories stay
}

TEST(UpdateRun, PlacingThatCannotFinishPutsBackEveryPlacedFile) {
    Folders f;
    f.inst_file("a.dll", "old a");
    f.inst_file("z.dll", "old z");
    f.pkg_file("a.dll", "new a");
    f.pkg_file("n.dll", "new n");
    f.pkg_file("z.dll", "new z");
    // an immutable target cannot be moved aside
    int fd = open((f.inst + "z.dll").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    bool immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        close(fd);
        GTEST_SKIP() << "the file system cannot make a file immutable here";
    }
    RunOutcome r = apply_package(package({}, {"n.dll"}, {"a.dll", "z.dll"}), f.pkg, f.inst);
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
    EXPECT_FALSE(r.placed);
    EXPECT_EQ(r.failCount, 1);
    EXPECT_TRUE(r.newFiles[0].ok && r.replFiles[0].ok);
    EXPECT_FALSE(r.replFiles[1].ok);
    EXPECT_EQ(read_file(f.inst + "a.dll"), "old a");
    EXPECT_EQ(read_file(f.inst + "z.dll"), "old z");
    EXPECT_EQ(names_in(f.inst), (std::set<std::string>{"a.dll", "z.dll"}));  // the new file taken back
}

// The installation's version file afterwards says the version and revision the package names, rewritten with the
// files or not at all; a package that carries its own version file leaves its copy in place.
TEST(UpdateRun, TheVersionFileTakesThePackagesRevision) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<std::string> repls;  // besides bin/studio.exe, which every package replaces
        bool missing_file;               // a file of the package is missing: nothing is placed
        std::string after, line;
    };
    const Case cases[] = {
        {"written", "VOXARA bone analysis alder edition\nversion13 (rev.000)\n", {}, false,
         "VOXARA bone analysis alder edition\nversion13 (rev.005)\n", "version : version13 (rev.005)"},
        {"CR LF, words and lines after it kept", "a b c alder\r\nversion13 (rev.000) built\r\nthird\r\n", {}, false,
         "a b c alder\r\nversion13 (rev.005) built\r\nthird\r\n", "version : version13 (rev.005) built"},
        {"the package's own", "a b c alder\nversion13 (rev.000)\n", {"version"}, false, "package's own", ""},
        {"nothing placed", "a b c alder\nversion13 (rev.000)\n", {"missing.dll"}, true,
         "a b c alder\nversion13 (rev.000)\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        f.inst_file("bin/studio.exe", "old studio");
        f.inst_file("version", c.before);
        f.pkg_file("bin/studio.exe", "new studio");
        f.pkg_file("version", "package's own");
        std::vector<std::string> repls{"bin/studio.exe"};
        repls.insert(repls.end(), c.repls.begin(), c.repls.end());
        UpdatePackage p = package({}, {}, repls);
        p.updVersion = "13";
        p.updRevision = 5;
        p.updEdition = 1;
        const RunOutcome r = apply_package(p, f.pkg, f.inst);
        EXPECT_EQ(r.placed, !c.missing_file);
        EXPECT_EQ(read_file(f.inst + "version"), c.after);
        EXPECT_EQ(r.version, c.line);
        EXPECT_EQ(names_in(f.inst), (std::set<std::string>{"bin", "version"}));  // no temporary copy left
    }
}
