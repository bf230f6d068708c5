// The panels pref_set and pref_setsolv over pref.set and the user's copy in "temp".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "modules/inout/pref_fixture.h"

namespace fs = std::filesystem;

namespace {

class PrefSet : public Pref {
protected:
    void write_set(const std::string& path, double size0, double thres) {
        PRJform_set s{};
        std::memcpy(s.magic, "SET130", 6);
        s.sh_size[0] = size0;
        s.sh_size[3] = 9;
        s.thres_range = thres;
        s.solalpha = 0.25;
        s.preprocess2 = 3;
        s.tochloop = 11;
        ASSERT_EQ(KZforms_write_set(path.c_str(), &s), 1);
    }
    PRJform_set read_set(const std::string& path) {
        PRJform_set s{};
        EXPECT_EQ(KZforms_read_set(path.c_str(), &s), 1);
        return s;
    }
};

TEST_F(PrefSet, PanelLoadsResetsAndWritesTheUserCopy) {
    write_set(base("pref.set"), 2.5, 0.1);
    add("pref_set", "ps");
    ASSERT_EQ(press("ps.visible"), 1) << messages();
    EXPECT_DOUBLE_EQ(getr("ps.param.sh_size[0]"), 2.5);  // the installation's file while there is no copy
    set("ps.param.sh_size[0]", 4.0);
    ASSERT_EQ(press("ps.accept"), 1) << messages();
    PRJform_set u = read_set(user("pref.set"));
    for (double v : u.sh_size) EXPECT_DOUBLE_EQ(v, 4.0);  // every size equals the first
    EXPECT_EQ(getr("ps.param.sh_size[7]"), 4.0);

    ASSERT_EQ(press("ps.reset"), 1);
    EXPECT_DOUBLE_EQ(getr("ps.param.sh_size[0]"), 2.5);
    ASSERT_EQ(press("ps.cancel"), 1);
    EXPECT_DOUBLE_EQ(getr("ps.param.sh_size[0]"), 4.0);  // the user's copy is in force
    // accept and reset in one event: only the write runs
    set("ps.param.sh_size[0]", 6.0);
    set("ps.reset", 2);
    set("ps.accept", 2);
    run();
    EXPECT_DOUBLE_EQ(read_set(user("pref.set")).sh_size[5], 6.0);
    EXPECT_DOUBLE_EQ(getr("ps.param.sh_size[0]"), 6.0);
    EXPECT_TRUE(messages().empty()) << messages();
}

TEST_F(PrefSet, SolverDefaultsFollowTheFileInForce) {
    add("pref_setsolv", "sv");
    set("sv.param.threshold", 7.0);
    EXPECT_EQ(press("sv.changed"), 0);
    EXPECT_NE(messages().find("pref_setsolv : Error!! file read error(.set)"), std::string::npos) << messages();
    EXPECT_DOUBLE_EQ(getr("sv.param.threshold"), 7.0);
    clear_records();
    write_set(base("pref.set"), 1, 0.125);
    write_set(user("pref.set"), 1, 0.5);
    ASSERT_EQ(press("sv.changed", 2), 1) << messages();
    EXPECT_DOUBLE_EQ(getr("sv.param.threshold"), 0.5);
    EXPECT_DOUBLE_EQ(getr("sv.param.solalpha"), 0.25);
    EXPECT_EQ(geti("sv.param.preprocess2"), 3);
    EXPECT_EQ(geti("sv.param.tochloop"), 11);
    // a missing installation file fails the panel's reset with its reports
    add("pref_set", "ps");
    fs::remove(base("pref.set"));
    EXPECT_EQ(press("ps.reset"), 0);
    EXPECT_NE(messages().find("pref_set : Error!! " +
                              file_fault("KZfiles_read_set", "settings", "設定", base("pref.set"), true)),
              std::string::npos);
    EXPECT_NE(messages().find("pref_set : Error!! KZfunc_pref_set_r"), std::string::npos);
}

}  // namespace
