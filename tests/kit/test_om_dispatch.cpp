// Change stamps, module dispatch, contexts, V text at run time, timers, status ranges, dialogs and errors.
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kit_fixture.h"

namespace {

// Drives the kit's dispatcher with small modules and checks what runs, in which order and with
// which masks and sequence numbers. Setting a member only queues the modules that depend on it;
// run_updates then calls them one after another, and a module's own writes can queue further runs.
// The src and dst functions log each call in g_calls, which tests clear before the step they
// measure. Later tests apply V text to the running network, and the last ones cover timers,
// watched descriptors, status ranges, dialogs, errors and exit.
struct Call {
    std::string module;
    unsigned mask;
    int seq;
    bool trig_changed;
};
std::vector<Call> g_calls;

OMobj_name N(const char* s) { return OMstr_to_name(s); }

// src: copies "trigger" into "out" plus one; counts its own runs in "runs" (an output).
int KZtest_src_update(OMobj_id obj, unsigned mask, int seq) {
    OMobj_id trig = OMfind_subobj(obj, N("trigger"), OM_OBJ_RD);
    // Asked before anything is written, and with the seq of this very call, so it tells whether
    // trigger changed since the module's previous run.
    g_calls.push_back({"src", mask, seq, OMchanged(trig, seq) != 0});
    int t = 0;
    OMget_int_val(trig, &t);
    // Writing out is what queues dst, whose in is linked to it.
    OMset_name_int_val(obj, N("out"), t + 1);
    return 1;
}

// dst: reads "in" (linked to src.out) and writes "seen"; resets its own input "again" once, which queues it again.
int KZtest_dst_update(OMobj_id obj, unsigned mask, int seq) {
    OMobj_id in = OMfind_subobj(obj, N("in"), OM_OBJ_RD);
    g_calls.push_back({"dst", mask, seq, OMchanged(in, seq) != 0});
    int v = 0;
    OMget_int_val(in, &v);
    OMset_name_int_val(obj, N("seen"), v);
    int again = 0;
    // The write stops at 0. Each write to this notifying input queues the module again, so 2 gives
    // two extra runs and an unconditional write would never settle.
    if (OMget_name_int_val(obj, N("again"), &again) == 1 && again > 0) OMset_name_int_val(obj, N("again"), again - 1);
    return 1;
}

// loop: writes its own notifying input on every run (a runaway cycle).
int KZtest_loop_update(OMobj_id obj, unsigned, int) {
    int v = 0;
    OMget_name_int_val(obj, N("x"), &v);
    OMset_name_int_val(obj, N("x"), v + 1);
    return 1;
}

// panel: parses a V text into its holder inside a context, as the menu modules do.
std::string g_text;
int KZtest_panel_update(OMobj_id obj, unsigned, int) {
    // The first update comes before a test has set any text, so there may be nothing to apply.
    if (g_text.empty()) return 1;
    OMobj_id holder = OMret_obj_parent(obj);
    // The same arguments as in ContextWithMaskZeroKeepsTheModuleQuiet: writes made until the
    // matching pop do not queue obj itself.
    OMpush_ctx(obj, 4, 0, 8);
    // A counter and not a flag, so squashing can nest; each increment needs its decrement, or
    // reports stay hidden for all later code.
    ERRerror_squashed++;
    OMparse_buffer(holder, g_text.c_str(), 0);
    ERRerror_squashed--;
    OMpop_ctx(obj);
    // Each text is applied once; a later run of the panel finds it empty and returns.
    g_text.clear();
    return 1;
}

int g_deleted = 0;
// Named as the delete function of KZtest_dst, so it also runs for the probe inside each Kpanel.
int KZtest_delete(OMobj_id, unsigned mask, int) {
    EXPECT_EQ(mask, unsigned(OM_EVENT_DEINST));
    ++g_deleted;
    return 1;
}

// Each "<-" goes up one level from the group that holds the member. In dst, "<-.src.out" is
// app.src.out; in KvantorRoi.probe the first step reaches KvantorRoi and the second app, so in
// follows app.Execution.Proc1. Members marked <notify> queue their module when they change, those
// marked <output> do not.
const char* kNet = R"V(
module KZtest_src<update=KZtest_src_update> {
  int trigger<notify> = 0;
  int out<output> = 0;
};
module KZtest_dst<update=KZtest_dst_update, delete=KZtest_delete> {
  int in<notify> => <-.src.out;
  int again<notify> = 0;
  int seen<output> = 0;
};
module KZtest_loop<update=KZtest_loop_update> { int x<notify> = 0; };
module KZtest_panel<update=KZtest_panel_update> { int go<notify> = 0; };
group Kstatus { int visible = 0; int mode = 0; string filename; int ext_process = 0; };
group Kcolor { double red = 0; double green = 0; double blue = 0; };
group Kpanel {
  Kstatus Status;
  Kcolor color[3];
  double argb[3];
  KZtest_dst probe { in => <-.<-.Execution.Proc1; };
};
group Kexec { int Delete1 = 1; int Proc1 = 0; int Delete[3] = {0, 1, 2}; };
macro Kapp {
  Kexec Execution;
  KZtest_src src;
  KZtest_dst dst;
  KZtest_panel panel;
  Kpanel KvantorRoi;
};
Kapp app;
)V";

