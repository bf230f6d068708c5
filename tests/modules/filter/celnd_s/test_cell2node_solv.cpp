// cell2node_solv on a small network: the result field's element, node and node-list values on the selected
// groups, as node or cell values, with their ranges, units and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "modules/filter/common/cell_result_fixture.h"
#include "test_util.h"

namespace {

constexpr int kBone0 = 1 << 0, kBone2 = 1 << 2, kOther0 = 1 << 10;

class Cell2NodeSolv : public CellResultTest {
protected:
    void SetUp() override {
        CellResultTest::SetUp();
        // tetrahedra 0-5 bone group 0, 6-8 bone group 2, 9-11 other-material group 0
        keys = {kBone0, kBone0, kBone0, kBone0, kBone0, kBone0, kBone2, kBone2, kBone2, kOther0, kOther0, kOther0};
        model(keys);
        std::vector<float> stress, index;
        for (int i = 0; i < 12; ++i) {
            for (int k = 0; k < 3; ++k) stress.push_back(static_cast<float>(i + 100 * k));
            index.push_back(static_cast<float>(i));
        }
        cell_data(0, {{"ouryoku", 3, stress}, {"index", 1, index}});
        add("cell2node_solv", "c2n", "in => <-.result; geom_in => <-.geom;");
    }
    int go() { return result_of(run(), "c2n"); }
    // The model's connectivity stored 32-bit, as the model readers keep a loaded file's; the same node numbers.
    bool narrow_connectivity() {
        std::vector<int> narrow(mesh.conn.begin(), mesh.conn.end());
        return OMset_array(find("result.cell_set[0].node_connect_list"), DTYPE_INT, narrow.data(),
                           static_cast<xp_long>(narrow.size()), OM_SET_ARRAY_COPY) == 1;
    }

