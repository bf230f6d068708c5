// The phantom locator: its image operations against the functions of OpenCV's C interface they replace, the
// sweep and the preparation rules, and the location of drawn phantoms in synthetic CT slices.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "../examples/phantom_draw.h"
#include "manipul/phn_ctl/KZlocate_phantom.h"
#include "test_util.h"

#if __has_include(<opencv2/imgproc/imgproc_c.h>) && __has_include(<opencv2/core/core_c.h>)
#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>
#define KZ_HAVE_OPENCV_C 1
#endif

namespace {

cv::Mat random_image(int w, int h, unsigned seed) {
    cv::Mat m(h, w, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    // some structure, so that the correlation has a peak
    cv::circle(m, cv::Point(w / 3, h / 2), std::max(2, h / 5), cv::Scalar(250), -1);
    return m;
}

bool same_bytes(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
}

#ifdef KZ_HAVE_OPENCV_C
TEST(LocatorOps, MatchOpenCvsCInterface) {
    const int sizes[][2] = {{40, 30}, {41, 29}, {64, 64}, {77, 51}, {120, 33}};
    const float angles[] = {0.0f, 5.0f, -37.0f, 12.5f, 90.0f, 170.0f, -179.9f, 0.3f};
    unsigned seed = 1;
    for (const auto& sz : sizes) {
        const cv::Mat src = random_image(sz[0], sz[1], seed++);
        SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
        CvMat csrc = cvMat(src);
        // nearest-neighbour resizing to odd and even sizes
        for (const auto& to : {cv::Size(50, 13), cv::Size(17, 40), cv::Size(sz[0] * 2 + 1, sz[1] + 3)}) {
            cv::Mat ours, theirs(to, CV_8UC1);
            cv::resize(src, ours, to, 0, 0, cv::INTER_NEAREST);
            CvMat ct = cvMat(theirs);
            cvResize(&csrc, &ct, CV_INTER_NN);
            EXPECT_TRUE(same_bytes(ours, theirs)) << to;
        }
        // mirror
        cv::Mat flipped, cflipped(src.size(), CV_8UC1);
        cv::flip(src, flipped, 1);
        CvMat cf = cvMat(cflipped);
        cvFlip(&csrc, &cf, 1);
        EXPECT_TRUE(same_bytes(flipped, cflipped));
        // rotation about the middle
        for (float a : angles) {
            SCOPED_TRACE(a);
            const double rad = static_cast<double>(a) * 3.141592653589793 / 180.0;
            float m[6] = {static_cast<float>(std::cos(rad)), static_cast<float>(-std::sin(rad)), src.cols / 2.0f,
                          static_cast<float>(std::sin(rad)), static_cast<float>(std::cos(rad)), src.rows / 2.0f};
            CvMat map;
            cvInitMatHeader(&map, 2, 3, CV_32FC1, m, CV_AUTOSTEP);
            cv::Mat theirs = src.clone();
            CvMat cdst = cvMat(theirs);
            cvGetQuadrangleSubPix(&csrc, &cdst, &map);
            EXPECT_TRUE(same_bytes(kz::phan::rotate(src, a), theirs));
        }
        // correlation maximum and its place
        const cv::Mat templ = src(cv::Rect(sz[0] / 4, sz[1] / 4, sz[0] / 3, sz[1] / 3)).clone();
        cv::Mat map;
        cv::matchTemplate(src, templ, map, cv::TM_CCOEFF_NORMED);
        double max = 0;
        cv::Point at;
        cv::minMaxLoc(map, nullptr, &max, nullptr, &at);
        cv::Mat cmap(src.rows - templ.rows + 1, src.cols - templ.cols + 1, CV_32FC1);
        CvMat ctempl = cvMat(templ), cm = cvMat(cmap);
        cvMatchTemplate(&csrc, &ctempl, &cm, CV_TM_CCOEFF_NORMED);
        double cmin = 0, cmax = 0;
        CvPoint cminat, cmaxat;
        cvMinMaxLoc(&cm, &cmin, &cmax, &cminat, &cmaxat);
        EXPECT_EQ(max, cmax);
        EXPECT_EQ(at.x, cmaxat.x);
        EXPECT_EQ(at.y, cmaxat.y);
    }
}
#endif

TEST(LocatorSweep, CentreRoundingAndPadding) {
    const struct {
        float centre, step, want;
    } centres[] = {{12.5f, 1.0f, 12.0f}, {-12.5f, 1.0f, -12.0f}, {12.6f, 1.0f, 13.0f}, {0.0f, 5.0f, 0.0f},
                   {7.4f, 5.0f, 5.0f},   {-7.6f, 5.0f, -10.0f}};
    for (const auto& c : centres) EXPECT_EQ(kz::phan::round_centre(c.centre, c.step), c.want) << c.centre;
    // a window at least as wide as the template with its margin keeps its place; a narrower one is widened
    const struct {
        int window, want_size, want_offset;
    } pads[] = {{110, 110, 0}, {130, 130, 0}, {96, 110, 1}, {105, 110, -3}};
    for (const auto& p : pads) {
        EXPECT_EQ(kz::phan::pad_size(p.window, 100, 10), p.want_size) << p.window;
        EXPECT_EQ(kz::phan::pad_offset(p.window, 100, 10), p.want_offset) << p.window;
    }
}

TEST(LocatorSweep, RunningBest) {
    const cv::Mat image = random_image(60, 60, 7);
    const cv::Mat templ = image(cv::Rect(20, 20, 20, 20)).clone();
    // a running best the sweep never reaches changes nothing
    cv::Point at(3, 4);
    float centre = 2.0f, angle = 9.0f;
    int mirrored = 1;
    double best = 2.0;
    KZlocate_phantom_sweep(image, templ, &at, &centre, 4, 1.0f, 0, &mirrored, &angle, &best);
    EXPECT_EQ(at, cv::Point(3, 4));
    EXPECT_EQ(centre, 2.0f);
    EXPECT_EQ(angle, 9.0f);
    EXPECT_EQ(mirrored, 1);
    EXPECT_EQ(best, 2.0);
    // the unrotated image matches its own piece best, near its place (the rotation about the middle samples
    // half a pixel off the pixel grid)
    best = 0.0;
    centre = 0.0f;
    KZlocate_phantom_sweep(image, templ, &at, &centre, 2, 5.0f, 0, &mirrored, &angle, &best);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_NEAR(at.x, 20, 1);
    EXPECT_NEAR(at.y, 20, 1);
    EXPECT_EQ(mirrored, 0);
    EXPECT_GT(best, 0.7);
    EXPECT_LT(std::fabs(centre), 5.0f);
    // a uniform image scores the same at every angle: ties go to the later sample, so the last angle sampled
    // of the whole circle is 180 (and -180 is not sampled)
    const cv::Mat flat(40, 40, CV_8UC1, cv::Scalar(7));
    cv::Mat t2(10, 10, CV_8UC1, cv::Scalar(7));
    best = -1.0;
    centre = 0.0f;
    KZlocate_phantom_sweep(flat, t2, &at, &centre, 36, 5.0f, 1, &mirrored, &angle, &best);
    EXPECT_EQ(angle, 180.0f);
    EXPECT_EQ(mirrored, 1);
}

class Locator : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.path() + "/icon/phn";
        std::filesystem::create_directories(folder_);
    }
    // Draws the model's template into the folder, the phantom into a 512 x 512 slice, and locates it in a
    // window of 260 x 260 pixels around its middle (shifted by `offset`).
    int locate(int type, const kz_phantom::Placement* place, double pixel, int* col, int* row, double& score,
               int offset = 0, int xr0 = -1) {
        const auto& m = kz_phantom::model(type);
        if (!rendered_) { EXPECT_TRUE(kz_phantom::write_template(m, folder_, lo_, hi_, a_, b_)); }
        const std::string folder = rendered_ ? std::string(KZ_BINARY_DIR "/icon/phn") : folder_;
        slice_ = kz_phantom::draw_slice(512, 512, m, place, a_, b_, 20.0, 11);
        const double cx = place ? place->cx : 256, cy = place ? place->cy : 400;
        xr_[0] = xr0 >= 0 ? xr0 : static_cast<int>(cx) - 130 + offset, xr_[1] = static_cast<int>(cx) + 130 + offset;
        yr_[0] = static_cast<int>(cy) - 130 - offset, yr_[1] = static_cast<int>(cy) + 130 - offset;
        const int dims[2] = {512, 512}, range[2] = {lo_, hi_};
        return KZlocate_phantom(dims, 1, slice_.data(), xr_, yr_, col, row, pixel, range, type,
                                (folder + "/").c_str(), &score);
    }
    bool rendered_ = false;  // locate through the templates the build rendered for the installation
    kz_test::TempDir dir_;
    std::string folder_;
    std::vector<int16_t> slice_;
    int xr_[2], yr_[2];
    int lo_ = -1000, hi_ = 3000;
    double a_ = 0.5, b_ = -20.0;
};