class OmDispatch : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The log, the counter and the text are globals and outlive a test, so they are cleared
        // before the network is loaded.
        g_calls.clear();
        g_deleted = 0;
        g_text.clear();
        for (auto [f, n] : {std::pair<void*, const char*>{(void*)KZtest_src_update, "KZtest_src_update"},
                            {(void*)KZtest_dst_update, "KZtest_dst_update"},
                            {(void*)KZtest_loop_update, "KZtest_loop_update"},
                            {(void*)KZtest_panel_update, "KZtest_panel_update"},
                            {(void*)KZtest_delete, "KZtest_delete"}})
            OMadd_named_func(f, OMstr_to_name(n));
        // Comes after the registration above, since the text refers to the update functions by
        // those names.
        load(kNet);
        app = find("app");
        src = find("app.src");
        dst = find("app.dst");
    }
    int count(const char* m) {
        int n = 0;
        for (auto& c : g_calls) n += c.module == m;
        return n;
    }
    OMobj_id app, src, dst;
};

TEST_F(OmDispatch, FirstUpdatesRunOnceInDeclarationOrder) {
    kz::kit::run_updates();
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].module, "src");
    EXPECT_EQ(g_calls[0].mask & OM_EVENT_INST, unsigned(OM_EVENT_INST));
    EXPECT_EQ(g_calls[0].seq, 0);
    EXPECT_TRUE(g_calls[0].trig_changed);  // everything that holds a value reports changed at seq 0
    EXPECT_EQ(geti("app.dst.seen"), 1);    // src wrote out = 1, dst followed in the same round
    EXPECT_EQ(count("src"), 1);
    EXPECT_EQ(count("dst"), 2);  // dst and the panel's probe, one first update each
}

// With trigger at 4, src writes out = 5 and dst copies 5 into seen, all in one run_updates.
TEST_F(OmDispatch, ChangesPropagateThroughLinksAndEqualSetsCount) {
    kz::kit::run_updates();
    g_calls.clear();
    ASSERT_EQ(OMset_name_int_val(src, N("trigger"), 4), 1);
    EXPECT_TRUE(g_calls.empty());  // nothing runs inside the set
    kz::kit::run_updates();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].module, "src");
    EXPECT_TRUE(g_calls[0].trig_changed);
    EXPECT_EQ(g_calls[1].module, "dst");
    EXPECT_TRUE(g_calls[1].trig_changed);
    EXPECT_EQ(geti("app.dst.seen"), 5);
    // the same value again is a change (a second press of a button)
    g_calls.clear();
    ASSERT_EQ(OMset_name_int_val(src, N("trigger"), 4), 1);
    kz::kit::run_updates();
    EXPECT_EQ(count("src"), 1);
    EXPECT_TRUE(g_calls[0].trig_changed);
    // writing an output does not run its writer
    g_calls.clear();
    ASSERT_EQ(OMset_name_int_val(src, N("out"), 9), 1);
    kz::kit::run_updates();
    EXPECT_EQ(count("src"), 0);
    EXPECT_EQ(count("dst"), 1);
}

TEST_F(OmDispatch, OwnWritesRequeueWithoutNesting) {
    kz::kit::run_updates();
    g_calls.clear();
    ASSERT_EQ(OMset_name_int_val(dst, N("again"), 2), 1);
    kz::kit::run_updates();
    // 2 -> 1 -> 0: three runs one after the other, each seeing its own previous write as a change
    EXPECT_EQ(count("dst"), 3);
    EXPECT_EQ(geti("app.dst.again"), 0);
    // The sequence number must rise strictly from run to run; that is how a module can tell its
    // own earlier write from an older one.
    for (size_t i = 1; i < g_calls.size(); ++i) EXPECT_GT(g_calls[i].seq, g_calls[i - 1].seq);
}

