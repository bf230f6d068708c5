// Array holder, list selection, check reporter, line writers and the program's paths.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZcheck.h"
#include "misc/KZpaths.h"
#include "test_util.h"
#include "vacs/OmArrayPtr.h"
#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// The element counts matter to the tests: six items to select from, and six connection numbers
// that can be viewed as two triangles.
const char* kHolderGroups = R"V(
group Klist { int nitems = 6; int selectedItems[]; };
Klist list;
group Kholder { int counts[4] = {1, 2, 3, 4}; double vals[3] = {0.5, 1.5, 2.5}; long conn[6] = {0, 1, 2, 2, 3, 0};
  float other[2]; int fixed[2] = {7, 8}; };
Kholder h;
)V";

class Holder : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        load(kHolderGroups);
    }
    // Reads the member afresh from the object, so it shows what was really stored and not what a
    // holder still keeps.
    std::vector<int> selection() {
        std::vector<double> v = values(obj("list"), "selectedItems");
        return std::vector<int>(v.begin(), v.end());
    }
};

TEST_F(Holder, HoldsReleasesAndWritesThrough) {
    {
        OmArrayPtr<int> counts(obj("h.counts"), OM_GET_ARRAY_RW);
        ASSERT_NE(counts.get(), nullptr);
        EXPECT_EQ(counts.size(), 4);
        int sum = 0;
        for (int v : counts) sum += v;
        EXPECT_EQ(sum, 10);
        *counts[3] = 40;
        OmArrayPtr<double> vals(obj("h.vals"), OM_GET_ARRAY_RD);
        EXPECT_EQ(*vals[2], 2.5);
        // The same six numbers seen as triples: the second triangle is 2 3 0, so its middle node
        // is 3, and the size counts triangles.
        OmArrayPtr<OmTriangle> tri(obj("h.conn"), OM_GET_ARRAY_RD);
        ASSERT_NE(tri.get(), nullptr);
        EXPECT_EQ(tri[1]->n[1], 3);
        EXPECT_EQ(tri.size(), 2);
        OmArrayPtr<int> missing(find("h.none"), OM_GET_ARRAY_RD);
        EXPECT_EQ(missing.get(), nullptr);
        EXPECT_EQ(missing.size(), 0);
    }
    // Read after the block has ended, when the holder is released and its change has reached the
    // object.
    EXPECT_EQ(values(obj("h"), "counts")[3], 40);
    // a resize the array refuses is reported, and size never exceeds what the pointer reaches
    OmArrayPtr<int> fixed(obj("h.fixed"), OM_GET_ARRAY_RW);
    EXPECT_FALSE(fixed.resize(5));
    EXPECT_LE(fixed.size(), 2);
    EXPECT_TRUE(fixed.resize(2));
    EXPECT_EQ(*fixed[1], 8);
}

TEST_F(Holder, SelectionAssignAndUnselected) {
    OMXobj member(obj("list"), "selectedItems", 2, nullptr);
    {
        // The inner block releases the selection before the member is read. The order given, 4 1
        // 3, is kept and not sorted.
        SelectedItems sel(6, member);
        EXPECT_TRUE(sel.assign({4, 1, 3}));
    }
    EXPECT_EQ(selection(), (std::vector<int>{4, 1, 3}));
    {
        SelectedItems sel(6, member);
        // The 99 shows that the unselected items are appended to the list: of 0 to 5, without 4, 1
        // and 3, there remain 0, 2 and 5.
        std::vector<int> rest = {99};
        sel.unselected(rest);
        EXPECT_EQ(rest, (std::vector<int>{99, 0, 2, 5}));
        EXPECT_TRUE(sel.assign({}));
    }
    EXPECT_TRUE(selection().empty());
    // With no items at all nothing can be unselected, and the list stays empty.
    SelectedItems none(0, member);
    std::vector<int> rest;
    none.unselected(rest);
    EXPECT_TRUE(rest.empty());
}

TEST_F(Holder, CheckReportsGoToTheErrorChannel) {
    kz::install_check_reporter();
    // The check hands its value back in both cases; only a value other than zero makes a report.
    EXPECT_EQ(do_K_CHECK(0, "x != 0", "D:\\work\\lib\\sample.c", 12, "fn"), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(do_K_CHECK(5, "x != 0", "D:\\work\\lib\\sample.c", 12, "fn"), 5);
    // The reporter is global, so it is taken out before the expectations that follow.
    kz::set_check_reporter(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].flags, 66);
    // The report keeps only the file name, without its folders.
    EXPECT_EQ(errors[0].text, "sample.c: In function `fn':\nsample.c:12: error: x != 0\n");
}

