// What the tests of the load displays share: the octahedron surface "surf" (nodes ±1 on the axes, node 4 at
// (0, 0, 1)), load cases written into a KforceForm "fc", the program's language for the length of a test, and
// readers of the glyph outputs.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mapper_fixture.h"

class LoadDisplayTest : public MapperTest {
protected:
    void SetUp() override {
        if (const char* l = std::getenv("XP_LANG")) lang_ = l, had_lang_ = true;
        setenv("XP_LANG", "C", 1);
        MapperTest::SetUp();
        tri_surface("surf");
        load("KforceForm fc;");
        set("fc.ncase", 0);
    }
    void TearDown() override {
        MapperTest::TearDown();
        if (had_lang_)
            setenv("XP_LANG", lang_.c_str(), 1);
        else
            unsetenv("XP_LANG");
    }

    struct Case {
        int type = 0;
        std::vector<int> nodes;
        std::vector<double> values;
        std::vector<double> units = {0, 0, 1};
        std::vector<int> flags = {0, 0, 0};
        std::vector<int> nodenum = {0, 0};
        double displace = 0;
        std::vector<double> sums = {0, 0, 0};
        std::vector<double> rotate = {0, 0, 0};
        std::vector<int> subflag = std::vector<int>(10, 0);
        std::vector<double> subunit = std::vector<double>(30, 0);
        std::vector<double> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::vector<double> area, weight;
        int subnum = 0, display_type = 0, visible = 1, accept = 1, inf_id = 0;
    };
    // Case i of "fc"; the case count grows to hold it.
    void put(int i, const Case& c) {
        if (geti("fc.ncase") <= i) set("fc.ncase", i + 1);
        const std::string p = "fc.case[" + std::to_string(i) + "].";
        set(p + "type", c.type);
        set(p + "nnodes", static_cast<int>(c.nodes.size()));
        set(p + "subnum", c.subnum);
        set(p + "display_type", c.display_type);
        set(p + "visible", c.visible);
        set(p + "accept", c.accept);
        set(p + "inf_id", c.inf_id);
        set(p + "displace", c.displace);
        set_array(p + "flags", OM_TYPE_INT, c.flags);
        set_array(p + "nodenum", OM_TYPE_INT, c.nodenum);
        set_array(p + "units", OM_TYPE_DOUBLE, c.units);
        set_array(p + "sums", OM_TYPE_DOUBLE, c.sums);
        set_array(p + "rotate", OM_TYPE_DOUBLE, c.rotate);
        set_array(p + "matrix", OM_TYPE_DOUBLE, c.matrix);
        set_array(p + "subflag", OM_TYPE_INT, c.subflag);
        set_array(p + "subunit", OM_TYPE_DOUBLE, c.subunit);
        set_array(p + "submat", OM_TYPE_DOUBLE, std::vector<double>(160, 0));
        if (c.nodes.empty()) return;
        set_array(p + "nlists", OM_TYPE_INT, c.nodes);
        set_array(p + "para_val", OM_TYPE_DOUBLE, c.values);
        set_array(p + "area_val", OM_TYPE_DOUBLE, c.area.empty() ? c.values : c.area);
        set_array(p + "weight_val", OM_TYPE_DOUBLE, c.weight.empty() ? c.values : c.weight);
    }

    // The result of the module named `name` in the runs until idle.
    int go(const std::string& name) {
        int r = -99;
        for (auto& m : run())
            if (m.name == name) r = m.result;
        return r;
    }
    std::vector<std::string> texts(const std::string& path) {
        std::vector<std::string> out;
        int n = 0;
        OMget_array_size(obj(path), &n);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            out.emplace_back(OMget_str_array_val(obj(path), i, &s, 0) == 1 && s ? s : "");
            std::free(s);
        }
        return out;
    }
    // Node data of a field as RGB triples (or single values).
    std::vector<float> data(const std::string& path) { return node_values(path); }

    // Point k of a mesh.
    static std::vector<float> point(const Mesh& m, size_t k) { return {m.xyz[k * 3], m.xyz[k * 3 + 1], m.xyz[k * 3 + 2]}; }
    // Extent of points [first, first + n) along an axis.
    static std::pair<float, float> extent(const Mesh& m, size_t first, size_t n, int axis) {
        float lo = 1e30f, hi = -1e30f;
        for (size_t k = first; k < first + n; ++k) {
            lo = std::min(lo, m.xyz[k * 3 + axis]);
            hi = std::max(hi, m.xyz[k * 3 + axis]);
        }
        return {lo, hi};
    }

private:
    std::string lang_;
    bool had_lang_ = false;
};
