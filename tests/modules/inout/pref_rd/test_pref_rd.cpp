// pref_rd over the installation's pref.ini and the user's copy in "temp": what it publishes at start-up, and a
// missing file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "modules/inout/pref_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(PrefIni, StartUpPublishesTheFileInForceAndRaisesTheFirstStartOnce) {
    write_ini(base("pref.ini"), ini(1400, "/data/base"));
    add("pref_rd", "rd", "edition = 3; mesher_type = 1;");
    EXPECT_EQ(geti("rd.screen_width"), 1400);
    EXPECT_EQ(geti("rd.unit_type6"), 4);
    EXPECT_EQ(gets("rd.dicom_dir"), "/data/base");
    EXPECT_EQ(geti("rd.extended_first"), 1);
    EXPECT_EQ(geti("rd.complete"), 1);

    // a user copy is in force and never raises the first start
    write_ini(user("pref.ini"), ini(1500, "/data/user"));
    add("pref_rd", "rd2", "edition = 3; mesher_type = 1;");
    EXPECT_EQ(geti("rd2.screen_width"), 1500);
    EXPECT_EQ(gets("rd2.dicom_dir"), "/data/user");
    EXPECT_EQ(geti("rd2.extended_first"), 0);
    EXPECT_TRUE(messages().empty()) << messages();
}

TEST_F(PrefIni, MissingFileIsReportedAndStillCompletes) {
    load("pref_rd rd { edition = 3; mesher_type = 1; screen_width = 7; };");
    run();
    EXPECT_NE(messages().find("pref_rd : Error!! Config file does not exist.(" + base("pref.ini") + ")"),
              std::string::npos)
        << messages();
    EXPECT_EQ(geti("rd.screen_width"), 7);
    EXPECT_EQ(geti("rd.complete"), 1);
    EXPECT_EQ(geti("rd.extended_first"), 1);
    clear_records();
    unsetenv("XP_LANG");
    load("pref_rd rd2 { edition = 2; };");
    run();
    EXPECT_NE(messages().find("設定ファイルが存在しません。("), std::string::npos) << messages();
    EXPECT_EQ(geti("rd2.extended_first"), 0);
}

}  // namespace
