// Mesh-block group, field sets and the surface-mesh summary.
#include <cstdlib>
#include <cstring>

#include "forms/KZforms_mesh.h"
#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// V source that SetUp parses, so the member names and array sizes here are what the KZvacs_ calls
// find or miss. fields has 14 elements for 7 slots: 0 to 6 belong to the roi side and 7 to 13 to
// the import side, so field 9 is import slot 2. points takes its first dimension from npoints, and
// impname holds 7 * 20 = 140 names in one flat list. Changing a size here changes which calls in
// the tests below must fail.
const char* kMblock = R"V(
group KmultiBase_fields : Mesh { float one_color[3]; int visible; double trans; };
group KmultiBase_impParts {
  int ngroup; string imp_name[20]; int nodearr[20]; int shellarr[20]; float baseaxis[20][6];
  float centre[20][3]; float disppos[20][3]; float dispsiz[20]; float localvec[20][9];
  float centre_org[20][3]; float localvec_org[20][9];
};
group KmultiBase {
  int roigrp[7]; int impgrp[7]; int mstype[7]; double capa_org[7]; double capa_cal[7]; string roi_name[7];
  KmultiBase_fields fields[14]; KmultiBase_impParts impParts[7];
  int total_grp; int total_nnodes; int total_nshell; int npoints; float points[npoints][3];
};
KmultiBase mb;
group Kfieldset { int nfield = 3; KmultiBase_fields fields[nfield]; };
Kfieldset fs;
group KmeshForm {
  int roi_grp[7]; int roi_nnodes[7]; int roi_nshell[7]; int imp_grp[7]; int imp_nnodes[7]; int imp_nshell[7];
  string roiname[7]; string impname[140];
};
KmeshForm meshform;
)V";

// gtest builds a new fixture object for each test, so the groups are loaded and mb is looked up
// again each time. Function-level static buffers do outlive a test, which is why the tests fill
// them before use.
class Mblock : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        // The definitions must be loaded before obj can find the instance mb that they declare.
        load(kMblock);
        mb = obj("mb");
    }
    // Gives slot s a mesh of nn nodes and one cell set of nc cells.
    void mesh(int s, int nn, int nc) {
        // The slot is fetched through the set variant because the mesh is then written through the
        // returned handle. ncell_sets has to become 1 before the path cell_set[0].ncells is looked
        // up, as that element is what the last line writes to. A failed ASSERT here leaves this
        // helper but not the calling test, which runs on.
        OMobj_id f = OMnull_obj;
        ASSERT_EQ(KZvacs_set_mblock_field(mb, s, &f), 1);
        ASSERT_EQ(OMset_name_long_val(f, OMstr_to_name("nnodes"), nn), 1);
        ASSERT_EQ(OMset_name_int_val(f, OMstr_to_name("ncell_sets"), 1), 1);
        ASSERT_EQ(OMset_long_val(OMfind_str_subobj(f, "cell_set[0].ncells", OM_OBJ_RW), nc), 1);
    }
    OMobj_id mb;
};

// Rows are 21 bytes: 20 characters and a terminator. The struct is made of char arrays alone and
// so has no padding, which lets the tests set and compare it whole with memset and memcmp.
struct Names {
    char roi[7][21];
    char imp[7][20][21];
};

