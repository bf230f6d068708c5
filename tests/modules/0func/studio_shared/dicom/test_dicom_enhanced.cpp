// Enhanced (multi-frame) CT: each frame's rescale slope and intercept and its slice thickness from its own
// functional group, else the shared one, else the image's own element; each frame's pixels rescaled by its own
// pair, in frame order whatever order the frames' positions run in, natively and through the compressed syntaxes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"

using namespace dcmtest;

namespace {

// Three frames are the smallest count that can run out of order along the slices. The largest
// stored sample is 100 * 2 + 7 * 95 + 50 = 915, so no case's rescaled value leaves the int16_t
// range.
constexpr int kFrames = 3, kRows = 8, kCols = 12;

// Frame k's stored sample i.
uint32_t stored_sample(int k, int i) { return static_cast<uint32_t>(100 * k + 7 * i + 50); }

// An empty argument leaves its element out of the macro, which is how a frame's group can give one
// value of the pair and take the other from the shared group: rescale("", "0.5") holds a slope
// only.
Macro rescale(const std::string& intercept, const std::string& slope) {
    Macro m{0x0028, 0x9145, {}};
    if (!intercept.empty()) m.values.emplace_back(0x0028, 0x1052, "DS", intercept);
    if (!slope.empty()) m.values.emplace_back(0x0028, 0x1053, "DS", slope);
    return m;
}
Macro measures(const std::string& thickness) { return {0x0028, 0x9110, {{0x0018, 0x0050, "DS", thickness}}}; }
// Only z varies between frames. std::to_string writes six decimals, so plane(5) gives the text
// "-20\10\5.000000".
Macro plane(double z) { return {0x0020, 0x9113, {{0x0020, 0x0032, "DS", "-20\\10\\" + std::to_string(z)}}}; }

// One row of the tests. per_frame may be left empty, but z and want_rescale need kFrames entries
// each, because they are indexed by frame without a bounds check.
struct Enhanced {
    const char* what;
    std::string own_intercept, own_slope, own_thickness;  // the image's elements ("": none)
    std::vector<Macro> shared;
    std::vector<std::vector<Macro>> per_frame;  // beside each frame's plane position
    std::vector<double> z;                      // frame k's position along the slices
    // The pair is slope first, the opposite of the argument order of rescale().
    std::vector<std::pair<double, double>> want_rescale;  // per frame: slope, intercept
    std::vector<double> want_thickness;                   // per frame; empty: none from the groups
    // The record's single thickness: the first frame's where the groups give one, else the image's
    // own element, else 0.
    double want_slice_thickness;
};

// Builds the file of a case: pixels frame after frame in the order of k, whatever z says, and the
// functional groups written ahead of the pixel data.
Image enhanced_image(const Enhanced& c) {
    Image im;
    im.sop_class = "1.2.840.10008.5.1.4.1.1.2.1";
    im.sop_instance = "1.2.3.4.9";
    im.frames = kFrames;
    im.rows = kRows;
    im.cols = kCols;
    im.intercept = c.own_intercept;
    im.slope = c.own_slope;
    im.thickness = c.own_thickness;
    for (int k = 0; k < kFrames; ++k)
        for (int i = 0; i < kRows * kCols; ++i) im.pixels.push_back(stored_sample(k, i));
    // The case is captured by value because the callback runs later, in make_file, and must not
    // depend on how long the caller's case lives.
    im.before_pixels = [c](DataSet& d) {
        std::vector<std::vector<Macro>> per;
        for (int k = 0; k < kFrames; ++k) {
            // Each frame gets its plane position even when the case lists no macros for it, so the
            // number of per-frame items stays kFrames.
            std::vector<Macro> f = {plane(c.z[static_cast<size_t>(k)])};
            if (static_cast<size_t>(k) < c.per_frame.size())
                f.insert(f.end(), c.per_frame[static_cast<size_t>(k)].begin(), c.per_frame[static_cast<size_t>(k)].end());
            per.push_back(f);
        }
        functional_groups(d, c.shared, per);
    };
    return im;
}

// The order matters: the compressed test picks its case by index, so a new row belongs at the end.
std::vector<Enhanced> enhanced_cases() {
    return {
        {"shared rescale and thickness, no elements of the image's own",
         "", "", "",
         {rescale("-1024", "1"), measures("0.625")},
         {},
         {0, 1, 2},
         {{1, -1024}, {1, -1024}, {1, -1024}},
         {0.625, 0.625, 0.625},
         0.625},
        {"intercepts that differ frame by frame win over the image's own",
         "5", "1", "1.25",
         {},
         {{rescale("-1024", "1")}, {rescale("-1000", "1")}, {rescale("-900", "1")}},
         {0, 1, 2},
         {{1, -1024}, {1, -1000}, {1, -900}},
         {},
         1.25},
        {"a frame's own slope and intercept over the shared ones, value by value",
         "", "", "",
         {rescale("-1024", "1")},
         {{}, {rescale("-500", "2")}, {rescale("", "0.5")}},
         {0, 1, 2},
         {{1, -1024}, {2, -500}, {0.5, -1024}},
         {},
         0},
        {"thickness per frame over the shared and the image's own",
         "-1024", "1", "1.25",
         {measures("0.625")},
         {{measures("1")}, {}, {measures("3")}},
         {0, 1, 2},
         {{1, -1024}, {1, -1024}, {1, -1024}},
         {1, 0.625, 3},
         1},
        {"frames out of order keep their own rescale",
         "", "", "",
         {measures("2.5")},
         {{rescale("-1024", "1")}, {rescale("-1000", "1")}, {rescale("-900", "1")}},
         {10, 0, 5},
         {{1, -1024}, {1, -1000}, {1, -900}},
         {2.5, 2.5, 2.5},
         2.5},
    };
}

// The expected pixels in file order, not sorted by z. Fractions are cut toward zero: in the third
// case, frame 2 sample 1 is stored as 257, and 257 * 0.5 - 1024 = -895.5 becomes -895, where
// rounding down would give -896.
std::vector<int16_t> want_pixels(const Enhanced& c) {
    std::vector<int16_t> v;
    for (int k = 0; k < kFrames; ++k) {
        const auto [slope, intercept] = c.want_rescale[static_cast<size_t>(k)];
        for (int i = 0; i < kRows * kCols; ++i)
            v.push_back(static_cast<int16_t>(std::trunc(stored_sample(k, i) * slope + intercept)));
    }
    return v;
}

TEST(DicomEnhanced, RescaleAndThicknessOfEachFrame) {
    kz_test::TempDir dir;
    for (const Enhanced& c : enhanced_cases()) {
        for (Enc enc : {Enc::ExplicitLE, Enc::ImplicitLE, Enc::ExplicitBE}) {
            SCOPED_TRACE(std::string(c.what) + ", encoding " + std::to_string(static_cast<int>(enc)));
            Image im = enhanced_image(c);
            im.enc = enc;
            put(dir, "f", make_file(im));
            // The header values must come out the same whether or not the pixels are asked for, so
            // all checks but the pixel one run in both modes.
            for (const int with_pixels : {1, 0}) {
                KdicomImage out;
                ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, with_pixels), 1) << out.reason;
                ASSERT_EQ(out.nframes, kFrames);
                if (with_pixels) {
                    EXPECT_EQ(out.pixels, want_pixels(c));
                }
                // Compared as a whole vector, so a case without thickness in its groups also
                // checks that the reader leaves this empty rather than filling in the image's own
                // value.
                EXPECT_EQ(out.frame_thickness, c.want_thickness);
                EXPECT_DOUBLE_EQ(out.slice_thickness, c.want_slice_thickness);
                // the record's own rescale is the first frame's
                EXPECT_DOUBLE_EQ(out.rescale_slope, c.want_rescale[0].first);
                EXPECT_DOUBLE_EQ(out.rescale_intercept, c.want_rescale[0].second);
                // Guards the indexing below: there are three coordinates a frame, and the z of
                // frame 2 is entry 8 of 9.
                ASSERT_EQ(out.frame_position.size(), 3u * kFrames);
                for (int k = 0; k < kFrames; ++k)
                    EXPECT_DOUBLE_EQ(out.frame_position[3 * static_cast<size_t>(k) + 2], c.z[static_cast<size_t>(k)]);
            }
        }
    }
}

