// extract_facenode: the outer triangles of a tetrahedral mesh on all its nodes, node values kept on the surface
// only with the input's value range; unusable inputs give an empty output.
#include <gtest/gtest.h>

#include <vector>

#include "module_fixture.h"

namespace {

class ExtractFacenode : public ModuleTest {
protected:
    // One float component: node i has i + 1, the inner node 13 of the 2 x 2 x 2 cube 100.
    void values_on(OMobj_id f, int dtype) {
        std::vector<float> v;
        for (int i = 0; i < 27; ++i) v.push_back(i == 13 ? 100.0f : static_cast<float>(i + 1));
        std::vector<double> d(v.begin(), v.end());
        FLDset_node_data_ncomp(f, 1);
        FLDset_node_data_comp(f, 0, 1, "value", "");
        if (dtype == DTYPE_FLOAT)
            FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 27, OM_SET_ARRAY_COPY);
        else
            FLDset_node_data(f, 0, reinterpret_cast<char*>(d.data()), DTYPE_DOUBLE, 27, OM_SET_ARRAY_COPY);
    }
};

}  // namespace

TEST_F(ExtractFacenode, SurfaceOnlyValuesKeepTheRange) {
    OMobj_id cube = tet_mesh("cube", 2, 2, 2);
    values_on(cube, DTYPE_FLOAT);
    load("extract_facenode faces { in => <-.cube; };");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    OMobj_id out = obj("faces.out");
    int nn = 0, nsets = 0, ncells = 0;
    FLDget_nnodes(out, &nn);
    FLDget_ncell_sets(out, &nsets);
    EXPECT_EQ(nn, 27);
    ASSERT_EQ(nsets, 1);
    OMobj_id cs;
    FLDget_cell_set(out, 0, &cs);
    FLDget_ncells(cs, &ncells);
    EXPECT_EQ(ncells, 48);  // 6 sides of 4 squares of 2 triangles
    const std::vector<double> v = values("faces.out.node_data[0].values");
    ASSERT_EQ(v.size(), 27u);
    EXPECT_EQ(v[13], 0);
    EXPECT_EQ(v[26], 27);
    float mn = 0, mx = 0;
    FLDget_node_data_minmax(out, 0, reinterpret_cast<char*>(&mn), reinterpret_cast<char*>(&mx));
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 100);  // the range of the input, whose largest value lay inside
    EXPECT_EQ(geti("faces.out.node_data[0].null_flag"), 1);
}

TEST_F(ExtractFacenode, UnusableInputs) {
    tri_surface("skin");
    OMobj_id skin = obj("skin");
    FLDadd_cell_set(skin, "Tri");  // two cell sets: nothing to show
    load("extract_facenode faces { in => <-.skin; };");
    run();
    int nn = -1;
    FLDget_nnodes(obj("faces.out"), &nn);
    EXPECT_EQ(nn, 0);
    EXPECT_TRUE(reports().empty()) << messages();
    // values that are not float
    OMobj_id cube = tet_mesh("cube", 2, 2, 2);
    values_on(cube, DTYPE_DOUBLE);
    load("extract_facenode faces2 { in => <-.cube; };");
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" extract_facenode : Error!! data type is not FLOAT.",
                                                   " extract_facenode : Error!! KZfunc_extract_facenode"}));
}
