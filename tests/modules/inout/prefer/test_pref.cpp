// The preference panels over the installation's files and the user's copies in "temp": pref.ini (prefer,
// pref_rd), pref.set (pref_set, pref_setsolv) and phantom.phan (pref_phan).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "forms/KZforms_phan.h"
#include "forms/KZforms_set.h"
#include "ixforms/KZixforms_pref.h"
#include "module_fixture.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

class Pref : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        inst = root.file("inst dir");
        fs::create_directories(inst + "/temp");
        kz::kit::set_path(0, inst);
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    std::string dir(const std::string& name) {
        fs::create_directories(root.file(name));
        return root.file(name);
    }
    std::string user(const std::string& name) const { return inst + "/temp/" + name; }
    std::string base(const std::string& name) const { return inst + "/" + name; }
    // Sets a trigger and runs; the result of the panel's update.
    int press(const std::string& path, int v = 1) {
        set(path, v);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    kz_test::TempDir root;
    std::string inst;
};

// ---------------- pref.ini ----------------

class PrefIni : public Pref {
protected:
    KprefData ini(int width, const std::string& dicom) {
        KprefData p;
        EXPECT_EQ(KZixforms_read_pref("/nonexistent/pref.ini", &p), 0);  // the defaults
        p.screen_width = width;
        p.unit_type[5] = 4;
        std::strcpy(p.dicom_dir, dicom.c_str());
        return p;
    }
    void write_ini(const std::string& path, const KprefData& p) { ASSERT_EQ(KZixforms_write_pref(path.c_str(), &p), 1); }
    KprefData read_ini(const std::string& path) {
        KprefData p{};
        EXPECT_EQ(KZixforms_read_pref(path.c_str(), &p), 1) << path;
        return p;
    }
    std::string P(const std::string& member) const { return pn + "." + member; }
    std::string pn = "pan";
    // A panel with every folder valid and the given edition.
    void panel(int edition) {
        add("prefer", pn);
        set(P("edition"), edition);
        set(P("dicom_dir"), dir("dicom") + "/");
        set(P("project_dir"), dir("proj"));
        set(P("temp_dir"), dir("tmp"));
        set(P("batchtemp_dir"), dir("batch"));
        set(P("screen_width"), 1600);
        set(P("visible"), 1);
    }
};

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

// ---------------- pref.set ----------------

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
    EXPECT_NE(messages().find("pref_set : Error!! KZfiles_read_set"), std::string::npos);
    EXPECT_NE(messages().find("pref_set : Error!! KZfunc_pref_set_r"), std::string::npos);
}

// ---------------- phantom.phan ----------------

class PrefPhan : public Pref {
protected:
    void write_phan(int phantype, int nslice, std::vector<double> rods, int pixel) {
        PRJform_phan p{};
        p.phantype = phantype;
        p.nslice = nslice;
        std::vector<int32_t> slices(nslice, 7);
        p.slicearr = slices.data();
        p.nrod = static_cast<int32_t>(rods.size());
        p.rodarr = rods.data();
        const size_t ncase = static_cast<size_t>(nslice) * rods.size();
        std::vector<int32_t> setrod(ncase, 1), coord(2 * ncase, 3), pix(ncase, pixel), gused(ncase, 1);
        std::vector<double> avg(ncase, 123.0);
        p.setrod = setrod.data(), p.coord = coord.data(), p.pixel = pix.data(), p.average = avg.data();
        p.gused = gused.data();
        p.xsize[1] = 50, p.ysize[1] = 60, p.a = 2.5, p.b = -3, p.ct_range[0] = -500, p.ct_range[1] = 900;
        ASSERT_EQ(KZforms_write_phan(base("phantom.phan").c_str(), &p), 1);
    }
    PRJform_phan read_phan() {
        PRJform_phan p{};
        EXPECT_EQ(KZforms_read_phan(base("phantom.phan").c_str(), &p), 1);
        return p;
    }
    std::vector<double> rods() { return values("ph.stock.rodarr"); }
};

