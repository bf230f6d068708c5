// Synthetic regions for the surface meshing tests: bit volumes in memory, ROI files on disk, and checks of a
// triangle surface (closed, oriented, enclosed volume).
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/KZforms_roi.h"

namespace surfmesh_test {

// A region as a bit volume owned by the test (unit spacing from `origin` unless given).
struct BitVolume {
    PRJform_roibit r{};
    std::vector<double> x, y, z;
    std::vector<unsigned char> bits;
    BitVolume(int nx, int ny, int nz, const std::function<bool(int, int, int)>& in, double spacing = 1.0) {
        r.dims[0] = nx, r.dims[1] = ny, r.dims[2] = nz;
        r.rowbytes = (nx + 7) / 8, r.nrow = ny, r.nslice = nz;
        for (int i = 0; i < nx; ++i) x.push_back(i * spacing);
        for (int j = 0; j < ny; ++j) y.push_back(j * spacing);
        for (int k = 0; k < nz; ++k) z.push_back(k * spacing);
        bits.assign(static_cast<size_t>(r.rowbytes) * ny * nz, 0);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    if (in(i, j, k)) bits[i / 8 + static_cast<size_t>(r.rowbytes) * (j + ny * k)] |= 0x80u >> (i % 8);
        r.x = x.data(), r.y = y.data(), r.z = z.data();
        r.mask = 1;
        r.bits = bits.data();
    }
};

// Writes an ROI file whose voxel bytes come from `value(i, j, k)` (bits 0-6 are regions 1-7); unit spacing.
inline int write_roi(const std::string& path, int nx, int ny, int nz,
                     const std::function<unsigned char(int, int, int)>& value) {
    PRJform_roi r{};
    std::memcpy(r.magic, "ROI120", 6);
    r.dims[0] = nx, r.dims[1] = ny, r.dims[2] = nz;
    r.dij[0] = r.dij[1] = 1.0;
    std::vector<double> dk;
    for (int k = 0; k < nz; ++k) dk.push_back(k);
    r.dk = dk.data();
    r.ctm_i[1] = nx - 1, r.ctm_j[1] = ny - 1, r.ctm_k[1] = nz - 1;
    std::vector<unsigned char> vol(static_cast<size_t>(nx) * ny * nz);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const unsigned char v = value(i, j, k);
                vol[i + static_cast<size_t>(nx) * (j + static_cast<size_t>(ny) * k)] = v;
                for (int g = 0; g < 7; ++g)
                    if (v & (1u << g)) r.grpflag[g] = 1;
            }
    r.volume = vol.data();
    return KZforms_write_roi(path.c_str(), &r);
}

inline std::function<bool(int, int, int)> ball(double cx, double cy, double cz, double radius) {
    return [=](int i, int j, int k) {
        const double dx = i - cx, dy = j - cy, dz = k - cz;
        return dx * dx + dy * dy + dz * dz <= radius * radius;
    };
}

// Whether every edge lies in exactly two triangles, once in each direction (closed and consistently oriented).
inline bool closed_and_oriented(const std::vector<int>& tris) {
    std::map<std::pair<int, int>, int> directed;
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
        for (int c = 0; c < 3; ++c) ++directed[{tris[t + c], tris[t + (c + 1) % 3]}];
    for (const auto& [e, n] : directed) {
        if (n != 1) return false;
        const auto back = directed.find({e.second, e.first});
        if (back == directed.end() || back->second != 1) return false;
    }
    return !directed.empty();
}

// The signed volume the triangles enclose (positive when they face outward).
inline double signed_volume(const std::vector<float>& xyz, const std::vector<int>& tris) {
    double v = 0.0;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const float* a = &xyz[3 * tris[t]];
        const float* b = &xyz[3 * tris[t + 1]];
        const float* c = &xyz[3 * tris[t + 2]];
        v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0])) /
             6.0;
    }
    return v;
}

}  // namespace surfmesh_test
