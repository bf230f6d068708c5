// A synthetic upper femur in millimetres, z up: a shaft of radius 12 along the z axis from z = 0 to 100, a neck
// of radius 10 from (0, 0, 100) along (-0.8, 0, 0.6) for 50, and a spherical head of radius 22 around
// (-40, 0, 130); all of it moved by an offset. `pts` holds surface points (points inside another part are left
// out, as on a real surface); inside() tells whether a point lies in the bone.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kz_test {

struct Femur {
    static constexpr float kHead[3] = {-40, 0, 130};
    static constexpr float kRadius = 22;
    float off[3] = {0, 0, 0};
    std::vector<float> pts;
    size_t shaft_end = 0;  // points before this one lie on the shaft

    explicit Femur(float ox = 0, float oy = 0, float oz = 0) : off{ox, oy, oz} {
        const double pi = 3.14159265358979323846;
        for (int k = 0; k <= 50; k++)
            for (int j = 0; j < 24; j++) {
                const double t = j * pi / 12, z = 2.0 * k;
                if (!in_neck(12 * std::cos(t), 12 * std::sin(t), z)) add(12 * std::cos(t), 12 * std::sin(t), z);
            }
        shaft_end = pts.size() / 3;
        // Neck rings: two unit vectors across the neck axis are (0.6, 0, 0.8) and (0, 1, 0).
        for (int k = 0; k <= 25; k++)
            for (int j = 0; j < 24; j++) {
                const double a = 2.0 * k, t = j * pi / 12;
                const double x = a * kNeck[0] + 10 * (0.6 * std::cos(t));
                const double y = 10 * std::sin(t);
                const double z = 100 + a * kNeck[2] + 10 * (0.8 * std::cos(t));
                if (!in_head(x, y, z) && std::hypot(x, y) >= 12) add(x, y, z);
            }
        // Head: an even spread of 3000 points on the sphere.
        const int n = 3000;
        for (int i = 0; i < n; i++) {
            const double z = 1 - (2.0 * i + 1) / n, r = std::sqrt(1 - z * z), phi = i * pi * (3 - std::sqrt(5.0));
            const double x = kHead[0] + kRadius * r * std::cos(phi), y = kHead[1] + kRadius * r * std::sin(phi);
            if (!in_neck(x, y, kHead[2] + kRadius * z)) add(x, y, kHead[2] + kRadius * z);
        }
    }
    int32_t count() const { return static_cast<int32_t>(pts.size() / 3); }

    // Whether the point (in the moved frame) lies inside the bone.
    bool inside(double x, double y, double z) const {
        x -= off[0];
        y -= off[1];
        z -= off[2];
        return (z >= 0 && z <= 100 && std::hypot(x, y) <= 12) || in_neck(x, y, z, 0) || in_head(x, y, z, 0);
    }

    static constexpr double kNeck[3] = {-0.8, 0, 0.6};

private:
    static bool in_head(double x, double y, double z, double eps = 1e-6) {
        return std::hypot(x - kHead[0], y - kHead[1], z - kHead[2]) < kRadius - eps;
    }
    static bool in_neck(double x, double y, double z, double eps = 1e-6) {
        const double v[3] = {x, y, z - 100};
        const double a = v[0] * kNeck[0] + v[1] * kNeck[1] + v[2] * kNeck[2];
        const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - a * a;
        return a > 0 && a < 50 && r2 < 100 - eps;
    }
    void add(double x, double y, double z) {
        pts.push_back(static_cast<float>(x + off[0]));
        pts.push_back(static_cast<float>(y + off[1]));
        pts.push_back(static_cast<float>(z + off[2]));
    }
};

}  // namespace kz_test
