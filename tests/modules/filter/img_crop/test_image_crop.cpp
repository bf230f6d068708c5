// image_crop on a small network: a colour image in, the cropped rectangle out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fld.h"
#include "modules/filter/common/grid_read.h"
#include "module_fixture.h"

namespace {

// Feeds small generated images to an image_crop module and checks the cropped grid it writes.
// image() builds a field and connects it to the module ic, crop() sets the four bounds and runs,
// and dims(), points() and pixels() then read ic.out. image() has to come first, since it creates
// ic. Each pixel stores its own column and row, so the output itself shows which part of the input
// was kept.
class ImageCrop : public ModuleTest {
protected:
    std::vector<int> dims() { return kz_test::grid_dims(obj("ic.out")); }
    std::vector<float> points() { return kz_test::grid_points(obj("ic.out")); }
    std::vector<unsigned char> pixels() { return kz_test::grid_values<unsigned char>(obj("ic.out"), DTYPE_BYTE); }

    // An nx x ny image over (0, 0) .. (10 (nx - 1), ny - 1) whose pixel (x, y) holds the bytes x, y, 0, 255.
    void image(int nx, int ny, int veclen = 4, const std::string& name = "img") {
        load("Field_Unif " + name + " { ndim = 2; nspace = 2; };");
        OMobj_id f = obj(name);
        const int d[2] = {nx, ny};
        // A failed ASSERT leaves only image(); the calling test carries on.
        ASSERT_EQ(FLDset_dims(f, d), 1);
        // Columns are 10 apart and rows 1 apart, so a mix-up of axes, or of index and coordinate,
        // shows in points(). A 16 x 8 image ends at (150, 7).
        float c[4] = {0, 0, 10.0f * (nx - 1), static_cast<float>(ny - 1)};
        ASSERT_EQ(FLDset_points(f, c, 2, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, veclen, "", ""), 1);
        std::vector<unsigned char> v;
        // x runs fastest. The indices are stored as bytes, so they stay distinct only up to 256
        // columns or rows.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (int b = 0; b < veclen; ++b)
                    v.push_back(static_cast<unsigned char>(b == 0 ? x : b == 1 ? y : b == 3 ? 255 : 0));
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
        // The module is added once; later images are only connected to its input.
        if (OMis_null_obj(find("ic")))
            add("image_crop", "ic", "in => <-." + name + ";");
        else
            EXPECT_EQ(OMset_obj_ref(obj("ic.in"), f, 0), 1);
    }
    void crop(int x0, int x1, int y0, int y1) {
        set("ic.x_min", x0);
        set("ic.x_max", x1);
        set("ic.y_min", y0);
        set("ic.y_max", y1);
        run();
    }
};

// Bound normalisation: ordered, clamped, equal bounds widened to two columns.
TEST_F(ImageCrop, BoundsAreNormalised) {
    image(16, 8);
    // first and last are inclusive columns. 30, 18 is ordered to 18, 30, clamped to 15, 15 and
    // widened down to 14, 15; 0, 0 and 1, 1 have to widen upwards instead.
    struct Case {
        int x0, x1, first, last;
    } cases[] = {{5, 5, 4, 5},  {1, 1, 1, 2},   {0, 0, 0, 1},    {12, 3, 3, 12},
                 {-4, 40, 0, 15}, {20, 3, 3, 15}, {-2, -9, 0, 1}, {30, 18, 14, 15}};  // ordered, then clamped
    for (const Case& c : cases) {
        crop(c.x0, c.x1, 2, 4);
        const int w = c.last - c.first + 1;
        ASSERT_EQ(dims(), (std::vector<int>{w, 3})) << c.x0 << ".." << c.x1;
        const std::vector<unsigned char> px = pixels();
        ASSERT_EQ(px.size(), static_cast<size_t>(4 * w * 3));
        EXPECT_EQ(px[0], c.first);
        EXPECT_EQ(px[1], 2);
        // The last pixel starts at byte 4 * (w * 3 - 1): for columns 4 to 5, w is 2 and the offset
        // 20.
        EXPECT_EQ(px[4 * (w * 3 - 1)], c.last);
        EXPECT_EQ(px[4 * (w * 3 - 1) + 1], 4);
        const std::vector<float> p = points();
        EXPECT_EQ(p, (std::vector<float>{10.0f * c.first, 2, 10.0f * c.last, 4})) << c.x0 << ".." << c.x1;
    }
    EXPECT_EQ(kz_test::grid_dims(obj("ic.out")).size(), 2u);
    int id = 0;
    EXPECT_EQ(FLDget_node_data_id(obj("ic.out"), 0, &id), 1);
    EXPECT_EQ(id, 669);
    EXPECT_TRUE(reports().empty()) << messages();
}

// Pixels of another size than 4 bytes, and images too small for the bound rules, are refused.
TEST_F(ImageCrop, RefusesOtherPixelsAndTinyImages) {
    struct Case {
        int nx, ny, veclen;
        const char* text;
    } cases[] = {{8, 8, 3, "veclen is not 4."},
                 {8, 8, 6, "veclen is not 4."},
                 {2, 8, 4, "image is smaller than 3 x 3 pixels."},
                 {8, 1, 4, "image is smaller than 3 x 3 pixels."}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        image(c.nx, c.ny, c.veclen, "img" + std::to_string(n++));
        // Drops whatever was reported while the image was being connected, so the check below sees
        // only the run in crop().
        clear_records();
        crop(0, 1, 0, 1);
        EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" image_crop : Error!! ") + c.text,
                                                       " image_crop : Error!! KZfunc_image_crop"}));
        // A refused image still leaves a two-dimensional grid, with both sizes 0.
        EXPECT_EQ(dims(), (std::vector<int>{0, 0}));
        EXPECT_TRUE(pixels().empty());
    }
}

}  // namespace
