/*
 * Checks the image conversions between 16-bit values, floats, bytes and packed bits, along with
 * plane cuts, resizing and pixel classes. The tests with small hand-computed inputs pin exact
 * outputs, while the two formula tests run many sizes, axes and window settings against a slow
 * calculation done value by value. Comparisons are nearly all exact, floats included, so the
 * reference arithmetic has to round just as the library does. Buffers are often filled beforehand
 * with a marker value or random bytes, so that a value left unwritten, or a write in the wrong
 * place, shows up as a difference.
 */
#include "imgs/KZimgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A constant picture has no spread to scale by, so its bytes are expected to be 0. The output
// starts at 9 to show that they were really written.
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
    // With sign 0 the stored bits are read as unsigned: 40000 sits in the int16_t as -25536 but
    // must come back as the minimum 40000. Only three of the six bytes in b belong to this
    // picture.
    KZimgs_image_s2char_mmxreset(KimgDims{3, 1, 0}, 0, u.data(), b.data(), &mn, &mx);
    EXPECT_EQ(mn, 40000);
    EXPECT_EQ(mx, 65535);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 255);
    std::vector<float> f(3);
    KZimgs_image_s2float(KimgDims{3, 1, 0}, 0, u.data(), f.data());
    EXPECT_EQ(f[2], 65535.0f);
    // The same bits 0xFFFF that gave 65535 above are -1 when the sign flag is set.
    KZimgs_image_s2float(KimgDims{3, 1, 0}, 1, u.data(), f.data());
    EXPECT_EQ(f[2], -1.0f);
    // clamp in percent of the value range and in values
    std::vector<int16_t> s = {0, 50, 100, 200};
    const int range[2] = {0, 200};
    // The bounds are given high first, and the expected results need them put in order. As
    // percentages of 0 to 200 they become 20 and 150, as plain values they are 10 and 75, and with
    // mode 0 they have no effect.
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
    // x runs fastest, then y, then z. The digits of a value spell its position, so 412 can only
    // come from z 4, y 1, x 2.
    std::vector<int16_t> vol(nx * ny * nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) vol[x + nx * (y + ny * z)] = static_cast<int16_t>(100 * z + 10 * y + x);
    // The box holds the lower corner x, y, z and then the upper corner, both inclusive and counted
    // from 0: x 1 to 2, y 0 to 1, z 3 to 5. Plane positions passed below count from the lower
    // corner.
    const int box[6] = {1, 0, 3, 2, 1, 5};
    const int range[2] = {0, 1000};
    std::vector<float> out(20, -1);
    // axis 1, sub 2, slices 3 .. 5: rows from 3, 3.5, 4, 4.5, 5
    KZimgs_image_s2float_custom(1, 1, 2, 0, nullptr, KimgDims{nx, ny, nz}, box, 1, vol.data(), range, out.data());
    // Position 1 along axis 1 is y = 1. The row at z 3.5 lies halfway between 311 and 411, which
    // gives 361.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10),
              (std::vector<float>{311, 312, 361, 362, 411, 412, 461, 462, 511, 512}));
    // axis 0: rows over z, columns over y
    KZimgs_image_s2float_custom(0, 0, 1, 0, nullptr, KimgDims{nx, ny, nz}, box, 1, vol.data(), range, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6), (std::vector<float>{301, 311, 401, 411, 501, 511}));
    // axis 2 at a half step past the last slice does not read past the volume: the last slice is kept
    KZimgs_image_s2float_custom(2, 5, 2, 0, nullptr, KimgDims{nx, ny, nz}, box, 1, vol.data(), range, out.data());
    // Position 5 with 2 steps per slice is z = 3 + 5 / 2 = 5 with a remainder of one half. The
    // next slice would be 6, outside the 6 slices of the volume, so slice 5 is blended with
    // itself.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{501, 502, 511, 512}));
    // The cut at z 3.5 holds 351, 352, 361 and 362, all above the upper bound 330. The temporary
    // vector with the bounds lives until the call has returned.
    KZimgs_image_s2float_custom(2, 1, 2, 2, std::vector<float>{0, 330}.data(), KimgDims{nx, ny, nz}, box, 1,
                                vol.data(), range, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{330, 330, 330, 330}));
}

