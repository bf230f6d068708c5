#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "modules/0func/kzcommon/files_test_util.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// "\x95\x5C" is a double-byte character whose second byte is a backslash.
const char* const kKanji5C = "\x95\x5C";

}  // namespace

TEST(FutilScan, ClassesAndLastSeparator) {
    // A bad second byte: the class scan restarts after it; the other scans keep looking for a second byte.
    const char* t = "\x81\x20\x81\x5C";
    // lead bytes 0x81-0x9F and 0xE0-0xFC; trail bytes 0x40-0xFC but 0x7F
    const struct {
        const char* text;
        const char* classes;
    } scans[] = {{t, "1020"},
                 {"\x81\x7F\x41", "102"},
                 {"\xE0\x40\xFC\xFC\xEF\x80", "121212"},
                 {"\x9F\x40\xA0\x40\xDF\x40\xFD\x40", "12000000"},
                 {"\x80\x40\x81\x3F\x41", "00102"}};
    for (const auto& c : scans) {
        char list[16] = {};
        KZfutil_check_kanji_list(c.text, list);
        EXPECT_STREQ(list, c.classes) << c.classes;
    }
    EXPECT_EQ(KZfutil_check_kanji(t, 2), 1);
    EXPECT_EQ(KZfutil_check_kanji(t, 3), 2);
    EXPECT_EQ(KZfutil_check_kanji(t, 4), 0);
    EXPECT_EQ(KZfutil_check_kanji(t, -1), 0);

    const std::string s = std::string("a\\b") + kKanji5C;
    EXPECT_EQ(KZfutil_avsbug_strrchr(s.c_str(), '\\'), s.c_str() + 1);
    EXPECT_EQ(KZfutil_avsbug_strrchr("abc", '\\'), nullptr);
    const char* lead = "\\abc";
    EXPECT_EQ(KZfutil_avsbug_strrchr(lead, '\\'), lead);
}

TEST(FutilNames, DerivationTable) {
    const std::string kdir = std::string("C:\\") + kKanji5C + "\\file.sys";
    struct Case {
        const char* what;
        std::string path;
        const char* ext;  // for get_filname
        int rc;
        std::string out;
    };
    const Case filname[] = {
        {"dot before separator kept", "C:\\data.old\\case", ".sys", 1, "C:\\data.old\\case.sys"},
        {"last extension replaced", "case.old.ctm", ".roi", 1, "case.old.roi"},
        {"slash separator", "/w/d.x/case", ".set", 1, "/w/d.x/case.set"},
        {"extension replaced", "/w/case.sys", ".Bdsp", 1, "/w/case.Bdsp"},
        {"empty path", "", ".sys", 0, ""},
    };
    for (const Case& c : filname) {
        char out[KZ_PATH_LEN] = "";
        EXPECT_EQ(KZfutil_get_filname(c.path.c_str(), c.ext, out), c.rc) << c.what;
        EXPECT_EQ(std::string(out), c.out) << c.what;
    }

    char out[KZ_PATH_LEN];
    EXPECT_EQ(KZfutil_get_name_proj("/w/dir.x/case.sys", out), 1);
    EXPECT_STREQ(out, "case");
    EXPECT_EQ(KZfutil_get_name_proj("C:\\w\\case", out), 1);
    EXPECT_STREQ(out, "case");
    EXPECT_EQ(KZfutil_get_name_proj("case.sys", out), 1);
    EXPECT_STREQ(out, "case");
    EXPECT_EQ(KZfutil_get_name_file("/w/case.sys", out), 1);
    EXPECT_STREQ(out, "case.sys");
    EXPECT_EQ(KZfutil_get_filtype("C:\\a.b\\name", out), -1);
    EXPECT_EQ(KZfutil_get_filtype("/a/name", out), -1);
    EXPECT_EQ(KZfutil_get_filtype("/a.b/name.Bdsp", out), 1);
    EXPECT_STREQ(out, ".Bdsp");
    EXPECT_EQ(KZfutil_get_dirname("/w/case.sys", out), 1);
    EXPECT_STREQ(out, "/w");
    EXPECT_EQ(KZfutil_get_dirname("/case.sys", out), 1);
    EXPECT_STREQ(out, "/");
    EXPECT_EQ(KZfutil_get_dirname("case.sys", out), 1);
    EXPECT_STREQ(out, "case.sys");
    EXPECT_EQ(KZfutil_get_dirname_unix("C:\\a\\b/c", out), 1);
    EXPECT_STREQ(out, "C:\\a\\b");

    // A backslash that is the second byte of a double-byte character never separates.
    EXPECT_EQ(KZfutil_get_dirname(kdir.c_str(), out), 1);
    EXPECT_EQ(std::string(out), std::string("C:\\") + kKanji5C);
    EXPECT_EQ(KZfutil_get_name_file((std::string("C:\\dir") + kKanji5C).c_str(), out), 1);
    EXPECT_EQ(std::string(out), std::string("dir") + kKanji5C);
}

