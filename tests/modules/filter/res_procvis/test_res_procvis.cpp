// KZresult_procvis on a small network: the one-item list of the process result chosen by calc_mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/filter/common/result_list_fixture.h"

namespace {

class ResultProcvis : public ResultListTest {
protected:
    void SetUp() override {
        ResultListTest::SetUp();
        add("KZresult_procvis", "procvis", "in => <-.result;");
    }
    void choose(int calc_mode, int version) {
        set("procvis.calc_mode", calc_mode);
        set("result.solver_version", version);
        run();
    }
    // so_comp, so_vecl, so_node, so_unit, unit_cell, unit_node
    std::vector<std::vector<int>> numbers() {
        std::vector<std::vector<int>> out;
        for (const char* m : {"so_comp", "so_vecl", "so_node", "so_unit", "unit_cell", "unit_node"})
            out.push_back(ints(std::string("procvis.out.") + m));
        return out;
    }
};

}  // namespace

TEST_F(ResultProcvis, OneItemPerModeAndVersion) {
    struct Row {
        int calc_mode, version;
        bool english;
        const char* name;
        int so_unit;  // -1: the neutral item, every number 0
    };
    const Row rows[] = {
        {2, 1, true, "Truss Tension", 3},
        {0, 2, true, "Contact Pressure", 1},
        {1, 1, true, "Relative Displacement", 2},
        {1, 2, false, "相対変位", 2},
        {2, 2, false, "トラス張力", 3},
        {0, 0, true, "UNKNOWN", -1},
        {2, 0, false, "UNKNOWN", -1},
        {0, 1, true, "Contact Pressure", 1},
        // a mode without an item and a version no reader writes publish the neutral item too
        {3, 1, true, "UNKNOWN", -1},
        {-1, 2, false, "UNKNOWN", -1},
        {1, 4, true, "UNKNOWN", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.calc_mode) + "/" + std::to_string(r.version));
        r.english ? english() : japanese();
        choose(r.calc_mode, r.version);
        EXPECT_EQ(geti("procvis.out.solver_version"), r.version);
        EXPECT_EQ(geti("procvis.out.so_num"), 1);
        EXPECT_EQ(texts("procvis.out.so_name"), std::vector<std::string>{r.name});
        const std::vector<std::vector<int>> expected =
            r.so_unit < 0 ? std::vector<std::vector<int>>{{0}, {0}, {0}, {0}, {0}, {0}}
                          : std::vector<std::vector<int>>{{0}, {1}, {0}, {r.so_unit}, {0}, {1}};
        EXPECT_EQ(numbers(), expected);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ResultProcvis, MissingOutputArrayStopsQuietly) {
    choose(0, 1);
    for (const char* dropped : {"so_comp", "unit_node"}) {
        SCOPED_TRACE(dropped);
        ASSERT_EQ(OMparse_buffer(obj("procvis.out"), (std::string("-") + dropped + ";").c_str(), 0), 1);
        set("procvis.calc_mode", 2);
        const auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        EXPECT_TRUE(reports().empty()) << messages();
        // nothing after the arrays was written: the item of the last complete run stays
        EXPECT_EQ(texts("procvis.out.so_name"), std::vector<std::string>{"Contact Pressure"});
        EXPECT_EQ(ints("procvis.out.so_unit"), std::vector<int>{1});
        // the arrays obtained before the missing one are released (the fixture checks at the end)
    }
}