// The byte buffer b is reused from call to call, so what one conversion leaves behind is the
// starting content of the next.
TEST(ImgsConv, FloatToBytesShortsAndBits) {
    std::vector<float> f = {-5, 10, 300, 600};
    std::vector<unsigned char> b(4);
    KZimgs_image_f2char(KimgDims{4, 1, 0}, f.data(), 10, 10, b.data());  // hi <= lo: scale 1
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 0, 255, 255}));
    // The span of 510 maps onto 255, a factor of one half: 10 becomes 5, 300 becomes 150, and 600
    // would be 300 and is held at 255.
    KZimgs_image_f2char(KimgDims{4, 1, 0}, f.data(), 0, 510, b.data());
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 5, 150, 255}));
    const unsigned char v = 3;
    // Values from 10 to 300, both ends included, get the byte v. The others are set to 0 rather
    // than left alone: the last byte was 255 before this call.
    KZimgs_image_f2char_custom(KimgDims{4, 1, 0}, f.data(), 10, 300, &v, b.data());
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 3, 3, 0}));
    float mn = 0, mx = 0;
    KZimgs_image_f2char_mmxreset(KimgDims{4, 1, 0}, f.data(), b.data(), &mn, &mx);
    EXPECT_EQ(mn, -5.0f);
    EXPECT_EQ(mx, 600.0f);
    EXPECT_EQ(b[0], 0);
    // The maximum may land just under 255 in float arithmetic and be cut to 254, so both results
    // are accepted.
    EXPECT_GE(b[3], 254);
    // Fractions are dropped towards zero, so -0.9 becomes 0 and 40000.7 becomes 40000 when
    // unsigned. For signed output 40000 is already out of range and is held at 32767.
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
    // A row of 10 columns takes (10 + 7) / 8 = 2 bytes, and the byte of a column is x / 8 + 2 * (y
    // + 2 * z). Slice 1 therefore occupies bytes 4 to 7. Starting from 0xFF makes cleared bits
    // visible.
    std::vector<unsigned char> bits(2 * 2 * 2, 0xFF);
    std::vector<float> plane(20, 0);
    plane[0] = plane[8] = plane[9] = 1;  // row 0: columns 0, 8, 9
    KZimgs_image_f2bit_volume_custom(d, 2, 1, plane.data(), 1, 1, bits.data());
    // The leftmost column is the highest bit of its byte. Column 0 gives 0x80, and columns 8 and 9
    // give the top two bits of the second byte, 0xC0.
    EXPECT_EQ(bits[4], 0x80);
    EXPECT_EQ(bits[5], 0xC0);
    EXPECT_EQ(bits[6], 0x00);
    EXPECT_EQ(bits[0], 0xFF);  // other slices untouched
    // axis 0 only sets bits
    std::fill(bits.begin(), bits.end(), 0);
    // At x = 9 the target is bit 0x40 of the second byte in a row. The two ones lie at y 0, z 0
    // and at y 1, z 1, which are bytes 1 and 1 + 2 * 3 = 7.
    std::vector<float> side = {1, 0, 0, 1};  // rows z, columns y
    KZimgs_image_f2bit_volume_custom(d, 0, 9, side.data(), 1, 1, bits.data());
    EXPECT_EQ(bits, (std::vector<unsigned char>{0, 0x40, 0, 0, 0, 0, 0, 0x40}));
    std::vector<float> none(4, 0);
    KZimgs_image_f2bit_volume_custom(d, 0, 9, none.data(), 1, 1, bits.data());
    EXPECT_EQ(bits[1], 0x40);
    // axis 1 writes row y of every slice whole
    std::vector<float> rows(20, 0);
    // Element 3 is column 3 of slice 0, so bit 0x80 >> 3 = 0x10 of byte 2. Byte 7 still holds 0x40
    // from the axis 0 call and must be cleared, because it belongs to row 1 of slice 1.
    rows[3] = 1;
    KZimgs_image_f2bit_volume_custom(d, 1, 1, rows.data(), 1, 1, bits.data());
    EXPECT_EQ(bits[2], 0x10);
    EXPECT_EQ(bits[7], 0x00);
}

