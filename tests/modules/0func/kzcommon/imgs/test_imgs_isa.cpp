// Every form of the image kernels with several (AVX-512, AVX2, plain) gives the plain form's bits.
#include "imgs/KZimgs.h"
#include "isa/isa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Values of a CT slice with the awkward ones among them: zeros (results that cancel), huge and tiny magnitudes,
// an infinity and a NaN.
std::vector<float> awkward_slice(int nx, int ny, unsigned seed) {
    // A fixed seed makes the slice repeatable. The ordinary values run from -370 to about 1109.6.
    std::mt19937 rng(seed);
    std::vector<float> s(static_cast<size_t>(nx) * ny);
    for (auto& v : s) v = static_cast<float>(static_cast<int>(rng() % 4000) - 1000) * 0.37f;
    // The slice must not be empty, since the position is taken modulo its size. Positions may
    // repeat, so a later special value can replace an earlier one; the NaN is written last and is
    // therefore sure to be present.
    for (int k = 0; k < 40; ++k) s[rng() % s.size()] = 0.0f;
    s[rng() % s.size()] = 3e37f;
    s[rng() % s.size()] = 1e-30f;
    s[rng() % s.size()] = std::numeric_limits<float>::infinity();
    s[rng() % s.size()] = std::numeric_limits<float>::quiet_NaN();
    return s;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    // The size test comes first so that memcmp stays inside both buffers. Comparing bytes tells -0
    // from +0, and accepts a NaN only when its bits agree.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

using Kernel = std::function<void(KimgDims, const float*, float*)>;

TEST(ImgsIsa, EveryFormGivesThePlainFormsBits) {
    // The chosen form is state shared beyond this test, so it is kept here and put back at the
    // end.
    const kz::Isa was = kz::isa();
    // Each lambda fixes the type number, which gives kernels with different parameter lists one
    // common signature.
    const std::vector<std::pair<std::string, Kernel>> kernels = {
        {"gauss 3", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_gauss(d, 1, s, o); }},
        {"gauss 5", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_gauss(d, 2, s, o); }},
        {"gauss 7", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_gauss(d, 3, s, o); }},
        {"median", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_median(d, s, o); }},
        {"laplace 4", [](KimgDims d, const float* s, float* o) { KZimgs_image_edge_laplace(d, 1, s, o); }},
        {"laplace 8", [](KimgDims d, const float* s, float* o) { KZimgs_image_edge_laplace(d, 2, s, o); }},
    };
    // widths with every tail of the 4, 8 and 16 lane loops; 300 rows make bands on several threads
    const int sizes[][2] = {{7, 7}, {13, 9}, {61, 23}, {517, 300}};
    for (const auto& [name, kernel] : kernels)
        for (const auto& sz : sizes) {
            SCOPED_TRACE(name + " " + std::to_string(sz[0]) + " x " + std::to_string(sz[1]));
            const KimgDims d{sz[0], sz[1], 1};
            const auto src = awkward_slice(sz[0], sz[1], static_cast<unsigned>(sz[0] * 31 + sz[1]));
            std::vector<float> plain(src.size(), -7.0f), other(src.size());
            // Set again for each slice, because the loop below leaves a vector form selected.
            kz::set_isa(kz::Isa::plain);
            kernel(d, src.data(), plain.data());
            for (kz::Isa level : {kz::Isa::avx2, kz::Isa::avx512}) {
                // set_isa returns the level now in force; if that is not the requested one,
                // comparing would only repeat another form.
                if (kz::set_isa(level) != level) continue;  // not on this processor
                SCOPED_TRACE(kz::isa_name(level));
                // The same filler as in plain, so a pixel that only one of the two forms writes
                // appears as a difference.
                std::fill(other.begin(), other.end(), -7.0f);
                kernel(d, src.data(), other.data());
                // NaN results may differ in which NaN; every other bit must be the same
                for (size_t i = 0; i < plain.size(); ++i)
                    if (std::isnan(plain[i])) other[i] = plain[i];
                // Positions where the plain result is NaN have been copied over and drop out; a
                // NaN in the other form alone still fails.
                EXPECT_TRUE(same_bits(plain, other));
            }
        }
    kz::set_isa(was);
}

