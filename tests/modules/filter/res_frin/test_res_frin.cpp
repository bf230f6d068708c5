// result_fringe on a small network: the fringe items of the loaded result's solver version, where each item's
// values lie and the unit flags the cell-to-node modules read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/filter/common/result_list_fixture.h"

namespace {

// The module hangs on the loaded result, so a test loads a version and then reads the lists under
// "fringe.out". The language is chosen before the load, since that is when names are published.
class ResultFringe : public ResultListTest {
protected:
    void SetUp() override {
        ResultListTest::SetUp();
        add("result_fringe", "fringe", "in => <-.result;");
    }
    // Every number column of the published lists, by member name.
    std::vector<std::vector<int>> numbers() {
        // The columns keep the order of the names below: five of the solid list, five of the shell
        // list, then the two unit flag arrays. The expected table for the unknown version relies
        // on this order.
        std::vector<std::vector<int>> out;
        for (const char* m : {"so_comp", "so_vecl", "so_node", "so_unit", "rubb_value", "sh_comp", "sh_vecl",
                              "sh_node", "sh_maxv", "sh_unit", "unit_cell", "unit_node"})
            out.push_back(ints(std::string("fringe.out.") + m));
        return out;
    }
};

}  // namespace

TEST_F(ResultFringe, ListsFollowTheVersionRead) {
    struct Row {
        int version, so_num, sh_num;
    };
    // 0 and versions no reader writes give the one-item "UNKNOWN" lists
    const Row rows[] = {{1, 17, 15}, {2, 17, 15}, {0, 1, 1}, {7, 1, 1}, {-1, 1, 1}, {1, 17, 15}};
    // The rows run in sequence on one module, so the lists also have to shrink from 17 to 1 and,
    // in the last row, grow back after an unknown version.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.version);
        load_version(r.version);
        EXPECT_EQ(geti("fringe.out.solver_version"), r.version);
        EXPECT_EQ(geti("fringe.out.so_num"), r.so_num);
        EXPECT_EQ(geti("fringe.out.sh_num"), r.sh_num);
        EXPECT_EQ(texts("fringe.out.so_name").size(), static_cast<size_t>(r.so_num));
        EXPECT_EQ(texts("fringe.out.sh_name").size(), static_cast<size_t>(r.sh_num));
        for (const char* m : {"so_comp", "so_vecl", "so_node", "so_unit", "rubb_value"})
            EXPECT_EQ(ints(std::string("fringe.out.") + m).size(), static_cast<size_t>(r.so_num)) << m;
        for (const char* m : {"sh_comp", "sh_vecl", "sh_node", "sh_maxv", "sh_unit"})
            EXPECT_EQ(ints(std::string("fringe.out.") + m).size(), static_cast<size_t>(r.sh_num)) << m;
        // The flag arrays are indexed by component and not by item, so their lengths stay 9 and 4
        // even when the lists hold one item.
        EXPECT_EQ(ints("fringe.out.unit_cell").size(), 9u);
        EXPECT_EQ(ints("fringe.out.unit_node").size(), 4u);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ResultFringe, UnknownVersionPublishesOneNeutralItem) {
    for (bool en : {true, false}) {
        en ? english() : japanese();
        // Version 1 first fills the lists, so leftovers of the longer lists would show up after
        // version 0.
        load_version(1);
        load_version(0);
        EXPECT_EQ(texts("fringe.out.so_name"), std::vector<std::string>{"UNKNOWN"});
        EXPECT_EQ(texts("fringe.out.sh_name"), std::vector<std::string>{"UNKNOWN"});
        const std::vector<std::vector<int>> expected = {{0}, {0}, {0}, {0}, {1}, {0},         {0},
                                                        {0}, {0}, {0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}};
        // The fifth column, rubb_value, is the one that is 1, so the neutral item counts as having
        // rubber values; the other columns are zero. The name stays "UNKNOWN" in both languages.
        EXPECT_EQ(numbers(), expected);
    }
}

// Version 1 serves as the unmarked reference: a solid name that differs under version 2 must be
// one whose rubb_value is 0, and the other way round.
TEST_F(ResultFringe, Version2MarksTheItemsWithoutRubberValues) {
    for (bool en : {true, false}) {
        SCOPED_TRACE(en ? "English" : "Japanese");
        en ? english() : japanese();
        load_version(1);
        const auto so1 = texts("fringe.out.so_name"), sh1 = texts("fringe.out.sh_name");
        const auto n1 = numbers();
        load_version(2);
        const auto so2 = texts("fringe.out.so_name"), sh2 = texts("fringe.out.sh_name");
        EXPECT_EQ(numbers(), n1);  // only names change
        EXPECT_EQ(sh2, sh1);       // the shell names carry no mark
        const std::vector<int> rubb = ints("fringe.out.rubb_value");
        // Asserted before the loop, which indexes both name lists with the same i.
        ASSERT_EQ(so2.size(), so1.size());
        for (size_t i = 0; i < so1.size(); ++i) {
            const std::string mark = en ? "*" : "\u203b";
            const bool marked = so2[i] != so1[i];
            EXPECT_EQ(marked, rubb[i] == 0) << i << " " << so2[i];
            // The last occurrence of the mark must end the name. Sizes count bytes, and the
            // Japanese mark takes three in UTF-8, hence mark.size() and not 1.
            if (marked) { EXPECT_EQ(so2[i].rfind(mark), so2[i].size() - mark.size()) << so2[i]; }
        }
    }
    // the blank before the mark, exactly where it is
    english();
    load_version(2);
    const auto en = texts("fringe.out.so_name");
    EXPECT_EQ(en[6], "Equivalent Stress *");
    EXPECT_EQ(en[9], "Equivalent Plastic Strain *");
    // Here the mark follows the bracket directly, while item 6 has a blank before it. The Japanese
    // name of the same item does have the blank, so the mark cannot be appended by one common
    // rule.
    EXPECT_EQ(en[11], "Tensile Failure Risk (%)*");
    EXPECT_EQ(en[12], "Yield Risk (%)*");
    japanese();
    load_version(1);
    load_version(2);
    EXPECT_EQ(texts("fringe.out.so_name")[6], "相当応力 ※");
    EXPECT_EQ(texts("fringe.out.so_name")[11], "引張破壊リスク(%) ※");
    // The solid item of this name carries the mark, the shell item does not.
    EXPECT_EQ(texts("fringe.out.sh_name")[4], "相当応力");
}

