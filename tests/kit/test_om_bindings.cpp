// Bound views and module classes reached through their registered stubs; start-up, main loop, paths and files.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "kit_fixture.h"
#include "test_util.h"

namespace {

// Ties C++ view classes to V objects through registered stub functions and checks when the views
// are made, updated and freed. The stubs and TestRows append a line to g_log at each step, and the
// tests count those lines, so the log is cleared before every test. KZtestcls__inst builds a
// TestCls for a new object, KZtestcls__upd__stub finds that class again through named_class_ptr
// and calls upd, and the free stubs delete the views. The remaining tests cover array views used
// directly, start-up with the main loop, and paths and files.
std::vector<std::string> g_log;

class TestForm : public virtual OMXgroup {
public:
    // OMXgroup is a virtual base, so these arguments for it count only when TestForm is the most
    // derived class. The base is built before number, which needs obj_id().
    TestForm(OMobj_id parent, const char* name, int mode, OMXobj* view, const char* type)
        : OMXgroup(parent, name, mode, view, type), number(obj_id(), "number", 2, this) {}
    // The result travels as void*, so the pointer must be cast to exactly the class the caller
    // will cast back to; with a virtual base the address of another base may differ. Unknown and
    // null names give nullptr.
    void* named_class_ptr(const char* n) override {
        return n && std::string(n) == "Kform" ? static_cast<TestForm*>(this) : nullptr;
    }
    OMXint number;
};

class TestBoundForm : public TestForm {
public:
    // As the most derived class it initialises the virtual OMXgroup itself, so the object is bound
    // as "KZtestcls.stock.form" and the "Kform" that TestForm would pass is ignored.
    explicit TestBoundForm(OMobj_id id)
        : OMXgroup(id, nullptr, 3, nullptr, "KZtestcls.stock.form"), TestForm(id, nullptr, 3, nullptr, "Kform") {}
    // Answers to its own name and leaves the rest to TestForm, so code that asks for "Kform" can
    // use a bound form as well.
    void* named_class_ptr(const char* n) override {
        if (n && std::string(n) == "KZtestcls_stock_form") return static_cast<TestBoundForm*>(this);
        return TestForm::named_class_ptr(n);
    }
};

class TestRows : public OMXgroup_array {
public:
    using OMXgroup_array::OMXgroup_array;
    // Called when an element has no view yet; the "element" lines in the log therefore count views
    // made, not accesses.
    OMXobj* create_element(OMobj_id elem) override {
        g_log.push_back("element");
        return static_cast<OMXgroup*>(new TestForm(elem, nullptr, 4, nullptr, "Kform"));
    }
    // Hides the base operator to return the element's own class, and passes on the null that the
    // base gives for an index outside the array.
    TestForm* operator[](int64_t i) {
        OMXgroup* g = OMXgroup_array::operator[](i);
        return g ? static_cast<TestForm*>(g->named_class_ptr("Kform")) : nullptr;
    }
};

class TestCls : public virtual OMXgroup {
public:
    explicit TestCls(OMobj_id id)
        : OMXgroup(id, nullptr, 3, nullptr, "KZtestcls"),
          go(obj_id(), "go", 2, this),
          label(obj_id(), "label", 2, this),
          rows(obj_id(), "rows", 2, this),
          missing(obj_id(), "missing", 2, this) {}
    void* named_class_ptr(const char* n) override {
        return n && std::string(n) == "KZtestcls" ? static_cast<TestCls*>(this) : nullptr;
    }
    int upd(unsigned, int seq) {
        g_log.push_back("upd go=" + std::to_string(static_cast<int>(go)) + " changed=" + std::to_string(go.changed(seq)));
        if (go == 2) {
            // Grows by one and takes the last element: from an empty array, size 0 becomes 1 and
            // the new row is rows[0], whose number goes from -1 to 42.
            rows.resize(rows.size() + 1);
            TestForm* r = rows[rows.size() - 1];
            if (r) r->number = 42;
            label = "grown";
            missing = 5;  // dropped and logged, never throws
        }
        return 1;
    }
    OMXint go;
    OMXstr label;
    TestRows rows;
    OMXint missing;
};

OMXobj* KZtestcls__inst(OMobj_id id) {
    g_log.push_back("inst cls");
    return new TestCls(id);
}
int KZtestcls__upd__stub(OMXobj* o, unsigned mask, int seq) {
    // A static_cast cannot go down from a virtual base, so the class is asked for by name. An
    // object of another class gives null and the update returns 0.
    auto* c = static_cast<TestCls*>(o->named_class_ptr("KZtestcls"));
    return c ? c->upd(mask, seq) : 0;
}
void KZtestcls__free(OMXobj* o) {
    g_log.push_back("free cls");
    delete o;
}
OMXobj* KZtestcls_stock_form__inst(OMobj_id id) {
    g_log.push_back("inst bound form");
    return new TestBoundForm(id);
}
void KZtestcls_stock_form__free(OMXobj* o) {
    g_log.push_back("free bound form");
    delete o;
}
OMXobj* Kform__inst(OMobj_id id) {
    g_log.push_back("inst form");
    return static_cast<OMXgroup*>(new TestForm(id, nullptr, 3, nullptr, "Kform"));
}
void Kform__free(OMXobj* o) {
    g_log.push_back("free form");
    delete o;
}

class Bindings : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        g_log.clear();
        // The V text of the tests names none of these functions. The link is the name alone: the
        // type or path, with dots turned into underscores, followed by the stub's suffix.
        for (auto [f, n] : {std::pair<void*, const char*>{(void*)KZtestcls__inst, "KZtestcls__inst"},
                            {(void*)KZtestcls__upd__stub, "KZtestcls__upd__stub"},
                            {(void*)KZtestcls__free, "KZtestcls__free"},
                            {(void*)KZtestcls_stock_form__inst, "KZtestcls_stock_form__inst"},
                            {(void*)KZtestcls_stock_form__free, "KZtestcls_stock_form__free"},
                            {(void*)Kform__inst, "Kform__inst"},
                            {(void*)Kform__free, "Kform__free"}})
            OMadd_named_func(f, OMstr_to_name(n));
    }
    size_t count(const std::string& s) { return static_cast<size_t>(std::count(g_log.begin(), g_log.end(), s)); }
};

