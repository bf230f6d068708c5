// The primitive tool creation "create_prim" on its own, writing into a primitive base group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/KZcalc_glyph.h"
#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using D = std::vector<double>;

class CreatePrim : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KprimBase prim;");
        add("create_prim", "cp", "prim_out => <-.prim;");
    }
    // Gives the result of the last run of "cp", or -99 when it did not run. Calling it is what
    // runs the network, so parameters have to be set beforehand.
    int result() {
        int r = -99;
        for (auto& x : run())
            if (x.name == "cp") r = x.result;
        return r;
    }
    // Element i of an array as a tuple of n values.
    D part(const std::string& path, int i, int n) {
        // An array that is too short yields an empty tuple, which then fails the comparison
        // instead of being read past its end.
        const D v = values(path);
        if (static_cast<int>(v.size()) < (i + 1) * n) return {};
        return D(v.begin() + i * n, v.begin() + (i + 1) * n);
    }
    static void near(const D& got, const D& want, double tol = 1e-4) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
    }
};

TEST_F(CreatePrim, ShapesGiveTheirNodesCellsExtentsAndMarkers) {
    struct Cell {
        const char* list;  // "prism_list" or "hexa_list"
        int index;
        D nodes;
    };
    struct Node {
        int index;
        D xyz;
    };
    // Parameters that a case does not list keep their value from the case before: "cylinder
    // centred" still has diameter 10, length 25 and 6 divisions. The order of the cases therefore
    // matters.
    struct Case {
        const char* what;
        int type;
        std::vector<std::pair<const char*, double>> params;
        int nnodes, nprism, nhexa;
        std::vector<Node> nodes;
        std::vector<Cell> cells;
        D extents;  // empty: not checked
        double size, arrow_z;
    };
    // The cylinder has rings of 6 + 1 nodes: length 25 gives three layers, so 4 * 7 = 28 nodes and
    // 3 * 6 = 18 prisms, while length 4 gives one layer with 14 and 6. The hemisphere at 45
    // degrees has 8 sectors: the face centre, the pole and three rings make 2 + 3 * 8 = 26 nodes.
    // At 15 degrees there are 24 sectors and 2 + 11 * 24 = 266 nodes. The arrows of the cylinder
    // stand a tenth of its length above its top: 25 + 2.5 = 27.5.
    const Case cases[] = {
        {"cylinder", 0, {{"diameter", 10}, {"length", 25}, {"divide", 6}, {"centre", 0}}, 28, 18, 0,
         {{1, {2.5, 4.3301, 0}}}, {{"prism_list", 0, {6, 1, 0, 13, 8, 7}}}, {-5, -4.3301, 0, 5, 4.3301, 25}, 20, 27.5},
        {"cylinder centred", 0, {{"centre", 1}}, 28, 18, 0, {{0, {5, 0, -12.5}}, {27, {0, 0, 12.5}}}, {}, {}, 20, 15},
        {"cylinder below the origin", 0, {{"centre", 2}}, 28, 18, 0, {{0, {5, 0, -25}}}, {}, {}, 20, 2.5},
        {"short cylinder", 0, {{"length", 4}, {"centre", 0}}, 14, 6, 0, {{13, {0, 0, 4}}}, {}, {}, 20, 4.4},
        {"bent box", 1, {{"xsize", 8}, {"ysize", 4}, {"zsize", 12}, {"curvature", 0.5}, {"centre", 0}}, 125, 0, 64,
         {{0, {-4, -2, 2}}, {1, {-2, -2, 0.5858}}, {2, {0, -2, 0}}, {25, {-4, -2, 5}}},
         {{"hexa_list", 0, {0, 5, 6, 1, 25, 30, 31, 26}}}, {-4, -2, 0, 4, 2, 14}, 6, 16.4},
        {"bent box centred", 1, {{"centre", 1}}, 125, 0, 64, {}, {}, {-4, -2, -8, 4, 2, 6}, 6, 8.4},
        {"flat box", 1, {{"curvature", 0}, {"centre", 1}}, 125, 0, 64, {{2, {0, -2, -6}}}, {}, {-4, -2, -6, 4, 2, 6}, 6,
         8.4},
        {"hemisphere 45", 2, {{"diameter", 10}, {"divtype", 0}, {"centre", 0}}, 26, 16, 0,
         {{0, {0, 0, 5}}, {1, {0, 0, 0}}, {2, {5, 0, 5}}, {10, {3.5355, 0, 5}}, {18, {3.5355, 0, 1.4645}}},
         {{"prism_list", 0, {0, 10, 11, 1, 18, 19}}, {"prism_list", 8, {2, 10, 18, 3, 11, 19}}},
         {-5, -5, 0, 5, 5, 5}, 5, 6},
        {"hemisphere 15", 2, {{"divtype", 2}, {"centre", 1}}, 266, 48, 96, {},
         {{"prism_list", 0, {0, 122, 123, 1, 242, 243}}, {"prism_list", 24, {2, 26, 146, 3, 27, 147}},
          {"hexa_list", 0, {26, 50, 170, 146, 27, 51, 171, 147}},
          {"hexa_list", 95, {121, 145, 265, 241, 98, 122, 242, 218}}},
         {}, 5, 1},
        {"sphere 45", 3, {{"diameter", 10}, {"divtype", 0}, {"centre", 0}}, 35, 32, 0,
         {{0, {0, 0, 5}}, {1, {0, 0, 0}}, {2, {0, 0, 10}}},
         {{"prism_list", 0, {0, 11, 12, 1, 19, 20}}, {"prism_list", 1, {2, 27, 28, 0, 11, 12}},
          {"prism_list", 2, {0, 12, 13, 1, 20, 21}}, {"prism_list", 3, {2, 28, 29, 0, 12, 13}},
          {"prism_list", 16, {3, 11, 19, 4, 12, 20}}, {"prism_list", 17, {3, 27, 11, 4, 28, 12}}},
         {-5, -5, 0, 5, 5, 10}, 5, 11},
        {"sphere 30", 3, {{"divtype", 1}, {"centre", 1}}, 87, 48, 24, {},
         {{"hexa_list", 0, {15, 27, 51, 39, 16, 28, 52, 40}}, {"hexa_list", 1, {27, 15, 63, 75, 28, 16, 64, 76}}},
         {-5, -5, -5, 5, 5, 5}, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each shape reads its own parameter group, so type 2 is set through "cp.tool2_param.".
        const std::string group = "cp.tool" + std::to_string(c.type) + "_param.";
        for (auto& [name, v] : c.params) {
            // The table holds all values as double, but these three parameters are integers and
            // need the integer form of set().
            if (std::string(name) == "divide" || std::string(name) == "centre" || std::string(name) == "divtype")
                set(group + name, static_cast<int>(v));
            else
                set(group + name, v);
        }
        set("cp.tool_type", c.type);
        ASSERT_EQ(result(), 1) << messages();
        EXPECT_EQ(geti("prim.nnodes"), c.nnodes);
        EXPECT_EQ(geti("prim.ntetra"), 0);
        EXPECT_EQ(geti("prim.nprism"), c.nprism);
        EXPECT_EQ(geti("prim.nhexa"), c.nhexa);
        for (const Node& n : c.nodes) near(part("prim.coord", n.index, 3), n.xyz);
        // The list name tells the cell size: 'p' for a prism of 6 nodes, otherwise a hexahedron of
        // 8.
        for (const Cell& cell : c.cells)
            EXPECT_EQ(part(std::string("prim.") + cell.list, cell.index, cell.list[0] == 'p' ? 6 : 8), cell.nodes)
                << cell.list << " " << cell.index;
        if (!c.extents.empty()) near(values("prim.extents"), c.extents);
        near(values("prim.disp_base"), {0, 0, c.arrow_z});
        // Node and line counts are packed into one number: 614 means 6 nodes and 14 lines, 7872
        // below means 78 nodes and 72 lines.
        EXPECT_EQ(geti("prim.cent_nnodes") * 100 + geti("prim.cent_nlines"), 614);
        EXPECT_EQ(geti("prim.disp_nnodes") * 100 + geti("prim.disp_nlines"), 7872);
        // both glyphs at the shape's size
        std::vector<float> pts(78 * 3), colors(78 * 3);
        // The buffers are sized for the arrows, the larger glyph, and used again for the diamond.
        // The arrows must be compared before the second call overwrites them; the diamond fills
        // just the first 6 * 3 = 18 coordinates.
        std::vector<int32_t> lines(72 * 2);
        const float size = static_cast<float>(c.size);
        KZcalc_geocrt_rgbarrows_line(&size, pts.data(), colors.data(), lines.data());
        near(values("prim.disp_coord"), D(pts.begin(), pts.end()));
        KZcalc_geocrt_diamond_line(&size, pts.data(), colors.data(), lines.data());
        near(values("prim.cent_coord"), D(pts.begin(), pts.begin() + 18));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// sync_init is 1 for the one run in which the tool is shown again or repos is set, and back at 0
// on the next run.
TEST_F(CreatePrim, HiddenToolEmptiesTheGroupAndShowingItRaisesSync) {
    set("cp.tool_type", 3);
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(geti("cp.sync_init"), 0);
    set("cp.visible", 0);
    ASSERT_EQ(result(), 1);
    // Counts are not negative, so a sum of 0 means that all four are 0. The local x axis still has
    // to be a valid unit vector.
    EXPECT_EQ(geti("prim.nnodes") + geti("prim.nprism") + geti("prim.cent_nnodes") + geti("prim.disp_nnodes"), 0);
    EXPECT_EQ(values("prim.local_xvec"), (D{1, 0, 0}));
    EXPECT_EQ(geti("cp.sync_init"), 0);
    set("cp.visible", 1);
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(geti("cp.sync_init"), 1);
    EXPECT_EQ(geti("prim.nnodes"), 87);
    set("cp.tool3_param.diameter", 20.0);  // neither changed: 0 again
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(geti("cp.sync_init"), 0);
    set("cp.repos", 1);
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(geti("cp.sync_init"), 1);
    // a type outside the table builds nothing and keeps the group
    set("cp.tool_type", 4);
    ASSERT_EQ(result(), 1);
    // 87 is the node count of the sphere built before, which shows that nothing was rebuilt.
    EXPECT_EQ(geti("prim.nnodes"), 87);
    EXPECT_EQ(geti("cp.sync_init"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CreatePrim, ValuesOutsideTheirRangesAreRefusedAndTheToolKept) {
    set("cp.tool_type", 0);
    ASSERT_EQ(result(), 1);
    // The count of the cylinder built here is the reference for the whole loop, since no refused
    // value may replace it.
    const int built = geti("prim.nnodes");
    struct Bad {
        int type;
        const char* name;
        double value;
        const char* report;
    };
    // The rows lie just outside the limits, which depend on the shape: centre 2 is valid for the
    // cylinder but refused for the hemisphere.
    const Bad bad[] = {
        {0, "divide", 0, "get parameter(divide)"},     {0, "diameter", -1, "get parameter(diameter)"},
        {0, "centre", 3, "get parameter(centre)"},     {1, "centre", -1, "get parameter(centre)"},
        {2, "divtype", 3, "get parameter(divtype)"},   {2, "centre", 2, "get parameter(centre)"},
        {3, "diameter", 0, "get parameter(diameter)"}, {3, "divtype", -1, "get parameter(divtype)"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        clear_records();
        const std::string group = "cp.tool" + std::to_string(b.type) + "_param.";
        const std::string path = group + b.name;
        const bool is_int = std::string(b.name) != "diameter";
        const double old = is_int ? geti(path) : getr(path);
        {
            // The type changes quietly, so that the bad value set afterwards is what makes the
            // module due.
            Quiet q(obj("cp"));
            set("cp.tool_type", b.type);
        }
        if (is_int)
            set(path, static_cast<int>(b.value));
        else
            set(path, b.value);
        EXPECT_EQ(result(), 0);
        const std::string fn = " create_prim : Error!! KZfunc_create_prim_type" + std::to_string(b.type);
        // Two reports are expected in this order: the parameter that was refused, then the
        // function of the shape type.
        EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" create_prim : Error!! ") + b.report, fn}));
        EXPECT_EQ(geti("prim.nnodes"), built);  // the earlier tool stays
        // The old value returns without making the module due. Otherwise the bad value would stay
        // in its group and fail a later row of the same type for the wrong reason.
        Quiet q(obj("cp"));
        if (is_int)
            set(path, static_cast<int>(old));
        else
            set(path, old);
    }
}

}  // namespace
