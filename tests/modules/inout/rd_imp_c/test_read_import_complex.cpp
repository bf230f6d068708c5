// The module "read_import_complex": analytic primitives generated into slots (counts, closed surfaces,
// outward normals, volumes), STL and import part files read into slots or the preview, clearing, glyph
// rescaling and the refusals of bad slot numbers and divisions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/import_util.h"
#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace {

class ReadImportComplex : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        add("read_import_complex", "ric");
    }
    // Sets values quietly, then fires "go"; the module's result.
    int go() {
        set("ric.go", ++fires_);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -99 : ran[0].result;
    }
    void quiet(const std::string& path, int v) {
        Quiet q(obj("ric"));
        set("ric." + path, v);
    }
    void quiet(const std::string& path, double v) {
        Quiet q(obj("ric"));
        set("ric." + path, v);
    }
    void quiet(const std::string& path, const std::string& v) {
        Quiet q(obj("ric"));
        set("ric." + path, v);
    }
    void quiet_ints(const std::string& path, std::vector<int> v) {
        Quiet q(obj("ric"));
        set_array<int>("ric." + path, OM_TYPE_INT, v);
    }
    int fire(const std::string& trigger) {
        set("ric." + trigger, ++fires_);
        auto ran = run();
        return ran.empty() ? -99 : ran[0].result;
    }
    std::string slot(int s) { return "ric.msurf_out.surfbase[" + std::to_string(s) + "]"; }
    std::vector<double> used() { return values("ric.msurf_out.used"); }

    // A primitive of type t generated into slot s.
    int primitive(int t, int s = 0) {
        quiet("mode", 2);
        quiet("md2_type", t);
        quiet("seqno", s);
        return go();
    }

    // Checks of a stored surface: closed (every edge in two triangles, each direction once), Euler
    // characteristic 2; returns the signed volume.
    double check_closed(int s) {
        const auto c = values(slot(s) + ".coord");
        const auto t = values(slot(s) + ".tri_list");
        std::map<std::pair<int, int>, int> directed;
        std::set<std::pair<int, int>> edges;
        double volume = 0;
        for (size_t k = 0; k < t.size(); k += 3) {
            const int v[3] = {int(t[k]), int(t[k + 1]), int(t[k + 2])};
            for (int e = 0; e < 3; ++e) {
                const int a = v[e], b = v[(e + 1) % 3];
                ++directed[{a, b}];
                edges.insert({std::min(a, b), std::max(a, b)});
            }
            std::array<std::array<double, 3>, 3> q;
            for (int e = 0; e < 3; ++e)
                for (int a = 0; a < 3; ++a) q[e][a] = c[3 * v[e] + a];
            volume += (q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                       q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                       q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0])) /
                      6.0;
        }
        for (auto& [e, n] : directed) {
            EXPECT_EQ(n, 1) << "edge " << e.first << "-" << e.second << " used twice in one direction";
            EXPECT_EQ(directed.count({e.second, e.first}), 1u) << "open edge " << e.first << "-" << e.second;
        }
        const long V = static_cast<long>(c.size() / 3), E = static_cast<long>(edges.size()),
                   F = static_cast<long>(t.size() / 3);
        EXPECT_EQ(V - E + F, 2);
        return volume;
    }

    kz_test::TempDir dir;
    int fires_ = 0;
};

const double kPi = 3.14159265358979;

