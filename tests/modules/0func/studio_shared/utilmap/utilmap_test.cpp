/*
 * Runs the contour, cut, isoline, isosurface, outer-face and resampling calls on small inputs
 * whose results can be worked out by hand. The fixture loads the fields into the object tree, and
 * the mesh tests fill the input field so that a node's value is 10 times its x coordinate; a level
 * of 25 therefore lies at x = 2.5. The call under test writes the output fields, which are read
 * back through the FLD functions. The calls answer 1 on success and -1 for a refused request.
 * Arrays fetched for reading are released with ARRfree.
 */
#include <gtest/gtest.h>

#include "module_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit.h"
#include "util.h"
#include "utilmap/KZutilmap.h"

namespace {

// Holds the ids of one input and two output fields, looked up afresh for each test. The mesh
// helpers write only to the input field, so whatever a test finds in an output came from the call
// under test.
class Utilmap : public KitFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the text below is loaded into the object tree
        // and find searches from its root. A fatal failure here keeps the test body from running.
        KitFixture::SetUp();
        ASSERT_EQ(kz::kit::load_v_text("Field in;\nField out;\nField out2;\n"
                                       "group Kiso { long nnodes = 0; long min_node[]; long max_node[]; float tpar[]; };\n"
                                       "Kiso interp;\ngroup Krefs { group &cell_set[]; };\nKrefs refs;\n"),
                  1);
        in = find("in");
        out = find("out");
        out2 = find("out2");
    }
    void TearDown() override { KitFixture::TearDown(); }
    OMobj_id find(const char* p) { return OMfind_str_subobj(OMroot_obj(), p, OM_OBJ_RD); }
    // A row of nodes along x carrying the value 10 x, meshed by the given cells.
    void build(int nnodes, const char* type, std::vector<int> conn, int npc, int veclen = 1) {
        // Fatal checks in a helper return from the helper only, so after a failure here the
        // calling test still goes on with a half-built field. Counts are set before the arrays
        // whose lengths depend on them.
        ASSERT_EQ(FLDset_nnodes(in, nnodes), 1);
        ASSERT_EQ(FLDset_nspace(in, 3), 1);
        std::vector<float> xyz;
        std::vector<float> v;
        for (int i = 0; i < nnodes; ++i) {
            // Nodes run along x in rows of five, then step in y, then in z: node 7 lies at (2, 1,
            // 0) and has the value 20. With five nodes or fewer, y and z stay 0.
            xyz.insert(xyz.end(), {static_cast<float>(i % 5), static_cast<float>(i / 5 % 2), static_cast<float>(i / 10)});
            // A vector node repeats the same value in every component, so veclen changes the shape
            // of the data but not its range.
            for (int k = 0; k < veclen; ++k) v.push_back(10.0f * static_cast<float>(i % 5));
        }
        // The coordinates, values and connectivity live in containers that end with this function,
        // so the field must take copies.
        ASSERT_EQ(FLDset_coord(in, xyz.data(), 3 * nnodes, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDadd_cell_set(in, type), 1);
        OMobj_id cs;
        // Index 0 is the set just added only as long as the field had none before, which is why a
        // test builds its mesh once.
        ASSERT_EQ(FLDget_cell_set(in, 0, &cs), 1);
        // The cell count follows from the connectivity: 24 indices at 3 per triangle give 8 cells.
        // The length of conn must be a multiple of npc.
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size()) / npc), 1);
        ASSERT_EQ(FLDset_node_connect_n(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(in, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(in, 0, veclen, "temp", "K"), 1);
        ASSERT_EQ(FLDset_node_data(in, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, static_cast<xp_long>(v.size()),
                                   OM_SET_ARRAY_COPY),
                  1);
    }
    // Two rows of five nodes (x 0..4, y 0 and 1), eight triangles.
    void strip() {
        std::vector<int> c;
        // Each step i splits the square between columns i and i + 1 into two triangles; for i = 0
        // they are 0-1-6 and 0-6-5. Triangles 2i and 2i + 1 therefore span x from i to i + 1.
        for (int i = 0; i < 4; ++i) c.insert(c.end(), {i, i + 1, i + 6, i, i + 6, i + 5});
        build(10, "Tri", c, 3);
    }
    // Gives the first cell value of each cell set, in set order. A set whose cell data can't be
    // read yields -1, so it shows up in the comparison and the later entries keep their places.
    std::vector<float> band_values(OMobj_id f) {
        std::vector<float> v;
        int n = 0;
        FLDget_ncell_sets(f, &n);
        for (int i = 0; i < n; ++i) {
            OMobj_id cs;
            FLDget_cell_set(f, i, &cs);
            int type = DTYPE_FLOAT;
            char* d = nullptr;
            xp_long size = 0;
            if (FLDget_cell_data_n(cs, 0, &type, &d, &size, OM_GET_ARRAY_RD) != 1) {
                v.push_back(-1);
                continue;
            }
            v.push_back(reinterpret_cast<float*>(d)[0]);
            ARRfree(d);
        }
        return v;
    }
    xp_long nnodes(OMobj_id f) {
        // Starts at -1 so that a failed query can't pass for an empty field.
        xp_long n = -1;
        FLDget_nnodes_n(f, &n);
        return n;
    }
    OMobj_id in, out, out2;
};

