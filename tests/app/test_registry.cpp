// The registration sequence of studio: every name once, in its place, with the kit's initialisations between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <span>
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


bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    // The length test has to come first: s.size() - n is unsigned and would wrap for a suffix
    // longer than s, and compare would then throw out_of_range.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The entry of a name in `table`, or null.
const RegEntry* entry_in(std::span<const RegEntry> table, const std::string& name) {
    // The first match wins, and marks and Init entries can match as well. The pointer leads into
    // the storage behind the span, so it is good only as long as that table lives.
    for (const RegEntry& e : table)
        if (name == e.name) return &e;
    return nullptr;
}

// Searches the order table and not the resolved one, so null means that the order does not name
// the function. unlisted_module_functions builds on exactly that.
const RegEntry* order_entry(const std::string& name) { return entry_in(kz::studio::registration_order(), name); }

// Names registered under each mark of `table`, in order.
std::map<std::string, std::vector<std::string>> groups_of(std::span<const RegEntry> table) {
    std::map<std::string, std::vector<std::string>> out;
    std::string group;
    for (const RegEntry& e : table) {
        // Only a mark changes the group. An Init entry neither opens nor closes one, so names that
        // follow it still go to the last mark.
        if (e.kind == RegKind::Mark) {
            group = e.name;
            // The bare lookup creates the group even when no name follows. Without it an empty
            // group such as block 5 of the order table would be missing from the map, and
            // comparing two maps would not notice its mark.
            out[group];
        } else if (registers(e)) {
            out[group].push_back(e.name);
        }
    }
    return out;
}

// The module functions of this build that the order table does not name, each once, in the order of their
// folders: what follows the order's last mark.
std::vector<std::string> unlisted_module_functions() {
    // The pointers are used after the loop has ended, so module_functions() has to return a view
    // of lasting storage.
    std::vector<const ModuleFunc*> out;
    std::set<std::string> seen;
    // insert runs only for names that the order lacks, and its second is false for a repeat, so a
    // function named by two types stays at its first position.
    for (const ModuleFunc& f : kz::studio::module_functions())
        if (!order_entry(f.name) && seen.insert(f.name).second) out.push_back(&f);
    // The sort must be stable: functions of one folder keep the order in which module_functions()
    // gives them. The folders are compared as strings, since comparing the char pointers would
    // order them by address.
    std::stable_sort(out.begin(), out.end(), [](const ModuleFunc* a, const ModuleFunc* b) {
        return std::string(a->folder) < std::string(b->folder);
    });
    std::vector<std::string> names;
    for (const ModuleFunc* f : out) names.push_back(f->name);
    return names;
}

size_t module_entries(std::span<const RegEntry> table) {
    size_t n = 0;
    // Each comparison adds 0 or 1. Entries with form None, such as kit functions and marks, take
    // no module function and so have no line in module_listing().
    for (const RegEntry& e : table) n += e.form != ModuleFuncForm::None;
    return n;
}

// Every function name that the module V types of this build name (update=, delete=, struct=), read from the
// type texts themselves.
std::set<std::string> names_in_module_types() {
    // Group 1 is the keyword and group 2 the function name: update=KZtimes_menu_update yields
    // KZtimes_menu_update. The expression is static so that it is compiled once for all calls.
    static const std::regex attr(R"((update|delete|struct)\s*=\s*([A-Za-z0-9_]+))");
    std::set<std::string> out;
    for (const auto& t : kz::studio::module_v_types()) {
        // The regex iterator keeps positions inside the string it walks, so the text needs a named
        // string that outlives the inner loop.
        std::string text = t.text;
        for (std::sregex_iterator it(text.begin(), text.end(), attr), end; it != end; ++it) out.insert((*it)[2]);
    }
    return out;
}

