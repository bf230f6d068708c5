// Checks of V text at load: attributes, type bodies, declarations that are whole or absent, the functions the
// loaded module types name, and instantiating a type once in a scratch object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <sys/resource.h>

#include "kit_fixture.h"
#include "om_internal.h"
#include "test_util.h"
#include "vparse.h"

namespace {

int g_runs = 0;
int g_deletes = 0;
int Kvp_update(OMobj_id, unsigned, int) { return ++g_runs, 1; }
int Kvp_delete(OMobj_id, unsigned, int) { return ++g_deletes, 1; }

// Runs f on a thread whose stack is 128 KB.
template <class F>
void on_small_stack(F f) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 << 10), 0);
    pthread_t t;
    const auto run = [](void* p) -> void* {
        (*static_cast<F*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, run, &f), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

class VText : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        g_runs = g_deletes = 0;
    }
    // Every error text, one a line.
    std::string texts() {
        std::string s;
        for (auto& e : errors) s += e.text + "\n";
        return s;
    }
    bool exists(const char* path) { return !OMis_null_obj(find(path)); }

    struct BadText {
        const char* text;
        std::vector<const char*> reports;  // each must appear among the reports
    };
    // Each text, loaded alone into a fresh object manager, fails with its reports and leaves no object G.
    template <size_t N>
    void expect_failures(const BadText (&cases)[N], const char* origin) {
        for (const BadText& c : cases) {
            kz::kit::reset();
            errors.clear();
            EXPECT_EQ(kz::kit::load_v_text(c.text, origin), 0) << c.text;
            for (const char* r : c.reports) EXPECT_NE(texts().find(r), std::string::npos) << c.text << "\n" << texts();
            EXPECT_FALSE(exists("G")) << c.text;
        }
    }
};

// Every attribute in a wrong place or spelt wrong fails its statement with the text's name and the line.
TEST_F(VText, UnknownOrMisplacedAttributesAreRejectedWithTextAndLine) {
    const BadText cases[] = {
        {"module Km<update=xx, udpate=yy> { int go<notfy> = 0; };",
         {"V text km.v, line 1: unknown attribute udpate", "V text km.v, line 1: unknown attribute notfy"}},
        {"group G {\n  int a;\n  int b<notify, ouput>;\n};", {"V text km.v, line 3: unknown attribute ouput"}},
        {"int top<notify>;\nint x<update=f>;", {"line 2: attribute update belongs on a type definition"}},
        {"group G<notify> { int a; };", {"line 1: attribute notify belongs on a member"}},
        {"module M<update> { int a; };", {"line 1: attribute update needs a function name"}},
        {"module M<delete=-1> { int a; };", {"line 1: attribute delete needs a function name"}},
        {"int x<output=1>;", {"line 1: attribute output takes no value"}},
    };
    expect_failures(cases, "km.v");
    // the statement that carries the fault is left out whole: no type, no member, no object
    kz::kit::reset();
    EXPECT_EQ(kz::kit::load_v_text("module Km<update=xx, udpate=yy> { int go = 0; };\n"
                                   "group G { int a; int b<notfy>; };\nint x<output=1>;\nint y<output>;",
                                   "km.v"),
              0);
    EXPECT_FALSE(kz::kit::has_type("Km"));
    EXPECT_FALSE(kz::kit::has_type("G"));
    EXPECT_FALSE(exists("x"));
    EXPECT_TRUE(exists("y"));  // the statement after the faulty ones still applies
    // the same at run time
    errors.clear();
    EXPECT_EQ(OMparse_buffer(root(), "int z<notfy> = 1;\nint w = 2;", 0), 0);
    EXPECT_FALSE(exists("z"));
    EXPECT_EQ(geti("w"), 2);
    EXPECT_NE(texts().find("V text OMparse_buffer, line 1: unknown attribute notfy"), std::string::npos);
}

// Every attribute the program's V text uses loads in its place.
TEST_F(VText, KnownAttributesLoadInTheirPlaces) {
    load("module Kok<update=Kvp_update, delete=Kvp_delete> { int go<notify> = 0; int out<output> = 0; };\n"
         "module Kst<struct=Kvp_desc, update=Kvp_update> { int a<nosave>; };\n"
         "group Kg { int a<notify,output>; double b<nosave> = 1; };\n");
    EXPECT_TRUE(kz::kit::has_type("Kok"));
    EXPECT_TRUE(kz::kit::has_type("Kst"));
    EXPECT_TRUE(errors.empty()) << texts();
}

