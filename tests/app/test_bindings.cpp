// The binding classes against the program's V types: every member view finds its sub-object, of the right
// kind; casts, group arrays and bound views as the object manager uses them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "bindings/modules.h"
#include "bindings/stubs.h"
#include "bindings/views.h"
#include "kit.h"
#include "om_internal.h"
#include "registry.h"
#include "vdefs/studio_types.h"

using kz::studio::MemberKind;
using kz::studio::MemberRef;

namespace {

class Bindings : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_EQ(kz::kit::load_v_text(kz::studio::v_type_definitions(), "studio types"), 1) << report();
    }
    OMobj_id find(const std::string& path) { return OMfind_str_subobj(OMroot_obj(), path.c_str(), OM_OBJ_RD); }
    void load(const std::string& text) { ASSERT_EQ(kz::kit::load_v_text(text), 1) << report(); }
};

// The kind of an object as the object manager's dump names it.
std::string kind_of(OMobj_id obj) {
    std::istringstream in(kz::kit::dump(obj));
    std::string k;
    in >> k;
    return k;
}

bool kind_fits(MemberKind k, const std::string& v) {
    switch (k) {
    case MemberKind::Int: return v == "int";
    case MemberKind::Real: return v == "double";
    case MemberKind::Str: return v == "string";
    case MemberKind::Long: return v == "long";
    case MemberKind::Array: return v == "array" || v == "strings";
    case MemberKind::Group:
    case MemberKind::Field: return v == "group" || v == "module";
    case MemberKind::GroupArray: return v == "groups";
    }
    return false;
}

// Binds the V object at path with the class as __inst would and checks every member view.
template <class C>
size_t check_binding(OMobj_id obj) {
    EXPECT_FALSE(OMis_null_obj(obj)) << C::k_class;
    C b(obj, nullptr, 3, nullptr, C::k_vpath);
    EXPECT_EQ(b.named_class_ptr(C::k_class), static_cast<void*>(&b)) << C::k_class;
    size_t n = 0;
    b.each_member([&](MemberRef m) {
        ++n;
        OMobj_id id = m.view->obj_val();
        ASSERT_FALSE(OMis_null_obj(id)) << C::k_class << " member " << m.name << " not found";
        EXPECT_TRUE(kind_fits(m.kind, kind_of(id))) << C::k_class << " member " << m.name << " is " << kind_of(id);
    });
    return n;
}

// An instance of every type of the program, with one element in each group array.
const char* kInstances = R"V(
Ksurface surface;
Kmaterial material;
KsurfMatMap rule;
KgeomSpecForm spec;
KgeomBeforeForm geom_before { nspeckey = 1; rulelen = 1; };
KgeomAfterForm geom_after { ngaps = {0, 0, 1}; ntouchs = {0, 1, 0}; ntruss = {0, 1}; };
KmodelForm model;
KbaxisForm baxis;
KroiForm roi;
KmultiBase multi;
KresultBase result { ncell_sets = 1; };
KsetForm set;
KmenuStatus menu;
KZprocvis_calc procvis_calc;
KZcell2node_procvis cell2node;
KZresult_procvis result_procvis;
KZexternal_autosegment autosegment;
KZexternal_ftetwild ftetwild;
KZgpgpu_roiai gpgpu;
KZwrite_mesher_input mesher_input;
KZwrite_roiai_input roiai_input;
KZrw_contour_slice contour_slice;
KZrw_ctmtomhd ctmtomhd;
KZrw_geomsetextend geomsetextend;
KZrw_rawtoroi rawtoroi;
KZsort_mat_surf mat_surf;
KZsort_rule_edit rule_edit;
KZsplit_imp_meshes split;
KZlist_selection list_selection;
)V";

}  // namespace

