// extracter's placement steps (moves, turns, scale, two picks, bone axis, transform file) and its further
// tools: point files, property and result values, and the inside of a placed STL surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "ixforms/KZixforms_gpoint.h"
#include "modules/filter/extract/extract_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

using kz_test_extract::Extracter;
using kz_test_extract::range;

namespace {

std::vector<double> near(const std::vector<double>& v) {
    std::vector<double> out;
    for (double d : v) out.push_back(std::round(d * 1e4) / 1e4 + 0.0);
    return out;
}

class ExtracterTools : public Extracter {
protected:
    // Changes one parameter and runs; the module's result.
    template <class T>
    int step(const std::string& name, T value) {
        set("ext." + name, value);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    int pulse(const std::string& name) {
        set("ext." + name, 0);
        return step(name, 1);
    }
    std::vector<double> mat() { return near(values("ext.xform.mat")); }
    std::vector<double> xlate() { return near(values("ext.xform.xlate")); }
    // One scalar property per solid: solid i has the value i.
    void property_values() {
        OMobj_id cs;
        FLDget_cell_set(obj("model"), 0, &cs);
        FLDset_cell_data_ncomp(cs, 1);
        FLDset_cell_data_comp(cs, 0, 1, "yangu", "");
        std::vector<float> v;
        for (int i = 0; i < 12; ++i) v.push_back(static_cast<float>(i));
        FLDset_cell_data(cs, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 12, OM_SET_ARRAY_COPY);
    }
    kz_test::TempDir dir;
};

}  // namespace

TEST_F(ExtracterTools, MovesAndTurns) {
    // world turn (0, 0, 90): the first row becomes (0, -1, 0)
    set("ext.mat_mode", 1);
    set("ext.mat_mode1", 1);
    ASSERT_EQ(step("mat_zrot", 90.0), 1) << messages();
    EXPECT_EQ(mat(), (std::vector<double>{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // a local step along x then moves by that row
    set("ext.mat_mode", 0);
    set("ext.mat_mode0", 0);
    ASSERT_EQ(step("mat_xtrans", 1.0), 1);
    EXPECT_EQ(xlate(), (std::vector<double>{1, -0.5, 0.5}));
    EXPECT_DOUBLE_EQ(getr("ext.mat_ylate"), -0.5);
    // a world step along y
    set("ext.mat_mode0", 1);
    ASSERT_EQ(step("mat_ytrans", 2.0), 1);
    EXPECT_EQ(xlate(), (std::vector<double>{1, 1.5, 0.5}));
    // local turn about x by 90 applied before the matrix
    set("ext.mat_mode", 1);
    set("ext.mat_mode1", 0);
    ASSERT_EQ(step("mat_xrot", 90.0), 1);
    EXPECT_EQ(mat(), (std::vector<double>{0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 1}));
    // a turn of angles (0, 0, 0) writes the transform unchanged
    const auto before = mat();
    ASSERT_EQ(step("mat_xrot", 0.0), 1);
    EXPECT_EQ(mat(), before);
    // absolute position
    set("ext.mat_mode", 0);
    set("ext.mat_mode0", 3);
    set("ext.mat_xlate", 4.0);
    set("ext.mat_ylate", 5.0);
    set("ext.mat_zlate", 6.0);
    ASSERT_EQ(pulse("mat_golate"), 1);
    EXPECT_EQ(xlate(), (std::vector<double>{4, 5, 6}));
    // to the picked point
    set("ext.mat_mode0", 2);
    set("ext.pick_act", 1);
    run();
    set_array("ext.pick_in", OM_TYPE_FLOAT, std::vector<float>{3, 2, 1});
    run();
    EXPECT_EQ(xlate(), (std::vector<double>{3, 2, 1}));
    EXPECT_DOUBLE_EQ(getr("ext.mat_xlate"), 3);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ExtracterTools, ScaleChangesTheToolOfTheMode) {
    struct Row {
        int mode, md1_type;
        double radius, box;
    };
    const Row rows[] = {{1, 1, 3, 2}, {2, 0, 2, 3}, {1, 0, 2, 2}, {3, 0, 2, 2}};
    set("ext.mat_mode", 2);
    set("ext.mat_scale", 1.5);
    for (const Row& r : rows) {
        set("ext.mode", r.mode);
        set("ext.md1_type", r.md1_type);
        set("ext.md1_radii", 2.0);
        set("ext.md2_cubex", 2.0);
        set("ext.md2_cubey", 2.0);
        set("ext.md2_cubez", 2.0);
        run();
        ASSERT_EQ(pulse("mat_scalego"), 1);
        EXPECT_DOUBLE_EQ(getr("ext.md1_radii"), r.radius);
        EXPECT_DOUBLE_EQ(getr("ext.md2_cubez"), r.box);
    }
}

TEST_F(ExtracterTools, TwoPicksOrientTheTool) {
    set("ext.mat_mode", 3);
    set("ext.pick_act", 1);
    run();
    set_array("ext.pick_in", OM_TYPE_FLOAT, std::vector<float>{1, 1, 1});
    run();
    EXPECT_EQ(geti("ext.st_npoint"), 1);
    EXPECT_EQ(values("ext.st_points"), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(xlate(), (std::vector<double>{1, 1, 1}));
    // the same point again: reported, the first point kept
    set_array("ext.pick_in", OM_TYPE_FLOAT, std::vector<float>{1, 1, 1});
    auto ran = run();
    EXPECT_EQ(ran.back().result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extracter : Error!! Points is same coordinates !!",
                                                   " extracter : Error!! KZfunc_extracter_picked_matrix"}));
    EXPECT_EQ(geti("ext.st_npoint"), 1);
    // second point below the first: z stays along +z, the tool on the first point
    set_array("ext.pick_in", OM_TYPE_FLOAT, std::vector<float>{1, 1, -4});
    run();
    EXPECT_EQ(geti("ext.st_npoint"), 0);
    EXPECT_EQ(mat(), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(xlate(), (std::vector<double>{1, 1, 1}));
    // from (0, 0, 0) towards +x: the tool's z axis (third row) becomes +x
    set_array("ext.pick_in", OM_TYPE_FLOAT, std::vector<float>{2, 0, 0});
    run();
    set_array("ext.pick_in", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0});
    run();
    const auto m = mat();
    EXPECT_EQ((std::vector<double>{m[8], m[9], m[10]}), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(xlate(), (std::vector<double>{2, 0, 0}));
}

TEST_F(ExtracterTools, BoneAxisOrientation) {
    load("KbaxisForm axes;");
    OMobj_id axes = obj("axes");
    double point[30] = {0}, vector[15] = {0}, alpha[5] = {0}, beta[5] = {0};
    point[0] = 1, point[1] = 2, point[2] = 3, point[3] = 1, point[4] = 5, point[5] = 3;  // along +y
    ASSERT_EQ(KZvacs_set_baxis_parts(axes, 1, 0, point, vector, alpha, beta), 1);
    point[12] = 0, point[15] = 0, point[16] = 0, point[17] = -2;  // segment 2 along -z
    ASSERT_EQ(KZvacs_set_baxis_parts(axes, 2, 4, point, vector, alpha, beta), 1);
    const int calc[5] = {0, 1, 1, 0, 0};
    ASSERT_EQ(KZvacs_set_baxis_calc(axes, calc), 1);
    ASSERT_EQ(OMset_obj_ref(obj("ext.baxis_in"), axes), 1);
    set("ext.mat_mode", 3);
    set("ext.mat_mode3", 1);
    run();
    struct Row {
        int select, sub, rev;
        std::vector<double> z, at;
    };
    const Row rows[] = {
        {1, 0, 0, {0, 1, 0}, {1, 2, 3}},
        {1, 0, 1, {0, -1, 0}, {1, 5, 3}},
        {2, 2, 0, {0, 0, -1}, {0, 0, 0}},
        {0, 0, 0, {0, 0, -1}, {0, 0, 0}},  // no axis in part 0: nothing changes
        {5, 0, 0, {0, 0, -1}, {0, 0, 0}},  // no part 5
        {2, 7, 0, {0, 0, -1}, {0, 0, 0}},  // no segment 7
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.select);
        set("ext.baxis_select", r.select);
        set("ext.baxis_sub", r.sub);
        set("ext.baxis_rev", r.rev);
        run();
        ASSERT_EQ(pulse("baxis_go"), 1) << messages();
        const auto m = mat();
        EXPECT_EQ((std::vector<double>{m[8], m[9], m[10]}), r.z);
        EXPECT_EQ(xlate(), r.at);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ExtracterTools, TransformFileRoundTrip) {
    set("ext.mat_mode", 1);
    ASSERT_EQ(step("mat_yrot", 30.0), 1);
    const auto turned = mat();
    const auto at = xlate();
    ASSERT_EQ(step("mat_otname", dir.file("tool.xf")), 1) << messages();
    ASSERT_EQ(step("mat_xrot", 45.0), 1);
    set("ext.mat_mode", 0);
    ASSERT_EQ(step("mat_xtrans", 3.0), 1);
    ASSERT_EQ(step("mat_inname", dir.file("tool.xf")), 1) << messages();
    EXPECT_EQ(mat(), turned);
    EXPECT_EQ(xlate(), at);
    // a file without the marker line: reported, the transform kept; a one-letter name is ignored
    std::ofstream(dir.file("bad.xf")) << "nothing here\n";
    EXPECT_EQ(step("mat_inname", dir.file("bad.xf")), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extracter : Error!! file read error !!",
                                                   " extracter : Error!! KZfunc_extracter_read"}));
    EXPECT_EQ(mat(), turned);
    EXPECT_EQ(step("mat_inname", std::string("x")), 1);
}

TEST_F(ExtracterTools, PointFileGroups) {
    const std::string file = dir.file("points.txt");
    const float pts[6] = {0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f};
    ASSERT_EQ(KZixforms_write_gpoint(file.c_str(), 2, pts), 1);
    set("ext.mode", 4);
    set("ext.md4_filename", file);
    set("ext.solid_fact", 3);
    struct Row {
        int md4_type, nnum;
        double radius;
        std::vector<int> numbers, groups;
    };
    const Row rows[] = {
        {1, 0, 0.4, range(0, 12), {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {1, 0, -0.4, range(0, 12), {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},  // a negative radius acts as its size
        {1, 0, 0.1, {}, {}},
    };
    for (const Row& r : rows) {
        set("ext.md4_type", r.md4_type);
        set("ext.md4_nnum", r.nnum);
        set("ext.md4_radii", r.radius);
        run();
        ASSERT_EQ(execute(), 1) << messages();
        EXPECT_EQ(ints("ext.out.so_numbs"), r.numbers);
        EXPECT_EQ(ints("ext.out.so_group"), r.groups);
        EXPECT_EQ(geti("ext.out.ngroup"), r.numbers.empty() ? 0 : 2);
        EXPECT_EQ(geti("ext.md4_group"), 2);  // the points the drawing read
    }
    // nearest: each point its own nearest solids, the same solid in both groups when it is nearest to both
    set("ext.md4_type", 0);
    set("ext.md4_nnum", 3);
    run();
    ASSERT_EQ(execute(), 1);
    std::vector<int> got = ints("ext.out.so_numbs");
    ASSERT_EQ(got.size(), 6u);
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 3, [](int v) { return v < 6; }));
    EXPECT_TRUE(std::all_of(got.begin() + 3, got.end(), [](int v) { return v >= 6; }));
    EXPECT_EQ(ints("ext.out.so_group"), (std::vector<int>{0, 0, 0, 1, 1, 1}));
    // nodes: from (0.5, 0.5, 0.5) all eight corners of cube 0 tie; N = 2 takes the same two as tool 10 does
    const float corner[3] = {0.5f, 0.5f, 0.5f};
    ASSERT_EQ(KZixforms_write_gpoint(file.c_str(), 1, corner), 1);
    set("ext.fact_or_node", 1);
    set("ext.md4_nnum", 2);
    run();
    ASSERT_EQ(execute(), 1);
    const std::vector<int> from_file = ints("ext.out.nd_numbs");
    set("ext.mode", 1);
    set("ext.md1_type", 0);
    set("ext.md1_nnum", 2);
    run();
    place(0.5f, 0.5f, 0.5f);
    ASSERT_EQ(execute(), 1);
    EXPECT_EQ(ints("ext.out.nd_numbs"), from_file);
    // a missing file leaves the record cleared without a report; a file of another kind is reported
    set("ext.mode", 4);
    set("ext.md4_filename", dir.file("none.txt"));
    run();
    EXPECT_EQ(execute(), 1);
    EXPECT_EQ(geti("ext.out.accept"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
    std::ofstream(dir.file("other.txt")) << "#another kind\n1\n0 0 0\n";
    set("ext.md4_filename", dir.file("other.txt"));
    run();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extracter : Error!! KZixforms_read_gpoint",
                                                   " extracter : Error!! KZfunc_extracter_type40nd"}));
}

TEST_F(ExtracterTools, PropertyValueRules) {
    property_values();
    set("ext.mode", 5);
    set("ext.md5_dtype", 0);
    set("ext.solid_fact", 3);
    set("ext.fact_or_node", 1);
    struct Row {
        int seqtype, seqnums;
        double a, b;
        std::vector<int> picked;
    };
    const Row rows[] = {
        {0, 3, 0, 0, {11, 10, 9}},       // largest, descending
        {1, 2, 0, 0, {0, 1}},            // smallest
        {1, 99, 0, 0, range(0, 12)},     // more than the candidates
        {2, 0, 9, 0, {9, 10, 11}},       // at or above
        {3, 0, 2, 0, {0, 1, 2}},         // at or below
        {4, 0, 4, 2, {2, 3, 4}},         // inside, bounds included, either order
        {5, 0, 2, 9, {0, 1, 10, 11}},    // outside, bounds excluded
        {0, 0, 0, 0, {}},                // N = 0
        {0, -3, 0, 0, {}},               // a negative count counts as 0
        {7, 5, 0, 0, {}},                // no such rule
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.seqtype);
        set("ext.md5_seqtype", r.seqtype);
        set("ext.md5_seqnums", r.seqnums);
        set("ext.md5_value1", r.a);
        set("ext.md5_value2", r.b);
        run();
        ASSERT_EQ(execute(), 1) << messages();
        EXPECT_EQ(ints("ext.out.so_numbs"), r.picked);
        EXPECT_EQ(geti("ext.out.accept"), 1);
        EXPECT_EQ(geti("ext.out.all_nsolid"), 12);
        EXPECT_EQ(geti("ext.fact_or_node"), 0);  // a property selection selects elements
    }
    // the search of the candidates' range
    set("ext.solid_fact", 1);
    run();
    ASSERT_EQ(pulse("md5_search"), 1);
    EXPECT_EQ(geti("ext.md5_mmx"), 1);
    EXPECT_DOUBLE_EQ(getr("ext.md5_minval"), 0);
    EXPECT_DOUBLE_EQ(getr("ext.md5_maxval"), 5);
    set("ext.visible", 0);
    run();
    EXPECT_EQ(geti("ext.md5_mmx"), 0);
    // a component the field does not hold
    set("ext.md5_sonumb", 3);
    run();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extracter : Error!! comp is over.",
                                                   " extracter : Error!! KZfunc_extracter_used_solidprop",
                                                   " extracter : Error!! KZfunc_extracter_type5soprop"}));
}

