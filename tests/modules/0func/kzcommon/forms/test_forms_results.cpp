/*
 * Tests the readers of step results: displacements per node and stresses per element, each in two
 * file layouts. Records carry their own numbers and may come in any order, so the tests check that
 * values land by number, that numbers out of range refuse the step, and that a cut file counts
 * complete steps alone. Stress reading also needs the property file with the same base name in the
 * same directory, whose strengths give the ratios. The later fixtures write large steps and
 * require identical arrays for one thread and eight, and at several instruction set levels, by
 * direct comparison and by pinned digests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_set.h"
#include "forms_fixture.h"
#include "results_fixture.h"
#include "test_util.h"

namespace {

using kz_test::BdspStep;
using kz_test::BstrStep;

TEST(FormsBdsp, StepsAreCountedAndReadByNodeNumber) {
    kz_test::TempDir dir;
    const std::string path = dir.file("r.Bdsp");
    // L2 has a count but its flag is 0: it takes no bytes
    const std::vector<BdspStep> steps = {{{1, 2}, 4, {2, 5, 1, 3}}, {{3, 4}, 4, {1, 5, 0, 0}}, {{5, 6}, 3, {0, 0, 0, 2}}};
    // Five flags follow the magic: the first is for the node block, the others for the lists L1 to
    // L4. A step lists its two head values, its node count and the four list counts.
    ASSERT_TRUE(kz_test::write_bdsp(path, 2, {1, 1, 0, 1, 1}, steps));
    int32_t v = 0, n = 0;
    EXPECT_EQ(KZforms_version_bdsp(path.c_str(), &v), 1);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(KZforms_search_bdsp(path.c_str(), &n), 1);
    EXPECT_EQ(n, 3);
    PRJform_bdsp rec;
    ASSERT_EQ(KZforms_read_step_bdsp(path.c_str(), 0, &rec), 1);
    // The record counts layouts from 0, so layout 2 of the version call appears as 1 here.
    EXPECT_EQ(rec.version, 1);
    EXPECT_EQ(rec.head[1], 2);
    EXPECT_EQ(rec.nl[1], 5);
    // Three values per node, indexed by node number less one: node 3 starts at 3 * 2.
    EXPECT_EQ(rec.disp[3 * 2 + 0], 3.0f);  // node 3, written in reverse order
    EXPECT_EQ(rec.disp[3 * 3 + 1], -4.0f);
    EXPECT_EQ(rec.lindex[0][1], 1);
    EXPECT_EQ(rec.lvalue[0][3], 2.0f);
    EXPECT_EQ(rec.lindex[1], nullptr);  // flag 0
    EXPECT_EQ(rec.lindex[3][2], 2);
    KZforms_free_bdsp(&rec);
    KZforms_free_bdsp(&rec);
    ASSERT_EQ(KZforms_read_step_bdsp(path.c_str(), 2, &rec), 1);
    EXPECT_EQ(rec.disp[2], 2.0f);  // values of step 2
    // L1 has its flag set, but this step has a count of 0 for it, and that also leaves the pointer
    // null.
    EXPECT_EQ(rec.lindex[0], nullptr);
    KZforms_free_bdsp(&rec);
    // Steps are numbered from 0, so with three steps the number 3 is the first one past the end.
    EXPECT_EQ(KZforms_read_step_bdsp(path.c_str(), 3, &rec), -1);
    EXPECT_EQ(KZforms_read_step_bdsp(path.c_str(), -1, &rec), -1);

    // cut inside the last step: only the complete ones count
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size() - 1));
    ASSERT_EQ(KZforms_search_bdsp(path.c_str(), &n), 1);
    EXPECT_EQ(n, 2);
    // Magic and five flags with no step behind them: the search still succeeds and reports 0
    // steps.
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), 8 + 20));  // header only
    ASSERT_EQ(KZforms_search_bdsp(path.c_str(), &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KZforms_search_bdsp(dir.file("none").c_str(), &n), 0);
    EXPECT_EQ(KZforms_version_bdsp(dir.file("none").c_str(), &v), 0);
    // v held 2 from the earlier call, so the missing file must reset it.
    EXPECT_EQ(v, 0);
}

TEST(FormsBdsp, LayoutOneAndBadNodeNumbers) {
    kz_test::TempDir dir;
    const std::string path = dir.file("r.Bdsp");
    // Layout 1 has four flags and three lists. The fourth list count, 9, has no place in that
    // file, which is why nl[3] reads back as 0 below.
    ASSERT_TRUE(kz_test::write_bdsp(path, 1, {1, 0, 0, 1}, {{{0, 0}, 2, {1, 1, 2, 9}}}));
    int32_t v = 0;
    EXPECT_EQ(KZforms_version_bdsp(path.c_str(), &v), 1);
    EXPECT_EQ(v, 1);
    PRJform_bdsp rec;
    ASSERT_EQ(KZforms_read_step_bdsp(path.c_str(), 0, &rec), 1);
    EXPECT_EQ(rec.version, 0);
    // The file stores no fifth flag; the reader sets it to 1, while the list it stands for stays
    // empty.
    EXPECT_EQ(rec.flags[4], 1);
    EXPECT_EQ(rec.nl[3], 0);
    EXPECT_EQ(rec.lindex[3], nullptr);
    EXPECT_EQ(rec.lindex[2][1], 1);
    KZforms_free_bdsp(&rec);
    // a node number beyond the step's node count is refused, not stored
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    const int32_t bad = 3;
    // Magic 8, two ints and four flags 24, a step head of eight ints 32: offset 64 is the first
    // node number. The step has 2 nodes, so 3 is one too many.
    std::memcpy(&raw[8 + 24 + 32], &bad, 4);
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    EXPECT_EQ(KZforms_read_step_bdsp(path.c_str(), 0, &rec), -1);
    EXPECT_EQ(rec.disp, nullptr);
    // Damaged magic gives -1, which keeps it apart from a missing file, where the version call
    // gives 0.
    raw[3] = 'X';
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    EXPECT_EQ(KZforms_version_bdsp(path.c_str(), &v), -1);
    // The callback asks for step 1, so the reader has to get across the counts and lists of step 0
    // before it reaches its target, and damage in either step matters.
    ASSERT_TRUE(kz_test::write_bdsp(path, 2, {1, 1, 1, 1, 1}, {{{0, 0}, 3, {2, 1, 1, 1}}, {{0, 0}, 3, {1, 1, 1, 1}}}));
    kz_test::fuzz_file(path, [](const char* p) {
        PRJform_bdsp r;
        const int rc = KZforms_read_step_bdsp(p, 1, &r);
        if (rc == 1) KZforms_free_bdsp(&r);
        return rc;
    });
}

// A list block's node number below 1 (the fuzzed input holds INT32_MIN) is refused like a bad
// node-block number; the record keeps no arrays.
TEST(FormsBdsp, ListNodeNumbersBelowOneAndFuzzedInputs) {
    kz_test::TempDir dir;
    const std::string path = dir.file("l.Bdsp");
    // The node flag is 0, so the one node takes no bytes and the two entries of L1 directly follow
    // the step head.
    ASSERT_TRUE(kz_test::write_bdsp(path, 2, {0, 1, 0, 0, 0}, {{{0, 0}, 1, {2, 0, 0, 0}}}));
    std::vector<unsigned char> good;
    ASSERT_TRUE(kz::read_file_bytes(path, good));
    // Magic 8, five flags 20 and a step head of seven ints 28 give 56. Entries are 16 bytes, so
    // adding 16 below reaches the second entry, when a valid first one has already been seen.
    const size_t first_entry = 8 + 20 + 28;
    // INT32_MIN matters because subtracting one from it to get an index overflows int32.
    for (const int32_t node : {0, -1, INT32_MIN}) {
        auto raw = good;
        std::memcpy(&raw[first_entry + 16], &node, 4);
        ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
        PRJform_bdsp rec;
        EXPECT_EQ(KZforms_read_step_bdsp(path.c_str(), 0, &rec), -1) << node;
        EXPECT_EQ(rec.lindex[0], nullptr);
        EXPECT_EQ(rec.lvalue[0], nullptr);
    }
    const auto inputs = kz_test::regress_inputs("bdsp");
    // Without this check, an empty input set would let the loop below pass without testing
    // anything.
    ASSERT_FALSE(inputs.empty());
    for (const auto& p : inputs) {
        PRJform_bdsp rec;
        EXPECT_EQ(KZforms_read_step_bdsp(p.c_str(), 0, &rec), -1) << p;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rec.lindex[k], nullptr) << p;
        EXPECT_EQ(rec.disp, nullptr);
    }
}

// Prepares p.prop beside p.Bstr, because the stress reader finds the strengths by that shared base
// name. The property record has 3 solids and 2 shells, so a stress step must describe the same
// numbers, with rubber counted among the solids.
class FormsBstr : public testing::Test {
protected:
    void SetUp() override {
        path = dir.file("p.Bstr");
        kz_test::make_prop(&prop, 3, 2);
        // strengths: shells (critical, yield), solids (critical, yield)
        prop.shdat[2][0] = 0.0f;  // shell 1: no critical strength
        prop.shdat[2][1] = 200.0f;
        prop.shdat[3][1] = 400.0f;
        prop.sodat[2][0] = 50.0f;
        prop.sodat[3][0] = 100.0f;
        prop.sodat[2][1] = 1000.0f;
        prop.sodat[3][1] = 1000.0f;
        kz_test::make_proplimit(&lim);
        ASSERT_EQ(KZforms_write_prop(dir.file("p.prop").c_str(), &prop, &lim), 1);
    }
    void TearDown() override {
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
    }
    kz_test::TempDir dir;
    std::string path;
    PRJform_prop prop;
    PRJform_proplimit lim;
};

TEST_F(FormsBstr, LayoutTwoPlacesRecordsAndDerivesRatios) {
    // element 1: code 1 (marked cracked), element 2: code 0
    ASSERT_TRUE(kz_test::write_bstr2(path, {{2, 2, 1, 2}, {2, 2, 1, 0}}, [](int32_t e) { return e == 1 ? 1 : 0; }));
    int32_t n = 0;
    ASSERT_EQ(KZforms_search_bstr(path.c_str(), &n), 1);
    EXPECT_EQ(n, 2);
    PRJform_bstr rec;
    PRJform_bstropt opt;
    // Step 0 ends with two extra records that step 1 lacks, so step 1 is found just when the size
    // of step 0 is worked out from its own head.
    ASSERT_EQ(KZforms_read_step_bstr(path.c_str(), 1, &rec, &opt), 1);
    EXPECT_EQ(rec.version, 1);
    EXPECT_EQ(rec.items[8], 9);
    EXPECT_EQ(rec.head[1], 10);
    // The file gives 2 solids and 1 rubber element; the record joins them, with rubber last, so
    // solid 3 is the rubber one.
    EXPECT_EQ(rec.nsolid, 3);
    EXPECT_EQ(rec.nrubb, 1);
    // shell 2, layer 1 (stored first): L1[k] = 200 + 10 + k
    EXPECT_EQ(rec.sh_codes[3 * 1 + 0], 0);
    EXPECT_EQ(rec.sh_w0[6 * 1 + 0], 210.0f);
    EXPECT_EQ(rec.sh_w1[6 * 1 + 1], 214.0f);
    EXPECT_EQ(rec.sh_w2[3 * 1 + 2], 237.0f);  // layer 3, L3[7]
    EXPECT_EQ(rec.sh_w4[3 * 1 + 0], 215.0f);
    EXPECT_FLOAT_EQ(opt.sh_extra[6 * 1 + 1], 212.0f * 3.141592653589f);
    // Ratios are percentages of the strength: 210 against 200 gives 105, and 217 against 400 gives
    // 54.25.
    EXPECT_FLOAT_EQ(rec.sh_ssr1[3 * 1 + 0], static_cast<float>(210.0 * 100.0 / 200.0));
    EXPECT_FLOAT_EQ(rec.sh_ssr2[3 * 1 + 0], static_cast<float>(217.0 * 100.0 / 400.0));
    EXPECT_EQ(rec.sh_ssr1[0], 0.0f);    // shell 1 has no critical strength
    EXPECT_FLOAT_EQ(rec.sh_ssr2[0], static_cast<float>(117.0 * 100.0 / 8000.0));  // code 1 marks a crack only
    // solids: 1 marked (code 1), 2 computed, 3 rubber
    EXPECT_EQ(rec.so_ssr1[0], 100.0f);
    EXPECT_FLOAT_EQ(rec.so_ssr2[0], static_cast<float>(119.0 * 100.0 / 100.0));
    // Solid 2 has code 0, so 200 against 1000 gives 20.
    EXPECT_FLOAT_EQ(rec.so_ssr1[1], static_cast<float>(200.0 * 100.0 / 1000.0));
    EXPECT_EQ(rec.so_w1[3 * 1 + 0], 212.0f);
    EXPECT_EQ(rec.so_w2[1], 219.0f);
    EXPECT_EQ(rec.so_w4[1], 215.0f);
    EXPECT_EQ(opt.so_extra[9 * 1 + 8], 211.0f);
    EXPECT_EQ(rec.so_codes[2], 0);  // rubber
    EXPECT_EQ(rec.so_w0[3 * 2 + 1], -101.0f);
    EXPECT_EQ(rec.so_ssr1[2], 0.0f);  // negative stress and rubber: 0
    EXPECT_EQ(rec.so_w3[2], 0.0f);
    KZforms_free_bstr(&rec);
    KZforms_free_bstropt(&opt);
    ASSERT_EQ(KZforms_read_step_bstr(path.c_str(), 0, &rec, nullptr), 1);  // companion omitted
    KZforms_free_bstr(&rec);
    // Two steps are numbered 0 and 1, so 2 is refused.
    EXPECT_EQ(KZforms_read_step_bstr(path.c_str(), 2, &rec, nullptr), -1);
}

TEST_F(FormsBstr, CountsThatDisagreeOrElementsOutOfRangeAreRefused) {
    ASSERT_TRUE(kz_test::write_bstr2(path, {{2, 1, 1, 0}}, [](int32_t) { return 0; }));  // 2 solids, prop has 3
    PRJform_bstr rec;
    EXPECT_EQ(KZforms_read_step_bstr(path.c_str(), 0, &rec, nullptr), -1);
    ASSERT_TRUE(kz_test::write_bstr2(path, {{2, 2, 1, 0}}, [](int32_t) { return 0; }));
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    const int32_t bad = 3;  // shell element number beyond the two shells
    // Magic 8, nine ints 36 and a step head of six ints 24: offset 68 is the number of the first
    // shell record.
    std::memcpy(&raw[8 + 36 + 24], &bad, 4);
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    PRJform_bstropt opt;
    EXPECT_EQ(KZforms_read_step_bstr(path.c_str(), 0, &rec, &opt), -1);
    // A refusal found while placing records must also release what was allocated, in the record
    // and in its companion.
    EXPECT_EQ(rec.sh_w0, nullptr);
    EXPECT_EQ(opt.sh_extra, nullptr);
    ASSERT_TRUE(kz_test::write_bstr2(path, {{2, 2, 1, 0}}, [](int32_t) { return 0; }));
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    const int32_t huge = INT32_MAX;  // solid counts whose sum leaves int32
    // Offset 56 is the fourth int of the step head, the solid count. Adding the one rubber element
    // to INT32_MAX overflows int32, so the sum has to be formed in a wider type or checked
    // beforehand.
    std::memcpy(&raw[8 + 36 + 12], &huge, 4);
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    EXPECT_EQ(KZforms_read_step_bstr(path.c_str(), 0, &rec, nullptr), -1);
    // Without the property file there are no strengths and no counts to compare with, and the read
    // is refused even though the stress file is good.
    std::remove(dir.file("p.prop").c_str());
    ASSERT_TRUE(kz_test::write_bstr2(path, {{2, 2, 1, 0}}, [](int32_t) { return 0; }));
    EXPECT_EQ(KZforms_read_step_bstr(path.c_str(), 0, &rec, nullptr), -1);
    // Neither none.Bstr nor a property file of that name exists; the 0 shows that the missing
    // stress file decides the result.
    EXPECT_EQ(KZforms_read_step_bstr(dir.file("none.Bstr").c_str(), 0, &rec, nullptr), 0);
}

// Writes the older layout by hand. A shell layer has two codes and nine values, a solid has two
// codes and 18 values, and there is no separate rubber block.
TEST_F(FormsBstr, LayoutOneFullForm) {
    kz::AtomicFile f(path);
    ASSERT_TRUE(f.is_open());
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "BSO6.2");
    // Two ints stand between the magic and the nine item flags in this layout; the first comes
    // back as info[1] in the listing below.
    w.i32(77);
    w.i32(88);
    for (int k = 0; k < 9; ++k) w.i32(1);
    // Two head values, then 1 shell and 3 solids.
    const int32_t h[4] = {1, 2, 1, 3};
    w.i32s(h, 4);
    w.i32(1);  // shell 1: layers C, B, A
    for (int layer = 0; layer < 3; ++layer) {
        w.i32(layer == 2 ? 1 : 0);   // first code: yield mark on layer A
        w.i32(layer == 1 ? 11 : 0);  // second code: crack mark on layer B
        for (int k = 0; k < 9; ++k) w.f32(static_cast<float>((3 - layer) * 10 + k));  // A = 1x, B = 2x, C = 3x
    }
    // Solids are written from 3 down to 1, so reading by file position would put their values in
    // the wrong slots.
    for (int32_t e = 3; e >= 1; --e) {
        w.i32(e);
        w.i32(0);
        w.i32(e == 2 ? 111 : 0);
        for (int k = 0; k < 18; ++k) w.f32(static_cast<float>(e * 100 + k));
    }
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(f.commit());
    // The fixture's property record has two shells and this file has one, which the reader would
    // refuse, so the record is rebuilt and written again.
    KZforms_free_prop(&prop);
    kz_test::make_prop(&prop, 3, 1);
    prop.shdat[2][0] = 10.0f;
    prop.shdat[3][0] = 10.0f;
    ASSERT_EQ(KZforms_write_prop(dir.file("p.prop").c_str(), &prop, &lim), 1);
    PRJform_bstr rec;
    PRJform_bstropt opt;
    ASSERT_EQ(KZforms_read_step_bstr(path.c_str(), 0, &rec, &opt), 1);
    EXPECT_EQ(rec.version, 0);
    // Two codes per layer make six per shell in this layout: slot 0 is the first code of layer A,
    // slot 3 the second code of layer B.
    EXPECT_EQ(rec.sh_codes[0], 1);   // a1
    EXPECT_EQ(rec.sh_codes[3], 11);  // b2
    EXPECT_EQ(rec.sh_w0[0], 10.0f);  // A[0]
    // The file stores layer C first, but the record starts with layer A, so slot 4 is the first of
    // two values of layer C.
    EXPECT_EQ(rec.sh_w1[4], 32.0f);  // C[2]
    EXPECT_EQ(opt.sh_extra[5], 38.0f);
    EXPECT_EQ(rec.sh_ssr2[0], 100.0f);  // layer A yield mark
    EXPECT_EQ(rec.sh_ssr1[1], 100.0f);  // layer B crack mark
    // Layer C has no mark, so its ratio is computed as 30 * 100 / 10 = 300 and is not capped at
    // 100.
    EXPECT_FLOAT_EQ(rec.sh_ssr1[2], 300.0f);
    // Two codes per solid: slot 3 is the second code of solid 2, and 111 sets its first ratio to
    // 100.
    EXPECT_EQ(rec.so_codes[3], 111);
    EXPECT_EQ(rec.so_ssr1[1], 100.0f);
    EXPECT_EQ(rec.so_w1[2], 105.0f);
    EXPECT_EQ(opt.so_extra[9 * 2 + 8], 317.0f);
    KZforms_free_bstr(&rec);
    KZforms_free_bstropt(&opt);
    // The -5 shows that info[3] is left untouched when no settings path is given.
    int32_t info[4] = {0, 0, 0, -5}, ns, nr, nsh, nst;
    std::vector<int32_t> w0(KZ_BSTR_MAXSTEPS), w1(KZ_BSTR_MAXSTEPS);
    ASSERT_EQ(KZforms_count_bstr(path.c_str(), nullptr, info, &ns, &nr, &nsh, &nst, w0.data(), w1.data()), 1);
    EXPECT_EQ(info[0], 1);
    EXPECT_EQ(info[1], 77);
    EXPECT_EQ(info[3], -5);
    EXPECT_EQ(nst, 1);
    EXPECT_EQ(ns, 3);
}

TEST_F(FormsBstr, ListingStopsAtFiveThousandStepsAndReadsTheSettings) {
    // These steps describe one solid while p.prop has three. Listing and searching still succeed,
    // so they do not compare the counts with the property file as reading a step does.
    std::vector<BstrStep> steps(KZ_BSTR_MAXSTEPS + 2, {0, 1, 0, 0});
    ASSERT_TRUE(kz_test::write_bstr2(path, steps, [](int32_t) { return 0; }));
    PRJform_set set;
    // The record is written whole, so the fields not set below need a defined value.
    std::memset(&set, 0, sizeof(set));
    set.solver2[0] = 4;
    set.solver2[2] = 6;
    const std::string setpath = dir.file("p.set");
    ASSERT_EQ(KZforms_write_set(setpath.c_str(), &set), 1);
    int32_t info[4], ns, nr, nsh, nst;
    std::vector<int32_t> w0(KZ_BSTR_MAXSTEPS), w1(KZ_BSTR_MAXSTEPS);
    // A settings path that is given but missing is an error, unlike the null path in the previous
    // test.
    EXPECT_EQ(KZforms_count_bstr(path.c_str(), dir.file("none.set").c_str(), info, &ns, &nr, &nsh, &nst, w0.data(),
                                 w1.data()),
              -1);
    ASSERT_EQ(KZforms_count_bstr(path.c_str(), setpath.c_str(), info, &ns, &nr, &nsh, &nst, w0.data(), w1.data()), 1);
    EXPECT_EQ(nst, KZ_BSTR_MAXSTEPS);
    // The listing ends at step 4999, with ten times the step number in its second array; the two
    // steps beyond the limit are dropped without an error.
    EXPECT_EQ(w1[4999], 49990);
    EXPECT_EQ(info[0], 2);
    // In layout 2 these two entries come from the settings, solver2[0] and solver2[2]; in layout 1
    // info[1] came from the stress file.
    EXPECT_EQ(info[1], 4);
    EXPECT_EQ(info[3], 6);
    int32_t n = 0;
    ASSERT_EQ(KZforms_search_bstr(path.c_str(), &n), 1);
    // The search has no such limit and counts the two further steps as well.
    EXPECT_EQ(n, KZ_BSTR_MAXSTEPS + 2);
    // no complete step: -1
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    // Keeps the header, one step head and 50 bytes of the first solid record, which takes 92 (two
    // ints and 21 floats), so not even one step is complete.
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), 8 + 36 + 24 + 50));
    EXPECT_EQ(KZforms_count_bstr(path.c_str(), setpath.c_str(), info, &ns, &nr, &nsh, &nst, w0.data(), w1.data()), -1);
}

TEST_F(FormsBstr, TruncatedAndCorruptedFilesNeverCrash) {
    // Codes equal to the element numbers bring in both marked and unmarked elements.
    ASSERT_TRUE(kz_test::write_bstr2(path, {{2, 2, 1, 1}, {2, 2, 1, 0}}, [](int32_t e) { return e; }));
    kz_test::fuzz_file(path, [](const char* p) {
        PRJform_bstr r;
        PRJform_bstropt o;
        const int rc = KZforms_read_step_bstr(p, 1, &r, &o);
        // Both records are released after a successful read alone, because a refused read leaves
        // no arrays behind.
        if (rc == 1) {
            KZforms_free_bstr(&r);
            KZforms_free_bstropt(&o);
        }
        return rc;
    });
}


// Large step blocks are read on several threads: every array is the same with one thread and with many, and
// records land by their number with the last of a repeated number winning, whatever the record order.
class FormsResultsThreads : public ::testing::Test {
protected:
    // several threads' share of a block: stress records are 92 bytes, displacement records 16
    static constexpr int32_t kN = 100000, kNodes = 400000;
    enum Order { kInOrder, kReversed, kShuffled, kRepeated, kOutOfRange };

    // Record numbers 1..count in the given order; kRepeated repeats some numbers in place of others, kOutOfRange
    // puts count + 1 near the end.
    static std::vector<int32_t> numbers(Order order, std::mt19937& rng, int32_t count = kN) {
        std::vector<int32_t> n(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) n[i] = i + 1;
        if (order == kReversed) std::reverse(n.begin(), n.end());
        if (order == kShuffled) std::shuffle(n.begin(), n.end(), rng);
        if (order == kRepeated)
            for (int k = 0; k < 50; ++k) n[rng() % count] = n[rng() % count];
        // The bad number sits third from the end, so with several threads it falls in the last
        // share, and the refusal has to reach the caller from there.
        if (order == kOutOfRange) n[count - 3] = count + 1;
        return n;
    }

    // Reads with the thread setting given, then restores it.
    template <class Read>
    static void with_threads(const char* threads, Read read) {
        const char* old = std::getenv("KZ_THREADS");
        // The text is copied first because setenv may change or move what getenv returned.
        const std::string keep = old ? old : "";
        setenv("KZ_THREADS", threads, 1);
        // A fatal assertion inside read returns from that function alone, so the old setting is
        // still restored afterwards.
        read();
        if (old)
            setenv("KZ_THREADS", keep.c_str(), 1);
        else
            unsetenv("KZ_THREADS");
    }

    // A null array becomes an empty vector, so it can be compared without a special case.
    template <class T>
    static std::vector<T> copy(const T* p, int64_t n) {
        return p ? std::vector<T>(p, p + n) : std::vector<T>{};
    }

    kz_test::TempDir dir;
};

TEST_F(FormsResultsThreads, DisplacementsAreTheSameOnOneThreadAndMany) {
    // A fixed seed gives the same files in each run with the same library; the expected values are
    // built from the same draws, so another library's distribution would not break the test.
    std::mt19937 rng(130);
    std::uniform_real_distribution<float> value(-1e3f, 1e3f);
    for (Order order : {kInOrder, kReversed, kShuffled, kRepeated, kOutOfRange}) {
        SCOPED_TRACE(order);
        const std::string path = dir.file("t" + std::to_string(order) + ".Bdsp");
        const std::vector<int32_t> nodes = numbers(order, rng, kNodes);
        std::vector<float> values(3 * static_cast<size_t>(kNodes));
        for (float& v : values) v = value(rng);
        {
            // The block ends before the file is read, so the writer is closed by then and the data
            // is in place under its final name.
            kz::AtomicFile f(path);
            kz::BinWriter w(f.handle());
            kz::write_magic(w, "BDS8.0");
            // Five flags with just the node block set, then the step head: two values, the node
            // count and four empty lists.
            const int32_t head[12] = {1, 0, 0, 0, 0, 7, 8, kNodes, 0, 0, 0, 0};
            w.i32s(head, 12);
            for (int32_t i = 0; i < kNodes; ++i) {
                w.i32(nodes[i]);
                w.f32s(&values[3 * static_cast<size_t>(i)], 3);
            }
            ASSERT_TRUE(w.ok() && f.commit());
        }
        // the last record of a node wins; nodes without one stay 0
        std::vector<float> expected(3 * static_cast<size_t>(kNodes), 0.0f);
        // The range test is needed for kOutOfRange, where count + 1 would write past the end of
        // expected. Going forward through the file lets a later record overwrite an earlier one.
        for (int32_t i = 0; i < kNodes; ++i)
            if (nodes[i] >= 1 && nodes[i] <= kNodes)
                std::memcpy(&expected[3 * static_cast<size_t>(nodes[i] - 1)], &values[3 * static_cast<size_t>(i)], 12);
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(threads);
            with_threads(threads, [&] {
                PRJform_bdsp rec;
                const int rc = KZforms_read_step_bdsp(path.c_str(), 0, &rec);
                // One bad record refuses the whole step with either thread setting, so there is
                // nothing to compare or free.
                if (order == kOutOfRange) {
                    EXPECT_EQ(rc, -1);
                    return;
                }
                ASSERT_EQ(rc, 1);
                EXPECT_EQ(copy(rec.disp, 3 * static_cast<int64_t>(kNodes)), expected);
                KZforms_free_bdsp(&rec);
            });
        }
    }
}

TEST_F(FormsResultsThreads, StressesAndRatiosAreTheSameOnOneThreadAndMany) {
    std::mt19937 rng(1300);
    std::uniform_real_distribution<float> value(-500.0f, 1500.0f);
    constexpr int32_t kRubber = 40000;
    PRJform_prop prop;
    // Rubber elements count as solids in the property record, so it needs 140000 entries to match
    // the stress steps.
    kz_test::make_prop(&prop, kN + kRubber, 0);
    for (int32_t i = 0; i < kN + kRubber; ++i) {
        // Every seventh critical strength is 0, so the branch without a ratio runs in the middle
        // of blocks of ordinary elements.
        prop.sodat[2][i] = i % 7 == 0 ? 0.0f : 200.0f + static_cast<float>(i % 991);
        prop.sodat[3][i] = 300.0f + static_cast<float>(i % 577);
    }
    PRJform_proplimit lim;
    kz_test::make_proplimit(&lim);
    ASSERT_EQ(KZforms_write_prop(dir.file("t.prop").c_str(), &prop, &lim), 1);
    KZforms_free_prop(&prop);
    KZforms_free_proplimit(&lim);
    const std::string path = dir.file("t.Bstr");
    for (Order order : {kInOrder, kReversed, kShuffled, kRepeated, kOutOfRange}) {
        SCOPED_TRACE(order);
        const std::vector<int32_t> solids = numbers(order, rng);
        std::vector<int32_t> rubber(kRubber), codes(kN);
        std::vector<float> values(21 * static_cast<size_t>(kN));
        // Rubber records come in reverse, so their placing by number is also exercised while the
        // solids change order.
        for (int32_t i = 0; i < kRubber; ++i) rubber[i] = kRubber - i;
        {
            kz::AtomicFile f(path);
            kz::BinWriter w(f.handle());
            kz::write_magic(w, "BST8.0");
            for (int k = 0; k < 9; ++k) w.i32(1);
            // Two head values, no shells, 100000 solids, 40000 rubber elements and no trailing
            // records.
            const int32_t head[6] = {3, 4, 0, kN, kRubber, 0};
            w.i32s(head, 6);
            for (int32_t i = 0; i < kN; ++i) {
                w.i32(solids[i]);
                codes[i] = static_cast<int32_t>(rng() % 4);
                w.i32(codes[i]);
                // The drawn value is kept and written in one step, so values holds exactly what
                // the file holds. Rubber values are not kept, as they are compared between the two
                // runs alone.
                for (int k = 0; k < 21; ++k) w.f32(values[21 * static_cast<size_t>(i) + k] = value(rng));
            }
            for (int32_t i = 0; i < kRubber; ++i) {
                w.i32(rubber[i]);
                for (int k = 0; k < 16; ++k) w.f32(value(rng));
            }
            ASSERT_TRUE(w.ok() && f.commit());
        }
        // Slot 0 takes the arrays read with one thread, slot 1 those read with eight.
        struct Arrays {
            std::vector<int32_t> codes;
            std::vector<std::vector<float>> f;
        } got[2];
        int i = 0;
        for (const char* threads : {"1", "8"}) {
            with_threads(threads, [&] {
                PRJform_bstr rec;
                PRJform_bstropt opt;
                const int rc = KZforms_read_step_bstr(path.c_str(), 0, &rec, &opt);
                if (order == kOutOfRange) {
                    EXPECT_EQ(rc, -1);
                    return;
                }
                ASSERT_EQ(rc, 1);
                const int64_t n = rec.nsolid;
                // Solids and rubber must share one set of arrays, which the slices taken below
                // depend on.
                ASSERT_EQ(n, kN + kRubber);
                got[i].codes = copy(rec.so_codes, n);
                got[i].f = {copy(rec.so_w0, 3 * n),    copy(rec.so_w1, 3 * n), copy(rec.so_w2, n),
                            copy(rec.so_w3, n),        copy(rec.so_w4, n),     copy(rec.so_ssr1, n),
                            copy(rec.so_ssr2, n),      copy(opt.so_extra, 9 * n)};
                KZforms_free_bstr(&rec);
                KZforms_free_bstropt(&opt);
            });
            ++i;
        }
        // The refused step left both slots of got empty, so the comparisons below have nothing to
        // work on.
        if (order == kOutOfRange) continue;
        // by number, the last record of a number winning and solids without one 0: the codes, the first strain
        // value (a single), the stresses (a triple) and the companion values (nine)
        std::vector<int32_t> want_codes(kN, 0);
        std::vector<float> want_w2(kN, 0.0f), want_w0(3 * static_cast<size_t>(kN), 0.0f),
            want_extra(9 * static_cast<size_t>(kN), 0.0f);
        for (int32_t i = 0; i < kN; ++i) {
            const size_t e = static_cast<size_t>(solids[i] - 1);
            // Of the 21 floats of a record, 0 to 2 are the stresses, 3 to 11 the companion values
            // and 19 the first strain value.
            const float* v = &values[21 * static_cast<size_t>(i)];
            want_codes[e] = codes[i];
            want_w2[e] = v[19];
            std::copy(v, v + 3, &want_w0[3 * e]);
            std::copy(v + 3, v + 12, &want_extra[9 * e]);
        }
        // Cuts off the rubber elements at the end, for which no expected values are built; width
        // is the number of values per solid.
        auto solids_of = [](const std::vector<float>& a, size_t width) {
            return std::vector<float>(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(width * kN));
        };
        EXPECT_EQ(std::vector<int32_t>(got[0].codes.begin(), got[0].codes.begin() + kN), want_codes);
        EXPECT_EQ(solids_of(got[0].f[0], 3), want_w0);
        EXPECT_EQ(solids_of(got[0].f[2], 1), want_w2);
        EXPECT_EQ(solids_of(got[0].f[7], 9), want_extra);
        // From here the full arrays are compared, rubber and ratios included, between one thread
        // and eight.
        EXPECT_EQ(got[0].codes, got[1].codes);
        for (size_t a = 0; a < got[0].f.size(); ++a) {
            // compared as bits: the same floats, not merely equal ones
            ASSERT_EQ(got[0].f[a].size(), got[1].f[a].size()) << a;
            // A comparison with == would accept 0 and -0 as equal and refuse two identical NaN
            // values.
            EXPECT_EQ(std::memcmp(got[0].f[a].data(), got[1].f[a].data(), 4 * got[0].f[a].size()), 0) << a;
        }
    }
}

// Every array a step read fills, over random records in a shuffled order with some numbers repeated (and so
// others missing), random codes and random strengths, pinned by a digest of its bytes: the values of each
// layout stay what they have always been, with one thread and with many. The random numbers come straight
// from the generator (its output is the same everywhere), never through a distribution or std::shuffle.
class FormsResultsPinned : public FormsResultsThreads {
protected:
    // Solids and rubber together make 103000 property entries. Changing a count changes the files
    // and with them the pinned digests.
    static constexpr int32_t kSolids = 70000, kRubber = 33000, kShells = 40000, kPinnedNodes = 90000;

    // A 64-bit running hash that mixes in a byte with xor and then multiplies, so the order of the
    // bytes matters. Both constants, and the order in which the digest functions feed their
    // arrays, are part of the pinned values.
    struct Digest {
        uint64_t h = 1469598103934665603ull;
        void bytes(const void* p, size_t n) {
            const unsigned char* b = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        }
        template <class T>
        void array(const T* p, int64_t n) {
            // The length goes in before the data, so that moving a value from the end of one array
            // to the start of the next also changes the digest.
            const int64_t size = p ? n : -1;  // a missing array differs from an empty one
            bytes(&size, sizeof(size));
            if (p) bytes(p, sizeof(T) * static_cast<size_t>(n));
        }
        void word(int64_t v) { bytes(&v, sizeof(v)); }
    };

    // Numbers 1..n: for step 0 shuffled, then n / 500 of them repeated in place of others (read in file
    // order); for step 1 in reverse (read in parts); for step 2 in order (read in parts, in runs of slots).
    static std::vector<int32_t> numbers(int32_t n, int step, std::mt19937& rng) {
        std::vector<int32_t> v(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) v[i] = step == 1 ? n - i : i + 1;
        if (step != 0) return v;
        // A swap shuffle from the last place down, with one draw per place. The number of draws
        // matters as well, because the record values come from the same generator afterwards.
        for (int32_t i = n - 1; i > 0; --i) std::swap(v[i], v[rng() % static_cast<uint32_t>(i + 1)]);
        // Copies numbers from random places to others: 40000 shells get 80 such copies, 90000
        // nodes get 180. Some copies may hit the same place or change nothing.
        for (int32_t k = 0; k < n / 500; ++k) v[rng() % n] = v[rng() % n];
        return v;
    }
    // A finite float of either sign with a fraction, some exactly 0.
    static float value(std::mt19937& rng) {
        const uint32_t r = rng();
        // The 32 bits are taken as a signed number and divided by 2 to the 20th, which gives
        // values from -2048 to 2048.
        return r % 97 == 0 ? 0.0f : static_cast<float>(static_cast<int32_t>(r)) * (1.0f / 1048576.0f);
    }
    // Strengths: some 0 or negative (no ratio), the others positive.
    static float strength(std::mt19937& rng) {
        const uint32_t r = rng();
        // The test for 11 comes first, so a multiple of both 11 and 13 gives 0. Positive strengths
        // run from 1 to a little over 3907.
        return r % 11 == 0 ? 0.0f : r % 13 == 0 ? -5.0f : 1.0f + static_cast<float>(r % 4000000) * (1.0f / 1024.0f);
    }

    // Writes r.prop, the name the reader derives from r.Bstr. The draws here come before those for
    // the stress records, so changing them shifts the contents of the first two steps and their
    // digests.
    void write_prop(int32_t nsolid, int32_t nshell, std::mt19937& rng) {
        PRJform_prop prop;
        kz_test::make_prop(&prop, nsolid, nshell);
        // The comma fixes the order of the two draws: critical strength first, yield strength
        // second.
        for (int32_t i = 0; i < nsolid; ++i) prop.sodat[2][i] = strength(rng), prop.sodat[3][i] = strength(rng);
        for (int32_t i = 0; i < nshell; ++i) prop.shdat[2][i] = strength(rng), prop.shdat[3][i] = strength(rng);
        PRJform_proplimit lim;
        kz_test::make_proplimit(&lim);
        ASSERT_EQ(KZforms_write_prop(dir.file("r.prop").c_str(), &prop, &lim), 1);
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
    }

    // The three steps of the file give their pinned digests, on one thread and on eight, with the runs of 16
    // records placed in every form the processor can run (AVX-512, AVX2, SSE).
    template <class DigestFn>
    static void expect_pinned(DigestFn digest, const std::string& path, uint64_t step0, uint64_t step1,
                              uint64_t step2) {
        const kz::Isa was = kz::isa();
        for (kz::Isa level : {kz::Isa::avx512, kz::Isa::avx2, kz::Isa::plain}) {
            // set_isa returns the level really in force, so a different answer means that the
            // processor lacks the one asked for.
            if (kz::set_isa(level) != level) continue;  // not on this processor
            for (const char* threads : {"1", "8"}) {
                SCOPED_TRACE(std::string(threads) + " " + kz::isa_name(level));
                with_threads(threads, [&] {
                    // The same expected value for each level and thread count makes this a test of
                    // equal bytes between them as well as against the pinned result.
                    EXPECT_EQ(digest(path, 0), step0);
                    EXPECT_EQ(digest(path, 1), step1);
                    EXPECT_EQ(digest(path, 2), step2);
                });
            }
        }
        // The level is a setting of the whole process, so it is put back for the tests that
        // follow.
        kz::set_isa(was);
    }

    static uint64_t digest_bstr(const std::string& path, int32_t step) {
        PRJform_bstr rec;
        PRJform_bstropt opt;
        Digest d;
        const int rc = KZforms_read_step_bstr(path.c_str(), step, &rec, &opt);
        EXPECT_EQ(rc, 1);
        d.word(rc);
        // The older layout keeps two codes per shell layer and per solid, hence 6 and 2; the newer
        // one keeps one, hence 3 and 1. A wrong width would leave codes out of the digest or read
        // past the array.
        const int64_t sh = rec.nshell, so = rec.nsolid, shc = rec.version == 0 ? 6 : 3, soc = rec.version == 0 ? 2 : 1;
        for (int64_t w : {int64_t(rec.version), int64_t(rec.head[0]), int64_t(rec.head[1]), sh, so, int64_t(rec.nrubb)})
            d.word(w);
        d.bytes(rec.items, sizeof(rec.items));
        d.array(rec.sh_codes, shc * sh);
        for (float* a : {rec.sh_w0, rec.sh_w1, opt.sh_extra}) d.array(a, 6 * sh);
        for (float* a : {rec.sh_w2, rec.sh_w3, rec.sh_w4, rec.sh_ssr1, rec.sh_ssr2}) d.array(a, 3 * sh);
        d.array(rec.so_codes, soc * so);
        for (float* a : {rec.so_w0, rec.so_w1}) d.array(a, 3 * so);
        for (float* a : {rec.so_w2, rec.so_w3, rec.so_w4, rec.so_ssr1, rec.so_ssr2}) d.array(a, so);
        d.array(opt.so_extra, 9 * so);
        // The arrays are hashed before they are released; the result is held in d alone.
        KZforms_free_bstr(&rec);
        KZforms_free_bstropt(&opt);
        return d.h;
    }

    // Hashes the head, the flags and list counts, the displacements and then the four lists. A
    // list that is counted but not stored adds its count through nl and a missing-array mark here.
    static uint64_t digest_bdsp(const std::string& path, int32_t step) {
        PRJform_bdsp rec;
        Digest d;
        const int rc = KZforms_read_step_bdsp(path.c_str(), step, &rec);
        EXPECT_EQ(rc, 1);
        d.word(rc);
        for (int64_t w : {int64_t(rec.version), int64_t(rec.head[0]), int64_t(rec.head[1]), int64_t(rec.nnodes)})
            d.word(w);
        d.bytes(rec.flags, sizeof(rec.flags));
        d.bytes(rec.nl, sizeof(rec.nl));
        // Three values per node, with nodes that have no record expected as zeros, so missing
        // numbers affect the digest too.
        d.array(rec.disp, 3 * static_cast<int64_t>(rec.nnodes));
        for (int k = 0; k < 4; ++k) {
            d.array(rec.lindex[k], rec.nl[k]);
            d.array(rec.lvalue[k], 3 * static_cast<int64_t>(rec.nl[k]));
        }
        KZforms_free_bdsp(&rec);
        return d.h;
    }

};

// Writes a three-step stress file in each layout and compares digests of the arrays read back. The
// steps differ in record order: shuffled with repeats, reversed and in order.
TEST_F(FormsResultsPinned, StressStepsOfBothLayouts) {
    std::mt19937 rng(1301), rng_in_order(1303);
    write_prop(kSolids + kRubber, kShells, rng);
    // The fatal assertion in write_prop leaves that helper alone, so the test has to stop itself
    // when the property file is not there.
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        int layout;
        uint64_t step0, step1, step2;
    };
    // Both layouts draw from the same two generators one after the other, so the digests of the
    // second depend on the first having been written before it.
    const Case cases[] = {{1, 8822027649977169221ull, 15799632251716038729ull, 5785236053382800334ull},
                          {2, 14229886963856086809ull, 3410719491705541285ull, 2871493210448494938ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string path = dir.file("r.Bstr");
        {
            kz::AtomicFile f(path);
            kz::BinWriter w(f.handle());
            kz::write_magic(w, c.layout == 1 ? "BSO6.2" : "BST8.0");
            if (c.layout == 1) w.i32(5), w.i32(6);
            // In the newer layout the items are 1 to 9, all different, so that a swapped pair
            // would change the digest.
            for (int k = 0; k < 9; ++k) w.i32(c.layout == 1 ? 1 : k + 1);
            const int32_t shell_codes1[] = {-1, 0, 1, 2, 11}, solid_codes1[] = {-1, 0, 1, 11, 111, 3};
            for (int s = 0; s < 3; ++s) {
                // the third step from a generator of its own: the first two stay what they were
                std::mt19937& g = s < 2 ? rng : rng_in_order;
                // Without a rubber block the older layout counts all 103000 elements as solids;
                // the newer one has 70000 and 33000. Both sums match the property file.
                const int32_t nsolid1 = c.layout == 1 ? kSolids + kRubber : kSolids;
                if (c.layout == 1) {
                    const int32_t h[4] = {s, 7 * s, kShells, nsolid1};
                    w.i32s(h, 4);
                } else {
                    const int32_t h[6] = {s, 7 * s, kShells, nsolid1, kRubber, 3};
                    w.i32s(h, 6);
                }
                // The number list is complete before the first record is written, so its draws
                // come before the codes and values of the block.
                for (int32_t e : numbers(kShells, s, g)) {
                    w.i32(e);
                    for (int l = 0; l < 3; ++l) {
                        if (c.layout == 1) {
                            // Two statements keep the two draws in a fixed order, which the order
                            // of arguments in one call would not.
                            w.i32(shell_codes1[g() % 5]);
                            w.i32(shell_codes1[g() % 5]);
                        } else {
                            // Codes run from -1 to 3, so values below and above the ordinary marks
                            // are covered too.
                            w.i32(static_cast<int32_t>(g() % 5) - 1);
                        }
                        for (int k = 0; k < 9; ++k) w.f32(value(g));
                    }
                }
                for (int32_t e : numbers(nsolid1, s, g)) {
                    w.i32(e);
                    if (c.layout == 1) {
                        w.i32(solid_codes1[g() % 6]);
                        w.i32(solid_codes1[g() % 6]);
                        for (int k = 0; k < 18; ++k) w.f32(value(g));
                    } else {
                        w.i32(static_cast<int32_t>(g() % 5) - 1);
                        // A solid record of the newer layout has 21 values after one code, against
                        // 18 after two codes in the older.
                        for (int k = 0; k < 21; ++k) w.f32(value(g));
                    }
                }
                if (c.layout == 2) {
                    // Rubber numbers start again at 1 within their own block; the reader places
                    // them behind the solids.
                    for (int32_t e : numbers(kRubber, s, g)) {
                        w.i32(e);
                        for (int k = 0; k < 16; ++k) w.f32(value(g));
                    }
                    // Nine values for the count of 3 at the end of the step head. Without them the
                    // next step head would be read from the wrong place.
                    for (int k = 0; k < 9; ++k) w.f32(value(g));
                }
            }
            ASSERT_TRUE(w.ok() && f.commit());
        }
        // The file is replaced for the second layout under the same name, so the one property file
        // serves both.
        expect_pinned(digest_bstr, path, c.step0, c.step1, c.step2);
    }
}

// Follows the same plan as the stress test, with node displacements and the lists. No property
// file is needed here.
TEST_F(FormsResultsPinned, DisplacementStepsOfBothLayouts) {
    std::mt19937 rng(1302), rng_in_order(1304);
    struct Case {
        int layout;
        uint64_t step0, step1, step2;
    };
    const Case cases[] = {{1, 17820682442075612698ull, 5545710036506538926ull, 14181107122650717841ull},
                          {2, 17196432494100558741ull, 4692961052331736413ull, 143718052246667101ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string path = dir.file("r.Bdsp");
        // One flag for the node block and one per list: three lists in the older layout, four in
        // the newer. The loops over lists below therefore run to nflags - 1.
        const int nflags = c.layout == 1 ? 4 : 5;
        const int32_t flags[5] = {1, 1, 0, 1, 1};  // L2 counted but not stored
        const int32_t nl[4] = {1000, 500, 2000, 3};
        {
            kz::AtomicFile f(path);
            kz::BinWriter w(f.handle());
            kz::write_magic(w, c.layout == 1 ? "BDO6.2" : "BDS8.0");
            if (c.layout == 1) w.i32(5), w.i32(6);
            w.i32s(flags, static_cast<size_t>(nflags));
            for (int s = 0; s < 3; ++s) {
                // the third step from a generator of its own: the first two stay what they were
                std::mt19937& g = s < 2 ? rng : rng_in_order;
                w.i32(s);
                w.i32(3 * s);
                w.i32(kPinnedNodes);
                w.i32s(nl, static_cast<size_t>(nflags - 1));
                // These two ints close the step head of the older layout, making it eight ints
                // against seven in the newer.
                if (c.layout == 1) w.i32(8), w.i32(9);
                for (int32_t n : numbers(kPinnedNodes, s, g)) {
                    w.i32(n);
                    for (int k = 0; k < 3; ++k) w.f32(value(g));
                }
                for (int b = 0; b < nflags - 1; ++b) {
                    // The 500 entries counted for L2 are not written, and a reader that went by
                    // the count alone would take the next list for them.
                    if (!flags[1 + b]) continue;
                    for (int32_t i = 0; i < nl[b]; ++i) {
                        // List entries may name nodes up to 180000, twice the node count, and the
                        // step must still be read; in the node block a number above the count is
                        // refused.
                        w.i32(1 + static_cast<int32_t>(g() % (2 * kPinnedNodes)));
                        for (int k = 0; k < 3; ++k) w.f32(value(g));
                    }
                }
            }
            ASSERT_TRUE(w.ok() && f.commit());
        }
        expect_pinned(digest_bdsp, path, c.step0, c.step1, c.step2);
    }
}

}  // namespace
