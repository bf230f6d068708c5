// group_cluster on small models: separate blocks of tetrahedra are separate clusters, a block touching another
// at one node joins it; clusters are numbered by their lowest solid; outer-surface nodes are flagged.
#include <gtest/gtest.h>

#include <vector>

#include "module_fixture.h"

namespace {

class GroupCluster : public ModuleTest {
protected:
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double d : values(path)) out.push_back(static_cast<int>(d));
        return out;
    }
    void cells(OMobj_id f, int set, const char* type, const std::vector<xp_long>& conn, int per) {
        OMobj_id cs;
        FLDadd_cell_set(f, type);
        FLDget_cell_set(f, set, &cs);
        FLDset_ncells(cs, static_cast<xp_long>(conn.size()) / per);
        std::vector<xp_long> c = conn;
        FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY);
    }
};

}  // namespace

TEST_F(GroupCluster, BlocksJoinedThroughNodes) {
    // block A: a unit cube of six tetrahedra (nodes 0-7); block B: the same moved by 5 along x (nodes 8-15);
    // block C: one tetrahedron on A's corner node 7 (nodes 7, 16-18); node 19 belongs to no solid
    load("Field model;");
    OMobj_id f = obj("model");
    kz_test::GridMesh cube = kz_test::grid_mesh(1, 1, 1, true);
    std::vector<float> xyz = cube.coord;
    for (int i = 0; i < 8; ++i) xyz.insert(xyz.end(), {cube.coord[3 * i] + 5, cube.coord[3 * i + 1], cube.coord[3 * i + 2]});
    xyz.insert(xyz.end(), {2, 1, 1, 1, 2, 1, 1, 1, 2, 9, 9, 9});
    FLDset_nnodes(f, 20);
    FLDset_nspace(f, 3);
    FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    std::vector<xp_long> tets(cube.conn.begin(), cube.conn.end());
    for (int64_t v : cube.conn) tets.push_back(v + 8);
    tets.insert(tets.end(), {7, 16, 17, 18});
    cells(f, 0, "Tetra", tets, 4);
    cells(f, 1, "Tri", {0, 1, 2, 19, 8, 9}, 3);
    load("group_cluster clus { in => <-.model; };");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("clus.out.ncluster"), 2);
    EXPECT_EQ(geti("clus.out.nnodes"), 20);
    EXPECT_EQ(geti("clus.out.nsolid"), 13);
    EXPECT_EQ(geti("clus.out.nshell"), 2);
    std::vector<int> so(13, 1);
    for (int i = 6; i < 12; ++i) so[i] = 2;
    EXPECT_EQ(ints("clus.out.so_clust"), so);
    EXPECT_EQ(ints("clus.out.sh_clust"), (std::vector<int>{1, 0}));  // shell 1 starts on node 19
    std::vector<int> nd(20, 1);
    for (int i = 8; i < 16; ++i) nd[i] = 2;
    nd[19] = 0;
    EXPECT_EQ(ints("clus.out.nd_clust"), nd);
    std::vector<int> faces(20, 1);
    faces[19] = 0;
    EXPECT_EQ(ints("clus.out.nd_faces"), faces);
}

TEST_F(GroupCluster, OneClusterAndInnerNodes) {
    tet_mesh("cube", 2, 2, 2);  // 27 nodes, node 13 inside
    add("group_cluster", "clus", "in => <-.cube;");
    EXPECT_EQ(geti("clus.out.ncluster"), 1);
    EXPECT_EQ(ints("clus.out.so_clust"), std::vector<int>(48, 1));
    std::vector<int> faces(27, 1);
    faces[13] = 0;
    EXPECT_EQ(ints("clus.out.nd_faces"), faces);
    EXPECT_EQ(geti("clus.out.nshell"), 0);
    EXPECT_TRUE(ints("clus.out.sh_clust").empty());
    // shells only: no clusters, counts zero
    tri_surface("skin");
    load("group_cluster clus2 { in => <-.skin; };");
    run();
    EXPECT_EQ(geti("clus2.out.ncluster"), 0);
    EXPECT_EQ(geti("clus2.out.nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(GroupCluster, BadConnectivityIsReported) {
    load("Field model;");
    OMobj_id f = obj("model");
    std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    FLDset_nnodes(f, 4);
    FLDset_nspace(f, 3);
    FLDset_coord(f, xyz.data(), 12, OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    cells(f, 0, "Tetra", {0, 1, 2, 9}, 4);
    load("group_cluster clus { in => <-.model; };");
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" group_cluster : Error!! FLDget_node_connect",
                                                   " group_cluster : Error!! KZfunc_group_cluster_get",
                                                   " group_cluster : Error!! KZfunc_group_cluster"}));
    EXPECT_EQ(geti("clus.out.nnodes"), 0);
}
