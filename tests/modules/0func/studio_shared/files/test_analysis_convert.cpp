// The upgraders of the analysis files that know only their current layouts: each file given as bytes, the result
// and the file afterwards checked.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/KZfiles.h"
#include "test_util.h"

namespace {

struct Case {
    const char* ext;
    const char* content;  // nullptr: no file
    int expect;
};

int convert(const char* ext, const std::string& name) {
    const std::string e = ext;
    if (e == ".prop") return KZfiles_convert_prop(name.c_str());
    if (e == ".forc") return KZfiles_convert_forc(name.c_str());
    if (e == ".cond") return KZfiles_convert_cond(name.c_str());
    if (e == ".Bdsp") return KZfiles_convert_bdsp(name.c_str(), 12, 0);
    return KZfiles_convert_bstr(name.c_str(), 12, 0);
}

TEST(AnalysisConvert, CurrentFilesAcceptedOthersRefusedNothingWritten) {
    const Case cases[] = {
        {".prop", "PRP130\0\0rest", 1}, {".prop", "PRP120\0\0rest", -1}, {".prop", "PRP1", -1},
        {".prop", nullptr, 0},          {".forc", "FOC110\0\0rest", 1},  {".forc", "FOC100\0\0rest", -1},
        {".forc", nullptr, 0},          {".cond", "CND110\0\0rest", 1},  {".cond", "CND100\0\0rest", -1},
        {".cond", "", -1},              {".Bdsp", "BDO6.2\0\0rest", 1},  {".Bdsp", "BDS8.0\0\0rest", 1},
        {".Bdsp", "BST8.0\0\0rest", -1}, {".Bdsp", nullptr, 0},          {".Bstr", "BSO6.2\0\0rest", 1},
        {".Bstr", "BST8.0\0\0rest", 1}, {".Bstr", "BDS8.0\0\0rest", -1}, {".Bstr", nullptr, 0},
    };
    kz_test::TempDir dir;
    const std::string name = dir.file("case.sys");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + (c.content ? c.content : "(none)"));
        const std::string path = dir.file(std::string("case") + c.ext);
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
        std::string bytes;
        if (c.content) {
            bytes.assign(c.content, std::strlen(c.content) >= 6 ? 12 : std::strlen(c.content));
            std::ofstream(path, std::ios::binary) << bytes;
        }
        EXPECT_EQ(convert(c.ext, name), c.expect);
        if (c.content) { EXPECT_EQ(kz_test::read_text(path), bytes); }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), c.content ? 1 : 0);
    }
    EXPECT_EQ(KZfiles_convert_forc(""), -1);  // no name to form the file's from
}

}  // namespace
