// A project's CT (".ctm") and ROI (".roi") files written with the project-file writers into a temporary
// folder: small volumes with known values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "test_util.h"

namespace kz_test {

class ProjectFiles {
public:
    // The path of the project's base name ("prj.sys"): the modules replace its extension.
    std::string base() const { return dir_.file("prj.sys"); }

    // A CT file of nx x ny x nz nodes with the value of each node, its crop box (inclusive ends) and sign.
    void ct(int nx, int ny, int nz, const std::function<int(int, int, int)>& value, std::array<int, 6> crop,
            int sign = 1, double di = 1.0, double dj = 1.0) {
        PRJform_ctm c{};
        std::memcpy(c.magic, "CTM120\0\0", 8);
        c.dims[0] = nx, c.dims[1] = ny, c.dims[2] = nz;
        c.dij[0] = di, c.dij[1] = dj;
        std::vector<double> dk(nz);
        for (int k = 0; k < nz; ++k) dk[k] = k;
        c.iminmax[0] = crop[0], c.iminmax[1] = crop[1];
        c.jminmax[0] = crop[2], c.jminmax[1] = crop[3];
        c.kminmax[0] = crop[4], c.kminmax[1] = crop[5];
        c.signed_ = sign;
        c.mmxval[1] = 255;
        std::vector<int16_t> vol(static_cast<size_t>(nx) * ny * nz), mx(static_cast<size_t>(ny) * nz),
            my(static_cast<size_t>(nx) * nz), mz(static_cast<size_t>(nx) * ny);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) vol[i + nx * (j + static_cast<size_t>(ny) * k)] = static_cast<int16_t>(value(i, j, k));
        c.dk = dk.data();
        c.volume = vol.data();
        c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
        ASSERT_EQ(KZforms_write_ctm(dir_.file("prj.ctm").c_str(), &c), 1);
    }

    // A ROI file of nx x ny x nz node bytes.
    void roi(int nx, int ny, int nz, const std::function<int(int, int, int)>& bits) {
        PRJform_roi r{};
        std::memcpy(r.magic, "ROI120\0\0", 8);
        r.dims[0] = nx, r.dims[1] = ny, r.dims[2] = nz;
        r.dij[0] = r.dij[1] = 1.0;
        std::vector<double> dk(nz);
        for (int k = 0; k < nz; ++k) dk[k] = k;
        r.grpflag[0] = 1;
        std::vector<unsigned char> vol(static_cast<size_t>(nx) * ny * nz);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    vol[i + nx * (j + static_cast<size_t>(ny) * k)] = static_cast<unsigned char>(bits(i, j, k));
        r.dk = dk.data();
        r.volume = vol.data();
        ASSERT_EQ(KZforms_write_roi(dir_.file("prj.roi").c_str(), &r), 1);
    }

private:
    TempDir dir_;
};

}  // namespace kz_test
