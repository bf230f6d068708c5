// The main job's result marks (examples/result_marks.v) on the example network with a synthetic project open:
// the crack module counts what the step loader counted, and the stress glyphs sit on the model's surface.
#include <fstream>
#include <iterator>

#include "../inout/readers_fixture.h"
#include "project_fixture/result_files.h"

namespace {

std::string example(const char* name) {
    std::ifstream in(std::string(KZ_SOURCE_DIR "/examples/") + name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(ReaderTest, TheResultMarksOfTheLoadedStep) {
    const std::string network = example("first_network.v"), marks = example("result_marks.v");
    ASSERT_FALSE(network.empty());
    ASSERT_FALSE(marks.empty());
    load(network);
    load(marks);
    run();
    const std::string base = write_with_results();
    for (auto& r : open_in_studio(base)) EXPECT_EQ(r.result, 1) << r.name;
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_GT(geti("step_loader.out_info.nsolid"), 0);
    EXPECT_EQ(geti("result_marks.sum_set"), 3);
    // every crushed solid outlined once, every cracked solid counted once
    EXPECT_EQ(geti("result_marks.sum_no"), geti("step_loader.out_info.solid_crack") +
                                               geti("step_loader.out_info.solid_compr1") +
                                               geti("step_loader.out_info.solid_compr2"));
    // three principal values on each boundary face: 10 glyph nodes per value, 3 outline points per face
    int glyph_nodes = 0, outline_nodes = 0;
    ASSERT_EQ(FLDget_nnodes(obj("stress_glyphs.out"), &glyph_nodes), 1);
    ASSERT_EQ(FLDget_nnodes(obj("stress_glyphs.outline"), &outline_nodes), 1);
    EXPECT_GT(outline_nodes, 0);
    EXPECT_EQ(glyph_nodes, 10 * outline_nodes);
}

}  // namespace
