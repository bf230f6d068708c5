// The geometry settings rewrites (rw_geomset for the four-kind layout, KZrw_geomsetextend for the extended one) on
// synthetic projects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz_fixture::SpecItem;
using kz_rw::bytes;
using kz_rw::cube;

PRJform_set settings(const kz_fixture::Project& p) {
    PRJform_set s{};
    EXPECT_EQ(KZforms_read_set(p.path(".set").c_str(), &s), 1);
    return s;
}

// The header of a geometry file: reconst and the six before counts.
std::vector<int32_t> geom_head(const std::string& path) {
    kz::BinReader r(path);
    std::vector<int32_t> h(7);
    r.skip(8);
    if (!r.i32s(h.data(), 7)) h.clear();
    return h;
}

// ---------------- rw_geomset ----------------

class Geomset : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        project();
        add("rw_geomset", "gs", "filename => <-.file;");
        take_runs();
    }
    void go() { set("gs.go_rewrite", geti("gs.go_rewrite") + 1); }
    const std::vector<int32_t> codes = {0, 10, 20, 100};
};

TEST_F(Geomset, RebuildsShellsFromTheGroupsKindsAndSetsTheRubberSolver) {
    model(cube({0, 0, 1, 1, 3, 3}, codes, kz_rw::four_kind_keys(), {}), "gs.geom_in");
    int* sokind = nullptr;
    ASSERT_EQ(KZvacs_getp_geom_before_sokind(obj("gs.geom_in"), &sokind), 1);
    sokind[2] = 2;  // a rubber solid, in the group only
    KZvacs_free_array(sokind);
    PRJform_set before = settings(p);
    go();
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("gs.end"), 1);
    PRJform_set after = settings(p);
    EXPECT_EQ(after.solver_fix, 1048833);
    EXPECT_EQ(after.solver_type, 1);
    EXPECT_EQ(after.solver2[0], 1);
    after.solver_fix = before.solver_fix, after.solver_type = before.solver_type, after.solver2[0] = before.solver2[0];
    EXPECT_EQ(0, std::memcmp(&after, &before, sizeof after)) << "nothing else of the settings changes";
    const kz_fixture::Geom want = cube({0, 0, 2, 1, 3, 3}, codes, kz_rw::four_kind_keys(), {});
    const auto head = geom_head(p.path(".geom"));
    ASSERT_EQ(head.size(), 7u);
    EXPECT_EQ(head[0], 1);
    EXPECT_EQ(head[3], want.nshell) << "the shells rebuilt from the group's kinds";
    ASSERT_EQ(KZfiles_read_geom_before(p.path(".geom").c_str(), obj("model"), obj("gs.geom_in")), 1);
    EXPECT_EQ(values("gs.geom_in.sokind"), (std::vector<double>{0, 0, 2, 1, 3, 3}));
}

TEST_F(Geomset, WithoutRubberTheSolverSwitchIsClearedOnly) {
    model(cube({0, 0, 1, 1, 3, 3}, codes, kz_rw::four_kind_keys(), {}), "gs.geom_in");
    const PRJform_set before = settings(p);
    go();
    EXPECT_EQ(results(run()), std::vector<int>{1});
    const PRJform_set after = settings(p);
    EXPECT_EQ(after.solver_fix, 0);
    EXPECT_EQ(after.solver_type, before.solver_type);
    EXPECT_EQ(after.solver2[0], before.solver2[0]);
}

TEST_F(Geomset, RefusalsLeaveBothFilesUnchanged) {
    struct Case {
        std::vector<int32_t> sokind, codes, keys;
        std::vector<std::string> reports;
        int error_no;
    };
    std::vector<int32_t> bad_keys = kz_rw::four_kind_keys();
    bad_keys[3 * 8 + 1] = 0;
    const std::string tail = ". (not BIRCH-EDITION proj)";
    const Case cases[] = {
        {{3, 3, 3, 3, 3, 3}, codes, kz_rw::four_kind_keys(), {}, 2},
        {{0, 0, 1, 1, 2, 2}, {0, 10, 20}, kz_rw::four_kind_keys(), {"nkind is not != 4" + tail}, 0},
        {{0, 0, 1, 1, 2, 2}, codes, {0, -1, 1}, {"nshkey is not != 16" + tail}, 0},
        {{0, 0, 1, 1, 2, 2}, {0, 11, 20, 100}, kz_rw::four_kind_keys(), {"kind2pro is not match" + tail}, 0},
        {{0, 0, 1, 1, 2, 2}, codes, bad_keys, {"shkeylists is not match" + tail}, 0},
        {{0, 0, 1, 1, 2, 4}, codes, kz_rw::four_kind_keys(), {"sokind is out of range."}, 0},
    };
    for (const Case& c : cases) {
        clear_records();
        set("gs.errorNo", 0);
        model(cube(c.sokind, c.codes, c.keys, {}), "gs.geom_in");
        const auto geom = bytes(p.path(".geom")), set_file = bytes(p.path(".set"));
        go();
        const auto r = results(run());
        std::vector<std::string> want = c.reports;
        if (!want.empty()) want.push_back("KZfunc_rw_geomset");
        EXPECT_EQ(reports(), chain("rw_geomset", want));
        EXPECT_EQ(r, std::vector<int>{want.empty() ? 1 : 0});
        EXPECT_EQ(geti("gs.errorNo"), c.error_no);
        EXPECT_EQ(geti("gs.end"), 0);
        EXPECT_EQ(bytes(p.path(".geom")), geom);
        EXPECT_EQ(bytes(p.path(".set")), set_file);
    }
}

