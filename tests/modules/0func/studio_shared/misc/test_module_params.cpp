// The module parameter helper: reads and writes by name, and the reports of a failed access; a module's own
// writes kept from its next run.
#include <string>
#include <vector>

#include "misc/KZmodule.h"
#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

const char* kModuleParamsGroups = R"V(
group Kparams { int go = 3; double level = 2.5; string name = "femur"; string unset; group sub { int n = 4; }; };
Kparams prm;
)V";

class ModuleParams : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        load(kModuleParamsGroups);
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto& r : errors) out.push_back(r.text);
        return out;
    }
};

TEST_F(ModuleParams, ReadsAndWritesByName) {
    const KZmodule_params p(obj("prm"), "read_set");
    int go = 0;
    double level = 0;
    std::string name;
    ASSERT_TRUE(p.get("go", go));
    ASSERT_TRUE(p.get("level", level));
    ASSERT_TRUE(p.get("name", name));
    EXPECT_EQ(go, 3);
    EXPECT_DOUBLE_EQ(level, 2.5);
    EXPECT_EQ(name, "femur");

    ASSERT_TRUE(p.set("go", 7));
    ASSERT_TRUE(p.set("level", 0.125));
    ASSERT_TRUE(p.set("name", "tibia"));
    EXPECT_EQ(geti(obj("prm"), "go"), 7);
    EXPECT_DOUBLE_EQ(getr(obj("prm"), "level"), 0.125);
    ASSERT_TRUE(p.get("name", name));
    EXPECT_EQ(name, "tibia");

    int n = 0;
    ASSERT_TRUE(p.at(p.sub("sub")).get("n", n));
    EXPECT_EQ(n, 4);
}

// Every failed access is one report in the module's words, and the call answers false.
TEST_F(ModuleParams, FailedAccessReportsTheMember) {
    const KZmodule_params p(obj("prm"), "write_cond");
    int i = 0;
    double d = 0;
    std::string s;
    errors.clear();
    const struct {
        bool ok;
        const char* want;
    } cases[] = {
        {p.get("missing", i), " write_cond : Error!! get parameter(missing)"},
        {p.get("nothing", d), " write_cond : Error!! get parameter(nothing)"},
        {p.get("unset", s), " write_cond : Error!! get parameter(unset)"},
        {p.set("missing", 1), " write_cond : Error!! set parameter(missing)"},
        {p.set("nothing", 1.5), " write_cond : Error!! set parameter(nothing)"},
        {p.set("none", "text"), " write_cond : Error!! set parameter(none)"},
    };
    std::vector<std::string> want;
    for (const auto& c : cases) {
        EXPECT_FALSE(c.ok) << c.want;
        want.push_back(c.want);
    }
    EXPECT_EQ(texts(), want);
}

TEST_F(ModuleParams, ReportsGiveTheFailureCodeAndTheOrigin) {
    const KZmodule_params plain(obj("prm"), "roi_effect"), named(obj("prm"), "read_mdbase", true);
    errors.clear();
    EXPECT_EQ(plain.fail_get("pick_val", -1), -1);
    EXPECT_EQ(plain.fail_set("coord"), 0);
    EXPECT_EQ(plain.fail("get parameter(flename)", 5), 5);
    EXPECT_EQ(named.fail_set("ybaseArr", -1), -1);
    int v = 0;
    EXPECT_FALSE(named.at(plain.sub("sub")).get("absent", v));  // a group of the module reports in its name
    ASSERT_EQ(errors.size(), 5u);
    const struct {
        const char* module;
        const char* text;
    } want[] = {
        {"", " roi_effect : Error!! get parameter(pick_val)"},
        {"", " roi_effect : Error!! set parameter(coord)"},
        {"", " roi_effect : Error!! get parameter(flename)"},
        {"read_mdbase", " read_mdbase : Error!! set parameter(ybaseArr)"},
        {"read_mdbase", " read_mdbase : Error!! get parameter(absent)"},
    };
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(errors[k].module, want[k].module) << k;
        EXPECT_EQ(errors[k].text, want[k].text) << k;
        EXPECT_EQ(errors[k].flags, 96) << k;
    }
}

TEST_F(ModuleParams, ChangedSinceASequenceNumber) {
    const KZmodule_params p(obj("prm"), "selector");
    const int seq = kz::kit::current_seq();
    EXPECT_FALSE(p.changed("go", seq));
    ASSERT_TRUE(p.set("go", 9));
    EXPECT_TRUE(p.changed("go", seq));
    EXPECT_FALSE(p.changed("level", seq));
    EXPECT_FALSE(p.changed("missing", 0));
}

// A module that writes its own input `level` (one up) at every run and notes whether `level` changed since the
// sequence number its own writes leave it.
struct OwnRun {
    bool level_changed;
};
std::vector<OwnRun> g_own_runs;
int KZtest_own_update(OMobj_id obj, unsigned, int seq) {
    const int seen = KZmodule_own_writes::seen(obj, seq);
    KZmodule_own_writes own(obj);
    const KZmodule_params p(obj, "own_test");
    int level = 0;
    g_own_runs.push_back({p.changed("level", seen)});
    return p.get("level", level) && p.set("level", level + 1) ? 1 : 0;
}

// With the marker a write of its own is no change at the module's next run, a write of someone else's is; without
// it every write since the previous run counts. Neither queues the module again.
TEST_F(ModuleParams, OwnWritesKeptFromTheNextRun) {
    OMadd_named_func(reinterpret_cast<void*>(KZtest_own_update), OMstr_to_name("KZtest_own_update"));
    load(R"V(
module KZtest_marked<update=KZtest_own_update> { int go<notify> = 0; int level<notify> = 0; int own_seq = 0; };
module KZtest_plain<update=KZtest_own_update> { int go<notify> = 0; int level<notify> = 0; };
)V");
    const struct {
        const char* type;
        bool own_write_seen;
    } rows[] = {{"KZtest_marked", false}, {"KZtest_plain", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        g_own_runs.clear();
        load(std::string(r.type) + " m_" + r.type + ";");
        const OMobj_id m = obj(std::string("m_") + r.type);
        kz::kit::run_updates();
        ASSERT_EQ(g_own_runs.size(), 1u);  // the first run, its own write queued nothing
        EXPECT_TRUE(g_own_runs[0].level_changed);  // the first run sees everything
        const KZmodule_params p(m, "own_test");
        ASSERT_TRUE(p.set("go", 1));
        kz::kit::run_updates();
        ASSERT_EQ(g_own_runs.size(), 2u);
        EXPECT_EQ(g_own_runs[1].level_changed, r.own_write_seen);
        ASSERT_TRUE(p.set("level", 10));
        kz::kit::run_updates();
        ASSERT_EQ(g_own_runs.size(), 3u);
        EXPECT_TRUE(g_own_runs[2].level_changed);
        int level = 0;
        ASSERT_TRUE(p.get("level", level));
        EXPECT_EQ(level, 11);
    }
}

}  // namespace
