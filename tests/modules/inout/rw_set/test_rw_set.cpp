// rw_set, the settings panel's rewriter, on a synthetic project: it writes the part its mode names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "kit.h"
#include "modules/inout/project_file_fixture.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz_rw::bytes;

TEST_F(Panels, SettingsPanelWritesThePartItsModeNames) {
    const std::string inst = dir.file("inst");
    mkdir(inst.c_str(), 0755);
    kz::kit::set_path(0, inst);
    PRJform_set pref{};
    std::memcpy(pref.magic, "SET130", 6);
    pref.solvloop = 42;
    ASSERT_EQ(KZforms_write_set((inst + "/pref.set").c_str(), &pref), 1);
    add("rw_set", "rs", "filename => <-.file; param => <-.settings;");
    take_runs();
    fire("rs.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("settings.phantom"), p.set.phantom);
    // mode 2: the mesher choice follows "mesher_type" on every event, triggered or not
    set("rs.mode", 2);
    set("rs.mesher_type", 2);
    run();
    EXPECT_EQ(geti("settings.meshertype"), 2);
    // mode 7 writes nothing and succeeds
    const auto before = bytes(p.path(".set"));
    set("rs.mode", 7);
    fire("rs.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rs.end"), 1);
    EXPECT_EQ(bytes(p.path(".set")), before);
    // mode 1: the phantom part only
    set("settings.phantom", 5);
    set("settings.solver_type", 9);
    set("rs.mode", 1);
    fire("rs.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    PRJform_set s{};
    ASSERT_EQ(KZforms_read_set(p.path(".set").c_str(), &s), 1);
    EXPECT_EQ(s.phantom, 5);
    EXPECT_EQ(s.solver_type, p.set.solver_type);
    // mode 5: the gap flag from the model chooses the loop count of automatic loops
    set("settings.solver_type", 0);
    set("settings.solver1", 2);
    set("settings.sloopauto", 1);
    set("rs.mode", 5);
    // gaps or contacts alone set the flag
    const struct {
        bool gaps, contacts;
        int solvloop;
    } models[] = {{true, true, 42}, {false, false, 1}, {true, false, 42}, {false, true, 42}};
    for (const auto& m : models) {
        SCOPED_TRACE(testing::Message() << "gaps " << m.gaps << " contacts " << m.contacts);
        kz_fixture::Options o;
        o.gaps = m.gaps;
        o.contacts = m.contacts;
        kz_fixture::Counter c;
        ASSERT_TRUE(kz_fixture::write_geom(p.path(".geom"), kz_fixture::make_geom(o, c)));
        fire("rs.go_rewrite");
        EXPECT_EQ(results(run()), std::vector<int>{1});
        ASSERT_EQ(KZforms_read_set(p.path(".set").c_str(), &s), 1);
        EXPECT_EQ(s.solvloop, m.solvloop);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    std::filesystem::remove(p.path(".geom"));
    fire("rs.go_rewrite");
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("rw_set", {"KZfiles_read_geom_after_info", "KZfunc_rw_set_w"}));
}

}  // namespace
