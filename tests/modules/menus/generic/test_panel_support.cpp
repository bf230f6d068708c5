// Panel support modules: stepper state, joined labels, child dragging and opening documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generic_fixture.h"
#include "menus/generic/KZgeneric.h"
#include "misc/KZpaths.h"
#include "fake_helpers.h"
#include "test_util.h"

using kz_test::Step;

namespace {

class PanelSupport : public GenericModuleTest {};

}  // namespace

TEST_F(PanelSupport, StepperStepsAndFlags) {
    // The integer step is cut to the room left below the maximum: 10 - 8 leaves 2 of the 5, 10 - 3
    // leaves room for the full 5, and at 10 it is 0. Some steps preset the output to 1 or 0.25, so
    // that a value left alone can be told from a computed one.
    play("play_set",
         {
             {{{"ImaxVal", 10}, {"Ivalue", 8}, {"IincVal", 5}},
              {{"out_iincre", 2}, {"nrangeFlg", 1}, {"nminFlg", 1}, {"nmaxFlg", 1}}},
             {{{"Ivalue", 3}}, {{"out_iincre", 5}}},
             {{{"Ivalue", 3}}, {{"out_iincre", 5}}, {"out_iincre", "nrangeFlg", "nminFlg", "nmaxFlg"}},
             // at the maximum
             {{{"out_iincre", 1}, {"Ivalue", 10}}, {{"out_iincre", 0}, {"nmaxFlg", 0}, {"nminFlg", 1}}},
             // an empty range writes no step
             {{{"out_iincre", 1}, {"IminVal", 10}}, {{"out_iincre", 1}, {"nrangeFlg", 0}, {"nminFlg", 0}},
              {"out_iincre"}},
             // real stepping is never reduced, and not published for an empty range
             {{{"FmaxVal", 1.0}, {"Fvalue", 0.9}, {"FincVal", 0.5}, {"mode", 1}},
              {{"out_fincre", 0.5}, {"nrangeFlg", 1}, {"nminFlg", 1}, {"nmaxFlg", 1}}},
             {{{"out_fincre", 0.25}, {"FmaxVal", 0.0}}, {{"out_fincre", 0.25}, {"nrangeFlg", 0}, {"nmaxFlg", 0}},
              {"out_fincre"}},
         },
         "out_iincre = 1;");
}

TEST_F(PanelSupport, JoinedLabels) {
    add("multi_label_ui", "m", "in_string0 = \"Young\"; in_string1 = \"Poisson\"; in_string2 = \"density\";");
    set("m.height", 12);
    set("m.mode", 1);
    set("m.column", 3);
    run();
    EXPECT_EQ(geti("m.out_column"), 3);
    // Mode 1 counts two lines for each label, the last one included: 3 x 2 x 12 = 72, although the
    // joined text has only five lines. Mode 0 gives 3 x 12 = 36.
    EXPECT_EQ(geti("m.out_height"), 72);
    EXPECT_EQ(gets("m.out_string"), "Young\n\nPoisson\n\ndensity");
    set("m.mode", 0);
    run();
    EXPECT_EQ(geti("m.out_height"), 36);
    EXPECT_EQ(gets("m.out_string"), "Young\nPoisson\ndensity");
    // 25 labels at the most, long ones whole: nothing is cut
    const std::string long_label(300, 'x');
    std::string all;
    for (int i = 0; i < 25; ++i) {
        set("m.in_string" + std::to_string(i), long_label + std::to_string(i));
        // The separator goes before each label but the first, so the expected text has no newline
        // at its end.
        all += (i ? "\n" : "") + long_label + std::to_string(i);
    }
    set("m.column", 40);
    run();
    EXPECT_EQ(geti("m.out_column"), 25);
    EXPECT_EQ(gets("m.out_string"), all);
    // Makes sure the case stays a long one: ten labels of 301 characters, fifteen of 302 and 24
    // newlines make 7564.
    EXPECT_GT(all.size(), 2048u);
    set("m.column", 0);
    run();
    EXPECT_EQ(geti("m.out_column"), 0);
    EXPECT_EQ(gets("m.out_string"), "");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PanelSupport, ChildFollowsThePointerInsideItsParent) {
    // The press point is stored in stockX and stockY only once active is set. The child then moves
    // by the pointer's distance from it: 140 + (15 - 5) = 150, which is also the limit 200 - 50,
    // so moving on to 35 writes nothing. Downwards the limit is 100 - 40 = 60. A child wider than
    // its parent, 250 against 200, is put at 0.
    play("move_proc",
         {
             {{{"mouseX", 5}, {"mouseY", 6}, {"mouseState", 1}}, {{"stockX", 0}, {"childX", 140}}, {"childX"}},
             {{{"active", 1}, {"mouseState", 1}}, {{"stockX", 5}, {"stockY", 6}, {"childX", 140}}, {"childX"}},
             {{{"mouseX", 15}, {"mouseState", 2}}, {{"childX", 150}, {"childY", 20}}},
             {{{"mouseX", 35}}, {{"childX", 150}}, {"childX", "childY"}},  // held at the right edge
             {{{"mouseX", -200}, {"mouseY", 100}}, {{"childX", 0}, {"childY", 60}}},
             {{{"childWidth", 250}, {"mouseX", 10}}, {{"childX", 0}}},
             {{{"childHeight", 100}, {"mouseY", 7}}, {{"childY", 0}}},
         },
         "parentWidth = 200; parentHeight = 100; childWidth = 50; childHeight = 40; childX = 140; childY = 20;");
}