TEST_F(OmDispatch, ModuleElementsOfGroupArraysAreInstances) {
    kz::kit::run_updates();
    g_calls.clear();
    ASSERT_EQ(kz::kit::load_v_text("group Kbank { int n = 2; KZtest_src srcs[n]; };\nKbank bank;"), 1);
    kz::kit::run_updates();
    EXPECT_EQ(count("src"), 2);
    // Changing the size makes one new element, and only that one gets a first update: the count
    // goes from 2 to 3, not to 5.
    ASSERT_EQ(OMset_int_val(find("bank.n"), 3), 1);
    kz::kit::run_updates();
    EXPECT_EQ(count("src"), 3);
    EXPECT_EQ(geti("bank.srcs[2].out"), 1);
}

TEST_F(OmDispatch, LoopGuardStopsRunawayCycles) {
    ASSERT_EQ(kz::kit::load_v_text("KZtest_loop spin;"), 1);
    kz::kit::run_updates();
    EXPECT_EQ(kz::kit::loop_guard_trips(), 1);
    // Every run adds one to x, so 100 is also the number of runs allowed before the guard stopped
    // the cycle.
    EXPECT_EQ(geti("spin.x"), 100);
    bool reported = false;
    for (auto& e : errors) reported = reported || e.text.find("spin") != std::string::npos;
    EXPECT_TRUE(reported);
}

// grow: its sizes outgrow what can be allocated ("how" 1: the heap refuses, 2: a container's limit); it leaves a
// status range and a context open, as a module caught in the middle of its work does.
int KZtest_grow_update(OMobj_id obj, unsigned, int) {
    // A value of 0 takes the normal path to the end, where both pushes are undone in reverse
    // order.
    int how = 0;
    OMget_name_int_val(obj, N("how"), &how);
    OMpush_status_range(0, 50);
    OMpush_ctx(obj, 4, 0, 8);
    if (how == 1) throw std::bad_alloc();
    // Asking for more than max_size makes reserve throw std::length_error without trying to
    // allocate, a different exception from the bad_alloc above.
    if (how == 2) std::vector<double>().reserve(std::vector<double>().max_size() + 1);
    OMpop_ctx(obj);
    OMpop_status_range();
    return 1;
}

TEST_F(OmDispatch, AModuleOutgrowingTheMemoryFailsAloneUnderItsName) {
    OMadd_named_func((void*)KZtest_grow_update, OMstr_to_name("KZtest_grow_update"));
    ASSERT_EQ(kz::kit::load_v_text("module KZtest_grow<update=KZtest_grow_update> { int how<notify> = 0; };\n"
                                   "KZtest_grow g;"),
              1);
    kz::kit::run_updates();
    std::vector<int> results;
    // The trace callback collects the result of each module run, which shows failed runs that
    // leave no other mark in the network.
    kz::kit::set_update_trace([&](const kz::kit::UpdateTrace& t) { results.push_back(t.result); });
    for (int how : {1, 2}) {
        records.clear();
        results.clear();
        ASSERT_EQ(OMset_name_int_val(find("g"), N("how"), how), 1);
        // Uses the same number as trigger, so the healthy modules have work in the same round: how
        // = 2 gives out = 3 and seen = 3, the how + 1 checked below.
        ASSERT_EQ(OMset_name_int_val(src, N("trigger"), how), 1);
        kz::kit::run_updates();
        EXPECT_EQ(results.size(), 3u) << how;  // the failed module, then src and dst all the same
        EXPECT_NE(std::find(results.begin(), results.end(), 0), results.end()) << how;
        EXPECT_NE(messages().find(" KZtest_grow : Error!! memory allocation failure!"), std::string::npos) << messages();
        EXPECT_EQ(kz::kit::status_depth(), 0) << how;
        EXPECT_EQ(geti("app.dst.seen"), how + 1) << how;
        // the context it left open is closed: its own writes queue it again
        results.clear();
        ASSERT_EQ(OMset_name_int_val(find("g"), N("how"), 0), 1);
        kz::kit::run_updates();
        EXPECT_EQ(results, std::vector<int>{1}) << how;
    }
    // The callback refers to the local results, so it must be removed before the test returns.
    kz::kit::set_update_trace(nullptr);
}