// A faulty body is found where its type is defined, reported with the defining text and line.
TEST_F(VText, TypeBodiesAreCheckedWhenDefined) {
    const BadText cases[] = {
        {"group G {\n  int a;\n  Nosuch b;\n};", {"V text types.v, line 3: unknown type Nosuch"}},
        {"group G {\n  Nosuch &r;\n};", {"line 2: unknown type Nosuch"}},
        {"group G {\n  int a;\n  nosuch = 1;\n};", {"line 3: unknown member nosuch"}},
        {"group G {\n  nosuch { a = 1; };\n};", {"line 2: unknown object nosuch"}},
        {"group G {\n  int a = \"text\";\n};", {"line 2: value does not fit member a"}},
        {"group G {\n  group inner {\n    Nosuch x;\n  };\n};", {"line 3: unknown type Nosuch"}},
        {"group E { int v; };\ngroup G {\n  int n = 0;\n  E e[n] { nosuch = 1; };\n};", {"line 4: unknown member nosuch"}},
        {"group B { int a; };\ngroup D : B {\n  a = \"text\";\n};", {"line 3: value does not fit member a"}},
        {"group E { Nosuch x; };\ngroup G { E e[2]; };", {"line 1: unknown type Nosuch"}},
    };
    expect_failures(cases, "types.v");  // the check leaves no object behind
    // a later instance reports the statement with the defining text, not the instantiating one
    errors.clear();
    EXPECT_EQ(kz::kit::load_v_text("G g;", "net.v"), 0);
    EXPECT_NE(texts().find("V text types.v, line 1: unknown type Nosuch"), std::string::npos) << texts();
    EXPECT_EQ(texts().find("net.v, line 1: unknown type"), std::string::npos) << texts();
    EXPECT_FALSE(exists("g"));
}

// Bodies that are right load quietly, links that resolve only in an instance and types used before their
// definition in the same text included; a module's functions are not needed to define it.
TEST_F(VText, SoundBodiesLoadQuietly) {
    load("group A { B b; int n = 2; B list[n] { x => <-.<-.n; }; };\n"
         "group B { int x = 1; double v[x]; };\n"
         "module Km<update=Knot_registered> { int go<notify> = 0; int in => <-.<-.src.out; group &r; };\n"
         "group Kwith { Km m; };\n"
         "group C : A { n = 3; };\n"
         "group P { int x = 0; };\n"
         "group Q { P p; P arr[3]; P pv = {x=2}; P big[500]; };\n"
         "group R : Q { p.x = 1; arr[2].x = 5; };\n"   // reaches into members its base declares
         "group S { R r; r { arr[1] { x = 4; }; }; };\n");
    EXPECT_TRUE(errors.empty()) << texts();
    load("C c;\nS s;");
    EXPECT_EQ(geti("c.list[2].x"), 3);
    EXPECT_EQ(geti("c.b.x"), 1);
    EXPECT_EQ(geti("s.r.p.x"), 1);
    EXPECT_EQ(geti("s.r.arr[2].x"), 5);
    EXPECT_EQ(geti("s.r.arr[1].x"), 4);
    EXPECT_EQ(geti("s.r.pv.x"), 2);
    EXPECT_EQ(geti("s.r.big[499].x"), 0);
}

// Declarations whose inside fails leave nothing behind and fail the call, also while reports are squashed.
TEST_F(VText, DeclarationsAreWholeOrAbsent) {
    OMadd_named_func(reinterpret_cast<void*>(Kvp_update), OMstr_to_name("Kvp_update"));
    OMadd_named_func(reinterpret_cast<void*>(Kvp_delete), OMstr_to_name("Kvp_delete"));
    load("module Kok<update=Kvp_update, delete=Kvp_delete> { int go<notify> = 0; };\n"
         "module Klost<update=Knot_registered> { int go<notify> = 0; };\n"
         "group E { int v = 0; };\n"
         "group Kholder { Kok first; int n = 1; E e[n]; };\n");
    const char* cases[] = {
        "Kholder h { first { nosuch = 1; }; };",   // a body statement fails
        "Kholder h { n = \"text\"; };",            // a value does not fit
        "Kholder h { Klost m; };",                 // a module's function is missing
        "int h = \"text\";",                        // a plain value does not fit
        "Kholder h { e { nosuch = 2; }; };",       // an element fails
        "Kholder h { group g { Nosuch x; }; };",   // an inline group's member has no type
    };
    for (bool squashed : {false, true}) {
        for (const char* text : cases) {
            errors.clear();
            ERRerror_squashed = squashed;
            EXPECT_EQ(OMparse_buffer(root(), text, 0), 0) << text;
            ERRerror_squashed = 0;
            EXPECT_FALSE(exists("h")) << text;
            EXPECT_EQ(errors.empty(), squashed) << text << "\n" << texts();
        }
    }
    // nothing of the failed ones runs, not even its delete function; what was declared whole does
    kz::kit::run_updates();
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(g_deletes, 0);
    ASSERT_EQ(OMparse_buffer(root(), "Kholder h { n = 2; };", 0), 1);
    EXPECT_EQ(geti("h.e[1].v"), 0);
    kz::kit::run_updates();
    EXPECT_EQ(g_runs, 1);
}

