// What the DICOM interface takes of the machine for a list it cannot use: headers that claim more than their files
// hold are refused before anything of the claim is allocated, a series beyond the memory a run may take before
// its volume is made, a list name with a NUL in it and a JPEG-LS frame cut short before a codec searches it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "modules/dicom_writer.h"
#include "scanlink.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // the child's wait status
    std::string log;  // scanlink.log
};


// The conversion of list in a child process whose address space may grow by at most grow_mb beside what it has
// mapped (0: no limit), with the work folder work (its base work/vx_tmp) as the current folder.
Outcome convert_in_child(const std::string& list, const std::string& work, uint64_t grow_mb) {
    fs::create_directories(work);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) _exit(90);
        if (grow_mb) {
            const uint64_t now = kz_test::mapped_bytes();
            const rlimit lim = {now + (grow_mb << 20), now + (grow_mb << 20)};
            if (now == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(91);
        }
        const std::string base = work + "/vx_tmp";
        const char* argv[] = {"scanlink.exe", list.c_str(), base.c_str(), "info", "F256", list.c_str()};
        std::ostringstream out;
        _exit(kz::scanlink::run(6, argv, out));
    }
    Outcome o;
    if (pid < 0 || waitpid(pid, &o.status, 0) != pid) return o;
    std::ifstream f(work + "/scanlink.log");
    std::ostringstream s;
    s << f.rdbuf();
    o.log = s.str();
    return o;
}

std::string write_list(const std::string& path, const std::vector<std::string>& files) {
    std::ofstream f(path, std::ios::binary);
    f << "# VXdicom-list_V60\nFILE-NUM " << files.size() << "\n";
    for (const std::string& p : files) f << p << "\n";
    return path;
}

// The kept files whose few hundred bytes claim up to 65535 x 65535 pixels, in every codec: each, as the one file
// of a list, is refused naming its claim, by a run whose address space grows by no more than 64 MB.
TEST(ScanlinkBounds, ClaimsBeyondTheFileAreRefusedBeforeAnythingLarge) {
    const std::vector<std::string> inputs = kz_test::regress_inputs("dicom");
    ASSERT_GE(inputs.size(), 9u);
    kz_test::TempDir dir;
    int claims = 0;
    for (const std::string& in : inputs) {
        SCOPED_TRACE(in);
        const std::string name = fs::path(in).stem().string();
        const Outcome o = convert_in_child(write_list(dir.file(name + ".lst"), {in}), dir.file(name), 64);
        ASSERT_TRUE(WIFEXITED(o.status)) << "status " << o.status;
        EXPECT_EQ(WEXITSTATUS(o.status), 1) << o.log;
        EXPECT_NE(o.log.find(" scanlink: failed: " + in), std::string::npos) << o.log;
        // the files whose image elements follow their pixel data, and the one whose frame is coded at another
        // size than its header's, are refused for that; every other kept file for its claim
        const bool other_fault = name.rfind("frames-after-pixels", 0) == 0 ||
                                 name.rfind("samples-after-pixels", 0) == 0 || name == "j2k-claims-twice-the-rows";
        if (!other_fault) {
            EXPECT_NE(o.log.find(" data can hold\n"), std::string::npos) << o.log;
            ++claims;
        }
        EXPECT_FALSE(fs::exists(dir.file(name + "/vx_tmp.ctm")));
    }
    EXPECT_GE(claims, 8);
}

// A JPEG frame of 16384 x 16384 in 300 KB of coded data (a bit an 8 x 8 block needs 512 KB): its file is within
// what the generic ratio of compressed data lets through, and is refused by the reader's bound of what its coded
// bytes can make, before the volume (512 MB) or the decoded frame is allocated, by a run whose address space grows
// by no more than 64 MB.
TEST(ScanlinkBounds, AJpegClaimBeyondWhatItsCodedBytesCanMakeIsRefusedBeforeItsVolume) {
    kz_test::TempDir dir;
    dcmtest::Image im;
    im.rows = im.cols = 16384;
    im.bits_allocated = im.bits_stored = 8;
    im.high_bit = 7;
    im.tsyntax = "1.2.840.10008.1.2.4.50";
    im.pixels = {0};
    // SOI, SOF0 16384 x 16384 of one component, SOS, 300 KB, EOI
    dcmtest::Bytes frame = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x40, 0, 0x40, 0, 1, 1, 0x11, 0,
                            0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0};
    frame.insert(frame.end(), 300 << 10, 0);
    frame.insert(frame.end(), {0xFF, 0xD9});
    im.fragments = {frame};
    const std::string file = dcmtest::put(dir, "big.dcm", dcmtest::make_file(im));
    const Outcome o = convert_in_child(write_list(dir.file("big.lst"), {file}), dir.file("work"), 64);
    ASSERT_TRUE(WIFEXITED(o.status)) << "status " << o.status;
    EXPECT_EQ(WEXITSTATUS(o.status), 1) << o.log;
    EXPECT_NE(o.log.find("failed: " + file + " has JPEG baseline pixel data that cannot be decoded: the header declares "
                         "268435456 bytes of image, more than its 307228 bytes of JPEG baseline data can hold\n"),
              std::string::npos)
        << o.log;
    EXPECT_FALSE(fs::exists(dir.file("work/vx_tmp.ctm")));
}

