// mapping_geom on a 10^3 CT with unit spacing (values 100 z): the grid rule, the sampled image, the plane's
// corners, the distances of a surface's nodes from the plane or from a slice, the plane stock, and the refused
// inputs.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/mapper/slicer_fixture.h"
#include "test_util.h"

class MappingGeomTest : public SlicerTest {
protected:
    static constexpr int kN = 10;  // CT nodes per axis at 0 .. 9: pitch 9 / 10
    void SetUp() override {
        SlicerTest::SetUp();
        std::vector<short> ct(kN * kN * kN);
        for (int k = 0; k < kN; ++k)
            for (int j = 0; j < kN; ++j)
                for (int i = 0; i < kN; ++i) ct[static_cast<size_t>(i + kN * (j + kN * k))] = static_cast<short>(100 * k);
        load("Field_Rect ct { ndim = 3; nspace = 3; };");
        const int dims[3] = {kN, kN, kN};
        ASSERT_EQ(FLDset_dims(obj("ct"), dims), 1);
        std::vector<float> pts;
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < kN; ++k) {
                float p[3] = {0, 0, 0};
                p[a] = static_cast<float>(k);
                pts.insert(pts.end(), p, p + 3);
            }
        ASSERT_EQ(FLDset_points(obj("ct"), pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(obj("ct"), 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(obj("ct"), 0, 1, "", "signed"), 1);
        ASSERT_EQ(FLDset_node_data(obj("ct"), 0, reinterpret_cast<char*>(ct.data()), DTYPE_SHORT, kN * kN * kN,
                                   OM_SET_ARRAY_COPY),
                  1);
        // the axis along z through (4.5, 4.5), 10 long; the centre at half its length; a surface of two nodes off
        // the xz plane and one on it
        load("KsurfBase surf { nnodes = 3; ntri = 1; coord = {4.5, 2, 4.5, 4.5, 7, 4.5, 6, 4.5, 4}; tri_list = {0, 1, 2}; };\n"
             "KsurfOffset soff { axis_on = 1; axis_coord = {4.5, 4.5, 0, 4.5, 4.5, 10}; cent_point = 50;"
             " cent_base = {4.5, 4.5, 4.5}; };\n"
             "KmatrixForm mat;\n"
             "Field_Unif slice { nspace = 2; ndim = 2; dims = {2, 2}; points = {10, 20, 110, 220}; };");
        add("mapping_geom", "m",
            "ctm_in => <-.ct; surf_in => <-.surf; soff_in => <-.soff; mat_in => <-.mat; acsimg_in => <-.slice;");
    }
    int update(std::initializer_list<std::pair<const char*, double>> params) {
        for (auto& p : params) {
            const std::string path = std::string("m.") + p.first;
            if (std::string(p.first) == "degree" || std::string(p.first) == "multi" || std::string(p.first) == "offset" ||
                std::string(p.first) == "acspos")
                set(path, p.second);
            else
                set(path, static_cast<int>(p.second));
        }
        for (auto& r : run())
            if (r.name == "m") return r.result;
        return -999;
    }
};

TEST_F(MappingGeomTest, GridRuleSamplesAndCorners) {
    // L 10, multi 100: g = trunc(5 / 0.9) = 5, n = 11; multi 50: g = 2; the smallest grid has g = 2
    struct Case {
        double multi, degree;
        int n;
    } cases[] = {{100, 0, 11}, {50, 0, 5}, {10, 0, 5}, {100, 90, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "multi " << c.multi << " degree " << c.degree);
        ASSERT_EQ(update({{"multi", c.multi}, {"degree", c.degree}}), 1) << messages();
        EXPECT_EQ(geti("m.ctm_ok"), 1);
        EXPECT_EQ(geti("m.surf_ok"), 1);
        EXPECT_EQ(dims_of("m.img_out"), (std::vector<int>{c.n, c.n}));
        const auto pl = coords("m.plane_out");
        ASSERT_EQ(pl.size(), 12u);
        const float half = 0.9f * static_cast<float>((c.n - 1) / 2);
        // corner (0, 0): across the axis -half (x, or y when turned by 90), along it -half from the centre
        const bool turned = c.degree == 90;
        EXPECT_NEAR(pl[0], turned ? 4.5f : 4.5f - half, 1e-4);
        EXPECT_NEAR(pl[1], turned ? 4.5f - half : 4.5f, 1e-4);
        EXPECT_NEAR(pl[2], 4.5f - half, 1e-4);
        // the image column j runs along z: its samples are 100 z, truncated
        const auto img = pixels<short>("m.img_out");
        ASSERT_EQ(img.size(), static_cast<size_t>(c.n * c.n));
        for (int j = 0; j < c.n; ++j) {
            const double z = 4.5 - half + 0.9 * j;
            EXPECT_NEAR(img[static_cast<size_t>(c.n * j)], 100 * z, 1.0) << j;
        }
    }
    EXPECT_EQ(getr("m.stock.stocking"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

// A grid of 223 x 223 points at an angle, laid out and sampled in parts on four threads: the plane and every
// sample exactly as on one thread.
TEST_F(MappingGeomTest, ManyThreadsGiveTheOneThreadPlane) {
    std::vector<short> img[2];
    std::vector<float> plane[2];
    const char* threads[2] = {"1", "4"};
    for (int t = 0; t < 2; ++t) {
        kz_test::ThreadSetting setting(threads[t]);
        ASSERT_EQ(update({{"multi", 2000}, {"degree", 30 + t}}), 1) << messages();
        ASSERT_EQ(update({{"degree", 30}}), 1) << messages();
        img[t] = pixels<short>("m.img_out");
        plane[t] = coords("m.plane_out");
    }
    ASSERT_EQ(img[0].size(), 223u * 223u);
    EXPECT_EQ(img[1], img[0]);
    EXPECT_EQ(plane[1], plane[0]);
}

TEST_F(MappingGeomTest, DistancesFromThePlaneOrTheSelectedSlice) {
    ASSERT_EQ(update({{"multi", 100}}), 1) << messages();
    auto d = pixels<float>("m.sdata_out");
    ASSERT_EQ(d.size(), 3u);
    // nodes at y 2 and 7 lie 2.5 on either side of the plane y = 4.5; the third lies on it
    EXPECT_NEAR(std::fabs(d[0]), 2.5, 1e-4);
    EXPECT_NEAR(d[0], -d[1], 1e-4);
    EXPECT_NEAR(d[2], 0.0, 1e-4);
    // the slice y = 35 of corners (10, 20) and (110, 220): the corner mesh and p - y
    ASSERT_EQ(update({{"acsflg", 2}, {"acspos", 35}}), 1) << messages();
    EXPECT_EQ(coords("m.plane_out"), (std::vector<float>{0, 35, 0, 100, 35, 0, 0, 35, 200, 100, 35, 200}));
    d = pixels<float>("m.sdata_out");
    EXPECT_NEAR(d[0], 35 - 2, 1e-4);
    EXPECT_NEAR(d[1], 35 - 7, 1e-4);
    // an unknown slice counts as the mapping plane
    ASSERT_EQ(update({{"acsflg", 7}}), 1) << messages();
    EXPECT_NEAR(pixels<float>("m.sdata_out")[2], 0.0, 1e-4);
}

TEST_F(MappingGeomTest, FixedPlaneStaysAndIsRebuiltFromTheStock) {
    ASSERT_EQ(update({{"multi", 100}, {"degfix", 1}}), 1) << messages();
    EXPECT_EQ(geti("m.stock.stocking"), 1);
    const auto fixed = coords("m.plane_out");
    // moving the surface leaves the fixed plane
    set_array("mat.trans", OM_TYPE_FLOAT, std::vector<float>{3, 0, 0});
    ASSERT_EQ(update({}), 1) << messages();
    EXPECT_EQ(coords("m.plane_out"), fixed);
    // another size is rebuilt around the stored axis; the stored size gives the stored grid back exactly
    ASSERT_EQ(update({{"multi", 50}}), 1) << messages();
    EXPECT_EQ(dims_of("m.img_out"), (std::vector<int>{5, 5}));
    ASSERT_EQ(update({{"multi", 100}}), 1) << messages();
    EXPECT_EQ(coords("m.plane_out"), fixed);
    // released: the moved surface moves the plane
    ASSERT_EQ(update({{"degfix", 0}}), 1) << messages();
    EXPECT_EQ(geti("m.stock.stocking"), 0);
    EXPECT_NEAR(coords("m.plane_out")[0], fixed[0] + 3, 1e-4);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MappingGeomTest, UnusableOrRefusedInputs) {
    ASSERT_EQ(update({{"degfix", 1}}), 1) << messages();
    // no triangles: nothing usable, outputs and stock emptied, no report
    set("surf.ntri", 0);
    ASSERT_EQ(update({}), 1);
    EXPECT_EQ(geti("m.surf_ok"), 0);
    EXPECT_EQ(geti("m.stock.stocking"), 0);
    EXPECT_EQ(dims_of("m.img_out"), (std::vector<int>{0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
    set("surf.ntri", 1);
    set_array("surf.tri_list", OM_TYPE_INT, std::vector<int>{0, 1, 2});
    // an axis that is off
    set("soff.axis_on", 0);
    EXPECT_EQ(update({{"degfix", 0}}), 0);
    EXPECT_EQ(reports(), errs("mapping_geom", {"axison is not 1.", "KZfunc_mapping_geom_getmesh",
                                               "KZfunc_mapping_geom_plane"}));
    set("soff.axis_on", 1);
    // a grid beyond 2^24 points is refused before anything is allocated
    clear_records();
    EXPECT_EQ(update({{"multi", 1e9}}), 0);
    EXPECT_EQ(reports(), errs("mapping_geom", {"memory allocation failure!", "KZfunc_mapping_geom_getmesh",
                                               "KZfunc_mapping_geom_plane"}));
    // a stock that says it holds a plane but has no points
    set("m.stock.stocking", 1);
    clear_records();
    EXPECT_EQ(update({{"multi", 100}, {"degfix", 1}}), 0);
    EXPECT_EQ(reports(), errs("mapping_geom", {"get parameter(dims)", "KZfunc_mapping_geom_getstock_rtn",
                                               "KZfunc_mapping_geom_getstock", "KZfunc_mapping_geom_plane"}));
}

// A CT of one slice has no spacing along z: the module says so, in the language chosen, instead of reporting a
// failed allocation.
TEST_F(MappingGeomTest, ACtOfOneSliceIsRefusedForWhatItIs) {
    const int dims[3] = {kN, kN, 1};
    ASSERT_EQ(FLDset_dims(obj("ct"), dims), 1);
    std::vector<float> pts;
    for (int a = 0; a < 2; ++a)
        for (int k = 0; k < kN; ++k) {
            float p[3] = {0, 0, 0};
            p[a] = static_cast<float>(k);
            pts.insert(pts.end(), p, p + 3);
        }
    pts.insert(pts.end(), {0, 0, 4});
    ASSERT_EQ(FLDset_points(obj("ct"), pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
    const char* had = std::getenv("XP_LANG");
    const std::string before = had ? had : "";
    struct Lang {
        const char* lang;
        const char* text;
    };
    const Lang langs[] = {
        {"C", "the CT volume has no extent along one of its axes (a single slice?): the sampling pitch is 0."},
        {"japanese", "CTボリュームのいずれかの軸方向に広がりがありません(1スライスのみ?)。サンプリングピッチが0です。"},
    };
    for (const Lang& l : langs) {
        setenv("XP_LANG", l.lang, 1);
        clear_records();
        EXPECT_EQ(update({{"degree", 0}}), 0) << l.lang;
        EXPECT_EQ(reports(), errs("mapping_geom", {l.text, "KZfunc_mapping_geom_plane"})) << messages();
    }
    if (had) setenv("XP_LANG", before.c_str(), 1);
    else unsetenv("XP_LANG");
}
