// down_brick: the six faces of the crop box at reduced resolution, their counts and orientation, the window, and
// the refused inputs.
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
