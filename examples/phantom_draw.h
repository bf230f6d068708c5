// Synthetic calibration phantoms of the two known models: the template image of a model (its body and rods
// at the template positions the locator knows) and the same phantom drawn into a CT slice at a centre,
// rotation and pixel size of our choice, mirrored or not, each rod at the CT value of its density under a
// chosen line density = a * CT + b. Shared by the main job's phantom example and the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace kz_phantom {

struct Model {
    int type;
    const char* file;     // template file name
    double mm_per_pixel;  // of the template
    int width, height;    // template size
    int nrod;
    int rod[5][2];        // rod centres in template pixels, template order
    double density[5];    // mg/cm3 of each rod, template order
    int order[5];         // the locator's rod order: template rods by falling density
    double rod_radius;    // template pixels
    int body[4];          // body rectangle: first, last column; first, last row
};

inline const Model& model(int type) {
    static const Model kModels[2] = {
        {1, "QRM-BDC.x", 0.423, 220, 52, 3, {{28, 26}, {111, 26}, {192, 26}}, {200, 0, 100}, {0, 2, 1}, 22,
         {4, 215, 3, 48}},
        {2, "B-MAS200.x", 0.2081, 660, 90, 5, {{41, 50}, {184, 38}, {329, 33}, {473, 38}, {617, 50}},
         {200, 100, 0, 50, 150}, {0, 4, 1, 3, 2}, 32, {6, 653, 4, 84}},
    };
    return kModels[type == 2 ? 1 : 0];
}

// The CT values of the drawing: air, the patient's body and the phantom's body.
constexpr int kAir = -1000, kPatient = 40, kPhantomBody = -150;

// The CT value of a rod of density d under density = a * CT + b.
inline double ct_of(double d, double a, double b) { return (d - b) / a; }

// The CT value of the phantom at template coordinates (u, v); false outside its body.
inline bool value_at(const Model& m, double u, double v, double a, double b, double& ct) {
    if (u < 0 || v < 0 || u > m.width - 1 || v > m.height - 1) return false;
    for (int i = 0; i < m.nrod; ++i) {
        const double du = u - m.rod[i][0], dv = v - m.rod[i][1];
        if (du * du + dv * dv <= m.rod_radius * m.rod_radius) {
            ct = ct_of(m.density[i], a, b);
            return true;
        }
    }
    if (u < m.body[0] || u > m.body[1] || v < m.body[2] || v > m.body[3]) return false;
    ct = kPhantomBody;
    return true;
}

// The template image: grey levels of the value range lo..hi, air outside the phantom.
inline cv::Mat draw_template(const Model& m, int lo, int hi, double a, double b) {
    cv::Mat t(m.height, m.width, CV_8UC1);
    for (int v = 0; v < m.height; ++v)
        for (int u = 0; u < m.width; ++u) {
            double ct = kAir;
            value_at(m, u, v, a, b, ct);
            t.at<unsigned char>(v, u) = static_cast<unsigned char>(std::clamp((ct - lo) * 255.0 / (hi - lo) + 0.5, 0.0, 255.0));
        }
    return t;
}

// Writes the template as PNG under the name of the model's template file in folder ("icon/phn/" of an
// installation). False when it cannot be written.
inline bool write_template(const Model& m, const std::string& folder, int lo, int hi, double a, double b) {
    const std::string png = folder + "/template.png";
    if (!cv::imwrite(png, draw_template(m, lo, hi, a, b))) return false;
    return std::rename(png.c_str(), (folder + "/" + m.file).c_str()) == 0;
}

// Where the phantom lies in a slice.
struct Placement {
    double cx, cy;   // slice pixel of the template's middle
    double angle;    // degrees
    bool mirrored;   // left and right swapped
    double pixel;    // mm per slice pixel
};

// Slice pixel of template coordinates (u, v).
inline void to_slice(const Model& m, const Placement& p, double u, double v, double& x, double& y) {
    if (p.mirrored) u = m.width - 1 - u;
    const double tx = (u - (m.width - 1) / 2.0) * m.mm_per_pixel, ty = (v - (m.height - 1) / 2.0) * m.mm_per_pixel;
    const double r = p.angle * 3.141592653589793 / 180.0;
    x = p.cx + (std::cos(r) * tx - std::sin(r) * ty) / p.pixel;
    y = p.cy + (std::sin(r) * tx + std::cos(r) * ty) / p.pixel;
}

// The slice pixel of rod k in the locator's rod order.
inline void rod_in_slice(const Model& m, const Placement& p, int k, double& x, double& y) {
    const int* c = m.rod[m.order[k]];
    to_slice(m, p, c[0], c[1], x, y);
}

// A slice of cols x rows values: air, the patient's body (an ellipse), and the phantom; Gaussian noise of
// sigma added. Without a phantom when placement is null.
inline std::vector<int16_t> draw_slice(int cols, int rows, const Model& m, const Placement* p, double a, double b,
                                       double sigma, unsigned seed) {
    std::vector<int16_t> s(static_cast<size_t>(cols) * rows);
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    const double ex = cols / 2.0, ey = rows * 0.38, ea = cols * 0.3, eb = rows * 0.2;
    const double r = p ? p->angle * 3.141592653589793 / 180.0 : 0.0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const double ux = (x - ex) / ea, uy = (y - ey) / eb;
            double ct = ux * ux + uy * uy <= 1.0 ? kPatient : kAir;
            if (p) {
                const double dx = (x - p->cx) * p->pixel, dy = (y - p->cy) * p->pixel;
                const double tx = std::cos(r) * dx + std::sin(r) * dy, ty = -std::sin(r) * dx + std::cos(r) * dy;
                double u = tx / m.mm_per_pixel + (m.width - 1) / 2.0;
                const double v = ty / m.mm_per_pixel + (m.height - 1) / 2.0;
                if (p->mirrored) u = m.width - 1 - u;
                double phantom = 0;
                if (value_at(m, u, v, a, b, phantom)) ct = phantom;
            }
            ct += noise(gen);
            s[static_cast<size_t>(y) * cols + x] = static_cast<int16_t>(std::clamp(std::lround(ct), -32768L, 32767L));
        }
    return s;
}

}  // namespace kz_phantom