TEST_F(OmDispatch, ParsedTextAppliesStatementsInAContext) {
    kz::kit::run_updates();
    g_calls.clear();
    // The statement for the unknown member nosuch sits in the middle on purpose: ext_process after
    // it must still be applied, so one failed statement does not end the parse.
    g_text =
        "KvantorRoi {\n"
        "  Status {\n"
        "    visible => <-.<-.Execution.Delete1;\n"
        "    mode = 2;\n"
        "    filename = \"C:\\\\data\\\\ct \\\"a\\\".dcm\";\n"
        "    nosuch = 1;\n"
        "    ext_process => 7;\n"
        "  };\n"
        "  argb => {0.5, 0.25, 1.0};\n"
        "  color = {{red=1.0,green=0.5,blue=0.0},{red=0.1,green=0.2,blue=0.3},{red=0,green=0,blue=1}};\n"
        "};";
    ASSERT_EQ(OMset_name_int_val(find("app.panel"), N("go"), 1), 1);
    kz::kit::run_updates();
    EXPECT_EQ(geti("app.KvantorRoi.Status.visible"), 1);  // linked to Execution.Delete1
    EXPECT_EQ(geti("app.KvantorRoi.Status.mode"), 2);
    EXPECT_EQ(geti("app.KvantorRoi.Status.ext_process"), 7);
    char* s = nullptr;
    ASSERT_EQ(OMget_str_val(find("app.KvantorRoi.Status.filename"), &s, 0), 1);
    // The text was escaped twice, for C++ and for V. What arrives has single backslashes and plain
    // quotes.
    EXPECT_STREQ(s, "C:\\data\\ct \"a\".dcm");
    free(s);
    double d = 0;
    ASSERT_EQ(OMget_real_val(find("app.KvantorRoi.color[1].green"), &d), 1);
    EXPECT_EQ(d, 0.2);
    // the failed statement was reported only while not squashed: here it was squashed
    EXPECT_EQ(dump_errors().find("nosuch"), std::string::npos);
    // the link carries writes both ways
    ASSERT_EQ(OMset_name_int_val(find("app.Execution"), N("Delete1"), 0), 1);
    EXPECT_EQ(geti("app.KvantorRoi.Status.visible"), 0);
    ASSERT_EQ(OMset_int_val(find("app.KvantorRoi.Status.visible"), 1), 1);
    EXPECT_EQ(geti("app.Execution.Delete1"), 1);
    // a constant cuts it again
    ASSERT_EQ(OMparse_buffer(find("app"), "KvantorRoi {\n Status {\n  visible => 0;\n };\n};", 0), 1);
    EXPECT_EQ(geti("app.KvantorRoi.Status.visible"), 0);
    // Replacing the link by a constant affects visible alone; the former target keeps the 1
    // written through the link before.
    EXPECT_EQ(geti("app.Execution.Delete1"), 1);
}

TEST_F(OmDispatch, DottedAssignmentsAndDeepOpens) {
    ASSERT_EQ(kz::kit::load_v_text("group Kcam { double red = 0; double green = 0; double blue = 0; };\n"
                                   "group Kv { group KsceneUI { group Status { Kcam Cameras; }; }; };\n"
                                   "group Kedit { int absolute = 1; double x_rot = 0; };\n"
                                   "group Kann { group Status { Kcolor color[3]; }; };\n"
                                   "Kv Kview3Dc; Kedit GDxform_edit; Kann Kbounds;"),
              1)
        << dump_errors();
    // Two ways to reach a nested member: opening each level with braces, four deep for Cameras,
    // and the dotted Status.color inside a single open level.
    const char* text =
        "Kview3Dc {\n KsceneUI {\n  Status {\n   Cameras {\n    red   = 0.5;\n    blue  = 1.0;\n   };\n  };\n };\n};\n"
        "Kbounds {\n Status.color = {{red=1.0,green=0.5,blue=0.0},{red=0.1,green=0.2,blue=0.3},{red=0.0,green=0.0,blue=1.0}};\n};";
    ASSERT_EQ(OMparse_buffer(root(), text, 0), 1) << dump_errors();
    double d = 0;
    ASSERT_EQ(OMget_real_val(find("Kview3Dc.KsceneUI.Status.Cameras.blue"), &d), 1);
    EXPECT_EQ(d, 1.0);
    ASSERT_EQ(OMget_real_val(find("Kbounds.Status.color[2].blue"), &d), 1);
    EXPECT_EQ(d, 1.0);
    // command strings of the view editor: dotted assignments without blanks
    ASSERT_EQ(OMparse_buffer(root(), "GDxform_edit.absolute=0;GDxform_edit.x_rot=12.50;", 0), 1);
    EXPECT_EQ(geti("GDxform_edit.absolute"), 0);
}

