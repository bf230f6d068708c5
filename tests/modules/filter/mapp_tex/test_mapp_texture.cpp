// mapp_texture on a small network: an image in, the texture quad out.
#include <gtest/gtest.h>

#include <vector>

#include "arr.h"
#include "fld.h"
#include "modules/filter/common/grid_read.h"
#include "module_fixture.h"

namespace {

// Both helpers read the output grid of the instance "mt", so a test has to add the module under
// that name before it calls them.
class MappTexture : public ModuleTest {
protected:
    std::vector<int> dims() { return kz_test::grid_dims(obj("mt.out")); }
    std::vector<float> points() { return kz_test::grid_points(obj("mt.out")); }
};

TEST_F(MappTexture, QuadFollowsTheAspectRatio) {
    // The quad lists the lower left corner and then the upper right one. The longer image side
    // spans -1 to 1 and the other shrinks by the aspect ratio: 200x100 gives 100/200 = 0.5, so y
    // runs from -0.5 to 0.5.
    struct Case {
        int w, h, width, height;
        std::vector<int> dims;
        std::vector<float> quad;
    } cases[] = {
        {200, 100, 400, 400, {2, 2}, {-1, -0.5f, 1, 0.5f}},
        {100, 200, 400, 400, {2, 2}, {-0.5f, -1, 0.5f, 1}},
        {100, 100, 400, 400, {2, 2}, {-1, -1, 1, 1}},
        {100, 100, 0, 400, {0, 0}, {-1, -1, 1, 1}},  // no area: empty, default corners
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "img" + std::to_string(n++);
        image2d(name, c.w, c.h, std::vector<unsigned char>(static_cast<size_t>(c.w) * c.h, 0));
        // n has already been incremented, so this holds in the first pass, once img0 exists to
        // connect to. Later passes keep the instance and only point its input at the new image.
        if (n == 1) add("mapp_texture", "mt", "in => <-.img0;");
        EXPECT_EQ(OMset_obj_ref(obj("mt.in"), obj(name), 0), 1);
        set("mt.width", c.width);
        set("mt.height", c.height);
        run();
        EXPECT_EQ(dims(), c.dims) << c.w << "x" << c.h;
        EXPECT_EQ(points(), c.quad) << c.w << "x" << c.h;
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MappTexture, EmptyImageGivesTheDefaultQuad) {
    load("Field_Unif none { ndim = 2; nspace = 2; };");
    add("mapp_texture", "mt", "in => <-.none;");
    // No run() is needed here: adding the module has already run it once.
    EXPECT_EQ(dims(), (std::vector<int>{0, 0}));
    EXPECT_EQ(points(), (std::vector<float>{-1, -1, 1, 1}));
}

}  // namespace