TEST_F(Bindings, EveryBindingMatchesItsVType) {
    load(kInstances);
    struct Case {
        const char* path;
        size_t count;
        size_t got;
    };
    std::vector<Case> cases;
#define KZ_CASE(C, path, n) cases.push_back({path, n, check_binding<C>(find(path))});
    KZ_CASE(Ksurface, "surface", 3)
    KZ_CASE(Kmaterial, "material", 2)
    KZ_CASE(KsurfMatMap, "rule", 2)
    KZ_CASE(KgeomSpecForm, "spec", 17)
    KZ_CASE(KgeomBeforeForm, "geom_before", 17)
    KZ_CASE(KgeomSpecForm, "geom_before.spec[0]", 17)
    KZ_CASE(KsurfMatMap, "geom_before.rule[0]", 2)
    KZ_CASE(KgeomAfterForm, "geom_after", 20)
    KZ_CASE(KgeomAfterForm_gapgrp, "geom_after.gapgrp[0]", 6)
    KZ_CASE(KgeomAfterForm_touchgrp, "geom_after.touchgrp[0]", 3)
    KZ_CASE(KgeomAfterForm_trussgrp, "geom_after.trussgrp[0]", 2)
    KZ_CASE(KmodelForm, "model", 19)
    KZ_CASE(KbaxisForm, "baxis", 2)
    KZ_CASE(KbaxisForm_parts, "baxis.parts[4]", 5)
    KZ_CASE(KroiForm, "roi", 10)
    KZ_CASE(KmultiBase, "multi", 13)
    KZ_CASE(KmultiBase_fields, "multi.fields[13]", 2)
    KZ_CASE(KmultiBase_impParts, "multi.impParts[6]", 11)
    KZ_CASE(KresultBase, "result", 8)
    KZ_CASE(KresultBase_cell_set, "result.cell_set[0]", 2)
    KZ_CASE(KsetForm, "set", 170)
    KZ_CASE(KmenuStatus, "menu", 93)
    KZ_CASE(KZprocvis_calc, "procvis_calc", 12)
    KZ_CASE(KZprocvis_calc_out_param, "procvis_calc.out_param", 13)
    KZ_CASE(KZprocvis_calc_out_str, "procvis_calc.out_str", 2)
    KZ_CASE(KZcell2node_procvis, "cell2node", 13)
    KZ_CASE(KZcell2node_procvis_calc_in, "cell2node.calc_in", 0)
    KZ_CASE(KZresult_procvis, "result_procvis", 3)
    KZ_CASE(KZresult_procvis_out, "result_procvis.out", 10)
    KZ_CASE(KZexternal_autosegment, "autosegment", 5)
    KZ_CASE(KZexternal_ftetwild, "ftetwild", 7)
    KZ_CASE(KZgpgpu_roiai, "gpgpu", 3)
    KZ_CASE(KZwrite_mesher_input, "mesher_input", 11)
    KZ_CASE(KZwrite_roiai_input, "roiai_input", 5)
    KZ_CASE(KZrw_contour_slice, "contour_slice", 15)
    KZ_CASE(KZrw_ctmtomhd, "ctmtomhd", 15)
    KZ_CASE(KZrw_ctmtomhd_ctm_in, "ctmtomhd.ctm_in", 1)
    KZ_CASE(KZrw_geomsetextend, "geomsetextend", 8)
    KZ_CASE(KZrw_rawtoroi, "rawtoroi", 34)
    KZ_CASE(KZrw_rawtoroi_ctm_in, "rawtoroi.ctm_in", 1)
    KZ_CASE(KZrw_rawtoroi_roi_in, "rawtoroi.roi_in", 1)
    KZ_CASE(KZrw_rawtoroi_roitmp_in, "rawtoroi.roitmp_in", 1)
    KZ_CASE(KZrw_rawtoroi_roitmp2_in, "rawtoroi.roitmp2_in", 1)
    KZ_CASE(KZsort_mat_surf, "mat_surf", 7)
    KZ_CASE(KZsort_rule_edit, "rule_edit", 4)
    KZ_CASE(KZsort_rule_edit_model, "rule_edit.model", 2)
    KZ_CASE(KZsort_rule_edit_view, "rule_edit.view", 7)
    KZ_CASE(KZsort_rule_edit_view_surfs_sel, "rule_edit.view.surfs_sel", 3)
    KZ_CASE(KZsort_rule_edit_view_list, "rule_edit.view.list", 2)
    KZ_CASE(KZsort_rule_edit_state, "rule_edit.state", 2)
    KZ_CASE(KZsort_rule_edit_event, "rule_edit.event", 11)
    KZ_CASE(KZsplit_imp_meshes, "split", 3)
    KZ_CASE(KZlist_selection, "list_selection", 3)
    KZ_CASE(KZlist_selection_event, "list_selection.event", 4)
#undef KZ_CASE
    for (auto& c : cases) EXPECT_EQ(c.got, c.count) << c.path;
}