TEST_F(ReadImportComplex, PrimitivesAreClosedOutwardAndOfTheGivenCounts) {
    struct Case {
        int type;
        std::vector<int> div;  // divsize, or {divtype}
        double a, b;           // sides x, y (z = ...) or diameter and height
        int nodes, tris;
        double volume, tolerance;  // relative
    };
    const double r = 5;
    const Case cases[] = {
        {0, {1, 1, 1}, 0, 0, 8, 12, 1000, 0},
        {0, {1, 2, 3}, 0, 0, 24, 44, 48, 0},
        {0, {3, 3, 3}, 0, 0, 56, 108, 1000, 0},
        {1, {0}, 10, 0, 26, 48, 4.0 / 3 * kPi * r * r * r, 0.45},
        {1, {2}, 10, 0, 266, 528, 4.0 / 3 * kPi * r * r * r, 0.03},
        {1, {5}, 10, 0, 4902, 9800, 4.0 / 3 * kPi * r * r * r, 0.003},
        {2, {0}, 10, 0, 26, 48, 2.0 / 3 * kPi * r * r * r, 0.45},
        {2, {3}, 10, 0, 614, 1224, 2.0 / 3 * kPi * r * r * r, 0.02},
        {3, {4, 2, 3}, 10, 8, 26, 48, kPi * r * r * 8, 0.4},
        {3, {64, 1, 1}, 10, 8, 130, 256, kPi * r * r * 8, 0.003},
        {4, {4, 2}, 10, 8, 14, 24, kPi * r * r * 8 / 3, 0.4},
        {4, {64, 3}, 10, 8, 322, 640, kPi * r * r * 8 / 3, 0.003},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("type " + std::to_string(k.type) + " nodes " + std::to_string(k.nodes));
        const std::string g = "tool" + std::to_string(k.type) + "_param.";
        if (k.type == 0) {
            Quiet q(obj("ric"));
            set_array<float>("ric.tool0_param.xyzsize", OM_TYPE_FLOAT,
                             k.div == std::vector<int>{1, 2, 3} ? std::vector<float>{2, 4, 6}
                                                                 : std::vector<float>{10, 10, 10});
        }
        if (k.type == 1 || k.type == 2) quiet(g + "divtype", k.div[0]);
        if (k.type == 0 || k.type >= 3) quiet_ints(g + "divsize", k.div);
        if (k.type >= 1) quiet(g + "diameter", k.a);
        if (k.type >= 3) quiet(g + "height", k.b);
        ASSERT_EQ(primitive(k.type, 3), 1) << messages();
        EXPECT_EQ(geti(slot(3) + ".nnodes"), k.nodes);
        EXPECT_EQ(geti(slot(3) + ".ntri"), k.tris);
        const double v = check_closed(3);
        EXPECT_GT(v, 0.0);
        if (k.tolerance == 0)
            EXPECT_NEAR(v, k.volume, 1e-3);
        else
            EXPECT_NEAR(v, k.volume, k.volume * k.tolerance);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadImportComplex, SphereOrderHalfSphereRingsAndTheDefaultOffset) {
    {
        Quiet q(obj("ric"));
        set_array<float>("ric.md2_offset", OM_TYPE_FLOAT, {1, 2, 3});
        set("ric.tool1_param.diameter", 2.0);
        set("ric.tool2_param.diameter", 2.0);
    }
    ASSERT_EQ(primitive(1, 0), 1);
    const auto t = values(slot(0) + ".tri_list");
    EXPECT_EQ(std::vector<double>(t.begin(), t.begin() + 6), std::vector<double>({0, 3, 2, 1, 18, 19}));
    EXPECT_EQ(values(slot(0) + ".extents"), std::vector<double>({0, 1, 2, 2, 3, 4}));
    // the surface offset's default from the slot's extents
    EXPECT_EQ(getr("ric.soff_out.basesize"), 2.0);
    EXPECT_EQ(values("ric.soff_out.cent_base"), std::vector<double>({1, 2, 3}));
    EXPECT_EQ(geti("ric.msurf_out.all_nnodes"), 26);
    EXPECT_EQ(used(), std::vector<double>({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_EQ(primitive(2, 1), 1);
    const auto c = values(slot(1) + ".coord");
    auto ring_z = [&](int i) { return c[3 * (2 + 8 * i) + 2]; };
    EXPECT_FLOAT_EQ(c[2], 2.5f);  // base centre at cz - r/2
    EXPECT_FLOAT_EQ(ring_z(0), 2.5f);
    EXPECT_FLOAT_EQ(ring_z(1), 2.5f);
    EXPECT_FLOAT_EQ(ring_z(2), static_cast<float>(2.5 + std::cos(45 * kPi / 180)));
    EXPECT_EQ(geti("ric.msurf_out.all_nnodes"), 52);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadImportComplex, BadSlotNumbersAndDivisionsAreRefusedBeforeAnySlotIsTouched) {
    ASSERT_EQ(primitive(0, 2), 1);
    const auto before = values(slot(2) + ".coord");
    struct Case {
        std::string path;
        std::vector<int> ints;
        int type, seqno;
        const char* report;
    };
    const Case cases[] = {
        {"", {}, 0, 10, " read_import_complex : Error!! get parameter(seqno)"},
        {"", {}, 0, -1, " read_import_complex : Error!! get parameter(seqno)"},
        {"tool0_param.divsize", {1, 0, 1}, 0, 2, " read_import_complex : Error!! get parameter(divsize)"},
        {"tool0_param.divsize", {100000, 100000, 100000}, 0, 2, " read_import_complex : Error!! get parameter(divsize)"},
        {"tool1_param.divtype", {6}, 1, 2, " read_import_complex : Error!! get parameter(divtype)"},
        {"tool2_param.divtype", {-1}, 2, 2, " read_import_complex : Error!! get parameter(divtype)"},
        {"tool3_param.divsize", {8, 1, 0}, 3, 2, " read_import_complex : Error!! get parameter(divsize)"},
        {"tool4_param.divsize", {0, 1}, 4, 2, " read_import_complex : Error!! get parameter(divsize)"},
    };
    static const char* const kGen[5] = {"rect", "sphere", "hsphere", "cylind", "cone"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.report);
        clear_records();
        if (k.path.size() && k.path.find("divtype") != std::string::npos)
            quiet(k.path, k.ints[0]);
        else if (k.path.size())
            quiet_ints(k.path, k.ints);
        EXPECT_EQ(primitive(k.type, k.seqno), 0);
        std::vector<std::string> want = {k.report};
        if (k.seqno == 2) want.push_back(std::string(" read_import_complex : Error!! KZfunc_read_import_complex_create_") +
                                         kGen[k.type]);
        EXPECT_EQ(reports(), want);
        EXPECT_EQ(values(slot(2) + ".coord"), before);
        EXPECT_EQ(used()[2], 1.0);
        quiet_ints("tool0_param.divsize", {1, 1, 1});
        quiet_ints("tool3_param.divsize", {8, 1, 1});
        quiet_ints("tool4_param.divsize", {8, 1});
        quiet("tool1_param.divtype", 0);
        quiet("tool2_param.divtype", 0);
    }
    // a slot number out of range with "clear"
    clear_records();
    quiet("seqno", 12);
    EXPECT_EQ(fire("clear"), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" read_import_complex : Error!! get parameter(seqno)"}));
}

TEST_F(ReadImportComplex, FilesSlotsPreviewClearingAndGlyphs) {
    ASSERT_TRUE(import_test::write_binary_stl(dir.file("a.stl"), import_test::box(0, 0, 0, 10, 20, 40)));
    import_test::Placement p;
    p.size = 2;
    ASSERT_TRUE(import_test::write_imp(dir.file("b.imp"), import_test::box(50, 0, 0, 51, 1, 1), p));
    quiet("md0_stlname", dir.file("a.txt"));  // read as a.stl
    quiet("md1_impname", dir.file("b"));
    quiet("seqno", 4);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(geti(slot(4) + ".nnodes"), 8);
    EXPECT_EQ(geti("ric.sync_out"), 1);
    EXPECT_EQ(getr("ric.soff_out.basesize"), 40.0);
    EXPECT_EQ(values("ric.soff_out.disp_base"), std::vector<double>({5, 10, 44}));

    // an import part file with base size 2 and glyph scale 1: diamond of size 1, arrows of length 2
    quiet("mode", 1);
    quiet("seqno", 5);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(getr("ric.soff_out.basesize"), 2.0);
    EXPECT_EQ(values("ric.soff_out.cent_coord")[2], -0.5);  // first diamond point (0, 0, -h)
    EXPECT_EQ(geti("ric.msurf_out.all_nnodes"), 16);
    EXPECT_EQ(values("ric.msurf_out.all_extents"), std::vector<double>({0, 0, 0, 51, 20, 40}));

    // the preview (slot number 7 in modes 0 and 1) leaves the slots alone
    set("ric.sync_out", 0);
    quiet("seqno", 7);
    ASSERT_EQ(go(), 1);
    int nn = 0;
    ASSERT_EQ(FLDget_nnodes(obj("ric.geo_out"), &nn), 1);
    EXPECT_EQ(nn, 8);
    EXPECT_EQ(used()[7], 0.0);
    EXPECT_EQ(geti("ric.sync_out"), 0);
    ASSERT_EQ(fire("clear"), 1);
    ASSERT_EQ(FLDget_nnodes(obj("ric.geo_out"), &nn), 1);
    EXPECT_EQ(nn, 0);

    // "size" rescales both glyphs to the combined extents (largest side 51)
    const auto base = values("ric.soff_out.cent_base");
    {
        set("ric.size", 2.0);
        run();
    }
    EXPECT_EQ(values("ric.soff_out.cent_coord")[2], -25.5);  // diamond of size 51 × 2 × 0.5
    EXPECT_EQ(values("ric.soff_out.cent_base"), base);

    // a missing file fails after its slot was cleared; sync_out stays
    set("ric.sync_out", 0);
    quiet("seqno", 5);
    quiet("md1_impname", dir.file("none"));
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" read_import_complex : Error!! KZixport_read_imp_param",
                                                   " read_import_complex : Error!! KZfunc_read_import_complex_imp"}));
    EXPECT_EQ(used()[5], 0.0);
    EXPECT_EQ(geti("ric.sync_out"), 0);
    clear_records();

    // clearing one of two slots keeps the offset; clearing the only one resets it and the transform
    ASSERT_EQ(primitive(0, 6), 1);
    const float trans[3] = {1, 2, 3}, scale = 3;
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(KZvacs_set_matrix_value(obj("ric.mat_out"), trans, m, &scale), 1);
    quiet("seqno", 4);
    ASSERT_EQ(fire("clear"), 1);
    EXPECT_EQ(getr("ric.mat_out.scale"), 3.0);
    EXPECT_EQ(geti("ric.soff_out.axis_on"), 1);
    quiet("seqno", 6);
    ASSERT_EQ(fire("clear"), 1);
    EXPECT_EQ(getr("ric.mat_out.scale"), 1.0);
    EXPECT_EQ(geti("ric.soff_out.axis_on"), 0);
    EXPECT_EQ(getr("ric.soff_out.basesize"), 10.0);
    EXPECT_EQ(geti("ric.msurf_out.all_nnodes"), 0);
    // clear all
    ASSERT_EQ(primitive(1, 9), 1);
    ASSERT_EQ(fire("aclear"), 1);
    EXPECT_EQ(used(), std::vector<double>(10, 0.0));
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
