// Trigger and timing modules on small networks: the time lag on the virtual clock, the latches, the closer,
// the change filter, the sequencers, the router and the value latch.
#include <gtest/gtest.h>

#include "ev.h"
#include "generic_fixture.h"
#include "menus/generic/KZgeneric.h"

using kz_test::Step;

namespace {

class TimeLag : public GenericModuleTest {
protected:
    void SetUp() override {
        GenericModuleTest::SetUp();
        // the delay's end starts a latch downstream
        add("timelag", "lag");
        add("onetime", "after", "in_sync => <-.lag.complete;");
    }
};

class Triggers : public GenericModuleTest {};

}  // namespace

TEST_F(TimeLag, NewUpdateWhileArmedRestartsTheDelay) {
    set("lag.time", 2000);
    set("lag.ActSync", 1);
    run();
    EXPECT_EQ(kz::kit::timer_count(), 1);
    advance(1500);
    set("lag.time", 2000);  // updated again while armed: a full period from here
    run();
    EXPECT_EQ(kz::kit::timer_count(), 1);
    advance(1999);
    EXPECT_EQ(geti("lag.complete"), 0);
    auto ran = advance(1);
    EXPECT_EQ(geti("lag.complete"), 1);
    EXPECT_EQ(geti("after.out_sync"), 1);
    EXPECT_EQ(names(ran), (std::vector<std::string>{"after"}));
    // once only: the timer is gone and complete is not written again
    EXPECT_EQ(kz::kit::timer_count(), 0);
    const int written = stamp("lag.complete");
    advance(10000);
    EXPECT_EQ(stamp("lag.complete"), written);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TimeLag, ActSyncZeroCancelsAndDeleteLeavesNoTimer) {
    set("lag.time", 300);
    set("lag.ActSync", 1);
    run();
    advance(200);
    set("lag.ActSync", 0);
    run();
    EXPECT_EQ(kz::kit::timer_count(), 0);
    advance(1000);
    EXPECT_EQ(geti("lag.complete"), 0);
    EXPECT_EQ(geti("after.out_sync"), 0);

    set("lag.ActSync", 1);
    run();
    EXPECT_EQ(kz::kit::timer_count(), 1);
    ASSERT_EQ(OMparse_buffer(root(), "-lag;", 0), 1);
    EXPECT_EQ(kz::kit::timer_count(), 0);
    advance(1000);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TimeLag, OnlyInstanceAndValueEventsAct) {
    TimelagStruct s{1, 100, 0, 0};
    EXPECT_EQ(KZtimelag_update(&s, OM_EVENT_DEINST), 1);
    EXPECT_EQ(s.armed, 0);
    EXPECT_EQ(kz::kit::timer_count(), 0);
    EXPECT_EQ(KZtimelag_update(&s, OM_EVENT_VAL), 1);
    EXPECT_EQ(s.armed, 1);
    EXPECT_EQ(kz::kit::timer_count(), 1);
    EXPECT_EQ(KZtimelag_update(&s, OM_EVENT_INST), 1);  // re-armed, still one timer
    EXPECT_EQ(kz::kit::timer_count(), 1);
    EXPECT_EQ(KZtimelag_delete(&s, OM_EVENT_DEINST), 1);
    EXPECT_EQ(s.armed, 0);
    EXPECT_EQ(kz::kit::timer_count(), 0);
}

TEST_F(Triggers, OneShotsCloserAndChangeFilter) {
    play("onetime", {
                        {{{"in_sync", 0}}, {{"out_sync", 0}}, {"out_sync"}},
                        {{{"in_sync", 1}}, {{"out_sync", 1}}},
                        {{{"in_sync", 2}}, {{"out_sync", 1}}, {"out_sync"}},  // latched
                        {{{"out_sync", 0}, {"in_sync", 0}}, {{"out_sync", 0}}},
                    });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    // mode 0: a high at the start does not fire; the first rise after a low does
    play("onetime_switch",
         {
             {{{"in_sync", 1}}, {{"reach", 0}, {"out_sync", 0}}},
             {{{"in_sync", 0}}, {{"reach", 1}, {"out_sync", 0}}},
             {{{"in_sync", 1}}, {{"out_sync", 1}}},
             {{{"in_sync", 0}}, {{"reach", 1}, {"out_sync", 1}}, {"out_sync", "reach"}},
             // cleared by the network: reach stays, so the next high fires at once
             {{{"out_sync", 0}, {"in_sync", 1}}, {{"out_sync", 1}}},
         },
         "in_sync = 1;");
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    // any other mode: the first fall after a high
    play("onetime_switch",
         {
             {{{"in_sync", 0}}, {{"reach", 0}, {"out_sync", 0}}},
             {{{"in_sync", 3}}, {{"reach", 1}, {"out_sync", 0}}},
             {{{"in_sync", 0}}, {{"out_sync", 1}}},
         },
         "mode = 1;");
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("closed", {
                       {{{"out_visible", 1}, {"sync", 0}}, {{"out_visible", 1}}},
                       {{{"sync", 1}}, {{"out_visible", 0}}},
                       {{{"sync", 1}}, {{"out_visible", 0}}, {"out_visible"}},
                   });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("changed_boolean", {
                                {{{"inval", 1}}, {{"otval", 1}}},
                                {{{"inval", 1}}, {{"otval", 1}}, {"otval"}},
                                {{{"inval", 0}}, {{"otval", 0}}},
                            });
}

