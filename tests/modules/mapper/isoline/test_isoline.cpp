// isoline on a small mesh: lines at even levels.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/mapper/filter_fixture.h"

namespace {

TEST_F(FilterTest, IsolinesAtEvenLevels) {
    // a strip of triangles from x = 0 to 2, data 5 x (0 ... 10)
    OMobj_id f = result(1, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0},
                        {{"Tri", {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}, 3}}, "f");
    const std::vector<float> data = {0, 5, 10, 0, 5, 10};
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 1, "", "");
    FLDset_node_data(f, 0, reinterpret_cast<char*>(const_cast<float*>(data.data())), DTYPE_FLOAT, 6, OM_SET_ARRAY_COPY);
    add("isoline", "il", "in => <-.f; nlevel = 3;");
    EXPECT_TRUE(reports().empty()) << messages();
    std::vector<float> v = node_values("il.out");
    ASSERT_FALSE(v.empty());
    for (float k : v) EXPECT_TRUE(k == 0 || k == 5 || k == 10) << k;
    EXPECT_NE(std::find(v.begin(), v.end(), 5.0f), v.end());
    set("il.nlevel", 1);  // one line at the minimum
    EXPECT_EQ(rerun("il"), 1);
    for (float k : node_values("il.out")) EXPECT_EQ(k, 0.0f);
    set("il.nlevel", 150);
    EXPECT_EQ(rerun("il"), 1);
    EXPECT_LE(mesh("il.out").sets.size(), 100u);
    EXPECT_GE(mesh("il.out").sets.size(), 90u);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
