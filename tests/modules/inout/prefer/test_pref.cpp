// The preference panel prefer over pref.ini and the user's copy in "temp": accept checks the folders and writes
// the copy, editions decide the folders tested, cancel reloads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "modules/inout/pref_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(PrefIni, AcceptChecksTheFoldersAndWritesTheUserCopy) {
    const std::string cwd = fs::current_path().string();
    panel(2);
    ASSERT_EQ(press(P("accept")), 1) << messages();
    EXPECT_EQ(geti(P("visible")), 0);
    KprefData p = read_ini(user("pref.ini"));
    EXPECT_EQ(p.screen_width, 1600);
    EXPECT_EQ(std::string(p.dicom_dir), root.file("dicom"));  // expanded: no trailing separator
    EXPECT_EQ(std::string(p.mesh_dir), "");                   // only the ICEM edition keeps a mesher folder
    EXPECT_FALSE(fs::exists(base("pref.ini")));               // the installation's file is never written

    const std::string before = kz_test::read_text(user("pref.ini"));
    const std::string mesh = dir("icem");
    struct Case {
        const char* name;
        int edition;
        const char* member;
        std::string value;
        int mesher_type;
        std::string message;  // empty: accepted
    } cases[] = {
        {"missing DICOM folder", 2, "dicom_dir", root.file("nope"), 1,
         "DICOM initial directory does not exist.(" + root.file("nope") + ")."},
        {"missing project folder", 2, "project_dir", root.file("nope"), 1,
         "Project initial directory does not exist.(" + root.file("nope") + ")."},
        {"missing work folder", 2, "temp_dir", root.file("nope"), 1,
         "Temporary directory does not exist.(" + root.file("nope") + ")."},
        {"missing batch folder", 2, "batchtemp_dir", root.file("nope"), 1,
         "Batch temporary directory does not exist.(" + root.file("nope") + ")."},
        {"missing mesher folder", 3, "mesh_dir", root.file("nope"), 1,
         "ICEM directory does not exist.(" + root.file("nope") + ")."},
        {"mesher folder without its batch mesher", 3, "mesh_dir", mesh, 1,
         "ICEM directory is wrong.(" + mesh + ")."},
        {"a file is no folder", 2, "dicom_dir", user("pref.ini"), 1,
         "DICOM initial directory does not exist.(" + user("pref.ini") + ")."},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pn = "pan" + std::to_string(n);
        panel(c.edition);
        set(P("mesher_type"), c.mesher_type);
        set(P(c.member), c.value);
        clear_records();
        EXPECT_EQ(press(P("accept"), ++n), 1);
        EXPECT_EQ(geti(P("visible")), 1);  // the panel stays open
        EXPECT_NE(messages().find("prefer : Error!! " + c.message), std::string::npos) << messages();
        EXPECT_EQ(kz_test::read_text(user("pref.ini")), before);
        EXPECT_EQ(fs::current_path().string(), cwd);
    }
}

TEST_F(PrefIni, FoldersInsideTheInstallationAreStoredRelativeToItSoThatACopyUsesItsOwn) {
    fs::create_directories(inst + "/data");
    fs::create_directories(inst + "/temp_batch");
    const std::string sibling = dir("inst dir2");  // begins with the installation's name, lies outside it
    struct Case {
        const char* member;
        std::string value;
        std::string stored;
    } cases[] = {
        {"dicom_dir", inst + "/data/", "$XP_PATH<0>/data"},
        {"project_dir", "$XP_PATH<0>/data", "$XP_PATH<0>/data"},  // as the installer writes it
        {"temp_dir", inst, "$XP_PATH<0>"},
        {"batchtemp_dir", sibling, sibling},
    };
    panel(2);
    for (const Case& c : cases) set(P(c.member), c.value);
    ASSERT_EQ(press(P("accept")), 1) << messages();
    KprefData p = read_ini(user("pref.ini"));
    const char* stored[] = {p.dicom_dir, p.project_dir, p.temp_dir, p.batchtemp_dir};
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(std::string(stored[i]), cases[i].stored) << cases[i].member;

    // a copy of the installation, the original's folders gone: the panel reloads and accepts the copy's own
    const std::string copy = root.file("copy");
    fs::copy(inst, copy, fs::copy_options::recursive);
    fs::remove_all(inst);
    kz::kit::set_path(0, copy);
    pn = "pan2";
    panel(2);
    set(P("cancel"), 1);
    run();
    EXPECT_EQ(gets(P("dicom_dir")), "$XP_PATH<0>/data");
    clear_records();
    ASSERT_EQ(press(P("accept"), 2), 1);
    EXPECT_TRUE(messages().empty()) << messages();
    EXPECT_EQ(std::string(read_ini(copy + "/temp/pref.ini").temp_dir), "$XP_PATH<0>");
}

TEST_F(PrefIni, EditionsDecideWhichFoldersAreTested) {
    // the Alder edition stores a batch folder that does not exist
    panel(1);
    set(P("batchtemp_dir"), root.file("nope") + "/");
    ASSERT_EQ(press(P("accept")), 1);
    EXPECT_TRUE(messages().empty()) << messages();
    EXPECT_EQ(std::string(read_ini(user("pref.ini")).batchtemp_dir), root.file("nope"));
    pn = "pan2";
    // the Dogwood edition with another mesher stores its folder untested; with ICEM CFD it needs bin/med_batch.exe
    panel(3);
    set(P("mesher_type"), 2);
    set(P("mesh_dir"), root.file("other mesher"));
    ASSERT_EQ(press(P("accept"), 2), 1);
    EXPECT_TRUE(messages().empty()) << messages();
    EXPECT_EQ(std::string(read_ini(user("pref.ini")).mesh_dir), root.file("other mesher"));
    const std::string icem = dir("icem");
    fs::create_directories(icem + "/bin");
    std::ofstream(icem + "/bin/med_batch.exe") << "x";
    set(P("mesher_type"), 1);
    set(P("mesh_dir"), icem);
    ASSERT_EQ(press(P("accept"), 3), 1);
    EXPECT_TRUE(messages().empty()) << messages();
    EXPECT_EQ(read_ini(user("pref.ini")).mesher_type, 1);
    EXPECT_EQ(std::string(read_ini(user("pref.ini")).mesh_dir), icem);
}

TEST_F(PrefIni, CancelReloadsAndWinsOverAcceptAndAMissingTempFolderIsUnwritable) {
    write_ini(base("pref.ini"), ini(1400, "/data/base"));
    panel(2);
    set(P("cancel"), 1);
    set(P("accept"), 1);
    run();
    EXPECT_EQ(geti(P("screen_width")), 1400);  // reloaded, not written
    EXPECT_EQ(geti(P("visible")), 0);
    EXPECT_FALSE(fs::exists(user("pref.ini")));

    fs::remove_all(inst + "/temp");
    pn = "pan2";
    panel(2);
    EXPECT_EQ(press(P("accept"), 2), 1);
    EXPECT_NE(messages().find("prefer : Error!! Config file is unwritable.(" + user("pref.ini") + ")"),
              std::string::npos)
        << messages();
    EXPECT_FALSE(fs::exists(inst + "/temp"));  // nothing creates it
}

}  // namespace
