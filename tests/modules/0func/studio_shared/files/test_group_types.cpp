// The program's parameter-group types of the project loaders: they load with the other types, every binding
// member finds its V object, and the count-tied arrays follow their counts.
#include <gtest/gtest.h>

#include "bindings/groups.h"
#include "kit.h"
#include "modules/loader_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz::studio::MemberRef;

template <class C>
size_t bound_members(OMobj_id obj) {
    C b(obj, nullptr, 3, nullptr, C::k_vpath);
    size_t n = 0;
    b.each_member([&](MemberRef m) {
        ++n;
        EXPECT_FALSE(OMis_null_obj(m.view->obj_val())) << C::k_class << " member " << m.name;
    });
    return n;
}

class GroupTypes : public LoaderTest {};

TEST_F(GroupTypes, EveryGroupBindsItsVObject) {
    struct Case {
        const char* path;
        size_t want;
        size_t got;
    };
    std::vector<Case> cases;
#define KZ_CASE(C, path, n) cases.push_back({path, n, bound_members<C>(obj(path))});
    KZ_CASE(KctmForm, "ctminf", 10)
    KZ_CASE(KphanForm, "phaninf", 8)
    KZ_CASE(KphanForm_case, "phaninf.case[0]", 5)
    KZ_CASE(KphanForm_graph, "phaninf.graph", 6)
    KZ_CASE(KmeshForm, "meshform", 8)
    KZ_CASE(KpropForm, "prop", 9)
    KZ_CASE(KpropForm_bones, "prop.bones[9]", 76)
    KZ_CASE(KpropForm_others, "prop.others[9]", 27)
    KZ_CASE(KpropForm_rubber, "prop.rubber[9]", 7)
    KZ_CASE(KforceForm, "force", 2)
    KZ_CASE(KforceForm_case, "force.case[19]", 22)
    KZ_CASE(KlimitForm_case, "limit.case[19]", 10)
    KZ_CASE(KvelocForm_case, "veloc.case[4]", 12)
    KZ_CASE(KtimesForm, "times", 9)
    KZ_CASE(KtimesForm_case, "times.case[19]", 11)
#undef KZ_CASE
    for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.path;
}

// The special-element arrays follow their counts, the truss array its count member; the resets of the store
// work on the program's own groups.
TEST_F(GroupTypes, CountsSizeTheirArraysAndResetsSucceed) {
    OMobj_id prop = obj("prop");
    ASSERT_EQ(KZvacs_set_prop_init(prop), 1) << messages();
    ASSERT_EQ(KZvacs_set_prop_spec_ngrp(prop, 2, 3, 4), 1);
    EXPECT_EQ(geti(prop, "truss_ngrp"), 4);
    EXPECT_EQ(kz::vacs::item_size(prop, "gaps"), 2);
    EXPECT_EQ(kz::vacs::item_size(prop, "touchs"), 3);
    float f = 0.25f;
    EXPECT_EQ(KZvacs_set_prop_touch_param(prop, 2, &f, &f), 1);
    EXPECT_EQ(KZvacs_set_force_init(obj("force")), 1);
    EXPECT_EQ(KZvacs_set_limit_init(obj("limit")), 1);
    EXPECT_EQ(KZvacs_set_veloc_init(obj("veloc")), 1);
    EXPECT_EQ(KZvacs_set_times_init(obj("times")), 1);
    EXPECT_EQ(KZvacs_set_phaninf_init(obj("phaninf")), 1) << messages();
    EXPECT_EQ(geti(obj("phaninf"), "nslice"), 1);
    EXPECT_EQ(kz::vacs::item_size(obj("phaninf"), "case"), 2);
    const int dims[3] = {4, 5, 6};
    ASSERT_EQ(KZvacs_set_ctminf_dims(obj("ctminf"), dims), 1);
    EXPECT_EQ(geti(obj("ctminf"), "dpixel"), 120);
    EXPECT_EQ(kz::vacs::item_size(obj("ctminf"), "dk"), 6);
}

}  // namespace