TEST_F(Locator, FindsDrawnPhantomsAtAnyRotationMirroredOrNot) {
    struct Case {
        int type;
        double pixel, angle;
        bool mirrored;
        int offset;
    };
    const Case cases[] = {
        {1, 0.5, 0.0, false, 0},   {1, 0.5, 12.5, false, 7},  {1, 0.5, -37.0, false, -9}, {1, 0.5, 170.0, false, 0},
        {1, 0.5, 12.5, true, 3},   {1, 0.7, -37.0, true, 0},  {2, 0.7, 0.0, false, 0},    {2, 0.7, 12.5, true, 5},
        {2, 0.7, -37.0, false, -4}, {2, 0.5, 170.0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " pixel " + std::to_string(c.pixel) + " angle " +
                     std::to_string(c.angle) + (c.mirrored ? " mirrored" : ""));
        const kz_phantom::Placement place{250.5, 380.0, c.angle, c.mirrored, c.pixel};
        int col[10] = {0}, row[10] = {0};
        double score = 0;
        ASSERT_EQ(locate(c.type, &place, c.pixel, col, row, score, c.offset), 0);
        EXPECT_GE(score, 0.7);
        const auto& m = kz_phantom::model(c.type);
        for (int k = 0; k < m.nrod; ++k) {
            double x = 0, y = 0;
            kz_phantom::rod_in_slice(m, place, k, x, y);
            EXPECT_NEAR(col[k] + xr_[0], x, 2.0) << "rod " << k;
            EXPECT_NEAR(row[k] + yr_[0], y, 2.0) << "rod " << k;
        }
    }
}

