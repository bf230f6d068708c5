// The batch server's allow rules, the bounds of its settings and its entry state file.
#include <gtest/gtest.h>

#include "batch_server.h"

namespace {

using namespace kz::batch;

TEST(BatchServerSettings, AllowRules) {
    struct Case {
        std::vector<std::string> rules;
        const char* addr;
        bool ok;
    } cases[] = {
        {{"127.0.0.1"}, "127.0.0.1", true},
        {{"127.0.0.1"}, "127.0.0.2", false},
        {{"10.1.0.0/16"}, "10.1.200.3", true},
        {{"10.1.0.0/16"}, "10.2.0.1", false},
        {{"192.168.5.7/24", "10.0.0.9"}, "192.168.5.200", true},
        {{"0.0.0.0/0"}, "8.8.8.8", true},
        {{}, "127.0.0.1", false},
        {{"127.0.0.1"}, "127.0.0.1 ", false},
        {{"127.0.0.1"}, "localhost", false},
    };
    for (const auto& c : cases) EXPECT_EQ(allowed(c.rules, c.addr), c.ok) << c.addr;
}

// The rows sit on or next to a bound where there is one: port 65536 is one past the range,
// slurm_cpus 4097 is refused while 8 passes, and zero is refused for jobs, max_file_size,
// stall_seconds and slurm_cpus.
TEST(BatchServerSettings, ValuesOutOfBoundsAreRefused) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        {"port", "7285", true},     {"port", "65536", false},          {"port", "-1", false},
        {"jobs", "0", false},       {"jobs", "4", true},               {"max_file_size", "2G", false},
        {"max_file_size", "10M", true}, {"max_file_size", "0", false}, {"listen", "0.0.0.0", true},
        {"listen", "example.org", false}, {"allow", "10.0.0.0/33", false}, {"allow", "10.0.0.0/8, 127.0.0.1", true},
        {"runner", "pbs", false},   {"stall_seconds", "0", false},     {"no_such_key", "1", false},
        {"slurm_cpus", "0", false}, {"slurm_cpus", "8", true},         {"slurm_cpus", "4097", false},
    };
    for (const auto& c : cases) {
        // Fresh settings for each row keep an accepted value from influencing the verdict on the
        // next.
        Settings s;
        std::string why;
        EXPECT_EQ(apply_setting(c.key, c.value, &s, &why), c.ok) << c.key << " = " << c.value;
    }
    // A rule between two settings can only be judged once they have been read together, so
    // read_settings reports it.
    Settings s;
    std::string why;
    EXPECT_FALSE(read_settings("", {"runner=slurm"}, &s, &why));  // a partition is needed
    EXPECT_EQ(why, "runner slurm needs a partition");
}

// The label holds backslashes, a blank and a line break, which a format made of lines must escape
// to give back unchanged.
TEST(BatchServerSettings, StateFileRoundTripAndDamage) {
    Entry e;
    e.id = 12;
    e.host = "10.0.0.7";
    e.label = "C:\\proj\\femur one.sys\nsecond line";
    e.state = State::Analysed;
    e.code = -9001;
    e.kind = 2;
    e.attempt = 3;
    e.job = "4711";
    e.mark = "kzbatch-12-run-3-0a1b2c3d";
    Entry back;
    ASSERT_TRUE(parse_entry(format_entry(e), &back));
    EXPECT_EQ(back.mark, e.mark);
    EXPECT_EQ(back.label, e.label);
    EXPECT_EQ(back.host, e.host);
    EXPECT_EQ(back.state, State::Analysed);
    EXPECT_EQ(back.code, -9001);
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.job, "4711");
    EXPECT_TRUE(back.reason.empty());
    const std::string whole = format_entry(e);
    Entry x;
    EXPECT_FALSE(parse_entry(whole.substr(0, whole.size() / 2), &x));  // cut short
    // Losing nothing but the closing end line is already damage, so a file whose writing stopped
    // just before it is refused.
    EXPECT_FALSE(parse_entry(whole.substr(0, whole.find("end\n")), &x));
    std::string bad = whole;
    bad.replace(bad.find("kind 2"), 6, "kind 9");
    EXPECT_FALSE(parse_entry(bad, &x));
    // the state file of an earlier server, which stored no submission's mark, reads as one without
    std::string earlier = whole;
    // The 6 counts the five characters of "mark " and the line break, so exactly one whole line
    // goes.
    earlier.erase(earlier.find("mark "), e.mark.size() + 6);
    Entry old;
    ASSERT_TRUE(parse_entry(earlier, &old)) << earlier;
    EXPECT_EQ(old.job, "4711");
    EXPECT_TRUE(old.mark.empty());
}

}  // namespace
