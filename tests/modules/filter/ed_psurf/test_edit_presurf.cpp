// The pre-surface editor: event derivation, triangles, bands, vertex moves, deletion and undo; the counts
// module "info_presurf".
#include "edit_presurf_fixture.h"

namespace {

TEST(EditPresurfEvent, FirstMatchingTriggerGivesTheEvent) {
    struct Case {
        const char* what;
        int mode;
        void (*set)(KZedit_presurf_triggers&);
        int event;
    };
    const Case cases[] = {
        {"sync wins over a mode change", 6, [](KZedit_presurf_triggers& t) { t.sync_in = t.mode_changed = t.pick_verts = true; }, KZPS_INIT},
        {"mode change wins over a pick", 6, [](KZedit_presurf_triggers& t) { t.mode_changed = t.pick_verts = true; }, KZPS_MODE},
        {"axis pick", 0, [](KZedit_presurf_triggers& t) { t.pick_point = t.chg_pnt1 = true; }, KZPS_AXISPICK},
        {"typed point 2", 0, [](KZedit_presurf_triggers& t) { t.chg_pnt2 = t.axis[0] = true; }, KZPS_CHGPNT2},
        {"align with y", 0, [](KZedit_presurf_triggers& t) { t.axis[1] = t.axis[2] = true; }, KZPS_AXIS_Y},
        {"marker placement", 1, [](KZedit_presurf_triggers& t) { t.disp_sync = t.cent_zero = true; }, KZPS_CENTDISP},
        {"to the centre", 1, [](KZedit_presurf_triggers& t) { t.cent_zero = t.disp_dir_w = true; }, KZPS_TOCENT},
        {"local z along the axis", 1, [](KZedit_presurf_triggers& t) { t.disp_dir_z = true; }, KZPS_DIRZ},
        {"local frame to world", 1, [](KZedit_presurf_triggers& t) { t.disp_dir_w = true; }, KZPS_DIRW},
        {"translate", 2, [](KZedit_presurf_triggers& t) { t.trans[2] = true; }, KZPS_TRANS},
        {"rotate", 3, [](KZedit_presurf_triggers& t) { t.rot[1] = true; }, KZPS_ROTATE},
        {"scale", 4, [](KZedit_presurf_triggers& t) { t.scale_go = true; }, KZPS_SCALE},
        {"offset", 5, [](KZedit_presurf_triggers& t) { t.offs_go = true, t.offsval = 2; }, KZPS_OFFSET},
        {"offset by 0 is nothing", 5, [](KZedit_presurf_triggers& t) { t.offs_go = true; }, KZPS_NONE},
        {"triangle vertex before a clear", 6, [](KZedit_presurf_triggers& t) { t.pick_verts = t.piclear = true; }, KZPS_ADDTRI},
        {"clear in mode 6", 6, [](KZedit_presurf_triggers& t) { t.piclear = true; }, KZPS_CLEAR},
        {"band vertex", 7, [](KZedit_presurf_triggers& t) { t.pick_verts = t.crttri = true; }, KZPS_BAND_COLLECT},
        {"band create", 7, [](KZedit_presurf_triggers& t) { t.crttri = t.piclear = true; }, KZPS_BAND_CREATE},
        {"clear in mode 7", 7, [](KZedit_presurf_triggers& t) { t.piclear = true; }, KZPS_CLEAR},
        {"select vertex", 8, [](KZedit_presurf_triggers& t) { t.pick_verts = t.trans[0] = true; }, KZPS_CHGVERT},
        {"move vertex", 8, [](KZedit_presurf_triggers& t) { t.trans[1] = true; }, KZPS_CHGTRANS},
        {"delete vertex", 9, [](KZedit_presurf_triggers& t) { t.pick_verts = true; }, KZPS_DELPNT},
        {"a point pick in mode 9 is nothing", 9, [](KZedit_presurf_triggers& t) { t.pick_point = true; }, KZPS_NONE},
        {"delete face", 10, [](KZedit_presurf_triggers& t) { t.pick_point = true; }, KZPS_DELFACE},
        {"undo", 11, [](KZedit_presurf_triggers& t) { t.iundo = true; }, KZPS_UNDO},
        {"a trigger of another mode", 2, [](KZedit_presurf_triggers& t) { t.rot[0] = t.iundo = true; }, KZPS_NONE},
        {"mode outside 0-11", 12, [](KZedit_presurf_triggers& t) { t.iundo = t.pick_verts = true; }, KZPS_NONE},
    };
    for (const Case& c : cases) {
        KZedit_presurf_triggers t;
        t.mode = c.mode;
        c.set(t);
        EXPECT_EQ(KZedit_presurf_event(t), c.event) << c.what;
    }
}

TEST_F(EditPresurf, ThreeVertexPicksMakeATriangleWithDefaultsAndUndoRecord) {
    mode(6);
    ASSERT_EQ(pick("pick_verts", {0, 0, 0}), 1) << messages();
    ASSERT_EQ(pick("pick_verts", {10, 0, 0}), 1);
    EXPECT_EQ(geti("ed.stock.tri_no"), 2);
    EXPECT_EQ(out_nodes(), 2);  // two red spheres of the triangle in progress
    ASSERT_EQ(pick("pick_verts", {0, 4, 2}), 1);
    auto s = slot(0);
    EXPECT_EQ(s.nnodes, 3);
    EXPECT_EQ(s.tri, (Ints{0, 1, 2}));
    EXPECT_EQ(used(0), 1);
    EXPECT_EQ(geti("ed.stock.tri_no"), 0);
    EXPECT_EQ(geti("ed.stock.undo_type"), 1);
    EXPECT_EQ(values("ed.stock.undo_create"), (std::vector<double>{0, 0}));
    EXPECT_EQ(out_nodes(), 0);
    // defaults from the triangle's box: axis through its middle from the lowest to the highest z, size 10
    EXPECT_EQ(geti("soff.axis_on"), 1);
    EXPECT_EQ(values("soff.axis_coord"), (std::vector<double>{5, 2, 0, 5, 2, 2}));
    EXPECT_EQ(getr("soff.basesize"), 10);
    EXPECT_EQ(geti("soff.disp_nnodes"), 78);
    // the counts module follows
    EXPECT_EQ(geti("info.info.ngroup"), 1);
    EXPECT_EQ(geti("info.info.sel_ntri"), 1);
    EXPECT_EQ(geti("info.info.all_ntri"), 1);

    // two corners equal to old nodes add one node; a corner 1e-9 off is a new node
    ASSERT_EQ(pick("pick_verts", {10, 0, 0}), 1);
    ASSERT_EQ(pick("pick_verts", {0, 4, 2}), 1);
    ASSERT_EQ(pick("pick_verts", {10, 4, 2}), 1);
    EXPECT_EQ(slot(0).nnodes, 4);
    EXPECT_EQ(slot(0).tri, (Ints{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(values("ed.stock.undo_create"), (std::vector<double>{1, 1}));
    ASSERT_EQ(pick("pick_verts", {1e-9f, 0, 0}), 1);
    ASSERT_EQ(pick("pick_verts", {10, 0, 0}), 1);
    ASSERT_EQ(pick("pick_verts", {0, 0, 1}), 1);
    EXPECT_EQ(slot(0).nnodes, 6);
    // two equal corners that match no old node are two new nodes
    ASSERT_EQ(pick("pick_verts", {20, 0, 0}), 1);
    ASSERT_EQ(pick("pick_verts", {20, 0, 0}), 1);
    ASSERT_EQ(pick("pick_verts", {30, 0, 0}), 1);
    s = slot(0);
    EXPECT_EQ(s.nnodes, 9);
    EXPECT_EQ(Ints(s.tri.end() - 3, s.tri.end()), (Ints{6, 7, 8}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPresurf, BandOfFivePointsKeepsOneWindingAndUndoesAsOne) {
    mode(7);
    const Floats P[5] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    for (const Floats& p : P) ASSERT_EQ(pick("pick_verts", p), 1);
    EXPECT_EQ(geti("ed.stock.bnd_no"), 5);
    EXPECT_EQ(values("ed.stock.bnd_point").size(), 15u);
    EXPECT_EQ(out_nodes(), 5);
    ASSERT_EQ(fire("crttri"), 1) << messages();
    EXPECT_EQ(slot(0).tri, (Ints{0, 1, 2, 2, 1, 3, 2, 3, 4}));  // the middle one with its first corners swapped
    EXPECT_EQ(values("ed.stock.undo_create"), (std::vector<double>{0, 2}));
    EXPECT_EQ(geti("ed.stock.bnd_no"), 0);

    // two collected points make no band
    for (int i = 0; i < 2; ++i) ASSERT_EQ(pick("pick_verts", {5, 5, float(i)}), 1);
    ASSERT_EQ(fire("crttri"), 1);
    EXPECT_EQ(slot(0).ntri, 3);
    EXPECT_EQ(geti("ed.stock.bnd_no"), 0);
    EXPECT_EQ(geti("ed.stock.undo_type"), 0);  // the collection emptied the record

    // a new band, then undo: its triangles and the nodes only they used go
    for (const Floats& p : {Floats{0, 0, 0}, Floats{0, -1, 0}, Floats{1, 0, 0}, Floats{1, -1, 0}})
        ASSERT_EQ(pick("pick_verts", p), 1);
    ASSERT_EQ(fire("crttri"), 1);
    EXPECT_EQ(slot(0).ntri, 5);
    EXPECT_EQ(slot(0).nnodes, 7);
    mode(11);
    ASSERT_EQ(fire("iundo"), 1) << messages();
    EXPECT_EQ(slot(0).ntri, 3);
    EXPECT_EQ(slot(0).nnodes, 5);
    EXPECT_EQ(geti("ed.stock.undo_type"), 0);
    ASSERT_EQ(fire("iundo", 2), 1);  // a second undo does nothing
    EXPECT_EQ(slot(0).ntri, 3);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPresurf, VertexMovesAreUndoneByTheirLastStepOnly) {
    put_slot(0, {0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 2, 0, 1, 1, 0}, {0, 1, 4, 2, 4, 3});
    mode(8);
    // equidistant from nodes 0 and 1: the lower number wins
    ASSERT_EQ(pick("pick_verts", {1, 0, 0}), 1);
    EXPECT_EQ(geti("ed.stock.chg_on"), 1);
    EXPECT_EQ(geti("ed.stock.chg_numb"), 0);
    EXPECT_EQ(out_nodes(), 1);
    ASSERT_EQ(pick("pick_verts", {1, 1.1f, 0}), 1);
    EXPECT_EQ(geti("ed.stock.chg_numb"), 4);
    // inward: the box stays
    ASSERT_EQ(fire("ytrans", 0.5), 1);
    EXPECT_EQ(slot(0).coord[13], 1.5f);
    float box[6];
    ASSERT_EQ(KZvacs_get_multisurfbase_extents(msurf(), 0, box), 1);
    EXPECT_EQ(Floats(box, box + 6), (Floats{0, 0, 0, 2, 2, 0}));
    ASSERT_EQ(fire("xtrans", 2.0), 1);
    ASSERT_EQ(fire("xtrans", 3.0), 1);
    EXPECT_EQ(slot(0).coord[12], 6.0f);
    EXPECT_EQ(values("ed.stock.undo_chgvert"), (std::vector<double>{-3, 0, 0}));
    ASSERT_EQ(KZvacs_get_multisurfbase_extents(msurf(), 0, box), 1);
    EXPECT_EQ(box[3], 6.0f);  // outward: the box widens
    mode(11);
    ASSERT_EQ(fire("iundo"), 1);
    EXPECT_EQ(slot(0).coord[12], 3.0f);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPresurf, VertexAndFaceDeletesWithRingsAndTheirUndo) {
    octahedron(0);
    mode(9);
    // ring 0: the node at +z and its fan of four triangles; the fan's outer nodes stay
    ASSERT_EQ(pick("pick_verts", {0, 0, 0.9f}), 1) << messages();
    auto s = slot(0);
    EXPECT_EQ(s.nnodes, 5);
    EXPECT_EQ(s.ntri, 4);
    EXPECT_EQ(geti("ed.stock.undo_type"), 3);
    EXPECT_EQ(geti("ed.stock.undo_deltri"), 4);
    const auto deleted = values("ed.stock.undo_delverts");
    ASSERT_EQ(deleted.size(), 36u);
    EXPECT_EQ(std::vector<double>(deleted.begin(), deleted.begin() + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    mode(11);
    ASSERT_EQ(fire("iundo"), 1);
    EXPECT_EQ(slot(0).nnodes, 6);
    EXPECT_EQ(slot(0).ntri, 8);

    // ring 1 takes every node: the slot is emptied and the offset group reset
    mode(9);
    set("ed.iloop", 1);
    ASSERT_EQ(pick("pick_verts", {0, 0, 1}), 1);
    EXPECT_EQ(slot(0).nnodes, 0);
    EXPECT_EQ(used(0), 0);
    EXPECT_EQ(geti("msurf.all_ntri"), 0);
    EXPECT_EQ(getr("soff.basesize"), 10);
    EXPECT_EQ(geti("ed.stock.undo_deltri"), 8);

    // 250 rings cannot be grown: the step fails and the slot stays
    octahedron(0);
    set("ed.iloop", 250);
    EXPECT_EQ(pick("pick_verts", {0, 0, 1}), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_presurf : Error!! KZcalc_geoms_tri_point2expand",
                                                   " edit_presurf : Error!! KZfunc_edit_presurf_deled",
                                                   " edit_presurf : Error!! KZfunc_edit_presurf_delpnt"}));
    EXPECT_EQ(slot(0).ntri, 8);
    clear_records();

    // a face delete removes one triangle and only the corners no other uses; later numbers drop
    put_slot(1, {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 0, 6, 5, 0, 5, 6, 0}, {0, 1, 2, 3, 4, 5});
    set("ed.seqno", 1);
    mode(10);
    ASSERT_EQ(pick("pick_point", {0.3f, 0.3f, 0}), 1);
    EXPECT_EQ(slot(1).coord, (Floats{5, 5, 0, 6, 5, 0, 5, 6, 0}));
    EXPECT_EQ(slot(1).tri, (Ints{0, 1, 2}));
    // the only triangle: the slot empties; the undo brings it back with three new nodes and the defaults
    ASSERT_EQ(pick("pick_point", {5, 5, 0}), 1);
    EXPECT_EQ(used(1), 0);
    EXPECT_EQ(geti("soff.axis_on"), 0);
    mode(11);
    ASSERT_EQ(fire("iundo"), 1);
    EXPECT_EQ(slot(1).coord, (Floats{5, 5, 0, 6, 5, 0, 5, 6, 0}));
    EXPECT_EQ(used(1), 1);
    EXPECT_EQ(geti("soff.axis_on"), 1);
    // two centres, (1, 1, 0) and (7, 7, 0), equally near the point: the lower triangle number goes
    put_slot(2, {0, 0, 0, 3, 0, 0, 0, 3, 0, 6, 6, 0, 9, 6, 0, 6, 9, 0}, {0, 1, 2, 3, 4, 5});
    set("ed.seqno", 2);
    mode(10);
    ASSERT_EQ(pick("pick_point", {4, 4, 0}), 1);
    EXPECT_EQ(slot(2).coord, (Floats{6, 6, 0, 9, 6, 0, 6, 9, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPresurf, UndoStaysWithTheSurfaceItWasMadeOn) {
    octahedron(0);
    octahedron(2);
    mode(10);
    ASSERT_EQ(pick("pick_point", {0.3f, 0.3f, 0.3f}), 1);
    EXPECT_EQ(slot(0).ntri, 7);
    set("ed.seqno", 2);
    mode(11);
    ASSERT_EQ(fire("iundo"), 1);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_presurf : Error!! undo is for surface No.0"}));
    EXPECT_EQ(slot(2).ntri, 8);  // the other surface is left alone
    EXPECT_EQ(geti("ed.stock.undo_type"), 3);
    clear_records();
    set("ed.seqno", 0);
    ASSERT_EQ(fire("iundo"), 1);
    EXPECT_EQ(slot(0).ntri, 8);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPresurf, PicksOutsideTheEditableSlotsAreIgnored) {
    mode(6);
    for (int seqno : {7, 8, 9}) {
        set("ed.seqno", seqno);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(pick("pick_verts", {float(i), float(i * i), 0}), 1);
        EXPECT_EQ(geti("ed.stock.tri_no"), 0) << seqno;
        EXPECT_EQ(geti("msurf.all_ntri"), 0) << seqno;
    }
    set("ed.seqno", 0);
    set("ed.pick_active", 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(pick("pick_verts", {float(i), float(i * i), 0}), 1);
    EXPECT_EQ(geti("msurf.all_ntri"), 0);
    // a pick array of fewer than three values is no pick
    set("ed.pick_active", 1);
    ASSERT_EQ(pick("pick_verts", {1, 2}), 1);
    EXPECT_EQ(geti("ed.stock.tri_no"), 0);
    // "tri_no" outside 0-2 in the stock counts as 0
    set("ed.stock.tri_no", 7);
    ASSERT_EQ(pick("pick_verts", {4, 4, 4}), 1);
    EXPECT_EQ(geti("ed.stock.tri_no"), 1);
    EXPECT_EQ(values("ed.stock.tri_point")[0], 4);
    // a clear forgets the vertices in progress
    ASSERT_EQ(fire("piclear"), 1);
    EXPECT_EQ(geti("ed.stock.tri_no"), 0);
    EXPECT_EQ(out_nodes(), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPresurf, InfoCountsTheSelectedSlotOrTheModel) {
    octahedron(3);
    set("info.seqno", 3);
    run();
    EXPECT_EQ(geti("info.info.ngroup"), 1);
    EXPECT_EQ(geti("info.info.active"), 1);
    EXPECT_EQ(geti("info.info.sel_act"), 1);
    EXPECT_EQ(geti("info.info.sel_ntri"), 8);
    set("info.seqno", 2);
    run();
    EXPECT_EQ(geti("info.info.active"), 1);
    EXPECT_EQ(geti("info.info.sel_act"), 0);
    set("info.seqno", 7);
    run();
    EXPECT_EQ(geti("info.info.active"), 0);
    EXPECT_EQ(geti("info.info.sel_act"), 1);
    EXPECT_EQ(geti("info.info.sel_ntri"), 0);
    EXPECT_EQ(geti("info.info.all_ntri"), 8);
    // a slot outside the group fails the size read
    set("info.seqno", 12);
    auto ran = run();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.back().result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" info_presurf : Error!! KZvacs_get_multisurfbase_size"}));
}

}  // namespace