    // The result made a grid of n x n x n cubes of tetrahedra (enough for several threads); keys left to the test.
    void grid_result(int n) {
        mesh = kz_test::grid_mesh(n, n, n, true);
        OMobj_id f = obj("result");
        ASSERT_EQ(FLDset_nnodes(f, mesh.nnodes), 1);
        ASSERT_EQ(FLDset_coord(f, mesh.coord.data(), static_cast<xp_long>(mesh.coord.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        add_set("Tetra", mesh.ncells, mesh.conn);
        keys.clear();
    }

    std::vector<int> keys;
};

}  // namespace

TEST_F(Cell2NodeSolv, SelectionWordKeepsTheKeyedCellsInOrder) {
    struct Row {
        int word;
        std::vector<int> cells;  // input cells kept; empty: nothing selected
    };
    const Row rows[] = {
        {kBone0 | kBone2 | kOther0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {kBone0 | kBone2, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {kOther0, {9, 10, 11}},
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {1 << 5, {}},                   // an empty group
        {static_cast<int>(0xC0000000u), {}},  // bits that name no group
    };
    set("c2n.solid_comp", 1);
    // the model's connectivity 64-bit as a network builds it, then 32-bit as the model readers keep a loaded
    // file's (read in place): the same cells, and the same node values of them
    std::vector<std::vector<float>> node_means;
    for (int width : {64, 32}) {
        if (width == 32) { ASSERT_TRUE(narrow_connectivity()); }
        size_t row = 0;
        for (const Row& r : rows) {
            const size_t this_row = row++;
            SCOPED_TRACE(testing::Message() << r.word << " width " << width);
            clear_records();
            set("c2n.tonode", 0);
            set("c2n.solid_fact", r.word);
            const int result = go();
            EXPECT_EQ(nnodes("c2n.out"), 12);
            if (r.cells.empty()) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(reports(),
                          errors("cell2node_solv", {"set ncells is < 1.", "KZfunc_cell2node_solv_mcopy_solid",
                                                    "KZfunc_cell2node_solv_incell2cell_solid"}));
                continue;
            }
            EXPECT_EQ(result, 1) << messages();
            std::vector<int64_t> c;
            std::vector<float> v;
            for (int i : r.cells) {
                c.insert(c.end(), mesh.conn.begin() + 4 * i, mesh.conn.begin() + 4 * i + 4);
                v.push_back(static_cast<float>(i));
            }
            ASSERT_EQ(nsets("c2n.out"), 1);
            EXPECT_EQ(conn("c2n.out"), c);
            // the copy's node range as the kit keeps it for the copied connectivity
            xp_long lo = -1, hi = -1;
            ASSERT_EQ(FLDget_node_connect_range(set_of("c2n.out"), &lo, &hi), 1);
            EXPECT_EQ(std::make_pair(lo, hi),
                      std::make_pair(*std::min_element(c.begin(), c.end()), *std::max_element(c.begin(), c.end())));
            EXPECT_EQ(cell_values("c2n.out"), v);
            // the range runs over every cell of the set unless select_mmx asks for the selected ones
            EXPECT_EQ(cell_range("c2n.out"), (std::pair<float, float>{0, 11}));
            set("c2n.tonode", 1);
            ASSERT_EQ(go(), 1) << messages();
            if (width == 64) {
                node_means.resize(this_row + 1);
                node_means[this_row] = node_values("c2n.out");
            } else {
                EXPECT_EQ(node_values("c2n.out"), node_means.at(this_row));
            }
        }
    }
}

TEST_F(Cell2NodeSolv, NodeValuesStayInsideTheRange) {
    struct Row {
        int select_mmx, forstep, tonode;
        std::pair<float, float> range;
        float untouched;  // node 0 lies only in cells of bone group 0
    };
    const Row rows[] = {
        {1, 0, 1, {9, 11}, 9},  // untouched nodes are clamped into the selection's range
        {0, 0, 1, {0, 11}, 0},
        {1, 1, 0, {9, 11}, 9},  // forstep forces node values
    };
    set("c2n.solid_fact", kOther0);
    set("c2n.solid_comp", 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.select_mmx * 100 + r.forstep * 10 + r.tonode);
        set("c2n.select_mmx", r.select_mmx);
        set("c2n.forstep", r.forstep);
        set("c2n.tonode", r.tonode);
        ASSERT_EQ(go(), 1) << messages();
        const std::vector<float> v = node_values("c2n.out");
        ASSERT_EQ(v.size(), 12u);
        EXPECT_EQ(node_range("c2n.out"), r.range);
        EXPECT_EQ(node_label("c2n.out"), "index");
        EXPECT_FLOAT_EQ(v[0], r.untouched);
        for (float x : v) {
            EXPECT_GE(x, r.range.first);
            EXPECT_LE(x, r.range.second);
        }
        // the far corner node 11 lies in the selected cells only: their mean
        EXPECT_GE(v[11], 9.0f);
    }
}

TEST_F(Cell2NodeSolv, StressUnitsAndVectorElement) {
    set("c2n.solid_fact", kBone2);
    set("c2n.tonode", 0);
    set("c2n.select_mmx", 1);
    set("c2n.solid_comp", 0);
    set("c2n.solid_vec", 2);
    set_array("c2n.unit_cell", OM_TYPE_INT, std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0});
    set("c2n.unit_pres", 3);  // Pa
    ASSERT_EQ(go(), 1) << messages();
    const std::vector<float> v = cell_values("c2n.out");
    ASSERT_EQ(v.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], (206 + i) * 9.80665e6, 1e3);
    EXPECT_NEAR(cell_range("c2n.out").second, 208 * 9.80665e6, 1e3);

