// Display text modules: colours set by V text, number formats and view-rotation commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generic_fixture.h"

using kz_test::Step;

namespace {

// The annotation objects and the view whose colours the network lets change_color set.
const char* const kScene = R"(group Scene {
  group Kbounds { group Status { float argb[3] = {0.2, 0.2, 0.2}; }; };
  group KedgeGroup { group Status { float rgb[3]; float argb[3]; }; };
  group Koffset { group Status { float rgb1[3]; float rgb2[3]; float argb[3]; }; };
  group Klabels { group Status { group color[3] { double red; double green; double blue; }; }; };
  group Kview3Dc { group KsceneUI { group Status { group Cameras { double red = 0.3; double green = 0.3; double blue = 0.3; }; }; }; };
};
Scene scene;
)";

// Fixture for the display text modules. It keeps one change_color instance, `cc`, linked to the
// scene that the colour checks read back; the other modules are declared by the tests that need
// them.
class DisplayText : public GenericModuleTest {
protected:
    // The scene is loaded before `cc` is added because the link `<-.scene` names it.
    void SetUp() override {
        GenericModuleTest::SetUp();
        load(kScene);
        cc_ = add("change_color", "cc", "relative => <-.scene;");
    }
    // For groups that hold a colour as three separate members; the float arrays are read with
    // values() instead.
    std::vector<double> rgb(const std::string& path) { return {getr(path + ".red"), getr(path + ".green"), getr(path + ".blue")}; }
    OMobj_id cc_ = OMnull_obj;
};

}  // namespace

TEST_F(DisplayText, ColoursBySwitch) {
    // no switch: nothing parsed
    set("cc.accept", 1);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    // The expected values are 0.2f, not 0.2: the member is a float, and widened to double it
    // differs from the double 0.2.
    EXPECT_EQ(values("scene.Kbounds.Status.argb"), (std::vector<double>{0.2f, 0.2f, 0.2f}));

    {
        // Codes and switches are set under the guard, and `accept` only after its scope has
        // closed, so the run acts on the complete set of inputs.
        Quiet q(cc_);
        set("cc.foreground", 7);
        set("cc.background", 8);
        for (const char* s : {"Kbounds", "KedgeGroup", "Koffset", "Klabels", "Kview3Dc"}) set(std::string("cc.") + s, 1);
    }
    set("cc.accept", 2);
    run();
    // 0.5 is exact in float and double alike, so this one vector serves both the float arrays and
    // the double members.
    const std::vector<double> grey = {0.5, 0.5, 0.5};
    for (const char* path : {"scene.Kbounds.Status.argb", "scene.KedgeGroup.Status.rgb", "scene.KedgeGroup.Status.argb",
                             "scene.Koffset.Status.rgb1", "scene.Koffset.Status.rgb2", "scene.Koffset.Status.argb"})
        EXPECT_EQ(values(path), grey) << path;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rgb("scene.Klabels.Status.color[" + std::to_string(i) + "]"), grey);
    // The view takes the background code (8 gives black), while the annotation objects above take
    // the foreground code (7 gives grey).
    EXPECT_EQ(rgb("scene.Kview3Dc.KsceneUI.Status.Cameras"), (std::vector<double>{0, 0, 0}));

    // only the switched objects change
    {
        // Kview3Dc keeps its 1 from the first pass. Kbounds must still show the grey of that pass,
        // though the foreground code is now 4.
        Quiet q(cc_);
        set("cc.foreground", 4);
        set("cc.background", 3);
        set("cc.Kbounds", 0);
        set("cc.KedgeGroup", 0);
        set("cc.Koffset", 0);
        set("cc.Klabels", 0);
    }
    set("cc.accept", 1);
    run();
    EXPECT_EQ(values("scene.Kbounds.Status.argb"), grey);
    EXPECT_EQ(rgb("scene.Kview3Dc.KsceneUI.Status.Cameras"), (std::vector<double>{1, 1, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_TRUE(kit_lines().empty()) << messages();
}

TEST_F(DisplayText, BadCodesParseNothingAndMissingObjectsAreNotReported) {
    {
        // 9 is just past the upper limit. With the view switched on, a colour set despite the
        // error would show in its camera.
        Quiet q(cc_);
        set("cc.Kview3Dc", 1);
        set("cc.foreground", 9);
    }
    set("cc.accept", 1);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" change_color : Error!! parameter(foreground) is not 0-8.",
                                                   " change_color : Error!! KZfunc_change_color"}));
    clear_records();
    {
        // The foreground is now valid, so the check gets as far as the background, just below the
        // lower limit.
        Quiet q(cc_);
        set("cc.foreground", 0);
        set("cc.background", -1);
    }
    set("cc.accept", 1);
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" change_color : Error!! parameter(background) is not 0-8.",
                                                   " change_color : Error!! KZfunc_change_color"}));
    // Plain 0.3 compares equal here because the camera members are doubles.
    EXPECT_EQ(rgb("scene.Kview3Dc.KsceneUI.Status.Cameras"), (std::vector<double>{0.3, 0.3, 0.3}));
    clear_records();

    // without a relative object the text goes to the module's parent, where nothing of it exists
    load("group Holder { change_color cc2 { Kbounds = 1; Klabels = 1; }; };\nHolder holder;");
    // Runs what loading the holder has triggered, so that the count below covers the `accept`
    // event alone.
    run();
    clear_records();
    set("holder.cc2.accept", 1);
    ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_TRUE(kit_lines().empty()) << messages();
    EXPECT_EQ(ERRerror_squashed, 0);
    EXPECT_EQ(values("scene.Kbounds.Status.argb"), (std::vector<double>{0.2f, 0.2f, 0.2f}));
}