TEST_F(PrefPhan, LoadShowsFactoryRodsOrTheStoredOnesUpToFive) {
    add("pref_phan", "ph");
    write_phan(1, 2, {1, 2, 3, 4}, 9);
    ASSERT_EQ(press("ph.visible"), 1) << messages();
    EXPECT_EQ(geti("ph.stock.phantype"), 1);
    EXPECT_EQ(geti("ph.stock.nslice"), 2);
    EXPECT_EQ(geti("ph.stock.nrod"), 3);
    EXPECT_EQ(rods(), (std::vector<double>{200, 100, 0, 0, 0}));
    EXPECT_EQ(geti("ph.stock.pixel"), 5);

    write_phan(0, 1, {10, 1e-12, 30, 40, 50, 60, 70}, 4);
    ASSERT_EQ(press("ph.cancel"), 1) << messages();
    EXPECT_EQ(geti("ph.stock.nrod"), 5);
    EXPECT_EQ(rods(), (std::vector<double>{10, 0, 30, 40, 50}));
    EXPECT_EQ(geti("ph.stock.pixel"), 4);

    write_phan(0, 0, {10, 20}, 4);
    ASSERT_EQ(press("ph.cancel", 2), 1);
    EXPECT_EQ(geti("ph.stock.pixel"), 0);
    EXPECT_EQ(rods(), (std::vector<double>{10, 20, 0, 0, 0}));
    EXPECT_TRUE(messages().empty()) << messages();
}

TEST_F(PrefPhan, AcceptWritesClearedCasesAndKeepsTheGraphResetGivesFactoryValues) {
    write_phan(0, 1, {10, 20}, 4);
    add("pref_phan", "ph");
    set("ph.stock.nslice", 3);
    set("ph.stock.phantype", 2);
    set("ph.stock.nrod", 5);
    set("ph.stock.rodarr[4]", 77.0);
    set("ph.stock.pixel", 6);
    ASSERT_EQ(press("ph.accept"), 1) << messages();
    PRJform_phan p = read_phan();
    EXPECT_EQ(p.phantype, 2);
    EXPECT_EQ(p.setting[0], 0);
    ASSERT_EQ(p.nslice, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.slicearr[i], -1);
    ASSERT_EQ(p.nrod, 5);
    EXPECT_EQ(p.rodarr[4], 77.0);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(p.setrod[i], 0);
        EXPECT_EQ(p.pixel[i], 6);
        EXPECT_EQ(p.average[i], 0.0);
        EXPECT_EQ(p.gused[i], 0);
        EXPECT_EQ(p.coord[2 * i + 1], 0);
    }
    EXPECT_EQ(p.a, 2.5);  // the regression graph stays as the file had it
    EXPECT_EQ(p.ct_range[1], 900);
    KZforms_free_phan(&p);

    // a panel of more rods than places writes five
    set("ph.stock.nrod", 9);
    ASSERT_EQ(press("ph.accept", 2), 1) << messages();
    p = read_phan();
    EXPECT_EQ(p.nrod, 5);
    KZforms_free_phan(&p);

    ASSERT_EQ(press("ph.reset"), 1) << messages();
    EXPECT_EQ(geti("ph.param.nslice"), 1);
    EXPECT_EQ(geti("ph.param.nrod"), 2);
    EXPECT_EQ(getr("ph.param.graph.a"), 1.0);
    EXPECT_EQ(values("ph.param.graph.ct_range"), (std::vector<double>{-1024, 1784}));
    EXPECT_EQ(geti("ph.stock.nrod"), 2);
    EXPECT_EQ(geti("ph.stock.phantype"), 0);
    EXPECT_EQ(rods(), std::vector<double>(5, 0.0));
    p = read_phan();
    EXPECT_EQ(p.nrod, 5);  // the reset does not touch the file
    KZforms_free_phan(&p);

    fs::remove(base("phantom.phan"));
    EXPECT_EQ(press("ph.visible"), 0);
    EXPECT_NE(messages().find("pref_phan : Error!! KZfiles_read_phan"), std::string::npos);
    EXPECT_NE(messages().find("pref_phan : Error!! KZfunc_pref_phan_r"), std::string::npos);
}

}  // namespace
