// The module "boneaxismesh" on a small network (a mesh-block group as the model, a ROI volume, a bone-axis
// group): the model read and its totals, the voxels under a pick, the axes copied from another project's
// surface-mesh file, and the femoral axis of a synthetic femur fitted from one pick and accepted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "femur_model.h"
#include "forms/KZforms_mesh.h"
#include "module_fixture.h"

void KZfunc_boneaxismesh_roivoxels(int nn, const float* c, const unsigned char* d, const int* dims, const float* p,
                                   int* n, int** list);
int KZfunc_boneaxismesh_getin_data(OMobj_id in, int* nn, int* nt, float** nodes, int** tris, float* box);

namespace {

class BoneAxisMesh : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KbaxisForm bax; KmultiBase mb;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // Slot s of the mesh-block group: the points and one triangle cell set over them.
    void slot(int s, const std::vector<float>& xyz, const std::vector<int>& tri, int nsets = 1) {
        OMobj_id f = obj("mb.fields[" + std::to_string(s) + "]");
        const int nn = static_cast<int>(xyz.size() / 3), nt = static_cast<int>(tri.size() / 3);
        ASSERT_EQ(FLDset_nnodes(f, nn), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, const_cast<float*>(xyz.data()), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        for (int k = 0; k < nsets; ++k) {
            ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(f, k, &cs), 1);
            ASSERT_EQ(FLDset_ncells(cs, nt), 1);
            std::vector<xp_long> c(tri.begin(), tri.end());
            ASSERT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        }
    }
    void used(std::vector<int> roi, int grp, int nodes, int shells) {
        roi.resize(7, 0);
        set_array("mb.roigrp", OM_TYPE_INT, roi);
        set("mb.total_grp", grp);
        set("mb.total_nnodes", nodes);
        set("mb.total_nshell", shells);
    }
    void module() { add("boneaxismesh", "m", "in => <-.mb; baxisForm => <-.bax; roi_in => <-.roi;"); }
    int last() {
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    int pick(float x, float y, float z) {
        set_array<float>("m.pick_in", OM_TYPE_FLOAT, {x, y, z});
        return last();
    }
    std::vector<double> wk(const std::string& name, int from, int n) {
        std::vector<double> v = values("m.stock." + name);
        return std::vector<double>(v.begin() + from, v.begin() + from + n);
    }
    int nnodes(const std::string& f) {
        int n = -1;
        FLDget_nnodes(obj(f), &n);
        return n;
    }
};

const std::vector<float> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<int> kTwo = {0, 1, 2, 0, 2, 3};

TEST_F(BoneAxisMesh, ModelReadLaysTheSlotsOutWithinTheirTotals) {
    slot(0, kSquare, kTwo);
    std::vector<float> far(kSquare);
    for (size_t i = 0; i < far.size(); i += 3) far[i + 2] = 4;
    slot(2, far, {0, 1, 2});
    used({1, 0, 1}, 2, 8, 3);
    int nn = 0, nt = 0;
    float* nodes = nullptr;
    int* tris = nullptr;
    float box[6];
    ASSERT_EQ(KZfunc_boneaxismesh_getin_data(obj("mb"), &nn, &nt, &nodes, &tris, box), 1) << messages();
    EXPECT_EQ(nn, 8);
    EXPECT_EQ(nt, 3);
    EXPECT_EQ(std::vector<int>(tris, tris + 9), (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{0, 0, 0, 1, 1, 4}));
    ARRfree(nodes);
    ARRfree(tris);

    // totals below what the slots carry: refused, nothing written beyond the arrays
    struct Case {
        int nodes, shells;
        const char* text;
    };
    for (const Case c : {Case{6, 3, " boneaxismesh : Error!! total_nnodes is smaller than the nodes of the slots."},
                         Case{8, 2, " boneaxismesh : Error!! total_nshell is smaller than the triangles of the slots."}}) {
        used({1, 0, 1}, 2, c.nodes, c.shells);
        clear_records();
        EXPECT_EQ(KZfunc_boneaxismesh_getin_data(obj("mb"), &nn, &nt, &nodes, &tris, box), -1);
        EXPECT_EQ(nodes, nullptr);
        EXPECT_EQ(reports(), std::vector<std::string>{c.text});
    }
    // no triangles: no model; two cell sets in a slot: refused
    used({1, 0, 1}, 2, 8, 0);
    EXPECT_EQ(KZfunc_boneaxismesh_getin_data(obj("mb"), &nn, &nt, &nodes, &tris, box), 0);
    slot(2, far, {0, 1, 2}, 2);
    used({1, 0, 1}, 2, 8, 3);
    clear_records();
    EXPECT_EQ(KZfunc_boneaxismesh_getin_data(obj("mb"), &nn, &nt, &nodes, &tris, box), -1);
    EXPECT_EQ(reports(), std::vector<std::string>{" boneaxismesh : Error!! input (ncell_sets != 1)"});
}

TEST_F(BoneAxisMesh, VoxelsUnderAPointThinnedOneInFour) {
    // a 4 x 4 x 2 volume at unit spacing; groups by bit
    std::vector<float> xyz;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) xyz.insert(xyz.end(), {float(i), float(j), float(k)});
    const int dims[3] = {4, 4, 2};
    auto list_at = [&](const std::vector<unsigned char>& bits, std::vector<float> p) {
        int n = 0, *l = nullptr;
        KZfunc_boneaxismesh_roivoxels(32, xyz.data(), bits.data(), dims, p.data(), &n, &l);
        std::vector<int> out(l, l + n);
        ARRfree(l);
        return out;
    };
    // every voxel in group 1: slice 0 looks at (0,0), (2,0), (0,2), (2,2), slice 1 at (1,1), (3,1), (1,3), (3,3)
    EXPECT_EQ(list_at(std::vector<unsigned char>(32, 1), {0, 0, 0}), (std::vector<int>{0, 2, 8, 10, 21, 23, 29, 31}));
    // the point's voxel carries groups 2 and 5: group 2 is listed
    std::vector<unsigned char> bits(32, 0);
    bits[0] = 2 | 16;
    bits[2] = 16;
    bits[10] = 2;
    EXPECT_EQ(list_at(bits, {0, 0, 0}), (std::vector<int>{0, 10}));
    // no group at the point nor in its window: group 1
    std::vector<unsigned char> none(32, 0);
    none[8] = 1;
    EXPECT_EQ(list_at(none, {3, 3, 1}), (std::vector<int>{8}));
    const int one[3] = {1, 1, 1};
    const unsigned char b1 = 4;
    int n = 0, *l = nullptr;
    KZfunc_boneaxismesh_roivoxels(1, xyz.data(), &b1, one, xyz.data(), &n, &l);
    EXPECT_EQ(n, 1);
    ARRfree(l);
    // dimensions beyond the node count list nothing
    const int big[3] = {4, 4, 3};
    KZfunc_boneaxismesh_roivoxels(32, xyz.data(), bits.data(), big, xyz.data(), &n, &l);
    EXPECT_EQ(n, 0);
    ARRfree(l);
}