TEST_F(Geomset, GeometryIsWrittenBeforeTheSettings) {
    model(cube({0, 0, 2, 1, 3, 3}, codes, kz_rw::four_kind_keys(), {}), "gs.geom_in");
    // a geometry rewrite that fails leaves the settings as they were
    const auto set_file = bytes(p.path(".set"));
    ASSERT_EQ(KZvacs_set_geom_before_param(obj("gs.geom_in"), 8, 6, geti("gs.geom_in.nshell"), 4,
                                           geti("gs.geom_in.nshell"), 16, 0),
              1);
    kz_fixture::Geom other = cube({0, 0, 2, 1, 3, 3}, codes, kz_rw::four_kind_keys(), {});
    other.coords.resize(3 * 7);
    other.nnodes = 7;
    other.solist = {0, 1, 3, 6, 0, 1, 5, 6, 0, 2, 3, 6, 0, 2, 6, 6, 0, 4, 5, 6, 0, 4, 6, 6};
    ASSERT_TRUE(kz_fixture::write_geom(p.path(".geom"), other));
    go();
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_geomset", {"KZfiles_rewrite_geom", "KZfunc_rw_geomset"}));
    EXPECT_EQ(bytes(p.path(".set")), set_file);
    // a missing settings file changes nothing at all
    clear_records();
    model(cube({0, 0, 2, 1, 3, 3}, codes, kz_rw::four_kind_keys(), {}), "gs.geom_in");
    const auto geom = bytes(p.path(".geom"));
    std::filesystem::remove(p.path(".set"));
    go();
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_geomset", {file_fault("KZforms_read_set", "settings", "設定", p.path(".set"), true),
                                              "KZfunc_rw_geomset"}));
    EXPECT_EQ(bytes(p.path(".geom")), geom);
    // no trigger, no work
    clear_records();
    set("gs.go_rewrite", 0);
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty());
}

// ---------------- KZrw_geomsetextend ----------------

SpecItem nodes(std::vector<int32_t> n) { return {{1, 0}, 0, {static_cast<int32_t>(n.size()), 0}, n, {}}; }
SpecItem gap(std::vector<int32_t> n) { return {{1, 2}, 1, {static_cast<int32_t>(n.size()), 0}, n, {}}; }
SpecItem contact(std::vector<int32_t> m, std::vector<int32_t> s) {
    return {{1, 2}, 2, {static_cast<int32_t>(m.size() / 3), static_cast<int32_t>(s.size() / 3)}, m, s};
}
SpecItem old_gap() { return {{1, 2}, 3, {0, 0}, {}, {}}; }
SpecItem truss() { return {{3, 0}, 4, {1, 2}, {0, 7}, {3, 4}}; }

class Extend : public RewriteTest {
protected:
    void SetUp() override {
        RewriteTest::SetUp();
        setenv("XP_LANG", "C", 1);
        project();
        add("KZrw_geomsetextend", "ext", "filename => <-.file;");
        take_runs();
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        RewriteTest::TearDown();
    }
    void entries(const std::vector<SpecItem>& spec, const std::vector<int32_t>& codes = {1, 11},
                 const std::vector<int32_t>& keys = {0, 1, 1, 1, 0, 1}) {
        model(cube({0, 0, 0, 1, 1, 1}, codes, keys, spec), "ext.geom_in");
    }
    int go() {
        set("ext.go_rewrite", geti("ext.go_rewrite") + 1);
        const auto r = results(run());
        return r.size() == 1 ? r[0] : -9;
    }
};