TEST(ImgsIsa, TheGaussianIsTheSameInBandsOnAnyThreadCount) {
    const KimgDims d{97, 401, 1};
    const auto src = awkward_slice(d.nx, d.ny, 3);
    const char* was = std::getenv("KZ_THREADS");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards `was`
    // serves only to tell whether the variable existed.
    const std::string saved = was ? was : "";
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE(type);
        std::vector<float> one(src.size()), many(src.size());
        // The single-thread reference needs setting for each type, as the previous round ends with
        // 7 threads.
        setenv("KZ_THREADS", "1", 1);
        KZimgs_image_smooth_gauss(d, type, src.data(), one.data());
        for (const char* n : {"2", "3", "7"}) {
            setenv("KZ_THREADS", n, 1);
            // Here the fillers differ, 0 in `one` and -7 in `many`, so a pixel left unwritten by
            // both runs fails as well.
            std::fill(many.begin(), many.end(), -7.0f);
            KZimgs_image_smooth_gauss(d, type, src.data(), many.data());
            for (size_t i = 0; i < one.size(); ++i)
                if (std::isnan(one[i])) many[i] = one[i];
            EXPECT_TRUE(same_bits(one, many)) << n << " threads";
        }
    }
    // A variable that did not exist is removed again, not set to an empty text.
    if (was) setenv("KZ_THREADS", saved.c_str(), 1);
    else unsetenv("KZ_THREADS");
}

TEST(ImgsIsa, CutsOfTheVolumeAreTheSameInEveryForm) {
    const kz::Isa was = kz::isa();
    const int nx = 37, ny = 21, nz = 5;
    std::mt19937 rng(9);
    std::vector<int16_t> vol(static_cast<size_t>(nx) * ny * nz);
    // The low 16 bits of each number cover the whole int16_t range, so values fall on both sides
    // of the window and of the range limits.
    for (auto& v : vol) v = static_cast<int16_t>(rng());
    const int box[6] = {1, 2, 0, nx - 2, ny - 1, nz - 1};
    const float window[2] = {-300.0f, 1200.0f};
    const int range[2] = {-1000, 3000};
    for (int axis = 0; axis < 3; ++axis)
        for (int kind : {0, 1})
            for (int sign : {0, 1}) {
                SCOPED_TRACE(std::to_string(axis) + " " + std::to_string(kind) + " " + std::to_string(sign));
                // Room for four nx by ny planes, 37 * 21 * 4 = 3108 floats. That plane is larger
                // than nx * nz = 185 or ny * nz = 105, so one size serves all three axes.
                const int64_t n = int64_t{nx} * ny * 4;
                // Whatever the cut leaves unwritten keeps -7 in both buffers, so a form that
                // writes further than the plain one is noticed.
                std::vector<float> plain(static_cast<size_t>(n), -7.0f), other(static_cast<size_t>(n));
                kz::set_isa(kz::Isa::plain);
                KZimgs_image_s2float_custom(axis, 1, 3, kind, window, KimgDims{nx, ny, nz}, box, sign, vol.data(),
                                            range, plain.data());
                for (kz::Isa level : {kz::Isa::avx2, kz::Isa::avx512}) {
                    if (kz::set_isa(level) != level) continue;
                    std::fill(other.begin(), other.end(), -7.0f);
                    KZimgs_image_s2float_custom(axis, 1, 3, kind, window, KimgDims{nx, ny, nz}, box, sign,
                                                vol.data(), range, other.data());
                    // NaN gets no exemption here, unlike in the tests above: the integer volume
                    // holds none, and the bits must agree throughout.
                    EXPECT_TRUE(same_bits(plain, other)) << kz::isa_name(level);
                }
            }
    kz::set_isa(was);
}

}  // namespace
