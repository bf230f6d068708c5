// Fixture of the preference panel tests: an installation folder with its "temp" folder for the user's copies,
// the panels' triggers, and the pref.ini panel with every folder valid.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "forms/KZforms_phan.h"
#include "forms/KZforms_set.h"
#include "ixforms/KZixforms_pref.h"
#include "module_fixture.h"
#include "test_util.h"

class Pref : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        inst = root.file("inst dir");
        std::filesystem::create_directories(inst + "/temp");
        kz::kit::set_path(0, inst);
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    std::string dir(const std::string& name) {
        std::filesystem::create_directories(root.file(name));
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
