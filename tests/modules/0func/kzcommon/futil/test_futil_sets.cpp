/*
 * Runs the file-set and save-journal functions on real files in temporary folders and checks both
 * their result codes and what is left on disk. The project tests build a source and a target under
 * one base name each, run a copy, replace or delete, then read the targets back and compare folder
 * listings to catch stray or lost files. The journal tests write a journal, read or recover from
 * it, and expect it to be gone once the work is finished or undone, but kept when it is refused.
 * The checksum test ties whole-file sums to streamed ones, on which recovery depends to tell a
 * whole staged copy from a damaged one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "modules/0func/kzcommon/files_test_util.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

using FlagMember = int32_t KfileFlags::*;

// Takes names only, without descending, and counts folders as well as files. Being a set, two
// listings compare equal whatever order the directory gives its entries in.
std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The content is the tag plus the extension, so a file tells both its side and its kind: make(src,
// {".sys"}, "new") puts "new.sys" into src.sys. A test can then see whether a target was replaced,
// kept, or given another kind's content.
void make(const std::string& base, std::initializer_list<const char*> exts, const std::string& tag) {
    for (const char* e : exts) kz_test::put_file(base + e, tag + e);
}

}  // namespace

TEST(FutilSwap, ByteReversedItems) {
    kz_test::TempDir dir;
    const std::string path = dir.file("be.bin");
    // The length 10 must be given, since the text begins with a zero byte and would otherwise end
    // there. Ten bytes are two 4-byte items and half of a third, so the read has to stop at 2.
    kz_test::put_file(path, std::string("\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00", 10));
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    int32_t v[3] = {-1, -1, -1};
    EXPECT_EQ(KZfutil_fread_swap(v, 4, 3, fp), 2);  // the partial third item is not stored
    std::fclose(fp);
    // The bytes 00 00 00 01, most significant first, become 1 once reversed for a little-endian
    // machine; without the reversal the value would be 0x01000000.
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], -1);

    fp = std::fopen(path.c_str(), "wb");
    const int32_t one = 1;
    const int16_t s = 0x0102;
    EXPECT_EQ(KZfutil_fwrite_swap(&one, 4, 1, fp), 1);
    EXPECT_EQ(KZfutil_fwrite_swap(&s, 2, 1, fp), 1);
    // An item size of 3 and a count of 0 both give 0 and write nothing. The content check below
    // proves it: the file holds just 4 + 2 = 6 bytes from the two calls before.
    EXPECT_EQ(KZfutil_fwrite_swap(&one, 3, 1, fp), 0);
    EXPECT_EQ(KZfutil_fwrite_swap(&one, 4, 0, fp), 0);
    std::fclose(fp);
    EXPECT_EQ(kz_test::file_text(path), std::string("\x00\x00\x00\x01\x01\x02", 6));

    // Items that could not be written are not counted.
    std::FILE* full = std::fopen("/dev/full", "wb");
    // Where the device cannot be opened this part is left out, not failed.
    if (full) {
        // Without buffering each write reaches the device and fails at once. With a buffer the 16
        // bytes would be accepted in memory and the error would show only at the flush, after the
        // count was returned. It has to be set before the first write.
        std::setvbuf(full, nullptr, _IONBF, 0);
        const double d[2] = {1.0, 2.0};
        EXPECT_EQ(KZfutil_fwrite_swap(d, 8, 2, full), 0);
        std::fclose(full);
    }
}

TEST(FutilSwap, TextCopyWithCrLfLineEnds) {
    kz_test::TempDir dir;
    kz_test::put_file(dir.file("a.log"), "one\r\ntwo\nthree\rfour");
    // The extension given as the last argument replaces the one in the source name and is added to
    // the bare target name: a.sys is read as a.log, and b is written as b.log.
    EXPECT_EQ(KZfutil_copy_ascii_swap(dir.file("a.sys").c_str(), dir.file("b").c_str(), ".log"), 1);
    // A pair CR LF stays one pair, a lone LF gains a CR, a lone CR is dropped ("three\rfour"
    // becomes "threefour"), and a last line without an end is not given one.
    EXPECT_EQ(kz_test::file_text(dir.file("b.log")), "one\r\ntwo\r\nthreefour");
    EXPECT_EQ(KZfutil_copy_ascii_swap(dir.file("none").c_str(), dir.file("c").c_str(), ".log"), -1);
    EXPECT_FALSE(fs::exists(dir.file("c.log")));
}

TEST(FutilSets, ProjectCopyFollowsTheKindsOfTheSource) {
    kz_test::TempDir dir;
    const std::string src = dir.file("src"), dst = dir.file("dst");
    // ".sol" is put there without a ".rst" on purpose: it is a restart companion and must not
    // travel alone.
    make(src, {".sys", ".set", ".geom", ".log", ".Bstr", ".sol"}, "new");
    make(dst, {".ctm", ".set"}, "old");
    EXPECT_EQ(KZfutil_project_copy((src + ".sys").c_str(), dst.c_str()), 1);
    for (const char* e : {".sys", ".set", ".geom", ".log", ".Bstr"}) EXPECT_EQ(kz_test::file_text(dst + e), std::string("new") + e);
    EXPECT_FALSE(fs::exists(dst + ".sol"));  // no ".rst", so no ".sol"
    EXPECT_EQ(kz_test::file_text(dst + ".ctm"), "old.ctm");  // a kind the source lacks stays

    // With ".rst" now present, the ".sol" left behind by the first copy goes along, and ".shl"
    // with it. The source is named without an extension this time; both forms mean the same
    // project.
    make(src, {".rst", ".shl"}, "new");
    EXPECT_EQ(KZfutil_project_copy(src.c_str(), dst.c_str()), 1);
    for (const char* e : {".rst", ".sol", ".shl"}) EXPECT_EQ(kz_test::file_text(dst + e), std::string("new") + e);
    // The source has 6 + 2 = 8 files; the target has the same 8 kinds plus its own ".ctm".
    EXPECT_EQ(listing(dir.path()).size(), 2u * 8 + 1);  // no temporary file left
}

TEST(FutilSets, FailedCopyOrReplaceLeavesTheTargetAsItWas) {
    kz_test::TempDir dir;
    const std::string src = dir.file("src"), dst = dir.file("dst");
    make(src, {".sys", ".set", ".prop", ".cond", ".geom"}, "new");
    make(dst, {".sys", ".set", ".prop"}, "old");
    // A folder under that name cannot be replaced by a file, so one kind fails while the others
    // could succeed. This makes the copy prove that it is all or nothing.
    fs::create_directory(dst + ".geom");  // the model cannot be replaced
    const auto before = listing(dir.path());
    EXPECT_EQ(KZfutil_project_copy(src.c_str(), dst.c_str()), -1);
    for (const char* e : {".sys", ".set", ".prop"}) EXPECT_EQ(kz_test::file_text(dst + e), std::string("old") + e);
    EXPECT_FALSE(fs::exists(dst + ".cond"));
    EXPECT_EQ(listing(dir.path()), before);

    // A kind chosen for copying must exist in the source, unlike in a whole project copy, which
    // passes over missing kinds. The missing ".pai" therefore fails the call, and neither the
    // possible copies nor the deletion of ".prop" may show afterwards.
    KfileFlags copy {}, del {};
    copy.fs_sys = copy.fs_set = copy.fs_cond = 1;
    copy.fs_pai = 1;  // the source has none
    del.fs_prop = 1;
    EXPECT_EQ(KZfutil_project_replace(&copy, src.c_str(), &del, dst.c_str()), -1);
    for (const char* e : {".sys", ".set", ".prop"}) EXPECT_EQ(kz_test::file_text(dst + e), std::string("old") + e);
    EXPECT_EQ(listing(dir.path()), before);
}

TEST(FutilSets, ReplaceCopiesAndDeletesByChoice) {
    kz_test::TempDir dir;
    const std::string src = dir.file("vx_tmp"), dst = dir.file("case");
    make(src, {".sys", ".set", ".geom"}, "new");
    make(dst, {".sys", ".set", ".ctm", ".log", ".rst", ".sol"}, "old");
    KfileFlags copy {}, del {};
    copy.fs_sys = copy.fs_set = copy.fs_geom = 1;
    del.fs_sys = 1;                              // chosen for both: copied
    // No flag is set for ".sol", yet it must go: the restart companion is deleted along with its
    // ".rst".
    del.fs_ctm = del.fs_log = del.fs_rst = 1;    // deleted
    del.fs_phan = 1;                             // the target has none: fine
    EXPECT_EQ(KZfutil_project_replace(&copy, src.c_str(), &del, dst.c_str()), 1);
    for (const char* e : {".sys", ".set", ".geom"}) EXPECT_EQ(kz_test::file_text(dst + e), std::string("new") + e);
    for (const char* e : {".ctm", ".log", ".rst", ".sol"}) EXPECT_FALSE(fs::exists(dst + e)) << e;
    // Three source files, which a replace leaves in place, and the three copied ones; all other
    // target files are deleted.
    EXPECT_EQ(listing(dir.path()).size(), 6u);
}

// Each kind moves its own files: the stresses (".Bstr", ".Astr") with fs_solc, the displacements (".Bdsp",
// ".Adsp") with fs_soln, the restart companions with fs_rst only beside a ".rst" and never counting.
TEST(FutilSets, EachKindMovesItsOwnFiles) {
    // One row is one call: the files the source holds, at most one flag for copying and one for
    // deletion, and the target extensions expected to end up new, gone or untouched.
    struct Case {
        const char* what;
        std::vector<const char*> source;
        FlagMember copy, del;  // chosen for copying / for deletion (null: none)
        int result;
        std::vector<const char*> copied, deleted, kept;
    };
    using F = KfileFlags;
    const Case cases[] = {
        {"stresses copied", {".Bstr", ".Astr", ".Bdsp"}, &F::fs_solc, nullptr, 1, {".Bstr", ".Astr"}, {}, {".Bdsp"}},
        {"displacements deleted", {}, nullptr, &F::fs_soln, 1, {}, {".Bdsp", ".Adsp"}, {".Bstr", ".Astr"}},
        {"stresses deleted", {}, nullptr, &F::fs_solc, 1, {}, {".Bstr", ".Astr"}, {".Bdsp", ".Adsp"}},
        {"a restart without its companions", {".rst"}, &F::fs_rst, nullptr, 1, {".rst"}, {}, {".sol", ".shl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz_test::TempDir dir;
        const std::string src = dir.file("src"), dst = dir.file("dst");
        for (const char* e : c.source) make(src, {e}, "new");
        // The target starts with all six kinds in question, so a flag that reaches into a
        // neighbouring kind shows up as a changed or missing file in the kept list.
        make(dst, {".Bstr", ".Astr", ".Bdsp", ".Adsp", ".sol", ".shl"}, "old");
        KfileFlags copy{}, del{};
        // The row stores a pointer to a flag member, applied here to this round's own zeroed
        // flags; a null pointer leaves them all zero.
        if (c.copy) copy.*c.copy = 1;
        if (c.del) del.*c.del = 1;
        EXPECT_EQ(KZfutil_project_replace(&copy, src.c_str(), &del, dst.c_str()), c.result);
        for (const char* e : c.copied) EXPECT_EQ(kz_test::file_text(dst + e), std::string("new") + e) << e;
        for (const char* e : c.deleted) EXPECT_FALSE(fs::exists(dst + e)) << e;
        for (const char* e : c.kept) EXPECT_EQ(kz_test::file_text(dst + e), std::string("old") + e) << e;
    }
    // a whole copy of a project whose restart has no companions counts nothing missing
    kz_test::TempDir dir;
    make(dir.file("src"), {".sys", ".rst"}, "new");
    EXPECT_EQ(KZfutil_project_copy(dir.file("src").c_str(), dir.file("dst").c_str()), 1);
    EXPECT_EQ(kz_test::file_text(dir.file("dst.rst")), "new.rst");
}

TEST(FutilSets, DeleteAndSingleKinds) {
    kz_test::TempDir dir;
    const std::string p = dir.file("case");
    make(p, {".sys", ".geom", ".sol", ".Astr"}, "x");
    EXPECT_EQ(KZfutil_project_delete(p.c_str()), 1);
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"case.sol"});  // ".sol" goes only with ".rst"

    make(p, {".sys"}, "a");
    make(dir.file("b"), {".sys"}, "b");
    EXPECT_EQ(KZfutil_exist_filtype(p.c_str(), ".sys"), 1);
    EXPECT_EQ(KZfutil_exist_filtype(p.c_str(), ".set"), -1);
    EXPECT_EQ(KZfutil_copy_filtype(p.c_str(), dir.file("c").c_str(), ".sys"), 1);
    EXPECT_EQ(kz_test::file_text(dir.file("c.sys")), "a.sys");
    EXPECT_EQ(KZfutil_copy_filtype(p.c_str(), dir.file("c").c_str(), ".set"), -1);
    // The move replaces the "a.sys" already there. Repeating it fails because the source is gone,
    // and the target must survive that failure.
    EXPECT_EQ(KZfutil_move_filtype(dir.file("b").c_str(), p.c_str(), ".sys"), 1);
    EXPECT_EQ(kz_test::file_text(p + ".sys"), "b.sys");
    EXPECT_EQ(KZfutil_move_filtype(dir.file("b").c_str(), p.c_str(), ".sys"), -1);
    EXPECT_EQ(kz_test::file_text(p + ".sys"), "b.sys");
    // Deleting a kind that is not there gives 0, whereas copying or moving one gives -1.
    EXPECT_EQ(KZfutil_delete_filtype(p.c_str(), ".set"), 0);
    EXPECT_EQ(KZfutil_delete_filtype(p.c_str(), ".sys"), 1);
    EXPECT_EQ(KZfutil_delete_filtype("", ".sys"), -1);
}

TEST(SaveJournalFile, AJournalNamingFilesOutsideItsProjectIsRefusedAndTouchesNothing) {
    kz_test::TempDir dir;
    // The project gets a folder of its own so that keep.txt lies one level above it, within reach
    // of "proj/../keep.txt". That path begins with the project's folder as text, so comparing
    // prefixes would not be enough; other.ctm shows that the right folder is not enough either.
    fs::create_directories(dir.file("proj"));
    const std::string project = dir.file("proj/case.sys");
    const std::string outside = dir.file("keep.txt");
    kz_test::put_file(outside, "user data");
    kz_test::put_file(dir.file("proj/other.ctm"), "other project");
    std::string journal;
    ASSERT_TRUE(kz::save_journal_name(project, journal));
    const struct {
        const char* what;
        std::string target;
    } cases[] = {{"a file in another folder", outside},
                 {"a path climbing out of the folder", dir.file("proj/../keep.txt")},
                 {"another project's file in the same folder", dir.file("proj/other.ctm")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kz::SaveStep s;
        s.target = c.target;  // a removal of the target
        // Writing accepts any target; the refusal comes on reading. Recovery then reports Failed
        // and leaves the journal, which the next round overwrites.
        ASSERT_TRUE(kz::write_save_journal(journal, {s}));
        std::vector<kz::SaveStep> steps;
        EXPECT_FALSE(kz::read_save_journal(journal, steps));
        EXPECT_EQ(kz::recover_project_save(project), kz::SaveRecovery::Failed);
        EXPECT_TRUE(fs::exists(journal));
    }
    EXPECT_EQ(kz_test::read_text(outside), "user data");
    EXPECT_EQ(kz_test::read_text(dir.file("proj/other.ctm")), "other project");

    // the project's own files are accepted
    kz::SaveStep own;
    // This file was never created: removing a target that is already gone counts as done, so
    // recovery completes and deletes the journal.
    own.target = dir.file("proj/case.forc");
    ASSERT_TRUE(kz::write_save_journal(journal, {own}));
    std::vector<kz::SaveStep> steps;
    EXPECT_TRUE(kz::read_save_journal(journal, steps));
    EXPECT_EQ(kz::recover_project_save(project), kz::SaveRecovery::Completed);
    EXPECT_FALSE(fs::exists(journal));
}

// A file's checksum read on every processor equals the one summed over its bytes in any split, at every size
// around the MiBs it is summed by; changing any one byte, or the length, changes it.
TEST(SaveJournalFile, FileChecksumsEqualTheStreamedOnesAndSeeEveryByte) {
    kz_test::TempDir dir;
    const std::size_t mib = kz::ContentHash::kChunk;
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(7), mib - 1, mib, mib + 1, 5 * mib + 3}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> b(size);
        // The seed depends on the size and is never zero here, so each size gets its own
        // repeatable bytes. The arithmetic wraps at 32 bits, and the top byte is taken because the
        // low bits of such a generator repeat quickly. For size 1, r goes from 2 to 2207042835,
        // whose top byte is 131.
        uint32_t r = static_cast<uint32_t>(size) + 1;
        for (unsigned char& c : b) c = static_cast<unsigned char>((r = r * 1103515245u + 12345u) >> 24);
        const std::string path = dir.file("f");
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before it is summed below.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
        std::uint64_t n = 0, file = 0, serial_n = 0, serial = 0;
        ASSERT_TRUE(kz::file_content_hash(path, n, file));
        ASSERT_TRUE(kz::file_serial_hash(path, serial_n, serial));
        EXPECT_EQ(n, size);
        EXPECT_EQ(serial_n, size);
        // streamed in pieces of odd sizes, and whole
        for (const std::size_t piece : {std::size_t(3), std::size_t(4096) + 5, mib + 11, std::size_t(1) << 30}) {
            kz::ContentHash h;
            kz::SerialHash s;
            for (std::size_t at = 0; at < size; at += piece) {
                h.add(b.data() + at, std::min(piece, size - at));
                s.add(b.data() + at, std::min(piece, size - at));
            }
            EXPECT_EQ(h.value(), file) << piece;
            EXPECT_EQ(s.value(), serial) << piece;
        }
        // An empty file has no byte to change, and size - 1 would wrap around to a huge index.
        if (size == 0) continue;
        // The first, middle and last byte; for size 1 all three are the same one. At 5 * mib + 3
        // they fall into the first chunk, the third, and the short one at the end.
        for (const std::size_t at : {std::size_t(0), size / 2, size - 1}) {
            std::vector<unsigned char> c = b;
            c[at] ^= 0x10;
            kz::ContentHash h;
            h.add(c.data(), c.size());
            EXPECT_NE(h.value(), file) << at;
        }
        kz::ContentHash shorter;
        shorter.add(b.data(), size - 1);
        EXPECT_NE(shorter.value(), file);
    }
}

// A journal of format 1 (its checksums serial, as earlier versions wrote it) is still finished: the staged copy
// whole by its own checksum is put in place, one that is not is undone.
TEST(SaveJournalFile, AJournalOfTheEarlierFormatIsStillFinished) {
    kz_test::TempDir dir;
    const std::string project = dir.file("case.sys");
    std::string journal;
    ASSERT_TRUE(kz::save_journal_name(project, journal));
    // Both rounds write the target, the staged copy and the journal anew, so the second does not
    // depend on what the first left.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "damaged");
        kz_test::put_file(dir.file("case.ctm"), "old volume");
        const std::string staged = dir.file("case.ctm.staged");
        kz_test::put_file(staged, std::string(3 << 20, 'n'));
        kz::SaveStep s;
        s.target = dir.file("case.ctm");
        s.staged = staged;
        // The backup is only named, never created: the journal describes a save stopped while the
        // old content was still under the target name.
        s.backup = dir.file("case.ctm.bak");
        s.had_old = true;
        ASSERT_TRUE(kz::file_serial_hash(staged, s.size, s.hash));
        // The recorded checksum is altered instead of the staged file; to recovery the mismatch
        // looks the same as a damaged copy.
        if (!whole) s.hash ^= 1;
        ASSERT_TRUE(kz::write_save_journal(journal, {s}));
        // the journal as format 1 wrote it: the same lines under its own first line
        std::string text = kz_test::read_text(journal);
        // A search limited to position 0 tests that the text starts this way. It also guards the
        // next line: index 7, after "KZSAVE" and the space, must be the format digit.
        ASSERT_EQ(text.rfind("KZSAVE 2 ", 0), 0u) << text;
        text[7] = '1';
        kz_test::put_file(journal, text);
        EXPECT_EQ(kz::recover_project_save(project), whole ? kz::SaveRecovery::Completed : kz::SaveRecovery::RolledBack);
        EXPECT_EQ(kz_test::read_text(dir.file("case.ctm")), whole ? std::string(3 << 20, 'n') : "old volume");
        EXPECT_FALSE(fs::exists(journal));
    }
}
