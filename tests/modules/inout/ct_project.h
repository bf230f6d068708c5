// A project's CT (".ctm") and ROI (".roi") files written with the project-file writers into a temporary folder:
// a bone-like cylinder with a cortex in a small volume, or values of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "test_util.h"

namespace kz_test {

struct CtSpec {
    int nx = 8, ny = 7, nz = 5;
    int box[6] = {1, 6, 2, 5, 1, 3};  // imin, imax, jmin, jmax, kmin, kmax
    int sign = 1;
    int mmx[2] = {-1000, 2000};
    double origin[2] = {-4.0, 2.0};
    double dij[2] = {0.5, 0.25};
    std::vector<double> dk;  // default: slice k at 10 + 2 k
    // value of voxel (i, j, k); default: the cylinder
    std::function<int(int, int, int)> value;
};

// A cylinder along z around the volume's middle: cortex 1500 at radius 2-3, marrow 100 inside, -1000 outside.
inline int cylinder(const CtSpec& s, int i, int j) {
    const double r = std::hypot(i - (s.nx - 1) / 2.0, j - (s.ny - 1) / 2.0);
    return r < 2.0 ? 100 : r <= 3.0 ? 1500 : -1000;
}

class CtProject {
public:
    std::string base() const { return dir_.file("prj.sys"); }
    std::string file(const char* ext) const { return dir_.file(std::string("prj") + ext); }

    // Writes the CT file; returns the volume's values, x fastest.
    std::vector<int16_t> ct(CtSpec s) {
        if (s.dk.empty())
            for (int k = 0; k < s.nz; ++k) s.dk.push_back(10.0 + 2.0 * k);
        PRJform_ctm c{};
        std::memcpy(c.magic, "CTM120\0\0", 8);
        c.dims[0] = s.nx, c.dims[1] = s.ny, c.dims[2] = s.nz;
        std::memcpy(c.origin, s.origin, sizeof c.origin);
        std::memcpy(c.dij, s.dij, sizeof c.dij);
        c.iminmax[0] = s.box[0], c.iminmax[1] = s.box[1];
        c.jminmax[0] = s.box[2], c.jminmax[1] = s.box[3];
        c.kminmax[0] = s.box[4], c.kminmax[1] = s.box[5];
        c.signed_ = s.sign;
        c.mmxval[0] = s.mmx[0], c.mmxval[1] = s.mmx[1];
        std::vector<int16_t> vol(size_t(s.nx) * s.ny * s.nz), mx(size_t(s.ny) * s.nz), my(size_t(s.nx) * s.nz),
            mz(size_t(s.nx) * s.ny);
        for (int k = 0; k < s.nz; ++k)
            for (int j = 0; j < s.ny; ++j)
                for (int i = 0; i < s.nx; ++i)
                    vol[i + size_t(s.nx) * (j + size_t(s.ny) * k)] =
                        int16_t(s.value ? s.value(i, j, k) : cylinder(s, i, j));
        c.dk = s.dk.data();
        c.volume = vol.data();
        c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
        EXPECT_EQ(KZforms_write_ctm(file(".ctm").c_str(), &c), 1);
        return vol;
    }

    // Writes a ROI file of nx x ny x nz voxel bytes with all seven groups flagged.
    void roi(int nx, int ny, int nz, const std::function<int(int, int, int)>& bits) {
        PRJform_roi r{};
        std::memcpy(r.magic, "ROI120\0\0", 8);
        r.dims[0] = nx, r.dims[1] = ny, r.dims[2] = nz;
        r.dij[0] = r.dij[1] = 1.0;
        std::vector<double> dk(static_cast<size_t>(nz));
        for (int k = 0; k < nz; ++k) dk[size_t(k)] = k;
        for (int g = 0; g < 7; ++g) r.grpflag[g] = 1;
        std::vector<unsigned char> vol(size_t(nx) * ny * nz);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) vol[i + size_t(nx) * (j + size_t(ny) * k)] = (unsigned char)bits(i, j, k);
        r.dk = dk.data();
        r.volume = vol.data();
        EXPECT_EQ(KZforms_write_roi(file(".roi").c_str(), &r), 1);
    }

private:
    TempDir dir_;
};

}  // namespace kz_test
