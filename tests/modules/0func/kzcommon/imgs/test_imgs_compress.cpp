#include "imgs/KZimgs.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The coder pixel by pixel as the format defines it: the first value, then each difference from the one before.
Bytes reference_code(const std::vector<int16_t>& px, int sign) {
    Bytes out;
    auto value = [&](size_t i) { return sign ? int32_t{px[i]} : int32_t{static_cast<uint16_t>(px[i])}; };
    auto token = [&](int32_t d, bool first) {
        if (!first && d > -128 && d < 127) {
            out.push_back(static_cast<unsigned char>(static_cast<int8_t>(d)));
            return;
        }
        const uint16_t u = static_cast<uint16_t>(d < 0 ? -d : d);
        out.insert(out.end(), {static_cast<unsigned char>(d < 0 ? 0x80 : 0x7F), static_cast<unsigned char>(u & 0xFF),
                               static_cast<unsigned char>(u >> 8)});
    };
    token(value(0), true);
    for (size_t i = 1; i < px.size(); ++i) token(value(i) - value(i - 1), false);
    return out;
}

// Long rows of small steps, with the steps that just fit a byte and just do not, and jumps across the whole 16-bit
// range (which 16-bit arithmetic would wrap into small ones), at every place within a block of pixels: the same
// bytes as the coder pixel by pixel, for signed and unsigned values.
TEST(ImgsCompress, LongRowsCodeAsPixelByPixel) {
    std::mt19937 rng(11);
    const int16_t jumps[][2] = {{0, 126}, {0, 127}, {0, -127}, {0, -128}, {-32768, 32767}, {32767, -32768},
                                {0, -1}, {-1, 0}, {100, -100}, {-20000, 20000}};
    for (int sign = 0; sign < 2; ++sign)
        for (const auto& jump : jumps)
            for (int at = 1; at < 40; ++at) {
                // a row of small steps around the one value, then around the other from pixel at on
                std::vector<int16_t> px(77);
                for (size_t k = 0; k < px.size(); ++k) {
                    const int base = k < static_cast<size_t>(at) ? jump[0] : jump[1];
                    px[k] = static_cast<int16_t>(std::clamp(base + static_cast<int>(rng() % 5) - 2, -32768, 32767));
                }
                EXPECT_EQ(code(px, sign), reference_code(px, sign))
                    << "sign " << sign << ", " << jump[0] << " to " << jump[1] << " at " << at;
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
