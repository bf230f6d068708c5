// view_multitype ("vm"): the two viewers laid out by mode; view_normalize ("vn"): the default view transform
// written once per activation.
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using Doubles = std::vector<double>;

// Tests blank the outputs to -1, set the client size, rate and mode, run the module and compare
// the outputs as one vector. A -1 that remains therefore means that the module did not write that
// output.
class ViewLayout : public ModuleTest {
protected:
    // blank() and outputs() both walk this list, so its order fixes the position of the values in
    // the expected vectors. A new name here means a new value in those vectors.
    static constexpr const char* kOut[10] = {"scroll_act",  "view1_act", "view1_y",     "view1_width", "view1_height",
                                             "view2_act",   "view2_y",   "view2_width", "view2_height", "stk_mode"};
    void SetUp() override {
        ModuleTest::SetUp();
        add("view_multitype", "vm");
    }
    // Sets the outputs to -1 without running the module.
    void blank() {
        // The guard covers the whole loop; without it these writes would themselves make the
        // module due.
        Quiet q(obj("vm"));
        for (const char* name : kOut) set(std::string("vm.") + name, -1);
    }
    std::vector<int> outputs() {
        std::vector<int> v;
        for (const char* name : kOut) v.push_back(geti(std::string("vm.") + name));
        return v;
    }
    void client(int w, int h, int rate, int mode) {
        set("vm.clientWidth", w);
        set("vm.clientHeight", h);
        set("vm.rate", rate);
        set("vm.mode", mode);
    }
};

TEST_F(ViewLayout, LaysOutEachMode) {
    struct Case {
        const char* what;
        int w, h, rate, mode;
        std::vector<int> out;  // in the order of kOut
    } cases[] = {
        {"stacked", 1000, 800, 30, 0, {1, 1, 0, 980, 560, 1, 560, 980, 240, 0}},
        {"stacked, upper too low", 1000, 100, 70, 0, {1, 0, 0, 980, 30, 1, 30, 980, 70, 0}},
        // a viewer of exactly 40 pixels is too low to be shown
        {"stacked, lower of 40", 1000, 100, 40, 0, {1, 1, 0, 980, 60, 0, 60, 980, 40, 0}},
        {"stacked, upper of 40", 1000, 100, 60, 0, {1, 0, 0, 980, 40, 1, 40, 980, 60, 0}},
        {"first alone", 600, 400, 30, 1, {0, 1, 0, 600, 400, 0, -1, -1, -1, 1}},
        {"second alone", 600, 400, 30, 2, {0, 0, -1, -1, -1, 1, 0, 600, 400, 2}},
        {"unknown mode", 600, 400, 30, 5, {-1, -1, -1, -1, -1, -1, -1, -1, -1, 5}},
        {"too narrow", 40, 400, 30, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"too low", 600, 40, 30, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blanking also puts stk_mode at -1, which equals none of the modes used here, so repeated
        // stacked cases are laid out anew.
        blank();
        client(c.w, c.h, c.rate, c.mode);
        auto runs = run();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].result, 1);
        EXPECT_EQ(outputs(), c.out);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ViewLayout, ReselectingTheLaidOutModeDoesNothing) {
    client(1000, 800, 30, 1);
    run();
    set("vm.mode", 0);
    {
        // The module is already due from the change to 0. Going back under the guard lets it run
        // with a mode equal to stk_mode.
        Quiet q(obj("vm"));
        set("vm.mode", 1);  // back to the laid-out mode before the update runs
    }
    blank();
    {
        // blank() wiped stk_mode as well. It has to be 1 again, or mode 1 would count as new and
        // be laid out.
        Quiet q(obj("vm"));
        set("vm.stk_mode", 1);
    }
    run();
    EXPECT_EQ(outputs(), (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, 1}));
    set("vm.mode", 2);
    run();
    EXPECT_EQ(geti("vm.view2_act"), 1);
    EXPECT_EQ(geti("vm.stk_mode"), 2);
}

