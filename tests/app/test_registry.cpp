// The registration sequence of studio: every name once, in its place, with the kit's initialisations between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "bindings/views.h"
#include "kit.h"
#include "kit_libfuncs.h"
#include "menus/generic/KZgeneric.h"
#include "module_types.h"
#include "registry.h"
#include "studio.h"

using kz::studio::ModuleFunc;
using kz::studio::ModuleFuncForm;
using kz::studio::RegEntry;
using kz::studio::RegKind;

namespace {

bool registers(const RegEntry& e) { return e.kind != RegKind::Mark && e.kind != RegKind::Init; }

// Names registered under each mark of the sequence, in order.
std::map<std::string, std::vector<std::string>> by_group() {
    std::map<std::string, std::vector<std::string>> out;
    std::string group;
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (e.kind == RegKind::Mark) group = e.name;
        else if (registers(e)) out[group].push_back(e.name);
    }
    return out;
}

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The order table's entry of a name, or null.
const RegEntry* order_entry(const std::string& name) {
    for (const RegEntry& e : kz::studio::registration_order())
        if (name == e.name) return &e;
    return nullptr;
}

// Every function name that the module V types of this build name (update=, delete=, struct=), read from the
// type texts themselves.
std::set<std::string> names_in_module_types() {
    static const std::regex attr(R"((update|delete|struct)\s*=\s*([A-Za-z0-9_]+))");
    std::set<std::string> out;
    for (const auto& t : kz::studio::module_v_types()) {
        std::string text = t.text;
        for (std::sregex_iterator it(text.begin(), text.end(), attr), end; it != end; ++it) out.insert((*it)[2]);
    }
    return out;
}

class Registry : public AppTest {};

}  // namespace

TEST_F(Registry, EveryNameOnceWithItsOwnFunction) {
    std::set<std::string> names;
    std::set<void*> funcs;
    std::map<RegKind, int> kinds;
    int count = 0;
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (!registers(e)) continue;
        ++count;
        EXPECT_TRUE(names.insert(e.name).second) << "twice: " << e.name;
        EXPECT_TRUE(funcs.insert(e.func).second) << "function under two names: " << e.name;
        ASSERT_NE(e.func, nullptr) << e.name;
        kinds[e.kind]++;
    }
    EXPECT_EQ(count, 811);
    EXPECT_EQ(kinds[RegKind::Update], 267);
    EXPECT_EQ(kinds[RegKind::Delete], 2);
    EXPECT_EQ(kinds[RegKind::Descriptor], 1);
    EXPECT_EQ(kinds[RegKind::ClassInst], 102);
    EXPECT_EQ(kinds[RegKind::ClassFree], 102);
    EXPECT_EQ(kinds[RegKind::ClassUpd], 16);
    EXPECT_EQ(kinds[RegKind::Kit], 321);
}

TEST_F(Registry, StepsComeInTheirFixedOrder) {
    std::vector<std::string> steps;
    for (const RegEntry& e : kz::studio::registry_table())
        if (!registers(e)) steps.push_back(e.name);
    const std::vector<std::string> expected = {
        "K1", "UIglobal_init", "K2", "KITadd_fld_named_funcs", "K3", "FLD_METHinit", "KITadd_gmod_named_funcs",
        "K4", "K5", "PALsys_init", "KITadd_ui_named_funcs", "K6", "GDinit", "GDgd_init_sw", "K7", "GDgd_init_gl",
        "GDgd_init_vrml", "KITadd_anim_named_funcs", "KITadd_ag_named_funcs", "WT_OBJSinit", "block 1",
        "block 2", "block 3", "K8", "block 4"};
    EXPECT_EQ(steps, expected);

    auto groups = by_group();
    const std::map<std::string, size_t> sizes = {{"K1", 2},        {"K2", 9},        {"K3", 54},
                                                 {"K4", 8},        {"K5", 4},        {"K6", 40},
                                                 {"K7", 3},        {"K8", 201},      {"block 1", 12},
                                                 {"block 2", 34},  {"block 3", 392}, {"block 4", 52}};
    for (auto& [g, n] : sizes) EXPECT_EQ(groups[g].size(), n) << g;
}

