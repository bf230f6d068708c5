// iso on small meshes with known answers: the surface carries the cell data; a vector component is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/mapper/filter_fixture.h"

namespace {

// Runs iso on meshes whose answer is known in advance and reads the surface back. The first test
// cuts a block of three cubes at x = 1.5 and follows the cell data from the input cells to the
// triangles. It then reruns the same module with other parameters, so its later checks depend on
// the settings made before them. The second test feeds a three-component node value and expects a
// failed run with its chain of errors.
TEST_F(FilterTest, IsoSurfaceCarriesCellData) {
    OMobj_id f = block("f", 3, {x});
    int ncells = 0;
    FLDget_ncells(cell_set(f, 0), &ncells);
    std::vector<float> id(ncells), two(2 * ncells);
    for (int c = 0; c < ncells; ++c) {
        id[c] = static_cast<float>(c);
        two[2 * c] = two[2 * c + 1] = 100.0f + c;
    }
    comp<float>(f, 0, "cell_id", 1, id);
    comp<float>(f, 0, "unused", 1, std::vector<float>(ncells, 5.0f));
    comp<float>(f, 0, "pair", 2, two);
    // cell_data picks input components by index and sets their order in the output: 2 is "pair", 0
    // is "cell_id", and 1 is left behind.
    add("iso", "is", "in => <-.f; level = 1.5; cell_data = {2, 0};");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("is.out");
    ASSERT_GT(m.nodes(), 0u);
    EXPECT_EQ(m.sets, (std::vector<std::string>{"Tri"}));
    for (size_t i = 0; i < m.nodes(); ++i) EXPECT_NEAR(m.xyz[3 * i], 1.5f, 1e-5);
    EXPECT_EQ(geti("is.nparam.nnodes"), static_cast<int>(m.nodes()));
    EXPECT_EQ(values("is.nparam.tpar").size(), m.nodes());
    // component 0 is the input's "pair", component 1 its "cell_id": every triangle from a cell of the middle
    // cube (cells 6-11), with the field-wide range
    OMobj_id cs = cell_set(obj("is.out"), 0);
    char label[32] = {0};
    FLDget_cell_data_label(cs, 0, label, sizeof label);
    EXPECT_STREQ(label, "pair");
    FLDget_cell_data_label(cs, 1, label, sizeof label);
    EXPECT_STREQ(label, "cell_id");
    int type = DTYPE_FLOAT, size = 0;
    char* p = nullptr;
    ASSERT_EQ(FLDget_cell_data(cs, 1, &type, &p, &size, OM_GET_ARRAY_RD), 1);
    // A triangle takes three connectivity entries and one value of a scalar component, so this
    // count must equal the size of the "cell_id" data.
    const size_t ntri = m.cells("Tri").size() / 3;
    ASSERT_EQ(static_cast<size_t>(size), ntri);
    for (int k = 0; k < size; ++k) {
        const float c = reinterpret_cast<float*>(p)[k];
        EXPECT_TRUE(c >= 6 && c <= 11) << c;
    }
    ARRfree(p);
    float lo = 0, hi = 0;
    ASSERT_EQ(FLDget_cell_data_minmax(cs, 1, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    // The maximum is the last cell number of the whole input, above the 11 that the cut cells
    // reach.
    EXPECT_EQ(hi, static_cast<float>(ncells - 1));
    // a negative carry index is skipped, its block filled with 0
    set_array("is.cell_data", OM_TYPE_INT, std::vector<int>{-1, 0});
    EXPECT_EQ(rerun("is"), 1);
    cs = cell_set(obj("is.out"), 0);
    ASSERT_EQ(FLDget_cell_data(cs, 0, &type, &p, &size, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(static_cast<size_t>(size), ntri);
    for (int k = 0; k < size; ++k) EXPECT_EQ(reinterpret_cast<float*>(p)[k], 0.0f);
    ARRfree(p);
    // off
    set("is.active", 0);
    EXPECT_EQ(rerun("is"), 1);
    // Switching off is no error: the run succeeds, and the earlier surface goes away together with
    // its node count.
    EXPECT_TRUE(mesh("is.out").xyz.empty());
    EXPECT_EQ(geti("is.nparam.nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(FilterTest, IsoRefusesAVectorComponent) {
    OMobj_id f = tet_mesh("f", 1, 1, 1);
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 3, "", "");
    // The single cube has 8 nodes, and 8 x 3 components = 24 values.
    std::vector<float> v(24, 1.0f);
    FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 24, OM_SET_ARRAY_COPY);
    load("iso is { in => <-.f; };");
    EXPECT_EQ(rerun("is"), 0);
    EXPECT_EQ(reports(), chain("iso", {"component is not scalar, iso is not performed", "KZfunc_iso"}));
}

}  // namespace
