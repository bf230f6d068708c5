/*
 * Checks the text form of a KregistXform by writing one, comparing the text and reading it back,
 * then by reading small hand-written files. The reader's result tells whether a marker line was
 * met, while the values it could scan are stored either way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ixport/KZixport.h"
#include "test_util.h"

namespace {

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// a reader opens the file.
void put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(IxportRegist, WriteReadRoundTripAndMatrixColumns) {
    kz_test::TempDir d;
    KregistXform a;
    KZixport_init_regist(&a);
    a.offset[1] = 2.5f;
    a.ocenter[2] = -1.25f;
    a.center[0] = 7.0f;
    a.scale = 0.5f;
    a.xlate[1] = 3.0f;
    a.matrix[1] = 0.25f;  // row 1, column 2
    a.matrix[12] = 10.0f;
    a.matrix[13] = 20.0f;
    a.matrix[14] = 30.0f;
    const std::string p = d.file("a.xform");
    ASSERT_EQ(KZixport_write_regist(p.c_str(), &a), 1);
    const std::string text = slurp(p);
    EXPECT_EQ(text.rfind("#\n# DAvezide-xform_V100\n#\nOFFSET1\n0.000000\nOFFSET2\n2.500000\n", 0), 0u);
    // Each text line takes every fourth element: the second line holds elements 1, 5, 9 and 13,
    // here 0.25, 1, 0 and 20.
    EXPECT_NE(text.find("MATRIX\n1.000000 0.000000 0.000000 10.000000\n0.250000 1.000000 0.000000 20.000000\n"
                        "0.000000 0.000000 1.000000 30.000000\n0.000000 0.000000 0.000000 1.000000\n#\n"),
              std::string::npos);
    KregistXform b;
    ASSERT_EQ(KZixport_read_regist(p.c_str(), &b), 1);
    // A bytewise comparison works because the values chosen survive being printed with six
    // decimals.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(KZixport_write_regist("a", &a), -1);
    EXPECT_EQ(KZixport_read_regist("a", &b), -1);
    EXPECT_EQ(KZixport_read_regist(d.file("none").c_str(), &b), 0);
    // The round trip had left 0.5 here, so the failed reads put the default back.
    EXPECT_EQ(b.scale, 1.0f);
}

TEST(IxportRegist, MarkerRepeatsAndBlankLines) {
    kz_test::TempDir d;
    const std::string p = d.file("b.xform");
    KregistXform x;
    // No marker: values are read, the result is 0.
    put(p, "SCALE\n2.0\nXLATE\n1 2 3\n");
    EXPECT_EQ(KZixport_read_regist(p.c_str(), &x), 0);
    EXPECT_EQ(x.scale, 2.0f);
    EXPECT_EQ(x.xlate[2], 3.0f);
    // Repeated keyword keeps the last value; an unscannable value keeps the earlier one.
    put(p, "# VOXARA XFORM format\nSCALE\n2.0\nSCALE\n4.0\nCENTER\n1 x 3\nUNKNOWN\n");
    EXPECT_EQ(KZixport_read_regist(p.c_str(), &x), 1);
    EXPECT_EQ(x.scale, 4.0f);
    // Scanning "1 x 3" stops at the x: the first number is stored and the third keeps its default.
    EXPECT_EQ(x.center[0], 1.0f);
    EXPECT_EQ(x.center[2], 0.0f);
    // A blank line ends the reading; the marker after it is not seen.
    put(p, "SCALE\n3.0\n\n# DAvezide-xform_V100\nXLATE\n1 1 1\n");
    EXPECT_EQ(KZixport_read_regist(p.c_str(), &x), 0);
    EXPECT_EQ(x.scale, 3.0f);
    EXPECT_EQ(x.xlate[0], 0.0f);
}

}  // namespace
