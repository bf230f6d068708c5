// judge_bounds on a small network: a volume, mesh blocks and a work field in, the box grid out.
#include <gtest/gtest.h>

#include <vector>

#include "arr.h"
#include "fld.h"
#include "modules/filter/common/grid_read.h"
#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

class JudgeBounds : public ModuleTest {
protected:
    std::vector<int> dims() { return kz_test::grid_dims(obj("jb.out")); }
    std::vector<float> points() { return kz_test::grid_points(obj("jb.out")); }
    // The mesh of block slot `slot`: the six points (+-r on the axes).
    void block(int slot, float r) {
        OMobj_id f = OMnull_obj;
        ASSERT_EQ(KZvacs_set_mblock_field(obj("mb"), slot, &f), 1);
        std::vector<float> xyz = {r, 0, 0, -r, 0, 0, 0, r, 0, 0, -r, 0, 0, 0, r, 0, 0, -r};
        ASSERT_EQ(FLDset_nnodes(f, 6), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, xyz.data(), 18, OM_SET_ARRAY_COPY), 1);
    }
    // low and high corner of the box written
    std::vector<float> box() {
        const std::vector<float> p = points();
        if (p.size() < 18) return {};
        return {p[0], p[1], p[2], p[3], p[10], p[17]};
    }
};

// Order of choice: blocks (their union), else work field, else volume, else nothing.
TEST_F(JudgeBounds, BoxOrderOfChoice) {
    ct_volume("vol", 3, 3, 3, std::vector<short>(27, 0), 10.0f);  // 0 .. 20
    tet_mesh("work", 2, 1, 1);                                    // 0 .. (2, 1, 1)
    load("KmultiBase mb;");
    load("Field empty;");
    add("judge_bounds", "jb", "in_vol => <-.vol; in_prim => <-.mb; in_work => <-.work;");
    EXPECT_EQ(box(), (std::vector<float>{0, 0, 0, 2, 1, 1}));  // no block flagged: the work field

    int roigrp[7] = {1, 0, 0, 0, 0, 0, 0}, impgrp[7] = {0, 1, 0, 0, 0, 0, 0}, ms[7] = {};
    double c[7] = {};
    ASSERT_EQ(KZvacs_set_mblock_group(obj("mb"), roigrp, impgrp, ms, c, c), 1);
    block(0, 1.0f);   // -1 .. 1
    block(8, 3.0f);   // -3 .. 3
    block(1, 10.0f);  // not flagged
    run();
    EXPECT_EQ(dims(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(box(), (std::vector<float>{-3, -3, -3, 3, 3, 3}));

    roigrp[0] = 0;
    impgrp[1] = 0;
    KZvacs_set_mblock_group(obj("mb"), roigrp, impgrp, ms, c, c);
    OMset_obj_ref(obj("jb.in_work"), obj("empty"), 0);
    run();
    EXPECT_EQ(box(), (std::vector<float>{0, 0, 0, 20, 20, 20}));  // the volume

    OMset_obj_ref(obj("jb.in_vol"), obj("empty"), 0);
    run();
    EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// A volume of space dimension 2 does not count.
TEST_F(JudgeBounds, FlatVolumeDoesNotCount) {
    image2d("img", 3, 3, std::vector<unsigned char>(9, 0));
    load("KmultiBase mb; Field empty;");
    add("judge_bounds", "jb", "in_vol => <-.img; in_prim => <-.mb; in_work => <-.empty;");
    EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
}

}  // namespace