TEST_F(Bindings, MemberOrderAndKindsOfTheStateGroup) {
    load("KmenuStatus menu;\nKZexternal_ftetwild ftetwild;\n");
    KmenuStatus m(find("menu"), nullptr, 3, nullptr, "KmenuStatus");
    std::vector<int> strings;
    std::vector<std::string> names;
    m.each_member([&](MemberRef r) {
        names.push_back(r.name);
        if (r.kind == MemberKind::Str) strings.push_back(static_cast<int>(names.size()));
    });
    EXPECT_EQ(strings, (std::vector<int>{8, 9, 10, 11, 12, 18, 19, 20, 31}));
    EXPECT_EQ(names[78], "fs_sys");
    EXPECT_EQ(names[83], "fs_phan");  // sixth flag of the group, after "fs_roi"
    EXPECT_EQ(names[92], "fs_rst");

    KZexternal_ftetwild f(find("ftetwild"), nullptr, 3, nullptr, "KZexternal_ftetwild");
    std::vector<std::string> fnames;
    f.each_member([&](MemberRef r) { fnames.push_back(r.name); });
    EXPECT_EQ(fnames, (std::vector<std::string>{"execute", "internal", "mesher_type", "dirname", "interupt",
                                                "menuStatus", "edition"}));
    EXPECT_EQ(f.pipe_read, nullptr);
    EXPECT_EQ(f.job, nullptr);
    f.menuStatus.temp_dir = "/srv/project/tmp";
    EXPECT_STREQ(m.temp_dir.c_str(), "");  // another object
    char* s = nullptr;
    ASSERT_EQ(OMget_str_val(find("ftetwild.menuStatus.temp_dir"), &s, 0), 1);
    EXPECT_STREQ(s, "/srv/project/tmp");
    std::free(s);
}

