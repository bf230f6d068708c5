// Files that lie: every kind of file cut at every length, lengths beyond the file, huge images with a few bytes
// of data, items without delimiters, deep nesting and random damage. Each read ends in a result, never a crash
// (the tests run under the address and undefined-behaviour sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"

using namespace dcmtest;

namespace {

std::vector<std::pair<std::string, Bytes>> kinds() {
    Image il, el, eb, bare, ls;
    il.enc = Enc::ImplicitLE;
    eb.enc = Enc::ExplicitBE;
    bare.enc = Enc::ImplicitLE;
    bare.meta = false;
    ls.lossless = true;
    ls.rows = 5;
    ls.cols = 7;
    return {{"implicit", make_file(il)}, {"explicit", make_file(el)}, {"big-endian", make_file(eb)},
            {"bare", make_file(bare)},   {"lossless", make_file(ls)}};
}

int read_whole(const kz_test::TempDir& dir, const std::string& name, KdicomImage* im) {
    return KZdicom_read_fileinfo(dir.path().c_str(), name.c_str(), im, 1);
}

TEST(DicomHostile, EveryKindCutAtEveryLength) {
    kz_test::TempDir dir;
    for (const auto& [what, whole] : kinds()) {
        SCOPED_TRACE(what);
        KdicomImage im;
        ASSERT_EQ(read_whole(dir, "f", &im) , -1);  // no file yet
        put(dir, "f", whole);
        ASSERT_EQ(read_whole(dir, "f", &im), 1);
        const size_t want = im.pixels.size();
        for (size_t n = whole.size(); n-- > 0;) {
            ASSERT_EQ(truncate(dir.file("f").c_str(), static_cast<off_t>(n)), 0);
            const int rc = read_whole(dir, "f", &im);
            ASSERT_TRUE(rc == 1 || rc == -1) << n;
            if (rc == 1) {
                ASSERT_EQ(im.pixels.size(), want) << n;  // only a cut after the pixel data reads
            } else {
                ASSERT_TRUE(im.pixels.empty()) << n;
            }
        }
    }
}

namespace {

// The state and process group of a process ('\0' when it is gone).
char process_state(pid_t pid, long* group = nullptr) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(st, line)) return '\0';
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return '\0';
    std::istringstream rest(line.substr(close + 2));
    char state = '\0';
    long parent = 0, pgrp = 0;
    rest >> state >> parent >> pgrp;
    if (group) *group = pgrp;
    return state;
}

bool process_runs(pid_t pid) {
    const char s = process_state(pid);
    return s != '\0' && s != 'Z' && s != 'X';
}

// The processes that run in the group `leader` leads, but the leader.
std::vector<pid_t> others_in_group(pid_t leader) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        long group = 0;
        const char state = process_state(pid, &group);
        if (pid != leader && group == leader && state != 'Z' && state != '\0') out.push_back(pid);
    }
    return out;
}

// The decoding program over GDCM that this process's reader keeps (-1 when there is none).
pid_t kept_decoder() {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream kids(task.path() / "children");
        for (pid_t pid; kids >> pid;) {
            std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
            std::string argv0;
            std::getline(cmd, argv0, '\0');
            if (argv0.find(KZ_DICOM_DECODER_PROGRAM) != std::string::npos) return pid;
        }
    }
    return -1;
}

// The pids a fake decoding program wrote, one a line.
std::vector<pid_t> pids_in(const std::string& path) {
    std::vector<pid_t> out;
    std::ifstream f(path);
    for (pid_t p; f >> p;) out.push_back(p);
    return out;
}

bool folder_empty(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_empty(path, ec) && !ec;
}

}  // namespace

