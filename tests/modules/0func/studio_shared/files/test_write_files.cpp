// The load and analysis-step file writers: what they write is read back by the project loaders into second
// groups that must hold the same values.
#include <cstring>
#include <filesystem>

#include "files/KZfiles.h"
#include "modules/loader_fixture.h"
#include "modules/writers_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::Seq;

// The groups without a number are filled and written, the ones ending in 2 receive what the
// loaders read back. Comparing the two, and the sizes and bytes of the files, checks writer and
// loader against each other. The folder listing shows files that should not be there.
class WriteFiles : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KforceForm force; KlimitForm limit; KvelocForm veloc; KforceForm force2; KlimitForm limit2;"
             "KvelocForm veloc2; KtimesForm times; KtimesForm times2;");
        // The writing side is initialised here; the second groups get their contents from the
        // loaders.
        ASSERT_EQ(KZvacs_set_force_init(obj("force")), 1);
        ASSERT_EQ(KZvacs_set_limit_init(obj("limit")), 1);
        ASSERT_EQ(KZvacs_set_veloc_init(obj("veloc")), 1);
    }
    int write_forc(const std::string& path) {
        return KZfiles_write_forc(path.c_str(), obj("force"), obj("limit"), obj("veloc"));
    }
    int read_forc(const std::string& path, int outs[3]) {
        return KZfiles_read_forc(path.c_str(), obj("force2"), obj("limit2"), obj("veloc2"), &outs[0], &outs[1],
                                 &outs[2]);
    }
    // Only the files the test wrote are in the folder (no temporary file left behind).
    std::vector<std::string> folder() {
        // The listing is sorted because a directory iterator gives its entries in no fixed order.
        std::vector<std::string> n;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    kz_test::TempDir dir;
    Seq s;
};

TEST_F(WriteFiles, LoadFileReadsBackIntoEqualGroups) {
    OMobj_id force = obj("force"), limit = obj("limit"), veloc = obj("veloc");
    ASSERT_EQ(KZvacs_set_force_ncase(force, 3), 1);
    // The nodes are deliberately out of order and the third case has none, so the order of a list
    // and an empty list both have to survive the round trip.
    fill_force(force, 0, 3, {7, 3, 9, 4}, 1, s);
    fill_force(force, 1, 0, {1, 2, 5}, 1, s);
    fill_force(force, 2, 1, {}, 1, s);
    fill_limit(limit, 0, {11, 12}, 1, s);
    fill_limit(limit, 19, {13, 14, 15}, 1, s);
    fill_veloc(veloc, 0, 3, 2, 1, s);
    fill_veloc(veloc, 4, 0, 2, 1, s);  // shells only: still filed
    const std::string path = dir.file("p.forc");
    ASSERT_EQ(write_forc(path), 1);
    int outs[3] = {};
    ASSERT_EQ(read_forc(path, outs), 1);
    EXPECT_EQ(std::vector<int>(outs, outs + 3), (std::vector<int>{2, 2, 5}));
    EXPECT_EQ(geti("force2.ncase"), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kz_test::filed_force(force, i), kz_test::filed_force(obj("force2"), i)) << i;
    // All 20 constraint and 5 velocity cases are compared, including those the test did not fill.
    for (int j = 0; j < 20; ++j) EXPECT_EQ(kz_test::filed_limit(limit, j), kz_test::filed_limit(obj("limit2"), j)) << j;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(kz_test::filed_veloc(veloc, k), kz_test::filed_veloc(obj("veloc2"), k)) << k;
    // the loaded groups give the same file again
    ASSERT_EQ(KZfiles_write_forc(dir.file("q.forc").c_str(), obj("force2"), obj("limit2"), obj("veloc2")), 1);
    // Comparing the second file byte for byte also covers anything the filed_ helpers might leave
    // out.
    EXPECT_EQ(read_bytes(path), read_bytes(dir.file("q.forc")));
    EXPECT_EQ(folder(), (std::vector<std::string>{"p.forc", "q.forc"}));
}

