// read_info on synthetic projects: what a shown information display loads, the availability flags as the
// system file and the files present give them, the surface-mesh lines and mesh size range, the reset in every
// other update, and the reports.
#include <gtest/gtest.h>

#include "forms/KZforms.h"
#include "forms/KZforms_set.h"
#include "modules/inout/readers_fixture.h"

namespace {

class Info : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        module("read_info", "ri");
    }
    // The display shown for the project: "visible" from 0 to 1. The result of the load.
    int show(const std::string& base) {
        set("ri.visible", 0);
        open(base);
        clear_records();
        set("ri.visible", 1);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
    // The settings file rewritten with mesh sizes of ROI groups 1 and 3 and the solid size switch.
    void sizes(double g1, double g3, int so_auto) {
        p.set.sh_size[1] = g1, p.set.sh_size[3] = g3, p.set.so_auto = so_auto;
        p.set.so_min = 0.5, p.set.so_max = 0.75;
        ASSERT_EQ(KZforms_write_set(p.path(".set").c_str(), &p.set), 1);
    }
    // The system file rewritten with one flag changed.
    void flag(int index, int value) {
        PRJform_sys sys{};
        ASSERT_EQ(KZforms_read_system(p.path(".sys").c_str(), &sys), 1);
        sys.flags[index] = value;
        ASSERT_EQ(KZforms_write_system(p.path(".sys").c_str(), &sys), 1);
    }
    std::vector<int> flags() {
        std::vector<int> v;
        for (const char* f : {"ctm", "roi", "phan", "mesh", "geom", "prop", "forc", "bstr"})
            v.push_back(geti(std::string("ri.progress.") + f));
        return v;
    }
    std::vector<std::string> lines(int n) {
        std::vector<std::string> v;
        for (int k = 0; k < n; ++k) {
            char* text = nullptr;
            EXPECT_EQ(OMget_str_array_val(obj("ri.messages.mesh_info"), k, &text, 0), 1) << k;
            v.emplace_back(text ? text : "");
            std::free(text);
        }
        return v;
    }
};

}  // namespace

