/*
 * Checks the STL code on plain arrays, without a Field: telling the file kinds apart, the text and
 * binary readers, the merging of close points, the corner reader and the imported-part file.
 * Helpers build a unit cube and turn it into text or binary files, which a test may damage in one
 * place before reading. The merging readers hand back points and index triples that the caller
 * frees; the corner reader hands back nine floats a triangle, without any merging.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ixport/KZixport.h"
#include "test_util.h"

namespace {

// The 12 triangles of the unit cube, as corner coordinates.
std::vector<float> cube_corners() {
    // The bits of a corner number are its coordinates, x lowest: 6 is binary 110, so it stands for
    // (0, 1, 1). Each row lists the corners of one face in order round its edge.
    const int q[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    std::vector<float> c;
    auto add = [&c](int v) {
        c.push_back(static_cast<float>(v & 1));
        c.push_back(static_cast<float>((v >> 1) & 1));
        c.push_back(static_cast<float>((v >> 2) & 1));
    };
    for (auto& f : q) {
        // A face is cut along the diagonal from its first to its third corner: 0 1 3 2 gives the
        // triangles 0 1 3 and 0 3 2. Six faces make 12 triangles, 36 corners and 108 floats.
        for (int v : {f[0], f[1], f[2]}) add(v);
        for (int v : {f[0], f[2], f[3]}) add(v);
    }
    return c;
}

void put_bytes(std::vector<unsigned char>& b, const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
}

// A binary STL (little-endian, or with the count byte-swapped) of the given corners.
std::vector<unsigned char> binary_stl(const std::vector<float>& corners, const char* header, bool swap_count = false,
                                      int32_t count_override = -1) {
    // The header text must fit in these 80 bytes; the rest stays zero.
    std::vector<unsigned char> b(80, 0);
    std::memcpy(b.data(), header, std::strlen(header));
    // A negative override means the true count. Zero is a real override, which the count test
    // needs.
    int32_t n = count_override >= 0 ? count_override : static_cast<int32_t>(corners.size() / 9);
    // Only the count is swapped; the floats after it keep the byte order of the machine.
    if (swap_count) n = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(n)));
    put_bytes(b, &n, 4);
    for (size_t k = 0; k < corners.size() / 9; ++k) {
        const float normal[3] = {0, 0, 1};
        put_bytes(b, normal, 12);
        put_bytes(b, &corners[9 * k], 36);
        // Two zero bytes complete the 50-byte record: 12 for the normal, 36 for the corners and 2
        // here.
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

void write(const std::string& p, const std::vector<unsigned char>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}
void write(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// The closing line is a parameter so that a test can vary it or leave it out. Coordinates are
// printed with six decimals.
std::string text_stl(const std::vector<float>& c, const std::string& end = "endsolid VOXARA exporting\n") {
    std::string s = "solid VOXARA exporting\n";
    for (size_t k = 0; k < c.size() / 9; ++k) {
        s += "  facet normal 0 0 1\n    outer loop\n";
        for (int v = 0; v < 3; ++v)
            s += "      vertex " + std::to_string(c[9 * k + 3 * v]) + " " + std::to_string(c[9 * k + 3 * v + 1]) +
                 " " + std::to_string(c[9 * k + 3 * v + 2]) + "\n";
        s += "    endloop\n  endfacet\n";
    }
    return s + end;
}

// Owns the two buffers a reader allocates and releases them with free. Use a new one for each
// read, because a second read would overwrite the pointers, and do not copy it, because both
// copies would free the same buffers.
struct Surface {
    int m = 0, n = 0;
    float* points = nullptr;
    int* tris = nullptr;
    ~Surface() {
        std::free(points);
        std::free(tris);
    }
    int read(const std::string& p) { return KZixport_read_stls_param(p.c_str(), &m, &n, &points, &tris); }
};

TEST(IxportStl, RecognisesKinds) {
    kz_test::TempDir d;
    const auto cube = cube_corners();
    const std::string p = d.file("s.stl");
    // The header begins with the word "solid" on purpose: the kind must not be decided by that
    // word alone.
    write(p, binary_stl(cube, "solid but binary"));
    EXPECT_EQ(std::filesystem::file_size(p), 684u);
    EXPECT_EQ(KZixport_check_stl(p.c_str()), 1);
    // These are the lengths of the two forms of the block after the triangles in an imported part:
    // 24 floats in the older form, 36 in the newer.
    for (int extra : {96, 144}) {
        auto b = binary_stl(cube, "IMP5.2");
        b.resize(b.size() + extra, 0);
        write(p, b);
        EXPECT_EQ(KZixport_check_stl(p.c_str()), 2) << extra;
        Surface s;
        EXPECT_EQ(s.read(p), 1);
        // The 36 corners of the cube merge into its 8 distinct ones.
        EXPECT_EQ(s.m, 8);
    }
    write(p, binary_stl(cube, "x", true));
    EXPECT_EQ(KZixport_check_stl(p.c_str()), 3);
    Surface swapped;
    // The swapped kind is recognised but not read.
    EXPECT_EQ(swapped.read(p), -1);
    write(p, text_stl(cube));
    EXPECT_EQ(KZixport_check_stl(p.c_str()), 0);
    write(p, std::string("soli"));
    EXPECT_EQ(KZixport_check_stl(p.c_str()), -2);
    write(p, std::string("hello world, not a surface"));
    EXPECT_EQ(KZixport_check_stl(p.c_str()), -2);
    EXPECT_EQ(KZixport_check_stl(d.file("none").c_str()), -1);
}

TEST(IxportStl, TextReaderForms) {
    kz_test::TempDir d;
    const auto cube = cube_corners();
    const std::string p = d.file("t.stl");
    struct Case {
        std::string text;
        int rc, n;
    };
    std::string misspelled = text_stl(cube);
    // The replacement has the same six characters as the word it covers, so nothing else in the
    // text moves.
    misspelled.replace(misspelled.find("vertex"), 6, "vertx ");
    std::string blank = text_stl(cube);
    // The first line takes 23 characters, so a search from 30 passes the first facet and finds the
    // second. The blank line thus falls between two triangles.
    blank.insert(blank.find("  facet", 30), "\n");
    std::string comment = text_stl(cube);
    comment.insert(comment.find("  facet", 30), "# note\n");
    // The closing line may be misspelled or absent. A wrong keyword, a blank or comment line
    // between triangles, or a solid without triangles refuses the whole file.
    const Case cases[] = {
        {text_stl(cube), 1, 12},
        {text_stl(cube, "end solid\n"), 1, 12},
        {text_stl(cube, ""), 1, 12},
        {misspelled, -1, 0},
        {blank, -1, 0},
        {comment, -1, 0},
        {"solid x\nendsolid x\n", -1, 0},
    };
    for (const auto& c : cases) {
        write(p, c.text);
        Surface s;
        EXPECT_EQ(s.read(p), c.rc) << c.text.substr(0, 200);
        // A refused file leaves the count at 0.
        EXPECT_EQ(s.n, c.n);
        if (c.rc == 1) {
            EXPECT_EQ(s.m, 8);
        }
    }
    Surface s;
    EXPECT_EQ(KZixport_read_stl_ascii_param(d.file("none").c_str(), &s.m, &s.n, &s.points, &s.tris), 0);
}

TEST(IxportStl, BinaryReaderChecksCountAgainstFile) {
    kz_test::TempDir d;
    const auto cube = cube_corners();
    const std::string p = d.file("b.stl");
    // The file holds 12 triangles, so 13 is one too many. The largest count times 50 does not fit
    // in 32 bits, so a size check must not be fooled by overflow.
    for (int32_t count : {0, 13, 0x7fffffff}) {
        write(p, binary_stl(cube, "x", false, count));
        Surface s;
        EXPECT_EQ(KZixport_read_stl_binary_param(p.c_str(), &s.m, &s.n, &s.points, &s.tris), -1) << count;
        EXPECT_EQ(s.points, nullptr);
    }
    auto b = binary_stl(cube, "x");
    // One byte short of the 684 that 12 triangles need.
    b.resize(b.size() - 1);
    write(p, b);
    Surface s;
    EXPECT_EQ(KZixport_read_stl_binary_param(p.c_str(), &s.m, &s.n, &s.points, &s.tris), -1);
    write(p, binary_stl(cube, "x"));
    Surface ok;
    ASSERT_EQ(KZixport_read_stl_binary_param(p.c_str(), &ok.m, &ok.n, &ok.points, &ok.tris), 1);
    EXPECT_EQ(ok.n, 12);
    // Every triangle keeps its corners through the merge.
    for (int k = 0; k < 36; ++k)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(ok.points[3 * ok.tris[k] + a], cube[3 * k + a]);
}

TEST(IxportStl, MergeTolerance) {
    // The first two points are 0.0005 apart and become one; the last two are 0.002 apart and stay
    // separate. Four points therefore give three.
    const float c[12] = {0, 0, 0, 0.0005f, 0, 0, 5, 5, 5, 5.002f, 5, 5};
    int m = 0;
    float* pts = nullptr;
    int* idx = nullptr;
    ASSERT_EQ(KZixport_merge_points(4, c, &m, &pts, &idx), 1);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(idx[0], idx[1]);
    EXPECT_NE(idx[2], idx[3]);
    // The kept point has its exact input coordinate, not a rounded one.
    EXPECT_EQ(pts[3 * idx[3]], 5.002f);
    std::free(pts);
    std::free(idx);
    EXPECT_EQ(KZixport_merge_points(0, c, &m, &pts, &idx), -1);
}

TEST(IxportStl, CornerReaderKeepsEveryCornerAsItStands) {
    kz_test::TempDir d;
    // a small cube: every corner within 0.001 of others, which the merging readers would join
    std::vector<float> tiny = cube_corners();
    // The cube's edge is now 0.0005, below the merge distance.
    for (float& v : tiny) v *= 0.0005f;
    const std::string text = d.file("t.stl"), binary = d.file("b.stl"), missing = d.file("none.stl");
    write(text, text_stl(tiny));
    write(binary, binary_stl(tiny, "x"));
    for (const std::string& p : {binary, text}) {
        SCOPED_TRACE(p);
        int n = 0;
        float* c = nullptr;
        ASSERT_EQ(KZixport_read_stl_corners(p.c_str(), &n, &c), 1);
        ASSERT_EQ(n, 12);
        // Binary floats must come back bit for bit in value; the text went through decimal digits
        // and gets a small allowance.
        for (int k = 0; k < 108; ++k) EXPECT_NEAR(c[k], tiny[k], p == binary ? 0 : 1e-9f) << k;
        std::free(c);
    }
    // Starting from 5 shows that the refused read below sets the count to 0 itself.
    int n = 5;
    float* c = nullptr;
    EXPECT_EQ(KZixport_read_stl_corners(missing.c_str(), &n, &c), 0);
    write(binary, binary_stl(tiny, "x", false, 13));
    EXPECT_EQ(KZixport_read_stl_corners(binary.c_str(), &n, &c), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(c, nullptr);
}

// A text file of two solids: the corner reader takes both, the merging reader the first only; text after a
// solid's end that begins no solid is refused by the corner reader.
TEST(IxportStl, CornerReaderTakesEverySolidOfATextFile) {
    kz_test::TempDir d;
    const std::vector<float> cube = cube_corners();
    std::vector<float> far = cube;
    // Moved by 5 along each axis, the second cube shares no corner with the first.
    for (float& v : far) v += 5;
    const std::string first = text_stl(cube), second = text_stl(far);
    const struct {
        const char* what;
        std::string text;
        int rc, corners;
    } cases[] = {
        {"one solid", first, 1, 12},
        {"two solids", first + second, 1, 24},
        {"two solids, blank lines between", first + "\n  \n" + second + "\n", 1, 24},
        {"a word after the end", first + "junk\n" + second, -1, 0},
    };
    const std::string p = d.file("s.stl");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(p, c.text);
        int n = 0;
        float* got = nullptr;
        EXPECT_EQ(KZixport_read_stl_corners(p.c_str(), &n, &got), c.rc);
        EXPECT_EQ(n, c.corners);
        // The second solid starts after 12 triangles of nine floats, at element 108, whose value
        // is 0 + 5.
        if (n == 24) { EXPECT_NEAR(got[9 * 12], far[0], 1e-6); }
        std::free(got);
        Surface merged;
        // The merging reader stops at the end of the first solid, so it accepts even the file that
        // the corner reader refuses.
        EXPECT_EQ(merged.read(p), 1);
        EXPECT_EQ(merged.n, 12);
    }
}

TEST(IxportStl, ImportedPartRoundTripAndOlderForm) {
    kz_test::TempDir d;
    const std::string p = d.file("a.imp");
    const float pts[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0};  // triangle 1 is degenerate
    const int tris[6] = {0, 1, 2, 0, 1, 3};
    // Nine groups lie back to back in this array, with 6, 1, 3, 1, 3, 1, 9, 3 and 9 floats, 36 in
    // all. The pointer offsets in the calls below are their starts.
    float g[36];
    // The values 1 to 36 are all different, so a group stored in the wrong place shows up in the
    // comparison.
    for (int i = 0; i < 36; ++i) g[i] = static_cast<float>(i + 1);
    ASSERT_EQ(KZixport_write_imp_param(p.c_str(), 4, 2, pts, tris, g, g + 6, g + 7, g + 10, g + 11, g + 14, g + 15,
                                       g + 24, g + 27),
              1);
    EXPECT_EQ(KZixport_check_stl(p.c_str()), 2);
    std::vector<char> bytes(std::filesystem::file_size(p));
    std::ifstream(p, std::ios::binary).read(bytes.data(), static_cast<long>(bytes.size()));
    // Header and count, two triangles of 50 bytes, then the 36 floats of the groups.
    EXPECT_EQ(bytes.size(), 84u + 100u + 144u);
    float normal2[3];
    std::memcpy(normal2, bytes.data() + 84 + 50, 12);
    EXPECT_EQ(normal2[2], 1.0f);  // degenerate: (0, 0, 1)

    float o[36];
    Surface s;
    ASSERT_EQ(KZixport_read_imp_param(p.c_str(), &s.m, &s.n, &s.points, &s.tris, o, o + 6, o + 7, o + 10, o + 11,
                                      o + 14, o + 15, o + 24, o + 27),
              1);
    EXPECT_EQ(s.n, 2);
    EXPECT_EQ(s.m, 4);
    EXPECT_EQ(std::memcmp(o, g, sizeof g), 0);

    // The older form ends after group 7: groups 8 and 9 repeat groups 3 and 7.
    std::filesystem::resize_file(p, 84 + 100 + 96);
    Surface old;
    ASSERT_EQ(KZixport_read_imp_param(p.c_str(), &old.m, &old.n, &old.points, &old.tris, o, o + 6, o + 7, o + 10,
                                      o + 11, o + 14, o + 15, o + 24, o + 27),
              1);
    EXPECT_EQ(std::memcmp(o + 24, g + 7, 12), 0);
    EXPECT_EQ(std::memcmp(o + 27, g + 15, 36), 0);
    std::filesystem::resize_file(p, 84 + 100 + 95);
    Surface shortf;
    EXPECT_EQ(KZixport_read_imp_param(p.c_str(), &shortf.m, &shortf.n, &shortf.points, &shortf.tris, o, o + 6, o + 7,
                                      o + 10, o + 11, o + 14, o + 15, o + 24, o + 27),
              -1);
    EXPECT_EQ(shortf.points, nullptr);
    // The read before had put 6 here, so the refused read has overwritten the old values.
    EXPECT_EQ(o[5], 1.0f);  // defaults again

    // Four points allow the indices 0 to 3.
    const int bad[3] = {0, 1, 4};
    EXPECT_EQ(KZixport_write_imp_param(p.c_str(), 4, 1, pts, bad, g, g + 6, g + 7, g + 10, g + 11, g + 14, g + 15,
                                       g + 24, g + 27),
              -1);
    EXPECT_EQ(KZixport_write_imp_param(p.c_str(), 0, 1, pts, tris, g, g + 6, g + 7, g + 10, g + 11, g + 14, g + 15,
                                       g + 24, g + 27),
              0);
}

}  // namespace