class ViewNormalize : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // The transform and the model are created before the module because its links name them.
        load("Xform dx;");
        model(3, {-4, -2, 0, 4, 2, 14});
        add("view_normalize", "vn", "in => <-.m; xform => <-.dx;");
        reset_xform();
    }
    // The field is created on the first call and refilled afterwards, so the module's link to it
    // stays valid. The node count is the number of values divided by nspace, and an empty list
    // gives a field of 0 nodes. Dimension and node count are set before the coordinates, whose
    // length depends on them.
    void model(int nspace, const std::vector<float>& xyz) {
        if (OMis_null_obj(find("m"))) load("Field m;");
        OMobj_id f = obj("m");
        EXPECT_EQ(FLDset_nspace(f, nspace), 1);
        EXPECT_EQ(FLDset_nnodes(f, static_cast<xp_long>(xyz.size()) / nspace), 1);
        std::vector<float> c = xyz;
        EXPECT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
    }
    // Fills the transform with -1, which no successful case expects throughout, so an untouched
    // transform can be recognised.
    void reset_xform() {
        set_array("dx.mat", OM_TYPE_FLOAT, std::vector<float>(16, -1.0f));
        for (const char* n : {"dx.xlate", "dx.center", "dx.ocenter", "dx.dcenter"})
            set_array(n, OM_TYPE_FLOAT, std::vector<float>(3, -1.0f));
    }
    // Returns -99 when no module ran, which keeps that case apart from a failing result of 0.
    int result() {
        auto runs = run();
        return runs.empty() ? -99 : runs.back().result;
    }
};

TEST_F(ViewNormalize, CentresAndScalesByTheXYExtentOnce) {
    set("vn.view3d", 1);
    set("vn.active", 1);
    EXPECT_EQ(result(), 1);
    Doubles mat(16, 0.0);
    // The x extent is 8 and the y extent 4; the larger one is scaled to 10, so 10 / 8 = 1.25. The
    // z extent of 14 has no part in it. The centre z of 7 then gives 7 * 1.25 = 8.75 for the
    // translation and dcenter.
    mat[0] = mat[5] = mat[10] = 1.25;
    mat[15] = 1.0;
    EXPECT_EQ(values("dx.mat"), mat);
    EXPECT_EQ(values("dx.xlate"), (Doubles{0, 0, -8.75}));
    EXPECT_EQ(values("dx.center"), (Doubles{0, 0, 7}));
    EXPECT_EQ(values("dx.ocenter"), (Doubles{0, 0, 7}));
    EXPECT_EQ(values("dx.dcenter"), (Doubles{0, 0, 8.75}));
    EXPECT_EQ(geti("vn.continued"), 1);

    // the latch holds while the activation lasts
    reset_xform();
    set("vn.norm_scale", 2.0);
    // The changed norm_scale makes the module run, but with continued at 1 the transform keeps its
    // -1 values.
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(values("dx.center"), (Doubles{-1, -1, -1}));

    // switched off and on again: normalised anew
    set("vn.active", 0);
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(geti("vn.continued"), 0);
    EXPECT_EQ(values("dx.center"), (Doubles{-1, -1, -1}));
    set("vn.active", 1);
    EXPECT_EQ(result(), 1);
    // norm_scale 2 now takes effect: the scale is 2.5 and 7 * 2.5 = 17.5.
    EXPECT_EQ(values("dx.xlate"), (Doubles{0, 0, -17.5}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ViewNormalize, FlatModelsEmptyModelsAndWrongViewers) {
    struct Case {
        const char* what;
        int nspace, view3d;
        std::vector<float> xyz;
        int result, continued;
        Doubles xlate;
        std::vector<std::string> reports;
    } cases[] = {
        {"2D model", 2, 0, {0, 0, 4, 10}, 1, 1, {-2, -5, 0}, {}},
        {"3D model in a 2D viewer", 3, 0, {-4, -2, 0, 4, 2, 14}, 0, 7, {-1, -1, -1},
         {" view_normalize : Error!! nspace is not 2.", " view_normalize : Error!! KZfunc_view_normalize_incheck"}},
        {"2D model in a 3D viewer", 2, 1, {0, 0, 4, 10}, 0, 7, {-1, -1, -1},
         {" view_normalize : Error!! nspace is not 3.", " view_normalize : Error!! KZfunc_view_normalize_incheck"}},
        {"empty model", 3, 1, {}, 1, 0, {-1, -1, -1}, {}},
        {"no x-y extent", 3, 1, {1, 2, 0, 1, 2, 9}, 1, 0, {-1, -1, -1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_xform();
        model(c.nspace, c.xyz);
        {
            // The latch is cleared here for the accepted cases; a 1 left by an earlier case would
            // block the next normalisation.
            Quiet q(obj("vn"));
            set("vn.continued", c.continued == 7 ? 7 : 0);
            set("vn.view3d", c.view3d);
        }
        clear_records();
        set("vn.active", 1);
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(geti("vn.continued"), c.continued);
        EXPECT_EQ(values("dx.xlate"), c.xlate);
        EXPECT_EQ(reports(), c.reports);
        {
            // Going inactive quietly makes the next case's active = 1 a fresh activation.
            Quiet q(obj("vn"));
            set("vn.active", 0);
        }
    }
}

}  // namespace
