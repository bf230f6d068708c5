// The reports of the project readers for a file that is cut short: the reader's name followed by the file's kind,
// its path and what is wrong with it, in English and in Japanese, for each family of reader modules.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/inout/readers_fixture.h"

namespace {

class FileFaults : public ReaderTest {
protected:
    void TearDown() override {
        if (lang_)
            setenv("XP_LANG", lang_->c_str(), 1);
        else
            unsetenv("XP_LANG");
        ReaderTest::TearDown();
    }
    void language(bool english) {
        if (!saved_) {
            const char* v = std::getenv("XP_LANG");
            if (v) lang_ = v;
            saved_ = true;
        }
        if (english)
            setenv("XP_LANG", "C", 1);
        else
            unsetenv("XP_LANG");
    }
    bool saved_ = false;
    std::optional<std::string> lang_;
};

TEST_F(FileFaults, ACutProjectFileIsNamedWithItsKindAndWhatIsWrong) {
    struct Case {
        const char* type;  // the reader module
        const char* more;  // its parameters
        const char* ext;   // the file cut short
        const char* reader;
        const char* en;  // the words of the report: the file's kind
        const char* ja;
    };
    const Case cases[] = {
        {"read_set", "visible = 1; mode = 1;", ".set", "KZfiles_read_set", "settings", "設定"},
        {"read_geoprop", "", ".mesh", "KZfiles_read_mesh_param", "surface mesh", "表面メッシュ"},
        {"read_geoprop", "", ".set", "KZforms_read_set", "settings", "設定"},
        {"read_prop", "", ".prop", "KZfiles_read_prop", "property", "材料特性"},
        {"read_propforc", "", ".forc", "KZfiles_read_forc", "load", "荷重"},
        {"read_cond", "", ".cond", "KZfiles_read_cond", "condition", "条件"},
        {"read_after_geom", "", ".geom", "KZfiles_read_geom_after", "model", "モデル"},
    };
    int k = 0;
    for (bool english : {true, false}) {
        language(english);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.type) + " " + c.ext + (english ? " en" : " ja"));
            const std::string name = "f" + std::to_string(k++);
            const std::string base = write(kz_fixture::Options(), name);
            if (std::string(c.ext) == ".set" && std::string(c.type) == "read_geoprop") drop(".prop");
            damage(c.ext, 5);
            module(c.type, "m" + name, c.more);
            clear_records();
            EXPECT_EQ(open(base), std::vector<int>{0});
            const std::string file = base + c.ext;
            const std::string want =
                english
                    ? std::string(c.reader) + ": " + c.en + " file " + file + " is damaged or cut short"
                    : std::string(c.reader) + ": " + c.ja + "ファイル " + file + " が壊れているか途中で切れています";
            const std::vector<std::string> got = reports();
            ASSERT_FALSE(got.empty()) << messages();
            EXPECT_EQ(got.front(), module_error(c.type, want));
            ReaderTest::TearDown();  // the next case on a network of its own
            ReaderTest::SetUp();
        }
    }
}

// A missing file, or a folder in its place, says so, in the words of the language in force.
TEST_F(FileFaults, AMissingProjectFileCannotBeOpened) {
    struct Case {
        bool english, folder;
    };
    int k = 0;
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.english ? "en" : "ja") + (c.folder ? ", a folder" : ", missing"));
        language(c.english);
        const std::string name = "p" + std::to_string(k++);
        const std::string base = write(kz_fixture::Options(), name);
        drop(".forc");
        if (c.folder) ASSERT_TRUE(std::filesystem::create_directory(base + ".forc"));
        module("read_propforc", "m" + name);
        clear_records();
        EXPECT_EQ(open(base), std::vector<int>{0});
        const std::string file = base + ".forc";
        const std::string want = c.english ? "KZfiles_read_forc: load file " + file + " cannot be opened"
                                           : "KZfiles_read_forc: 荷重ファイル " + file + " を開けません";
        const std::vector<std::string> got = reports();
        ASSERT_FALSE(got.empty()) << messages();
        EXPECT_EQ(got.front(), module_error("read_propforc", want));
        ReaderTest::TearDown();
        ReaderTest::SetUp();
    }
}

}  // namespace
