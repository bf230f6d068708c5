// read_set on synthetic projects: when it reads, what it delivers, and the report of a missing file.
#include <gtest/gtest.h>

#include "modules/inout/readers_fixture.h"

namespace {

// read_set with a way to mark its settings group without running it, so that a later read shows.
class Settings : public ReaderTest {
protected:
    void mark(OMobj_id module, double v) {
        Quiet q(module);
        set("rs.param.total_time", v);
    }
};

}  // namespace

TEST_F(Settings, ModeZeroReadsWhenThePanelIsShownModeOneWheneverItRunsWhileShown) {
    const std::string base = write();
    OMobj_id m = module("read_set", "rs");
    open(base);  // hidden: nothing read
    EXPECT_EQ(getr("rs.param.total_time"), 0.0);
    EXPECT_TRUE(reports().empty()) << messages();

    set("rs.visible", 1);  // shown: read
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(getr("rs.param.total_time"), p.set.total_time);
    EXPECT_EQ(geti("rs.param.solver_type"), 1);

    // the file name changes while the panel stays shown: mode 0 reads nothing
    mark(m, -1.0);
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{1});
    EXPECT_EQ(getr("rs.param.total_time"), -1.0);

    // mode 1 reads on every run while shown, and nothing while hidden
    set("rs.mode", 1);
    run();
    EXPECT_EQ(getr("rs.param.total_time"), p.set.total_time);
    mark(m, -1.0);
    open(base);
    EXPECT_EQ(getr("rs.param.total_time"), p.set.total_time);
    set("rs.visible", 0);
    run();
    mark(m, -1.0);
    open(base + ".set");
    EXPECT_EQ(getr("rs.param.total_time"), -1.0);
    // any other mode reads nothing
    set("rs.mode", 2);
    set("rs.visible", 1);
    run();
    EXPECT_EQ(getr("rs.param.total_time"), -1.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Settings, AMissingFileIsReportedAnEmptyNameReadsNothing) {
    write();
    module("read_set", "rs", "visible = 1; mode = 1;");
    EXPECT_TRUE(reports().empty()) << messages();
    drop(".set");
    EXPECT_EQ(open(p.base), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_set", {file_fault("KZfiles_read_set", "settings", "設定", p.base + ".set", true),
                                            "KZfunc_read_set_r"}));
}