// The same files compressed by DCMTK's and GDCM's encoders, frame by frame: the reader's own RLE and lossless JPEG
// decoders and the decoding program rescale each frame by its own pair too.
TEST(DicomEnhanced, CompressedFramesRescaledEachByItsOwn) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    // A missing decoding program fails the test instead of skipping it, since the JPEG 2000 row
    // depends on it.
    ASSERT_FALSE(KZdicom_decoder_program().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    kz_test::TempDir dir;
    const std::vector<Enhanced> all = enhanced_cases();
    // The case with a different pair for each frame, one of them mixed from the frame's own slope
    // and the shared intercept: applying one frame's pair to all of them would show. The reference
    // points into the vector, which therefore has to be a named local.
    const Enhanced& c = all[2];
    const std::string src = put(dir, "src.dcm", make_file(enhanced_image(c)));
    // All three encoders run losslessly, which the exact pixel comparison needs. The second column
    // is the decoder that the reader must report for that syntax.
    const struct {
        std::vector<std::string> encoder;
        const char* decoder;
    } coders[] = {
        {{"dcmcrle"}, "RLE"},
        {{"dcmcjpeg", "+e1"}, "lossless JPEG"},
        {{"gdcmconv", "--j2k"}, "GDCM"},
    };
    for (const auto& coder : coders) {
        SCOPED_TRACE(coder.encoder[0]);
        std::vector<std::string> args = coder.encoder;
        args.push_back(src);
        args.push_back(dir.file("enc.dcm"));
        // Every round writes the same enc.dcm, so going on after a failed encoder could read the
        // previous coder's file and pass.
        ASSERT_TRUE(run_program(args)) << "the encoder failed";
        KdicomImage out;
        ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "enc.dcm", &out, 1), 1) << out.reason;
        // Without this check, correct pixels from a different decoder would hide that the intended
        // one was never exercised.
        EXPECT_STREQ(out.decoder, coder.decoder);
        EXPECT_EQ(out.pixels, want_pixels(c));
    }
}

}  // namespace
