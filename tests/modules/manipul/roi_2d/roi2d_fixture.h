// A slice editor on a small network: a CT volume "ct", its ROI volume "roi", a mask image "mask", a points field
// "pic", the CT information "ctm", the filter settings "filt" and the ROI information "roiform", joined to an
// instance "ed" of roi_2d_control. Planes are written and compared as text rows ('.' 0, '#' the group's bit).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "manipul/roi_2d/roi_2d.h"
#include "module_fixture.h"

namespace roi2d_test {

using Bytes = std::vector<unsigned char>;

// A plane of w x h bytes from text rows of equal length; '#' is value, any other character 0.
inline Bytes plane_from(const std::vector<std::string>& rows, unsigned char value = 1) {
    Bytes b;
    for (auto& r : rows)
        for (char c : r) b.push_back(c == '#' ? value : 0);
    return b;
}
// The rows of a plane, '#' where the pixel has any bit of mask.
inline std::vector<std::string> rows_of(const Bytes& p, int w, unsigned char mask = 1) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < p.size(); i += static_cast<size_t>(w)) {
        std::string r;
        for (int u = 0; u < w; ++u) r += (p[i + static_cast<size_t>(u)] & mask) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// The editor's reports of these texts, in the kit's form.
inline std::vector<std::string> errs(std::initializer_list<const char*> texts) {
    std::vector<std::string> out;
    for (const char* t : texts) out.push_back(std::string(" roi_2d_control : Error!! ") + t);
    return out;
}

}  // namespace roi2d_test

class Roi2dTest : public ModuleTest {
protected:
    using Bytes = roi2d_test::Bytes;
    int nx = 0, ny = 0, nz = 0;
    OMobj_id ed{};

    // Builds the network and runs the editor's first update (init).
    void network(int x, int y, int z, const Bytes& roi, std::vector<short> ct = {}) {
        nx = x, ny = y, nz = z;
        if (ct.empty()) ct.assign(roi.size(), 0);
        ct_volume("ct", x, y, z, ct);
        roi_volume("roi", x, y, z, roi);
        image2d("mask", x, y, Bytes(static_cast<size_t>(x * y), 0));
        load("Field pic { nspace = 2; };\n"
             "group Kroi2dCtm { int pm = 1; int mmx_val[2] = {-1000, 3000}; };\n"
             "Kroi2dCtm ctm;\n"
             "group Kroi2dFilter { int p1_clamp = 0; float p1_clampval[2] = {0, 100}; int p2_process = 0;\n"
             "  int p2_insert = 0; int p2_smooth = 0; int p2_edge = 0; int p3_merge = 0; double p3_mergeval = 0;\n"
             "  int p4_bitmerge = 0; int p5_linkmode = 0; int p6_setmode = 0; };\n"
             "Kroi2dFilter filt;\n"
             "KroiForm roiform { thres = {1, 2, 3, 4, 5, 6, 7};\n"
             "  all_thval = {100, 200, 110, 210, 120, 220, 130, 230, 140, 240, 150, 250, 160, 260}; };\n");
        ed = add("roi_2d_control", "ed",
                 "in_org => <-.ct; in_ctm => <-.ctm; in_roi => <-.mask; in_pic => <-.pic; in_filter => <-.filt; "
                 "roi_data => <-.roi; status => <-.roiform;");
    }

    size_t at(int i, int j, int k) const { return static_cast<size_t>(i + j * nx + k * nx * ny); }
    int planes(int axis) const { return axis == 0 ? nx : axis == 1 ? ny : nz; }
    int width(int axis) const { return axis == 0 ? ny : nx; }
    int height(int axis) const { return axis == 2 ? ny : nz; }
    // Voxel index of pixel (u, v) of a plane, by the plane order of the editor.
    size_t voxel(int axis, int slice, int u, int v) const {
        return axis == 0 ? at(slice, u, v) : axis == 1 ? at(u, slice, v) : at(u, v, slice);
    }