class BoneAxisRead : public BoneAxisMesh {
protected:
    void SetUp() override {
        BoneAxisMesh::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("baxis_read_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        slot(0, kSquare, kTwo);
        used({1}, 1, 4, 2);
        module();
        set("m.stock.wk_axistype", 4);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        BoneAxisMesh::TearDown();
    }
    // Another project's surface-mesh file defining the given parts, part i of type i with point 0 = 10 i + 1.
    std::string project(std::vector<int> defined) {
        PRJform_mesh r{};
        std::memcpy(r.magic, "MES8.0", 6);
        for (int a = 0; a < KZ_NAXIS; ++a) {
            r.axis[a].axistype = a;
            r.axis[a].point[0] = 10 * a + 1;
        }
        for (int a : defined) r.axis_calc[a] = 1;
        const std::string base = (dir_ / "other").string();
        EXPECT_EQ(KZforms_write_mesh((base + ".mesh").c_str(), &r), 1);
        return base + ".sys";
    }
    void group(std::vector<int> calc) {
        set_array("bax.axis_calc", OM_TYPE_INT, calc);
        for (int a = 0; a < 5; ++a) set("bax.parts[" + std::to_string(a) + "].axistype", 0);
    }
    std::filesystem::path dir_;
};

TEST_F(BoneAxisRead, AddFillsFreePartsFromTheSelectedOneOnAndReplaceTakesTheFile) {
    group({1, 0, 0, 1, 0});
    set("m.baxis_no", 3);
    run();
    // a read makes the selected part's method the chosen one: method 4 is chosen again before every read
    set("m.stock.wk_axistype", 4);
    set("m.md5_prjname", project({0, 2}));
    set("m.md5_add", 1);
    ASSERT_EQ(last(), 1) << messages();
    EXPECT_EQ(values("bax.axis_calc"), (std::vector<double>{1, 1, 0, 1, 1}));
    EXPECT_EQ(values("bax.parts[4].point")[0], 1);   // file part 0
    EXPECT_EQ(values("bax.parts[1].point")[0], 21);  // file part 2
    EXPECT_EQ(geti("m.md5_on"), 1);
    EXPECT_EQ(geti("m.md5_fcnt"), 2);
    EXPECT_EQ(geti("m.md5_scnt"), 2);
    EXPECT_EQ(geti("m.stock.wk_axistype"), 0);  // part 3's method

    // all parts defined: nothing taken
    group({1, 1, 1, 1, 1});
    set("m.stock.wk_axistype", 4);
    set("m.md5_add", 2);
    ASSERT_EQ(last(), 1);
    EXPECT_EQ(geti("m.md5_scnt"), 0);

    // replace: the group's flags are the file's
    set("m.md5_prjname", project({1}));
    set("m.stock.wk_axistype", 4);
    set("m.md5_copy", 1);
    ASSERT_EQ(last(), 1) << messages();
    EXPECT_EQ(values("bax.axis_calc"), (std::vector<double>{0, 1, 0, 0, 0}));
    EXPECT_EQ(values("bax.parts[2].point")[0], 21);
    EXPECT_EQ(geti("m.md5_scnt"), 1);

    // a one-character name starts nothing; a missing file is a failure
    set("m.md5_prjname", "x");
    set("m.stock.wk_axistype", 4);
    set("m.md5_copy", 2);
    ASSERT_EQ(last(), 1);
    EXPECT_EQ(geti("m.md5_on"), 0);
    set("m.md5_prjname", (dir_ / "missing.sys").string());
    set("m.stock.wk_axistype", 4);
    set("m.md5_copy", 3);
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" boneaxismesh : Error!! KZforms_read_mesh_head",
                                                   " boneaxismesh : Error!! KZfunc_boneaxismesh_read"}));
}

