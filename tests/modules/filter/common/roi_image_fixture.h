// The network of the conversions into ROI image pixels: a 2D point set or mesh "pts" and a 2D image "img".
#pragma once

#include <string>
#include <vector>

#include "fld.h"
#include "module_fixture.h"

class RoiImageTest : public ModuleTest {
protected:
    // An image of nx x ny pixels over (x0, 0) .. (x1, 10).
    void image(int nx, int ny, float x0, float x1) {
        if (OMis_null_obj(find("img"))) load("Field_Unif img { ndim = 2; nspace = 2; };");
        OMobj_id f = obj("img");
        const int d[2] = {nx, ny};
        ASSERT_EQ(FLDset_dims(f, d), 1);
        float c[4] = {x0, 0, x1, 10};
        ASSERT_EQ(FLDset_points(f, c, 2, OM_SET_ARRAY_COPY), 1);
    }
    // 2D nodes at the given x (y 0), with one "Tri" cell over the first three when `cells`.
    void nodes(const std::vector<float>& x, bool cells = true) {
        if (OMis_null_obj(find("pts"))) load("Field pts;");
        OMobj_id f = obj("pts");
        std::vector<float> xy;
        for (float v : x) xy.insert(xy.end(), {v, 0.0f});
        ASSERT_EQ(FLDset_nnodes(f, static_cast<xp_long>(x.size())), 1);
        ASSERT_EQ(FLDset_nspace(f, 2), 1);
        ASSERT_EQ(FLDset_coord(f, xy.data(), static_cast<xp_long>(xy.size()), OM_SET_ARRAY_COPY), 1);
        if (cells && x.size() >= 3) {
            ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
            ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
            ASSERT_EQ(FLDset_ncells(cs, 1), 1);
            xp_long conn[3] = {0, 1, 2};
            ASSERT_EQ(FLDset_node_connect_w(cs, conn, 3, OM_SET_ARRAY_COPY), 1);
        }
    }
};
