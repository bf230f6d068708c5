// Links whose path runs through another link: re-pointing or destroying the link in the middle moves the reads
// and the change registration to the new target; links through themselves are refused without a crash.
#include "kit_fixture.h"

namespace {

int g_runs = 0;
int g_seen = 0;

int KZlink_update(OMobj_id obj, unsigned, int) {
    ++g_runs;
    OMget_name_int_val(obj, OMstr_to_name("x"), &g_seen);
    return 1;
}

const char* kNet = R"V(
group KZlink_src { int v = 0; };
module KZlink_mod<update=KZlink_update> {
  group &a => b;
  group &a2 => a;
  int x<notify> => a.v;
  int y => a2.v;
};
KZlink_src b { v = 1; };
KZlink_src c { v = 2; };
KZlink_src d { v = 3; };
KZlink_mod p;
)V";

class OmLinks : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        g_runs = g_seen = 0;
        OMadd_named_func(reinterpret_cast<void*>(KZlink_update), OMstr_to_name("KZlink_update"));
        load(kNet);
        kz::kit::run_updates();
        ASSERT_EQ(g_runs, 1);
        g_runs = 0;
    }
    void set(const char* path, int v) { ASSERT_EQ(OMset_int_val(find(path), v), 1) << path; }
};

TEST_F(OmLinks, RepointedLinkInThePathMovesReadsAndNotification) {
    EXPECT_EQ(geti("p.x"), 1);
    ASSERT_EQ(OMset_obj_ref(find("p.a"), find("c"), 0), 1);
    EXPECT_EQ(geti("p.a.v"), 2);
    EXPECT_EQ(geti("p.x"), 2);
    EXPECT_EQ(geti("p.y"), 2);  // two links deep: a2 => a => c
    kz::kit::run_updates();
    EXPECT_EQ(g_runs, 1);  // the re-pointing changed x's value
    EXPECT_EQ(g_seen, 2);

    // writes to the new target mark x changed and queue its module; writes to the old one do not
    g_runs = 0;
    int seq = kz::kit::current_seq();
    set("c.v", 7);
    EXPECT_EQ(OMchanged(find("p.x"), seq), 1);
    EXPECT_EQ(geti("p.x"), 7);
    kz::kit::run_updates();
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(g_seen, 7);
    g_runs = 0;
    seq = kz::kit::current_seq();
    set("b.v", 9);
    EXPECT_EQ(OMchanged(find("p.x"), seq), 0);
    kz::kit::run_updates();
    EXPECT_EQ(g_runs, 0);
}

TEST_F(OmLinks, RelinkByVTextAndDestroyOfTheMiddleLinkAreFollowed) {
    // a V statement re-points the middle link
    ASSERT_EQ(OMparse_buffer(find("p"), "a => d;", 0), 1) << dump_errors();
    EXPECT_EQ(geti("p.x"), 3);
    int seq = kz::kit::current_seq();
    set("d.v", 4);
    EXPECT_EQ(OMchanged(find("p.x"), seq), 1);
    EXPECT_EQ(geti("p.y"), 4);

    // the middle link is destroyed: x no longer reads anything, and comes back when a link of that name does
    ASSERT_EQ(OMparse_buffer(find("p"), "-a;", 0), 1) << dump_errors();
    int v = 0;
    EXPECT_EQ(OMget_int_val(find("p.x"), &v), 0);
    ASSERT_EQ(OMparse_buffer(find("p"), "group &a => c;", 0), 1) << dump_errors();
    EXPECT_EQ(geti("p.x"), 2);
    seq = kz::kit::current_seq();
    set("c.v", 5);
    EXPECT_EQ(OMchanged(find("p.x"), seq), 1);
}

TEST_F(OmLinks, LinkThroughItselfFailsTheTextWithoutACrash) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        // the fuzzing input: 7 bytes, a link through its own object
        {"self", std::string("\x73\x3d\x3e\x73\x2e\x6e\x3b", 7)},
        {"pair", "group &ka => kb.x; group &kb => ka.y;"},
        {"deep self", "group KZlink_h { int n = 1; }; KZlink_h h; h.n => h.n.m;"},
    };
    for (const Case& c : cases) {
        kz::kit::reset();
        errors.clear();
        EXPECT_EQ(kz::kit::load_v_text(c.text, c.what), 0) << c.what;
        bool cycle = false;
        for (auto& e : errors) cycle = cycle || e.text.find("cycle") != std::string::npos;
        EXPECT_TRUE(cycle) << c.what << "\n" << dump_errors();
        // nothing is left that fails the next text
        errors.clear();
        EXPECT_EQ(kz::kit::load_v_text("int later = 1;", "later"), 1) << c.what << "\n" << dump_errors();
    }
}

}  // namespace