// Defining a type again keeps the types and objects made from the earlier definition working.
TEST_F(VText, RedefinedTypeKeepsItsUsersWhole) {
    load("group B { int x = 1; };\ngroup D : B { int y = 2; };\nB b;\n");
    load("group B { int z = 3; };\n");
    load("D d;\nB c;\n");
    EXPECT_EQ(geti("d.x"), 1);
    EXPECT_EQ(geti("d.y"), 2);
    EXPECT_EQ(geti("c.z"), 3);
    EXPECT_EQ(geti("b.x"), 1);
}

// A group that holds itself (directly, through a redefinition, another group or a base) is refused with the text,
// line and name where it is defined and where it is declared, and so is nesting no program writes: groups made
// inside each other more than 64 deep (a group array of its own type), bases more than 64 deep, and braces,
// value lists, parentheses or signs more than 200 deep. Each would otherwise recurse until the stack runs out. Types
// that double their objects with each type are held to what one V text may make (32 MB), reported once.
TEST_F(VText, GroupsHoldingThemselvesAndDeepNestingAreRefused) {
    auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += open;
        s += inner;
        for (int i = 0; i < n; ++i) s += close;
        return s;
    };
    std::string bases = "group B0 { int a; };\n", chain = "group C0 { int a; };\n";
    for (int i = 1; i <= 65; ++i) {
        bases += "group B" + std::to_string(i) + " : B" + std::to_string(i - 1) + " { };\n";
        chain += "group C" + std::to_string(i) + " { C" + std::to_string(i - 1) + " c; };\n";
    }
    const std::string braces = "int a;\n" + nested("a { ", "", "}; ", 201) + "\nint G;";
    const std::string values = "int a[1] = " + nested("{", "1", "}", 201) + ";\nint G;";
    const std::string parens = "int a[" + nested("(", "1", ")", 201) + "];\nint G;";
    const std::string signs = "int a[" + nested("-", "1", "", 201) + "];\nint G;";
    std::string doubling = "group D0 { int a; };\n";  // 2^31 objects in 30 types
    for (int i = 1; i <= 30; ++i)
        doubling += "group D" + std::to_string(i) + " { D" + std::to_string(i - 1) + " x; D" + std::to_string(i - 1) + " y; };\n";
    doubling += "D30 G;";
    const std::string deep_bases = bases + "B65 G;";
    // each type of two bases, both the one before it: B12 reaches 8,191 types through its bases
    std::string twice = "group W0 { int a; };\n";
    for (int i = 1; i <= 20; ++i)
        twice += "group W" + std::to_string(i) + " : W" + std::to_string(i - 1) + ", W" + std::to_string(i - 1) +
                 " { };\n";
    const std::string doubled_bases = twice + "W20 G;";
    const std::string deep_chain = chain + "C65 G;";
    const BadText cases[] = {
        {"group G{G g;};G x;", {"V text g.v, line 1: group holds itself: G"}},
        {"group G { int a; };\ngroup G {\n  G g;\n};\nG x;", {"line 3: group holds itself: G"}},
        {"group G { int a; };\ngroup H { G g; };\ngroup G { H h; };\nG x;",
         {"line 2: group holds itself: H", "line 3: group holds itself: G", "line 2: group holds itself: G"}},
        {"group G { group inner { int b; H h; }; };\ngroup H { int c; };\ngroup H { G g; };",
         {"line 1: group holds itself: G", "line 3: group holds itself: H"}},
        {"group G { D d; };\ngroup D : G { };\nD x;", {"line 1: group holds itself: G", "line 1: group holds itself: D"}},
        {"group N { N k[1]; };\nN x;", {"line 1: groups nested deeper than 64 levels: k"}},
        {deep_chain.c_str(), {"line 3: groups nested deeper than 64 levels: c"}},
        {deep_bases.c_str(), {"line 66: bases deeper than 64 levels", "line 67: unknown type B65"}},
        {doubled_bases.c_str(),
         {"line 13: bases reached more than 4096 times through each other", "line 22: unknown type W20"}},
        {braces.c_str(), {"line 2: nesting deeper than 200 levels"}},
        {values.c_str(), {"line 1: nesting deeper than 200 levels"}},
        {parens.c_str(), {"line 1: nesting deeper than 200 levels"}},
        {signs.c_str(), {"line 1: nesting deeper than 200 levels"}},
        {doubling.c_str(), {"line 4: objects beyond what one V text may make (32 MB, KZ_V_TEXT_LIMIT_MB): x"}},
    };
    unsetenv("KZ_V_TEXT_LIMIT_MB");
    expect_failures(cases, "g.v");
    EXPECT_FALSE(exists("x"));
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const auto& e) { return e.text.find("objects beyond") != std::string::npos; }),
              1);
    // what stays within the bounds is made: a group array of its own type without elements, 64 groups inside
    // each other, 64 levels of bases, bases reached 4,095 times, 200 levels of parentheses
    kz::kit::reset();
    errors.clear();
    chain.resize(chain.find("group C64"));
    bases.resize(bases.find("group B65"));
    twice.resize(twice.find("group W12"));
    ASSERT_EQ(kz::kit::load_v_text(chain + bases + twice +
                                       "group N { int n = 0; N k[n]; };\nN x;\nC63 c;\nB64 b;\nW11 w;\nint a[" +
                                       nested("(", "1", ")", 199) + "];",
                                   "g.v"),
              1)
        << texts();
    EXPECT_TRUE(texts().empty()) << texts();
    EXPECT_TRUE(exists("b.a"));
    EXPECT_TRUE(exists("w.a"));
    std::string innermost = "c";
    for (int i = 0; i < 63; ++i) innermost += ".c";
    EXPECT_TRUE(exists((innermost + ".a").c_str()));
    EXPECT_TRUE(exists("a"));
}