// The value rules on values with ties, by property and by a result's vector place, with the connectivity stored
// at either width: the picked solids in the partition sort's order (equal values too) and their node lists.
TEST_F(ExtracterTools, ValueOrderWithTiesAndNodeLists) {
    const std::vector<float> vals = {2, 0, 1, 2, 0, 1, 1, 2, 0, 2, 1, 0};
    load("model { int solver_version = 1; };");
    OMobj_id cs;
    FLDget_cell_set(obj("model"), 0, &cs);
    FLDset_cell_data_ncomp(cs, 2);
    FLDset_cell_data_comp(cs, 0, 1, "yangu", "");
    FLDset_cell_data_comp(cs, 1, 3, "hizumi", "");
    std::vector<float> vec;
    for (float v : vals) vec.insert(vec.end(), {-5, v, 100});
    FLDset_cell_data(cs, 0, reinterpret_cast<char*>(const_cast<float*>(vals.data())), DTYPE_FLOAT, 12, OM_SET_ARRAY_COPY);
    FLDset_cell_data(cs, 1, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 36, OM_SET_ARRAY_COPY);
    const std::vector<int> conn = ints("model.cell_set[0].node_connect_list");
    ASSERT_EQ(conn.size(), 48u);
    // all twelve pass [0, 2]; the partition sort's order among equals is not the solids' order
    std::vector<float> keys = vals;
    std::vector<int> order = range(0, 12);
    ASSERT_EQ(KZcalc_qsortf(keys.data(), order.data(), 12), 1);
    std::vector<int> stable = range(0, 12);
    std::stable_sort(stable.begin(), stable.end(), [&](int a, int b) { return vals[a] < vals[b]; });
    ASSERT_NE(order, stable);
    std::vector<int> lists;
    for (int e : order) lists.insert(lists.end(), conn.begin() + 4 * e, conn.begin() + 4 * e + 4);
    set("ext.mode", 5);
    set("ext.solid_fact", 3);
    set("ext.md5_seqtype", 4);
    set("ext.md5_value1", 0);
    set("ext.md5_value2", 2);
    struct Row {
        int dtype, code, width;
    };
    const Row rows[] = {{0, 0, DTYPE_LONG}, {1, 4, DTYPE_LONG}, {0, 0, DTYPE_INT}, {1, 4, DTYPE_INT}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dtype * 100 + r.width);
        std::vector<int32_t> narrow(conn.begin(), conn.end());
        std::vector<xp_long> wide(conn.begin(), conn.end());
        OMset_array(obj("model.cell_set[0].node_connect_list"), r.width,
                    r.width == DTYPE_INT ? static_cast<void*>(narrow.data()) : static_cast<void*>(wide.data()), 48,
                    OM_SET_ARRAY_COPY);
        set("ext.md5_dtype", r.dtype);
        set("ext.md5_sonumb", r.code);
        run();
        ASSERT_EQ(execute(), 1) << messages();
        EXPECT_EQ(ints("ext.out.so_numbs"), order);
        EXPECT_EQ(ints("ext.out.so_lists"), lists);
    }
    // a node number beyond the nodes is refused, also in a solid the rule does not pick (solid 0: value 2)
    std::vector<int32_t> bad(conn.begin(), conn.end());
    bad[0] = 12;
    OMset_array(obj("model.cell_set[0].node_connect_list"), DTYPE_INT, bad.data(), 48, OM_SET_ARRAY_COPY);
    set("ext.md5_value2", 0);
    run();
    clear_records();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extracter : Error!! FLDget_node_connect",
                                                   " extracter : Error!! KZfunc_extracter_used_solidsolv",
                                                   " extracter : Error!! KZfunc_extracter_type5sosolv"}));
}

