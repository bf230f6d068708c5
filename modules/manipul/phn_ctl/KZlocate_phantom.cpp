// The phantom locator: template matching of a known phantom model in a window of a CT slice. Single-precision
// arithmetic as the model table gives it; "rounded" adds 0.5 and drops the fraction toward zero.
#include "manipul/phn_ctl/KZlocate_phantom.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

struct Model {
    const char* file;
    float mm_per_pixel;
    int nrod;
    int rod[5][2];    // rod centres in template pixels, in the order of their densities
    int margin;       // template pixels
    int coarse_width;
    int fine_width;
    // the template image this system renders and installs: its size, the phantom body's rectangle (first and
    // last column, first and last row), the rods' diameter in mm and their densities in mg/cm3 (rod order)
    int width, height;
    int body[4];
    float rod_mm;
    float density[5];
};

// Type 1 reports template rods 1, 3, 2; type 2 rods 1, 5, 2, 4, 3.
const Model kModels[2] = {
    {"QRM-BDC.x", 0.423f, 3, {{28, 26}, {192, 26}, {111, 26}, {0, 0}, {0, 0}}, 20, 50, 200, 220, 52, {4, 215, 3, 48},
     14.4f, {200, 100, 0, 0, 0}},
    {"B-MAS200.x", 0.2081f, 5, {{41, 50}, {617, 50}, {184, 38}, {473, 38}, {329, 33}}, 35, 50, 300, 660, 90,
     {6, 653, 4, 84}, 12.0f, {200, 150, 100, 50, 0}},
};

// The CT values the rendered template stands for: air, the phantom's body, a rod of density d (mg/cm3) at the
// CT value d; grey levels over the CT range kRenderLow..kRenderHigh, as the locator maps a slice's window.
constexpr float kRenderAir = -1000.0f, kRenderBody = -150.0f, kRenderLow = -1000.0f, kRenderHigh = 3000.0f;

int rounded(float v) { return static_cast<int>(v + 0.5f); }

cv::Mat resized(const cv::Mat& src, int w, int h) {
    cv::Mat dst;
    cv::resize(src, dst, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    return dst;
}

bool fits(const cv::Mat& image, const cv::Mat& templ) {
    return !image.empty() && !templ.empty() && templ.cols <= image.cols && templ.rows <= image.rows;
}

// The running best of a stage.
struct Best {
    double score = 0.0;
    float angle = 0.0f;
    cv::Point location{0, 0};
    int mirrored = 0;
};

void sweep(const cv::Mat& image, const cv::Mat& templ, Best& best, float& centre, int n, float step, int mirror) {
    KZlocate_phantom_sweep(image, templ, &best.location, &centre, n, step, mirror, &best.mirrored, &best.angle,
                           &best.score);
}

// Rotates (x, y) back by angle a about (cx, cy), each coordinate rounded.
void rotate_back(float a, float cx, float cy, int& x, int& y) {
    const double rad = static_cast<double>(a) * 3.141592653589793 / 180.0;
    const float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    const float nx = cx + c * dx - s * dy, ny = cy + s * dx + c * dy;
    x = rounded(nx);
    y = rounded(ny);
}

}  // namespace

