#include "imgs/KZimgs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ImgsConv, SixteenBitToBytesAndFloats) {
    std::vector<int16_t> c(6, 123);
    std::vector<unsigned char> b(6, 9);
    int mn = 0, mx = 0;
    KZimgs_image_s2char_mmxreset(KimgDims{3, 2, 0}, 0, c.data(), b.data(), &mn, &mx);
    EXPECT_EQ(mn, 123);
    EXPECT_EQ(mx, 123);
    EXPECT_EQ(b, std::vector<unsigned char>(6, 0));
    // unsigned values above 32767
    std::vector<int16_t> u = {static_cast<int16_t>(40000), static_cast<int16_t>(50000), static_cast<int16_t>(65535)};
    KZimgs_image_s2char_mmxreset(KimgDims{3, 1, 0}, 0, u.data(), b.data(), &mn, &mx);
    EXPECT_EQ(mn, 40000);
    EXPECT_EQ(mx, 65535);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 255);
    std::vector<float> f(3);
    KZimgs_image_s2float(KimgDims{3, 1, 0}, 0, u.data(), f.data());
    EXPECT_EQ(f[2], 65535.0f);
    KZimgs_image_s2float(KimgDims{3, 1, 0}, 1, u.data(), f.data());
    EXPECT_EQ(f[2], -1.0f);
    // clamp in percent of the value range and in values
    std::vector<int16_t> s = {0, 50, 100, 200};
    const int range[2] = {0, 200};
    const float win_pct[2] = {75.0f, 10.0f};
    f.resize(4);
    KZimgs_image_s2float_clamp(KimgDims{4, 1, 0}, 1, range, 1, win_pct, s.data(), f.data());
    EXPECT_EQ(f, (std::vector<float>{20, 50, 100, 150}));
    KZimgs_image_s2float_clamp(KimgDims{4, 1, 0}, 1, range, 2, win_pct, s.data(), f.data());
    EXPECT_EQ(f, (std::vector<float>{10, 50, 75, 75}));
    KZimgs_image_s2float_clamp(KimgDims{4, 1, 0}, 1, range, 0, win_pct, s.data(), f.data());
    EXPECT_EQ(f, (std::vector<float>{0, 50, 100, 200}));
}

TEST(ImgsConv, PlanesOfACropBox) {
    // volume 3 x 2 x 6, value = 100 * z + 10 * y + x
    const int nx = 3, ny = 2, nz = 6;
    std::vector<int16_t> vol(nx * ny * nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) vol[x + nx * (y + ny * z)] = static_cast<int16_t>(100 * z + 10 * y + x);
    const int box[6] = {1, 0, 3, 2, 1, 5};
    const int range[2] = {0, 1000};
    std::vector<float> out(20, -1);
    // axis 1, sub 2, slices 3 .. 5: rows from 3, 3.5, 4, 4.5, 5
    KZimgs_image_s2float_custom(1, 1, 2, 0, nullptr, KimgDims{nx, ny, nz}, box, 1, vol.data(), range, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10),
              (std::vector<float>{311, 312, 361, 362, 411, 412, 461, 462, 511, 512}));
    // axis 0: rows over z, columns over y
    KZimgs_image_s2float_custom(0, 0, 1, 0, nullptr, KimgDims{nx, ny, nz}, box, 1, vol.data(), range, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6), (std::vector<float>{301, 311, 401, 411, 501, 511}));
    // axis 2 at a half step past the last slice does not read past the volume: the last slice is kept
    KZimgs_image_s2float_custom(2, 5, 2, 0, nullptr, KimgDims{nx, ny, nz}, box, 1, vol.data(), range, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{501, 502, 511, 512}));
    KZimgs_image_s2float_custom(2, 1, 2, 2, std::vector<float>{0, 330}.data(), KimgDims{nx, ny, nz}, box, 1,
                                vol.data(), range, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{330, 330, 330, 330}));
}

