// Value-shaping modules on small networks: ranges, min/max pairs, 16-bit values on the 8-bit scale, sizes
// passed on when they matter, and the string copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generic_fixture.h"

using kz_test::Step;

namespace {

// Runs the value-shaping modules one at a time and compares their outputs with step tables. The
// steps of a table work on the same module, so values carry over from one to the next, and a third
// list names outputs that must not be written. The name copy and the failures are checked outside
// the tables, by setting a parameter or dropping one and reading the result or the report.
class Shaping : public GenericModuleTest {};

}  // namespace

TEST_F(Shaping, RangesAndPairs) {
    // Nothing is passed on while cmode is 1 or auto_set is 0; the last step, with cmode 0 and
    // auto_set 2, copies the in1 pair. The 7 in in2_min must not reach the outputs.
    play("auto_value", {
                           {{{"in1_min", -1.5}, {"in1_max", 2.5}, {"in2_min", 7}, {"cmode", 1}, {"auto_set", 1}},
                            {{"out_min", 0}, {"out_max", 0}},
                            {"out_min", "out_max"}},
                           {{{"cmode", 0}, {"auto_set", 0}}, {}, {"out_min", "out_max"}},
                           {{{"auto_set", 2}}, {{"out_min", -1.5}, {"out_max", 2.5}}},
                       });
    // The next table adds its module under the same name, m, so the present one is deleted first.
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    // An equal pair is spread by the factor 1.0001, so 5 gives 5.0005. Zero cannot be spread by a
    // factor and gets the fixed maximum 0.0001.
    play("diff_range", {
                           {{{"in_min", 0}, {"in_max", 0}}, {{"out_min", 0}, {"out_max", 0.0001}}},
                           {{{"in_min", 5}, {"in_max", 5}}, {{"out_min", 5}, {"out_max", 5.0005}}},
                           {{{"in_min", -5}, {"in_max", -5}}, {{"out_min", -5}, {"out_max", -5.0005}}},
                           {{{"in_min", 3}, {"in_max", 1}}, {{"out_min", 3}, {"out_max", 1}}},  // reversed passes
                       });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("minmax_normal", {
                              {{{"in_val1", 4.5}, {"in_val2", -1}}, {{"ot_min", -1}, {"ot_max", 4.5}}},
                              {{{"in_val1", -3}}, {{"ot_min", -3}, {"ot_max", -1}}},
                          });
}

TEST_F(Shaping, ShortValuesOnTheByteScale) {
    // Values are held inside the range, scaled to 0 to 255 with the fraction dropped, then put in
    // order: 500 of 1000 is 127.5 and gives 127, and 800 with 100 gives 25 and 204. In the empty
    // range only the offset from the minimum is used, held at 255: 150 - 100 = 50, and 300 becomes
    // 255. The width in the last step, 4294967294, does not fit a 32-bit int.
    play("minmax_short2char",
         {
             {{{"in_maxval", 1000}, {"in_val1", 500}, {"in_val2", 1200}}, {{"ot_min", 127}, {"ot_max", 255}}},
             {{{"in_val1", -10}}, {{"ot_min", 0}, {"ot_max", 255}}},
             {{{"in_val1", 800}, {"in_val2", 100}}, {{"ot_min", 25}, {"ot_max", 204}}},
             // an empty range is not scaled
             {{{"in_minval", 100}, {"in_maxval", 100}, {"in_val1", 400}, {"in_val2", 150}},
              {{"ot_min", 50}, {"ot_max", 255}}},
             // extreme values neither overflow nor wrap
             {{{"in_minval", -2147483647}, {"in_maxval", 2147483647}, {"in_val1", 1073741823}, {"in_val2", 0}},
              {{"ot_min", 127}, {"ot_max", 191}}},
         });
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    // Unlike the pair module above, an empty range gives 0 here, even for a value 1000 above it.
    play("numeric_short2char", {
                                   {{{"in_smax", 1000}, {"in_sval", 500}}, {{"ot_cval", 127}}},
                                   {{{"in_sval", 2000}}, {{"ot_cval", 255}}},
                                   {{{"in_sval", -5}}, {{"ot_cval", 0}}},
                                   {{{"in_smin", 1000}, {"in_sval", 2000}}, {{"ot_cval", 0}}},  // empty range
                               });
}

