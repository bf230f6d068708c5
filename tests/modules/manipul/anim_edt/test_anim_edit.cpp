// The key-frame editor "anim_edit" on a network with the animation group and a view transform: list
// operations, selection, and the key-frame file written, compared line by line and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace {

class AnimEdit : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KanimForm anim; Xform view;");
        add("anim_edit", "ed", "xform => <-.view; iout => <-.anim;");
        run();
    }
    // The view as a key frame of marker value v: a scaled matrix and vectors that tell the frames apart.
    void put_view(float v) {
        const float m[16] = {v, 0, 0, 0, 0, v, 0, 0, 0, 0, v, 0, 0, 0, 0, 1};
        const float x[3] = {v, 2 * v, 3 * v}, c[3] = {v + 0.5f, 0, 0}, o[3] = {0, v, 0}, d[3] = {0, 0, v};
        ASSERT_EQ(KZvacs_set_default_xform_detail(obj("view"), m, x, c, o, d), 1);
    }
    float view_x() {
        float m[16], x[3], c[3], o[3], d[3];
        EXPECT_EQ(KZvacs_get_default_xform_detail(obj("view"), m, x, c, o, d), 1);
        return x[0];
    }
    float frame_x(int i) {
        float m[16], x[3], c[3], o[3], d[3];
        EXPECT_EQ(KZvacs_get_anim_xform(obj("anim"), i, m, x, c, o, d), 1);
        return x[0];
    }
    // A button press: the trigger set to 1 and the network run; the button falls back to 0 quietly.
    void press(const std::string& button) {
        set("ed." + button, 1);
        run();
        Quiet q(obj("ed"));
        set("ed." + button, 0);
    }
    void select(int k) {
        set("ed.fram_sele", k);
        run();
    }
    void add_view(float v, int rate = 10) {
        put_view(v);
        set("ed.edt_out.fram_rate", rate);
        press("fram_add");
    }
    // The labels of the list, entries 0 to num-1.
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int k = 0; k < geti("ed.edt_out.num"); ++k) {
            char* s = nullptr;
            if (OMget_str_array_val(obj("ed.edt_out.labels"), k, &s, 0) == 1 && s) out.emplace_back(s);
            std::free(s);
        }
        return out;
    }
    // The key frames' marker values in list order.
    std::vector<float> frames() {
        std::vector<float> out;
        for (int i = 0; i < geti("anim.nanim"); ++i) out.push_back(frame_x(i));
        return out;
    }
    int nanim() { return geti("anim.nanim"); }
    int total() { return geti("ed.edt_out.total_frame"); }
    int selection() { return geti("ed.fram_sele"); }
};

