// Surface files of the import tests, written at test time: a box as ASCII or binary STL (12 triangles over
// 8 shared corners, outward), and import part files through the library's writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ixport/KZixport.h"

namespace import_test {

// The box (x0, y0, z0)-(x1, y1, z1): corner k has x from bit 0, y from bit 1, z from bit 2.
struct Box {
    std::vector<float> points;  // 8 corners
    std::vector<int> tris;      // 12 triangles, outward
};

inline Box box(float x0, float y0, float z0, float x1, float y1, float z1) {
    Box b;
    for (int k = 0; k < 8; ++k) {
        b.points.push_back(k & 1 ? x1 : x0);
        b.points.push_back(k & 2 ? y1 : y0);
        b.points.push_back(k & 4 ? z1 : z0);
    }
    b.tris = {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
              2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
    return b;
}

inline bool write_ascii_stl(const std::string& path, const Box& b) {
    std::ofstream f(path);
    f << "solid box\n";
    for (size_t t = 0; t < b.tris.size(); t += 3) {
        f << " facet normal 0 0 0\n  outer loop\n";
        for (int c = 0; c < 3; ++c) {
            const float* p = &b.points[3 * b.tris[t + c]];
            f << "   vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << "\n";
        }
        f << "  endloop\n endfacet\n";
    }
    f << "endsolid box\n";
    return static_cast<bool>(f);
}

inline bool write_binary_stl(const std::string& path, const Box& b) {
    std::ofstream f(path, std::ios::binary);
    char head[80] = "binary box";
    f.write(head, 80);
    const uint32_t n = static_cast<uint32_t>(b.tris.size() / 3);
    f.write(reinterpret_cast<const char*>(&n), 4);
    for (size_t t = 0; t < b.tris.size(); t += 3) {
        const float normal[3] = {0, 0, 0};
        f.write(reinterpret_cast<const char*>(normal), 12);
        for (int c = 0; c < 3; ++c) f.write(reinterpret_cast<const char*>(&b.points[3 * b.tris[t + c]]), 12);
        const uint16_t attr = 0;
        f.write(reinterpret_cast<const char*>(&attr), 2);
    }
    return static_cast<bool>(f);
}

// The 36 placement values of an import part file, in file order.
struct Placement {
    float axis[6] = {0, 0, 0, 0, 0, 1};
    float cent_point = 50;
    float cent_base[3] = {0, 0, 0};
    float disp_point = 110;
    float disp_base[3] = {0, 0, 0};
    float size = 1;
    float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float cent_org[3] = {0, 0, 0};
    float axes_org[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Writes the import part file; short = true drops the last 12 values (untransformed centre and axes).
inline bool write_imp(const std::string& path, const Box& b, const Placement& p, bool short_block = false) {
    if (KZixport_write_imp_param(path.c_str(), 8, 12, b.points.data(), b.tris.data(), p.axis, &p.cent_point,
                                 p.cent_base, &p.disp_point, p.disp_base, &p.size, p.axes, p.cent_org,
                                 p.axes_org) != 1)
        return false;
    if (!short_block) return true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    std::filesystem::resize_file(path, size - 48, ec);
    return !ec;
}

}  // namespace import_test
