// step_fringe on a small mesh: the band values.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/mapper/filter_fixture.h"

namespace {

TEST_F(FilterTest, StepFringeBandValues) {
    block("f", 4, {x});  // data 0 ... 4
    add("step_fringe", "sf", "in => <-.f; level = {1, 2, 3};");
    EXPECT_TRUE(reports().empty()) << messages();
    auto band_values = [&](const std::string& path) {
        std::vector<float> out;
        Mesh m = mesh(path);
        for (size_t s = 0; s < m.sets.size(); ++s) {
            int type = DTYPE_FLOAT, size = 0;
            char* p = nullptr;
            if (FLDget_cell_data(cell_set(obj(path), static_cast<int>(s)), 0, &type, &p, &size, OM_GET_ARRAY_RD) == 1 &&
                p) {
                out.push_back(reinterpret_cast<float*>(p)[0]);
                ARRfree(p);
            }
        }
        return out;
    };
    EXPECT_EQ(band_values("sf.out"), (std::vector<float>{1.5f, 1.5f, 2.5f, 2.5f}));
    set("sf.outflag", 1);
    EXPECT_EQ(rerun("sf"), 1);
    EXPECT_EQ(band_values("sf.out"), (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(mesh("sf.out2").sets.size(), 2u);
    EXPECT_TRUE(band_values("sf.out2").empty());
    // no levels: one band at the data midpoint
    set("sf.outflag", 0);
    set_array("sf.level", OM_TYPE_FLOAT, std::vector<float>{});
    EXPECT_EQ(rerun("sf"), 1);
    EXPECT_EQ(band_values("sf.out"), (std::vector<float>{2.0f}));
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