    // an element beyond the vector, and a flag array shorter than the component number
    set("c2n.solid_vec", 3);
    EXPECT_EQ(go(), 0);
    EXPECT_EQ(reports(), errors("cell2node_solv", {"veclen is over.", "KZfunc_cell2node_solv_incell2cell_solid"}));
    clear_records();
    set("c2n.solid_vec", 0);
    set_array("c2n.unit_cell", OM_TYPE_INT, std::vector<int>{});
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_FLOAT_EQ(cell_values("c2n.out")[0], 6.0f);
}

TEST_F(Cell2NodeSolv, ShellElementIndexAndSetChoice) {
    // two triangles on the face z = 0 with 2 planes of 2 values each
    add_set("Tri", 2, {0, 1, 4, 1, 2, 5});
    model(keys, {kBone0, kOther0});
    cell_data(1, {{"ouryoku", 4, {0, 1, 2, 3, 10, 11, 12, 13}}});
    set("c2n.select_fact", 1);
    set("c2n.shell_fact", kBone0 | kOther0);
    set("c2n.tonode", 0);
    set("c2n.shell_plane", 1);
    set("c2n.shell_vec", 0);
    set("c2n.shell_maxvec", 2);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(cell_values("c2n.out"), (std::vector<float>{2, 12}));
    EXPECT_EQ(conn("c2n.out"), (std::vector<int64_t>{0, 1, 4, 1, 2, 5}));
    // one group of the two: its triangle alone, three node numbers a cell
    set("c2n.shell_fact", kOther0);
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(cell_values("c2n.out"), (std::vector<float>{12}));
    EXPECT_EQ(conn("c2n.out"), (std::vector<int64_t>{1, 2, 5}));

    // the same index on a vector of 2 values per cell
    cell_data(1, {{"ouryoku", 2, {0, 1, 10, 11}}});
    // a refused element or component leaves no half-made component in the output
    const struct {
        int comp;
        const char* text;
    } refused[] = {{0, "veclen is over."}, {1, "comp is over."}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        clear_records();
        set("c2n.shell_comp", r.comp);
        EXPECT_EQ(go(), 0);
        EXPECT_EQ(reports(), errors("cell2node_solv", {r.text, "KZfunc_cell2node_solv_incell2cell_shell"}));
        OMobj_id cs = OMnull_obj;
        int ncomp = -1;
        ASSERT_EQ(FLDget_cell_set(obj("c2n.out"), 0, &cs), 1);
        ASSERT_EQ(FLDget_cell_data_ncomp(cs, &ncomp), 1);
        EXPECT_EQ(ncomp, 0);
    }
}

// The range of node data over the nodes of the selected cells (select_mmx), with the model's connectivity 64-bit
// and 32-bit (as a loaded file's): node 0, outside the selection, holds the largest value.
TEST_F(Cell2NodeSolv, NodeRangeOverTheSelectedCellsNodesWithEitherConnectivityWidth) {
    std::vector<float> disp(36, 0.0f);
    disp[0] = 50;        // node 0: bone group 0 only
    disp[3 * 11] = 7;    // node 11: the other-material cells'
    node_data({{"displacement", 3, disp}});
    set("c2n.solid_fact", kOther0);
    set("c2n.solid_nflag", 1);
    set("c2n.magflg", 1);
    set("c2n.select_mmx", 1);
    for (int width : {64, 32}) {
        SCOPED_TRACE(width);
        if (width == 32) { ASSERT_TRUE(narrow_connectivity()); }
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(node_range("c2n.out"), (std::pair<float, float>{0, 7}));
    }
}

TEST_F(Cell2NodeSolv, NodeDataAndNodeLists) {
    std::vector<float> disp(36, 0.0f);
    disp[3 * 5 + 0] = 3;
    disp[3 * 5 + 1] = 4;
    node_data({{"displacement", 3, disp}});
    set("c2n.solid_fact", kBone0 | kBone2 | kOther0);
    set("c2n.solid_nflag", 1);
    set("c2n.magflg", 1);
    ASSERT_EQ(go(), 1) << messages();
    std::vector<float> v = node_values("c2n.out");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[5], 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_EQ(node_range("c2n.out"), (std::pair<float, float>{0, 5}));
    EXPECT_EQ(node_label("c2n.out"), KZlang_text("Displacement", "変位"));  // the item's name

    // lists: an empty list gives zeros for elements 0-2; entries outside the nodes are skipped; loads in N
    node_list(2, {}, {});
    node_list(1, {3, 99, -1, 7}, {1, 2, 3, 5, 5, 5, 6, 6, 6, 0, 0, 2});
    node_list(3, {1}, {1, 2}, 2);
    set("c2n.magflg", 0);
    set_array("c2n.unit_node", OM_TYPE_INT, std::vector<int>{0, 1, 0, 0});
    set("c2n.unit_load", 1);
    struct Row {
        int list, elem;
        int result;
        std::vector<std::pair<int, float>> values;  // node, value (every other node 0)
    };
    const Row rows[] = {
        {2, 0, 1, {}},
        {2, 2, 1, {}},
        {2, 3, 0, {}},
        {1, 2, 1, {{3, 3 * 9.80665f}, {7, 2 * 9.80665f}}},
        {3, 0, 0, {}},  // vectors of length 2
    };
    set("c2n.solid_nflag", 2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.list * 10 + r.elem);
        clear_records();
        set("c2n.solid_comp", r.list);
        set("c2n.solid_vec", r.elem);
        ASSERT_EQ(go(), r.result) << messages();
        if (r.result != 1) {
            // no report of its own: only the step's name
            EXPECT_EQ(reports(), errors("cell2node_solv", {"KZfunc_cell2node_solv_innode_solid"}));
            continue;
        }
        std::vector<float> expect(12, 0.0f);
        for (auto [n, x] : r.values) expect[n] = x;
        v = node_values("c2n.out");
        ASSERT_EQ(v.size(), 12u);
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(v[i], expect[i], 1e-4) << i;
    }
}

