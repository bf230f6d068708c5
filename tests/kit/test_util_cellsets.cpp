// Cell sets written member by member (name, dimension, nodes per cell, connectivity), as modules build them:
// their type follows from their shape, and a set the mapping routines cannot read fails the routine.
#include <vector>

#include "cell_types.h"
#include "kit/kit_fixture.h"
#include "util.h"

namespace {

// Both tests build their field through field_with_set, take mesh info from it and hand that to the
// UTIL routines, so a set reaches them just as a module would have written it.
class UtilCellSets : public KitTest {
protected:
    // One field of 4 nodes with one cell set of the given shape written member by member (cell_type left 0).
    OMobj_id field_with_set(int ndim, int nnodes, xp_long ncells, std::vector<xp_long> conn) {
        load("Field in;");
        OMobj_id f = find("in");
        // Node 0 is the origin and nodes 1 to 3 lie one unit along x, y and z: 4 nodes of 3
        // coordinates give the 12 values passed below.
        const float coord[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        EXPECT_EQ(FLDset_nnodes(f, 4), 1);
        EXPECT_EQ(FLDset_coord(f, const_cast<float*>(coord), 12, OM_SET_ARRAY_COPY), 1);
        EXPECT_EQ(FLDset_ncell_sets(f, 1), 1);
        OMobj_id cs;
        EXPECT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        auto nm = [](const char* s) { return OMstr_to_name(s); };
        // The name is the same for every shape, so a set of 2 dimensions and 6 nodes is called
        // Tetra too and must still be refused.
        EXPECT_EQ(OMset_name_str_val(cs, nm("cell_name"), "Tetra"), 1);
        EXPECT_EQ(OMset_name_int_val(cs, nm("cell_ndim"), ndim), 1);
        EXPECT_EQ(OMset_name_int_val(cs, nm("cell_nnodes"), nnodes), 1);
        EXPECT_EQ(OMset_name_long_val(cs, nm("ncells"), ncells), 1);
        // conn ends with this call while the field lives on, so its values are copied rather than
        // handed over.
        OMset_name_array(cs, nm("node_connect_list"), DTYPE_LONG, conn.data(), static_cast<xp_long>(conn.size()),
                         OM_SET_ARRAY_COPY);
        return f;
    }
};

TEST_F(UtilCellSets, TypeFollowsFromDimensionAndNodesPerCell) {
    OMobj_id f = field_with_set(3, 4, 1, {0, 1, 2, 3});
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
    int type = 0;
    // Nothing wrote cell_type, so the tetrahedron can only come from 3 dimensions and 4 nodes.
    ASSERT_EQ(FLDget_cell_type(cs, &type), 1);
    EXPECT_EQ(type, FLD_CELL_TET);

    void* mesh = nullptr;
    ASSERT_EQ(FLDget_mesh_info(f, &mesh), 1);
    const float cell_value = 7;
    float nodes[4] = {0, 0, 0, 0};
    double zero = 0;
    // The single cell touches all four nodes, so each must receive its value 7; they start at 0 to
    // show that they were written.
    EXPECT_EQ(UTILcell_to_node(mesh, 0, DTYPE_FLOAT, &cell_value, 1, 0, &zero, 0, nodes, nullptr, nullptr), 1);
    for (float v : nodes) EXPECT_EQ(v, 7.0f);
    FLDfree_mesh_info(mesh);

    // the shapes of the other types, poly sets by their flag
    struct Shape {
        int ndim, nnodes;
        bool poly;
        int type;
    };
    // Dimension 2 with 3 nodes appears twice, and only the flag tells POLYTRI from TRI. Dimension
    // 3 with 7 nodes matches no type and gives 0.
    for (Shape s : {Shape{0, 1, false, FLD_CELL_POINT}, Shape{1, 2, false, FLD_CELL_LINE},
                    Shape{2, 3, false, FLD_CELL_TRI}, Shape{2, 4, false, FLD_CELL_QUAD},
                    Shape{3, 5, false, FLD_CELL_PYR}, Shape{3, 6, false, FLD_CELL_PRISM},
                    Shape{3, 8, false, FLD_CELL_HEX}, Shape{2, 3, true, FLD_CELL_POLYTRI},
                    Shape{3, 7, false, 0}})
        EXPECT_EQ(kz::kit::cell_type_from_shape(s.ndim, s.nnodes, s.poly), s.type) << s.ndim << " " << s.nnodes;
}

TEST_F(UtilCellSets, RoutinesFailOnASetTheyCannotRead) {
    struct Case {
        const char* what;
        int ndim, nnodes;
    };
    for (Case c : {Case{"no type of that shape", 3, 7}, Case{"quadratic triangles", 2, 6}}) {
        kz::kit::reset();
        // Every entry is node 0, which exists, so the failures below come from the shape and not
        // from an index beyond the 4 nodes.
        std::vector<xp_long> conn(static_cast<size_t>(c.nnodes), 0);
        OMobj_id f = field_with_set(c.ndim, c.nnodes, 1, conn);
        void* mesh = nullptr;
        // Mesh info is still handed out for such a set; the failure shows only in routines that
        // read its cells.
        ASSERT_EQ(FLDget_mesh_info(f, &mesh), 1) << c.what;
        const float cell_value = 7;
        const float node_values[4] = {0, 1, 2, 3};
        float nodes[4] = {0, 0, 0, 0};
        double zero = 0;
        EXPECT_EQ(UTILcell_to_node(mesh, 0, DTYPE_FLOAT, &cell_value, 1, 0, &zero, 0, nodes, nullptr, nullptr), 0)
            << c.what;
        xp_long nn = 0, nl = 0, nt = 0;
        xp_long *amin = nullptr, *amax = nullptr, *lines = nullptr, *tris = nullptr;
        EXPECT_EQ(UTILisosurf(mesh, node_values, DTYPE_FLOAT, 0, &zero, 1.5, &nn, &amin, &amax, &nl, &lines, nullptr,
                              &nt, &tris, nullptr, nullptr, nullptr),
                  0)
            << c.what;
        // routines that read the nodes only still work
        const xp_long a = 0, b = 1;
        const float t = 0.5f;
        float p[3];
        // Halfway from node 0 to node 1 needs coordinates but no cell.
        EXPECT_EQ(UTILeval_coord(mesh, 1, &a, &b, &t, p), 1) << c.what;
        FLDfree_mesh_info(mesh);
        // Counted once the mesh is released: the calls that failed must not keep an array either.
        EXPECT_EQ(kz::kit::live_arrays(), 0u);
    }
}

}  // namespace
