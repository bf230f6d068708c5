/*
 * Drives the STL and DXF writers and the STL readers with a Field mesh and compares the files with
 * the expected sizes, text and normals. Before each test the fixture loads two Field objects:
 * build fills the first with nodes and one cell set, and the second takes what is read back. The
 * writers and readers answer 1 for done, 0 for an empty mesh or an absent input file, and -1 for
 * input they refuse.
 */
#include <gtest/gtest.h>

#include "module_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ixport/KZixport.h"
#include "kit.h"
#include "test_util.h"

namespace {

// Binary mode keeps line ends and raw floats unchanged. A file that cannot be opened gives an
// empty string.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The search resumes one character past the last hit, so overlapping hits count too.
size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

class IxportField : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        ASSERT_EQ(kz::kit::load_v_text("Field mesh;\nField back;\n"), 1);
        mesh = OMfind_str_subobj(OMroot_obj(), "mesh", OM_OBJ_RD);
        back = OMfind_str_subobj(OMroot_obj(), "back", OM_OBJ_RD);
    }
    void TearDown() override { KitFixture::TearDown(); }
    // A unit square of two quadrilaterals (or, with type "Tri", one degenerate and one proper triangle).
    void build(const char* type, int ncells, std::vector<int> conn) {
        ASSERT_EQ(FLDset_nnodes(mesh, 6), 1);
        ASSERT_EQ(FLDset_nspace(mesh, 3), 1);
        // Six points in the plane z = 0: nodes 0 to 3 go round the square from x = 0 to 1, and
        // nodes 4 and 5 lie at x = 2. The quadrilaterals 0 1 2 3 and 1 4 5 2 therefore share the
        // edge 1-2.
        float xyz[18] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};
        ASSERT_EQ(FLDset_coord(mesh, xyz, 18, OM_SET_ARRAY_COPY), 1);
        // Dropping the earlier cell sets lets a test call build again; otherwise the new set would
        // come second, which the writers refuse.
        ASSERT_EQ(FLDset_ncell_sets(mesh, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(mesh, type), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(mesh, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, ncells), 1);
        ASSERT_EQ(FLDset_node_connect_n(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY), 1);
    }
    OMobj_id mesh, back;
};

