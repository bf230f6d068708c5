// read_mesh on a synthetic project: the parts and totals of the slots loaded.
#include <gtest/gtest.h>

#include "modules/inout/readers_fixture.h"

namespace {

using MeshReader = ReaderTest;

}  // namespace

TEST_F(MeshReader, CountsThePartsAndTotalsOfTheSlotsLoaded) {
    const std::string base = write();
    module("read_mesh", "rm");
    EXPECT_EQ(open(base), std::vector<int>{1});
    int nodes = 0, tris = 0;
    for (int part : {0, 2, 9}) nodes += p.mesh.rec.nnodes[part], tris += p.mesh.rec.nshell[part];
    EXPECT_EQ(geti("rm.out_info.nparts"), 3);
    EXPECT_EQ(geti("rm.out_info.nnodes"), nodes);
    EXPECT_EQ(geti("rm.out_info.nshell"), tris);
    EXPECT_EQ(geti("rm.out.total_nnodes"), nodes);
    EXPECT_EQ(geti("rm.baxis_out.axis_calc[1]"), p.mesh.rec.axis_calc[1]);
    EXPECT_TRUE(reports().empty()) << messages();

    // a project without a mesh file, one with a damaged one, and no project: empty outputs, counts 0, no report
    for (const char* ext : {"", ".mesh"}) {
        const std::string other = write(kz_fixture::Options(), std::string("other") + ext);
        if (*ext) damage(ext); else drop(".mesh");
        EXPECT_EQ(open(other), std::vector<int>{1}) << ext;
        EXPECT_EQ(geti("rm.out_info.nparts"), 0);
        EXPECT_EQ(geti("rm.out_info.nnodes"), 0);
        EXPECT_EQ(geti("rm.out_info.nshell"), 0);
        EXPECT_EQ(geti("rm.out.total_nnodes"), 0);
        EXPECT_EQ(geti("rm.baxis_out.axis_calc[1]"), 0);
        open(base);
    }
    EXPECT_EQ(open(""), std::vector<int>{1});
    EXPECT_EQ(geti("rm.out_info.nparts"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}
