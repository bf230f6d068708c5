// cell_extract: picks by slice distance on each axis, by rank of size and of aspect ratio in both directions,
// the picked range as text, and the stock kept between updates.
#include "../mapper_fixture.h"

namespace {

// Four tetrahedra, told apart by the x of their first corner: 0 (size 1/6, aspect 1.41), 3 (1/3, 2.24),
// 6 (two corners at one place: 0, 1000) and 10 (3, 2.12).
const std::vector<float> kTets = {0,  0, 0, 1,  0, 0, 0,  1, 0, 0,  0, 1,  //
                                  3,  0, 0, 5,  0, 0, 3,  1, 0, 3,  0, 1,  //
                                  6,  0, 0, 6,  0, 0, 8,  0, 0, 6,  1, 0,  //
                                  10, 0, 0, 13, 0, 0, 10, 3, 0, 10, 0, 2};

// tets() builds the input and creates the module, the tests change its parameters and call
// rerun(), and picked() names the extracted cells by the x of their first corner. That x differs
// for each tetrahedron, so one list shows both which cells were chosen and in what order.
class CellExtractTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("int dummy;");
    }
    void tets() {
        std::vector<int64_t> conn(16);
        // No tetrahedron shares a node with another, so the connectivity simply counts from 0 to
        // 15.
        for (int k = 0; k < 16; ++k) conn[k] = k;
        result(1, kTets, {{"Tet", conn, 4}}, "mesh");
        add("cell_extract", "ce", "in => <-.mesh;");
    }
    int rerun() {
        int r = -99;
        for (auto& x : run())
            if (x.name == "ce") r = x.result;
        return r;
    }
    // The first-corner x of every picked cell, in output order.
    std::vector<float> picked(const std::string& path = "ce.out") {
        Mesh m = mesh(path);
        std::vector<float> xs;
        // Without tetrahedra the output is read as triangles. Stepping by 3 or 4 nodes relies on
        // each picked cell having its own nodes in the output.
        const size_t per = m.cells("Tet").empty() ? 3 : 4;
        for (size_t i = 0; i < m.nodes(); i += per) xs.push_back(m.xyz[3 * i]);
        return xs;
    }
};