// The published values carry the result item's name and the unit they are in, for the legend; values the result
// field does not hold under an item's label keep their label.
TEST_F(Cell2NodeSolv, PublishedValuesAreNamedByTheirItemInTheirUnit) {
    std::vector<float> disp(36, 1.0f);
    node_data({{"displacement", 3, disp}});
    node_list(1, {3}, {1, 2, 3});
    node_list(2, {3}, {1, 2, 3});
    node_list(3, {}, {});
    set("c2n.solid_fact", kBone0);
    struct Row {
        const char* lang;
        int comp, vec, nflag, tonode, magflg;
        std::vector<int> unit_cell, unit_node;
        const char* title;
    };
    const std::vector<int> none(9, 0), stress = {1, 0, 1, 1, 0, 0, 1, 0, 0}, load = {0, 1, 1, 1};
    const Row rows[] = {
        {"C", 0, 2, 0, 0, 0, stress, load, "Min. Principal Stress (MPa)"},
        {"C", 0, 0, 0, 1, 0, stress, load, "Max. Principal Stress (MPa)"},
        {"C", 0, 1, 0, 1, 0, none, load, "Int. Principal Stress (kgf/mm2)"},  // not converted: the stored unit
        {"japanese", 0, 0, 0, 1, 0, stress, load, "最大主応力 (MPa)"},
        {"C", 1, 0, 0, 1, 0, stress, load, "index ()"},  // no item of the result field there
        {"C", 0, 1, 1, 1, 1, stress, load, "Displacement (mm)"},
        {"C", 0, 1, 1, 1, 0, stress, load, "Displacement Y (mm)"},
        {"C", 1, 0, 2, 1, 0, stress, load, "Load X (N)"},
        {"C", 2, 2, 2, 1, 0, stress, {0, 1, 0, 1}, "Contact Force Z (kgf)"},
        {"C", 3, 0, 2, 1, 0, stress, load, "Constraint Force X (N)"},  // a list without nodes
    };
    set("c2n.unit_pres", 4);
    set("c2n.unit_load", 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        language(r.lang);
        set("c2n.solid_comp", r.comp);
        set("c2n.solid_vec", r.vec);
        set("c2n.solid_nflag", r.nflag);
        set("c2n.tonode", r.tonode);
        set("c2n.magflg", r.magflg);
        set_array("c2n.unit_cell", OM_TYPE_INT, r.unit_cell);
        set_array("c2n.unit_node", OM_TYPE_INT, r.unit_node);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(titled("c2n.out", r.nflag == 0 && r.tonode == 0), r.title);
    }
    // the second generation's results (their cells hold the element angles): the equivalent stress carries the
    // mark of that generation's list, the principal stress none
    std::vector<float> three(36, 2.0f), one(12, 3.0f);
    cell_data(0, {{"ouryoku", 3, three}, {"hizumi", 3, three}, {"so-ouryoku", 1, one}, {"cosine", 3, three}});
    set_array("c2n.unit_cell", OM_TYPE_INT, stress);
    set("c2n.solid_nflag", 0);
    set("c2n.tonode", 1);
    set("c2n.magflg", 0);
    const struct {
        const char* lang;
        int comp;
        const char* title;
    } marked[] = {{"C", 2, "Equivalent Stress * (MPa)"}, {"japanese", 2, "相当応力 ※ (MPa)"},
                  {"C", 0, "Max. Principal Stress (MPa)"}};
    for (const auto& m : marked) {
        SCOPED_TRACE(m.title);
        language(m.lang);
        set("c2n.solid_comp", m.comp);
        set("c2n.solid_vec", 0);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(titled("c2n.out", false), m.title);
    }
}

