// The example network of the main job on a synthetic project: the readers deliver settings, model,
// properties, loads and steps, and publish their counts; the CT volume and ROI become fields.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <iterator>

#include "../0func/studio_shared/files/old_layouts.h"
#include "files/files_set_table.h"
#include "project_fixture/old_geom.h"
#include "project_fixture/result_files.h"
#include "readers_fixture.h"

TEST_F(ReaderTest, TheExampleNetworkDeliversTheOpenProject) {
    std::ifstream in(KZ_SOURCE_DIR "/examples/first_network.v");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty());
    load(text);
    // the eight readers, the fringe item list of the step loaded, the load-case list and the project controller
    auto ran = run();
    EXPECT_EQ(ran.size(), 11u);
    for (auto& r : ran) EXPECT_EQ(r.result, 1) << r.name;
    EXPECT_TRUE(reports().empty()) << messages();  // no project named: nothing loaded, nothing reported
    EXPECT_EQ(geti("model_reader.out_info.nnodes"), 0);

    const std::string base = write_with_results();
    ran = open_in_studio(base);
    EXPECT_EQ(ran.size(), 11u);  // the controller opens the project, the readers read its working copy
    for (auto& r : ran) EXPECT_EQ(r.result, 1) << r.name;
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(getr("settings_reader.param.total_time"), p.set.total_time);
    EXPECT_EQ(geti("model_reader.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("model_reader.out_info.nprop"), p.geom.nprop);
    EXPECT_EQ(geti("prop_reader.out_info.nsolid"), p.geom.a_nsolid);
    EXPECT_EQ(geti("forc_reader.out_info.force_grp"), 1);
    EXPECT_EQ(geti("cond_reader.out_info.veloc_grp"), 1);
    EXPECT_EQ(geti("cond_reader.out6.kukan"), 3);
    EXPECT_EQ(geti("step_list.out.maxstep"), 3);
    EXPECT_EQ(geti("step_loader.out_e3.now_step"), 10);
    EXPECT_EQ(geti("step_loader.out_info.nsolid"), p.geom.a_nsolid);
    EXPECT_EQ(geti("ctroi_reader.ctmform_out.dpixel"), p.ctm.dims[0] * p.ctm.dims[1] * p.ctm.dims[2]);
    EXPECT_EQ(geti("ctroi_reader.roi_out.nnodes"), p.roi.dims[0] * p.roi.dims[1] * p.roi.dims[2]);
}

// A project without results opens without a word from the result readers: the step list says in its errorNo that
// there is nothing to list, and no step is loaded.
TEST_F(ReaderTest, TheExampleNetworkOpensAProjectWithoutResultsSilently) {
    std::ifstream in(KZ_SOURCE_DIR "/examples/first_network.v");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty());
    load(text);
    run();
    for (auto& r : open_in_studio(write())) EXPECT_EQ(r.result, 1) << r.name;
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("model_reader.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("step_list.out.maxstep"), 0);
    EXPECT_EQ(geti("step_list.errorNo"), 2);
    EXPECT_EQ(geti("step_loader.out_info.nsolid"), 0);
}

// A project of older layouts opens on the working copy that the controller upgraded: every reader reads that copy,
// none the user's stored files (which the readers of the current layouts refuse).
TEST_F(ReaderTest, TheExampleNetworkReadsTheUpgradedWorkingCopyOfAnOlderProject) {
    using kz_upgrade::Old;
    const auto& ct = p.ctm;
    const auto& roi = p.roi;
    // the CT volume as CTM3.4 stores it: no projections, the voxels uncompressed
    auto ctm34 = [&](const std::string& base) {
        Old o;
        o.magic("CTM3.4").i32(ct.dims[0]).i32(ct.dims[1]).i32(ct.dims[2]).f64(ct.dij[0]).f64(ct.dij[1]);
        for (double d : ct.dk) o.f64(d);
        o.i32(ct.iminmax[0]).i32(ct.iminmax[1]).i32(ct.jminmax[0]).i32(ct.jminmax[1]);
        o.i32(ct.kminmax[0]).i32(ct.kminmax[1]).i32(ct.pm).i32(ct.mmx_val[0]).i32(ct.mmx_val[1]);
        for (int16_t v : ct.volume) o.i16(v);
        kz_test::write_text(base + ".ctm", std::string(o.b.begin(), o.b.end()));
    };
    // the ROI as ROI3.4 stores it: crop box, one threshold pair, runs of (value, count)
    auto roi34 = [&](const std::string& base) {
        Old o;
        o.magic("ROI3.4").i32(roi.dims[0]).i32(roi.dims[1]).i32(roi.dims[2]).f64(roi.dij[0]).f64(roi.dij[1]);
        for (double d : roi.dk) o.f64(d);
        o.i32(roi.ctm_i[0]).i32(roi.ctm_i[1]).i32(roi.ctm_j[0]).i32(roi.ctm_j[1]).i32(roi.ctm_k[0]).i32(roi.ctm_k[1]);
        o.i32(100).i32(200).i32(-99);
        const int32_t total = roi.dims[0] * roi.dims[1] * roi.dims[2];
        o.i32(1).i32(total - 4).i32(0).i32(4);
        kz_test::write_text(base + ".roi", std::string(o.b.begin(), o.b.end()));
    };
    // the settings as SET100 stores them: the current fields in file order without those that layout lacks
    auto set100 = [&](const std::string& base) {
        const std::string cur = kz_test::read_text(base + ".set");
        const std::set<std::string> lacks = {"ftw_global_idealsize", "ftw_global_tolerance", "ftw_parts",
                                             "ftw_idealsize", "ftw_simplify", "ftw_tolerance", "ftw_stop_energy",
                                             "ftw_max_iter", "ftw_winding_flg", "bsh_cortex_dens", "allowinvert"};
        std::string old = "SET100";
        old.resize(8, '\0');
        size_t at = 8;
        for (std::span<const kz::files::Member> part : kz::files::kParts)
            for (const kz::files::Member& m : part) {
                if (m.kind == kz::files::Kind::Check) continue;
                const bool real = m.kind == kz::files::Kind::Real || m.kind == kz::files::Kind::Reals;
                const size_t n = static_cast<size_t>(m.count) * (real ? 8 : 4);
                if (!lacks.count(m.name)) old += cur.substr(at, n);
                at += n;
            }
        ASSERT_EQ(at, cur.size());
        ASSERT_EQ(old.size(), 1680u);
        kz_test::write_text(base + ".set", old);
    };
    // the model as GEO100 stores it
    auto geo100 = [&](const std::string& base) { kz_fixture::write_old_geom(base + ".geom", 100, p.geom); };
    struct Case {
        const char* what;
        std::vector<std::function<void(const std::string&)>> age;
    };
    const Case cases[] = {
        {"CT volume CTM3.4", {ctm34}},
        {"ROI ROI3.4", {roi34}},
        {"model GEO100", {geo100}},
        {"settings SET100", {set100}},
        {"settings, CT volume, ROI and model", {set100, ctm34, roi34, geo100}},
    };
    std::ifstream in(KZ_SOURCE_DIR "/examples/first_network.v");
    load(std::string((std::istreambuf_iterator<char>(in)), {}));
    run();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = write({}, "old" + std::to_string(n++));
        for (auto& age : c.age) age(base);
        PRJform_sys sys{};
        ASSERT_EQ(KZforms_read_system((base + ".sys").c_str(), &sys), 1);
        std::memcpy(sys.magic, "SYS120\0", 7);
        ASSERT_EQ(KZforms_write_system((base + ".sys").c_str(), &sys), 1);

        for (auto& r : open_in_studio(base)) EXPECT_EQ(r.result, 1) << r.name;
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(geti("menuStatus.changed"), 1);  // upgraded on the way in
        EXPECT_EQ(getr("settings_reader.param.total_time"), p.set.total_time);
        EXPECT_EQ(geti("cond_reader.out6.kukan"), 3);
        EXPECT_EQ(geti("model_reader.out_info.nnodes"), p.geom.a_nnodes);
        EXPECT_EQ(geti("model_reader.out_info.nprop"), p.geom.nprop);
        EXPECT_EQ(geti("prop_reader.out_info.nsolid"), p.geom.a_nsolid);
        EXPECT_EQ(geti("ctroi_reader.ctmform_out.dpixel"), ct.dims[0] * ct.dims[1] * ct.dims[2]);
        EXPECT_EQ(geti("ctroi_reader.roi_out.nnodes"), roi.dims[0] * roi.dims[1] * roi.dims[2]);
    }
}
