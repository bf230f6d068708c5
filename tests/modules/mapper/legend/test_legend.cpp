// legend: the continuous bar, blocks and bands at levels with their numbers and title, the level count
// clamped, the fixed extent and the number format taken from the user only when it is a safe one.
#include "../mapper_fixture.h"
#include "mapper/common/numfmt.h"

namespace {

// Draws legends from level sets and compares mesh, node values and labels with numbers worked out
// by hand. The fixture loads a four-level object and one legend, lg, that is 1 wide and 2 high;
// tests change its parameters, call rerun() and read lg.out and lg.label. Parameters stay set
// within a test, so the order of its steps matters. NumberFormat calls format_number directly, and
// the last test drives refused formats through the module.
class LegendTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        // the level object as levels_set writes it
        load("group KlevelSet { int nLevel = 4; double minValue = 0; double maxValue = 30; "
             "float values[nLevel] = {0, 10, 20, 30}; }; KlevelSet lv;");
        add("legend", "lg", "in => <-.lv; xorg = 0; yorg = 0; zorg = 0; width = 1; height = 2; info = \"Stress\";");
    }
    int rerun() {
        int r = -99;
        for (auto& x : run())
            if (x.name == "lg") r = x.result;
        return r;
    }
    struct Label {
        float x, y;
        std::string text;
        // Positions are compared exactly, so an expected value has to round to the same float as
        // the module's.
        bool operator==(const Label& o) const { return x == o.x && y == o.y && text == o.text; }
    };
    std::vector<Label> labels() {
        Mesh m = mesh("lg.label");
        std::vector<Label> out;
        OMobj_id t = obj("lg.label.text_values");
        for (size_t i = 0; i < m.nodes(); ++i) {
            char* s = nullptr;
            std::string text;
            // The text stays empty when the read fails; a string that is returned must be freed
            // here.
            if (OMget_str_array_val(t, static_cast<int>(i), &s, 0) == 1 && s) text = s;
            std::free(s);
            out.push_back({m.xyz[3 * i], m.xyz[3 * i + 1], text});
        }
        return out;
    }
};

TEST_F(LegendTest, ContinuousBarWithItsNumbersAndTitle) {
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("lg.out");
    // 256 rows of two nodes give 512, with 255 quads between the rows. The first two rows are
    // nodes 0, 1 and 2, 3, so the quad goes round as 0, 1, 3, 2.
    EXPECT_EQ(m.nodes(), 512u);
    ASSERT_EQ(m.cells("Quad").size(), 4u * 255);
    EXPECT_EQ(std::vector<int>(m.conn[0].begin(), m.conn[0].begin() + 4), (std::vector<int>{0, 1, 3, 2}));
    const std::vector<float> v = node_values("lg.out");
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[511], 1.0f);
    EXPECT_EQ(m.xyz[511 * 3 + 1], 2.0f);
    const std::vector<Label> want = {{1.03f, 0, "0"},   {1.03f, 0.5f, "0.25"}, {1.03f, 1, "0.5"},
                                     {1.03f, 1.5f, "0.75"}, {1.03f, 2, "1"}, {0, 2.05f, "Stress"}};
    EXPECT_EQ(labels(), want);
    float lo[3], hi[3];
    ASSERT_EQ(FLDget_coord_extent(obj("lg.out"), lo, hi), 1);
    // The extent is a set -5 to 5, not the bounds of the 1 x 2 bar.
    EXPECT_EQ(lo[0], -5.0f);
    EXPECT_EQ(hi[2], 5.0f);
    // the level count is clamped to 2 ... 256
    for (auto [sblock, numbers] : {std::pair{1, 2}, {0, 2}, {300, 256}}) {
        set("lg.sblock", sblock);
        EXPECT_EQ(rerun(), 1);
        // The title adds one label to the numbers, so 300 levels, cut to 256, give 257.
        EXPECT_EQ(labels().size(), static_cast<size_t>(numbers) + 1) << sblock;
    }
    set("lg.visible", 0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_TRUE(mesh("lg.out").xyz.empty());
    EXPECT_TRUE(labels().empty());
}

