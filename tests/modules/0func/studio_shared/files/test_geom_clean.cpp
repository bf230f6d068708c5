// The clean-up after an upgrade from an old geometry layout: the type-2 special-material items go, the others keep
// their order, their values and their lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/KZfiles.h"

namespace {

// A record whose special-material items have the given types; item k has bprop (10k, 10k + 1), counts (k + 1, 0)
// and a list1 of one value 100 + k.
void with_items(KgeomFileData& g, const std::vector<int>& types) {
    KZfiles_init_geomfile(&g);
    KgeomFileBefore& b = g.before;
    const int n = static_cast<int>(types.size());
    b.nspeckey = n;
    b.bprop = static_cast<int32_t*>(std::calloc(2 * n, sizeof(int32_t)));
    b.type = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    b.counts = static_cast<int32_t*>(std::calloc(2 * n, sizeof(int32_t)));
    b.list1 = static_cast<int32_t**>(std::calloc(n, sizeof(int32_t*)));
    b.list2 = static_cast<int32_t**>(std::calloc(n, sizeof(int32_t*)));
    for (int k = 0; k < n; ++k) {
        b.type[k] = types[k];
        b.bprop[2 * k] = 10 * k, b.bprop[2 * k + 1] = 10 * k + 1;
        b.counts[2 * k] = k + 1;
        b.list1[k] = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
        b.list1[k][0] = 100 + k;
    }
}

TEST(GeomClean, RemovesEveryTypeTwoItemAndKeepsTheOthersInOrder) {
    const struct {
        std::vector<int> types;
        std::vector<int> kept;  // the original numbers of the items left
    } cases[] = {
        {{2, 2, 1, 2, 2, 3, 2}, {2, 5}},
        {{0, 2, 2}, {0}},
        {{2, 2, 2}, {}},
        {{1, 3, 4}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.types));
        KgeomFileData g;
        with_items(g, c.types);
        KZfiles_convert_geom_clean(&g);
        const KgeomFileBefore& b = g.before;
        ASSERT_EQ(b.nspeckey, static_cast<int>(c.kept.size()));
        if (c.kept.empty()) {
            EXPECT_EQ(b.type, nullptr);
            EXPECT_EQ(b.bprop, nullptr);
            EXPECT_EQ(b.list1, nullptr);
        }
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            const int k = c.kept[i];
            EXPECT_EQ(b.type[i], c.types[k]) << i;
            EXPECT_EQ(b.bprop[2 * i], 10 * k) << i;
            EXPECT_EQ(b.bprop[2 * i + 1], 10 * k + 1) << i;
            EXPECT_EQ(b.counts[2 * i], k + 1) << i;
            ASSERT_NE(b.list1[i], nullptr) << i;
            EXPECT_EQ(b.list1[i][0], 100 + k) << i;
        }
        KZfiles_free_geomfile(&g);
    }
}

}  // namespace
