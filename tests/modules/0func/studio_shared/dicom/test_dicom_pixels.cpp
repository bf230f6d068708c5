// Native and lossless JPEG pixels: stored bits, sign, rescale and saturation, grey from colour, the orientation
// mirroring, the decoder's round trip over every predictor and point transform, and its refusals.
#include <gtest/gtest.h>

#include <random>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"

using namespace dcmtest;

namespace {

// Writes the image as file "f", replacing the one before, and reads it back with pixels asked for.
// A failed read and an image without samples both give an empty vector, so a caller that needs to
// tell them apart passes rc. The file stays in the folder afterwards, and some tests read it a
// second time.
std::vector<int16_t> read_pixels(const kz_test::TempDir& dir, const Image& im, int* rc = nullptr) {
    put(dir, "f", make_file(im));
    KdicomImage out;
    const int r = KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1);
    if (rc) *rc = r;
    return r == 1 ? out.pixels : std::vector<int16_t>{};
}

// The raw values are stored words as they lie in the file. With 12 stored bits and high bit 11,
// 0xF123 loses its top four bits, becomes 0x123 = 291, and the intercept of -1024 makes it -733.
// With high bit 15 the sample sits in the upper bits: 0xFFF5 gives 0xFFF, which is -1 when signed,
// and an intercept of 100 makes it 99. In the fractional row 0xFFFB is -5, and -5 * 0.5 + 0.7 =
// -1.8 becomes -1, where rounding down would give -2.
TEST(DicomPixels, StoredBitsSignRescaleAndSaturation) {
    kz_test::TempDir dir;
    struct Case {
        const char* what;
        // The first three are bit counts and a bit position in the allocated word; pixrep 1 means
        // the stored value is two's complement.
        int alloc, stored, high, pixrep;
        const char *slope, *intercept;
        std::vector<uint32_t> raw;
        std::vector<int16_t> want;
        // A value that lands exactly on the limit is not counted: 40000, 32767, 65535 all read as
        // 32767, but the count is 2.
        int64_t clamped;  // samples saturated to int16
    } cases[] = {
        {"12 of 16 unsigned, top bits dropped", 16, 12, 11, 0, "1", "-1024", {0, 4095, 0xF123}, {-1024, 3071, -733}, 0},
        {"12 of 16 at the top", 16, 12, 15, 0, "1", "0", {0x1230, 0xFFF0, 0x000F}, {0x123, 0xFFF, 0}, 0},
        {"12 of 16 signed", 16, 12, 11, 1, "1", "0", {0x0FFF, 0x0800, 0x07FF}, {-1, -2048, 2047}, 0},
        {"16 signed, rescale saturates", 16, 16, 15, 1, "1", "-1024", {0x8000, 0x7FFF, 0}, {-32768, 31743, -1024}, 1},
        {"16 unsigned above int16 saturates", 16, 16, 15, 0, "1", "0", {40000, 32767, 65535}, {32767, 32767, 32767}, 2},
        {"8 unsigned", 8, 8, 7, 0, "1", "0", {200, 0, 255}, {200, 0, 255}, 0},
        {"8 signed", 8, 8, 7, 1, "1", "0", {200, 0x7F, 0x80}, {-56, 127, -128}, 0},
        {"fractional rescale truncates toward zero", 16, 16, 15, 1, "0.5", "0.7", {5, 0xFFFB, 0}, {3, -1, 0}, 0},
        {"fractional rescale saturates", 16, 16, 15, 0, "1.5", "0.5", {30000, 100, 0}, {32767, 150, 0}, 1},
        // a whole intercept that no stored value's sum can take beyond int16, and the ones just past that
        {"12 unsigned, the largest intercept that cannot saturate", 16, 12, 11, 0, "1", "28672", {4095, 0, 1},
         {32767, 28672, 28673}, 0},
        {"12 unsigned, one more saturates", 16, 12, 11, 0, "1", "28673", {4095, 0, 1}, {32767, 28673, 28674}, 1},
        {"12 signed, the least intercept that cannot saturate", 16, 12, 11, 1, "1", "-30720", {0x800, 0x7FF, 0},
         {-32768, -28673, -30720}, 0},
        {"12 signed, one less saturates", 16, 12, 11, 1, "1", "-30721", {0x800, 0x7FF, 0}, {-32768, -28674, -30721}, 1},
        {"16 unsigned, intercept -32768", 16, 16, 15, 0, "1", "-32768", {0, 65535, 32768}, {-32768, 32767, 0}, 0},
        {"12 of 16 at the top, signed", 16, 12, 15, 1, "1", "100", {0x8000, 0x7FF0, 0xFFF5}, {-1948, 2147, 99}, 0},
        {"8 unsigned with an intercept", 8, 8, 7, 0, "1", "-128", {255, 0, 7}, {127, -128, -121}, 0},
    };
    for (const Case& c : cases) {
        // The wanted numbers do not depend on byte order or on how the value representation is
        // coded, so one row serves all three encodings.
        for (Enc enc : {Enc::ExplicitLE, Enc::ExplicitBE, Enc::ImplicitLE}) {
            SCOPED_TRACE(std::string(c.what) + " enc " + std::to_string(static_cast<int>(enc)));
            Image im;
            im.enc = enc;
            im.rows = 1;
            im.cols = static_cast<int>(c.raw.size());
            im.bits_allocated = c.alloc;
            im.bits_stored = c.stored;
            im.high_bit = c.high;
            im.pixrep = c.pixrep;
            im.slope = c.slope;
            im.intercept = c.intercept;
            im.pixels = c.raw;
            // This call also leaves "f" on disk for the next read, which is needed because
            // read_pixels hands back the samples but not the saturation count.
            EXPECT_EQ(read_pixels(dir, im), c.want);
            KdicomImage out;
            ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), 1);
            EXPECT_EQ(out.clamped, c.clamped);
        }
    }
}