TEST_F(Extend, SpecialEntriesAreCheckedForOldGapsAndOverlaps) {
    const std::string over = "Set nodes of special material are overlapped.";
    const std::string old = "There is old-version gap element. Delete, then set again.";
    std::vector<SpecItem> many(199, nodes({}));
    many.push_back(nodes({1}));
    many.push_back(nodes({1}));
    struct Case {
        const char* name;
        std::vector<SpecItem> spec;
        std::string message;  // empty: accepted and written
    };
    const Case cases[] = {
        {"separate node in a later secondary surface",
         {nodes({5}), truss(), contact({0, 1, 2}, {5, 6, 7})}, over + " (No.01 No.03)"},
        {"old gap element named before any overlap", {nodes({1}), old_gap(), nodes({1})}, old + " (No.02)"},
        {"gap node in a later node set", {gap({2}), nodes({2, 3})}, over + " (No.01 No.02)"},
        {"node set node in a later primary surface", {nodes({4}), contact({4, 5, 6}, {0, 1, 2})},
         over + " (No.01 No.02)"},
        {"the most recent earlier entry is named", {contact({1, 5, 6}, {0, 2, 7}), contact({1, 2, 3}, {4, 5, 6}), gap({1})},
         over + " (No.02 No.03)"},
        {"entry numbers beyond 127", many, over + " (No.200 No.201)"},
        {"contacts share primary nodes, one surface shares with its other side",
         {contact({0, 1, 2}, {0, 5, 6}), contact({0, 1, 3}, {4, 5, 7})}, ""},
        {"a node twice in one entry", {nodes({3, 3}), truss()}, ""},
        {"a single entry is not checked", {nodes({3})}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_records();
        set("ext.errorNo2", 0);
        set("ext.errorOptMess", "");
        set("ext.end", 0);
        entries(c.spec);
        const auto geom = bytes(p.path(".geom")), set_file = bytes(p.path(".set"));
        EXPECT_EQ(go(), 1);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(gets("ext.errorOptMess"), c.message);
        EXPECT_EQ(geti("ext.errorNo2"), c.message.empty() ? 0 : 1);
        EXPECT_EQ(geti("ext.end"), c.message.empty() ? 1 : 0);
        if (!c.message.empty()) {
            EXPECT_EQ(bytes(p.path(".geom")), geom);
            EXPECT_EQ(bytes(p.path(".set")), set_file);
        } else {
            EXPECT_EQ(geom_head(p.path(".geom"))[0], 1);
        }
    }
}

TEST_F(Extend, MessagesInJapanese) {
    setenv("XP_LANG", "japanese", 1);
    entries({old_gap()});
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(gets("ext.errorOptMess"), "旧タイプのギャップ要素設定があります。削除後再設定してください (No.01)");
    entries({nodes({2}), nodes({2})});
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(gets("ext.errorOptMess"), "特殊材料の節点が重複しています (No.01 No.02)");
}

TEST_F(Extend, KindsAndShellKeysAndTheSolverChoice) {
    struct Case {
        std::vector<int32_t> codes, keys;
        std::vector<SpecItem> spec;
        int error_no;
        int solver_fix;  // -1: the file is not written
    };
    const Case cases[] = {
        {{1, -1}, {0, 1, 1}, {}, 1, -1},
        {{100, 100}, {0, 1, 1}, {}, 2, -1},
        {{1, 11}, {0, 1, 1, 1, 0, -2}, {}, 3, -1},
        {{100, 11}, {0, 1, -2, 1, 0, 4}, {}, 0, 0},             // a key of an unused kind is not checked
        {{1, 11, 25}, {0, 1, 1}, {truss()}, 0, 1048833},         // rubber on a kind without solids
        {{1, 11}, {0, 1, 1}, {nodes({1}), truss()}, 0, 1},
    };
    for (const Case& c : cases) {
        clear_records();
        set("ext.errorNo", 0);
        entries(c.spec, c.codes, c.keys);
        const auto set_file = bytes(p.path(".set"));
        EXPECT_EQ(go(), 1);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(geti("ext.errorNo"), c.error_no);
        if (c.solver_fix < 0) {
            EXPECT_EQ(bytes(p.path(".set")), set_file);
            continue;
        }
        const PRJform_set s = settings(p);
        EXPECT_EQ(s.solver_fix, c.solver_fix);
        if (c.solver_fix) { EXPECT_EQ(s.solver_type, 1); }
    }
}

TEST_F(Extend, FailuresAreReportedUnlessARefusalStands) {
    const std::string over = "Set nodes of special material are overlapped.";
    entries({nodes({1}), nodes({99})});
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), chain("rw_geomsetextend", {"spec node is out of range.", "KZfunc_rw_geomsetextend"}));
    clear_records();
    entries({}, {1, 11}, {0, 1, 1, 5, 0, 1});
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), chain("rw_geomsetextend", {"shkeylists kind is out of range.", "KZfunc_rw_geomsetextend"}));
    // a failure while an earlier refusal still stands ends quietly
    clear_records();
    set("ext.errorNo", 2);
    std::filesystem::remove(p.path(".set"));
    entries({});
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(reports(),
              chain("rw_geomsetextend", {file_fault("KZforms_read_set", "settings", "設定", p.path(".set"), true)}));
    EXPECT_EQ(geti("ext.end"), 0);
}

}  // namespace