TEST_F(Mblock, EveryItemRoundTripsIntoItsOwnMember) {
    int roigrp[7], impgrp[7], mstype[7];
    double org[7], cal[7];
    fill(roigrp, 7), fill(impgrp, 7), fill(mstype, 7), fill(org, 7), fill(cal, 7);
    ASSERT_EQ(KZvacs_set_mblock_group(mb, roigrp, impgrp, mstype, org, cal), 1);
    // Reading two members by name, past the getter, catches a setter and getter that agree with
    // each other but use the wrong member.
    EXPECT_EQ(values(mb, "capa_cal")[6], cal[6]);
    EXPECT_EQ(values(mb, "impgrp")[0], impgrp[0]);
    int r2[7], i2[7], m2[7];
    double o2[7], c2[7];
    ASSERT_EQ(KZvacs_get_mblock_group(mb, r2, i2, m2, o2, c2), 1);
    EXPECT_EQ(0, std::memcmp(r2, roigrp, sizeof r2));
    EXPECT_EQ(0, std::memcmp(i2, impgrp, sizeof i2));
    EXPECT_EQ(0, std::memcmp(m2, mstype, sizeof m2));
    EXPECT_EQ(0, std::memcmp(o2, org, sizeof o2));
    EXPECT_EQ(0, std::memcmp(c2, cal, sizeof c2));

    // memcmp looks at all 21 bytes of each row, including those behind the terminator. n is
    // cleared here and back starts zeroed as a static, so the tails match as long as the getter
    // leaves nothing but zeros there.
    static Names n, back;
    std::memset(&n, 0, sizeof n);
    for (int i = 0; i < 7; ++i) {
        std::snprintf(n.roi[i], 21, "roi%d", i);
        for (int j = 0; j < 20; ++j) std::snprintf(n.imp[i][j], 21, "imp%d_%d", i, j);
    }
    std::strcpy(n.roi[3], "abcdefghijklmnopqrst");  // 20 characters fill the slot
    ASSERT_EQ(KZvacs_set_mblock_name(mb, n.roi, n.imp), 1);
    ASSERT_EQ(KZvacs_get_mblock_name(mb, back.roi, back.imp), 1);
    EXPECT_EQ(0, std::memcmp(&n, &back, sizeof n));

    int ng = next_int(), nodes[20], shells[20];
    // Flat buffers for the 20 parts of one slot: 20 * 6 = 120 axis values, 20 * 3 = 60 for centres
    // and displacements, 20 * 9 = 180 for the local vectors. They must cover the member sizes in
    // KmultiBase_impParts, since the calls take no lengths.
    float axis[120], centre[60], disp[60], siz[20], lv[180], corg[60], lvorg[180];
    fill(nodes, 20), fill(shells, 20), fill(axis, 120), fill(centre, 60), fill(disp, 60), fill(siz, 20);
    fill(lv, 180), fill(corg, 60), fill(lvorg, 180);
    ASSERT_EQ(KZvacs_set_mblock_impparts(mb, 4, ng, nodes, shells, axis, centre, disp, siz, lv, corg, lvorg), 1);
    int ng2, nodes2[20], shells2[20];
    float axis2[120], centre2[60], disp2[60], siz2[20], lv2[180], corg2[60], lvorg2[180];
    ASSERT_EQ(KZvacs_get_mblock_impparts(mb, 4, &ng2, nodes2, shells2, axis2, centre2, disp2, siz2, lv2, corg2, lvorg2), 1);
    EXPECT_EQ(ng2, ng);
    EXPECT_EQ(0, std::memcmp(nodes2, nodes, sizeof nodes));
    EXPECT_EQ(0, std::memcmp(shells2, shells, sizeof shells));
    EXPECT_EQ(0, std::memcmp(axis2, axis, sizeof axis));
    EXPECT_EQ(0, std::memcmp(centre2, centre, sizeof centre));
    EXPECT_EQ(0, std::memcmp(disp2, disp, sizeof disp));
    EXPECT_EQ(0, std::memcmp(siz2, siz, sizeof siz));
    EXPECT_EQ(0, std::memcmp(lv2, lv, sizeof lv));
    EXPECT_EQ(0, std::memcmp(corg2, corg, sizeof corg));
    EXPECT_EQ(0, std::memcmp(lvorg2, lvorg, sizeof lvorg));

    ASSERT_EQ(KZvacs_set_mblock_info(mb, 3, 4, 5), 1);
    int t[3];
    ASSERT_EQ(KZvacs_get_mblock_info(mb, &t[0], &t[1], &t[2]), 1);
    // Each total gets its own decimal digit, so two swapped values show up: 3, 4, 5 gives 345,
    // while 4, 3, 5 would give 435.
    EXPECT_EQ(t[0] * 100 + t[1] * 10 + t[2], 345);
}

