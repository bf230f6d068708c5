// The main job's slice views: examples/slice_views.v on the example network with a synthetic project open cuts the
// grey CT view with its ROI outline, which a View draws (studio writes its picture, tested with the views), and
// writes the colour ROI view as a PNG file that OpenCV reads back pixel for pixel, the same way up as the CT view's
// picture (the slice's first rows at the top).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>

#include "modules/inout/readers_fixture.h"
#include "project_fixture/result_files.h"

namespace {

std::string text_of(const char* path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TEST_F(ReaderTest, SliceViewsExampleDrawsTheCtViewWithItsOutlineAndWritesTheRoiPng) {
    load(text_of(KZ_SOURCE_DIR "/examples/first_network.v"));
    const std::string views = text_of(KZ_SOURCE_DIR "/examples/slice_views.v");
    ASSERT_FALSE(views.empty());
    load(views);
    run();
    const std::string base = write_with_results();
    open_in_studio(base);
    const std::string ct_png = dir.file("ct_view.png"), roi_png = dir.file("roi_view.png");
    set("ct_png.filename", ct_png);
    set("roi_png.filename", roi_png);
    for (auto& r : run()) EXPECT_EQ(r.result, 1) << r.name;
    EXPECT_TRUE(reports().empty()) << messages();

    int* d = nullptr;
    int nd = 0;
    ASSERT_EQ(FLDget_dims(obj("ct_view.img_out"), &d, &nd), 1);
    const int w = d[0], h = d[1];
    ARRfree(d);
    ASSERT_GT(w * h, 0);
    auto data = [&](const char* field) {
        int type = 0;
        char* p = nullptr;
        xp_long n = 0;
        std::vector<unsigned char> out;
        if (FLDget_node_data_n(obj(field), 0, &type, &p, &n, OM_GET_ARRAY_RD) == 1 && p)
            out.assign(reinterpret_cast<unsigned char*>(p), reinterpret_cast<unsigned char*>(p) + n);
        if (p) ARRfree(p);
        return out;
    };
    const auto grey = data("ct_view.img_out");
    const auto rgba = data("roi_view.img_out");
    ASSERT_EQ(grey.size(), static_cast<size_t>(w * h));
    ASSERT_EQ(rgba.size(), static_cast<size_t>(4 * w * h));

    const cv::Mat roi = cv::imread(roi_png, cv::IMREAD_COLOR);
    ASSERT_EQ(roi.cols, w);
    ASSERT_EQ(roi.rows, h);
    int bone = 0, marked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // the file's rows are the image's, its first at the top: the way up of the CT view's picture
            const size_t i = static_cast<size_t>(x + w * y);
            const cv::Vec3b c = roi.at<cv::Vec3b>(y, x);
            EXPECT_EQ((std::vector<int>{c[2], c[1], c[0]}),
                      (std::vector<int>{rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}));
            bone += grey[i] == 255;
            marked += rgba[4 * i + 1] + rgba[4 * i + 2] + rgba[4 * i + 3] > 0;
        }
    EXPECT_GT(bone, 0);
    EXPECT_GT(marked, 0);
    // the CT view's picture: its grey slice and its ROI outline (lines) in a View of a size a person can see,
    // written to the file name set
    EXPECT_EQ(gets("ct_png.filename"), ct_png);
    EXPECT_GE(geti("ct_png.width"), 400);
    EXPECT_GE(geti("ct_png.height"), 400);
    auto linked = [&](const char* path) {
        OMobj_id to = OMnull_obj;
        EXPECT_EQ(OMget_obj_val(obj(path), &to), 1) << path;
        return to;
    };
    EXPECT_TRUE(linked("ct_png.ct.in") == obj("ct_view.img_out"));
    EXPECT_TRUE(linked("ct_png.outline.in") == obj("ct_view.geo_out"));
    int nsets = 0;
    xp_long lines = 0;
    OMobj_id outline;
    ASSERT_EQ(FLDget_ncell_sets(obj("ct_view.geo_out"), &nsets), 1);
    ASSERT_GE(nsets, 1);
    ASSERT_EQ(FLDget_cell_set(obj("ct_view.geo_out"), 0, &outline), 1);
    ASSERT_EQ(FLDget_ncells_n(outline, &lines), 1);
    EXPECT_GT(lines, 0);
}
