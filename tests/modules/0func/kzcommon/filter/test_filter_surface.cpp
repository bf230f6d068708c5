/*
 * Checks surface extraction, ring growth, plane sections, offsetting and the splitting of contact
 * nodes on models small enough to work out by hand. Two tetrahedra with a common face serve most
 * extraction and section cases, and a larger model with contact, truss and gap entries drives the
 * separation tests. Masks hold one byte per node, solid or group. Returned arrays and filled mesh
 * records have to be freed by the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "filter/KZfilter.h"

namespace {
// Takes over p: the values are copied and the C heap block is freed, so the pointer must not be
// used after the call.
std::vector<int> take(int* p, int n) {
    std::vector<int> v(p, p + n);
    std::free(p);
    return v;
}
// The two solids share the face (1, 2, 3). Passing a solid count of 1 uses the first one alone.
const int kTwoTets[] = {0, 1, 2, 3, 1, 2, 3, 4};
}  // namespace

TEST(FilterExtract, OuterFacesWithTheirSolids) {
    int n, *seq, *tris;
    // A null mask selects all solids.
    ASSERT_EQ(KZfilter_extract_surf(4, 1, kTwoTets, nullptr, &n, &seq, &tris), 1);
    EXPECT_EQ(n, 4);
    // With P, Q, S, T = 0, 1, 2, 3 the faces come in the order (P, Q, S), (P, S, T), (P, T, Q),
    // (Q, T, S).
    EXPECT_EQ(take(tris, 12), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2}));
    EXPECT_EQ(take(seq, 4), (std::vector<int>{0, 0, 0, 0}));
    ASSERT_EQ(KZfilter_extract_surf(5, 2, kTwoTets, nullptr, &n, &seq, &tris), 1);
    // Both solids have 8 faces together. The shared one drops out on each side, which leaves 6.
    EXPECT_EQ(n, 6);
    std::free(seq);
    std::free(tris);
    const unsigned char second[2] = {0, 1}, none[2] = {0, 0};
    ASSERT_EQ(KZfilter_extract_surf(5, 2, kTwoTets, second, &n, &seq, &tris), 1);
    // With solid 0 masked out, the shared face has no partner and counts as outer, so solid 1
    // shows all 4. seq still holds the number in the full solid list, 1, not a position among the
    // selected solids.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(take(seq, 4), (std::vector<int>{1, 1, 1, 1}));
    std::free(tris);
    // An empty selection is an error here, not an empty surface.
    EXPECT_EQ(KZfilter_extract_surf(5, 2, kTwoTets, none, &n, &seq, &tris), -1);

    unsigned char mask[6];
    // Filling with 7 shows that the call writes each entry, also the 0 for node 5, which no solid
    // uses.
    std::memset(mask, 7, sizeof mask);
    ASSERT_EQ(KZfilter_extract_surfnodes(6, 2, kTwoTets, mask), 1);
    EXPECT_EQ(std::vector<unsigned char>(mask, mask + 6), (std::vector<unsigned char>{1, 1, 1, 1, 1, 0}));
    // an inner node is no surface node: a node enclosed by four tetrahedra
    const int star[] = {0, 1, 2, 4, 0, 2, 3, 4, 0, 3, 1, 4, 1, 3, 2, 4};
    ASSERT_EQ(KZfilter_extract_surfnodes(5, 4, star, mask), 1);
    EXPECT_EQ(mask[4], 0);
    EXPECT_EQ(mask[0], 1);
    EXPECT_EQ(KZfilter_extract_surfnodes(3, 1, kTwoTets, mask), -1);  // node 3 beyond 3 nodes
}

TEST(FilterExtract, FacesOnGivenNodesAndBorderNodes) {
    const int pairs[] = {0, 9, 1, 6, 2, 7, 0, 5, 40, 1};
    int n, *m;
    // The pairs map a node to its partner. Node 0 appears twice and the later partner, 5, replaces
    // 9. Node 40 lies beyond the 4 nodes and is ignored. Only the face (0, 1, 2) has all its nodes
    // mapped, and the result lists it followed by its partners 5, 6, 7.
    ASSERT_EQ(KZfilter_extract_surf_matchs(4, 1, 5, kTwoTets, pairs, &n, &m), 1);
    EXPECT_EQ(take(m, 6 * n), (std::vector<int>{0, 1, 2, 5, 6, 7}));
    ASSERT_EQ(KZfilter_extract_surf_matchs(4, 1, 0, kTwoTets, pairs, &n, &m), 1);
    EXPECT_EQ(m, nullptr);

    const int closed[] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    unsigned char mask[5];
    // In a closed surface each edge belongs to two triangles, so no node lies on a border.
    ASSERT_EQ(KZfilter_extract_edgenodes(4, 4, closed, mask), 1);
    EXPECT_EQ(std::vector<unsigned char>(mask, mask + 4), (std::vector<unsigned char>{0, 0, 0, 0}));
    ASSERT_EQ(KZfilter_extract_edgenodes(4, 1, closed, mask), 1);
    EXPECT_EQ(std::vector<unsigned char>(mask, mask + 4), (std::vector<unsigned char>{1, 1, 1, 0}));
    // two triangles with the shared edge in opposite directions: only the shared edge is inner
    const int quad[] = {0, 1, 2, 2, 1, 3, 4, 4, 4};
    // The count of 2 leaves the third triangle unread. Nodes 1 and 2 are ends of the inner edge,
    // but they also lie on border edges such as (0, 1) and (2, 0), so they are marked too.
    ASSERT_EQ(KZfilter_extract_edgenodes(5, 2, quad, mask), 1);
    EXPECT_EQ(std::vector<unsigned char>(mask, mask + 4), (std::vector<unsigned char>{1, 1, 1, 1}));
}

TEST(FilterExtract, RingGrowthOverAFan) {
    std::vector<int> tris;
    // Six triangles around node 0; the modulo closes the fan with (0, 6, 1). The triangle (7, 8,
    // 9) touches none of them.
    for (int i = 1; i <= 6; ++i) tris.insert(tris.end(), {0, i, i % 6 + 1});
    tris.insert(tris.end(), {7, 8, 9});
    unsigned char mask[10] = {1};
    int n, *list;
    // The first argument picks the result: 0 gives the seeds together with the nodes reached, 1
    // gives the rest. Seeds are entries of 1, and reached nodes are marked 2 in the caller's mask,
    // so the calls below depend on this one.
    ASSERT_EQ(KZfilter_expansion_shell_node(0, 10, 7, tris.data(), mask, &n, &list), 1);
    EXPECT_EQ(take(list, n), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mask[3], 2);
    ASSERT_EQ(KZfilter_expansion_shell_node(1, 10, 7, tris.data(), mask, &n, &list), 1);
    EXPECT_EQ(take(list, n), (std::vector<int>{7, 8, 9}));  // grown nodes hold 2: nothing more grows
    ASSERT_EQ(KZfilter_expansion_shell_cell(0, 7, tris.data(), mask, &n, &list), 1);
    EXPECT_EQ(take(list, n), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(KZfilter_expansion_shell_cell(1, 7, tris.data(), mask, &n, &list), 1);
    EXPECT_EQ(take(list, n), (std::vector<int>{6}));
}

TEST(FilterExtract, GroupsJoinedByCoincidingTriangles) {
    const int tris[] = {0, 1, 2, 2, 1, 0, 3, 4, 5, 5, 3, 4, 6, 7, 8, 0, 1, 9};
    const int group[] = {0, 1, 1, 2, 3, 3};
    unsigned char mask[4];
    // Triangles coincide when they have the same three nodes in any order. Group 0 joins 1 through
    // (0, 1, 2), and 1 joins 2 through (3, 4, 5). Group 3 shares only the edge (0, 1) and stays
    // out.
    ASSERT_EQ(KZfilter_extract_match_shell(6, 4, tris, group, mask), 1);
    EXPECT_EQ(std::vector<unsigned char>(mask, mask + 4), (std::vector<unsigned char>{1, 1, 1, 0}));
    ASSERT_EQ(KZfilter_extract_match_shell(0, 4, tris, group, mask), 1);
    // Without triangles the mask is set to 1 even for group 3, which the call before had left at
    // 0.
    EXPECT_EQ(mask[3], 1);
}

TEST(FilterSlice, SectionPointsAreSharedPerEdge) {
    float coords[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    int sol[8];
    std::memcpy(sol, kTwoTets, sizeof sol);
    KfilterMesh mesh{5, 2, 0, 0, coords, sol, nullptr, nullptr, nullptr};
    struct Case {
        std::vector<float> values;
        int nsolid_used, points, tris, quads;
    };
    const Case cases[] = {
        {{1, 0, 1, 1, 1}, 1, 3, 1, 0},  // Q below
        {{0, 0, 1, 1, 1}, 1, 4, 0, 1},  // P and Q below
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 1, 0, 0, 0},  // at the level counts as above
        {{1, 0, 1, 1, 1}, 2, 4, 2, 0},  // the shared edges give one point each
    };
    for (const auto& c : cases) {
        mesh.nsolid = c.nsolid_used;
        KfilterMesh sec;
        // The section must leave nshell alone, so a value set beforehand has to survive the call.
        sec.nshell = 77;
        ASSERT_EQ(KZfilter_slice_solid2plane(&mesh, nullptr, c.values.data(), 0.5f, &sec), 1);
        EXPECT_EQ(sec.nnodes, c.points);
        // The section reuses the mesh fields: nsolid counts its triangles and nrubb its quads.
        EXPECT_EQ(sec.nsolid, c.tris);
        EXPECT_EQ(sec.nrubb, c.quads);
        EXPECT_EQ(sec.nshell, 77);
        if (c.tris == 1) {
            // edges (Q, P), (Q, T), (Q, S) cut halfway
            EXPECT_EQ(std::vector<int>(sec.solist, sec.solist + 3), (std::vector<int>{0, 1, 2}));
            const float want[] = {0.5f, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0};
            for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(sec.coords[i], want[i]);
            // soprop tells which solid a section triangle was cut from.
            EXPECT_EQ(sec.soprop[0], 0);
        }
        if (c.tris == 2) {
            // In the last case node 1 alone is below. Solid 0 is cut on edges to 0, 2 and 3, and
            // solid 1 on edges to 2, 3 and 4, so two triangles use 4 points instead of 6.
            EXPECT_EQ(sec.soprop[1], 1);
        }
        KZfilter_struct_mesh_free(&sec);
    }
    const unsigned char none[2] = {0, 0};
    KfilterMesh sec;
    const float v[] = {1, 0, 1, 1, 1};
    // Selecting no solid gives an empty section and success, unlike the surface extraction, which
    // returns -1.
    ASSERT_EQ(KZfilter_slice_solid2plane(&mesh, none, v, 0.5f, &sec), 1);
    EXPECT_EQ(sec.coords, nullptr);
}

TEST(FilterSlice, OffsetAlongAveragedNormals) {
    const float coords[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5};
    const int tris[] = {0, 1, 2, 0, 2, 3};
    float* out = nullptr;
    // Both triangles lie in the plane z = 0 with normal (0, 0, 1), so their nodes rise by exactly
    // 2 and keep x and y. Node 4 belongs to no triangle and has no normal, so it stays where it
    // is.
    ASSERT_EQ(KZfilter_offset_surf(5, 2, coords, tris, 2.0f, &out), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[3 * i], coords[3 * i]);
        EXPECT_FLOAT_EQ(out[3 * i + 2], 2.0f);
    }
    EXPECT_EQ(out[12], 5.0f);
    std::free(out);
    // With no triangles the result is a plain copy of the coordinates, and the triangle list may
    // be null.
    ASSERT_EQ(KZfilter_offset_surf(5, 0, coords, nullptr, 2.0f, &out), 1);
    EXPECT_EQ(std::memcmp(out, coords, sizeof coords), 0);
    std::free(out);
    EXPECT_EQ(KZfilter_offset_surf(0, 0, coords, nullptr, 2.0f, &out), -1);
}

namespace {

// Uses malloc because the arrays go into a record that KZfilter_struct_detailmesh_free releases;
// memory from new[] would not match.
int* ints(std::initializer_list<int> v) {
    int* p = static_cast<int*>(std::malloc(sizeof(int) * v.size()));
    std::copy(v.begin(), v.end(), p);
    return p;
}

// A model with a master (property 3) and a slave (property 12) solid sharing the face (1, 2, 3),
// a rubber solid (property 25) on node 1, a dropped solid (property 100) with nodes 8 and 9 of its
// own, two shells (the second unwanted by the last key entry), a contact, a truss and a gap.
std::unique_ptr<KfilterDetailMesh> model(bool with_specs) {
    auto d = std::make_unique<KfilterDetailMesh>();
    KZfilter_struct_detailmesh_init(d.get());
    const float xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 2, 0, 0, 2, 1, 0, 2, 0, 1, 3, 3, 3, 4, 4, 4};
    d->nnodes = 10;
    d->coords = static_cast<float*>(std::malloc(sizeof xyz));
    std::memcpy(d->coords, xyz, sizeof xyz);
    d->nsolid = 4;
    d->solist = ints({0, 1, 2, 3, 1, 2, 3, 4, 1, 5, 6, 7, 5, 8, 9, 6});
    d->sokind = ints({0, 1, 2, 3});
    d->nkind = 4;
    // Solid i has kind i, and this table turns the kind into a property. A test can therefore
    // change the property of a solid without touching the solid list.
    d->kind2prop = ints({3, 12, 25, 100});
    d->nshell = 2;
    d->shlist = ints({0, 1, 2, 0, 2, 3});
    d->shkind = ints({0, -1, 0, 5});
    d->nshkey = 3;
    // Triples of two kinds and a wanted flag, to be matched with the pairs in shkind. The second
    // shell, (0, 5), matches the last two triples, first with 1 and then with 0, and the later one
    // counts.
    d->shkeylists = ints({0, -1, 1, 0, 5, 1, 0, 5, 0});
    if (with_specs) {
        d->nspeckey = 3;
        // The contact entry names properties 3 and 12 and gives one triangle for each side, both
        // on the same nodes 1, 2, 3. These are the nodes that have to be split.
        d->spec[0] = {{3, 12}, 2, {1, 1}, ints({1, 2, 3}), ints({1, 2, 3})};
        // A truss from node 1 to node 4. The second list gives the property at each end, 3 and 12,
        // which decides which copy of a split node the end goes to.
        d->spec[1] = {{0, 0}, 4, {1, 2}, ints({1, 4}), ints({3, 12})};
        d->spec[2] = {{3, 0}, 1, {1, 0}, ints({0}), nullptr};
    }
    return d;
}

}  // namespace

TEST(FilterSeparate, ContactNodesSplitAndGroupsBuilt) {
    auto d = model(true);
    KfilterMesh mesh;
    auto spec = std::make_unique<KfilterSpec>();
    ASSERT_EQ(KZfilter_separate_and_reconstruct_create(d.get(), &mesh, spec.get()), 1);
    // The input model itself grows: nodes 10, 11 and 12 are copies of 1, 2 and 3, which is why
    // node 10 has the x of node 1.
    EXPECT_EQ(d->nnodes, 13);  // one new node per shared node
    EXPECT_EQ(d->coords[3 * 10], 1.0f);
    // kept: 0-7 and the new nodes 10-12 (as 8-10); 8 and 9 dropped with their solid
    EXPECT_EQ(mesh.nnodes, 11);
    EXPECT_EQ(mesh.nsolid, 3);
    EXPECT_EQ(mesh.nrubb, 1);
    // The master solid moves to the new nodes, while the slave and the rubber solid keep node 1.
    // Dropping nodes 8 and 9 then shifts 10, 11, 12 down to 8, 9, 10.
    EXPECT_EQ(std::vector<int>(mesh.solist, mesh.solist + 12), (std::vector<int>{0, 8, 9, 10, 1, 2, 3, 4, 1, 5, 6, 7}));
    // Properties are stored as one bit each, so property 12 appears as 1 << 12.
    EXPECT_EQ(std::vector<int>(mesh.soprop, mesh.soprop + 3), (std::vector<int>{1 << 3, 1 << 12, 1 << 25}));
    ASSERT_EQ(mesh.nshell, 1);
    // The kept shell has kind 0, the kind of the master solid, and so follows it to the new nodes.
    EXPECT_EQ(std::vector<int>(mesh.shlist, mesh.shlist + 3), (std::vector<int>{0, 8, 9}));
    EXPECT_EQ(spec->bones_solid[3], 1);
    // Property 12 is recorded at index 2 of its table, and property 25 at index 5 of the rubber
    // table.
    EXPECT_EQ(spec->others_solid[2], 1);
    EXPECT_EQ(spec->rubb_solid[5], 1);
    EXPECT_EQ(spec->bones_shell[3], 1);

    ASSERT_EQ(spec->ntouchs, 1);
    EXPECT_EQ(std::vector<int>(spec->touchmlist[0], spec->touchmlist[0] + 3), (std::vector<int>{8, 9, 10}));
    EXPECT_EQ(std::vector<int>(spec->touchslist[0], spec->touchslist[0] + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(spec->ntouch_all, 2);
    ASSERT_EQ(spec->ntrussgrp, 1);
    // The end at node 1 has property 3 and moves to the copy, 8. Node 4 was not split and keeps
    // its number.
    EXPECT_EQ(std::vector<int>(spec->trusslist[0], spec->trusslist[0] + 2), (std::vector<int>{8, 4}));
    ASSERT_EQ(spec->nseppair, 3);
    // Each pair is the new node followed by the node it was copied from, in the final numbering.
    EXPECT_EQ(std::vector<int>(spec->seppairs, spec->seppairs + 6), (std::vector<int>{8, 1, 9, 2, 10, 3}));

    ASSERT_EQ(spec->ngaps, 1);
    EXPECT_EQ(spec->gandlist[0][0], 0);
    EXPECT_EQ(spec->gandlist[0][1], 0);
    const float r = 1 / std::sqrt(3.0f);
    // Three faces of the master solid meet at node 0, one in each coordinate plane, so the
    // averaged normal has equal parts. The absolute value leaves its direction open.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::fabs(spec->ganorm[0][c]), r, 1e-6);
    // The three faces at node 0 have area 0.5 each. The two sides of the gap carry 0.75 each,
    // which adds up to the same 1.5.
    EXPECT_NEAR(spec->gaarea[0][0], 0.75f, 1e-6);
    EXPECT_NEAR(spec->gaarea[0][1], 0.75f, 1e-6);

    KZfilter_struct_mesh_free(&mesh);
    KZfilter_struct_spec_free(spec.get());
    KZfilter_struct_detailmesh_free(d.get());
}

TEST(FilterSeparate, PlainModelsAndFailures) {
    auto d = model(false);
    KfilterMesh mesh;
    auto spec = std::make_unique<KfilterSpec>();
    ASSERT_EQ(KZfilter_separate_and_reconstruct_create(d.get(), &mesh, spec.get()), 1);
    EXPECT_EQ(mesh.nsolid, 3);
    // Without a contact entry no node is split: 10 nodes less the two of the dropped solid.
    EXPECT_EQ(mesh.nnodes, 8);
    EXPECT_EQ(spec->ngaps + spec->ntouchs + spec->ntrussgrp + spec->nseppair, 0);
    EXPECT_EQ(spec->seppairs, nullptr);
    // mesh is filled again below, so its arrays have to be released first.
    KZfilter_struct_mesh_free(&mesh);

    // an inner node has no outer face of its own: the default normal and no area
    const float xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.2f, 0.2f, 0.2f};
    int star[] = {0, 1, 2, 4, 0, 2, 3, 4, 0, 3, 1, 4, 1, 3, 2, 4};
    KfilterMesh m{5, 4, 0, 0, const_cast<float*>(xyz), star, nullptr, nullptr, nullptr};
    // Both sides of the pair name node 4, which the four tetrahedra enclose completely.
    const int pair[2] = {4, 4};
    float n[3], a[2];
    ASSERT_EQ(KZfilter_separate_and_reconstruct_normarea(&m, pair, n, a), 1);
    EXPECT_EQ(n[2], 1.0f);
    EXPECT_EQ(a[0], 0.0f);

    // no solid with a property in 0 to 99
    for (int k = 0; k < d->nkind; ++k) d->kind2prop[k] = 100;
    EXPECT_EQ(KZfilter_separate_and_reconstruct_create(d.get(), &mesh, spec.get()), -1);
    // A failed call leaves no coordinate array behind in mesh.
    EXPECT_EQ(mesh.coords, nullptr);
    // a contact list naming a node beyond the model
    d->kind2prop[0] = 3;
    // The line above made solid 0 usable again, so the failure now comes from the contact list:
    // the nodes run from 0 to 9 and the list names 99.
    d->nspeckey = 1;
    d->spec[0] = {{3, 12}, 2, {1, 0}, ints({1, 2, 99}), nullptr};
    EXPECT_EQ(KZfilter_separate_and_reconstruct_create(d.get(), &mesh, spec.get()), -1);
    KZfilter_struct_detailmesh_free(d.get());
}
