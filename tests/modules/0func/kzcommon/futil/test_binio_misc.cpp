#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "futil/KZbinio.h"
#include "misc/KZmisc.h"
#include "test_util.h"

namespace fs = std::filesystem;

TEST(BinIo, RoundTripIsLittleEndianFieldByField) {
    kz_test::TempDir dir;
    const std::string path = dir.file("a.bin");
    {
        kz::AtomicFile f(path);
        ASSERT_TRUE(f.is_open());
        kz::BinWriter w(f.handle());
        w.i32(0x01020304);
        w.f32(1.5f);
        w.f64(-2.25);
        w.i16(-2);
        w.text("ABC", 8);
        const int32_t arr[3] = {7, 8, 9};
        w.i32s(arr, 3);
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(f.commit());
    }
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    ASSERT_EQ(raw.size(), 4u + 4 + 8 + 2 + 8 + 12);
    EXPECT_EQ(raw[0], 0x04);
    EXPECT_EQ(raw[3], 0x01);
    EXPECT_EQ(raw[18], 'A');
    EXPECT_EQ(raw[21], 0);

    kz::BinReader r(path);
    int32_t i = 0;
    float f = 0;
    double d = 0;
    int16_t s = 0;
    char t[8];
    int32_t back[3];
    ASSERT_TRUE(r.i32(i) && r.f32(f) && r.f64(d) && r.i16(s) && r.text(t, 8) && r.i32s(back, 3));
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(s, -2);
    EXPECT_STREQ(t, "ABC");
    EXPECT_EQ(back[2], 9);
    EXPECT_EQ(r.remaining(), 0u);
    // reading past the end fails and the reader stays failed
    EXPECT_FALSE(r.i32(i));
    EXPECT_FALSE(r.ok());
}

TEST(BinIo, CountsFromFilesAreBoundedByTheRemainingBytes) {
    kz_test::TempDir dir;
    const std::string path = dir.file("b.bin");
    ASSERT_TRUE(kz::write_file_atomic(path, "12345678", 8));
    kz::BinReader r(path);
    EXPECT_TRUE(r.fits(2, 4));
    EXPECT_FALSE(r.fits(3, 4));
    EXPECT_FALSE(r.fits(-1, 4));
    EXPECT_FALSE(r.fits(INT64_MAX, 8));  // overflow of count * size
    float big[4];
    EXPECT_FALSE(r.f32s(big, 4));  // refused before reading
    EXPECT_FALSE(r.ok());
}

TEST(BinIo, FailedAtomicWriteKeepsThePreviousFile) {
    kz_test::TempDir dir;
    const std::string path = dir.file("keep.txt");
    ASSERT_TRUE(kz::write_file_atomic(path, "old", 3));
    {
        kz::AtomicFile f(path);
        ASSERT_TRUE(f.is_open());
        std::fputs("new and unfinished", f.handle());
        // no commit: destroyed without renaming
    }
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    EXPECT_EQ(std::string(raw.begin(), raw.end()), "old");
    // the temporary file is gone
    int n = 0;
    for (auto& e : fs::directory_iterator(dir.path())) (void)e, ++n;
    EXPECT_EQ(n, 1);
    // a folder that does not exist cannot be written
    kz::AtomicFile g(dir.file("no/such/dir/x"));
    EXPECT_FALSE(g.is_open());
}