TEST_F(Bindings, ClassesAreMadeUpdatedAndFreedThroughTheirStubs) {
    load("group Kform { int number = -1; };\n"
         "module KZtestcls {\n  int go<notify> = 0;\n  string label;\n  Kform rows[];\n"
         "  group stock { Kform form; };\n  Kform other;\n};\n"
         "KZtestcls cls;");
    EXPECT_EQ(count("inst cls"), 1u);
    EXPECT_EQ(count("inst bound form"), 1u);  // the object at the bound path gets its own class
    EXPECT_EQ(count("inst form"), 1u);        // "other" is a plain Kform
    kz::kit::run_updates();
    EXPECT_EQ(g_log.back(), "upd go=0 changed=1");
    OMset_name_int_val(find("cls"), OMstr_to_name("go"), 2);
    kz::kit::run_updates();
    // Matches the whole line, so it proves both that go was read as 2 and that this run saw it as
    // changed, exactly once.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "upd go=2 changed=1"), 1);
    EXPECT_EQ(geti("cls.rows[0].number"), 42);
    char* s = nullptr;
    ASSERT_EQ(OMget_str_val(find("cls.label"), &s, 0), 1);
    EXPECT_STREQ(s, "grown");
    std::free(s);
    EXPECT_FALSE(errors.empty());  // the write to "missing" was logged
    // A leading minus destroys the object, which must free the views of everything inside it too.
    ASSERT_EQ(OMparse_buffer(root(), "-cls;", 0), 1);
    EXPECT_EQ(count("free cls"), 1u);
    EXPECT_EQ(count("free bound form"), 1u);
    EXPECT_EQ(count("free form"), count("inst form"));  // "other" and the grown row element
}