// The flags and the item lists describe the same conversion twice: an item says which unit it has,
// a flag says whether the component is converted. If they disagreed, values would be shown under
// the wrong unit.
TEST_F(ResultFringe, UnitFlagsAgreeWithTheItemsTheyConvert) {
    load_version(1);
    const std::vector<int> cell = ints("fringe.out.unit_cell"), node = ints("fringe.out.unit_node");
    ASSERT_EQ(cell.size(), 9u);
    ASSERT_EQ(node.size(), 4u);
    for (const char* list : {"so", "sh"}) {
        const std::string p = std::string("fringe.out.") + list + "_";
        const std::vector<int> comp = ints(p + "comp"), place = ints(p + "node"), unit = ints(p + "unit");
        const std::vector<int> vecl = ints(p + "vecl");
        ASSERT_EQ(comp.size(), unit.size());
        for (size_t i = 0; i < comp.size(); ++i) {
            SCOPED_TRACE(p + std::to_string(i));
            // The place tells which array the component number indexes: 0 leads to the 9 cell
            // flags, 1 and 2 to the 4 node flags.
            switch (place[i]) {
            case 0:  // an element value: a stress component is converted, any other is not
                // Asserted because the next check uses the component as an index into the 9 flags.
                ASSERT_LT(comp[i], 9);
                // Unit 1 stands for a converted value here; an item with another unit must have a
                // cleared flag. Several items may share one component, so they must agree about it
                // as well.
                EXPECT_EQ(cell[comp[i]], unit[i] == 1 ? 1 : 0);
                // The list name is compared as a std::string, since comparing two char pointers
                // would test addresses. Solid items may go up to 2, shell items to 1.
                EXPECT_LE(vecl[i], list == std::string("so") ? 2 : 1);
                break;
            case 1:  // the displacement has no unit
                EXPECT_EQ(comp[i], 0);
                EXPECT_EQ(node[0], 0);
                EXPECT_EQ(unit[i], 0);
                break;
            case 2:  // the node lists L1 to L3 are forces
                // Component 0 of the node flags belongs to the displacement, so force items start
                // at 1, and 3 is the last flag.
                EXPECT_GE(comp[i], 1);
                EXPECT_LE(comp[i], 3);
                EXPECT_EQ(node[comp[i]], 1);
                EXPECT_EQ(unit[i], 2);
                break;
            // A place outside 0 to 2 has no flag to compare with, so it fails outright instead of
            // passing unchecked.
            default: ADD_FAILURE() << "data place " << place[i];
            }
        }
    }
    // two values per shell plane exactly for the principal stresses and strains
    const std::vector<int> shcomp = ints("fringe.out.sh_comp"), maxv = ints("fringe.out.sh_maxv");
    const std::vector<int> shplace = ints("fringe.out.sh_node");
    // Element components 0 and 1 have two values, the others one. The place is tested too, because
    // a node item can carry the same component number with a single value.
    for (size_t i = 0; i < maxv.size(); ++i)
        EXPECT_EQ(maxv[i], shplace[i] == 0 && shcomp[i] <= 1 ? 2 : 1) << i;
}

TEST_F(ResultFringe, LanguageChangesTheNamesOnly) {
    load_version(2);
    const auto so_en = texts("fringe.out.so_name"), sh_en = texts("fringe.out.sh_name");
    const auto n_en = numbers();
    japanese();
    // the language is asked at every update, so the next load republishes in Japanese
    load_version(1);
    load_version(2);
    const auto so_ja = texts("fringe.out.so_name"), sh_ja = texts("fringe.out.sh_name");
    EXPECT_EQ(numbers(), n_en);
    ASSERT_EQ(so_ja.size(), so_en.size());
    // Each name must differ, so an item left untranslated in either table is found by its index.
    for (size_t i = 0; i < so_en.size(); ++i) EXPECT_NE(so_ja[i], so_en[i]) << i;
    EXPECT_EQ(so_en[0], "Max. Principal Stress");
    EXPECT_EQ(so_ja[0], "最大主応力");
    EXPECT_EQ(sh_en[13], "Contact Force");
    EXPECT_EQ(sh_ja[13], "接触反力");
}

TEST_F(ResultFringe, RunsWhenTheResultChanges) {
    load_version(2);
    set("result.solver_version", 1);
    // A plain set followed by run shows that the link to the result alone triggers the module,
    // without the help of load_version.
    const auto ran = run();
    ASSERT_EQ(names(ran), std::vector<std::string>{"fringe"});
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_TRUE(run().empty());  // its own outputs do not queue it again
}