TEST_F(Utilmap, ContourBandsCarryTheirValues) {
    strip();
    // Three levels divide the data range 0 to 40 into four bands. The inner ones carry their
    // midpoints, (10 + 20) / 2 = 15 and (20 + 30) / 2 = 25.
    const float levels[3] = {10, 20, 30};
    ASSERT_EQ(KZutilmap_contour(in, 0, 3, levels, 0, out, out2), 1);
    // Four bands of triangles; the outer ones carry the value of their inner neighbour.
    EXPECT_EQ(band_values(out), (std::vector<float>{15, 15, 25, 25}));
    // With the flag set, the two outer bands are missing from the output and only 15 and 25
    // remain.
    ASSERT_EQ(KZutilmap_contour(in, 0, 3, levels, 1, out, out2), 1);
    EXPECT_EQ(band_values(out), (std::vector<float>{15, 25}));
    int n2 = 0, nc = 0;
    ASSERT_EQ(FLDget_ncell_sets(out2, &n2), 1);
    EXPECT_EQ(n2, 2);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(out2, 0, &cs), 1);
    ASSERT_EQ(FLDget_cell_data_ncomp(cs, &nc), 1);
    EXPECT_EQ(nc, 0);
    EXPECT_EQ(nnodes(out), nnodes(out2));
    // Connectivity of later bands indexes the whole node array.
    xp_long* conn = nullptr;
    xp_long len = 0;
    ASSERT_EQ(FLDget_cell_set(out, 0, &cs), 1);
    ASSERT_EQ(FLDget_node_connect_w(cs, &conn, &len, OM_GET_ARRAY_RD), 1);
    // An empty connectivity gives -1, which fails the check below instead of reading past the
    // array.
    xp_long lo = len > 0 ? conn[0] : -1;
    for (xp_long i = 0; i < len; ++i) lo = std::min(lo, conn[i]);
    ARRfree(conn);
    EXPECT_GT(lo, 0);  // after the nodes of the earlier bands

    const float down[2] = {30, 10};
    ASSERT_EQ(KZutilmap_contour(in, 0, 2, down, 0, out, out2), 1);
    EXPECT_EQ(band_values(out).size(), 2u);  // nothing between 30 and 10
    // Without levels the whole mesh is a single band, with the value 20, the middle of 0 to 40.
    ASSERT_EQ(KZutilmap_contour(in, 0, 0, nullptr, 0, out, out2), 1);
    EXPECT_EQ(band_values(out), (std::vector<float>{20}));
    // The input has one data component, so component 1 doesn't exist.
    EXPECT_EQ(KZutilmap_contour(in, 1, 1, levels, 0, out, out2), -1);
}

