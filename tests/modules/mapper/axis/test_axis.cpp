// axis, axis_mesh, axis_bounds, bounds and extender_mesh: ticks and numbers of the ruled axes, the triad, the
// boxes of the frames, the common extent of the mesh blocks and a turned field.
#include "../mapper_fixture.h"

namespace {

// Each test feeds hand-built fields to the modules and reads back what they draw. span() or a
// test's own block supplies the extent, labels() and segment() turn an output into plain values
// that can be compared, and rerun() picks one module's result out of a run of the network after a
// parameter has changed.
class AxisTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("int dummy;");
    }
    // A field of two nodes spanning lo-hi.
    void span(const std::string& name, std::vector<float> lo, std::vector<float> hi) {
        // lo becomes node 0 and hi node 1, so the extent is exactly lo to hi when lo is the
        // smaller in each component.
        std::vector<float> xyz = lo;
        xyz.insert(xyz.end(), hi.begin(), hi.end());
        result(1, xyz, {{"Line", {0, 1}, 2}}, name);
    }
    struct Label {
        std::vector<float> at;
        std::string text;
        // Positions are compared exactly, so expected values are written as float literals such as
        // -0.6f.
        bool operator==(const Label& o) const { return at == o.at && text == o.text; }
    };
    // Text i belongs to node i of the label field. The node count sets the length of the result,
    // and a text that cannot be read comes back as an empty string.
    std::vector<Label> labels(const std::string& path) {
        Mesh m = mesh(path);
        std::vector<Label> out;
        OMobj_id t = obj(path + ".text_values");
        for (size_t i = 0; i < m.nodes(); ++i) {
            char* s = nullptr;
            // s starts as null, so the free below does no harm when the call delivers no string.
            std::string text;
            if (OMget_str_array_val(t, static_cast<int>(i), &s, 0) == 1 && s) text = s;
            std::free(s);
            out.push_back({{m.xyz[3 * i], m.xyz[3 * i + 1], m.xyz[3 * i + 2]}, text});
        }
        return out;
    }
    // The end points of line cell k of an output.
    std::vector<float> segment(const Mesh& m, size_t k) {
        // The connectivity holds two node numbers per line, so line k sits at 2k and 2k + 1. The
        // result is six floats, start point first. k counts through all lines of the output, axes
        // and ticks alike.
        const std::vector<int> c = m.cells("Line");
        std::vector<float> s;
        for (int e : {c[2 * k], c[2 * k + 1]})
            for (int j = 0; j < 3; ++j) s.push_back(m.xyz[3 * e + j]);
        return s;
    }
    int rerun(const std::string& name) {
        // -99 means that the module did not run, which keeps it apart from the results 0 and 1. If
        // it ran more than once, the last result counts.
        int r = -99;
        for (auto& x : run())
            if (x.name == name) r = x.result;
        return r;
    }
};