TEST(FutilNames, LongPathsAreRefusedNotCut) {
    const std::string ok(507, 'a');   // 507 + ".sys" = 511 bytes
    const std::string big(508, 'a');  // 512 bytes with ".sys"
    char out[KZ_PATH_LEN];
    EXPECT_EQ(KZfutil_get_filname(ok.c_str(), ".sys", out), 1);
    EXPECT_EQ(std::strlen(out), 511u);
    std::strcpy(out, "keep");
    EXPECT_EQ(KZfutil_get_filname(big.c_str(), ".sys", out), 0);
    EXPECT_STREQ(out, "keep");
    const std::string huge(600, 'b');
    EXPECT_EQ(KZfutil_get_name(huge.c_str(), out), 0);
    EXPECT_EQ(KZfutil_get_dirname(huge.c_str(), out), 0);
    EXPECT_EQ(KZfutil_exist_file(huge.c_str()), -1);
    KZfutil_avsbug_copy_addyen2ascii(std::string(300, '\\').c_str(), out);  // would need 600 bytes
    EXPECT_STREQ(out, "");
}

TEST(FutilNames, ConversionCopies) {
    const std::string in = std::string("a\\b") + kKanji5C + "\\c";
    char out[KZ_PATH_LEN];
    KZfutil_avsbug_copy_addyen(in.c_str(), out);
    EXPECT_EQ(std::string(out), std::string("a\\\\b") + kKanji5C + "\\\\c");
    KZfutil_avsbug_copy_addyen2ascii(in.c_str(), out);
    EXPECT_EQ(std::string(out), std::string("a\\\\b\x95\\\\\\\\c"));
    KZfutil_avsbug_copy_addunix(in.c_str(), out);
    EXPECT_EQ(std::string(out), std::string("a/b") + kKanji5C + "/c");
    KZfutil_reset_fname_tounix(in.c_str(), out);
    EXPECT_EQ(std::string(out), std::string("a/b") + kKanji5C + "/c");

    std::strcpy(out, "/w/");
    KZfutil_avsbug_added_string("case", out);
    EXPECT_STREQ(out, "/w/case");

    const struct {
        const char* value;
        const char* dir;
    } pref[] = {{"d:/data/ \n", "d:/data"}, {"C:\\work\\", "C:/work"}, {"", "/"}, {"/", "/"}, {"/srv/x", "/srv/x"}};
    for (const auto& c : pref) {
        KZfutil_reset_file_pcunix(c.value, out);
        EXPECT_STREQ(out, c.dir) << c.value;
    }
}

