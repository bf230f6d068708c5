// The special-element editor on the slab model: kinds 0, 1, 2 are the slabs x 0-1, 1-2, 2-3 of one body, kinds 3
// and 4 the slabs x 4-5, 5-6 of another; the model's surface field "in" holds every shell triangle (outer faces and
// both sides of the faces between kinds). Node (i, j, k) of the 7 x 3 x 3 grid is number i + 7 (j + 3 k).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "manipul/edt_smat/edt_smat.h"
#include "modules/manipul/matassign_fixture.h"

class SpecTest : public MatAssignTest {
protected:
    // kinds 0 and 1 bone 1, kind 2 other 1, kinds 3 and 4 bone 2, kind 5 none
    static std::vector<int> default_materials() { return {0, 0, 10, 1, 1, -1}; }

    void SetUp() override {
        MatAssignTest::SetUp();
        const char* lang = std::getenv("XP_LANG");
        had_lang_ = lang != nullptr;
        if (lang) old_lang_ = lang;
        setenv("XP_LANG", "C", 1);
    }
    void TearDown() override {
        if (had_lang_)
            setenv("XP_LANG", old_lang_.c_str(), 1);
        else
            unsetenv("XP_LANG");
        MatAssignTest::TearDown();
    }

    // The model, its geometry-before group and the editor on page 3 (edits, draws nothing), active.
    void start(const std::vector<int>& kind2prop = default_materials(), int page = 3) {
        model = slab_model();
        model_field("model", model, true);
        model_geom(model, kind2prop);
        sm = add("edit_spec_material", "sm",
                 "in => <-.model; iout => <-.geom; factor_type = " + std::to_string(page) + ";");
    }
    static int node(int i, int j, int k) { return i + 7 * (j + 3 * k); }

    OMobj_id spec_stock() { return obj("sm.spec_stock"); }
    OMobj_id geom_obj() { return obj("geom"); }
    kz::specmat::SpecItem item(OMobj_id group, int i) {
        kz::specmat::SpecItem it;
        EXPECT_EQ(kz::specmat::read_item(group, i, it), 1) << messages();
        return it;
    }
    kz::specmat::SpecItem working() { return item(spec_stock(), 0); }
    static kz::specmat::SpecItem make(int type, int m1, int m2, int count1, int count2, std::vector<int> l1,
                                      std::vector<int> l2) {
        kz::specmat::SpecItem it;
        it.type = type;
        it.bprop[0] = m1;
        it.bprop[1] = m2;
        it.count1 = count1;
        it.count2 = count2;
        static const int kWidths[5][2] = {{1, 0}, {1, 3}, {3, 3}, {0, 0}, {2, 1}};
        it.width1 = kWidths[type][0];
        it.width2 = kWidths[type][1];
        it.list1 = std::move(l1);
        it.list2 = std::move(l2);
        return it;
    }
    // The working item set as it stands, with its flag, without running the editor.
    void put_working(const kz::specmat::SpecItem& it, int flag, int upd_listno = 0) {
        Quiet q(sm);
        ASSERT_EQ(kz::specmat::write_item(spec_stock(), 0, it), 1) << messages();
        set("sm.spec_stock.flag", flag);
        set("sm.spec_stock.upd_listno", upd_listno);
    }
    // The list of defined special elements replaced by these entries.
    void put_list(const std::vector<kz::specmat::SpecItem>& list) {
        Quiet q(sm);
        set("geom.nspeckey", static_cast<int>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ(kz::specmat::write_item(geom_obj(), static_cast<int>(i), list[i]), 1) << messages();
    }
    int nspeckey() { return geti("geom.nspeckey"); }

    // A button pressed and released.
    std::vector<kz_test::ModuleRun> press(const std::string& button) {
        set("sm." + button, 1);
        auto ran = run();
        set("sm." + button, 0);
        run();
        return ran;
    }
    void pick(float x, float y, float z) {
        set_array("sm.pick_in", OM_TYPE_FLOAT, std::vector<float>{x, y, z});
        run();
    }
    void typed(const std::string& button, float x, float y, float z) {
        set_array("sm.in_coord", OM_TYPE_FLOAT, std::vector<float>{x, y, z});
        press(button);
    }
    // The list menu's add of a working item of that type, from the list menu, then the master menu.
    void add_item(int type, int material = 0) {
        set("sm.menu", 0);
        set("sm.menu0_type", type);
        press("menu0_add");
        set("sm.menu", 1);
        set("sm.menu1_master", material);
        run();
    }
    // Every report of the run joined, for failure messages.
    std::string joined() {
        std::string s;
        for (auto& r : reports()) s += r + "\n";
        return s;
    }

    SlabModel model;
    OMobj_id sm;

private:
    bool had_lang_ = false;
    std::string old_lang_;
};