TEST_F(Bindings, ArraysFollowTheirCounts) {
    load("KsetForm set;\nKgeomAfterForm after;\nKroiForm roi;\nKgeomSpecForm spec;\nKbaxisForm baxis;\n"
         "KmultiBase multi;\n");
    KsetForm set(find("set"), nullptr, 3, nullptr, "KsetForm");
    EXPECT_EQ(set.so_edge.ret_array_size(), 14);
    EXPECT_EQ(set.sh_size.ret_array_size(), 8);
    EXPECT_EQ(set.forckinds.ret_array_size(), 20);
    EXPECT_EQ(set.velokinds.ret_array_size(), 5);
    EXPECT_EQ(set.solver2.ret_array_size(), 3);
    EXPECT_EQ(set.limden_org.ret_array_size(), 2);
    EXPECT_EQ(set.out_clitem.ret_array_size(), 9);
    set.total_time = 2.5;
    EXPECT_DOUBLE_EQ(static_cast<double>(set.total_time), 2.5);

    KgeomAfterForm after(find("after"), nullptr, 3, nullptr, "KgeomAfterForm");
    int gaps[3] = {5, 7, 2}, touchs[3] = {0, 3, 4}, truss[2] = {9, 1};
    ASSERT_EQ(after.ngaps.set_array(DTYPE_INT, gaps, 3, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(after.ntouchs.set_array(DTYPE_INT, touchs, 3, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(after.ntruss.set_array(DTYPE_INT, truss, 2, OM_SET_ARRAY_COPY), 1);
    EXPECT_EQ(after.gapgrp.size(), 2);  // "ngaps"[2], not "ngaps"[0]
    EXPECT_EQ(after.touchgrp.size(), 3);
    EXPECT_EQ(after.trussgrp.size(), 1);
    EXPECT_EQ(after.sp_limit.ret_array_size(), 8);
    KgeomAfterForm_touchgrp* t = after.touchgrp[0];
    ASSERT_NE(t, nullptr);
    int nt[2] = {4, 0};
    ASSERT_EQ(t->ntouch.set_array(DTYPE_INT, nt, 2, OM_SET_ARRAY_COPY), 1);
    EXPECT_EQ(t->touchmlist.ret_array_size(), 12);
    EXPECT_EQ(t->touchslist.ret_array_size(), 0);
    EXPECT_EQ(after.gapgrp[2], nullptr);

    KroiForm roi(find("roi"), nullptr, 3, nullptr, "KroiForm");
    int dims[3] = {4, 4, 1};
    ASSERT_EQ(roi.dims.set_array(DTYPE_INT, dims, 3, OM_SET_ARRAY_COPY), 1);
    EXPECT_EQ(roi.dk.ret_array_size(), 1);

    KgeomSpecForm spec(find("spec"), nullptr, 3, nullptr, "KgeomSpecForm");
    spec.type = 4;
    spec.type4e_val = 3;
    spec.type4n_val = 6;
    EXPECT_EQ(spec.type4n_list.ret_array_size(), 6);
    EXPECT_EQ(spec.type4m_list.ret_array_size(), 6);
    EXPECT_EQ(spec.type0_list.ret_array_size(), 0);

    // the bone axes start in their reset state, five parts whatever "axis_calc" says
    KbaxisForm baxis(find("baxis"), nullptr, 3, nullptr, "KbaxisForm");
    EXPECT_EQ(baxis.parts.size(), 5);
    KbaxisForm_parts* p = baxis.parts[4];
    ASSERT_NE(p, nullptr);
    xp_long n = 0;
    auto* pt = static_cast<double*>(p->point.ret_typed_array_ptr(OM_GET_ARRAY_RD, DTYPE_DOUBLE, &n));
    ASSERT_NE(pt, nullptr);
    ASSERT_EQ(n, 30);
    EXPECT_EQ((std::vector<double>(pt, pt + 6)), (std::vector<double>{0, 0, 0, 0, 0, 1}));
    ARRfree(pt);

    // fourteen mesh blocks: import slot 0 is field 7, field 14 does not exist
    KmultiBase multi(find("multi"), nullptr, 3, nullptr, "KmultiBase");
    EXPECT_EQ(multi.fields.size(), 14);
    ASSERT_NE(multi.fields[7], nullptr);
    EXPECT_EQ(static_cast<int>(multi.fields[7]->visible), 1);
    EXPECT_EQ(static_cast<int>(multi.fields[7]->nspace), 3);
    EXPECT_EQ(multi.fields[14], nullptr);
    EXPECT_EQ(multi.impParts.size(), 7);
    EXPECT_EQ(multi.impParts[0]->localvec.ret_array_size(), 180);
}

TEST_F(Bindings, CastsOfViewsKitBasesAndNestedGroups) {
    load("KsetForm s;\nKresultBase r;\nKmultiBase m;\nKsurfMatMap rule;\nKZrw_rawtoroi raw;\nKZprocvis_calc calc;\n");
    KZread_info_stock_setform v(find("s"), nullptr, 3, nullptr, "KZread_info.stock.setform");
    EXPECT_EQ(v.named_class_ptr("KZread_info_stock_setform"), static_cast<void*>(&v));
    EXPECT_EQ(v.named_class_ptr("KsetForm"), static_cast<void*>(static_cast<KsetForm*>(&v)));
    for (const char* no : {"KZread_info.stock.setform", "ksetform", "KroiForm", "", "KprefSetfiles_setForm"})
        EXPECT_EQ(v.named_class_ptr(no), nullptr) << no;
    EXPECT_EQ(v.named_class_ptr(nullptr), nullptr);
    EXPECT_STREQ(v.class_name(), "KZread_info.stock.setform");  // the kit group keeps the dotted path

    KvantorForceBI_setForm w(find("s"), nullptr, 3, nullptr, "KvantorForceBI.setForm");
    EXPECT_EQ(w.named_class_ptr("KvantorSolvBI_setForm"), nullptr);
    EXPECT_NE(w.named_class_ptr("KsetForm"), nullptr);

    KZoffset_out res(find("r"), nullptr, 3, nullptr, "KZoffset.out");
    EXPECT_EQ(res.named_class_ptr("FLD_Node_Data"), static_cast<void*>(static_cast<FLD_Node_Data*>(&res)));
    EXPECT_EQ(res.named_class_ptr("FLD_Mesh"), static_cast<void*>(static_cast<FLD_Mesh*>(&res)));
    EXPECT_EQ(res.named_class_ptr("FLD_Cell_Data"), static_cast<void*>(static_cast<FLD_Cell_Data*>(&res)));
    EXPECT_EQ(res.named_class_ptr("KresultBase"), static_cast<void*>(static_cast<KresultBase*>(&res)));
    EXPECT_EQ(res.named_class_ptr("KZoffset.out"), nullptr);

    KmultiBase mb(find("m"), nullptr, 3, nullptr, "KmultiBase");
    EXPECT_EQ(mb.named_class_ptr("FLD_Node_Data"), nullptr);
    ASSERT_NE(mb.fields[0], nullptr);
    EXPECT_NE(mb.fields[0]->ret_OMXobj_this()->named_class_ptr("FLD_Mesh"), nullptr);

    KsurfMatMap rule(find("rule"), nullptr, 3, nullptr, "KsurfMatMap");
    EXPECT_EQ(rule.surf.named_class_ptr("KsurfMatMap"), nullptr);
    EXPECT_NE(rule.surf.named_class_ptr("Ksurface"), nullptr);

    KZrw_rawtoroi raw(find("raw"), nullptr, 3, nullptr, "KZrw_rawtoroi");
    EXPECT_EQ(raw.roi_in.named_class_ptr("KZrw_rawtoroi.roi_in"), nullptr);
    EXPECT_EQ(raw.roi_in.named_class_ptr("KZrw_rawtoroi_roi_in"), static_cast<void*>(&raw.roi_in));
    EXPECT_EQ(raw.roi_in.named_class_ptr("FLD_Node_Data"),
              static_cast<void*>(static_cast<FLD_Node_Data*>(&raw.roi_in)));
    EXPECT_NE(raw.roi_in.named_class_ptr("FLD_Grid_Rect"), nullptr);

    KZprocvis_calc calc(find("calc"), nullptr, 3, nullptr, "KZprocvis_calc");
    EXPECT_EQ(calc.out_param.named_class_ptr("KZprocvis_calc.out_param"), nullptr);
    EXPECT_EQ(calc.out_param.named_class_ptr("KZprocvis_calc_out_param"), static_cast<void*>(&calc.out_param));
}

TEST_F(Bindings, RulesThroughGroupArrays) {
    load("KgeomBeforeForm before { rulelen = 2; };\n");
    KgeomBeforeForm before(find("before"), nullptr, 3, nullptr, "KgeomBeforeForm");
    KsurfMatMap* r = before.rule[1];
    ASSERT_NE(r, nullptr);
    r->surf.type = 1;
    r->surf.group = 2;
    r->surf.sub = 5;
    r->mat.type = 2;
    r->mat.number = 2;
    int v = 0;
    ASSERT_EQ(OMget_int_val(find("before.rule[1].surf.sub"), &v), 1);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(OMget_int_val(find("before.rule[1].mat.number"), &v), 1);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(OMget_int_val(find("before.rule[0].mat.type"), &v), 1);
    EXPECT_EQ(v, -1);  // a rule without a material yet
}

// The object manager itself creates and deletes the bindings through the registered names: every bound view
// at its V path, the module classes, and their updates through the stub.
TEST_F(Bindings, ObjectManagerBindsEveryViewAtItsPath) {
    KZapp_add_named_funcs(nullptr, nullptr);
    // a network holding an object of the base type at each path
    struct Node {
        std::map<std::string, Node> kids;
        std::string base;
    };
    Node tree;
    std::vector<std::pair<std::string, std::string>> views;  // path, class
#define KZ_VIEW_PATH(C, PATH, BASE)                                  \
    {                                                                \
        std::string p = PATH;                                        \
        Node* n = &tree;                                             \
        size_t start = 0;                                            \
        for (;;) {                                                   \
            size_t dot = p.find('.', start);                         \
            n = &n->kids[p.substr(start, dot - start)];              \
            if (dot == std::string::npos) break;                     \
            start = dot + 1;                                         \
        }                                                            \
        n->base = #BASE;                                             \
        views.push_back({PATH, #C});                                 \
    }
    KZ_BOUND_VIEWS(KZ_VIEW_PATH)
#undef KZ_VIEW_PATH
    std::string v;
    std::function<void(const std::string&, const Node&, int)> emit = [&](const std::string& name, const Node& n,
                                                                          int depth) {
        std::string ind(static_cast<size_t>(depth) * 2, ' ');
        if (!n.base.empty()) {
            v += ind + n.base + " " + name + ";\n";
            return;
        }
        v += ind + "group " + name + " {\n";
        for (auto& [k, c] : n.kids) emit(k, c, depth + 1);
        v += ind + "};\n";
    };
    for (auto& [top, n] : tree.kids) {
        std::string body;
        for (auto& [k, c] : n.kids) {
            std::string saved;
            std::swap(saved, v);
            emit(k, c, 1);
            std::swap(saved, v);
            body += saved;
        }
        v += "macro " + top + " {\n" + body + "};\n" + top + " " + top + "_1;\n";
    }
    load(v);
    ASSERT_EQ(views.size(), 73u);
    for (auto& [path, cls] : views) {
        std::string inst = path.substr(0, path.find('.')) + "_1" + path.substr(path.find('.'));
        kz::kit::detail::Obj* o = kz::kit::detail::get(find(inst));
        ASSERT_NE(o, nullptr) << inst;
        ASSERT_NE(o->binding, nullptr) << inst;
        EXPECT_NE(o->binding->named_class_ptr(cls.c_str()), nullptr) << inst << " bound as " << o->binding->class_name();
        EXPECT_EQ(std::string(o->binding->class_name()), path);
    }
    // deleting the network frees every binding and writes nothing
    errors.clear();
    kz::kit::reset();
    EXPECT_TRUE(errors.empty()) << report();
}

TEST_F(Bindings, ModuleUpdatesReachUpdThroughTheStub) {
    KZapp_add_named_funcs(nullptr, nullptr);
    load("KZcell2node_procvis sel;\n");
    kz::kit::run_updates();
    errors.clear();

    auto inst = reinterpret_cast<OMXinst_func>(OMfind_named_func(OMstr_to_name("KZcell2node_procvis__inst")));
    auto upd = reinterpret_cast<OMXupd_func>(OMfind_named_func(OMstr_to_name("KZcell2node_procvis__upd__stub")));
    auto fr = reinterpret_cast<OMXfree_func>(OMfind_named_func(OMstr_to_name("KZcell2node_procvis__free")));
    ASSERT_TRUE(inst && upd && fr);
    OMXobj* b = inst(find("sel"));
    EXPECT_STREQ(b->class_name(), "KZcell2node_procvis");
    // the class's own upd runs through the stub and its result passes unchanged (inactive: an emptied output)
    auto* cls = dynamic_cast<KZcell2node_procvis*>(b);
    ASSERT_NE(cls, nullptr);
    const int direct = cls->upd(OM_EVENT_VAL, 3);
    EXPECT_EQ(upd(b, OM_EVENT_VAL, 3), direct);
    EXPECT_TRUE(errors.empty()) << report();
    // an object of another class is neither updated nor deleted
    auto set_inst = reinterpret_cast<OMXinst_func>(OMfind_named_func(OMstr_to_name("KsetForm__inst")));
    load("KsetForm other;\n");
    OMXobj* o = set_inst(find("other"));
    errors.clear();
    EXPECT_EQ(upd(o, OM_EVENT_VAL, 3), 0);
    EXPECT_TRUE(errors.empty());
    fr(o);  // no KZcell2node_procvis inside: left alone
    reinterpret_cast<OMXfree_func>(OMfind_named_func(OMstr_to_name("KsetForm__free")))(o);
    fr(b);
}

TEST_F(Bindings, ObjectManagerBindsEveryTypeThroughItsFactory) {
    KZapp_add_named_funcs(nullptr, nullptr);
    load(kInstances);
    const std::vector<std::pair<std::string, std::string>> bound = {
        {"surface", "Ksurface"},          {"material", "Kmaterial"},
        {"rule", "KsurfMatMap"},          {"spec", "KgeomSpecForm"},
        {"geom_before", "KgeomBeforeForm"}, {"geom_before.rule[0]", "KsurfMatMap"},
        {"geom_before.spec[0]", "KgeomSpecForm"}, {"geom_after", "KgeomAfterForm"},
        {"model", "KmodelForm"},          {"baxis", "KbaxisForm"},
        {"roi", "KroiForm"},              {"multi", "KmultiBase"},
        {"result", "KresultBase"},        {"set", "KsetForm"},
        {"menu", "KmenuStatus"},          {"procvis_calc.fld_in", "KresultBase"},
        {"ftetwild.menuStatus", "KmenuStatus"}, {"mesher_input.inform", "KsetForm"}};
    for (auto& [path, cls] : bound) {
        kz::kit::detail::Obj* o = kz::kit::detail::get(find(path));
        ASSERT_NE(o, nullptr) << path;
        ASSERT_NE(o->binding, nullptr) << path;
        EXPECT_STREQ(o->binding->class_name(), cls.c_str()) << path;
        EXPECT_NE(o->binding->named_class_ptr(cls.c_str()), nullptr) << path;
    }
#define KZ_MODULE_BOUND(C)                                                  \
    {                                                                       \
        int found = 0;                                                      \
        for (auto& k : kz::kit::detail::at(kz::kit::detail::S().root)->kids) \
            if (auto* o = kz::kit::detail::at(k.second); o && o->binding &&  \
                                                       o->binding->named_class_ptr(#C)) \
                ++found;                                                    \
        EXPECT_EQ(found, 1) << #C;                                          \
    }
    KZ_MODULE_CLASSES(KZ_MODULE_BOUND)
#undef KZ_MODULE_BOUND
}

TEST_F(Bindings, ExtraNodeDataGroupsCarryTheirOwnNodeCount) {
    load("KresultBase r;\n");
    KresultBase r(find("r"), nullptr, 3, nullptr, "KresultBase");
    EXPECT_EQ(r.named_class_ptr("KresultBase"), static_cast<void*>(&r));
    ASSERT_EQ(OMset_long_val(find("r.L4_data.nnodes"), 5), 1);
    r.L4_data.nnode_data = 1;
    ASSERT_EQ(OMset_int_val(find("r.L4_data.node_data[0].veclen"), 3), 1);
    xp_long n = 0;
    ASSERT_EQ(OMget_array_size_n(find("r.L4_data.node_data[0].values"), &n), 1);
    EXPECT_EQ(n, 15);
    r.nnodes = 9;  // the mesh's own node count is another
    ASSERT_EQ(OMget_array_size_n(find("r.L4_data.node_data[0].values"), &n), 1);
    EXPECT_EQ(n, 15);
}