// Pure red gives 0.30 * 255 = 76.5, cut to 76; white keeps 255; a blue of 1 gives 0.11 and falls
// to 0. Three stored bytes make one grey pixel.
TEST(DicomPixels, GrayFromRgbWhateverTheRescale) {
    kz_test::TempDir dir;
    Image im;
    im.rows = 1;
    im.cols = 3;
    im.samples = 3;
    im.photometric = "RGB";
    im.bits_allocated = im.bits_stored = 8;
    im.high_bit = 7;
    im.intercept = "0";
    im.pixels = {255, 0, 0, 255, 255, 255, 0, 0, 1};
    EXPECT_EQ(read_pixels(dir, im), (std::vector<int16_t>{76, 255, 0}));
    // colour is never rescaled: a negative rescale leaves the grey as it is, not a third of the bytes one a pixel
    im.slope = "-1";
    // If the slope were applied, the first pixel would come out negative instead of 76.
    EXPECT_EQ(read_pixels(dir, im), (std::vector<int16_t>{76, 255, 0}));
}

// One rule for every photometric interpretation of native pixel data: grey from weighted RGB, from Y, one sample a
// pixel for monochrome, or a refusal that names the interpretation. Three pixels a row.
TEST(DicomPixels, GreyOfEveryPhotometricInterpretation) {
    // The wanted RGB greys agree with weights 0.30, 0.59 and 0.11, truncated: 1000, 2000, 3000
    // gives 300 + 1180 + 330 = 1810. Three samples of 65535 go past int16 and saturate at 32767.
    kz_test::TempDir dir;
    struct Case {
        const char* photometric;
        int samples, bits, planar, rows;
        // Values in file order. With planar 0 a pixel's samples lie side by side; with planar 1
        // all first samples come before all second ones, so the two layouts of the same picture
        // must give the same grey.
        std::vector<uint32_t> stored;
        std::vector<int16_t> want;  // empty: refused
        const char* says;           // the refusal's reason holds it
    } cases[] = {
        {"RGB", 3, 8, 0, 1, {255, 0, 0, 255, 255, 255, 0, 0, 1}, {76, 255, 0}, ""},
        {"RGB", 3, 8, 1, 1, {255, 255, 0, 0, 255, 0, 0, 255, 1}, {76, 255, 0}, ""},
        {"RGB", 3, 16, 0, 1, {1000, 2000, 3000, 0, 0, 100, 65535, 65535, 65535}, {1810, 11, 32767}, ""},
        {"RGB", 3, 16, 1, 1, {1000, 0, 65535, 2000, 0, 65535, 3000, 100, 65535}, {1810, 11, 32767}, ""},
        {"YBR_FULL", 3, 8, 0, 1, {76, 85, 255, 200, 128, 128, 16, 1, 2}, {76, 200, 16}, ""},
        {"YBR_FULL", 3, 8, 1, 1, {76, 200, 16, 85, 128, 1, 255, 128, 2}, {76, 200, 16}, ""},
        // two luminance samples, then the pair's chroma: three columns leave a pixel without its pair
        {"YBR_FULL_422", 3, 8, 0, 1, {10, 20, 128, 128, 30, 40}, {}, "odd number of columns"},
        {"MONOCHROME2", 1, 8, 0, 1, {7, 8, 9}, {7, 8, 9}, ""},
        {"MONOCHROME1", 1, 8, 0, 1, {7, 8, 9}, {7, 8, 9}, ""},
        {"", 1, 8, 0, 1, {7, 8, 9}, {7, 8, 9}, ""},
        {"PALETTE COLOR", 1, 8, 0, 1, {7, 8, 9}, {}, "PALETTE COLOR images are not read"},
        {"YBR_RCT", 3, 8, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, "YBR_RCT images are not read in native"},
        {"YBR_ICT", 3, 8, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, "YBR_ICT images are not read in native"},
        {"YBR_PARTIAL_420", 3, 8, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, "YBR_PARTIAL_420 images are not read"},
        {"MONOCHROME2", 3, 8, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, "MONOCHROME2 images of 3 samples"},
        {"RGB", 1, 8, 0, 1, {1, 2, 3}, {}, "RGB images of 1 sample per pixel are not read"},
        {"CMYK", 4, 8, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, "CMYK images of 4 samples"},
    };
    for (const Case& c : cases) {
        for (Enc enc : {Enc::ExplicitLE, Enc::ExplicitBE}) {
            SCOPED_TRACE(std::string(c.photometric) + " planar " + std::to_string(c.planar) + " bits " +
                         std::to_string(c.bits) + " enc " + std::to_string(static_cast<int>(enc)));
            Image im;
            im.enc = enc;
            im.rows = c.rows;
            // The column count follows from the number of stored values. YBR_FULL_422 shares
            // chroma between two pixels and so stores two values a pixel, not three: 6 values in
            // one row make 3 columns, the odd width that row needs.
            im.cols = static_cast<int>(c.stored.size()) / c.rows / (c.photometric == std::string("YBR_FULL_422") ? 2 : c.samples);
            im.samples = c.samples;
            im.photometric = c.photometric;
            im.bits_allocated = im.bits_stored = c.bits;
            im.high_bit = c.bits - 1;
            // A zero intercept lets the wanted values be compared with the stored ones directly.
            im.intercept = "0";
            im.pixels = c.stored;
            const int planar = c.planar;
            // The hook adds the planar configuration (0028,0006) to the data set ahead of the
            // pixel data. It captures a plain int by value, so it holds no reference to the table
            // row.
            im.before_pixels = [planar](DataSet& d) { d.us(0x0028, 0x0006, static_cast<uint16_t>(planar)); };
            put(dir, "f", make_file(im));
            KdicomImage out;
            const int rc = KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1);
            // An empty want stands for a refusal, which must return -1, hand out no pixels and
            // give a reason containing the row's text.
            if (c.want.empty()) {
                EXPECT_EQ(rc, -1);
                EXPECT_TRUE(out.pixels.empty());
                EXPECT_NE(std::string(out.reason).find(c.says), std::string::npos) << out.reason;
            } else {
                EXPECT_EQ(rc, 1) << out.reason;
                EXPECT_EQ(out.pixels, c.want);
            }
        }
    }
    // YBR_FULL_422 of an even number of columns: each pixel's own luminance
    for (const char* pi : {"YBR_FULL_422", "YBR_PARTIAL_422"}) {
        SCOPED_TRACE(pi);
        Image im;
        im.rows = 2;
        im.cols = 4;
        im.samples = 3;
        im.photometric = pi;
        im.bits_allocated = im.bits_stored = 8;
        im.high_bit = 7;
        im.intercept = "0";
        // Each group of four is two luminances and then the pair's two chroma values, so 16 stored
        // values cover 8 pixels. The first row is 10, 20, 30, 40; the chroma varies between pairs
        // to show that it does not reach the grey.
        im.pixels = {10, 20, 128, 128, 30, 40, 1, 2, 50, 60, 3, 4, 70, 80, 5, 6};
        EXPECT_EQ(read_pixels(dir, im), (std::vector<int16_t>{10, 20, 30, 40, 50, 60, 70, 80}));
    }
}

