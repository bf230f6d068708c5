// edit_ctm: the CT sub-range kept in step with the CT volume information, corrected, and drawn as a box.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using Range = std::array<int, 6>;  // imin, imax, jmin, jmax, kmin, kmax

class EditCtm : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("group ctm_group { int dims[3] = {0, 0, 0}; int dpixel = 0; double dij[2] = {0, 0}; double dk[dims[2]];\n"
             "  double origin[2] = {0, 0}; int iminmax[2] = {0, 0}; int jminmax[2] = {0, 0}; int kminmax[2] = {0, 0};\n"
             "};\nctm_group ctminf;");
    }
    // A CT volume of nx x ny x nz nodes, spacing 0.5, origin (-10, -20), slice k at position k, whole range.
    void volume(int nx, int ny, int nz) {
        OMobj_id g = obj("ctminf");
        const int dims[3] = {nx, ny, nz};
        std::vector<double> dk(nz);
        for (int k = 0; k < nz; ++k) dk[k] = k;
        const double dij[2] = {0.5, 0.5}, origin[2] = {-10, -20};
        ASSERT_EQ(KZvacs_set_ctminf_dims(g, dims), 1);
        ASSERT_EQ(KZvacs_set_ctminf_dijk(g, dims, dij, dk.data()), 1);
        ASSERT_EQ(KZvacs_set_ctminf_origin(g, origin), 1);
        store({0, nx - 1, 0, ny - 1, 0, nz - 1});
    }
    void store(const Range& r) { ASSERT_EQ(KZvacs_set_ctminf_minmax(obj("ctminf"), &r[0], &r[2], &r[4]), 1); }
    Range stored() {
        Range r{};
        EXPECT_EQ(KZvacs_get_ctminf_minmax(obj("ctminf"), &r[0], &r[2], &r[4]), 1);
        return r;
    }
    Range params() {
        return {geti("box.imin"), geti("box.imax"), geti("box.jmin"), geti("box.jmax"), geti("box.kmin"),
                geti("box.kmax")};
    }
    void set_params(const Range& r) {
        const char* names[6] = {"imin", "imax", "jmin", "jmax", "kmin", "kmax"};
        for (int i = 0; i < 6; ++i) set(std::string("box.") + names[i], r[i]);
    }
    std::array<int, 3> ext() { return {geti("box.out_info.ext_x"), geti("box.out_info.ext_y"), geti("box.out_info.ext_z")}; }
    // The outline's corner coordinates (empty when nothing is drawn) and its line cells.
    std::vector<float> corners() {
        xp_long n = 0;
        EXPECT_EQ(FLDget_nnodes_n(obj("box.out"), &n), 1);
        if (n == 0) return {};
        float* c = nullptr;
        xp_long size = 0;
        EXPECT_EQ(FLDget_coord_n(obj("box.out"), &c, &size, OM_GET_ARRAY_RD), 1);
        std::vector<float> out(c, c + size);
        ARRfree(c);
        return out;
    }
    std::vector<int> edges() {
        OMobj_id cs;
        int ncs = 0;
        EXPECT_EQ(FLDget_ncell_sets(obj("box.out"), &ncs), 1);
        if (ncs != 1 || FLDget_cell_set(obj("box.out"), 0, &cs) != 1) return {};
        int* conn = nullptr;
        xp_long n = 0;
        EXPECT_EQ(FLDget_node_connect_n(cs, &conn, &n, OM_GET_ARRAY_RD), 1);
        std::vector<int> out(conn, conn + n);
        ARRfree(conn);
        return out;
    }
    void start() { add("edit_ctm", "box", "iout => <-.ctminf;"); }
};