TEST_F(Cell2NodeSolv, InconsistentModelStaysInsideItsArrays) {
    set("c2n.tonode", 0);
    set("c2n.solid_comp", 1);
    set("c2n.solid_fact", kBone0);
    // group counts that claim more cells than carry the key: the output follows the keys
    set_array("geom.bones_solid", OM_TYPE_INT, std::vector<int>{100, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(go(), 1) << messages();
    EXPECT_EQ(cell_values("c2n.out").size(), 6u);

    struct Row {
        const char* what;
        std::function<void()> change;
        const char* text;
    };
    const Row rows[] = {
        {"keys shorter than the cell set",
         [&] {
             set("geom.nsolid", 11);
             set_array("geom.soprop", OM_TYPE_INT, std::vector<int>(11, kBone0));
         },
         "KZvacs_getp_geom_after_soprop"},
        {"another node count", [&] { set("geom.nnodes", 13); }, "un'match nnodes."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        model(keys);
        r.change();
        clear_records();
        EXPECT_EQ(go(), 0);
        EXPECT_EQ(reports(), errors("cell2node_solv", {r.text, "KZfunc_cell2node_solv_mcopy_solid",
                                                       "KZfunc_cell2node_solv_incell2cell_solid"}));
        // the output holds the input's nodes and no cells
        EXPECT_EQ(nnodes("c2n.out"), 12);
        EXPECT_EQ(nsets("c2n.out"), 0);
    }
}

TEST_F(Cell2NodeSolv, OffOrNothingToShowEmptiesTheOutput) {
    set("c2n.solid_fact", kBone0);
    ASSERT_EQ(go(), 1) << messages();
    ASSERT_EQ(nnodes("c2n.out"), 12);
    set("c2n.active", 0);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(nnodes("c2n.out"), 0);
    EXPECT_EQ(nsets("c2n.out"), 0);

    set("c2n.active", 1);
    ASSERT_EQ(go(), 1);
    ASSERT_EQ(FLDset_nnodes(obj("result"), 0), 1);
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(nnodes("c2n.out"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

// A model of cells enough for several threads, its groups taking turns by cell and its element values of very
// different sizes (so that the order of the additions shows in the node means): the cell copy, the selected
// values' range and the node means exactly as on one thread, for every group and for some of them.
TEST_F(Cell2NodeSolv, SameCopyRangeAndMeansOnAnyThreadCount) {
    grid_result(32);
    ASSERT_GT(mesh.ncells, 2 * (1 << 16));  // the parts of the copy and of the values: 65,536 cells and more each
    std::vector<float> stress;
    for (int64_t i = 0; i < mesh.ncells; ++i) {
        keys.push_back((i / 7) % 3 == 0 ? kBone2 : kBone0);
        for (int k = 0; k < 3; ++k)
            stress.push_back(std::ldexp(static_cast<float>((i * 7919 + 104729 * k) % 1000) - 500.0f,
                                        static_cast<int>((i * 31 + k) % 40) - 20));
    }
    // the extremes in cells of both selections near the end only
    const int64_t last = (mesh.ncells - 1) / 21 * 21;
    stress[3 * last + 2] = -3.0e9f;
    stress[3 * (last - 21) + 2] = 4.0e9f;
    model(keys);
    cell_data(0, {{"ouryoku", 3, stress}});
    set("c2n.solid_vec", 2);
    set("c2n.tonode", 1);
    set("c2n.select_mmx", 1);
    for (int word : {kBone0 | kBone2, kBone2}) {
        SCOPED_TRACE(word);
        set("c2n.solid_fact", word);
        std::vector<std::vector<float>> means;
        std::vector<std::vector<int64_t>> cells;
        std::vector<std::pair<float, float>> ranges;
        for (const char* threads : {"1", "6"}) {
            kz_test::ThreadSetting setting(threads);
            set("c2n.order", threads[0] == '1' ? 0 : 1);  // passed through only: the update runs again
            ASSERT_EQ(go(), 1) << messages();
            means.push_back(node_values("c2n.out"));
            cells.push_back(conn("c2n.out"));
            ranges.push_back(node_range("c2n.out"));
        }
        EXPECT_EQ(cells[1], cells[0]);
        EXPECT_EQ(means[1], means[0]);
        EXPECT_EQ(ranges[1], ranges[0]);
        EXPECT_EQ(ranges[0], (std::pair<float, float>{-3.0e9f, 4.0e9f}));
    }
}

// The output holds the result's coordinates (and, with every cell selected, its connectivity) without a copy:
// a later change of either field's mesh in place never shows in the other.
TEST_F(Cell2NodeSolv, TheOutputsMeshStaysItsOwnWhenEitherFieldChangesInPlace) {
    // node 0's x moved by dx and cell 0's first two nodes swapped, in place
    auto edit = [&](const char* f, float dx) {
        float* c = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj(f), &c, &n, OM_GET_ARRAY_RW), 1);
        c[0] += dx;
        ARRfree(c);
        xp_long* l = nullptr;
        ASSERT_EQ(FLDget_node_connect_w(set_of(f), &l, &n, OM_GET_ARRAY_RW), 1);
        std::swap(l[0], l[1]);
        ARRfree(l);
    };
    set("c2n.solid_fact", kBone0 | kBone2 | kOther0);
    for (int width : {64, 32}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        if (width == 32) { ASSERT_TRUE(narrow_connectivity()); }
        ASSERT_EQ(go(), 1) << messages();
        const std::vector<float> xyz = coords("result");
        const std::vector<int64_t> cells = conn("result");
        ASSERT_EQ(coords("c2n.out"), xyz);
        ASSERT_EQ(conn("c2n.out"), cells);
        edit("c2n.out", 1000);
        EXPECT_EQ(coords("result"), xyz);
        EXPECT_EQ(conn("result"), cells);
        EXPECT_NE(coords("c2n.out"), xyz);
        EXPECT_NE(conn("c2n.out"), cells);

        set("c2n.order", width == 64);  // the output built again from the result
        ASSERT_EQ(go(), 1) << messages();
        ASSERT_EQ(coords("c2n.out"), xyz);
        edit("result", 1000);  // the module runs again only at the next round: the output still holds the old mesh
        EXPECT_EQ(coords("c2n.out"), xyz);
        EXPECT_EQ(conn("c2n.out"), cells);
        ASSERT_EQ(go(), 1) << messages();
        EXPECT_EQ(coords("c2n.out"), coords("result"));
        EXPECT_EQ(conn("c2n.out"), conn("result"));
        EXPECT_NE(coords("c2n.out"), xyz);
        edit("result", -1000);  // the result as it was
        ASSERT_EQ(go(), 1) << messages();
    }
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// A copied list is 32-bit where its node numbers fit; one beyond them has the copy made in 64 bits, every number
// as the set holds it.
TEST_F(Cell2NodeSolv, ACopiedNodeNumberBeyond32BitsIsKeptWhole) {
    std::vector<xp_long> wide(mesh.conn.begin(), mesh.conn.end());
    const xp_long big = (xp_long{1} << 33) + 1;
    wide[4 * 11 + 2] = big;
    ASSERT_EQ(OMset_array(find("result.cell_set[0].node_connect_list"), DTYPE_LONG, wide.data(),
                          static_cast<xp_long>(wide.size()), OM_SET_ARRAY_COPY),
              1);
    set("c2n.solid_comp", 1);
    set("c2n.tonode", 0);
    for (int word : {kBone2 | kOther0, kBone0 | kBone2}) {
        SCOPED_TRACE(word);
        set("c2n.solid_fact", word);
        ASSERT_EQ(go(), 1) << messages();
        const int first = word & kBone0 ? 0 : 6, last = word & kOther0 ? 12 : 9;
        EXPECT_EQ(conn("c2n.out"), std::vector<int64_t>(wide.begin() + 4 * first, wide.begin() + 4 * last));
        int type = 0;
        ASSERT_EQ(OMget_array_type(find("c2n.out.cell_set[0].node_connect_list"), &type), 1);
        EXPECT_EQ(type, word & kOther0 ? DTYPE_LONG : DTYPE_INT);
    }
}

// The node average keeps its output's copied cells between updates while what they were made from stays the same:
// every change below in place (same sizes, new stamps), of the selection, or of the output by someone else, has
// the output follow as a fresh copy would, and a change of the values alone reuses the cells. Enough cells that
// the copy notes its node blocks for the average.
TEST_F(Cell2NodeSolv, KeptCellsFollowEveryChangeOfWhatTheyWereMadeFrom) {
    kz_test::ThreadSetting threads("4");
    grid_result(28);
    std::vector<float> stress;
    for (int64_t i = 0; i < mesh.ncells; ++i) {
        keys.push_back((i / 6) % 3 == 2 ? kBone2 : kBone0);
        for (int k = 0; k < 3; ++k) stress.push_back(static_cast<float>((i * 7919 + 104729 * k) % 100003) * 0.01f);
    }
    model(keys);
    cell_data(0, {{"ouryoku", 3, stress}});
    set("c2n.tonode", 1);
    set("c2n.solid_fact", kBone0);
    int vec = 0, word = kBone0, order = 0, mmx = 0;

    // the output as a fresh copy makes it from the result as it is now: the selected cells and their node means
    // (summed in cell order), clamped into the range of every cell's value (with select_mmx the selected ones')
    auto check = [&]() {
        const std::vector<int64_t> all = conn("result");
        std::vector<int64_t> cells;
        std::vector<double> sum(static_cast<size_t>(mesh.nnodes), 0.0);
        std::vector<int> count(static_cast<size_t>(mesh.nnodes), 0);
        float lo = mmx ? 1.0e30f : stress[static_cast<size_t>(vec)], hi = mmx ? -1.0e30f : lo;
        for (int64_t i = 0; i < mesh.ncells; ++i) {
            const float v = stress[static_cast<size_t>(3 * i + vec)];
            const bool selected = keys[static_cast<size_t>(i)] & word;
            if (!mmx || selected) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (!selected) continue;
            for (int k = 0; k < 4; ++k) {
                const int64_t n = all[static_cast<size_t>(4 * i + k)];
                cells.push_back(n);
                sum[static_cast<size_t>(n)] += v;
                ++count[static_cast<size_t>(n)];
            }
        }
        std::vector<float> means(sum.size());
        for (size_t n = 0; n < sum.size(); ++n)
            means[n] = std::clamp(count[n] ? static_cast<float>(sum[n] / count[n]) : 0.0f, lo, hi);
        EXPECT_EQ(conn("c2n.out"), cells);
        EXPECT_EQ(node_values("c2n.out"), means);
        EXPECT_EQ(coords("c2n.out"), coords("result"));
        char name[2][121] = {};
        ASSERT_EQ(FLDget_cell_set_user_name(set_of("result"), name[0], sizeof name[0]), 1);
        ASSERT_EQ(FLDget_cell_set_user_name(set_of("c2n.out"), name[1], sizeof name[1]), 1);
        EXPECT_STREQ(name[1], name[0]);
    };
    auto out_list = [&]() {
        kz::kit::ArrayKey k;
        EXPECT_TRUE(kz::kit::fld_node_connect_key(set_of("c2n.out"), k));
        return k;
    };
    // the first node of the first cell replaced, in place (node -1: by another)
    auto edit_conn = [&](const char* field, xp_long node) {
        xp_long* l = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_node_connect_w(set_of(field), &l, &n, OM_GET_ARRAY_RW), 1);
        l[0] = node < 0 ? (l[0] == 0 ? 1 : 0) : node;
        ARRfree(l);
    };
    auto edit_coord = [&](const char* field, float dx) {
        float* c = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(obj(field), &c, &n, OM_GET_ARRAY_RW), 1);
        c[3] += dx;
        ARRfree(c);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool reused;  // the output keeps the cells it holds
    };
    const Step steps[] = {
        {"first update", [] {}, false},
        {"the values' element", [&] { set("c2n.solid_vec", vec = 2 - vec); }, true},
        {"the values in place",
         [&] {
             OMobj_id cs = set_of("result");
             float* v = nullptr;
             xp_long n = 0;
             int type = DTYPE_FLOAT;
             ASSERT_EQ(FLDget_cell_data_n(cs, 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_RW), 1);
             for (int64_t i = 0; i < n; i += 5) v[i] = stress[static_cast<size_t>(i)] += 1.5f;
             ARRfree(v);
         },
         true},
        {"the result's connectivity in place", [&] { edit_conn("result", mesh.nnodes - 1); }, false},
        {"an element key in place",
         [&] {
             int* k = nullptr;
             xp_long n = 0;
             int type = DTYPE_INT;
             ASSERT_EQ(OMget_array_sz_n(obj("geom.soprop"), &type, reinterpret_cast<void**>(&k), &n,
                                        OM_GET_ARRAY_RW),
                       1);
             for (int i : {0, 12}) k[i] = keys[static_cast<size_t>(i)] = keys[static_cast<size_t>(i)] == kBone0 ? kBone2 : kBone0;
             ARRfree(k);
         },
         false},
        {"the result's set's name",
         [&] {
             ASSERT_EQ(FLDset_cell_set_user_name(set_of("result"), order & 1 ? "bone" : "model"), 1);
             set("c2n.order", ++order & 1);
         },
         false},
        {"the selection", [&] { set("c2n.solid_fact", word = word == kBone0 ? kBone2 : kBone0); }, false},
        {"the output's connectivity by someone else",
         [&] {
             edit_conn("c2n.out", -1);
             set("c2n.order", ++order & 1);
         },
         false},
        {"the output's coordinates by someone else",
         [&] {
             edit_coord("c2n.out", 5.0f);
             set("c2n.order", ++order & 1);
         },
         true},
        {"the result's coordinates in place", [&] { edit_coord("result", 7.0f); }, true},
        {"the clamp", [&] { set("c2n.select_mmx", mmx = 1 - mmx); }, true},
    };
    for (int width : {64, 32}) {
        if (width == 32) { ASSERT_TRUE(narrow_connectivity()); }
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << s.what << ", width " << width);
            const bool first = &s == &steps[0] && width == 64;
            const kz::kit::ArrayKey before = first ? kz::kit::ArrayKey{} : out_list();
            s.change();
            ASSERT_EQ(go(), 1) << messages();
            check();
            if (!first) { EXPECT_EQ(out_list() == before, s.reused); }
        }
    }
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}
