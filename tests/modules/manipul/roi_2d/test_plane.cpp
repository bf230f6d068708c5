// Slice planes of a volume: the plane read and the write-back walk against direct indexing i + j*nx + k*nx*ny,
// on a volume of distinct bytes, along all three axes.
#include "manipul/roi_2d/roi_2d_plane.h"
#include "roi2d_fixture.h"

using namespace roi2d_test;

TEST_F(Roi2dTest, PlaneReadAndWalkFollowThePlaneOrderOfEveryAxis) {
    Bytes vol(5 * 4 * 3);
    for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<unsigned char>(i + 1);
    network(5, 4, 3, vol);
    kz::roi2d::Vol v;
    ASSERT_EQ(kz::roi2d::read_dims(roi_id(), &v), 1);
    for (int axis = 0; axis < 3; ++axis) {
        xp_long w = 0, h = 0;
        ASSERT_TRUE(v.plane(axis, &w, &h));
        EXPECT_EQ(w, width(axis));
        EXPECT_EQ(h, height(axis));
        for (int s = 0; s < planes(axis); ++s) {
            SCOPED_TRACE("axis " + std::to_string(axis) + " slice " + std::to_string(s));
            Bytes got(static_cast<size_t>(w * h));
            ASSERT_EQ(kz::roi2d::read_plane(roi_id(), v, axis, s, got.data()), 1);
            EXPECT_EQ(got, plane(vol, axis, s));
            // the walk visits the same voxels in the same order
            Bytes copy(vol), stamp(got.size());
            for (size_t p = 0; p < stamp.size(); ++p) stamp[p] = static_cast<unsigned char>(200 + p);
            kz::roi2d::walk_plane(copy.data(), v, axis, s, stamp.data(),
                                  [](unsigned char& voxel, unsigned char pixel) { voxel = pixel; });
            Bytes expect(vol);
            put_plane(expect, axis, s, stamp);
            EXPECT_EQ(copy, expect);
        }
        Bytes none(static_cast<size_t>(w * h));
        EXPECT_EQ(kz::roi2d::read_plane(roi_id(), v, axis, planes(axis), none.data()), 0) << "beyond the axis";
    }
    EXPECT_FALSE(v.plane(3, nullptr, nullptr));
}
