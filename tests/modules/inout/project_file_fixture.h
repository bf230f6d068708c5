// Fixtures of the tests of the thin modules over the project file functions: the panel rewriters (rw_pai, rw_phan,
// rw_set) over a written project with their parameter groups, and the ROI frame readers (read_roiempt,
// read_roimesh, read_pai_dicom, read_phan) with a ROI file of a given extent and readers of the grids they make.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "forms/KZforms_roi.h"
#include "modules/inout/rw_fixture.h"

class Panels : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load(R"(group PatT { string ptname; string ptid; int ptage; int ptsex; double ptheight; double ptweight;
                 string ptbirthd; string stdate; string sthost; int strl; int stlocate; int st; string stname; };
                 PatT pat; KphanForm phan; KsetForm settings;)");
    }
    void fire(const std::string& trigger, int v = -1) { set(trigger, v < 0 ? geti(trigger) + 1 : v); }
};

class RoiFrame : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        kz_fixture::Options o;  // a CT grid that holds the ROI files below
        o.ct_dims[0] = o.ct_dims[1] = 64;
        project(o);
    }
    // A ROI file: origin (0, 0), pixels 0.5, ctm_i (10, far_i), ctm_j (20, 59), 40 x 40 x 3, slices 1, 2, 3.
    void roi_file(int far_i, uint8_t voxel) {
        PRJform_roi r{};
        std::memcpy(r.magic, "ROI120", 6);
        r.dims[0] = r.dims[1] = 40, r.dims[2] = 3;
        r.dij[0] = r.dij[1] = 0.5;
        double dk[3] = {1, 2, 3};
        r.dk = dk;
        r.ctm_i[0] = 10, r.ctm_i[1] = far_i, r.ctm_j[0] = 20, r.ctm_j[1] = 59, r.ctm_k[1] = 2;
        r.grpflag[0] = r.grpflag[2] = 1;
        std::vector<uint8_t> v(40 * 40 * 3, voxel);
        r.volume = v.data();
        ASSERT_EQ(KZforms_write_roi(p.path(".roi").c_str(), &r), 1);
    }
    std::vector<double> points(const std::string& field) {
        float* pts = nullptr;
        xp_long n = 0;
        std::vector<double> out;
        if (FLDget_points_n(obj(field), &pts, &n, OM_GET_ARRAY_RD) == 1 && pts) out.assign(pts, pts + n);
        ARRfree(pts);
        return out;
    }
    std::vector<double> dims(const std::string& field) {
        int* d = nullptr;
        int nd = 0;
        std::vector<double> out;
        if (FLDget_dims(obj(field), &d, &nd) == 1 && d) out.assign(d, d + nd);
        ARRfree(d);
        return out;
    }
};