TEST_F(Mblock, LongNamesAreCutAndUnterminatedSlotsNeverOverrun) {
    // The text has 25 characters and is written straight into the group, because a name passed
    // through a Names row could not be longer than 20.
    ASSERT_EQ(OMset_str_array_val(OMfind_str_subobj(mb, "roi_name", OM_OBJ_RW), 2, "0123456789abcdefghijKLMNO"), 1);
    static Names n;
    std::memset(&n, 'x', sizeof n);
    for (int i = 0; i < 7; ++i) {
        n.roi[i][20] = 0;
        for (int j = 0; j < 20; ++j) n.imp[i][j][20] = 0;
    }
    // names of the other slots are unset in a fresh group: give them texts first
    for (int k = 0; k < 7; ++k)
        if (k != 2) OMset_str_array_val(OMfind_str_subobj(mb, "roi_name", OM_OBJ_RW), k, "");
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 20; ++j) {
            // imp_name sits inside each impParts element, so the element handle is fetched first
            // and the 20 names are then set relative to it.
            OMobj_id e = OMnull_obj;
            OMget_array_val(OMfind_str_subobj(mb, "impParts", OM_OBJ_RW), i, &e, OM_OBJ_RW);
            OMset_str_array_val(OMfind_str_subobj(e, "imp_name", OM_OBJ_RW), j, "");
        }
    ASSERT_EQ(KZvacs_get_mblock_name(mb, n.roi, n.imp), 1);
    // Characters 0 to 19 of the 25 are kept, and byte 20 of the row is the terminator, so KLMNO is
    // dropped.
    EXPECT_STREQ(n.roi[2], "0123456789abcdefghij");
    // a slot of 21 characters without its terminator is stored cut at 20
    std::memset(n.roi[5], 'y', 21);
    // Row 5 now runs straight into row 6, which was read back as an empty string. A setter that
    // looked for a terminator instead of stopping at 20 would store 21 letters, and the comparison
    // with 20 would fail.
    ASSERT_EQ(KZvacs_set_mblock_name(mb, n.roi, n.imp), 1);
    // With a null pointer and length 0 the kit hands back the text in a block of its own, which
    // the test must release with free.
    char* text = nullptr;
    ASSERT_EQ(OMget_str_array_val(OMfind_str_subobj(mb, "roi_name", OM_OBJ_RD), 5, &text, 0), 1);
    EXPECT_EQ(std::string(text), std::string(20, 'y'));
    std::free(text);
}

TEST_F(Mblock, ShortKitArraysAndMissingMembersFail) {
    // Each group breaks one condition: Short has an impgrp of 5 where 7 are needed, and Partial
    // ends after impgrp, so mstype cannot be found.
    load("group Short { int roigrp[7]; int impgrp[5]; int mstype[7]; double capa_org[7]; double capa_cal[7]; };"
         "Short sh; group Partial { int roigrp[7]; int impgrp[7]; };  Partial pa;");
    int r[7] = {1, 2, 3, 4, 5, 6, 7}, i[7] = {}, m[7] = {};
    double o[7] = {}, c[7] = {};
    int guard[8];
    std::memset(guard, 0x55, sizeof guard);
    EXPECT_EQ(KZvacs_get_mblock_group(obj("sh"), guard, i, m, o, c), -1);  // impgrp holds 5 of 7
    EXPECT_EQ(KZvacs_set_mblock_group(obj("sh"), r, i, m, o, c), -1);
    // roigrp is written before impgrp fails and is not rolled back, so its last element holds r[6]
    // = 7. A caller that gets -1 must expect a partly updated group.
    EXPECT_EQ(values(obj("sh"), "roigrp")[6], 7);                          // items before the failure stay written
    EXPECT_EQ(KZvacs_set_mblock_group(obj("pa"), r, i, m, o, c), -1);      // no mstype
    // impParts has elements 0 to 6. The null outputs can be passed because the call fails on the
    // element lookup, before it has any part data to store.
    EXPECT_EQ(KZvacs_get_mblock_impparts(mb, 7, &r[0], i, i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr),
              -1);  // no element 7
    OMobj_id f = OMnull_obj;
    // 14 is one past the last field. The handle must still be null afterwards, so a caller cannot
    // go on to use an element that does not exist.
    EXPECT_EQ(KZvacs_get_mblock_field(mb, 14, &f), -1);
    EXPECT_TRUE(OMis_null_obj(f));
}

