// Item-list modules on a small network: a result field whose solver_version feeds the module, the language chosen
// per test, and readers of the published string and int arrays.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "module_fixture.h"

class ResultListTest : public ModuleTest {
protected:
    void SetUp() override {
        if (const char* l = std::getenv("XP_LANG")) old_lang_ = l;
        had_lang_ = std::getenv("XP_LANG") != nullptr;
        english();
        ModuleTest::SetUp();
        load("KresultBase result;");
    }
    void TearDown() override {
        ModuleTest::TearDown();
        if (had_lang_)
            setenv("XP_LANG", old_lang_.c_str(), 1);
        else
            unsetenv("XP_LANG");
    }
    static void english() { setenv("XP_LANG", "C", 1); }
    static void japanese() { setenv("XP_LANG", "japanese", 1); }

    // The entries of a string array (empty when it cannot be read).
    std::vector<std::string> texts(const std::string& path) {
        std::vector<std::string> out;
        OMobj_id a = obj(path);
        int n = 0;
        if (OMget_array_size(a, &n) != 1) return out;
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            out.emplace_back(OMget_str_array_val(a, i, &s, 0) == 1 && s ? s : "");
            std::free(s);
        }
        return out;
    }
    // The entries of an int array.
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
    // The position of a name in a list, -1 when it is not there.
    static int position(const std::vector<std::string>& list, const std::string& name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == name) return static_cast<int>(i);
        return -1;
    }
    // The result field's version set and the network run until idle.
    void load_version(int version) {
        set("result.solver_version", version);
        run();
    }

private:
    std::string old_lang_;
    bool had_lang_ = false;
};