TEST_F(Shaping, SizePassesFirstThenOnlyWhenItChangesAndIsPositive) {
    // After the first pass both sizes must be positive and at least one must differ. So 800 by -1
    // holds back the width too, and 800 by 600 would pass in the last step if first_visible were
    // not 0.
    play("diff_size", {
                          {{{"first_visible", 0}, {"xSize", 300}}, {{"first_flag", 0}}, {"xoutSize", "first_flag"}},
                          // the first pass takes any size
                          {{{"xSize", 0}, {"ySize", 200}, {"first_visible", 1}},
                           {{"xoutSize", 0}, {"youtSize", 200}, {"first_flag", 1}}},
                          {{{"xSize", 0}}, {}, {"xoutSize", "youtSize", "first_flag"}},
                          {{{"xSize", 640}, {"ySize", 480}}, {{"xoutSize", 640}, {"youtSize", 480}}, {"first_flag"}},
                          {{{"ySize", 480}}, {}, {"xoutSize", "youtSize"}},
                          {{{"xSize", 800}, {"ySize", -1}}, {{"xoutSize", 640}}, {"xoutSize", "youtSize"}},
                          {{{"first_visible", 0}, {"ySize", 600}}, {{"youtSize", 480}}, {"xoutSize", "youtSize"}},
                      });
}

TEST_F(Shaping, NameCopy) {
    // No steps are given; the call only adds the module as m for the checks below.
    play("avsbug", {});
    set("m.in_name", "C:\\data\\scan 01\\head.dcm");
    run();
    EXPECT_EQ(gets("m.out_name"), "C:\\data\\scan 01\\head.dcm");
    // a name longer than the copy can hold gives an empty copy, not a cut one
    set("m.in_name", std::string(600, 'a'));
    run();
    EXPECT_EQ(gets("m.out_name"), "");
    set("m.in_name", std::string(511, 'b'));
    // 511 characters must still be copied whole. With 600 failing above, the exact limit between
    // the two is not fixed by this test.
    run();
    EXPECT_EQ(gets("m.out_name"), std::string(511, 'b'));
    // an unreadable name counts as empty and is not reported
    ASSERT_EQ(OMunset_val(obj("m.in_name")), 1);
    // The update is called directly, so its result can be checked: an unreadable name still counts
    // as success. out_name held 511 characters before, so the empty string shows that it was
    // written.
    EXPECT_EQ(update_of("KZavsbug_update")(obj("m"), OM_EVENT_VAL, 0), 1);
    EXPECT_EQ(gets("m.out_name"), "");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Shaping, FailuresNameTheParameter) {
    struct Row {
        const char* type;
        const char* dropped;
        const char* report;
    };
    const Row rows[] = {
        {"auto_value", "in2_max", " auto_value : Error!! get parameter(in2_max)"},
        {"diff_range", "out_max", " diff_range : Error!! set parameter(out_max)"},
        {"diff_size", "youtSize", " diff_size : Error!! get parameter(youtSize)"},
        {"minmax_normal", "in_val1", " minmax_normal : Error!! get parameter(in_val1)"},
        {"minmax_short2char", "ot_min", " minmax_short2char : Error!! set parameter(ot_min)"},
        {"numeric_short2char", "ot_cval", " numeric_short2char : Error!! set parameter(ot_cval)"},
        {"avsbug", "out_name", " avsbug : Error!! set parameter(out_name)"},
    };
    // A dropped output is not always reported as a failed set: diff_size also reads its outputs,
    // so a missing youtSize shows up as a failed get.
    for (const Row& row : rows) expect_failure(row.type, {}, row.dropped, row.report);
    // writes made before a failure stay
    OMobj_id m = add("diff_range", "half");
    drop("half", "out_max");
    set("half.in_min", 2.0);
    run();
    // out_min is written before out_max is found to be missing, and the failure does not take it
    // back.
    EXPECT_DOUBLE_EQ(getr("half.out_min"), 2.0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" diff_range : Error!! set parameter(out_max)"}));
    (void)m;
}