TEST_F(LegendTest, BlocksAndBandsAtTheLabelledLevels) {
    set("lg.cont_mode", 1);
    set("lg.step_sblock", 2);
    EXPECT_EQ(rerun(), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("lg.out");
    EXPECT_EQ(m.cells("Quad").size(), 12u);  // three blocks
    const std::vector<float> v = node_values("lg.out");
    ASSERT_EQ(v.size(), 12u);
    // A block takes the middle of its two levels: (0 + 10) / 2 = 5, then 15 and 25. It has four
    // nodes of its own, so the blocks start at 0, 4 and 8.
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[4], 15.0f);
    EXPECT_EQ(v[8], 25.0f);
    const float y20 = 20.0f / 30 * 2;
    // A step of 2 labels levels 0 and 2, and the last level is labelled too although the step
    // misses it.
    EXPECT_EQ(labels(), (std::vector<Label>{{1.03f, 0, "0"}, {1.03f, y20, "20"}, {1.03f, 2, "30"}, {0, 2.05f, "Stress"}}));
    set("lg.cont_mode", 2);
    EXPECT_EQ(rerun(), 1);
    m = mesh("lg.out");
    ASSERT_EQ(m.cells("Quad").size(), 12u);  // bands at 0, 20 and 30
    // A band starts 0.007 below its level, and its nodes carry the level itself, not a middle
    // value.
    EXPECT_NEAR(m.xyz[1], -0.007f, 1e-7);
    EXPECT_NEAR(m.xyz[4 * 3 + 1], y20 - 0.007f, 1e-6);
    EXPECT_EQ(node_values("lg.out")[4], 20.0f);
    // a range of zero width spaces the levels evenly
    set("lv.maxValue", 0.0);
    EXPECT_EQ(rerun(), 1);
    // Minimum and maximum are both 0, so the height can't come from the value: index 2 of 0 to 3
    // goes to 2 x 2 / 3 = 1.33.
    EXPECT_NEAR(labels()[1].y, 2.0f * 2 / 3, 1e-6);
    // other modes: the title only
    set("lg.cont_mode", 3);
    EXPECT_EQ(rerun(), 1);
    EXPECT_TRUE(mesh("lg.out").xyz.empty());
    EXPECT_EQ(labels().size(), 1u);
}

TEST_F(LegendTest, AShortValueArrayDrawsTheLevelsItHolds) {
    load("group KshortSet { int nLevel = 4; double minValue = 0; double maxValue = 30; float values[2] = {0, 10}; }; "
         "KshortSet lv2;");
    load("legend lg2 { in => <-.lv2; cont_mode = 1; };");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    // Two values bound one block, hence four connectivity entries, although nLevel says 4.
    EXPECT_EQ(mesh("lg2.out").cells("Quad").size(), 4u);
}

TEST(NumberFormat, OnlyOneFloatingConversionIsUsed) {
    struct Case {
        const char* fmt;
        const char* out;
    };
    const Case cases[] = {
        {"%.3g", "0.25"},        {"%8.2f", "    0.25"}, {"%+.1e", "+2.5e-01"}, {"%.2f MPa %%", "0.25 MPa %"},
        {"%s", "0.25"},          {"%n", "0.25"},       {"%f %f", "0.25"},      {"%", "0.25"},
        {"%*g", "0.25"},         {"%1$f", "0.25"},     {"%Lf", "0.25"},        {"%d", "0.25"},
        {"no number", "0.25"},   {"%9999f", "0.25"},   {"", "0.25"},
    };
    // A refused format gives the plain number. "%%" is literal text and doesn't count as a second
    // conversion, while "%*g" is refused, as its width would need an argument of its own.
    for (const Case& c : cases) EXPECT_EQ(kz::mapper::format_number(c.fmt, 0.25, 32), c.out) << c.fmt;
    // The last argument caps the length: 8 characters remain of the 22 that "%.20f" would print.
    EXPECT_EQ(kz::mapper::format_number("%.20f", 1.0, 8), "1.000000");
    EXPECT_EQ(kz::mapper::format_number(nullptr, 2.0, 32), "2");
}

TEST_F(LegendTest, HostileDigitTextsFallBack) {
    for (const char* digit : {"%s", "%n", "%f%f", "%"}) {
        set("lg.digit", digit);
        EXPECT_EQ(rerun(), 1);
        // Label 1 is the number a quarter of the way up the continuous bar, so the plain form of
        // 0.25 shows that the format was not used.
        EXPECT_EQ(labels()[1].text, "0.25") << digit;
    }
}

}  // namespace