TEST_F(Registry, KitGroupsMatchTheKitsOwnLists) {
    auto groups = by_group();
    for (int g = 1; g <= 8; ++g) {
        int n = 0;
        const kz::kit::LibraryFunction* lib = kz::kit::library_functions(g, &n);
        std::vector<std::string> kit_names;
        for (int i = 0; i < n; ++i) kit_names.push_back(lib[i].name);
        EXPECT_EQ(groups["K" + std::to_string(g)], kit_names) << "K" << g;
    }
}

TEST_F(Registry, ProgramBlocksInOrder) {
    auto groups = by_group();
    EXPECT_EQ(groups["block 1"],
              (std::vector<std::string>{"KroiForm__free", "KroiForm__inst", "KgeomAfterForm__free",
                                        "KgeomAfterForm__inst", "KsetForm__free", "KsetForm__inst",
                                        "KmenuStatus__free", "KmenuStatus__inst", "KmultiBase__free",
                                        "KmultiBase__inst", "KresultBase__free", "KresultBase__inst"}));
    EXPECT_EQ(groups["block 2"],
              (std::vector<std::string>{
                  "TimelagStruct_Desc__stub", "KZtimelag_update", "KZtimelag_delete", "KZandor_update",
                  "KZavsbug_update", "KZauto_value_update", "KZclosed_update", "KZchanged_boolean_update",
                  "KZonetime_update", "KZonetime_switch_update", "KZplay_set_update", "KZmulti_label_ui_update",
                  "KZmultiway_update", "KZmove_proc_update", "KZmux_update", "KZmux_twoway_update",
                  "KZmux_model_update", "KZmouse_ui_update", "KZdiff_range_update", "KZdiff_size_update",
                  "KZselector_update", "KZminmax_normal_update", "KZminmax_short2char_update",
                  "KZnumeric_short2char_update", "KZsetTF_update", "KZshell_execute_update", "KZsyncway_update",
                  "KZsyncval_update", "KZswitch_update", "KZtwoway_update", "KZthreeway_update",
                  "KZlist_selection__upd__stub", "KZlist_selection__free", "KZlist_selection__inst"}));

    // block 3: the 239 module entry points first, then the class stubs
    const auto& b3 = groups["block 3"];
    ASSERT_EQ(b3.size(), 392u);
    for (size_t i = 0; i < 239; ++i)
        EXPECT_TRUE(ends_with(b3[i], "_update") || ends_with(b3[i], "_delete")) << b3[i];
    EXPECT_EQ(b3.front(), "KZread_info_update");
    EXPECT_EQ(b3[12], "KZrw_allinfo_update");  // subsystem 9 follows the 12 of subsystem 8
    EXPECT_EQ(b3[238], "KZmeasurement_update");
    EXPECT_EQ(b3[239], "KZexternal_ftetwild__upd__stub");
    EXPECT_EQ(b3.back(), "Koffset_KZoffset_out__inst");
    EXPECT_EQ(groups["block 4"].front(), "KpostRoiBI_KreadPostRoiBI_KZread_ctroi_roiform_out__free");
    EXPECT_EQ(groups["block 4"].back(), "KapplicationBI_menuStatus__inst");
    EXPECT_EQ(groups["K8"].front(), "DVadd_comp_update");
}

TEST_F(Registry, BoundViewsRegisterTheirUnderscoreNames) {
    std::set<std::string> names;
    for (const RegEntry& e : kz::studio::registry_table())
        if (registers(e)) names.insert(e.name);
    int views = 0;
    std::map<std::string, int> per_base;
#define KZ_CHECK_VIEW(C, PATH, BASE)                                   \
    {                                                                  \
        std::string cls = PATH;                                        \
        for (char& c : cls)                                            \
            if (c == '.') c = '_';                                     \
        EXPECT_EQ(cls, #C);                                            \
        EXPECT_TRUE(names.count(cls + "__inst")) << cls;               \
        EXPECT_TRUE(names.count(cls + "__free")) << cls;               \
        ++views;                                                       \
        per_base[#BASE]++;                                             \
    }
    KZ_BOUND_VIEWS(KZ_CHECK_VIEW)
#undef KZ_CHECK_VIEW
    EXPECT_EQ(views, 73);
    EXPECT_EQ(per_base["KgeomAfterForm"], 28);
    EXPECT_EQ(per_base["KsetForm"], 12);
    EXPECT_EQ(per_base["KroiForm"], 12);
    EXPECT_EQ(per_base["KmultiBase"], 10);
    EXPECT_EQ(per_base["KresultBase"], 10);
    EXPECT_EQ(per_base["KmenuStatus"], 1);
}

TEST_F(Registry, RegistrationMakesEveryNameResolvable) {
    KZapp_add_named_funcs(nullptr, nullptr);
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (!registers(e)) continue;
        EXPECT_EQ(OMfind_named_func(OMstr_to_name(e.name)), e.func) << e.name;
    }
}

TEST_F(Registry, StandInsReportNotAvailableUnderTheModuleName) {
    KZapp_add_named_funcs(nullptr, nullptr);
    auto upd = reinterpret_cast<OMupdate_func>(OMfind_named_func(OMstr_to_name("KZtimes_hist_update")));
    ASSERT_NE(upd, nullptr);
    EXPECT_EQ(upd(OMnull_obj, OM_EVENT_VAL, 0), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].flags, 96);
    EXPECT_EQ(errors[0].text, " times_hist : Error!! not available");

    // run by the object manager as the update of a module of the network
    errors.clear();
    ASSERT_EQ(kz::kit::load_v_text("module KZtimes_menu<update=KZtimes_menu_update> { int go<notify> = 0; };\n"
                                   "KZtimes_menu times_menu;\n"),
              1);
    kz::kit::run_updates();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].text, " times_menu : Error!! not available");
}