TEST_F(Mblock, FieldInfoAndRecountCountUsedSlotsWithMeshes) {
    // A nonzero roigrp[i] puts field i in use and a nonzero impgrp[i] puts field 7 + i in use.
    // Here that means fields 0, 2 and 9.
    int roigrp[7] = {1, 0, 1, 0, 0, 0, 0}, impgrp[7] = {0, 0, 1, 0, 0, 0, 0}, z[7] = {};
    double dz[7] = {};
    ASSERT_EQ(KZvacs_set_mblock_group(mb, roigrp, impgrp, z, dz, dz), 1);
    mesh(0, 10, 4);
    mesh(1, 99, 99);  // not in use
    mesh(9, 20, 7);   // import slot 2
    // slot 2 is in use but holds no nodes: an empty mesh, counted 0 as the recount does
    int nn = -1, nc = -1;
    EXPECT_EQ(KZvacs_get_mblock_field_info(mb, 2, &nn, &nc), 1);
    EXPECT_EQ(nn, 0);
    EXPECT_EQ(nc, 0);
    // Field 1 holds 99 nodes and 99 cells but its roigrp entry is 0. The call still succeeds and
    // gives zeros, so a return of 1 does not mean that there is a mesh.
    EXPECT_EQ(KZvacs_get_mblock_field_info(mb, 1, &nn, &nc), 1);
    EXPECT_EQ(nn + nc, 0);
    EXPECT_EQ(KZvacs_get_mblock_field_info(mb, 9, &nn, &nc), 1);
    EXPECT_EQ(nn, 20);
    EXPECT_EQ(nc, 7);
    ASSERT_EQ(KZvacs_set_mblock_reset_info(mb), 1);
    // Fields 0 and 9 count: 10 + 20 = 30 nodes and 4 + 7 = 11 cells. Field 1 is left out for being
    // unused and field 2 for being empty, so the group total is 2 although three fields are in
    // use.
    EXPECT_EQ(geti(mb, "total_grp"), 2);
    EXPECT_EQ(geti(mb, "total_nnodes"), 30);
    EXPECT_EQ(geti(mb, "total_nshell"), 11);
}

