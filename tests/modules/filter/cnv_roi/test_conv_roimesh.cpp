// conv_roimesh on a small network: a 2D mesh and a ROI image in, the mesh in pixel units out.
#include <gtest/gtest.h>

#include <vector>

#include "modules/filter/common/roi_image_fixture.h"

namespace {

class ConvRoimesh : public RoiImageTest {
protected:
    std::vector<float> converted() {
        float* p = nullptr;
        xp_long n = 0;
        std::vector<float> out;
        if (FLDget_coord_n(obj("cm.out"), &p, &n, OM_GET_ARRAY_RD) == 1 && p)
            for (xp_long i = 0; i < n; i += 2) out.push_back(p[i]);
        ARRfree(p);
        return out;
    }
    int converts() {
        int k = 0;
        for (auto& r : run())
            if (r.name == "cm") ++k;
        return k;
    }
};

// 49.6 -> 50 with rounding, 49 without; 0.7 pixel left of the edge -> 0 and -1.
TEST_F(ConvRoimesh, RoundingAndCells) {
    image(100, 10, 0, 100);
    nodes({49.6f, -0.7f, 10});
    add("conv_roimesh", "cm", "in => <-.pts; crd_in => <-.img;");
    EXPECT_EQ(converted(), (std::vector<float>{50, 0, 10}));
    int nsets = 0;
    EXPECT_EQ(FLDget_ncell_sets(obj("cm.out"), &nsets), 1);
    EXPECT_EQ(nsets, 1);
    set("cm.round", 0);  // a change of the rounding alone converts again
    run();
    EXPECT_EQ(converted(), (std::vector<float>{49, -1, 10}));
}

// Same coordinates: nothing is converted; a changed node or image converts again.
TEST_F(ConvRoimesh, ConvertsOnlyOnChange) {
    image(100, 10, 0, 100);
    nodes({1, 2, 3});
    add("conv_roimesh", "cm", "in => <-.pts; crd_in => <-.img;");
    EXPECT_EQ(converted(), (std::vector<float>{1, 2, 3}));
    nodes({1, 2, 3});
    EXPECT_EQ(converts(), 1);
    EXPECT_EQ(converted(), (std::vector<float>{1, 2, 3}));
    image(200, 10, 0, 100);
    converts();
    EXPECT_EQ(converted(), (std::vector<float>{2, 4, 6}));
    nodes({1, 2, 4});
    converts();
    EXPECT_EQ(converted(), (std::vector<float>{2, 4, 8}));
}

// No usable image (corners equal in x, or too small): nothing converted and nothing recorded, so a usable image
// later converts the same coordinates.
TEST_F(ConvRoimesh, UnusableImageRecordsNothing) {
    image(100, 10, 5, 5);
    nodes({1, 2, 3});
    add("conv_roimesh", "cm", "in => <-.pts; crd_in => <-.img;");
    EXPECT_TRUE(converted().empty());
    EXPECT_EQ(geti("cm.stock.nnodes"), 0);
    image(100, 10, 0, 100);
    run();
    EXPECT_EQ(converted(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(geti("cm.stock.nnodes"), 3);
    EXPECT_TRUE(reports().empty()) << messages();
}

// A mesh without cells, or a 3D input, leaves out and stock alone.
TEST_F(ConvRoimesh, NoCellsNothingDone) {
    image(100, 10, 0, 100);
    nodes({1, 2, 3}, false);
    add("conv_roimesh", "cm", "in => <-.pts; crd_in => <-.img;");
    EXPECT_TRUE(converted().empty());
    EXPECT_EQ(geti("cm.stock.nnodes"), 0);
}

}  // namespace
