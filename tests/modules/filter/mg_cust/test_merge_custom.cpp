// merge_custom ("mc"): the nodes of a surface coloured by the accepted load (red) and constraint (blue) cases.
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using Doubles = std::vector<double>;

// One red, green, blue triple per node, in the form that colours() returns, so whole nodes can be
// compared.
const Doubles kWhite = {1, 1, 1}, kRed = {1, 0, 0}, kBlue = {0, 0, 1};

class MergeCustom : public ModuleTest {
protected:
    // The surface and both case groups must exist before the module is added, since its inputs
    // refer to them. The references go up two levels because they are written inside the subgroup
    // "in" of "mc".
    void SetUp() override {
        ModuleTest::SetUp();
        tri_surface("surf");  // six nodes
        load("KforceForm ff; KlimitForm lf;");
        add("merge_custom", "mc", "in { surfdata => <-.<-.surf; forceForm => <-.<-.ff; limitForm => <-.<-.lf; };");
    }
    // Fills one slot of the load group. The count is set before the list, because the count gives
    // the list its length; an empty list sets only the count and the accept flag.
    void load_case(int i, int accept, const std::vector<int>& nodes) {
        const std::string c = "ff.case[" + std::to_string(i) + "].";
        set(c + "nnodes", static_cast<int>(nodes.size()));
        if (!nodes.empty()) set_array(c + "nlists", OM_TYPE_INT, nodes);
        set(c + "accept", accept);
    }
    void limit_case(int i, int accept, const std::vector<int>& nodes) {
        const std::string c = "lf.case[" + std::to_string(i) + "].";
        set(c + "nnodes", static_cast<int>(nodes.size()));
        if (!nodes.empty()) set_array(c + "nlists", OM_TYPE_INT, nodes);
        set(c + "accept", accept);
    }
    // Cuts the flat value array into triples, one per node. The bound j + 2 drops an incomplete
    // triple at the end, and an empty array gives an empty result.
    std::vector<Doubles> colours() {
        const Doubles v = values("mc.nddata.node_data[0].values");
        std::vector<Doubles> out;
        for (size_t j = 0; j + 2 < v.size(); j += 3) out.push_back({v[j], v[j + 1], v[j + 2]});
        return out;
    }
    // Takes the result of the last run; -99 means that nothing ran, which is distinct from a
    // failed step (0).
    int result() {
        auto runs = run();
        return runs.empty() ? -99 : runs.back().result;
    }
};

// Node 1 is in an accepted load case and in an accepted constraint case and ends up blue, so
// constraints win. Node 4 appears only in a load case with accept 0 and stays white, as does node
// 3, which no case names.
TEST_F(MergeCustom, ConstraintsOverLoadsOverWhite) {
    load_case(0, 1, {0, 1, 99, -4});  // two node numbers off the surface are skipped
    load_case(3, 0, {4});             // not accepted
    limit_case(2, 1, {1, 2});
    limit_case(19, 1, {5});           // the last slot of the group
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(colours(), (std::vector<Doubles>{kRed, kBlue, kBlue, kWhite, kWhite, kBlue}));
    OMobj_id out = obj("mc.nddata");
    int n = 0, ncomp = 0, veclen = 0, type = 0, id = 0;
    EXPECT_EQ(FLDget_nnodes(out, &n), 1);
    EXPECT_EQ(FLDget_node_data_ncomp(out, &ncomp), 1);
    EXPECT_EQ(FLDget_node_data_veclen(out, 0, &veclen), 1);
    EXPECT_EQ(FLDget_node_data_type(out, 0, &type), 1);
    EXPECT_EQ(FLDget_node_data_id(out, 0, &id), 1);
    // The colours are one node data component of three floats per node, over the six nodes of the
    // surface.
    EXPECT_EQ((std::vector<int>{n, ncomp, veclen, type, id}), (std::vector<int>{6, 1, 3, DTYPE_FLOAT, 667}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MergeCustom, AnEmptySurfaceEmptiesTheColours) {
    load_case(0, 1, {0});
    EXPECT_EQ(result(), 1);
    // The first run has filled the colours, so this one has something to clear. An empty surface
    // counts as success: the result is 1, with no nodes and no components left in the output.
    ASSERT_EQ(FLDset_nnodes(obj("surf"), 0), 1);
    EXPECT_EQ(result(), 1);
    int n = -1, ncomp = -1;
    EXPECT_EQ(FLDget_nnodes(obj("mc.nddata"), &n), 1);
    EXPECT_EQ(FLDget_node_data_ncomp(obj("mc.nddata"), &ncomp), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ncomp, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

// The group has three slots, fewer than the slot 19 used above, and the only accepted case sits in
// the last of them. Node 3 turning blue shows that the last slot is read, and the empty report
// list that reading stops there without an error.
TEST_F(MergeCustom, AConstraintGroupOfFewerSlotsIsReadToItsEnd) {
    load("group Klimit3 { group case[3] { int nnodes = 0; int nlists[nnodes]; int inf_id = 0; int accept = 0; }; };"
         "Klimit3 small;");
    set("small.case[2].nnodes", 1);
    set_array("small.case[2].nlists", OM_TYPE_INT, std::vector<int>{3});
    set("small.case[2].accept", 1);
    load("mc { in { limitForm => <-.<-.small; }; };");
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(colours(), (std::vector<Doubles>{kWhite, kWhite, kWhite, kBlue, kWhite, kWhite}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MergeCustom, AnUnreadableLoadGroupFailsTheStep) {
    load("mc { in { forceForm => <-.<-.nothing_here; }; };");
    // Drops whatever the broken reference has caused so far, so that the reports compared below
    // come from the next run. Setting the same six nodes again is what starts that run.
    clear_records();
    ASSERT_EQ(FLDset_nnodes(obj("surf"), 6), 1);
    EXPECT_EQ(result(), 0);
    // The failed read is reported first and then the step that needed it, so the order matters in
    // this comparison.
    EXPECT_EQ(reports(), (std::vector<std::string>{" merge_custom : Error!! KZvacs_get_force_ncase",
                                                   " merge_custom : Error!! KZfunc_merge_custom"}));
}

}  // namespace