TEST_F(VText, CheckTypeFunctionsListsEveryUnregisteredName) {
    std::vector<std::string> missing{"stale"};
    EXPECT_EQ(kz::kit::check_type_functions(&missing), 1);  // the kit's own types name no functions
    EXPECT_TRUE(missing.empty());
    OMadd_named_func(reinterpret_cast<void*>(Kvp_update), OMstr_to_name("Kvp_update"));
    OMadd_named_func(reinterpret_cast<void*>(Kvp_update), OMstr_to_name("Kclass__upd__stub"));
    load("module Kfull<update=Kvp_update, delete=Kvp_gone> { int go<notify> = 0; };\n"
         "module Kderived : Kfull { int more = 0; };\n"           // inherits both names
         "module Kstruct<struct=Kvp_desc__stub, update=Kvp_upd2> { };\n"
         "module Kclass { int go<notify> = 0; };\n"               // a module class: its update stub is registered
         "module Kbare { int go<notify> = 0; };\n"                // names nothing and has no stub
         "group Kgroup { Kfull inner; };\n");
    EXPECT_EQ(kz::kit::check_type_functions(&missing), 0);
    EXPECT_EQ(missing, (std::vector<std::string>{"Kbare__upd__stub", "Kvp_desc__stub", "Kvp_gone", "Kvp_upd2"}));
    EXPECT_EQ(kz::kit::check_type_functions(nullptr), 0);
    EXPECT_TRUE(errors.empty()) << texts();
}

// Every type once in a scratch object: the kit's own field types, and a module with its functions.
TEST_F(VText, InstantiateTypeOnceInScratch) {
    std::vector<std::string> names = kz::kit::type_names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "Field"), names.end());
    for (auto& n : names) EXPECT_EQ(kz::kit::instantiate_type(n), 1) << n << "\n" << texts();
    EXPECT_TRUE(errors.empty()) << texts();

    OMadd_named_func(reinterpret_cast<void*>(Kvp_update), OMstr_to_name("Kvp_update"));
    OMadd_named_func(reinterpret_cast<void*>(Kvp_delete), OMstr_to_name("Kvp_delete"));
    load("module Kok<update=Kvp_update, delete=Kvp_delete> { int go<notify> = 1; int in => <-.<-.src.out; };\n"
         "module Klost<update=Knot_registered> { int go<notify> = 0; };\n"
         "group Kuses { Kok m; };\n");
    EXPECT_EQ(kz::kit::instantiate_type("Kuses"), 1) << texts();
    EXPECT_EQ(kz::kit::instantiate_type("Kok"), 1) << texts();
    kz::kit::run_updates();
    EXPECT_EQ(g_runs, 0);     // no first update of a scratch instance
    EXPECT_EQ(g_deletes, 2);  // its delete function ran when it went
    EXPECT_FALSE(exists("Kuses") || exists("Kok") || exists("scratch") || exists("m"));
    EXPECT_TRUE(errors.empty()) << texts();
    EXPECT_EQ(kz::kit::instantiate_type("Klost"), 0);
    EXPECT_NE(texts().find("Knot_registered is not registered"), std::string::npos) << texts();
    errors.clear();
    EXPECT_EQ(kz::kit::instantiate_type("Nosuch"), 0);
    EXPECT_NE(texts().find("type Nosuch is not defined"), std::string::npos) << texts();
}

// A module type takes the members of a group base in the base's order, with their defaults and attributes; a
// member its body destroys is dropped where it stood, the others keep their places.
TEST_F(VText, ModuleTypeOnAGroupBaseDropsMembersInPlace) {
    OMadd_named_func(reinterpret_cast<void*>(Kvp_update), OMstr_to_name("Kvp_update"));
    load("group Kbase {\n  int a<notify> = 1;\n  Field f<output>;\n  int b<notify> = 2;\n"
         "  group g<output> { int c = 3; };\n  int d<output> = 4;\n};\n"
         "module Kall : Kbase<update=Kvp_update>;\n"
         "module Klight : Kbase<update=Kvp_update> { -f; -b; };\n"
         "Kall all;\nKlight light;\n");
    EXPECT_EQ(kz::kit::dump(find("light")), "module light\n  int a = 1\n  group g\n    int c = 3\n  int d = 4\n");
    EXPECT_TRUE(exists("all.f.nnodes") && exists("all.b"));
    EXPECT_EQ(kz::kit::run_updates(), 2);  // first updates
    set("light.a", 5);                     // a notifying member of the base
    EXPECT_EQ(kz::kit::run_updates(), 1);
    set("light.d", 5);                     // an output
    EXPECT_EQ(kz::kit::run_updates(), 0);
    EXPECT_EQ(g_runs, 3);
    EXPECT_TRUE(errors.empty()) << texts();
}

