/*
 * Checks the conversion of a project's five input files into one binary file, and the reading of
 * that file. SetUp writes the .geom, .prop, .set, .forc and .cond files under one base path. A
 * test then converts them from that path, or from records held in memory, and compares what the
 * reader returns with values worked out from the inputs. The expected numbers depend on give_load,
 * give_case and the fixture together, so changing one input moves assertions further down. The
 * remaining tests cover repeated writes, refused input and damaged files.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "forms/KZforms_exbin.h"
#include "forms_fixture.h"
#include "test_util.h"

namespace {

// Node i gets value 0.5 * (i + 1) and number i + 1, so the third node carries 1.5; the cols
// assertions rely on this. The flags are copied without a bound check, so the list must fit the
// record's array.
void give_load(PRJform_force* f, int type, int nnodes, std::initializer_list<int> flags) {
    f->type = type;
    int k = 0;
    for (int v : flags) f->flags[k++] = v;
    f->nnodes = nnodes;
    // A load without nodes keeps the pointers that KZforms_init_forc gave it.
    if (nnodes < 1) return;
    do_K_ALLOC(&f->para_val, 8, nnodes);
    do_K_ALLOC(&f->nlists, 4, nnodes);
    for (int i = 0; i < nnodes; ++i) {
        f->para_val[i] = 0.5 * (i + 1);
        f->nlists[i] = i + 1;
    }
}

// Each table gets its own decade so that a mix-up shows in the result: base_magnify starts at 20,
// rot_magnify at 30, disp_magnify at 40 and pres_magnify at 50, and each grows by 1 per step.
// ntimes must be at least 1, because the first and last time entries are written unconditionally.
void give_case(PRJform_cond_case* c, int ntimes) {
    c->ntimes = ntimes;
    do_K_ALLOC(&c->time_loadno, 4, ntimes);
    double** arr[6] = {&c->time_table, &c->base_magnify, &c->rot_magnify, &c->disp_magnify, &c->pres_magnify};
    for (int k = 0; k < 5; ++k) {
        do_K_ALLOC(arr[k], 8, ntimes);
        for (int j = 0; j < ntimes; ++j) (*arr[k])[j] = (k + 1) * 10.0 + j;
    }
    // The times run from 0 to 1 as fractions of the end time. With an end time of 2.0 the last
    // entry reads back as 2.0.
    c->time_table[0] = 0.0;
    c->time_table[ntimes - 1] = 1.0;
}

// A project "p": five nodes, four solids with assorted material codes, two shells, contact
// groups sharing a surface, three truss groups, and every kind of load.
class Exbin : public testing::Test {
protected:
    void SetUp() override {
        base = dir.file("p");
        out = dir.file("EXEC.BINP");
        kz_test::GeomModel g = kz_test::small_model();
        g.solist = {0, 1, 2, 3, 1, 2, 3, 4, 0, 1, 2, 3, 0, 1, 2, 3};
        g.soprop = {1 << 1, (1 << 13), (1 << 27), 3};
        g.shlist = {0, 1, 2, 1, 2, 3};
        g.shprop = {1 << 9, 1 << 21};
        // Only three different triangles occur here: 0-1-2, 1-2-3 and 2-3-4. The converter has to
        // recognise the repeats, which is why three groups with two surfaces each yield three
        // bodies and not six.
        g.touches = {{{0, 1, 2}, {1, 2, 3}}, {{1, 2, 3}, {0, 1, 2}}, {{2, 3, 4}, {0, 1, 2}}};
        g.touchpairs = {1, 2};
        // The groups hold two, zero and one members. The empty middle one covers the division of
        // tension by member count when that count is zero.
        g.trusses = {{0, 4, 1, 4}, {}, {2, 4}};
        kz_test::write_geom_file(base + ".geom", g);
        kz_test::make_prop(&prop, 4, 2, 0, 0, 3, 3);
        prop.trusses[1].table.len = 1;
        do_K_ALLOC(&prop.trusses[1].table.rows, 16, 1);
        prop.trusses[1].table.rows[0] = {0.2, 7.0};
        kz_test::make_proplimit(&lim);
        ASSERT_EQ(KZforms_write_prop((base + ".prop").c_str(), &prop, &lim), 1);
        std::memset(&set, 0, sizeof(set));
        // Several values below are set while the switch beside them is off, for instance
        // lim_bshell[0] = 9 with lim_break = 0. The first test expects them to be suppressed, and
        // RepeatRunsAndSettingsVariants turns the switches on and expects them to come through.
        set.solver_type = 1;
        set.solvloop = 50;
        set.solv_kind = 1;
        set.solv_gpu = 3;
        set.preprocess = 4;
        set.preprocess2 = 5;
        set.coeff_dec = 0.1;
        set.lim_break = 0;
        set.lim_bshell[0] = 9;
        set.out_item = 0;
        set.out_after_break = 8;
        ASSERT_EQ(KZforms_write_set((base + ".set").c_str(), &set), 1);

        ASSERT_EQ(KZforms_init_forc(&forc), 1);
        ASSERT_EQ(KZforms_set_nforc(&forc, 6, 1, 2), 1);
        give_load(&forc.force[0], 0, 2, {0, 0, 0});  // three entries
        forc.force[0].subunit[3 * 1 + 0] = 0.25;     // sub-load 2 points along x
        give_load(&forc.force[1], 1, 2, {0, 0, 0});  // moment only
        // With both node values zero, only the rotate part is left, so this force adds a single
        // load entry.
        forc.force[1].para_val[0] = forc.force[1].para_val[1] = 0.0;
        forc.force[1].rotate[2] = 3.0;
        give_load(&forc.force[2], 2, 3, {0, 1, 0});  // x and z; one constraint
        give_load(&forc.force[3], 3, 1, {0, 0, 0});  // pressure
        forc.force[3].sums[0] = 6.0;
        give_load(&forc.force[4], 0, 0, {0, 0, 0});  // no nodes: nothing
        give_load(&forc.force[5], 0, 4, {0, 0, 1});  // per-node value with a node pair
        forc.force[5].sums[0] = 2.0;
        forc.force[5].nodenum[1] = 4;
        forc.limit[0].nnodes = 1;
        do_K_ALLOC(&forc.limit[0].nlists, 4, 1);
        forc.limit[0].lx_val = forc.limit[0].lz_rot = 1;
        forc.veloc[0].nshell = 1;  // shells without solids: skipped
        do_K_ALLOC(&forc.veloc[0].shellno, 4, 1);
        forc.veloc[1].nsolid = 2;
        do_K_ALLOC(&forc.veloc[1].solidno, 4, 2);
        forc.veloc[1].magvalue = 2.0;
        ASSERT_EQ(KZforms_write_forc((base + ".forc").c_str(), &forc), 1);

        std::memset(&cond, 0, sizeof(cond));
        cond.send_time = 2.0;
        cond.dend_time = 4.0;
        cond.kukan = 2;
        cond.times[1] = 0.5;
        cond.divide[1] = 10;
        // Force i uses case i, so this count has to match the six forces given to
        // KZforms_set_nforc. Lowering it makes the conversion fail, as a later test checks.
        cond.ncase = 6;
        do_K_ALLOC(&cond.cases, static_cast<int32_t>(sizeof(PRJform_cond_case)), 6);
        for (int i = 0; i < 6; ++i) give_case(&cond.cases[i], 2);
        // Sub-load numbers count from 1, and 0 selects the force's own direction. Step 1 of force
        // 0 thus uses sub-load 2, whose x component sits at subunit[3 * 1 + 0].
        cond.cases[0].time_loadno[1] = 2;
        ASSERT_EQ(KZforms_write_cond((base + ".cond").c_str(), &cond), 1);
    }
    void TearDown() override {
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
        KZforms_free_forc(&forc);
        KZforms_free_cond(&cond);
    }
    kz_test::TempDir dir;
    std::string base, out;
    PRJform_prop prop;
    PRJform_proplimit lim;
    PRJform_set set;
    PRJform_forc forc;
    PRJform_cond cond;
};

// Converts the fixture's project once and follows each input block to its place in the output.
TEST_F(Exbin, WritesEveryBlockAsTheConverterReadsIt) {
    ASSERT_EQ(KZforms_rewrite_exbinproj(base.c_str(), out.c_str()), 1);
    PRJform_exbin x;
    ASSERT_EQ(KZforms_read_exbin(out.c_str(), &x), 1);
    EXPECT_EQ(x.solver_type, 1);
    EXPECT_EQ(x.nnodes, 5);
    EXPECT_EQ(x.ntrussmem, 3);
    EXPECT_EQ(x.coords[0], 100.0f);  // coordinate set 2
    // In element order, soprop values 2, 1 << 13, 1 << 27 and 3 must come back as materials 1, 3,
    // 7 and 0. The first and last also set the bone mark.
    const int32_t matno[4] = {1, 3, 7, 0}, isbone[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(x.so_matno[i], matno[i]) << i;
        EXPECT_EQ(x.so_isbone[i], isbone[i]) << i;
    }
    EXPECT_EQ(x.sh_matno[0], 9);
    EXPECT_EQ(x.sh_matno[1], 0);  // rubber field on a shell
    EXPECT_EQ(x.shdat6[1], prop.shdat[6][1]);
    const int32_t groups[3] = {1, 1, 3};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x.truss_group[i], groups[i]);
    // The members of all groups lie in one flat list of node pairs: 0 4, 1 4, 2 4. Index 4 is
    // therefore the first node of the third member, which belongs to group 3.
    EXPECT_EQ(x.trusslist[4], 2);
    // settings
    EXPECT_EQ(x.solvloop, 50);
    // solv_gpu was stored as 3, but with solv_kind 1 it must come out as -1. The variants test
    // uses solv_kind 2 and gets the 3 back.
    EXPECT_EQ(x.solv_gpu, -1);
    EXPECT_EQ(x.preprocess, 5);
    EXPECT_EQ(x.coeff_dec, 0.1f);
    EXPECT_EQ(x.lim_bshell[0], 0);
    EXPECT_EQ(x.out_after_break, 0);
    EXPECT_EQ(x.out_clitem[8], 1);
    // properties and trusses: tension per member
    EXPECT_EQ(x.sodat[2][3], prop.sodat[2][3]);
    EXPECT_EQ(x.shoptparam[4][1], prop.shoptparam[4][1]);
    ASSERT_EQ(x.ntrussgrp, 3);
    EXPECT_EQ(x.truss_nrows[0], 2);
    // Group tension is shared among its members: 40.0 * 1.5 = 60 over two members gives 30.
    EXPECT_DOUBLE_EQ(x.truss_rows[0][3], 40.0 * 1.5 / 2);
    EXPECT_DOUBLE_EQ(x.truss_rows[1][1], 7.0 * 2.5);  // group without members: undivided
    EXPECT_DOUBLE_EQ(x.truss_rows[2][3], 40.0 * 3.5 / 1);
    // time: send_time because solver2[2] is 0
    EXPECT_EQ(x.endtime, 2.0);
    // Section times are scaled by the end time as well: 0.5 * 2.0 = 1.0.
    EXPECT_EQ(x.times[1], 1.0);
    EXPECT_EQ(x.divide[1], 10);
    // loads: 3 + 1 + 2 + 1 + 1
    ASSERT_EQ(x.nload, 8);
    EXPECT_EQ(x.load[0].kind, 0);
    EXPECT_EQ(x.load[0].time_table[1], 2.0);
    // base_magnify[1] is 21 and the sub-load's x component is 0.25, which gives 5.25.
    EXPECT_DOUBLE_EQ(x.load[0].values[1], 21.0 * 0.25);  // sub-load 2 direction x
    EXPECT_DOUBLE_EQ(x.load[2].values[0], 20.0 * 1.0);   // units z
    EXPECT_EQ(x.load[2].cols[2][1], 1.0f);
    EXPECT_EQ(x.load[2].cols[0][1], 0.0f);
    EXPECT_EQ(x.load[3].values[0], 30.0);  // rot_magnify
    EXPECT_EQ(x.load[3].cols[5][0], 3.0f);
    EXPECT_EQ(x.load[3].cols[0][0], 0.0f);
    EXPECT_EQ(x.load[4].kind, 1);
    EXPECT_EQ(x.load[4].values[0], 0.0);  // disp_magnify x component 0 of units (0, 0, 1)
    EXPECT_EQ(x.load[4].cols[0][2], 1.5f);
    EXPECT_EQ(x.load[5].cols[2][2], 1.5f);  // z after x
    EXPECT_EQ(x.load[6].kind, 2);
    EXPECT_EQ(x.load[6].cols[0][0], 6.0f);
    EXPECT_EQ(x.load[7].kind, 3);
    EXPECT_EQ(x.load[7].nodenum[1], 4);
    // The sum of 2.0 spread over four nodes gives 0.5 each, unlike this node's para_val of 2.0.
    EXPECT_EQ(x.load[7].cols[0][3], 0.5f);
    // constraints: the record, then the prescribed displacement
    ASSERT_EQ(x.nconst, 2);
    EXPECT_EQ(x.constr[0].codes[0], 1);
    EXPECT_EQ(x.constr[0].codes[5], 1);
    // Force 2 flags y with 1, so x and z get code 2 and y stays 0.
    const int32_t codes[6] = {2, 0, 2, 0, 0, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(x.constr[1].codes[k], codes[k]);
    ASSERT_EQ(x.nvelocity, 1);
    EXPECT_EQ(x.veloc[0].seq, 1);
    EXPECT_EQ(x.veloc[0].vel[2], 2.0f);
    // contact: A0 = B1 and B0 = A1 = B2 share numbers
    EXPECT_EQ(x.contact, 1);
    EXPECT_EQ(x.ntouchpairs, 1);
    ASSERT_EQ(x.nbody, 3);
    // Bodies are numbered on first sight, with the second surface of each touches entry taken
    // first. Triangle 1-2-3 becomes 1, 0-1-2 becomes 2 and 2-3-4 becomes 3, so the groups give
    // (1,2), (2,1) and (2,3).
    const int32_t pairs[6] = {1, 2, 2, 1, 2, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(x.body_pair[k], pairs[k]) << k;
    EXPECT_EQ(x.body_faces[2][0], 2);
    EXPECT_EQ(x.touchdat[1][2], 2.5f);
    KZforms_free_exbin(&x);
    // A second free of the same record has to be harmless.
    KZforms_free_exbin(&x);
}

// Runs the conversion with the switches turned on. The stored solvloop is still 50, so the 2 read
// back equals the count passed to the retry call.
TEST_F(Exbin, RepeatRunsAndSettingsVariants) {
    set.solver2[1] = 1;
    set.solv_kind = 2;
    set.lim_break = 1;
    set.out_item = 1;
    set.out_clitem[8] = 7;
    ASSERT_EQ(KZforms_write_set((base + ".set").c_str(), &set), 1);
    ASSERT_EQ(KZforms_rewrite_exbinproj_retry(base.c_str(), 2, out.c_str()), 1);
    PRJform_exbin x;
    ASSERT_EQ(KZforms_read_exbin(out.c_str(), &x), 1);
    EXPECT_EQ(x.solvloop, 2);
    EXPECT_EQ(x.solv_gpu, 3);
    EXPECT_EQ(x.lim_bshell[0], 9);
    EXPECT_EQ(x.out_after_break, 8);
    EXPECT_EQ(x.out_clitem[8], 7);
    KZforms_free_exbin(&x);
}

// Raising the density must affect the output file only, not the caller's sodat. Writing twice from
// the same records must give the same bytes, which would fail if the second run started from
// densities already raised.
TEST_F(Exbin, CallerRecordsStayAndRepeatedWritesAreIdentical) {
    set.limden = 1;
    set.solver2[2] = 1;
    set.limden_mult = 0.9;
    ASSERT_EQ(KZforms_write_set((base + ".set").c_str(), &set), 1);
    PRJform_set s;
    PRJform_geom g;
    PRJform_prop p;
    PRJform_forc f;
    PRJform_cond c;
    ASSERT_EQ(KZforms_read_exbinproj(base.c_str(), &s, &g, &p, &f, &c), 1);
    const float d0 = p.sodat[5][0];
    ASSERT_EQ(KZforms_write_exbinproj(out.c_str(), base.c_str(), &s, &g, &p, &f, &c, 0), 1);
    EXPECT_EQ(p.sodat[5][0], d0);
    PRJform_set after1;
    // The converter also records its work in the project's .set file. It is read after each write
    // so that the two sets of limden values can be compared.
    ASSERT_EQ(KZforms_read_set((base + ".set").c_str(), &after1), 1);
    EXPECT_EQ(after1.limden_exe, 1);
    std::vector<unsigned char> first, second;
    ASSERT_TRUE(kz::read_file_bytes(out, first));
    ASSERT_EQ(KZforms_write_exbinproj(out.c_str(), base.c_str(), &s, &g, &p, &f, &c, 0), 1);
    ASSERT_TRUE(kz::read_file_bytes(out, second));
    EXPECT_EQ(first, second);
    PRJform_set after2;
    ASSERT_EQ(KZforms_read_set((base + ".set").c_str(), &after2), 1);
    EXPECT_EQ(std::memcmp(after1.limden_org, after2.limden_org, sizeof(after1.limden_org)), 0);
    EXPECT_EQ(std::memcmp(after1.limden_val1, after2.limden_val1, sizeof(after1.limden_val1)), 0);
    PRJform_exbin x;
    ASSERT_EQ(KZforms_read_exbin(out.c_str(), &x), 1);
    EXPECT_EQ(x.endtime, 4.0);  // dend_time with solver2[2] = 1
    EXPECT_GT(x.sodat[5][0], d0);  // the file carries the raised density
    KZforms_free_exbin(&x);

    // a load without its condition case is refused
    c.ncase = 3;
    EXPECT_EQ(KZforms_write_exbinproj(out.c_str(), base.c_str(), &s, &g, &p, &f, &c, 0), -1);
    c.ncase = 6;
    // A force has ten sub-loads, so 10 is the highest valid number.
    c.cases[0].time_loadno[0] = 11;  // no such sub-load
    EXPECT_EQ(KZforms_write_exbinproj(out.c_str(), base.c_str(), &s, &g, &p, &f, &c, 0), -1);
    c.cases[0].time_loadno[0] = 0;
    ASSERT_TRUE(kz::read_file_bytes(out, second));
    EXPECT_EQ(first, second);  // failed writes leave the last file in place
    KZforms_free_geom(&g);
    KZforms_free_prop(&p);
    KZforms_free_forc(&f);
    KZforms_free_cond(&c);
}

// A failed gathering must hand back null pointers, so the records need no freeing afterwards. The
// replacement .prop describes three solids while the geometry has four.
TEST_F(Exbin, GatheringRefusesMismatchedOrMissingFiles) {
    PRJform_set s;
    PRJform_geom g;
    PRJform_prop p;
    PRJform_forc f;
    PRJform_cond c;
    PRJform_prop other;
    kz_test::make_prop(&other, 3, 2);
    ASSERT_EQ(KZforms_write_prop((base + ".prop").c_str(), &other, &lim), 1);
    KZforms_free_prop(&other);
    EXPECT_EQ(KZforms_read_exbinproj(base.c_str(), &s, &g, &p, &f, &c), -1);
    EXPECT_EQ(g.coords, nullptr);
    EXPECT_EQ(p.sodat[0], nullptr);
    std::remove((base + ".cond").c_str());
    EXPECT_EQ(KZforms_rewrite_exbinproj(base.c_str(), out.c_str()), -1);
    PRJform_exbin x;
    // A file that does not exist gives 0, in contrast to -1 for refused input.
    EXPECT_EQ(KZforms_read_exbin(dir.file("none").c_str(), &x), 0);
}

TEST_F(Exbin, TruncatedAndCorruptedFilesNeverCrash) {
    ASSERT_EQ(KZforms_rewrite_exbinproj(base.c_str(), out.c_str()), 1);
    kz_test::fuzz_file(out, [](const char* p) {
        PRJform_exbin x;
        const int rc = KZforms_read_exbin(p, &x);
        // Only a successful read is freed; the other results must leave nothing to release.
        if (rc == 1) KZforms_free_exbin(&x);
        return rc;
    });
}

}  // namespace
