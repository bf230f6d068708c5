// The slice filter against the image library's functions called directly on the same cut, along every axis,
// for signed and unsigned CT values.
#include <cstdlib>
#include <cstring>

#include "imgs/KZimgs.h"
#include "roi2d_fixture.h"
#include "vols/KZvols.h"

using namespace roi2d_test;

namespace {

struct Settings {
    const char* name;
    int clamp;
    float lv[2];
    int process, smooth, edge, merge;
    // Held as a double for the network setting and narrowed to float for the direct library call.
    double w;
};

const Settings kSettings[] = {
    {"raw cut", 0, {0, 100}, 0, 0, 0, 0, 0},
    {"clamp 10..90", 1, {10, 90}, 0, 0, 0, 0, 0},
    {"clamp 90..10", 1, {90, 10}, 0, 0, 0, 0, 0},
    {"smooth 2, edge 1, merge 0", 0, {0, 100}, 1, 2, 1, 0, 0.5},
    {"clamp, smooth 1, edge 2, merge 1", 1, {5, 95}, 1, 1, 2, 1, 1.25},
    {"smooth 3, edge 3, merge 2", 0, {0, 100}, 1, 3, 3, 2, 0.7},
    {"no merge: the cut stays", 0, {0, 100}, 1, 2, 4, 7, 0.3},
};

// The chain the filter runs, called directly: cut, clamp, smooth, edge, merge, 16-bit conversion.
std::vector<int16_t> expected(const Settings& s, const int32_t* dims, const int16_t* ct, int pm, const int* mmx,
                              int axis, int slice) {
    // The ranges include both ends, so 0 to dims - 1 cuts the whole plane.
    const int32_t xr[2] = {0, dims[0] - 1}, yr[2] = {0, dims[1] - 1}, zr[2] = {0, dims[2] - 1};
    int32_t od[2] = {0, 0};
    // Without clamping or processing the cut stays in 16 bits and pm plays no part, so no value
    // passes through float.
    if (s.process == 0 && s.clamp == 0) {
        int16_t* img = nullptr;
        // The checks in this helper are EXPECT because a fatal ASSERT returns without a value,
        // which a function returning a vector does not allow.
        EXPECT_EQ(KZvols_slice_short(dims, ct, xr, yr, zr, axis, slice, od, &img), 1);
        std::vector<int16_t> out(img, img + od[0] * od[1]);
        std::free(img);
        return out;
    }
    float* f = nullptr;
    EXPECT_EQ(KZvols_slice_float(dims, ct, pm, xr, yr, zr, axis, slice, od, &f), 1);
    const size_t n = static_cast<size_t>(od[0] * od[1]);
    const KimgDims d{od[0], od[1], 1};
    const float range[2] = {static_cast<float>(mmx[0]), static_cast<float>(mmx[1])};
    // Clamping does not depend on the process setting: with process 0 the clamped cut goes
    // straight to the 16-bit conversion.
    if (s.clamp) KZimgs_image_levels_clamp(d, s.lv, f, range);
    if (s.process == 1) {
        std::vector<float> sm(n), ed(n);
        const float w = static_cast<float>(s.w);
        KZimgs_image_smooth_gauss(d, s.smooth, f, sm.data());
        KZimgs_image_edge_laplace(d, s.edge, sm.data(), ed.data());
        // The merge writes into f, which still holds the cut. A merge mode that writes nothing, as
        // the last setting expects of 7, thus leaves the cut as the result.
        KZimgs_image_merge_added(d, s.merge, &w, sm.data(), range, ed.data(), f);
    }
    std::vector<int16_t> out(n);
    KZimgs_image_f2short(d, pm, f, out.data());
    std::free(f);
    return out;
}

}  // namespace

TEST_F(Roi2dTest, SliceFilterIsTheLibraryChainOnThePlane) {
    const int32_t dims[3] = {11, 9, 10};
    std::vector<int16_t> ct(11 * 9 * 10);
    // The subtraction is unsigned and wraps below 1000, but the cast brings the negative value
    // back: i = 0 gives -1000 and i = 1 gives 2919. As 7919 and 4000 share no factor, these 990
    // values all differ, so a cut from the wrong place shows.
    for (size_t i = 0; i < ct.size(); ++i) ct[i] = static_cast<int16_t>((i * 7919) % 4000 - 1000);
    ct[5] = static_cast<int16_t>(-1);  // 65535 when unsigned
    network(11, 9, 10, Bytes(ct.size(), 0), std::vector<short>(ct.begin(), ct.end()));
    const int mmx[2] = {-1000, 3000};
    for (const auto& s : kSettings) {
        set("filt.p1_clamp", s.clamp);
        set_array("filt.p1_clampval", OM_TYPE_FLOAT, std::vector<float>{s.lv[0], s.lv[1]});
        set("filt.p2_process", s.process);
        set("filt.p2_smooth", s.smooth);
        set("filt.p2_edge", s.edge);
        set("filt.p3_merge", s.merge);
        set("filt.p3_mergeval", s.w);
        for (int pm : {1, 0})
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE(std::string(s.name) + ", pm " + std::to_string(pm) + ", axis " + std::to_string(axis));
                // Slices 3, 4 and 5 lie inside the sizes 11, 9 and 10, and a different index per
                // axis reveals a mixed-up axis.
                const int slice = axis + 3;
                int16_t* img = nullptr;
                const int vd[3] = {11, 9, 10};
                ASSERT_EQ(KZfunc_roi_2d_control_sfilter(obj("filt"), vd, pm, mmx, axis, slice, ct.data(), &img), 1);
                ASSERT_NE(img, nullptr);
                const std::vector<int16_t> want = expected(s, dims, ct.data(), pm, mmx, axis, slice);
                // The filter hands back no length, so the size of the expected plane decides how
                // much of its buffer is read.
                EXPECT_EQ(std::vector<int16_t>(img, img + want.size()), want);
                if (s.process == 0 && s.clamp == 0) {  // the raw cut is the CT plane bit for bit
                    // The expected plane comes from the library's own cut, so this copy, gathered
                    // voxel by voxel, is the check that does not rest on it.
                    std::vector<int16_t> direct;
                    for (int v = 0; v < height(axis); ++v)
                        for (int u = 0; u < width(axis); ++u) direct.push_back(ct[voxel(axis, slice, u, v)]);
                    EXPECT_EQ(std::vector<int16_t>(img, img + direct.size()), direct);
                }
                std::free(img);
            }
    }
    EXPECT_TRUE(reports().empty()) << messages();
    set("filt.p2_process", 5);
    // The pointer starts as a non-null value that is never read through, so finding null
    // afterwards proves that the failing call reset it.
    int16_t* img = reinterpret_cast<int16_t*>(1);
    const int vd[3] = {11, 9, 10};
    EXPECT_EQ(KZfunc_roi_2d_control_sfilter(obj("filt"), vd, 1, mmx, 2, 0, ct.data(), &img), -1);
    EXPECT_EQ(img, nullptr);
    EXPECT_EQ(reports(), errs({"unknown p2_process."}));
}