TEST_F(DisplayText, NumberFormats) {
    struct Row {
        int type, column;
        const char* added;
        const char* format;
    };
    // Type 0 gives fixed notation, 1 and 5 the exponent form. The column is held to 0-20 (99
    // becomes 20, -4 becomes 0), and the added text is cut to 16 characters. The blank after the
    // number stays even when the text is empty.
    const Row rows[] = {
        {0, 2, "mm", "%.2f mm"},
        {1, 3, "abcdefghijklmnopqrst", "%.3e abcdefghijklmnop"},
        {0, 99, "", "%.20f "},
        {5, -4, "N", "%.0e N"},
        // the user's percent signs stand for themselves
        {0, 1, "%s %n 100%", "%.1f %%s %%n 100%%"},
    };
    add("formatted_str", "fs");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.added);
        set("fs.type", row.type);
        set("fs.column", row.column);
        set("fs.added_str", row.added);
        run();
        EXPECT_EQ(gets("fs.out_formatted"), row.format);
    }
    // the format formats one number and nothing else
    char text[64];
    // This is the format of the last row, so the row with the percent signs must stay last.
    const std::string format = gets("fs.out_formatted");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Only one argument is passed, so an undoubled %s or %n would read one that does not exist.
    // 2.25 is exact in binary, and the tie rounds to the even digit, 2.2.
    std::snprintf(text, sizeof text, format.c_str(), 2.25);
#pragma GCC diagnostic pop
    EXPECT_STREQ(text, "2.2 %s %n 100%");
    // an unreadable added text counts as empty
    ASSERT_EQ(OMunset_val(obj("fs.added_str")), 1);
    set("fs.column", 4);
    run();
    // The type is still 0 from the last row, hence the fixed notation.
    EXPECT_EQ(gets("fs.out_formatted"), "%.4f ");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DisplayText, ViewRotationCommands) {
    add("viewrot_comm", "vr");
    const std::string head = "GDxform_edit.absolute=0;GDtrack_edit.center=1;GDxform_edit.";
    set("vr.type0_go", 1);
    run();
    // No degree has been set yet, so this is the module's default of 90, with the sign turned for
    // the x axis.
    EXPECT_EQ(gets("vr.type0_comm"), head + "x_rot=-90.00;");
    EXPECT_EQ(gets("vr.type1_comm"), "");
    set("vr.degree", 33.335);  // 33.33499... in single precision
    set("vr.type1_go", 1);
    set("vr.type2_go", 1);
    run();
    // type0_go is still 1, yet the new degree must not rewrite a command already given.
    EXPECT_EQ(gets("vr.type0_comm"), head + "x_rot=-90.00;");
    EXPECT_EQ(gets("vr.type1_comm"), head + "y_rot=33.33;");
    EXPECT_EQ(gets("vr.type2_comm"), head + "z_rot=-33.33;");
    // The stamp also reveals a rewrite with the same text, which comparing the strings would miss.
    const int before = stamp("vr.type1_comm");
    set("vr.type1_go", 0);
    run();
    EXPECT_EQ(stamp("vr.type1_comm"), before);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DisplayText, FailuresNameTheParameter) {
    // `accept` is preset so that the update goes on to read the codes. A missing member gives one
    // report only, unlike a code out of range, which gives two.
    expect_failure("change_color", {{"accept", 1}}, "foreground", " change_color : Error!! get parameter(foreground)");
    expect_failure("change_color", {{"accept", 1}}, "Kview3Dc", " change_color : Error!! get parameter(Kview3Dc)");
    expect_failure("formatted_str", {}, "out_formatted", " formatted_str : Error!! set parameter(out_formatted)");
    expect_failure("viewrot_comm", {{"type1_go", 1}}, "type1_comm", " viewrot_comm : Error!! set parameter(type1_comm)");
    // With no go flag set the update still fails, so the degree is read whether or not a rotation
    // is asked for.
    expect_failure("viewrot_comm", {}, "degree", " viewrot_comm : Error!! get parameter(degree)");
}
