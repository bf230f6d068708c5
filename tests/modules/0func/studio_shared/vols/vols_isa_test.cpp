// Every form of the slicing kernels with several (AVX2, plain) gives the plain form's bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "isa/isa.h"
#include "vols/KZvols.h"

namespace {

// The image a cut makes, as bytes (empty when it made none).
using Cut = std::function<std::vector<unsigned char>()>;

// Copies a cut's image into bytes and takes over ownership of img. The element type sets the byte
// count, so short and char images can be compared in the same way.
template <class T>
std::vector<unsigned char> taken(int rc, const int32_t* od, T* img) {
    std::vector<unsigned char> b;
    // The sizes in od are read only after success, since a failed cut may not have set them.
    if (rc == 1 && img) {
        b.resize(static_cast<size_t>(od[0]) * od[1] * sizeof(T));
        std::memcpy(b.data(), img, b.size());
    }
    // Reached on success and failure alike; freeing a null pointer does nothing.
    std::free(img);
    return b;
}

TEST(VolsIsa, CutsWindowsAndSlabsAreTheSameInEveryForm) {
    // Kept so that the tests that follow run in the form that was active before.
    const kz::Isa was = kz::isa();
    const int32_t dims[3] = {67, 35, 23};  // rows with tails of every vector width
    // The fixed seed repeats the same volume on each run, and the cast spreads the values over the
    // full signed range, well beyond both ends of the window.
    std::mt19937 rng(4);
    std::vector<int16_t> vol(static_cast<size_t>(dims[0]) * dims[1] * dims[2]);
    for (auto& v : vol) v = static_cast<int16_t>(rng());
    std::vector<unsigned char> bytes(vol.size());
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    // The x and z ranges begin after the first voxel, so the kernels also have to work from
    // offsets inside a row or a stack.
    const int32_t xr[2] = {1, dims[0] - 2}, yr[2] = {0, dims[1] - 1}, zr[2] = {2, dims[2] - 1};
    const int32_t window[2] = {-200, 1500};
    std::vector<std::pair<std::string, Cut>> cuts;
    for (int orient = 0; orient < 3; ++orient)
        for (int sign = 0; sign < 2; ++sign) {
            const std::string at = " " + std::to_string(orient) + " " + std::to_string(sign);
            // orient and sign are captured by value because the cuts run after these loops have
            // ended. The volume, ranges and window are captured by reference and outlive the list.
            cuts.push_back({"window" + at, [&, orient, sign] {
                                int32_t od[2];
                                unsigned char* img = nullptr;
                                const int rc = KZvols_slice_short2char(dims, vol.data(), sign, xr, yr, zr, window,
                                                                       orient, 5, od, &img);
                                return taken(rc, od, img);
                            }});
            // The smallest dimension is 23, so plane 14 exists in every orientation.
            for (int32_t k1 : {5, 6, 9, 14}) {  // one plane, and slabs of 2, 5 and 10 (fours and the rest)
                cuts.push_back({"slab" + at + " " + std::to_string(k1), [&, orient, sign, k1] {
                                    int32_t od[2];
                                    int16_t* img = nullptr;
                                    const int rc = KZvols_slice_short_mip(dims[0], dims[1], dims[2], vol.data(),
                                                                          sign, xr, yr, zr, orient, 5, k1, od, &img);
                                    return taken(rc, od, img);
                                }});
            }
        }
    for (int orient = 0; orient < 3; ++orient)
        cuts.push_back({"pair " + std::to_string(orient), [&, orient] {
                            int32_t od[2];
                            int16_t* s = nullptr;
                            unsigned char* b = nullptr;
                            const int rc =
                                kz::vols::slice_short_and_bytes(dims, vol.data(), bytes.data(), orient, 3, od, &s, &b);
                            // Both images share od and each has to pass through taken() to be
                            // freed. Joining them lets one comparison cover the pair.
                            auto out = taken(rc, od, s);
                            const auto more = taken(rc, od, b);
                            out.insert(out.end(), more.begin(), more.end());
                            return out;
                        }});
    for (int sign = 0; sign < 2; ++sign)
        cuts.push_back({"run " + std::to_string(sign), [&, sign] {
                            std::vector<unsigned char> out(1001);
                            // Starting 3 values in shifts the data off the vector boundaries, and
                            // 1001 = 62 * 16 + 9 leaves a tail.
                            kz::vols::window_shorts(vol.data() + 3, 1001, sign, window, out.data());
                            return out;
                        }});
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        // The plain form runs first for each cut and supplies the reference bytes.
        kz::set_isa(kz::Isa::plain);
        const auto plain = cut();
        // Without this check a cut that failed in every form would pass, as empty results are
        // equal.
        ASSERT_FALSE(plain.empty());
        for (kz::Isa level : {kz::Isa::avx2, kz::Isa::avx512}) {
            // set_isa returns the level now in force, which differs from the request when the
            // processor lacks it.
            if (kz::set_isa(level) != level) continue;  // not on this processor
            EXPECT_EQ(cut(), plain) << kz::isa_name(level);
        }
    }
    kz::set_isa(was);
}

}  // namespace