TEST_F(CellExtractTest, RanksBySizeAndAspectWithTheRangeText) {
    tets();
    // The stock is already filled here, before the first rerun().
    EXPECT_EQ(geti("ce.stock.ncells"), 4);
    EXPECT_EQ(geti("ce.stock.celltype"), 2);
    struct Case {
        int mode, reverse, select, max_cell, cell_no;
        std::vector<float> xs;
        const char* text;
    };
    // With reverse 0, mode 2 starts at the smallest size but mode 3 at the largest aspect ratio.
    // select 1 takes the single rank cell_no: 9 falls back to the last of the four cells, 0 picks
    // nothing, and max_cell plays no part. Otherwise max_cell limits the list, so 10 gives all
    // four and 0 none. The text holds the first and last picked value.
    const Case cases[] = {
        {2, 0, 0, 2, 1, {6, 0}, "0 - 0.167"},       {2, 1, 0, 2, 1, {10, 3}, "3 - 0.333"},
        {3, 0, 0, 2, 1, {6, 3}, "1e+03 - 2.24"},    {3, 1, 0, 2, 1, {0, 10}, "1.41 - 2.12"},
        {2, 1, 1, 2, 1, {10}, "3"},                 {2, 1, 1, 2, 9, {6}, "0"},
        {2, 0, 1, 2, 0, {}, ""},                    {2, 0, 0, 10, 1, {6, 0, 3, 10}, "0 - 3"},
        {3, 0, 0, 0, 1, {}, ""},                    {3, 1, 1, 0, 4, {6}, "1e+03"},
    };
    for (const Case& k : cases) {
        set("ce.mode", k.mode);
        set("ce.reverse", k.reverse);
        set("ce.select", k.select);
        set("ce.max_cell", k.max_cell);
        set("ce.cell_no", k.cell_no);
        // Picking nothing is still a success.
        EXPECT_EQ(rerun(), 1);
        SCOPED_TRACE("mode " + std::to_string(k.mode) + " reverse " + std::to_string(k.reverse) + " select " +
                     std::to_string(k.select) + " max " + std::to_string(k.max_cell) + " no " + std::to_string(k.cell_no));
        EXPECT_EQ(picked(), k.xs);
        EXPECT_EQ(gets(k.mode == 2 ? "ce.stock.m2string" : "ce.stock.m3string"), k.text);
        EXPECT_TRUE(mesh("ce.out2").xyz.empty());
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CellExtractTest, SlicePicksOnEachAxis) {
    tets();
    set("ce.mode", 1);
    set("ce.max_cell", 2);
    set("ce.m1_position", 6.5);
    EXPECT_EQ(rerun(), 1);
    // The mean x of the four cells is 0.25, 3.5, 6.5 and 10.75. From 6.5 the distances are 6.25,
    // 3, 0 and 4.25, so cell 6 comes first and cell 3 second.
    EXPECT_EQ(picked(), (std::vector<float>{6, 3}));  // means 6.5 and 3.5 nearest
    // The plane covers the bounds of the whole mesh, y 0..3 and z 0..2, not just the picked cells.
    EXPECT_EQ(mesh("ce.out2").xyz, (std::vector<float>{6.5f, 0, 0, 6.5f, 3, 0, 6.5f, 3, 2, 6.5f, 0, 2}));
    EXPECT_EQ(mesh("ce.out2").cells("Quad").size(), 4u);
    // a single pick is limited to max_cell: the third nearest
    set("ce.select", 1);
    set("ce.max_cell", 3);
    set("ce.cell_no", 9);
    EXPECT_EQ(rerun(), 1);
    // Rank 9 is cut to 3, and the third smallest distance is the 4.25 of cell 10.
    EXPECT_EQ(picked(), (std::vector<float>{10}));
    // along y and z: the plane's corners follow the axis
    set("ce.select", 0);
    set("ce.max_cell", 1);
    set("ce.m1_slice", 1);
    set("ce.m1_position", 2.0);
    EXPECT_EQ(rerun(), 1);
    // The other three cells have a mean y of 0.25 and so lie further from 2.
    EXPECT_EQ(picked(), (std::vector<float>{10}));  // mean y 0.75
    EXPECT_EQ(mesh("ce.out2").xyz, (std::vector<float>{0, 2, 0, 13, 2, 0, 13, 2, 2, 0, 2, 2}));
    set("ce.m1_slice", 2);
    set("ce.m1_vis", 0);
    EXPECT_EQ(rerun(), 1);
    // The position is still 2, now along z, where cell 10 has the highest mean, 0.5. Hiding the
    // plane does not affect the pick.
    EXPECT_EQ(picked(), (std::vector<float>{10}));
    EXPECT_TRUE(mesh("ce.out2").xyz.empty());
    // no axis: nothing extracted
    set("ce.m1_vis", 1);
    set("ce.m1_slice", 3);
    EXPECT_EQ(rerun(), 1);
    EXPECT_TRUE(mesh("ce.out").xyz.empty());
    EXPECT_TRUE(mesh("ce.out2").xyz.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CellExtractTest, TheStockIsKeptUntilTheInputChanges) {
    tets();
    set("ce.mode", 2);
    EXPECT_EQ(rerun(), 1);
    set("ce.stock.m3string", "kept");
    set("ce.reverse", 1);
    EXPECT_EQ(rerun(), 1);
    // The text written by hand serves as a marker: a pick in mode 2 leaves the mode 3 text alone,
    // while a rebuild of the stock clears it.
    EXPECT_EQ(gets("ce.stock.m3string"), "kept");  // a pick, no rebuild
    set("ce.select_fact", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(gets("ce.stock.m3string"), "");  // rebuilt
    EXPECT_EQ(values("ce.stock.m2value").size(), 4u);
}

TEST_F(CellExtractTest, FlatTrianglesAndEmptyInput) {
    result(1, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0}, {{"Tri", {0, 1, 2, 3, 4, 5}, 3}}, "mesh");
    add("cell_extract", "ce", "in => <-.mesh; select_fact = 1; mode = 3; max_cell = 1;");
    EXPECT_EQ(geti("ce.stock.celltype"), 1);
    const std::vector<double> aspects = values("ce.stock.m3value");
    ASSERT_EQ(aspects.size(), 2u);
    // The values are stored in ascending order, not in cell order: the flat triangle is cell 0 of
    // the input, yet its 100 comes last, and its size 0 comes first below.
    EXPECT_EQ(aspects[1], 100.0);  // the flat triangle last
    EXPECT_EQ(values("ce.stock.m2value")[0], 0.0);
    // A range of one cell still shows both ends, unlike the single number of select 1.
    EXPECT_EQ(gets("ce.stock.m3string"), "100 - 100");
    EXPECT_EQ(FLDset_nnodes(obj("mesh"), 0), 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_TRUE(mesh("ce.out").xyz.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CellExtractTest, ASetWithoutCellsHasAnEmptyStock) {
    // Four nodes but no cells, so the mesh has bounds for the plane and nothing to rank.
    result(1, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {{"Tet", {}, 4}}, "mesh");
    load("cell_extract ce { in => <-.mesh; mode = 2; };");
    // Ranking without cells is an error, whereas a mesh without nodes gives an empty output and
    // result 1.
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("cell_extract", {"ncells is not > 0.", "KZfunc_cell_extract_m2"}));
    EXPECT_EQ(geti("ce.stock.ncells"), 0);
    // The reports of the failed run are dropped before mode 1 is tried.
    clear_records();
    set("ce.mode", 1);  // the plane alone
    EXPECT_EQ(rerun(), 1);
    EXPECT_TRUE(mesh("ce.out").xyz.empty());
    // The plane needs only the extent of the nodes, so its four corners appear even though no cell
    // can be picked.
    EXPECT_EQ(mesh("ce.out2").nodes(), 4u);
}

}  // namespace