// The main job's scripts put folder names into V strings through vq (scripts/vquote.sh): every name, line ends, tabs,
// quotes, backslashes and other control characters included, reads back as it was.
TEST_F(VText, RunScriptQuotingReadsBackEveryName) {
    const std::string names[] = {"/tmp/plain dir",   "back\\slash \"quoted\"", "line\nbreak", "tab\tand\rreturn",
                                 "ctl\x01\x1f\x7f",  "日本語/フォルダ",        "ends\n\n",    "\\n is no line end"};
    kz_test::TempDir dir;
    const std::string script = std::string(KZ_SOURCE_DIR) + "/scripts/vquote.sh";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::ofstream(dir.file("name"), std::ios::binary) << name;
        const std::string cmd = "bash -c 'eval \"$(sed -n \"/^vq()/,/^}/p\" \"$0\")\"; IFS= read -r -d \"\" v < \"$1\"; "
                                "vq \"$v\"' '" + script + "' '" + dir.file("name") + "'";
        std::FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string quoted;
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) quoted.append(buf, n);
        pclose(p);
        ASSERT_FALSE(quoted.empty());
        kz::kit::reset();
        errors.clear();
        ASSERT_EQ(kz::kit::load_v_text("string s = \"" + quoted + "\";"), 1) << quoted << "\n" << texts();
        char* got = nullptr;
        ASSERT_EQ(OMget_name_str_val(OMroot_obj(), OMstr_to_name("s"), &got, 0), OM_STAT_SUCCESS);
        EXPECT_EQ(std::string(got ? got : ""), name) << quoted;
        std::free(got);
    }
}

}  // namespace

// Array sizes that no count holds or that memory cannot hold are refused at their declaration, with the text's name
// and the line, before anything of them is allocated; the inputs that once took gigabytes are refused so.
TEST_F(VText, ArraySizesBeyondMemoryAreRefusedWithTextAndLine) {
    setenv("KZ_MEMORY_LIMIT_MB", "64", 1);
    const BadText cases[] = {
        {"group G {\n  int a[3000000000];\n};", {"V text km.v, line 2: array size beyond what memory can hold: a"}},
        {"group g[2000000] { int a; };", {"line 1: array size beyond what memory can hold: g"}},
        {"group G {\n\n  string s[200000000];\n};", {"line 3: array size beyond what memory can hold: s"}},
        {"group G { string s[20000000]; };", {"line 1: array size beyond what memory can hold: s"}},
        // products beyond 64 bits, and a size beyond a count
        {"group G { float a[100000][100000][100000][100000]; };", {"line 1: array size beyond what memory can hold: a"}},
        {"group G { int a[1e30]; };", {"line 1: array size beyond what memory can hold: a"}},
    };
    kz_test::LargestAllocation largest;
    expect_failures(cases, "km.v");
    if (largest.available()) { EXPECT_LT(largest.bytes(), 4u << 20); }
    unsetenv("KZ_MEMORY_LIMIT_MB");
    // without a limit of its own, what a 64-bit count cannot hold is still refused, and sizes that fit are sized
    const BadText beyond[] = {{"group G { int a[1e30]; };", {"line 1: array size beyond what memory can hold: a"}},
                              {"group G { double a[1e17]; };", {"line 1: array size beyond what memory can hold: a"}}};
    expect_failures(beyond, "km.v");
    kz::kit::reset();
    errors.clear();
    ASSERT_EQ(kz::kit::load_v_text("group G { int n = 4; float f[n][3]; string s[n]; group e[n] { int a; }; };\nG g;", "km.v"), 1)
        << texts();
    EXPECT_TRUE(texts().empty()) << texts();
}

