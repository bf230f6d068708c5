// Fixture of the tests of the result filters (threshold, iso, isoline, cut, step_fringe, glyph): the result
// display fixture with tetrahedral blocks whose node data are functions of x.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modules/mapper/mapper_fixture.h"

class FilterTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("int dummy;");
    }
    // A block of nx unit cubes along x of tetrahedra with node data: each component a function of x.
    OMobj_id block(const std::string& name, int nx, std::vector<std::function<float(float)>> comps) {
        OMobj_id f = tet_mesh(name, nx, 1, 1);
        int nn = 0;
        FLDget_nnodes(f, &nn);
        float* c = nullptr;
        int size = 0;
        FLDget_coord(f, &c, &size, OM_GET_ARRAY_RD);
        std::vector<float> xs(nn);
        for (int i = 0; i < nn; ++i) xs[i] = c[3 * i];
        ARRfree(c);
        EXPECT_EQ(FLDset_node_data_ncomp(f, static_cast<int>(comps.size())), 1);
        for (size_t k = 0; k < comps.size(); ++k) {
            std::vector<float> v(nn);
            for (int i = 0; i < nn; ++i) v[i] = comps[k](xs[i]);
            EXPECT_EQ(FLDset_node_data_comp(f, static_cast<int>(k), 1, ("c" + std::to_string(k)).c_str(), "mm"), 1);
            EXPECT_EQ(FLDset_node_data(f, static_cast<int>(k), reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, nn,
                                       OM_SET_ARRAY_COPY),
                      1);
        }
        return f;
    }
    static float x(float v) { return v; }
    int rerun(const std::string& name) {
        int r = -99;
        for (auto& k : run())
            if (k.name == name) r = k.result;
        return r;
    }
    std::pair<float, float> xrange(const Mesh& m) {
        float lo = 1e30f, hi = -1e30f;
        for (size_t i = 0; i < m.nodes(); ++i) {
            lo = std::min(lo, m.xyz[3 * i]);
            hi = std::max(hi, m.xyz[3 * i]);
        }
        return {lo, hi};
    }
};
