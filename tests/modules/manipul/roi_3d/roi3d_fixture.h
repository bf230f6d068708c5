// A 3D ROI editor on a small network: a CT volume "ct", a rectilinear ROI volume "roi" on the same grid (unit
// spacing, node (i, j, k) at (i, j, k)), a primitive solid "prim", its placement "place" and the view transform
// "view", joined to an instance "ed" of roi_3d_control.
#pragma once

#include <string>
#include <vector>

#include "manipul/roi_3d/roi_3d.h"
#include "module_fixture.h"

class Roi3dTest : public ModuleTest {
protected:
    using Bytes = std::vector<unsigned char>;
    int nx = 0, ny = 0, nz = 0;
    OMobj_id ed{};

    void network(int x, int y, int z, const Bytes& roi, std::vector<short> ct = {}) {
        nx = x, ny = y, nz = z;
        if (ct.empty()) ct.assign(roi.size(), 0);
        ct_volume("ct", x, y, z, ct);
        rect_roi("roi", roi);
        load("group Prim { int nnodes = 0; int ntetra = 0; int nprism = 0; int nhexa = 0; float coord[];\n"
             "  int tetra_list[]; int prism_list[]; int hexa_list[]; int cent_nnodes = 0; int cent_nlines = 0;\n"
             "  float cent_base[3] = {0, 0, 0}; };\n"
             "group Place { float trans[3] = {0, 0, 0};\n"
             "  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; float scale = 1; };\n"
             "group View { float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};\n"
             "  float xlate[3] = {0, 0, 0}; float center[3] = {0, 0, 0}; float dcenter[3] = {0, 0, 0}; };\n"
             "Prim prim; Place place; View view;\n");
        ed = add("roi_3d_control", "ed",
                 "in => <-.ct; prim_in => <-.prim; mat_in => <-.place; roi_xform => <-.view; roi_data => <-.roi;");
    }

    // A rectilinear byte field on the grid of the network.
    void rect_roi(const std::string& name, const Bytes& v) {
        load("Field_Rect " + name + " { nspace = 3; ndim = 3; };");
        OMobj_id f = obj(name);
        int dims[3] = {nx, ny, nz};
        ASSERT_EQ(FLDset_dims(f, dims), 1);
        std::vector<float> pts;
        for (int i = 0; i < nx; ++i) pts.insert(pts.end(), {float(i), 0, 0});
        for (int j = 0; j < ny; ++j) pts.insert(pts.end(), {0, float(j), 0});
        for (int k = 0; k < nz; ++k) pts.insert(pts.end(), {0, 0, float(k)});
        ASSERT_EQ(FLDset_points(f, pts.data(), nx + ny + nz, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "", ""), 1);
        Bytes copy = v;
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(copy.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(copy.size()), OM_SET_ARRAY_COPY),
                  1);
    }

    size_t at(int i, int j, int k) const { return static_cast<size_t>(i + j * nx + k * nx * ny); }

    Bytes roi() {
        char* p = nullptr;
        xp_long n = 0;
        int type = DTYPE_BYTE;
        Bytes out;
        if (FLDget_node_data_n(obj("roi"), 0, &type, &p, &n, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(p, p + n);
        ARRfree(p);
        return out;
    }
    // Overwrites the ROI bytes without running the editor.
    void put_roi(const Bytes& v) {
        Quiet q(ed);
        Bytes copy = v;
        ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(copy.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(copy.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    // Replaces the CT values (a change of "in").
    void put_ct(const std::vector<short>& v) {
        std::vector<short> copy = v;
        ASSERT_EQ(FLDset_node_data(obj("ct"), 0, reinterpret_cast<char*>(copy.data()), DTYPE_SHORT,
                                   static_cast<xp_long>(copy.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    // Sets a trigger of the editor to 1 and runs; returns the editor's result.
    int fire(const std::string& trigger) {
        set("ed." + trigger, 1);
        auto ran = run();
        int r = -1;
        for (auto& m : ran)
            if (m.name == "ed") r = m.result;
        Quiet q(ed);
        set("ed." + trigger, 0);
        return r;
    }
    // A stored pick (point 1, and point 2 when given) without the mouse.
    void stock_points(std::vector<float> p) {
        Quiet q(ed);
        p.resize(6, 0.0f);
        set_array("ed.stock.pick_val", OM_TYPE_FLOAT, p);
        set("ed.stock.pick_set", p[3] == 0 && p[4] == 0 && p[5] == 0 ? 1 : 2);
        set("ed.stock.box_set", 0);
    }
    void stock_box(std::vector<float> b) {
        Quiet q(ed);
        set_array("ed.stock.box_val", OM_TYPE_FLOAT, b);
        set("ed.stock.box_set", 1);
        set("ed.stock.pick_set", 0);
    }
    void params(int mode, int roigrp, int des = 1) {
        Quiet q(ed);
        set("ed.mode", mode);
        set("ed.roigrp", roigrp);
        set("ed.des_roigrp", des);
    }
    // Voxels with the preview bit, as text rows of slice k ('#' marked).
    std::vector<std::string> marked(int k) {
        Bytes b = roi();
        std::vector<std::string> rows;
        for (int j = 0; j < ny; ++j) {
            std::string r;
            for (int i = 0; i < nx; ++i) r += (b[at(i, j, k)] & 128) ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
    static Bytes from_rows(const std::vector<std::string>& rows, unsigned char value) {
        Bytes b;
        for (auto& r : rows)
            for (char c : r) b.push_back(c == '#' ? value : c == '.' ? 0 : static_cast<unsigned char>(c - '0'));
        return b;
    }
    xp_long nodes_of(const std::string& field) {
        xp_long n = -1;
        EXPECT_EQ(FLDget_nnodes_n(obj(field), &n), 1);
        return n;
    }
    static std::vector<std::string> errs(std::initializer_list<const char*> texts) {
        std::vector<std::string> out;
        for (const char* t : texts) out.push_back(std::string(" roi_3d_control : Error!! ") + t);
        return out;
    }
};
