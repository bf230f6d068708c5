// The update list reader: the edge cases as one table, then what a usable list holds.
#include <gtest/gtest.h>

#include "updater_fixture.h"
#include "updlist.h"

using namespace updater;
using upd_test::Folders;

namespace {

struct ListCase {
    const char* what;
    std::string text;
    int rc;  // result of read_update_list
    int dirs, news, repls;
};

const std::string kHead = "VX_OSTYPE 2\nVX_VERSION 13.0\nVX_REVISION 5\nVX_EDITION 1\n";

}  // namespace

TEST(UpdateList, EdgeCasesAsOneTable) {
    const std::string long_key = "VX_DIR" + std::string(58, 'S');  // 64 characters
    const ListCase cases[] = {
        {"counts all 0 with every other key", kHead + "VX_DIR 0\nVX_NEW 0\nVX_UPD 0\nVX_END\n", -1, 0, 0, 0},
        {"one directory alone is usable", "VX_DIR 1\nbin\n", 1, 1, 0, 0},
        {"keys after VX_END are not read", "VX_DIR 1\nbin\nVX_END\nVX_NEW 1\na.dll\n", 1, 1, 0, 0},
        {"VX_UPDATE is no key, VX_NEWFILES is VX_NEW", "VX_UPDATE 1\nVX_NEWFILES 1\na.dll\n", 1, 0, 1, 0},
        {"VX_DIRS counts as VX_DIR", "VX_DIRS 2\na\nb\n", 1, 2, 0, 0},
        {"negative count breaks the list", "VX_NEW 1\na.dll\nVX_DIR -2\n", -1, 0, 1, 0},
        {"count above the room breaks the list", "VX_NEW 101\n" + std::string(101 * 2, 'x'), -1, 0, 0, 0},
        {"count of exactly the room", [] {
             std::string s = "VX_UPD 100\n";
             for (int i = 0; i < 100; ++i) s += "f" + std::to_string(i) + "\n";
             return s;
         }(),
         1, 0, 0, 100},
        {"file ends inside a list", "VX_DIR 1\na\nVX_NEW 3\nx.dll\ny.dll\n", -1, 1, 0, 0},
        {"a parent step", "VX_NEW 1\n../outside/x.dll\n", -1, 0, 0, 0},
        {"a parent step in the middle, '\\' separated", "VX_DIR 1\nbin\\..\\..\\x\n", -1, 0, 0, 0},
        {"an absolute entry", "VX_UPD 1\n/etc/x\n", -1, 0, 0, 0},
        {"a leading backslash", "VX_UPD 1\n\\x.dll\n", -1, 0, 0, 0},
        {"a drive prefix", "VX_NEW 1\nC:\\x\n", -1, 0, 0, 0},
        {"a NUL byte cuts no entry short", std::string("VX_NEW 1\n..\0x.dll\n", 18), -1, 0, 0, 0},
        {"names that only begin with dots are fine", "VX_NEW 2\n..x.dll\nbin/...\n", 1, 0, 2, 0},
        {"indented '#' is an ignored key line", " # comment\nVX_DIR 1\na\n", 1, 1, 0, 0},
        {"a comment hides its key", "#VX_DIR 1\nVX_NEW 1\na\n", 1, 0, 1, 0},
        {"blank line after entries is ignored", "VX_DIR 1\na\n          \nVX_NEW 1\nb\n", 1, 1, 1, 0},
        {"a key word over 63 characters is refused", long_key + " 1\nVX_NEW 1\nb\n", 1, 0, 1, 0},
        {"a count that is no number leaves the count", "VX_DIR 1\na\nVX_DIR x\n", 1, 1, 0, 0},
        {"a count without its word leaves the count", "VX_DIR 1\na\nVX_DIR \n", 1, 1, 0, 0},
        {"a list key again sets the new count", "VX_DIR 2\na\nb\nVX_DIR 1\nc\n", 1, 1, 0, 0},
        {"a huge count breaks the list", "VX_DIR 99999999999999999999\na\n", -1, 0, 0, 0},
        {"CR LF line ends", "VX_DIR 1\r\nbin\r\nVX_NEW 1\r\nbin/a.dll\r\nVX_END\r\n", 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        f.list(c.text);
        UpdatePackage pkg;
        EXPECT_EQ(read_update_list(f.list_path(), &pkg), c.rc);
        EXPECT_EQ(pkg.updValid, c.rc == 1);
        if (c.rc == 1) {
            EXPECT_EQ(pkg.dirCount, c.dirs);
            EXPECT_EQ(pkg.newCount, c.news);
            EXPECT_EQ(pkg.replCount, c.repls);
        }
    }
}

TEST(UpdateList, UsableListHoldsItsFieldsAndEntriesAsWritten) {
    Folders f;
    f.list("# a comment line\n"
           "VX_OSTYPE 2 64-bit\n"
           "VX_VERSION 13.0 more words\n"
           "VX_REVISION 7\n"
           "VX_EDITION 3\n"
           "VX_DIR 3\n"
           "#lib\n"
           "VX_END\n"
           "\n"
           "VX_NEW 2\n"
           "  a b.dll  \n"
           "bin\\pc11_64\\x.exe\n"
           "VX_UPD 1\n"
           "bin/studio.exe\n"
           "VX_END\n"
           "VX_OSTYPE 1\n");
    UpdatePackage pkg;
    ASSERT_EQ(read_update_list(f.list_path(), &pkg), 1);
    EXPECT_EQ(pkg.updOsType, 2);
    EXPECT_EQ(pkg.updVersion, "13.0");
    EXPECT_EQ(pkg.updRevision, 7);
    EXPECT_EQ(pkg.updEdition, 3);
    ASSERT_EQ(pkg.dirCount, 3);
    EXPECT_EQ(pkg.dirList[0], "#lib");  // entry lines are never comments, keys or skipped lines
    EXPECT_EQ(pkg.dirList[1], "VX_END");
    EXPECT_EQ(pkg.dirList[2], "");
    ASSERT_EQ(pkg.newCount, 2);
    EXPECT_EQ(pkg.newList[0], "  a b.dll  ");
    EXPECT_EQ(pkg.newList[1], "bin\\pc11_64\\x.exe");
    EXPECT_EQ(entry_path(pkg.newList[1]), "bin/pc11_64/x.exe");
    ASSERT_EQ(pkg.replCount, 1);
    EXPECT_EQ(pkg.replList[0], "bin/studio.exe");
}

TEST(UpdateList, MissingListAndMissingKeysKeepTheStartValues) {
    Folders f;
    UpdatePackage pkg;
    EXPECT_EQ(read_update_list(f.pkg + "none.ini", &pkg), 0);
    EXPECT_FALSE(pkg.updValid);
    EXPECT_EQ(pkg.updRevision, -1);

    f.list("VX_DIR 1\nbin\nVX_VERSION " + std::string(64, 'v') + "\nVX_EDITION\n");
    ASSERT_EQ(read_update_list(f.list_path(), &pkg), 1);
    EXPECT_EQ(pkg.updRevision, -1);
    EXPECT_EQ(rev_text(pkg.updRevision), "(rev.-01)");
    EXPECT_EQ(rev_text(5), "(rev.005)");
    EXPECT_EQ(pkg.updVersion, "");  // a version word over 63 characters is refused
    EXPECT_EQ(pkg.updEdition, 0);
    EXPECT_EQ(pkg.updOsType, 0);
}

TEST(UpdateList, LongKeyLineGoesOnAsTheNextLine) {
    // a key line is read in chunks of 499 characters: the rest of a longer one is a line of its own
    Folders f;
    f.list("VX_VERSION 1.0" + std::string(499 - 14, ' ') + "VX_DIR 1\nbin\n");
    UpdatePackage pkg;
    ASSERT_EQ(read_update_list(f.list_path(), &pkg), 1);
    EXPECT_EQ(pkg.updVersion, "1.0");
    EXPECT_EQ(pkg.dirCount, 1);
    EXPECT_EQ(pkg.dirList[0], "bin");
}