// Each conversion holds its values at the bounds of its type: the first value past a bound, and those around it.
TEST(ImgsConv, ConversionsClampAtTheirBounds) {
    // The fractions matter: 32767.9 still truncates to a valid signed value, while 32768.0 is the
    // first that has to be held. At the lower end -32768.9 truncates to -32768, and -32769.0 is
    // the first one outside.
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
        // The output type is int16_t for both flags, so unsigned results are reinterpreted before
        // they are compared as int.
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ(c.sign ? int{o[i]} : int{static_cast<uint16_t>(o[i])}, c.want[i]) << in[i];
    }
    // bytes at a scale of 1 (lo 0, hi 255)
    const std::vector<float> f = {255.9f, 256.0f, 256.5f, 1000.0f, -0.5f, -1.0f, 0.5f};
    std::vector<unsigned char> b(f.size());
    KZimgs_image_f2char(KimgDims{static_cast<int>(f.size()), 1, 0}, f.data(), 0, 255, b.data());
    EXPECT_EQ(b, (std::vector<unsigned char>{255, 255, 255, 255, 0, 0, 0}));
}

// The upsize argument counts the points across one source interval with both ends included. Two
// pixels become (2 - 1) * (3 - 1) + 1 = 3 with argument 3, and 4 with argument 4.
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
    // Skipping one column at a time takes columns 0, 2 and then 4. The last is held to column 3,
    // hence 1, 3, 4.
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
    // Pixel 5 is column 1, row 1 of the 4 x 4 result, one third of the way along both directions.
    // Its weights are 4/9 for the nearest corner, 2/9 for the two beside it and 1/9 for the
    // opposite one, in their rounded form. Exact ninths would fail this comparison.
    EXPECT_EQ(t[5], static_cast<float>(0 * 0.44444 + 4 * 0.22222 + 8 * 0.22222 + 12 * 0.11111));
    EXPECT_EQ(t[15], 12.0f);
    // An argument of 9 must leave the reported sizes as they were, which the marker -7 reveals.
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

// Reference of the plane cut: every value on its own from the formula.
float cut_value(const std::vector<int16_t>& vol, int nx, int ny, int nz, int sign, int x, int y, int z, int f, int sub) {
    auto v = [&](int xx, int yy, int zz) {
        const int16_t s = vol[static_cast<size_t>(xx + nx * (yy + ny * zz))];
        return sign ? static_cast<float>(s) : static_cast<float>(static_cast<uint16_t>(s));
    };
    const float a = v(x, y, z);
    if (f == 0) return a;
    // The limit is the volume, not the box, so a cut may draw on a slice just beyond the box. In
    // the last slice of the volume the difference is zero and the value stays a.
    const int zn = z + 1 < nz ? z + 1 : z;
    const float t = static_cast<float>(f) / static_cast<float>(sub);
    // Keep this order of float operations: results are compared for equality, and another form of
    // the same blend could round differently.
    return t * (v(x, y, zn) - a) + a;
}

