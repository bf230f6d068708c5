#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <queue>
#include <random>
#include <vector>

#include "kit.h"
#include "test_util.h"
#include "vols/KZvols.h"

namespace {

struct Vol {
    int32_t dims[3];
    std::vector<unsigned char> v;
    Vol(int32_t nx, int32_t ny, int32_t nz) : dims{nx, ny, nz}, v(static_cast<size_t>(nx) * ny * nz, 0) {}
    unsigned char& at(int x, int y, int z) { return v[x + dims[0] * (y + dims[1] * static_cast<size_t>(z))]; }
};

// The 6-connected component of the seed's value, by breadth-first search.
std::vector<unsigned char> reference_fill(const Vol& in, int sx, int sy, int sz, unsigned char nv) {
    Vol out = in;
    const unsigned char old = out.at(sx, sy, sz);
    if (old == nv) return out.v;
    std::queue<std::array<int, 3>> q;
    q.push({sx, sy, sz});
    out.at(sx, sy, sz) = nv;
    const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    while (!q.empty()) {
        auto p = q.front();
        q.pop();
        for (auto& o : d) {
            const int x = p[0] + o[0], y = p[1] + o[1], z = p[2] + o[2];
            if (x < 0 || y < 0 || z < 0 || x >= in.dims[0] || y >= in.dims[1] || z >= in.dims[2]) continue;
            if (out.at(x, y, z) != old) continue;
            out.at(x, y, z) = nv;
            q.push({x, y, z});
        }
    }
    return out.v;
}

TEST(VolsPaint, PlaneFillIsFourConnected) {
    Vol v(5, 4, 2);
    // Row 0 and row 1 joined at column 0; a diagonal voxel stays apart.
    for (int x = 0; x < 4; ++x) v.at(x, 0, 1) = 1;
    v.at(0, 1, 1) = 1;
    v.at(1, 1, 1) = 1;
    v.at(2, 2, 1) = 1;
    v.at(0, 0, 0) = 1;  // other plane untouched
    const unsigned char nv = 9;
    int64_t count = -1;
    ASSERT_EQ(KZvols_paint_plane(v.dims, 1, 1, 1, &nv, v.v.data(), &count), 1);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(v.at(3, 0, 1), 9);
    EXPECT_EQ(v.at(2, 2, 1), 1);
    EXPECT_EQ(v.at(0, 0, 0), 1);
    ASSERT_EQ(KZvols_paint_plane(v.dims, 1, 1, 1, &nv, v.v.data(), &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KZvols_paint_plane(v.dims, 5, 0, 0, &nv, v.v.data(), &count), -1);
}

TEST(VolsPaint, VolumeFillMatchesReferenceOnShapes) {
    const unsigned char nv = 128;
    {  // a column of single voxels along z, seeded in the middle
        Vol v(3, 3, 9);
        for (int z = 0; z < 9; ++z) v.at(1, 1, z) = 1;
        const auto want = reference_fill(v, 1, 1, 4, nv);
        ASSERT_EQ(KZvols_paint_roi(v.dims, 1, 1, 4, &nv, v.v.data()), 1);
        EXPECT_EQ(v.v, want);
    }
    {  // a U whose arms meet only below the seed plane
        Vol v(7, 3, 8);
        for (int z = 0; z < 8; ++z) v.at(1, 1, z) = v.at(5, 1, z) = 1;
        for (int x = 1; x <= 5; ++x) v.at(x, 1, 0) = 1;
        const auto want = reference_fill(v, 1, 1, 6, nv);
        ASSERT_EQ(KZvols_paint_roi(v.dims, 1, 1, 6, &nv, v.v.data()), 1);
        EXPECT_EQ(v.v, want);
        EXPECT_EQ(v.at(5, 1, 7), nv);
    }
    // Random 0/1 volumes: every seed gives exactly the 6-connected component.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        Vol v(6 + trial % 5, 5 + trial % 3, 4 + trial % 7);
        std::bernoulli_distribution on(0.55);
        for (auto& b : v.v) b = on(rng) ? 1 : 0;
        const int sx = static_cast<int>(rng() % v.dims[0]), sy = static_cast<int>(rng() % v.dims[1]),
                  sz = static_cast<int>(rng() % v.dims[2]);
        const auto want = reference_fill(v, sx, sy, sz, nv);
        ASSERT_EQ(KZvols_paint_roi(v.dims, sx, sy, sz, &nv, v.v.data()), 1);
        ASSERT_EQ(v.v, want) << "trial " << trial;
    }
}

struct Bits {
    int32_t dims[3], bdims[3];
    std::vector<unsigned char> bits;
    std::vector<double> x, y, z;
    explicit Bits(const Vol& v) : dims{v.dims[0], v.dims[1], v.dims[2]}, bdims{(v.dims[0] + 7) / 8, v.dims[1], v.dims[2]} {
        bits.assign(static_cast<size_t>(bdims[0]) * bdims[1] * bdims[2], 0);
        for (int k = 0; k < dims[2]; ++k)
            for (int j = 0; j < dims[1]; ++j)
                for (int i = 0; i < dims[0]; ++i)
                    if (v.v[i + dims[0] * (j + dims[1] * static_cast<size_t>(k))])
                        bits[i / 8 + bdims[0] * (j + dims[1] * k)] |= 0x80 >> (i % 8);
        x.assign(dims[0], 0.0);
        y.assign(dims[1], 0.0);
        z.assign(dims[2], 0.0);
    }
    int extract(int opening, int sx, int sy, int sz, const std::string& out) const {
        return KZvols_paint_roibit_write(bits.data(), dims, bdims, 1, x.data(), y.data(), z.data(), opening, sx, sy,
                                         sz, out.c_str());
    }
};

std::vector<unsigned char> read_bits(const std::string& p) {
    int32_t d[3], bd[3], nsub;
    double *x, *y, *z;
    unsigned char* b;
    if (KZvols_files_roibit_read(p.c_str(), d, bd, &nsub, &x, &y, &z, &b) != 1) return {};
    std::vector<unsigned char> out(b, b + static_cast<size_t>(bd[0]) * bd[1] * bd[2]);
    std::free(x);
    std::free(y);
    std::free(z);
    std::free(b);
    return out;
}

// Two 3 x 3 x 3 blobs joined by a bridge one voxel thick and three voxels long.
Vol two_blobs() {
    Vol v(13, 7, 7);
    for (int z = 2; z <= 4; ++z)
        for (int y = 2; y <= 4; ++y)
            for (int x = 1; x <= 3; ++x) v.at(x, y, z) = v.at(x + 8, y, z) = 1;
    for (int x = 4; x <= 8; ++x) v.at(x, 3, 3) = 1;
    return v;
}

TEST(VolsPaint, ExtractionThroughWorkingFile) {
    kz_test::TempDir d;
    const std::string out = d.file("img.xyz"), tmp = d.file("img.tmp");
    Vol v = two_blobs();
    v.at(6, 6, 0) = 1;  // apart from the blobs, in plane 0
    v.at(0, 0, 6) = 1;  // in the top plane
    const Bits b(v);

    EXPECT_EQ(b.extract(0, 0, 0, 0, out), 0);  // seed outside the region
    EXPECT_FALSE(std::filesystem::exists(out));

    ASSERT_EQ(b.extract(0, 2, 3, 3, out), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp));
    Vol want = v;
    want.v = reference_fill(v, 2, 3, 3, 128);
    for (auto& c : want.v) c = c == 128 ? 1 : 0;
    EXPECT_EQ(read_bits(out), Bits(want).bits);  // both blobs with the bridge

