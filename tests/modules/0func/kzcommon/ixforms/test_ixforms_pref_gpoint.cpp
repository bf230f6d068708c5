/*
 * Checks the point-group text file and the preferences file by writing them, comparing the exact
 * text, and reading them back. Each test works in its own temporary folder, so the files it makes
 * do not meet those of another test. Return codes matter as much as values here: 1 is success,
 * while 0 and -1 tell apart kinds of failure. The reader tests then feed hand-written text, to fix
 * what happens on short, missing or malformed input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "futil/KZbinio.h"
#include "ixforms/KZixforms_gpoint.h"
#include "ixforms/KZixforms_pref.h"
#include "misc/KZmisc.h"
#include "modules/0func/kzcommon/files_test_util.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// The declared count and the number of lines held are separate, so a test can make them disagree.
// The header has no version suffix. Each point's third value is 2e1, so a reader that handles
// exponents gives 20.
std::string point_file(int declared, int held) {
    std::string t = "#VXgroup-points\n" + std::to_string(declared) + "\n";
    for (int i = 0; i < held; ++i) t += std::to_string(i) + ".5 -1 2e1\n";
    return t + "END\n";
}

}  // namespace

TEST(Gpoint, WritesTextAndReadsItBack) {
    kz_test::TempDir dir;
    const std::string path = dir.file("g.txt");
    const float pts[6] = {1.5f, -2.0f, 0.1f, 1000.25f, 0.0f, -0.000001f};
    ASSERT_EQ(KZixforms_write_gpoint(path.c_str(), 2, pts), 1);
    EXPECT_EQ(kz_test::file_text(path),
              "#VXgroup-points_v60\n2\n1.500000 -2.000000 0.100000\n1000.250000 0.000000 -0.000001\nEND\n");
    int32_t n = 0;
    float* back = nullptr;
    ASSERT_EQ(KZixforms_read_gpoint(path.c_str(), &n, &back), 1);
    ASSERT_EQ(n, 2);
    EXPECT_FLOAT_EQ(back[0], 1.5f);
    EXPECT_FLOAT_EQ(back[3], 1000.25f);
    Kfree(&back);

    // A count of zero counts as success but creates no file. The one-character path below gives
    // -1, while a path in a folder that does not exist gives 0.
    EXPECT_EQ(KZixforms_write_gpoint(dir.file("none.txt").c_str(), 0, pts), 1);
    EXPECT_FALSE(fs::exists(dir.file("none.txt")));
    EXPECT_EQ(KZixforms_write_gpoint("g", 2, pts), -1);
    EXPECT_EQ(KZixforms_write_gpoint(dir.file("no/g.txt").c_str(), 2, pts), 0);

    // The writer accepts 500 points but the reader stops at 300 and still reports success, so a
    // round trip does not keep a larger group whole.
    float many[3 * 500] = {};
    ASSERT_EQ(KZixforms_write_gpoint(path.c_str(), 500, many), 1);
    ASSERT_EQ(KZixforms_read_gpoint(path.c_str(), &n, &back), 1);
    EXPECT_EQ(n, 300);
    Kfree(&back);
}

TEST(Gpoint, ReaderCases) {
    kz_test::TempDir dir;
    const std::string path = dir.file("g.txt");
    const struct {
        const char* what;
        std::string text;
        int rc;
        int n;
    } cases[] = {
        {"500 declared and held", point_file(500, 500), 1, 300},
        {"header without version", point_file(3, 3), 1, 3},
        {"fewer points than declared", point_file(3, 2), -1, 0},
        {"zero count", point_file(0, 0), -1, 0},
        {"bad header", "#points\n1\n1 2 3\n", -1, 0},
        {"two reals only", "#VXgroup-points_v60\n1\n1 2\n", -1, 0},
        {"no count", "#VXgroup-points_v60\n", -1, 0},
    };
    for (const auto& c : cases) {
        // The same path is overwritten for each case. n starts at -1, so reading 0 afterwards
        // shows that the reader resets the count when it refuses a file.
        kz_test::put_file(path, c.text);
        int32_t n = -1;
        float* pts = nullptr;
        EXPECT_EQ(KZixforms_read_gpoint(path.c_str(), &n, &pts), c.rc) << c.what;
        EXPECT_EQ(n, c.n) << c.what;
        EXPECT_EQ(pts == nullptr, c.rc != 1) << c.what;
        if (c.rc == 1) {
            // Looks at the last float of the last point: for 300 points that is index 3 * 299 + 2
            // = 899.
            EXPECT_FLOAT_EQ(pts[3 * (c.n - 1) + 2], 20.0f) << c.what;
        }
        Kfree(&pts);
    }
    int32_t n = -1;
    float* pts = nullptr;
    // A missing file gives 0, unlike a file that is there but malformed, which gives -1.
    EXPECT_EQ(KZixforms_read_gpoint(dir.file("missing").c_str(), &n, &pts), 0);
    EXPECT_EQ(KZixforms_read_gpoint("g", &n, &pts), -1);
}

TEST(Pref, DefaultsAndExactText) {
    kz_test::TempDir dir;
    KprefData p;
    // Filling the struct with a non-zero pattern shows up a field that the reader leaves unset. A
    // missing file returns 0, yet the defaults must be in place.
    std::memset(&p, 0x55, sizeof p);
    EXPECT_EQ(KZixforms_read_pref(dir.file("pref.ini").c_str(), &p), 0);
    EXPECT_EQ(p.screen_width, 1280);
    EXPECT_EQ(p.view_cache, 24);
    EXPECT_EQ(p.unit_type[5], 0);
    EXPECT_EQ(p.icem_vers, 5);
    EXPECT_EQ(p.mesher_type, 1);
    EXPECT_STREQ(p.batchtemp_dir, "c:\\voxara_bi\\temp_batch");
    EXPECT_STREQ(p.mesh_dir, "");

    const std::string path = dir.file("pref.ini");
    p.unit_type[0] = 2;
    p.icem_vers = 9;  // not written without a mesher folder
    ASSERT_EQ(KZixforms_write_pref(path.c_str(), &p), 1);
    EXPECT_EQ(kz_test::file_text(path),
              "# Application Preferences File\n#\n"
              "SCREEN_WIDTH   1280\nSCREEN_HEIGHT  1024\nCHILD_WIDTH    1024\nCHILD_HEIGHT   768\n"
              "CHILD_SAVED    0\nVIEW_2D_RENDER 0\nVIEW_3D_RENDER 1\nVIEW_CACHE     24\n"
              "UNIT_TYPE      2 0 0 0 0 0\nDEF_CORENUM    1\n"
              "DICOM_DIR\nc:\\voxara_bi\\data\nPROJECT_DIR\nc:\\voxara_bi\\data\n"
              "TEMP_DIR\nc:\\voxara_bi\\temp\nBATCHTEMP_DIR\nc:\\voxara_bi\\temp_batch\n"
              "MESHER_TYPE    1\n#\n");
    KprefData q;
    // q is not initialised and the file has no line for icem_vers, so the 5 checked below must be
    // the reader's default and not the 9 held in p.
    ASSERT_EQ(KZixforms_read_pref(path.c_str(), &q), 1);
    EXPECT_EQ(q.unit_type[0], 2);
    EXPECT_EQ(q.icem_vers, 5);
    // Folder values are tidied; '/' is the separator.
    EXPECT_STREQ(q.dicom_dir, "c:/voxara_bi/data");

    // With a mesher folder set, the version is written too, so 9 now survives the round trip.
    std::strcpy(p.mesh_dir, "/opt/mesher");
    ASSERT_EQ(KZixforms_write_pref(path.c_str(), &p), 1);
    ASSERT_EQ(KZixforms_read_pref(path.c_str(), &q), 1);
    EXPECT_STREQ(q.mesh_dir, "/opt/mesher");
    EXPECT_EQ(q.icem_vers, 9);
    EXPECT_EQ(KZixforms_write_pref(dir.file("no/pref.ini").c_str(), &p), 0);
}

TEST(Pref, ReaderLines) {
    kz_test::TempDir dir;
    const std::string path = dir.file("pref.ini");
    kz_test::put_file(path,
        "#VIEW_CACHE 99\n"
        "VIEW_CACHE     48\n"
        "SCREEN_WIDTH   800\n"
        "SCREEN_WIDTH   x\n"          // does not parse: the default, not the earlier value
        "UNIT_TYPE 1 2 3 4 5 6\n"
        "MESHER_TYPEX   2\n"          // the word begins with the key
        "ab\n"                        // too short
        "DICOM_DIR\n"
        "d:/data/ \n"
        "SCREEN_HEIGHT\n"             // no value
        "PROJECT_DIR\n"
        "\n"                          // empty value
        "TEMP_DIR\n");                // no value line
    KprefData p;
    ASSERT_EQ(KZixforms_read_pref(path.c_str(), &p), 1);
    // The line starting with # is a comment and does not count, so the value is 48 and not 99.
    EXPECT_EQ(p.view_cache, 48);
    EXPECT_EQ(p.screen_width, 1280);
    EXPECT_EQ(p.screen_height, 1024);
    EXPECT_EQ(p.unit_type[0], 1);
    EXPECT_EQ(p.unit_type[5], 6);
    EXPECT_EQ(p.mesher_type, 2);
    EXPECT_STREQ(p.dicom_dir, "d:/data");
    // An empty folder value is tidied to "/", while a key on the last line with nothing after it
    // leaves the default. That default keeps its backslashes, so only values read from the file
    // are tidied.
    EXPECT_STREQ(p.project_dir, "/");
    EXPECT_STREQ(p.temp_dir, "c:\\voxara_bi\\temp");
}
