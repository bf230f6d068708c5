// read_phan on a synthetic project: the phantom reader and the slice pick.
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

TEST_F(RoiFrame, PhantomReaderAndSlicePick) {
    // the stored slice list (12, 40, 77) with the third setting word on
    p.phan.nslice = 3;
    p.phan.slicearr = {12, 40, 77};
    p.phan.setrod.resize(9), p.phan.coord.resize(18), p.phan.pixel.resize(9), p.phan.average.resize(9);
    p.phan.gused.resize(9);
    p.phan.setting[2] = 1;
    ASSERT_TRUE(kz_fixture::write_phan(p.path(".phan"), p.phan));
    add("read_phan", "ph", "filename => <-.file;");
    set("ph.axis", 2);
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("ph.phantom_used"), p.set.phantom);
    EXPECT_EQ(geti("ph.out_axis"), 2);
    EXPECT_EQ(values("ph.out.slicearr"), (std::vector<double>{12, 40, 77}));
    // a pick of entry 1 moves the slice; a pick out of range, with the third setting word 0 or without a phantom
    // leaves it (each case reads its files again first; no two picks in a row are the same)
    set("ph.select_slice", 1);
    run();
    EXPECT_EQ(geti("ph.slice"), 40);
    EXPECT_EQ(geti("ph.out_slice"), 40);
    const int used = p.set.phantom;
    ASSERT_NE(used, 0);
    const struct {
        int pick, setting, phantom;
    } kept[] = {{-1, 1, used}, {2, 0, used}, {3, 1, used}, {2, 1, 0}};
    int axis = 2;
    for (const auto& k : kept) {
        SCOPED_TRACE(testing::Message() << "pick " << k.pick << " setting " << k.setting << " phantom " << k.phantom);
        p.phan.setting[2] = k.setting;
        ASSERT_TRUE(kz_fixture::write_phan(p.path(".phan"), p.phan));
        p.set.phantom = k.phantom;
        ASSERT_EQ(KZforms_write_set(p.path(".set").c_str(), &p.set), 1);
        set("ph.axis", ++axis);
        run();
        EXPECT_EQ(geti("ph.phantom_used"), k.phantom);
        set("ph.select_slice", k.pick);
        run();
        EXPECT_EQ(geti("ph.slice"), 40);
        EXPECT_EQ(geti("ph.out_slice"), 40);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    // the settings file is needed even when the phantom file exists
    std::filesystem::remove(p.path(".set"));
    set("ph.axis", 1);
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_phan", {file_fault("KZforms_read_set", "settings", "設定", p.path(".set"), true),
                                             "KZfunc_read_phan"}));
    EXPECT_EQ(geti("ph.out_axis"), axis);
}

}  // namespace
