// The five operations of the 3D ROI editor on the preview region, their confirmations, undo, and the dispatch.
#include <cstdlib>
#include <random>

#include "roi3d_fixture.h"

namespace {

// Row 0 of the 4 x 2 x 1 volume: preview voxels; row 1: the same groups outside the preview.
const std::vector<unsigned char> kStart = {0x81, 0x82, 0x86, 0x80, 0x01, 0x02, 0x06, 0x00};

struct OpCase {
    const char* trigger;
    int roigrp;
    std::vector<unsigned char> expect;
};

}  // namespace

TEST_F(Roi3dTest, OperationsRewritePreviewAndOtherVoxels) {
    setenv("XP_LANG", "C", 1);
    // des_roigrp 3 (bit 4) throughout.
    const OpCase cases[] = {
        {"extract", 0, {0x01, 0x02, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"extract", 2, {0x01, 0x02, 0x06, 0x00, 0x01, 0x00, 0x04, 0x00}},
        {"delete", 0, {0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x06, 0x00}},
        {"delete", 2, {0x01, 0x00, 0x04, 0x00, 0x01, 0x02, 0x06, 0x00}},
        {"trans", 0, {0x04, 0x04, 0x04, 0x04, 0x01, 0x02, 0x06, 0x00}},
        {"trans", 2, {0x05, 0x04, 0x04, 0x04, 0x01, 0x02, 0x06, 0x00}},
        {"copy", 0, {0x05, 0x06, 0x06, 0x04, 0x01, 0x02, 0x06, 0x00}},
        {"copy", 2, {0x05, 0x06, 0x06, 0x04, 0x01, 0x02, 0x06, 0x00}},
        {"des_del", 0, {0x01, 0x02, 0x02, 0x00, 0x01, 0x02, 0x06, 0x00}},
        {"des_del", 2, {0x01, 0x02, 0x02, 0x00, 0x01, 0x02, 0x06, 0x00}},
    };
    network(4, 2, 1, kStart);
    for (const OpCase& c : cases) {
        SCOPED_TRACE(std::string(c.trigger) + " roigrp " + std::to_string(c.roigrp));
        put_roi(kStart);
        params(0, c.roigrp, 3);
        stock_points({1, 0, 0});
        answer(true);
        EXPECT_EQ(fire(c.trigger), 1);
        EXPECT_EQ(roi(), c.expect);
        EXPECT_EQ(geti("ed.stock.pick_set"), 0);
        EXPECT_EQ(geti("ed.stock.exec_flag"), 0);
        EXPECT_TRUE(reports().empty()) << messages();
    }
    EXPECT_EQ(questions.size(), 10u);
    unsetenv("XP_LANG");
}

TEST_F(Roi3dTest, DeclinedOrEmptyPreviewChangesNothing) {
    setenv("XP_LANG", "C", 1);
    network(4, 2, 1, kStart);
    params(0, 0, 3);
    stock_points({1, 0, 0});
    answer(false);
    EXPECT_EQ(fire("extract"), 1);
    EXPECT_EQ(roi(), kStart);
    EXPECT_EQ(geti("ed.stock.exec_flag"), 1);
    EXPECT_EQ(geti("ed.stock.pick_set"), 1);

    // Extract with all groups and no preview voxel keeps every group.
    const std::vector<unsigned char> plain = {0x01, 0x02, 0x06, 0x00, 0x01, 0x02, 0x06, 0x00};
    put_roi(plain);
    answer(true);
    EXPECT_EQ(fire("extract"), 1);
    EXPECT_EQ(roi(), plain);

    // Move within the same group keeps the group's preview voxels as they were and puts the others into it; a
    // target group outside 1..7 does nothing.
    put_roi(kStart);
    params(0, 2, 2);
    answer(true);
    EXPECT_EQ(fire("trans"), 1);
    EXPECT_EQ(roi(), (std::vector<unsigned char>{0x03, 0x02, 0x06, 0x02, 0x01, 0x02, 0x06, 0x00}));
    put_roi(kStart);
    params(0, 2, 9);
    answer(true);
    EXPECT_EQ(fire("copy"), 1);
    EXPECT_EQ(roi(), kStart);
    EXPECT_TRUE(reports().empty()) << messages();
    unsetenv("XP_LANG");
}

TEST_F(Roi3dTest, ConfirmationWordingByEditionAndLanguage) {
    network(4, 2, 1, kStart);
    setenv("XP_LANG", "C", 1);
    const struct {
        const char* trigger;
        int edition;
        const char* text;
    } cases[] = {
        {"extract", 0, "Extract preview region, OK?"},
        {"extract", 3, "Extract preview region from selected ROI, OK?"},
        {"delete", 1, "Delete preview region, OK?"},
        {"delete", 3, "Delete preview region from selected ROI, OK?"},
        {"trans", 3, "Move preview region from selected ROI to target ROI, OK?"},
        {"copy", 3, "Additional copy preview region from selected ROI to target ROI, OK?"},
        {"des_del", 3, "Delete preview region from target ROI, OK?"},
    };
    for (auto& c : cases) {
        {
            Quiet q(ed);
            set("ed.edition", c.edition);
        }
        answer(false);
        fire(c.trigger);
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions.back(), c.text);
    }
    unsetenv("XP_LANG");
    answer(false);
    fire("extract");
    EXPECT_EQ(questions.back(), "プレビュー(赤色)領域だけを指定ROIグループから抽出します。よろしいですか？");
    EXPECT_EQ(roi(), kStart);
}

