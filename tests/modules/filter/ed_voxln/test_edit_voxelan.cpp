// edit_voxelan ("ev"): quadrilateral views with one float per node joined into one coloured triangle mesh.
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using Doubles = std::vector<double>;

// One view: its nodes (x, y, z), quadrilaterals, values; the variants that make a view unusable.
struct View {
    // Three floats per node, so view() takes size / 3 as the node count: the twelve floats of
    // kSquare make 4 nodes.
    std::vector<float> xyz;
    // Four node numbers per cell whatever the cell type; view() shortens the list for "Tri".
    std::vector<int> quads;
    // One value per node; view() repeats it veclen times and converts it when dtype is not float.
    std::vector<float> values;
    const char* cell = "Quad";
    int nsets = 1;
    int veclen = 1;
    int dtype = DTYPE_FLOAT;
};

const View kSquare = {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 3}, {1, 2, 3, 4}};
const View kTilted = {{0, 1, 2, 1, 1, 2, 1, 1, 3}, {}, {0.5f, 1, 2}};  // nodes, no quadrilateral

class EditVoxelan : public ModuleTest {
protected:
    // r_rate is left as the module has it: the first test expects a red equal to the node value,
    // so that rate starts out acting as 1.
    void SetUp() override {
        ModuleTest::SetUp();
        for (const char* f : {"v1", "v2", "v3", "v4"}) load(std::string("Field ") + f + ";");
        add("edit_voxelan", "ev", "in1 => <-.v1; in2 => <-.v2; in3 => <-.v3; in4 => <-.v4;");
        Quiet q(obj("ev"));
        set("ev.offset1", 1.0);
        set("ev.offset2", 2.0);
        set("ev.g_rate", 0.5);
        set("ev.b_rate", -1.0);
    }
    // Can be called again on the same field: the cell sets go back to 0 first, or those of the
    // previous call would remain beside the new ones. A failed ASSERT here returns from this
    // helper, not from the test that called it.
    void view(const std::string& name, const View& v) {
        OMobj_id f = obj(name);
        const int n = static_cast<int>(v.xyz.size() / 3);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_nnodes(f, n), 1);
        std::vector<float> xyz = v.xyz;
        if (n > 0) { ASSERT_EQ(FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1); }
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        for (int s = 0; s < v.nsets; ++s) {
            ASSERT_EQ(FLDadd_cell_set(f, v.cell), 1);
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(f, s, &cs), 1);
            const int per = std::string(v.cell) == "Quad" ? 4 : 3;
            std::vector<xp_long> conn(v.quads.begin(), v.quads.end());
            // Four numbers per quadrilateral become `per` numbers per cell: for "Tri", 4 / 4 * 3 =
            // 3 keeps nodes 0, 1, 2 as one triangle. An empty list gives 0 cells and no
            // connectivity call.
            conn.resize(conn.size() / 4 * per);
            ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size() / per)), 1);
            if (!conn.empty()) {
                ASSERT_EQ(FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY), 1);
            }
        }
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, v.veclen, "", ""), 1);
        std::vector<float> fv;
        for (float x : v.values)
            for (int c = 0; c < v.veclen; ++c) fv.push_back(x);
        std::vector<int> iv(fv.begin(), fv.end());
        // Both arrays are built and one is passed on; they live until the call below has copied
        // the values.
        char* p = v.dtype == DTYPE_FLOAT ? reinterpret_cast<char*>(fv.data()) : reinterpret_cast<char*>(iv.data());
        ASSERT_EQ(FLDset_node_data(f, 0, p, v.dtype, static_cast<xp_long>(fv.size()), OM_SET_ARRAY_COPY), 1);
    }
    int nnodes() {
        int n = -1;
        EXPECT_EQ(FLDget_nnodes(obj("ev.out"), &n), 1);
        return n;
    }
    // Connectivity of the first cell set, or an empty list if there is none. The array belongs to
    // the caller, so it is copied before ARRfree.
    Doubles triangles() {
        OMobj_id cs;
        if (FLDget_cell_set(obj("ev.out"), 0, &cs) != 1) return {};
        int* conn = nullptr;
        int size = 0;
        if (FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD) != 1) return {};
        Doubles t(conn, conn + size);
        ARRfree(conn);
        return t;
    }
    // -99 stands for "the module did not run", apart from the 0 and 1 a run returns.
    int result() {
        auto runs = run();
        return runs.empty() ? -99 : runs.back().result;
    }
};

