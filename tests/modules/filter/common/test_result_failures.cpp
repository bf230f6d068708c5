// Failures of the item-list modules, one table: each failed read, write or array request is reported with the
// module's name and the member, stops the update at once and keeps what was written before it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/filter/common/result_list_fixture.h"

namespace {

// The readers are opened to the checks of the table.
class ResultListFailures : public ResultListTest {
public:
    using ResultListTest::geti;
    using ResultListTest::ints;
    using ResultListTest::texts;
};

using Check = std::function<void(ResultListFailures&)>;

struct Case {
    const char* type;
    const char* links;
    const char* holder;  // where the change is parsed, below the instance m
    const char* change;  // V text that breaks one member
    const char* report;
    Check kept;
};

}  // namespace

TEST_F(ResultListFailures, EachFailureStopsWhereItHappens) {
    const std::vector<std::string> unknown{"UNKNOWN"};
    const Case cases[] = {
        {"result_fringe", "in => <-.result;", "", "-in;", " result_fringe : Error!! get parameter(solver_version)",
         [](ResultListFailures& t) { EXPECT_EQ(t.geti("m.out.so_num"), 17); }},
        {"result_fringe", "in => <-.result;", "out", "-solver_version;",
         " result_fringe : Error!! set parameter(solver_version)",
         [](ResultListFailures& t) { EXPECT_EQ(t.geti("m.out.so_num"), 17); }},
        // a failed count stops before any name; the version written before it stays
        {"result_fringe", "in => <-.result;", "out", "-so_num;", " result_fringe : Error!! set parameter(so_num)",
         [](ResultListFailures& t) {
             EXPECT_EQ(t.geti("m.out.solver_version"), 0);
             EXPECT_EQ(t.geti("m.out.sh_num"), 15);
             EXPECT_EQ(t.texts("m.out.sh_name").size(), 15u);
         }},
        {"result_fringe", "in => <-.result;", "out", "-so_comp;", " result_fringe : Error!! get parameter(so_comp)",
         [&](ResultListFailures& t) {
             EXPECT_EQ(t.texts("m.out.so_name"), unknown);
             EXPECT_EQ(t.texts("m.out.sh_name"), std::vector<std::string>{"Max. Principal Stress"});
         }},
        {"result_fringe", "in => <-.result;", "out", "-sh_name;", " result_fringe : Error!! set parameter(sh_name)",
         [](ResultListFailures& t) { EXPECT_EQ(t.ints("m.out.so_unit"), std::vector<int>{0}); }},
        {"result_fringe", "in => <-.result;", "out", "-rubb_value;",
         " result_fringe : Error!! get parameter(rubb_value)",
         [](ResultListFailures& t) { EXPECT_EQ(t.ints("m.out.unit_node"), (std::vector<int>{0, 0, 0, 0})); }},
        // arrays shorter than the list are never written beyond their length
        {"result_fringe", "in => <-.result;", "out", "-so_name; string so_name[0];",
         " result_fringe : Error!! set parameter(so_name)",
         [](ResultListFailures& t) { EXPECT_EQ(t.ints("m.out.so_unit"), std::vector<int>{1}); }},
        {"result_fringe", "in => <-.result;", "out", "-unit_cell; int unit_cell[4];",
         " result_fringe : Error!! get parameter(unit_cell)",
         [](ResultListFailures& t) { EXPECT_EQ(t.ints("m.out.unit_cell"), (std::vector<int>{0, 0, 0, 0})); }},
        {"result_probe", "in => <-.result;", "out", "-sh_num;", " result_probe : Error!! set parameter(sh_num)",
         [](ResultListFailures& t) { EXPECT_EQ(t.geti("m.out.so_num"), 1); }},
        {"result_probe", "in => <-.result;", "out", "-so_unit;", " result_probe : Error!! get parameter(so_unit)",
         [&](ResultListFailures& t) { EXPECT_EQ(t.texts("m.out.sh_name"), unknown); }},
        {"result_graph", "solver_version = 1;", "", "-solver_version;",
         " result_graph : Error!! get parameter(solver_version)",
         [](ResultListFailures& t) { EXPECT_EQ(t.geti("m.out.so_num"), 33); }},
        {"result_graph", "solver_version = 1;", "out", "-sg_num;", " result_graph : Error!! set parameter(sg_num)",
         [](ResultListFailures& t) { EXPECT_EQ(t.geti("m.out.sh_num"), 1); }},
        {"result_graph", "solver_version = 1;", "out", "-sg_name;", " result_graph : Error!! set parameter(sg_name)",
         [&](ResultListFailures& t) { EXPECT_EQ(t.texts("m.out.sh_name"), unknown); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.change);
        english();
        set("result.solver_version", 1);
        OMobj_id m = add(c.type, "m", c.links);
        // the first update published the lists of version 1; the change is made quietly, then version 0 asked for
        {
            Quiet q(m);
            const std::string holder = *c.holder ? std::string("m.") + c.holder : "m";
            ASSERT_EQ(OMparse_buffer(obj(holder), c.change, 0), 1) << messages();
            set("result.solver_version", 0);
            if (std::string(c.type) == "result_graph" && std::string(c.change) != "-solver_version;")
                set("m.solver_version", 0);
        }
        clear_records();
        const std::string update = std::string("KZ") + c.type + "_update";
        auto f = reinterpret_cast<OMupdate_func>(OMfind_named_func(OMstr_to_name(update.c_str())));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f(m, OM_EVENT_VAL, 0), 0);
        EXPECT_EQ(reports(), std::vector<std::string>{c.report});
        c.kept(*this);
        ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
        run();
        clear_records();
    }
}