// A large previous copy (its cached pages dropped while the new one is written, by a second thread or, recycled,
// by the streamed write itself piece by piece) stays whole through a write that is abandoned, an open that fails
// and a second open of the same file, and is replaced by the one committed.
TEST(BinIo, ALargeCopyStaysWholeUntilItsReplacementIsCommitted) {
    for (const bool recycle : {false, true}) {
        SCOPED_TRACE(recycle ? "recycled by the write" : "dropped by a second thread");
        kz_test::TempDir dir;
        const std::string path = dir.file("large.raw");
        std::vector<unsigned char> old((std::size_t(24) << 20) + 4097);
        for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<unsigned char>(i * 13 + i / 4099);
        ASSERT_TRUE(kz::write_file_atomic(path, old.data(), old.size()));
        std::vector<unsigned char> raw;
        {
            kz::AtomicFile f;
            f.recycle_replaced(recycle);
            ASSERT_TRUE(f.open(path));
            ASSERT_TRUE(f.write_streamed(old.data() + 7, old.size() / 2));  // half of its pages dropped
            ASSERT_TRUE(f.open(path));  // the first write abandoned
            std::fputs("unfinished too", f.handle());
        }
        ASSERT_TRUE(kz::read_file_bytes(path, raw));
        EXPECT_TRUE(raw == old);
        kz::AtomicFile f;
        f.recycle_replaced(recycle);
        ASSERT_TRUE(f.open(path));
        std::fputs("head", f.handle());
        ASSERT_TRUE(f.write_streamed(old.data() + 1, 100));
        ASSERT_TRUE(f.write_streamed(old.data() + 1, old.size() - 1));
        ASSERT_TRUE(f.commit());
        ASSERT_TRUE(kz::read_file_bytes(path, raw));
        std::vector<unsigned char> want{'h', 'e', 'a', 'd'};
        want.insert(want.end(), old.begin() + 1, old.begin() + 101);
        want.insert(want.end(), old.begin() + 1, old.end());
        EXPECT_TRUE(raw == want);
        int n = 0;
        for (auto& e : fs::directory_iterator(dir.path())) (void)e, ++n;
        EXPECT_EQ(n, 1);
    }
}

namespace {
int open_descriptors() {
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
}
// The descriptors open once the closing thread has had up to five seconds to come down to want.
int open_descriptors_settled(int want) {
    int now = open_descriptors();
    for (int wait = 0; wait < 500 && now != want; ++wait) {
        usleep(10000);
        now = open_descriptors();
    }
    return now;
}
}  // namespace

// The copy a write replaces is held open until its rename, then let go: small and large copies, replaced again
// and again or kept by an abandoned write, leave no descriptor open (the closing thread is given a few seconds).
TEST(BinIo, ReplacedCopiesAreLetGoOnceReplacedOrKept) {
    kz_test::TempDir dir;
    const int before = open_descriptors();
    for (const size_t size : {size_t(100), (size_t(16) << 20) + 1}) {
        SCOPED_TRACE(size);
        const std::string path = dir.file("copy" + std::to_string(size));
        std::vector<unsigned char> data(size, 7);
        ASSERT_TRUE(kz::write_file_atomic(path, data.data(), data.size()));
        for (int round = 0; round < 20; ++round) {
            data[round] = static_cast<unsigned char>(round);
            kz::AtomicFile f(path);
            ASSERT_TRUE(f.is_open());
            ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f.handle()), data.size());
            ASSERT_TRUE(f.commit());
        }
        EXPECT_EQ(open_descriptors_settled(before), before);
        {
            kz::AtomicFile f(path);
            ASSERT_TRUE(f.is_open());
            std::fputs("abandoned", f.handle());
            f.abandon();
            EXPECT_EQ(open_descriptors(), before);  // the kept copy let go at once
        }
        std::vector<unsigned char> raw;
        ASSERT_TRUE(kz::read_file_bytes(path, raw));
        EXPECT_TRUE(raw == data);
    }
    EXPECT_EQ(open_descriptors_settled(before), before);
}

