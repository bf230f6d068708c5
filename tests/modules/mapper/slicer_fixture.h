// The slicers' test network: a rectilinear CT volume "ct" (16-bit) and ROI volume "roi" (bytes) of 7 x 5 x 4
// nodes with different grid coordinates on each axis, the CT information "ctm" and the filter settings "fil",
// and readers of the 2D image and outline outputs.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "geom/KZgeom.h"
#include "module_fixture.h"

namespace slicer_test {

constexpr int kNx = 7, kNy = 5, kNz = 4;
// Grid coordinates: x = 10 + 1.5 i, y = 20 + 2 j, z = 30 + 3 k.
inline float gx(int i) { return 10.0f + 1.5f * static_cast<float>(i); }
inline float gy(int j) { return 20.0f + 2.0f * static_cast<float>(j); }
inline float gz(int k) { return 30.0f + 3.0f * static_cast<float>(k); }
inline float grid(int axis, int k) { return axis == 0 ? gx(k) : axis == 1 ? gy(k) : gz(k); }
inline int dim(int axis) { return axis == 0 ? kNx : axis == 1 ? kNy : kNz; }
inline size_t at(int i, int j, int k) { return static_cast<size_t>(i + kNx * (j + kNy * k)); }
// An ROI volume of the grid with no voxel in any group.
inline std::vector<unsigned char> roi_empty() { return std::vector<unsigned char>(static_cast<size_t>(kNx * kNy * kNz), 0); }
// The voxel that pixel (a, b) of a slice across axis at plane p shows.
inline size_t voxel(int axis, int p, int a, int b) {
    return axis == 0 ? at(p, a, b) : axis == 1 ? at(a, p, b) : at(a, b, p);
}
// The image axes of a slice across axis.
inline int u_axis(int axis) { return axis == 0 ? 1 : 0; }
inline int v_axis(int axis) { return axis == 2 ? 1 : 2; }

struct Segment {
    float p[2][3];
    float rgb[3];
};

}  // namespace slicer_test