// Files on which GDCM's own JPEG codec fails: each refused at once with that codec's own words (GDCM's fallback to
// an outside program that loops on the first and writes on its output on the second is not run), the answer never
// mistaken for what the codec printed; afterwards nothing runs in the decoding program's group, and its temporary
// folder (the libraries' TMPDIR) is gone with it, their temporary files with it.
TEST(DicomHostile, DecodingProgramRefusesInTheCodecsWordsAndLeavesNothing) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    const std::string program = KZdicom_decoder_program();
    ASSERT_FALSE(program.empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    kz_test::TempDir dir;
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    const char* before = std::getenv("TMPDIR");
    const std::string old_tmp = before ? before : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    // a frame without its tables: SOF0 128 x 128, SOS, 24 zero bytes, EOI
    Bytes frame = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 128, 0, 128, 1, 1, 0x11, 0,
                   0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0};
    frame.insert(frame.end(), 24, 0);
    frame.insert(frame.end(), {0xFF, 0xD9});
    Image bare;
    bare.rows = bare.cols = 128;
    bare.bits_allocated = bare.bits_stored = 8;
    bare.high_bit = 7;
    bare.tsyntax = "1.2.840.10008.1.2.4.50";
    bare.fragments = {frame};
    put(dir, "no-tables.dcm", make_file(bare));
    const std::string data = std::string(KZ_TEST_DATA_DIR) + "/dicom-decoder";
    const struct {
        std::string folder, name, words;
    } files[] = {
        {data, "fallback-spins.dcm", "Bogus marker length"},
        {data, "fallback-writes-on-its-output.dcm", "Bogus marker length"},
        {dir.path(), "no-tables.dcm", "Quantization table 0x00 was not defined"},
    };
    // a codec that loops would meet this deadline, not hang the test
    KZdicom_set_decoder_seconds(10);
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        KdicomImage im;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(KZdicom_read_fileinfo(f.folder.c_str(), f.name.c_str(), &im, 1), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(std::string(im.reason).find("GDCM refuses the pixel data: GDCM cannot decode the pixel data: " +
                                              f.words),
                  std::string::npos)
            << im.reason;
        const pid_t decoder = kept_decoder();
        ASSERT_GT(decoder, 0) << "the decoding program that refused is kept for the next file";
        EXPECT_EQ(others_in_group(decoder), std::vector<pid_t>{});
    }
    KZdicom_set_decoder_seconds(0);
    // the kept programs ended, each with its group and its folder
    KZdicom_set_decoder_program(program.c_str());
    EXPECT_TRUE(folder_empty(tmp)) << "left in the temporary folder: "
                                   << (std::filesystem::directory_iterator(tmp) == std::filesystem::directory_iterator()
                                           ? std::string()
                                           : std::filesystem::directory_iterator(tmp)->path().string());
    if (old_tmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", old_tmp.c_str(), 1);
}

// A decoding program that the reader ends (past its deadline, after an answer that is none, or when it has ended
// by itself) is ended with all it started: the programs it left running in its group end with it.
TEST(DicomHostile, DecodingProgramEndsWithAllItStarted) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    const std::string program = KZdicom_decoder_program();
    ASSERT_FALSE(program.empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    kz_test::TempDir dir;
    Image src;
    src.rows = src.cols = 32;
    const std::string in = put(dir, "src", make_file(src));
    ASSERT_TRUE(run_program({"gdcmconv", "--j2k", in, dir.file("enc")}));
    const std::string pids = dir.file("pids");
    // each fake starts a program that would sleep for 1000 s, and names it and itself
    const std::string starts = "#!/bin/sh\nsleep 1000 </dev/null >/dev/null 2>&1 &\necho $! > " + pids + "\necho $$ >> " + pids + "\n";
    const struct {
        const char* what;
        std::string rest;
        const char* reason;
    } cases[] = {
        {"past the deadline", "head -c 8 >/dev/null\nsleep 1000\n", "did not decode the file within 1 s"},
        {"an answer that is none", "head -c 8 >/dev/null\nprintf nonsense\nsleep 1000\n", "not one"},
        {"ended by itself", "exit 3\n", "ended with exit code 3"},
    };
    KZdicom_set_decoder_seconds(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fake = dir.file("fake_decoder");
        std::filesystem::remove(pids);
        kz_test::write_text(fake, starts + c.rest);
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        KZdicom_set_decoder_program(fake.c_str());
        KdicomImage im;
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "enc", &im, 1), -1);
        EXPECT_NE(std::string(im.reason).find(c.reason), std::string::npos) << im.reason;
        const std::vector<pid_t> started = pids_in(pids);
        ASSERT_EQ(started.size(), 2u);
        for (const pid_t p : started) {
            for (int k = 0; k < 100 && process_runs(p); ++k) usleep(20000);
            EXPECT_FALSE(process_runs(p)) << p << " outlived the reader's end of its decoding program";
            if (process_runs(p)) kill(p, SIGKILL);
        }
    }
    KZdicom_set_decoder_seconds(0);
    KZdicom_set_decoder_program(program.c_str());
}

