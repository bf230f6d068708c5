// read_isoroi: ROI groups of a written project as iso-surfaces in the model frame, through the registration
// transform; group selection, editions, clearing and refusals; the smoothed values of the work volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "calc/KZcalc_rot.h"
#include "forms/KZforms_roi.h"
#include "fld.h"
#include "heap/heap.h"
#include "inout/rd_isroi/rd_isroi.h"
#include "ixport/KZixport.h"
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"
#include "util_map.h"
#include "vacs/KZvacs.h"

namespace {

constexpr int kN = 32;

// Enclosed volume and the centroid of the surface's vertices of a slot mesh.
struct Shape {
    double volume = 0;
    double centre[3] = {0, 0, 0};
    int64_t ntri = 0;
};

Shape shape(OMobj_id field) {
    Shape s;
    xp_long n = 0, nc = 0, ncells = 0;
    float* xyz = nullptr;
    int* conn = nullptr;
    OMobj_id cs;
    if (FLDget_nnodes_n(field, &n) != 1 || n < 1 || FLDget_coord_n(field, &xyz, &nc, OM_GET_ARRAY_RD) != 1) return s;
    for (xp_long i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a) s.centre[a] += xyz[3 * i + a] / n;
    if (FLDget_cell_set(field, 0, &cs) == 1 && FLDget_ncells_n(cs, &ncells) == 1 &&
        FLDget_node_connect_n(cs, &conn, &nc, OM_GET_ARRAY_RD) == 1) {
        s.ntri = ncells;
        for (xp_long t = 0; t < ncells; ++t) {
            const float* p[3] = {xyz + 3 * conn[3 * t], xyz + 3 * conn[3 * t + 1], xyz + 3 * conn[3 * t + 2]};
            const double cx = p[1][1] * p[2][2] - p[1][2] * p[2][1], cy = p[1][2] * p[2][0] - p[1][0] * p[2][2],
                         cz = p[1][0] * p[2][1] - p[1][1] * p[2][0];
            s.volume += (p[0][0] * cx + p[0][1] * cy + p[0][2] * cz) / 6.0;
        }
        ARRfree(conn);
    }
    s.volume = std::fabs(s.volume);
    ARRfree(xyz);
    return s;
}

class IsoRoi : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        base = root.file("proj/femur");
        std::filesystem::create_directories(root.file("proj"));
        kz_fixture::Options o;  // a CT grid that holds the ROI below
        o.ct_dims[0] = o.ct_dims[1] = o.ct_dims[2] = kN;
        ASSERT_TRUE(kz_fixture::write_project(p, base, o));
        // group 1: a ball of radius 10 at (12, 14, 16); group 3: a ball of radius 5 at (22, 20, 18)
        std::vector<unsigned char> vol(kN * kN * kN, 0);
        std::vector<double> dk(kN);
        for (int k = 0; k < kN; ++k) {
            dk[k] = k;
            for (int j = 0; j < kN; ++j)
                for (int i = 0; i < kN; ++i) {
                    unsigned char& v = vol[i + kN * (j + kN * k)];
                    if (std::hypot(i - 12.0, j - 14.0, k - 16.0) <= 10.0) v |= 1;
                    if (std::hypot(i - 22.0, j - 20.0, k - 18.0) <= 5.0) v |= 4;
                }
        }
        PRJform_roi r{};
        std::memcpy(r.magic, "ROI120", 6);
        r.dims[0] = r.dims[1] = r.dims[2] = kN;
        r.dij[0] = r.dij[1] = 1.0;
        r.dk = dk.data();
        r.ctm_i[1] = r.ctm_j[1] = r.ctm_k[1] = kN - 1;
        r.grpflag[0] = r.grpflag[2] = 1;
        r.volume = vol.data();
        ASSERT_EQ(KZforms_write_roi((base + ".roi").c_str(), &r), 1);
        load("KmultiBase mb;");
        add("read_isoroi", "iso", "out => <-.mb;");
        set("iso.filename", base + ".sys");
        run();
    }
    int go(int downsize = 0, int smooth = 0) {
        set("iso.downsize", downsize);
        set("iso.smooth", smooth);
        set("iso.go_read", ++n_go);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    OMobj_id slot(int g) {
        OMobj_id f;
        EXPECT_EQ(KZvacs_get_mblock_field(obj("mb"), g, &f), 1);
        return f;
    }
    // Where a ROI grid point lands in the model frame.
    std::array<double, 3> placed(double x, double y, double z) {
        const float in[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        const float c[3] = {static_cast<float>(p.geom.centre[0]), static_cast<float>(p.geom.centre[1]),
                            static_cast<float>(p.geom.centre[2])};
        float out[3];
        KZcalc_rot_rot_base(p.geom.matrix, 1, in, c, out);
        return {out[0], out[1], out[2]};
    }
    kz_test::TempDir root;
    std::string base;
    kz_fixture::Project p;
    int n_go = 0;
};

TEST_F(IsoRoi, BallsBecomeClosedSurfacesInTheModelFrame) {
    ASSERT_EQ(go(), 1) << messages();
    const double ball = 4.0 / 3.0 * M_PI * 1000.0;
    Shape s = shape(slot(0));
    EXPECT_GT(s.ntri, 100);
    EXPECT_NEAR(s.volume, ball, 0.05 * ball);
    const auto c = placed(12, 14, 16);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(s.centre[a], c[a], 0.3) << a;
    EXPECT_EQ(shape(slot(1)).ntri, 0);  // group 2 not in the file
    EXPECT_GT(shape(slot(2)).ntri, 0);
    EXPECT_EQ(values("mb.roigrp"), (std::vector<double>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(values("mb.mstype"), (std::vector<double>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_GT(geti("mb.total_nnodes"), 0);

    // reduced and smoothed: still the same ball, fewer triangles
    ASSERT_EQ(go(1, 3), 1) << messages();
    Shape r = shape(slot(0));
    EXPECT_LT(r.ntri, s.ntri);
    EXPECT_NEAR(r.volume, ball, 0.25 * ball);  // halved grid and 26-neighbour smoothing shave the rim

    // the registration transform shifts the surface
    KregistXform xf;
    KZixport_init_regist(&xf);
    xf.xlate[0] = 100, xf.xlate[2] = -50;
    ASSERT_EQ(KZixport_write_regist(root.file("reg.xform").c_str(), &xf), 1);
    set("iso.mtxname", root.file("reg.xform"));
    run();
    EXPECT_EQ(shape(slot(0)).ntri, 0);  // a new transform clears the surfaces
    ASSERT_EQ(go(), 1) << messages();
    Shape t = shape(slot(0));
    EXPECT_NEAR(t.centre[0], c[0] + 100, 0.3);
    EXPECT_NEAR(t.centre[2], c[2] - 50, 0.3);
}

TEST_F(IsoRoi, GroupSelectionEditionsClearAndRefusals) {
    set("iso.grpno", 3);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(shape(slot(0)).ntri, 0);
    EXPECT_GT(shape(slot(2)).ntri, 0);
    // other editions read the bit of group 1 only
    set("iso.grpno", 0);
    set("iso.edition", 2);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_GT(shape(slot(0)).ntri, 0);
    EXPECT_EQ(shape(slot(2)).ntri, 0);
    // clearing group 1
    set("iso.grpno", 1);
    set("iso.go_clear", 1);
    run();
    EXPECT_EQ(shape(slot(0)).ntri, 0);
    EXPECT_EQ(values("mb.roigrp")[0], 0.0);
    EXPECT_TRUE(messages().empty()) << messages();

    set("iso.grpno", 8);
    EXPECT_EQ(go(), 0);
    EXPECT_NE(messages().find("read_isoroi : Error!! get parameter(grpno)"), std::string::npos);
    clear_records();
    set("iso.grpno", 0);
    EXPECT_EQ(go(-1), 0);
    EXPECT_NE(messages().find("read_isoroi : Error!! get parameter(downsize)"), std::string::npos);
    clear_records();
    // a named registration file that cannot be read fails; a missing .roi computes nothing
    set("iso.mtxname", root.file("none.xform"));
    run();
    EXPECT_EQ(go(), 0);
    EXPECT_NE(messages().find("read_isoroi : Error!! KZixport_read_regist"), std::string::npos);
    clear_records();
    set("iso.mtxname", "");
    std::filesystem::remove(base + ".roi");
    run();
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(shape(slot(0)).ntri, 0);
}

// The work volume's values: its bytes on the faces of the box and without smoothing, else the sum of the 6, 18 or
// 26 neighbours times the share of one; the same on one thread and on several. The values of a large volume go into
// the block the last values handed back, whose stale contents must all be overwritten.
class IsoRoiValues : public ModuleTest {
protected:
    // The network's roi and stock fields; roi made a rectilinear grid of unit steps of these dims.
    void unit_roi(const int dims[3]) {
        load("Field_Rect roi { ndim = 3; nspace = 3; node_data_type = 1; };\n"
             "Field_Rect stock { ndim = 3; nspace = 3; node_data_type = 1; };");
        ASSERT_EQ(FLDset_dims(obj("roi"), dims), 1);
        std::vector<float> pts;
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < dims[a]; ++i)
                pts.insert(pts.end(), {a == 0 ? float(i) : 0.0f, a == 1 ? float(i) : 0.0f, a == 2 ? float(i) : 0.0f});
        ASSERT_EQ(FLDset_points(obj("roi"), pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
    }
};

TEST_F(IsoRoiValues, SmoothedValuesOfRandomBytes) {
    load("Field_Rect stock { ndim = 3; nspace = 3; node_data_type = 1; };");
    float* handed = nullptr;  // the large block handed back last, its values overwritten
    // the second: a few voxels set, most rows and their neighbours in the plane clear, and those of the next plane not
    for (const std::array<int, 3> size :
         {std::array<int, 3>{21, 9, 11}, std::array<int, 3>{23, 12, 13}, std::array<int, 3>{97, 91, 67}}) {
        const int nx = size[0], ny = size[1], nz = size[2];
        const bool sparse = nx == 23;
        const int dims[3] = {nx, ny, nz};
        ASSERT_EQ(FLDset_dims(obj("stock"), dims), 1);
        std::vector<float> pts(3 * (nx + ny + nz), 0.0f);
        ASSERT_EQ(FLDset_points(obj("stock"), pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
        std::vector<unsigned char> v(static_cast<size_t>(nx) * ny * nz);
        std::mt19937 rng(144);
        for (unsigned char& b : v) b = static_cast<unsigned char>(rng() % 4 == 0 ? 255 : rng() % 2);
        if (sparse)
            for (unsigned char& b : v) b = rng() % 50 == 0;
        ASSERT_EQ(FLDset_node_data_ncomp(obj("stock"), 1), 1);
        ASSERT_EQ(FLDset_node_data(obj("stock"), 0, reinterpret_cast<char*>(v.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
        auto at = [&](int x, int y, int z) { return v[static_cast<size_t>(x + nx * (y + ny * z))]; };
        for (int smooth : {0, 1, 2, 3, 4}) {
            std::vector<float> want;
            for (int z = 0; z < nz; ++z)
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x) {
                        const bool inner = x > 0 && y > 0 && z > 0 && x < nx - 1 && y < ny - 1 && z < nz - 1;
                        int sum = 0, count = 0;
                        for (int dz = -1; dz <= 1; ++dz)
                            for (int dy = -1; dy <= 1; ++dy)
                                for (int dx = -1; dx <= 1; ++dx) {
                                    const int far = (dx != 0) + (dy != 0) + (dz != 0);
                                    if (far < 1 || far > smooth || !inner) continue;
                                    ++count;
                                    sum += at(x + dx, y + dy, z + dz);
                                }
                        want.push_back(inner && smooth >= 1 && smooth <= 3
                                           ? static_cast<float>(sum) * (1.0f / static_cast<float>(count))
                                           : static_cast<float>(at(x, y, z)));
                    }
            for (const char* threads : {"1", "4"}) {
                SCOPED_TRACE(testing::Message() << "smooth " << smooth << ", threads " << threads);
                setenv("KZ_THREADS", threads, 1);
                int n = 0;
                float* values = nullptr;
                void* mesh = nullptr;
                ASSERT_EQ(KZfunc_read_isoroi_get_data(obj("stock"), smooth, &n, &values, &mesh), 1) << messages();
                unsetenv("KZ_THREADS");
                ASSERT_EQ(n, static_cast<int>(want.size()));
                size_t wrong = 0;
                for (int i = 0; i < n; ++i) wrong += values[i] != want[static_cast<size_t>(i)];
                EXPECT_EQ(wrong, 0u);
                if (handed) { EXPECT_EQ(values, handed) << "the handed back block is not reused"; }
                if (static_cast<size_t>(n) * sizeof(float) >= (size_t(2) << 20)) {
                    std::fill(values, values + n, 7.5f);
                    handed = values;
                    kz::hand_back(values);
                } else {
                    std::free(values);
                }
                if (mesh) FLDfree_mesh_info(mesh);
            }
        }
    }
    kz::drop_kept();
}

// The work volume of a group is its bit of every voxel as 0 or 1 (no reduction: the grid as it is), or reduced the
// samples of those flags, also where the volume is split over threads.
TEST_F(IsoRoiValues, GroupBitOfEveryVoxel) {
    const int nx = 128, ny = 96, nz = 100;  // more voxels than one part of the split takes
    const int dims[3] = {nx, ny, nz};
    unit_roi(dims);
    std::vector<unsigned char> v(static_cast<size_t>(nx) * ny * nz);
    std::mt19937 rng(7);
    for (unsigned char& b : v) b = static_cast<unsigned char>(rng());
    ASSERT_EQ(FLDset_node_data_ncomp(obj("roi"), 1), 1);
    ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(v.data()), DTYPE_BYTE,
                               static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
              1);
    for (int g : {0, 5})
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << "group " << g << ", threads " << threads);
            kz_test::ThreadSetting setting(threads);
            ASSERT_EQ(KZfunc_read_isoroi_stock_data(obj("roi"), g, 0, obj("stock")), 1) << messages();
            char* data = nullptr;
            int type = 0;
            xp_long size = 0;
            ASSERT_EQ(FLDget_node_data_n(obj("stock"), 0, &type, &data, &size, OM_GET_ARRAY_RD), 1);
            ASSERT_EQ(size, static_cast<xp_long>(v.size()));
            size_t wrong = 0;
            for (size_t i = 0; i < v.size(); ++i) wrong += static_cast<unsigned char>(data[i]) != ((v[i] >> g) & 1);
            ARRfree(data);
            EXPECT_EQ(wrong, 0u);
        }
    // reduced: the samples the kit's resampling makes of the group's 0/1 flags
    for (int downsize : {1, 2})
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << "downsize " << downsize << ", threads " << threads);
            kz_test::ThreadSetting setting(threads);
            const int g = 3;
            const int64_t din[3] = {nx, ny, nz},
                          dout[3] = {nx / (downsize + 1), ny / (downsize + 1), nz / (downsize + 1)};
            std::vector<unsigned char> flags(v.size()), want(static_cast<size_t>(dout[0] * dout[1] * dout[2]));
            for (size_t i = 0; i < v.size(); ++i) flags[i] = (v[i] >> g) & 1;
            ASSERT_TRUE(kz::util::resample(3, din, dout, 1, DTYPE_BYTE, flags.data(), want.data()));
            ASSERT_EQ(KZfunc_read_isoroi_stock_data(obj("roi"), g, downsize, obj("stock")), 1) << messages();
            char* data = nullptr;
            int type = 0;
            xp_long size = 0;
            ASSERT_EQ(FLDget_node_data_n(obj("stock"), 0, &type, &data, &size, OM_GET_ARRAY_RD), 1);
            ASSERT_EQ(size, static_cast<xp_long>(want.size()));
            EXPECT_EQ(std::vector<unsigned char>(data, data + size), want);
            ARRfree(data);
        }
}

// The one pass of the calc (the bit resampled a plane at a time and smoothed as it goes) gives the values and the
// grid of the two steps it stands for, the bit volume written whole and then smoothed: odd sizes, planes split
// over threads (the planes before and after each part's range made by that part as well), the faces of the box,
// every reduction and smoothing, and grids too small to smooth. Its values go into the block the last ones were
// kept in, whose stale contents must all be overwritten.
TEST_F(IsoRoiValues, OnePassGivesTheValuesOfTheTwoSteps) {
    load("Field_Rect roi { ndim = 3; nspace = 3; node_data_type = 1; };\n"
         "Field_Rect stock { ndim = 3; nspace = 3; node_data_type = 1; };");
    std::mt19937 rng(163);
    for (const std::array<int, 3> size : {std::array<int, 3>{37, 29, 45}, std::array<int, 3>{5, 4, 3}}) {
        const int nx = size[0], ny = size[1], nz = size[2];
        const int dims[3] = {nx, ny, nz};
        ASSERT_EQ(FLDset_dims(obj("roi"), dims), 1);
        std::vector<float> pts;
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < dims[a]; ++i)
                pts.insert(pts.end(), {a == 0 ? 0.5f * i : 0.0f, a == 1 ? 0.7f * i : 0.0f, a == 2 ? 1.1f * i : 0.0f});
        ASSERT_EQ(FLDset_points(obj("roi"), pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
        // a ball of group 2 with a few flipped bits (whole runs of set and of clear voxels, and mixed ones), noise
        // in the other bits
        std::vector<unsigned char> v(static_cast<size_t>(nx) * ny * nz);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const bool ball = std::hypot(i - nx * 0.45, j - ny * 0.5, k - nz * 0.55) < nx * 0.35;
                    v[static_cast<size_t>(i + nx * (j + ny * k))] =
                        static_cast<unsigned char>((rng() & ~4u) | ((ball != (rng() % 16 == 0)) ? 4u : 0u));
                }
        ASSERT_EQ(FLDset_node_data_ncomp(obj("roi"), 1), 1);
        ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(v.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
        float* kept = nullptr;
        for (int downsize : {0, 1, 2})
            for (int smooth : {0, 1, 2, 3})
                for (const char* threads : {"1", "4"}) {
                    SCOPED_TRACE(testing::Message() << nx << "x" << ny << "x" << nz << ", downsize " << downsize
                                                    << ", smooth " << smooth << ", threads " << threads);
                    kz_test::ThreadSetting setting(threads);
                    int n = 0;
                    float* want = nullptr;
                    void* mesh = nullptr;
                    ASSERT_EQ(KZfunc_read_isoroi_stock_data(obj("roi"), 2, downsize, obj("stock")), 1) << messages();
                    ASSERT_EQ(KZfunc_read_isoroi_get_data(obj("stock"), smooth, &n, &want, &mesh), 1) << messages();
                    FLDfree_mesh_info(mesh);
                    const std::vector<float> grid = points("stock");
                    EXPECT_FALSE(grid.empty());
                    int m = 0;
                    float* got = nullptr;
                    ASSERT_EQ(KZfunc_read_isoroi_values(obj("roi"), 2, downsize, smooth, obj("stock"), &m, &got, &mesh),
                              1)
                        << messages();
                    EXPECT_NE(mesh, nullptr);
                    if (mesh) FLDfree_mesh_info(mesh);
                    EXPECT_EQ(points("stock"), grid);
                    ASSERT_EQ(m, n);
                    int wrong = 0;
                    for (int i = 0; i < n; ++i) wrong += std::memcmp(&got[i], &want[i], sizeof(float)) != 0;
                    EXPECT_EQ(wrong, 0);
                    std::free(want);
                    // kept for the next values of the same size (the next thread count), stale contents and all
                    if (std::string(threads) == "4") {
                        EXPECT_EQ(got, kept) << "the kept block is not reused";
                    }
                    std::fill(got, got + m, 7.5f);
                    kept = got;
                    KZfunc_read_isoroi_keep(got);
                }
    }
}

}  // namespace

// The values after the first sampling of an ROI skip the tiles its kept summary knows all set or all clear for the
// group's bit: they stay those of the two steps when the ROI's bytes change in place (the same block and size),
// when another group is read (whose bit is all set where the first one's is mixed, and the reverse) and at every
// reduction; the iso-surface's flags made with them are those of the values. A reading told that no group follows
// makes no summary, and uses one made before only while it is of the ROI as it is.
TEST_F(IsoRoiValues, KeptSummaryFollowsTheRoi) {
    const int nx = 70, ny = 41, nz = 36, dims[3] = {nx, ny, nz};
    unit_roi(dims);
    // group 3 (bit 4) a ball, group 2 (bit 2) set in a slab that holds the ball's lower half, group 7 everywhere
    std::vector<unsigned char> v(static_cast<size_t>(nx) * ny * nz);
    auto paint = [&](double cx) {
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    v[static_cast<size_t>(i + nx * (j + ny * k))] = static_cast<unsigned char>(
                        64 | (std::hypot(i - cx, j - 20.0, k - 17.0) < 13 ? 4 : 0) | (k < 17 ? 2 : 0));
    };
    paint(20.0);
    ASSERT_EQ(FLDset_node_data_ncomp(obj("roi"), 1), 1);
    ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(v.data()), DTYPE_BYTE,
                               static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
              1);
    auto same_as_two_steps = [&](int g, int downsize, double level = 0.3, bool more_groups = true) {
        SCOPED_TRACE(testing::Message() << "group " << g + 1 << ", downsize " << downsize << ", level " << level
                                        << (more_groups ? "" : ", no summary made"));
        int n = 0, m = 0;
        float *want = nullptr, *got = nullptr;
        void* mesh = nullptr;
        ASSERT_EQ(KZfunc_read_isoroi_stock_data(obj("roi"), g, downsize, obj("stock")), 1) << messages();
        ASSERT_EQ(KZfunc_read_isoroi_get_data(obj("stock"), 1, &n, &want, &mesh), 1) << messages();
        FLDfree_mesh_info(mesh);
        const int nx = std::max(2, 70 / (downsize + 1));
        const int64_t words = kz::util::iso_row_words(nx);
        // a buffer kept from an earlier update, of the size these flags take, is written over word by word
        std::vector<uint64_t> above(static_cast<size_t>(n / nx * words), ~uint64_t{0});
        ASSERT_EQ(KZfunc_read_isoroi_values(obj("roi"), g, downsize, 1, obj("stock"), &m, &got, &mesh, level, &above,
                                            more_groups),
                  1)
            << messages();
        if (mesh) FLDfree_mesh_info(mesh);
        ASSERT_EQ(m, n);
        int wrong = 0;
        for (int i = 0; i < n; ++i) wrong += std::memcmp(&got[i], &want[i], sizeof(float)) != 0;
        EXPECT_EQ(wrong, 0);
        // and the iso-surface's flags of those values, made with them
        ASSERT_EQ(static_cast<int64_t>(above.size()), n / nx * words);
        std::vector<uint64_t> row(static_cast<size_t>(words));
        int rows_wrong = 0;
        for (int r = 0; r < n / nx; ++r) {
            kz::util::iso_above_row(got + r * nx, nx, level, row.data());
            rows_wrong += !std::equal(row.begin(), row.end(), above.begin() + r * words);
        }
        EXPECT_EQ(rows_wrong, 0);
        std::free(want);
        KZfunc_read_isoroi_keep(got);
    };
    same_as_two_steps(2, 1);
    // the ball moved within the same block
    char* data = nullptr;
    int type = 0;
    xp_long size = 0;
    ASSERT_EQ(FLDget_node_data_n(obj("roi"), 0, &type, &data, &size, OM_GET_ARRAY_RW), 1);
    ASSERT_EQ(size, static_cast<xp_long>(v.size()));
    paint(50.0);
    std::memcpy(data, v.data(), v.size());
    ARRfree(data);
    for (int downsize : {1, 0, 2})
        for (int g : {2, 1, 6}) same_as_two_steps(g, downsize);
    same_as_two_steps(2, 1, -0.1);  // a level below 0: the rows of zeros above it
    // moved again: a reading that makes no summary (no group follows it) leaves none behind, and uses a summary
    // only while it is of the ROI as it is
    ASSERT_EQ(FLDget_node_data_n(obj("roi"), 0, &type, &data, &size, OM_GET_ARRAY_RW), 1);
    paint(35.0);
    std::memcpy(data, v.data(), v.size());
    ARRfree(data);
    same_as_two_steps(2, 1, 0.3, false);
    same_as_two_steps(1, 0, 0.3, false);
    same_as_two_steps(2, 2, 0.3, true);
    same_as_two_steps(6, 1, 0.3, false);
}
