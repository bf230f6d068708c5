// extracter on a small network: two unit cubes of six tetrahedra each (x 0-1 bone group 0, x 1-2 bone group 1)
// with their analysis-model group, the module declared on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"

namespace kz_test_extract {

class Extracter : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        tet_mesh("model", 2, 1, 1);
        load("KgeomAfterForm geom;");
        set_geom(12, 12, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}, 0);
        add("extracter", "ext", "in => <-.model; geom_in => <-.geom;");
    }
    // node count, solid count, one group value per solid; groups counted as `bones_solid` or given.
    void set_geom(int nnodes, int nsolid, const std::vector<int>& soprop, int skew) {
        set("geom.nnodes", nnodes);
        set("geom.nsolid", nsolid);
        std::vector<int> bones(10, 0);
        for (int p : soprop)
            for (int k = 0; k < 10; ++k)
                if (p & (1 << k)) ++bones[k];
        bones[0] += skew;
        bones[1] -= skew;
        set_array("geom.bones_solid", OM_TYPE_INT, bones);
        set_array("geom.soprop", OM_TYPE_INT, soprop);
    }
    void place(float x, float y, float z, std::vector<float> mat = {}) {
        set_array("ext.xform.xlate", OM_TYPE_FLOAT, std::vector<float>{x, y, z});
        if (!mat.empty()) set_array("ext.xform.mat", OM_TYPE_FLOAT, mat);
    }
    // Sets execute anew and runs; the module's result.
    int execute() {
        set("ext.execute", 0);
        set("ext.execute", 1);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double d : values(path)) out.push_back(static_cast<int>(d));
        return out;
    }
    int nodes(const std::string& field) {
        int n = -1;
        FLDget_nnodes(obj(field), &n);
        return n;
    }
    std::vector<std::string> sets(const std::string& field) {
        int n = 0;
        std::vector<std::string> out;
        FLDget_ncell_sets(obj(field), &n);
        for (int i = 0; i < n; ++i) {
            OMobj_id cs;
            char name[32] = "";
            FLDget_cell_set(obj(field), i, &cs);
            FLDget_cell_set_name(cs, name, sizeof name);
            out.push_back(name);
        }
        return out;
    }
};

inline std::vector<int> range(int a, int b) {
    std::vector<int> v;
    for (int i = a; i < b; ++i) v.push_back(i);
    return v;
}

}  // namespace kz_test_extract