// Each row damages a valid explicit VR file in one way.
TEST(DicomHostile, LengthsThatLie) {
    kz_test::TempDir dir;
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
        int rc;
    } cases[] = {
        {"text longer than the file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0008, 0x0119, "UC", 0xFFFFFFF0u); }; }, -1},
        {"unknown element longer than the file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0009, 0x0010, "OB", 0x7FFFFFF0u); }; }, -1},
        {"group-0028 number longer than the file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0028, 0x0010, "UL", 0xFFF0u); }; }, -1},
        {"image of 65535 x 65535", [](Image& im) { im.rows = im.cols = 65535; im.pixels = {1, 2, 3}; }, -1},
        {"lossless 65535 x 65535", [](Image& im) { im.lossless = true; im.code_rows = im.code_cols = 4;
                                                   im.pixels = std::vector<uint32_t>(16, 3);
                                                   im.rows = im.cols = 65535; }, -1},
        {"lossless of 2^28 samples from a few bytes", [](Image& im) { im.lossless = true;
                                                   im.code_rows = im.code_cols = 4;
                                                   im.pixels = std::vector<uint32_t>(16, 3);
                                                   im.rows = im.cols = 16384; }, -1},
        {"sequence without delimiter before the pixels",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0008, 0x1140, "SQ", 0xFFFFFFFF);
                                                             d.item_head(0xFFFFFFFF);
                                                             d.text(0x0008, 0x1150, "UI", "1.2"); }; }, -1},
        {"item longer than its sequence's file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0008, 0x1140, "SQ", 0xFFFFFFFF);
                                                             d.item_head(0x7FFFFFF0u); }; }, -1},
        {"deep nesting", [](Image& im) { im.before_pixels = [](DataSet& d) {
                                             for (int k = 0; k < 5000; ++k) {
                                                 d.head(0x0008, 0x1140, "SQ", 0xFFFFFFFF);
                                                 d.item_head(0xFFFFFFFF);
                                             }
                                         }; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image im;
        c.change(im);
        put(dir, "f", make_file(im));
        KdicomImage out;
        EXPECT_EQ(read_whole(dir, "f", &out), c.rc);
        EXPECT_TRUE(out.pixels.empty());
    }
}

// A read delivers exactly the pixels its header declares, or nothing: a header whose description of the image
// follows the pixels already read by it, and a pixel length beyond the file, are refused, saying why, whether or
// not the pixels are asked for.
TEST(DicomHostile, DescriptionsTheDataDoNotHold) {
    kz_test::TempDir dir;
    const Bytes pixels(48, 1);
    const struct {
        const char* what;
        std::function<void(Image&)> change;
        const char* says;
        bool header_too;  // refused by a read without pixels as well
    } cases[] = {
        {"pixel length of 2 GB in a small file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x7FE0, 0x0010, "OW", 0x80000000u); }; },
         "the file ends inside its pixel data", false},
        {"frames after the pixel data",
         [](Image& im) { im.after_pixels = [](DataSet& d) { d.text(0x0028, 0x0008, "IS", "3"); }; },
         "(0028,0008) that describes the image follows its pixel data", true},
        {"rows after the pixel data", [](Image& im) { im.after_pixels = [](DataSet& d) { d.us(0x0028, 0x0010, 2); }; },
         "(0028,0010) that describes the image follows its pixel data", true},
        {"a second pixel data element",
         [&pixels](Image& im) { im.after_pixels = [&pixels](DataSet& d) { d.raw(0x7FE0, 0x0010, "OW", pixels); }; },
         "(7FE0,0010) that describes the image follows its pixel data", true},
        {"functional groups after the pixel data",
         [](Image& im) { im.after_pixels = [](DataSet& d) { d.head(0x5200, 0x9230, "SQ", 0); }; },
         "(5200,9230) that describes the image follows its pixel data", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image im;
        c.change(im);
        put(dir, "f", make_file(im));
        for (const int with_pixels : {1, 0}) {
            KdicomImage out;
            const int rc = KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, with_pixels);
            if (!with_pixels && !c.header_too) continue;
            EXPECT_EQ(rc, -1) << with_pixels;
            EXPECT_TRUE(out.pixels.empty());
            EXPECT_NE(std::string(out.reason).find(c.says), std::string::npos) << out.reason;
        }
    }
    // the fuzzer's inputs of this kind, kept as its regressions, are refused too
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(KZ_TEST_DATA_DIR "/fuzz-regress/dicom")) {
        if (e.path().filename().string().find("-after-pixels-") == std::string::npos) continue;
        SCOPED_TRACE(e.path().string());
        ++kept;
        KdicomImage out;
        EXPECT_EQ(KZdicom_read_fileinfo(e.path().parent_path().c_str(), e.path().filename().c_str(), &out, 1), -1);
        EXPECT_TRUE(out.pixels.empty());
        EXPECT_NE(std::string(out.reason).find("follows its pixel data"), std::string::npos) << out.reason;
    }
    EXPECT_EQ(kept, 4);
}

