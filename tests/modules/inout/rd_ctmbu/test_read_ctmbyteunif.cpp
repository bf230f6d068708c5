// read_ctmbyteunif: the down-sized display copy of the CT volume as bytes over the stored range.
#include <cstdio>
#include <initializer_list>

#include "vacs/KZvacs.h"

#include "modules/inout/field_reader.h"
#include "inout/common/rd_ctvol.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::CtSpec;
using V = std::vector<int>;
using Strings = std::vector<std::string>;

void set_box(CtSpec& s, std::initializer_list<int> box) { std::copy(box.begin(), box.end(), s.box); }

class ReadCtmbyteunif : public CtModuleTest {
protected:
    void SetUp() override {
        CtModuleTest::SetUp();
        add("read_ctmbyteunif", "rb");
    }
    int read(int downsize) {
        set("rb.go_read_clear", 0);
        run();
        set("rb.filename", prj.base());
        set("rb.downsize", downsize);
        set("rb.go_read_clear", 1);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
};

TEST_F(ReadCtmbyteunif, ValuesMapOntoBytesOverTheStoredRange) {
    struct Case {
        const char* what;
        int lo, hi;
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {"CT range", -1024, 3071, {-1024, -1008, -1009, 0, 3071, 3000}, {0, 1, 0, 64, 255, 251}},
        {"two values", 7, 8, {7, 8, 7, 8, 7, 8}, {0, 128, 0, 128, 0, 128}},
        {"outside the range", 0, 255, {-5, 256, 30000, 0, 255, 100}, {0, 255, 255, 0, 255, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CtSpec s;
        s.nx = 6, s.ny = 1, s.nz = 2;
        set_box(s, {0, 5, 0, 0, 0, 1});
        s.mmx[0] = c.lo, s.mmx[1] = c.hi;
        s.value = [&](int i, int, int) { return c.in[size_t(i)]; };
        prj.ct(s);
        ASSERT_EQ(read(0), 1) << messages();
        std::vector<unsigned char> want;
        for (int k = 0; k < 2; ++k)
            for (int v : c.out) want.push_back((unsigned char)v);
        EXPECT_EQ(data<unsigned char>("rb.out"), want);
    }
}

TEST_F(ReadCtmbyteunif, SlicesAreResampledEvenly) {
    CtSpec s;
    s.nx = 5, s.ny = 4, s.nz = 3;
    set_box(s, {1, 4, 1, 3, 0, 2});
    s.mmx[0] = 0, s.mmx[1] = 255;
    s.dk = {0.0, 1.0, 3.0};
    s.dij[0] = 0.5, s.dij[1] = 2.0;
    const int slice[3] = {0, 40, 120};
    s.value = [&](int i, int j, int k) { return slice[k] + i + j; };
    prj.ct(s);
    // every pixel; output slices at 0, 1.5 and 3: the stored first, a quarter of the way from 1 to 3, the last
    ASSERT_EQ(read(0), 1) << messages();
    EXPECT_EQ(dims("rb.out"), (V{4, 3, 3}));
    std::vector<unsigned char> want;
    for (int z : {0, 60, 120})
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) want.push_back((unsigned char)(z + i + j));
    EXPECT_EQ(data<unsigned char>("rb.out"), want);
    // the two corners: pixel size times the box's first and last kept index, no origin
    EXPECT_EQ(points("rb.out"), (std::vector<float>{0.5f, 2.0f, 0.0f, 2.0f, 6.0f, 3.0f}));
    EXPECT_EQ(ints("rb.info.dims"), (V{4, 3, 3}));
    EXPECT_EQ(geti("rb.info.nnodes"), 36);
    // step 2: columns 1 and 3 (and the last, 4, is not added), rows 1 and 3, slices 0 and 2
    ASSERT_EQ(read(1), 1);
    EXPECT_EQ(dims("rb.out"), (V{2, 2, 2}));
    EXPECT_EQ(data<unsigned char>("rb.out"), (std::vector<unsigned char>{2, 4, 4, 6, 122, 124, 124, 126}));
}

TEST_F(ReadCtmbyteunif, OneSliceGivesTwoEqualOutputSlices) {
    for (int nz : {1, 4}) {
        SCOPED_TRACE(nz);
        CtSpec s;
        s.nx = 3, s.ny = 2, s.nz = nz;
        set_box(s, {0, 2, 0, 1, 0, 0});
        s.box[4] = s.box[5] = nz - 1;
        s.mmx[0] = 0, s.mmx[1] = 255;
        s.value = [](int i, int j, int k) { return 10 * k + i + 3 * j; };
        prj.ct(s);
        ASSERT_EQ(read(0), 1) << messages();
        EXPECT_EQ(dims("rb.out"), (V{3, 2, 2}));
        std::vector<unsigned char> one;
        for (int v = 0; v < 6; ++v) one.push_back((unsigned char)(10 * (nz - 1) + v));
        auto both = one;
        both.insert(both.end(), one.begin(), one.end());
        EXPECT_EQ(data<unsigned char>("rb.out"), both);
        const auto pts = points("rb.out");
        ASSERT_EQ(pts.size(), 6u);
        EXPECT_EQ(pts[2], pts[5]);
    }
}

TEST_F(ReadCtmbyteunif, InconsistentHeadersFail) {
    CtSpec s;
    s.mmx[0] = 100, s.mmx[1] = 99;
    prj.ct(s);
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(reports(), (Strings{module_error("read_ctmbyteunif", "value range of the CT header (mmx_val)"),
                                  module_error("read_ctmbyteunif", "KZfunc_read_ctmbyteunif")}));
    EXPECT_EQ(dims("rb.out"), (V{0, 0, 0}));
    clear_records();
    std::remove(prj.file(".ctm").c_str());
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(reports(), (Strings{module_error("read_ctmbyteunif",
                                               file_fault("KZforms_read_ctm_head", "CT", "CT", prj.file(".ctm"), true)),
                                  module_error("read_ctmbyteunif", "KZfunc_read_ctmbyteunif")}));
}

}  // namespace