TEST_F(Registry, EveryModuleWithATypeAnswersWithItsOwnFunctionNeverTheStandIn) {
    KZapp_add_named_funcs(nullptr, nullptr);
    const std::set<std::string> typed = names_in_module_types();
    ASSERT_GT(typed.size(), 140u);
    std::map<std::string, const ModuleFunc*> built;
    for (const ModuleFunc& f : kz::studio::module_functions()) built[f.name] = &f;
    for (const std::string& name : typed) {
        SCOPED_TRACE(name);
        const RegEntry* e = order_entry(name);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(built.count(name));
        void* registered = OMfind_named_func(OMstr_to_name(name.c_str()));
        EXPECT_EQ(registered, built[name]->func);
        EXPECT_NE(registered, e->standin);
        EXPECT_TRUE(built[name]->built);
        EXPECT_EQ(std::string(built[name]->folder).rfind("modules/", 0), 0u) << built[name]->folder;
    }
    // and every module class whose module has an upd registers the stub that runs it
    for (const ModuleFunc& f : kz::studio::module_functions()) {
        if (f.form != ModuleFuncForm::ClassUpd) continue;
        EXPECT_EQ(OMfind_named_func(OMstr_to_name(f.name)), f.func) << f.name;
        EXPECT_EQ(f.built, *f.folder != 0) << f.name;
    }
}

TEST_F(Registry, ThePermanentStandInsAreExactlyTheSixModulesWithoutDescription) {
    std::vector<std::string> permanent(kz::studio::permanent_standins().begin(),
                                       kz::studio::permanent_standins().end());
    std::sort(permanent.begin(), permanent.end());
    EXPECT_EQ(permanent, (std::vector<std::string>{"KZlimit_pickking_update", "KZsolv_menu_update",
                                                   "KZtimes_edit_update", "KZtimes_hist_update",
                                                   "KZtimes_menu_update", "KZvelocity_setting_update"}));
    const std::set<std::string> typed = names_in_module_types();
    for (const std::string& name : permanent) {
        const RegEntry* e = order_entry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->form, ModuleFuncForm::Update) << name;
        EXPECT_FALSE(typed.count(name)) << name << " has a module type: it is no stand-in any more";
    }
    for (const RegEntry& e : kz::studio::registry_table())
        if (std::find(permanent.begin(), permanent.end(), e.name) != permanent.end())
            EXPECT_EQ(e.func, e.standin) << e.name;
}

TEST_F(Registry, ModuleFunctionsGoInByNameAndFormOrFailWithTheirName) {
    int own = 0;
    auto* f = reinterpret_cast<void*>(&own);
    const ModuleFunc built[] = {
        {"KZandor_update", ModuleFuncForm::Update, f, "modules/menus/generic", true},
        {"KZlevels_set_update", ModuleFuncForm::Delete, f, "modules/x/levels_set", true},   // wrong form
        {"KZnew_thing_update", ModuleFuncForm::Update, f, "modules/inout/new_thing", true},  // no place
    };
    auto table = kz::studio::resolve_registry(kz::studio::registration_order(), built);
    ASSERT_EQ(table.size(), kz::studio::registration_order().size());
    for (const RegEntry& e : table) {
        if (std::string(e.name) == "KZandor_update") EXPECT_EQ(e.func, f);
        if (std::string(e.name) == "KZlevels_set_update") EXPECT_EQ(e.func, e.standin);
        if (e.form == ModuleFuncForm::None) EXPECT_EQ(e.standin, nullptr) << e.name;
    }
    EXPECT_EQ(kz::studio::registry_problems(kz::studio::registration_order(), built),
              (std::vector<std::string>{
                  "KZlevels_set_update (modules/x/levels_set): named as delete, registered as update",
                  "KZnew_thing_update (modules/inout/new_thing): no place in the registration order"}));
    // this build's own modules all have their place: studio starts
    EXPECT_TRUE(
        kz::studio::registry_problems(kz::studio::registration_order(), kz::studio::module_functions()).empty());
}