// The orientation holds six direction cosines, three along a row and three down a column. A
// negative row direction reverses the samples within each row, and a negative column direction
// reverses the order of the rows. In the last case the row vector starts with 0.2 but is still
// mirrored: its largest component, -0.9, decides, not its first.
TEST(DicomPixels, OrientationMirrorsRowsAndColumns) {
    kz_test::TempDir dir;
    struct Case {
        const char* orientation;
        std::vector<int16_t> want;
    } cases[] = {
        {"1\\0\\0\\0\\1\\0", {0, 1, 2, 3, 4, 5}},
        {"-1\\0\\0\\0\\1\\0", {2, 1, 0, 5, 4, 3}},
        {"1\\0\\0\\0\\-1\\0", {3, 4, 5, 0, 1, 2}},
        {"-1\\0\\0\\0\\-1\\0", {5, 4, 3, 2, 1, 0}},
        {"0.2\\-0.9\\0\\0\\0\\-1", {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        Image im;
        im.rows = 2;
        im.cols = 3;
        im.intercept = "0";
        im.orientation = c.orientation;
        im.pixels = {0, 1, 2, 3, 4, 5};
        SCOPED_TRACE(c.orientation);
        EXPECT_EQ(read_pixels(dir, im), c.want);
    }
}

TEST(DicomPixels, WholeFileReadRules) {
    kz_test::TempDir dir;
    int rc = 0;
    // native data shorter than the image: refused
    Image shortdata;
    // The default image has 24 samples, so this is one short.
    shortdata.pixels = std::vector<uint32_t>(23, 1);
    read_pixels(dir, shortdata, &rc);
    EXPECT_EQ(rc, -1);
    // two frames: both, one after the other
    Image two;
    two.rows = 1;
    two.cols = 2;
    two.frames = 2;
    two.intercept = "0";
    // These are the samples of a single frame; the result holds them twice, once per frame.
    two.pixels = {7, 8};
    EXPECT_EQ(read_pixels(dir, two), (std::vector<int16_t>{7, 8, 7, 8}));
    // a group length of 7FE0 before the data, and elements after the data are read
    Image after;
    after.before_pixels = [](DataSet& d) {
        d.head(0x7FE0, 0x0000, "UL", 4);
        d.u32(56);
    };
    // The slice location (0020,1041) normally comes before the pixels. Finding 99.5 here shows
    // that reading goes on past the pixel element.
    after.after_pixels = [](DataSet& d) { d.text(0x0020, 0x1041, "DS", "99.5"); };
    put(dir, "f", make_file(after));
    KdicomImage out;
    ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), 1);
    EXPECT_DOUBLE_EQ(out.slice_location, 99.5);
    // no pixel data: 0 from the element read, and a failure after the explicit-VR retry
    for (Enc enc : {Enc::ImplicitLE, Enc::ExplicitLE}) {
        Image im;
        im.enc = enc;
        Bytes b = make_file(im);
        // The 24 two-byte samples take 48 bytes. The other 8 are the whole element header in
        // implicit VR, but only part of the 12-byte header in explicit VR, where the bare tag is
        // left at the end of the file.
        const std::string path = put(dir, "nopix", Bytes(b.begin(), b.end() - 56));
        EXPECT_EQ(KZdicom_read_tags(path.c_str(), enc == Enc::ImplicitLE ? KZ_DICOM_IMPLICIT : KZ_DICOM_EXPLICIT,
                                    "", &out, 1),
                  0);
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "nopix", &out, 1), -1);
        // On the first pass out still held the pixels of the successful read above, so this also
        // checks that a failing read leaves no old samples behind.
        EXPECT_TRUE(out.pixels.empty());
    }
}