// Groups the resolved table, so the last group also holds the module functions that the order does
// not name.
std::map<std::string, std::vector<std::string>> by_group() { return groups_of(kz::studio::registry_table()); }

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
        // A null function ends the test here, because the remaining checks assume that every
        // registering entry has one.
        ASSERT_NE(e.func, nullptr) << e.name;
        kinds[e.kind]++;
    }
    // the order table's names in its own order, then each module function it does not name
    int listed = 0;
    for (const RegEntry& e : kz::studio::registration_order()) listed += registers(e);
    // Holds only if no listed name is dropped and each unlisted module function is added exactly
    // once.
    EXPECT_EQ(count, listed + static_cast<int>(unlisted_module_functions().size()));
    const auto table = kz::studio::registry_table();
    const auto order = kz::studio::registration_order();
    // Has to be an ASSERT, since the loop below indexes both tables up to the length of the order.
    ASSERT_GE(table.size(), order.size());
    // The order must be an exact prefix of the resolved table: same names and kinds at the same
    // indexes, with additions only behind it.
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_STREQ(table[i].name, order[i].name) << i;
        EXPECT_EQ(table[i].kind, order[i].kind) << table[i].name;
        // An entry with a form may have received the function of a module in place of the order's
        // own, so its pointer may differ. Form None must pass through unchanged.
        if (order[i].form == ModuleFuncForm::None) {
            EXPECT_EQ(table[i].func, order[i].func) << table[i].name;
        }
    }
    // the kit's functions are the kit's own lists; every class registers both its functions, a module class
    // also its upd stub
    int kit = 0;
    // Only the count written to n matters here. With the group sizes given in
    // StepsComeInTheirFixedOrder the sum is 2 + 9 + 54 + 8 + 4 + 40 + 3 + 201 = 321.
    for (int g = 1; g <= 8; ++g) {
        int n = 0;
        kz::kit::library_functions(g, &n);
        kit += n;
    }
    EXPECT_EQ(kinds[RegKind::Kit], kit);
    // This compares totals only. The loop below pairs the functions class by class, but just for
    // the module classes.
    EXPECT_EQ(kinds[RegKind::ClassInst], kinds[RegKind::ClassFree]);
    for (const ModuleFunc& f : kz::studio::module_functions()) {
        if (f.form != ModuleFuncForm::ClassUpd) continue;
        // Cuts the 11 characters of the suffix: KZlist_selection__upd__stub becomes
        // KZlist_selection, which must then have KZlist_selection__inst and
        // KZlist_selection__free.
        const std::string cls = std::string(f.name).substr(0, std::strlen(f.name) - std::strlen("__upd__stub"));
        EXPECT_TRUE(names.count(cls + "__inst") && names.count(cls + "__free")) << cls;
    }
}

TEST_F(Registry, StepsComeInTheirFixedOrder) {
    // Marks and Init entries go into one list, so the comparison also fixes where each
    // initialisation falls between the groups, for example UIglobal_init after the names of K1 and
    // before those of K2.
    std::vector<std::string> steps;
    for (const RegEntry& e : kz::studio::registry_table())
        if (!registers(e)) steps.push_back(e.name);
    const std::vector<std::string> expected = {
        "K1", "UIglobal_init", "K2", "KITadd_fld_named_funcs", "K3", "FLD_METHinit", "KITadd_gmod_named_funcs",
        "K4", "K5", "PALsys_init", "KITadd_ui_named_funcs", "K6", "GDinit", "GDgd_init_sw", "K7", "GDgd_init_gl",
        "GDgd_init_vrml", "KITadd_anim_named_funcs", "KITadd_ag_named_funcs", "WT_OBJSinit", "block 1",
        "block 2", "block 3", "K8", "block 4", "block 5"};
    EXPECT_EQ(steps, expected);

    // the kit's groups and the bindings' blocks are fixed; every group keeps the names of its group of the
    // order table, and the last one holds the module functions that the order does not name, in folder order
    auto groups = by_group();
    // Blocks 2, 3 and 5 have no size here; the comparison of the whole maps below covers them name
    // by name.
    const std::map<std::string, size_t> sizes = {{"K1", 2}, {"K2", 9}, {"K3", 54},  {"K4", 8},      {"K5", 4},
                                                 {"K6", 40}, {"K7", 3}, {"K8", 201}, {"block 1", 12}, {"block 4", 52}};
    for (auto& [g, n] : sizes) EXPECT_EQ(groups[g].size(), n) << g;
    auto listed = groups_of(kz::studio::registration_order());
    // In the order table block 5 is a bare mark. It is filled with the unlisted functions before
    // the comparison, so that the expected map describes the resolved table.
    EXPECT_TRUE(listed["block 5"].empty());
    listed["block 5"] = unlisted_module_functions();
    EXPECT_EQ(groups, listed);
}

