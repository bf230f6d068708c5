// The slab model of the material tests as the special-element editor sees it: the surface field "in" (the shell
// triangles), the geometry-before group "iout", the stock of triangles per shell key, the working item in
// "spec_stock", the two display fields and the information group.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "manipul/edt_smat/edt_smat.h"
#include "modules/manipul/matassign_fixture.h"
#include "vacs/KZvacs.h"

// A special-element entry as the tests write and read it.
struct Entry {
    // The types used in these tests are 0 separate nodes, 1 gap, 2 contact and 4 truss; the type
    // decides how many ints one item takes in each list.
    int type = 0;
    int bprop[2] = {0, 0};
    // Counts are in items, not ints: a contact with count1 = 2 and three nodes per face has 6 ints
    // in list1.
    int count1 = 0, count2 = 0;
    std::vector<int> list1, list2;
};

// SetUp() builds the objects from the slab model m. A test then writes special elements with
// list_entries() or working(), runs the code under test on those objects, reads the result back
// with item() or get_entry(), and takes its expected triangles and nodes from surface() and
// nodes_of(), which work from m and not from the stock.
class SpecEditTest : public MatAssignTest {
protected:
    // Materials: kinds 0, 1 bone 1; kind 2 rubber 3; kinds 3, 4 other 1 and bone 2; kind 5 none.
    void SetUp() override {
        MatAssignTest::SetUp();
        m = slab_model();
        // The index is the kind and the value its material code. Kinds 0 and 1 share code 0, so
        // the faces between them lie inside one material.
        build({0, 0, 22, 10, 1, -1});
    }

