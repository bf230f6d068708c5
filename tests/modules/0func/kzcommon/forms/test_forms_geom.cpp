/*
 * Tests the geometry reader against files built from a small in-memory model. KZforms_read_geom
 * loads the whole model with one chosen coordinate set, while KZforms_read_geom_head stops at
 * counts and axes, and both must refuse the same bad files. The tests go from correct reading
 * through empty parts to patched counts, damaged copies and stored problem files. The record is
 * static and reused between reads, so each successful full read is freed before the next one.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "forms/KZforms_geom.h"
#include "forms_fixture.h"
#include "test_util.h"

namespace {

using kz_test::GeomModel;

// Each kind of group has one empty part, so a reader that fails to advance its offset correctly
// shows up in the next group. The special types run over 0 to 4, and 5 is refused in a later test.
GeomModel full_model() {
    GeomModel g = kz_test::small_model();
    g.gaps = {{{0, 4, 1, 4}, {}}, {{}, {0, 1, 2, 1, 2, 3, 2, 3, 4, 0, 0, 0}}};
    g.touches = {{{0, 1, 2}, {1, 2, 3, 2, 3, 4}}, {{0, 1, 3}, {}}};
    g.touchpairs = {0, 1};
    g.trusses = {{0, 4}, {}, {1, 3, 2, 4}};
    g.special_types = {0, 1, 2, 3, 4};
    return g;
}

TEST(FormsGeom, ReadsEveryGroupAtItsRunningOffsetAndTheChosenSet) {
    kz_test::TempDir dir;
    const std::string path = dir.file("m.geom");
    const GeomModel model = full_model();
    kz_test::write_geom_file(path, model);
    static PRJform_geom g;
    ASSERT_EQ(KZforms_read_geom(path.c_str(), 0, &g), 1);
    EXPECT_EQ(g.nnodes, 5);
    EXPECT_EQ(g.nsolid, 2);
    EXPECT_EQ(g.nshell, 1);
    EXPECT_EQ(g.ngaps[0], 2);
    EXPECT_EQ(g.ngaps[1], 2);
    EXPECT_EQ(g.ngaps[2], 2);
    EXPECT_EQ(g.coords[3], 1.0f);
    EXPECT_EQ(g.solist[7], 4);
    EXPECT_EQ(g.soprop[1], 4);
    EXPECT_EQ(g.shlist[2], 2);
    EXPECT_EQ(g.gandlist[3], 4);
    // One gap-shell entry takes six numbers, so index 6 is the start of the second.
    EXPECT_EQ(g.gashlist[6], 2);  // second gap-shell entry belongs to the second group
    EXPECT_EQ(g.ntouch[0], 1);
    EXPECT_EQ(g.ntouch[1], 2);
    EXPECT_EQ(g.ntouch[2], 1);
    EXPECT_EQ(g.ntouch[3], 0);
    // Triangles of all groups lie in one list, master before slave. Group 0 has one master and two
    // slaves, filling indices 0 to 8, so group 1 starts at 9.
    EXPECT_EQ(g.touchmlist[3], 1);   // first slave triangle of group 0
    EXPECT_EQ(g.touchmlist[9], 0);   // master triangle of group 1
    EXPECT_EQ(g.touchpairs[1], 1);
    EXPECT_EQ(g.trussnum[0], 1);
    EXPECT_EQ(g.trussnum[1], 0);
    EXPECT_EQ(g.trusslist[1], nullptr);
    EXPECT_EQ(g.trussnum[2], 2);
    EXPECT_EQ(g.trusslist[2][3], 4);
    EXPECT_EQ(g.axis_calc[4], 5);
    EXPECT_EQ(g.axis[4].axistype, 4);
    EXPECT_EQ(g.axis[4].beta[4], 454.0);
    KZforms_free_geom(&g);
    KZforms_free_geom(&g);  // a second free is harmless
    ASSERT_EQ(KZforms_read_geom(path.c_str(), 2, &g), 1);
    // The same file read with set 2 gives other coordinates, where set 0 had 1.0 at index 3.
    EXPECT_EQ(g.coords[0], 100.0f);
    EXPECT_EQ(g.coords[14], 301.0f);
    KZforms_free_geom(&g);
    // The head read fills totals and axes but allocates no coordinates. The totals are three truss
    // groups and 1 + 0 + 2 = 3 members.
    ASSERT_EQ(KZforms_read_geom_head(path.c_str(), &g), 1);
    EXPECT_EQ(g.coords, nullptr);
    EXPECT_EQ(g.ntruss[0], 3);
    EXPECT_EQ(g.ntruss[1], 3);
    EXPECT_EQ(g.axis[2].point[0], 200.0);
}

// Parts with a count of zero must come back as null pointers, not as empty allocations.
TEST(FormsGeom, ModelWithoutShellsOrGroups) {
    kz_test::TempDir dir;
    const std::string path = dir.file("m.geom");
    GeomModel model = kz_test::small_model();
    model.shlist.clear();
    model.shprop.clear();
    kz_test::write_geom_file(path, model);
    static PRJform_geom g;
    ASSERT_EQ(KZforms_read_geom(path.c_str(), 1, &g), 1);
    EXPECT_EQ(g.shlist, nullptr);
    EXPECT_EQ(g.gandlist, nullptr);
    EXPECT_EQ(g.touchmlist, nullptr);
    KZforms_free_geom(&g);
}

// A missing file gives 0, whereas a file that exists but cannot be used gives -1.
TEST(FormsGeom, RefusesMesherOnlyBadSpecialAndMissing) {
    kz_test::TempDir dir;
    static PRJform_geom g;
    EXPECT_EQ(KZforms_read_geom(dir.file("none.geom").c_str(), 0, &g), 0);
    GeomModel model = kz_test::small_model();
    model.reconst = 0;
    kz_test::write_geom_file(dir.file("a.geom"), model);
    EXPECT_EQ(KZforms_read_geom(dir.file("a.geom").c_str(), 0, &g), -1);
    EXPECT_EQ(KZforms_read_geom_head(dir.file("a.geom").c_str(), &g), -1);
    model = kz_test::small_model();
    model.special_types = {5};
    kz_test::write_geom_file(dir.file("b.geom"), model);
    EXPECT_EQ(KZforms_read_geom(dir.file("b.geom").c_str(), 0, &g), -1);
}

// The totals in the file and the counts per group must agree. With the gap-node total patched from
// 2 to 1, the groups would fill more than that total allows, so the reader has to refuse before it
// returns any data.
TEST(FormsGeom, GroupSumsAboveTheTotalsAndTooManyTrussGroupsAreRefused) {
    kz_test::TempDir dir;
    GeomModel model = full_model();
    const std::string path = dir.file("m.geom");
    kz_test::write_geom_file(path, model);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    // analysis counts follow the mesher part; find them by their known values
    const size_t mesher = 8 + 4 + 24 + 4 + 60 + 32 + 8 + 12 + 8 + 12 + 152 + (8 + 20 + 36 + 0 + 20) + 5 * 20;
    int32_t v;
    std::memcpy(&v, &raw[mesher], 4);
    ASSERT_EQ(v, 5);  // nnodes
    static PRJform_geom g;
    struct Patch {
        size_t word;  // index of the count after nnodes
        int32_t value;
    } patches[] = {{4, 1},  {5, 1},  {7, 2}, {9, 0},   // gap-node total / gap-shell total / contact total / pairs
                   {10, 2}, {11, 301}, {11, -1}, {1, -2}};
    for (const Patch& p : patches) {
        // Every patch starts from the intact bytes, so a refusal is due to that one count.
        std::vector<unsigned char> bad = raw;
        std::memcpy(&bad[mesher + 4 * p.word], &p.value, 4);
        ASSERT_TRUE(kz::write_file_atomic(path, bad.data(), bad.size()));
        EXPECT_EQ(KZforms_read_geom(path.c_str(), 0, &g), -1) << p.word << "=" << p.value;
        EXPECT_EQ(g.coords, nullptr);
    }
}

TEST(FormsGeom, TruncatedAndCorruptedCopiesNeverCrash) {
    kz_test::TempDir dir;
    const std::string path = dir.file("m.geom");
    kz_test::write_geom_file(path, full_model());
    // Runs both readers on each damaged copy. The result is 1 or -1 only when they agree, and any
    // other combination becomes 0.
    kz_test::fuzz_file(path, [](const char* p) {
        static PRJform_geom g;
        const int rc = KZforms_read_geom(p, 1, &g);
        if (rc == 1) KZforms_free_geom(&g);
        const int rh = KZforms_read_geom_head(p, &g);
        return rc == 1 && rh == 1 ? 1 : (rc == -1 && rh == -1 ? -1 : 0);
    });
}


// Files that once made the reader allocate gigabytes for a few kilobytes: each is refused, in a child whose
// address space may grow by no more than 256 MB, so an allocation before the counts are checked fails the child.
TEST(FormsGeom, KeptHostileFilesAreRefusedBeforeAnythingLarge) {
    const auto inputs = kz_test::regress_inputs("geom");
    // Without this count, an empty input list would let the loop pass without testing anything.
    ASSERT_EQ(inputs.size(), 2u);
    for (const auto& in : inputs) {
        // The memory limit cannot simply be applied to the test process, as it would stay in force
        // for later tests. Each file therefore gets its own child.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const uint64_t now = kz_test::mapped_bytes();
            // The limit is relative to what the child has mapped already, so the size of the test
            // program itself does not use up the 256 MB.
            const struct rlimit lim = {now + (256ull << 20), now + (256ull << 20)};
            if (now == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
            static PRJform_geom g;
            const int rc = KZforms_read_geom(in.c_str(), 0, &g);
            const int rh = KZforms_read_geom_head(in.c_str(), &g);
            // Exit code 0 means that both readers refused, 1 that one did not, and 3 that the
            // limit could not be set. _exit skips the exit handlers and buffered output inherited
            // from the parent.
            _exit(rc == -1 && rh == -1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by a signal fails WIFEXITED, so a crash counts as a failure too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << in << " status " << status;
    }
}

}  // namespace
