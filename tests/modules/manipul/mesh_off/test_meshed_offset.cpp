// The module "meshed_offset": the model's nodes moved by the last displacement step of the working project's
// ".Bdsp" file and restored from the saved project's ".geom" file; both files written at test time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results_fixture.h"
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace {

class MeshedOffset : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        tet_mesh("model");  // 8 nodes
        load("KsetForm settings;");
        add("meshed_offset", "mo", "setForm => <-.settings; iout => <-.model;");
        start = coords();
        // the working copy's and the saved project's models: 8 nodes; the saved one's set 1 is recognisable
        kz_fixture::Options o;
        o.model_cells = 1;
        kz_fixture::Counter c;
        kz_fixture::Geom g = kz_fixture::make_geom(o, c);
        ASSERT_EQ(g.a_nnodes, 8);
        ASSERT_TRUE(kz_fixture::write_geom(dir.file("work.geom"), g));
        saved = g.sets[1];
        for (float& v : saved) v += 5.0f;
        g.sets[1] = saved;
        ASSERT_TRUE(kz_fixture::write_geom(dir.file("org.geom"), g));
        ASSERT_TRUE(write_steps("work.Bdsp", 2, 8));
    }
    // Displacements of node n (from 1) in step s: (n, -n, s).
    bool write_steps(const std::string& name, int nsteps, int nnodes) {
        std::vector<kz_test::BdspStep> steps(nsteps, kz_test::BdspStep{{0, 0}, nnodes, {0, 0, 0, 0}});
        return kz_test::write_bdsp(dir.file(name), 2, {1, 0, 0, 0, 0}, steps);
    }
    std::vector<float> coords(const char* field = "model") {
        float* c = nullptr;
        int n = 0;
        std::vector<float> out;
        if (FLDget_coord(obj(field), &c, &n, OM_GET_ARRAY_RD) == 1) out.assign(c, c + n);
        ARRfree(c);
        return out;
    }
    std::vector<float> moved(int step) {
        std::vector<float> out = start;
        for (size_t i = 0; i < out.size() / 3; ++i) {
            out[3 * i] += static_cast<float>(i + 1);
            out[3 * i + 1] -= static_cast<float>(i + 1);
            out[3 * i + 2] += static_cast<float>(step);
        }
        return out;
    }
    int trigger(const std::string& name, int v) {
        set("mo." + name, v);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
    void name_project() {
        set("mo.filename", dir.file("work.sys"));
        set("mo.orgname", dir.file("org.sys"));
        ASSERT_EQ(run().size(), 1u);
    }

    kz_test::TempDir dir;
    std::vector<float> start, saved;
};

TEST_F(MeshedOffset, AcceptMovesByTheLastStepAndDeleteRestoresTheSavedModel) {
    EXPECT_EQ(geti("mo.info.offset_ok"), 0);  // no project name yet
    name_project();
    EXPECT_EQ(geti("mo.info.offset_ok"), 1);
    EXPECT_EQ(trigger("accept", 1), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(coords(), moved(1));
    EXPECT_EQ(geti("settings.disp_nodes"), 1);
    EXPECT_EQ(geti("mo.info.offset_ok"), 0);
    // a second accept finds the offset applied
    EXPECT_EQ(trigger("accept", 2), 1);
    EXPECT_EQ(coords(), moved(1));
    // delete right after: the module's own write of the settings does not swallow it
    EXPECT_EQ(trigger("delete", 1), 1);
    EXPECT_EQ(coords(), saved);
    EXPECT_EQ(geti("settings.disp_nodes"), 0);
    EXPECT_EQ(geti("mo.info.offset_ok"), 1);
    // delete in the not-moved state changes nothing
    EXPECT_EQ(trigger("delete", 2), 1);
    EXPECT_EQ(coords(), saved);
    EXPECT_TRUE(reports().empty()) << messages();
    // a change of the settings from outside recomputes "offset_ok"
    set("settings.disp_nodes", 1);
    ASSERT_EQ(run().size(), 1u);
    EXPECT_EQ(geti("mo.info.offset_ok"), 0);
}

TEST_F(MeshedOffset, ANodeCountOtherThanTheModelFileSetsTheErrorUntilTheNextInit) {
    tet_mesh("big", 2, 1, 1);
    OMobj_id mo = obj("mo");
    ASSERT_EQ(OMparse_buffer(mo, "iout => <-.big;", 0), 1);
    run();
    name_project();
    const std::vector<float> before = coords("big");
    EXPECT_EQ(trigger("accept", 1), 1);
    EXPECT_EQ(geti("mo.info.error_no"), 1);
    EXPECT_EQ(geti("settings.disp_nodes"), 0);
    EXPECT_EQ(geti("mo.info.offset_ok"), 1);
    // a change of the project name runs the init, which clears it
    set("mo.filename", dir.file("work2.sys"));
    ASSERT_EQ(run().size(), 1u);
    EXPECT_EQ(geti("mo.info.error_no"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(coords("big"), before);
}

TEST_F(MeshedOffset, StepsThatCannotMoveEveryNodeAreRefused) {
    name_project();
    struct Case {
        int nsteps, nnodes;
        const char* report;
    };
    const Case cases[] = {
        {0, 8, " meshed_offset : Error!! KZforms_read_step_bdsp"},  // no step: step -1 cannot be read
        {1, 5, " meshed_offset : Error!! KZforms_read_step_bdsp"},  // a step shorter than the model
    };
    int t = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nnodes);
        ASSERT_TRUE(write_steps("work.Bdsp", k.nsteps, k.nnodes));
        clear_records();
        EXPECT_EQ(trigger("accept", ++t), 0);
        EXPECT_EQ(reports(), std::vector<std::string>({k.report, " meshed_offset : Error!! KZfunc_meshed_offset_accept"}));
        EXPECT_EQ(coords(), start);
        EXPECT_EQ(geti("settings.disp_nodes"), 0);
    }
    // no result file at all
    std::filesystem::remove(dir.file("work.Bdsp"));
    clear_records();
    EXPECT_EQ(trigger("accept", ++t), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" meshed_offset : Error!! KZforms_search_bdsp",
                                                   " meshed_offset : Error!! KZfunc_meshed_offset_accept"}));
    EXPECT_EQ(coords(), start);
}

}  // namespace