// ---------------- lossless JPEG ----------------

std::vector<uint32_t> test_samples(int cols, int rows, int bits, unsigned seed) {
    // A fixed seed gives the same samples on each run, so a failure can be repeated. The order of
    // the rng calls below is part of that: moving one changes all samples after it.
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(static_cast<size_t>(cols) * rows);
    // Largest value of the given width, 4095 for 12 bits. It also serves as the mask that keeps
    // samples in range.
    const uint32_t top = (1u << bits) - 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // a smooth ramp with noise, full-range spikes, and the extremes
            uint32_t v = static_cast<uint32_t>((r * 97 + c * 31) % (top + 1));
            // Adds 0 to 8. The mask wraps instead of clamping, so 4095 + 8 becomes 7 at 12 bits,
            // which gives the coder a large difference between neighbours.
            v = (v + rng() % 9) & top;
            if (rng() % 23 == 0) v = rng() & top;
            // Comes last so that noise cannot overwrite the extremes. Along these diagonals even
            // rows get 0 and odd rows get the top value: (0,0) is 0 and (1,40) is 4095 at 12 bits.
            if ((r + c) % 41 == 0) v = (r % 2) ? top : 0;
            px[static_cast<size_t>(r) * cols + c] = v;
        }
    return px;
}

// Every predictor and point transform decodes to what the same samples give when stored natively (the point
// transform dropping the low bits).
TEST(DicomLossless, RoundTripOverPredictorsAndPointTransforms) {
    kz_test::TempDir dir;
    struct Config {
        int alloc, stored, pixrep, pt;
        const char* intercept;
    } configs[] = {
        {16, 12, 0, 0, "-1024"}, {16, 12, 1, 0, "0"}, {16, 16, 0, 0, "-32768"}, {16, 16, 1, 0, "0"},
        {16, 12, 0, 3, "-1024"}, {8, 8, 0, 0, "0"},   {8, 8, 0, 2, "0"},
    };
    for (const Config& cf : configs) {
        // The seed mixes bits and point transform, so the 12-bit rows with transforms 0 and 3 use
        // different samples (seeds 84 and 87).
        const auto px = test_samples(64, 48, cf.stored, static_cast<unsigned>(cf.stored * 7 + cf.pt));
        Image native;
        native.rows = 48;
        native.cols = 64;
        native.bits_allocated = cf.alloc;
        native.bits_stored = cf.stored;
        native.high_bit = cf.stored - 1;
        native.pixrep = cf.pixrep;
        native.intercept = cf.intercept;
        native.pixels = px;
        // A point transform loses the low bits for good, so the native reference must lose them
        // too: with 3, 0xABC becomes 0xAB8.
        for (uint32_t& v : native.pixels) v = (v >> cf.pt) << cf.pt;
        const std::vector<int16_t> want = read_pixels(dir, native);
        // Stops the test if the native read failed. Otherwise want would be empty, and a failing
        // lossless read, also empty, would compare equal.
        ASSERT_EQ(want.size(), px.size());
        for (int ss = 1; ss <= 7; ++ss) {
            SCOPED_TRACE("bits " + std::to_string(cf.stored) + " signed " + std::to_string(cf.pixrep) + " pt " +
                         std::to_string(cf.pt) + " predictor " + std::to_string(ss));
            Image im = native;
            // The encoder gets the full samples back, so that dropping the low bits is the work of
            // the point transform and not of the masking above.
            im.pixels = px;
            im.lossless = true;
            im.predictor = ss;
            im.point_transform = cf.pt;
            EXPECT_EQ(read_pixels(dir, im), want);
        }
    }
}

