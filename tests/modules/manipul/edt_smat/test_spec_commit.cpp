// edit_spec_material: committing the working item: the refusals with their reason codes, the cleaning of each
// kind, appending and overwriting the entry under correction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spec_fixture.h"

namespace {

using kz::specmat::SpecItem;

// Each test plants a working item with put_working(), calls commit(), and compares the error code,
// the list in "geom" and the state of the working item. The helpers below cut real triangles out
// of the model, so that the lists lie on the interfaces the cleaning looks for.
class SpecCommit : public SpecTest {
protected:
    // The triangles of the model between these kinds, in the model's order.
    std::vector<int> faces(int kind, int other) {
        std::vector<int> out;
        for (size_t t = 0; t < model.shkind.size(); ++t)
            if (model.shkind[t] == kind && model.shneighbor[t] == other)
                out.insert(out.end(), model.tris.begin() + 3 * t, model.tris.begin() + 3 * t + 3);
        return out;
    }
    // k counts from 0, and the list must hold at least 3 (k + 1) ints.
    static std::vector<int> face(const std::vector<int>& list, int k) {
        return std::vector<int>(list.begin() + 3 * k, list.begin() + 3 * k + 3);
    }
    // The first list is taken by value, so the caller's own stays as it was.
    static std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Commit pressed in the master menu; the errorNo left.
    int commit() {
        {
            // A code left by an earlier commit would be read as the result of this one, so it is
            // cleared first, without running the editor.
            Quiet q(sm);
            set("sm.errorNo", 0);
        }
        set("sm.menu", 1);
        // The change of menu gets its own run, so that the button press that follows is handled
        // with menu 1 already in force.
        run();
        press("menu12_set");
        return geti("sm.errorNo");
    }
};

TEST_F(SpecCommit, ReasonCodesAndCleaningByKind) {
    start();
    // With the default materials, kind 1 is bone 1 (code 0) and kind 2 is other 1 (code 10). iface
    // and back are the same boundary seen from its two sides; outer is the free surface of kind 1.
    const std::vector<int> iface = faces(1, 2), back = faces(2, 1), outer = faces(1, -1);
    ASSERT_FALSE(iface.empty());
    const std::vector<int> f0 = face(iface, 0), f1 = face(iface, 1), o0 = face(outer, 0);
    // From f0 = (a, b, c), rev is (c, b, a), which faces the other way, and rot is (b, c, a),
    // which is the same face started at another corner.
    const std::vector<int> rev = {f0[2], f0[1], f0[0]}, rot = {f0[1], f0[2], f0[0]};
    // on is node 2 + 7 (1 + 3) = 30, at x = 2 between codes 0 and 10. off is node 0 on the outer
    // surface. mid is node 29, at x = 1 between kinds 0 and 1, which share a material.
    const int on = node(2, 1, 1), off = node(0, 0, 0), mid = node(1, 1, 1);
    struct Case {
        const char* what;
        SpecItem item;
        int errorNo;
        std::vector<int> list1, list2;  // the committed lists
    };
    // Rows with an error code leave the expected lists empty because they are not compared. In the
    // row with code 8, the edge 0-1 belongs to all three primary faces. In the rotation row, rot
    // repeats the primary f0 and goes, while rev stays. In the last row, three ends make one pair,
    // so mid and its material 10 are dropped.
    const Case cases[] = {
        {"no node", make(0, 0, 0, 0, 0, {}, {}), 5, {}, {}},
        {"nodes on the outer surface and between kinds of one material", make(0, 0, 0, 2, 0, {off, mid}, {}), 5, {}, {}},
        {"a material with no interface", make(0, 1, 0, 1, 0, {node(5, 1, 1)}, {}), 5, {}, {}},
        {"interface nodes survive, others are dropped", make(0, 0, 0, 3, 0, {off, on, mid}, {}), 0, {on}, {}},
        {"seen from the other material", make(0, 10, 0, 1, 0, {on}, {}), 0, {on}, {}},
        {"an empty gap", make(1, 0, 0, 0, 0, {}, {}), 6, {}, {}},
        {"a gap on the outer surface only", make(1, 0, 0, 3, 1, o0, o0), 6, {}, {}},
        {"a gap keeps its interface faces and their nodes",
         make(1, 0, 0, 4, 2, {off, f0[0], f0[1], f0[2]}, cat(o0, f0)), 0, {f0[0], f0[1], f0[2]}, f0},
        {"a contact without primary faces", make(2, 0, 10, 0, 1, {}, face(back, 0)), 3, {}, {}},
        {"a contact without secondary faces", make(2, 0, 10, 1, 0, f0, {}), 7, {}, {}},
        {"secondary faces that repeat the primary ones", make(2, 0, 10, 2, 1, cat(f0, f1), f1), 7, {}, {}},
        {"a reversed face is no repeat of the primary face", make(2, 0, 10, 1, 2, f0, cat(f0, rev)), 0, f0, rev},
        {"a secondary face repeated in another rotation goes", make(2, 0, 10, 1, 2, f0, cat(rev, rot)), 0, f0, rev},
        {"an edge of three primary faces", make(2, 0, 10, 3, 1, {0, 1, 2, 1, 0, 3, 0, 1, 4}, f1), 8, {}, {}},
        {"a truss without element", make(4, 0, 0, 0, 1, {on}, {0}), 9, {}, {}},
        {"an unpaired last end is dropped", make(4, 0, 0, 1, 3, {on, off, mid}, {0, 0, 10}), 0, {on, off}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty list puts an accepted item at index 0, with a count of exactly 1.
        put_list({});
        // Flag 11 is a changed item in add mode, so the commit appends.
        put_working(c.item, 11);
        EXPECT_EQ(commit(), c.errorNo);
        // A refusal shows only in errorNo; it must not leave an error report as well.
        EXPECT_TRUE(reports().empty()) << messages();
        if (c.errorNo) {
            // refused: nothing written, the working item kept for more editing
            EXPECT_EQ(nspeckey(), 0);
            EXPECT_EQ(geti("sm.spec_stock.flag"), 11);
            EXPECT_EQ(working().list1, c.item.list1);
            continue;
        }
        ASSERT_EQ(nspeckey(), 1);
        const SpecItem e = item(geom_obj(), 0);
        EXPECT_EQ(e.type, c.item.type);
        EXPECT_EQ(e.bprop[0], c.item.bprop[0]);
        EXPECT_EQ(e.bprop[1], c.item.bprop[1]);
        EXPECT_EQ(e.list1, c.list1);
        EXPECT_EQ(e.list2, c.list2);
        // An accepted commit empties the working item and returns to the list menu.
        EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
        EXPECT_EQ(working().count1, 0);
        EXPECT_EQ(geti("sm.menu"), 0);
    }
}

TEST_F(SpecCommit, WithoutNodesSeparateNodesAndGapsAreRefusedAtOnce) {
    // This Mesh has no nodes, so the refusal has its own codes, 1 for nodes and 2 for gaps, in
    // place of the 5 and 6 that cleaning gives.
    load("Mesh model; KgeomBeforeForm geom;");
    sm = add("edit_spec_material", "sm", "in => <-.model; iout => <-.geom; factor_type = 3;");
    put_working(make(0, 0, 0, 1, 0, {3}, {}), 11);
    EXPECT_EQ(commit(), 1);
    put_working(make(1, 0, 0, 1, 1, {0}, {0, 1, 2}), 11);
    EXPECT_EQ(commit(), 2);
    EXPECT_EQ(nspeckey(), 0);
}

TEST_F(SpecCommit, AppendsWhenAddingAndOverwritesTheEntryUnderCorrection) {
    start();
    const int on = node(2, 1, 1), on2 = node(2, 0, 0);
    const SpecItem truss = make(4, 0, 0, 1, 2, {1, 2}, {0, 0});
    // Entry 0 is a truss, whose lists have other widths than those of the node entries written
    // beside it.
    put_list({truss, make(0, 0, 0, 1, 0, {on}, {})});
    put_working(make(0, 0, 0, 1, 0, {on2}, {}), 11);
    EXPECT_EQ(commit(), 0);
    ASSERT_EQ(nspeckey(), 3);
    EXPECT_EQ(item(geom_obj(), 2).list1, (std::vector<int>{on2}));
    // the truss keeps both lists when another entry is written
    EXPECT_EQ(item(geom_obj(), 0).list1, truss.list1);

    // Flag 21 with upd_listno 1 is a changed correction of entry 1, so the count stays at 3 and
    // that entry is replaced.
    put_working(make(0, 10, 0, 2, 0, {on, on2}, {}), 21, 1);
    EXPECT_EQ(commit(), 0);
    ASSERT_EQ(nspeckey(), 3);
    const SpecItem e = item(geom_obj(), 1);
    EXPECT_EQ(e.bprop[0], 10);
    // The nodes keep the order in which they were given, 30 before 2; they are not sorted.
    EXPECT_EQ(e.list1, (std::vector<int>{on, on2}));

    // unchanged under correction: nothing written, the correction ends
    put_working(make(0, 0, 0, 1, 0, {on}, {}), 20, 1);
    // The planted item has material 0 while entry 1 now has 10, so the 10 read next shows that
    // flag 20 wrote nothing.
    EXPECT_EQ(commit(), 0);
    EXPECT_EQ(item(geom_obj(), 1).bprop[0], 10);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
}

}  // namespace