// A run of zero bytes where elements should be (a file that starts as DICOM and holds nothing else, as large as
// it may be) ends the read at its second empty element: what lies past the run is not read, whether the run
// follows the preamble or a first element of a data set without one.
TEST(DicomHostile, ARunOfZerosEndsTheRead) {
    kz_test::TempDir dir;
    Image bare;
    bare.meta = false;
    bare.enc = Enc::ImplicitLE;
    bare.series_uid = "3.3";
    const Bytes set = make_file(bare), zeros(4096, 0);
    Bytes dicm(128, 0);
    for (char c : std::string("DICM")) dicm.push_back(static_cast<uint8_t>(c));
    const Bytes first = {0x08, 0x00, 0x05, 0x00, 0, 0, 0, 0};  // (0008,0005), empty
    for (const Bytes& head : {dicm, first}) {
        SCOPED_TRACE(head.size());
        Bytes file = head;
        file.insert(file.end(), zeros.begin(), zeros.end());
        file.insert(file.end(), set.begin(), set.end());
        put(dir, "f", file);
        uint8_t mode = 0;
        char uid[64] = "", ts[256] = "";
        EXPECT_EQ(KZdicom_check_format(dir.file("f").c_str(), &mode, uid, sizeof uid, ts), 0) << uid;
        KdicomImage out;
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), -1);
        EXPECT_TRUE(out.pixels.empty());
    }
    // the data set alone reads
    put(dir, "f", set);
    KdicomImage out;
    EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), 1);
    EXPECT_STREQ(out.series_uid, "3.3");
}

TEST(DicomHostile, RandomDamage) {
    kz_test::TempDir dir;
    std::mt19937 rng(31);
    for (const auto& [what, whole] : kinds()) {
        SCOPED_TRACE(what);
        for (int round = 0; round < 80; ++round) {
            Bytes b = whole;
            const int hits = 1 + static_cast<int>(rng() % 4);
            for (int h = 0; h < hits; ++h) {
                const size_t at = 128 + rng() % (b.size() - 128);
                b[at] = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
            }
            put(dir, "f", b);
            KdicomImage im;
            const int rc = read_whole(dir, "f", &im);
            ASSERT_TRUE(rc == 1 || rc == -1);
            if (rc == 1) {  // a read that succeeds has the whole image
                ASSERT_EQ(im.pixels.size(), static_cast<size_t>(im.rows) * static_cast<size_t>(im.columns));
            }
        }
    }
}

}  // namespace

// ---------------- compressed files ----------------

namespace {

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                        void (*)(const volatile void*)) __attribute__((weak));
std::atomic<size_t> g_largest{0};
void on_alloc(const volatile void*, size_t n) {
    if (n > g_largest.load(std::memory_order_relaxed)) g_largest.store(n, std::memory_order_relaxed);
}
void on_free(const volatile void*) {}

// The largest single allocation from here on (the sanitizers' hooks; false where the build has none).
bool watch_allocations() {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(on_alloc, on_free) != 0;
    g_largest = 0;
    return installed;
}

// Sets the 2-byte value of an explicit VR little-endian US element of group 0028.
void patch_us(Bytes& b, uint16_t element, uint16_t v) {
    const uint8_t tag[6] = {0x28, 0x00, static_cast<uint8_t>(element), static_cast<uint8_t>(element >> 8), 'U', 'S'};
    auto at = std::search(b.begin(), b.end(), tag, tag + 6);
    ASSERT_NE(at, b.end());
    at[8] = static_cast<uint8_t>(v);
    at[9] = static_cast<uint8_t>(v >> 8);
}

// Cuts the last fragment of encapsulated pixel data (before the sequence delimiter that ends the file) to two
// thirds of its length, its item length with it: a file whole in itself around a coded frame cut short.
void cut_last_fragment(Bytes& b) {
    auto le32 = [&b](size_t k) { return b[k] | (b[k + 1] << 8) | (b[k + 2] << 16) | (static_cast<uint32_t>(b[k + 3]) << 24); };
    ASSERT_GT(b.size(), 24u);
    const size_t end = b.size() - 8;  // the sequence delimiter
    for (size_t k = end - 8; k > 0; --k) {
        if (b[k] != 0xFE || b[k + 1] != 0xFF || b[k + 2] != 0x00 || b[k + 3] != 0xE0 || le32(k + 4) != end - k - 8)
            continue;
        const uint32_t len = (le32(k + 4) * 2 / 3) & ~1u;
        for (int i = 0; i < 4; ++i) b[k + 4 + i] = static_cast<uint8_t>(len >> (8 * i));
        b.erase(b.begin() + static_cast<long>(k + 8 + len), b.begin() + static_cast<long>(end));
        return;
    }
    FAIL() << "no fragment before the delimiter";
}

}  // namespace

