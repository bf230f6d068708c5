/*
 * Runs the filter library's containers and mesh rebuilding on small hand-made inputs and compares
 * the results with exact expected values. The record tests release structs twice, the hash and
 * list tests check duplicates, shared buckets and listing order, and the reconstruct tests
 * renumber nodes, group solids and derive boundary triangles. Arrays that the library returns
 * belong to the caller, so most are handed to a helper that copies and frees them in one step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "filter/KZfilter.h"

namespace {
// Frees p after copying, so p must come from the C heap and must not be used again. n has to be
// the true length of the array.
std::vector<int> take(int* p, int n) {
    std::vector<int> v(p, p + n);
    std::free(p);
    return v;
}
}  // namespace

TEST(FilterRecords, FreeIsRepeatableAndKeepsCounts) {
    KfilterMesh m;
    KZfilter_struct_mesh_init(&m);
    m.nnodes = 3;
    m.coords = static_cast<float*>(std::calloc(9, sizeof(float)));
    // The second call relies on the first one having set the freed pointer to null. nnodes stays
    // 3, so after a free a count does not tell whether its array still exists.
    KZfilter_struct_mesh_free(&m);
    KZfilter_struct_mesh_free(&m);
    EXPECT_EQ(m.coords, nullptr);
    EXPECT_EQ(m.nnodes, 3);

    auto* d = new KfilterDetailMesh;
    KZfilter_struct_detailmesh_init(d);
    d->nspeckey = 1;
    d->spec[0].type = 4;
    d->spec[0].counts[0] = 1;
    d->spec[0].list1 = static_cast<int*>(std::calloc(2, sizeof(int)));
    KZfilter_struct_detailmesh_free(d);
    KZfilter_struct_detailmesh_free(d);
    EXPECT_EQ(d->spec[0].list1, nullptr);
    // Unlike nspeckey, the counts inside an entry are cleared together with its lists.
    EXPECT_EQ(d->spec[0].counts[0], 0);
    EXPECT_EQ(d->nspeckey, 1);
    delete d;

    auto* s = new KfilterSpec;
    KZfilter_struct_spec_init(s);
    s->ngaps = 1;
    s->gandlist[0] = static_cast<int*>(std::calloc(2, sizeof(int)));
    s->seppairs = static_cast<int*>(std::calloc(2, sizeof(int)));
    KZfilter_struct_spec_free(s);
    KZfilter_struct_spec_free(s);
    EXPECT_EQ(s->gandlist[0], nullptr);
    EXPECT_EQ(s->ngaps, 1);
    delete s;
}

TEST(FilterHash, PairModesValuesAndListing) {
    KfilterHash h;
    KZfilter_hash_init(&h);
    // n and pairs start with values that an empty table must not return, so the checks for 0 and
    // null show that the call wrote both.
    int n = -1, *pairs = reinterpret_cast<int*>(&n);
    ASSERT_EQ(KZfilter_hash_count_key(&h, &n, &pairs), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(pairs, nullptr);

    const int a[2] = {7, 3}, b[2] = {3, 7};
    const float pt[3] = {1, 2, 3};
    // Mode 0 ignores the order of the two nodes. Adding returns the value stored for the key, so
    // the second add gives 11 and not its own 12.
    EXPECT_EQ(KZfilter_hash_add_points(a, 0, 11, pt, &h), 11);
    EXPECT_EQ(KZfilter_hash_add_points(b, 0, 12, pt, &h), 11);  // same edge: first value kept
    EXPECT_EQ(KZfilter_hash_search(b, 0, &h), 11);
    // Adding returns 0 both for a new key and for one already present. Only the listing at the
    // end, with three pairs, shows that (7, 3) was not stored twice.
    EXPECT_EQ(KZfilter_hash_add_key(a, 2, &h), 0);   // mode 2 keeps (7, 3): a second entry
    EXPECT_EQ(KZfilter_hash_add_key(b, 1, &h), 0);   // mode 1 normalises (3, 7) to (7, 3): present
    EXPECT_EQ(KZfilter_hash_search(b, 2, &h), 11);   // (3, 7) as given is the mode-0 entry
    const int c[2] = {103, 1};
    EXPECT_EQ(KZfilter_hash_add_key(c, 2, &h), 0);
    // Mode 0 looks for the smaller node first, so it searches (1, 103) and misses the entry that
    // mode 2 stored as (103, 1).
    EXPECT_EQ(KZfilter_hash_search(c, 0, &h), -1);
    ASSERT_EQ(KZfilter_hash_count_key(&h, &n, &pairs), 1);
    // bucket 3 holds (103, 1) newest then (3, 7); bucket 7 holds (7, 3)
    EXPECT_EQ(take(pairs, 2 * n), (std::vector<int>{103, 1, 3, 7, 7, 3}));
    KZfilter_hash_free(&h);
}

TEST(FilterHash, AdjacencyWalkAndValueLists) {
    KfilterSpecHash* t = nullptr;
    ASSERT_EQ(KZfilter_spechash_init(6, &t), 1);
    // 0 - 3 - 1 - 4 chain; 2 and 5 joined but not to 0
    const int links[][2] = {{4, 1}, {1, 3}, {3, 0}, {2, 5}, {3, 0}};
    // The links come out of chain order, and (3, 0) comes twice. The repeat also returns 1 but
    // must not add a second neighbour, which the count over the list of entry 3 checks.
    for (auto& l : links) ASSERT_EQ(KZfilter_spechash_add(l, t), 1);
    int n03 = 0;
    for (auto* it = t[3].list; it; it = it->next) n03 += it->group == 0;
    EXPECT_EQ(n03, 1);
    KZfilter_spechash_calcall(6, t);
    // State 2 marks what can be reached from entry 0: 0 to 3, 3 to 1, 1 to 4. Entries 2 and 5 are
    // linked only to each other and stay 0.
    const int want[6] = {2, 2, 0, 2, 2, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i].state, want[i]) << i;
    KZfilter_spechash_free(6, &t);
    EXPECT_EQ(t, nullptr);

    ASSERT_EQ(KZfilter_spechash_init(3, &t), 1);
    KZfilter_spechash_calcall(3, t);  // entry 0 isolated
    // The start entry is marked even when it has no links.
    EXPECT_EQ(t[0].state, 2);
    EXPECT_EQ(t[1].state, 0);
    KZfilter_spechash_free(3, &t);

    KfilterLists l;
    KZfilter_lists_init(&l);
    // The return value is the running number of stored items over all keys, hence 1, 2, 3.
    EXPECT_EQ(KZfilter_lists_add_numeric(5, 1, 10, &l), 1);
    EXPECT_EQ(KZfilter_lists_add_numeric(1005, 2, 20, &l), 2);  // same bucket, other key
    EXPECT_EQ(KZfilter_lists_add_numeric(5, 3, 30, &l), 3);
    int n, *v1, *v2;
    ASSERT_EQ(KZfilter_lists_get_values(&l, 5, &n, &v1, &v2), 1);
    // Values come back newest first, and v1 and v2 stay in step: (3, 30), then (1, 10). The item
    // of key 1005 must not show up although it shares the bucket.
    EXPECT_EQ(take(v1, n), (std::vector<int>{3, 1}));
    EXPECT_EQ(take(v2, 2), (std::vector<int>{30, 10}));
    ASSERT_EQ(KZfilter_lists_get_values(&l, 6, &n, &v1, &v2), 1);
    // An unknown key is a success with no values and a null array, not a failure.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(v1, nullptr);
    KZfilter_lists_free(&l);
}

TEST(FilterReconstruct, UnusedNodesAreDropped) {
    // Node 0 at (9, 9, 9) is in no element. Dropping it shifts nodes 1 to 4 down to 0 to 3, so the
    // shell (4, 3, 2) becomes (3, 2, 1) and the first coordinate is that of old node 1.
    float coords[15] = {9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    int sol[4] = {1, 2, 3, 4};
    int sh[3] = {4, 3, 2};
    KfilterMesh in{5, 1, 0, 1, coords, sol, nullptr, sh, nullptr}, out;
    ASSERT_EQ(KZfilter_reconstruct_mesh(&in, &out), 1);
    EXPECT_EQ(out.nnodes, 4);
    EXPECT_EQ(std::vector<int>(out.solist, out.solist + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(out.shlist, out.shlist + 3), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(out.coords[0], 0.0f);
    EXPECT_EQ(out.coords[11], 1.0f);
    KZfilter_struct_mesh_free(&out);
    KfilterMesh none{5, 0, 0, 0, coords, nullptr, nullptr, nullptr, nullptr};
    // 0 stands for a mesh without elements, apart from -1 for bad input.
    EXPECT_EQ(KZfilter_reconstruct_mesh(&none, &out), 0);
    // The mesh record points at sol, so this changes its solid as well. With 5 nodes the highest
    // valid number is 4.
    sol[3] = 5;  // beyond the nodes
    EXPECT_EQ(KZfilter_reconstruct_mesh(&in, &out), -1);
    EXPECT_EQ(out.coords, nullptr);
    EXPECT_EQ(out.nnodes, 0);
}

TEST(FilterReconstruct, FaceAndNodeClusters) {
    // solid 0 and 3 share a face; solid 1 shares only an edge with 0; solid 2 is apart and
    // shares a face with solid 4; solid 5 shares only a node with 2.
    const int solist[] = {
        0, 1, 2, 3,     // 0
        0, 1, 10, 11,   // 1: edge (0, 1) with solid 0
        20, 21, 22, 23, // 2
        1, 2, 3, 4,     // 3: face (1, 2, 3) with solid 0
        21, 22, 23, 24, // 4: face (21, 22, 23) with solid 2
        20, 30, 31, 32, // 5: node 20 with solid 2
    };
    int nc, *list, *of;
    ASSERT_EQ(KZfilter_reconstruct_cluster(6, solist, &nc, &list, &of), 1);
    EXPECT_EQ(nc, 4);
    const auto l = take(list, 24);
    const auto o = take(of, 6);
    // Both results are in cluster order, not input order: solids 0, 3, 1, 2, 4, 5 with clusters 0,
    // 0, 1, 2, 2, 3. That is why solid 3 follows solid 0 in the list.
    EXPECT_EQ(o, (std::vector<int>{0, 0, 1, 2, 2, 3}));
    EXPECT_EQ(std::vector<int>(l.begin(), l.begin() + 8), (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(l.begin() + 12, l.begin() + 20),
              (std::vector<int>{20, 21, 22, 23, 21, 22, 23, 24}));

    int nn, *lab;
    // Here one common node is enough to join. Solids 0, 1 and 3 get label 1, and solids 2, 4 and 5
    // get label 2. Labels start at 1 because 0 marks an unused node.
    ASSERT_EQ(KZfilter_reconstruct_clusternode(40, 6, solist, &nn, &lab), 1);
    EXPECT_EQ(nn, 2);
    const auto lv = take(lab, 40);
    EXPECT_EQ(lv[0], 1);
    EXPECT_EQ(lv[11], 1);
    EXPECT_EQ(lv[32], 2);
    EXPECT_EQ(lv[5], 0);  // used by no solid

    ASSERT_EQ(KZfilter_reconstruct_cluster(0, nullptr, &nc, &list, &of), 1);
    EXPECT_EQ(nc, 0);
    EXPECT_EQ(list, nullptr);
}

TEST(FilterReconstruct, BoundaryTrianglesCarryBothKinds) {
    const int two[] = {0, 1, 2, 3, 1, 2, 3, 4};
    struct Case {
        int n;
        std::vector<int> kinds;
        int shells;
    };
    // One tetrahedron has 4 faces. Two of the same kind lose the shared face on both sides, 8 - 2
    // = 6, while two of different kinds keep it once for each side, which gives 8.
    const Case cases[] = {{1, {5}, 4}, {2, {5, 5}, 6}, {2, {5, 6}, 8}};
    for (const auto& c : cases) {
        int ns, *sl, *sk;
        ASSERT_EQ(KZfilter_reconstruct_solid2shell(c.n, two, c.kinds.data(), &ns, &sl, &sk), 1);
        EXPECT_EQ(ns, c.shells);
        const auto tris = take(sl, 3 * ns);
        const auto kinds = take(sk, 2 * ns);
        std::multiset<std::pair<int, int>> pairs;
        // Each pair is the triangle's own kind and the kind on its other side, with -1 for
        // outside.
        for (int i = 0; i < ns; ++i) pairs.insert({kinds[2 * i], kinds[2 * i + 1]});
        if (c.shells == 8) {
            EXPECT_EQ(pairs.count({5, 6}), 1u);
            EXPECT_EQ(pairs.count({6, 5}), 1u);
            // the shared face twice, with opposite orientation
            for (int i = 0; i < ns; ++i) {
                // P, Q, S and T are a solid's nodes in their listed order, so solid 0 has P = 0
                // and solid 1 has P = 1.
                std::vector<int> t(tris.begin() + 3 * i, tris.begin() + 3 * i + 3);
                if (kinds[2 * i + 1] == 6) {
                    EXPECT_EQ(t, (std::vector<int>{1, 3, 2}));  // face (Q, T, S) of solid 0
                } else if (kinds[2 * i + 1] == 5) {
                    EXPECT_EQ(t, (std::vector<int>{1, 2, 3}));  // face (P, Q, S) of solid 1
                }
            }
        } else {
            EXPECT_EQ(pairs.count({5, -1}), static_cast<std::size_t>(ns));
        }
    }
}
