/*
 * Writes STL files and reads them back with separate small parsers, then feeds generated FIDAP
 * neutral texts to the importer and checks the rebuilding of part boundaries. The text builders
 * number nodes from 1, as the files do, while the arrays that come back count from 0. The expected
 * return codes are 1 for success, 0 for a file that cannot be opened or created, and -1 for
 * refused arguments or content.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "futil/KZbinio.h"
#include "filter/KZfilter_ixforms.h"
#include "test_util.h"

namespace {

// A unit tetrahedron's outer surface plus one collinear triangle.
const float kCoords[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0};
// The first four triangles wind so that their normals point outwards: (0, 2, 1) gives (0, 0, -1).
// The last one uses nodes at x = 0, 1 and 2 on one line, so its cross product is zero.
const int kTris[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 0, 1, 4};

// Both readers fill this record, so one set of expected values serves both formats. v holds the
// three corners one after another, x, y, z each.
struct Facet {
    float n[3];
    float v[9];
};

// Reads a binary STL independently of the writer: 80-byte header, count, 50 bytes per facet.
bool read_binary_stl(const std::string& path, std::string& header, std::vector<Facet>& out) {
    std::ifstream f(path, std::ios::binary);
    char h[80];
    uint32_t n = 0;
    if (!f.read(h, 80) || !f.read(reinterpret_cast<char*>(&n), 4)) return false;
    // The text ends at the first zero byte, or after 80 bytes if there is none.
    header.assign(h, strnlen(h, 80));
    out.resize(n);
    for (auto& fc : out) {
        // A facet is read as a whole 50-byte block because Facet has only 48 bytes: 12 for the
        // normal and 36 for the corners. The last two bytes are skipped.
        char rec[50];
        if (!f.read(rec, 50)) return false;
        std::memcpy(fc.n, rec, 12);
        std::memcpy(fc.v, rec + 12, 36);
    }
    // Bytes left after the last facet make the read fail, so the stored count has to match the
    // file length exactly.
    return f.peek() == EOF;
}

bool read_ascii_stl(const std::string& path, std::vector<Facet>& out) {
    std::ifstream f(path);
    std::string word;
    f >> word;
    if (word != "solid") return false;
    // Drops the rest of the first line, so the solid's name is not taken for a keyword.
    std::getline(f, word);
    while (f >> word) {
        if (word == "endsolid") return true;
        if (word != "facet") return false;
        Facet fc;
        // word swallows the keyword before the normal and then the two words that open the loop.
        // The layout is checked only at "facet" and "endfacet".
        f >> word >> fc.n[0] >> fc.n[1] >> fc.n[2] >> word >> word;
        for (int k = 0; k < 3; ++k) f >> word >> fc.v[3 * k] >> fc.v[3 * k + 1] >> fc.v[3 * k + 2];
        f >> word >> word;
        if (word != "endfacet") return false;
        out.push_back(fc);
    }
    // The input ended without "endsolid", so a file that was cut off is refused even if all its
    // facets were complete.
    return false;
}

}  // namespace

TEST(StlExport, BinaryAndTextReadBackWithNormals) {
    kz_test::TempDir dir;
    const std::string bin = dir.file("a.stl"), txt = dir.file("b.stl");
    ASSERT_EQ(KZixforms_write_stl_binary(bin.c_str(), 5, kCoords, kTris), 1);
    ASSERT_EQ(KZixforms_write_stl_ascii(txt.c_str(), 5, kCoords, kTris), 1);
    // 84 bytes are the 80-byte header and the 4-byte count, so five facets give 334.
    EXPECT_EQ(kz::file_size64(bin), 84 + 50 * 5);
    std::string header;
    std::vector<Facet> fb, fa;
    ASSERT_TRUE(read_binary_stl(bin, header, fb));
    ASSERT_TRUE(read_ascii_stl(txt, fa));
    EXPECT_EQ(header, "VOXARA exporting");
    ASSERT_EQ(fb.size(), 5u);
    ASSERT_EQ(fa.size(), 5u);
    // The fourth normal belongs to the slanted face, with equal parts on all axes. The collinear
    // triangle must get (0, 0, 1) and not the NaN that dividing by a zero length would give.
    const float want[5][3] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1 / std::sqrt(3.f), 1 / std::sqrt(3.f), 1 / std::sqrt(3.f)}, {0, 0, 1}};
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(fb[i].n[c], want[i][c], 1e-6) << i;
            EXPECT_NEAR(fa[i].n[c], want[i][c], 1e-6) << i;
            for (int k = 0; k < 3; ++k) {
                // Corners are compared exactly because 0, 1 and 2 survive the trip through decimal
                // text. The normals are computed and need a tolerance.
                EXPECT_EQ(fb[i].v[3 * k + c], kCoords[3 * kTris[3 * i + k] + c]);
                EXPECT_EQ(fa[i].v[3 * k + c], kCoords[3 * kTris[3 * i + k] + c]);
            }
        }
    std::ifstream t(txt);
    std::string first;
    std::getline(t, first);
    EXPECT_EQ(first, "solid VOXARA exporting");
    std::getline(t, first);
    // The text comparison also fixes the number format, and it would fail on a negative zero,
    // which the numeric checks above let pass.
    EXPECT_EQ(first, "  facet normal 0.00000000e+00 0.00000000e+00 -1.00000000e+00");
}

TEST(StlExport, EmptyBadPathAndUncreatableFile) {
    kz_test::TempDir dir;
    const std::string bin = dir.file("e.stl"), txt = dir.file("e.txt");
    // With a count of zero the arrays may be null. The result is still a complete file.
    ASSERT_EQ(KZixforms_write_stl_binary(bin.c_str(), 0, nullptr, nullptr), 1);
    EXPECT_EQ(kz::file_size64(bin), 84);
    ASSERT_EQ(KZixforms_write_stl_ascii(txt.c_str(), 0, nullptr, nullptr), 1);
    std::ifstream t(txt);
    std::stringstream ss;
    ss << t.rdbuf();
    EXPECT_EQ(ss.str(), "solid VOXARA exporting\nendsolid VOXARA exporting\n");
    // Paths of one or no characters are refused with -1, whereas a usable path in a folder that
    // does not exist gives 0.
    EXPECT_EQ(KZixforms_write_stl_binary("x", 1, kCoords, kTris), -1);
    EXPECT_EQ(KZixforms_write_stl_ascii("", 1, kCoords, kTris), -1);
    const std::string nodir = dir.file("no/such.stl");
    EXPECT_EQ(KZixforms_write_stl_binary(nodir.c_str(), 1, kCoords, kTris), 0);
    EXPECT_EQ(KZixforms_write_stl_ascii(nodir.c_str(), 1, kCoords, kTris), 0);
}

namespace {

std::string group_line(long count, long per, long geom) {
    std::string s(90, ' ');
    // Overwrites blanks in place, so later labels keep their columns whatever the length of the
    // numbers. The element count has 10 columns, 25 to 34, before the next label starts.
    auto put = [&](std::size_t at, const std::string& t) { s.replace(at, t.size(), t); };
    put(0, "GROUP:");
    put(8, "1");
    put(15, "ELEMENTS:");
    put(25, std::to_string(count));
    put(35, "NODES:");
    put(45, std::to_string(per));
    put(60, "GEOMETRY:");
    put(76, std::to_string(geom));
    put(80, "TYPE: 1");
    return s;
}

// per is the number of nodes of each element, and geom is the geometry number for the group
// header. The tests use 4 and 5 for tetrahedra, 3 and 2 for triangles. elems holds node numbers
// from 1.
struct Group {
    int per, geom;
    std::vector<std::vector<long>> elems;
};

// A FIDAP neutral file with the given nodes and groups; nelem_decl overrides the declared total.
std::string fidap_text(const std::vector<std::array<float, 3>>& nodes, const std::vector<Group>& groups,
                       long nelem_decl = -1) {
    long ne = 0;
    for (const auto& g : groups) ne += static_cast<long>(g.elems.size());
    std::ostringstream o;
    o << "** FIDAP NEUTRAL FILE\ntitle\nVERSION 8.6\n date\n   NO. OF NODES   NO. ELEMENTS\n";
    // Four nodes and one tetrahedron in one group give "4 1 1 3 3". A nelem_decl of 0 or more
    // replaces only the second number, so the header can disagree with the groups that follow.
    o << nodes.size() << " " << (nelem_decl >= 0 ? nelem_decl : ne) << " " << groups.size() << " 3 3\n";
    o << "NODAL COORDINATES\n";
    for (std::size_t i = 0; i < nodes.size(); ++i)
        o << (i + 1) << " " << nodes[i][0] << " " << nodes[i][1] << " " << nodes[i][2] << "\n";
    o << "BOUNDARY CONDITIONS\nELEMENT GROUPS\n";
    // Element numbers run on across the groups and do not restart at 1.
    long id = 1;
    for (const auto& g : groups) {
        o << group_line(static_cast<long>(g.elems.size()), g.per, g.geom) << "\nENTITY NAME: x\n";
        for (const auto& e : g.elems) {
            o << id++;
            for (long v : e) o << " " << v;
            o << "\n";
        }
    }
    return o.str();
}

std::vector<std::array<float, 3>> grid_nodes(int n) {
    std::vector<std::array<float, 3>> v;
    // z equals the index, so a coordinate read back tells which node it belongs to.
    for (int i = 0; i < n; ++i) v.push_back({static_cast<float>(i % 3), static_cast<float>(i % 5), static_cast<float>(i)});
    return v;
}

// A strip of n tetrahedra from node first (1-based), each sharing a face with the next.
std::vector<std::vector<long>> strip(int first, int n) {
    std::vector<std::vector<long>> e;
    // n tetrahedra use n + 3 nodes: strip(1, 10) covers nodes 1 to 13 and strip(20, 30) covers 20
    // to 52, so the two strips have no node in common.
    for (int k = 0; k < n; ++k) e.push_back({first + k, first + k + 1, first + k + 2, first + k + 3});
    return e;
}

// Owns the arrays of one read and frees them at the end of its scope. Use a new object after each
// successful read and do not copy it, because the destructor frees whatever the pointers hold at
// that time.
struct Fidap {
    int nnodes = 0, nsolid = 0, ncluster = 0;
    float* coords = nullptr;
    int *solist = nullptr, *clusterof = nullptr;
    ~Fidap() {
        std::free(coords);
        std::free(solist);
        std::free(clusterof);
    }
    int read(const std::string& path) {
        return KZixforms_read_fidap_param(path.c_str(), &nnodes, &nsolid, &ncluster, &coords, &solist, &clusterof);
    }
};

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(FidapImport, GroupsSplitIntoPartsNumberedBySize) {
    kz_test::TempDir dir;
    const std::string path = dir.file("vx_tmp.FDNEUT");
    // a triangle group, then a tetrahedral group of two separate tetrahedra
    write_text(path, fidap_text(grid_nodes(8), {{3, 2, {{1, 2, 3}}}, {4, 5, {{1, 2, 3, 4}, {5, 6, 7, 8}}}}));
    {
        Fidap f;
        ASSERT_EQ(f.read(path), 1);
        EXPECT_EQ(f.nnodes, 8);
        // The triangle group adds no solids, but the node count still covers the whole file.
        EXPECT_EQ(f.nsolid, 2);
        EXPECT_EQ(f.ncluster, 2);
        EXPECT_EQ(std::vector<int>(f.clusterof, f.clusterof + 2), (std::vector<int>{0, 1}));
        // (a, b, c, d) is kept as (d, c, a, b) from 0
        EXPECT_EQ(std::vector<int>(f.solist, f.solist + 4), (std::vector<int>{3, 2, 0, 1}));
        EXPECT_EQ(f.coords[3 * 7 + 2], 7.0f);
    }
    // groups of 10 and 30 connected solids: the larger part is 0, the solids stay in group order
    write_text(path, fidap_text(grid_nodes(60), {{4, 5, strip(1, 10)}, {4, 5, strip(20, 30)}}));
    Fidap f;
    ASSERT_EQ(f.read(path), 1);
    EXPECT_EQ(f.nsolid, 40);
    EXPECT_EQ(f.ncluster, 2);
    // Solid 0 lies in the strip of 10 and solid 39 in the strip of 30. Numbering by size therefore
    // gives the first group part 1, while the order of the solids is unchanged.
    EXPECT_EQ(f.clusterof[0], 1);
    EXPECT_EQ(f.clusterof[39], 0);
    EXPECT_EQ(f.solist[2], 0);  // first solid of the first group
}

TEST(FidapImport, RefusesBadOrHostileFiles) {
    kz_test::TempDir dir;
    const std::string path = dir.file("bad.FDNEUT");
    Fidap f;
    EXPECT_EQ(f.read(dir.file("missing")), 0);
    const std::string good = fidap_text(grid_nodes(4), {{4, 5, {{1, 2, 3, 4}}}});
    struct Case {
        const char* what;
        std::string text;
    };
    std::string big_count = good;
    // Replaces the start of the count line, so the header declares 999999999 nodes while four node
    // lines follow.
    big_count.replace(big_count.find("4 1 1 3"), 7, "999999999 1 1 3");
    // Each text departs from the valid one. Cutting the last 12 characters, for instance, removes
    // the only element line and the end of the line before it, so the group announces one element
    // and has none.
    const Case cases[] = {
        {"not FIDAP", "** NASTRAN\n" + good.substr(good.find('\n') + 1)},
        {"element node beyond the nodes", fidap_text(grid_nodes(4), {{4, 5, {{1, 2, 3, 9}}}})},
        {"element node 0", fidap_text(grid_nodes(4), {{4, 5, {{0, 2, 3, 4}}}})},
        {"group larger than declared", fidap_text(grid_nodes(8), {{4, 5, {{1, 2, 3, 4}, {5, 6, 7, 8}}}}, 1)},
        {"no tetrahedron", fidap_text(grid_nodes(4), {{3, 2, {{1, 2, 3}}}})},
        {"node count beyond the file", big_count},
        {"truncated", good.substr(0, good.size() - 12)},
        {"node number out of range", [&] {
             std::string t = good;
             t.replace(t.find("\n4 "), 3, "\n7 ");
             return t;
         }()},
    };
    for (const auto& c : cases) {
        write_text(path, c.text);
        // A new object for each case, so the null and zero checks cannot be affected by an earlier
        // case.
        Fidap g;
        EXPECT_EQ(g.read(path), -1) << c.what;
        EXPECT_EQ(g.coords, nullptr) << c.what;
        EXPECT_EQ(g.nsolid, 0) << c.what;
    }
    write_text(path, good);
    // f already went through the read of a missing file, which must not hinder this one.
    EXPECT_EQ(f.read(path), 1);
}

TEST(FidapImport, ReconstructionFindsPartBoundariesAndRenumbersByZ) {
    // two tetrahedra of different parts sharing the face (1, 2, 3)
    float coords[] = {0, 0, 5, 1, 0, 1, 0, 1, 1, 0, 0, 2, 3, 3, 0};
    const int solist[] = {0, 1, 2, 3, 1, 2, 3, 4};
    const int parts[] = {0, 1};
    int nshell, npairs, *newsol, *shlist, *shpairs, *pairlist;
    // coords is both input and output: the call rewrites it in the new node order, so the old
    // numbers in solist no longer fit it afterwards.
    ASSERT_EQ(KZixforms_reconstruct_fidap(5, 2, solist, parts, coords, &nshell, &npairs, &newsol, &shlist, &shpairs,
                                          &pairlist),
              1);
    // Two tetrahedra have 8 faces. The shared one stays, once for each side, because its solids
    // belong to different parts.
    EXPECT_EQ(nshell, 8);
    std::multiset<std::pair<int, int>> sp;
    for (int i = 0; i < nshell; ++i) sp.insert({shpairs[2 * i], shpairs[2 * i + 1]});
    EXPECT_EQ(sp.count({0, 1}), 1u);
    EXPECT_EQ(sp.count({1, 0}), 1u);
    std::set<std::pair<int, int>> pl;
    // pairlist names each combination once, although three triangles of each part face the
    // outside. -1 stands for outside.
    for (int i = 0; i < npairs; ++i) pl.insert({pairlist[2 * i], pairlist[2 * i + 1]});
    EXPECT_EQ(pl, (std::set<std::pair<int, int>>{{0, -1}, {1, -1}, {0, 1}, {1, 0}}));
    EXPECT_EQ(npairs, 4);
    // z order: node 4 (z 0), node 2 (z 1, y 1) after node 1 (z 1, y 0), node 3 (z 2), node 0 (z 5)
    const float want[] = {3, 3, 0, 1, 0, 1, 0, 1, 1, 0, 0, 2, 0, 0, 5};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(coords[i], want[i]);
    // The new numbers are 4 to 0, 1 to 1, 2 to 2, 3 to 3 and 0 to 4, so (0, 1, 2, 3) becomes (4,
    // 1, 2, 3) and (1, 2, 3, 4) becomes (1, 2, 3, 0).
    EXPECT_EQ(std::vector<int>(newsol, newsol + 8), (std::vector<int>{4, 1, 2, 3, 1, 2, 3, 0}));
    for (int i = 0; i < 3 * nshell; ++i) EXPECT_TRUE(shlist[i] >= 0 && shlist[i] < 5);
    for (int* p : {newsol, shlist, shpairs, pairlist}) std::free(p);
}