TEST_F(Triggers, Sequencers) {
    // twoway: two presses in two events toggle twice; a reset request toggles once and is cleared
    play("twoway", {
                       {{{"in_sync", 1}}, {{"out_sync", 1}}},
                       {{{"in_sync", 1}}, {{"out_sync", 0}}},
                       {{{"in_zset_sync", 1}}, {{"out_sync", 1}, {"in_zset_sync", 0}, {"in_sync", 1}}},
                       {{{"in_sync", 0}}, {{"out_sync", 1}}, {"out_sync"}},
                   });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("threeway", {
                         {{{"in_sync", 1}}, {{"out_sync", 1}}},
                         {{{"in_sync", 1}}, {{"out_sync", 2}}},
                         {{{"in_sync", 1}}, {{"out_sync", 0}}},
                         {{{"in_sync", 0}}, {{"out_sync", 0}}, {"out_sync"}},
                         {{{"out_sync", 5}, {"in_sync", 1}}, {{"out_sync", 5}}},
                     });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    // multiway steps on every update, its first included (0 -> 1 when declared)
    play("multiway",
         {
             {{{"in_sync", 1}}, {{"out_sync", 2}}},
             {{{"in_sync", 1}}, {{"out_sync", 0}, {"stk_way", 0}}},
             // ping-pong from 0: 1, 2, 1, 0, 1
             {{{"bounce", 1}, {"in_sync", 1}}, {{"out_sync", 1}, {"stk_way", 0}}},
             {{{"in_sync", 1}}, {{"out_sync", 2}, {"stk_way", 0}}},
             {{{"in_sync", 1}}, {{"out_sync", 1}, {"stk_way", 1}}},
             {{{"in_sync", 0}}, {{"out_sync", 0}, {"stk_way", 1}}},
             {{{"in_sync", 1}}, {{"out_sync", 1}, {"stk_way", 0}}},
             // back to cycling clears the direction
             {{{"stk_way", 1}, {"bounce", 0}, {"in_sync", 1}}, {{"out_sync", 2}, {"stk_way", 0}}},
             // times 2 with bounce alternates
             {{{"times", 2}, {"bounce", 1}, {"out_sync", 1}, {"in_sync", 1}}, {{"out_sync", 0}, {"stk_way", 1}}},
             {{{"in_sync", 1}}, {{"out_sync", 1}, {"stk_way", 0}}},
             {{{"in_sync", 1}}, {{"out_sync", 0}}},
             {{{"in_sync", 1}}, {{"out_sync", 1}}},
         },
         "times = 3;");
}

TEST_F(Triggers, RouterAndValueLatch) {
    const std::vector<std::string> outs = {"out_sync0", "out_sync1", "out_sync2", "out_sync3", "out_sync4"};
    play("syncway", {
                        {{{"seq_no", 3}, {"in_sync", 1}}, {{"out_sync3", 1}, {"out_sync0", 0}}},
                        {{{"seq_no", 0}, {"in_sync", 0}}, {{"out_sync0", 0}}, outs},
                        {{{"in_sync", 1}}, {{"out_sync0", 1}, {"out_sync3", 1}}},  // never cleared
                        {{{"seq_no", 5}, {"in_sync", 1}}, {}, outs},
                        {{{"seq_no", -1}, {"in_sync", 1}}, {}, outs},
                    });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    // in_value 0: nothing at all; 3.5 with in_sync 0, 2, 2, 3: value on the second and the fourth
    play("syncval", {
                        {{{"in_sync", 4}}, {{"value", 0}, {"pre_sync", 0}}, {"value", "pre_sync"}},
                        {{{"in_value", 3.5}, {"in_sync", 0}}, {{"value", 0}, {"pre_sync", 0}}, {"value"}},
                        {{{"in_sync", 2}}, {{"value", 3.5}, {"pre_sync", 2}}},
                        {{{"value", 0}, {"in_sync", 2}}, {{"value", 0}, {"pre_sync", 2}}, {"value"}},
                        {{{"in_sync", 3}}, {{"value", 3.5}, {"pre_sync", 3}}},
                    });
}

TEST_F(Triggers, FailuresNameTheParameter) {
    struct Row {
        const char* type;
        kz_test::Vals preset;
        const char* dropped;  // member removed before the update ("" for none)
        const char* report;
    };
    const Row rows[] = {
        {"onetime", {}, "in_sync", " onetime : Error!! get parameter(in_sync)"},
        {"onetime", {{"in_sync", 1}}, "out_sync", " onetime : Error!! get parameter(out_sync)"},
        {"onetime_switch", {}, "reach", " onetime_switch : Error!! get parameter(reach)"},
        {"closed", {}, "out_visible", " closed : Error!! get parameter(out_visible)"},
        {"changed_boolean", {}, "otval", " changed_boolean : Error!! get parameter(otval)"},
        {"twoway", {}, "in_zset_sync", " twoway : Error!! get parameter(in_zset_sync)"},
        {"threeway", {{"in_sync", 1}}, "out_sync", " threeway : Error!! get parameter(out_sync)"},
        {"multiway", {{"times", 1}}, "", " multiway : Error!! (times) parameter is not >= 2"},
        {"multiway", {}, "stk_way", " multiway : Error!! get parameter(stk_way)"},
        {"syncway", {{"in_sync", 1}, {"seq_no", 2}}, "out_sync2", " syncway : Error!! set parameter(out_sync2)"},
        {"syncval", {{"in_value", 1.0}, {"in_sync", 1}}, "value", " syncval : Error!! set parameter(value)"},
    };
    for (const Row& row : rows) expect_failure(row.type, row.preset, row.dropped, row.report);
}