// Decoded samples must pass through the same mirroring as native ones, so the wanted order is that
// of the native case with this orientation.
TEST(DicomLossless, FrameSizeOfTheHeaderAndMirroring) {
    kz_test::TempDir dir;
    Image im;
    im.rows = 2;
    im.cols = 3;
    im.intercept = "0";
    im.pixels = {0, 1, 2, 3, 4, 5};
    im.lossless = true;
    im.orientation = "-1\\0\\0\\0\\1\\0";
    EXPECT_EQ(read_pixels(dir, im), (std::vector<int16_t>{2, 1, 0, 5, 4, 3}));
    // a frame header that codes another size than the DICOM rows and columns is refused, saying both
    const struct {
        // These replace the size in the JPEG frame header while the DICOM rows and columns stay 2
        // and 3. The row with 3 and 2 has the same six samples in total, so comparing totals alone
        // would let it through. The messages give columns first, then rows.
        int sof_rows, sof_cols;
        const char* says;
    } cases[] = {{0, 9, "codes 9 x 0 samples where the image is 3 x 2"},
                 {3, 2, "codes 2 x 3 samples where the image is 3 x 2"},
                 {2, 4, "codes 4 x 2 samples where the image is 3 x 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        im.sof_rows = c.sof_rows;
        im.sof_cols = c.sof_cols;
        put(dir, "f", make_file(im));
        KdicomImage out;
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), -1);
        EXPECT_TRUE(out.pixels.empty());
        EXPECT_NE(std::string(out.reason).find(c.says), std::string::npos) << out.reason;
    }
}