TEST_F(Mblock, ResetsClearTheirSlotsAndKeepTheOthers) {
    static Names n;
    std::memset(&n, 0, sizeof n);
    for (int i = 0; i < 7; ++i) {
        std::snprintf(n.roi[i], 21, "r%d", i);
        for (int j = 0; j < 20; ++j) std::snprintf(n.imp[i][j], 21, "p%d%d", i, j);
    }
    ASSERT_EQ(KZvacs_set_mblock_name(mb, n.roi, n.imp), 1);
    int ones[7] = {1, 1, 1, 1, 1, 1, 1};
    double vals[7] = {1, 2, 3, 4, 5, 6, 7};
    // All seven slots are put in use on both sides, so a reset that touches the wrong slot or side
    // leaves a visible 0.
    ASSERT_EQ(KZvacs_set_mblock_group(mb, ones, ones, ones, vals, vals), 1);
    mesh(2, 5, 3);
    mesh(9, 6, 2);

    // Sequence numbers outside 0 to 13 are accepted and give 1 here, unlike
    // KZvacs_set_fieldset_init_seqno, which returns -1 for a number past its end.
    EXPECT_EQ(KZvacs_set_mblock_init_seqno(mb, 14), 1);
    EXPECT_EQ(KZvacs_set_mblock_init_seqno(mb, -1), 1);
    ASSERT_EQ(KZvacs_set_mblock_init_seqno(mb, 9), 1);
    static Names b;
    int r[7], im[7], m[7];
    double o[7], c[7];
    ASSERT_EQ(KZvacs_get_mblock_group(mb, r, im, m, o, c), 1);
    // 9 - 7 = 2, so import slot 2 is cleared while its neighbour 1 and the roi name of slot 2 keep
    // their contents.
    EXPECT_EQ(im[2], 0);
    EXPECT_EQ(im[1], 1);
    ASSERT_EQ(KZvacs_get_mblock_name(mb, b.roi, b.imp), 1);
    EXPECT_STREQ(b.imp[2][5], "");
    EXPECT_STREQ(b.imp[1][5], "p15");
    EXPECT_STREQ(b.roi[2], "r2");
    OMobj_id f = OMnull_obj;
    // The colour is read from field 9 itself, which must come back with its default 0, 1, 1,
    // visible, and with no nodes.
    ASSERT_EQ(KZvacs_get_mblock_field(mb, 9, &f), 1);
    float rgb[3];
    int vis = -1;
    ASSERT_EQ(KZvacs_get_mblock_fieldcolor(f, rgb, &vis), 1);
    EXPECT_EQ(rgb[0], 0.0f);
    EXPECT_EQ(rgb[1], 1.0f);
    EXPECT_EQ(rgb[2], 1.0f);
    EXPECT_EQ(vis, 1);
    EXPECT_EQ(geti(f, "nnodes"), 0);
    int ng;
    int nodes[20], shells[20];
    float axis[120], centre[60], disp[60], siz[20], lv[180], corg[60], lvorg[180];
    ASSERT_EQ(KZvacs_get_mblock_impparts(mb, 2, &ng, nodes, shells, axis, centre, disp, siz, lv, corg, lvorg), 1);
    EXPECT_EQ(ng, 0);
    // Sampled defaults of the import parts. Index 6 * 19 + 5 = 119 is the last axis value. In the
    // 9 values of part 3, offset 4 is on the diagonal of a 3 by 3 matrix and offset 1 is off it,
    // so 1 and 0 fit an identity matrix.
    EXPECT_EQ(axis[6 * 19 + 5], 1.0f);
    EXPECT_EQ(siz[19], 1.0f);
    EXPECT_EQ(lv[9 * 3 + 4], 1.0f);
    EXPECT_EQ(lvorg[9 * 3 + 1], 0.0f);
    // KZvacs_set_mblock_reset_info is not called in this test, so the slot reset has to bring the
    // totals up to date itself. The 6 nodes of field 9 are gone and the 5 of field 2 remain.
    EXPECT_EQ(geti(mb, "total_grp"), 1);  // slot 2 still holds its mesh
    EXPECT_EQ(geti(mb, "total_nnodes"), 5);

    // The first flag clears the roi side and the second, 0 here, leaves the import side alone.
    // That is why im[0] stays 1 and p00 survives while the roi names and values are emptied.
    ASSERT_EQ(KZvacs_set_mblock_initialize(mb, 1, 0), 1);
    ASSERT_EQ(KZvacs_get_mblock_group(mb, r, im, m, o, c), 1);
    // Before the call these four would add up to 1 + 1 + 4 + 5 = 11. None of the stored values is
    // negative, so a member left uncleared cannot cancel out.
    EXPECT_EQ(r[6] + m[0] + o[3] + c[4], 0);
    EXPECT_EQ(im[0], 1);
    ASSERT_EQ(KZvacs_get_mblock_name(mb, b.roi, b.imp), 1);
    EXPECT_STREQ(b.roi[0], "");
    EXPECT_STREQ(b.imp[0][0], "p00");
    ASSERT_EQ(KZvacs_get_mblock_field(mb, 2, &f), 1);
    ASSERT_EQ(KZvacs_get_mblock_fieldcolor(f, rgb, &vis), 1);
    EXPECT_EQ(rgb[0], 0.5f);
    // Field 2 held the last mesh, so clearing the roi side brings the count down to 0, again
    // without a separate recount.
    EXPECT_EQ(geti(mb, "total_grp"), 0);
}