TEST_F(Registry, ModuleListingGivesEveryModuleFunctionWithFolderAndState) {
    const std::vector<std::string> lines = kz::studio::module_listing();
    size_t module_entries = 0;
    for (const RegEntry& e : kz::studio::registry_table()) module_entries += e.form != ModuleFuncForm::None;
    ASSERT_EQ(lines.size(), module_entries);
    EXPECT_EQ(lines.size(), 286u);  // 267 updates, 2 deletes, 1 descriptor, 16 module classes
    auto line_of = [&](const std::string& name) {
        for (const std::string& l : lines)
            if (l.find(" " + name + " ") != std::string::npos) return l;
        return std::string();
    };
    auto folder_of = [](const std::string& name) {
        for (const ModuleFunc& f : kz::studio::module_functions())
            if (name == f.name) return std::string(f.folder);
        return std::string("?");
    };
    EXPECT_EQ(folder_of("KZlist_selection__upd__stub").rfind("modules/menus/", 0), 0u);
    EXPECT_EQ(line_of("KZtimes_hist_update"), "update KZtimes_hist_update - stand-in");
    EXPECT_EQ(line_of("KZread_info_update"), "update KZread_info_update " + folder_of("KZread_info_update") + " built");
    EXPECT_EQ(line_of("KZwrite_image_delete"),
              "delete KZwrite_image_delete " + folder_of("KZwrite_image_delete") + " built");
    EXPECT_EQ(line_of("TimelagStruct_Desc__stub"),
              "struct-desc TimelagStruct_Desc__stub " + folder_of("TimelagStruct_Desc__stub") + " built");
    EXPECT_EQ(line_of("KZtimelag_delete"),
              "struct-delete KZtimelag_delete " + folder_of("KZtimelag_delete") + " built");
    EXPECT_EQ(line_of("KZcell2node_procvis__upd__stub"),
              "class-upd KZcell2node_procvis__upd__stub modules/filter/celnd_procvis built");
    EXPECT_EQ(line_of("KZprocvis_calc__upd__stub"),
              "class-upd KZprocvis_calc__upd__stub modules/mapper/procvis_calc built");
    EXPECT_EQ(line_of("KZlist_selection__upd__stub"),
              "class-upd KZlist_selection__upd__stub " + folder_of("KZlist_selection__upd__stub") + " built");
    const std::set<std::string> typed = names_in_module_types();
    for (const std::string& l : lines) {
        std::string name = l.substr(l.find(' ') + 1);
        name = name.substr(0, name.find(' '));
        const bool stand_in = l.ends_with(" - stand-in");
        EXPECT_TRUE(stand_in || l.ends_with(" built")) << l;
        if (typed.count(name)) EXPECT_FALSE(stand_in) << l;
    }

    // studio --modules prints the same and ends with 0 without starting
    std::string arg0 = "studio", opt = "--modules";
    char* argv[] = {arg0.data(), opt.data(), nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(kz::studio::run(2, argv), 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (const std::string& l : lines) expected += l + "\n";
    EXPECT_EQ(out, expected);
}

TEST_F(Registry, TimelagDescriptor) {
    const OMcstruct_desc* d = TimelagStruct_Desc__stub();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size, 16);
    EXPECT_EQ(d->align, 4);
    ASSERT_EQ(d->nfields, 3);
    const char* names[] = {"ActSync", "time", "complete"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(d->fields[i].name, names[i]);
        EXPECT_EQ(d->fields[i].type, DTYPE_INT);
        EXPECT_EQ(d->fields[i].vtype, DTYPE_INT);
        EXPECT_EQ(d->fields[i].offset, 4 * i);
    }
}