// Switched-off cases are filed without nodes; a third flag of 1 files the sub-direction switches as zeros.
TEST_F(WriteFiles, LoadFileRecordsOfSwitchedOffCases) {
    OMobj_id force = obj("force"), limit = obj("limit"), veloc = obj("veloc");
    std::vector<int> fifty(50);
    for (int k = 0; k < 50; ++k) fifty[k] = 100 + k;
    ASSERT_EQ(KZvacs_set_force_ncase(force, 2), 1);
    fill_force(force, 0, 2, fifty, 0, s);
    fill_force(force, 1, 0, {4, 5}, 1, s, 1);
    fill_limit(limit, 0, {1, 2}, 0, s);
    fill_veloc(veloc, 1, 2, 2, 0, s);
    const std::string path = dir.file("p.forc");
    ASSERT_EQ(write_forc(path), 1);
    int outs[3] = {};
    ASSERT_EQ(read_forc(path, outs), 1);
    // The expected values are those of the source case with the node count set to 0 and the last 4
    // * 50 + 200 = 400 entries cut off, which is the node part for 50 nodes.
    std::vector<double> off = kz_test::filed_force(force, 0);
    off[1] = 0;  // nnodes: the node part is not filed
    off.resize(off.size() - 4 * 50 - 200);
    EXPECT_EQ(kz_test::filed_force(obj("force2"), 0), off);
    int subflag[10], count = 0, list[11];
    double subunit[30], submat[160];
    ASSERT_EQ(KZvacs_get_force_subval(obj("force2"), 1, subflag, subunit, submat, &count, list), 1);
    EXPECT_EQ(std::vector<int>(subflag, subflag + 10), std::vector<int>(10, 0));
    EXPECT_EQ(geti("limit2.case[0].nnodes"), 0);
    EXPECT_EQ(geti("veloc2.case[1].nsolid"), 0);
    EXPECT_EQ(geti("veloc2.case[1].nshell"), 0);
    // Switching a velocity case off drops its nodes but keeps its magnitude in the file.
    EXPECT_EQ(getr("veloc2.case[1].magvalue"), getr("veloc.case[1].magvalue"));

    // no load case: the header, 20 constraint records and 5 velocity records
    ASSERT_EQ(KZvacs_set_limit_init(limit), 1);
    ASSERT_EQ(KZvacs_set_veloc_init(veloc), 1);
    ASSERT_EQ(KZvacs_set_force_ncase(force, 0), 1);
    ASSERT_EQ(write_forc(path), 1);
    // 20 + 560 + 880 = 1460 bytes: the constraint and velocity records are filed even when they
    // are empty.
    EXPECT_EQ(read_bytes(path).size(), 20u + 20 * 28 + 5 * 176);
}

// A failing write leaves the previous file and no temporary file behind; a folder that does not exist gives 0.
TEST_F(WriteFiles, LoadFileFailuresKeepThePreviousFile) {
    const std::string path = dir.file("p.forc");
    ASSERT_EQ(KZvacs_set_force_ncase(obj("force"), 1), 1);
    fill_force(obj("force"), 0, 0, {1, 2}, 1, s);
    ASSERT_EQ(write_forc(path), 1);
    const Bytes before = read_bytes(path);
    // The setter accepts 21, so it is the writer that has to notice the missing case. It fails
    // with -1 after a good file is already in place, which must stay.
    ASSERT_EQ(KZvacs_set_force_ncase(obj("force"), 21), 1);  // one case more than the group holds
    EXPECT_EQ(write_forc(path), -1);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_EQ(folder(), std::vector<std::string>{"p.forc"});
    EXPECT_EQ(write_forc(dir.file("none/p.forc")), 0);
}