// The cut of every axis, position and subdivision, signed and unsigned, with and without clamps, on boxes one
// value wide and widths around the vector widths, against the value-by-value reference.
TEST(ImgsConv, PlaneCutsMatchTheFormulaOnAwkwardSizes) {
    struct Case {
        int nx, ny, nz;
        int box[6];
    } const cases[] = {{1, 1, 1, {0, 0, 0, 0, 0, 0}},    {1, 3, 4, {0, 0, 0, 0, 2, 3}},  {17, 3, 4, {0, 0, 0, 16, 2, 3}},
                       {19, 5, 3, {2, 1, 1, 18, 4, 2}}, {9, 9, 2, {4, 0, 0, 4, 8, 1}},  {33, 2, 3, {1, 1, 0, 31, 1, 2}}};
    const float win2[2] = {300.0f, -200.0f}, win1[2] = {10.0f, 60.0f};
    const int range[2] = {-1000, 3000};
    for (const Case& c : cases) {
        std::vector<int16_t> vol(static_cast<size_t>(c.nx) * c.ny * c.nz);
        // A fixed seed per width makes failures repeatable. The arithmetic is unsigned, so
        // overflow wraps in a defined way, and the upper 16 bits are used as the value.
        uint32_t r = 7u + static_cast<uint32_t>(c.nx);
        for (auto& v : vol) v = static_cast<int16_t>((r = r * 1664525u + 1013904223u) >> 16);
        vol[0] = -32768;
        vol.back() = 32767;
        const int x0 = c.box[0], y0 = c.box[1], z0 = c.box[2], x1 = c.box[3], y1 = c.box[4], z1 = c.box[5];
        for (int sub = 1; sub <= 3; ++sub)
            for (int sign = 0; sign <= 1; ++sign)
                for (int kind = 0; kind <= 2; ++kind) {
                    // win2 holds values with the higher bound first. Kind 0 receives it too and
                    // has to ignore it.
                    const float* win = kind == 1 ? win1 : win2;
                    float lo = std::min(win[0], win[1]), hi = std::max(win[0], win[1]);
                    if (kind == 1) {
                        const double span = static_cast<double>(static_cast<float>(range[1]) - static_cast<float>(range[0]));
                        // Percentages count from the start of the range: -1000 to 3000 spans 4000,
                        // so 10 and 60 percent become -600 and 1400. The sum is formed in double
                        // and rounded to float once, since clamped results must equal the bound
                        // exactly.
                        lo = static_cast<float>(lo * 0.01 * span + range[0]);
                        hi = static_cast<float>(hi * 0.01 * span + range[0]);
                    }
                    auto put = [&](float v) { return kind == 0 ? v : v < lo ? lo : v > hi ? hi : v; };
                    // Rows end exactly on the last slice of the box: z 0 to 3 with 3 steps per
                    // slice gives 3 * 3 + 1 = 10.
                    const int rows = (z1 - z0) * sub + 1;
                    for (int axis = 0; axis <= 2; ++axis) {
                        // along z also the fractions past the last slice of the box (the next slice clamped to the volume)
                        const int planes = axis == 2 ? (z1 - z0 + 1) * sub : axis == 1 ? y1 - y0 + 1 : x1 - x0 + 1;
                        for (int p = 0; p < planes; ++p) {
                            std::vector<float> want, got;
                            if (axis == 2) {
                                for (int y = y0; y <= y1; ++y)
                                    for (int x = x0; x <= x1; ++x)
                                        want.push_back(put(cut_value(vol, c.nx, c.ny, c.nz, sign, x, y, z0 + p / sub, p % sub, sub)));
                            } else {
                                for (int l = 0; l < rows; ++l)
                                    for (int u = axis == 1 ? x0 : y0; u <= (axis == 1 ? x1 : y1); ++u)
                                        want.push_back(put(axis == 1 ? cut_value(vol, c.nx, c.ny, c.nz, sign, u, y0 + p, z0 + l / sub, l % sub, sub)
                                                                     : cut_value(vol, c.nx, c.ny, c.nz, sign, x0 + p, u, z0 + l / sub, l % sub, sub)));
                            }
                            // One extra element behind the plane keeps its marker only if the call
                            // stays within the plane's size.
                            got.assign(want.size() + 1, -7.0f);
                            KZimgs_image_s2float_custom(axis, p, sub, kind, win, KimgDims{c.nx, c.ny, c.nz}, c.box, sign,
                                                        vol.data(), range, got.data());
                            EXPECT_EQ(got.back(), -7.0f) << "wrote past the plane";
                            got.pop_back();
                            ASSERT_EQ(got, want) << c.nx << "x" << c.ny << "x" << c.nz << " axis " << axis << " plane " << p
                                                 << " sub " << sub << " sign " << sign << " kind " << kind;
                        }
                    }
                }
    }
}

