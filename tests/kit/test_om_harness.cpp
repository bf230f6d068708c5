// What the shared module-test harness builds on: the update trace, the flagged "update ... returned" line, reset
// of everything a previous test may leave behind, and the yes/no dialog without anyone to answer.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "gfx_gd.h"
#include "kit_fixture.h"

namespace {

int KZharn_ok_update(OMobj_id obj, unsigned, int) {
    int v = 0;
    OMget_name_int_val(obj, OMstr_to_name("in"), &v);
    OMset_name_int_val(obj, OMstr_to_name("out"), v * 2);
    return 1;
}

int KZharn_fail_update(OMobj_id, unsigned, int) {
    ERRverror("KZharn_fail", 0, "cannot work on %s", "nothing");
    return 0;
}

const char* kNet = R"V(
module KZharn_ok<update=KZharn_ok_update> { int in<notify> = 1; int out<output> = 0; };
module KZharn_fail<update=KZharn_fail_update> { int in<notify> = 0; };
group KZharn_net {
  KZharn_ok first;
  KZharn_fail second { in => <-.first.out; };
};
KZharn_net net;
)V";

class OmHarness : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        OMadd_named_func(reinterpret_cast<void*>(KZharn_ok_update), OMstr_to_name("KZharn_ok_update"));
        OMadd_named_func(reinterpret_cast<void*>(KZharn_fail_update), OMstr_to_name("KZharn_fail_update"));
        kz::kit::set_update_trace([this](const kz::kit::UpdateTrace& t) { trace.push_back(t); });
    }
    void TearDown() override {
        kz::kit::set_update_trace(nullptr);
        kz::kit::set_yesno_terminal(false);
        KitTest::TearDown();
    }
    std::vector<kz::kit::UpdateTrace> trace;
};

TEST_F(OmHarness, TraceSeesEveryUpdateWithMaskSeqAndResult) {
    load(kNet);
    kz::kit::run_updates();
    ASSERT_EQ(trace.size(), 2u);  // first updates of both, in declaration order
    EXPECT_EQ(trace[0].name, "first");
    EXPECT_EQ(trace[0].path, "net.first");
    EXPECT_EQ(trace[0].module, find("net.first"));
    EXPECT_EQ(trace[0].mask, unsigned(OM_EVENT_INST));
    EXPECT_EQ(trace[0].seq, 0);
    EXPECT_EQ(trace[0].result, 1);
    EXPECT_EQ(trace[1].path, "net.second");
    EXPECT_EQ(trace[1].result, 0);
    EXPECT_EQ(trace[1].mask & OM_EVENT_INST, unsigned(OM_EVENT_INST));

    // the modules' own texts and the kit's "update of ... returned" lines are told apart by the flag
    int own = 0, kit_lines = 0;
    for (auto& e : errors) {
        if (e.flags & kz::kit::kUpdateResultFlag) {
            ++kit_lines;
            EXPECT_EQ(e.text, "update of second returned 0");
        } else if (e.module == "KZharn_fail") {
            ++own;
        }
    }
    EXPECT_EQ(own, 1);
    EXPECT_EQ(kit_lines, 1);

    trace.clear();
    int before = kz::kit::current_seq();
    OMset_int_val(find("net.first.in"), 5);
    kz::kit::run_updates();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].name, "first");
    EXPECT_EQ(trace[1].name, "second");
    EXPECT_EQ(trace[1].mask, unsigned(OM_EVENT_VAL));
    EXPECT_GT(trace[1].seq, 0);
    EXPECT_LE(trace[1].seq, before);  // the sequence number at the start of its previous run
    EXPECT_EQ(geti("net.first.out"), 10);
}

TEST_F(OmHarness, PathOfNamesGroupArrayElementsByIndex) {
    load("group KZharn_h { int n = 3; group g[n] { int v = 0; }; }; KZharn_h h;");
    OMobj_id e;
    ASSERT_EQ(OMget_array_val(find("h.g"), 2, &e, OM_OBJ_RD), 1);
    EXPECT_EQ(kz::kit::path_of(e), "h.g[2]");
    EXPECT_EQ(kz::kit::path_of(OMfind_subobj(e, OMstr_to_name("v"), OM_OBJ_RD)), "h.g[2].v");
    EXPECT_EQ(kz::kit::path_of(root()), "");
    EXPECT_EQ(kz::kit::path_of(OMnull_obj), "");
}

TEST_F(OmHarness, ResetDropsViewRecordsPathOverridesAndNetworkFiles) {
    load("group KZharn_view { int x = 0; }; KZharn_view view;");
    OMobj_id v1 = find("view");
    kz::gfx::attach_window(v1, 64, 48);
    ASSERT_NE(GDget_local(v1, GDview_init)->Winfo, nullptr);
    kz::kit::set_path(0, "/tmp/kz_harness_override");
    kz::kit::add_network_file("/nonexistent/kz_harness_net.v");

    kz::kit::reset();
    load("group KZharn_view { int x = 0; }; KZharn_view view;");
    OMobj_id v2 = find("view");
    ASSERT_EQ(v2, v1);  // ids restart after a reset: only the reset of the records keeps them apart
    GDview* view = GDget_local(v2, GDview_init);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Winfo, nullptr);
    EXPECT_TRUE(kz::gfx::calls(v2).empty());
    EXPECT_STRNE(OMget_path(0), "/tmp/kz_harness_override");

    errors.clear();
    OMset_init_funcs(nullptr, nullptr);
    EXPECT_NE(OMmain_init(0, 0, nullptr), nullptr);
    EXPECT_TRUE(errors.empty()) << dump_errors();  // the old network file is not loaded any more
}

// Runs f with standard input and standard error on a fresh terminal that already holds `typed`.
template <class F>
void on_terminal(const char* typed, F&& f) {
    int m = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m, 0);
    ASSERT_EQ(grantpt(m), 0);
    ASSERT_EQ(unlockpt(m), 0);
    int s = open(ptsname(m), O_RDWR | O_NOCTTY);
    ASSERT_GE(s, 0);
    ASSERT_EQ(write(m, typed, strlen(typed)), static_cast<ssize_t>(strlen(typed)));
    int in = dup(STDIN_FILENO), err = dup(STDERR_FILENO);
    dup2(s, STDIN_FILENO);
    dup2(s, STDERR_FILENO);
    f();
    dup2(in, STDIN_FILENO);
    dup2(err, STDERR_FILENO);
    close(in);
    close(err);
    close(s);
    close(m);
    std::cin.clear();
}

TEST_F(OmHarness, YesNoWithoutHandlerDeclinesEvenOnATerminalUnlessTheProgramOptsIn) {
    int answer = -1;
    on_terminal("y\n", [&] { answer = ERRsync_yesno_dialog(1, "KZ", "Overwrite?"); });
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("Overwrite?"), std::string::npos);

    kz::kit::set_yesno_terminal(true);
    on_terminal("y\n", [&] { answer = ERRsync_yesno_dialog(1, "KZ", "Overwrite?"); });
    EXPECT_EQ(answer, 1);
    kz::kit::reset();  // the program's choice outlives a reset
    on_terminal("n\n", [&] { answer = ERRsync_yesno_dialog(1, "KZ", "Overwrite?"); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(errors.size(), 1u);  // answered on the terminal: nothing logged
}

TEST_F(OmHarness, OutOfMemoryReportsTheCallersTextAsGiven) {
    ERRout_of_memory("KZvols: no memory for 512 x 512 x 300 voxels");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "KZvols: no memory for 512 x 512 x 300 voxels");
}

}  // namespace