    Bytes roi() { return bytes_of("roi"); }
    void set_roi(const Bytes& b) { set_bytes("roi", b); }
    Bytes plane(const Bytes& vol, int axis, int slice) const {
        Bytes p;
        for (int v = 0; v < height(axis); ++v)
            for (int u = 0; u < width(axis); ++u) p.push_back(vol[voxel(axis, slice, u, v)]);
        return p;
    }
    void put_plane(Bytes& vol, int axis, int slice, const Bytes& p) const {
        size_t i = 0;
        for (int v = 0; v < height(axis); ++v)
            for (int u = 0; u < width(axis); ++u) vol[voxel(axis, slice, u, v)] = p[i++];
    }
    // Slices along the axis whose bytes differ between two volumes.
    std::set<int> changed(const Bytes& a, const Bytes& b, int axis) const {
        std::set<int> s;
        for (int k = 0; k < planes(axis); ++k)
            if (plane(a, axis, k) != plane(b, axis, k)) s.insert(k);
        return s;
    }

    // The mask image, w x h (its dims replaced).
    void set_mask(int w, int h, const Bytes& b) {
        OMobj_id f = obj("mask");
        int d[2] = {w, h};
        ASSERT_EQ(FLDset_dims(f, d), 1);
        set_bytes("mask", b);
    }
    // The points of "pic" (x, y pairs).
    void set_pic(const std::vector<float>& xy) {
        OMobj_id f = obj("pic");
        ASSERT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xy.size() / 2)), 1);
        std::vector<float> c(xy);
        ASSERT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
    }
    // Sets module parameters, then runs until idle.
    std::vector<kz_test::ModuleRun> apply(const std::vector<std::pair<std::string, int>>& values) {
        for (auto& [name, v] : values) set("ed." + name, v);
        return run();
    }

    // A volume of three planes along an axis whose middle plane (slice 1) is w x h and holds the group bit m where
    // bits is not 0; every other bit of every voxel, and the outer planes, hold fixed noise. Fields "ct_<tag>",
    // "roi_<tag>" and an empty stock "stk_<tag>". Sets nx, ny, nz.
    struct Staged {
        OMobj_id ct, roi, stk;
        Bytes before;
        std::string tag;
    };
    Staged stage(const std::string& tag, int axis, int w, int h, const Bytes& bits, unsigned char m = 1) {
        nx = axis == 0 ? 3 : w;
        ny = axis == 0 ? w : axis == 1 ? 3 : h;
        nz = axis == 2 ? 3 : h;
        Bytes vol(static_cast<size_t>(nx * ny * nz));
        for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<unsigned char>((i * 73 + 11) & 0xFF);
        Bytes mid = plane(vol, axis, 1);
        for (size_t p = 0; p < mid.size(); ++p)
            mid[p] = static_cast<unsigned char>((mid[p] & ~m) | (bits[p] ? m : 0));
        put_plane(vol, axis, 1, mid);
        ct_volume("ct_" + tag, nx, ny, nz, std::vector<short>(vol.size(), 0));
        roi_volume("roi_" + tag, nx, ny, nz, vol);
        load("Field stk_" + tag + ";");
        return {obj("ct_" + tag), obj("roi_" + tag), obj("stk_" + tag), vol, tag};
    }
    // The volume expected after a step that leaves the middle plane's group bits as want (rows of '#').
    Bytes with_plane(const Staged& s, int axis, const std::vector<std::string>& want, unsigned char m = 1) {
        Bytes vol(s.before), mid = plane(vol, axis, 1), bits = roi2d_test::plane_from(want);
        for (size_t p = 0; p < mid.size(); ++p)
            mid[p] = static_cast<unsigned char>((mid[p] & ~m) | (bits[p] ? m : 0));
        put_plane(vol, axis, 1, mid);
        return vol;
    }
    Bytes bytes(const std::string& name) { return bytes_of(name); }

    OMobj_id ct_id() { return obj("ct"); }
    OMobj_id roi_id() { return obj("roi"); }
    OMobj_id stk_id() { return obj("ed.stk_data"); }

private:
    Bytes bytes_of(const std::string& name) {
        char* d = nullptr;
        int type = DTYPE_BYTE;
        xp_long n = 0;
        EXPECT_EQ(FLDget_node_data_n(obj(name), 0, &type, &d, &n, OM_GET_ARRAY_RD), 1);
        Bytes b(d, d + n);
        ARRfree(d);
        return b;
    }
    void set_bytes(const std::string& name, const Bytes& b) {
        Bytes c(b);
        EXPECT_EQ(FLDset_node_data(obj(name), 0, reinterpret_cast<char*>(c.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY),
                  1);
    }
};
