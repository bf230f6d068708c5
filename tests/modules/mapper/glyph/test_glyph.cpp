// glyph on a small mesh: a copy of the glyph at every node, its length, the limit and a refused component.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/mapper/filter_fixture.h"

namespace {

TEST_F(FilterTest, GlyphCopiesAtEveryNode) {
    // 10 nodes along x with vectors (k, 0, 0); an arrow of 7 nodes in two cell sets
    std::vector<float> xyz;
    for (int k = 0; k < 10; ++k) xyz.insert(xyz.end(), {static_cast<float>(k), 0, 0});
    OMobj_id f = result(1, xyz, {{"Point", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1}}, "f");
    std::vector<float> vec;
    for (int k = 0; k < 10; ++k) vec.insert(vec.end(), {static_cast<float>(k), 0, 0});
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 3, "disp", "mm");
    FLDset_node_data(f, 0, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 30, OM_SET_ARRAY_COPY);
    result(1, {0, 0, 0, 0, 0, 1, 0.1f, 0, 0.8f, -0.1f, 0, 0.8f, 0, 0.1f, 0.8f, 0, -0.1f, 0.8f, 0, 0, 0.5f},
           {{"Line", {0, 1}, 2}, {"Tri", {1, 2, 3, 1, 4, 5}, 3}}, "arrow");
    add("glyph", "gl", "in => <-.f; glyph => <-.arrow;");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("gl.out");
    EXPECT_EQ(m.nodes(), 70u);
    EXPECT_EQ(m.sets, (std::vector<std::string>{"Line", "Tri"}));
    EXPECT_EQ(m.cells("Line").size(), 2u * 10);
    EXPECT_EQ(m.cells("Tri").size(), 6u * 10);
    EXPECT_EQ(m.cells("Tri")[6], 8);  // copy 1: indexes raised by 7
    int type = DTYPE_LONG, size = 0;
    char* p = nullptr;
    ASSERT_EQ(FLDget_node_data(obj("gl.out"), 1, &type, &p, &size, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(size, 70);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(reinterpret_cast<int64_t*>(p)[i], i / 7);
    ARRfree(p);
    int id = 0;
    FLDget_node_data_id(obj("gl.out"), 1, &id);
    EXPECT_EQ(id, 671);
    // each copy carries its vector's length; with limit, vectors up to limit_val are suppressed (0 without
    // a null value)
    std::vector<float> v = node_values("gl.out");
    ASSERT_EQ(v.size(), 70u);
    EXPECT_EQ(v[3 * 7], 3.0f);
    set("gl.limit", 1);
    set("gl.limit_val", 3.0);
    EXPECT_EQ(rerun("gl"), 1);
    v = node_values("gl.out");
    ASSERT_EQ(v.size(), 70u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[7 * i], i <= 3 ? 0.0f : static_cast<float>(i)) << i;
    // a component index at the count is refused
    set("gl.glyph_comp", 1);
    EXPECT_EQ(rerun("gl"), 0);
    EXPECT_EQ(reports(), chain("glyph", {"node_data_ncomp is over.", "KZfunc_glyph"}));
}

// A field of points (nodes, no cell sets) takes a copy at every node; each copy's value is its vector's length,
// and the output's range spans the lengths.
TEST_F(FilterTest, GlyphOnAFieldOfPoints) {
    ASSERT_EQ(kz::kit::load_v_text("Field pts;"), 1);
    OMobj_id f = obj("pts");
    ASSERT_EQ(FLDset_nnodes(f, 3), 1);
    ASSERT_EQ(FLDset_nspace(f, 3), 1);
    std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    ASSERT_EQ(FLDset_coord(f, xyz.data(), 9, OM_SET_ARRAY_COPY), 1);
    std::vector<float> vec = {0, 0, -10, 0, 0, -12, 3, 4, 0};
    ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(f, 0, 3, "load", "N"), 1);
    ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 9, OM_SET_ARRAY_COPY), 1);
    result(1, {0, 0, 0, 0, 0, 1}, {{"Line", {0, 1}, 2}}, "arrow");
    add("glyph", "gl", "in => <-.pts; glyph => <-.arrow;");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("gl.out");
    EXPECT_EQ(m.nodes(), 6u);
    EXPECT_EQ(m.cells("Line").size(), 2u * 3);
    EXPECT_EQ(node_values("gl.out"), (std::vector<float>{10, 10, 12, 12, 5, 5}));
    float lo = 0, hi = 0;
    ASSERT_EQ(FLDget_node_data_minmax(obj("gl.out"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(lo, 5.0f);
    EXPECT_EQ(hi, 12.0f);
}

}  // namespace