// In a child made by fork() without exec (the closing thread stayed behind in the parent, perhaps holding its
// lock), a replaced copy is let go by the write itself: none is left open and the write never waits.
TEST(BinIo, ReplacedCopiesAreLetGoInAChildMadeByFork) {
    kz_test::TempDir dir;
    const std::string path = dir.file("copy");
    const std::vector<unsigned char> data(100, 7);
    ASSERT_TRUE(kz::write_file_atomic(path, data.data(), data.size()));
    ASSERT_TRUE(kz::write_file_atomic(path, data.data(), data.size()));  // the closing thread is running now
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int before = open_descriptors();
        const bool written = kz::write_file_atomic(path, data.data(), data.size());
        _exit(written && open_descriptors_settled(before) == before ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    for (int wait = 0; wait < 3000 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++wait) usleep(10000);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the child's write did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a replaced copy was left open in the child";
}

// Large copies replaced one after another are let go by this process alone, on its closing thread: no child
// process holds one, every descriptor comes down to where it was, and the file reads back as last written.
TEST(BinIo, ReplacedLargeCopiesAreLetGoByThisProcessAlone) {
    kz_test::TempDir dir;
    const std::string path = dir.file("copy");
    std::vector<unsigned char> data((size_t(4) << 20) + 3, 7);
    ASSERT_TRUE(kz::write_file_atomic(path, data.data(), data.size()));
    const int before = open_descriptors();
    for (unsigned char round = 0; round < 3; ++round) {
        data[round] = round;
        ASSERT_TRUE(kz::write_file_atomic(path, data.data(), data.size()));
    }
    EXPECT_EQ(open_descriptors_settled(before), before);
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child process was started";
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    EXPECT_TRUE(raw == data);
}

// A mapped range reads the file's bytes from an offset off any page boundary, before and after its pages are
// released; a range past the file's end is not mapped.
TEST(BinIo, FileMapReadsTheRangeBeforeAndAfterItsPagesAreReleased) {
    kz_test::TempDir dir;
    const std::string path = dir.file("m.bin");
    std::vector<unsigned char> bytes(5 * 4096 + 123);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    ASSERT_TRUE(kz::write_file_atomic(path, bytes.data(), bytes.size()));
    kz::BinReader r(path);
    ASSERT_TRUE(r.ok());
    const uint64_t at = 4096 + 1001;
    const size_t n = bytes.size() - at;
    const kz::FileMap m(r, at, n);
    ASSERT_TRUE(m.ok());
    const std::vector<unsigned char> want(bytes.begin() + at, bytes.end());
    EXPECT_EQ(std::vector<unsigned char>(m.data(), m.data() + n), want);
    m.drop(0, n);
    m.drop(100, 5000);
    EXPECT_EQ(std::vector<unsigned char>(m.data(), m.data() + n), want);
    EXPECT_FALSE(kz::FileMap(r, at, n + 1).ok());
    EXPECT_FALSE(kz::FileMap(r, 0, 0).ok());
}

// The resident kB of the mapping of this process that holds p (its "Rss:" line in /proc/self/smaps), -1 where none.
static long mapped_rss_kb(const void* p) {
    std::ifstream in("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
            inside = lo <= at && at < hi;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            return std::atol(line.c_str() + 4);
        }
    }
    return -1;
}

// A range of 12 MB and more (here 66 MB, and 13 MB just above the bound) reads the same bytes before and after its
// blocks are released part by part, and what was released stays released: after a drop up to its end it holds at
// most one 2 MB block (and the page before its first byte) however the file cache holds the file; a drop inside
// one block releases nothing of it.
TEST(BinIo, FileMapOfALargeRangeReleasesWhatWasReadInWholeBlocks) {
    kz_test::TempDir dir;
    const std::string path = dir.file("big.bin");
    constexpr size_t kMB = size_t(1) << 20;
    for (size_t size : {66 * kMB + 4321, 13 * kMB + 4321}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> bytes(size);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 4093);
        ASSERT_TRUE(kz::write_file_atomic(path, bytes.data(), bytes.size()));
        kz::BinReader r(path);
        ASSERT_TRUE(r.ok());
        const uint64_t at = 3 * 4096 + 77;
        const size_t n = bytes.size() - at;
        const kz::FileMap m(r, at, n);
        ASSERT_TRUE(m.ok());
        auto same = [&](size_t i, size_t j) { return std::memcmp(m.data() + i, bytes.data() + at + i, j - i) == 0; };
        ASSERT_TRUE(same(0, n));
        ASSERT_GE(mapped_rss_kb(m.data()), static_cast<long>(n / 1024) * 9 / 10);  // all of it read: resident
        // part by part, as a reader goes: every byte up to j read, then the blocks before the one holding j released
        for (size_t j = 0; j < n;) {
            const size_t next = std::min(n, j + 3 * kMB + 1234);
            ASSERT_TRUE(same(j, next));
            m.drop(j, next);
            j = next;
        }
        EXPECT_LE(mapped_rss_kb(m.data() + n - 1), 2 * 1024 + 4);
        // read again whole, a drop inside one 2 MB block keeps it
        ASSERT_TRUE(same(0, n));
        const long whole = mapped_rss_kb(m.data());
        const uintptr_t b = (reinterpret_cast<uintptr_t>(m.data()) + 4 * kMB) & ~uintptr_t(2 * kMB - 1);
        const size_t i = b - reinterpret_cast<uintptr_t>(m.data());
        m.drop(i + 100, i + 2 * kMB - 100);
        EXPECT_EQ(mapped_rss_kb(m.data()), whole);
        m.drop(i, i + 2 * kMB);
        EXPECT_LE(mapped_rss_kb(m.data()), whole - 2 * 1024);
        EXPECT_TRUE(same(0, n));
    }
}