TEST_F(Holder, LineWriters) {
    kz_test::TempDir dir;
    const std::string path = dir.path() + "/lines.txt";
    // Each call adds a line to the end of the file, so the order of the calls is the order of the
    // text.
    EXPECT_EQ(write_string_line(path.c_str(), "abc", "a"), 0);
    EXPECT_EQ(write_int_line(path.c_str(), -7, "a"), 0);
    EXPECT_EQ(write_double_line(path.c_str(), 0.5, "a"), 0);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "abc\n-7\n0.500000\n");
    // A path in an absent folder gives 0 as well, so the result does not tell whether the line was
    // written.
    EXPECT_EQ(write_int_line((dir.path() + "/no/such/x").c_str(), 1, "a"), 0);
}

TEST_F(Holder, PathsFromTheKitPathList) {
    kz_test::TempDir dir;
    const std::string inst = dir.path() + "/inst dir";
    // Blanks round an entry are dropped, while the one inside the folder name must stay.
    kz::kit::set_path(0, " " + inst + " ;/other");
    kz::kit::set_path(2, "/opt/bin;/x");
    char buf[KZ_PATH_LEN];
    EXPECT_EQ(KZfutil_get_ininame(0, 0, "pref.ini", buf), 1);
    EXPECT_EQ(std::string(buf), inst + "/pref.ini");  // the whole first entry, blank included
    EXPECT_EQ(KZfutil_get_ininame(1, 1, "pref.ini", buf), 1);
    EXPECT_EQ(std::string(buf), inst + "/temp/pref.ini");
    // This also creates the temp folder, which the file written further down needs.
    ASSERT_EQ(system(("mkdir -p '" + inst + "/temp/pref.set'").c_str()), 0);  // a folder is not the file
    KZfutil_get_ininame(0, 0, "pref.set", buf);
    EXPECT_EQ(std::string(buf), inst + "/pref.set");
    // Once the file exists under temp, a lookup with 0, 0 prefers it to the plain path.
    std::ofstream(inst + "/temp/pref.ini") << "x";
    KZfutil_get_ininame(0, 0, "pref.ini", buf);
    EXPECT_EQ(std::string(buf), inst + "/temp/pref.ini");
    // With a second argument of 1 the plain path is given although the file under temp exists.
    KZfutil_get_ininame(0, 1, "pref.ini", buf);
    EXPECT_EQ(std::string(buf), inst + "/pref.ini");
    KZfutil_get_infoname(buf);
    EXPECT_EQ(std::string(buf), inst + "/vx_info");
    KZfutil_get_binname("fea_core.exe", buf);
    EXPECT_STREQ(buf, "/opt/bin/fea_core.exe");

    // In the second row the "/.." after the variable goes, backslashes turn into slashes, and the
    // closing separator and line end are dropped.
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"", "/"},
        {"$XP_PATH/..\\data/ct\\\n", inst + "/data/ct"},
        {"$XP_PATH", inst},  // shorter than its prefix: never read past the end
        {"d:/projects/ ", "d:/projects"},
        {"\\", "/"},
    };
    for (const auto& c : cases) {
        KZfutil_expand_xppath(c.in, buf);
        EXPECT_EQ(std::string(buf), c.out) << c.in;
    }
    KZfutil_expand_xppath_unix("C:\\a\\b", buf);
    EXPECT_STREQ(buf, "C:/a/b");
    // The byte 5c is a backslash by itself, but after 83 it belongs to the character. Turning it
    // into a slash would break the name.
    KZfutil_expand_xppath_unix("\x83\x5c\\x", buf);  // the second byte of a double-byte character stays
    EXPECT_STREQ(buf, "\x83\x5c/x");
    KZfutil_expand_xppath_unix("", buf);
    EXPECT_STREQ(buf, "");
    // A path too long for the expansion gives an empty string and not a shortened one.
    const std::string longpath(600, 'a');
    KZfutil_expand_xppath(longpath.c_str(), buf);
    EXPECT_STREQ(buf, "");
    std::string out;
    kz::install_xp_path_expander();
    // This expander resolves the variable and the "/.." but leaves the backslash as it is.
    EXPECT_EQ(kz::expand_xp_path("$XP_PATH/..\\x.dat"), inst + "\\x.dat");
    // The expander and the path list outlive the test, so they are reset for the tests that
    // follow.
    kz::set_xp_path_expander(nullptr);
    kz::kit::set_path(0, "");
    kz::kit::set_path(2, "");
}

}  // namespace
