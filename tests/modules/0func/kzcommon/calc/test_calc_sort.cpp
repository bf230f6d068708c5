/*
 * Checks the integer and float sorts, the callback walks and the searches of the calc library.
 * Each sort moves a payload array along with its keys, so the tests load the payload with 0, 1, 2,
 * ... and read the resulting permutation from it. The order of ties is part of the contract: one
 * test fixes it with literal values, and the keyed sort and both walks are then compared with what
 * KZcalc_qsortf gives for the same input. The random test checks order and pairing by definition
 * instead, and the search tests use small hand-made tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "calc/KZcalc_sort.h"

namespace {
// Entry i holds i, so after a sort p[i] names the original position of the element now at i. With
// n = 0 the vector is empty and its data() may be null, which the sorts get together with a count
// of 0.
std::vector<int> iota_payload(int n) {
    std::vector<int> p(n);
    std::iota(p.begin(), p.end(), 0);
    return p;
}
}  // namespace

// The order of equal keys decides node numbering downstream: it must come out exactly so.
TEST(CalcSort, EqualKeysLeaveInTheFixedOrder) {
    struct Case {
        std::vector<int> keys;
        std::vector<int> want_keys, want_payload;
    };
    // The sorts are not stable, and the payload column records exactly how. Three equal keys leave
    // as 0, 2, 1, while two keep 0, 1. In {7, 3, 3, 9, 3, 1} the threes sit at 1, 2 and 4 and come
    // out as 1, 4, 2, between the 1 from position 5 and the 7 from position 0.
    const Case cases[] = {
        {{5, 5, 5}, {5, 5, 5}, {0, 2, 1}},
        {{4, 4}, {4, 4}, {0, 1}},
        {{7, 3, 3, 9, 3, 1}, {1, 3, 3, 3, 7, 9}, {5, 1, 4, 2, 0, 3}},
        {{2, 1}, {1, 2}, {1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int> k = c.keys;
        auto p = iota_payload(static_cast<int>(k.size()));
        ASSERT_EQ(KZcalc_qsort(k.data(), p.data(), static_cast<int>(k.size())), 1);
        EXPECT_EQ(k, c.want_keys);
        EXPECT_EQ(p, c.want_payload);
        // float keys follow the same merge rule
        std::vector<float> f(c.keys.begin(), c.keys.end());
        auto pf = iota_payload(static_cast<int>(f.size()));
        ASSERT_EQ(KZcalc_qsortf(f.data(), pf.data(), static_cast<int>(f.size())), 1);
        EXPECT_EQ(pf, c.want_payload);
    }
    // equal pairs and triples: the second part wins on ties
    std::vector<int> pairs = {1, 2, 1, 2, 1, 2};
    auto pp = iota_payload(3);
    ASSERT_EQ(KZcalc_qsort2(pairs.data(), pp.data(), 3), 1);
    EXPECT_EQ(pp, (std::vector<int>{2, 1, 0}));
    std::vector<int> tri = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    auto pt = iota_payload(3);
    ASSERT_EQ(KZcalc_qsort3(tri.data(), pt.data(), 3), 1);
    EXPECT_EQ(pt, (std::vector<int>{2, 1, 0}));
    // Two equal triples swap to 1, 0, whereas two equal single keys stay 0, 1 in the table above.
    // The tie rule therefore differs between the single-key sorts and the tuple sorts, and one
    // cannot replace the other without renumbering.
    std::vector<int> two = {8, 8, 8, 8, 8, 8};
    auto p2 = iota_payload(2);
    ASSERT_EQ(KZcalc_qsort3(two.data(), p2.data(), 2), 1);
    EXPECT_EQ(p2, (std::vector<int>{1, 0}));
    std::vector<float> ft = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    auto pft = iota_payload(3);
    // The last argument lists the components from most to least significant. With all components
    // equal it cannot affect the result, so this case tests the tie order alone.
    const int xyz[3] = {0, 1, 2};
    ASSERT_EQ(KZcalc_qsortf3(ft.data(), pft.data(), 3, xyz), 1);
    EXPECT_EQ(pft, (std::vector<int>{2, 1, 0}));
}

// The keyed float sort gives the partition sort's own keys and payload order for every kind of key set: distinct
// values of both signs and infinities, distinct values whose highest and lowest bytes are all the same, ties, NaN,
// and -0 beside +0.
TEST(CalcSort, KeyedFloatSortGivesThePartitionSortsOrder) {
    std::mt19937 rng(777);
    std::vector<float> distinct(5000), shared(2000), ties(5000), with_nan(300);
    // 7919 and 2000 have no common factor, so i * 7919 % 2000 takes each value from 0 to 1999
    // once. The keys run from 256 to about 271.6 in steps of 1/128, which keeps the top byte at
    // 0x43 and the lowest byte at 0. Just the two middle bytes tell the keys apart.
    for (size_t i = 0; i < shared.size(); ++i)
        shared[i] = 256.0f + static_cast<float>((static_cast<int64_t>(i) * 7919) % 2000) / 128.0f;
    // The residues modulo the prime 10007 do not repeat for i below 5000. Every third key is
    // scaled by -0.5 and the rest by 0.25, so both signs occur, and the offset 0.125 keeps zero
    // out of the set. For i = 0 the key is 0.125.
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<float>((static_cast<int64_t>(i) * 7919) % 10007) * (i % 3 ? 0.25f : -0.5f) + 0.125f;
    distinct[7] = INFINITY, distinct[8] = -INFINITY;
    // 5000 draws from the 50 values -25 to 24 give long runs of equal keys, so a different tie
    // rule would show up in the payload.
    for (auto& v : ties) v = static_cast<float>(rng() % 50) - 25.0f;
    for (auto& v : with_nan) v = static_cast<float>(rng() % 100000);
    with_nan[33] = NAN;
    const std::vector<float> cases[] = {distinct, shared, ties, with_nan, {0.0f, 3.0f, -0.0f, 1.0f}, {2.0f, 1.0f}, {1.0f}, {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size());
        std::vector<float> want = c, got = c;
        auto pw = iota_payload(static_cast<int>(c.size())), pg = pw;
        ASSERT_EQ(KZcalc_qsortf(want.data(), pw.data(), static_cast<int>(c.size())), 1);
        ASSERT_EQ(KZcalc_qsortf_keyed(got.data(), pg.data(), static_cast<int>(c.size())), 1);
        // Comparing payloads is the stricter check: two sorts with different tie rules would still
        // agree on the key values.
        EXPECT_EQ(pg, pw);
        // Float equality would reject equal NaNs and accept -0 for +0, hence the byte comparison.
        // The guard keeps the possibly null data() of an empty vector away from memcmp.
        if (!c.empty()) {  // NaN by its bits
            EXPECT_EQ(std::memcmp(got.data(), want.data(), c.size() * sizeof(float)), 0);
        }
    }
}

// The walk visits KZcalc_qsortf's order, forward or from its end, ties and NaN included, however soon it stops:
// squared distances on a grid (runs of equal keys far apart), keys of every kind, -0 beside +0, and the short
// arrays of the merge's special cases.
TEST(CalcSort, WalkGivesTheFullSortsOrderAsFarAsItGoes) {
    std::mt19937 rng(4242);
    std::vector<float> grid, ties(3000), with_nan(400), distinct(2000);
    for (int z = 0; z < 12; ++z)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // The centre 5.5 mirrors the x axis: x = 0 and x = 11 both give dx * dx = 30.25.
                // Such pairs have identical keys but lie apart in the array, since x is the
                // fastest index. All these squares are exact in float, so the ties are exact too.
                const float dx = x - 5.5f, dy = y - 6.0f, dz = z - 5.75f;
                grid.push_back(dx * dx + dy * dy + dz * dz);
            }
    for (auto& v : ties) v = static_cast<float>(rng() % 40);
    for (auto& v : with_nan) v = static_cast<float>(rng() % 1000);
    with_nan[5] = with_nan[201] = NAN;
    with_nan[17] = -0.0f, with_nan[300] = 0.0f;
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<float>((i * 7919) % 10007) - 5000.0f;
    std::vector<float> zeros = ties;  // equal keys of both signs, no NaN
    // The step of 7 makes i alternate between even and odd, so -0 lands at 0, 14, 28 and +0 at 7,
    // 21, 35. They compare equal but differ in their bits, which the memcmp below can see.
    for (size_t i = 0; i < zeros.size(); i += 7) zeros[i] = i % 2 ? 0.0f : -0.0f;
    const std::vector<float> cases[] = {grid,       ties,       with_nan,   distinct, zeros,
                                        {3.0f, 1.0f, 2.0f}, {2.0f, 2.0f}, {1.0f}, {}};
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.size());
        std::vector<float> want = c;
        auto pw = iota_payload(n);
        ASSERT_EQ(KZcalc_qsortf(want.data(), pw.data(), n), 1);
        // The stops cover the first elements, a point inside the array, both sides of the end, and
        // n + 5, where the callback never asks to stop and the walk has to end by itself. For n =
        // 1, both n / 3 and n - 1 are 0.
        for (int stop : {1, 2, 7, n / 3, n - 1, n, n + 5}) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", stop " << stop);
            // The walks get writable arrays, so each one starts from fresh copies. Keys or payload
            // left rearranged by an earlier walk could change the order of ties.
            std::vector<float> keys = c;
            auto pay = iota_payload(n);
            std::vector<float> seen;
            std::vector<int> seen_pay;
            // The callback returns true to go on. It records the element before it decides, so
            // even a stop of 0 sees one element. Stopping early is not a failure: the walk must
            // still return 1.
            ASSERT_EQ(KZcalc_qsortf_walk(keys.data(), pay.data(), n, [&](float k, int p) {
                          seen.push_back(k);
                          seen_pay.push_back(p);
                          return static_cast<int>(seen.size()) < stop;
                      }),
                      1);
            // The number of visits expected: at least one, because the callback records first, and
            // at most n. For n = 9 and stop = 14 it would be 9.
            const int k = std::max(1, std::min(stop, n));
            // The clamp gives 1 for an empty array although nothing can be visited, so this case
            // has to be settled before k is used.
            if (n == 0) {
                EXPECT_TRUE(seen.empty());
                continue;
            }
            ASSERT_EQ(static_cast<int>(seen_pay.size()), k);
            EXPECT_EQ(seen_pay, std::vector<int>(pw.begin(), pw.begin() + k));
            EXPECT_EQ(std::memcmp(seen.data(), want.data(), k * sizeof(float)), 0);  // NaN and -0 by their bits
            // backward: the same order from its end
            keys = c;
            pay = iota_payload(n);
            seen.clear();
            seen_pay.clear();
            ASSERT_EQ(KZcalc_qsortf_walk_back(keys.data(), pay.data(), n, [&](float k, int p) {
                          seen.push_back(k);
                          seen_pay.push_back(p);
                          return static_cast<int>(seen.size()) < stop;
                      }),
                      1);
            ASSERT_EQ(static_cast<int>(seen_pay.size()), k);
            // Backward means the exact reverse of the forward sequence, ties included, and not a
            // separate descending sort. Three equal keys that go forward as 0, 2, 1 must come back
            // as 1, 2, 0.
            EXPECT_EQ(seen_pay, std::vector<int>(pw.rbegin(), pw.rbegin() + k));
            EXPECT_EQ(std::memcmp(seen.data(), std::vector<float>(want.rbegin(), want.rbegin() + k).data(),
                                  k * sizeof(float)),
                      0);
        }
    }
}

TEST(CalcSort, EmptyAndSingleArraysAreUntouched) {
    int k = 42, p = 7;
    EXPECT_EQ(KZcalc_qsort(&k, &p, 1), 1);
    EXPECT_EQ(KZcalc_qsort(nullptr, nullptr, 0), 1);
    EXPECT_EQ(KZcalc_qsort3(nullptr, nullptr, 0), 1);
    EXPECT_EQ(k, 42);
    EXPECT_EQ(p, 7);
}

// Random arrays with many ties: every sort orders its keys and keeps key and payload together.
TEST(CalcSort, RandomArraysAreOrderedWithTheirPayloads) {
    std::mt19937 rng(12345);
    for (int n : {2, 3, 5, 17, 100, 1001}) {
        std::vector<int> k(n), k2(2 * n), k3(3 * n);
        std::vector<float> kf(3 * n);
        // Seven possible values force ties from n = 17 on. The pairs below have 9 possible values
        // and the triples 27, so their later components often decide the order.
        for (auto& v : k) v = static_cast<int>(rng() % 7);
        for (auto& v : k2) v = static_cast<int>(rng() % 3);
        for (auto& v : k3) v = static_cast<int>(rng() % 3);
        for (auto& v : kf) v = static_cast<float>(rng() % 4) * 0.5f;
        const auto k0 = k, k20 = k2, k30 = k3;
        const auto kf0 = kf;
        auto p = iota_payload(n), p2 = iota_payload(n), p3 = iota_payload(n), pf = iota_payload(n);
        ASSERT_EQ(KZcalc_qsort(k.data(), p.data(), n), 1);
        ASSERT_EQ(KZcalc_qsort2(k2.data(), p2.data(), n), 1);
        ASSERT_EQ(KZcalc_qsort3(k3.data(), p3.data(), n), 1);
        // Component 2 is the most significant here, then 1, then 0. The ordering check below has
        // to read the triples back in that same sequence.
        const int zyx[3] = {2, 1, 0};
        ASSERT_EQ(KZcalc_qsortf3(kf.data(), pf.data(), n, zyx), 1);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(k[i], k0[p[i]]);
            for (int c = 0; c < 2; ++c) EXPECT_EQ(k2[2 * i + c], k20[2 * p2[i] + c]);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(k3[3 * i + c], k30[3 * p3[i] + c]);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(kf[3 * i + c], kf0[3 * pf[i] + c]);
            if (i == 0) continue;
            EXPECT_LE(k[i - 1], k[i]);
            // Asking that the current tuple is not less than the previous one allows equal
            // neighbours.
            EXPECT_FALSE(std::lexicographical_compare(&k2[2 * i], &k2[2 * i + 2], &k2[2 * i - 2], &k2[2 * i]));
            EXPECT_FALSE(std::lexicographical_compare(&k3[3 * i], &k3[3 * i + 3], &k3[3 * i - 3], &k3[3 * i]));
            const float a[3] = {kf[3 * i - 1], kf[3 * i - 2], kf[3 * i - 3]};
            const float b[3] = {kf[3 * i + 2], kf[3 * i + 1], kf[3 * i]};
            EXPECT_FALSE(std::lexicographical_compare(b, b + 3, a, a + 3)) << "z, y, x order at " << i;
        }
        // The payload must still be a permutation. Without this check a sort that duplicated one
        // element and lost another could pass the order and pairing checks above.
        std::sort(p.begin(), p.end());
        EXPECT_EQ(p, iota_payload(n));
    }
}

TEST(CalcSort, SearchesFindKeysAndRefuseEmptyArrays) {
    // The value 3 is stored twice and is not looked up, so the test leaves open which duplicate
    // this search returns. Absent keys give -1, whether below, above or between the stored values.
    const int v[] = {1, 3, 3, 5, 8};
    EXPECT_EQ(KZcalc_bsearch(1, v, 5), 0);
    EXPECT_EQ(KZcalc_bsearch(8, v, 5), 4);
    EXPECT_EQ(KZcalc_bsearch(5, v, 5), 3);
    EXPECT_EQ(KZcalc_bsearch(0, v, 5), -1);
    EXPECT_EQ(KZcalc_bsearch(9, v, 5), -1);
    EXPECT_EQ(KZcalc_bsearch(4, v, 5), -1);
    EXPECT_EQ(KZcalc_bsearch(1, v, 0), -1);

    const float f[] = {0, 1, 2, 3, 4};
    // Unlike the integer search, this one does not refuse values outside the array: -1 gives index
    // 0 and 5 gives 4. The index need not be that of the closest element, as 1.5 gives 0.
    const std::pair<float, int> near[] = {{1.5f, 0}, {2.5f, 3}, {3.5f, 3}, {-1.f, 0}, {5.f, 4}, {2.f, 2}};
    for (auto [x, want] : near) EXPECT_EQ(KZcalc_bsearchf(&x, f, 5), want) << x;
    float x0 = 1;
    EXPECT_EQ(KZcalc_bsearchf(&x0, f, 0), -1);

    // Seven sorted triples: 2,0,0 fills rows 2 to 4 and 5,1,1 rows 5 and 6. The _first variant
    // must return the start of a run, 2 and 5. The plain search may return another row of it,
    // which is why 2,0,0 is accepted anywhere from 2 to 4.
    const int t[] = {1, 2, 3, 1, 2, 4, 2, 0, 0, 2, 0, 0, 2, 0, 0, 5, 1, 1, 5, 1, 1};
    const int k200[] = {2, 0, 0}, k511[] = {5, 1, 1}, k201[] = {2, 0, 1}, k123[] = {1, 2, 3}, k000[] = {0, 0, 0};
    EXPECT_EQ(KZcalc_bsearch3_first(k200, t, 7), 2);
    EXPECT_EQ(KZcalc_bsearch3_first(k511, t, 7), 5);
    EXPECT_EQ(KZcalc_bsearch3_first(k201, t, 7), -1);
    EXPECT_EQ(KZcalc_bsearch3_first(k123, t, 7), 0);
    EXPECT_EQ(KZcalc_bsearch3(k511, t, 7), 6);
    EXPECT_EQ(KZcalc_bsearch3(k123, t, 7), 0);
    const int hit = KZcalc_bsearch3(k200, t, 7);
    EXPECT_TRUE(hit >= 2 && hit <= 4);
    EXPECT_EQ(KZcalc_bsearch3(k201, t, 7), -1);
    EXPECT_EQ(KZcalc_bsearch3(k000, t, 7), -1);
    EXPECT_EQ(KZcalc_bsearch3(k123, t, 0), -1);
    EXPECT_EQ(KZcalc_bsearch3_first(k123, t, 0), -1);
}

TEST(CalcSort, IntervalSearchGivesIntervalAndFraction) {
    const float g[] = {0, 1, 2, 3};
    const double gd[] = {0, 1, 2, 3};
    struct Case {
        double x;
        int idx;
        double frac;
    };
    // A grid point can be reported from either side: 1 is the start of interval 1 with fraction 0,
    // and 2 is the end of that same interval with fraction 1. Interpolation gives the same value
    // both ways. Outside the grid the index is -1 and the fraction is set to 0, replacing the 9
    // stored beforehand.
    const Case cases[] = {{0, 0, 0},   {0.5, 0, 0.5}, {1, 1, 0},  {2, 1, 1},
                          {2.5, 2, 0.5}, {3, 2, 1},   {3.5, -1, 0}, {-0.1, -1, 0}};
    for (const auto& c : cases) {
        float xf = static_cast<float>(c.x), ff = 9;
        EXPECT_EQ(KZcalc_binsearch_interval(&xf, g, 4, &ff), c.idx) << c.x;
        EXPECT_FLOAT_EQ(ff, static_cast<float>(c.frac)) << c.x;
        double ffd = 9;
        EXPECT_EQ(KZcalc_binsearch_intervald(&c.x, gd, 4, &ffd), c.idx) << c.x;
        EXPECT_DOUBLE_EQ(ffd, c.frac) << c.x;
    }
    float x = 0, f = 9;
    EXPECT_EQ(KZcalc_binsearch_interval(&x, g, 1, &f), -1);
    EXPECT_EQ(f, 0.f);
    // a grid that is not ascending ends the search instead of looping
    const float bad[] = {0, 5, 1, 3};
    x = 2;
    const int r = KZcalc_binsearch_interval(&x, bad, 4, &f);
    // No particular interval is required for such a grid; that the call returns at all is the main
    // point.
    EXPECT_GE(r, -1);
}