// Compressed files that lie, decoded by the reader or by the decoding program: cut short, a header that claims
// gigabytes or more rows than the data hold; each a refusal with its reason, no single allocation of the reader
// beyond a few MB. And the decoding program's crash, early end or nonsense a refusal too, never the reader's.
TEST(DicomHostile, CompressedFilesThatLie) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    const std::string program = KZdicom_decoder_program();
    ASSERT_FALSE(program.empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    // the allocations are watched by the sanitizers' hooks; a build without them still checks every refusal
    const bool watched = watch_allocations();
    kz_test::TempDir dir;
    Image src;
    src.rows = 64;
    src.cols = 48;
    src.sop_class = "1.2.840.10008.5.1.4.1.1.2";
    src.sop_instance = "1.2.3.4";
    const std::string in = put(dir, "src", make_file(src));
    const struct {
        const char* what;
        std::vector<std::string> encoder;
        bool patchable;  // the header lies open (not deflated)
    } coders[] = {{"RLE", {"dcmcrle"}, true},
                  {"JPEG lossless", {"dcmcjpeg", "+e1"}, true},
                  {"JPEG-LS", {"dcmcjpls"}, true},
                  {"JPEG 2000", {"gdcmconv", "--j2k"}, true},
                  {"deflated", {"dcmconv", "+td"}, false}};
    const struct {
        const char* what;
        bool needs_patch;
        std::function<void(Bytes&)> damage;
    } lies[] = {
        {"cut at the half", false, [](Bytes& b) { b.resize(b.size() / 2); }},
        {"cut 3 bytes short", false, [](Bytes& b) { b.resize(b.size() - 3); }},
        {"65535 x 65535", true, [](Bytes& b) { patch_us(b, 0x0010, 0xFFFF); patch_us(b, 0x0011, 0xFFFF); }},
        {"16384 x 16384 (512 MB)", true, [](Bytes& b) { patch_us(b, 0x0010, 16384); patch_us(b, 0x0011, 16384); }},
        {"twice the rows", true, [](Bytes& b) { patch_us(b, 0x0010, 128); }},
        // the coded frame's last third, its end marker with it, zeroed inside a whole fragment
        {"coded end zeroed", true, [](Bytes& b) { std::fill(b.end() - 8 - static_cast<long>(b.size() / 3), b.end() - 8, 0); }},
        {"coded frame cut to two thirds", true, cut_last_fragment},
    };
    for (const auto& c : coders) {
        std::vector<std::string> args = c.encoder;
        args.push_back(in);
        args.push_back(dir.file("enc"));
        ASSERT_TRUE(run_program(args)) << c.what;
        std::ifstream f(dir.file("enc"), std::ios::binary);
        const Bytes whole((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (const auto& l : lies) {
            if (l.needs_patch && !c.patchable) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + l.what);
            Bytes b = whole;
            l.damage(b);
            put(dir, "f", b);
            KdicomImage im;
            watch_allocations();
            EXPECT_EQ(read_whole(dir, "f", &im), -1);
            if (watched) {
                EXPECT_LT(g_largest.load(), size_t{8} << 20);
            }
            EXPECT_TRUE(im.pixels.empty());
            EXPECT_STRNE(im.reason, "");
        }
    }

    // the decoding program crashes, ends early or answers nonsense; each leaves nothing in TMPDIR, the temporary
    // folder it was given (where the crashing one wrote a file) with it
    put(dir, "enc", make_file(src));
    ASSERT_TRUE(run_program({"gdcmconv", "--j2k", in, dir.file("enc")}));
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    std::optional<kz_test::EnvSetting> tmpdir(std::in_place, "TMPDIR", tmp.c_str());
    const struct {
        const char* what;
        const char* script;
        const char* reason;
    } children[] = {
        {"crash",
         "#!/bin/sh\nfor a; do case $a in --temp-folder=*) echo x > \"${a#--temp-folder=}/codec.tmp\";; esac; done\n"
         "kill -SEGV $$\n",
         "crashed"},
        {"early end", "#!/bin/sh\nexit 3\n", "ended with exit code 3"},
        {"nonsense", "#!/bin/sh\nhead -c 8 >/dev/null\nprintf nonsense\nsleep 2\n", "not one"},
        {"none", nullptr, "not installed"},
    };
    for (const auto& c : children) {
        SCOPED_TRACE(c.what);
        const std::string fake = dir.file("fake_decoder");
        std::filesystem::remove(fake);
        if (c.script) {
            kz_test::write_text(fake, c.script);
            std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        }
        KZdicom_set_decoder_program(fake.c_str());
        KdicomImage im;
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "enc", &im, 1), -1);
        EXPECT_NE(std::string(im.reason).find(c.reason), std::string::npos) << im.reason;
        EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "enc", &im, 0), 1);  // the header still reads
        EXPECT_TRUE(folder_empty(tmp)) << "left in TMPDIR: " << std::filesystem::directory_iterator(tmp)->path();
    }
    tmpdir.reset();
    KZdicom_set_decoder_program(program.c_str());
    KdicomImage im;
    EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "enc", &im, 1), 1) << im.reason;
}