// A size below 0, as declared or as an assignment or a link to another member makes it, and a link that moves a
// sizing number to one beyond what the text may make fail their statement with its line, loaded or parsed; an array
// already made keeps its size and the number its value or link. A link within the bounds sizes the array.
TEST_F(VText, ArraySizesBelowZeroOrMovedByALinkAreRefused) {
    struct Case {
        const char* text;
        const char* report;
        int size;  // of a afterwards, -1 when it is not made
    } cases[] = {
        {"int n = 1;\nint k = 900000000;\nint a[n];\nn => k;", "line 4: array size beyond what one V text may make", 1},
        {"int n = 1;\nint a[n];\nint k = 900000000;\nint m = 2;\nn => m;\nn => k;",
         "line 6: array size beyond what one V text may make", 2},
        {"int n = 1;\nint k = -5;\nint a[n];\nn => k;", "line 4: array size below 0: a", 1},
        {"int n = 1;\nint a[n];\nn = -1;", "line 3: array size below 0: a", 1},
        {"int n = 1;\ngroup a[n] { int v; };\nn = -2;", "line 3: array size below 0: a", 1},
        {"int n = -1;\nint a[n];", "line 2: array size below 0: a", -1},
        {"string a[2 - 4];", "line 1: array size below 0: a", -1},
    };
    for (const Case& c : cases) {
        for (bool statements : {false, true}) {
            kz::kit::reset();
            errors.clear();
            EXPECT_EQ(statements ? OMparse_buffer(root(), c.text, 0) : kz::kit::load_v_text(c.text, "s.v"), 0) << c.text;
            EXPECT_NE(texts().find(c.report), std::string::npos) << c.text << "\n" << texts();
            int size = -1;
            if (c.size < 0) {
                EXPECT_FALSE(exists("a")) << c.text;
            } else {
                EXPECT_EQ(OMget_array_size(find("a"), &size), 1) << c.text;
                EXPECT_EQ(size, c.size) << c.text;
                EXPECT_EQ(geti("n"), c.size) << c.text;
            }
        }
    }
    kz::kit::reset();
    errors.clear();
    ASSERT_EQ(kz::kit::load_v_text("int n = 1;\nint k = 3;\nint a[n];\nn => k;", "s.v"), 1) << texts();
    int size = 0;
    EXPECT_EQ(OMget_array_size(find("a"), &size), 1);
    EXPECT_EQ(size, 3);
}

// A group element counts every object it is made of, its members and theirs: arrays of groups of several members
// that the memory limit cannot hold are refused, those it holds are sized.
TEST_F(VText, GroupArraysCountEveryMemberOfTheirElements) {
    setenv("KZ_MEMORY_LIMIT_MB", "64", 1);
    const BadText cases[] = {
        {"group g[40000] { int a; int b; int c; int d; };", {"line 1: array size beyond what memory can hold: g"}},
        {"group H { int x; int y; int z; };\ngroup g[40000] { H h; };", {"line 2: array size beyond what memory can hold: g"}},
    };
    expect_failures(cases, "km.v");
    kz::kit::reset();
    errors.clear();
    EXPECT_EQ(kz::kit::load_v_text("group g[4000] { int a; int b; int c; int d; };", "km.v"), 1) << texts();
    EXPECT_TRUE(texts().empty()) << texts();
    unsetenv("KZ_MEMORY_LIMIT_MB");
}

// A flat chain of terms is a tree as deep as the chain is long: sizes of 70,000 terms (farther than the stack would
// reach by recursion) are read, evaluated, followed when a member they use changes, tried in a type's body and let
// go; one whose last term is missing is refused with its text and line. Objects opened inside each other through
// references, far deeper than any one text nests, are destroyed with their tree.
TEST_F(VText, LongFlatChainsAndDeepTreesAreWalkedWithoutRecursion) {
    constexpr int kTerms = 70000;
    auto chain = [](const std::string& first, const std::string& op, const std::string& term, int n) {
        std::string s = first;
        for (int i = 1; i < n; ++i) s += op + term;
        return s;
    };
    auto size_of = [this](const char* path) {
        int n = -1;
        EXPECT_EQ(OMget_array_size(find(path), &n), OM_STAT_SUCCESS) << path;
        return n;
    };
    const std::string text = "int n = 2;\nint a[" + chain("1", "+", "1", kTerms) + "];\nint m[" +
                             chain("n", "*", "1", kTerms) + "];\nint d[900000 - 2 - 2];\nint q[100 / 3 / 2 - -4 * 2];\n" +
                             "group G { int k = 3; int g[" + chain("k", "+", "1", kTerms) + "]; };\nG h;";
    ASSERT_EQ(kz::kit::load_v_text(text, "chain.v"), 1) << texts();
    EXPECT_EQ(size_of("a"), kTerms);
    EXPECT_EQ(size_of("m"), 2);
    EXPECT_EQ(size_of("d"), 899996);
    EXPECT_EQ(size_of("q"), 24);
    EXPECT_EQ(size_of("h.g"), 3 + kTerms - 1);
    ASSERT_EQ(OMset_int_val(find("n"), 5), OM_STAT_SUCCESS);
    EXPECT_EQ(size_of("m"), 5);
    errors.clear();
    EXPECT_EQ(OMparse_buffer(root(), ("int x;\nint b[" + chain("1", "*", "1", kTerms) + "*];").c_str(), 0), 0);
    EXPECT_NE(texts().find("V text OMparse_buffer, line 2: expected a name"), std::string::npos) << texts();
    EXPECT_FALSE(exists("b"));
    EXPECT_TRUE(exists("x"));
    // 60 levels of 64 groups each, opened through a reference to the deepest of the level before: a tree 3,840
    // deep, destroyed on a stack of 128 KB
    std::string nest, deep = "group r0 { int v; };\n";
    for (int i = 0; i < 64; ++i) nest += "group a { ";
    for (int i = 0; i < 64; ++i) nest += "}; ";
    const std::string down = chain(".a", ".a", "", 64);
    for (int level = 1; level <= 60; ++level) {
        const std::string below = "r" + std::to_string(level - 1);
        deep += below + " { " + nest + "};\ngroup &r" + std::to_string(level) + " => " + below + down + ";\n";
    }
    errors.clear();
    ASSERT_EQ(OMparse_buffer(root(), deep.c_str(), 0), 1) << texts();
    EXPECT_TRUE(exists(("r59" + down).c_str()));
    EXPECT_FALSE(exists(("r59" + down + ".a").c_str()));
    int destroyed = 0;
    on_small_stack([&] { destroyed = OMparse_buffer(root(), "-r0;", 0); });
    EXPECT_EQ(destroyed, 1) << texts();
    EXPECT_FALSE(exists("r0"));
}

