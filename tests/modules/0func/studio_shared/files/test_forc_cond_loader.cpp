// Load file into the load-case, constraint and velocity groups; analysis-step file into the time group.
#include <cstring>

#include "forms/KZforms_cond.h"
#include "files/KZfiles.h"
#include "vacs/KZvacs.h"
#include "modules/loader_fixture.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// Each test starts from a whole project written under dir, with the records it was written from
// kept in p. The tests load one of its files, or a changed copy, and compare the groups with p, so
// a changed fixture value needs no change in those comparisons. The loader status is 1 for a
// loaded file, 0 for a missing one and -1 for a refused one.
class ForcCond : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj")));
    }
    // outs receives one number per group in the order force, limit, veloc, the same order in which
    // the groups are passed.
    int read_forc(const std::string& path, int outs[3]) {
        return KZfiles_read_forc(path.c_str(), obj("force"), obj("limit"), obj("veloc"), &outs[0], &outs[1], &outs[2]);
    }
    template <class T>
    static std::vector<T> vec(const T* p, size_t n) {
        // p must have at least n elements; n of 0 gives an empty vector, which the velocity test
        // uses for a case without solids.
        return std::vector<T>(p, p + n);
    }
    kz_fixture::Project p;
};

TEST_F(ForcCond, LoadFileFillsTheThreeGroups) {
    int outs[3] = {-1, -1, -1};
    ASSERT_EQ(read_forc(p.path(".forc"), outs), 1) << messages();
    EXPECT_EQ(std::vector<int>(outs, outs + 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(geti(obj("force"), "ncase"), 2);
    for (int i = 0; i < 2; ++i) {
        const PRJform_force& f = p.forc.force[i];
        OMobj_id c = obj(("force.case[" + std::to_string(i) + "]").c_str());
        EXPECT_EQ(geti(c, "type"), f.type);
        EXPECT_EQ(values<int>(c, "flags"), vec(f.flags, 3));
        EXPECT_EQ(geti(c, "nnodes"), f.nnodes);
        EXPECT_EQ(geti(c, "subnum"), f.subnum);
        EXPECT_EQ(values(c, "units"), vec(f.units, 3));
        EXPECT_EQ(values(c, "matrix"), vec(f.matrix, 16));
        EXPECT_EQ(values<int>(c, "nodenum"), vec(f.nodenum, 2));
        EXPECT_EQ(values(c, "rotate"), vec(f.rotate, 3));
        EXPECT_EQ(getr(c, "displace"), f.displace);
        EXPECT_EQ(values(c, "sums"), vec(f.sums, 3));
        EXPECT_EQ(geti(c, "display_type"), f.display_type);
        EXPECT_EQ(gets(c, "name"), f.name);
        EXPECT_EQ(geti(c, "accept"), i == 0 ? 1 : 0);  // the case without nodes keeps the reset's values
        // The second case has no nodes, so its per-list tables are not compared. For the first,
        // subflag, subunit and submat hold 10, 30 and 160 values: ten entries of 1, 3 and 16, the
        // 3 and 16 being the lengths of units and matrix above.
        if (i == 0) {
            EXPECT_EQ(values(c, "para_val"), vec(f.para_val, 5));
            EXPECT_EQ(values(c, "area_val"), vec(f.area_val, 5));
            EXPECT_EQ(values(c, "weight_val"), vec(f.weight_val, 5));
            EXPECT_EQ(values<int>(c, "nlists"), vec(f.nlists, 5));
            EXPECT_EQ(values<int>(c, "subflag"), vec(f.subflag, 10));
            EXPECT_EQ(values(c, "subunit"), vec(f.subunit, 30));
            EXPECT_EQ(values(c, "submat"), vec(f.submat, 160));
        }
        const PRJform_limit& l = p.forc.limit[i];
        OMobj_id lc = obj(("limit.case[" + std::to_string(i) + "]").c_str());
        EXPECT_EQ(geti(lc, "nnodes"), l.nnodes);
        const int flags[6] = {l.lx_val, l.ly_val, l.lz_val, l.lx_rot, l.ly_rot, l.lz_rot};
        const char* names[6] = {"lx_val", "ly_val", "lz_val", "lx_rot", "ly_rot", "lz_rot"};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(geti(lc, names[k]), flags[k]);
        EXPECT_EQ(geti(lc, "accept"), i == 0 ? 1 : 0);
        if (i == 0) {
            EXPECT_EQ(values<int>(lc, "nlists"), vec(l.nlists, 3));
        }
    }
    const PRJform_veloc& v = p.forc.veloc[0];
    OMobj_id vc = obj("veloc.case[0]");
    EXPECT_EQ(values(vc, "units"), vec(v.units, 3));
    EXPECT_EQ(values(vc, "matrix"), vec(v.matrix, 16));
    EXPECT_EQ(getr(vc, "magvalue"), v.magvalue);
    EXPECT_EQ(values<int>(vc, "solidno"), vec(v.solidno, 3));
    EXPECT_EQ(values<int>(vc, "shellno"), vec(v.shellno, 2));
    EXPECT_EQ(geti(vc, "accept"), 1);
    EXPECT_EQ(geti(vc, "sequence"), v.sequence);
    EXPECT_EQ(geti(vc, "display_type"), v.display_type);

    // a missing file: 0 and the groups reset
    EXPECT_EQ(read_forc(dir.file("none.forc"), outs), 0);
    // The load above left 2 cases here; 20 is what the reset gives, so the old content is gone
    // although no file was read.
    EXPECT_EQ(geti(obj("force"), "ncase"), 20);
    EXPECT_EQ(geti(obj("force.case[0]"), "nnodes"), 0);
    EXPECT_EQ(outs[0], 0);
}

// A velocity case is accepted when it lists elements of either kind; one without any number list is not.
TEST_F(ForcCond, VelocityCaseIsAcceptedOnlyWithANumberList) {
    struct Lists {
        int32_t nsolid, nshell, accept;
    };
    const Lists cases[] = {{3, 2, 1}, {3, 0, 1}, {0, 2, 1}, {0, 0, 0}};
    for (const Lists& c : cases) {
        SCOPED_TRACE(std::to_string(c.nsolid) + " solids, " + std::to_string(c.nshell) + " shells");
        // rec and v are copies, so each row starts from the fixture's values and p stays as it
        // was. rec.veloc points at the local v, which has to live until the file is written. The
        // counts may go down from the fixture's 3 and 2 but not up, because the number lists
        // behind them are not extended.
        PRJform_forc rec = p.forc.rec;
        PRJform_veloc v = p.forc.veloc[0];
        v.nsolid = c.nsolid, v.nshell = c.nshell;
        rec.veloc = &v;
        const std::string path = dir.file("veloc.forc");
        ASSERT_EQ(KZforms_write_forc(path.c_str(), &rec), 1);
        int outs[3] = {-1, -1, -1};
        ASSERT_EQ(read_forc(path, outs), 1) << messages();
        // The count is 1 in the last row too: a case that is not accepted is still loaded and
        // counted, as the sequence check below also shows.
        EXPECT_EQ(outs[2], 1);
        OMobj_id vc = obj("veloc.case[0]");
        EXPECT_EQ(geti(vc, "accept"), c.accept);
        EXPECT_EQ(values<int>(vc, "solidno"), vec(v.solidno, static_cast<size_t>(c.nsolid)));
        EXPECT_EQ(geti(vc, "sequence"), v.sequence);
    }
}

TEST_F(ForcCond, ShortAndOversizedLoadFiles) {
    const Bytes whole = read_bytes(p.path(".forc"));
    const std::string bad = dir.file("bad.forc");
    int outs[3];
    // Lengths 0 to 399 are tried one by one, then 400, 413, 426 and so on. The full length is left
    // out, as that file loads. An empty file gives -1 like the other short ones, not the 0 of a
    // missing file.
    for (size_t n = 0; n < whole.size(); n += n < 400 ? 1 : 13) {
        write_bytes(bad, Bytes(whole.begin(), whole.begin() + n));
        EXPECT_EQ(read_forc(bad, outs), -1) << n;
    }
    // counts beyond the file or beyond the group's cases
    for (int32_t count : {1 << 28, 21}) {
        // Each count goes into a fresh copy of the whole file. 1 << 28 asks for far more cases
        // than the file has bytes for; 21 is one above the 20 cases of the reset group.
        Bytes b = whole;
        std::memcpy(b.data() + 8, &count, 4);
        write_bytes(bad, b);
        EXPECT_EQ(read_forc(bad, outs), -1) << count;
    }
}

TEST_F(ForcCond, StepFileFillsTheTimeGroup) {
    OMobj_id t = obj("times");
    ASSERT_EQ(KZfiles_read_cond(p.path(".cond").c_str(), t), 1);
    const PRJform_cond& c = p.cond.rec;
    EXPECT_EQ(getr(t, "start_time"), 0.0);
    EXPECT_EQ(getr(t, "send_time"), c.send_time);
    EXPECT_EQ(getr(t, "dend_time"), c.dend_time);
    EXPECT_EQ(geti(t, "kukan"), 3);
    // The group's tables may be longer than the three entries in use, so the first three are
    // compared. tv.begin() + 3 needs at least that many elements.
    std::vector<double> tv = values(t, "times");
    EXPECT_EQ(std::vector<double>(tv.begin(), tv.begin() + 3), vec(c.times, 3));
    std::vector<int> divide = values<int>(t, "divide");
    EXPECT_EQ(std::vector<int>(divide.begin(), divide.begin() + 3), vec(c.divide, 3));
    EXPECT_EQ(geti(t, "ncase"), 2);
    auto first3 = [](std::vector<double> v) { return std::vector<double>(v.begin(), v.begin() + 3); };
    const PRJform_cond_case& a = c.cases[0];
    OMobj_id c0 = obj("times.case[0]");
    EXPECT_EQ(geti(c0, "base_used"), a.base_used);
    EXPECT_EQ(geti(c0, "pres_used"), a.pres_used);
    EXPECT_EQ(geti(c0, "ntimes"), 3);
    std::vector<int> loadno = values<int>(c0, "time_loadno");
    EXPECT_EQ(std::vector<int>(loadno.begin(), loadno.begin() + 3), vec(a.time_loadno, 3));
    EXPECT_EQ(first3(values(c0, "time_table")), vec(c.times, 3));  // the group's times, not the file's table
    EXPECT_EQ(first3(values(c0, "base_magnify")), vec(a.base_magnify, 3));
    EXPECT_EQ(first3(values(c0, "rot_magnify")), vec(a.rot_magnify, 3));
    EXPECT_EQ(first3(values(c0, "disp_magnify")), vec(a.disp_magnify, 3));
    EXPECT_EQ(first3(values(c0, "pres_magnify")), vec(a.pres_magnify, 3));
    // a case without time points: its flags and zero tables
    OMobj_id c1 = obj("times.case[1]");
    EXPECT_EQ(geti(c1, "rot_used"), c.cases[1].rot_used);
    EXPECT_EQ(first3(values(c1, "base_magnify")), (std::vector<double>{0, 0, 0}));
}

// Step files outside what the time group holds: each row a change to the written file; nothing is stored.
TEST_F(ForcCond, StepFileDecisions) {
    const std::string bad = dir.file("bad.cond");
    struct Case {
        const char* name;
        int want;
    };
    const Case cases[] = {{"12 intervals", -1}, {"case with 2 time points", -1}, {"ends in the divisions", -1},
                          {"no cases", 1}};
    for (int k = 0; k < 4; ++k) {
        // A fresh reset before each row sets send_time to 1.0 and ncase to 20, the values checked
        // below to show that a refused file stored nothing.
        ASSERT_EQ(KZvacs_set_times_init(obj("times")), 1);
        PRJform_cond rec = p.cond.rec;
        // rec is a copy of the record but still refers to p.cond.cases, so this change reaches the
        // file through the shared case and is undone after the write. The mismatch is 2 time
        // points against the file's 3 intervals.
        if (k == 1) p.cond.cases[0].ntimes = 2;
        if (k == 3) rec.ncase = 0;
        ASSERT_EQ(KZforms_write_cond(bad.c_str(), &rec), 1);
        p.cond.cases[0].ntimes = 3;
        Bytes b = read_bytes(bad);
        if (k == 0) {
            const int32_t twelve = 12;
            std::memcpy(b.data() + 24, &twelve, 4);
        }
        // The cut falls at byte 60: 28 bytes up to the end of the interval count, three 8-byte
        // times to byte 52, then 8 of the 12 bytes of divisions.
        if (k == 2) b.resize(28 + 3 * 8 + 8);
        write_bytes(bad, b);
        EXPECT_EQ(KZfiles_read_cond(bad.c_str(), obj("times")), cases[k].want) << cases[k].name;
        EXPECT_EQ(getr(obj("times"), "send_time"), cases[k].want == 1 ? p.cond.rec.send_time : 1.0) << cases[k].name;
        // The one accepted row is the file without cases, so its ncase is 0; a refused row keeps
        // the 20 of the reset.
        EXPECT_EQ(geti(obj("times"), "ncase"), cases[k].want == 1 ? 0 : 20) << cases[k].name;
    }
    EXPECT_EQ(KZfiles_read_cond(dir.file("none.cond").c_str(), obj("times")), 0);
}

}  // namespace