// Headers whose claim the coded bytes present cannot make, at the densest their codec packs samples: 50 RLE frames
// of 1024 x 1024 in 80 bytes (one frame, 49 empty fragments) and in 50 frame headers without a segment's byte
// (3.2 KB for 50 MB), 50 lossless JPEG frames of 1024 x 1024 in the bytes one of them needs, a JPEG frame of
// 16384 x 16384 in 300 KB (a bit an 8 x 8 block needs 512 KB), a JPEG-LS frame of 16384 rows in 1 KB (a bit a row
// needs 2 KB), lossless and near-lossless. Each is refused for its claim before anything of its size is allocated
// (here or in a decoding program), by the pixels' read and by the check of the claim alone that the DICOM
// interface makes of the headers, though all but the JPEG claim are within what any file's frames may take; the
// densest output of the real coders (flat images) still reads.
TEST(DicomHostile, ClaimsBeyondWhatTheCodedBytesCanMake) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    kz_test::TempDir dir;
    auto grey8 = [](int rows, int cols, const char* ts) {
        Image im;
        im.rows = rows;
        im.cols = cols;
        im.bits_allocated = im.bits_stored = 8;
        im.high_bit = 7;
        im.tsyntax = ts;
        im.pixels = {0};  // the fragments hold the pixels: no ramp of the claimed size
        return im;
    };
    auto be16 = [](Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v >> 8)), b.push_back(static_cast<uint8_t>(v)); };
    // SOI, a frame header of one component (marker sof), SOS, `data` zero bytes, EOI
    auto frame = [&](uint8_t sof, uint32_t rows, uint32_t cols, size_t data) {
        Bytes b = {0xFF, 0xD8, 0xFF, sof};
        be16(b, 11);
        b.push_back(8);
        be16(b, rows);
        be16(b, cols);
        b.insert(b.end(), {1, 1, 0x11, 0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
        b.insert(b.end(), data, 0);
        b.insert(b.end(), {0xFF, 0xD9});
        return b;
    };
    Image rle = grey8(1024, 1024, "1.2.840.10008.1.2.5");
    rle.frames = 50;
    Bytes one(64, 0);
    one[0] = 1;   // one segment
    one[4] = 64;  // at byte 64
    for (int k = 0; k < 8; ++k) one.insert(one.end(), {0x81, 0});  // replicate runs
    rle.fragments.assign(50, Bytes{});
    rle.fragments[0] = one;
    Image rle_heads = grey8(1024, 1024, "1.2.840.10008.1.2.5");
    rle_heads.frames = 50;
    rle_heads.fragments.assign(50, Bytes(one.begin(), one.begin() + 64));
    // the first frame 200 KB (a bit a sample of one frame is 128 KB), the others their headers alone
    Image lossless = grey8(1024, 1024, "1.2.840.10008.1.2.4.70");
    lossless.frames = 50;
    lossless.fragments.assign(50, frame(0xC3, 1024, 1024, 0));
    lossless.fragments[0] = frame(0xC3, 1024, 1024, 200 << 10);
    Image jpeg = grey8(16384, 16384, "1.2.840.10008.1.2.4.50");
    jpeg.fragments = {frame(0xC0, 16384, 16384, 300 << 10)};
    Image jpegls = grey8(16384, 16, "1.2.840.10008.1.2.4.80");
    jpegls.fragments = {frame(0xF7, 16384, 16, 1 << 10)};
    Image near_lossless = jpegls;
    near_lossless.tsyntax = "1.2.840.10008.1.2.4.81";
    const struct {
        const char* what;
        const Image& im;
    } claims[] = {{"RLE, 50 frames", rle},
                  {"RLE, 50 frame headers", rle_heads},
                  {"lossless JPEG, 50 frames", lossless},
                  {"JPEG baseline", jpeg},
                  {"JPEG-LS", jpegls},
                  {"JPEG-LS near-lossless", near_lossless}};
    for (const auto& c : claims) {
        SCOPED_TRACE(c.what);
        put(dir, "f", make_file(c.im));
        for (const int with : {1, KZ_DICOM_PIXEL_CLAIM}) {
            KdicomImage im;
            const bool watched = watch_allocations();
            EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &im, with), -1) << with;
            if (watched) {
                EXPECT_LT(g_largest.load(), size_t{8} << 20);
            }
            EXPECT_NE(std::string(im.reason).find("bytes of image, more than its "), std::string::npos) << im.reason;
            EXPECT_NE(std::string(im.reason).find(" data can hold"), std::string::npos) << im.reason;
        }
    }
    // flat 8-bit images, as densely as the real coders pack them
    Image flat = grey8(256, 256, "");
    flat.pixels.assign(256 * 256, 0);
    const std::string in = put(dir, "flat", make_file(flat));
    const std::vector<std::vector<std::string>> coders = {{"dcmcrle"}, {"dcmcjpeg", "+eb"}, {"dcmcjpls"}};
    for (const auto& coder : coders) {
        SCOPED_TRACE(coder[0]);
        std::vector<std::string> args = coder;
        args.push_back(in);
        args.push_back(dir.file("enc"));
        ASSERT_TRUE(run_program(args));
        for (const int with : {1, KZ_DICOM_PIXEL_CLAIM}) {
            KdicomImage im;
            EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "enc", &im, with), 1) << im.reason;
        }
    }
}

