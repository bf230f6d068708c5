// offset on a small network: the result field passed through whole, or deformed by its displacement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/filter/common/cell_result_fixture.h"

namespace {

// The base network gains a second cell set, two node fields with similar names, a node list and a
// transform, so that a part dropped or mixed up by the copy shows in a comparison. The module is
// added last, after its input is complete.
class Offset : public CellResultTest {
protected:
    void SetUp() override {
        CellResultTest::SetUp();
        add_set("Tri", 2, {0, 1, 4, 1, 2, 5});
        std::vector<float> s(36), t(2);
        // Each stress value equals its own index, so a shifted or partial copy cannot compare
        // equal by chance.
        for (int i = 0; i < 36; ++i) s[i] = static_cast<float>(i);
        cell_data(0, {{"ouryoku", 3, s}});
        cell_data(1, {{"ouryoku", 1, {5, 6}}});
        std::vector<float> d1(36, 0.0f), d2(36, 9.0f), e(12, 1.5f);
        // Node i is displaced by 0.1 * i along x and not at all along y or z; node 11 thus carries
        // 1.1. The 9.0 in d2 would give a plainly different shape if that field were taken.
        for (int i = 0; i < 12; ++i) d1[3 * i] = 0.1f * i;
        node_data({{"energy", 1, e}, {"displacement", 3, d1}, {"displacement2", 3, d2}});
        node_list(1, {3, 7}, {1, 2, 3, 4, 5, 6});
        set("result.solver_version", 2);
        // The matrix doubles y and, with the translation in its last row, shifts x by 5. Being no
        // identity, it shows whether the transform really reaches the output.
        float m[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
        ASSERT_EQ(FLDset_xform(obj("result"), m), 1);
        add("offset", "of", "in => <-.result;");
    }
    // Other modules may run in the same update, so the result of "of" is picked out of the list of
    // runs.
    int go() { return result_of(run(), "of"); }
    // Everything but the coordinates equals the input's.
    void same_but_coords() {
        EXPECT_EQ(geti("of.out.solver_version"), 2);
        EXPECT_EQ(nnodes("of.out"), 12);
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks.
        ASSERT_EQ(nsets("of.out"), 2);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(conn("of.out", s), conn("result", s)) << s;
            EXPECT_EQ(cell_values("of.out", 0, s), cell_values("result", 0, s)) << s;
        }
        for (int c = 0; c < 3; ++c) EXPECT_EQ(node_values("of.out", c), node_values("result", c)) << c;
        EXPECT_EQ(nnodes("of.out.L1_data"), 2);
        EXPECT_EQ(node_values("of.out.L1_data", 1), node_values("result.L1_data", 1));
        EXPECT_EQ(nnodes("of.out.L2_data"), 0);
        float a[16], b[16];
        // Both matrices are read back through the same call and compared exactly, since the
        // transform is copied and not recomputed.
        ASSERT_EQ(FLDget_xform(obj("result"), a), 1);
        ASSERT_EQ(FLDget_xform(obj("of.out"), b), 1);
        EXPECT_EQ(std::vector<float>(a, a + 16), std::vector<float>(b, b + 16));
    }
};

}  // namespace

TEST_F(Offset, PassThroughAndDeformedShape) {
    struct Row {
        int mode;
        double scale;
        float dx;  // x of node i moves by dx * 0.1 i
    };
    // The first two rows must leave the shape alone for different reasons: mode 0 ignores its
    // scale of 10, while mode 1 multiplies by 0. In the third row node 11 moves by 10 * 1.1 = 11
    // along x.
    for (const Row& r : {Row{0, 10, 0}, Row{1, 0, 0}, Row{1, 10, 10}}) {
        SCOPED_TRACE(r.mode * 100 + r.scale);
        set("of.mode", r.mode);
        set("of.scale", r.scale);
        ASSERT_EQ(go(), 1) << messages();
        same_but_coords();
        std::vector<float> want = mesh.coord;
        // the first component labelled "displacement" moves the nodes, not "displacement2"
        for (int i = 0; i < 12; ++i) want[3 * i] += r.dx * 0.1f * i;
        const std::vector<float> got = coords("of.out");
        ASSERT_EQ(got.size(), want.size());
        // The tolerance is needed because scale and displacement are multiplied here in another
        // order than the module may use, and 0.1 is not exact in binary.
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << k;
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Offset, ANewStepOfTheSameLayoutIsRewrittenWhole) {
    set("of.mode", 1);
    set("of.scale", 2.0);
    ASSERT_EQ(go(), 1) << messages();
    // the next step: other values in the same arrays
    std::vector<float> s(36), d(36, 0.0f);
    for (int i = 0; i < 36; ++i) s[i] = 100.0f + i;
    // Only z of node 5 is displaced now, at index 17. With scale 2.0 it moves by 2.0 * 1.5 = 3.0,
    // while the x shifts of the first step must be gone.
    d[3 * 5 + 2] = 1.5f;
    cell_data(0, {{"ouryoku", 3, s}});
    node_data({{"energy", 1, std::vector<float>(12, 7.0f)}, {"displacement", 3, d}, {"displacement2", 3, d}});
    node_list(1, {4, 6}, {9, 9, 9, 8, 8, 8});
    ASSERT_EQ(go(), 1) << messages();
    same_but_coords();
    std::vector<float> want = mesh.coord;
    want[3 * 5 + 2] += 3.0f;
    EXPECT_EQ(coords("of.out"), want);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Offset, ResultChangeOnlyForItsOwnParameters) {
    set("of.result_change", 1);
    set("of.scale", 3.0);
    // After a change of the module's own scale the flag, raised by hand beforehand, must come back
    // as 0. When just the input changes, below, the 1 must survive the run.
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(geti("of.result_change"), 0);
    set("of.result_change", 1);
    set("result.solver_version", 1);
    ASSERT_EQ(go(), 1);
    EXPECT_EQ(geti("of.result_change"), 1);
}

TEST_F(Offset, WithoutDisplacement) {
    set("of.mode", 1);
    // no node data at all: passed through
    ASSERT_EQ(FLDset_node_data_ncomp(obj("result"), 0), 1);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(coords("of.out"), mesh.coord);
    EXPECT_EQ(nsets("of.out"), 2);
    EXPECT_EQ(geti("of.out.solver_version"), 2);
    // node data without a displacement: the nodes and the node data copied so far
    node_data({{"energy", 1, std::vector<float>(12, 1.0f)}});
    // The run fails after the nodes and node data were copied but before the cell sets, so the
    // output is left half built: 12 nodes with the energy values and no sets.
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), errors("offset", {"not find [displacement].", "KZfunc_offset_on"}));
    EXPECT_EQ(nnodes("of.out"), 12);
    EXPECT_EQ(node_values("of.out").size(), 12u);
    EXPECT_EQ(nsets("of.out"), 0);
    // an empty input is a reset output
    clear_records();
    set("of.mode", 0);
    // Zero nodes count as success, unlike the missing displacement; the version falls from 2 to 0
    // with the rest of the output.
    ASSERT_EQ(FLDset_nnodes(obj("result"), 0), 1);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(nnodes("of.out"), 0);
    EXPECT_EQ(geti("of.out.solver_version"), 0);
}