TEST_F(Registry, KitGroupsMatchTheKitsOwnLists) {
    auto groups = by_group();
    for (int g = 1; g <= 8; ++g) {
        int n = 0;
        const kz::kit::LibraryFunction* lib = kz::kit::library_functions(g, &n);
        std::vector<std::string> kit_names;
        for (int i = 0; i < n; ++i) kit_names.push_back(lib[i].name);
        // Vectors are compared, so the registration must follow the sequence of the kit's list and
        // not merely hold the same names.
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

    // block 3: the module entry points first, then the class stubs
    const auto& b3 = groups["block 3"];
    // Counted by kind from the order table, while the loop further down judges by the ending of
    // the name. Both have to agree on where the entry points stop and the class stubs begin.
    size_t entry_points = 0;
    for (const std::string& name : b3) {
        const RegEntry* e = order_entry(name);
        ASSERT_NE(e, nullptr) << name;
        entry_points += e->kind == RegKind::Update || e->kind == RegKind::Delete;
    }
    // These two bounds protect the indexing below: more than 12 entry points make b3[12] one of
    // them, and fewer than b3.size() make b3[entry_points] a valid class stub.
    ASSERT_GT(entry_points, 12u);
    ASSERT_LT(entry_points, b3.size());
    for (size_t i = 0; i < b3.size(); ++i) {
        const bool entry_point = ends_with(b3[i], "_update") || ends_with(b3[i], "_delete");
        // True for each index below entry_points and false from there on, so a single update
        // function among the stubs, or a stub among the entry points, fails with its index.
        EXPECT_EQ(entry_point, i < entry_points) << i << ' ' << b3[i];
    }
    EXPECT_EQ(b3.front(), "KZread_info_update");
    EXPECT_EQ(b3[12], "KZrw_allinfo_update");  // subsystem 9 follows the 12 of subsystem 8
    EXPECT_EQ(b3[entry_points - 1], "KZmeasurement_update");
    EXPECT_EQ(b3[entry_points], "KZexternal_ftetwild__upd__stub");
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
// KZ_BOUND_VIEWS expands this once per view. The dotted path with its dots turned into underscores
// must equal the spelling of C, so a path A.B needs the class A_B, and A_B__inst and A_B__free
// must both be registered.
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
    // The counts per base add up to the total above: 28 + 12 + 12 + 10 + 10 + 1 = 73. A view with
    // any other base would break one of these numbers.
    EXPECT_EQ(per_base["KgeomAfterForm"], 28);
    EXPECT_EQ(per_base["KsetForm"], 12);
    EXPECT_EQ(per_base["KroiForm"], 12);
    EXPECT_EQ(per_base["KmultiBase"], 10);
    EXPECT_EQ(per_base["KresultBase"], 10);
    EXPECT_EQ(per_base["KmenuStatus"], 1);
}

TEST_F(Registry, RegistrationMakesEveryNameResolvable) {
    // Must run before the lookups, which ask the object manager and not the table. The test thus
    // compares what was really registered with what the table promises.
    KZapp_add_named_funcs(nullptr, nullptr);
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (!registers(e)) continue;
        EXPECT_EQ(OMfind_named_func(OMstr_to_name(e.name)), e.func) << e.name;
    }
}