TEST_F(Roi3dTest, UndoClearsThePreviewAndTheStock) {
    network(4, 2, 1, kStart);
    stock_box({0, 0, 1, 1});
    EXPECT_EQ(fire("undo"), 1);
    EXPECT_EQ(roi(), (std::vector<unsigned char>{0x01, 0x02, 0x06, 0x00, 0x01, 0x02, 0x06, 0x00}));
    EXPECT_EQ(geti("ed.stock.box_set"), 0);
    EXPECT_EQ(geti("ed.stock.pick_set"), 0);
}

// Undo takes back the preview marks and nothing else, on one thread and on many: after a box, after scattered
// marks (the first and the last byte among them), again with nothing left to take back, and after an operation,
// which has used the marks up. The drawing after it shows no preview.
TEST_F(Roi3dTest, UndoGivesBackTheVolumeBeforeThePreview) {
    const int X = 61, Y = 47, Z = 39;  // no whole number of blocks, several parts
    std::mt19937 rng(1300);
    Bytes vol(static_cast<size_t>(X) * Y * Z);
    for (auto& v : vol) v = static_cast<unsigned char>(rng() % 4 == 0 ? 0 : rng() % 128);
    Bytes marked = vol;
    for (int n = 0; n < 500; ++n) marked[rng() % marked.size()] |= 128;
    marked.front() |= 128;
    marked.back() |= 128;
    network(X, Y, Z, vol);
    setenv("XP_LANG", "C", 1);
    const char* old = std::getenv("KZ_THREADS");
    const std::string keep = old ? old : "";
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        setenv("KZ_THREADS", threads, 1);
        put_roi(vol);
        params(1, 1, 3);
        stock_box({5.5f, 3.5f, 50.25f, 40.5f});
        EXPECT_EQ(fire("preview"), 1);
        EXPECT_NE(roi(), vol);
        EXPECT_EQ(fire("undo"), 1);
        EXPECT_TRUE(roi() == vol);
        EXPECT_EQ(geti("ed.stock.box_set"), 0);
        EXPECT_EQ(geti("ed.stock.exec_flag"), 0);
        EXPECT_EQ(nodes_of("ed.out2"), 0);
        EXPECT_EQ(fire("undo"), 1);
        EXPECT_TRUE(roi() == vol);

        put_roi(marked);
        EXPECT_EQ(fire("undo"), 1);
        EXPECT_TRUE(roi() == vol);

        put_roi(marked);
        answer(true);
        EXPECT_EQ(fire("trans"), 1);
        const Bytes moved = roi();
        EXPECT_NE(moved, vol);
        EXPECT_EQ(fire("undo"), 1);
        EXPECT_TRUE(roi() == moved);
    }
    if (old)
        setenv("KZ_THREADS", keep.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
    unsetenv("XP_LANG");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi3dTest, MouseStoresPickOrBoxOnlyWhenActive) {
    network(4, 2, 1, kStart);
    params(0, 1);
    set_array("ed.pick_in", OM_TYPE_FLOAT, std::vector<float>{2, 1, 0});
    run();
    EXPECT_EQ(geti("ed.stock.pick_set"), 0);  // mous_act 0
    {
        Quiet q(ed);
        set("ed.mous_act", 1);
    }
    set_array("ed.pick_in", OM_TYPE_FLOAT, std::vector<float>{2, 1, 0});
    run();
    EXPECT_EQ(geti("ed.stock.pick_set"), 1);
    EXPECT_EQ(values("ed.stock.pick_val")[0], 2);
    // A short pick array stores nothing.
    set_array("ed.pick_in", OM_TYPE_FLOAT, std::vector<float>{3, 1});
    run();
    EXPECT_EQ(values("ed.stock.pick_val")[0], 2);

    params(1, 1);
    set_array("ed.roi_max", OM_TYPE_FLOAT, std::vector<float>{3, 4});
    set_array("ed.roi_min", OM_TYPE_FLOAT, std::vector<float>{-1, -2});
    run();
    EXPECT_EQ(geti("ed.stock.box_set"), 1);
    EXPECT_EQ(geti("ed.stock.pick_set"), 0);
    EXPECT_EQ(values("ed.stock.box_val"), (std::vector<double>{-1, -2, 3, 4}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi3dTest, ChangeOfInRunsOnlyInit) {
    network(4, 2, 1, kStart);
    stock_points({1, 0, 0});
    {
        Quiet q(ed);
        set("ed.preview", 1);
        set("ed.stock.exec_flag", 1);
    }
    int dims[3] = {4, 2, 1};
    ASSERT_EQ(FLDset_dims(obj("ct"), dims), 1);  // touches "in"
    auto ran = run();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(geti("ed.stock.pick_set"), 0);
    EXPECT_EQ(geti("ed.stock.exec_flag"), 0);
    EXPECT_EQ(roi(), kStart);  // no preview ran
}
