/*
 * Builds small fields by hand and checks what the KZfields functions find in them, copy between
 * them and read out as plain arrays. The fixture loads two fields, and its helpers give them nodes
 * and cell sets through the FLD calls; the tests then call KZfields and mostly read the result
 * back through FLD getters. In the copy tests a is the source and b the destination. Arrays handed
 * out by a getter or by the triangle reader are released here with ARRfree.
 */
#include <gtest/gtest.h>

#include "module_fixture.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "fields/KZfields.h"
#include "kit.h"

namespace {

class Fields : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // Both fields start with neither nodes nor cell sets; the tests rely on this, for example
        // where a check on the bare a must answer 0.
        ASSERT_EQ(kz::kit::load_v_text("Field a;\nField b;\n"), 1);
        a = OMfind_str_subobj(OMroot_obj(), "a", OM_OBJ_RD);
        b = OMfind_str_subobj(OMroot_obj(), "b", OM_OBJ_RD);
    }
    void TearDown() override { KitFixture::TearDown(); }
    // Coordinates count up, so node i lies at (3i, 3i+1, 3i+2), node 1 at (3, 4, 5). A failing
    // ASSERT leaves only this helper, and the calling test runs on.
    void nodes(OMobj_id f, int n) {
        ASSERT_EQ(FLDset_nnodes(f, n), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        std::vector<float> c(3 * n);
        for (int i = 0; i < 3 * n; ++i) c[i] = static_cast<float>(i);
        ASSERT_EQ(FLDset_coord(f, c.data(), 3 * n, OM_SET_ARRAY_COPY), 1);
    }
    // npc is the number of nodes per cell and must fit the type: 8 indices at 4 each make 2
    // tetrahedra. conn must hold whole cells, as the integer division drops a remainder.
    OMobj_id add(OMobj_id f, const char* type, std::vector<int> conn, int npc) {
        int n = 0;
        // The count before the addition is the index of the new set, because sets are appended.
        FLDget_ncell_sets(f, &n);
        EXPECT_EQ(FLDadd_cell_set(f, type), 1);
        OMobj_id cs;
        EXPECT_EQ(FLDget_cell_set(f, n, &cs), 1);
        FLDset_ncells(cs, static_cast<xp_long>(conn.size()) / npc);
        if (!conn.empty()) FLDset_node_connect_n(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);
        return cs;
    }
    // A failed read also gives an empty vector, so this cannot prove that a set is empty; the
    // masked copy below asks for the cell count instead.
    std::vector<xp_long> conn_of(OMobj_id cs) {
        xp_long* c = nullptr;
        xp_long n = 0;
        if (FLDget_node_connect_w(cs, &c, &n, OM_GET_ARRAY_RD) != 1) return {};
        std::vector<xp_long> v(c, c + n);
        ARRfree(c);
        return v;
    }
    OMobj_id a, b;
};

