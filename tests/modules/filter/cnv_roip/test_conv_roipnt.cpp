// conv_roipnt on a small network: 2D points and a ROI image in, pixel indices out.
#include <gtest/gtest.h>

#include <vector>

#include "modules/filter/common/roi_image_fixture.h"

namespace {

class ConvRoipnt : public RoiImageTest {
protected:
    std::vector<double> columns() {
        std::vector<double> v = values("cp.out.img_coord"), c;
        for (size_t i = 0; i < v.size(); i += 2) c.push_back(v[i]);
        return c;
    }
};

// Scale (nx - 1) / (x1 - x0): 49.6 -> 49; left of the image -> 0, beyond it -> nx - 1, also a point that maps onto
// column nx exactly (101 -> 100.49).
TEST_F(ConvRoipnt, PixelIndicesClamped) {
    image(100, 10, 0, 100);
    nodes({49.6f, -5, 500, 101}, false);
    add("conv_roipnt", "cp", "in => <-.pts; crd_in => <-.img;");
    EXPECT_EQ(geti("cp.out.nnodes"), 4);
    EXPECT_EQ(columns(), (std::vector<double>{49, 0, 99, 99}));
    EXPECT_EQ(geti("cp.stock.nnodes"), 4);
}

// Unchanged points do nothing; a new image converts the same points again; an image with equal corners
// converts nothing and records nothing.
TEST_F(ConvRoipnt, ImageChangeAndEqualCorners) {
    image(100, 10, 0, 100);
    nodes({50}, false);
    add("conv_roipnt", "cp", "in => <-.pts; crd_in => <-.img;");
    EXPECT_EQ(columns(), (std::vector<double>{50}));  // 50 * 0.99 + 0.5
    image(201, 10, 0, 100);
    run();
    EXPECT_EQ(columns(), (std::vector<double>{100}));
    image(201, 10, 7, 7);
    nodes({60}, false);
    run();
    EXPECT_EQ(columns(), (std::vector<double>{100}));
    EXPECT_EQ(values("cp.stock.coord")[0], 50);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