TEST_F(Utilmap, VectorComponentAndEmptyField) {
    const float levels[1] = {10};
    const double v = 10;
    // At this point the input field has not been filled, and both calls must accept that as a
    // valid empty case.
    ASSERT_EQ(KZutilmap_contour(in, 0, 1, levels, 0, out, out2), 1);  // no nodes
    ASSERT_EQ(KZutilmap_cut(in, 0, 0, &v, 1, 0, 0, nullptr, nullptr, out), 1);
    // The component now has three values per node; contour and cut work on scalars and must refuse
    // it.
    build(5, "Line", {0, 1, 1, 2, 2, 3, 3, 4}, 2, 3);
    EXPECT_EQ(KZutilmap_contour(in, 0, 1, levels, 0, out, out2), -1);
    EXPECT_EQ(KZutilmap_cut(in, 0, 0, &v, 1, 0, 0, nullptr, nullptr, out), -1);
}

TEST_F(Utilmap, CutKeepsOneSideWithDataCarried) {
    strip();
    OMobj_id ics;
    ASSERT_EQ(FLDget_cell_set(in, 0, &ics), 1);
    ASSERT_EQ(FLDset_cell_data_ncomp(ics, 1), 1);
    ASSERT_EQ(FLDset_cell_data_comp(ics, 0, 1, "id", ""), 1);
    // Ids go up in pairs along x, so the triangles between x = 2 and x = 3 are 104 and 105. The
    // cut at 2.5 passes through these two, and 106 and 107 lie wholly on the kept side.
    int ids[8] = {100, 101, 102, 103, 104, 105, 106, 107};
    ASSERT_EQ(FLDset_cell_data(ics, 0, reinterpret_cast<char*>(ids), DTYPE_INT, 8, OM_SET_ARRAY_COPY), 1);
    const double v = 25;
    std::vector<xp_long> counts(7);
    std::vector<xp_long*> lists(7, nullptr);
    ASSERT_EQ(KZutilmap_cut(in, 0, 1, &v, 1, 1, 1, counts.data(), lists.data(), out), 1);
    for (auto* l : lists) EXPECT_EQ(l, nullptr);
    int nsets = 0;
    ASSERT_EQ(FLDget_ncell_sets(out, &nsets), 1);
    ASSERT_EQ(nsets, 1);  // only triangles: no set for empty slots
    // Kept nodes x = 3, 4 on both rows; new nodes at x = 2.5.
    const xp_long n = nnodes(out);
    int type = 0;
    char* d = nullptr;
    xp_long size = 0;
    ASSERT_EQ(FLDget_node_data_n(out, 0, &type, &d, &size, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(size, n);
    float lo = 1e9f;
    for (xp_long i = 0; i < size; ++i) lo = std::min(lo, reinterpret_cast<float*>(d)[i]);
    // The smallest value belongs to the new nodes on the cut; a leftover node from x = 2 would
    // show as 20.
    EXPECT_FLOAT_EQ(lo, 25.0f);
    ARRfree(d);
    char label[32] = {};
    ASSERT_EQ(FLDget_node_data_label(out, 0, label, sizeof label), 1);
    EXPECT_STREQ(label, "temp");
    OMobj_id ocs;
    ASSERT_EQ(FLDget_cell_set(out, 0, &ocs), 1);
    type = 0;
    ASSERT_EQ(FLDget_cell_data_n(ocs, 0, &type, &d, &size, OM_GET_ARRAY_RD), 1);
    ASSERT_GT(size, 0);
    for (xp_long i = 0; i < size; ++i) EXPECT_GE(reinterpret_cast<int*>(d)[i], 104);  // cells from x >= 2
    ARRfree(d);

    // Without the map flag: one node-data component, no values.
    ASSERT_EQ(KZutilmap_cut(in, 0, 0, &v, -1, 0, 0, nullptr, nullptr, out), 1);
    int ncomp = 0;
    ASSERT_EQ(FLDget_node_data_ncomp(out, &ncomp), 1);
    EXPECT_EQ(ncomp, 1);
}

// The kept part of a cut shows in the colours of the whole: its range is the input's, not its own values'.
TEST_F(Utilmap, CutKeepsTheRangeOfItsInput) {
    strip();  // values 0 .. 40
    const double v = 25;
    // The kept values span 25 to 40 on one side and 0 to 25 on the other, yet both outputs must
    // report 0 to 40.
    for (int side : {1, -1}) {
        ASSERT_EQ(KZutilmap_cut(in, 0, 1, &v, side, 0, 0, nullptr, nullptr, out), 1);
        float mn = 0, mx = 0;
        ASSERT_EQ(FLDget_node_data_minmax(out, 0, reinterpret_cast<char*>(&mn), reinterpret_cast<char*>(&mx)), 1);
        EXPECT_EQ(mn, 0.0f) << side;
        EXPECT_EQ(mx, 40.0f) << side;
    }
}

TEST_F(Utilmap, IsolinesPerLevel) {
    strip();
    void* mesh = nullptr;
    ASSERT_EQ(FLDget_mesh_info(in, &mesh), 1);
    int type = 0;
    char* vals = nullptr;
    xp_long size = 0;
    ASSERT_EQ(FLDget_node_data_n(in, 0, &type, &vals, &size, OM_GET_ARRAY_RD), 1);
    // Level 100 lies above the largest value, 40, and so adds no cell set. The range passed in is
    // wider than the data on purpose, to tell it from a range computed from the values.
    const double levels[3] = {5, 100, 35}, range[2] = {-1, 99};
    ASSERT_EQ(KZutilmap_isoline(mesh, 3, vals, type, 3, levels, 1, range, out), 1);
    int nsets = 0;
    ASSERT_EQ(FLDget_ncell_sets(out, &nsets), 1);
    EXPECT_EQ(nsets, 2);
    const xp_long n = nnodes(out);
    ASSERT_GT(n, 0);
    char* d = nullptr;
    type = 0;
    ASSERT_EQ(FLDget_node_data_n(out, 0, &type, &d, &size, OM_GET_ARRAY_RD), 1);
    // Points are stored level by level in the order of the request, so the first node has the
    // value 5 and the last one 35.
    EXPECT_EQ(reinterpret_cast<float*>(d)[0], 5.0f);
    EXPECT_EQ(reinterpret_cast<float*>(d)[n - 1], 35.0f);
    ARRfree(d);
    float mn = 0, mx = 0;
    ASSERT_EQ(FLDget_node_data_minmax(out, 0, reinterpret_cast<char*>(&mn), reinterpret_cast<char*>(&mx)), 1);
    EXPECT_EQ(mn, -1.0f);
    EXPECT_EQ(mx, 99.0f);
    // The second set's connectivity starts after the first level's points.
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(out, 1, &cs), 1);
    xp_long* conn = nullptr;
    xp_long len = 0;
    ASSERT_EQ(FLDget_node_connect_w(cs, &conn, &len, OM_GET_ARRAY_RD), 1);
    // A line needs at least two points, so the first level takes up indices 0 and 1 at the least.
    for (xp_long i = 0; i < len; ++i) EXPECT_GE(conn[i], 2);
    ARRfree(conn);
    // No levels at all must succeed and empty the output of the earlier call. The mesh and values
    // are still in use here, so they are freed only afterwards.
    ASSERT_EQ(KZutilmap_isoline(mesh, 3, vals, type, 0, levels, 0, range, out), 1);
    EXPECT_EQ(nnodes(out), 0);
    ARRfree(vals);
    FLDfree_mesh_info(mesh);
}

TEST_F(Utilmap, IsosurfaceAndOuterFaces) {
    // Two tetrahedra sharing the face 1-2-3.
    build(5, "Tet", {0, 1, 2, 3, 1, 2, 3, 4}, 4);
    void* mesh = nullptr;
    ASSERT_EQ(FLDget_mesh_info(in, &mesh), 1);
    int type = 0;
    char* vals = nullptr;
    xp_long size = 0;
    ASSERT_EQ(FLDget_node_data_n(in, 0, &type, &vals, &size, OM_GET_ARRAY_RD), 1);
    OMobj_id interp = find("interp");
    const double level = 15;
    int nn = -1, nl = -1, nt = -1;
    float* coords = nullptr;
    xp_long *lines = nullptr, *tris = nullptr;
    ASSERT_EQ(KZutilmap_isosurface(mesh, vals, type, &level, &nn, &coords, &nl, &lines, &nt, &tris, nullptr, nullptr,
                                   interp),
              1);
    EXPECT_GT(nn, 0);
    EXPECT_GT(nt, 0);
    xp_long stored = 0;
    ASSERT_EQ(OMget_name_long_val(interp, OMstr_to_name("nnodes"), &stored), 1);
    EXPECT_EQ(stored, nn);
    for (int i = 0; i < nn; ++i) EXPECT_FLOAT_EQ(coords[3 * i], 1.5f);  // value 15 lies at x = 1.5
    ARRfree(coords);
    ARRfree(lines);
    ARRfree(tris);
    const double none = 1000;
    // No value reaches 1000. The call still succeeds, with a count of 0 and a null coordinate
    // pointer, so only the other two arrays are freed.
    ASSERT_EQ(KZutilmap_isosurface(mesh, vals, type, &none, &nn, &coords, &nl, &lines, &nt, &tris, nullptr, nullptr,
                                   interp),
              1);
    EXPECT_EQ(nn, 0);
    EXPECT_EQ(coords, nullptr);
    ARRfree(lines);
    ARRfree(tris);
    ARRfree(vals);
    FLDfree_mesh_info(mesh);

    const xp_long one[4] = {0, 1, 2, 3}, two[8] = {0, 1, 2, 3, 1, 2, 3, 4};
    int nf = 0;
    xp_long* faces = nullptr;
    ASSERT_EQ(KZutilmap_external_faces(4, 1, one, &nf, &faces), 1);
    EXPECT_EQ(nf, 4);
    ARRfree(faces);
    ASSERT_EQ(KZutilmap_external_faces(5, 2, two, &nf, &faces), 1);
    // Two tetrahedra have 8 faces; the shared one counts twice and drops out, leaving 8 - 2 = 6.
    EXPECT_EQ(nf, 6);
    ARRfree(faces);

    OMobj_id refs = find("refs");
    ASSERT_EQ(KZutilmap_external_faces_field(in, out, refs), 1);
    int nsets = 0;
    ASSERT_EQ(FLDget_ncell_sets(out, &nsets), 1);
    ASSERT_EQ(nsets, 1);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(out, 0, &cs), 1);
    xp_long nc = 0;
    ASSERT_EQ(FLDget_ncells_n(cs, &nc), 1);
    EXPECT_EQ(nc, 6);
    int nrefs = 0;
    ASSERT_EQ(OMget_num_refs(OMfind_str_subobj(refs, "cell_set", OM_OBJ_RD), &nrefs), 1);
    EXPECT_EQ(nrefs, 1);
}