TEST_F(WriteFiles, StepFileReadsBackIntoAnEqualGroup) {
    OMobj_id times = obj("times");
    struct Row {
        // Number of interval entries. The rows use 2 and 11, the outermost values accepted;
        // StepFileRefusals shows 1 and 12 being refused.
        int kukan;
        std::vector<int> ntimes;
    };
    const Row rows[] = {{3, {3, 0, 3}}, {11, {11}}, {2, {}}};
    for (const Row& row : rows) {
        // The start time of 5.0 is there to be lost: the file has no place for it, so the loaded
        // group shows 0.0 further down.
        fill_times(times, 5.0, row.kukan, row.ntimes, s);
        const std::string path = dir.file("p.cond");
        ASSERT_EQ(KZfiles_write_cond(path.c_str(), times), 1) << row.kukan;
        ASSERT_EQ(KZfiles_read_cond(path.c_str(), obj("times2")), 1) << row.kukan;
        if (row.ntimes.size() == 3) {
            // a case without time points is loaded with zero tables over the intervals
            EXPECT_EQ(values("times2.case[1].base_magnify"), std::vector<double>(11, 0.0));
            set("times.case[1].ntimes", row.kukan);
            // The source case is changed to what the loader makes of it, three time points with
            // zero tables, as the groups would otherwise differ in this one case by design.
            set_array("times.case[1].base_magnify", OM_TYPE_DOUBLE, std::vector<double>(11, 0.0));
            for (const char* t : {"rot_magnify", "disp_magnify", "pres_magnify"})
                set_array(std::string("times.case[1].") + t, OM_TYPE_DOUBLE, std::vector<double>(11, 0.0));
            set_array("times.case[1].time_loadno", OM_TYPE_INT, std::vector<int>(11, 0));
        }
        EXPECT_EQ(kz_test::filed_times(times), kz_test::filed_times(obj("times2"))) << row.kukan;
        EXPECT_EQ(getr("times2.start_time"), 0.0);
        // For the first row the fixed part is 28 + 3 * 12 + 4 = 68 bytes and the cases take 152,
        // 20 and 152, together 392. The case without time points still costs its 20 bytes.
        size_t bytes = 8 + 8 + 8 + 4 + row.kukan * 12 + 4;
        for (int n : row.ntimes) bytes += 20 + n * 44;
        EXPECT_EQ(read_bytes(path).size(), bytes) << row.kukan;  // no trace of the start time
    }
    EXPECT_EQ(folder(), std::vector<std::string>{"p.cond"});
}

// Groups the step file cannot hold: nothing is created or changed.
TEST_F(WriteFiles, StepFileRefusals) {
    OMobj_id times = obj("times");
    const std::string path = dir.file("p.cond");
    fill_times(times, 0.0, 3, {3}, s);
    ASSERT_EQ(KZfiles_write_cond(path.c_str(), times), 1);
    const Bytes before = read_bytes(path);
    struct Row {
        const char* what;
        const char* member;
        int value;
    };
    // Each row breaks one limit of an otherwise good group: 4 time points stand against 3 interval
    // entries, and 21 cases against the 20 a group has.
    const Row rows[] = {{"one interval entry", "kukan", 1},
                        {"twelve interval entries", "kukan", 12},
                        {"more time points than entries", "case[0].ntimes", 4},
                        {"more cases than the group holds", "ncase", 21}};
    for (const Row& row : rows) {
        // Refilled for every row, since the bad value of the row before is still in the group.
        fill_times(times, 0.0, 3, {3}, s);
        set(std::string("times.") + row.member, row.value);
        EXPECT_EQ(KZfiles_write_cond(path.c_str(), times), -1) << row.what;
        // A refusal must not leave a new file behind either, so the same group is also written to
        // a name that does not exist yet.
        EXPECT_EQ(KZfiles_write_cond(dir.file("new.cond").c_str(), times), -1) << row.what;
        EXPECT_EQ(read_bytes(path), before) << row.what;
        EXPECT_EQ(folder(), std::vector<std::string>{"p.cond"}) << row.what;
    }
    // The group is valid again, so the 0 below comes from the missing folder alone.
    fill_times(times, 0.0, 3, {3}, s);
    EXPECT_EQ(KZfiles_write_cond(dir.file("none/p.cond").c_str(), times), 0);
}

}  // namespace
