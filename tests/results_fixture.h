// Result files of the solver generated for the tests and the benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"

namespace kz_test {

struct BdspStep {
    int32_t head[2];
    int32_t nnodes;
    int32_t nl[4];
};

// Displacement results: node entries written in reverse node order with values (n, -n, step);
// Lk entries with node numbers 1..nl[k].
inline bool write_bdsp(const std::string& path, int layout, const std::vector<int32_t>& flags,
                       const std::vector<BdspStep>& steps) {
    kz::AtomicFile f(path);
    if (!f.is_open()) return false;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, layout == 1 ? "BDO6.2" : "BDS8.0");
    if (layout == 1) {
        w.i32(11);
        w.i32(12);
    }
    const int nflags = layout == 1 ? 4 : 5;
    for (int k = 0; k < nflags; ++k) w.i32(flags[k]);
    std::vector<unsigned char> rec;
    for (size_t s = 0; s < steps.size(); ++s) {
        const BdspStep& st = steps[s];
        w.i32s(st.head, 2);
        w.i32(st.nnodes);
        for (int k = 0; k < nflags - 1; ++k) w.i32(st.nl[k]);
        if (layout == 1) w.zeros(8);
        auto entries = [&](int32_t n, bool reverse) {
            rec.resize(16 * static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                const int32_t node = reverse ? n - i : i + 1;
                const float v[3] = {static_cast<float>(node), -static_cast<float>(node), static_cast<float>(s)};
                std::memcpy(&rec[16 * i], &node, 4);
                std::memcpy(&rec[16 * i + 4], v, 12);
            }
            w.bytes(rec.data(), rec.size());
        };
        if (flags[0]) entries(st.nnodes, true);
        for (int k = 0; k < nflags - 1; ++k)
            if (flags[1 + k]) entries(st.nl[k], false);
    }
    return w.ok() && f.commit();
}

// Stress results of layout 2: per step nshell shells, nsolid1 solids, nrubb rubber solids and
// nextra 12-byte entries, every record in reverse element order. Value k of element e is
// e * 100 + k; codes come from code(e).
struct BstrStep {
    int32_t nshell, nsolid1, nrubb, nextra;
};
template <class Code>
bool write_bstr2(const std::string& path, const std::vector<BstrStep>& steps, Code code) {
    kz::AtomicFile f(path);
    if (!f.is_open()) return false;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "BST8.0");
    for (int k = 0; k < 9; ++k) w.i32(k + 1);
    for (size_t s = 0; s < steps.size(); ++s) {
        const BstrStep& st = steps[s];
        const int32_t h[6] = {static_cast<int32_t>(s), static_cast<int32_t>(10 * s), st.nshell, st.nsolid1, st.nrubb,
                              st.nextra};
        w.i32s(h, 6);
        for (int32_t e = st.nshell; e >= 1; --e) {
            w.i32(e);
            for (int layer = 3; layer >= 1; --layer) {
                w.i32(code(e));
                for (int k = 0; k < 9; ++k) w.f32(static_cast<float>(e * 100 + layer * 10 + k));
            }
        }
        for (int32_t e = st.nsolid1; e >= 1; --e) {
            w.i32(e);
            w.i32(code(e));
            for (int k = 0; k < 21; ++k) w.f32(static_cast<float>(e * 100 + k));
        }
        for (int32_t e = st.nrubb; e >= 1; --e) {
            w.i32(e);
            for (int k = 0; k < 16; ++k) w.f32(static_cast<float>(-e * 100 - k));
        }
        w.zeros(12 * static_cast<size_t>(st.nextra));
    }
    return w.ok() && f.commit();
}

}  // namespace kz_test