TEST_F(PanelSupport, DocumentsOpenOnceThroughTheOpener) {
    kz_test::TempDir dir;
    const std::string opener = kz_test::install_fake(dir.path(), "opener", "exit 0\n");
    // The opener is shared state outside the fixture, so the old one is kept and put back on the
    // last line. The checks in between are EXPECTs, which carry on after a failure; an ASSERT
    // there could skip the restore.
    const std::string previous = kz::menus::document_opener();
    kz::menus::set_document_opener(opener);
    std::ofstream(dir.file("manual.pdf")) << "%PDF\n";
    // The script really exists, so its refusal below cannot be put down to a missing file.
    std::ofstream(dir.file("setup.sh")) << "echo\n";

    add("shell_execute", "m");
    // fewer than three characters: nothing, and the trigger stays
    set("m.file_to_path", "ab");
    set("m.execute", 1);
    run();
    EXPECT_EQ(geti("m.execute"), 1);
    EXPECT_FALSE(std::filesystem::exists(opener + ".args"));

    set("m.file_to_path", dir.file("manual.pdf"));
    set("m.execute", 1);
    run();
    EXPECT_EQ(geti("m.execute"), 0);
    EXPECT_NE(kz_test::read_text(opener + ".args").find(dir.file("manual.pdf") + "\n"), std::string::npos);
    // The record is removed after each successful opening; otherwise the later checks that nothing
    // was opened would find the old one.
    std::filesystem::remove(opener + ".args");
    set("m.file_to_path", dir.file("other.pdf"));  // a path alone opens nothing
    run();
    EXPECT_FALSE(std::filesystem::exists(opener + ".args"));

    // a name in the installation folder (studio's start-up installs the expander)
    kz::install_xp_path_expander();
    // Entry 0 is set to the temporary folder, so $XP_PATH<0>/manual.pdf must reach the opener as
    // the full path of the file created above.
    kz::kit::set_path(0, dir.path());
    set("m.file_to_path", "$XP_PATH<0>/manual.pdf");
    set("m.execute", 2);
    run();
    EXPECT_NE(kz_test::read_text(opener + ".args").find(dir.file("manual.pdf") + "\n"), std::string::npos);
    std::filesystem::remove(opener + ".args");

    // a script is refused, not run; the trigger is reset all the same
    set("m.file_to_path", dir.file("setup.sh"));
    set("m.execute", 1);
    run();
    EXPECT_EQ(geti("m.execute"), 0);
    EXPECT_FALSE(std::filesystem::exists(opener + ".args"));
    EXPECT_TRUE(reports().empty()) << messages();

    // a name too long to resolve is reported
    set("m.file_to_path", "/" + std::string(600, 'p'));
    set("m.execute", 1);
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" shell_execute : Error!! KZfutil_get_name"}));
    kz::menus::set_document_opener(previous);
}

TEST_F(PanelSupport, FailuresNameTheParameter) {
    expect_failure("play_set", {}, "IincVal", " play_set : Error!! get parameter(IincVal)");
    expect_failure("play_set", {{"ImaxVal", 3}}, "nminFlg", " play_set : Error!! get parameter(nminFlg)");
    // The name in a report can differ from the module's type: multi_label_ui reports as multilab.
    expect_failure("multi_label_ui", {{"column", 2}}, "out_string", " multilab : Error!! set parameter(out_string)");
    expect_failure("move_proc", {{"active", 1}}, "childY", " move_proc : Error!! get parameter(childY)");
    expect_failure("shell_execute", {}, "execute", " shell_execute : Error!! get parameter(execute)");
}