    // Seeds in the bottom and top planes use a two-plane slab.
    ASSERT_EQ(b.extract(0, 6, 6, 0, out), 1);
    Vol single(13, 7, 7);
    single.at(6, 6, 0) = 1;
    EXPECT_EQ(read_bits(out), Bits(single).bits);
    ASSERT_EQ(b.extract(0, 0, 0, 6, out), 1);

    // The opening cuts the bridge: only the seed's blob remains.
    ASSERT_EQ(b.extract(1, 2, 3, 3, out), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp));
    const auto opened = read_bits(out);
    Vol left(13, 7, 7);
    for (int z = 2; z <= 4; ++z)
        for (int y = 2; y <= 4; ++y)
            for (int x = 1; x <= 3; ++x) left.at(x, y, z) = 1;
    // The opening rounds the blob: its corners and edges go, its core stays, the other blob is absent.
    const Bits got_core(left);
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened[2 / 8 + got_core.bdims[0] * (3 + 7 * 3)] & (0x80 >> 2), 0);
    EXPECT_EQ(opened[10 / 8 + got_core.bdims[0] * (3 + 7 * 3)] & (0x80 >> (10 % 8)), 0);

    // A seed on the bridge is removed by the opening: nothing to extract, no file and no working file.
    std::filesystem::remove(out);
    EXPECT_EQ(b.extract(1, 6, 3, 3, out), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

TEST(VolsPaint, SerpentineNeedsManyCyclesAndProgressStaysBelowTheEnd) {
    // Vertical legs joined alternately at the top and the bottom: every leg takes a pass of its own.
    Vol v(24, 1, 4);
    for (int leg = 0; leg < 12; ++leg) {
        for (int z = 0; z < 4; ++z) v.at(2 * leg, 0, z) = 1;
        if (leg < 11) v.at(2 * leg + 1, 0, leg % 2 == 0 ? 3 : 0) = 1;
    }
    std::vector<int> seen;
    kz::kit::reset();
    kz::kit::set_status_sink([&seen](int percent, const std::string&) { seen.push_back(percent); });
    kz_test::TempDir d;
    const std::string out = d.file("s.xyz");
    ASSERT_EQ(Bits(v).extract(0, 0, 0, 0, out), 1);
    kz::kit::set_status_sink(nullptr);
    EXPECT_EQ(read_bits(out), Bits(v).bits);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), 100);
    for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LT(seen[i], 100) << i;
    kz::kit::reset();
}

TEST(VolsPaint, ExtractionMatchesReferenceOnRandomVolumes) {
    kz_test::TempDir d;
    const std::string out = d.file("o.xyz");
    std::mt19937 rng(11);
    int done = 0;
    for (int trial = 0; done < 15 && trial < 200; ++trial) {
        Vol v(9 + trial % 4, 4 + trial % 3, 3 + trial % 6);
        std::bernoulli_distribution on(0.6);
        for (auto& b : v.v) b = on(rng) ? 1 : 0;
        // Seeds in the top and bottom planes too.
        const int sx = static_cast<int>(rng() % v.dims[0]), sy = static_cast<int>(rng() % v.dims[1]);
        const int sz = trial % 3 == 0 ? v.dims[2] - 1 : (trial % 3 == 1 ? 0 : static_cast<int>(rng() % v.dims[2]));
        if (!v.at(sx, sy, sz)) continue;
        ++done;
        Vol want = v;
        want.v = reference_fill(v, sx, sy, sz, 128);
        for (auto& c : want.v) c = c == 128 ? 1 : 0;
        ASSERT_EQ(Bits(v).extract(0, sx, sy, sz, out), 1);
        ASSERT_EQ(read_bits(out), Bits(want).bits) << "trial " << trial;
    }
    EXPECT_EQ(done, 15);
}

}  // namespace