TEST_F(OmDispatch, LinksToArrayElementsReadAndWriteTheElement) {
    kz::kit::run_updates();
    OMobj_id a = find("app");
    // Replaces the link to Execution.Proc1 that the probe had from its declaration. The index
    // counts from 0, so the value read first is the 2 in {0, 1, 2}.
    ASSERT_EQ(OMparse_buffer(a, "KvantorRoi {\n probe {\n  in => <-.<-.Execution.Delete[2];\n };\n};", 0), 1);
    kz::kit::run_updates();
    EXPECT_EQ(geti("app.KvantorRoi.probe.seen"), 2);
    g_calls.clear();
    OMobj_id del = find("app.Execution.Delete");
    ASSERT_EQ(OMset_iarray_val(del, 2, 7), 1);  // a change of the array reaches the linked input
    kz::kit::run_updates();
    EXPECT_EQ(count("dst"), 1);
    EXPECT_EQ(geti("app.KvantorRoi.probe.seen"), 7);
    ASSERT_EQ(OMset_int_val(find("app.KvantorRoi.probe.in"), 9), 1);  // written through into the array
    int v = 0;
    ASSERT_EQ(OMget_iarray_val(del, 2, &v), 1);
    EXPECT_EQ(v, 9);
    // The neighbouring element still holds its 1, so the write through the link touched index 2
    // alone.
    EXPECT_EQ(OMget_iarray_val(del, 1, &v), 1);
    EXPECT_EQ(v, 1);
}

TEST_F(OmDispatch, DeclareAndDestroyPanelsAtRunTime) {
    kz::kit::run_updates();
    g_calls.clear();
    OMobj_id a = find("app");
    ASSERT_EQ(OMparse_buffer(a, "Kpanel MOD3 {\n Status {\n  mode = 1;\n };\n};", 0), 1);
    EXPECT_EQ(geti("app.MOD3.Status.mode"), 1);
    // Redeclaring an existing name fails and does not merge into the object or replace it.
    EXPECT_EQ(OMparse_buffer(a, "Kpanel MOD3 {\n};", 0), 0);  // name taken
    kz::kit::run_updates();
    EXPECT_EQ(count("dst"), 1);  // the new probe's first update
    // the probe inside follows Execution.Proc1
    g_calls.clear();
    ASSERT_EQ(OMset_name_int_val(find("app.Execution"), N("Proc1"), 3), 1);
    kz::kit::run_updates();
    EXPECT_EQ(geti("app.MOD3.probe.seen"), 3);
    OMobj_id probe_in = find("app.MOD3.probe.in");
    ASSERT_EQ(OMparse_buffer(a, "-MOD3;", 0), 1);
    // The probe is the one KZtest_dst inside MOD3, hence a single delete call.
    EXPECT_EQ(g_deleted, 1);
    // An id kept across the destruction can still be asked about, and is reported as invalid.
    EXPECT_FALSE(OMvalid_obj(probe_in));
    // the name is free again
    ASSERT_EQ(OMparse_buffer(a, "Kpanel MOD3 {\n};", 0), 1);
    // a link into a destroyed object is unresolved: reads fail
    ASSERT_EQ(kz::kit::load_v_text("group Kref { int v => app.MOD3.Status.mode; };\nKref r;"), 1);
    EXPECT_EQ(geti("r.v"), 0);
    ASSERT_EQ(OMparse_buffer(a, "-MOD3;", 0), 1);
    int v = 0;
    // The return value carries the failure. The 0 read above was a real one, since the second MOD3
    // was declared without setting mode.
    EXPECT_EQ(OMget_int_val(find("r.v"), &v), 0);
    OMobj_id t;
    EXPECT_EQ(OMget_obj_val(find("r.v"), &t), 0);
}

TEST_F(OmDispatch, ContextWithMaskZeroKeepsTheModuleQuiet) {
    kz::kit::run_updates();
    g_calls.clear();
    OMpush_ctx(src, 4, 0, 8);
    OMset_name_int_val(src, N("trigger"), 1);
    OMpop_ctx(src);
    kz::kit::run_updates();
    EXPECT_EQ(count("src"), 0);
    // Since src did not run, it did not write out either, and dst had nothing to follow.
    EXPECT_EQ(count("dst"), 0);
}

