/*
 * Builds small shapes whose points, indexes and capacities can be worked out by hand, and checks
 * them in the builder's own memory and in the field it is written to. Points and cells are
 * gathered in a builder, either directly or through hash tables that share vertices, edge points
 * and crossings, and a separate call then copies the result into the output object. Labels take a
 * similar route through a store of their own. The output object outlives a builder and may be
 * written repeatedly, so several checks look for leftovers from the previous write. Arrays fetched
 * from the field must be released by the test, which the live array count confirms.
 */
#include <gtest/gtest.h>

#include "module_fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "geom/KZgeom.h"
#include "kit.h"

namespace {

// Gives each test a fresh pair of output objects: out, a field for geometry, and labels, a mesh
// with the string array that label output fills. Only labels has "text_values", which the label
// test uses to provoke a failure.
class Geom : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        ASSERT_EQ(kz::kit::load_v_text("Field out;\nMesh labels { string text_values[]; };\n"), 1);
        out = OMfind_str_subobj(OMroot_obj(), "out", OM_OBJ_RD);
        labels = OMfind_str_subobj(OMroot_obj(), "labels", OM_OBJ_RD);
    }
    void TearDown() override { KitFixture::TearDown(); }
    // Starts from -1, which no test expects, so a query that leaves n alone cannot pass for an
    // empty field.
    int ncell_sets() {
        int n = -1;
        FLDget_ncell_sets(out, &n);
        return n;
    }
    // Any failed step gives "?", which matches no expected name, so the comparison itself reports
    // the failure.
    std::string set_name(int i) {
        OMobj_id cs;
        char buf[32] = {};
        if (FLDget_cell_set(out, i, &cs) != 1 || FLDget_cell_set_name(cs, buf, sizeof buf) != 1) return "?";
        return buf;
    }
    OMobj_id out, labels;
};

// Frees the builder at the end of the scope, also when a failed ASSERT returns early from the
// test.
struct Builder {
    KgeomBuilder* b;
    explicit Builder(int kind) : b(KZgeom_create(kind)) {}
    ~Builder() { KZgeom_free(b); }
};

TEST_F(Geom, GrowthRulesAndCellChoice) {
    Builder g(1);
    ASSERT_NE(g.b, nullptr);
    std::vector<float> pts(250 * 3, 0.0f), vals(250, 1.0f);
    ASSERT_EQ(KZgeom_add_points(g.b, pts.data(), vals.data(), 250), 1);
    EXPECT_EQ(g.b->point_capacity, 310);
    const int32_t tri[3] = {0, 1, 2};
    for (int i = 0; i < 9; ++i) ASSERT_EQ(KZgeom_add_trilist(g.b, tri), 1);
    // Nine cells still fit in the first 10 places. The tenth would only just fill them, yet the
    // list already grows by 100, to 110.
    EXPECT_EQ(g.b->lists[KGEOM_TRI].capacity, 10);
    ASSERT_EQ(KZgeom_add_trilist(g.b, tri), 1);
    EXPECT_EQ(g.b->lists[KGEOM_TRI].capacity, 110);

    Builder c(0);
    float seven[21] = {};
    // The last two arguments are the point count and the cell dimension. Seven points match no
    // cell type, so the points are kept and no list gets an entry. Four points make a quad for
    // dimension 2 and a tetrahedron for 3 or 0.
    ASSERT_EQ(KZgeom_add_cell(c.b, seven, nullptr, 7, 3), 1);
    EXPECT_EQ(c.b->point_count, 7);
    for (auto& l : c.b->lists) EXPECT_EQ(l.count, 0);
    ASSERT_EQ(KZgeom_add_cell(c.b, seven, nullptr, 4, 2), 1);
    ASSERT_EQ(KZgeom_add_cell(c.b, seven, nullptr, 4, 3), 1);
    ASSERT_EQ(KZgeom_add_cell(c.b, seven, nullptr, 4, 0), 1);
    EXPECT_EQ(c.b->lists[KGEOM_QUAD].count, 1);
    EXPECT_EQ(c.b->lists[KGEOM_TET].count, 2);
    // The quad came after the seven loose points, so its nodes are 7 to 10.
    EXPECT_EQ(c.b->lists[KGEOM_QUAD].nodes[3], 10);
    EXPECT_EQ(KZgeom_add_cell(c.b, seven, nullptr, 9, 3), -1);

    Builder cyl(0);
    // Five points go in first to show that the cylinder's indexes start after existing points. It
    // adds 18 points and 32 triangles, so its nodes must run from 5 to 5 + 18 - 1 = 22.
    ASSERT_EQ(KZgeom_add_points(cyl.b, seven, nullptr, 5), 1);
    const float ends[6] = {0, 0, 0, 0, 0, 2};
    ASSERT_EQ(KZgeom_add_cylinder(cyl.b, ends, nullptr, 0.5f), 1);
    EXPECT_EQ(cyl.b->point_count, 23);
    const auto& t = cyl.b->lists[KGEOM_TRI];
    ASSERT_EQ(t.count, 32);
    int lo = 1000, hi = -1;
    for (int i = 0; i < 96; ++i) {
        lo = std::min(lo, t.nodes[i]);
        hi = std::max(hi, t.nodes[i]);
    }
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 22);
}