// The first sample is predicted from the frame's precision, not from the header's bits stored.
TEST(DicomLossless, FirstPredictionFromTheFramePrecision) {
    kz_test::TempDir dir;
    Image native;
    native.pixels = {100, 4095, 0, 7, 2048, 1};
    native.rows = 2;
    native.cols = 3;
    const std::vector<int16_t> want = read_pixels(dir, native);
    Image im = native;
    im.lossless = true;
    // Predictor 1 starts from half the frame's range: 2^15 = 32768 here, where 12 bits would give
    // 2^11 = 2048. The first sample, 100, is therefore coded as a difference of -32668; starting
    // from 2048 would shift it, and the samples predicted from it, by 30720.
    im.precision = 16;  // bits stored stays 12
    EXPECT_EQ(read_pixels(dir, im), want);
}

TEST(DicomLossless, RefusedEncapsulations) {
    kz_test::TempDir dir;
    struct Case {
        const char* what;
        // Applied to a fresh lossless image, so each row differs from a readable file in one
        // property.
        std::function<void(Image&)> change;
    } cases[] = {
        {"a syntax no decoder reads", [](Image& im) { im.tsyntax = "1.2.840.10008.1.2.4.100"; }},
        {"RLE", [](Image& im) { im.tsyntax = "1.2.840.10008.1.2.5"; }},
        {"three samples per pixel", [](Image& im) { im.samples = 3; }},
        {"bits allocated 12", [](Image& im) { im.bits_allocated = 12; }},
        {"no rows", [](Image& im) { im.rows = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image im;
        im.lossless = true;
        c.change(im);
        int rc = 0;
        read_pixels(dir, im, &rc);
        EXPECT_EQ(rc, -1);
        // without pixels the header still reads
        KdicomImage out;
        // Reads the file that read_pixels has just written, this time with the pixel argument at
        // 0. The refusal belongs to decoding, so the header fields of such files stay available.
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 0), 1);
    }
}