TEST_F(ExtracterTools, ResultValuesOnNodes) {
    // the model's nodes carry a displacement (node i: (i, 0, 0)) and step 1 per-step vectors
    OMobj_id model = obj("model");
    load("model { int solver_version = 1; };");
    FLDset_node_data_ncomp(model, 1);
    FLDset_node_data_comp(model, 0, 3, "displacement", "");
    std::vector<float> disp;
    for (int i = 0; i < 12; ++i) disp.insert(disp.end(), {static_cast<float>(i), 0, 0});
    FLDset_node_data(model, 0, reinterpret_cast<char*>(disp.data()), DTYPE_FLOAT, 36, OM_SET_ARRAY_COPY);
    set("ext.mode", 5);
    set("ext.md5_dtype", 1);
    set("ext.solid_fact", 1);  // the nodes of cube 0: 0 1 3 4 6 7 9 10
    set("ext.md5_seqtype", 0);
    set("ext.md5_seqnums", 2);
    struct Row {
        int code;
        std::vector<int> picked;
        int fact_or_node;
    };
    const Row rows[] = {
        {12, {10, 9}, 1},  // displacement magnitude: nodes, also at version 1's first node code
        {13, {10, 9}, 1},  // its x element
        {14, {10, 9}, 1},  // y: all 0, the sort decides among equals
        {28, {}, 0},       // beyond version 1's table: nothing
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        set("ext.md5_sonumb", r.code);
        run();
        ASSERT_EQ(execute(), 1) << messages();
        if (r.code == 14) {
            EXPECT_EQ(geti("ext.out.nnodes"), 2);
            continue;
        }
        EXPECT_EQ(ints("ext.out.nd_numbs"), r.picked);
        EXPECT_EQ(geti("ext.out.all_nnodes"), r.picked.empty() ? 0 : 8);
        EXPECT_EQ(geti("ext.fact_or_node"), r.fact_or_node);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ExtracterTools, StepVectorsAtTheirNodes) {
    // step 1's node vectors: entries for nodes 0, 99 (none of the mesh: skipped) and 10
    load("model { int solver_version = 1; Node_Data L1_data { long nnodes = 3; }; };");
    OMobj_id step = obj("model.L1_data");
    ASSERT_EQ(FLDset_node_data_ncomp(step, 2), 1);
    FLDset_node_data_comp(step, 0, 1, "node_index", "");
    FLDset_node_data_comp(step, 1, 3, "force", "");
    std::vector<int> nodes = {0, 99, 10};
    std::vector<float> vec = {3, 4, 0, 9, 9, 9, 0, 0, 1};
    FLDset_node_data(step, 0, reinterpret_cast<char*>(nodes.data()), DTYPE_INT, 3, OM_SET_ARRAY_COPY);
    FLDset_node_data(step, 1, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 9, OM_SET_ARRAY_COPY);
    set("ext.mode", 5);
    set("ext.md5_dtype", 1);
    set("ext.solid_fact", 3);
    set("ext.md5_sonumb", 16);  // version 1: step 1's magnitude
    set("ext.md5_seqtype", 2);
    set("ext.md5_value1", 0.5);
    run();
    ASSERT_EQ(execute(), 1) << messages();
    EXPECT_EQ(ints("ext.out.nd_numbs"), (std::vector<int>{10, 0}));  // ascending: 1, then 5
    EXPECT_EQ(geti("ext.fact_or_node"), 1);
    // vectors shorter than a point are refused
    FLDset_node_data_comp(step, 1, 2, "force", "");
    FLDset_node_data(step, 1, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 6, OM_SET_ARRAY_COPY);
    set("ext.md5_sonumb", 17);  // its x element
    run();
    clear_records();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extracter : Error!! vector is over.",
                                                   " extracter : Error!! KZfunc_extracter_used_solidsolv",
                                                   " extracter : Error!! KZfunc_extracter_type5sosolv"}));
}