TEST_F(OmDispatch, SendEventAndReferences) {
    kz::kit::run_updates();
    g_calls.clear();
    int seq = kz::kit::current_seq();
    ASSERT_EQ(OMsend_event(find("app.src.out"), 1024), 1);
    kz::kit::run_updates();
    ASSERT_EQ(count("dst"), 1);
    // The event number sent to the output arrives in the mask of the module linked to it.
    EXPECT_EQ(g_calls[0].mask & 1024u, 1024u);
    // The event was sent two levels below app, so a change inside an object counts as a change of
    // the objects around it.
    EXPECT_TRUE(OMchanged(app, seq));
    ASSERT_EQ(kz::kit::load_v_text("group Klist { int &items[]; int &one; };\nKlist l;"), 1);
    OMobj_id items = find("l.items");
    OMobj_id one = find("l.one");
    OMobj_id t;
    EXPECT_EQ(OMget_obj_val(one, &t), 0);
    ASSERT_EQ(OMset_obj_ref(one, find("app.src.out"), 0), 1);
    ASSERT_EQ(OMget_obj_val(one, &t), 1);
    EXPECT_EQ(t, find("app.src.out"));
    EXPECT_EQ(geti("l.one"), geti("app.src.out"));
    ASSERT_EQ(OMadd_obj_ref(items, find("app.src"), 0), 1);
    ASSERT_EQ(OMadd_obj_ref(items, find("app.dst"), 0), 1);
    int n = 0;
    ASSERT_EQ(OMget_num_refs(items, &n), 1);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(OMget_array_ref(items, 1, &t), 1);
    EXPECT_EQ(t, dst);
    // Taken anew so that the additions to the list itself do not count as the change looked for
    // below.
    seq = kz::kit::current_seq();
    OMset_name_int_val(dst, N("seen"), 5);
    EXPECT_TRUE(OMchanged(items, seq));  // a list reports its targets' changes
    ASSERT_EQ(OMdel_obj_ref(items, src), 1);
    ASSERT_EQ(OMget_num_refs(items, &n), 1);
    EXPECT_EQ(n, 1);
    // For a list, setting the null object empties it and does not add a null entry.
    ASSERT_EQ(OMset_obj_ref(items, OMnull_obj, 0), 1);
    ASSERT_EQ(OMget_num_refs(items, &n), 1);
    EXPECT_EQ(n, 0);
}

// ---- timers ----

struct Lag {
    int fired = 0;
    int remove_after = -1;
};
// Removes the timer from inside its own callback, with a period that was never used to add it:
// function and argument identify the timer, the period does not.
void lag_cb(void* arg) {
    auto* l = static_cast<Lag*>(arg);
    ++l->fired;
    if (l->fired == l->remove_after) EVdel_select(EV_TIMEOUT, 0, lag_cb, nullptr, arg, 12345);
}

TEST_F(OmDispatch, TimersFireOnTheVirtualClockInDueOrder) {
    Lag a, b;
    b.remove_after = 1;
    ASSERT_EQ(EVadd_select(EV_TIMEOUT, 0, lag_cb, nullptr, &a, 1000), 1);
    ASSERT_EQ(EVadd_select(EV_TIMEOUT, 0, lag_cb, nullptr, &b, 300), 1);
    kz::kit::advance_clock(999);
    EXPECT_EQ(a.fired, 0);
    EXPECT_EQ(b.fired, 1);  // removed itself with another period
    EXPECT_EQ(kz::kit::timer_count(), 1);
    // The clock goes from 999 to 3000 in one step, and a must still fire for each period passed:
    // at 1000, 2000 and 3000.
    kz::kit::advance_clock(2001);
    EXPECT_EQ(a.fired, 3);
    EXPECT_EQ(kz::kit::ev_now_ms(), 3000);
    EXPECT_EQ(EVdel_select(EV_TIMEOUT, 0, lag_cb, nullptr, &a, 0), 1);
    EXPECT_EQ(kz::kit::timer_count(), 0);
}

// A descriptor watched for input: its callback runs as soon as something can be read, without the clock moving,
// and at its end (the callback then removes itself; a watch left at the end would be called again at once).
struct Reader {
    int fd = -1;
    int calls = 0;
    std::string got;
    bool ended = false;
};
void reader_cb(void* arg) {
    auto* r = static_cast<Reader*>(arg);
    ++r->calls;
    // One read per call is enough while less than 64 bytes are waiting; what is left over would
    // keep the descriptor readable and bring another call.
    char buf[64];
    const ssize_t n = read(r->fd, buf, sizeof buf);
    if (n > 0) r->got.append(buf, static_cast<size_t>(n));
    // A read of 0 bytes is the end of the pipe. A negative result changes nothing but the call
    // count.
    if (n == 0) {
        r->ended = true;
        EVdel_select(EV_INPUT, r->fd, reader_cb, nullptr, arg, 0);
    }
}

