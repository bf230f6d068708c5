// read_ctmshort: the down-sized display copy of the CT volume, and the indices a down-sizing keeps.
#include <cstdio>
#include <initializer_list>

#include "vacs/KZvacs.h"

#include "modules/inout/field_reader.h"
#include "inout/common/rd_ctvol.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace {

using kz_test::CtSpec;
using V = std::vector<int>;
using Strings = std::vector<std::string>;

TEST(DisplayAxis, KeptIndices) {
    const struct {
        int32_t n, s;
        std::vector<int32_t> kept;
    } cases[] = {
        {5, 5, {0, 4}}, {11, 3, {0, 3, 6, 9}}, {1, 3, {0}}, {6, 2, {0, 2, 4}}, {4, 1, {0, 1, 2, 3}}, {2, 7, {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::ctvol::kept(c.n, c.s), c.kept) << c.n << " " << c.s;
}

class ReadCtmshort : public CtModuleTest {
protected:
    void SetUp() override {
        CtModuleTest::SetUp();
        add("read_ctmshort", "rs");
    }
};

TEST_F(ReadCtmshort, ReadsOnTheTriggerAndClears) {
    CtSpec s;
    const auto vol = prj.ct(s);
    set("rs.downsize", 0);
    set("rs.filename", "x");
    set("rs.go_read_clear", 1);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(dims("rs.out"), (V{0, 0, 0})) << "a one-character name reads nothing";
    set("rs.filename", prj.base());
    run();
    EXPECT_EQ(dims("rs.out"), (V{0, 0, 0})) << "the name alone is no trigger";
    set("rs.go_read_clear", 0);
    run();
    set("rs.go_read_clear", 2);
    ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1) << messages();
    EXPECT_EQ(dims("rs.out"), (V{6, 4, 3}));
    EXPECT_EQ(data<int16_t>("rs.out"), box(vol, 8, 7, span(1, 6), span(2, 5), span(1, 3)));
    EXPECT_EQ(units("rs.out"), "signed");
    EXPECT_EQ(ints("rs.info.dims"), (V{6, 4, 3}));
    EXPECT_EQ(geti("rs.info.nnodes"), 72);
    EXPECT_EQ(ints("rs.info.mmx_val"), (V{-1000, 2000}));
    // switched off: emptied
    set("rs.go_read_clear", 0);
    run();
    EXPECT_EQ(dims("rs.out"), (V{0, 0, 0}));
    EXPECT_EQ(geti("rs.info.nnodes"), 0);
    EXPECT_EQ(ints("rs.info.mmx_val"), (V{0, 255}));
    // a name cleared to fewer than 2 characters empties it too
    set("rs.go_read_clear", 1);
    run();
    EXPECT_EQ(geti("rs.info.nnodes"), 72);
    set("rs.filename", "");
    run();
    EXPECT_EQ(geti("rs.info.nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadCtmshort, StepsByCodeWithStoredPositions) {
    CtSpec s;
    s.sign = 0;
    s.value = [](int i, int j, int k) { return 40000 + i + 10 * j + 100 * k; };
    const auto vol = prj.ct(s);
    set("rs.filename", prj.base());
    const struct {
        int code;
        std::vector<int> is, js, ks;  // kept box offsets
    } cases[] = {
        {1, {0, 2, 4}, {0, 2}, {0, 2}}, {2, {0, 3}, {0, 3}, {0, 2}}, {3, {0, 2, 4}, {0, 2}, {0, 1, 2}},
        {4, {0, 3}, {0, 3}, {0, 1, 2}}, {7, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        set("rs.go_read_clear", 0);
        run();
        set("rs.downsize", c.code);
        set("rs.go_read_clear", 1);
        ASSERT_EQ(run().at(0).result, 1) << messages();
        auto shift = [](std::vector<int> v, int by) {
            for (int& x : v) x += by;
            return v;
        };
        EXPECT_EQ(dims("rs.out"), (V{int(c.is.size()), int(c.js.size()), int(c.ks.size())}));
        EXPECT_EQ(data<int16_t>("rs.out"), box(vol, 8, 7, shift(c.is, 1), shift(c.js, 2), shift(c.ks, 1)));
        EXPECT_EQ(units("rs.out"), "unsigned");
        // points: x of every kept column, then y of every kept row, then z of every kept slice, with the origin
        std::vector<float> want;
        for (int i : c.is) want.insert(want.end(), {float(-4.0 + 0.5 * (1 + i)), float(2.0 + 0.25 * 2), 12.0f});
        for (int j : c.js) want.insert(want.end(), {float(-4.0 + 0.5), float(2.0 + 0.25 * (2 + j)), 12.0f});
        for (int k : c.ks) want.insert(want.end(), {float(-4.0 + 0.5), float(2.0 + 0.5), float(12.0 + 2 * k)});
        EXPECT_EQ(points("rs.out"), want);
    }
}

TEST_F(ReadCtmshort, PlacedInTheModelFrame) {
    kz_fixture::Project p;
    ASSERT_TRUE(kz_fixture::write_project(p, prj.file("")));
    prj.ct(CtSpec{});
    set("rs.filename", prj.base());
    set("rs.matrix_on", 1);
    set("rs.go_read_clear", 1);
    ASSERT_EQ(run().at(0).result, 1) << messages();
    float mat[16] = {};
    ASSERT_EQ(FLDget_xform(obj("rs.out"), mat), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mat[i], float(p.geom.matrix[i])) << i;
    const std::vector<double> centre = {float(p.geom.centre[0]), float(p.geom.centre[1]), float(p.geom.centre[2])};
    EXPECT_EQ(values("rs.out.xform.center"), centre);
    EXPECT_EQ(values("rs.out.xform.dcenter"), centre);
    EXPECT_EQ(values("rs.out.xform.xlate"), (std::vector<double>{0, 0, 0}));
    // a geometry file without the reconstructed model: the outputs stay cleared
    kz_fixture::Project q;
    kz_fixture::Options o;
    o.reconst = 0;
    ASSERT_TRUE(kz_fixture::write_project(q, prj.file(""), o));
    prj.ct(CtSpec{});
    set("rs.go_read_clear", 0);
    run();
    set("rs.go_read_clear", 1);
    EXPECT_EQ(run().at(0).result, 0);
    EXPECT_EQ(reports(), (Strings{module_error("read_ctmshort", "KZfiles_read_geom_after_rotparam"),
                                  module_error("read_ctmshort", "KZfunc_read_ctmshort")}));
    EXPECT_EQ(dims("rs.out"), (V{0, 0, 0}));
    EXPECT_EQ(FLDget_xform(obj("rs.out"), mat), 0) << "the identity";
}

// Headers that claim far more voxels than their file holds (dimensions, slice sizes, a truncated tail): both
// display readers refuse them with their own report before anything is sized from the claim.
class DisplayReaders : public CtModuleTest {};

TEST_F(DisplayReaders, HeadersClaimingMoreThanTheFileHoldsAreRefusedSmall) {
    const auto inputs = kz_test::regress_inputs("ctdisplay");
    ASSERT_EQ(inputs.size(), 3u);
    add("read_ctmshort", "rs");
    add("read_ctmbyteunif", "rb");
    set("rs.filename", prj.base());
    set("rb.filename", prj.base());
    for (const auto& in : inputs) {
        SCOPED_TRACE(in);
        std::filesystem::copy_file(in, prj.file(".ctm"), std::filesystem::copy_options::overwrite_existing);
        set("rs.go_read_clear", 0);
        set("rb.go_read_clear", 0);
        run();
        clear_records();
        set("rs.go_read_clear", 1);
        set("rb.go_read_clear", 1);
        std::vector<kz_test::ModuleRun> ran;
        size_t largest = 0;
        {
            kz_test::LargestAllocation bound;
            ran = run();
            largest = bound.bytes();
        }
        ASSERT_EQ(ran.size(), 2u);
        EXPECT_EQ(ran[0].result, 0);
        EXPECT_EQ(ran[1].result, 0);
        EXPECT_EQ(reports(), (Strings{module_error("read_ctmshort", "slices of the CT header beyond the file"),
                                      module_error("read_ctmshort", "KZfunc_read_ctmshort"),
                                      module_error("read_ctmbyteunif", "slices of the CT header beyond the file"),
                                      module_error("read_ctmbyteunif", "KZfunc_read_ctmbyteunif")}));
        EXPECT_EQ(dims("rs.out"), (V{0, 0, 0}));
        EXPECT_EQ(dims("rb.out"), (V{0, 0, 0}));
        EXPECT_TRUE(!kz_test::LargestAllocation::available() || largest < (size_t{4} << 20)) << largest << " bytes at once";
    }
    // a whole file past the same check reads
    prj.ct(CtSpec{});
    set("rs.go_read_clear", 0);
    run();
    set("rs.go_read_clear", 1);
    EXPECT_EQ(run().at(0).result, 1) << messages();
}

}  // namespace