TEST_F(Mblock, FieldSetColoursAndSlotReset) {
    OMobj_id fs = obj("fs");
    OMobj_id f = OMnull_obj;
    ASSERT_EQ(KZvacs_set_fieldset_field(fs, 1, &f), 1);
    const float rgb[3] = {0.1f, 0.2f, 0.3f};
    const float trans = 0.3f;
    ASSERT_EQ(KZvacs_set_fieldset_fieldcolor(f, rgb, 0, &trans), 1);
    float back[3], t2;
    int vis;
    ASSERT_EQ(KZvacs_get_fieldset_fieldcolor(f, back, &vis, &t2), 1);
    EXPECT_EQ(back[2], 0.3f);
    EXPECT_EQ(vis, 0);
    EXPECT_EQ(t2, 0.3f);
    // trans is a double in the group but a float in the interface. Widening 0.3f is exact, so the
    // member equals the widened float and not the double 0.3, and reading it back gives the same
    // float.
    EXPECT_EQ(getr(f, "trans"), static_cast<double>(0.3f));
    // nfield starts at 3, so the valid elements are 0 to 2.
    EXPECT_EQ(KZvacs_set_fieldset_init_seqno(fs, 3), -1);
    ASSERT_EQ(KZvacs_set_fieldset_init_seqno(fs, 1), 1);
    ASSERT_EQ(KZvacs_get_fieldset_fieldcolor(f, back, &vis, &t2), 1);
    // The three colour parts, the visible flag and trans add up to 5, as they do when each is
    // reset to 1.
    EXPECT_EQ(back[0] + back[1] + back[2] + vis + t2, 5.0f);
    int nf = 0;
    ASSERT_EQ(KZvacs_set_fieldset_nfield(fs, 2), 1);
    ASSERT_EQ(KZvacs_get_fieldset_nfield(fs, &nf), 1);
    EXPECT_EQ(nf, 2);
}

TEST_F(Mblock, SummaryNamesArePackedByTheSlotsInUse) {
    OMobj_id g = obj("meshform");
    // roi_grp is a flag per slot, while imp_grp holds the number of import parts in the slot. The
    // group stores names without gaps, so both arrays are needed to find which slot a stored name
    // belongs to.
    int roi_grp[7] = {0, 1, 0, 0, 1, 0, 0}, imp_grp[7] = {0, 0, 3, 0, 0, 2, 0};
    int a[7], b[7], c[7], d[7];
    fill(a, 7), fill(b, 7), fill(c, 7), fill(d, 7);
    static Names n, back;
    std::memset(&n, 0, sizeof n);
    std::strcpy(n.roi[1], "one");
    std::strcpy(n.roi[4], "four");
    std::strcpy(n.imp[2][0], "a"), std::strcpy(n.imp[2][2], "c"), std::strcpy(n.imp[5][1], "e");
    ASSERT_EQ(KZvacs_set_mesh_param(g, roi_grp, a, b, n.roi, imp_grp, c, d, n.imp), 1);
    char* text = nullptr;
    ASSERT_EQ(OMget_str_array_val(obj("meshform.roiname"), 1, &text, 0), 1);
    // Slots 1 and 4 are in use, so their names go to places 0 and 1 of roiname.
    EXPECT_STREQ(text, "four");
    std::free(text);
    text = nullptr;
    ASSERT_EQ(OMget_str_array_val(obj("meshform.impname"), 4, &text, 0), 1);
    // Slot 2 takes places 0 to 2 with its three parts, even though the middle name is empty. Slot
    // 5 goes on at place 3, so its second name is at 3 + 1 = 4.
    EXPECT_STREQ(text, "e");
    std::free(text);
    std::memset(&back, 'z', sizeof back);
    int r[7], a2[7], b2[7], i2[7], c2[7], d2[7];
    ASSERT_EQ(KZvacs_get_mesh_param(g, r, a2, b2, back.roi, i2, c2, d2, back.imp), 1);
    EXPECT_EQ(0, std::memcmp(a2, a, sizeof a));
    EXPECT_EQ(0, std::memcmp(b2, b, sizeof b));
    EXPECT_EQ(0, std::memcmp(c2, c, sizeof c));
    EXPECT_EQ(0, std::memcmp(d2, d, sizeof d));
    EXPECT_STREQ(back.roi[4], "four");
    EXPECT_EQ(back.roi[0][0], 'z');  // rows of slots not in use stay untouched
    EXPECT_STREQ(back.imp[2][2], "c");
    EXPECT_STREQ(back.imp[5][1], "e");
    // Slot 5 has two parts, so the reader fills rows 0 and 1 and leaves row 2 with the filler.
    EXPECT_EQ(back.imp[5][2][0], 'z');

    // part counts above a row of 20 names are refused, on reading as on writing
    imp_grp[0] = 21;
    EXPECT_EQ(KZvacs_set_mesh_param(g, roi_grp, a, b, n.roi, imp_grp, c, d, n.imp), -1);
    // The count is put into the group directly because the setter has just refused it, and the
    // reader must make its own check before it unpacks names.
    ASSERT_EQ(OMset_iarray_val(obj("meshform.imp_grp"), 0, 21), 1);
    EXPECT_EQ(KZvacs_get_mesh_param(g, r, a2, b2, back.roi, i2, c2, d2, back.imp), -1);
    // KmultiBase spells its members roigrp and impgrp, so the lookup of the summary members fails.
    EXPECT_EQ(KZvacs_get_mesh_param(obj("mb"), r, a2, b2, back.roi, i2, c2, d2, back.imp), -1);
}

