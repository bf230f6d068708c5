// Crack and crush marks of shell elements, layer by layer: compressed layers marked by the element's triangle,
// each crack drawn as the segment of the line through the element's centroid at the crack's angle.
#include <algorithm>
#include <cmath>

#include "calc/KZcalc_quat.h"
#include "crack.h"
#include "crack_internal.h"
#include "geom/KZgeom.h"

namespace {

// The layers drawn: "plane" alone (0-2), or all three in order (3).
int first_layer(int plane) { return plane == 3 ? 0 : plane; }
// Used with first_layer as inclusive loop bounds: plane 1 runs from 1 to 1, plane 3 from 0 to 2.
int last_layer(int plane) { return plane == 3 ? 2 : plane; }

// A shell in its own plane: P0 the first node, P1 the third, P2 the second; local corners T (scaled by 1 / L1),
// centroid g and a half length h that covers the triangle in every direction.
struct Frame {
    // P and T list the corners in the same order, so a parameter t found on a local edge applies
    // unchanged to the same edge in space.
    float P[3][3];
    float T[6];
    float g[2];
    float h;
    bool usable;
};

// Lays the triangle flat with its first side on the local x axis from (0, 0) to (1, 0). For a
// right angle at P0 with L1 = 2 and L2 = 1, T is (0, 0), (1, 0), (0, 0.5), g is (1/3, 1/6) and h
// is about 2.24.
Frame frame(const float* coord, const int* nodes) {
    Frame f{};
    const int order[3] = {0, 2, 1};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) f.P[k][j] = coord[3 * nodes[order[k]] + j];
    float e1[3], e2[3], e3[3];
    for (int j = 0; j < 3; ++j) {
        e1[j] = f.P[1][j] - f.P[0][j];
        e2[j] = f.P[2][j] - f.P[0][j];
        e3[j] = f.P[2][j] - f.P[1][j];
    }
    auto len = [](const float* v) { return static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])); };
    const float L1 = len(e1), L2 = len(e2), L3 = len(e3);
    const float dot = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
    // A zero side gives 0 / 0 here, and rounding can push the ratio past 1; acos then yields NaN,
    // which the finite tests on T turn into an unusable frame.
    const float theta = static_cast<float>(std::acos(static_cast<double>(dot / (L1 * L2))));
    f.T[0] = 0;
    f.T[1] = 0;
    f.T[2] = 1;
    f.T[3] = 0;
    f.T[4] = static_cast<float>(std::cos(static_cast<double>(theta))) * L2 / L1;
    // theta lies between 0 and pi, so the sine is not negative and the third local corner never
    // falls below the x axis. Angles therefore turn from the first-to-third-node side towards the
    // second node.
    f.T[5] = static_cast<float>(std::sin(static_cast<double>(theta))) * L2 / L1;
    f.g[0] = (f.T[0] + f.T[2] + f.T[4]) / 3;
    f.g[1] = (f.T[1] + f.T[3] + f.T[5]) / 3;
    // No point of a triangle is farther from its centroid than the longest side, so twice that
    // side, in local units, carries the segment out of the triangle both ways.
    f.h = 2 * std::max({L1, L2, L3}) / L1;
    // A shell whose first and third nodes coincide has no frame; nor has one with a null or non-finite side.
    f.usable = L1 > 0 && std::isfinite(f.h) && std::isfinite(f.T[4]) && std::isfinite(f.T[5]);
    return f;
}

}  // namespace

int KZfunc_crack_cross_edge(const float* seg, const float* tri, int a, int b, float* t) {
    const float edge[4] = {tri[2 * a], tri[2 * a + 1], tri[2 * b], tri[2 * b + 1]};
    return KZcalc_cross(seg, edge, t);
}

