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
