// slice_volume on the 7 x 5 x 4 rectilinear volume: each axis' slice placed in 3D with the volume's values and
// range, clamped planes, the inactive cases and refused inputs.
#include "modules/mapper/slicer_fixture.h"

using namespace slicer_test;

class SliceVolumeTest : public SlicerTest {
protected:
    std::vector<short> ct = [] {
        std::vector<short> v(static_cast<size_t>(kNx * kNy * kNz));
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<short>(3 * i - 40);
        return v;
    }();
    void SetUp() override {
        SlicerTest::SetUp();
        rect_volume("vol", DTYPE_SHORT, ct.data());
        short lo = -777, hi = 4321;
        ASSERT_EQ(FLDset_node_data_minmax(obj("vol"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi),
                                          DTYPE_SHORT),
                  1);
        add("slice_volume", "s", "in => <-.vol;");
    }
};

TEST_F(SliceVolumeTest, EachAxisPlacesItsSliceAtThePlaneWithTheVolumeRange) {
    struct Case {
        int axis, plane, shown;
    } cases[] = {{0, 2, 2}, {1, 4, 4}, {2, 1, 1}, {0, -1, 0}, {2, kNz, kNz - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " plane " << c.plane);
        ASSERT_EQ(update({{"axis", c.axis}, {"plane", c.plane}, {"active", 1}}), 1) << messages();
        const int u = u_axis(c.axis), v = v_axis(c.axis);
        ASSERT_EQ(dims_of("s.out"), (std::vector<int>{dim(u), dim(v)}));
        EXPECT_FLOAT_EQ(getr("s.slice_pos"), grid(c.axis, c.shown));
        float* xyz = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
        const auto vals = pixels<short>("s.out");
        ASSERT_EQ(n, 3 * dim(u) * dim(v));
        for (int r = 0; r < dim(v); ++r)
            for (int col = 0; col < dim(u); ++col) {
                const size_t k = static_cast<size_t>(col + dim(u) * r);
                EXPECT_EQ(xyz[3 * k + c.axis], grid(c.axis, c.shown));
                EXPECT_EQ(xyz[3 * k + u], grid(u, col));
                EXPECT_EQ(xyz[3 * k + v], grid(v, r));
                EXPECT_EQ(vals[k], ct[voxel(c.axis, c.shown, col, r)]);
            }
        ARRfree(xyz);
        short lo = 0, hi = 0;
        ASSERT_EQ(FLDget_node_data_minmax(obj("s.out"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
        EXPECT_EQ(lo, -777);
        EXPECT_EQ(hi, 4321);
    }
    for (auto p : {std::pair{"active", 0}, std::pair{"axis", 3}}) {
        ASSERT_EQ(update({{"active", 1}, {"axis", 0}, {p.first, p.second}}), 1);
        EXPECT_EQ(dims_of("s.out"), (std::vector<int>{0, 0}));
        EXPECT_EQ(getr("s.slice_pos"), 0.0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// A slice of the same size as the one before keeps the output's coordinate array: whatever of the array differs
// from the new slice's nodes (another plane, a moved grid, a node changed by someone else) is made right, and what
// already holds them is left unchanged.
TEST_F(SliceVolumeTest, ASliceOfTheSameSizeAsBeforeGetsTheCoordinatesOfItsOwnPlaneAndGrid) {
    auto expect_nodes = [&](int plane, float dy, float dx = 0.0f) {
        float* xyz = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
        ASSERT_EQ(n, 3 * kNx * kNy);
        int wrong = 0;
        for (int r = 0; r < kNy; ++r)
            for (int c = 0; c < kNx; ++c) {
                const float* p = xyz + 3 * (c + kNx * r);
                wrong += p[0] != gx(c) + dx || p[1] != gy(r) + dy || p[2] != gz(plane);
            }
        ARRfree(xyz);
        EXPECT_EQ(wrong, 0) << "plane " << plane << ", y moved by " << dy << ", x by " << dx;
    };
    auto seq_of_coords = [&] { return OMget_obj_seq(OMfind_subobj(obj("s.out"), OMstr_to_name("coordinates"), OM_OBJ_RD)); };
    ASSERT_EQ(update({{"axis", 2}, {"plane", 1}}), 1) << messages();
    expect_nodes(1, 0.0f);
    const int written = seq_of_coords();
    ASSERT_EQ(update({{"plane", 1}}), 1);
    expect_nodes(1, 0.0f);
    EXPECT_EQ(seq_of_coords(), written) << "the same nodes written again";
    ASSERT_EQ(update({{"plane", 3}}), 1);
    expect_nodes(3, 0.0f);
    // the volume's y grid lines (the rows' coordinate), then its x grid lines (the columns'), moved in place, the
    // slice's size the same
    auto move_grid = [&](int axis, float by) {
        float* pts = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_points_n(obj("vol"), &pts, &n, OM_GET_ARRAY_RW), 1);
        const int first = axis == 0 ? 0 : kNx;
        for (int k = 0; k < dim(axis); ++k) pts[3 * (first + k) + axis] += by;
        ARRfree(pts);
    };
    move_grid(1, 0.25f);
    ASSERT_EQ(update({{"plane", 3}}), 1);
    expect_nodes(3, 0.25f);
    move_grid(0, 0.5f);
    ASSERT_EQ(update({{"plane", 3}}), 1);
    expect_nodes(3, 0.25f, 0.5f);
    move_grid(0, -0.5f);
    ASSERT_EQ(update({{"plane", 3}}), 1);
    expect_nodes(3, 0.25f);
    // the output's nodes changed by someone else: one node through its array, then the whole array set anew with
    // nodes of the same count
    {
        float* xyz = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_WR), 1);
        xyz[n - 2] = -1.0f;
        ARRfree(xyz);
    }
    ASSERT_EQ(update({{"plane", 3}}), 1);
    expect_nodes(3, 0.25f);
    std::vector<float> other(static_cast<size_t>(3 * kNx * kNy), 7.0f);
    ASSERT_EQ(FLDset_coord(obj("s.out"), other.data(), static_cast<xp_long>(other.size()), OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(update({{"plane", 3}}), 1);
    expect_nodes(3, 0.25f);
    EXPECT_TRUE(reports().empty()) << messages();
}

// Slices across x and y of a volume whose x and y grid lines are the same, so that both have the same size, plane
// position and grid lines along their rows and columns: each gets its own nodes (the position on its own axis).
TEST_F(SliceVolumeTest, SlicesAcrossTwoAxesOfTheSameSizeAndGridLinesGetTheirOwnNodes) {
    std::vector<short> square(static_cast<size_t>(kNy * kNy * kNz), 5);
    const OMobj_id vol = rect_volume("square", DTYPE_SHORT, square.data(), {kNy, kNy, kNz});
    {
        float* pts = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_points_n(vol, &pts, &n, OM_GET_ARRAY_RW), 1);
        for (int j = 0; j < kNy; ++j) pts[3 * (kNy + j) + 1] = gx(j);
        ARRfree(pts);
    }
    ASSERT_EQ(OMset_obj_ref(obj("s.in"), vol, 0), 1);
    for (int axis : {0, 1, 0}) {
        SCOPED_TRACE(testing::Message() << "axis " << axis);
        ASSERT_EQ(update({{"axis", axis}, {"plane", 2}}), 1) << messages();
        float* xyz = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
        ASSERT_EQ(n, 3 * kNy * kNz);
        int wrong = 0;
        for (int r = 0; r < kNz; ++r)
            for (int c = 0; c < kNy; ++c) {
                const float* p = xyz + 3 * (c + kNy * r);
                wrong += p[axis] != gx(2) || p[1 - axis] != gx(c) || p[2] != gz(r);
            }
        ARRfree(xyz);
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SliceVolumeTest, VolumesNotOf16BitValuesOrNot3DAreRefused) {
    std::vector<unsigned char> bytes(static_cast<size_t>(kNx * kNy * kNz), 1);
    rect_volume("bytes", DTYPE_BYTE, bytes.data());
    ASSERT_EQ(OMset_obj_ref(obj("s.in"), obj("bytes"), 0), 1);
    set("s.slice_pos", 9.0);
    EXPECT_EQ(update({{"plane", 1}}), 0);
    EXPECT_EQ(reports(), errs("slice_volume", {"node_data is not short.", "KZfunc_slicer_volume"}));
    EXPECT_EQ(getr("s.slice_pos"), 9.0);
    rect_volume("flat", DTYPE_SHORT, ct.data(), {kNx, kNy}, 2);
    ASSERT_EQ(OMset_obj_ref(obj("s.in"), obj("flat"), 0), 1);
    clear_records();
    EXPECT_EQ(update({{"plane", 2}}), 0);
    EXPECT_EQ(reports(), errs("slice_volume", {"Invalid ndim in the input field, must be 3", "KZfunc_slicer_volume"}));
}