// Encapsulated data whose items lie: an empty first fragment, a fragment longer than the file, a frame split over
// two fragments, a fragment beyond a missing offset table.
TEST(DicomLossless, BrokenEncapsulation) {
    kz_test::TempDir dir;
    Image base;
    base.lossless = true;
    const Bytes frame = encode_lossless(base.samples_or_ramp(), base.cols, base.rows, 12, 1, 0);
    // Builds a file whose header declares lossless JPEG but whose pixel element is put together by
    // hand. The image is first written natively because that element has a known size and can be
    // cut off the end exactly. This holds as long as the pixel data is the last element and the
    // base image keeps its 24 two-byte samples.
    auto file_with = [&](const std::function<void(DataSet&)>& items) {
        Image im = base;
        im.lossless = false;
        im.tsyntax = "1.2.840.10008.1.2.4.70";
        Bytes b = make_file(im);
        // drop the native pixel element (header 12 bytes + 48 bytes) and append encapsulated items
        b.resize(b.size() - 60);
        DataSet d;
        d.enc = Enc::ExplicitLE;
        // The length 0xFFFFFFFF means undefined: the element runs over its items until a sequence
        // delimiter.
        d.head(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
        items(d);
        b.insert(b.end(), d.out.begin(), d.out.end());
        return b;
    };
    Bytes even = frame;
    // Fragments must have an even length, so an odd frame gets one zero byte after its end.
    if (even.size() % 2) even.push_back(0);
    // Rounded down to an even number so that both fragments are even: 102 bytes split into 50 and
    // 52.
    const size_t half = even.size() / 2 & ~size_t{1};
    struct Case {
        const char* what;
        std::function<void(DataSet&)> items;
        int rc;
    } cases[] = {
        {"whole", [&](DataSet& d) { d.item_head(0); d.item_head(static_cast<uint32_t>(even.size()));
                                    // The empty first item is the offset table, which has to be
                                    // present even when it holds nothing; the frame follows as the
                                    // second item.
                                    d.out.insert(d.out.end(), even.begin(), even.end()); d.delimiter(0xE0DD); }, 1},
        {"empty fragment", [&](DataSet& d) { d.item_head(0); d.item_head(0); d.delimiter(0xE0DD); }, -1},
        {"no offset table", [&](DataSet& d) { d.item_head(static_cast<uint32_t>(even.size()));
                                              // The first item counts as the offset table, so the
                                              // frame itself is taken for it and no fragment is
                                              // left to decode.
                                              d.out.insert(d.out.end(), even.begin(), even.end());
                                              d.delimiter(0xE0DD); }, -1},
        {"fragment beyond the file", [&](DataSet& d) { d.item_head(0); d.item_head(1u << 30);
                                                       // The item claims 2^30 bytes while just the frame
                                                       // follows, so its length has to be checked against
                                                       // what the file holds.
                                                       d.out.insert(d.out.end(), even.begin(), even.end()); }, -1},
        {"frame split over two fragments", [&](DataSet& d) {
             d.item_head(0);
             d.item_head(static_cast<uint32_t>(half));
             d.out.insert(d.out.end(), even.begin(), even.begin() + static_cast<long>(half));
             d.item_head(static_cast<uint32_t>(even.size() - half));
             d.out.insert(d.out.end(), even.begin() + static_cast<long>(half), even.end());
             d.delimiter(0xE0DD); }, 1},
        {"no delimiter", [&](DataSet& d) { d.item_head(0); d.item_head(static_cast<uint32_t>(even.size()));
                                           // The fragment is complete, so the end of the file may
                                           // stand in for the delimiter.
                                           d.out.insert(d.out.end(), even.begin(), even.end()); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir, "f", file_with(c.items));
        KdicomImage out;
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), c.rc);
        if (c.rc == 1) {
            ASSERT_EQ(out.pixels.size(), static_cast<size_t>(base.rows * base.cols));
            // The second sample is stored as 42, and the intercept makes it -982. Being neither
            // zero nor the first sample, it shows that real differences were decoded.
            EXPECT_EQ(out.pixels[1], 42 - 1024);
        }
    }
}

