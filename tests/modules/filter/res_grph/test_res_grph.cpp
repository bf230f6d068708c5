// result_graph on a small network: the graph items for the solver version set on the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/filter/common/result_list_fixture.h"

namespace {

// The module is added without a link to the result; the version is set on the module itself
// through graph_version, which also runs it.
class ResultGraph : public ResultListTest {
protected:
    void SetUp() override {
        ResultListTest::SetUp();
        add("result_graph", "graph");
    }
    void graph_version(int version) {
        set("graph.solver_version", version);
        run();
    }
    // One snapshot of the published lists, so that two versions can be compared as a whole. The
    // counts are a plain array, which == would compare by address, hence std::equal over the
    // three.
    struct Published {
        std::vector<std::string> so, sh, sg;
        std::vector<int> so_unit, sh_unit;
        int counts[3];
        bool operator==(const Published& o) const {
            return so == o.so && sh == o.sh && sg == o.sg && so_unit == o.so_unit && sh_unit == o.sh_unit &&
                   std::equal(counts, counts + 3, o.counts);
        }
    };
    Published published() {
        // The values fill the struct by position, so their order must follow its members: three
        // name lists, two unit lists, then the counts of the same three lists.
        return {texts("graph.out.so_name"),
                texts("graph.out.sh_name"),
                texts("graph.out.sg_name"),
                ints("graph.out.so_unit"),
                ints("graph.out.sh_unit"),
                {geti("graph.out.so_num"), geti("graph.out.sh_num"), geti("graph.out.sg_num")}};
    }
};

}  // namespace

TEST_F(ResultGraph, Versions1And2PublishTheSameLists) {
    for (bool en : {true, false}) {
        en ? english() : japanese();
        graph_version(1);
        const Published v1 = published();
        EXPECT_EQ(v1.counts[0], 33);
        EXPECT_EQ(v1.counts[1], 31);
        EXPECT_EQ(v1.counts[2], 16);
        EXPECT_EQ(v1.so.size(), 33u);
        EXPECT_EQ(v1.sg.size(), 16u);
        graph_version(2);
        // The counts and sizes were checked for version 1, so equality here carries them over to
        // version 2.
        EXPECT_TRUE(published() == v1);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ResultGraph, ReadsItsOwnVersionNotTheResult) {
    graph_version(2);
    set("result.solver_version", 0);
    // The result's version changes but no module runs, so the 33 items of version 2 stay
    // published.
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(geti("graph.out.so_num"), 33);
    EXPECT_TRUE(OMis_null_obj(find("graph.out.solver_version")));  // the graph publishes no version
}

TEST_F(ResultGraph, ThirdListAndElementCentreItems) {
    graph_version(1);
    const Published p = published();
    EXPECT_EQ(p.sg.back(), "Truss Tension");
    // The search is for the exact name; the element-centre items merely begin with it, so it gives
    // -1.
    EXPECT_EQ(position(p.so, "Truss Tension"), -1);  // only the element-centre items carry the tension
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (int i = 29; i <= 32; ++i) EXPECT_EQ(p.so[i].rfind("Truss Tension", 0), 0u) << p.so[i];
    // the spacing of the element-centre names is kept as it stands
    EXPECT_EQ(p.so[25], "Constraint Force(Elem. Ctr.)");
    EXPECT_EQ(p.so[26], "Constraint Force-X(U)(Elem.Ctr.)");
    EXPECT_EQ(p.so[18], "Load-X(Elem. Ctr.)");
    // the shell list is the solid list without the intermediate principal values, units kept
    std::vector<std::string> names;
    std::vector<int> units;
    for (size_t i = 0; i < p.so.size(); ++i) {
        // Items 1 and 4 are the ones the shell list lacks: 33 - 2 = 31, the count expected for
        // shells. Names and units are skipped together so that they stay paired.
        if (i == 1 || i == 4) continue;
        names.push_back(p.so[i]);
        units.push_back(p.so_unit[i]);
    }
    EXPECT_EQ(p.sh, names);
    EXPECT_EQ(p.sh_unit, units);
    japanese();
    // The version is 1 already, so it goes by way of 0 to make a real change and have the names
    // published again in Japanese.
    graph_version(0);
    graph_version(1);
    EXPECT_EQ(texts("graph.out.so_name")[26], "外部拘束力Ｘ(要素中心に変換)");
    EXPECT_EQ(texts("graph.out.sg_name")[15], "トラス張力");
}

TEST_F(ResultGraph, UnknownVersionHasOneItemPerList) {
    for (bool en : {true, false}) {
        en ? english() : japanese();
        graph_version(1);
        // Both sides of the known versions are covered, 0 in English and 5 in Japanese. Version 1
        // beforehand fills the lists, so they have to shrink to one item.
        graph_version(en ? 0 : 5);
        const Published p = published();
        const std::vector<std::string> unknown{"UNKNOWN"};
        EXPECT_EQ(p.so, unknown);
        EXPECT_EQ(p.sh, unknown);
        EXPECT_EQ(p.sg, unknown);
        // The single item has unit 0, and the comparison with a one-element vector checks the
        // length as well.
        EXPECT_EQ(p.so_unit, std::vector<int>{0});
        EXPECT_EQ(p.sh_unit, std::vector<int>{0});
    }
}