TEST_F(AnimEdit, AddInsertSelectDeleteAndMoveKeepListAndGroupInStep) {
    add_view(1);
    EXPECT_EQ(nanim(), 1);
    EXPECT_EQ(total(), 1);
    EXPECT_EQ(selection(), 1);
    // the selection the add hands back is the module's own: a later unrelated change puts no key frame back
    put_view(5);
    set("ed.edt_out.fram_rate", 4);
    set("ed.visible", 1);
    run();
    EXPECT_FLOAT_EQ(view_x(), 5);
    EXPECT_EQ(geti("ed.edt_out.fram_rate"), 4);
    add_view(2);
    add_view(3, 5);
    EXPECT_EQ(total(), 21);  // 10 + 10 + 1: the last key frame's own divide never counts
    EXPECT_EQ(labels(), (std::vector<std::string>{"*** FRAME NO. ***", "No.01 div=10", "No.02 div=10", "No.03 div=5"}));
    EXPECT_EQ(values("ed.edt_out.arrdiv"), (std::vector<double>{1, 10, 10, 5}));

    // inserted before key frame 3, the new key frame is number 3 and stays selected
    select(3);
    add_view(9, 7);  // (moves the selection to the new last entry)
    select(3);
    put_view(4);
    set("ed.edt_out.fram_rate", 7);
    press("fram_ins");
    EXPECT_EQ(frames(), (std::vector<float>{1, 2, 4, 3, 9}));
    EXPECT_EQ(selection(), 3);
    EXPECT_EQ(geti("ed.edt_out.now_select"), 3);
    EXPECT_EQ(values("ed.edt_out.arrdiv"), (std::vector<double>{1, 10, 10, 7, 5, 7}));

    // selecting key frame 2 puts the view and its divide back
    select(2);
    EXPECT_FLOAT_EQ(view_x(), 2);
    EXPECT_EQ(geti("ed.edt_out.fram_rate"), 10);

    // change: key frame 2 takes the current view and divide
    put_view(8);
    set("ed.edt_out.fram_rate", 3);
    press("fram_chg");
    EXPECT_EQ(frames(), (std::vector<float>{1, 8, 4, 3, 9}));
    EXPECT_EQ(labels()[2], "No.02 div=3");

    // the last key frame moved up exchanges it with the one before; the total is recounted
    select(5);
    press("fram_up");
    EXPECT_EQ(frames(), (std::vector<float>{1, 8, 4, 9, 3}));
    EXPECT_EQ(selection(), 4);
    EXPECT_EQ(values("ed.edt_out.arrdiv"), (std::vector<double>{1, 10, 3, 7, 7, 5}));
    EXPECT_EQ(total(), 10 + 3 + 7 + 7 + 1);
    press("fram_down");  // back down again
    EXPECT_EQ(frames(), (std::vector<float>{1, 8, 4, 3, 9}));
    EXPECT_EQ(selection(), 5);

    // deleting key frame 1 selects the header
    select(1);
    press("fram_del");
    EXPECT_EQ(frames(), (std::vector<float>{8, 4, 3, 9}));
    EXPECT_EQ(selection(), 0);
    EXPECT_EQ(geti("ed.edt_out.num"), 5);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AnimEdit, RequestsWithoutAKeyFrameToWorkOnChangeNothing) {
    add_view(1);
    add_view(2);
    struct Case {
        const char* button;
        int select;
    } cases[] = {{"fram_ins", 0}, {"fram_chg", 0}, {"fram_del", 0}, {"fram_up", 1},
                 {"fram_down", 2}, {"fram_ins", 7}, {"fram_chg", 7}, {"fram_del", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with entry " + std::to_string(c.select) + " selected");
        {
            Quiet q(obj("ed"));
            set("ed.fram_sele", c.select);
            set("ed.edt_out.now_select", c.select);
        }
        put_view(5);
        press(c.button);
        EXPECT_EQ(frames(), (std::vector<float>{1, 2}));
        EXPECT_EQ(values("ed.edt_out.arrdiv"), (std::vector<double>{1, 10, 10}));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AnimEdit, TheHundredthKeyFrameFitsAndTheNextIsRefused) {
    for (int i = 0; i < 100; ++i) add_view(static_cast<float>(i));
    EXPECT_EQ(nanim(), 100);
    EXPECT_TRUE(reports().empty()) << messages();
    add_view(500);
    EXPECT_EQ(nanim(), 100);
    EXPECT_EQ(geti("ed.edt_out.num"), 101);
    ASSERT_GE(reports().size(), 2u);
    EXPECT_EQ(reports()[0], " anim_edit : Error!! (nanim) parameter is over 100.");
    EXPECT_EQ(reports()[1], " anim_edit : Error!! KZfunc_anim_edit_add");
}

TEST_F(AnimEdit, DeletingTheOnlyKeyFrameOrHidingThePanelEmptiesTheList) {
    add_view(1);
    press("fram_del");
    EXPECT_EQ(nanim(), 0);
    EXPECT_EQ(geti("ed.edt_out.num"), 1);
    EXPECT_EQ(total(), 0);
    add_view(1);
    add_view(2);
    set("ed.visible", 0);
    run();
    EXPECT_EQ(nanim(), 0);
    EXPECT_EQ(geti("ed.edt_out.num"), 1);
    EXPECT_EQ(total(), 0);
    EXPECT_EQ(geti("ed.edt_out.fram_rate"), 10);
    EXPECT_EQ(labels(), (std::vector<std::string>{"*** FRAME NO. ***"}));
}

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(AnimEdit, FileWrittenLineByLineAndReadBack) {
    kz_test::TempDir dir;
    add_view(1.25f, 4);
    add_view(-2, 6);
    const std::string path = dir.file("views.anm");
    set("ed.otname", path);
    run();
    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3u + 15u * 2u);
    const std::vector<std::string> first = {"#VXanim_v50_animation",
                                            "N_MATRIX 2",
                                            "MAT_NO 0",
                                            "DIVIDE 4",
                                            "MATRIX",
                                            "1.250000 0.000000 0.000000 0.000000",
                                            "0.000000 1.250000 0.000000 0.000000",
                                            "0.000000 0.000000 1.250000 0.000000",
                                            "0.000000 0.000000 0.000000 1.000000",
                                            "XLATE",
                                            "1.250000 2.500000 3.750000",
                                            "CENTER",
                                            "1.750000 0.000000 0.000000",
                                            "OCENTER",
                                            "0.000000 1.250000 0.000000",
                                            "DCENTER",
                                            "0.000000 0.000000 1.250000",
                                            "MAT_NO 1",
                                            "DIVIDE 6"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 19), first);
    EXPECT_EQ(lines.back(), "END");

    // read back into an emptied editor: the divides exactly, the transforms to six decimals, header selected
    set("ed.visible", 0);
    run();
    set("ed.visible", 1);
    set("ed.inname", path);
    run();
    EXPECT_EQ(frames(), (std::vector<float>{1.25f, -2}));
    EXPECT_EQ(values("ed.edt_out.arrdiv"), (std::vector<double>{1, 4, 6}));
    EXPECT_EQ(total(), 5);
    EXPECT_EQ(selection(), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string frame_text(int no, int divide, const std::string& x, bool center = true) {
    std::string s = "MAT_NO " + std::to_string(no) + "\r\nDIVIDE " + std::to_string(divide) +
                    "\r\nMATRIX\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\nXLATE\r\n" + x + " 0 0\r\n";
    if (center) s += "CENTER\r\n7 8 9\r\n";
    return s + "OCENTER\r\n0 0 0\r\nDCENTER\r\n0 0 0\r\n";
}

TEST_F(AnimEdit, ForeignFilesWithCrLfMissingSectionsAndNoEnd) {
    kz_test::TempDir dir;
    const std::string path = dir.file("in.anm");
    // another version text, keywords before N_MATRIX skipped, the second key frame without CENTER, no END
    write_file(path, "#VXanim_v40\r\nDIVIDE 99\r\nN_MATRIX 2\r\n" + frame_text(0, 3, "1") +
                         frame_text(1, 8, "2", false));
    set("ed.inname", path);
    run();
    ASSERT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(frames(), (std::vector<float>{1, 2}));
    float m[16], x[3], c[3], o[3], d[3];
    ASSERT_EQ(KZvacs_get_anim_xform(obj("anim"), 1, m, x, c, o, d), 1);
    EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{7, 8, 9}));  // the previous key frame's centre
    // the last key frame is kept although the file ends without END
    EXPECT_EQ(values("ed.edt_out.arrdiv"), (std::vector<double>{1, 3, 8}));
}