// Flat slices coded far below any fixed ratio of coded to decoded bytes: a constant 1024 x 1024 16-bit slice in
// 916 bytes of JPEG 2000 lossless, in 1,154 bytes of JPEG-LS, and a series of ten such JPEG-LS slices, each list
// converted. The temporary folder a decoding program of a killed run left in TMPDIR (named for that run's process)
// goes first, and the log says so.
TEST(ScanlinkBounds, FlatSlicesCodedFarBelowAnyRatioConvert) {
    kz_test::TempDir dir;
    const std::string data = std::string(KZ_TEST_DATA_DIR) + "/dicom-flat";
    const dcmtest::Bytes coded = dcmtest::first_fragment(data + "/flat-1024-jpegls-1154b.dcm");
    ASSERT_EQ(coded.size(), 408u);
    std::vector<std::string> ten;
    for (int k = 0; k < 10; ++k) {
        dcmtest::Image im;
        im.rows = im.cols = 1024;
        im.bits_allocated = im.bits_stored = 16;
        im.high_bit = 15;
        im.tsyntax = "1.2.840.10008.1.2.4.80";
        im.pixels = {0};
        im.fragments = {coded};
        im.position = "0\\0\\" + std::to_string(k);
        ten.push_back(dcmtest::put(dir, "s" + std::to_string(k) + ".dcm", dcmtest::make_file(im)));
    }
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string tmp = dir.file("tmp"), left = tmp + "/dicom_decode." + std::to_string(ended) + ".a1b2c3";
    std::filesystem::create_directories(left);
    std::optional<kz_test::EnvSetting> tmpdir(std::in_place, "TMPDIR", tmp.c_str());
    const struct {
        const char* name;
        std::vector<std::string> files;
        const char* series;
    } lists[] = {{"j2k", {data + "/flat-1024-j2k-916b.dcm"}, ": 1 slice of 1024 x 1024 pixels"},
                 {"jpegls", {data + "/flat-1024-jpegls-1154b.dcm"}, ": 1 slice of 1024 x 1024 pixels"},
                 {"ten", ten, ": 10 slices of 1024 x 1024 pixels"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        const Outcome o = convert_in_child(write_list(dir.file(std::string(l.name) + ".lst"), l.files),
                                           dir.file(l.name), 0);
        EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.log;
        EXPECT_NE(o.log.find(l.series), std::string::npos) << o.log;
        EXPECT_TRUE(fs::exists(dir.file(std::string(l.name) + "/vx_tmp.ctm")));
        if (l.name == lists[0].name) {
            EXPECT_NE(o.log.find("removed 1 temporary folder of decoding programs that a killed run left in TMPDIR\n"),
                      std::string::npos)
                << o.log;
        }
    }
    tmpdir.reset();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::is_empty(tmp));
}