TEST(FutilNames, XpPathExpansionThroughHook) {
    kz::set_xp_path_expander([](const std::string& in, std::string& out) {
        out = "/opt/xp" + in.substr(11);
        return true;
    });
    char out[KZ_PATH_LEN];
    EXPECT_EQ(KZfutil_get_filname("$XP_PATH<0>/lib/a.sys", ".set", out), 1);
    EXPECT_STREQ(out, "/opt/xp/lib/a.set");
    EXPECT_EQ(KZfutil_get_dirname("$XP_PATH<0>/lib/a.sys", out), 1);
    EXPECT_STREQ(out, "/opt/xp/lib");
    EXPECT_EQ(KZfutil_get_filtype("$XP_PATH<0>/lib/a.sys", out), 1);
    EXPECT_STREQ(out, ".sys");
    kz::set_xp_path_expander(nullptr);
    EXPECT_EQ(KZfutil_get_dirname("$XP_PATH<0>/lib/a.sys", out), 1);
    EXPECT_STREQ(out, "$XP_PATH<0>/lib");
}

TEST(FutilNames, TemporaryNames) {
    kz_test::TempDir dir;
    const std::string d = dir.path();
    char out[KZ_PATH_LEN];
    EXPECT_EQ(KZfutil_get_tmpname(d.c_str(), out), 1);
    EXPECT_EQ(std::string(out), d + "/vx_tmp.sys");
    EXPECT_EQ(KZfutil_get_tmpname((d + "/").c_str(), out), 1);
    EXPECT_EQ(std::string(out), d + "/vx_tmp.sys");
    EXPECT_EQ(KZfutil_get_numtmpname(d.c_str(), 7, out), 1);
    EXPECT_EQ(std::string(out), d + "/no007.tmp");
    EXPECT_EQ(KZfutil_get_numtmpname(d.c_str(), 0, out), 1);
    EXPECT_EQ(std::string(out), d + "/no000.tmp");
    EXPECT_EQ(KZfutil_get_numtmpname(d.c_str(), 999, out), 1);
    EXPECT_EQ(std::string(out), d + "/no999.tmp");
    EXPECT_EQ(KZfutil_get_arbtmpname(d.c_str(), "part", ".stl", out), 1);
    EXPECT_EQ(std::string(out), d + "/part.stl");

    std::strcpy(out, "keep");
    EXPECT_EQ(KZfutil_get_numtmpname(d.c_str(), 1000, out), 0);
    EXPECT_EQ(KZfutil_get_numtmpname(d.c_str(), -1, out), 0);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(KZfutil_get_tmpname("", out), 0);
    EXPECT_EQ(KZfutil_get_tmpname((d + "/missing").c_str(), out), -1);
    const std::string cwd = fs::current_path().string();
    KZfutil_get_tmpname(d.c_str(), out);
    EXPECT_EQ(fs::current_path().string(), cwd);
}

TEST(FutilDir, ListsPlainFilesSortedAndCapped) {
    kz_test::TempDir dir;
    kz_test::put_file(dir.file("b.sys"), "b");
    kz_test::put_file(dir.file("a.set"), "a");
    kz_test::put_file(dir.file(".hidden"), "h");
    fs::create_directory(dir.file("sub"));
    KdirInfo info;
    KZfutil_dirinfo_init(&info);
    ASSERT_EQ(KZfutil_get_allname(dir.path().c_str(), &info), 1);
    ASSERT_EQ(info.nfile, 2);
    EXPECT_STREQ(info.filename[0], "a.set");
    EXPECT_STREQ(info.filename[1], "b.sys");
    EXPECT_EQ(info.filename[2], nullptr);
    EXPECT_EQ(std::string(info.dirname), dir.path());
    KZfutil_dirinfo_free(&info);
    EXPECT_EQ(info.nfile, 0);
    KZfutil_dirinfo_free(&info);

    // An unreadable or missing folder gives -1 and an empty record, never another folder's names.
    EXPECT_EQ(KZfutil_get_allname(dir.file("missing").c_str(), &info), -1);
    EXPECT_EQ(info.nfile, 0);
    EXPECT_STREQ(info.dirname, "");
    EXPECT_EQ(KZfutil_get_allname(dir.file("a.set").c_str(), &info), -1);
    EXPECT_EQ(info.nfile, 0);

    kz_test::TempDir many;
    for (int i = 0; i < KZ_DIRINFO_MAX + 1; ++i) {
        std::FILE* f = std::fopen(many.file("f" + std::to_string(i)).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_EQ(KZfutil_get_allname(many.path().c_str(), &info), 1);
    EXPECT_EQ(info.nfile, KZ_DIRINFO_MAX);
    KZfutil_dirinfo_free(&info);
}

TEST(FutilFiles, ExistenceSizeAndDate) {
    kz_test::TempDir dir;
    const std::string f = dir.file("a.bin");
    kz_test::put_file(f, "12345");
    EXPECT_EQ(KZfutil_exist_file(f.c_str()), 1);
    EXPECT_EQ(KZfutil_exist_file(dir.path().c_str()), -1);
    EXPECT_EQ(KZfutil_exist_file(dir.file("none").c_str()), -1);

    float size = -1;
    EXPECT_EQ(KZfutil_exist_filesize(f.c_str(), &size), 1);
    EXPECT_EQ(size, 5.0f);
    EXPECT_EQ(KZfutil_exist_filesize(dir.path().c_str(), &size), -1);
    EXPECT_EQ(size, 0.0f);
    // Sizes beyond 4 GiB (a sparse file takes no space).
    const std::string big = dir.file("big.bin");
    kz_test::put_file(big, "");
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);
    EXPECT_EQ(KZfutil_exist_filesize(big.c_str(), &size), 1);
    EXPECT_EQ(size, static_cast<float>(5LL << 30));

    char date[26];
    EXPECT_EQ(KZfutil_exist_filedate(f.c_str(), date), 1);
    EXPECT_EQ(std::strlen(date), 24u);
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[13], ':');
    EXPECT_EQ(KZfutil_exist_filedate(dir.file("none").c_str(), date), -1);
    EXPECT_STREQ(date, "");
}