TEST_F(AxisTest, RuledAxesWithTicksAndNumbers) {
    span("f", {0, 0, 0}, {10, 20, 30});
    add("axis", "ax", "in => <-.f; Xtic = 3; Ytic = 0; Ztic = 1; digit = \"%.1f\";");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("ax.out");
    // x: the line, then three ticks; y: its line alone; z: its line and one tick at the start
    ASSERT_EQ(m.cells("Line").size(), 2u * 7);
    EXPECT_EQ(segment(m, 0), (std::vector<float>{0, 0, 0, 10, 0, 0}));
    // The middle of three ticks on 0-10 is at x = 5. It reaches 1% of the other two extents to
    // each side: 0.2 of 20 in y and 0.3 of 30 in z.
    EXPECT_EQ(segment(m, 2), (std::vector<float>{5, -0.2f, -0.3f, 5, 0.2f, 0.3f}));
    EXPECT_EQ(segment(m, 4), (std::vector<float>{0, 0, 0, 0, 20, 0}));
    EXPECT_EQ(segment(m, 6), (std::vector<float>{-0.1f, -0.2f, 0, 0.1f, 0.2f, 0}));
    EXPECT_EQ(labels("ax.label1"), (std::vector<Label>{{{10, 0, 0}, "X"}, {{0, 20, 0}, "Y"}, {{0, 0, 30}, "Z"}}));
    // Numbers stand 3% of the other extents below the axis, here 0.6 of 20 and 0.9 of 30. The y
    // axis has no ticks and therefore no numbers.
    EXPECT_EQ(labels("ax.label2"), (std::vector<Label>{{{0, -0.6f, -0.9f}, "0.0"},
                                                       {{5, -0.6f, -0.9f}, "5.0"},
                                                       {{10, -0.6f, -0.9f}, "10.0"},
                                                       {{-0.3f, -0.6f, 0}, "0.0"}}));
    // a negative offset moves the axes out; the ticks stay on the region
    set("ax.offset", -0.1);
    EXPECT_EQ(rerun("ax"), 1);
    m = mesh("ax.out");
    // The offset is a fraction of each extent: 0.1 of 10, 20 and 30 moves the corner to (-1, -2,
    // -3), and the x axis grows at both ends to -1..11.
    EXPECT_EQ(segment(m, 0), (std::vector<float>{-1, -2, -3, 11, -2, -3}));
    EXPECT_EQ(segment(m, 1)[0], 0.0f);
    EXPECT_EQ(segment(m, 3)[0], 10.0f);
    // the triad
    set("ax.offset", 0.0);
    set("ax.mode", 1);
    EXPECT_EQ(rerun("ax"), 1);
    m = mesh("ax.out");
    ASSERT_EQ(m.cells("Line").size(), 6u);
    // In this mode a line runs from the tip to the origin, and its length is a fifth of its own
    // axis' extent: 2 of 10 in x, 6 of 30 in z, and 4 of 20 for the Y label below.
    EXPECT_EQ(segment(m, 0), (std::vector<float>{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(segment(m, 2), (std::vector<float>{0, 0, 6, 0, 0, 0}));
    EXPECT_EQ(labels("ax.label1")[1], (Label{{0, 4, 0}, "Y"}));
    EXPECT_TRUE(labels("ax.label2").empty());
    // no axes
    set("ax.mode", 3);
    EXPECT_EQ(rerun("ax"), 1);
    EXPECT_TRUE(mesh("ax.out").xyz.empty());
    EXPECT_TRUE(labels("ax.label1").empty());
}

TEST_F(AxisTest, NumbersAreCutAndHostileFormatsFallBack) {
    span("f", {0, 0, 0}, {1e30f, 1, 1});
    add("axis_bounds", "ab", "in => <-.f; Xtic = 2; Ytic = 0; Ztic = 0; digit = \"%.20f\";");
    // Label 1 is the tick at 1e30. In full the format would give 31 digits, a point and 20
    // decimals, 52 characters; 16 remain.
    EXPECT_EQ(labels("ab.label2")[1].text.size(), 16u);
    set("ab.digit", "%s%n");
    EXPECT_EQ(rerun("ab"), 1);
    // %s and %n both expect a pointer where a number is passed, so the format must not reach the
    // printing call. The number appears in general notation instead.
    EXPECT_EQ(labels("ab.label2")[1].text, "1e+30");
}

TEST_F(AxisTest, BoundsAndTheTransformedBox) {
    span("f", {0, 0, 0}, {1, 2, 3});
    add("bounds", "bx", "in => <-.f;");
    Mesh m = mesh("bx.out");
    // Corners 0-3 go round the face at the lowest z and 4-7 repeat them at the highest z, so
    // corner 6 is opposite corner 0.
    EXPECT_EQ(m.xyz, (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 2, 0, 0, 2, 0, 0, 0, 3, 1, 0, 3, 1, 2, 3, 0, 2, 3}));
    // Twelve edges: the lower ring, the four uprights and the upper ring.
    EXPECT_EQ(m.cells("Line"), (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 5, 6, 6, 7, 7, 4}));
    // axis_bounds: the field turned 90 degrees about z around its origin, then moved by (5, 0, 0)
    const std::vector<float> turn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The matrix works on row vectors: its first row sends x to +y and its second sends y to -x.
    // Corner (1, 2, 3) thus becomes (-2, 1, 3), and (3, 1, 3) after the shift.
    set_array("f.xform.mat", OM_TYPE_FLOAT, turn);
    set_array("f.xform.xlate", OM_TYPE_FLOAT, std::vector<float>{5, 0, 0});
    add("axis_bounds", "ab", "in => <-.f; mode = 0;");
    m = mesh("ab.out");
    ASSERT_EQ(m.nodes(), 8u);
    // (x, y) -> (-y, x) + (5, 0): the box x 3..5, y 0..1
    EXPECT_EQ(std::vector<float>(m.xyz.begin(), m.xyz.begin() + 3), (std::vector<float>{3, 0, 0}));
    // Offset 18 is node 6, the far corner, so together with node 0 it fixes the whole box.
    EXPECT_EQ(std::vector<float>(m.xyz.begin() + 18, m.xyz.begin() + 21), (std::vector<float>{5, 1, 3}));
    EXPECT_TRUE(labels("ab.label1").empty());
    EXPECT_TRUE(reports().empty()) << messages();
    // empty fields: nothing drawn, no report
    EXPECT_EQ(FLDset_nnodes(obj("f"), 0), 1);
    run();
    EXPECT_TRUE(mesh("bx.out").xyz.empty());
    EXPECT_TRUE(mesh("ab.out").xyz.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AxisTest, CommonExtentOfTheUsedMeshBlocks) {
    load("KmultiBase mb;");
    // The node count and nspace are set before the coordinates, because the array's length has to
    // be their product.
    auto block = [&](int slot, std::vector<float> xyz) {
        OMobj_id f = obj("mb.fields[" + std::to_string(slot) + "]");
        EXPECT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xyz.size() / 3)), 1);
        EXPECT_EQ(FLDset_nspace(f, 3), 1);
        EXPECT_EQ(FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1);
    };
    block(0, {0, 0, 0, 1, 1, 1});
    // The seven entries of roigrp stand for slots 0-6 and those of impgrp for the slots from 7 on,
    // so slot 8 is switched on by impgrp[1].
    block(8, {-1, 2, 0, 0, 3, 5});
    block(2, {-50, -50, -50, 50, 50, 50});  // not used
    set_array("mb.roigrp", OM_TYPE_INT, std::vector<int>{1, 1, 0, 0, 0, 0, 0});  // slot 1 used but empty
    set_array("mb.impgrp", OM_TYPE_INT, std::vector<int>{0, 1, 0, 0, 0, 0, 0});
    add("extender_mesh", "ex", "in => <-.mb;");
    // Block 8 gives the lowest x and the highest y and z, block 0 the lowest y and the highest x.
    // Slot 2 would have widened the extent to -50..50.
    EXPECT_EQ(mesh("ex.out").xyz, (std::vector<float>{-1, 0, 0, 1, 3, 5}));
    add("axis_mesh", "am", "in => <-.mb; mode = 1; axislen = 1;");
    // With axislen 1 the arms span the full extent, so Z stands at the lowest x and y and the
    // highest z.
    EXPECT_EQ(labels("am.label1")[2], (Label{{-1, 0, 5}, "Z"}));
    EXPECT_TRUE(reports().empty()) << messages();
    set_array("mb.roigrp", OM_TYPE_INT, std::vector<int>(7, 0));
    set_array("mb.impgrp", OM_TYPE_INT, std::vector<int>(7, 0));
    run();
    EXPECT_TRUE(mesh("ex.out").xyz.empty());
    EXPECT_TRUE(mesh("am.out").xyz.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AxisTest, AFieldOfTwoDimensionsIsRefused) {
    span("f", {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(FLDset_nspace(obj("f"), 2), 1);
    load("axis ax { in => <-.f; };\nbounds bx { in => <-.f; };");
    run();
    // Each module reports twice, first the failed check and then the function that gave up, and
    // the failure of axis does not keep bounds from running.
    EXPECT_EQ(reports(), (std::vector<std::string>{" axis : Error!! nspace is not 3.", " axis : Error!! KZfunc_axis",
                                                    " bounds : Error!! nspace is not 3.",
                                                    " bounds : Error!! KZfunc_bounds"}));
}

}  // namespace