// A file cut while mapped: the read past its new end comes back as a failure of the guarded read, not as the end
// of the process, and a later guarded read of what is left succeeds.
TEST(BinIo, FileMapReadOfACutFileFailsInsteadOfEndingTheProcess) {
    kz_test::TempDir dir;
    const std::string path = dir.file("cut.bin");
    const std::vector<unsigned char> bytes(8 * 4096, 5);
    ASSERT_TRUE(kz::write_file_atomic(path, bytes.data(), bytes.size()));
    kz::BinReader r(path);
    ASSERT_TRUE(r.ok());
    const kz::FileMap m(r, 0, bytes.size());
    ASSERT_TRUE(m.ok());
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    unsigned sum = 0;
    int reached = 0;
    EXPECT_FALSE(m.guarded([&] {
        for (size_t i = 0; i < bytes.size(); i += 4096, ++reached) sum += static_cast<const volatile unsigned char*>(m.data())[i];
    }));
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(sum, 5u);
    EXPECT_TRUE(m.guarded([&] { sum += static_cast<const volatile unsigned char*>(m.data())[10]; }));
    EXPECT_EQ(sum, 10u);
}

// A large block goes to the descriptor in pieces behind what the stream holds: the file has every byte in order
// (small and large blocks, buffered text before and after), and a write refused part way is reported.
TEST(BinIo, StreamedBlocksKeepTheStreamOrderAndReportFailures) {
    kz_test::TempDir dir;
    const std::string path = dir.file("big.raw");
    std::vector<char> big((std::size_t(8) << 20) * 3 + 12345);  // three pieces and a part
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4099);
    const std::size_t sizes[] = {100, big.size()};
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        kz::AtomicFile f(path);
        ASSERT_TRUE(f.is_open());
        std::fputs("head", f.handle());
        ASSERT_TRUE(kz::write_streamed(f.handle(), big.data(), n));
        std::fputs("tail", f.handle());
        ASSERT_TRUE(f.commit());
        std::vector<unsigned char> raw;
        ASSERT_TRUE(kz::read_file_bytes(path, raw));
        const std::string want = "head" + std::string(big.data(), n) + "tail";
        ASSERT_EQ(raw.size(), want.size());
        EXPECT_TRUE(std::string(raw.begin(), raw.end()) == want);
    }
    // the file may not grow past 20 MiB: the block is refused in its third piece
    kz::AtomicFile f(dir.file("short.raw"));
    ASSERT_TRUE(f.is_open());
    {
        kz_test::FileSizeLimit limit(std::uint64_t(20) << 20);
        if (!limit.ok()) GTEST_SKIP() << "the file size limit could not be set";
        EXPECT_FALSE(kz::write_streamed(f.handle(), big.data(), big.size()));
    }
    f.abandon();
}