namespace kz::phan {

std::string template_path(int type, const std::string& folder) {
    if (type != 1 && type != 2) return {};
    return folder + kModels[type - 1].file;
}

cv::Mat render_template(int type) {
    if (type != 1 && type != 2) return {};
    const Model& md = kModels[type - 1];
    const float r = md.rod_mm / 2.0f / md.mm_per_pixel;
    auto grey = [](float ct) {
        return static_cast<unsigned char>(std::clamp(rounded((ct - kRenderLow) * 255.0f / (kRenderHigh - kRenderLow)), 0, 255));
    };
    cv::Mat t(md.height, md.width, CV_8UC1, cv::Scalar(grey(kRenderAir)));
    for (int v = md.body[2]; v <= md.body[3]; ++v)
        for (int u = md.body[0]; u <= md.body[1]; ++u) {
            float ct = kRenderBody;
            for (int i = 0; i < md.nrod; ++i) {
                const float du = static_cast<float>(u - md.rod[i][0]), dv = static_cast<float>(v - md.rod[i][1]);
                if (du * du + dv * dv <= r * r) ct = md.density[i];
            }
            t.at<unsigned char>(v, u) = grey(ct);
        }
    return t;
}

cv::Mat rotate(const cv::Mat& image, float angle) {
    const double rad = static_cast<double>(angle) * 3.141592653589793 / 180.0;
    // the single-precision map of the rotation about the image's middle ...
    const float m[6] = {static_cast<float>(std::cos(rad)), static_cast<float>(-std::sin(rad)), image.cols / 2.0f,
                        static_cast<float>(std::sin(rad)), static_cast<float>(std::cos(rad)), image.rows / 2.0f};
    // ... applied to destination pixels counted from the destination's middle
    const double cx = (image.cols - 1) * 0.5, cy = (image.rows - 1) * 0.5;
    cv::Mat M = (cv::Mat_<double>(2, 3) << m[0], m[1], m[2] - (double(m[0]) * cx + double(m[1]) * cy), m[3], m[4],
                 m[5] - (double(m[3]) * cx + double(m[4]) * cy));
    cv::Mat dst;
    cv::warpAffine(image, dst, M, image.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return dst;
}

int pad_size(int window, int templ, int margin) { return window < templ + margin ? templ + margin : window; }

int pad_offset(int window, int templ, int margin) {
    if (window >= templ + margin) return 0;
    return static_cast<int>(static_cast<float>(templ - window) / 2.0f - 0.5f);
}

float round_centre(float centre, float step) {
    if (centre > 0) return static_cast<float>(std::ceil(static_cast<double>(centre / step - 0.5f)) * step);
    return static_cast<float>(-std::ceil(std::fabs(static_cast<double>(centre)) / step - 0.5) * step);
}

}  // namespace kz::phan

void KZlocate_phantom_sweep(const cv::Mat& image, const cv::Mat& templ, cv::Point* location, float* centre, int n,
                            float step, int mirror, int* best_mirror, float* best_angle, double* best_score) {
    cv::Mat t = templ.clone();
    if (mirror) cv::flip(t, t, 1);
    if (!fits(image, t)) return;
    const float theta = kz::phan::round_centre(*centre, step);
    const int count = 2 * n + 1;
    std::vector<float> angle(count);
    std::vector<double> score(count);
    std::vector<char> sampled(count, 0);
    int b = -1;
    for (int i = -n; i <= n; ++i) {
        const float a = theta + static_cast<float>(i) * step;
        if (a <= -180.0f || a > 180.0f) continue;
        const cv::Mat rotated = kz::phan::rotate(image, a);
        cv::Mat map;
        cv::matchTemplate(rotated, t, map, cv::TM_CCOEFF_NORMED);
        double max = 0;
        cv::Point at;
        cv::minMaxLoc(map, nullptr, &max, nullptr, &at);
        const int k = i + n;
        angle[k] = a;
        score[k] = max;
        sampled[k] = 1;
        if (max >= *best_score) {
            *best_score = max;
            *best_angle = a;
            *location = at;
            *best_mirror = mirror;
            b = k;
        }
    }
    if (b < 0) return;
    const bool below = b > 0 && sampled[b - 1], above = b + 1 < count && sampled[b + 1];
    double c = angle[b];
    if (!below && above) {
        const double w = score[b] + score[b + 1];
        if (w != 0) c = (angle[b] * score[b] + angle[b + 1] * score[b + 1]) / w;
    } else if (below && !above) {
        const double w = score[b] + score[b - 1];
        if (w != 0) c = (angle[b] * score[b] + angle[b - 1] * score[b - 1]) / w;
    } else if (below && above) {
        const double qb = (1 - score[b - 1]) * (1 - score[b + 1]), ql = (1 - score[b + 1]) * (1 - score[b]),
                     qh = (1 - score[b]) * (1 - score[b - 1]);
        if (qb + ql + qh != 0) c = (qb * angle[b] + ql * angle[b - 1] + qh * angle[b + 1]) / (qb + ql + qh);
    }
    *centre = static_cast<float>(c);
}

int KZlocate_phantom(const int* dims, int sign, const int16_t* values, const int* xr, const int* yr, int* ocol,
                     int* orow, double pixel, const int* range, int type, const char* folder, double* score) {
    *score = 0.0;
    if ((type != 1 && type != 2) || !folder || !values) return -1;
    const Model& md = kModels[type - 1];
    const float p = static_cast<float>(pixel);
    const int lo = static_cast<int16_t>(range[0] & 0xFFFF), hi = static_cast<int16_t>(range[1] & 0xFFFF);
    const int w = xr[1] - xr[0] + 1, h = yr[1] - yr[0] + 1;
    if (lo == hi || w < 1 || h < 1 || !(p > 0)) return -1;
    const cv::Mat T = cv::imread(kz::phan::template_path(type, folder), cv::IMREAD_GRAYSCALE);
    if (T.empty()) return -1;

    // the window, upside down, as grey levels of the value range
    cv::Mat W(h, w, CV_8UC1, cv::Scalar(0));
    const int cols = dims[0], rows = dims[1];
    for (int r = 0; r < h; ++r) {
        const int y = yr[0] + r;
        if (y < 1 || y > rows - 2) continue;
        unsigned char* out = W.ptr<unsigned char>(h - 1 - r);
        for (int c = 0; c < w; ++c) {
            const int x = xr[0] + c;
            if (x < 1 || x > cols - 2) continue;
            const int16_t raw = values[static_cast<int64_t>(y) * cols + x];
            const int v = sign ? raw : static_cast<uint16_t>(raw);
            const int g = rounded(static_cast<float>(v - lo) * 255.0f / static_cast<float>(hi - lo));
            out[c] = static_cast<unsigned char>(std::clamp(g, 0, 255));
        }
    }

    // the template at the CT's pixel size (T1), and the coarse template
    const float k = md.mm_per_pixel / p;
    const int t1w = rounded(static_cast<float>(T.cols) * k), t1h = rounded(static_cast<float>(T.rows) * k);
    const int m = rounded(static_cast<float>(md.margin) * k);
    int rod[5][2];
    for (int i = 0; i < md.nrod; ++i) {
        rod[i][0] = rounded(static_cast<float>(md.rod[i][0]) * k);
        rod[i][1] = rounded(static_cast<float>(md.rod[i][1]) * k);
    }
    const cv::Mat T50 =
        resized(T, md.coarse_width, rounded(static_cast<float>(T.rows) * md.coarse_width / static_cast<float>(T.cols)));

    // the window padded to hold the template with its margin
    const int pw = kz::phan::pad_size(w, t1w, m), ph = kz::phan::pad_size(h, t1h, m);
    const int ox = kz::phan::pad_offset(w, t1w, m), oy = kz::phan::pad_offset(h, t1h, m);
    cv::Mat P(ph, pw, CV_8UC1, cv::Scalar(0));
    const cv::Rect pr = cv::Rect(ox, oy, w, h) & cv::Rect(0, 0, pw, ph);
    if (!pr.empty()) W(cv::Rect(pr.x - ox, pr.y - oy, pr.width, pr.height)).copyTo(P(pr));

    // coarse stage
    const float k50 = (p / md.mm_per_pixel) * static_cast<float>(md.coarse_width) / static_cast<float>(T.cols);
    const cv::Mat C = resized(P, rounded(static_cast<float>(pw) * k50), rounded(static_cast<float>(ph) * k50));
    if (!fits(C, T50)) return -1;
    Best best;
    float centre = 0.0f;
    sweep(C, T50, best, centre, 36, 5.0f, 0);
    sweep(C, T50, best, centre, 4, 1.0f, 0);
    sweep(C, T50, best, centre, 36, 5.0f, 1);
    sweep(C, T50, best, centre, 4, 1.0f, 1);
    const int f = best.mirrored;
    const float aC = best.angle;
    const cv::Mat Z = kz::phan::rotate(P, aC);
    const int lx = rounded(static_cast<float>(best.location.x) / k50), ly = rounded(static_cast<float>(best.location.y) / k50);

    // the crop around the coarse find, at the fine resolution
    const int qw = t1w + m, qh = t1h + m, qx = lx - m / 2, qy = ly - m / 2;
    cv::Mat Q(qh, qw, CV_8UC1, cv::Scalar(0));
    const cv::Rect zr = cv::Rect(qx, qy, qw, qh) & cv::Rect(0, 0, Z.cols, Z.rows);
    if (!zr.empty()) Z(zr).copyTo(Q(cv::Rect(zr.x - qx, zr.y - qy, zr.width, zr.height)));
    const cv::Mat TF =
        resized(T, md.fine_width, rounded(static_cast<float>(T.rows) * md.fine_width / static_cast<float>(T.cols)));
    const float kF = (p / md.mm_per_pixel) * static_cast<float>(md.fine_width) / static_cast<float>(T.cols);
    const cv::Mat QF = resized(Q, rounded(static_cast<float>(qw) * kF), rounded(static_cast<float>(qh) * kF));
    if (!fits(QF, TF)) return -1;

    // fine stage: the angle stays aC until a fine sample replaces it
    best.score = 0.0;
    centre = 0.0f;
    sweep(QF, TF, best, centre, 3, 0.3f, f);
    sweep(QF, TF, best, centre, 2, 0.1f, f);
    sweep(QF, TF, best, centre, 2, 0.1f, f ? 0 : 1);
    const float aF = best.angle;
    const int g = best.mirrored;

    // the find mapped back into the window
    const int fx = rounded(static_cast<float>(best.location.x) / kF), fy = rounded(static_cast<float>(best.location.y) / kF);
    int px[9], py[9];
    for (int i = 0; i < md.nrod; ++i) {
        px[i] = g ? fx + t1w - rod[i][0] : fx + rod[i][0];
        py[i] = fy + rod[i][1];
    }
    const int corner[4][2] = {{fx, fy}, {fx + t1w, fy}, {fx + t1w, fy + t1h}, {fx, fy + t1h}};
    for (int i = 0; i < 4; ++i) {
        px[5 + i] = corner[i][0];
        py[5 + i] = corner[i][1];
    }
    for (int i = 0; i < 9; ++i) {
        if (i >= md.nrod && i < 5) continue;
        int x = px[i], y = py[i];
        rotate_back(aF, static_cast<float>(qw) / 2.0f, static_cast<float>(qh) / 2.0f, x, y);
        x += qx;
        y += qy;
        rotate_back(aC, static_cast<float>(Z.cols) / 2.0f, static_cast<float>(Z.rows) / 2.0f, x, y);
        ocol[i] = x - ox;
        orow[i] = h - 1 - (y - oy);
    }
    *score = best.score;
    return 0;
}
