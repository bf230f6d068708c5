/*
 * Builds small bit volumes by hand, passes them to the resampling calls of KZvols and compares the
 * resulting voxels, coordinates and smoothed floats with values worked out in the tests. Roi holds
 * an input volume and Out receives a result; both release their record when they leave scope,
 * while the float volumes are freed by hand. Voxels are read and written through the get and set
 * calls, so the first test pins down the bit order and clamping that the others lean on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vols/KZvols.h"

namespace {

// A bit-volume record with coordinates x = 2i, y = 3j, z = 5k + 1.
struct Roi {
    PRJform_roibit r{};
    Roi(int32_t nx, int32_t ny, int32_t nz) {
        // Copies six characters without a terminator; r{} has already zeroed what follows them.
        std::memcpy(r.magic, "ROI120", 6);
        r.dims[0] = nx;
        r.dims[1] = ny;
        r.dims[2] = nz;
        // Rows are padded to whole bytes: 10 voxels take 2 bytes, 19 take 3.
        r.rowbytes = (nx + 7) / 8;
        r.nrow = ny;
        r.nslice = nz;
        // At least one element is requested even for an empty axis, and calloc leaves the voxels
        // clear until a test sets them.
        r.x = static_cast<double*>(std::calloc(nx > 0 ? nx : 1, sizeof(double)));
        r.y = static_cast<double*>(std::calloc(ny > 0 ? ny : 1, sizeof(double)));
        r.z = static_cast<double*>(std::calloc(nz > 0 ? nz : 1, sizeof(double)));
        for (int i = 0; i < nx; ++i) r.x[i] = 2.0 * i;
        for (int i = 0; i < ny; ++i) r.y[i] = 3.0 * i;
        for (int i = 0; i < nz; ++i) r.z[i] = 5.0 * i + 1;
        r.mask = 4;
        const size_t n = static_cast<size_t>(r.rowbytes) * (ny > 0 ? ny : 0) * (nz > 0 ? nz : 0);
        r.bits = static_cast<unsigned char*>(std::calloc(n > 0 ? n : 1, 1));
    }
    // Roi owns its four arrays. Pass it by reference: the implicit copy would share the pointers
    // and release them a second time.
    ~Roi() { KZforms_free_roibit(&r); }
    // Both ends of the x and y ranges are included; one plane z is filled.
    void box(int x0, int x1, int y0, int y1, int z) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) KZvols_roibit_set(&r, x, y, z, 1);
    }
};

// The record starts zeroed, so the destructor has defined pointers to work on even if a failed
// ASSERT leaves the test before a result is written.
struct Out {
    PRJform_roibit r{};
    ~Out() { KZforms_free_roibit(&r); }
};

TEST(VolsResample, VoxelAccessClampsAndKeepsNeighbours) {
    Roi s(10, 3, 2);
    KZvols_roibit_set(&s.r, 0, 1, 1, 1);
    KZvols_roibit_set(&s.r, 9, 1, 1, 1);
    // x = -5 reads voxel 0 and x = 13 reads voxel 9, the two that were set.
    EXPECT_EQ(KZvols_roibit_get(&s.r, -5, 1, 1), 1);
    EXPECT_EQ(KZvols_roibit_get(&s.r, 13, 1, 1), 1);
    EXPECT_EQ(KZvols_roibit_get(&s.r, 8, 1, 1), 0);
    s.box(0, 7, 0, 0, 0);
    // The leftmost voxel is the highest bit, so x = 3 is 0x80 >> 3 = 0x10, and clearing it turns
    // 0xFF into 0xEF.
    KZvols_roibit_set(&s.r, 3, 0, 0, 0);
    EXPECT_EQ(s.r.bits[0], 0xEF);
    PRJform_roibit empty{};
    EXPECT_EQ(KZvols_roibit_get(&empty, 0, 0, 0), 0);
}

TEST(VolsResample, UpsizeMarginMovesVoxelAndExtendsCoordinates) {
    Roi s(3, 2, 2);
    KZvols_roibit_set(&s.r, 1, 1, 1, 1);
    Out o;
    ASSERT_EQ(KZvols_roibits_upsize_0(&s.r, 1, &o.r), 1);
    EXPECT_EQ(std::strncmp(o.r.magic, "ROI120", 8), 0);
    // The margin is 8 voxels at both ends of x and 4 at both ends of y and z: 3 + 16 = 19, 2 + 8 =
    // 10. Voxel (1, 1, 1) therefore lands on (9, 5, 5).
    EXPECT_EQ(o.r.dims[0], 19);
    EXPECT_EQ(o.r.dims[1], 10);
    EXPECT_EQ(o.r.dims[2], 10);
    EXPECT_EQ(o.r.rowbytes, 3);
    EXPECT_EQ(o.r.mask, 4);
    EXPECT_EQ(KZvols_roibit_get(&o.r, 9, 5, 5), 1);
    // Counting over the whole volume shows that the margin is clear and the voxel was not
    // duplicated.
    int set = 0;
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 19; ++x) set += KZvols_roibit_get(&o.r, x, y, z);
    EXPECT_EQ(set, 1);
    // Coordinates continue at the spacing of their axis: 0 - 8 * 2 = -16 in x, 0 - 4 * 3 = -12 in
    // y.
    EXPECT_EQ(o.r.x[0], -16.0);
    EXPECT_EQ(o.r.x[8], 0.0);
    EXPECT_EQ(o.r.x[18], 4.0 + 16.0);
    EXPECT_EQ(o.r.y[0], -12.0);
    EXPECT_EQ(o.r.z[9], 6.0 + 20.0);

    // An axis of one entry takes the spacing 1 for its margin.
    Roi thin(1, 1, 1);
    Out t;
    ASSERT_EQ(KZvols_roibits_upsize_1(&thin.r, 1, &t.r), 1);
    EXPECT_EQ(t.r.dims[2], 9);
    EXPECT_EQ(t.r.x[0], -8.0);
    // With one plane inserted per gap the z spacing is halved, so four margin planes span 4 * 0.5
    // = 2.
    EXPECT_EQ(t.r.z[0], 1.0 - 2.0);
    EXPECT_EQ(t.r.z[8], 1.0 + 2.0);
}

TEST(VolsResample, RefinedPlanesFollowTheDistanceMaps) {
    Roi s(12, 12, 2);
    s.box(2, 8, 2, 8, 0);
    s.box(2, 8, 2, 9, 1);  // one row more in the upper plane
    Out o1, o2;
    ASSERT_EQ(KZvols_roibits_upsize_1(&s.r, 0, &o1.r), 1);
    // One plane goes between the two originals, at z = (1 + 6) / 2 = 3.5; upsize_2 puts two there,
    // at thirds of the gap.
    ASSERT_EQ(o1.r.dims[2], 3);
    EXPECT_EQ(o1.r.z[1], 3.5);
    EXPECT_EQ(KZvols_roibit_get(&o1.r, 5, 5, 1), 1);   // set in both planes
    EXPECT_EQ(KZvols_roibit_get(&o1.r, 5, 10, 1), 0);  // clear in both
    EXPECT_EQ(KZvols_roibit_get(&o1.r, 5, 9, 1), 0);   // edge (+1) against outside (-1): mean 0
    EXPECT_EQ(KZvols_roibit_get(&o1.r, 5, 9, 2), 1);
    ASSERT_EQ(KZvols_roibits_upsize_2(&s.r, 0, &o2.r), 1);
    ASSERT_EQ(o2.r.dims[2], 4);
    EXPECT_DOUBLE_EQ(o2.r.z[2], 1.0 + 10.0 / 3.0);
    EXPECT_EQ(KZvols_roibit_get(&o2.r, 2, 2, 1), 1);
    EXPECT_EQ(KZvols_roibit_get(&o2.r, 2, 2, 2), 1);

    std::vector<float> d(144);
    // Distances are positive inside the region and negative outside, for one plane of 12 * 12
    // values with x running fastest. Plane 2 is past the end and gives -1.
    ASSERT_EQ(KZvols_roibits_plane_distance(&s.r, 0, d.data()), 1);
    EXPECT_GT(d[5 + 12 * 5], 0.0f);
    EXPECT_LT(d[10 + 12 * 10], 0.0f);
    EXPECT_EQ(KZvols_roibits_plane_distance(&s.r, 2, d.data()), -1);
}

TEST(VolsResample, DownsizeAndSmooth) {
    Roi s(3, 3, 3);
    KZvols_roibit_set(&s.r, 2, 0, 2, 1);
    KZvols_roibit_set(&s.r, 1, 1, 1, 1);
    Out o;
    // The argument is the number of indices skipped, so 1 keeps 0 and 2 of three. Voxel (2, 0, 2)
    // becomes (1, 0, 1), and (1, 1, 1) is dropped.
    ASSERT_EQ(KZvols_roibits_downsize(&s.r, 1, &o.r), 1);
    EXPECT_EQ(o.r.dims[0], 2);
    EXPECT_EQ(o.r.dims[2], 2);
    EXPECT_EQ(o.r.x[1], 4.0);  // index 2
    EXPECT_EQ(KZvols_roibit_get(&o.r, 1, 0, 1), 1);
    EXPECT_EQ(KZvols_roibit_get(&o.r, 0, 0, 0), 0);
    Roi one(1, 2, 2);
    KZvols_roibit_set(&one.r, 0, 1, 1, 1);
    Out o1;
    ASSERT_EQ(KZvols_roibits_downsize(&one.r, 3, &o1.r), 1);
    // An axis of one entry still yields two, both taken from index 0, hence the repeated
    // coordinate 0.0.
    EXPECT_EQ(o1.r.dims[0], 2);
    EXPECT_EQ(KZvols_roibit_get(&o1.r, 1, 1, 1), 1);
    EXPECT_EQ(o1.r.x[1], 0.0);

    Roi b(5, 5, 5);
    KZvols_roibit_set(&b.r, 2, 2, 2, 1);
    KZvols_roibit_set(&b.r, 0, 4, 4, 1);  // on the faces of the box
    PRJform_roifloat f{};
    ASSERT_EQ(KZvols_roibits_smooth_2roifloats(&b.r, 1, &f), 1);
    EXPECT_EQ(f.rowbytes, 5);
    EXPECT_EQ(f.nslice, 5);
    auto at = [&](int x, int y, int z) { return f.values[x + 5 * (y + 5 * z)]; };
    // A voxel does not count itself: the lone centre bit drops to 0 while its six face neighbours
    // get 1/6.
    EXPECT_EQ(at(2, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(at(2, 3, 2), 1.0f / 6);
    EXPECT_FLOAT_EQ(at(1, 2, 2), 1.0f / 6);
    EXPECT_EQ(at(1, 1, 2), 0.0f);
    EXPECT_EQ(at(0, 4, 4), 1.0f);
    EXPECT_EQ(at(0, 2, 2), 0.0f);
    KZforms_free_roifloat(&f);
    ASSERT_EQ(KZvols_roibits_smooth_2roifloats(&b.r, 3, &f), 1);
    // Kind 3 also counts diagonal neighbours, so (1, 1, 1) sees the centre bit as one of 26.
    EXPECT_FLOAT_EQ(f.values[1 + 5 * (1 + 5 * 1)], 1.0f / 26);
    KZforms_free_roifloat(&f);

    Roi empty(4, 4, 0);
    Out e;
    // A volume without slices is a success with an empty result: zero dims and null data, but the
    // magic is still written.
    ASSERT_EQ(KZvols_roibits_upsize_2(&empty.r, 1, &e.r), 1);
    EXPECT_EQ(e.r.dims[0], 0);
    EXPECT_EQ(e.r.bits, nullptr);
    EXPECT_EQ(std::strncmp(e.r.magic, "ROI120", 8), 0);
    ASSERT_EQ(KZvols_roibits_smooth_2roifloats(&empty.r, 1, &f), 1);
    EXPECT_EQ(f.values, nullptr);
}

// The float twin of a random bit volume, whole (on one thread and on several) and plane by plane in any order,
// for every smoothing kind: the faces of the box keep their bit, inner voxels the share of set neighbours; an
// unknown kind leaves the inner voxels at 0. Reduction by 1 keeps every bit and clears those past the row ends.
TEST(VolsResample, SmoothedTwinAndPlainReductionOfRandomBits) {
    Roi b(19, 11, 9);
    std::mt19937 rng(144);
    for (int z = 0; z < 9; ++z)
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 19; ++x) KZvols_roibit_set(&b.r, x, y, z, rng() % 3 == 0);
    const int32_t* d = b.r.dims;
    for (int kind : {0, 1, 2, 3, 5}) {
        std::vector<float> want;
        for (int z = 0; z < d[2]; ++z)
            for (int y = 0; y < d[1]; ++y)
                for (int x = 0; x < d[0]; ++x) {
                    const bool face = x == 0 || y == 0 || z == 0 || x == d[0] - 1 || y == d[1] - 1 || z == d[2] - 1;
                    int n = 0, count = 0;
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                // Number of axes on which the neighbour differs: 1 across a face,
                                // 2 across an edge, 3 across a corner. Kinds 1, 2 and 3 thus take
                                // 6, 18 and 26 neighbours.
                                const int far = (dx != 0) + (dy != 0) + (dz != 0);
                                if (far < 1 || far > kind || kind > 3) continue;
                                ++count;
                                n += KZvols_roibit_get(&b.r, x + dx, y + dy, z + dz);
                            }
                    // Pushed with x fastest, then y, then z, the layout of f.values, so the
                    // vectors can be compared whole and exactly.
                    want.push_back(face || kind == 0 ? static_cast<float>(KZvols_roibit_get(&b.r, x, y, z))
                                   : count ? static_cast<float>(n) / static_cast<float>(count)
                                           : 0.0f);
                }
        const size_t plane = static_cast<size_t>(d[0]) * d[1];
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", threads " << threads);
            setenv("KZ_THREADS", threads, 1);
            PRJform_roifloat f{};
            ASSERT_EQ(KZvols_roibits_smooth_2roifloats(&b.r, kind, &f), 1);
            unsetenv("KZ_THREADS");
            EXPECT_EQ(std::vector<float>(f.values, f.values + want.size()), want);
            KZforms_free_roifloat(&f);
        }
        KvolsSmoothPlanes planes;
        ASSERT_EQ(planes.start(&b.r, kind), 1);
        std::vector<float> got(plane);
        // Mixes consecutive planes with jumps both ways, so a plane may not depend on which one
        // was asked for before it.
        for (int z : {4, 5, 6, 0, 1, 8, 2, 3, 7}) {
            planes.plane(z, got.data());
            EXPECT_EQ(got, std::vector<float>(want.begin() + z * plane, want.begin() + (z + 1) * plane))
                << "kind " << kind << ", plane " << z;
        }
    }
    Out o;
    ASSERT_EQ(KZvols_roibits_downsize(&b.r, 0, &o.r), 1);
    // A row of 19 voxels uses the top three bits of its third byte; 0x1f fills the other five. The
    // first reduction ran before this, so the byte comparison below shows that these bits are
    // cleared in the result.
    for (int32_t r = 0; r < 11 * 9; ++r) b.r.bits[3 * r + 2] |= 0x1f;  // bits past x = 18 in every row
    for (int z = 0; z < 9; ++z)
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 19; ++x)
                ASSERT_EQ(KZvols_roibit_get(&o.r, x, y, z), KZvols_roibit_get(&b.r, x, y, z)) << x << y << z;
    Out again;
    ASSERT_EQ(KZvols_roibits_downsize(&b.r, 0, &again.r), 1);
    EXPECT_EQ(std::memcmp(again.r.bits, o.r.bits, static_cast<size_t>(3 * 11 * 9)), 0);
}

}  // namespace