// Without any memory limit, what one V text's arrays make is bounded (32 MB unless KZ_V_TEXT_LIMIT_MB says more),
// over all its declarations together and with the arrays inside group elements at their real size; a declaration
// beyond it is refused with the text and line, and a raised bound lets it be made.
TEST_F(VText, WhatOneTextsArraysTakeIsBoundedWithoutAMemoryLimit) {
    unsetenv("KZ_MEMORY_LIMIT_MB");
    unsetenv("KZ_V_TEXT_LIMIT_MB");
    const char* beyond = "array size beyond what one V text may make (32 MB, KZ_V_TEXT_LIMIT_MB): ";
    const std::string g = std::string("line 1: ") + beyond + "g", s = std::string("line 1: ") + beyond + "s";
    const std::string b = std::string("line 3: ") + beyond + "b", e = std::string("line 1: ") + beyond + "e";
    const std::string named = std::string("line 2: ") + beyond + "g", later = std::string("line 3: ") + beyond + "a";
    const BadText cases[] = {
        {"group g[99999]{int a[9999];};", {g.c_str()}},
        // a named group type's elements with a body of their own
        {"group G0 { int x; };\nG0 g[99999] { int a[9999]; };", {named.c_str()}},
        // a count set after the array it sizes
        {"int n = 1;\nint a[n];\nn = 900000000;", {later.c_str()}},
        {"group G { string s[2000000]; };", {s.c_str()}},
        {"group G {\n  int a[5000000];\n  int b[5000000];\n};", {b.c_str()}},
        // an element's array whose size follows its member, made element by element
        {"group e[5000] { int n = 2000; int a[n]; };", {e.c_str()}},
    };
    expect_failures(cases, "km.v");
    // the count refused keeps its value, and its array its size
    kz::kit::reset();
    errors.clear();
    EXPECT_EQ(kz::kit::load_v_text("int n = 1;\nint a[n];\nn = 900000000;\nn = 3;", "km.v"), 0);
    EXPECT_EQ(geti("n"), 3);
    int size = 0;
    EXPECT_EQ(OMget_array_size(find("a"), &size), OM_STAT_SUCCESS);
    EXPECT_EQ(size, 3);
    kz::kit::reset();
    errors.clear();
    EXPECT_EQ(kz::kit::load_v_text("int n = 1;\nint a[n];\nn = 900000000;", "km.v"), 0);
    EXPECT_EQ(geti("n"), 1);
    // a V text read while another is read (by the code that reads it) shares its bytes: 20 MB more inside a
    // text of 20 MB is refused, the same read alone is made
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside another text" : "alone");
        kz::kit::reset();
        errors.clear();
        {
            kz::kit::detail::VTextBudget outer;
            if (inside) { ASSERT_EQ(OMparse_buffer(root(), "int a[5000000];", 0), 1) << texts(); }
            EXPECT_EQ(OMparse_buffer(root(), "int b[5000000];", 0), inside ? 0 : 1) << texts();
        }
        EXPECT_EQ(texts().find("array size beyond what one V text may make") != std::string::npos, inside) << texts();
    }
    kz::kit::reset();
    errors.clear();
    setenv("KZ_V_TEXT_LIMIT_MB", "128", 1);
    EXPECT_EQ(kz::kit::load_v_text("group G { int a[5000000]; int b[5000000]; };\nG h;", "km.v"), 1) << texts();
    unsetenv("KZ_V_TEXT_LIMIT_MB");
    // references are not held by it: 4,000 of them fit in 1 MB, where as many numbers do not
    setenv("KZ_V_TEXT_LIMIT_MB", "1", 1);
    std::string refs, numbers;
    for (int i = 0; i < 4000; ++i) {
        refs += "int &r" + std::to_string(i) + ";\n";
        numbers += "int k" + std::to_string(i) + ";\n";
    }
    errors.clear();
    EXPECT_EQ(kz::kit::load_v_text(refs, "km.v"), 1) << texts();
    EXPECT_TRUE(exists("r3999"));
    EXPECT_EQ(kz::kit::load_v_text(numbers, "km.v"), 0);
    EXPECT_NE(texts().find("objects beyond what one V text may make (1 MB, KZ_V_TEXT_LIMIT_MB)"), std::string::npos)
        << texts();
    unsetenv("KZ_V_TEXT_LIMIT_MB");
    // the bound is the text's: a module's own sizing afterwards is not held by it
    errors.clear();
    ASSERT_EQ(kz::kit::load_v_text("int n = 1;\nint big[n];", "km.v"), 1) << texts();
    ASSERT_EQ(OMset_int_val(find("n"), 20000000), OM_STAT_SUCCESS);
    int count = 0;
    EXPECT_EQ(OMget_array_size(find("big"), &count), OM_STAT_SUCCESS);
    EXPECT_EQ(count, 20000000);
}

