// Every transfer syntax of a CT/MR archive through the reader's one decoding entry, against programs not ours:
// Debian's python3-pydicom test files each equal GDCM's own decode of them (gdcmconv --raw, read back natively),
// and a small volume encoded by DCMTK's and GDCM's command-line encoders equals its source (lossless) or lies
// within the encoder's error (lossy), single- and multi-frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

// The decoding program of this build; "" when the build has none.
std::string decoder_here() {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
    return KZdicom_decoder_program();
#else
    return "";
#endif
}

bool run(const std::vector<std::string>& args) { return dcmtest::run_program(args); }

// A program folder of dir holding GDCM's decoding program of this build and, in place of the JPEG 2000 one,
// the script j2k (none: no JPEG 2000 program at all).
std::string program_folder(const kz_test::TempDir& dir, const std::string& name, const std::string& j2k = "") {
    const std::string folder = dir.file(name);
    fs::create_directories(folder);
    fs::create_symlink(decoder_here(), folder + "/" KZ_DICOM_DECODER_PROGRAM);
    if (!j2k.empty()) {
        std::ofstream(folder + "/" KZ_DICOM_J2K_PROGRAM) << "#!/bin/sh\n" << j2k << "\n";
        fs::permissions(folder + "/" KZ_DICOM_J2K_PROGRAM, fs::perms::owner_all);
    }
    return folder;
}

int read_path(const std::string& path, KdicomImage* im, int with_pixels = 1) {
    const fs::path p(path);
    return KZdicom_read_fileinfo(p.parent_path().c_str(), p.filename().c_str(), im, with_pixels);
}

int max_error(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    if (a.size() != b.size()) return 1 << 30;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}


