// down_brick: the six faces of the crop box at reduced resolution, their counts and orientation, the window, and
// the refused inputs.
#include <algorithm>
#include <cstdlib>

#include "modules/mapper/slicer_fixture.h"

class DownBrickTest : public SlicerTest {
protected:
    void brick(int nx, int ny, int nz, const std::vector<short>& ct, const std::string& box) {
        rect_volume("ct", DTYPE_SHORT, ct.data(), {nx, ny, nz});
        load("KctmForm ctm { dims = {" + std::to_string(nx) + ", " + std::to_string(ny) + ", " + std::to_string(nz) +
             "}; dpixel = " + std::to_string(nx * ny * nz) + "; pm = 1; " + box + " };");
        add("down_brick", "s", "in => <-.ct; form_in => <-.ctm; min = 0; max = 1000;");
    }
    int64_t cells() {
        OMobj_id cs;
        xp_long n = 0;
        if (FLDget_cell_set(obj("s.out"), 0, &cs) == 1) FLDget_ncells_n(cs, &n);
        return n;
    }
};

TEST_F(DownBrickTest, CropBoxFacesAtFactorOneHaveTheCountedNodesAndCells) {
    // a 100 x 100 x 50 crop box at factor 1: nu = nv = 51, nw = 26
    const int nx = 102, ny = 101, nz = 52;
    std::vector<short> ct(static_cast<size_t>(nx * ny * nz), 500);
    brick(nx, ny, nz, ct, "iminmax = {1, 100}; jminmax = {0, 99}; kminmax = {2, 51};");
    ASSERT_EQ(update({{"factor", 1}, {"active", 1}}), 1) << messages();
    xp_long nn = 0;
    ASSERT_EQ(FLDget_nnodes_n(obj("s.out"), &nn), 1);
    EXPECT_EQ(nn, 10506);
    EXPECT_EQ(cells(), 10000);
    const auto bytes = pixels<unsigned char>("s.out");
    ASSERT_EQ(bytes.size(), 10506u);
    EXPECT_EQ(bytes[0], 127);
    // the first node of face 1 lies at (x start, y start, z start)
    float* xyz = nullptr;
    xp_long n = 0;
    ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ((std::vector<float>{xyz[0], xyz[1], xyz[2]}),
              (std::vector<float>{slicer_test::gx(1), slicer_test::gy(0), slicer_test::gz(2)}));
    ARRfree(xyz);

    ASSERT_EQ(update({{"active", 0}}), 1);
    ASSERT_EQ(FLDget_nnodes_n(obj("s.out"), &nn), 1);
    EXPECT_EQ(nn, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DownBrickTest, FacesTurnOutwardsAndNon16BitVolumesAreRefused) {
    using namespace slicer_test;
    // the CT is bright on the last column of x alone: a node is bright exactly where it lies on that column
    std::vector<short> ct(static_cast<size_t>(kNx * kNy * kNz), 0);
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j) ct[at(kNx - 1, j, k)] = 1000;
    brick(kNx, kNy, kNz, ct, "iminmax = {0, 6}; jminmax = {0, 4}; kminmax = {0, 3};");
    ASSERT_EQ(update({{"factor", 0}, {"active", 1}}), 1) << messages();
    {
        const auto bytes = pixels<unsigned char>("s.out");
        float* xyz = nullptr;
        xp_long nc = 0;
        ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &nc, OM_GET_ARRAY_RD), 1);
        ASSERT_EQ(static_cast<size_t>(nc), 3 * bytes.size());
        int bright = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool last_x = xyz[3 * i] == gx(kNx - 1);
            bright += last_x;
            EXPECT_EQ(bytes[i], last_x ? 255 : 0) << "node " << i << " at " << xyz[3 * i] << ", " << xyz[3 * i + 1];
        }
        ARRfree(xyz);
        EXPECT_EQ(bright, kNy * kNz + 2 * (kNy + kNz));  // the x face and the edges of four faces
    }
    // the first cell of face 1 (x = start, outer z, inner y) is a, a + 1, a + nv + 1, a + nv; of face 2 reversed
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(obj("s.out"), 0, &cs), 1);
    int* conn = nullptr;
    xp_long n = 0;
    ASSERT_EQ(FLDget_node_connect_n(cs, &conn, &n, OM_GET_ARRAY_RD), 1);
    const int nv = kNy, face1_nodes = kNy * kNz, face1_cells = (kNy - 1) * (kNz - 1);
    EXPECT_EQ((std::vector<int>{conn[0], conn[1], conn[2], conn[3]}), (std::vector<int>{0, 1, nv + 1, nv}));
    const int* f2 = conn + 4 * face1_cells;
    const int a = face1_nodes;
    EXPECT_EQ((std::vector<int>{f2[0], f2[1], f2[2], f2[3]}), (std::vector<int>{a, a + nv, a + nv + 1, a + 1}));
    ARRfree(conn);

    std::vector<unsigned char> bytes(static_cast<size_t>(kNx * kNy * kNz), 1);
    rect_volume("bytes", DTYPE_BYTE, bytes.data());
    ASSERT_EQ(OMset_obj_ref(obj("s.in"), obj("bytes"), 0), 1);
    clear_records();
    EXPECT_EQ(update({{"factor", 2}}), 0);
    EXPECT_EQ(reports(), errs("down_brick", {"node_data is not short.", "KZfunc_down_brick"}));
}