// A group element's arrays of constant size count at their real size under a memory limit too.
TEST_F(VText, NestedArraysCountAtTheirSizeUnderAMemoryLimit) {
    setenv("KZ_MEMORY_LIMIT_MB", "1024", 1);
    setenv("KZ_V_TEXT_LIMIT_MB", "100000", 1);
    const BadText cases[] = {{"group g[99999]{int a[9999];};", {"line 1: array size beyond what memory can hold: g"}}};
    expect_failures(cases, "km.v");
    unsetenv("KZ_V_TEXT_LIMIT_MB");
    unsetenv("KZ_MEMORY_LIMIT_MB");
}

// Without the limit variable the process's address-space limit bounds a declaration: the kept inputs that once ended
// the program with a failed allocation under such a limit are refused with their line (in a child process, which
// the limit is set on).
TEST_F(VText, ArraySizesBeyondTheAddressSpaceLimitAreRefused) {
    unsetenv("KZ_MEMORY_LIMIT_MB");
    const BadText cases[] = {
        {"group g[20000000] { int a; };", {"line 1: array size beyond what memory can hold: g"}},
        {"string s[200000000];", {"line 1: array size beyond what memory can hold: s"}},
        {"group g[2000000] { int a; };", {"line 1: array size beyond what memory can hold: g"}},
    };
    auto refused_under_limit = [&] {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit as{};
        as.rlim_cur = pages * 4096 + (512u << 20);
        as.rlim_max = RLIM_INFINITY;
        if (setrlimit(RLIMIT_AS, &as) != 0) std::exit(2);
        expect_failures(cases, "km.v");
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(refused_under_limit(), ::testing::ExitedWithCode(0), "");
}

// The inputs kept from the fuzzing of V text take less than 64 MB with no memory limit set, loaded and parsed as
// statements (in a child process: the address-space limit there only keeps a fault from taking the machine, and
// leaves room for the claims a removed bound would make).
TEST_F(VText, KeptFuzzInputsTakeLittleMemoryWithoutALimit) {
    unsetenv("KZ_MEMORY_LIMIT_MB");
    unsetenv("KZ_V_TEXT_LIMIT_MB");
    auto bounded = [&] {
        kz_test::exit_unless_each_grows_less(std::uint64_t{1} << 30, 64 * 1024, [](auto&& measure) {
            for (const std::string& path : kz_test::regress_inputs("vtext")) {
                const std::string text = kz_test::read_text(path);
                measure(path, [&] {
                    kz::kit::load_v_text(text, path.c_str());
                    kz::kit::reset();
                    OMparse_buffer(OMroot_obj(), text.c_str(), 0);
                    kz::kit::reset();
                });
            }
        });
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(bounded(), ::testing::ExitedWithCode(0), "");
}

// The inputs kept from the fuzzing of V text, loaded and parsed as statements: each refused or loaded within bounded
// memory, none of them whole in memory.
TEST_F(VText, KeptFuzzInputsAreRefusedWithBoundedMemory) {
    setenv("KZ_MEMORY_LIMIT_MB", "64", 1);
    for (const std::string& path : kz_test::regress_inputs("vtext")) {
        SCOPED_TRACE(path);
        const std::string text = kz_test::read_text(path);
        kz_test::LargestAllocation largest;
        kz::kit::reset();
        kz::kit::load_v_text(text, path.c_str());
        kz::kit::reset();
        OMparse_buffer(OMroot_obj(), text.c_str(), 0);
        kz::kit::reset();
        if (largest.available()) { EXPECT_LT(largest.bytes(), 4u << 20); }
    }
    unsetenv("KZ_MEMORY_LIMIT_MB");
}