TEST_F(Registry, StandInsReportNotAvailableUnderTheModuleName) {
    KZapp_add_named_funcs(nullptr, nullptr);
    // The object manager hands functions out as untyped pointers, so the cast back to the update
    // signature is needed before the call.
    auto upd = reinterpret_cast<OMupdate_func>(OMfind_named_func(OMstr_to_name("KZtimes_hist_update")));
    ASSERT_NE(upd, nullptr);
    EXPECT_EQ(upd(OMnull_obj, OM_EVENT_VAL, 0), 0);
    // Exactly one message is expected, so the registration itself must not report anything. The
    // ASSERT also protects the access to errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].flags, 96);
    // The message carries the module name without the KZ prefix and the _update ending:
    // KZtimes_hist_update reports as times_hist.
    EXPECT_EQ(errors[0].text, " times_hist : Error!! not available");

    // run by the object manager as the update of a module of the network
    errors.clear();
    // The V text refers to the function by name only, so it depends on the registration at the
    // start of the test.
    ASSERT_EQ(kz::kit::load_v_text("module KZtimes_menu<update=KZtimes_menu_update> { int go<notify> = 0; };\n"
                                   "KZtimes_menu times_menu;\n"),
              1);
    kz::kit::run_updates();
    // One message is enough here; unlike for the direct call, the number of times the update runs
    // is not fixed.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].text, " times_menu : Error!! not available");
}

TEST_F(Registry, EveryModuleWithATypeAnswersWithItsOwnFunctionNeverTheStandIn) {
    KZapp_add_named_funcs(nullptr, nullptr);
    const std::set<std::string> typed = names_in_module_types();
    // A lower bound, so that the loop below cannot pass merely because the type texts yielded few
    // names or none.
    ASSERT_GT(typed.size(), 140u);
    std::map<std::string, const ModuleFunc*> built;
    // For a function listed twice the later entry replaces the earlier one.
    for (const ModuleFunc& f : kz::studio::module_functions()) built[f.name] = &f;
    for (const std::string& name : typed) {
        SCOPED_TRACE(name);
        // Looked up in the resolved table, because a typed module may be one that the order does
        // not name.
        const RegEntry* e = entry_in(kz::studio::registry_table(), name);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(built.count(name));
        void* registered = OMfind_named_func(OMstr_to_name(name.c_str()));
        EXPECT_EQ(registered, built[name]->func);
        if (e->standin) {
            EXPECT_NE(registered, e->standin);
        }
        EXPECT_TRUE(built[name]->built);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(built[name]->folder).rfind("modules/", 0), 0u) << built[name]->folder;
    }
    // and every module class whose module has an upd registers the stub that runs it
    for (const ModuleFunc& f : kz::studio::module_functions()) {
        if (f.form != ModuleFuncForm::ClassUpd) continue;
        EXPECT_EQ(OMfind_named_func(OMstr_to_name(f.name)), f.func) << f.name;
        // The built flag and the folder must tell the same story: a class stub counts as built
        // exactly when it has a folder.
        EXPECT_EQ(f.built, *f.folder != 0) << f.name;
    }
}

TEST_F(Registry, ThePermanentStandInsAreExactlyTheSixModulesWithoutDescription) {
    // begin and end come from two separate calls, which is valid only while both return views of
    // the same storage.
    std::vector<std::string> permanent(kz::studio::permanent_standins().begin(),
                                       kz::studio::permanent_standins().end());
    // Sorted so that the expected list can be alphabetical whatever the order of the source list.
    std::sort(permanent.begin(), permanent.end());
    EXPECT_EQ(permanent, (std::vector<std::string>{"KZlimit_pickking_update", "KZsolv_menu_update",
                                                   "KZtimes_edit_update", "KZtimes_hist_update",
                                                   "KZtimes_menu_update", "KZvelocity_setting_update"}));
    const std::set<std::string> typed = names_in_module_types();
    for (const std::string& name : permanent) {
        const RegEntry* e = order_entry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->form, ModuleFuncForm::Update) << name;
        // As soon as a module type names one of the six, this fails, and the name has to leave
        // permanent_standins() as well as the list above.
        EXPECT_FALSE(typed.count(name)) << name << " has a module type: it is no stand-in any more";
    }
    for (const RegEntry& e : kz::studio::registry_table())
        if (std::find(permanent.begin(), permanent.end(), e.name) != permanent.end()) {
            // func equal to standin means that no module function has taken the place.
            EXPECT_EQ(e.func, e.standin) << e.name;
        }
}

