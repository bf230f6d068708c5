// The module "read_stl": STL and import part files read into a field, chosen by the name's extension, and
// centred on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/import_util.h"
#include "module_fixture.h"
#include "test_util.h"

namespace {

class ReadStl : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        add("read_stl", "rs");
    }
    int read(const std::string& name) {
        set("rs.filename", name);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
    int nnodes() {
        int n = -1;
        FLDget_nnodes(obj("rs.out"), &n);
        return n;
    }
    void extent(float* lo, float* hi) { ASSERT_EQ(FLDget_coord_extent(obj("rs.out"), lo, hi), 1); }
    kz_test::TempDir dir;
};

TEST_F(ReadStl, TheExtensionChoosesTheFile) {
    // part.stl is a small box, part.imp a large one
    ASSERT_TRUE(import_test::write_ascii_stl(dir.file("part.stl"), import_test::box(0, 0, 0, 1, 1, 1)));
    ASSERT_TRUE(import_test::write_imp(dir.file("part.imp"), import_test::box(0, 0, 0, 5, 5, 5), {}));
    struct Case {
        const char* name;
        float top;
    };
    for (const Case& c : {Case{"part.imp", 5}, Case{"part.IMP", 1}, Case{"part.dat", 1}, Case{"part", 1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(dir.file(c.name)), 1);
        EXPECT_EQ(nnodes(), 8);
        EXPECT_EQ(geti("rs.info.nnodes"), 8);
        EXPECT_EQ(geti("rs.info.ncells"), 12);
        float lo[3], hi[3];
        extent(lo, hi);
        EXPECT_EQ(hi[0], c.top);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    // an empty name empties the field without a report
    EXPECT_EQ(read(""), 1);
    EXPECT_EQ(nnodes(), 0);
    EXPECT_EQ(geti("rs.info.nnodes"), 0);
    EXPECT_EQ(geti("rs.info.ncells"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
    // a missing file
    EXPECT_EQ(read(dir.file("none.stl")), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" read_stl : Error!! KZixport_read_stls",
                                                   " read_stl : Error!! KZfunc_read_stl"}));
    EXPECT_EQ(geti("rs.info.nnodes"), 0);
}

TEST_F(ReadStl, CentringMovesTheBoxCentreToTheOrigin) {
    ASSERT_TRUE(import_test::write_binary_stl(dir.file("s.stl"), import_test::box(10, 20, 30, 14, 28, 36)));
    EXPECT_EQ(read(dir.file("s.stl")), 1);
    float lo[3], hi[3];
    extent(lo, hi);
    EXPECT_EQ(std::vector<float>(lo, lo + 3), std::vector<float>({10, 20, 30}));
    set("rs.centering", 1);
    ASSERT_EQ(run().size(), 1u);
    extent(lo, hi);
    EXPECT_EQ(std::vector<float>(lo, lo + 3), std::vector<float>({-2, -4, -3}));
    EXPECT_EQ(std::vector<float>(hi, hi + 3), std::vector<float>({2, 4, 3}));
    EXPECT_EQ(geti("rs.info.ncells"), 12);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
