#include <cstdio>
#include <cstring>
#include <string>

#include "futil/KZbinio.h"
#include "calc/KZcalc_geom.h"
#include "KZfilter_ixforms.h"
#include "KZfilter_text.h"

namespace kz {
namespace {

const char kStlName[] = "VOXARA exporting";

// Facet normal of triangle i and its nine vertex coordinates; (0, 0, 1) for a degenerate triangle.
void facet(const float* coords, const int* tris, int i, float* normal, float* v) {
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) v[3 * k + c] = coords[3 * static_cast<long>(tris[3 * i + k]) + c];
    if (KZcalc_measure_unit_norm(v, normal) != 1) {
        normal[0] = normal[1] = 0.0f;
        normal[2] = 1.0f;
    }
}

bool path_ok(const char* path) { return path && std::strlen(path) >= 2; }

}  // namespace
}  // namespace kz

int KZixforms_write_stl_ascii(const char* path, int ntri, const float* coords, const int* tris) {
    if (!kz::path_ok(path)) return -1;
    kz::AtomicFile file(path, true);
    if (!file.is_open()) return 0;
    std::FILE* fp = file.handle();
    std::string line = std::string("solid ") + kz::kStlName + "\n";
    bool ok = std::fputs(line.c_str(), fp) >= 0;
    for (int i = 0; ok && i < ntri; ++i) {
        float n[3], v[9];
        kz::facet(coords, tris, i, n, v);
        std::string s = "  facet normal " + kz::mesher_sci(n[0], 8) + " " + kz::mesher_sci(n[1], 8) + " " +
                        kz::mesher_sci(n[2], 8) + "\n    outer loop\n";
        for (int k = 0; k < 3; ++k)
            s += "      vertex " + kz::mesher_sci(v[3 * k], 8) + " " + kz::mesher_sci(v[3 * k + 1], 8) + " " +
                 kz::mesher_sci(v[3 * k + 2], 8) + "\n";
        s += "    endloop\n  endfacet\n";
        ok = std::fputs(s.c_str(), fp) >= 0;
    }
    line = std::string("endsolid ") + kz::kStlName + "\n";
    ok = ok && std::fputs(line.c_str(), fp) >= 0;
    if (!ok) return -1;
    return file.commit() ? 1 : -1;
}

int KZixforms_write_stl_binary(const char* path, int ntri, const float* coords, const int* tris) {
    if (!kz::path_ok(path)) return -1;
    kz::AtomicFile file(path);
    if (!file.is_open()) return 0;
    kz::BinWriter w(file.handle());
    w.text(kz::kStlName, 80);
    w.i32(ntri);
    for (int i = 0; w.ok() && i < ntri; ++i) {
        float n[3], v[9];
        kz::facet(coords, tris, i, n, v);
        w.f32s(n, 3);
        w.f32s(v, 9);
        w.u16(0);
    }
    if (!w.ok()) return -1;
    return file.commit() ? 1 : -1;
}
