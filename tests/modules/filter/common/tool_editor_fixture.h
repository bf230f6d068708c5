// What the tests of the tool editors ("edit_prim", "edit_surf") share: small fields of four nodes, the
// editor's result, its transform record read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"

class ToolEditorTest : public ModuleTest {
protected:
    using D = std::vector<double>;
    using Floats = std::vector<float>;

    // Four nodes (in nspace dimensions) with one tetrahedron over them.
    void field(const std::string& name, const Floats& xyz, int nspace = 3) {
        OMobj_id f = obj(name);
        ASSERT_EQ(FLDset_nnodes(f, 4), 1);
        ASSERT_EQ(FLDset_nspace(f, nspace), 1);
        ASSERT_EQ(FLDset_coord(f, const_cast<float*>(xyz.data()), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tetra"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, 1), 1);
        xp_long conn[4] = {0, 1, 2, 3};
        ASSERT_EQ(FLDset_node_connect_w(cs, conn, 4, OM_SET_ARRAY_COPY), 1);
    }
    // Runs until idle; the result of the editor's last update (-99 when it did not run).
    int result_of(const std::string& editor) {
        int r = -99;
        for (auto& x : run())
            if (x.name == editor) r = x.result;
        return r;
    }
    D three(const std::string& a, const std::string& b, const std::string& c) { return {getr(a), getr(b), getr(c)}; }

    // The editor instance under test and its parameters.
    std::string editor;
    int result() { return result_of(editor); }
    template <class T>
    int fire(const std::string& name, T v) {
        set(editor + "." + name, v);
        return result();
    }
    int pick(Floats p) {
        set_array(editor + ".pick_in", OM_TYPE_FLOAT, p);
        return result();
    }
    D xlate() { return three(editor + ".mat_xlate", editor + ".mat_ylate", editor + ".mat_zlate"); }
    D absolute() { return three(editor + ".abs_x", editor + ".abs_y", editor + ".abs_z"); }
    // Row i of the transform record's matrix "mat": the image of axis i.
    D row(int i) {
        const D m = values("mat.matrix");
        return D(m.begin() + 4 * i, m.begin() + 4 * i + 3);
    }
    static void near(const D& got, const D& want, double tol = 1e-4) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
    }
};