TEST(Misc, AllocationAndRelease) {
    int* p = reinterpret_cast<int*>(0x1);
    EXPECT_EQ(do_K_ALLOC(&p, 4, 0), 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(do_K_ALLOC(&p, 4, -3), 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(do_K_ALLOC(&p, 4, 5), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[4], 0);
    Kfree(&p);
    EXPECT_EQ(p, nullptr);
    Kfree(&p);  // second release does nothing
    EXPECT_EQ(do_K_ALLOC_raw(nullptr, 4, 5), -1);
    // a product beyond the address space is refused, not wrapped
    double* q = nullptr;
    if (sizeof(size_t) == 4) {
        EXPECT_EQ(do_K_ALLOC(&q, 0x10000, 0x10000), -1);
    }
}

TEST(Misc, CountedString) {
    Kstring s{0, nullptr};
    set_string(&s, "");
    EXPECT_EQ(s.len, 1);
    ASSERT_NE(s.str, nullptr);
    EXPECT_EQ(s.str[0], '\0');
    set_string(&s, "truss");
    EXPECT_EQ(s.len, 6);
    EXPECT_STREQ(s.str, "truss");
    free_string(&s);
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(s.str, nullptr);
    free_string(&s);
}

TEST(Misc, TrimmingKeepsWholeCharacters) {
    char out[64];
    struct Case {
        const char* in;
        uint64_t limit;
        const char* mode;
        const char* want;
        long measure;
    } cases[] = {
        {"abc", 3, "w", "abc", 3},
        {"abc", 2, "w", "ab", 2},
        {"\xE6\x97\xA5\xE6\x9C\xAC" "a", 3, "w", "\xE6\x97\xA5", 2},
        {"\xE6\x97\xA5\xE6\x9C\xAC" "a", 4, "w", "\xE6\x97\xA5\xE6\x9C\xAC", 4},
        {"\xE6\x97\xA5\xE6\x9C\xAC", 5, "b", "\xE6\x97\xA5", 3},  // never half a character
        {"", 5, "b", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_mbs(c.in, c.limit, out, sizeof out, c.mode), c.measure) << c.in;
        EXPECT_STREQ(out, c.want);
    }
    EXPECT_EQ(trim_mbs_by_width(nullptr, 3, out, sizeof out), -1);
    EXPECT_EQ(trim_mbs_by_bytes("\xFF\xFE", 3, out, sizeof out), -1);  // invalid sequence
    char same[] = "abcdef";
    EXPECT_EQ(trim_mbs_by_bytes(same, 3, same, sizeof same), 3);  // in place
    EXPECT_STREQ(same, "abc");
}

// Quoted text made printable: control characters, DEL and bytes of no whole UTF-8 character as \xNN, whole
// characters (Japanese text among them) kept, line breaks only where asked; a printable text stays as it is.
TEST(Misc, PrintableTextEscapesWhatCannotBeShown) {
    const struct {
        std::string in;
        bool newlines;
        std::string want;
    } cases[] = {
        {"plain text 1.5E+03 ***", false, "plain text 1.5E+03 ***"},
        {std::string("a\0b\x01\x1b[31m\x7f", 10), false, "a\\x00b\\x01\\x1b[31m\\x7f"},
        {"two\nlines\r", false, "two\\x0alines\\x0d"},
        {"two\nlines", true, "two\nlines"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", false, "\xE6\x97\xA5\xE6\x9C\xAC"},           // whole characters
        {"\xE6\x97x", false, "\\xe6\\x97x"},                                        // a character cut short
        {"\xff\xfe\xc0\xaf", false, "\\xff\\xfe\\xc0\\xaf"},                        // no UTF-8 at all, overlong
        {"\xED\xA0\x80", false, "\\xed\\xa0\\x80"},                                 // a surrogate
        {"\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},                          // four bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kz::printable_text(c.in, c.newlines), c.want) << c.in;
        EXPECT_EQ(kz::printable_text(c.want, c.newlines), c.want) << c.want;  // printable already
    }
}

TEST(Misc, LanguageCheckIsExactAndNotCached) {
    const char* old = std::getenv("XP_LANG");
    std::string saved = old ? old : "";
    for (auto [val, want] : {std::pair<const char*, int>{"C", 1}, {"c", 0}, {"C ", 0}, {"ja", 0}}) {
        setenv("XP_LANG", val, 1);
        EXPECT_EQ(KZlang_check_lang(), want) << val;
    }
    unsetenv("XP_LANG");
    EXPECT_EQ(KZlang_check_lang(), 0);
    if (old) setenv("XP_LANG", saved.c_str(), 1);
    EXPECT_GE(get_number_of_processors(), 1);
}

namespace {
std::string g_reported;
void capture(const std::string& t) { g_reported += t; }
}  // namespace

TEST(Misc, CheckReportGoesThroughTheHookOnly) {
    g_reported.clear();
    kz::set_check_reporter(nullptr);
    EXPECT_EQ(do_K_CHECK(1, "x > 0", "C:\\src\\a.c", 12, "f"), 1);
    EXPECT_TRUE(g_reported.empty());
    kz::set_check_reporter(capture);
    EXPECT_EQ(do_K_CHECK(0, "x > 0", "C:\\src\\a.c", 12, "f"), 0);
    EXPECT_TRUE(g_reported.empty());
    EXPECT_EQ(do_K_CHECK(1, "x > 0", "C:\\src\\a.c", 12, "f"), 1);
    EXPECT_EQ(g_reported, "a.c: In function `f':\na.c:12: error: x > 0\n");
    kz::set_check_reporter(nullptr);
}