TEST(DicomSyntaxes, OutsideFilesEqualGdcmsOwnDecode) {
    ASSERT_FALSE(decoder_here().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM, libgdcm-dev)";
    ASSERT_TRUE(fs::is_directory(kPydicomFiles)) << "python3-pydicom's test files are missing: " << kPydicomFiles;
    kz_test::TempDir dir;
    const std::string gdcm_alone = program_folder(dir, "gdcm_alone");
    const struct {
        const char* file;
        const char* decoder;
    } cases[] = {
        {"MR_small.dcm", "native"},
        {"CT_small.dcm", "native"},
        {"MR_small_implicit.dcm", "native"},
        {"MR_small_bigendian.dcm", "native"},
        {"MR_small_padded.dcm", "native"},
        {"image_dfl.dcm", "zlib + native"},
        {"MR_small_RLE.dcm", "RLE"},
        {"MR_small_jp2klossless.dcm", "OpenJPEG"},
        {"JPEG2000.dcm", "OpenJPEG"},
        {"693_J2KI.dcm", "OpenJPEG"},
        {"J2K_pixelrep_mismatch.dcm", "GDCM"},  // its codestream's sign is not the header's
        {"MR_small_jpeg_ls_lossless.dcm", "GDCM"},
        {"JPEG-lossy.dcm", "GDCM"},
        {"JPGExtended.dcm", "GDCM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string src = kPydicomFiles + "/" + c.file;
        ASSERT_TRUE(fs::exists(src)) << "python3-pydicom's test file is missing: " << src;
        const std::string ref = dir.file(std::string("raw_") + c.file);
        ASSERT_TRUE(run({"gdcmconv", "--raw", src, ref}));
        KdicomImage got, want;
        ASSERT_EQ(read_path(src, &got), 1) << got.reason;
        ASSERT_EQ(read_path(ref, &want), 1) << want.reason;
        EXPECT_STREQ(got.decoder, c.decoder);
        EXPECT_EQ(got.nframes, 1);
        EXPECT_STREQ(got.photometric, "MONOCHROME2");
        EXPECT_EQ(got.pixels.size(), static_cast<size_t>(got.rows) * got.columns);
        EXPECT_EQ(got.pixels, want.pixels);
        if (std::string(c.decoder) == "OpenJPEG") {
            // and GDCM's program alone decodes it the same
            KZdicom_set_decoder_program(gdcm_alone.c_str());
            KdicomImage alone;
            EXPECT_EQ(read_path(src, &alone), 1) << alone.reason;
            EXPECT_STREQ(alone.decoder, "GDCM");
            EXPECT_EQ(alone.pixels, want.pixels);
            decoder_here();
        }
    }
    // pydicom's file cut inside its pixel data is refused, saying so
    KdicomImage cut;
    EXPECT_EQ(read_path(kPydicomFiles + "/MR_truncated.dcm", &cut), -1);
    EXPECT_NE(std::string(cut.reason).find("the file ends inside its pixel data"), std::string::npos) << cut.reason;
    EXPECT_TRUE(cut.pixels.empty());
}

// DCMTK's own decode of a file (dcmj2pnm, colour as RGB) turned grey by the README's weights: 0.30 red, 0.59
// green, 0.11 blue; empty when DCMTK cannot decode it.
std::vector<int16_t> dcmtk_grey(const kz_test::TempDir& dir, const std::string& path) {
    const std::string ppm = dir.file("ref.ppm");
    if (!run({"dcmj2pnm", "--write-raw-pnm", "--frame", "1", path, ppm})) return {};
    std::ifstream f(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, top = 0;
    f >> magic >> w >> h >> top;
    f.get();
    const int per = magic == "P6" ? 3 : 1;
    std::vector<unsigned char> b(static_cast<size_t>(w) * h * per);
    if ((magic != "P6" && magic != "P5") || top != 255 || !f.read(reinterpret_cast<char*>(b.data()), b.size())) return {};
    std::vector<int16_t> g(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = static_cast<int16_t>(per == 1 ? b[i] : (30 * b[3 * i] + 59 * b[3 * i + 1] + 11 * b[3 * i + 2]) / 100);
    return g;
}

// Colour files of every photometric interpretation and planar configuration, natively and compressed, each
// equal to DCMTK's decode of it turned grey (RGB exactly; YBR, whose grey is its Y, within the rounding of
// DCMTK's YBR to RGB conversion); JPEG 2000 against GDCM's own decode of it.
TEST(DicomSyntaxes, ColourFilesEqualAReferenceDecode) {
    ASSERT_FALSE(decoder_here().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM, libgdcm-dev)";
    ASSERT_TRUE(fs::is_directory(kPydicomFiles)) << "python3-pydicom's test files are missing: " << kPydicomFiles;
    kz_test::TempDir dir;
    const std::string rgb_jpeg = kPydicomFiles + "/SC_rgb_dcmtk_+eb+cr.dcm",
                      ybr_jpeg = kPydicomFiles + "/SC_rgb_dcmtk_+eb+cy+s2.dcm";
    const struct {
        const char* what;
        std::string source;
        std::vector<std::string> convert;  // a program made the file from the source: source and file follow
        const char* photometric;
        const char* decoder;
        int tolerance;
        bool reference_after_raw;  // DCMTK decodes GDCM's native form of the file
    } cases[] = {
        {"native RGB, planes, big-endian", kPydicomFiles + "/ExplVR_BigEnd.dcm", {}, "RGB", "native", 0, false},
        {"native RGB, planes", rgb_jpeg, {"dcmdjpeg", "+pl"}, "RGB", "native", 0, false},
        {"native RGB, odd size", kPydicomFiles + "/SC_rgb_small_odd.dcm", {}, "RGB", "native", 0, false},
        {"native YBR_FULL", ybr_jpeg, {"dcmdjpeg", "+cn", "+px"}, "YBR_FULL", "native", 2, false},
        {"native YBR_FULL, planes", ybr_jpeg, {"dcmdjpeg", "+cn", "+pl"}, "YBR_FULL", "native", 2, false},
        {"native YBR_FULL_422", kPydicomFiles + "/SC_ybr_full_422_uncompressed.dcm", {}, "YBR_FULL_422", "native",
         2, false},
        {"RLE RGB", kPydicomFiles + "/SC_rgb_rle.dcm", {}, "RGB", "RLE", 0, false},
        {"RLE YBR_FULL", ybr_jpeg, {"sh", "-c", "dcmdjpeg +cn \"$0\" \"$1.n\" && dcmcrle \"$1.n\" \"$1\""},
         "YBR_FULL", "RLE", 2, false},
        {"JPEG RGB", rgb_jpeg, {}, "RGB", "GDCM", 0, false},
        {"lossless JPEG RGB", kPydicomFiles + "/SC_rgb_jpeg_gdcm.dcm", {}, "RGB", "GDCM", 0, false},
        {"JPEG YBR_FULL_422", ybr_jpeg, {}, "YBR_FULL_422", "GDCM", 2, false},
        {"JPEG 2000 YBR_RCT", kPydicomFiles + "/GDCMJ2K_TextGBR.dcm", {}, "YBR_RCT", "GDCM", 0, true},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fs::exists(c.source)) << "python3-pydicom's test file is missing: " << c.source;
        std::string file = c.source;
        if (!c.convert.empty()) {
            file = dir.file("colour" + std::to_string(k++) + ".dcm");
            std::vector<std::string> args = c.convert;
            args.push_back(c.source);
            args.push_back(file);
            ASSERT_TRUE(run(args)) << "the conversion failed";
        }
        std::string reference = file;
        if (c.reference_after_raw) {
            reference = dir.file("raw" + std::to_string(k++) + ".dcm");
            ASSERT_TRUE(run({"gdcmconv", "--raw", file, reference}));
        }
        const std::vector<int16_t> want = dcmtk_grey(dir, reference);
        ASSERT_FALSE(want.empty()) << "DCMTK does not decode " << reference;
        KdicomImage got;
        ASSERT_EQ(read_path(file, &got), 1) << got.reason;
        EXPECT_STREQ(got.photometric, c.photometric);
        EXPECT_STREQ(got.decoder, c.decoder);
        ASSERT_EQ(got.pixels.size(), want.size());
        EXPECT_LE(max_error(got.pixels, want), c.tolerance);
    }
}

// PALETTE COLOR: the samples are indexes into a colour table, never taken as values: refused by name natively and
// through every decoder.
TEST(DicomSyntaxes, PaletteColourRefusedByName) {
    ASSERT_FALSE(decoder_here().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM, libgdcm-dev)";
    kz_test::TempDir dir;
    dcmtest::Image im;
    im.rows = 16;
    im.cols = 12;
    im.photometric = "PALETTE COLOR";
    im.bits_allocated = im.bits_stored = 8;
    im.high_bit = 7;
    im.intercept = im.slope = "";
    im.sop_class = "1.2.840.10008.5.1.4.1.1.7";
    im.sop_instance = "1.2.3.4.8";
    im.before_pixels = [](dcmtest::DataSet& d) {
        // a grey ramp of 256 entries of 16 bits
        const std::vector<uint8_t> desc = {0, 1, 0, 0, 16, 0};
        std::vector<uint8_t> lut;
        for (int v = 0; v < 256; ++v) lut.insert(lut.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
        for (uint16_t e : {0x1101, 0x1102, 0x1103}) d.raw(0x0028, e, "US", desc);
        for (uint16_t e : {0x1201, 0x1202, 0x1203}) d.raw(0x0028, e, "OW", lut);
    };
    const std::string src = dcmtest::put(dir, "palette.dcm", dcmtest::make_file(im));
    const std::vector<std::vector<std::string>> coders = {{}, {"dcmcrle"}, {"dcmcjpeg", "+e1"}, {"gdcmconv", "--j2k"}};
    int k = 0;
    for (const auto& coder : coders) {
        SCOPED_TRACE(coder.empty() ? "native" : coder[0]);
        std::string file = src;
        if (!coder.empty()) {
            file = dir.file("enc" + std::to_string(k++) + ".dcm");
            std::vector<std::string> args = coder;
            args.push_back(src);
            args.push_back(file);
            ASSERT_TRUE(run(args)) << "the encoder failed";
        }
        KdicomImage got;
        EXPECT_EQ(read_path(file, &got), -1);
        EXPECT_TRUE(got.pixels.empty());
        EXPECT_NE(std::string(got.reason).find("PALETTE COLOR"), std::string::npos) << got.reason;
    }
}

// A small volume of CT values: smooth, with edges and noise, so every coder has work to do.
std::vector<uint32_t> volume(int cols, int rows, int frames, int bits, bool is_signed, uint32_t seed) {
    std::vector<uint32_t> v(static_cast<size_t>(cols) * rows * frames);
    const int top = is_signed ? (1 << (bits - 1)) - 1 : (1 << bits) - 1, bottom = is_signed ? -(1 << (bits - 1)) : 0;
    uint32_t r = seed;
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) {
                r = r * 1103515245u + 12345u;
                const double d = std::hypot(x - cols / 2.0, y - rows / 2.0 - f);
                double s = d < rows / 3.0 ? 0.7 * top : bottom * 0.5 + 0.1 * top * std::sin(x * 0.3 + f);
                s += static_cast<double>((r >> 16) % 64) - 32;
                const int val = std::clamp(static_cast<int>(s), bottom, top);
                v[(static_cast<size_t>(f) * rows + y) * cols + x] = static_cast<uint32_t>(val) & ((1u << bits) - 1);
            }
    return v;
}

struct Source {
    const char* what;
    int bits_allocated, bits_stored, pixrep, frames;
};

// The source as our writer makes it (explicit VR little endian); with frames > 1 an Enhanced CT file with its
// per-frame plane positions and one shared orientation.
dcmtest::Image source_image(const Source& s) {
    dcmtest::Image im;
    im.sop_class = s.frames > 1 ? "1.2.840.10008.5.1.4.1.1.2.1" : "1.2.840.10008.5.1.4.1.1.2";
    im.sop_instance = "1.2.3.4.5.6.7";
    im.cols = 40;
    im.rows = 32;
    im.bits_allocated = s.bits_allocated;
    im.bits_stored = s.bits_stored;
    im.high_bit = s.bits_stored - 1;
    im.pixrep = s.pixrep;
    im.intercept = "0";
    im.frames = s.frames;
    im.pixels = volume(im.cols, im.rows, s.frames, s.bits_stored, s.pixrep != 0, 7);
    if (s.frames > 1) {
        const int frames = s.frames;
        im.before_pixels = [frames](dcmtest::DataSet& d) {
            std::vector<std::vector<dcmtest::Macro>> per;
            for (int f = 0; f < frames; ++f)
                per.push_back({{0x0020, 0x9113, {{0x0020, 0x0032, "DS", "-20\\" + std::to_string(f * 2.5) + "\\40"}}}});
            dcmtest::functional_groups(d,
                                       {{0x0020, 0x9116, {{0x0020, 0x0037, "DS", "0\\1\\0\\0\\0\\-1"}}},
                                        {0x0028, 0x9110, {{0x0028, 0x0030, "DS", "0.7\\0.6"}}}},
                                       per);
        };
    }
    return im;
}

TEST(DicomSyntaxes, SeriesFromOutsideEncodersEqualTheirSource) {
    ASSERT_FALSE(decoder_here().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM, libgdcm-dev)";
    ASSERT_FALSE(KZdicom_j2k_program().empty()) << "this build has no " KZ_DICOM_J2K_PROGRAM " (libopenjp2-7-dev)";
    kz_test::TempDir dir;
    // GDCM's program alone, which then decodes JPEG 2000 itself
    const std::string gdcm_alone = program_folder(dir, "gdcm_alone");
    const Source ct{"signed 12 of 16", 16, 12, 1, 1}, ct16{"signed 16", 16, 16, 1, 1},
        u12{"unsigned 12 of 16", 16, 12, 0, 1}, u8{"unsigned 8", 8, 8, 0, 1}, enhanced{"3 frames", 16, 12, 1, 3};
    const struct {
        const Source* src;
        std::vector<std::string> encoder;  // in, out follow
        const char* tsyntax;
        // 0: lossless; else the largest error of the encoder at its setting (JPEG-LS: its NEAR bound; JPEG at
        // quality 95 and JPEG 2000 at rate 4 of this volume: a few times what they give, 6, 7 and 49)
        int max_error;
        const char* decoder;
    } cases[] = {
        {&ct, {"dcmconv", "+ti"}, "1.2.840.10008.1.2", 0, "native"},
        {&ct, {"dcmconv", "+tb"}, "1.2.840.10008.1.2.2", 0, "native"},
        {&ct, {"dcmconv", "+td"}, "1.2.840.10008.1.2.1.99", 0, "zlib + native"},
        {&ct, {"dcmcrle"}, "1.2.840.10008.1.2.5", 0, "RLE"},
        {&ct16, {"dcmcrle"}, "1.2.840.10008.1.2.5", 0, "RLE"},
        {&u8, {"dcmcrle"}, "1.2.840.10008.1.2.5", 0, "RLE"},
        {&ct, {"dcmcjpeg", "+e1"}, "1.2.840.10008.1.2.4.70", 0, "lossless JPEG"},
        {&ct16, {"dcmcjpeg", "+e1"}, "1.2.840.10008.1.2.4.70", 0, "lossless JPEG"},
        {&ct, {"dcmcjpeg", "+el", "+sv", "6"}, "1.2.840.10008.1.2.4.57", 0, "lossless JPEG"},
        {&u8, {"dcmcjpeg", "+el", "+sv", "4"}, "1.2.840.10008.1.2.4.57", 0, "lossless JPEG"},
        {&u8, {"dcmcjpeg", "+eb", "+q", "95"}, "1.2.840.10008.1.2.4.50", 12, "GDCM"},
        {&u12, {"dcmcjpeg", "+ee", "+q", "95"}, "1.2.840.10008.1.2.4.51", 16, "GDCM"},
        {&ct, {"dcmcjpls", "+el"}, "1.2.840.10008.1.2.4.80", 0, "GDCM"},
        {&ct16, {"dcmcjpls", "+el"}, "1.2.840.10008.1.2.4.80", 0, "GDCM"},
        {&u12, {"dcmcjpls", "+en", "+md", "3"}, "1.2.840.10008.1.2.4.81", 3, "GDCM"},
        {&ct, {"gdcmconv", "--j2k"}, "1.2.840.10008.1.2.4.90", 0, "OpenJPEG"},
        {&ct16, {"gdcmconv", "--j2k"}, "1.2.840.10008.1.2.4.90", 0, "OpenJPEG"},
        {&u12, {"gdcmconv", "--j2k"}, "1.2.840.10008.1.2.4.90", 0, "OpenJPEG"},
        {&u8, {"gdcmconv", "--j2k"}, "1.2.840.10008.1.2.4.90", 0, "OpenJPEG"},
        {&ct, {"gdcmconv", "--j2k", "--lossy", "-r", "4"}, "1.2.840.10008.1.2.4.91", 100, "OpenJPEG"},
        {&enhanced, {"dcmcrle"}, "1.2.840.10008.1.2.5", 0, "RLE"},
        {&enhanced, {"dcmcjpeg", "+e1"}, "1.2.840.10008.1.2.4.70", 0, "lossless JPEG"},
        {&enhanced, {"gdcmconv", "--j2k"}, "1.2.840.10008.1.2.4.90", 0, "GDCM"},
        {&enhanced, {"dcmconv", "+td"}, "1.2.840.10008.1.2.1.99", 0, "zlib + native"},
    };
    int k = 0;
    for (const auto& c : cases) {
        std::string what = std::string(c.src->what) + " by";
        for (const std::string& a : c.encoder) what += " " + a;
        SCOPED_TRACE(what);
        const std::string in = dcmtest::put(dir, "src" + std::to_string(k) + ".dcm", dcmtest::make_file(source_image(*c.src)));
        const std::string out = dir.file("enc" + std::to_string(k++) + ".dcm");
        std::vector<std::string> args = c.encoder;
        args.push_back(in);
        args.push_back(out);
        ASSERT_TRUE(run(args)) << "the encoder failed: " << what;
        KdicomImage want, got;
        ASSERT_EQ(read_path(in, &want), 1) << want.reason;
        ASSERT_EQ(read_path(out, &got), 1) << got.reason;
        EXPECT_STREQ(got.tsyntax, c.tsyntax);
        EXPECT_STREQ(got.series_uid, "1.2.3.4.5");
        EXPECT_STREQ(got.decoder, c.decoder);
        EXPECT_EQ(got.nframes, c.src->frames);
        ASSERT_EQ(got.pixels.size(), want.pixels.size());
        if (c.max_error == 0)
            EXPECT_EQ(got.pixels, want.pixels);
        else
            EXPECT_LE(max_error(got.pixels, want.pixels), c.max_error);
        // and exactly what GDCM itself decodes from the same file
        const std::string raw = out + ".raw.dcm";
        ASSERT_TRUE(run({"gdcmconv", "--raw", out, raw}));
        KdicomImage gdcm;
        ASSERT_EQ(read_path(raw, &gdcm), 1) << gdcm.reason;
        EXPECT_EQ(got.pixels, gdcm.pixels);
        if (std::string(c.tsyntax).rfind("1.2.840.10008.1.2.4.9", 0) == 0) {
            // the same without the JPEG 2000 program
            KZdicom_set_decoder_program(gdcm_alone.c_str());
            KdicomImage alone;
            EXPECT_EQ(read_path(out, &alone), 1) << alone.reason;
            EXPECT_STREQ(alone.decoder, "GDCM");
            EXPECT_EQ(alone.pixels, gdcm.pixels);
            decoder_here();
        }
        EXPECT_EQ(got.frame_position, want.frame_position);
        EXPECT_EQ(got.frame_orientation, want.frame_orientation);
        if (c.src->frames > 1) {
            ASSERT_EQ(got.frame_position.size(), 9u);
            EXPECT_DOUBLE_EQ(got.frame_position[7], 5.0);
            ASSERT_EQ(got.frame_orientation.size(), 18u);
            EXPECT_DOUBLE_EQ(got.frame_orientation[17], -1.0);
            EXPECT_DOUBLE_EQ(got.pixel_spacing[0], 0.7);
            EXPECT_DOUBLE_EQ(got.pixel_spacing[1], 0.6);
        }
    }
}

// A JPEG 2000 program that dies, answers nonsense or leaves the frame to GDCM leaves the file to GDCM's program,
// which decodes it as it would alone.
TEST(DicomSyntaxes, JpegTwoThousandProgramThatFailsLeavesTheFileToGdcm) {
    ASSERT_FALSE(decoder_here().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM, libgdcm-dev)";
    kz_test::TempDir dir;
    const std::string in = dcmtest::put(dir, "src.dcm", dcmtest::make_file(source_image({"signed 12 of 16", 16, 12, 1, 1})));
    ASSERT_TRUE(run({"gdcmconv", "--j2k", in, dir.file("j2k.dcm")}));
    KdicomImage want;
    ASSERT_EQ(read_path(in, &want), 1) << want.reason;
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"dies at once", "exit 3"},
        {"crashes on the request", "head -c 8 >/dev/null; kill -SEGV $$"},
        {"answers nonsense", "printf XXXXXXXXXXXX; cat >/dev/null"},
        {"leaves it to GDCM", "head -c 8 >/dev/null; printf 'KZDA\\000\\000\\000\\000\\000\\000\\000\\000'"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KZdicom_set_decoder_program(program_folder(dir, "p" + std::to_string(k++), c.script).c_str());
        for (int read = 0; read < 2; ++read) {
            KdicomImage got;
            EXPECT_EQ(read_path(dir.file("j2k.dcm"), &got), 1) << got.reason;
            EXPECT_STREQ(got.decoder, "GDCM");
            EXPECT_STREQ(got.reason, "");
            EXPECT_EQ(got.pixels, want.pixels);
        }
    }
    decoder_here();
}

// Readers on several threads at once, as a series is read in parallel: each thread's files through a decoding
// program of its own, every image whole and equal to the one read alone.
TEST(DicomSyntaxes, ThreadsReadThroughTheirOwnDecodingPrograms) {
    ASSERT_FALSE(decoder_here().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM, libgdcm-dev)";
    kz_test::TempDir dir;
    const std::string in = dcmtest::put(dir, "src.dcm", dcmtest::make_file(source_image({"signed 16", 16, 16, 1, 1})));
    ASSERT_TRUE(run({"gdcmconv", "--j2k", in, dir.file("j2k.dcm")}));
    KdicomImage alone;
    ASSERT_EQ(read_path(dir.file("j2k.dcm"), &alone), 1) << alone.reason;
    constexpr int kThreads = 4, kReads = 12;
    std::vector<int> equal(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kReads; ++k) {
                KdicomImage im;
                equal[static_cast<size_t>(t)] += read_path(dir.file("j2k.dcm"), &im) == 1 && im.pixels == alone.pixels;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(equal, std::vector<int>(kThreads, kReads));
}

}  // namespace