// Valid images coded far below any fixed ratio of coded to decoded bytes, as flat images are (blank frames, scan
// borders): a constant 1024 x 1024 16-bit slice in 916 bytes of JPEG 2000 lossless and in 1,154 bytes of JPEG-LS,
// ten such JPEG-LS frames in one file, and the 768 x 768 slice beside them. Each is read whole, every pixel the
// constant, by the pixels' read and the check of the claim alone.
TEST(DicomHostile, FlatImagesCodedFarBelowAnyRatioAreRead) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    ASSERT_FALSE(KZdicom_decoder_program().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    const std::string data = std::string(KZ_TEST_DATA_DIR) + "/dicom-flat";
    kz_test::TempDir dir;
    // the JPEG-LS slice's coded frame, ten times over
    const Bytes coded = dcmtest::first_fragment(data + "/flat-1024-jpegls-1154b.dcm");
    ASSERT_EQ(coded.size(), 408u);
    Image ten;
    ten.rows = ten.cols = 1024;
    ten.bits_allocated = ten.bits_stored = 16;
    ten.high_bit = 15;
    ten.intercept = ten.slope = "";
    ten.tsyntax = "1.2.840.10008.1.2.4.80";
    ten.frames = 10;
    ten.pixels = {0};
    ten.fragments.assign(10, coded);
    put(dir, "ten-frames.dcm", make_file(ten));
    const struct {
        std::string folder, name;
        int size, frames;
    } files[] = {{data, "flat-1024-j2k-916b.dcm", 1024, 1},
                 {data, "flat-1024-jpegls-1154b.dcm", 1024, 1},
                 {dir.path(), "ten-frames.dcm", 1024, 10},
                 {data, "flat-768-j2k-914b.dcm", 768, 1}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        KdicomImage claim;
        EXPECT_EQ(KZdicom_read_fileinfo(f.folder.c_str(), f.name.c_str(), &claim, KZ_DICOM_PIXEL_CLAIM), 1)
            << claim.reason;
        KdicomImage im;
        ASSERT_EQ(KZdicom_read_fileinfo(f.folder.c_str(), f.name.c_str(), &im, 1), 1) << im.reason;
        EXPECT_EQ(im.columns, f.size);
        EXPECT_EQ(im.rows, f.size);
        EXPECT_EQ(im.nframes, f.frames);
        ASSERT_EQ(im.pixels.size(), static_cast<size_t>(f.size) * f.size * f.frames);
        EXPECT_EQ(std::count(im.pixels.begin(), im.pixels.end(), int16_t{1024}), static_cast<long>(im.pixels.size()));
    }
}