TEST_F(Fields, FindsSolidAndShellSets) {
    int kind = 9, index = 9;
    EXPECT_EQ(KZfields_check_factor(a, 0, &kind, &index), 0);
    nodes(a, 5);
    add(a, "Tri", {0, 1, 2}, 3);
    add(a, "Tet", {0, 1, 2, 3, 1, 2, 3, 4}, 4);
    add(a, "Tri", {1, 2, 3, 2, 3, 4}, 3);
    // With the sets Tri, Tet, Tri, factor 0 is the solid set at index 1 although a shell set comes
    // before it.
    ASSERT_EQ(KZfields_check_factor(a, 0, &kind, &index), 1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(KZfields_check_factor(a, 1, &kind, &index), 1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(index, 0);
    int nn, sc, sf, si, hc, hf, hi;
    ASSERT_EQ(KZfields_check_active_factor(a, &nn, &sc, &sf, &si, &hc, &hf, &hi), 1);
    EXPECT_EQ(nn, 5);
    // 8 indices at 4 per tetrahedron.
    EXPECT_EQ(sc, 2);
    EXPECT_EQ(si, 1);
    EXPECT_EQ(hc, 2);  // the last shell set
    EXPECT_EQ(hi, 2);

    nodes(b, 4);
    add(b, "Quad", {0, 1, 2, 3}, 4);
    // A Quad set counts as neither solid nor shell: no factor is found, yet the active check below
    // still succeeds, with -1 for both indexes.
    EXPECT_EQ(KZfields_check_factor(b, 0, &kind, &index), 0);
    ASSERT_EQ(KZfields_check_active_factor(b, &nn, &sc, &sf, &si, &hc, &hf, &hi), 1);
    EXPECT_EQ(sf + hf, 0);
    EXPECT_EQ(si, -1);
    EXPECT_EQ(hi, -1);
    add(b, "Tri", {0, 1, 2}, 3);
    add(b, "Tri", {1, 2, 3}, 3);
    // Without a solid set factor 0 falls to a shell set, here the last one: index 2, after the
    // Quad at 0 and the first Tri at 1.
    ASSERT_EQ(KZfields_check_factor(b, 0, &kind, &index), 1);
    EXPECT_EQ(index, 2);
}

TEST_F(Fields, CopiesCoordinatesSetsAndData) {
    nodes(a, 4);
    OMobj_id tri = add(a, "Tri", {0, 1, 2, 1, 2, 3, 0, 2, 3}, 3);
    ASSERT_EQ(FLDset_cell_set_user_name(tri, "skin"), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(a, 1), 1);
    ASSERT_EQ(FLDset_node_data_id(a, 0, 42), 1);
    ASSERT_EQ(FLDset_node_data_comp(a, 0, 2, "disp", "mm"), 1);
    // 4 nodes with 2 components each.
    double vals[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(FLDset_node_data(a, 0, reinterpret_cast<char*>(vals), DTYPE_DOUBLE, 8, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(FLDset_cell_data_ncomp(tri, 1), 1);
    ASSERT_EQ(FLDset_cell_data_comp(tri, 0, 1, "mat", ""), 1);
    int mats[3] = {7, 8, 9};
    ASSERT_EQ(FLDset_cell_data(tri, 0, reinterpret_cast<char*>(mats), DTYPE_INT, 3, OM_SET_ARRAY_COPY), 1);

    EXPECT_EQ(KZfields_copy_nodedata(b, 0, 0, a), 0);  // source without nodes: destination unchanged
    // Coordinates go first, as they give b its 4 nodes; the data slot is then made by hand before
    // component 0 is copied into it.
    ASSERT_EQ(KZfields_copy_coords(a, b), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(b, 1), 1);
    ASSERT_EQ(KZfields_copy_nodedata(a, 0, 0, b), 1);
    int id = 0, veclen = 0;
    ASSERT_EQ(FLDget_node_data_id(b, 0, &id), 1);
    EXPECT_EQ(id, 42);
    ASSERT_EQ(FLDget_node_data_veclen(b, 0, &veclen), 1);
    EXPECT_EQ(veclen, 2);
    int type = 0;
    char* d = nullptr;
    xp_long size = 0;
    ASSERT_EQ(FLDget_node_data_n(b, 0, &type, &d, &size, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(type, DTYPE_DOUBLE);
    // Element 7 is the second component of the last node, so the whole array must have come across
    // as doubles.
    EXPECT_EQ(reinterpret_cast<double*>(d)[7], 8.0);
    ARRfree(d);

    ASSERT_EQ(FLDadd_cell_set(b, "Tri"), 1);
    OMobj_id btri;
    ASSERT_EQ(FLDget_cell_set(b, 0, &btri), 1);
    ASSERT_EQ(KZfields_copy_shell(tri, btri), 1);
    EXPECT_EQ(conn_of(btri), (std::vector<xp_long>{0, 1, 2, 1, 2, 3, 0, 2, 3}));
    char user[32] = {};
    ASSERT_EQ(FLDget_cell_set_user_name(btri, user, sizeof user), 1);
    EXPECT_STREQ(user, "skin");
    ASSERT_EQ(FLDset_cell_data_ncomp(btri, 1), 1);
    ASSERT_EQ(KZfields_copy_celldata(tri, 0, 0, btri), 1);
    type = 0;  // native type
    ASSERT_EQ(FLDget_cell_data_n(btri, 0, &type, &d, &size, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(type, DTYPE_INT);
    EXPECT_EQ(reinterpret_cast<int*>(d)[2], 9);
    ARRfree(d);

    // The flags are tested bitwise against the mask: with mask 2, cell 0 drops out (1 & 2 is 0),
    // while cells 1 and 2 stay (2 & 2 and 3 & 2 are both 2).
    const int flags[3] = {1, 2, 3};
    ASSERT_EQ(KZfields_copy_shell_masked(tri, flags, 2, btri), 1);
    EXPECT_EQ(conn_of(btri), (std::vector<xp_long>{1, 2, 3, 0, 2, 3}));
    // Mask 0 matches no cell, which is a success that leaves the set with 0 cells, not an error.
    ASSERT_EQ(KZfields_copy_shell_masked(tri, flags, 0, btri), 1);
    xp_long n = -1;
    ASSERT_EQ(FLDget_ncells_n(btri, &n), 1);
    EXPECT_EQ(n, 0);
}

TEST_F(Fields, AllCellGeometryIncludingPolyhedra) {
    nodes(a, 6);
    add(a, "Tet", {0, 1, 2, 3}, 4);
    ASSERT_EQ(FLDadd_cell_set(a, "Polyhedron"), 1);
    OMobj_id ph;
    ASSERT_EQ(FLDget_cell_set(a, 1, &ph), 1);
    ASSERT_EQ(FLDset_npolys(ph, 2), 1);
    // The counts 3 and 4 split these 7 entries into the polygons 0 1 2 and 3 4 5 0.
    xp_long pc[7] = {0, 1, 2, 3, 4, 5, 0};
    ASSERT_EQ(FLDset_poly_connect(ph, pc, 7, OM_SET_ARRAY_COPY), 1);
    int counts[2] = {3, 4};
    ASSERT_EQ(FLDset_poly_nnodes(ph, counts, 2, OM_SET_ARRAY_COPY), 1);
    // b has no nodes or cell sets at this point; the copy creates both sets itself, in the order
    // of the source.
    ASSERT_EQ(KZfields_allcopy_cellgeom(a, b), 1);
    int nsets = 0;
    ASSERT_EQ(FLDget_ncell_sets(b, &nsets), 1);
    ASSERT_EQ(nsets, 2);
    OMobj_id s0, s1;
    ASSERT_EQ(FLDget_cell_set(b, 0, &s0), 1);
    ASSERT_EQ(FLDget_cell_set(b, 1, &s1), 1);
    EXPECT_EQ(conn_of(s0), (std::vector<xp_long>{0, 1, 2, 3}));
    xp_long np = 0, len = 0;
    ASSERT_EQ(FLDget_npolys_n(s1, &np), 1);
    EXPECT_EQ(np, 2);
    xp_long* got = nullptr;
    ASSERT_EQ(FLDget_poly_connect_w(s1, &got, &len, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(std::vector<xp_long>(got, got + len), std::vector<xp_long>(pc, pc + 7));
    ARRfree(got);
    int* gn = nullptr;
    ASSERT_EQ(FLDget_poly_nnodes_n(s1, &gn, &len, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(len, 2);
    EXPECT_EQ(gn[1], 4);
    ARRfree(gn);
}

// The triangle-surface reader: what it names for each kind of input, alike for int and wide connectivity;
// after a failure nothing is held (the fixture counts the kit's arrays) and the outputs are cleared.
TEST_F(Fields, ReadsATriangleSurfaceOrNamesWhatFails) {
    struct Set {
        const char* type;
        std::vector<int> conn;
    };
    struct Case {
        const char* what;
        // Differs from nn only where the coordinate read is meant to fail.
        int nodes;  // the field's nodes
        int nn;     // the nodes the caller expects
        std::vector<Set> sets;
        bool need_cells;
        const char* failed;  // null: read
    };
    const Case cases[] = {
        {"surface", 4, 4, {{"Tri", {0, 1, 2, 1, 2, 3}}}, true, nullptr},
        {"surface without cells", 4, 4, {{"Tri", {}}}, false, nullptr},
        {"cells wanted", 4, 4, {{"Tri", {}}}, true, "ncells is not > 0."},
        {"fewer nodes than expected", 3, 4, {{"Tri", {0, 1, 2}}}, false, "FLDget_coord"},
        {"no cell set", 4, 4, {}, false, "input (ncell_sets != 1)"},
        {"two cell sets", 4, 4, {{"Tri", {0, 1, 2}}, {"Tri", {1, 2, 3}}}, false, "input (ncell_sets != 1)"},
        {"tetrahedra", 4, 4, {{"Tet", {0, 1, 2, 3}}}, false, "cell_type is not SHELL."},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "surf" + std::to_string(k++);
        ASSERT_EQ(kz::kit::load_v_text("Field " + name + ";\n"), 1);
        OMobj_id f = OMfind_str_subobj(OMroot_obj(), name.c_str(), OM_OBJ_RD);
        nodes(f, c.nodes);
        for (const Set& set : c.sets) add(f, set.type, set.conn, std::strcmp(set.type, "Tet") == 0 ? 4 : 3);
        const std::vector<int> want = c.sets.empty() ? std::vector<int>{} : c.sets[0].conn;

        // both index types, from outputs that hold something beforehand
        auto read = [&](auto* index) {
            using Index = std::remove_pointer_t<decltype(index)>;
            // The outputs first point at locals, so an output the reader never touched can be told
            // from one it cleared to null.
            float xyz_before = 0;
            Index conn_before = 0;
            float* xyz = &xyz_before;
            Index* conn = &conn_before;
            int ncells = -1;
            EXPECT_STREQ(KZfields_read_triangles(f, c.nn, c.need_cells, &xyz, &conn, &ncells), c.failed);
            // Returns before the ARRfree calls below, which must not be given the address of a
            // local.
            if (xyz == &xyz_before || conn == &conn_before) {
                ADD_FAILURE() << "an output was left as it was";
                return;
            }
            EXPECT_EQ(ncells, c.failed ? 0 : static_cast<int>(want.size()) / 3);
            // Coordinates are returned exactly on success, even for a surface of 0 cells, whose
            // connectivity stays null.
            EXPECT_EQ(xyz == nullptr, c.failed != nullptr);
            if (ncells > 0 && conn)
                EXPECT_EQ(std::vector<Index>(conn, conn + 3 * ncells), std::vector<Index>(want.begin(), want.end()));
            else
                EXPECT_EQ(conn, nullptr);
            if (xyz) ARRfree(xyz);
            if (conn) ARRfree(conn);
        };
        // The null pointer only carries the index type for the lambda; its value is never used.
        read(static_cast<int*>(nullptr));
        read(static_cast<xp_long*>(nullptr));
    }
}

}  // namespace
