// Identifying an installation and the five verdicts of the check list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "updater_fixture.h"
#include "updcheck.h"

using namespace updater;
using upd_test::Folders;

TEST(VersionFile, WordsOfTheFirstTwoLines) {
    struct Case {
        const char* what;
        std::string text;
        int edition;
        std::string version;
        int revision;
    };
    const Case cases[] = {
        {"complete", "VOXARA bone analysis dogwood edition\nversion13.0 (rev.012) built\n", 3, "13.0", 12},
        {"edition word is a beginning", "a b c harbor-server\nversion2 (rev.001)\n", 4, "2", 1},
        {"first edition word first", "a b c alderbirch\nversion2 (rev.001)\n", 1, "2", 1},
        {"unknown edition word", "a b c oak\nversion2 (rev.001)\n", 0, "2", 1},
        {"three characters only", "a b c birch\nversion1 (rev.1234)\n", 2, "1", 123},
        {"fewer than three digits", "a b c birch\nversion1 (rev.7)\n", 2, "1", 7},
        {"no digit after (rev.", "a b c birch\nversion1 (rev.)\n", 2, "1", -1},
        {"a sign is no digit", "a b c birch\nversion1 (rev.-01)\n", 2, "1", -1},
        {"second word of another kind", "a b c birch\nversion1 rev.005\n", 2, "1", -1},
        {"version word alone", "a b c birch\nversion (rev.005)\n", 2, "", 5},
        {"no version word", "a b c birch\nv1 (rev.005)\n", 2, "unknown", 5},
        {"one line", "a b c alder\n", 1, "unknown", -1},
        {"short first line", "a b alder\nversion1\n", 0, "1", -1},
        {"empty file", "", 0, "unknown", -1},
        {"CR LF", "a b c alder\r\nversion1 (rev.003)\r\n", 1, "1", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        f.inst_file("version", c.text);
        VersionInfo v;
        ASSERT_EQ(read_version_file(f.inst + "version", &v), 1);
        EXPECT_EQ(v.edition, c.edition);
        EXPECT_EQ(v.version, c.version);
        EXPECT_EQ(v.revision, c.revision);
    }
    VersionInfo v;
    EXPECT_EQ(read_version_file("/nonexistent/version", &v), 0);
}

TEST(Installation, ProbeFilesAndVersionFileNameByEdition) {
    Folders f;
    EXPECT_EQ(probe_os_type(f.inst, 1), 0);
    f.inst_file("bin/pc11_64/studio.exe", "x");
    EXPECT_EQ(probe_os_type(f.inst, 1), 2);
    EXPECT_EQ(probe_os_type(f.inst, 4), 0);  // the server edition is told by its runtime libraries
    f.inst_file("bin/pc11/studio.exe", "x");
    EXPECT_EQ(probe_os_type(f.inst, 2), 1);  // Win32 is tested first
    f.inst_file("libmmd.dll", "x");
    EXPECT_EQ(probe_os_type(f.inst, 4), 2);
    f.inst_file("DFORMD.DLL", "x");
    EXPECT_EQ(probe_os_type(f.inst, 4), 1);
    upd_test::fs::create_directories(f.tmp.path() + "/dirprobe/DFORMD.DLL");  // a folder is no file
    EXPECT_EQ(probe_os_type(f.tmp.path() + "/dirprobe/", 4), 0);
    // the main program as the build installs it, without ".exe"
    Folders installed;
    installed.inst_file("bin/pc11_64/studio", "x");
    EXPECT_EQ(probe_os_type(installed.inst, 1), 2);
    EXPECT_EQ(probe_os_type(installed.inst, 4), 0);
    installed.inst_file("bin/pc11/studio", "x");
    EXPECT_EQ(probe_os_type(installed.inst, 1), 1);
    EXPECT_EQ(version_file_name(4), "version.txt");
    EXPECT_EQ(version_file_name(1), "version");
    EXPECT_EQ(version_file_name(0), "version");
}

TEST(Installation, FolderOfTheUpdateProgramIsRecognised) {
    Folders f;
    EXPECT_FALSE(holds_update_program(f.inst, "updater", f.pkg));
    EXPECT_TRUE(holds_update_program(f.pkg, "updater", f.pkg));  // the package folder itself
    ASSERT_EQ(symlink(f.pkg.c_str(), (f.tmp.path() + "/pkglink").c_str()), 0);
    EXPECT_TRUE(holds_update_program(f.tmp.path() + "/pkglink", "updater", f.pkg));
    f.inst_file("updater", "x");
    EXPECT_TRUE(holds_update_program(f.inst, "updater", f.pkg));  // our own program file's name
    Folders g;
    g.inst_file("updater.exe", "x");
    EXPECT_TRUE(holds_update_program(g.inst, "updater", g.pkg));
}

TEST(Installation, VerdictsOfTheCheckList) {
    Folders f;
    f.pkg_file("bin/a.dll", "new");
    f.inst_file("bin/a.dll", "old");
    f.pkg_file("only_in_pkg.dll", "new");
    UpdatePackage base;
    base.updOsType = 2;
    base.updVersion = "13.0";
    base.updRevision = 5;
    base.updEdition = 1;
    base.replCount = 1;
    base.replList[0] = "bin\\a.dll";
    Installation inst;
    inst.targetDir = f.inst;
    inst.instOsType = 2;
    inst.instVersion = "13.0";
    inst.instRevision = 4;
    inst.instEdition = 1;

    struct Case {
        const char* what;
        std::function<void(UpdatePackage&, Installation&)> change;
        CheckVerdicts want;
    };
    auto v = [](bool os, bool ver, bool ed, bool rev, bool files, bool same = false) {
        CheckVerdicts c;
        c.os = os, c.version = ver, c.edition = ed, c.revision = rev, c.files = files, c.same_revision = same;
        return c;
    };
    const Case cases[] = {
        {"all pass", [](UpdatePackage&, Installation&) {}, v(1, 1, 1, 1, 1)},
        {"same revision", [](UpdatePackage&, Installation& i) { i.instRevision = 5; }, v(1, 1, 1, 1, 1, true)},
        {"newer installation", [](UpdatePackage&, Installation& i) { i.instRevision = 6; }, v(1, 1, 1, 0, 1)},
        {"package without revision", [](UpdatePackage& p, Installation&) { p.updRevision = -1; }, v(1, 1, 1, 0, 1)},
        {"installation without revision", [](UpdatePackage&, Installation& i) { i.instRevision = -1; },
         v(1, 1, 1, 0, 1)},
        {"both OS unknown", [](UpdatePackage& p, Installation& i) { p.updOsType = i.instOsType = 0; },
         v(0, 1, 1, 1, 1)},
        {"other OS", [](UpdatePackage&, Installation& i) { i.instOsType = 1; }, v(0, 1, 1, 1, 1)},
        {"empty package version", [](UpdatePackage& p, Installation& i) { p.updVersion = i.instVersion = ""; },
         v(1, 0, 1, 1, 1)},
        {"other version", [](UpdatePackage&, Installation& i) { i.instVersion = "13.00"; }, v(1, 0, 1, 1, 1)},
        {"both editions unknown", [](UpdatePackage& p, Installation& i) { p.updEdition = i.instEdition = 5; },
         v(1, 1, 0, 1, 1)},
        {"replacement missing in the installation",
         [](UpdatePackage& p, Installation&) { p.replList[0] = "only_in_pkg.dll"; }, v(1, 1, 1, 1, 0)},
        {"replacement missing in the package", [](UpdatePackage& p, Installation&) { p.replList[0] = "bin/b.dll"; },
         v(1, 1, 1, 1, 0)},
        {"no replacement files", [](UpdatePackage& p, Installation&) { p.replCount = 0; }, v(1, 1, 1, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdatePackage p = base;
        Installation i = inst;
        c.change(p, i);
        CheckVerdicts got = check_installation(p, f.pkg, i);
        EXPECT_EQ(got.os, c.want.os);
        EXPECT_EQ(got.version, c.want.version);
        EXPECT_EQ(got.edition, c.want.edition);
        EXPECT_EQ(got.revision, c.want.revision);
        EXPECT_EQ(got.files, c.want.files);
        EXPECT_EQ(got.same_revision, c.want.same_revision);
        EXPECT_EQ(got.all(), c.want.os && c.want.version && c.want.edition && c.want.revision && c.want.files);
    }
}
