// What the tests of the velocity displays share: a block of three unit cubes of six tetrahedra each ("model",
// nodes at x = 0..3, node i + 4 (j + 2 k)), velocity cases written into a KvelocForm "vc", and colour readers.
#pragma once

#include <string>
#include <vector>

#include "mapper_fixture.h"

class VelocDisplayTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        tet_mesh("model", 3, 1, 1);
        load("KvelocForm vc;");
    }
    struct Velo {
        int accept = 1, sequence = 1, display_type = 0, visible = 1, nshell = 0, inf_id = 0;
        std::vector<int> solids{};
        int nsolid = -1;  // the solid list's length unless given
        std::vector<double> units = {0, 0, 1};
        std::vector<double> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};  // row 3: +x
        double magvalue = 100;
    };
    void put(int i, const Velo& v) {
        const std::string p = "vc.case[" + std::to_string(i) + "].";
        set(p + "accept", v.accept);
        set(p + "sequence", v.sequence);
        set(p + "display_type", v.display_type);
        set(p + "visible", v.visible);
        set(p + "inf_id", v.inf_id);
        set(p + "nshell", v.nshell);
        set(p + "nsolid", v.nsolid >= 0 ? v.nsolid : static_cast<int>(v.solids.size()));
        if (!v.solids.empty()) set_array(p + "solidno", OM_TYPE_INT, v.solids);
        set_array(p + "units", OM_TYPE_DOUBLE, v.units);
        set_array(p + "matrix", OM_TYPE_DOUBLE, v.matrix);
        set(p + "magvalue", v.magvalue);
    }
    std::vector<float> colour(const std::string& path, size_t point) {
        const std::vector<float> d = node_values(path);
        if (d.size() < point * 3 + 3) return {};
        return {d[point * 3], d[point * 3 + 1], d[point * 3 + 2]};
    }
    int go(const std::string& name) {
        int r = -99;
        for (auto& m : run())
            if (m.name == name) r = m.result;
        return r;
    }
};