// A series whose files are whole is still refused before its volume is allocated when the volume is more than
// the run may take: by KZ_MEMORY_LIMIT_MB, and by the address-space limit.
TEST(ScanlinkBounds, AVolumeBeyondTheMemoryLimitIsRefusedBeforeItIsMade) {
    kz_test::TempDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < 2; ++k) {
        dcmtest::Image im;
        im.cols = 2048;
        im.rows = 1024;  // 4 MB a slice
        im.pixels.assign(static_cast<size_t>(im.cols) * im.rows, 100);
        im.position = "0\\0\\" + std::to_string(k);
        files.push_back(dcmtest::put(dir, "s" + std::to_string(k) + ".dcm", dcmtest::make_file(im)));
    }
    const std::string list = write_list(dir.file("big.lst"), files);
    const Outcome free_run = convert_in_child(list, dir.file("free"), 0);
    EXPECT_TRUE(WIFEXITED(free_run.status) && WEXITSTATUS(free_run.status) == 0) << free_run.log;
    setenv("KZ_MEMORY_LIMIT_MB", "6", 1);
    const Outcome limited = convert_in_child(list, dir.file("limited"), 0);
    unsetenv("KZ_MEMORY_LIMIT_MB");
    EXPECT_NE(limited.log.find("failed: the series' headers ask for a volume of 2048 x 1024 x 2 ("), std::string::npos)
        << limited.log;
    EXPECT_NE(limited.log.find("more than the memory this run may take"), std::string::npos) << limited.log;
    const Outcome spaced = convert_in_child(list, dir.file("spaced"), 6);
    EXPECT_TRUE(WIFEXITED(spaced.status) && WEXITSTATUS(spaced.status) == 1) << spaced.status;
    EXPECT_NE(spaced.log.find("more than the memory this run may take"), std::string::npos) << spaced.log;
}

// A name in the list with a NUL byte in it would be opened only up to the NUL, another file than the one listed.
TEST(ScanlinkBounds, AListNameWithANulIsRefused) {
    kz_test::TempDir dir;
    const std::string good = dcmtest::put(dir, "a.dcm", dcmtest::make_file(dcmtest::Image{}));
    const std::string list = write_list(dir.file("nul.lst"), {good + std::string(1, '\0') + "/elsewhere"});
    const Outcome o = convert_in_child(list, dir.file("work"), 0);
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1) << o.log;
    EXPECT_NE(o.log.find("the name of file 1 holds a NUL byte"), std::string::npos) << o.log;
    EXPECT_FALSE(fs::exists(dir.file("work/vx_tmp.ctm")));
}

// A JPEG-LS frame cut short inside its fragment (the fragment's length kept true): refused as cut, where a codec
// would search the stream for seconds first; the whole file beside it converts.
TEST(ScanlinkBounds, AJpegLsFrameCutShortIsRefusedAsCut) {
    kz_test::TempDir dir;
    dcmtest::Image im;
    im.cols = im.rows = 256;
    im.pixels.resize(static_cast<size_t>(im.cols) * im.rows);
    for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = static_cast<uint32_t>((i * 2654435761u) >> 20) & 0xFFF;
    const std::string native = dcmtest::put(dir, "native.dcm", dcmtest::make_file(im));
    const std::string whole = dir.file("ls.dcm");
    ASSERT_TRUE(dcmtest::run_program({"dcmcjpls", "+el", native, whole})) << "dcmcjpls (dcmtk) is needed";
    std::ifstream in(whole, std::ios::binary);
    dcmtest::Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // the pixel data: (7FE0,0010) OB, the offset table's item, then the frame's item
    const uint8_t tag[4] = {0xE0, 0x7F, 0x10, 0x00};
    auto at = std::search(b.begin(), b.end(), tag, tag + 4);
    ASSERT_NE(at, b.end());
    size_t p = static_cast<size_t>(at - b.begin()) + 12;
    auto len32 = [&](size_t q) { return b[q] | b[q + 1] << 8 | b[q + 2] << 16 | static_cast<uint32_t>(b[q + 3]) << 24; };
    p += 8 + len32(p + 4);
    const uint32_t keep = (len32(p + 4) / 2) & ~1u;
    dcmtest::Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(p + 4));
    for (int k = 0; k < 4; ++k) cut.push_back(static_cast<uint8_t>(keep >> (8 * k)));
    cut.insert(cut.end(), b.begin() + static_cast<std::ptrdiff_t>(p + 8), b.begin() + static_cast<std::ptrdiff_t>(p + 8 + keep));
    for (uint8_t v : {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0}) cut.push_back(v);
    const std::string cut_file = dcmtest::put(dir, "cut.dcm", cut);

    const Outcome ok = convert_in_child(write_list(dir.file("whole.lst"), {whole}), dir.file("whole"), 0);
    EXPECT_TRUE(WIFEXITED(ok.status) && WEXITSTATUS(ok.status) == 0) << ok.log;
    const Outcome o = convert_in_child(write_list(dir.file("cut.lst"), {cut_file}), dir.file("cut"), 0);
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1) << o.log;
    EXPECT_NE(o.log.find("the coded data of frame 1 end without their end marker: cut short"), std::string::npos)
        << o.log;
}

}  // namespace
