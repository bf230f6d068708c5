// Recorded 2D drawing into views, and the start-up stand-ins.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gfx_gd.h"
#include "kit.h"
#include "kit_libfuncs.h"

namespace {

// Runs the 2D drawing calls, the start-up function tables and the View module against a freshly
// reset kit, then reads back what the recorder kept. Drawing goes through the GDview that
// GDget_local hands out for an object; each recorded call is stored under that object with the
// colour, width and font in force, and kz::gfx::calls returns the list. The fixture loads four
// root objects for this and collects reported error texts in errors. The View tests load their own
// V text and need run_updates before a window exists or changes.
class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        kz::kit::reset();
        kz::gfx::reset();
        kz::kit::set_error_sink([this](const kz::kit::ErrorRecord& r) { errors.push_back(r.text); });
        ASSERT_EQ(kz::kit::load_v_text("int win; int loose; int link => win; int &nowhere;"), 1);
    }
    void TearDown() override {
        kz::gfx::reset();
        kz::kit::reset();
        // The sink holds a pointer to this fixture, so it has to go before the fixture does. It is
        // removed after the resets, so that anything they report still finds a live errors vector.
        kz::kit::set_error_sink(nullptr);
    }
    OMobj_id obj(const char* name) { return OMfind_str_subobj(OMroot_obj(), name, OM_OBJ_RD); }
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(GfxTest, DrawingIsRecordedWithTheStateInForce) {
    // no window yet: a record without window or state; the null object has none at all
    GDview* v = GDget_local(obj("win"), GDview_init);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Winfo, nullptr);
    EXPECT_EQ(v->State, nullptr);
    EXPECT_EQ(GDget_local(OMnull_obj, GDview_init), nullptr);
    EXPECT_EQ(GDget_local(obj("nowhere"), GDview_init), nullptr);

    kz::gfx::attach_window(obj("win"), 320, 200);
    // v was fetched before the window existed and is not fetched again, so attach_window must fill
    // in the existing record; a replaced record would leave v stale here.
    ASSERT_NE(v->Winfo, nullptr);
    EXPECT_EQ(v->Winfo->w, 320);
    EXPECT_EQ(v->Winfo->h, 200);
    // a link reaches the same view
    EXPECT_EQ(GDget_local(obj("link"), GDview_init), v);

    GDview_call_func(v, "view_refresh", 0);
    GDstate_set_drawable(v, 1);
    GDstack_push(v);
    const float red[3] = {1, 0, 0};
    GDstate_set_color(v, red);
    GDstate_set_line_width(v, 2);
    GDstate_set_draw_mode(v, 0);
    GDstate_set_line_style(v, 0);
    // Three points as x, y pairs, so the count passed with them is 3 although the array has six
    // numbers.
    const short pts[6] = {9, 9, 9, 190, 310, 190};
    EXPECT_EQ(GD2d_draw_polyline(v->State, 3, pts, nullptr, nullptr, 0), 1);
    GDstack_pop(v);
    GDstate_set_font(v, "Segoe UI");
    const short at[2] = {20, 80};
    EXPECT_EQ(GD2d_draw_text(v->State, "CT 100", at), 1);
    // The count is in points and 3 leaves one corner without a partner. The refused call must not
    // be recorded either: the name list below ends with GD2d_draw_text.
    EXPECT_EQ(GD2d_draw_rects(v->State, 3, pts), 0);  // corners come in pairs

    auto calls = kz::gfx::calls(obj("win"));
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"GDview_call_func", "GDstate_set_drawable", "GDstack_push",
                                               "GDstate_set_color", "GDstate_set_line_width",
                                               "GDstate_set_draw_mode", "GDstate_set_line_style",
                                               "GD2d_draw_polyline", "GDstack_pop", "GDstate_set_font",
                                               "GD2d_draw_text"}));
    EXPECT_EQ(calls[0].text, "view_refresh");
    EXPECT_EQ(calls[7].ints, (std::vector<int>{9, 9, 9, 190, 310, 190}));
    // The red set three calls earlier is copied into the polyline's own record, so the later pop
    // does not alter it.
    EXPECT_EQ(calls[7].floats, (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(calls[7].line_width, 2);
    // the pop restored the colour and width pushed before them
    EXPECT_EQ(calls[10].floats, (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(calls[10].line_width, 1);
    // The font was set after the pop, so it is still in force for the text.
    EXPECT_EQ(calls[10].font, "Segoe UI");
    EXPECT_EQ(calls[10].text, "CT 100");
    EXPECT_TRUE(kz::gfx::calls(obj("loose")).empty());
}

TEST_F(GfxTest, StartUpFunctionsAreCompleteAndReportOnce) {
    // Indexed by group number from 1, so entry 0 is only a filler. The other eight add up to the
    // 321 checked below: 2 + 9 + 54 + 8 + 4 + 40 + 3 + 201.
    const int want[9] = {0, 2, 9, 54, 8, 4, 40, 3, 201};
    std::set<std::string> names;
    int total = 0;
    for (int g = 1; g <= 8; ++g) {
        int n = -1;
        const kz::kit::LibraryFunction* t = kz::kit::library_functions(g, &n);
        // Fatal on purpose: the loop below indexes the table with n, which must not run on a wrong
        // count.
        ASSERT_EQ(n, want[g]) << "group " << g;
        for (int i = 0; i < n; ++i) {
            EXPECT_NE(t[i].func, nullptr);
            names.insert(t[i].name);
        }
        total += n;
    }
    EXPECT_EQ(total, 321);
    EXPECT_EQ(names.size(), 321u);  // every name once
    // Starts at 7 so that the 0 expected below proves the call wrote the count for a group that
    // does not exist.
    int n = 7;
    EXPECT_EQ(kz::kit::library_functions(9, &n), nullptr);
    EXPECT_EQ(n, 0);
    const kz::kit::LibraryFunction* k1 = kz::kit::library_functions(1, &n);
    EXPECT_STREQ(k1[0].name, "UIdisplayUpdate");

    // a stand-in reports "not available" on its first call only
    const size_t before = kz::kit::stand_ins_called();
    EXPECT_EQ(DVthreshold_update(obj("win"), 2, 0), 0);
    EXPECT_EQ(DVthreshold_update(obj("win"), 2, 0), 0);
    // Two calls raise the counter by one, so it counts the functions reached and not the calls.
    EXPECT_EQ(kz::kit::stand_ins_called(), before + 1);
    int reports = 0;
    for (const auto& e : errors) reports += e.find("DVthreshold_update: not available") != std::string::npos;
    EXPECT_EQ(reports, 1);
    // the real ones
    EXPECT_EQ(GDview_init(obj("loose"), 1, 0), 1);
    EXPECT_EQ(PALvirt_Desc__stub()->nfields, 0);
    EXPECT_EQ(KITadd_ag_named_funcs(nullptr, nullptr), 1);
}

TEST_F(GfxTest, AViewGivesItselfAWindowOfItsSize) {
    ASSERT_EQ(kz::kit::load_v_text("View v { width = 300; height = 200; };"), 1);
    kz::kit::run_updates();
    GDview* v = GDget_local(obj("v"), GDview_init);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->Winfo, nullptr) << "the View's update attached its window";
    EXPECT_EQ(v->Winfo->w, 300);
    EXPECT_EQ(v->Winfo->h, 200);
    // Only the member changes here; the window takes the new width in the next run_updates, and
    // Winfo is read through v again afterwards.
    OMset_name_int_val(obj("v"), OMstr_to_name("width"), 120);
    kz::kit::run_updates();
    EXPECT_EQ(v->Winfo->w, 120);
    // no size, no window: modules draw nothing into it
    OMset_name_int_val(obj("v"), OMstr_to_name("height"), 0);
    kz::kit::run_updates();
    EXPECT_EQ(v->Winfo, nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GfxTest, TheMembersOfAGroupAndItsTypeAreFoundInOrder) {
    ASSERT_EQ(kz::kit::load_v_text("group Shown : View_Field { int extra = 1; };\n"
                                   "View v { View_Field a; int n = 2; Shown b; };\n"
                                   "group &to_v => v;"),
              1);
    OMobj_id v = obj("v");
    int n = 0;
    ASSERT_EQ(OMget_num_subobjs(v, &n), 1);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        OMobj_id c;
        ASSERT_EQ(OMget_array_subobj(v, i, &c, 0), 1);
        // Members come by index in declaration order, a, n, b, and the type test drops n, which
        // leaves a and b in that order.
        if (kz::kit::is_of_type(c, "View_Field")) names.push_back(OMname_to_str(OMret_obj_name(c)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"})) << "a derived type counts, an int does not";
    OMobj_id c;
    // Valid indices run from 0 to n - 1, so n itself and -1 both have to fail.
    EXPECT_EQ(OMget_array_subobj(v, n, &c, 0), 0);
    EXPECT_EQ(OMget_array_subobj(v, -1, &c, 0), 0);
    // a reference stands for its target
    int m = 0;
    ASSERT_EQ(OMget_num_subobjs(obj("to_v"), &m), 1);
    EXPECT_EQ(m, n);
    EXPECT_TRUE(kz::kit::is_of_type(obj("to_v"), "View"));
    EXPECT_FALSE(kz::kit::is_of_type(obj("win"), "View"));
    EXPECT_FALSE(kz::kit::is_of_type(obj("nowhere"), "View"));
}