TEST(ImgsConv, FloatToBytesShortsAndBits) {
    std::vector<float> f = {-5, 10, 300, 600};
    std::vector<unsigned char> b(4);
    KZimgs_image_f2char(KimgDims{4, 1, 0}, f.data(), 10, 10, b.data());  // hi <= lo: scale 1
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 0, 255, 255}));
    KZimgs_image_f2char(KimgDims{4, 1, 0}, f.data(), 0, 510, b.data());
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 5, 150, 255}));
    const unsigned char v = 3;
    KZimgs_image_f2char_custom(KimgDims{4, 1, 0}, f.data(), 10, 300, &v, b.data());
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 3, 3, 0}));
    float mn = 0, mx = 0;
    KZimgs_image_f2char_mmxreset(KimgDims{4, 1, 0}, f.data(), b.data(), &mn, &mx);
    EXPECT_EQ(mn, -5.0f);
    EXPECT_EQ(mx, 600.0f);
    EXPECT_EQ(b[0], 0);
    EXPECT_GE(b[3], 254);
    std::vector<float> s = {40000.7f, -0.9f, -40000.0f, 70000.0f};
    std::vector<int16_t> o(4);
    KZimgs_image_f2short(KimgDims{4, 1, 0}, 1, s.data(), o.data());
    EXPECT_EQ(o, (std::vector<int16_t>{32767, 0, -32768, 32767}));
    KZimgs_image_f2short(KimgDims{4, 1, 0}, 0, s.data(), o.data());
    EXPECT_EQ(static_cast<uint16_t>(o[0]), 40000);
    EXPECT_EQ(o[2], 0);
    EXPECT_EQ(static_cast<uint16_t>(o[3]), 65535);

    // bit volume 10 x 2 x 2: two bytes per row
    const KimgDims d{10, 2, 2};
    std::vector<unsigned char> bits(2 * 2 * 2, 0xFF);
    std::vector<float> plane(20, 0);
    plane[0] = plane[8] = plane[9] = 1;  // row 0: columns 0, 8, 9
    KZimgs_image_f2bit_volume_custom(d, 2, 1, plane.data(), 1, 1, bits.data());
    EXPECT_EQ(bits[4], 0x80);
    EXPECT_EQ(bits[5], 0xC0);
    EXPECT_EQ(bits[6], 0x00);
    EXPECT_EQ(bits[0], 0xFF);  // other slices untouched
    // axis 0 only sets bits
    std::fill(bits.begin(), bits.end(), 0);
    std::vector<float> side = {1, 0, 0, 1};  // rows z, columns y
    KZimgs_image_f2bit_volume_custom(d, 0, 9, side.data(), 1, 1, bits.data());
    EXPECT_EQ(bits, (std::vector<unsigned char>{0, 0x40, 0, 0, 0, 0, 0, 0x40}));
    std::vector<float> none(4, 0);
    KZimgs_image_f2bit_volume_custom(d, 0, 9, none.data(), 1, 1, bits.data());
    EXPECT_EQ(bits[1], 0x40);
    // axis 1 writes row y of every slice whole
    std::vector<float> rows(20, 0);
    rows[3] = 1;
    KZimgs_image_f2bit_volume_custom(d, 1, 1, rows.data(), 1, 1, bits.data());
    EXPECT_EQ(bits[2], 0x10);
    EXPECT_EQ(bits[7], 0x00);
}

// Each conversion holds its values at the bounds of its type: the first value past a bound, and those around it.
TEST(ImgsConv, ConversionsClampAtTheirBounds) {
    const std::vector<float> in = {32767.9f, 32768.0f, 32768.5f, -32768.9f, -32769.0f, 65535.9f, 65536.0f, -0.9f, -1.0f};
    const struct {
        int sign;
        std::vector<int> want;
    } shorts[] = {
        {1, {32767, 32767, 32767, -32768, -32768, 32767, 32767, 0, -1}},
        {0, {32767, 32768, 32768, 0, 0, 65535, 65535, 0, 0}},
    };
    for (const auto& c : shorts) {
        SCOPED_TRACE(c.sign);
        std::vector<int16_t> o(in.size());
        KZimgs_image_f2short(KimgDims{static_cast<int>(in.size()), 1, 0}, c.sign, in.data(), o.data());
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ(c.sign ? int{o[i]} : int{static_cast<uint16_t>(o[i])}, c.want[i]) << in[i];
    }
    // bytes at a scale of 1 (lo 0, hi 255)
    const std::vector<float> f = {255.9f, 256.0f, 256.5f, 1000.0f, -0.5f, -1.0f, 0.5f};
    std::vector<unsigned char> b(f.size());
    KZimgs_image_f2char(KimgDims{static_cast<int>(f.size()), 1, 0}, f.data(), 0, 255, b.data());
    EXPECT_EQ(b, (std::vector<unsigned char>{255, 255, 255, 255, 0, 0, 0}));
}

TEST(ImgsConv, ResizingAndPixelClasses) {
    std::vector<float> src = {0, 4, 8, 12};
    std::vector<float> up(9, -1);
    int nx = 0, ny = 0;
    KZimgs_image_upsize(KimgDims{2, 2, 0}, src.data(), 3, &nx, &ny, up.data());
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 3);
    EXPECT_EQ(up, (std::vector<float>{0, 2, 4, 4, 6, 8, 8, 10, 12}));
    std::vector<float> back(4, -1);
    KZimgs_image_downsize(KimgDims{3, 3, 0}, up.data(), 1, &nx, &ny, back.data());
    EXPECT_EQ(nx, 2);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(back, src);
    // an even size keeps the last source column instead of reading past the row
    std::vector<float> even = {1, 2, 3, 4}, h3(3, -1);
    KZimgs_image_downsize(KimgDims{4, 1, 0}, even.data(), 1, &nx, &ny, h3.data());
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 1);
    EXPECT_EQ(h3, (std::vector<float>{1, 3, 4}));
    // tripling uses the five-decimal weights
    std::vector<float> t(16, -1);
    KZimgs_image_upsize(KimgDims{2, 2, 0}, src.data(), 4, &nx, &ny, t.data());
    EXPECT_EQ(nx, 4);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], static_cast<float>(0.0 + 4.0 * 0.33333));
    EXPECT_EQ(t[5], static_cast<float>(0 * 0.44444 + 4 * 0.22222 + 8 * 0.22222 + 12 * 0.11111));
    EXPECT_EQ(t[15], 12.0f);
    nx = ny = -7;
    KZimgs_image_upsize(KimgDims{2, 2, 0}, src.data(), 9, &nx, &ny, t.data());
    EXPECT_EQ(nx, -7);
    int cls = -1, parts[2] = {-1, -1};
    const double a = 0.3, b = 0.8;
    KZimgs_image_pixeltype(KimgDims{0, 0, 0}, &a, &b, &cls, parts);
    EXPECT_EQ(cls, 2);
    EXPECT_EQ(parts[0], 1);
    EXPECT_EQ(parts[1], 3);
}

}  // namespace