TEST_F(AnimEdit, RefusedFilesChangeNothing) {
    kz_test::TempDir dir;
    add_view(1);
    add_view(2);
    struct Case {
        const char* name;
        std::string text;
        const char* report;
    } cases[] = {
        {"empty", "", "file read error."},
        {"magic", "#VYanim\nN_MATRIX 1\n", "This file is not [VOXARA]-animation file."},
        {"too many", "#VXanim\nN_MATRIX 101\n" + frame_text(0, 3, "1") + "END\n", "file read error.(N_MATRIX)"},
        {"no count", "#VXanim\nN_MATRIX\n", "file read error.(N_MATRIX)"},
        {"frame out of range", "#VXanim\nN_MATRIX 1\n" + frame_text(1, 3, "1") + "END\n", "file read error.(MAT_NO)"},
        {"short matrix", "#VXanim\nN_MATRIX 1\nMAT_NO 0\nDIVIDE 1\nMATRIX\n1 0 0 0\n0 1 0\n", "file read error.(MATRIX)"},
        {"no xlate line", "#VXanim\nN_MATRIX 1\nMAT_NO 0\nXLATE\n", "file read error.(XLATE)"},
        {"bad divide", "#VXanim\nN_MATRIX 1\nMAT_NO 0\nDIVIDE x\n", "file read error.(DIVIDE)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_records();
        const std::string path = dir.file("bad" + std::to_string(n++) + ".anm");
        write_file(path, c.text);
        set("ed.inname", path);
        run();
        ASSERT_EQ(reports().size(), 2u) << messages();
        EXPECT_EQ(reports()[0], std::string(" anim_edit : Error!! ") + c.report);
        EXPECT_EQ(reports()[1], " anim_edit : Error!! KZfunc_anim_edit_read");
        EXPECT_EQ(frames(), (std::vector<float>{1, 2}));
        EXPECT_EQ(values("ed.edt_out.arrdiv"), (std::vector<double>{1, 10, 10}));
    }
    clear_records();
    set("ed.inname", dir.file("missing.anm"));
    run();
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports()[0], " anim_edit : Error!! file open error.");
}

TEST_F(AnimEdit, AWriteThatFailsKeepsThePreviousFile) {
    kz_test::TempDir dir;
    add_view(1);
    set("ed.otname", dir.file("no/such/folder/x.anm"));
    run();
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports()[0], " anim_edit : Error!! file open error.");
    const std::string path = dir.file("keep.anm");
    set("ed.otname", path);
    run();
    ASSERT_EQ(lines_of(path).size(), 18u);
    // a count beyond the key frames the group holds: the write stops at the first frame it cannot read
    clear_records();
    set("anim.nanim", 101);
    set("ed.otname", dir.file("other.anm"));
    run();
    set("ed.otname", path);
    run();
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports()[0], " anim_edit : Error!! KZvacs_get_anim_divide");
    const auto after = lines_of(path);
    ASSERT_EQ(after.size(), 18u);
    EXPECT_EQ(after[1], "N_MATRIX 1");
    EXPECT_EQ(after.back(), "END");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

}  // namespace
