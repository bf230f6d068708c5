// write_export: merged mesh blocks or one field as STL or DXF.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fld.h"
#include "ixport/KZixport.h"
#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace fs = std::filesystem;

namespace {

// A surface field: points and one cell set of the given type (3 or 4 nodes per cell).
void put_surface(OMobj_id f, const std::vector<float>& xyz, const char* type, const std::vector<int>& conn, int per) {
    ASSERT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xyz.size() / 3)), 1);
    ASSERT_EQ(FLDset_nspace(f, 3), 1);
    ASSERT_EQ(FLDset_coord(f, const_cast<float*>(xyz.data()), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
    ASSERT_EQ(FLDadd_cell_set(f, type), 1);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
    ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size() / per)), 1);
    std::vector<xp_long> c(conn.begin(), conn.end());
    ASSERT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
}

// Triangles of a binary STL as 9 corner coordinates each; the count word read in the given byte order.
std::vector<std::array<float, 9>> read_stl(const std::string& path, bool swapped) {
    const std::string b = kz_test::read_text(path);
    std::vector<std::array<float, 9>> out;
    if (b.size() < 84) return out;
    auto word = [&](size_t at) {
        unsigned char q[4];
        std::memcpy(q, b.data() + at, 4);
        if (swapped) std::swap(q[0], q[3]), std::swap(q[1], q[2]);
        uint32_t v;
        std::memcpy(&v, q, 4);
        return v;
    };
    const uint32_t n = word(80);
    EXPECT_EQ(b.size(), 84u + 50u * n);
    for (uint32_t t = 0; t < n && 84 + 50 * (t + 1) <= b.size(); ++t) {
        std::array<float, 9> tri;
        for (int k = 0; k < 9; ++k) {
            const uint32_t v = word(84 + 50 * t + 12 + 4 * k);
            std::memcpy(&tri[k], &v, 4);
        }
        out.push_back(tri);
    }
    return out;
}

class Export : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiBase mb;");
        add("write_export", "we", "in1 => <-.mb;");
    }
    OMobj_id slot(int s) {
        OMobj_id f;
        EXPECT_EQ(KZvacs_get_mblock_field(obj("mb"), s, &f), 1);
        return f;
    }
    void use(std::vector<int> slots, int nodes, int shells) {
        std::vector<int> roi(7, 0), imp(7, 0);
        for (int s : slots) (s < 7 ? roi[s] : imp[s - 7]) = 1;
        set_array("mb.roigrp", OM_TYPE_INT, roi);
        set_array("mb.impgrp", OM_TYPE_INT, imp);
        set("mb.total_grp", static_cast<int>(slots.size()));
        set("mb.total_nnodes", nodes);
        set("mb.total_nshell", shells);
    }
    int write(const std::string& name, int mode, int in_mode = 0) {
        set("we.filename", name);
        set("we.mode", mode);
        set("we.in_mode", in_mode);
        set("we.go_write", ++go);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    kz_test::TempDir root;
    int go = 0;
};

TEST_F(Export, MergesTheSwitchedOnTriangleSlotsInSlotOrder) {
    // slot 1: 4 points, 2 triangles; slot 8 (import 2): 3 points, 1 triangle; slot 3: quadrilaterals, left out
    put_surface(slot(1), {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "Tri", {0, 1, 2, 0, 2, 3}, 3);
    put_surface(slot(8), {5, 5, 5, 6, 5, 5, 5, 6, 5}, "Tri", {0, 1, 2}, 3);
    put_surface(slot(3), {0, 0, 9, 1, 0, 9, 1, 1, 9, 0, 1, 9}, "Quad", {0, 1, 2, 3}, 4);
    put_surface(slot(4), {0, 0, 7, 1, 0, 7, 1, 1, 7}, "Tri", {0, 1, 2}, 3);  // switched off
    use({1, 3, 8}, 11, 4);
    const std::string bin = root.file("all.stl");
    ASSERT_EQ(write(bin, 1), 1) << messages();
    auto tris = read_stl(bin, false);
    ASSERT_EQ(tris.size(), 3u);
    EXPECT_EQ(tris[2], (std::array<float, 9>{5, 5, 5, 6, 5, 5, 5, 6, 5}));  // the second slot's points, shifted
    EXPECT_EQ(tris[1], (std::array<float, 9>{0, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(geti("we.stock.nnodes"), 0);  // cleared after the export

    ASSERT_EQ(write(root.file("swapped.stl"), 2), 1);
    EXPECT_EQ(read_stl(root.file("swapped.stl"), true), tris);
    ASSERT_EQ(write(root.file("all.txt"), 0), 1);
    const std::string ascii = kz_test::read_text(root.file("all.txt"));
    size_t facets = 0;
    for (size_t at = 0; (at = ascii.find("facet normal", at)) != std::string::npos; ++at) ++facets;
    EXPECT_EQ(facets, 3u);
    ASSERT_EQ(write(root.file("all.dxf"), 3), 1);
    const std::string dxf = kz_test::read_text(root.file("all.dxf"));
    size_t faces = 0;
    for (size_t at = 0; (at = dxf.find("3DFACE", at)) != std::string::npos; ++at) ++faces;
    EXPECT_EQ(faces, 3u);
    ASSERT_EQ(write(root.file("none.stl"), 4), 1);  // no such format: nothing written
    EXPECT_FALSE(fs::exists(root.file("none.stl")));
    EXPECT_TRUE(messages().empty()) << messages();
}

TEST_F(Export, NothingToExportAndRefusals) {
    put_surface(slot(3), {0, 0, 9, 1, 0, 9, 1, 1, 9, 0, 1, 9}, "Quad", {0, 1, 2, 3}, 4);
    use({3}, 4, 1);
    ASSERT_EQ(write(root.file("q.stl"), 1), 1);
    EXPECT_FALSE(fs::exists(root.file("q.stl")));
    use({}, 0, 0);
    ASSERT_EQ(write(root.file("q.stl"), 1), 1);
    EXPECT_FALSE(fs::exists(root.file("q.stl")));
    EXPECT_TRUE(messages().empty()) << messages();

    EXPECT_EQ(write("x", 1), 0);
    EXPECT_NE(messages().find("write_export : Error!! filename undefined!!"), std::string::npos);
    EXPECT_NE(messages().find("write_export : Error!! KZfunc_write_export_mode0"), std::string::npos);
    clear_records();
    EXPECT_EQ(write(root.file("q.stl"), 1, 2), 0);
    EXPECT_NE(messages().find("write_export : Error!! unknown in_mode"), std::string::npos);
    clear_records();
    // one field as it is
    tri_surface("surf", 2.0f);
    load("we.in2 => <-.surf;");
    ASSERT_EQ(write(root.file("one.stl"), 1, 1), 1) << messages();
    EXPECT_EQ(read_stl(root.file("one.stl"), false).size(), 8u);
    EXPECT_EQ(write(root.file("nowhere/one.stl"), 1, 1), 0);
    EXPECT_NE(messages().find("write_export : Error!! KZixport_write_stl_binary"), std::string::npos);
}

}  // namespace