namespace {

// The brick by the face table, node by node: coordinates (grid coordinate k of axis a: grid(a, k)), windowed
// bytes (over 0..hi) and quadrilaterals.
struct Brick {
    std::vector<float> xyz;
    std::vector<unsigned char> bytes;
    std::vector<int> conn;
};
Brick expected_brick(const std::vector<short>& ct, const int* dims, const int (*box)[2], int step, bool pm,
                     int hi = 1000, float (*grid)(int, int) = slicer_test::grid) {
    std::vector<int> s[3];
    for (int a = 0; a < 3; ++a) {
        const int r = box[a][1] - box[a][0];
        const int n = std::max(2, r / step + 1 + (r % step != 0 ? 1 : 0));
        for (int k = 0; k < n; ++k) s[a].push_back(std::min(box[a][0] + k * step, box[a][1]));
    }
    struct F {
        int fixed_axis, fixed, outer, inner;
        bool reversed;
    } faces[6] = {{0, box[0][0], 2, 1, false}, {0, box[0][1], 2, 1, true},  {1, box[1][0], 2, 0, false},
                  {1, box[1][1], 2, 0, true},  {2, box[2][0], 1, 0, false}, {2, box[2][1], 1, 0, true}};
    Brick b;
    for (const F& f : faces) {
        const int offset = static_cast<int>(b.bytes.size());
        const int no = static_cast<int>(s[f.outer].size()), ni = static_cast<int>(s[f.inner].size());
        for (int o = 0; o < no; ++o)
            for (int i = 0; i < ni; ++i) {
                int idx[3];
                idx[f.fixed_axis] = f.fixed, idx[f.outer] = s[f.outer][o], idx[f.inner] = s[f.inner][i];
                for (int a = 0; a < 3; ++a) b.xyz.push_back(grid(a, idx[a]));
                const short raw = ct[static_cast<size_t>(idx[0] + dims[0] * (idx[1] + dims[1] * idx[2]))];
                const int value = pm ? raw : static_cast<unsigned short>(raw);
                const float scaled = static_cast<float>(value) * static_cast<float>(255.0 / static_cast<double>(hi));
                b.bytes.push_back(scaled <= 0 ? 0 : scaled >= 255 ? 255 : static_cast<unsigned char>(scaled));
            }
        for (int o = 0; o + 1 < no; ++o)
            for (int i = 0; i + 1 < ni; ++i) {
                const int a = offset + o * ni + i;
                const std::vector<int> c = f.reversed ? std::vector<int>{a, a + ni, a + ni + 1, a + 1}
                                                      : std::vector<int>{a, a + 1, a + ni + 1, a + ni};
                b.conn.insert(b.conn.end(), c.begin(), c.end());
            }
    }
    return b;
}

}  // namespace

TEST_F(DownBrickTest, EveryNodeAndCellFollowsTheFaceTableOnAnyNumberOfThreads) {
    // a volume large enough to be split over threads; values across the whole 16-bit range, read signed or not
    const int dims[3] = {203, 201, 122};
    std::vector<short> ct(static_cast<size_t>(dims[0]) * dims[1] * dims[2]);
    for (size_t i = 0; i < ct.size(); ++i) ct[i] = static_cast<short>((i * 2654435761u) >> 16);
    brick(dims[0], dims[1], dims[2], ct, "iminmax = {1, 201}; jminmax = {0, 199}; kminmax = {2, 121};");
    const int box[3][2] = {{1, 201}, {0, 199}, {2, 121}};
    struct Case {
        int factor, step, pm;
        const char* threads;
    } cases[] = {{0, 1, 1, "1"}, {0, 1, 1, "4"}, {2, 3, 0, "4"}, {0, 1, 0, "3"}, {1, 2, 1, "1"}};
    const char* before = std::getenv("KZ_THREADS");
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " pm " << c.pm << " threads " << c.threads);
        setenv("KZ_THREADS", c.threads, 1);
        ASSERT_EQ(OMset_name_int_val(obj("ctm"), OMstr_to_name("pm"), c.pm), 1);
        ASSERT_EQ(update({{"factor", c.factor}, {"active", 1}}), 1) << messages();
        const Brick want = expected_brick(ct, dims, box, c.step, c.pm != 0);
        float* xyz = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
        const std::vector<float> got_xyz(xyz, xyz + n);
        ARRfree(xyz);
        EXPECT_TRUE(got_xyz == want.xyz);
        EXPECT_TRUE(pixels<unsigned char>("s.out") == want.bytes);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(obj("s.out"), 0, &cs), 1);
        int* conn = nullptr;
        ASSERT_EQ(FLDget_node_connect_n(cs, &conn, &n, OM_GET_ARRAY_RD), 1);
        const std::vector<int> got_conn(conn, conn + n);
        ARRfree(conn);
        EXPECT_TRUE(got_conn == want.conn);
    }
    if (before)
        setenv("KZ_THREADS", saved.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
    EXPECT_TRUE(reports().empty()) << messages();
}

