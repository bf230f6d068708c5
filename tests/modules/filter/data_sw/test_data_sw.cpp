// data_sw: one link of its array refers to "in", the others to nothing.
#include <gtest/gtest.h>

#include "module_fixture.h"

namespace {

class DataSw : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("group target { int v = 7; };");  // what the chosen link reaches
        add("data_sw", "ds", "in => <-.target; nlinks = 3;");
    }
    OMobj_id link(int i) {
        OMobj_id e = OMnull_obj;
        EXPECT_EQ(OMget_array_val(obj("ds.links"), i, &e, OM_OBJ_RW), 1);
        return e;
    }
    bool refers(int i) {
        OMobj_id t = OMnull_obj;
        return OMget_obj_ref(link(i), &t) == 1 && t == obj("ds.in");
    }
    int run_ds() {
        int r = -99;
        for (auto& x : run())
            if (x.name == "ds") r = x.result;
        return r;
    }
};

TEST_F(DataSw, TheChosenLinkRefersToInAndGetsTheEvent) {
    EXPECT_TRUE(refers(0));  // index 0 at the first run
    set("ds.index", 2);
    ASSERT_EQ(run_ds(), 1);
    EXPECT_FALSE(refers(0));
    EXPECT_FALSE(refers(1));
    EXPECT_TRUE(refers(2));
    // the same index again: no reference changes, the event is sent again
    const int seq = OMget_obj_seq(link(2), 3);
    set("ds.index", 2);
    ASSERT_EQ(run_ds(), 1);
    EXPECT_TRUE(refers(2));
    EXPECT_GT(OMget_obj_seq(link(2), 3), seq);
    // a module reading the chosen link is run with the switch's event 1024 in its mask
    add("data_sw", "watch", "in => <-.ds.links[2];");
    set("ds.index", 2);
    unsigned mask = 0;
    int watched = 0;
    for (auto& x : run())
        if (x.name == "watch") mask |= x.mask, ++watched;
    EXPECT_EQ(watched, 1);
    EXPECT_NE(mask & 1024u, 0u) << mask;
    // an index outside the links: every link cleared
    set("ds.index", 5);
    ASSERT_EQ(run_ds(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(refers(i)) << i;
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
