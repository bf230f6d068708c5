// Preview by pick, box and primitive solid.
#include <array>
#include <deque>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "roi3d_fixture.h"

TEST_F(Roi3dTest, PickMarksTheFaceConnectedPartOfTheSelectedGroups) {
    // Slice 0: group 1 ('1'), group 2 ('2'); the diagonal neighbour at (3, 1) stays apart.
    network(5, 3, 1, from_rows({"11.1.", "...1.", "2...."}, 0));
    {
        Bytes b = roi();
        b[at(2, 0, 0)] = 2;  // a group 2 voxel joins the two group 1 voxels at (1, 0) and (3, 0)
        put_roi(b);
    }
    const struct {
        int roigrp;
        std::vector<float> point;
        std::vector<std::string> rows;
    } cases[] = {
        {1, {0, 0, 0}, {"##...", ".....", "....."}},
        {1, {-9, -9, 5}, {"##...", ".....", "....."}},  // snapped onto (0, 0, 0)
        {1, {3, 9, 0}, {".....", ".....", "....."}},    // (3, 2): no group
        {1, {3.2f, 0.9f, 0}, {"...#.", "...#.", "....."}},
        {0, {0, 0, 0}, {"####.", "...#.", "....."}},   // across the group border
        {2, {0, 2, 0}, {".....", ".....", "#...."}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.roigrp);
        fire("undo");
        params(0, c.roigrp);
        stock_points(c.point);
        EXPECT_EQ(fire("preview"), 1);
        EXPECT_EQ(marked(0), c.rows);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi3dTest, PickAgreesWithABreadthFirstFillOnRandomVolumes) {
    const int X = 9, Y = 7, Z = 5;
    std::mt19937 rng(42);
    Bytes vol(static_cast<size_t>(X * Y * Z));
    network(X, Y, Z, vol);
    for (int round = 0; round < 6; ++round) {
        for (auto& v : vol) v = static_cast<unsigned char>(rng() % 3 == 0 ? 0 : 1 + rng() % 3);
        put_roi(vol);
        const int si = int(rng() % X), sj = int(rng() % Y), sk = int(rng() % Z);
        const unsigned char sel = 1;
        Bytes want = vol;
        if (vol[at(si, sj, sk)] & sel) {
            std::vector<char> seen(vol.size(), 0);
            std::deque<std::array<int, 3>> q{{si, sj, sk}};
            seen[at(si, sj, sk)] = 1;
            while (!q.empty()) {
                auto [i, j, k] = q.front();
                q.pop_front();
                want[at(i, j, k)] |= 128;
                const int nb[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
                for (auto& d : nb) {
                    const int a = i + d[0], b = j + d[1], c = k + d[2];
                    if (a < 0 || b < 0 || c < 0 || a >= X || b >= Y || c >= Z) continue;
                    if (seen[at(a, b, c)] || !(vol[at(a, b, c)] & sel)) continue;
                    seen[at(a, b, c)] = 1;
                    q.push_back({a, b, c});
                }
            }
        }
        params(0, 1);
        stock_points({float(si), float(sj), float(sk)});
        EXPECT_EQ(fire("preview"), 1);
        EXPECT_EQ(roi(), want) << "round " << round;
    }
}

TEST_F(Roi3dTest, BoxMarksCandidatesStrictlyInsideThroughTheView) {
    network(5, 4, 2, Bytes(40, 1));
    params(1, 1);
    stock_box({0, 0, 3, 2});  // x in (0, 3), y in (0, 2)
    EXPECT_EQ(fire("preview"), 1);
    const std::vector<std::string> one = {".....", ".##..", ".....", "....."};
    EXPECT_EQ(marked(0), one);
    EXPECT_EQ(marked(1), one);
    // A second box adds to the first.
    stock_box({2.5f, 1.5f, 5, 4});
    EXPECT_EQ(fire("preview"), 1);
    EXPECT_EQ(marked(1), (std::vector<std::string>{".....", ".##..", "...##", "...##"}));

    // A view rotated by 90 degrees about z: view x = -y, view y = x, then shifted by xlate + dcenter.
    fire("undo");
    {
        Quiet q(ed);
        set_array("view.mat", OM_TYPE_FLOAT, std::vector<float>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        set_array("view.xlate", OM_TYPE_FLOAT, std::vector<float>{10, 0, 0});
        set_array("view.dcenter", OM_TYPE_FLOAT, std::vector<float>{0, 1, 0});
    }
    stock_box({7.5f, 2.5f, 8.5f, 3.5f});  // -y + 10 in (7.5, 8.5): y = 2; x + 1 in (2.5, 3.5): x = 2
    EXPECT_EQ(fire("preview"), 1);
    EXPECT_EQ(marked(0), (std::vector<std::string>{".....", ".....", "..#..", "....."}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// The box marks what the test of every voxel through the view marks, on views turned about all three axes, with
// view points that fall on the box's sides, over x coordinates that rise, fall, or neither (rows whose test
// changes more than once), and over runs of the box that move along the rows from one row to the next.
TEST_F(Roi3dTest, BoxAgreesWithTheTestOfEveryVoxelOnTurnedViews) {
    const int X = 37, Y = 9, Z = 5;
    std::mt19937 rng(77);
    Bytes vol(static_cast<size_t>(X) * Y * Z);
    for (auto& v : vol) v = static_cast<unsigned char>(rng() % 4 == 0 ? 0 : 1 + rng() % 3);
    network(X, Y, Z, vol);
    const float c30 = 0.866f, s30 = 0.5f;
    const struct {
        const char* name;
        int xs;  // 0 rising x, 1 falling, 2 up and down
        std::array<float, 16> mat;
        std::array<float, 3> center, xlate;
        std::array<float, 4> box;
    } cases[] = {
        {"unturned, sides on voxels", 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0},
         {2, 1, 12, 6}},
        {"about z", 0, {c30, s30, 0, 0, -s30, c30, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {9, 4, 2}, {1, 0, 0},
         {-5, -3, 4, 2.5f}},
        {"about x and y", 0, {c30, 0.25f, -0.433f, 0, 0, c30, s30, 0, s30, -0.433f, 0.75f, 0, 0, 0, 0, 1}, {9, 4, 2},
         {0, 0, 0}, {-6, -2, 5, 3}},
        {"falling x", 1, {c30, s30, 0, 0, -s30, c30, 0, 0, 0, 0.3f, 1, 0, 0, 0, 0, 1}, {-4, 4, 2}, {0, 1, 0},
         {-5, -4, 6, 3}},
        {"x up and down", 2, {c30, s30, 0, 0, -s30, c30, 0, 0, 0.2f, 0, 1, 0, 0, 0, 0, 1}, {4, 4, 2}, {0, 0, 0},
         {-2, -4, 2, 3}},
        {"mirrored, wider than the rows", 0, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {18, 4, 2},
         {0, 0, 0}, {-30, -3, 30, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x(X), y(Y), z(Z);
        for (int i = 0; i < X; ++i)
            x[i] = c.xs == 0 ? 0.5f * i : c.xs == 1 ? -0.5f * i : static_cast<float>((i * 7) % 11) - 3;
        for (int j = 0; j < Y; ++j) y[j] = static_cast<float>(j);
        for (int k = 0; k < Z; ++k) z[k] = 1.5f * k;
        {
            Quiet q(ed);
            std::vector<float> pts;
            for (float v : x) pts.insert(pts.end(), {v, 0, 0});
            for (float v : y) pts.insert(pts.end(), {0, v, 0});
            for (float v : z) pts.insert(pts.end(), {0, 0, v});
            ASSERT_EQ(FLDset_points(obj("roi"), pts.data(), X + Y + Z, OM_SET_ARRAY_COPY), 1);
            set_array("view.mat", OM_TYPE_FLOAT, std::vector<float>(c.mat.begin(), c.mat.end()));
            set_array("view.center", OM_TYPE_FLOAT, std::vector<float>(c.center.begin(), c.center.end()));
            set_array("view.xlate", OM_TYPE_FLOAT, std::vector<float>(c.xlate.begin(), c.xlate.end()));
        }
        put_roi(vol);
        params(1, 1);
        stock_box(std::vector<float>(c.box.begin(), c.box.end()));
        EXPECT_EQ(fire("preview"), 1);
        Bytes want = vol;
        const float* m = c.mat.data();
        const float ox = c.xlate[0], oy = c.xlate[1];
        for (int k = 0; k < Z; ++k)
            for (int j = 0; j < Y; ++j)
                for (int i = 0; i < X; ++i) {
                    const float dz = z[k] - c.center[2], dy = y[j] - c.center[1], dx = x[i] - c.center[0];
                    const float by = dy * m[4] + dz * m[8], byy = dy * m[5] + dz * m[9];
                    const float vx = dx * m[0] + by + ox, vy = dx * m[1] + byy + oy;
                    if ((vol[at(i, j, k)] & 1) && c.box[0] < vx && vx < c.box[2] && c.box[1] < vy && vy < c.box[3])
                        want[at(i, j, k)] |= 128;
                }
        EXPECT_NE(want, vol);
        EXPECT_EQ(roi(), want);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// Box preview and undo run on all cores: the same bytes on one thread and on many, and undo gives back the volume
// as it was before the box.
TEST_F(Roi3dTest, BoxAndUndoAreTheSameOnOneThreadAndMany) {
    const int X = 48, Y = 40, Z = 32;  // planes for several parts of the box
    std::mt19937 rng(130);
    Bytes vol(static_cast<size_t>(X) * Y * Z);
    for (auto& v : vol) v = static_cast<unsigned char>(rng() % 3 == 0 ? 0 : 1 + rng() % 7);
    network(X, Y, Z, vol);
    const char* old = std::getenv("KZ_THREADS");
    const std::string keep = old ? old : "";
    std::vector<Bytes> boxed, undone;
    for (const char* threads : {"1", "8"}) {
        setenv("KZ_THREADS", threads, 1);
        put_roi(vol);
        params(1, 1);
        stock_box({3.5f, 2.5f, 40.25f, 30.5f});
        EXPECT_EQ(fire("preview"), 1);
        boxed.push_back(roi());
        EXPECT_EQ(fire("undo"), 1);
        undone.push_back(roi());
    }
    if (old)
        setenv("KZ_THREADS", keep.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
    EXPECT_NE(boxed[0], vol);
    EXPECT_TRUE(boxed[0] == boxed[1]);
    EXPECT_TRUE(undone[0] == vol);
    EXPECT_TRUE(undone[1] == vol);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi3dTest, PrimitiveSolidMarksVoxelsInsideItsCells) {
    network(6, 6, 6, Bytes(216, 1));
    params(3, 1);
    // The cube [1, 3]^3 as one hexahedron; its faces hold voxels 1..3 on each axis.
    const std::vector<float> cube = {1, 1, 1, 3, 1, 1, 3, 3, 1, 1, 3, 1, 1, 1, 3, 3, 1, 3, 3, 3, 3, 1, 3, 3};
    auto count_marked = [&] {
        int n = 0;
        for (auto b : roi()) n += (b & 128) ? 1 : 0;
        return n;
    };
    {
        set("prim.nnodes", 8);
        set("prim.nhexa", 1);
        set_array("prim.coord", OM_TYPE_FLOAT, cube);
        set_array("prim.hexa_list", OM_TYPE_INT, std::vector<int>{0, 3, 2, 1, 4, 7, 6, 5});
    }
    run();  // a change of the solid runs the init
    EXPECT_EQ(fire("preview"), 1);
    EXPECT_EQ(count_marked(), 27);
    EXPECT_TRUE(roi()[at(3, 3, 3)] & 128);  // a corner on three faces

    // The same cube split into six tetrahedra around the diagonal 0-6, shifted by one voxel along x.
    fire("undo");
    {
        set("prim.nhexa", 0);
        set("prim.ntetra", 6);
        set_array("place.trans", OM_TYPE_FLOAT, std::vector<float>{1, 0, 0});
        set_array("prim.tetra_list", OM_TYPE_INT,
                  std::vector<int>{0, 2, 1, 6, 0, 3, 2, 6, 0, 7, 3, 6, 0, 4, 7, 6, 0, 5, 4, 6, 0, 1, 5, 6});
    }
    run();
    EXPECT_EQ(fire("preview"), 1);
    EXPECT_EQ(count_marked(), 27);
    EXPECT_TRUE(roi()[at(4, 1, 1)] & 128);
    EXPECT_FALSE(roi()[at(1, 1, 1)] & 128);

    // Nodes without cells, and a list with a node outside the solid, mark nothing.
    fire("undo");
    set("prim.ntetra", 0);
    run();
    EXPECT_EQ(fire("preview"), 1);
    set("prim.ntetra", 1);
    set_array("prim.tetra_list", OM_TYPE_INT, std::vector<int>{0, 1, 2, 60});
    run();
    EXPECT_EQ(fire("preview"), 1);
    EXPECT_EQ(count_marked(), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}