namespace {

// The grid with every x coordinate moved by 0.25.
float moved_grid(int axis, int k) { return slicer_test::grid(axis, k) + (axis == 0 ? 0.25f : 0.0f); }

}  // namespace

TEST_F(DownBrickTest, GeometryKeptBetweenUpdatesFollowsEveryChangeOfWhatItComesFrom) {
    // The coordinates and quadrilaterals stay in the output while only the window or the values change; every
    // update must still give the whole brick afresh: after each step below the output is the face table's brick
    // of the volume, grid and window as they are then.
    const int dims[3] = {23, 19, 11};
    std::vector<short> ct(static_cast<size_t>(dims[0]) * dims[1] * dims[2]);
    for (size_t i = 0; i < ct.size(); ++i) ct[i] = static_cast<short>((i * 2654435761u) >> 21);
    brick(dims[0], dims[1], dims[2], ct, "iminmax = {1, 21}; jminmax = {0, 18}; kminmax = {2, 10};");
    const int box[3][2] = {{1, 21}, {0, 18}, {2, 10}};
    auto output = [&](Brick& got) {
        float* xyz = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
        got.xyz.assign(xyz, xyz + n);
        ARRfree(xyz);
        got.bytes = pixels<unsigned char>("s.out");
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(obj("s.out"), 0, &cs), 1);
        int* conn = nullptr;
        ASSERT_EQ(FLDget_node_connect_n(cs, &conn, &n, OM_GET_ARRAY_RD), 1);
        got.conn.assign(conn, conn + n);
        ARRfree(conn);
    };
    // writes into an array of the network in place, its size kept
    auto scribble = [&](const char* what) {
        if (std::string(what) == "values") {
            char* d = nullptr;
            int type = 0;
            xp_long n = 0;
            ASSERT_EQ(FLDget_node_data_n(obj("ct"), 0, &type, &d, &n, OM_GET_ARRAY_RW), 1);
            short* v = reinterpret_cast<short*>(d);
            for (xp_long i = 0; i < n; ++i) v[i] = ct[static_cast<size_t>(i)] = static_cast<short>(ct[static_cast<size_t>(i)] / 2 + 7);
            ARRfree(d);
        } else if (std::string(what) == "grid") {
            float* p = nullptr;
            xp_long n = 0;
            ASSERT_EQ(FLDget_points_n(obj("ct"), &p, &n, OM_GET_ARRAY_RW), 1);
            for (int i = 0; i < dims[0]; ++i) p[3 * i] += 0.25f;  // the x coordinates of the columns come first
            ARRfree(p);
        } else if (std::string(what) == "coordinates") {
            float* p = nullptr;
            xp_long n = 0;
            ASSERT_EQ(FLDget_coord_n(obj("s.out"), &p, &n, OM_GET_ARRAY_RW), 1);
            p[4] = -1.0f;
            ARRfree(p);
        } else if (std::string(what) == "cells") {
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(obj("s.out"), 0, &cs), 1);
            int* c = nullptr;
            xp_long n = 0;
            ASSERT_EQ(FLDget_node_connect_n(cs, &c, &n, OM_GET_ARRAY_RW), 1);
            c[n - 1] = 0;
            ARRfree(c);
        }
    };
    struct Step {
        const char* change;  // what changes in place before the update, besides the parameters
        int max, factor;
        bool moved;          // the grid's x coordinates moved by then
    } steps[] = {{"", 1000, 0, false},   {"", 700, 0, false},           {"values", 700, 0, false},
                 {"grid", 700, 0, true}, {"coordinates", 900, 0, true}, {"cells", 800, 0, true},
                 {"", 800, 1, true},     {"", 800, 0, true}};
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "after '" << st.change << "', max " << st.max << ", factor " << st.factor);
        scribble(st.change);
        ASSERT_EQ(update({{"factor", st.factor}, {"max", st.max}, {"active", 1}}), 1) << messages();
        const Brick want = expected_brick(ct, dims, box, st.factor == 1 ? 2 : 1, true, st.max,
                                          st.moved ? moved_grid : slicer_test::grid);
        Brick got;
        output(got);
        EXPECT_TRUE(got.xyz == want.xyz);
        EXPECT_TRUE(got.bytes == want.bytes);
        EXPECT_TRUE(got.conn == want.conn);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}
