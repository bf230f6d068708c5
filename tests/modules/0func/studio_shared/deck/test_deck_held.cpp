// The rule by which the solver takes a model as held, which a model's maker checks before the deck: what is held
// at the nodes must stop the six rigid-body motions of every part, by a measure relative to the part's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/KZdeck.h"

namespace {

// A bar of unit cubes along z (each of six tetrahedra), its nodes 4 a level from z = 0: node 4 k + c is corner c
// (0 (0, 0), 1 (1, 0), 2 (1, 1), 3 (0, 1)) of level k.
KdeckModel bar(int cubes) {
    KdeckModel m;
    for (int k = 0; k <= cubes; ++k)
        for (const auto& c : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}})
            m.coords.insert(m.coords.end(), {float(c.first), float(c.second), float(k)});
    for (int k = 0; k < cubes; ++k) {
        const int a = 4 * k, b = 4 * (k + 1);
        const int v[8] = {a, a + 1, a + 2, a + 3, b, b + 1, b + 2, b + 3};
        static const int kTets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
        for (const auto& t : kTets)
            for (int i : t) m.solids.push_back(v[i]);
    }
    return m;
}

TEST(DeckHeld, PartsFreeInTheirRigidBodyMotionsAreFoundAndCounted) {
    constexpr unsigned char kAlongXYZ = 7;
    const struct {
        const char* name;
        int cubes;
        std::vector<int> held;  // nodes held along x, y and z
        bool loose;
        int free;
    } cases[] = {
        {"nothing held", 2, {}, true, 6},
        {"one node: it turns about it", 2, {0}, true, 3},
        {"two nodes: it turns about their line", 2, {0, 4}, true, 1},
        {"three nodes on one line (an edge along z)", 2, {0, 4, 8}, true, 1},
        {"three nodes not on one line", 2, {0, 1, 2}, false, 0},
        {"the whole bottom face", 2, {0, 1, 2, 3}, false, 0},
        // the same three corners, too close together for a bar a thousand times as long: it turns about them
        {"three corners of a long bar's end", 1000, {0, 1, 2}, true, 3},
        {"three corners of a short bar's end", 10, {0, 1, 2}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KdeckModel m = bar(c.cubes);
        std::vector<unsigned char> held(m.coords.size() / 3, 0);
        for (int n : c.held) held[n] = kAlongXYZ;
        KdeckLoosePart loose;
        EXPECT_EQ(KZdeck_loose_part(m, held, &loose), c.loose);
        if (!c.loose) continue;
        EXPECT_EQ(loose.free_motions, c.free);
        EXPECT_EQ(loose.unheld, c.held.empty());
        EXPECT_EQ(loose.nodes, 4 * (c.cubes + 1));
        EXPECT_EQ(loose.first.empty() ? 0 : loose.first.front(), 1);
    }
}

}  // namespace
