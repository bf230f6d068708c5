#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vols/KZvols.h"

namespace {

struct Vol {
    int32_t dims[3];
    std::vector<unsigned char> v;
    Vol(int32_t nx, int32_t ny, int32_t nz, unsigned char fill = 0)
        : dims{nx, ny, nz}, v(static_cast<size_t>(nx) * ny * nz, fill) {}
    unsigned char& at(int x, int y, int z) { return v[x + dims[0] * (y + dims[1] * static_cast<size_t>(z))]; }
    void box(int x0, int x1, int y0, int y1, int z, unsigned char b) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) at(x, y, z) |= b;
    }
};

TEST(VolsMorph, ClosingAndMajority) {
    Vol v(9, 9, 9);
    for (int z = 2; z <= 6; ++z) v.box(2, 6, 2, 6, z, 1);
    v.at(4, 4, 4) = 0;
    const Vol before = v;
    KZvols_morph_closing(v.dims, v.v.data());
    EXPECT_EQ(v.at(4, 4, 4), 1);
    Vol want = before;
    want.at(4, 4, 4) = 1;
    EXPECT_EQ(v.v, want.v);

    Vol m = before;
    m.at(0, 0, 0) = 1;   // border voxel
    Vol iso(7, 7, 7);
    iso.at(3, 3, 3) = 1;
    KZvols_filter_majority(m.dims, 1, m.v.data());
    EXPECT_EQ(m.at(4, 4, 4), 1);  // the hole inside the block
    EXPECT_EQ(m.at(0, 0, 0), 0);
    KZvols_filter_majority(iso.dims, 1, iso.v.data());
    EXPECT_EQ(iso.at(3, 3, 3), 0);

    Vol z0(2, 1, 1);
    z0.v = {129, 128};
    KZvols_filter_majority(z0.dims, 0, z0.v.data());
    EXPECT_EQ(z0.v, (std::vector<unsigned char>{1, 0}));
}

// The one inner voxel of a 3 x 3 x 3 volume becomes 1 when more than half of its mode's neighbourhood (itself
// among it) is 1: the face neighbours (7), those of the plane and the faces above and below (19), or all (27).
// Voxels outside the neighbourhood do not count.
TEST(VolsMorph, MajorityNeedsMoreThanHalfOfItsNeighbourhood) {
    const struct {
        int mode, size;
        bool (*in)(int dx, int dy, int dz);
    } modes[] = {
        {1, 7, [](int dx, int dy, int dz) { return std::abs(dx) + std::abs(dy) + std::abs(dz) <= 1; }},
        {2, 19, [](int dx, int dy, int dz) { return dz == 0 || std::abs(dx) + std::abs(dy) <= 1; }},
        {3, 27, [](int, int, int) { return true; }},
    };
    for (const auto& m : modes) {
        for (const int ones : {m.size / 2, m.size / 2 + 1}) {
            SCOPED_TRACE(std::to_string(m.mode) + ": " + std::to_string(ones));
            Vol v(3, 3, 3);
            int set = 0;
            for (int z = 0; z < 3; ++z)
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x)
                        if (!m.in(x - 1, y - 1, z - 1))
                            v.at(x, y, z) = 1;
                        else if (set < ones)
                            v.at(x, y, z) = 1, ++set;
            KZvols_filter_majority(v.dims, m.mode, v.v.data());
            EXPECT_EQ(v.at(1, 1, 1), ones > m.size / 2 ? 1 : 0);
        }
    }
}

TEST(VolsMorph, FollowByRegion) {
    const float ratios[3] = {0.5f, 2.0f, 0.5f};
    const unsigned char nv = 128;
    Vol v(10, 10, 4);
    v.box(2, 6, 2, 6, 1, 2 | 8);  // seed plane: region 2 (and 8)
    v.box(3, 7, 2, 6, 2, 4);      // same area, overlaps 4/5: taken
    v.box(2, 3, 2, 3, 0, 1);      // a quarter of the area: not taken
    v.box(3, 7, 3, 7, 3, 16);     // overlaps the plane below by 16 of 25: taken
    v.at(9, 9, 1) = 8;            // region 8 elsewhere in the seed plane stays
    ASSERT_EQ(KZvols_follow_roi_byregion(v.dims, 4, 4, 1, ratios, &nv, v.v.data()), 1);
    EXPECT_EQ(v.at(4, 4, 1), nv);  // label 2: the whole byte becomes the new value
    EXPECT_EQ(v.at(9, 9, 1), 8);
    EXPECT_EQ(v.at(7, 6, 2), nv);
    EXPECT_EQ(v.at(7, 7, 3), nv);
    EXPECT_EQ(v.at(2, 2, 0), 1);
}

TEST(VolsMorph, FollowByTotalStopsWhenTooSmall) {
    const float ratios[3] = {0.5f, 2.0f, 0.5f};
    const unsigned char nv = 128;
    Vol v(10, 10, 5);
    v.box(2, 6, 2, 6, 2, nv);
    v.box(2, 6, 2, 4, 3, 1);  // 15 voxels
    v.box(2, 6, 5, 6, 3, 2);  // 10 voxels: together 25
    v.box(2, 4, 2, 4, 4, 4);  // 9 of 25: below count * 0.5
    v.box(2, 6, 2, 6, 1, 8);
    v.box(0, 1, 0, 1, 0, 16);  // no overlap with plane 1
    ASSERT_EQ(KZvols_follow_roi_bytotal(v.dims, 2, ratios, &nv, v.v.data()), 1);
    EXPECT_EQ(v.at(2, 2, 3), nv);
    EXPECT_EQ(v.at(2, 6, 3), nv);
    EXPECT_EQ(v.at(2, 2, 4), 4);
    EXPECT_EQ(v.at(6, 6, 1), nv);
    EXPECT_EQ(v.at(0, 0, 0), 16);
}

}  // namespace