// A reader stopped by SIGTERM while its reading threads ask their decoding programs (each program ends at once, so
// that the threads start one after another, also during the stop) leaves no temporary folder in TMPDIR: the stop
// removes the folders it made, and no thread makes another once it has. The folders a reader killed outright left
// (named for its process, which has ended) are removed by the next reader, with what they hold; those of a live
// process, other names and a link to an outside folder are left as they are.
TEST(DicomHostile, AStoppedOrKilledReaderLeavesNoTemporaryFolder) {
    kz_test::TempDir dir;
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    const std::string fake = dir.file("fake_decoder");
    kz_test::write_text(fake, "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const std::string data = std::string(KZ_TEST_DATA_DIR) + "/dicom-flat";
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        setenv("TMPDIR", tmp.c_str(), 1);
        KZdicom_set_decoder_program(fake.c_str());
        for (int k = 0; k < 3; ++k)
            std::thread([&data] {
                for (;;) {
                    KdicomImage im;
                    KZdicom_read_fileinfo(data.c_str(), "flat-1024-jpegls-1154b.dcm", &im, 1);
                }
            }).detach();
        usleep(300000);
        kill(getpid(), SIGTERM);
        for (;;) pause();
    }
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(folder_empty(tmp)) << "left in TMPDIR: " << std::filesystem::directory_iterator(tmp)->path();

    // what killed readers left: folders named for the reader above, which has ended
    const std::string dead = tmp + "/dicom_decode." + std::to_string(reader) + ".";
    std::filesystem::create_directories(dead + "a1b2c3/gdcm/deeper");
    kz_test::write_text(dead + "a1b2c3/gdcm/deeper/codec.tmp", "left");
    std::filesystem::create_directories(dead + "d4e5f6");
    const std::string outside = dir.file("outside");
    std::filesystem::create_directories(outside);
    kz_test::write_text(outside + "/kept", "kept");
    std::filesystem::create_directory_symlink(outside, dead + "link00");
    const std::vector<std::string> kept = {tmp + "/dicom_decode." + std::to_string(getpid()) + ".g7h8i9",
                                           tmp + "/dicom_decode.q1w2e3", tmp + "/other." + std::to_string(reader) + ".x"};
    for (const std::string& k : kept) std::filesystem::create_directories(k);
    {
        const kz_test::EnvSetting tmpdir("TMPDIR", tmp.c_str());
        // the two of TMPDIR, and whatever other killed readers left in /tmp, the fallback, which is swept too
        EXPECT_GE(KZdicom_remove_dead_temp_folders(), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(dead + "a1b2c3"));
    EXPECT_FALSE(std::filesystem::exists(dead + "d4e5f6"));
    EXPECT_TRUE(std::filesystem::is_symlink(dead + "link00"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/kept"));
    for (const std::string& k : kept) EXPECT_TRUE(std::filesystem::is_directory(k)) << k;
}

// A compressed file is read in a reader process of its own (a process sweeps once): where TMPDIR takes no folder the
// decoding programs get theirs in /tmp, and before its first decoding program the reader removes the folders that
// readers killed outright left in TMPDIR (named for their processes, which have ended), what they hold with them.
TEST(DicomHostile, ReaderFallsBackToTmpAndSweepsWhatKilledReadersLeft) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    ASSERT_FALSE(KZdicom_decoder_program().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    kz_test::TempDir dir;
    const std::string data = std::string(KZ_TEST_DATA_DIR) + "/dicom-flat";
    // the file read whole in a child whose TMPDIR is tmpdir: its exit code 0
    auto read_in_child = [&](const std::string& tmpdir) {
        const pid_t reader = fork();
        if (reader == 0) {
            setenv("TMPDIR", tmpdir.c_str(), 1);
            KdicomImage im;
            const bool ok = KZdicom_read_fileinfo(data.c_str(), "flat-1024-j2k-916b.dcm", &im, 1) == 1 &&
                            im.pixels.size() == size_t{1024} * 1024;
            _exit(ok ? 0 : 1);
        }
        int status = -1;
        if (reader < 0 || waitpid(reader, &status, 0) != reader) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(read_in_child(dir.file("no such folder")), 0) << "no decoding program's folder in /tmp";

    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string tmp = dir.file("tmp"), left = tmp + "/dicom_decode." + std::to_string(ended) + ".a1b2c3";
    std::filesystem::create_directories(left + "/gdcm");
    kz_test::write_text(left + "/gdcm/codec.tmp", "left");
    EXPECT_EQ(read_in_child(tmp), 0);
    EXPECT_FALSE(std::filesystem::exists(left));
}

// The decoding program dies with the reader's process: a reader killed while its decoding program waits for the
// next file leaves no decoding program running.
TEST(DicomHostile, DecodingProgramEndsWithItsReader) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    ASSERT_FALSE(KZdicom_decoder_program().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    kz_test::TempDir dir;
    Image src;
    src.rows = 32;
    src.cols = 32;
    const std::string in = put(dir, "src", make_file(src));
    ASSERT_TRUE(run_program({"gdcmconv", "--j2k", in, dir.file("enc")}));
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        KdicomImage im;
        const char r = KZdicom_read_fileinfo(dir.path().c_str(), "enc", &im, 1) == 1 ? '1' : '0';
        if (write(done[1], &r, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(done[1]);
    // the file read, the reader's child is the decoding program it keeps for the next file
    char r = 0;
    ASSERT_EQ(read(done[0], &r, 1), 1);
    close(done[0]);
    EXPECT_EQ(r, '1');
    // the child of whichever of the reader's threads started it
    pid_t decoder = -1;
    for (int k = 0; k < 500 && decoder < 0; ++k) {
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(reader) + "/task")) {
            std::ifstream kids(task.path() / "children");
            if (kids >> decoder) break;
            decoder = -1;
        }
        if (decoder < 0) usleep(20000);
    }
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    ASSERT_GT(decoder, 0) << "the reader started no decoding program";
    // gone, or ended and waiting to be reaped
    auto running = [decoder] {
        std::ifstream stat("/proc/" + std::to_string(decoder) + "/stat");
        std::string pid, name, state;
        return stat >> pid >> name >> state && state != "Z" && state != "X";
    };
    for (int k = 0; k < 150 && running(); ++k) usleep(20000);
    EXPECT_FALSE(running()) << "the decoding program " << decoder << " outlived its reader";
    if (running()) kill(decoder, SIGKILL);
}
