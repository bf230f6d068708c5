/*
 * Exercises the version probes for restart files and decks, the clean-up of the work folder after
 * a solver run, and the batch sync that updates a project's .sys and .set files. Every test works
 * on real small files in a temporary folder, then checks return codes together with what is left
 * on disk. The two fixtures lay down a known starting state, and some tests call SetUp again
 * midway to refill the folder between solver modes.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "forms/KZforms_after.h"
#include "forms/KZforms_set.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// code under test sees the full text. Existing content is replaced.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
// A missing file reads as an empty string, so comparing with non-empty text also fails when the
// file is absent.
std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FormsProbes, RestartAndDeckVersions) {
    kz_test::TempDir dir;
    const std::string p = dir.file("x");
    // Starts non-zero so that the checks for 0 prove the probe writes its output even when the
    // file is missing.
    int32_t out = 9;
    EXPECT_EQ(KZforms_version_rst(dir.file("none").c_str(), &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(KZforms_version_exinp(dir.file("none").c_str(), &out), 0);
    // The explicit lengths keep the trailing NUL bytes, which a plain literal conversion would
    // drop. The tag sits at offset 4, after four bytes of free content: 4 + 6 + 2 gives the 12
    // bytes needed, and the same R2 header with 11 bytes is refused.
    struct Case {
        std::string bytes;
        int rst;
    } rst[] = {{std::string("abcdR2S6.2\0\0", 12), 2}, {std::string("\0\0\0\0R1S6.2xy", 12), 1},
               {std::string("abcdR2S6.2\0", 11), -1}, {std::string("abcdR3S6.2\0\0", 12), -1}};
    for (const Case& c : rst) {
        put(p, c.bytes);
        const int rc = KZforms_version_rst(p.c_str(), &out);
        EXPECT_EQ(rc, c.rst > 0 ? 1 : -1) << c.bytes;
        if (c.rst > 0) {
            EXPECT_EQ(out, c.rst);
        }
    }
    // The version has to be on the first line: a leading newline turns an accepted title into -1.
    // Unlike the restart loop, this one also checks that a refused deck sets the version to 0.
    struct Deck {
        const char* text;
        int rc, version;
    } decks[] = {{"TITLE VXv2.0 femur run\nEND\n", 1, 2}, {"TITLE VXv1.0\n", 1, 1}, {"\nTITLE VXv2.0\n", -1, 0},
                 {"", -1, 0}, {"TITLE VXv3.0\n", -1, 0}};
    for (const Deck& d : decks) {
        put(p, d.text);
        EXPECT_EQ(KZforms_version_exinp(p.c_str(), &out), d.rc) << d.text;
        EXPECT_EQ(out, d.version);
    }
}

// Each file's text names its origin, so a test can tell a moved file from a stale one. SetUp only
// writes and never deletes, so a repeated call leaves other leftovers, such as solver.log, in
// place. EXEC.RST2 is left out, and tests that need a restart add it themselves.
class AfterClean : public testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"EXEC.Bdsp", "EXEC.Bstr", "EXEC.Adsp", "EXEC.LOG", "EXEC.PRN", "EXEC.INP", "EXEC.SOL",
                              "EXEC.SHL", "EXEC.WK1", "fort.9", "core", "vx_tmp.Adsp", "vx_tmp.rst", "EXEC.ORG"})
            put(dir.file(n), std::string("new ") + n);
        // Overwrites what the loop just wrote, so that "new EXEC.Adsp" under this name can only
        // come from the solver's file.
        put(dir.file("vx_tmp.Adsp"), "old");
        put(dir.file("vx_tmp.Astr"), "old");
        put(dir.file("EXEC.ORG"), "old deck");
    }
    bool has(const char* n) { return fs::exists(dir.file(n)); }
    kz_test::TempDir dir;
};

TEST_F(AfterClean, SuccessMovesResultsToTheWorkingNameWithoutChangingDirectory) {
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    put(dir.file("EXEC.RST2"), std::string("abcdR2S6.2\0\0", 12));
    ASSERT_EQ(KZform_after_solver_clean(1, dir.path().c_str()), 1);
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
    EXPECT_STREQ(before, after);
    EXPECT_EQ(get(dir.file("vx_tmp.Bdsp")), "new EXEC.Bdsp");
    EXPECT_EQ(get(dir.file("vx_tmp.Adsp")), "new EXEC.Adsp");
    EXPECT_FALSE(has("vx_tmp.Astr"));  // no new companion: the old one is gone
    EXPECT_EQ(get(dir.file("vx_tmp.sol")), "new EXEC.SOL");  // layout-2 restart keeps its companions
    EXPECT_TRUE(has("vx_tmp.rst"));
    EXPECT_EQ(get(dir.file("solver.log")), "new EXEC.LOG");
    EXPECT_EQ(get(dir.file("solver.lst")), "new EXEC.PRN");
    for (const char* n : {"EXEC.INP", "EXEC.WK1", "fort.9", "core", "EXEC.Bdsp", "EXEC.RST2", "vx_tmp.log"})
        EXPECT_FALSE(has(n)) << n;
}

// With no EXEC.RST2, the earlier vx_tmp.rst must go as well, or a stale restart would pass for the
// new run's.
TEST_F(AfterClean, SuccessWithoutOrWithALayoutOneRestart) {
    ASSERT_EQ(KZform_after_solver_clean(1, dir.path().c_str()), 1);
    EXPECT_FALSE(has("vx_tmp.rst"));
    EXPECT_FALSE(has("EXEC.SOL"));
    EXPECT_FALSE(has("vx_tmp.sol"));
    SetUp();
    put(dir.file("EXEC.RST2"), std::string("abcdR1S6.2\0\0", 12));
    kz::set_copy_solver_log(true);  // studio's build keeps a copy of the log
    ASSERT_EQ(KZform_after_solver_clean(1, dir.path().c_str()), 1);
    // The setting outlives the call, and the success test expects no vx_tmp.log, so it is switched
    // back.
    kz::set_copy_solver_log(false);
    EXPECT_EQ(get(dir.file("vx_tmp.log")), "new EXEC.LOG");
    EXPECT_EQ(get(dir.file("vx_tmp.rst")).substr(4, 6), "R1S6.2");
    EXPECT_FALSE(has("EXEC.SHL"));
    EXPECT_FALSE(has("vx_tmp.shl"));
    SetUp();
    // Three bytes are too short to hold a restart header, so the whole clean-up reports failure.
    put(dir.file("EXEC.RST2"), "bad");
    EXPECT_EQ(KZform_after_solver_clean(1, dir.path().c_str()), -1);
}

TEST_F(AfterClean, RepeatFailureOtherModesAndErrors) {
    // Mode 2 keeps the deck just run as EXEC.ORG, replacing "old deck", and drops the results.
    ASSERT_EQ(KZform_after_solver_clean(2, dir.path().c_str()), 1);
    EXPECT_EQ(get(dir.file("EXEC.ORG")), "new EXEC.INP");
    EXPECT_EQ(get(dir.file("solver.log2")), "new EXEC.LOG");
    EXPECT_FALSE(has("EXEC.Bdsp"));
    EXPECT_FALSE(has("EXEC.SOL"));
    SetUp();
    put(dir.file("solver.log"), "old");
    ASSERT_EQ(KZform_after_solver_clean(-1, dir.path().c_str()), 1);
    EXPECT_EQ(get(dir.file("solver.log")), "new EXEC.LOG");
    EXPECT_FALSE(has("EXEC.INP"));
    SetUp();
    ASSERT_EQ(KZform_after_solver_clean(3, dir.path().c_str()), 1);  // scratch files only
    EXPECT_TRUE(has("EXEC.Bdsp"));
    EXPECT_FALSE(has("EXEC.WK1"));
    // Mode 0 succeeds even without a folder, while mode 1 needs one.
    EXPECT_EQ(KZform_after_solver_clean(0, "/no/such/dir"), 1);
    EXPECT_EQ(KZform_after_solver_clean(1, "/no/such/dir"), -1);
    SetUp();
    // EXEC.Bstr is required, unlike EXEC.Astr, whose absence the success test accepts.
    std::remove(dir.file("EXEC.Bstr").c_str());
    EXPECT_EQ(KZform_after_solver_clean(1, dir.path().c_str()), -1);
    EXPECT_TRUE(has("vx_tmp.Bdsp"));  // moved before the failure
    EXPECT_TRUE(has("EXEC.WK1"));     // scratch files stay
}

// The tidy-up of the work folder also removes what writers that have ended (a killed run) left there under
// temporary names; a running writer's temporaries stay.
TEST_F(AfterClean, TidyUpRemovesTheTemporariesOfEndedWriters) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Reaping the child matters: until then its process id still exists as a zombie and could
    // count as running.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child), self = std::to_string(getpid());
    for (int mode : {1, -1, 2, 3}) {
        SCOPED_TRACE(mode);
        SetUp();
        // The writer's process id follows ".tmp"; the last name carries this test's own id, so it
        // must survive.
        for (const std::string& n : {"EXEC.BINP.tmp" + dead + ".0.1", "vx_tmp.set.tmp" + dead + ".2", "EXEC.INP.tmp" + self + ".0.1"})
            put(dir.file(n), n);
        ASSERT_EQ(KZform_after_solver_clean(mode, dir.path().c_str()), 1);
        EXPECT_FALSE(fs::exists(dir.file("EXEC.BINP.tmp" + dead + ".0.1")));
        EXPECT_FALSE(fs::exists(dir.file("vx_tmp.set.tmp" + dead + ".2")));
        EXPECT_TRUE(fs::exists(dir.file("EXEC.INP.tmp" + self + ".0.1")));
    }
}

// All flags start at 1 except the two under test, while extra[1] and the magic's last letter serve
// as markers that a rewrite must preserve. SetUp writes only the .sys file; each test writes the
// .set itself through write_set.
class BatchSync : public testing::Test {
protected:
    void SetUp() override {
        base = dir.file("p");
        PRJform_sys sys {};
        std::memcpy(sys.magic, "SYS130d", 7);
        for (int i = 0; i < KZ_SYS_NFLAG; ++i) sys.flags[i] = 1;
        sys.flags[fs_geom_idx] = 0;
        sys.flags[fs_soln_idx] = 0;
        sys.extra[1] = 42;
        ASSERT_EQ(KZforms_write_system((base + ".sys").c_str(), &sys), 1);
        std::memset(&set, 0, sizeof(set));
        set.batch_flag = 1;
        set.meshertype = 2;
    }
    void write_set() { ASSERT_EQ(KZforms_write_set((base + ".set").c_str(), &set), 1); }
    PRJform_sys sys_back() {
        PRJform_sys s {};
        // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void.
        EXPECT_EQ(KZforms_read_system((base + ".sys").c_str(), &s), 1);
        return s;
    }
    kz_test::TempDir dir;
    std::string base;
    PRJform_set set;
};

TEST_F(BatchSync, MesherVariantsSetTheModelFlagAndClearTheBatchMark) {
    write_set();
    ASSERT_EQ(KZforms_rewrite_batch_sync_mesher2(base.c_str()), 1);
    PRJform_sys s = sys_back();
    EXPECT_EQ(s.flags[fs_geom_idx], 2);
    EXPECT_EQ(s.flags[fs_soln_idx], 0);
    EXPECT_EQ(s.flags[17], 1);
    EXPECT_EQ(s.extra[1], 42);
    EXPECT_EQ(s.magic[6], 'd');
    PRJform_set back;
    ASSERT_EQ(KZforms_read_set((base + ".set").c_str(), &back), 1);
    EXPECT_EQ(back.batch_flag, 0);
    EXPECT_EQ(back.meshertype, 2);
    // Still succeeds with the batch mark already cleared, since the .set file was not written
    // again.
    ASSERT_EQ(KZforms_rewrite_batch_sync_mesher(base.c_str()), 1);
    EXPECT_EQ(sys_back().flags[fs_geom_idx], 1);
    ASSERT_EQ(KZforms_rewrite_batch_sync_grove(base.c_str()), 1);
    s = sys_back();
    EXPECT_EQ(s.flags[fs_geom_idx], 2);
    EXPECT_EQ(s.flags[fs_soln_idx], 1);
    EXPECT_EQ(s.flags[fs_log_idx], 1);
    std::remove((base + ".set").c_str());
    EXPECT_EQ(KZforms_rewrite_batch_sync_mesher(base.c_str()), -1);
}

TEST_F(BatchSync, SolverKeepsOrDeletesTheRestartFiles) {
    // Companions survive only when a restart was requested and exists: with out_restart 1 but no
    // .rst, both .sol and .shl are deleted and the flag drops to 0.
    struct Case {
        int out_restart;
        bool rst_exists;
        int fs_rst;
        bool kept;
    } cases[] = {{1, true, 1, true}, {1, false, 0, false}, {0, true, 0, false}};
    for (const Case& c : cases) {
        set.out_restart = c.out_restart;
        write_set();
        if (c.rst_exists) put(base + ".rst", "r");
        put(base + ".sol", "s");
        put(base + ".shl", "h");
        ASSERT_EQ(KZforms_rewrite_batch_sync_solver(base.c_str()), 1);
        const PRJform_sys s = sys_back();
        EXPECT_EQ(s.flags[fs_rst_idx], c.fs_rst) << c.out_restart << c.rst_exists;
        EXPECT_EQ(s.flags[fs_soln_idx], 1);
        EXPECT_EQ(s.flags[fs_solc_idx], 1);
        EXPECT_EQ(fs::exists(base + ".sol"), c.kept);
        EXPECT_EQ(fs::exists(base + ".shl"), c.kept);
        EXPECT_EQ(fs::exists(base + ".rst"), c.rst_exists && c.kept);
        // The first case keeps its .rst, which would otherwise spoil the second case's missing
        // restart.
        std::remove((base + ".rst").c_str());
    }
}

}  // namespace
