// rw_phan, the phantom panel's rewriter, on a synthetic project: a round trip.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "kit.h"
#include "modules/inout/project_file_fixture.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

TEST_F(Panels, PhantomPanelRoundTrip) {
    add("rw_phan", "rh", "filename => <-.file; param => <-.phan;");
    take_runs();
    fire("rh.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("phan.phantype"), p.phan.phantype);
    set("phan.phantype", 77);
    fire("rh.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rh.end"), 1);
    PRJform_phan back{};
    ASSERT_EQ(KZforms_read_phan(p.path(".phan").c_str(), &back), 1);
    EXPECT_EQ(back.phantype, 77);
    EXPECT_EQ(back.nrod, p.phan.nrod);
    KZforms_free_phan(&back);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