TEST_F(Geom, OutputCellSetsAndNodeData) {
    // An empty builder: no nodes, nspace 3, no node data, cell sets left alone.
    ASSERT_EQ(FLDadd_cell_set(out, "Line"), 1);
    Builder e(0);
    ASSERT_EQ(KZgeom_set_output(out, e.b), 1);
    xp_long nn = -1;
    FLDget_nnodes_n(out, &nn);
    EXPECT_EQ(nn, 0);
    EXPECT_EQ(ncell_sets(), 1);

    Builder t(3);
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0}, rgb[3] = {1, 0.5f, 0};
    ASSERT_EQ(KZgeom_add_cell_uniform(t.b, tri, rgb, 3, 2), 1);
    ASSERT_EQ(KZgeom_set_output(out, t.b), 1);
    // Still one set, but it is now "Tri": the "Line" set that the empty builder left in place has
    // been replaced.
    EXPECT_EQ(ncell_sets(), 1);
    EXPECT_EQ(set_name(0), "Tri");
    ASSERT_EQ(KZgeom_set_output_radius(out, t.b, 0.25f), 1);
    int ncomp = 0, id = 0;
    ASSERT_EQ(FLDget_node_data_ncomp(out, &ncomp), 1);
    EXPECT_EQ(ncomp, 2);
    ASSERT_EQ(FLDget_node_data_id(out, 0, &id), 1);
    EXPECT_EQ(id, 667);
    ASSERT_EQ(FLDget_node_data_id(out, 1, &id), 1);
    EXPECT_EQ(id, 668);
    char label[32] = {};
    ASSERT_EQ(FLDget_node_data_label(out, 0, label, sizeof label), 1);
    EXPECT_STREQ(label, "RGB");
    ASSERT_EQ(FLDget_node_data_label(out, 1, label, sizeof label), 1);
    EXPECT_STREQ(label, "RADIUS");
    int type = 0;
    char* data = nullptr;
    xp_long size = 0;
    ASSERT_EQ(FLDget_node_data_n(out, 1, &type, &data, &size, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(reinterpret_cast<float*>(data)[2], 0.25f);
    ARRfree(data);
    ASSERT_EQ(FLDget_node_data_n(out, 0, &type, &data, &size, OM_GET_ARRAY_RD), 1);
    // Three colour values per node put the green of node 2 at 2 * 3 + 1 = 7; the one colour given
    // must reach each node of the cell.
    EXPECT_EQ(reinterpret_cast<float*>(data)[7], 0.5f);
    ARRfree(data);

    // Written sets get consecutive indexes in the fixed list order.
    Builder m(0);
    const float pts[24] = {};
    ASSERT_EQ(KZgeom_add_points(m.b, pts, nullptr, 8), 1);
    const int32_t hex[8] = {0, 1, 2, 3, 4, 5, 6, 7}, line[2] = {0, 1};
    // The hexahedron is added before the line on purpose, since the sets must come out as "Line",
    // then "Hex".
    ASSERT_EQ(KZgeom_add_hexlist(m.b, hex), 1);
    ASSERT_EQ(KZgeom_add_linelists(m.b, line, 1), 1);
    ASSERT_EQ(KZgeom_init_output(out), 1);
    ASSERT_EQ(KZgeom_set_output(out, m.b), 1);
    ASSERT_EQ(ncell_sets(), 2);
    EXPECT_EQ(set_name(0), "Line");
    EXPECT_EQ(set_name(1), "Hex");
    ASSERT_EQ(FLDget_node_data_ncomp(out, &ncomp), 1);
    EXPECT_EQ(ncomp, 0);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

TEST_F(Geom, VertexAndEdgeHashesMakeEachPointOnce) {
    Builder g(0);
    KgeomVertexHash* vt[KGEOM_HASH_SIZE];
    KZgeom_hash_init_vertex(vt);
    const float p[3] = {1, 2, 3};
    EXPECT_EQ(KZgeom_hash_add_vertex(g.b, p, nullptr, vt, 5), 0);
    // Same coordinates under another key make a second point: vertices are matched by key, not by
    // position. Key 5 then finds point 0 again.
    EXPECT_EQ(KZgeom_hash_add_vertex(g.b, p, nullptr, vt, 1005), 1);
    EXPECT_EQ(KZgeom_hash_add_vertex(g.b, p, nullptr, vt, 5), 0);
    EXPECT_EQ(g.b->point_count, 2);
    KZgeom_hash_free_vertex(vt);

    KgeomEdgeHash* et[KGEOM_HASH_SIZE];
    KZgeom_hash_init_edge(et);
    const float p7[3] = {7, 0.1f, 0}, p3[3] = {3, 0.3f, 1};
    const float e73[6] = {p7[0], p7[1], p7[2], p3[0], p3[1], p3[2]};
    const float e37[6] = {p3[0], p3[1], p3[2], p7[0], p7[1], p7[2]};
    const int32_t v73[2] = {7, 3}, v37[2] = {3, 7};
    // One edge seen from both ends: 0.25 from node 7 towards 3 is 0.75 from node 3 towards 7, x =
    // 6 either way. Both calls must return the same point, index 2 after the two vertices above.
    const int a = KZgeom_hash_add_edgepoint(g.b, e73, 0.25f, nullptr, et, v73);
    const int b = KZgeom_hash_add_edgepoint(g.b, e37, 0.75f, nullptr, et, v37);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(g.b->point_count, 3);
    // The exact comparison holds only if the point is computed from the lower node number towards
    // the higher, although the first call named node 7 first. That keeps rounding independent of
    // the direction.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.b->points[6 + i], p3[i] + (p7[i] - p3[i]) * 0.75f);
    KZgeom_hash_free_edge(et);
}

TEST_F(Geom, CrossingsBecomeLines) {
    KgeomCrossHash* ct[KGEOM_HASH_SIZE];
    KZgeom_hash_init_cross(ct);
    const float coords[12] = {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0};
    const int32_t conn[4] = {0, 1, 3, 2};  // one quad cell
    const int32_t e1[4] = {1, 0, 2, 3};     // edge 0-1 at 0.25 from 1; edge 2-3 at 0.5
    const float t1[2] = {0.25f, 0.5f};
    ASSERT_EQ(KZgeom_hash_add_cross(e1, t1, ct), 1);
    // A second node of -1 turns the pair into a cell number, here cell 0, and its centre (1, 1, 0)
    // is the mean of the four corners.
    const int32_t e2[4] = {0, 2, 0, -1};    // edge 0-2 to the centre of cell 0
    const float t2[2] = {0.5f, 0.0f};
    ASSERT_EQ(KZgeom_hash_add_cross(e2, t2, ct), 1);
    Builder g(0);
    KZgeom_hash_cross_lines(0, ct, coords, conn, 4, g.b);
    ASSERT_EQ(g.b->lists[KGEOM_LINE].count, 2);
    // Line 1 joins (1.5, 0, 0) and (1, 2, 0); line 2 joins (1, 1, 0) and (0, 1, 0), in bucket order.
    std::vector<float> got(g.b->points, g.b->points + 12);
    // Looks for a point anywhere among the four line ends, because their order depends on the
    // buckets. Exact comparison works as these coordinates are exact in binary.
    auto has = [&got](float x, float y) {
        for (int i = 0; i < 4; ++i)
            if (got[3 * i] == x && got[3 * i + 1] == y) return true;
        return false;
    };
    EXPECT_TRUE(has(1.5f, 0.0f));  // 0.25 from node 1 towards node 0
    EXPECT_TRUE(has(1.0f, 2.0f));
    EXPECT_TRUE(has(1.0f, 1.0f));  // the cell's centre
    EXPECT_TRUE(has(0.0f, 1.0f));
    const int32_t full[4] = {4, 5, 6, 7};
    const float t[2] = {0.1f, 0.1f};
    // Four identical crossings are accepted and the fifth is refused with -1, so the room for one
    // entry is limited and callers must check the result.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(KZgeom_hash_add_cross(full, t, ct), 1);
    EXPECT_EQ(KZgeom_hash_add_cross(full, t, ct), -1);
    KZgeom_hash_free_cross(ct);
}

TEST_F(Geom, LabelsCutPadGrowAndWrite) {
    KgeomLabels* l = KZgeom_create_label(4);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(KZgeom_set_label_output(labels, l), 1);  // empty: field untouched
    const float p[3] = {1, 2, 3};
    ASSERT_EQ(KZgeom_add_label(l, p, "abcdefg"), 1);
    ASSERT_EQ(KZgeom_add_label(l, p, "xy"), 1);
    // Each text takes 4 + 1 bytes, so label i starts at i * 5. Longer texts are cut to four
    // characters and shorter ones are padded with zeros.
    EXPECT_EQ(std::string(l->texts, 5), std::string("abcd\0", 5));
    EXPECT_EQ(std::string(l->texts + 5, 5), std::string("xy\0\0\0", 5));
    // Brings the total to 99, one below the capacity; the hundredth label then triggers growth to
    // 200 just before the store would be full.
    for (int i = 2; i < 99; ++i) ASSERT_EQ(KZgeom_add_label(l, p, "z"), 1);
    EXPECT_EQ(l->capacity, 100);
    ASSERT_EQ(KZgeom_add_label(l, p, "last"), 1);
    EXPECT_EQ(l->capacity, 200);
    EXPECT_EQ(l->text_count, 100);
    ASSERT_EQ(KZgeom_init_label_output(labels), 1);
    ASSERT_EQ(KZgeom_set_label_output(labels, l), 1);
    char* s = nullptr;
    ASSERT_EQ(OMget_str_array_val(OMfind_str_subobj(labels, "text_values", OM_OBJ_RD), 0, &s, 0), 1);
    EXPECT_STREQ(s, "abcd");
    // This string is a plain heap block owned by the caller, unlike the field arrays, which go
    // back through ARRfree.
    std::free(s);
    EXPECT_EQ(KZgeom_set_label_output(out, l), -1);  // no "text_values"
    KZgeom_free_label(l);
}

}  // namespace

TEST_F(Geom, OutputCoordinatesAreTheBuildersPointsWhateverTheFieldHeldBefore) {
    // the same field written again and again: fewer, more, as many points as before, none, then after a reset
    for (int n : {3, 700, 700, 2, 0, 5}) {
        SCOPED_TRACE(n);
        if (n == 5) { ASSERT_EQ(KZgeom_init_output(out), 1); }
        Builder b(0);
        std::vector<float> pts(3 * static_cast<size_t>(n));
        // Adding n shifts the values with the size: the first coordinate is 3 for three points and
        // 2 for two, so data left from a run of another size shows up.
        for (size_t i = 0; i < pts.size(); ++i) pts[i] = 0.5f * static_cast<float>(i) + static_cast<float>(n);
        ASSERT_EQ(KZgeom_add_points(b.b, pts.data(), nullptr, n), 1);
        ASSERT_EQ(KZgeom_set_output(out, b.b), 1);
        xp_long nn = -1;
        ASSERT_EQ(FLDget_nnodes_n(out, &nn), 1);
        EXPECT_EQ(nn, n);
        float* c = nullptr;
        xp_long size = 0;
        ASSERT_EQ(FLDget_coord_n(out, &c, &size, OM_GET_ARRAY_RD), 1);
        EXPECT_EQ(std::vector<float>(c, c + size), pts);
        // With no points there may be no array to release, and the empty range above then compares
        // equal to the empty pts.
        if (c) ARRfree(c);
    }
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}