// The threshold into bits against the bit-by-bit formula: row widths around a byte and the vector widths, values
// exactly at the bounds, one step outside them, NaN and infinities; axis 0 only sets bits, axes 1 and 2 write
// their rows whole and nothing else.
TEST(ImgsConv, BitThresholdMatchesTheFormulaOnAwkwardSizes) {
    const int lo = -3, hi = 400;
    const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
    // The nextafter values are the closest floats outside the bounds, which catches a comparison
    // that is off by one step. NaN fails both comparisons, so its bit counts as outside.
    const float special[] = {flo, fhi, std::nextafter(flo, -1e9f), std::nextafter(fhi, 1e9f), std::nanf(""),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0.0f};
    const KimgDims dims[] = {{1, 1, 1}, {1, 5, 7}, {7, 3, 2}, {8, 5, 7}, {8, 1, 16}, {9, 4, 3}, {16, 2, 2}, {17, 3, 5}, {33, 2, 9}};
    for (const KimgDims& d : dims) {
        const int rb = (d.nx + 7) / 8;
        const size_t nbits = static_cast<size_t>(rb) * d.ny * d.nz;
        for (int axis = 0; axis <= 2; ++axis) {
            // The image is ny wide for axis 0 and nx wide otherwise. Its rows run over z, except
            // for axis 2, where they run over y.
            const int w = axis == 0 ? d.ny : d.nx, h = axis == 2 ? d.ny : d.nz;
            const int planes = axis == 0 ? d.nx : axis == 1 ? d.ny : d.nz;
            uint32_t r = 11u + static_cast<uint32_t>(axis * 100 + d.nx);
            std::vector<float> img(static_cast<size_t>(w) * h);
            std::vector<unsigned char> bits(nbits);
            for (auto& b : bits) b = static_cast<unsigned char>((r = r * 1664525u + 1013904223u) >> 24);
            // Both copies start from the same random bytes and carry on from plane to plane
            // without a reset. Comparing the whole volume after each call therefore also catches
            // changes to bits outside the plane.
            std::vector<unsigned char> want = bits;
            for (int p = 0; p < planes; ++p) {
                for (size_t i = 0; i < img.size(); ++i) {
                    r = r * 1664525u + 1013904223u;
                    // About 6 in 16 pixels take a special value. The rest are whole numbers from
                    // -2000 to 2095, so they fall on both sides of the window from -3 to 400.
                    img[i] = (r >> 28) < 6 ? special[(r >> 8) % 8] : static_cast<float>(static_cast<int>(r >> 20) - 2000);
                }
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i) {
                        const float v = img[static_cast<size_t>(i + w * j)];
                        const bool in = v >= flo && v <= fhi;
                        const int x = axis == 0 ? p : i, y = axis == 0 ? i : axis == 1 ? p : j, z = axis == 2 ? p : j;
                        unsigned char& b = want[static_cast<size_t>(x / 8 + rb * (y + d.ny * z))];
                        const unsigned char m = static_cast<unsigned char>(0x80u >> (x % 8));
                        if (in) b |= m;
                        else if (axis != 0) b &= static_cast<unsigned char>(~m);
                    }
                if (axis != 0 && d.nx % 8 != 0)  // a partial last byte keeps 0s
                    for (int j = 0; j < h; ++j) {
                        const int y = axis == 1 ? p : j, z = axis == 2 ? p : j;
                        // The low byte of 0xFF00 >> (nx % 8) keeps just the columns in use: for nx
                        // 9 it is 0x80, for nx 7 it is 0xFE. Without this step the random starting
                        // bits in the padding would remain in the expected bytes.
                        want[static_cast<size_t>(rb - 1 + rb * (y + d.ny * z))] &= static_cast<unsigned char>(0xFF00u >> (d.nx % 8));
                    }
                KZimgs_image_f2bit_volume_custom(d, axis, p, img.data(), lo, hi, bits.data());
                ASSERT_EQ(bits, want) << d.nx << "x" << d.ny << "x" << d.nz << " axis " << axis << " plane " << p;
            }
        }
    }
}

}  // namespace
