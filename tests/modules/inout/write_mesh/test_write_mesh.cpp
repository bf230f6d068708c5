// write_mesh on a synthetic project: empty blocks are a check code, a write round-trips.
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

// The project's own mesh file supplies the input: it is read into mb and axes before the module is
// linked to them.
class WriteMesh : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        load("KmultiBase mb; KbaxisForm axes; KmultiBase back; KbaxisForm back_axes;");
        KmeshSummary s;
        ASSERT_EQ(KZfiles_read_mesh(p.path(".mesh").c_str(), obj("mb"), obj("axes"), s), 1);
        add("write_mesh", "wm", "filename => <-.file; in => <-.mb; baxis_in => <-.axes;");
        take_runs();
    }
    // Raises the trigger by one so that it changes on every call, and returns the result of the
    // single run. No run, or more than one, gives -9, which cannot be taken for the results 0 and
    // 1.
    int go() {
        set("wm.go_write", geti("wm.go_write") + 1);
        const auto r = results(run());
        return r.size() == 1 ? r[0] : -9;
    }
};

TEST_F(WriteMesh, EmptyBlocksAreACheckCodeAndAWriteRoundTrips) {
    // With the old file gone, a file found later must come from the module.
    std::filesystem::remove(p.path(".mesh"));
    const int nodes = geti("mb.total_nnodes");
    ASSERT_GT(nodes, 0);
    set("mb.total_nnodes", 0);
    EXPECT_EQ(go(), 1);
    // An empty mesh is told by errorNo alone: the run itself succeeds and "end" stays 0.
    EXPECT_EQ(geti("wm.errorNo"), 1);
    EXPECT_EQ(geti("wm.end"), 0);
    EXPECT_FALSE(std::filesystem::exists(p.path(".mesh")));
    set("mb.total_nnodes", nodes);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(geti("wm.end"), 1);
    KmeshSummary s;
    // Read into separate objects, so the input is compared with the file's contents and not with
    // itself.
    ASSERT_EQ(KZfiles_read_mesh(p.path(".mesh").c_str(), obj("back"), obj("back_axes"), s), 1);
    EXPECT_EQ(geti("back.total_nnodes"), nodes);
    EXPECT_EQ(values("back.roigrp"), values("mb.roigrp"));
    EXPECT_EQ(values("back.impgrp"), values("mb.impgrp"));
    EXPECT_TRUE(reports().empty()) << messages();
    // a file that cannot be written is reported
    set("file", dir.file("missing dir/case.sys"));
    EXPECT_EQ(go(), 0);
    EXPECT_NE(messages().find("write_mesh : Error!! KZfiles_write_mesh"), std::string::npos) << messages();
}

}  // namespace
