// The panel modules' test bed: a project in a temporary folder (system file and companion files) and the
// parts of the application's network that the panels' V text addresses.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "module_fixture.h"
#include "test_util.h"

namespace kz_test {

// The files of each companion flag in the work folder.
inline const std::map<int, std::vector<std::string>>& kind_files() {
    static const std::map<int, std::vector<std::string>> m = {
        {3, {".ctm"}},          {4, {".roi"}},          {5, {".mesh"}},
        {6, {".geom"}},         {7, {".prop"}},         {8, {".forc"}},
        {9, {".cond"}},         {10, {".Bdsp", ".Adsp"}}, {11, {".Bstr", ".Astr"}},
        {12, {".phan"}},        {13, {".log"}},         {14, {".rst", ".sol", ".shl"}},
    };
    return m;
}

// V type of a panel with every "Status" member the panel texts address, and its own type name in "tname" so
// that a test can tell which type a run-time object was declared with.
inline std::string panel_type(const std::string& name) {
    return "group " + name +
           " {\n"
           "  group Status {\n"
           "    int visible = 0; int mode = 3; int ext_mode = 3; string filename = \"old\"; int ext_process = 0;\n"
           "    string optname1 = \"o1\"; string optname2 = \"o2\"; string optname3 = \"o3\";\n"
           "    string title = \"\"; int filetype = -1; int change_prj = 0;\n"
           "  };\n"
           "  string tname = \"" + name + "\";\n"
           "};\n";
}

}  // namespace kz_test

class PanelTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        const char* lang = std::getenv("XP_LANG");
        had_lang_ = lang != nullptr;
        if (lang) old_lang_ = lang;
        setenv("XP_LANG", "C", 1);
        prjname_ = dir_.file("vx_tmp.sys");
    }
    void TearDown() override {
        if (had_lang_)
            setenv("XP_LANG", old_lang_.c_str(), 1);
        else
            unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }

    // Writes the project's system file with the magic and the flags given (flag number -> value) and creates
    // the companion files of every flag that is set.
    void write_project(const std::string& sys_path, const char* magic, const std::map<int, int>& flags) {
        PRJform_sys sys{};
        std::memcpy(sys.magic, magic, std::strlen(magic));
        sys.flags[0] = 1;
        for (auto [f, v] : flags) sys.flags[f] = v;
        ASSERT_EQ(KZforms_write_system(sys_path.c_str(), &sys), 1) << sys_path;
        for (auto [f, v] : flags)
            if (v != 0)
                for (const std::string& ext : kz_test::kind_files().at(f)) touch(with_ext(sys_path, ext));
    }
    // Every companion flag from ctm to rst set (the model reconstructed), every file there.
    std::map<int, int> all_flags() {
        std::map<int, int> m;
        for (auto& [f, exts] : kz_test::kind_files()) m[f] = f == 6 ? 2 : 1;
        return m;
    }
    static std::string with_ext(const std::string& sys_path, const std::string& ext) {
        return sys_path.substr(0, sys_path.rfind('.')) + ext;
    }
    static void touch(const std::string& path, size_t bytes = 0) {
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }
    static bool exists(const std::string& path) { return std::ifstream(path).good(); }
    // The companion extensions present beside the project, in the order of kind_files().
    std::vector<std::string> present(const std::string& sys_path) {
        std::vector<std::string> out;
        for (auto& [f, exts] : kz_test::kind_files())
            for (const std::string& e : exts)
                if (exists(with_ext(sys_path, e))) out.push_back(e);
        return out;
    }
    bool declared(const std::string& path) { return !OMis_null_obj(find(path)); }
    // Sets a request to a new non-zero value and runs until idle; the result of the first update that ran.
    int press(const std::string& path) {
        set(path, ++presses_);
        auto ran = run();
        return ran.empty() ? -999 : ran.front().result;
    }

    kz_test::TempDir dir_;
    std::string prjname_;

private:
    int presses_ = 0;
    bool had_lang_ = false;
    std::string old_lang_;
};