TEST_F(IxportField, QuadsExportAsTwoTrianglesInEveryFormat) {
    kz_test::TempDir d;
    build("Quad", 2, {0, 1, 2, 3, 1, 4, 5, 2});
    const auto txt = d.file("q.stl"), bin = d.file("b.stl"), swp = d.file("s.stl"), dxf = d.file("q.dxf");
    ASSERT_EQ(KZixport_write_stl_ascii(txt.c_str(), mesh, 0), 1);
    ASSERT_EQ(KZixport_write_stl_binary(bin.c_str(), mesh, 0, 1), 1);
    // Here the third argument is 1 and gives the file that the check reports as 3; in the call
    // above the fourth is 1 and turns the normals round.
    ASSERT_EQ(KZixport_write_stl_binary(swp.c_str(), mesh, 1, 0), 1);
    ASSERT_EQ(KZixport_write_dxf(dxf.c_str(), mesh), 1);
    const std::string t = slurp(txt);
    // A backward search limited to position 0 matches only at the very start, so this compares the
    // beginning of the file.
    EXPECT_EQ(t.rfind("solid VOXARA exporting\n  facet normal 0.00000000e+00 0.00000000e+00 1.00000000e+00\n"
                      "    outer loop\n      vertex 0.00000000e+00 0.00000000e+00 0.00000000e+00\n", 0),
              0u);
    EXPECT_EQ(count_of(t, "endfacet"), 4u);
    EXPECT_EQ(t.substr(t.size() - 26), "endsolid VOXARA exporting\n");
    // An 80-byte header and a 4-byte count come first, then 50 bytes a triangle: 84 + 4 * 50 =
    // 284.
    EXPECT_EQ(std::filesystem::file_size(bin), 84u + 4 * 50);
    EXPECT_EQ(KZixport_check_stl(bin.c_str()), 1);
    EXPECT_EQ(KZixport_check_stl(swp.c_str()), 3);
    const std::string b = slurp(bin);
    float n[3];
    std::memcpy(n, b.data() + 84, 12);
    EXPECT_EQ(n[2], -1.0f);  // reversed
    const std::string x = slurp(dxf);
    EXPECT_EQ(count_of(x, "3DFACE"), 4u);
    EXPECT_EQ(x.rfind("999\nVOXARA exporting\n  0\nSECTION\n  2\nHEADER\n", 0), 0u);
    EXPECT_EQ(x.substr(x.size() - 18), "  0\nENDSEC\n  0\nEOF");
    EXPECT_NE(x.find("  0\n3DFACE\n  8\n0\n 10\n0.000000\n 20\n0.000000\n 30\n0.000000\n 11\n1.000000\n"),
              std::string::npos);

    // Read back into a field with a colour: the six points merged, four triangles.
    const float rgb[3] = {1, 0, 0};
    // Four triangles bring 12 corners, and the merge leaves the 6 distinct points.
    ASSERT_EQ(KZixport_read_stls(bin.c_str(), rgb, back), 1);
    xp_long nn = 0;
    ASSERT_EQ(FLDget_nnodes_n(back, &nn), 1);
    EXPECT_EQ(nn, 6);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(back, 0, &cs), 1);
    xp_long nc = 0;
    ASSERT_EQ(FLDget_ncells_n(cs, &nc), 1);
    EXPECT_EQ(nc, 4);
    char label[16] = {};
    ASSERT_EQ(FLDget_node_data_label(back, 0, label, sizeof label), 1);
    EXPECT_STREQ(label, "RGB");
    EXPECT_EQ(KZixport_read_stls(swp.c_str(), nullptr, back), -1);
    EXPECT_EQ(KZixport_read_stl_ascii(d.file("none").c_str(), nullptr, back), 0);
}

TEST_F(IxportField, RefusedAndEmptyFields) {
    kz_test::TempDir d;
    const auto p = d.file("o.stl");
    // No nodes: 0 and no file.
    EXPECT_EQ(KZixport_write_stl_ascii(p.c_str(), mesh, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(p));
    // Tetrahedra are refused; so is a second cell set and a node index beyond the nodes.
    build("Tet", 1, {0, 1, 2, 4});
    EXPECT_EQ(KZixport_write_stl_binary(p.c_str(), mesh, 0, 0), -1);
    // Six nodes allow the indices 0 to 5, so the 9 in the second triangle is out of range.
    build("Tri", 2, {0, 1, 1, 1, 2, 9});
    EXPECT_EQ(KZixport_write_dxf(p.c_str(), mesh), -1);
    build("Tri", 1, {0, 1, 2});
    ASSERT_EQ(FLDadd_cell_set(mesh, "Tri"), 1);
    EXPECT_EQ(KZixport_write_stl_ascii(p.c_str(), mesh, 0), -1);
    build("Tri", 0, {});
    EXPECT_EQ(KZixport_write_stl_ascii(p.c_str(), mesh, 0), 0);
    // The refused calls above used the same path, so this also shows that none of them left a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(p));
    // A degenerate triangle gets the normal (0, 0, 1).
    build("Tri", 2, {0, 1, 4, 0, 1, 2});
    // Nodes 0, 1 and 4 lie on one line at x = 0, 1 and 2, so the first triangle has no area and no
    // normal of its own.
    ASSERT_EQ(KZixport_write_stl_binary(p.c_str(), mesh, 0, 0), 1);
    const std::string b = slurp(p);
    float n[3];
    std::memcpy(n, b.data() + 84, 12);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[2], 1.0f);
    EXPECT_EQ(KZixport_write_stl_binary("x", mesh, 0, 0), -1);
}

}  // namespace