class SlicerTest : public ModuleTest {
protected:
    // A rectilinear 3D volume of one component (DTYPE_SHORT or DTYPE_BYTE) on the fixture's grid; dims may differ.
    OMobj_id rect_volume(const std::string& name, int dtype, const void* data, std::vector<int> dims = {},
                         int ndim = 3) {
        if (dims.empty()) dims = {slicer_test::kNx, slicer_test::kNy, slicer_test::kNz};
        load("Field_Rect " + name + " { ndim = " + std::to_string(ndim) + "; nspace = 3; };");
        OMobj_id f = obj(name);
        EXPECT_EQ(FLDset_dims(f, dims.data()), 1);
        std::vector<float> pts;
        size_t n = 1;
        for (int a = 0; a < ndim; ++a) {
            n *= static_cast<size_t>(dims[static_cast<size_t>(a)]);
            for (int k = 0; k < dims[static_cast<size_t>(a)]; ++k) {
                float p[3] = {0, 0, 0};
                p[a] = slicer_test::grid(a, k);
                pts.insert(pts.end(), p, p + 3);
            }
        }
        EXPECT_EQ(FLDset_points(f, pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
        EXPECT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        EXPECT_EQ(FLDset_node_data_comp(f, 0, 1, dtype == DTYPE_SHORT ? "CT" : "", dtype == DTYPE_SHORT ? "HU" : ""), 1);
        const size_t bytes = n * (dtype == DTYPE_SHORT ? 2 : 1);
        std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
        EXPECT_EQ(FLDset_node_data(f, 0, copy.data(), dtype, static_cast<xp_long>(n), OM_SET_ARRAY_COPY), 1);
        return f;
    }

    // The network: "ct", "roi", "ctm" (pm, mmx_val), "fil", and an instance of `type` named "s" joined to them.
    void network(const std::string& type, const std::vector<short>& ct, const std::vector<unsigned char>& roi,
                 int pm = 1, int lo = 0, int hi = 1000) {
        rect_volume("ct", DTYPE_SHORT, ct.data());
        rect_volume("roi", DTYPE_BYTE, roi.data());
        load("KctmForm ctm { pm = " + std::to_string(pm) + "; mmx_val = {" + std::to_string(lo) + ", " +
             std::to_string(hi) + "}; }; KfilterForm fil;");
        std::string links = "org_in => <-.ct; ctm_in => <-.ctm; roi_in => <-.roi;";
        if (type == "slicer_roiedit") links += " fil_in => <-.fil;";
        add(type, "s", links);
    }

    // Runs the module with these parameters set; its result.
    int update(std::initializer_list<std::pair<const char*, int>> params) {
        for (auto& p : params) set(std::string("s.") + p.first, p.second);
        auto ran = run();
        for (auto it = ran.rbegin(); it != ran.rend(); ++it)
            if (it->name == "s") return it->result;
        return -999;
    }

    std::vector<int> dims_of(const std::string& field) {
        int* d = nullptr;
        int nd = 0;
        std::vector<int> out;
        if (FLDget_dims(obj(field), &d, &nd) == 1 && d) out.assign(d, d + nd);
        if (d) ARRfree(d);
        return out;
    }
    int ncomp(const std::string& field) {
        int n = -1;
        FLDget_node_data_ncomp(obj(field), &n);
        return n;
    }
    template <class T>
    std::vector<T> pixels(const std::string& field) {
        int type = 0;
        char* d = nullptr;
        xp_long n = 0;
        std::vector<T> out;
        if (FLDget_node_data_n(obj(field), 0, &type, &d, &n, OM_GET_ARRAY_RD) == 1 && d)
            out.assign(reinterpret_cast<T*>(d), reinterpret_cast<T*>(d) + n);
        if (d) ARRfree(d);
        return out;
    }
    // The line segments of an outline output with their colours.
    std::vector<slicer_test::Segment> segments(const std::string& field) {
        std::vector<slicer_test::Segment> out;
        OMobj_id f = obj(field);
        xp_long nn = 0;
        if (FLDget_nnodes_n(f, &nn) != 1 || nn == 0) return out;
        float* xyz = nullptr;
        xp_long nc = 0;
        EXPECT_EQ(FLDget_coord_n(f, &xyz, &nc, OM_GET_ARRAY_RD), 1);
        std::vector<float> rgb = pixels<float>(field);
        OMobj_id cs;
        EXPECT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        xp_long* conn = nullptr;
        xp_long n = 0;
        EXPECT_EQ(FLDget_node_connect_w(cs, &conn, &n, OM_GET_ARRAY_RD), 1);
        for (xp_long c = 0; c + 1 < n; c += 2) {
            slicer_test::Segment s{};
            for (int e = 0; e < 2; ++e)
                for (int k = 0; k < 3; ++k) s.p[e][k] = xyz[3 * conn[c + e] + k];
            for (int k = 0; k < 3; ++k) s.rgb[k] = rgb[static_cast<size_t>(3 * conn[c] + k)];
            out.push_back(s);
        }
        if (conn) ARRfree(conn);
        if (xyz) ARRfree(xyz);
        return out;
    }
    // The CT view ("dselect" 0) of the network's module "s" on every axis, at a plane inside and one beyond the
    // volume, with the ROI volume "roi" (the CT's dims and grid), one of the CT's dims on another grid and one of
    // other dims (a row more along y): its outlines are those that `own_cut` (the module's outline step, given the
    // ROI volume) draws of that volume's own cut.
    using OutlineStep = int (*)(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp, OMobj_id geo_out);
    void expect_outlines_of_each_roi_volumes_own_cut(OutlineStep own_cut) {
        std::mt19937 rng(5);
        auto groups = [&](size_t n) {
            std::vector<unsigned char> r(n);
            for (auto& b : r) b = static_cast<unsigned char>(rng() % 4 == 0 ? 0 : 1u << (rng() % 3));
            return r;
        };
        using namespace slicer_test;
        const size_t n = static_cast<size_t>(kNx * kNy * kNz);
        const std::vector<unsigned char> same = groups(n), moved = groups(n), taller = groups(n + kNx * kNz);
        rect_volume("roi_same", DTYPE_BYTE, same.data());
        rect_volume("roi_moved", DTYPE_BYTE, moved.data());
        {
            float* pts = nullptr;
            xp_long np = 0;
            ASSERT_EQ(FLDget_points_n(obj("roi_moved"), &pts, &np, OM_GET_ARRAY_RW), 1);
            for (int j = 0; j < kNy; ++j) pts[3 * (kNx + j) + 1] += 0.5f;
            for (int k = 0; k < kNz; ++k) pts[3 * (kNx + kNy + k) + 2] -= 0.75f;
            ARRfree(pts);
        }
        rect_volume("roi_taller", DTYPE_BYTE, taller.data(), {kNx, kNy + 1, kNz});
        load("Field geo_ref;");
        auto flat = [](const std::vector<Segment>& segs) {
            std::vector<float> out;
            for (const Segment& g : segs) {
                out.insert(out.end(), &g.p[0][0], &g.p[0][0] + 6);
                out.insert(out.end(), g.rgb, g.rgb + 3);
            }
            return out;
        };
        for (const char* roi : {"roi_same", "roi_moved", "roi_taller"})
            for (int axis = 0; axis < 3; ++axis)
                for (int plane : {1, 99}) {
                    SCOPED_TRACE(testing::Message() << roi << " axis " << axis << " plane " << plane);
                    ASSERT_EQ(OMset_obj_ref(obj("s.roi_in"), obj(roi), 0), 1);
                    ASSERT_EQ(update({{"dselect", 0}, {"axis", axis}, {"plane", plane}, {"all_mode", 1}}), 1)
                        << messages();
                    KZgeom_init_output(obj("geo_ref"));
                    ASSERT_EQ(own_cut(obj(roi), axis, plane, 1, 1, obj("geo_ref")), 1);
                    const std::vector<float> want = flat(segments("geo_ref"));
                    EXPECT_FALSE(want.empty());
                    EXPECT_EQ(flat(segments("s.geo_out")), want);
                }
    }
    // A ROI volume of 16-bit values behind the same CT view: the outline step alone reports it (its own name, then
    // the view's), after the CT image across x.
    void expect_a_roi_of_shorts_reported_by_the_outline_step(const char* module, const char* step, const char* view) {
        using namespace slicer_test;
        std::vector<short> shorts(static_cast<size_t>(kNx * kNy * kNz), 1);
        rect_volume("roi_shorts", DTYPE_SHORT, shorts.data());
        ASSERT_EQ(OMset_obj_ref(obj("s.roi_in"), obj("roi_shorts"), 0), 1);
        clear_records();
        EXPECT_EQ(update({{"axis", 0}, {"plane", 3}}), 0);
        EXPECT_EQ(reports(), errs(module, {"Invalid node_data in the input field, must be DTYPE_BYTE", step, view}));
        EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{kNy, kNz}));
    }
    static std::vector<std::string> errs(const char* module, std::initializer_list<const char*> texts) {
        std::vector<std::string> out;
        for (const char* t : texts) out.push_back(std::string(" ") + module + " : Error!! " + t);
        return out;
    }
};
