// The CT header module rw_ctm on a synthetic project.
#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz_rw::bytes;

class Ctm : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("KctmForm ct;");
        add("rw_ctm", "rc", "filename => <-.file; param => <-.ct;");
        take_runs();
    }
    PRJform_ctm head() {
        PRJform_ctm c{};
        int32_t len = 0;
        EXPECT_EQ(KZforms_read_ctm_head(p.path(".ctm").c_str(), &c, &len), 1);
        return c;
    }
    void fire(const char* trigger) { set(std::string("rc.") + trigger, geti(std::string("rc.") + trigger) + 1); }
};

TEST_F(Ctm, HeaderReadEditedAndWrittenBack) {
    fire("visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(values("ct.dk"), p.ctm.dk);
    EXPECT_EQ(values("ct.dims"), (std::vector<double>{6, 5, 4}));
    set_array<double>("ct.dij", OM_TYPE_DOUBLE, {0.25, 0.5});
    set_array<double>("ct.dk", OM_TYPE_DOUBLE, {1, 2, 3, 4.5});
    set_array<int>("ct.iminmax", OM_TYPE_INT, {3, 3});
    set_array<int>("ct.jminmax", OM_TYPE_INT, {0, 0});
    set_array<int>("ct.kminmax", OM_TYPE_INT, {3, 1});
    // a rewrite and a read in one event: only the rewrite runs
    fire("go_rewrite");
    fire("visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rc.end"), 1);
    PRJform_ctm c = head();
    EXPECT_EQ(c.dij[1], 0.5);
    EXPECT_EQ(std::vector<double>(c.dk, c.dk + 4), (std::vector<double>{1, 2, 3, 4.5}));
    EXPECT_EQ(std::vector<int>(c.iminmax, c.iminmax + 2), (std::vector<int>{2, 3}));
    EXPECT_EQ(std::vector<int>(c.jminmax, c.jminmax + 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(std::vector<int>(c.kminmax, c.kminmax + 2), (std::vector<int>{1, 3}));
    KZforms_free_ctm(&c);
}

TEST_F(Ctm, SliceCountsMustAgree) {
    const auto ctm = bytes(p.path(".ctm"));
    set_array<int>("ct.dims", OM_TYPE_INT, {6, 5, 0});
    fire("go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rc.end"), 1) << "nothing to write is a success";
    set("rc.end", 0);
    set_array<int>("ct.dims", OM_TYPE_INT, {6, 5, 3});
    set_array<double>("ct.dk", OM_TYPE_DOUBLE, {1, 2, 3});
    fire("go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_ctm", {"dims[2] is not the slice count of the CT volume file.", "KZfunc_rw_ctm_write"}));
    EXPECT_EQ(bytes(p.path(".ctm")), ctm);
    EXPECT_EQ(geti("rc.end"), 0);
    clear_records();
    std::filesystem::remove(p.path(".ctm"));
    fire("visible");
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_ctm", {file_fault("KZfiles_read_ctm_param", "CT", "CT", p.path(".ctm"), true),
                                          "KZfunc_rw_ctm_read"}));
}

TEST_F(Ctm, SpacingAndSlicesFromThePatientFile) {
    fire("visible");
    run();
    PRJform_pai pai{};
    ASSERT_EQ(KZforms_read_pai(p.path(".pai").c_str(), &pai), 1);
    pai.imrow = 6, pai.imclm = 5, pai.pixelx = 0.3, pai.pixely = 0.4;
    for (int k = 0; k < pai.nslice; ++k) pai.position[k] = 7.0 + k;
    ASSERT_EQ(KZforms_write_pai(p.path(".pai").c_str(), &pai), 1);
    KZforms_free_pai(&pai);
    fire("refresh");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(values("ct.dij"), (std::vector<double>{0.3, 0.4}));
    EXPECT_EQ(values("ct.dk"), (std::vector<double>{7, 8, 9, 10}));
    EXPECT_EQ(values("ct.iminmax"), (std::vector<double>{0, 5}));
    EXPECT_EQ(values("ct.jminmax"), (std::vector<double>{0, 4}));
    EXPECT_EQ(values("ct.kminmax"), (std::vector<double>{0, 3}));
    EXPECT_EQ(values("ct.dims"), (std::vector<double>{6, 5, 4}));
}

}  // namespace