TEST_F(ExtracterTools, InsideAPlacedSurface) {
    tri_surface("skin");  // |x| + |y| + |z| <= 1
    ASSERT_EQ(OMset_obj_ref(obj("ext.stl_in"), obj("skin")), 1);
    run();
    EXPECT_EQ(values("skin.xform.center"), (std::vector<double>{0, 0, 0}));
    set("ext.mode", 6);
    set("ext.solid_fact", 3);
    run();
    // the surface drawn where its transform puts it, with the axes at C + T
    int n = 0;
    FLDget_nnodes(obj("ext.geom1_out"), &n);
    EXPECT_EQ(n, 6);
    // moved onto cube 0 by world steps: its six tetrahedra's centres lie inside, cube 1's at 1.1 or more
    set("ext.mat_mode0", 1);
    ASSERT_EQ(step("mat_xtrans", 0.4), 1);
    ASSERT_EQ(step("mat_ytrans", 0.5), 1);
    ASSERT_EQ(step("mat_ztrans", 0.5), 1);
    EXPECT_EQ(near(values("skin.xform.xlate")), (std::vector<double>{0.4, 0.5, 0.5}));
    EXPECT_NEAR(getr("ext.mat_xlate"), 0.4, 1e-6);
    ASSERT_EQ(execute(), 1) << messages();
    EXPECT_EQ(ints("ext.out.so_numbs"), range(0, 6));
    EXPECT_EQ(geti("ext.out.all_nsolid"), 12);
    // nodes by their own position: every corner lies 1.3 or more from the centre by |x| + |y| + |z|
    set("ext.fact_or_node", 1);
    run();
    ASSERT_EQ(execute(), 1);
    EXPECT_EQ(geti("ext.out.accept"), 0);
    // a surface whose cells are not triangles is refused
    OMobj_id cs;
    FLDget_cell_set(obj("skin"), 0, &cs);
    FLDset_cell_set(cs, "Quad");
    set("ext.fact_or_node", 0);
    run();
    clear_records();
    EXPECT_EQ(execute(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" extracter : Error!! This file is not STL format.",
                                                   " extracter : Error!! KZfunc_extracter_type6"}));
}
