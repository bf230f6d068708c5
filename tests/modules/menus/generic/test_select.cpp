// Selection and multiplexing modules on small networks: button rows, the selector, the switch, the one-hot
// decoder and AND/OR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generic_fixture.h"
#include "menus/generic/KZgeneric.h"

using kz_test::Step;
using kz_test::Vals;

namespace {

class Selection : public GenericModuleTest {
protected:
    // flags_0 .. flags_<n-1> as the one-hot picture of `index`.
    static Vals one_hot(int n, int index) {
        Vals v;
        for (int i = 0; i < n; ++i) v.emplace_back("flags_" + std::to_string(i), i == index ? 1 : 0);
        return v;
    }
    static Vals with(Vals a, const Vals& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static std::vector<std::string> numbered(const char* prefix, int from, int to) {
        std::vector<std::string> v;
        for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
        return v;
    }
};

}  // namespace

TEST_F(Selection, MuxSelectsOnePressAndReleasesEveryButton) {
    play("mux", {
                    // declared: output 0 and its flag
                    {{}, one_hot(30, 0)},
                    {{{"input_3", 1}}, with(one_hot(30, 3), {{"output", 3}, {"input_3", 0}})},
                    // two presses in one event: output kept, both released, flags unchanged
                    {{{"input_2", 1}, {"input_5", 1}},
                     with(one_hot(30, 3), {{"output", 3}, {"input_2", 0}, {"input_5", 0}}),
                     {"output", "flags_3"}},
                    {{{"input_29", 7}}, with(one_hot(30, 29), {{"output", 29}, {"input_29", 0}})},
                    // the same button again
                    {{{"input_29", 1}}, {{"output", 29}}, {"flags_29", "flags_0"}},
                });
    // each press runs the module once: its own releases do not run it again
    set("m.input_4", 1);
    EXPECT_EQ(names(run()), (std::vector<std::string>{"m"}));
    EXPECT_EQ(geti("m.output"), 4);
}

TEST_F(Selection, MuxReleasesAButtonThatDidNotChangeWithoutCountingIt) {
    OMobj_id m = add("mux", "m");
    {
        Quiet q(m);
        set("m.input_6", 1);
        set("m.output", 2);
    }
    // an update for an event after the button was set
    EXPECT_EQ(KZmux_update(m, OM_EVENT_VAL, kz::kit::current_seq()), 1);
    EXPECT_EQ(geti("m.input_6"), 0);
    EXPECT_EQ(geti("m.output"), 2);
    EXPECT_EQ(geti("m.flags_2"), 1);
    EXPECT_EQ(geti("m.flags_0"), 0);
    // an unreadable output becomes 0; the multiplexers report nothing
    ASSERT_EQ(OMunset_val(obj("m.output")), 1);
    EXPECT_EQ(KZmux_update(m, OM_EVENT_VAL, kz::kit::current_seq()), 1);
    EXPECT_EQ(geti("m.output"), 0);
    EXPECT_EQ(geti("m.flags_0"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Selection, MuxFamilySecondOutputs) {
    play("mux_twoway",
         {
             {{{"input_7", 1}}, with(one_hot(23, 7), {{"output", 7}, {"output2", 2}})},
             {{{"input_8", 1}}, with(one_hot(23, 8), {{"output", 8}, {"output2", 2}}), {"output2"}},
             {{{"input_4", 1}}, {{"output", 4}, {"output2", 2}}, {"output2"}},
             {{{"input_5", 1}}, {{"output", 5}, {"output2", 0}}},
         },
         "out2_start = 5; out2_limit = 8; flags_10 = 1; flags_22 = 1;");
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("mux_model",
         {
             {{{"input_15", 1}}, with(one_hot(30, 15), {{"output", 15}, {"output_other", 5}, {"output_type", 1}}),
              {"output_bone", "output_rubb"}},
             {{{"input_27", 1}}, {{"output", 27}, {"output_rubb", 7}, {"output_type", 2}, {"output_other", 5}},
              {"output_bone"}},
             {{{"input_9", 1}}, {{"output", 9}, {"output_bone", 9}, {"output_type", 0}, {"output_rubb", 7}},
              {"output_other", "output_rubb"}},
         },
         "output_bone = -1; output_other = -1; output_rubb = -1;");
}

TEST_F(Selection, SelectorSwitchDecoderAndOr) {
    // selector: stays on an active item, otherwise moves to the lowest active one
    play("selector", {
                         {{{"selectedItem", 2}, {"active2", 1}}, {{"selectedItem", 1}}},
                         {{{"active3", 1}}, {{"selectedItem", 1}}, {"selectedItem"}},
                         {{{"selectedItem", 2}, {"active2", 0}, {"active3", 0}}, {{"selectedItem", 2}},
                          {"selectedItem"}},  // none active
                         {{{"active5", 1}}, {{"selectedItem", 4}}},
                         {{{"selectedItem", 9}, {"active1", 1}}, {{"selectedItem", 0}}},
                     });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("switch", {
                       {{{"in_data0", 1.5}, {"in_data4", -2.25}, {"in_sw", 4}}, {{"out_data", -2.25}}},
                       {{{"in_sw", 0}}, {{"out_data", 1.5}}},
                       {{{"in_sw", 5}}, {{"out_data", 1.5}}, {"out_data"}},
                       {{{"in_sw", -1}}, {{"out_data", 1.5}}, {"out_data"}},
                   });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    Vals all_zero;
    for (auto& n : numbered("out", 0, 14)) all_zero.emplace_back(n, 0);
    Vals fourteen = all_zero;
    fourteen.back().second = 1;
    play("setTF", {
                      {{{"in", 14}}, fourteen},
                      {{{"in", 20}}, all_zero},
                      {{{"in", -1}}, all_zero},
                  });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("andor", {
                      // AND over the first three; with none it is 1
                      {{{"in_val0", 1}, {"in_val1", 1}, {"in_val2", 1}, {"in_num", 3}}, {{"out_val", 1}}},
                      {{{"in_val2", 0}}, {{"out_val", 0}}},
                      {{{"in_num", 2}}, {{"out_val", 1}}},
                      {{{"in_num", -3}}, {{"out_val", 1}}},
                      // OR: in_num above 5 uses five values; with none it is 0
                      {{{"in_type", 1}, {"in_val0", 0}, {"in_val1", 0}, {"in_val4", 1}, {"in_num", 9}}, {{"out_val", 1}}},
                      {{{"in_num", 4}}, {{"out_val", 0}}},
                      // in_sync: written only when it differs
                      {{{"in_sync", 1}, {"in_num", 3}}, {{"out_val", 0}}, {"out_val"}},
                      {{{"in_sync", 0}, {"in_num", 2}}, {{"out_val", 0}}},
                  });
    // without in_sync the result is written even when it is the same
    const int before = stamp("m.out_val");
    set("m.in_num", 1);
    run();
    EXPECT_NE(stamp("m.out_val"), before);
}

TEST_F(Selection, FailuresNameTheParameter) {
    struct Row {
        const char* type;
        const char* dropped;
        const char* report;
    };
    const Row rows[] = {
        {"selector", "active3", " selector : Error!! parameter(active3)"},
        {"selector", "selectedItem", " selector : Error!! parameter(selectedItem)"},
        {"switch", "in_data2", " switch : Error!! get parameter(in_data2)"},
        {"switch", "out_data", " switch : Error!! set parameter(out_data)"},
        {"setTF", "in", " setTF : Error!! get parameter(in)"},
        {"setTF", "out3", " setTF : Error!! set parameter(out3)"},
        {"andor", "in_val4", " and_or : Error!! get parameter(in_val4)"},
        {"andor", "out_val", " and_or : Error!! get parameter(out_val)"},
    };
    for (const Row& row : rows) expect_failure(row.type, {}, row.dropped, row.report);
}
