#include "imgs/KZimgs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<unsigned char> code(std::vector<int16_t> px, int sign) {
    std::vector<unsigned char> out(3 * px.size() + 3, 0xEE);
    int32_t len = -1;
    KZimgs_image_compress(KimgDims{static_cast<int32_t>(px.size()), 1, 0}, sign, px.data(), out.data(), &len);
    out.resize(static_cast<size_t>(len));
    return out;
}

using Bytes = std::vector<unsigned char>;

TEST(ImgsCompress, TokensOfKnownSteps) {
    struct Case {
        std::vector<int16_t> px;
        int sign;
        Bytes want;
    } cases[] = {
        {{100, 101, 99}, 0, {0x7F, 0x64, 0x00, 0x01, 0xFE}},
        {{0, 127}, 0, {0x7F, 0, 0, 0x7F, 0x7F, 0x00}},
        {{200, 73}, 0, {0x7F, 200, 0, 0x81}},
        {{200, 72}, 0, {0x7F, 200, 0, 0x80, 0x80, 0x00}},
        {{-1, 0}, 0, {0x7F, 0xFF, 0xFF, 0x80, 0xFF, 0xFF}},
        {{-1, 0}, 1, {0x80, 0x01, 0x00, 0x01}},
        {{-1000}, 1, {0x80, 0xE8, 0x03}},
        {{-32768, 32767}, 1, {0x80, 0x00, 0x80, 0x7F, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code(c.px, c.sign), c.want);
        std::vector<int16_t> back(c.px.size(), 7);
        const Bytes b = code(c.px, c.sign);
        EXPECT_EQ(KZimgs_image_uncompress(KimgDims{static_cast<int32_t>(c.px.size()), 1, 0}, c.sign, b.data(),
                                          static_cast<int64_t>(b.size()), back.data()),
                  static_cast<int64_t>(b.size()));
        EXPECT_EQ(back, c.px);
    }
}

TEST(ImgsCompress, RoundTripIsExactForEveryValue) {
    std::mt19937 rng(7);
    const KimgDims d{37, 23, 0};
    std::vector<int16_t> px(37 * 23);
    for (int sign = 0; sign < 2; ++sign)
        for (int trial = 0; trial < 4; ++trial) {
            for (auto& v : px) v = static_cast<int16_t>(trial % 2 ? rng() : (rng() % 300));
            std::vector<unsigned char> buf(3 * px.size());
            int32_t len = 0;
            KZimgs_image_compress(d, sign, px.data(), buf.data(), &len);
            std::vector<int16_t> back(px.size());
            EXPECT_EQ(KZimgs_image_uncompress(d, sign, buf.data(), len, back.data()), len);
            EXPECT_EQ(back, px);
            // the other flag decodes the same pixels
            EXPECT_EQ(KZimgs_image_uncompress(d, !sign, buf.data(), len, back.data()), len);
            EXPECT_EQ(back, px);
        }
}

TEST(ImgsCompress, DecoderStopsAtTheEndOfTheStream) {
    const Bytes ones(10, 0x01);
    std::vector<int16_t> out(11);
    EXPECT_EQ(KZimgs_image_uncompress(KimgDims{10, 1, 0}, 0, ones.data(), 10, out.data()), 10);
    EXPECT_EQ(out[9], 10);
    // a stream shorter than the pixel count, or cut inside a 3-byte token
    EXPECT_EQ(KZimgs_image_uncompress(KimgDims{11, 1, 0}, 0, ones.data(), 10, out.data() ), -1);
    const Bytes cut = {0x01, 0x7F, 0x10};
    std::vector<int16_t> two(2);
    EXPECT_EQ(KZimgs_image_uncompress(KimgDims{2, 1, 0}, 0, cut.data(), 3, two.data()), -1);
    EXPECT_EQ(KZimgs_image_uncompress(KimgDims{2, 1, 0}, 0, cut.data(), 0, two.data()), -1);
}

}  // namespace
