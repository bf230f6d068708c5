// The module "import_control" on one network: parts added, changed, fitted, deleted, released and shown or
// hidden, with the layout rules of the group checked after every step, and its information group.
#include <filesystem>

#include "import_control_fixture.h"
#include "ixport/KZixport.h"

namespace {

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

using ImportControl = ImportControlTest;

TEST_F(ImportControl, AddsDeleteAndKeepNamesAndNodeIndexes) {
    for (int i = 0; i < 3; ++i) {
        current(10.0f * i);
        ASSERT_EQ(add_part(2), 1) << messages();
        check_layout(2);
    }
    EXPECT_EQ(names(2), std::vector<std::string>({"import2-1", "import2-2", "import2-3"}));
    EXPECT_EQ(gets("ic.imp_label"), "");
    EXPECT_EQ(geti("mb.impgrp[1]"), 3);
    EXPECT_EQ(geti("mb.total_nnodes"), 24);
    const std::vector<double> coord = field_coord(2);
    const std::vector<int> tris = field_tris(2);
    ASSERT_EQ(tris.size(), 108u);
    EXPECT_EQ(values("mb.impParts[1].centre")[3], 10.5);  // part 2's centre

    // deleting part 2: part 3 follows part 1, its node indexes 8 lower
    ASSERT_EQ(act(3, "deled", 2, 2), 1) << messages();
    check_layout(2);
    EXPECT_EQ(names(2), std::vector<std::string>({"import2-1", "import2-3"}));
    const std::vector<int> after = field_tris(2);
    ASSERT_EQ(after.size(), 72u);
    for (size_t i = 36; i < 72; ++i) EXPECT_EQ(after[i], tris[i + 36] - 8);
    const std::vector<double> c2 = field_coord(2);
    EXPECT_EQ(std::vector<double>(c2.begin() + 24, c2.end()), std::vector<double>(coord.begin() + 48, coord.end()));
    EXPECT_EQ(values("mb.impParts[1].centre")[3], 20.5);

    // a number that names no part is refused and changes nothing
    EXPECT_EQ(act(3, "deled", 2, 5), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" import_control : Error!! nnodes,ncells is under 1.",
                                                   " import_control : Error!! KZfunc_import_control_del_parts"}));
    EXPECT_EQ(field_tris(2), after);
    check_layout(2);
    clear_records();

    // with mode 3 a change of "added" does nothing
    {
        Quiet q(obj("ic"));
        set("ic.mode", 3);
    }
    set("ic.added", 99);
    run();
    EXPECT_EQ(geti("mb.impgrp[1]"), 2);

    // delete all; part 1 of a one-part group the same way
    ASSERT_EQ(act(3, "deled", 2, 0), 1);
    check_layout(2);
    EXPECT_EQ(geti("mb.impgrp[1]"), 0);
    ASSERT_EQ(add_part(2, "femur"), 1);
    EXPECT_EQ(names(2), std::vector<std::string>({"femur"}));
    ASSERT_EQ(act(3, "deled", 2, 1), 1);
    check_layout(2);
    EXPECT_EQ(geti("mb.impgrp[1]"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ImportControl, PlacementByTheTransformAndByFitting) {
    current(0);
    transform({10, 0, 0}, kIdentity, 1.0f);
    ASSERT_EQ(add_part(1), 1) << messages();
    auto c = field_coord(1);
    EXPECT_EQ(c[0], 10.0);  // corner (0, 0, 0) moved by 10 in x
    EXPECT_EQ(values("mb.impParts[0].centre")[0], 10.5);
    EXPECT_EQ(values("mb.impParts[0].dispsiz")[0], 1.0);
    // scale 2 about the centre: the corner (0, 0, 0) goes to (-0.5, -0.5, -0.5); the size doubles
    transform({0, 0, 0}, kIdentity, 2.0f);
    ASSERT_EQ(act(1, "chged1", 1, 0), 1) << messages();
    check_layout(1);
    c = field_coord(1);
    EXPECT_EQ(std::vector<double>(c.begin(), c.begin() + 3), std::vector<double>({-0.5, -0.5, -0.5}));
    EXPECT_EQ(values("mb.impParts[0].dispsiz")[0], 2.0);
    EXPECT_EQ(values("mb.impParts[0].centre")[0], 0.5);
    EXPECT_EQ(names(1), std::vector<std::string>({"import1-1"}));

    // a 90 degree turn about z: the part's local x becomes global y
    transform({0, 0, 0}, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1.0f);
    ASSERT_EQ(add_part(1), 1);
    auto lv = values("mb.impParts[0].localvec");
    EXPECT_EQ(std::vector<double>(lv.begin() + 9, lv.begin() + 12), std::vector<double>({0, 1, 0}));

    // a fit change onto part 2's placement: the untransformed centre lands on its centre, axes on its axes
    current(40);
    transform({5, 5, 5}, kIdentity, 1.0f);  // ignored by the fit
    ASSERT_EQ(act(2, "chged2", 1, 2), 1) << messages();
    check_layout(1);
    EXPECT_EQ(names(1), std::vector<std::string>({"import1-1", "import1-2"}));
    c = field_coord(1);
    // part 2's first node: the corner (40, 0, 0) relative to its centre (40.5, 0.5, 0.5) turned by 90 degrees
    // about z and put at part 2's centre (0.5, 0.5, 0.5): (0.5 + 0.5, 0.5 - 0.5, 0)
    EXPECT_NEAR(c[24], 1.0, 1e-5);
    EXPECT_NEAR(c[25], 0.0, 1e-5);
    EXPECT_NEAR(c[26], 0.0, 1e-5);
    lv = values("mb.impParts[0].localvec");
    EXPECT_EQ(std::vector<double>(lv.begin() + 9, lv.begin() + 12), std::vector<double>({0, 1, 0}));
    // a fit with 0 in a group of several parts replaces nothing
    const auto before = field_coord(1);
    ASSERT_EQ(act(2, "chged2", 1, 0), 1);
    EXPECT_EQ(field_coord(1), before);
    // a change of part k with an empty label gives an empty name
    ASSERT_EQ(act(1, "chged1", 1, 1), 1);
    EXPECT_EQ(names(1), std::vector<std::string>({"", "import1-2"}));
    check_layout(1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ImportControl, ReleaseWritesTheFileFirst) {
    for (int i = 0; i < 3; ++i) {
        current(10.0f * i);
        ASSERT_EQ(add_part(4), 1);
    }
    {
        Quiet q(obj("ic"));
        set("ic.tmpname", dir.file("rel/imp"));  // a folder that does not exist: the write fails
    }
    EXPECT_EQ(act(4, "reled", 4, 2), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" import_control : Error!! KZixport_write_imp_param",
                                                   " import_control : Error!! KZfunc_import_control_rel_parts"}));
    EXPECT_EQ(geti("mb.impgrp[3]"), 3);
    EXPECT_EQ(names(4), std::vector<std::string>({"import4-1", "import4-2", "import4-3"}));
    check_layout(4);
    EXPECT_EQ(geti("ic.filemode"), 0);
    clear_records();

    // part 2 of three
    {
        Quiet q(obj("ic"));
        set("ic.tmpname", dir.file("imp"));
    }
    ASSERT_EQ(act(4, "reled", 4, 2, "kept"), 1) << messages();
    const std::string path = dir.file("imp4.imp");
    EXPECT_EQ(geti("ic.filemode"), 1);
    EXPECT_EQ(gets("ic.impname"), path);
    EXPECT_EQ(gets("ic.imp_label"), "import4-2");
    EXPECT_EQ(getr("ic.abs_x"), 10.5);
    EXPECT_EQ(getr("ic.abs_y"), 0.5);
    EXPECT_EQ(names(4), std::vector<std::string>({"import4-1", "import4-3"}));
    check_layout(4);
    int m = 0, n = 0;
    float *pts = nullptr, axis[6], cp, cb[3], dp, db[3], size, lv[9], co[3], lo[9];
    int* tris = nullptr;
    ASSERT_EQ(KZixport_read_imp_param(path.c_str(), &m, &n, &pts, &tris, axis, &cp, cb, &dp, db, &size, lv, co, lo), 1);
    EXPECT_EQ(m, 8);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(pts[0], 10.0f);
    for (int i = 0; i < 36; ++i) EXPECT_TRUE(tris[i] >= 0 && tris[i] < 8);
    EXPECT_EQ(cb[0], 10.5f);
    EXPECT_FLOAT_EQ(cp, -50.0f);  // the centre halfway along the axis
    std::free(pts);
    std::free(tris);

    // release of a group's only part: the group empties, the label stays
    ASSERT_EQ(act(3, "deled", 4, 2), 1);
    {
        Quiet q(obj("ic"));
        set("ic.imp_label", "mine");
    }
    ASSERT_EQ(act(4, "reled", 4, 0, "mine"), 1) << messages();
    EXPECT_EQ(geti("mb.impgrp[3]"), 0);
    EXPECT_EQ(gets("ic.imp_label"), "mine");
    EXPECT_EQ(getr("ic.abs_x"), 0.5);
    check_layout(4);
    // nothing to release: no output changes
    set("ic.abs_x", 7.0);
    run();
    EXPECT_EQ(act(4, "reled", 4, 0), 1);
    EXPECT_EQ(getr("ic.abs_x"), 7.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ImportControl, AxisPositionsAlongTheReferenceAxis) {
    KimpPart part;
    KZimport_part_default(&part);
    const float axis[6] = {0, 0, 0, 0, 0, 10};
    std::copy(axis, axis + 6, part.baseaxis);
    struct Case {
        float c[3], d[3];
        float cent, disp;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 15}, 0, -150},
        {{0, 0, 5}, {0, 0, 10}, -50, -100},
        {{0, 0, -5}, {3, 0, 4}, 50, -50},
    };
    for (const Case& k : cases) {
        std::copy(k.c, k.c + 3, part.centre);
        std::copy(k.d, k.d + 3, part.disppos);
        float cp = 1, dp = 1;
        KZimport_axis_positions(part, &cp, &dp);
        EXPECT_FLOAT_EQ(cp, k.cent);
        EXPECT_FLOAT_EQ(dp, k.disp);
    }
    // a zero-length axis stores both positions as 0
    std::fill(part.baseaxis, part.baseaxis + 6, 1.0f);
    float cp = 1, dp = 1;
    KZimport_axis_positions(part, &cp, &dp);
    EXPECT_EQ(cp, 0.0f);
    EXPECT_EQ(dp, 0.0f);
    // release file names
    char path[512];
    ASSERT_EQ(KZimport_release_path("C:\\t\\a.b", 2, path), 1);
    EXPECT_STREQ(path, "C:\\t\\a.b2.imp");
    EXPECT_EQ(KZimport_release_path("", 2, path), -1);
    EXPECT_EQ(KZimport_release_path(std::string(600, 'x').c_str(), 2, path), -1);
    clear_records();
}

}  // namespace