// Streams the decoder must refuse: each row changes one part of a valid stream.
TEST(DicomLossless, DecoderRefusesBrokenStreams) {
    std::vector<uint32_t> px(24);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t>(i * 100);
    const Bytes good = encode_lossless(px, 6, 4, 12, 1, 0);
    // Gives the offset of the marker's 0xFF byte, or the stream's length if there is none. The
    // offsets are taken once from the good stream and stay valid for each row, because each change
    // works on its own copy.
    auto find = [&](uint8_t marker) {
        for (size_t i = 0; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] == marker) return i;
        return good.size();
    };
    // C3 is the lossless frame header, C4 the Huffman table and DA the scan header.
    const size_t sof = find(0xC3), dht = find(0xC4), sos = find(0xDA);
    struct Case {
        const char* what;
        // Offsets count from the marker: two marker bytes, two length bytes, then the content. In
        // the table, dht + 5 is the count of 1-bit codes; 3 is impossible, as one bit gives two
        // codes. In the scan header, sos + 4 is the component count and sos + 9 holds the point
        // transform. That header ends at sos + 10 for one component, so cutting at sos + 12 leaves
        // two bytes of coded data.
        std::function<void(Bytes&)> change;
    } cases[] = {
        {"no scan", [&](Bytes& b) { b.resize(sos); b.push_back(0xFF); b.push_back(0xD9); }},
        {"no frame header", [&](Bytes& b) { b[sof + 1] = 0xC0; }},
        {"no table", [&](Bytes& b) { b[dht + 1] = 0xCC; }},
        {"table of more than 256 symbols", [&](Bytes& b) {
             b[dht + 2] = 0x01; b[dht + 3] = 0x30;  // segment length 304
             // Sixteen code lengths with 20 codes each announce 320 symbols, more than the 256 a
             // byte can name. The 300 bytes inserted after the counts make the segment long enough
             // for its stated length, so the symbol count is what has to be caught.
             for (int k = 0; k < 16; ++k) b[dht + 5 + k] = 20;
             b.insert(b.begin() + static_cast<long>(dht) + 21, 300, 0); }},
        {"table with more codes than its lengths hold", [&](Bytes& b) { b[dht + 5] = 3; }},
        {"segment longer than the fragment", [&](Bytes& b) { b[dht + 2] = 0x7F; }},
        {"segment length below 2", [&](Bytes& b) { b[sof + 2] = 0; b[sof + 3] = 1; }},
        {"scan data cut", [&](Bytes& b) { b.resize(sos + 12); }},
        {"point transform above the precision", [&](Bytes& b) { b[sos + 9] = 12; }},
        {"two components in the scan", [&](Bytes& b) { b[sos + 4] = 2; }},
    };
    // The decoder is called without a DICOM file, so the header values it works with are set by
    // hand and must match the encoded 6 by 4 frame at 12 bits.
    KdicomImage im;
    KZdicom_image_init(&im);
    im.rows = 4;
    im.columns = 6;
    im.bits_allocated = 16;
    im.bits_stored = 12;
    im.high_bit = 11;
    im.pixel_representation = 0;
    // The unchanged stream has to decode first; otherwise the refusals below would prove nothing
    // about the changes.
    ASSERT_EQ(KZdicom_lsjpeg_decode(good.data(), good.size(), &im), 1);
    EXPECT_EQ(im.pixels[23], 2300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.change(b);
        EXPECT_EQ(KZdicom_lsjpeg_decode(b.data(), b.size(), &im), -1);
    }
}

TEST(DicomLossless, PredictorsAndBitReader) {
    // T.81 predictors with arithmetic shifts
    struct P {
        // ra is the sample to the left, rb the one above and rc the one above and to the left.
        // Predictor 5 takes 5 + ((2 - 9) >> 1) = 5 - 4 = 1, where a division truncating toward
        // zero would give 2. Selection 8 is outside 1 to 7 and yields 0.
        int ss, ra, rb, rc, want;
    } preds[] = {{1, 5, 9, 2, 5},  {2, 5, 9, 2, 9},   {3, 5, 9, 2, 2},  {4, 5, 9, 2, 12},
                 {5, 5, 2, 9, 1},  {6, 2, 5, 9, 1},   {7, 5, 8, 0, 6},  {8, 5, 9, 2, 0}};
    for (const P& p : preds) EXPECT_EQ(KZdicom_lsjpeg_predict(p.ss, p.ra, p.rb, p.rc), p.want) << p.ss;
    // stuffed zero after 0xFF is dropped; bits past the end fail
    const uint8_t data[] = {0xFF, 0x00, 0xA5};
    KdicomLsjpeg js;
    KZdicom_lsjpeg_clear(&js);
    js.data = data;
    js.length = sizeof data;
    EXPECT_EQ(KZdicom_lsjpeg_get_bits(&js, 4), 0xF);
    EXPECT_EQ(KZdicom_lsjpeg_get_bits(&js, 8), 0xFA);
    EXPECT_EQ(KZdicom_lsjpeg_get_bits(&js, 4), 0x5);
    EXPECT_EQ(KZdicom_lsjpeg_get_bits(&js, 1), -1);
}

}  // namespace
