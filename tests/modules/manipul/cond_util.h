// Small networks for the load and constraint modules: a flat triangle grid with node marks, the load and
// constraint groups, and readers of the selection field.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

struct Selection {
    int nnodes = -1;
    std::string label;      // the label's bytes
    std::vector<int> list;  // node data as ints
};

class CondTest : public ModuleTest {
protected:
    // nx × ny nodes at (i·h, j·h, 0), node j·nx + i; each square split into (a, b, d) and (a, d, c) with
    // a = (i, j), b = (i+1, j), c = (i, j+1), d = (i+1, j+1). extra_nodes unused nodes follow, at z = 5.
    // marks: one byte per node (default 1), stored as the field's only node-data component.
    OMobj_id grid_surface(const std::string& name, int nx, int ny, float h = 1.0f, int extra_nodes = 0,
                          std::vector<unsigned char> marks = {}) {
        load("Field " + name + ";");
        OMobj_id f = obj(name);
        fill_grid(f, nx, ny, h, extra_nodes, std::move(marks));
        return f;
    }
    void fill_grid(OMobj_id f, int nx, int ny, float h = 1.0f, int extra_nodes = 0,
                   std::vector<unsigned char> marks = {}) {
        const int n = nx * ny + extra_nodes;
        std::vector<float> xyz;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) xyz.insert(xyz.end(), {i * h, j * h, 0.0f});
        for (int e = 0; e < extra_nodes; ++e) xyz.insert(xyz.end(), {0.5f * h, 0.5f * h, 5.0f});
        std::vector<int> tri;
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                const int a = j * nx + i, b = a + 1, c = a + nx, d = c + 1;
                tri.insert(tri.end(), {a, b, d, a, d, c});
            }
        put_surface(f, n, xyz, tri);
        if (marks.empty()) marks.assign(static_cast<size_t>(n), 1);
        EXPECT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        EXPECT_EQ(FLDset_node_data_comp(f, 0, 1, "", ""), 1);
        EXPECT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(marks.data()), DTYPE_BYTE, n, OM_SET_ARRAY_COPY), 1);
    }
    void put_surface(OMobj_id f, int n, const std::vector<float>& xyz, const std::vector<int>& tri) {
        ASSERT_EQ(FLDset_nnodes(f, n), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, const_cast<float*>(xyz.data()), static_cast<xp_long>(xyz.size()),
                               OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(tri.size() / 3)), 1);
        std::vector<int> c(tri);
        ASSERT_EQ(FLDset_node_connect(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
    }

    Selection selection(const std::string& path) {
        Selection s;
        OMobj_id f = obj(path);
        int n = -1;
        if (FLDget_nnodes(f, &n) != 1) return s;
        s.nnodes = n;
        char buf[16] = {0};
        if (FLDget_node_data_label(f, 0, buf, sizeof buf) == 1) s.label = buf;
        if (n > 0) {
            int type = DTYPE_INT;
            char* data = nullptr;
            int size = 0;
            if (FLDget_node_data(f, 0, &type, &data, &size, OM_GET_ARRAY_RD) == 1 && data) {
                const int* v = reinterpret_cast<const int*>(data);
                s.list.assign(v, v + size);
                ARRfree(data);
            }
        }
        return s;
    }
    // Writes a selection field as cond_roi does (label byte = code).
    void put_selection(const std::string& path, int code, const std::vector<int>& nodes) {
        OMobj_id f = obj(path);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_nnodes(f, static_cast<xp_long>(nodes.size())), 1);
        if (nodes.empty()) return;
        ASSERT_EQ(FLDset_node_data_veclen(f, 0, 1), 1);
        const char label[2] = {static_cast<char>(code), 0};
        ASSERT_EQ(FLDset_node_data_label(f, 0, label), 1);
        std::vector<int> v(nodes);
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_INT,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    // Gives load case i of the group at path these nodes (areas 0, weights 1, loads 0).
    void put_force_nodes(const std::string& path, int i, const std::vector<int>& nodes) {
        OMobj_id g = obj(path);
        ASSERT_EQ(KZvacs_set_force_nnodes(g, i, static_cast<int>(nodes.size())), 1);
        int* p = nullptr;
        ASSERT_EQ(KZvacs_setp_force_nlists(g, i, &p), 1);
        for (size_t k = 0; k < nodes.size(); ++k) p[k] = nodes[k];
        KZvacs_free_array(p);
    }
    std::vector<int> force_nodes(const std::string& path, int i) {
        OMobj_id g = obj(path);
        int n = 0;
        std::vector<int> out;
        if (KZvacs_get_force_nnodes(g, i, &n) != 1 || n < 1) return out;
        int* p = nullptr;
        if (KZvacs_getp_force_nlists(g, i, &p) != 1) return out;
        out.assign(p, p + n);
        KZvacs_free_array(p);
        return out;
    }
};
