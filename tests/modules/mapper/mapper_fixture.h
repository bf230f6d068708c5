// What the tests of the result display modules share: a result field (KresultBase) built from coordinates,
// cell sets and labelled cell-data components, the model's property words, and readers of output meshes.
#pragma once

#include <string>
#include <vector>

#include "module_fixture.h"

class MapperTest : public ModuleTest {
protected:
    // The report lines expected of a module: " <module> : Error!! <step>" each.
    static std::vector<std::string> chain(const std::string& module, std::vector<std::string> steps) {
        for (auto& s : steps) s = " " + module + " : Error!! " + s;
        return steps;
    }

    // A result field "res" of a solver version: nodes and, in order, cell sets of a kit type ("Tet", "Tri").
    struct Set {
        std::string type;
        std::vector<int64_t> conn;
        int nper;
    };
    OMobj_id result(int version, const std::vector<float>& xyz, const std::vector<Set>& sets,
                    const std::string& name = "res") {
        load("KresultBase " + name + ";");
        OMobj_id f = obj(name);
        EXPECT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xyz.size() / 3)), 1);
        EXPECT_EQ(FLDset_nspace(f, 3), 1);
        EXPECT_EQ(FLDset_coord(f, const_cast<float*>(xyz.data()), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1);
        EXPECT_EQ(FLDset_ncell_sets(f, 0), 1);
        for (size_t s = 0; s < sets.size(); ++s) {
            EXPECT_EQ(FLDadd_cell_set(f, sets[s].type.c_str()), 1);
            OMobj_id cs = cell_set(f, static_cast<int>(s));
            EXPECT_EQ(FLDset_ncells(cs, static_cast<xp_long>(sets[s].conn.size() / sets[s].nper)), 1);
            std::vector<xp_long> c(sets[s].conn.begin(), sets[s].conn.end());
            EXPECT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        }
        EXPECT_EQ(OMset_name_int_val(f, OMstr_to_name("solver_version"), version), 1);
        return f;
    }
    OMobj_id cell_set(OMobj_id f, int s) {
        OMobj_id cs = OMnull_obj;
        EXPECT_EQ(FLDget_cell_set(f, s, &cs), 1);
        return cs;
    }
    // Appends a cell-data component to cell set s (int32 or float32 values, veclen per cell).
    template <class T>
    void comp(OMobj_id f, int s, const std::string& label, int veclen, const std::vector<T>& v) {
        OMobj_id cs = cell_set(f, s);
        int n = 0;
        FLDget_cell_data_ncomp(cs, &n);
        EXPECT_EQ(FLDset_cell_data_ncomp(cs, n + 1), 1);
        EXPECT_EQ(FLDset_cell_data_comp(cs, n, veclen, label.c_str(), ""), 1);
        std::vector<T> copy(v);
        const int type = sizeof(T) == 4 && T(0.5) != T(0) ? DTYPE_FLOAT : DTYPE_INT;
        EXPECT_EQ(FLDset_cell_data(cs, n, reinterpret_cast<char*>(copy.data()), type,
                                   static_cast<xp_long>(copy.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    // The model group "geo" with its property words of solids and shells.
    OMobj_id model(const std::vector<int>& soprop, const std::vector<int>& shprop, const std::string& name = "geo") {
        load("KgeomAfterForm " + name + ";");
        set(name + ".nsolid", static_cast<int>(soprop.size()));
        set(name + ".nshell", static_cast<int>(shprop.size()));
        if (!soprop.empty()) set_array(name + ".soprop", OM_TYPE_INT, soprop);
        if (!shprop.empty()) set_array(name + ".shprop", OM_TYPE_INT, shprop);
        return obj(name);
    }

    // The float values of node-data component 0 of a field.
    std::vector<float> node_values(const std::string& path) {
        int type = DTYPE_FLOAT, size = 0;
        char* p = nullptr;
        std::vector<float> v;
        if (FLDget_node_data(obj(path), 0, &type, &p, &size, OM_GET_ARRAY_RD) == 1 && p) {
            v.assign(reinterpret_cast<float*>(p), reinterpret_cast<float*>(p) + size);
            ARRfree(p);
        }
        return v;
    }

    // An output mesh: its coordinates and the cells of each named set.
    struct Mesh {
        std::vector<float> xyz;
        std::vector<std::string> sets;
        std::vector<std::vector<int>> conn;
        size_t nodes() const { return xyz.size() / 3; }
        // Cells of the set with the given name (empty when there is none).
        std::vector<int> cells(const std::string& name) const {
            for (size_t s = 0; s < sets.size(); ++s)
                if (sets[s] == name) return conn[s];
            return {};
        }
    };
    Mesh mesh(const std::string& path) {
        Mesh m;
        OMobj_id f = obj(path);
        int nn = 0, ns = 0;
        if (FLDget_nnodes(f, &nn) == 1 && nn > 0) {
            float* c = nullptr;
            int size = 0;
            if (FLDget_coord(f, &c, &size, OM_GET_ARRAY_RD) == 1) {
                m.xyz.assign(c, c + size);
                ARRfree(c);
            }
        }
        FLDget_ncell_sets(f, &ns);
        for (int s = 0; s < ns; ++s) {
            OMobj_id cs = cell_set(f, s);
            char name[64] = {0};
            FLDget_cell_set_name(cs, name, sizeof name);
            m.sets.emplace_back(name);
            int* conn = nullptr;
            int size = 0;
            std::vector<int> v;
            if (FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD) == 1) {
                v.assign(conn, conn + size);
                ARRfree(conn);
            }
            m.conn.push_back(v);
        }
        return m;
    }
};
