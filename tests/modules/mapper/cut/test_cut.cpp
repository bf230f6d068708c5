// cut on a small mesh: the cut at the second component shows the first.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/mapper/filter_fixture.h"

namespace {

TEST_F(FilterTest, CutAtTheSecondComponentShowsTheFirst) {
    block("f", 3, {[](float v) { return 10 * v; }, x});
    add("cut", "ct", "in => <-.f; level = 1.5; above = 0;");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("ct.out");
    ASSERT_GT(m.nodes(), 0u);
    EXPECT_NEAR(xrange(m).second, 1.5f, 1e-5);
    const std::vector<float> v = node_values("ct.out");
    ASSERT_EQ(v.size(), m.nodes());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], 10 * m.xyz[3 * i], 1e-4);
}

}  // namespace