TEST_F(Info, ShownItLoadsEveryFlaggedFileOtherwiseItResets) {
    const std::string base = write();
    sizes(2.5, 1.75, 0);
    flag(fs_solc_idx, 1);
    EXPECT_EQ(open(base), std::vector<int>{1});  // hidden: reset only
    EXPECT_EQ(flags(), std::vector<int>(8, 0));

    EXPECT_EQ(show(base), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1, 1, 2, 1, 1, 1}));
    EXPECT_EQ(ints("ri.stock.ctmform.dims"), std::vector<int>(p.ctm.dims, p.ctm.dims + 3));
    EXPECT_EQ(ints("ri.stock.roiform.dims"), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(geti("ri.stock.phanform.nrod"), p.phan.nrod);
    EXPECT_EQ(geti("ri.stock.geomform_before.nnodes"), p.geom.nnodes);
    EXPECT_EQ(geti("ri.stock.geomform_after.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(ints("ri.stock.baxis1form.axis_calc"), std::vector<int>(p.mesh.rec.axis_calc, p.mesh.rec.axis_calc + 5));
    EXPECT_EQ(ints("ri.stock.baxis2form.axis_calc"), std::vector<int>(p.geom.axis_calc, p.geom.axis_calc + 5));
    EXPECT_EQ(getr("ri.stock.baxis2form.parts[1].beta[2]"), p.geom.axes[1].beta[2]);  // as stored
    EXPECT_EQ(getr("ri.stock.propform.bones[3].k_young"), p.prop.lim.bones.k_young[3]);
    EXPECT_EQ(geti("ri.stock.forceform.case[0].nnodes"), 5);
    EXPECT_EQ(geti("ri.stock.limitform.case[0].nnodes"), 3);
    EXPECT_EQ(geti("ri.stock.velocform.case[0].nsolid"), 3);
    EXPECT_EQ(geti("ri.stock.timesform.kukan"), 3);
    EXPECT_EQ(getr("ri.stock.setform.total_time"), p.set.total_time);
    // ROI groups 1 and 3 and import slot 3 in use
    const PRJform_mesh& m = p.mesh.rec;
    EXPECT_EQ(geti("ri.messages.mesh_column"), 3);
    EXPECT_EQ(lines(3), (std::vector<std::string>{
                            "ROI-group No.1  nnodes=" + std::to_string(m.nnodes[0]) + "  nshell=" +
                                std::to_string(m.nshell[0]) + "  mesh_size=2.50(mm)",
                            "ROI-group No.3  nnodes=" + std::to_string(m.nnodes[2]) + "  nshell=" +
                                std::to_string(m.nshell[2]) + "  mesh_size=1.75(mm)",
                            "IMPORT No.3  nnodes=" + std::to_string(m.nnodes[9]) + "  ntri=" + std::to_string(m.nshell[9]),
                        }));
    EXPECT_EQ(getr("ri.stock.setform.so_min"), 1.75);
    EXPECT_EQ(getr("ri.stock.setform.so_max"), 7.0);

    // the file name changes while the display stays shown: everything reset, nothing loaded
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{1});
    EXPECT_EQ(flags(), std::vector<int>(8, 0));
    EXPECT_EQ(geti("ri.messages.mesh_column"), 0);
    EXPECT_EQ(ints("ri.stock.ctmform.dims"), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(geti("ri.stock.geomform_after.nnodes"), 0);
    EXPECT_EQ(geti("ri.stock.forceform.case[0].nnodes"), 0);
    EXPECT_EQ(ints("ri.stock.baxis2form.axis_calc"), std::vector<int>(5, 0));
    EXPECT_EQ(getr("ri.stock.setform.total_time"), p.set.total_time);  // the settings stay
    EXPECT_EQ(lines(1)[0].substr(0, 15), "ROI-group No.1 ");               // and the old text
    EXPECT_TRUE(reports().empty()) << messages();
}

// The solid mesh size range from the ROI groups in use: each row the sizes of groups 1 and 3, the switch, and
// the range.
TEST_F(Info, SolidSizeRangeFollowsTheSmallestRoiMeshSizeUpToTen) {
    struct Case {
        double g1, g3;
        int so_auto;
        double min, max;
    };
    const Case cases[] = {
        {2.5, 1.75, 0, 1.75, 7.0},
        {12.0, 12.0, 0, 10.0, 40.0},
        {3.0, 11.0, 0, 3.0, 12.0},
        {2.5, 1.75, 1, 0.5, 0.75},  // automatic: as the settings file gives them
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        const std::string base = write(kz_fixture::Options(), "s" + std::to_string(k++));
        sizes(c.g1, c.g3, c.so_auto);
        EXPECT_EQ(show(base), 1);
        EXPECT_EQ(getr("ri.stock.setform.so_min"), c.min);
        EXPECT_EQ(getr("ri.stock.setform.so_max"), c.max);
    }
}

// Each row a change to the project and what the load makes of it.
TEST_F(Info, FlagsFollowTheSystemFileAndTheFilesPresent) {
    struct Case {
        const char* name;
        kz_fixture::Options opt;
        std::vector<std::pair<int, int>> sys;  // flags rewritten
        std::vector<const char*> drop;
        std::vector<int> flags;
        int column;
    };
    kz_fixture::Options before;
    before.reconst = 0;
    const Case cases[] = {
        {"missing CT volume", {}, {}, {".ctm"}, {0, 1, 1, 1, 2, 1, 1, 0}, 3},
        {"step file missing, stress results stay", {}, {{fs_solc_idx, 1}}, {".cond"}, {1, 1, 1, 1, 2, 1, 1, 1}, 3},
        {"geometry before assignment only", before, {}, {}, {1, 1, 1, 1, 1, 0, 1, 0}, 3},
        {"missing mesh", {}, {}, {".mesh"}, {1, 1, 1, 0, 2, 1, 1, 0}, 0},
        {"missing load and property files", {}, {}, {".forc", ".prop"}, {1, 1, 1, 1, 2, 0, 0, 0}, 3},
        {"settings alone",
         {},
         {{fs_ctm_idx, 0}, {fs_roi_idx, 0}, {fs_phan_idx, 0}, {fs_mesh_idx, 0}, {fs_geom_idx, 0}, {fs_prop_idx, 0},
          {fs_forc_idx, 0}, {fs_cond_idx, 0}},
         {},
         {0, 0, 0, 0, 0, 0, 0, 0},
         0},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = write(c.opt, "f" + std::to_string(k++));
        for (auto [i, v] : c.sys) flag(i, v);
        for (const char* e : c.drop) drop(e);
        EXPECT_EQ(show(base), 1);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(flags(), c.flags);
        EXPECT_EQ(geti("ri.messages.mesh_column"), c.column);
        EXPECT_EQ(getr("ri.stock.setform.total_time"), p.set.total_time);
        // a group whose file was not read stays reset
        EXPECT_EQ(geti("ri.stock.geomform_after.nnodes"), c.flags[4] == 2 ? p.geom.a_nnodes : 0);
        EXPECT_EQ(geti("ri.stock.geomform_before.nnodes"), c.flags[4] ? p.geom.nnodes : 0);
        EXPECT_EQ(ints("ri.stock.ctmform.dims")[0], c.flags[0] ? p.ctm.dims[0] : 0);
        EXPECT_EQ(ints("ri.stock.baxis1form.axis_calc")[1], c.flags[3] ? p.mesh.rec.axis_calc[1] : 0);
        EXPECT_EQ(geti("ri.stock.forceform.case[0].nnodes"), c.flags[6] ? 5 : 0);
        if (std::string(c.name) == "missing mesh") {
            EXPECT_EQ(getr("ri.stock.setform.so_min"), 10.0);  // no ROI group in use
            EXPECT_EQ(getr("ri.stock.setform.so_max"), 40.0);
        }
    }
}

TEST_F(Info, AMissingSystemFileOrADamagedFlaggedFileIsReported) {
    struct Case {
        const char* ext;
        bool drop;
        std::string step;  // @: the file's path
        std::string step_ja;  // in Japanese; empty: as in English
    };
    const Case cases[] = {
        {".sys", true, "system file @ cannot be opened", ""},
        {".sys", false, "system file @ is cut short: 30 of its 88 bytes", ""},
        {".ctm", false, "CT file @ is damaged or cut short", "CTファイル @ が壊れているか途中で切れています"},
        {".geom", false, "model file @ is damaged or cut short", "モデルファイル @ が壊れているか途中で切れています"},
        {".cond", false, "condition file @ is damaged or cut short", "条件ファイル @ が壊れているか途中で切れています"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext + c.step);
        const std::string base = write(kz_fixture::Options(), "d" + std::to_string(k++));
        if (c.drop)
            drop(c.ext);
        else
            damage(c.ext, 30);
        EXPECT_EQ(show(base), 0);
        std::string step = KZlang_check_lang() || c.step_ja.empty() ? c.step : c.step_ja;
        step.replace(step.find('@'), 1, base + c.ext);
        EXPECT_EQ(reports(), chain("read_info", {step.c_str(), "KZfunc_read_info"}));
    }
    // a file of another kind in the system file's place
    const std::string base = write(kz_fixture::Options(), "d" + std::to_string(k++));
    kz_test::write_text(base + ".sys", std::string(88, 'x'));
    EXPECT_EQ(show(base), 0);
    const std::string step = "system file " + base + ".sys does not begin with \"SYS\": it is not a system file";
    EXPECT_EQ(reports(), chain("read_info", {step.c_str(), "KZfunc_read_info"}));
}