TEST(FutilFiles, CopyReplacesOnlyOnSuccess) {
    kz_test::TempDir dir;
    const std::string src = dir.file("src.bin"), dst = dir.file("dst.bin");
    std::string payload(3 * 1000 * 1000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    kz_test::put_file(src, payload);
    kz_test::put_file(dst, "old target");
    EXPECT_EQ(KZfutil_copy_file(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(kz_test::file_text(dst), payload);

    kz_test::put_file(dst, "old target");
    EXPECT_EQ(KZfutil_copy_file(dir.file("missing").c_str(), dst.c_str()), -1);
    EXPECT_EQ(kz_test::file_text(dst), "old target");
    // A read error (the source is a folder) is a failure, not a short copy reported as success.
    fs::create_directory(dir.file("folder"));
    EXPECT_EQ(KZfutil_copy_file(dir.file("folder").c_str(), dst.c_str()), -1);
    EXPECT_EQ(kz_test::file_text(dst), "old target");
    // Copy into a missing folder fails; nothing is left behind anywhere.
    EXPECT_EQ(KZfutil_copy_file(src.c_str(), dir.file("no/dst.bin").c_str()), -1);
    // Copy onto itself keeps the content.
    EXPECT_EQ(KZfutil_copy_file(dst.c_str(), dst.c_str()), 1);
    EXPECT_EQ(kz_test::file_text(dst), "old target");
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) n += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(n, 2);
}

TEST(FutilFiles, DeleteMoveAppend) {
    kz_test::TempDir dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    kz_test::put_file(a, "AAA");
    EXPECT_EQ(KZfutil_delete_file(dir.path().c_str()), 0);
    EXPECT_EQ(KZfutil_delete_file(dir.file("none").c_str()), 0);

    kz_test::put_file(b, "old");
    EXPECT_EQ(KZfutil_move_file(a.c_str(), b.c_str()), 1);
    EXPECT_EQ(kz_test::file_text(b), "AAA");
    EXPECT_FALSE(fs::exists(a));
    // A missing source leaves the target alone.
    EXPECT_EQ(KZfutil_move_file(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(kz_test::file_text(b), "AAA");

    kz_test::put_file(a, "xy");
    EXPECT_EQ(KZfutil_add_file(a.c_str(), b.c_str()), 1);
    EXPECT_EQ(kz_test::file_text(b), "AAAxy");
    EXPECT_EQ(KZfutil_add_file(a.c_str(), dir.file("new").c_str()), 1);
    EXPECT_EQ(kz_test::file_text(dir.file("new")), "xy");
    EXPECT_EQ(KZfutil_add_file(b.c_str(), b.c_str()), 1);  // ends after one copy of itself
    EXPECT_EQ(kz_test::file_text(b), "AAAxyAAAxy");
    EXPECT_EQ(KZfutil_add_file(dir.file("none").c_str(), b.c_str()), -1);
    EXPECT_EQ(kz_test::file_text(b), "AAAxyAAAxy");

    EXPECT_EQ(KZfutil_delete_file(b.c_str()), 1);
    EXPECT_FALSE(fs::exists(b));
}

TEST(FutilFiles, SwapExchangesOrLeavesBothUnchanged) {
    kz_test::TempDir dir;
    const std::string a = dir.file("a.sys"), b = dir.file("b.sys");
    using SwapFn = int (*)(const std::string&, const std::string&);
    const SwapFn ways[] = {[](const std::string& x, const std::string& y) { return KZfutil_swap_file(x.c_str(), y.c_str()); },
                           kz::swap_by_renames};
    for (SwapFn swap : ways) {
        kz_test::put_file(a, "first");
        kz_test::put_file(b, "second");
        kz_test::put_file(b + ".tt", "bystander");
        EXPECT_EQ(swap(a, b), 1);
        EXPECT_EQ(kz_test::file_text(a), "second");
        EXPECT_EQ(kz_test::file_text(b), "first");
        EXPECT_EQ(kz_test::file_text(b + ".tt"), "bystander");

        // A missing first file: the second keeps its name and content, no temporary name remains.
        fs::remove(a);
        EXPECT_EQ(swap(a, b), -1);
        EXPECT_EQ(kz_test::file_text(b), "first");
        EXPECT_FALSE(fs::exists(a));
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) n += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(n, 2);
        fs::remove(b + ".tt");
    }
}

// Every writer names its temporaries by one rule, and the clean-up knows them by it: only names of that rule, only
// those of processes that have ended, only under the prefix asked for.
TEST(FutilTemps, OneNamingRuleAndTheCleanUpThatKnowsIt) {
    kz_test::TempDir d;
    std::string made;
    const int fd = kz::create_temp_beside(d.file("case.sys"), kz::kTempTag, made);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(kz::temp_owner(fs::path(made).filename().string()), static_cast<long>(getpid()));
    kz::AtomicFile f;
    ASSERT_TRUE(f.open(d.file("case.set")));
    EXPECT_EQ(kz::temp_owner(fs::path(f.temp_path()).filename().string()), static_cast<long>(getpid()));
    f.abandon();
    std::string bak;
    ASSERT_TRUE(kz::make_temp_beside(d.file("case.geom"), kz::kBackupTag, bak));
    EXPECT_EQ(kz::temp_owner(fs::path(bak).filename().string()), static_cast<long>(getpid()));
    fs::remove(made);
    fs::remove(bak);

    struct Name {
        const char* name;
        long owner;
    };
    const Name names[] = {
        {"case.sys.tmp4242.0.17", 4242},  {"case.geom.bak77.3.65535", 77}, {"case.set.tmp4242.5", 4242},
        {"EXEC.INP.tmp9.1.2", 9},         {"case.set.tmp12.1.2.tmp13.4.5", 13},
        {"case.sys", 0},                  {"case.sys.tmp", 0},             {"case.sys.tmp12", 0},
        {"case.sys.tmp12.", 0},           {"case.sys.tmp12.1.2.3", 0},     {"case.sys.tmpx1.2", 0},
        {"case.sys.new12.1.2", 0},        {".tmp12.1.2", 0},               {"case.sys.tmp123456789012.1.2", 0},
    };
    for (const Name& n : names) EXPECT_EQ(kz::temp_owner(n.name), n.owner) << n.name;

    // a process that has ended, this one, and the parent that runs it
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child), self = std::to_string(getpid()), parent = std::to_string(getppid());
    const std::vector<std::string> files = {"case.sys.tmp" + dead + ".0.1", "case.set.tmp" + dead + ".4",
                                            "case.roi.bak" + dead + ".2.3", "case.sys.tmp" + self + ".0.1",
                                            "case.sys.tmp" + parent + ".0.1", "other.sys.tmp" + dead + ".0.1",
                                            "case.sys.keep" + dead + ".0.1", "case.sys"};
    for (const std::string& n : files) std::ofstream(d.file(n)) << n;
    fs::create_directory(d.file("case.ctm.tmp" + dead + ".0.2"));  // a folder under such a name stays
    EXPECT_EQ(kz::remove_dead_temps(d.path(), "case."), 3);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(d.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = {"case.ctm.tmp" + dead + ".0.2", "case.sys", "case.sys.keep" + dead + ".0.1",
                                     "case.sys.tmp" + parent + ".0.1", "case.sys.tmp" + self + ".0.1",
                                     "other.sys.tmp" + dead + ".0.1"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
}

namespace {

// A run in a child process that makes its own folder in place with prefix "run-" (a file in it) and tells its
// path; it ends at once, or lives until the write end `until_write` of the pipe `until` is closed.
struct FolderRun {
    pid_t pid = -1;
    std::string folder;
};
FolderRun folder_run(const std::string& place, int until = -1, int until_write = -1) {
    int tell[2];
    if (pipe(tell) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(tell[0]);
        if (until_write >= 0) close(until_write);
        std::string made;
        if (!kz::make_owned_folder(place, "run-", made)) _exit(1);
        std::ofstream(made + "/work.tmp") << "work";
        made += '\n';
        if (write(tell[1], made.data(), made.size()) != static_cast<ssize_t>(made.size())) _exit(1);
        char c;
        if (until >= 0) while (read(until, &c, 1) > 0) {
            }
        _exit(0);
    }
    close(tell[1]);
    FolderRun r{pid, ""};
    char c;
    while (read(tell[0], &c, 1) == 1 && c != '\n') r.folder += c;
    close(tell[0]);
    return r;
}

// Waits until the process has ended without reaping it: a zombie.
bool ended_unreaped(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0;
}

}  // namespace

// A sweep takes a folder for dead only where its maker cannot be alive: its lock free (a maker reaped, or ended
// and not yet reaped), or, without a lock, its process gone; a live maker keeps its folder whatever its process
// number means here (a run of another container), and another user's folder stays.
TEST(FutilFolders, ASweepRemovesTheFoldersOfRunsThatCannotBeAlive) {
    kz_test::TempDir d;
    const std::string place = d.path();
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string gone_pid = std::to_string(gone);

    FolderRun reaped = folder_run(place);
    ASSERT_EQ(waitpid(reaped.pid, nullptr, 0), reaped.pid);
    FolderRun zombie = folder_run(place);
    // a maker ended before its lock was made, not yet reaped: known by its process alone
    const pid_t bare = fork();
    if (bare == 0) _exit(0);
    const std::string bare_folder = place + "/run-" + std::to_string(bare) + ".abc123";
    fs::create_directories(bare_folder + "/deeper");
    std::ofstream(bare_folder + "/deeper/left") << "left";
    ASSERT_TRUE(ended_unreaped(zombie.pid));
    ASSERT_TRUE(ended_unreaped(bare));
    // a live run whose number is that of an ended process here: a run of another process numbering
    int live_end[2];
    ASSERT_EQ(pipe(live_end), 0);
    FolderRun live = folder_run(place, live_end[0], live_end[1]);
    close(live_end[0]);
    const std::string elsewhere = place + "/run-" + gone_pid + ".liv123";
    ASSERT_EQ(rename(live.folder.c_str(), elsewhere.c_str()), 0);
    // another user's folder of an ended process
    const std::string others = place + "/run-" + gone_pid + ".oth123";
    fs::create_directories(others);
    std::ofstream(others + "/theirs") << "theirs";
    const bool chowned = chown(others.c_str(), 54321, 54321) == 0;

    const struct {
        const char* what;
        std::string folder;
        bool removed;
    } cases[] = {
        {"a reaped run's", reaped.folder, true},
        {"an ended run's not yet reaped", zombie.folder, true},
        {"an ended run's without a lock, not yet reaped", bare_folder, true},
        {"a live run's of another numbering", elsewhere, false},
        {"another user's", others, !chowned},
    };
    std::vector<std::pair<std::string, std::uintmax_t>> removed;
    EXPECT_EQ(kz::remove_dead_folders(place, "run-", &removed), chowned ? 3 : 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.folder.empty());
        EXPECT_EQ(fs::exists(c.folder), !c.removed);
    }
    std::sort(removed.begin(), removed.end());
    EXPECT_NE(std::find(removed.begin(), removed.end(), std::make_pair(reaped.folder, std::uintmax_t{1})),
              removed.end());
    EXPECT_NE(std::find(removed.begin(), removed.end(), std::make_pair(bare_folder, std::uintmax_t{2})), removed.end());
    EXPECT_TRUE(fs::exists(elsewhere + "/work.tmp"));
    close(live_end[1]);
    for (pid_t p : {zombie.pid, bare, live.pid}) waitpid(p, nullptr, 0);
    // the live run ended, its folder goes
    EXPECT_EQ(kz::remove_dead_folders(place, "run-"), 1);
    EXPECT_FALSE(fs::exists(elsewhere));
}

// A sweep never leaves the place's file system and mount: a folder mounted inside a dead run's folder, or in its
// place (bound from the same file system, or another one), keeps what it holds, and the dead folder stays with it.
TEST(FutilFolders, ASweepLeavesWhatIsMountedInADeadRunsFolder) {
    kz_test::TempDir d;
    const std::string place = d.file("tmp"), outside = d.file("outside");
    fs::create_directories(place);
    fs::create_directories(outside);
    std::ofstream(outside + "/kept") << "kept";
    FolderRun dead = folder_run(place);
    ASSERT_EQ(waitpid(dead.pid, nullptr, 0), dead.pid);
    ASSERT_FALSE(dead.folder.empty());
    fs::create_directories(dead.folder + "/mounted");
    // and one mounted in the place of a dead run's folder itself
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string in_place = place + "/run-" + std::to_string(gone) + ".mnt123";
    fs::create_directories(in_place);
    for (const char* how : {"bind", "tmpfs"}) {
        SCOPED_TRACE(how);
        // in a mount namespace of its own: the mount ends with the child
        const pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
            for (const std::string& at : {dead.folder + "/mounted", in_place})
                if (std::strcmp(how, "bind") == 0 ? mount(outside.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0
                                                  : mount("none", at.c_str(), "tmpfs", 0, nullptr) != 0 ||
                                                        !(std::ofstream(at + "/kept") << "kept"))
                    _exit(77);
            const int removed = kz::remove_dead_folders(place, "run-");
            const bool kept = fs::exists(dead.folder + "/mounted/kept") && fs::exists(in_place + "/kept");
            _exit(removed == 0 && kept ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mounts here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the sweep went into the mount or took the folder that holds it";
    }
    EXPECT_TRUE(fs::exists(outside + "/kept"));
    // the mounts gone, the dead folders go
    EXPECT_EQ(kz::remove_dead_folders(place, "run-"), 2);
    EXPECT_FALSE(fs::exists(dead.folder));
}

// The locks of a run's own folders end with the folders: a run that makes and removes many holds no more files
// open.
TEST(FutilFolders, TheLockOfARemovedFolderIsLetGo) {
    kz_test::TempDir d;
    auto open_files = [] {
        int n = 0;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().filename() != "." ? 1 : 0;
        return n;
    };
    std::string made;
    ASSERT_TRUE(kz::make_owned_folder(d.path(), "run-", made));
    fs::remove_all(made);
    const int before = open_files();
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(kz::make_owned_folder(d.path(), "run-", made));
        fs::remove_all(made);
    }
    EXPECT_LE(open_files(), before + 1);
}