TEST_F(Registry, ModuleFunctionsGoInByNameOrAfterTheOrderByFolderOrFailWithTheirName) {
    // The address serves only as a recognisable non-null pointer. It is compared and never called,
    // so all the made-up entries can share it.
    int own = 0;
    auto* f = reinterpret_cast<void*>(&own);
    // Of the ten entries one fills its place in the order, four are appended, four are refused,
    // and the repeated KZnew_thing_update changes nothing.
    const ModuleFunc built[] = {
        {"KZandor_update", ModuleFuncForm::Update, f, "modules/menus/generic", true},
        {"KZlevels_set_update", ModuleFuncForm::Delete, f, "modules/x/levels_set", true},   // wrong form
        {"KZnew_thing_update", ModuleFuncForm::Update, f, "modules/inout/new_thing", true},  // not in the order
        {"KZnew_thing_delete", ModuleFuncForm::Delete, f, "modules/inout/new_thing", true},
        {"NewStruct_Desc__stub", ModuleFuncForm::StructDesc, f, "modules/filter/new_struct", true},
        {"KZnew_struct_update", ModuleFuncForm::StructUpdate, f, "modules/filter/new_struct", true},
        {"KZnew_thing_update", ModuleFuncForm::Update, f, "modules/inout/new_thing", true},  // a second type
        {"GDview_update", ModuleFuncForm::Update, f, "modules/mapper/gd_view", true},        // a kit function
        {"KmenuStatus__free", ModuleFuncForm::Update, f, "modules/menus/status", true},      // a binding class
        {"KZnew_class__upd__stub", ModuleFuncForm::ClassUpd, f, "modules/manipul/new_class", true},
    };
    const auto order = kz::studio::registration_order();
    auto table = kz::studio::resolve_registry(order, built);
    // The four are the two new_thing and the two new_struct functions. Neither the repeat nor the
    // refused entries may lengthen the table.
    ASSERT_EQ(table.size(), order.size() + 4);
    for (size_t i = 0; i < order.size(); ++i) {
        const RegEntry& e = table[i];
        ASSERT_STREQ(e.name, order[i].name);
        // KZandor_update is the only place that may change. KZlevels_set_update keeps the order's
        // function because its form does not match.
        if (std::string(e.name) == "KZandor_update") EXPECT_EQ(e.func, f);
        else EXPECT_EQ(e.func, order[i].func) << e.name;
        if (e.form == ModuleFuncForm::None) {
            EXPECT_EQ(e.standin, nullptr) << e.name;
        }
    }
    // after the order, folder by folder; in a folder as its types name them
    struct Placed {
        const char* name;
        RegKind kind;
        ModuleFuncForm form;
    };
    // modules/filter sorts before modules/inout although it comes later in the input. Within a
    // folder the input order stays, so NewStruct_Desc__stub precedes KZnew_struct_update, which a
    // sort by name would reverse.
    const Placed tail[] = {{"NewStruct_Desc__stub", RegKind::Descriptor, ModuleFuncForm::StructDesc},
                           {"KZnew_struct_update", RegKind::Update, ModuleFuncForm::StructUpdate},
                           {"KZnew_thing_update", RegKind::Update, ModuleFuncForm::Update},
                           {"KZnew_thing_delete", RegKind::Delete, ModuleFuncForm::Delete}};
    for (size_t i = 0; i < std::size(tail); ++i) {
        const RegEntry& e = table[order.size() + i];
        EXPECT_STREQ(e.name, tail[i].name);
        EXPECT_EQ(e.kind, tail[i].kind) << e.name;
        EXPECT_EQ(e.form, tail[i].form) << e.name;
        EXPECT_EQ(e.func, f) << e.name;
    }
    // One line for each refused entry, in input order. The first is refused on its form alone: the
    // name is in the order, but as an update and not as a delete.
    const std::vector<std::string> problems = {
        "KZlevels_set_update (modules/x/levels_set): named as delete, registered as update",
        "GDview_update (modules/mapper/gd_view): the name is registered as a kit function",
        "KmenuStatus__free (modules/menus/status): the name is registered as a binding class",
        "KZnew_class__upd__stub (modules/manipul/new_class): a module class has no place in the registration order"};
    EXPECT_EQ(kz::studio::registry_problems(order, built), problems);

    // studio --modules lists the placed ones in their places and each one it cannot place with the reason,
    // and ends with 1
    testing::internal::CaptureStdout();
    EXPECT_EQ(kz::studio::list_modules(order, built), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The leading and trailing newlines make this match a whole line and not a part of a longer
    // one.
    EXPECT_NE(out.find("\nupdate KZandor_update modules/menus/generic built\n"), std::string::npos);
    EXPECT_NE(out.find("\nupdate KZlevels_set_update - stand-in\n"), std::string::npos);
    // One unbroken string, so the appended functions must directly follow each other and the
    // refusals must come straight after them.
    EXPECT_NE(out.find("\nstruct-desc NewStruct_Desc__stub modules/filter/new_struct built\n"
                       "struct-update KZnew_struct_update modules/filter/new_struct built\n"
                       "update KZnew_thing_update modules/inout/new_thing built\n"
                       "delete KZnew_thing_delete modules/inout/new_thing built\n"
                       "delete KZlevels_set_update modules/x/levels_set not registered: named as delete, registered "
                       "as update\n"
                       "update GDview_update modules/mapper/gd_view not registered: the name is registered as a kit "
                       "function\n"
                       "update KmenuStatus__free modules/menus/status not registered: the name is registered as a "
                       "binding class\n"
                       "class-upd KZnew_class__upd__stub modules/manipul/new_class not registered: a module class has "
                       "no place in the registration order\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("no place in the registration order\n")) << out;
    // with only functions that have their place it ends with 0
    testing::internal::CaptureStdout();
    // The span covers only the first entry, KZandor_update, which has its place.
    EXPECT_EQ(kz::studio::list_modules(order, std::span<const ModuleFunc>(built, 1)), 0);
    // The text is not needed, but the call is: it ends the capture and gives stdout back.
    testing::internal::GetCapturedStdout();

    // this build's own modules all have their place: studio starts
    EXPECT_TRUE(kz::studio::registry_problems(order, kz::studio::module_functions()).empty());
}

TEST_F(Registry, ModuleListingGivesEveryModuleFunctionWithFolderAndState) {
    const std::vector<std::string> lines = kz::studio::module_listing();
    ASSERT_EQ(lines.size(), module_entries(kz::studio::registry_table()));
    // the order's module functions and those it does not name
    EXPECT_EQ(lines.size(), module_entries(kz::studio::registration_order()) + unlisted_module_functions().size());
    auto line_of = [&](const std::string& name) {
        // The spaces around the name demand a whole word, so a name that is part of a longer one
        // does not match. If nothing is found, the empty result fails the comparison and shows the
        // expected line.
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
    // The folder is written out here: it says celnd_procvis where the function says
    // cell2node_procvis, so it cannot be derived from the name.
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
        if (typed.count(name)) {
            EXPECT_FALSE(stand_in) << l;
        }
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
    // The three fields start at 0, 4 and 8 and so end at 12 with four-byte ints; the last 4 bytes
    // of the 16 have no field in the descriptor.
    EXPECT_EQ(d->size, 16);
    EXPECT_EQ(d->align, 4);
    // An ASSERT, because the loop below reads fields[0] to fields[2].
    ASSERT_EQ(d->nfields, 3);
    const char* names[] = {"ActSync", "time", "complete"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(d->fields[i].name, names[i]);
        EXPECT_EQ(d->fields[i].type, DTYPE_INT);
        EXPECT_EQ(d->fields[i].vtype, DTYPE_INT);
        EXPECT_EQ(d->fields[i].offset, 4 * i);
    }
}