TEST_F(Utilmap, ThinWrappers) {
    const float in1[3] = {0, 10, 20};
    float out1[5] = {};
    const int di[1] = {3}, dout[1] = {5};
    ASSERT_EQ(KZutilmap_resample(1, di, dout, 1, DTYPE_FLOAT, in1, out1), 1);
    // Five samples over three values step by (3 - 1) / (5 - 1) = 0.5, so sample 1 falls midway
    // between 0 and 10.
    EXPECT_FLOAT_EQ(out1[1], 5.0f);
    const int d4[4] = {1, 1, 1, 1};
    // Four dimensions are more than the call accepts, even with one element in each.
    EXPECT_EQ(KZutilmap_resample(4, d4, d4, 1, DTYPE_FLOAT, in1, out1), -1);
    const float src[3] = {1, 2, 3};
    const xp_long list[2] = {2, 0};
    float dst[2] = {};
    ASSERT_EQ(KZutilmap_copy_array_list(3, 1, DTYPE_FLOAT, src, 2, list, dst), 1);
    EXPECT_EQ(dst[0], 3.0f);
    // Valid indices for three source items are 0 to 2, so 3 is the first one out of range.
    const xp_long bad[1] = {3};
    EXPECT_EQ(KZutilmap_copy_array_list(3, 1, DTYPE_FLOAT, src, 1, bad, dst), -1);
}

}  // namespace