TEST_F(EditCtm, CorrectsTheParametersAndStoresThem) {
    volume(20, 20, 10);
    start();
    EXPECT_EQ(params(), (Range{0, 19, 0, 19, 0, 9})) << "the first update follows the group";
    struct Case {
        Range typed, corrected;
    };
    const Case cases[] = {
        {{10, 3, 5, 5, 0, 0}, {3, 10, 4, 5, 0, 1}},      // swapped; equal ends widened down, or up from 0
        {{-5, 30, 19, 19, 15, 15}, {0, 19, 18, 19, 8, 9}},  // held within the volume first
        {{1, 1, 18, 18, 1, 1}, {0, 1, 17, 18, 0, 1}},      // equal ends above 0 widened down
        {{2, 7, 1, 8, 3, 6}, {2, 7, 1, 8, 3, 6}},
    };
    for (const Case& c : cases) {
        set_params(c.typed);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u) << "its own write-back does not run it again";
        EXPECT_EQ(ran[0].result, 1);
        EXPECT_EQ(params(), c.corrected);
        EXPECT_EQ(stored(), c.corrected);
        EXPECT_EQ(ext(), (std::array<int, 3>{c.corrected[1] - c.corrected[0] + 1, c.corrected[3] - c.corrected[2] + 1,
                                             c.corrected[5] - c.corrected[4] + 1}));
    }
    // corrected pairs equal to the stored ones: the group is not written again
    const int seq = OMget_obj_seq(obj("ctminf"));
    set("box.imin", 7);
    set("box.imax", 2);
    run();
    EXPECT_EQ(params(), (Range{2, 7, 1, 8, 3, 6}));
    EXPECT_EQ(OMget_obj_seq(obj("ctminf")), seq);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditCtm, TheGroupWins) {
    volume(20, 20, 10);
    start();
    store({0, 19, 5, 5, 2, 4});  // a stored pair with equal ends is taken over as it is
    set("box.imin", 12);         // ... also when the parameters change in the same sequence
    run();
    EXPECT_EQ(params(), (Range{0, 19, 5, 5, 2, 4}));
    EXPECT_EQ(stored(), (Range{0, 19, 5, 5, 2, 4}));
    EXPECT_EQ(ext(), (std::array<int, 3>{20, 1, 3}));
    set("box.jmax", 9);  // corrected and stored by the module: not a change of the group's own
    run();
    EXPECT_EQ(stored(), (Range{0, 19, 5, 9, 2, 4}));
    set("box.imin", 3);
    run();
    EXPECT_EQ(stored(), (Range{3, 19, 5, 9, 2, 4}));
    store({1, 2, 3, 4, 5, 6});  // another module's change is followed again
    run();
    EXPECT_EQ(params(), (Range{1, 2, 3, 4, 5, 6}));
}

TEST_F(EditCtm, WithoutAVolumeNothingChanges) {
    start();
    set("box.imin", 5);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(geti("box.imin"), 5);
    EXPECT_EQ(ext(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(corners().empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditCtm, DrawsTheBoxByMode) {
    volume(20, 20, 10);
    start();
    set_params({0, 9, 0, 9, 2, 4});
    run();
    // corner 0 at (i0, j0, k0), corner 6 at (i1, j1, k1): i and j scaled by 0.5 from the origin, k at its slice
    auto c = corners();
    ASSERT_EQ(c.size(), 24u);
    EXPECT_EQ(std::vector<float>(c.begin(), c.begin() + 3), (std::vector<float>{-10, -20, 2}));
    EXPECT_EQ(std::vector<float>(c.begin() + 18, c.begin() + 21), (std::vector<float>{-5.5f, -15.5f, 4}));
    EXPECT_EQ(edges(), (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 5, 6, 6, 7, 7, 4}));

    struct Case {
        int mode, rimin, rkmin;
        std::vector<float> corner6;  // empty: nothing drawn
    };
    const Case cases[] = {
        {0, 10, 0, {-0.5f, -15.5f, 4}},  // moved 5 units along x
        {1, 0, 0, {-5.5f, 4, -15.5f}},
        {2, 0, 0, {-15.5f, 4, -5.5f}},
        {0, 0, 100, {-5.5f, -15.5f, 9}},  // slices beyond the volume: the last slice's position
        {3, 0, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " offsets " << k.rimin << ", " << k.rkmin);
        set("box.mode", k.mode);
        set("box.rimin", k.rimin);
        set("box.rkmin", k.rkmin);
        run();
        c = corners();
        if (k.corner6.empty()) {
            EXPECT_TRUE(c.empty());
        } else {
            ASSERT_EQ(c.size(), 24u);
            EXPECT_EQ(std::vector<float>(c.begin() + 18, c.begin() + 21), k.corner6);
        }
        EXPECT_EQ(ext(), (std::array<int, 3>{10, 10, 3}));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