TEST_F(OmDispatch, InputWatchesRunWhenTheDescriptorHasSomethingAndAtItsEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Reader r;
    r.fd = fds[0];
    ASSERT_EQ(EVadd_select(EV_INPUT, fds[0], reader_cb, nullptr, &r, 0), 1);
    EXPECT_EQ(EVadd_select(EV_INPUT, -1, reader_cb, nullptr, &r, 0), 0);
    kz::kit::run_until_idle();
    EXPECT_EQ(r.calls, 0);  // nothing to read: not called
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    kz::kit::run_until_idle();
    EXPECT_EQ(r.got, "abc");
    EXPECT_EQ(r.calls, 1);
    ASSERT_EQ(write(fds[1], "de", 2), 2);
    // Advancing by 0 also serves the watches, and the clock check below shows that no time passed.
    kz::kit::advance_clock(0);
    EXPECT_EQ(r.got, "abcde");
    EXPECT_EQ(kz::kit::ev_now_ms(), 0);
    // Closing the only writing end is what makes the descriptor readable at its end, and so brings
    // the final call.
    close(fds[1]);
    kz::kit::run_until_idle();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(kz::kit::input_watch_count(), 0);
    close(fds[0]);
}

// Structure module: the time lag shape (ActSync in, time in, complete out, one private int).
struct TestLag {
    int ActSync;
    int time;
    int complete;
    // Has no entry in kLagFields, so it remains private to the C++ side and is not a member of the
    // V object.
    int armed;
};
// The fourth number of each entry is the byte offset of the field in TestLag, 0, 4 and 8 with ints
// of four bytes. Reordering the structure means changing these too.
const OMcstruct_field_desc kLagFields[] = {{"ActSync", 3, 3, 0, OM_CSTRUCT_INPUT},
                                           {"time", 3, 3, 4, OM_CSTRUCT_INPUT},
                                           {"complete", 3, 3, 8, OM_CSTRUCT_OUTPUT}};
// Holds the size of the whole structure, 16 for four ints with armed included, and the number of
// described fields, 3, which must match the table.
const OMcstruct_desc kLagDesc = {"TestLag", 16, 4, 3, kLagFields};
const OMcstruct_desc* TestLag_Desc__stub() { return &kLagDesc; }
void test_lag_timeout(void* arg) {
    auto* s = static_cast<TestLag*>(arg);
    OMcstruct_resolve_ptr(s, 0);
    s->complete = 1;
    s->armed = 0;
    // Timers repeat until removed, so this makes the delay fire once.
    EVdel_select(EV_TIMEOUT, 0, test_lag_timeout, nullptr, s, s->time);
    // Comes last: until then complete is set only in the structure, and the V object gets it by
    // this call.
    OMcstruct_update_om(s, 4);
}
int test_lag_update(void* arg, int event) {
    auto* s = static_cast<TestLag*>(arg);
    if (!(event & 3)) return 1;
    // The old timer goes before a new one is added, so an instance has at most one running, and a
    // new ActSync starts the delay from the beginning.
    if (s->armed) EVdel_select(EV_TIMEOUT, 0, test_lag_timeout, nullptr, s, s->time);
    s->armed = s->ActSync;
    if (s->ActSync) EVadd_select(EV_TIMEOUT, 0, test_lag_timeout, nullptr, s, s->time);
    return 1;
}

TEST_F(OmDispatch, StructureModuleDelaysThroughATimer) {
    OMadd_named_func((void*)TestLag_Desc__stub, N("TestLag_Desc__stub"));
    OMadd_named_func((void*)test_lag_update, N("test_lag_update"));
    ASSERT_EQ(kz::kit::load_v_text("module Ktimelag<struct=TestLag_Desc__stub, update=test_lag_update> {\n"
                                   " int ActSync<notify> = 0; int time<notify> = 500; int complete = 0; };\n"
                                   "Ktimelag lag;"),
              1);
    kz::kit::run_until_idle();
    OMset_name_int_val(find("lag"), N("ActSync"), 1);
    kz::kit::run_until_idle();
    EXPECT_EQ(kz::kit::timer_count(), 1);
    // One millisecond short of the 500 in time, so complete must still be 0; the next step of 1
    // reaches it.
    kz::kit::advance_clock(499);
    EXPECT_EQ(geti("lag.complete"), 0);
    kz::kit::advance_clock(1);
    EXPECT_EQ(geti("lag.complete"), 1);
    EXPECT_EQ(kz::kit::timer_count(), 0);
    // destroying the instance removes its timers
    OMset_name_int_val(find("lag"), N("ActSync"), 2);
    kz::kit::run_until_idle();
    EXPECT_EQ(kz::kit::timer_count(), 1);
    ASSERT_EQ(OMparse_buffer(root(), "-lag;", 0), 1);
    // The timer's argument is the instance's structure, so a timer that outlived the instance
    // would call back with a dead pointer.
    EXPECT_EQ(kz::kit::timer_count(), 0);
}