int KZfunc_crack_2d_compress(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, int plane,
                             int mode_compr1, int mode_compr2, OMobj_id out1p, OMobj_id out1c, int* count) {
    using namespace kz::crack;
    *count = 0;
    StepData d;
    if (prepare(in, geom_in, set_index, true, false, d) != 1) return -1;
    Builders B;
    if (!B.create(2)) return -1;
    int counted = 0;
    for (int c = 0; c < d.ncells; ++c) {
        // A shell is drawn when its property word shares at least one bit with shell_fact; a mask
        // of 0 draws none.
        if ((d.prop[c] & shell_fact) == 0) continue;
        for (int l = first_layer(plane); l <= last_layer(plane); ++l) {
            // Version 1 keeps a pair of codes per layer, compression first and crack second;
            // version 2 keeps one code for both. Layer 2 of cell 1 is entry 10 in version 1 and
            // entry 5 in version 2.
            const int code = d.version == 1 ? d.index[6 * c + 2 * l] : d.index[3 * c + l];
            // Codes 1 and 2 of version 1 and codes 2 and 3 of version 2 become kinds 1 and 2,
            // which select the builder for out1p or out1c.
            const int kind =
                d.version == 1 ? (code == 1 ? 1 : code == 2 ? 2 : 0) : (code == 2 ? 1 : code == 3 ? 2 : 0);
            if (kind == 0 || !compression_drawn(kind, mode_compr1, mode_compr2)) continue;
            float tri[9];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) tri[3 * i + j] = d.coord[3 * d.conn[3 * c + i] + j];
            if (KZgeom_add_cell_uniform(B.b[kind - 1], tri, nullptr, 3, 2) != 1)
                return fail("KZgeom_add_cell_uniform");
            ++counted;
        }
    }
    *count = counted;
    // The outputs are written only after the whole loop, so a failure while adding cells leaves
    // them untouched.
    return write(out1p, B.b[0]) && write(out1c, B.b[1]) ? 1 : -1;
}

int KZfunc_crack_2d_stretch(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, int plane, OMobj_id out2,
                            int* count) {
    using namespace kz::crack;
    *count = 0;
    StepData d;
    if (prepare(in, geom_in, set_index, true, true, d) != 1) return -1;
    Builders B;
    if (!B.create(1)) return -1;
    int counted = 0;
    for (int c = 0; c < d.ncells; ++c) {
        if ((d.prop[c] & shell_fact) == 0) continue;
        for (int l = first_layer(plane); l <= last_layer(plane); ++l) {
            float angles[2];
            int n = 0;
            if (d.version == 1) {
                const int code = d.index[6 * c + 2 * l + 1];
                if (code == 0) continue;
                const int cracks = code == 1 ? 1 : code == 11 ? 2 : 0;
                // The second angle is taken before the first: for cell 0, layer 1 and code 11 the
                // entries read are 3, then 2. Any other non-zero code gives no angle, yet the
                // layer is still counted.
                for (int j = cracks; j >= 1; --j) angles[n++] = d.crack[6 * c + 2 * l + j - 1];
            } else {
                if (d.index[3 * c + l] != 1) continue;
                angles[n++] = d.crack[3 * c + l];
            }
            // Counts cracked layers, not lines: two cracks in one layer add 1, and a shell without
            // a usable frame still adds 1.
            ++counted;
            const Frame f = frame(d.coord, d.conn + 3 * c);
            if (!f.usable) continue;
            for (int k = 0; k < n; ++k) {
                // The stored angle, in radians, is turned back by a quarter turn, so the line
                // drawn is perpendicular to its direction: angle 0 gives a line along local y.
                const double phi = static_cast<double>(angles[k]) - 1.5707963267945;
                const float cx = static_cast<float>(f.h * std::cos(phi)), cy = static_cast<float>(f.h * std::sin(phi));
                const float seg[4] = {f.g[0] - cx, f.g[1] - cy, f.g[0] + cx, f.g[1] + cy};
                constexpr int kLocal[3][2] = {{0, 1}, {0, 2}, {1, 2}};
                float pts[9];
                int hits = 0;
                for (const auto& e : kLocal) {
                    float t = 0;
                    if (KZfunc_crack_cross_edge(seg, f.T, e[0], e[1], &t) != 1) continue;
                    // The crossing is found in the flat frame but placed on the real edge, at t of
                    // the way from its first corner to its second.
                    if (hits < 3)
                        for (int j = 0; j < 3; ++j) pts[3 * hits + j] = f.P[e[0]][j] + t * (f.P[e[1]][j] - f.P[e[0]][j]);
                    ++hits;
                }
                // Exactly two crossings make a line; with any other number nothing is added for
                // this angle.
                if (hits == 2 && KZgeom_add_cell(B.b[0], pts, nullptr, 2, 1) != 1) return fail("KZgeom_add_cell");
            }
        }
    }
    *count = counted;
    return write(out2, B.b[0]) ? 1 : -1;
}
