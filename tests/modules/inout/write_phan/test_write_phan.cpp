// write_phan on a synthetic project: incomplete settings are a check code, a write round-trips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "kit.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

class WritePhan : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("KphanForm phan; KsetForm settings; KphanForm back;");
        ASSERT_EQ(KZfiles_read_phan(p.path(".phan").c_str(), obj("phan")), 1);
        add("write_phan", "wp", "filename => <-.file; phan_in => <-.phan; set_in => <-.settings;");
        take_runs();
    }
    int go() {
        set("wp.go_write", geti("wp.go_write") + 1);
        const auto r = results(run());
        return r.size() == 1 ? r[0] : -9;
    }
    void setting(std::vector<int> s) { set_array<int>("phan.setting", OM_TYPE_INT, s); }
};

TEST_F(WritePhan, IncompleteSettingsAreACheckCodeAndAWriteRoundTrips) {
    std::filesystem::remove(p.path(".phan"));
    set("settings.phantom", 1);
    setting({1, 1, 0});
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(geti("wp.errorNo"), 1);
    EXPECT_EQ(geti("wp.end"), 0);
    EXPECT_FALSE(std::filesystem::exists(p.path(".phan")));
    // complete settings, or a project without a phantom, are written; errorNo keeps its value
    for (int phantom : {1, 0}) {
        set("settings.phantom", phantom);
        setting(phantom ? std::vector<int>{1, 1, 1} : std::vector<int>{0, 0, 7});
        EXPECT_EQ(go(), 1);
        EXPECT_EQ(geti("wp.end"), 1);
        EXPECT_EQ(geti("wp.errorNo"), 1);
        ASSERT_EQ(KZfiles_read_phan(p.path(".phan").c_str(), obj("back")), 1);
        EXPECT_EQ(values("back.setting"), values("phan.setting"));
        EXPECT_EQ(values("back.rodarr"), values("phan.rodarr"));
        EXPECT_EQ(values("back.slicearr"), values("phan.slicearr"));
    }
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(nfiles(), 11u) << "no temporary file is left";
}

}  // namespace