TEST_F(Bindings, GroupArrayViewsFollowTheArray) {
    load("group Kform { int number = -1; };\ngroup Kholder { int n = 2; Kform rows[n]; };\nKholder h;");
    TestRows rows(find("h"), "rows", 2, nullptr);
    ASSERT_NE(rows[1], nullptr);
    EXPECT_EQ(static_cast<int>(rows[1]->number), -1);
    EXPECT_EQ(rows[1], rows[1]);  // kept
    EXPECT_EQ(count("element"), 1u);
    EXPECT_EQ(rows[2], nullptr);
    // The size of rows is the member n, so resizing through the view writes n, as the next check
    // shows.
    ASSERT_EQ(rows.resize(1), 1);
    EXPECT_EQ(geti("h.n"), 1);
    ASSERT_EQ(rows.resize(2), 1);
    ASSERT_NE(rows[1], nullptr);  // a new element, a new view
    EXPECT_EQ(count("element"), 2u);
    // unset and missing members read as zero / empty through views
    OMXint none(find("h"), "nothing", 2, nullptr);
    EXPECT_EQ(static_cast<int>(none), 0);
    OMXstr nostr(find("h"), "nothing", 2, nullptr);
    EXPECT_STREQ(nostr.c_str(), "");
}

int g_init_calls = 0;
int init_cb(void*, void*) {
    ++g_init_calls;
    return 1;
}
int g_ticks = 0;
// Removes itself on the third call. Without that the timer would go on repeating and OMmain_loop
// would not return.
void tick(void*) {
    if (++g_ticks == 3) EVdel_select(EV_TIMEOUT, 0, tick, nullptr, nullptr, 0);
}

TEST_F(Bindings, StartupLoadsTheNetworkAndTheLoopEndsWhenNothingIsLeft) {
    kz_test::TempDir dir;
    {
        // The inner block closes the stream, so the text is on disk before start-up reads it.
        std::ofstream v(dir.file("net.v"));
        v << "group Kp { int a = 3; };\nKp p;\n";
    }
    kz::kit::add_network_file(dir.file("net.v"));
    OMset_init_funcs(init_cb, init_cb);
    char a0[] = "studio", a1[] = "-x";
    char* argv[] = {a0, a1};
    int argc = 2;
    PCcreate_argv(&argc, argv, 1);
    // "-x" was taken out of the arguments, which leaves only the program name.
    EXPECT_EQ(argc, 1);
    EXPECT_STREQ(PCget_argv()[0], "studio");
    void* h = OMmain_init(0x80200, argc, argv);
    EXPECT_NE(h, nullptr);
    // The same callback is registered in both places, so two calls mean one from each.
    EXPECT_EQ(g_init_calls, 2);
    EXPECT_EQ(geti("p.a"), 3);
    EVadd_select(EV_TIMEOUT, 0, tick, nullptr, nullptr, 10);
    OMmain_loop(h);
    EXPECT_EQ(g_ticks, 3);
    PCdelete_argv();
    // The callbacks are process-wide and would otherwise remain set for later tests.
    OMset_init_funcs(nullptr, nullptr);
}

TEST_F(Bindings, PathsAndFiles) {
    kz::kit::set_path(0, "/opt/x;/opt/y");
    EXPECT_STREQ(OMget_path(0), "/opt/x;/opt/y");
    kz::kit::set_path(0, "");
    EXPECT_STRNE(OMget_path(2), "");
    kz_test::TempDir dir;
    FILE* f = FILEfopen(dir.file("a.txt").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("x\r\n", f);
    std::fclose(f);
    f = FILEfopen(dir.file("a.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    // The three bytes are x, carriage return and line feed. The buffer has room for eight, so a
    // byte added by translation would show in the count.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);  // no line-end translation
    std::fclose(f);
    EXPECT_EQ(FILEfopen(dir.file("missing").c_str(), "r"), nullptr);
}

}  // namespace