// The femur of the synthetic model moved into positive coordinates, its bone voxelised into ROI group 1 at 1 mm,
// its surface points in slot 0 of the mesh-block group.
class BoneAxisFemur : public BoneAxisMesh {
protected:
    static constexpr float kOff[3] = {70, 30, 5};
    void SetUp() override {
        BoneAxisMesh::SetUp();
        kz_test::Femur f(kOff[0], kOff[1], kOff[2]);
        const int nx = 90, ny = 60, nz = 165;
        std::vector<unsigned char> bits(static_cast<size_t>(nx) * ny * nz, 0);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    if (f.inside(i, j, k)) bits[i + static_cast<size_t>(j) * nx + static_cast<size_t>(k) * nx * ny] = 1;
        roi_volume("roi", nx, ny, nz, bits);
        std::vector<int> tri;
        for (int i = 0; i + 2 < f.count(); i += 3) tri.insert(tri.end(), {i, i + 1, i + 2});
        slot(0, f.pts, tri);
        used({1}, 1, f.count(), static_cast<int>(tri.size() / 3));
        module();
        set("m.stock.wk_axistype", 3);
    }
};

TEST_F(BoneAxisFemur, OnePickFitsShaftHeadAndNeckAndAcceptsThemAsTheFemoralPart) {
    ASSERT_EQ(pick(kOff[0] + 5, kOff[1], kOff[2] + 60), 1) << messages();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("m.stock.wk_nset"), 1);
    EXPECT_EQ(geti("m.out_clear"), 1);
    const auto v = wk("wk_vector", 0, 3);
    EXPECT_NEAR(v[2], -1, 1e-4);  // the shaft runs along z, from the upper end down
    const auto h = wk("wk_point", 12, 3);
    const double head[3] = {kz_test::Femur::kHead[0] + kOff[0], kz_test::Femur::kHead[1] + kOff[1],
                            kz_test::Femur::kHead[2] + kOff[2]};
    EXPECT_LT(std::hypot(h[0] - head[0], h[1] - head[1], h[2] - head[2]), 1.5);
    EXPECT_NEAR(wk("wk_point", 21, 1)[0], kz_test::Femur::kRadius, 2.5);
    const auto u = wk("wk_vector", 6, 3);
    const double cosang = -(u[0] * kz_test::Femur::kNeck[0] + u[1] * kz_test::Femur::kNeck[1] + u[2] * kz_test::Femur::kNeck[2]);
    EXPECT_GT(cosang, std::cos(5 * 3.14159265358979 / 180));
    // the head axis crosses the plane of shaft and head centre: along y here
    const auto n = wk("wk_vector", 3, 3);
    EXPECT_GT(std::fabs(n[1]), 0.99);
    EXPECT_EQ(nnodes("m.out3"), 3 * 18 + 6);

    // a pick on the head centre moves nothing but recomputes neck and head axis
    const auto before = wk("wk_point", 0, 23);
    ASSERT_EQ(pick(float(h[0]), float(h[1]), float(h[2])), 1) << messages();
    const auto after = wk("wk_point", 0, 23);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_LT(std::hypot(after[12] - h[0], after[13] - h[1], after[14] - h[2]), 1e-3);

    set("m.accept", 1);
    ASSERT_EQ(last(), 1);
    EXPECT_EQ(values("bax.axis_calc")[0], 1);
    EXPECT_EQ(geti("bax.parts[0].axistype"), 3);
    const auto stored = values("bax.parts[0].point");
    for (int i = 0; i < 23; ++i) EXPECT_EQ(stored[i], after[i]) << i;
    EXPECT_EQ(nnodes("m.out1"), 3 * 18 + 6);
}