// The templates the installation carries, rendered from the locator's model table, locate phantoms of both models
// drawn into a slice (at a calibration line of their own, not the one the templates stand for).
TEST_F(Locator, FindsDrawnPhantomsThroughTheInstalledTemplates) {
    rendered_ = true;
    struct Case {
        int type;
        double pixel, angle;
        bool mirrored;
    };
    const Case cases[] = {{1, 0.5, 12.5, false}, {1, 0.7, -37.0, true}, {2, 0.7, 12.5, true}, {2, 0.5, 170.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " angle " + std::to_string(c.angle));
        const kz_phantom::Placement place{250.5, 380.0, c.angle, c.mirrored, c.pixel};
        int col[10] = {0}, row[10] = {0};
        double score = 0;
        ASSERT_EQ(locate(c.type, &place, c.pixel, col, row, score), 0);
        EXPECT_GE(score, 0.7);
        const auto& m = kz_phantom::model(c.type);
        for (int k = 0; k < m.nrod; ++k) {
            double x = 0, y = 0;
            kz_phantom::rod_in_slice(m, place, k, x, y);
            EXPECT_NEAR(col[k] + xr_[0], x, 2.0) << "rod " << k;
            EXPECT_NEAR(row[k] + yr_[0], y, 2.0) << "rod " << k;
        }
    }
}

TEST_F(Locator, NoPhantomScoresLowAndFailuresLeaveTheOutputs) {
    int col[10] = {0}, row[10] = {0};
    double score = 1;
    ASSERT_EQ(locate(1, nullptr, 0.5, col, row, score), 0);
    EXPECT_LT(score, 0.7);

    // failures: -1, score 0, the outputs untouched
    const kz_phantom::Placement place{250.5, 380.0, 0.0, false, 0.5};
    const int dims[2] = {512, 512};
    struct Case {
        const char* what;
        int range[2];
        int xr[2];
        int type;
        bool remove_template;
    };
    const Case cases[] = {
        {"equal range ends", {100, 100}, {100, 400}, 1, false},
        {"range ends equal in their low 16 bits", {5, 65541}, {100, 400}, 1, false},
        {"empty window", {-1000, 3000}, {300, 299}, 1, false},
        {"missing template", {-1000, 3000}, {100, 400}, 1, true},
        {"unknown type", {-1000, 3000}, {100, 400}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        locate(1, &place, 0.5, col, row, score);
        if (c.remove_template) std::filesystem::remove(folder_ + "/QRM-BDC.x");
        int out_c[10], out_r[10];
        std::fill(out_c, out_c + 10, 77);
        std::fill(out_r, out_r + 10, 77);
        score = 5;
        const int yr[2] = {250, 510};
        EXPECT_EQ(KZlocate_phantom(dims, 1, slice_.data(), c.xr, yr, out_c, out_r, 0.5, c.range, c.type,
                                   (folder_ + "/").c_str(), &score),
                  -1);
        EXPECT_EQ(score, 0.0);
        EXPECT_EQ(std::vector<int>(out_c, out_c + 10), std::vector<int>(10, 77));
        EXPECT_EQ(std::vector<int>(out_r, out_r + 10), std::vector<int>(10, 77));
    }
    // a template file that is no image
    std::FILE* f = std::fopen((folder_ + "/QRM-BDC.x").c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);
    const int xr[2] = {100, 400}, yr[2] = {250, 510}, range[2] = {-1000, 3000};
    EXPECT_EQ(KZlocate_phantom(dims, 1, slice_.data(), xr, yr, col, row, 0.5, range, 1, (folder_ + "/").c_str(), &score),
              -1);
    // a window on the slice's edge and beyond it: located where the slice has it
    const kz_phantom::Placement edge{150.0, 470.0, 0.0, false, 0.5};
    EXPECT_EQ(locate(1, &edge, 0.5, col, row, score, 0, 0), 0);
    EXPECT_GE(score, 0.7);
}

}  // namespace