TEST_F(EditVoxelan, JoinsTheViewsAtQuarterTurns) {
    view("v1", kSquare);
    view("v3", kSquare);
    EXPECT_EQ(result(), 1);
    // v2 and v4 hold no nodes and add nothing. Node (1, 1, 0) becomes (1 + 1, 2 - 0, -1) = (2, 2,
    // -1) in view 0 and (-2, -2, -1) in view 2.
    EXPECT_EQ(nnodes(), 8);
    // view 0: (o1 + x, o2 - z, -y); view 2: (-(o1 + x), z - o2, -y)
    EXPECT_EQ(values("ev.out.coordinates.values"),
              (Doubles{1, 2, 0, 2, 2, 0, 2, 2, -1, 1, 2, -1, -1, -2, 0, -2, -2, 0, -2, -2, -1, -1, -2, -1}));
    // Quadrilateral 0 1 2 3 is cut along 0-2 and its sense reversed; the second square's numbers
    // start at 4, after the first one's nodes.
    EXPECT_EQ(triangles(), (Doubles{0, 3, 2, 0, 2, 1, 4, 7, 6, 4, 6, 5}));
    const Doubles rgb = values("ev.out.node_data[0].values");
    ASSERT_EQ(rgb.size(), 24u);
    // Value times rate, not clamped: 2 gives (2 * 1, 2 * 0.5, 2 * -1).
    EXPECT_EQ(Doubles(rgb.begin(), rgb.begin() + 6), (Doubles{1, 0.5, -1, 2, 1, -2}));
    int id = 0, veclen = 0;
    EXPECT_EQ(FLDget_node_data_id(obj("ev.out"), 0, &id), 1);
    EXPECT_EQ(FLDget_node_data_veclen(obj("ev.out"), 0, &veclen), 1);
    EXPECT_EQ(id, 667);
    EXPECT_EQ(veclen, 3);
    EXPECT_EQ(geti("ev.data_changed"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

// Each step is a quarter turn about z, (x, y) to (-y, x): (2, 2), (-2, 2), (-2, -2), (2, -2).
TEST_F(EditVoxelan, EachTurnOfOneNode) {
    // node (x, y, z) = (1, 0, 0) of the square, offsets 1 and 2
    const Doubles expect[4] = {{2, 2, 0}, {-2, 2, 0}, {-2, -2, 0}, {2, -2, 0}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        for (int j = 0; j < 4; ++j) {
            View v = kSquare;
            // The three other views are left with no nodes, so the square's numbers start at 0
            // whichever input holds it.
            if (j != k) v.quads.clear(), v.xyz.clear(), v.values.clear();
            view("v" + std::to_string(j + 1), v);
        }
        EXPECT_EQ(result(), 1);
        const Doubles c = values("ev.out.coordinates.values");
        ASSERT_EQ(c.size(), 12u);
        EXPECT_EQ(Doubles(c.begin() + 3, c.begin() + 6), expect[k]);
        EXPECT_EQ(triangles(), (Doubles{0, 3, 2, 0, 2, 1}));
    }
}

// A view that fails one condition is dropped whole, nodes included, hence 4 nodes from the square
// in "in2". The last case has the same set-up with a usable view and gives 8.
TEST_F(EditVoxelan, ViewsThatAreNotUsedAndAnEmptyResult) {
    struct Case {
        const char* what;
        View other;
        int nnodes;  // of the output, with kSquare in "in2"
    } cases[] = {
        {"nodes without quadrilaterals", kTilted, 4},
        {"triangles", [] { View v = kSquare; v.cell = "Tri"; return v; }(), 4},
        {"two cell sets", [] { View v = kSquare; v.nsets = 2; return v; }(), 4},
        {"vector values", [] { View v = kSquare; v.veclen = 3; return v; }(), 4},
        {"int values", [] { View v = kSquare; v.dtype = DTYPE_INT; return v; }(), 4},
        {"a second square", kSquare, 8},
    };
    view("v2", kSquare);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view("v4", c.other);
        EXPECT_EQ(result(), 1);
        EXPECT_EQ(nnodes(), c.nnodes);
        EXPECT_EQ(values("ev.out.coordinates.values").size(), 3u * c.nnodes);
    }
    // nothing to join: the output is emptied
    view("v2", kTilted);
    // With no usable view the run still succeeds, and nodes, cell sets and node data of the
    // earlier result are removed.
    view("v4", kTilted);
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(nnodes(), 0);
    int nsets = -1, ncomp = -1;
    EXPECT_EQ(FLDget_ncell_sets(obj("ev.out"), &nsets), 1);
    EXPECT_EQ(FLDget_node_data_ncomp(obj("ev.out"), &ncomp), 1);
    EXPECT_EQ(nsets, 0);
    EXPECT_EQ(ncomp, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

// The second run follows a change of r_rate alone: the first red goes from 1 to 1 * 3 while
// data_changed drops to 0.
TEST_F(EditVoxelan, ARateChangeRebuildsWithoutMarkingTheData) {
    view("v1", kSquare);
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(geti("ev.data_changed"), 1);
    set("ev.r_rate", 3.0);
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(geti("ev.data_changed"), 0);
    EXPECT_EQ(values("ev.out.node_data[0].values")[0], 3.0);
}

}  // namespace