TEST_F(Mblock, MeshPointsPassToTheGroup) {
    PRJform_mesh rec{};
    rec.npoints = 2;
    // The points must be in a heap block, because a successful call passes its ownership to the
    // group.
    rec.points = static_cast<float*>(std::malloc(6 * sizeof(float)));
    for (int k = 0; k < 6; ++k) rec.points[k] = k + 0.5f;
    ASSERT_EQ(KZvacs_set_mesh_point(mb, &rec), 1);
    // The record's pointer is cleared on success, so the block is no longer reachable through the
    // record and cannot be released twice.
    EXPECT_EQ(rec.points, nullptr);
    auto v = values(mb, "points");
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[5], 5.5);
    PRJform_mesh empty{};
    empty.npoints = 0;
    // With npoints 0 there is nothing to hand over: the pointer stays with the caller, here the
    // address of a local variable, and the group's points array becomes empty.
    float keep = 1;
    empty.points = &keep;
    ASSERT_EQ(KZvacs_set_mesh_point(mb, &empty), 1);
    EXPECT_EQ(empty.points, &keep);
    EXPECT_TRUE(values(mb, "points").empty());

    std::vector<std::string> reports;
    kz::set_check_reporter(nullptr);
    static std::vector<std::string>* sink;
    sink = &reports;
    // The lambda captures nothing and reaches the local vector through the static pointer. The
    // reporter has to be removed before reports goes out of scope, or a later failure would write
    // to a destroyed vector.
    kz::set_check_reporter([](const std::string& t) { sink->push_back(t); });
    PRJform_mesh bad{};
    bad.npoints = 1;
    float pts[3] = {};
    bad.points = pts;
    // Kfieldset has no npoints, so the call stops at the count, before the local array pts could
    // be handed to the kit.
    EXPECT_EQ(KZvacs_set_mesh_point(obj("fs"), &bad), -1);
    kz::set_check_reporter(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("In function `KZvacs_set_mesh_point'"), std::string::npos);
    // The report quotes the failed condition as source text, so renaming obj or dat in
    // KZvacs_set_mesh_point also changes what this test must look for.
    EXPECT_NE(reports[0].find("OMset_name_int_val(obj, OMstr_to_name(\"npoints\"), dat->npoints) != OM_STAT_SUCCESS"),
              std::string::npos);
}

}  // namespace