// ---- status, dialogs, errors, exit ----

TEST_F(OmDispatch, StatusRangesNestAndTheStopRequestEnds) {
    std::vector<int> seen;
    kz::kit::set_status_sink([&](int p, const std::string&) { seen.push_back(p); });
    OMpush_status_range(0, 50);
    // An inner range is a share of the outer one: 50 to 100 within 0 to 50 covers 25 to 50
    // overall. Half of it is 37.5, reported as 38, and its end is 50.
    OMpush_status_range(50, 100);
    int stop = 0;
    OMstatus_check(50, "half", &stop);
    EXPECT_EQ(seen.back(), 38);  // 25 + 25 * 0.5
    EXPECT_EQ(kz::kit::status_text(), "half");
    OMstatus_check(100, nullptr, &stop);
    EXPECT_EQ(seen.back(), 50);
    EXPECT_EQ(kz::kit::status_text(), "half");  // NULL keeps the text
    // The request is only noted here; the work learns of it through stop at its next
    // OMstatus_check.
    kz::kit::request_stop();
    OMstatus_check(10, "", &stop);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(kz::kit::status_text(), "");
    OMpop_status_range();
    OMpop_status_range();
    OMpop_status_range();  // unbalanced: ignored and logged
    EXPECT_EQ(kz::kit::status_depth(), 0);
    OMstatus_check(0, "x", &stop);
    EXPECT_EQ(stop, 0);  // cleared with the outermost range
    EXPECT_FALSE(errors.empty());
}

TEST_F(OmDispatch, YesNoDialogIsScriptedOrDeclined) {
    EXPECT_EQ(ERRsync_yesno_dialog(1, "VOXARA", "Delete?"), 0);  // nobody to answer
    std::vector<int> answers{1, 0};
    std::vector<std::string> asked;
    kz::kit::set_yesno_handler([&](const char* title, const char* text) {
        asked.push_back(std::string(title) + "|" + text);
        // A question beyond the script fails the test, but still answers no, since front() on an
        // empty vector is undefined.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question " << text;
            return 0;
        }
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    EXPECT_NE(ERRsync_yesno_dialog(1, "VOXARA", "Discard?"), 0);
    EXPECT_EQ(ERRsync_yesno_dialog(1, "VOXARA", "Really?"), 0);
    EXPECT_EQ(asked[0], "VOXARA|Discard?");
}

TEST_F(OmDispatch, ErrorSinkIsThreadSafeAndSquashingHidesOnlyKitReports) {
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([t] {
            for (int i = 0; i < 50; ++i) ERRverror("", 66, "%s: In function `%s':\n%s:%d: error: %s\n", "f.cpp", "fn", "f.cpp", i, "x");
            (void)t;
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(errors.size(), 200u);
    errors.clear();
    ERRerror_squashed++;
    // This fails inside the kit, so squashing hides it. The ERRverror after it is a direct report
    // and gets through, which leaves exactly one record.
    OMparse_buffer(root(), "nosuch = 1;", 0);
    ERRverror("", 96, " %s : Error!! %s", "mod", "get parameter(in)");
    ERRerror_squashed--;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, " mod : Error!! get parameter(in)");
    EXPECT_EQ(errors[0].flags, 96);
}

TEST_F(OmDispatch, ProcessExitGoesToTheHook) {
    int code = -1;
    // The hook receives the exit code and the process goes on, so the test can check it.
    kz::kit::set_exit_hook([&](int c) { code = c; });
    OMprocess_exit(3);
    EXPECT_EQ(code, 3);
}

TEST(KitText, EscapingKeepsValuesInsideTheirString) {
    std::string out;
    ASSERT_TRUE(kz::kit::v_escape("C:\\a \"b\"\nc", out));
    // Backslash, quote and newline each become two characters, so the value can stand between
    // quotes in V text without ending the string early.
    EXPECT_EQ(out, "C:\\\\a \\\"b\\\"\\nc");
    EXPECT_FALSE(kz::kit::v_escape(std::string_view("a\x01b", 3), out));
    // A key without a translation comes back as itself, so callers have something to show.
    EXPECT_EQ(std::string(TMget_translation("UNKNOWN_KEY")), "UNKNOWN_KEY");
    EXPECT_STRNE(TMget_translation(""), nullptr);
}

}  // namespace