    void build(const std::vector<int>& kind2prop) {
        load("Field in; Field stock; Field out_geom1; Field out_geom2;");
        put_in();
        geom("iout", static_cast<int>(m.nnodes), kind2prop, m.sokind, m.keys, m.shkind, m.shneighbor);
        OMobj_id st = obj("stock");
        // The stock has no nodes of its own; its triangles carry the node numbers of "in".
        ASSERT_EQ(FLDset_nnodes(st, 0), 1);
        for (size_t k = 0; k < m.keys.size() / 3; ++k) {
            // A set is added for each key, even one without triangles, so that cell set k stays
            // the patch of key k.
            ASSERT_EQ(FLDadd_cell_set(st, "Tri"), 1);
            std::vector<xp_long> conn;
            // A key takes three ints in m.keys, of which the first two, kind and neighbour, pick
            // the triangles here.
            for (size_t t = 0; t < m.shkind.size(); ++t)
                if (m.shkind[t] == m.keys[3 * k] && m.shneighbor[t] == m.keys[3 * k + 1])
                    conn.insert(conn.end(), m.tris.begin() + 3 * t, m.tris.begin() + 3 * t + 3);
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(st, static_cast<int>(k), &cs), 1);
            ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size() / 3)), 1);
            if (!conn.empty()) {
                // conn ends with this pass of the loop, so the field must take its own copy.
                ASSERT_EQ(FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY),
                          1);
            }
        }
        load("group SpecStock { KgeomSpecForm spec[1]; int flag = 0; string flag_str = \"\"; int upd_listno = 0; "
             "int menu_type = 0; int menu_mode = 0; int menu_prop1 = 0; int menu_prop2 = 0; int menu_ncells1 = 0; "
             "int menu_ncells2 = 0; }; SpecStock spec_stock;");
        // The string arrays are dimensioned by the counters in front of them, so with zero counts
        // they start out empty.
        load("group SpecInfo { int sp_nlist = 0; string sp_listlab[sp_nlist]; int sp_nbody = 0; "
             "string sp_bodylist[sp_nbody]; int sp_num1 = 0; string sp_labels1[sp_num1]; int sp_num2 = 0; "
             "string sp_labels2[sp_num2]; }; SpecInfo out_info;");
    }

    void put_in() {
        OMobj_id f = obj("in");
        ASSERT_EQ(FLDset_nnodes(f, m.nnodes), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        std::vector<float> c = m.coord;
        ASSERT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(m.tris.size() / 3)), 1);
        // The connectivity call takes xp_long, so the model's int node numbers are widened first.
        std::vector<xp_long> t(m.tris.begin(), m.tris.end());
        ASSERT_EQ(FLDset_node_connect_w(cs, t.data(), static_cast<xp_long>(t.size()), OM_SET_ARRAY_COPY), 1);
    }

    // ---- entries of the list ("iout") and the working item ("spec_stock", entry 0) ----
    static void put_entry(OMobj_id group, int i, const Entry& e) {
        // Type and properties go in first, because the value call below is handed counts but no
        // type.
        ASSERT_EQ(KZvacs_set_geom_before_spec_param(group, i, e.bprop, e.type), 1);
        int *l1 = nullptr, *l2 = nullptr;
        ASSERT_EQ(KZvacs_setp_geom_before_spec_value(group, i, e.count1, e.count2, &l1, &l2), 1);
        // The copy checks no length: list1 may hold at most count1 items of the type's width. A
        // shorter list leaves the rest of the array as the call returned it.
        if (l1) std::copy(e.list1.begin(), e.list1.end(), l1);
        if (l2) std::copy(e.list2.begin(), e.list2.end(), l2);
        // The arrays are released only after both lists are filled in.
        if (l1) ARRfree(l1);
        if (l2) ARRfree(l2);
    }
    // The checks are EXPECT and not ASSERT because a fatal assertion cannot be used in a function
    // that returns a value.
    static Entry get_entry(OMobj_id group, int i) {
        Entry e;
        int w1 = 0, w2 = 0, *l1 = nullptr, *l2 = nullptr;
        EXPECT_EQ(KZvacs_get_geom_before_spec_param(group, i, e.bprop, &e.type), 1);
        EXPECT_EQ(KZvacs_getp_geom_before_spec_value(group, i, &e.count1, &e.count2, &w1, &w2, &l1, &l2), 1);
        // The widths come from the call, so the length follows the stored type: one gap face with
        // w2 = 3 gives 3 ints in list2.
        if (l1) e.list1.assign(l1, l1 + static_cast<long>(e.count1) * w1);
        if (l2) e.list2.assign(l2, l2 + static_cast<long>(e.count2) * w2);
        if (l1) ARRfree(l1);
        if (l2) ARRfree(l2);
        return e;
    }
    void list_entries(const std::vector<Entry>& entries) {
        set("iout.nspeckey", static_cast<int>(entries.size()));
        // The number of entries is set before this loop, so that entry i exists when it is
        // written.
        for (size_t i = 0; i < entries.size(); ++i) put_entry(obj("iout"), static_cast<int>(i), entries[i]);
    }
    // Flag 10 marks an item being added and not yet changed; pass 11, 20 or 21 for the other
    // states.
    void working(const Entry& e, int flag = 10) {
        put_entry(obj("spec_stock"), 0, e);
        set("spec_stock.flag", flag);
    }
    Entry item() { return get_entry(obj("spec_stock"), 0); }

    // ---- the model ----
    // The shell triangles of the surfaces of material `mat` (all, or the k-th), in stock order.
    std::vector<int> surface(int mat, int part = 0) {
        std::vector<int> out;
        const int nkey = static_cast<int>(m.keys.size() / 3);
        const std::vector<int> k2p = ints("iout.kind2prop");
        int number = 0;
        for (int k = 0; k < nkey; ++k) {
            const int kind = m.keys[3 * k], other = m.keys[3 * k + 1];
            // A key bounds the material when its kind has it and its neighbour does not. With
            // material 0, the key (0, 1) is skipped and (1, 2) is kept. An outer face has
            // neighbour -1, which must not be used as an index.
            if (k2p[kind] != mat || (other >= 0 && k2p[other] == mat)) continue;
            // Counting comes before the test of part, so a surface has the same number whether one
            // or all are asked for. Parts start at 1, and 0 means all.
            ++number;
            if (part != 0 && part != number) continue;
            for (size_t t = 0; t < m.shkind.size(); ++t)
                if (m.shkind[t] == kind && m.shneighbor[t] == other)
                    out.insert(out.end(), m.tris.begin() + 3 * t, m.tris.begin() + 3 * t + 3);
        }
        return out;
    }
    static std::vector<int> nodes_of(const std::vector<int>& faces) {
        // The set sorts the nodes and drops repeats: {5, 2, 7, 2, 5, 9} becomes {2, 5, 7, 9}.
        std::set<int> s(faces.begin(), faces.end());
        return {s.begin(), s.end()};
    }
    // Points into m, so it holds only as long as m.coord is not replaced or resized.
    const float* xyz(int node) const { return &m.coord[3 * static_cast<size_t>(node)]; }

    static KspecSelection side(int s, int material, int part = 0) { return {s, material, part}; }

    SlabModel m;
};
