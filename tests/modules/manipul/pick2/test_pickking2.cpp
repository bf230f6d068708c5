// The module "pickking2" on a small network: picks fill the chosen slot, "clear" empties it, a new input empties
// all five; the information text and the yellow spheres follow the stock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

class Pickking2 : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        tri_surface("model");
        add("pickking2", "pk", "in => <-.model; sphere_size = 0.5;");
    }
    void pick(float x, float y, float z) {
        set_array<float>("pk.pick_in", OM_TYPE_FLOAT, {x, y, z});
        run();
    }
    std::vector<std::string> inform() {
        std::vector<std::string> out;
        for (int i = 0; i < 6; ++i) {
            char* s = nullptr;
            if (OMget_str_array_val(obj("pk.stocks.inform"), i, &s, 0) == 1 && s) out.emplace_back(s);
            std::free(s);
        }
        return out;
    }
    int nnodes() {
        int n = -1;
        FLDget_nnodes(obj("pk.out"), &n);
        return n;
    }
};

TEST_F(Pickking2, PicksFillTheChosenSlotAndTheTextFollows) {
    pick(1.5f, 2, -3);
    EXPECT_EQ(inform(), (std::vector<std::string>{"### pick information ###", "NO.1 ACTIVE 1.500 2.000 -3.000",
                                                  "NO.2 NOT-ACTIVE", "NO.3 NOT-ACTIVE", "NO.4 NOT-ACTIVE",
                                                  "NO.5 NOT-ACTIVE"}));
    EXPECT_EQ(nnodes(), 1);
    EXPECT_EQ(values("pk.stocks.stock_list"), (std::vector<double>{1, 0, 0, 0, 0}));

    set("pk.select_no", 4);
    pick(1e30f, 0, 0);  // a line far beyond 127 characters is written whole
    EXPECT_EQ(inform()[5].substr(0, 18), "NO.5 ACTIVE 100000");
    EXPECT_GT(inform()[5].size(), 40u);
    EXPECT_EQ(nnodes(), 2);

    // a slot outside 0-4 changes nothing
    set("pk.select_no", 5);
    pick(7, 7, 7);
    set("pk.clear", 1);
    run();
    EXPECT_EQ(values("pk.stocks.stock_list"), (std::vector<double>{1, 0, 0, 0, 1}));

    // clear empties the chosen slot; switched off, picks and clears change nothing
    set("pk.select_no", 0);
    set("pk.clear", 2);
    run();
    EXPECT_EQ(values("pk.stocks.stock_list"), (std::vector<double>{0, 0, 0, 0, 1}));
    EXPECT_EQ(inform()[1], "NO.1 NOT-ACTIVE");
    set("pk.active", 0);
    pick(1, 1, 1);
    EXPECT_EQ(values("pk.stocks.stock_list"), (std::vector<double>{0, 0, 0, 0, 1}));
    set("pk.select_no", 4);
    set("pk.clear", 3);
    run();
    EXPECT_EQ(values("pk.stocks.stock_list"), (std::vector<double>{0, 0, 0, 0, 1}));
    EXPECT_EQ(nnodes(), 1);  // still redrawn
    // a new input empties every slot, also while switched off
    tri_surface("model2");
    load("pk { in => <-.model2; };");
    run();
    EXPECT_EQ(values("pk.stocks.stock_list"), (std::vector<double>(5, 0)));
    EXPECT_EQ(nnodes(), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
