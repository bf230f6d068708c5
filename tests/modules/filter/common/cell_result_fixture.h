// Result modules that show element groups, on a small network: a result field "result" (KresultBase) of 2 × 1 × 1
// cubes of six tetrahedra (12 nodes, 12 tetrahedra) and optionally a shell set of triangles, the analysis model
// "geom" (KgeomAfterForm) with its counts and element keys, and readers of an output field.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "grid_mesh.h"
#include "module_fixture.h"

class CellResultTest : public ModuleTest {
protected:
    struct Comp {
        std::string label;
        int veclen;
        std::vector<float> values;
    };

    void SetUp() override {
        ModuleTest::SetUp();
        load("KresultBase result; KgeomAfterForm geom;");
        mesh = kz_test::grid_mesh(2, 1, 1, true);
        OMobj_id f = obj("result");
        ASSERT_EQ(FLDset_nnodes(f, mesh.nnodes), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, mesh.coord.data(), static_cast<xp_long>(mesh.coord.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        add_set("Tetra", mesh.ncells, mesh.conn);
    }

    // Appends a cell set of the result; its index.
    int add_set(const char* type, int64_t ncells, std::vector<int64_t> conn) {
        OMobj_id f = obj("result");
        int n = 0;
        EXPECT_EQ(FLDget_ncell_sets(f, &n), 1);
        EXPECT_EQ(FLDadd_cell_set(f, type), 1);
        OMobj_id cs;
        EXPECT_EQ(FLDget_cell_set(f, n, &cs), 1);
        EXPECT_EQ(FLDset_ncells(cs, ncells), 1);
        std::vector<xp_long> c(conn.begin(), conn.end());
        EXPECT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        return n;
    }
    // Float cell-data components of a cell set of the result.
    void cell_data(int set, const std::vector<Comp>& comps) {
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(obj("result"), set, &cs), 1);
        ASSERT_EQ(FLDset_cell_data_ncomp(cs, static_cast<int>(comps.size())), 1);
        for (size_t c = 0; c < comps.size(); ++c) {
            const int ci = static_cast<int>(c);
            ASSERT_EQ(FLDset_cell_data_comp(cs, ci, comps[c].veclen, comps[c].label.c_str(), ""), 1);
            std::vector<float> v = comps[c].values;
            ASSERT_EQ(FLDset_cell_data(cs, ci, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT,
                                       static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                      1);
        }
    }
    // Float node-data components of the result.
    void node_data(const std::vector<Comp>& comps) {
        OMobj_id f = obj("result");
        ASSERT_EQ(FLDset_node_data_ncomp(f, static_cast<int>(comps.size())), 1);
        for (size_t c = 0; c < comps.size(); ++c) {
            const int ci = static_cast<int>(c);
            ASSERT_EQ(FLDset_node_data_comp(f, ci, comps[c].veclen, comps[c].label.c_str(), ""), 1);
            std::vector<float> v = comps[c].values;
            ASSERT_EQ(FLDset_node_data(f, ci, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT,
                                       static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                      1);
        }
    }
    // Node list n ("L<n>_data"): node indexes and vectors of `veclen` floats each.
    void node_list(int n, const std::vector<int>& index, const std::vector<float>& vec, int veclen = 3) {
        OMobj_id l = obj("result.L" + std::to_string(n) + "_data");
        ASSERT_EQ(FLDset_nnodes(l, static_cast<xp_long>(index.size())), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(l, 2), 1);
        ASSERT_EQ(FLDset_node_data_comp(l, 0, 1, "node_index", ""), 1);
        const std::string label = "L" + std::to_string(n) + "_data";  // as the result field names its lists
        ASSERT_EQ(FLDset_node_data_comp(l, 1, veclen, label.c_str(), ""), 1);
        std::vector<int> i = index;
        std::vector<float> v = vec;
        ASSERT_EQ(FLDset_node_data(l, 0, reinterpret_cast<char*>(i.data()), DTYPE_INT, static_cast<xp_long>(i.size()),
                                   OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(FLDset_node_data(l, 1, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    // The analysis model: node count, solid and shell keys (one bit each), the group counts counted from the keys
    // unless given.
    void model(const std::vector<int>& soprop, const std::vector<int>& shprop = {}, int nnodes = -1) {
        set("geom.nnodes", nnodes < 0 ? static_cast<int>(mesh.nnodes) : nnodes);
        set("geom.nsolid", static_cast<int>(soprop.size()));
        set("geom.nshell", static_cast<int>(shprop.size()));
        std::vector<int> bs(10), bsh(10), os(10), osh(10), rs(10);
        for (int k : soprop)
            for (int b = 0; b < 30; ++b)
                if (k == 1 << b) (b < 10 ? bs[b] : b < 20 ? os[b - 10] : rs[b - 20])++;
        for (int k : shprop)
            for (int b = 0; b < 20; ++b)
                if (k == 1 << b) (b < 10 ? bsh[b] : osh[b - 10])++;
        set_array("geom.bones_solid", OM_TYPE_INT, bs);
        set_array("geom.others_solid", OM_TYPE_INT, os);
        set_array("geom.rubb_solid", OM_TYPE_INT, rs);
        set_array("geom.bones_shell", OM_TYPE_INT, bsh);
        set_array("geom.others_shell", OM_TYPE_INT, osh);
        if (!soprop.empty()) set_array("geom.soprop", OM_TYPE_INT, soprop);
        if (!shprop.empty()) set_array("geom.shprop", OM_TYPE_INT, shprop);
    }

    // The module's failure reports as the error channel carries them.
    static std::vector<std::string> errors(const std::string& module, std::vector<std::string> texts) {
        for (auto& t : texts) t = " " + module + " : Error!! " + t;
        return texts;
    }

    // ---- an output field ----
    int64_t nnodes(const std::string& f) {
        xp_long n = -1;
        EXPECT_EQ(FLDget_nnodes_n(obj(f), &n), 1);
        return n;
    }
    int nsets(const std::string& f) {
        int n = -1;
        EXPECT_EQ(FLDget_ncell_sets(obj(f), &n), 1);
        return n;
    }
    OMobj_id set_of(const std::string& f, int i = 0) {
        OMobj_id cs = OMnull_obj;
        EXPECT_EQ(FLDget_cell_set(obj(f), i, &cs), 1);
        return cs;
    }
    std::vector<int64_t> conn(const std::string& f, int i = 0) {
        xp_long* c = nullptr;
        xp_long n = 0;
        std::vector<int64_t> out;
        if (FLDget_node_connect_w(set_of(f, i), &c, &n, OM_GET_ARRAY_RD) != 1 || !c) return out;
        out.assign(c, c + n);
        ARRfree(c);
        return out;
    }
    std::vector<float> node_values(const std::string& f, int comp = 0) {
        int type = DTYPE_FLOAT;
        char* d = nullptr;
        xp_long n = 0;
        std::vector<float> out;
        if (FLDget_node_data_n(obj(f), comp, &type, &d, &n, OM_GET_ARRAY_RD) != 1 || !d) return out;
        out.assign(reinterpret_cast<float*>(d), reinterpret_cast<float*>(d) + n);
        ARRfree(d);
        return out;
    }
    std::vector<float> cell_values(const std::string& f, int comp = 0, int set = 0) {
        int type = DTYPE_FLOAT;
        char* d = nullptr;
        xp_long n = 0;
        std::vector<float> out;
        if (FLDget_cell_data_n(set_of(f, set), comp, &type, &d, &n, OM_GET_ARRAY_RD) != 1 || !d) return out;
        out.assign(reinterpret_cast<float*>(d), reinterpret_cast<float*>(d) + n);
        ARRfree(d);
        return out;
    }
    std::pair<float, float> node_range(const std::string& f) {
        float lo = 0, hi = 0;
        EXPECT_EQ(FLDget_node_data_minmax(obj(f), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
        return {lo, hi};
    }
    std::pair<float, float> cell_range(const std::string& f) {
        float lo = 0, hi = 0;
        EXPECT_EQ(FLDget_cell_data_minmax(set_of(f), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)),
                  1);
        return {lo, hi};
    }
    std::string node_label(const std::string& f) {
        char b[64] = {};
        FLDget_node_data_label(obj(f), 0, b, sizeof b);
        return b;
    }
    // "label (units)" of the published component: node data, else the first cell set's cell data.
    std::string titled(const std::string& f, bool cells) {
        char l[64] = {}, u[64] = {};
        if (cells) {
            FLDget_cell_data_label(set_of(f), 0, l, sizeof l);
            FLDget_cell_data_units(set_of(f), 0, u, sizeof u);
        } else {
            FLDget_node_data_label(obj(f), 0, l, sizeof l);
            FLDget_node_data_units(obj(f), 0, u, sizeof u);
        }
        return std::string(l) + " (" + u + ")";
    }
    // The language of the modules' texts (XP_LANG) from now on; the test's end puts back the one it found.
    void language(const char* lang) {
        if (!lang_kept_) {
            const char* before = std::getenv("XP_LANG");
            had_lang_ = before != nullptr;
            old_lang_ = before ? before : "";
            lang_kept_ = true;
        }
        setenv("XP_LANG", lang, 1);
    }
    void TearDown() override {
        if (lang_kept_) {
            if (had_lang_)
                setenv("XP_LANG", old_lang_.c_str(), 1);
            else
                unsetenv("XP_LANG");
        }
        ModuleTest::TearDown();
    }
    // The single result of the last run of module `name` (-99 when it did not run once).
    int result_of(const std::vector<kz_test::ModuleRun>& runs, const std::string& name) {
        int r = -99;
        for (auto& m : runs)
            if (m.name == name) r = m.result;
        return r;
    }

    kz_test::GridMesh mesh;

private:
    bool lang_kept_ = false, had_lang_ = false;
    std::string old_lang_;
};
