// The example network of the main job on a synthetic project: the readers deliver settings, model,
// properties, loads and steps, and publish their counts; the CT volume and ROI become fields.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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

    const std::string base = write();
    ASSERT_TRUE(kz_fixture::write_results(base, kz_fixture::make_results(p.geom, {})));
    set("menuStatus.filename", base);
    ran = run();
    EXPECT_EQ(ran.size(), 10u);  // the controller wakes only for its triggers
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
    set("menuStatus.filename", write());
    for (auto& r : run()) EXPECT_EQ(r.result, 1) << r.name;
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("model_reader.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("step_list.out.maxstep"), 0);
    EXPECT_EQ(geti("step_list.errorNo"), 2);
    EXPECT_EQ(geti("step_loader.out_info.nsolid"), 0);
}