TEST_F(BoneAxisFemur, AMethodSwitchOnlySwitches) {
    // a finished two-point axis, then the femoral method: the first pick only switches
    set("m.stock.wk_axistype", 0);
    pick(75, 30, 50);
    pick(75, 30, 80);
    set("m.stock.wk_axistype", 3);
    ASSERT_EQ(pick(75, 30, 65), 1);
    EXPECT_EQ(geti("m.status"), 2);
    EXPECT_EQ(geti("m.stock.wk_nset"), 0);
    EXPECT_EQ(geti("m.stock.pre_axistype"), 3);

}

TEST_F(BoneAxisMesh, AFemoralFitWithoutTwoSlabsChangesNothing) {
    // one slice of bone: one slab, no shaft line
    roi_volume("roi", 10, 10, 1, std::vector<unsigned char>(100, 1));
    slot(0, kSquare, kTwo);
    used({1}, 1, 4, 2);
    module();
    set("m.stock.wk_axistype", 3);
    ASSERT_EQ(pick(4, 4, 0), 1);
    EXPECT_EQ(reports(), std::vector<std::string>{" boneaxismesh : Error!! KZcalc_least_square_3dz2"});
    EXPECT_EQ(geti("m.status"), 0);
    EXPECT_EQ(geti("m.stock.wk_nset"), 0);
}

}  // namespace
