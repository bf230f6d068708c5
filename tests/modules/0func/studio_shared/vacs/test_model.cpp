// Bone axes, extracted models, clusters and the model summary.
#include <cstring>

#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// V source for the model tests. The lists in KmodelForm and KclusterForm take their lengths from
// the counts in the same group, so the counts must be set before an array is asked for: nshell 7
// makes sh_lists 21 long and nsolid 1 makes so_lists 4 long. KmodelSum has eleven entries, 0 to
// 10.
const char* kModelGroups = R"V(
group KbaxisForm_parts { int axistype; double point[30]; double vector[15]; double alpha[5]; double beta[5]; };
group KbaxisForm { int axis_calc[5]; KbaxisForm_parts parts[5]; };
KbaxisForm baxis;
group KmodelForm {
  int accept = 0; int nnodes = 0; int nshell = 0; int nsolid = 0; int sh_plane = 0; int ngroup = 0;
  int nd_numbs[nnodes]; int nd_group[nnodes]; int sh_numbs[nshell]; int sh_group[nshell]; int sh_lists[3 * nshell];
  int so_numbs[nsolid]; int so_group[nsolid]; int so_lists[4 * nsolid];
  int all_nnodes; int all_nshell; int all_nsolid; int inf_select; int inf_ncells;
};
KmodelForm model;
group KclusterForm {
  int nnodes; int nshell; int nsolid; int ncluster;
  byte nd_faces[nnodes]; int nd_clust[nnodes]; int sh_clust[nshell]; int so_clust[nsolid];
};
KclusterForm cluster;
group KmodelSum { int accept; KmodelForm data[11]; };
KmodelSum modelsum;
)V";

// The groups are loaded anew for each test, so counts and lists set in one test do not reach the
// next.
class Model : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        load(kModelGroups);
    }
};

TEST_F(Model, BoneAxesRoundTripAndReset) {
    OMobj_id g = obj("baxis");
    int calc[5], calc2[5];
    fill(calc, 5);
    ASSERT_EQ(KZvacs_set_baxis_calc(g, calc), 1);
    ASSERT_EQ(KZvacs_get_baxis_calc(g, calc2), 1);
    EXPECT_EQ(0, std::memcmp(calc, calc2, sizeof calc));
    double p[30], v[15], al[5], be[5], p2[30], v2[15], al2[5], be2[5];
    fill(p, 30), fill(v, 15), fill(al, 5), fill(be, 5);
    // Part 4 is the last of five. Filling it also gives the reset further down something to
    // overwrite.
    ASSERT_EQ(KZvacs_set_baxis_parts(g, 4, 3, p, v, al, be), 1);
    int type = 0;
    ASSERT_EQ(KZvacs_get_baxis_parts(g, 4, &type, p2, v2, al2, be2), 1);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(0, std::memcmp(p, p2, sizeof p));
    EXPECT_EQ(0, std::memcmp(v, v2, sizeof v));
    EXPECT_EQ(0, std::memcmp(al, al2, sizeof al));
    EXPECT_EQ(0, std::memcmp(be, be2, sizeof be));
    // One past the last part must be refused.
    EXPECT_EQ(KZvacs_get_baxis_parts(g, 5, &type, p2, v2, al2, be2), -1);

    ASSERT_EQ(KZvacs_set_baxis_init(g), 1);
    ASSERT_EQ(KZvacs_get_baxis_calc(g, calc2), 1);
    // The OR is 0 when each of the five flags is 0, so values of opposite sign cannot hide each
    // other as they could in a sum.
    EXPECT_EQ(calc2[0] | calc2[1] | calc2[2] | calc2[3] | calc2[4], 0);
    ASSERT_EQ(KZvacs_get_baxis_parts(g, 4, &type, p2, v2, al2, be2), 1);
    EXPECT_EQ(type, 0);
    // The defaults are not all zero: the sampled entries of point, and those of vector below, each
    // add up to 1.
    EXPECT_EQ(p2[29] + p2[28] + p2[24], 1.0);
    EXPECT_EQ(v2[14] + v2[13], 1.0);
    EXPECT_EQ(al2[4] + be2[4], 0.0);
    // a reset that cannot write an axis group fails
    load("group Short { int axis_calc[5]; KbaxisForm_parts parts[4]; }; Short sh;");
    // Short has all five axis_calc values but just four parts, so the reset fails when it gets to
    // part 4. KbaxisForm_parts is known here because SetUp loaded it.
    EXPECT_EQ(KZvacs_set_baxis_init(obj("sh")), -1);
}

TEST_F(Model, ExtractedModelListsTotalsAndClear) {
    OMobj_id g = obj("model");
    ASSERT_EQ(KZvacs_set_model_param(g, 1, 2, 7, 1, 2, 3), 1);
    int q[6];
    ASSERT_EQ(KZvacs_get_model_param(g, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5]), 1);
    // Each of the six values has its own decimal place, so a swap of two unequal ones changes the
    // number 127123.
    EXPECT_EQ(q[0] * 100000 + q[1] * 10000 + q[2] * 1000 + q[3] * 100 + q[4] * 10 + q[5], 127123);
    int *a = nullptr, *b = nullptr, *c = nullptr;
    // The setp call gives arrays to write into and the getp call gives them for reading. Each
    // array is released before its pointer is used again, and the values must still be in the
    // group when it is read afterwards.
    ASSERT_EQ(KZvacs_setp_model_shlist(g, &a, &b, &c), 1);
    // These are the last elements for 7 shells: index 6 in the two lists of one value per shell,
    // and 3 * 7 - 1 = 20 in the list of three per shell.
    a[6] = 1, b[6] = 2, c[20] = 3;
    KZvacs_free_array(a), KZvacs_free_array(b), KZvacs_free_array(c);
    ASSERT_EQ(KZvacs_getp_model_shlist(g, &a, &b, &c), 1);
    EXPECT_EQ(a[6] * 100 + b[6] * 10 + c[20], 123);
    KZvacs_free_array(a), KZvacs_free_array(b), KZvacs_free_array(c);
    ASSERT_EQ(KZvacs_setp_model_solist(g, &a, &b, &c), 1);
    // One solid has four list values, so index 3 is the last.
    c[3] = 4;
    KZvacs_free_array(a), KZvacs_free_array(b), KZvacs_free_array(c);
    ASSERT_EQ(KZvacs_setp_model_ndlist(g, &a, &b), 1);
    a[1] = 5, b[1] = 6;
    KZvacs_free_array(a), KZvacs_free_array(b);
    ASSERT_EQ(KZvacs_getp_model_ndlist(g, &a, &b), 1);
    EXPECT_EQ(a[1] * 10 + b[1], 56);
    KZvacs_free_array(a), KZvacs_free_array(b);

    // With a first count of 0, inf_select becomes 7 and inf_ncells takes the second count, 120.
    // With 50 as the first count, inf_select becomes 2 and inf_ncells is 50; neither 120 nor 30 is
    // added to it.
    ASSERT_EQ(KZvacs_set_model_all(g, 0, 120, 0), 1);
    EXPECT_EQ(geti(g, "inf_select"), 7);
    EXPECT_EQ(geti(g, "inf_ncells"), 120);
    ASSERT_EQ(KZvacs_set_model_all(g, 50, 120, 30), 1);
    EXPECT_EQ(geti(g, "inf_select"), 2);
    EXPECT_EQ(geti(g, "inf_ncells"), 50);
    int t[3];
    ASSERT_EQ(KZvacs_get_model_all(g, &t[0], &t[1], &t[2]), 1);
    EXPECT_EQ(t[0] + t[1] + t[2], 200);
    ASSERT_EQ(KZvacs_set_model_clear(g), 1);
    // The member name is streamed into the failure message, since the line number alone would not
    // tell which member kept its value.
    for (const char* n : {"accept", "nnodes", "nshell", "nsolid", "sh_plane", "ngroup", "all_nnodes", "all_nshell",
                          "all_nsolid", "inf_select", "inf_ncells"})
        EXPECT_EQ(geti(g, n), 0) << n;
    // The cluster group has no nd_numbs. Both pointers still hold released addresses from above,
    // so finding them null shows that a failing call clears its outputs.
    EXPECT_EQ(KZvacs_getp_model_ndlist(obj("cluster"), &a, &b), -1);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST_F(Model, ClusterArraysKeepTheirTypes) {
    OMobj_id g = obj("cluster");
    // Counts of 3 nodes, 2 shells and 1 solid set the array lengths, so indices 2, 1 and 0 used
    // below are the last ones.
    ASSERT_EQ(KZvacs_set_cluster_param(g, 3, 2, 1, 4), 1);
    int q[4];
    ASSERT_EQ(KZvacs_get_cluster_param(g, &q[0], &q[1], &q[2], &q[3]), 1);
    EXPECT_EQ(q[0] * 1000 + q[1] * 100 + q[2] * 10 + q[3], 3214);
    // nd_faces is declared as byte, so its array is unsigned char while nd_clust beside it is int.
    // Reading both back shows that neither is handled with the other's element size.
    unsigned char* faces = nullptr;
    int* clust = nullptr;
    ASSERT_EQ(KZvacs_setp_cluster_ndclus(g, &faces, &clust), 1);
    faces[2] = 1, clust[2] = 9;
    KZvacs_free_array(faces), KZvacs_free_array(clust);
    ASSERT_EQ(KZvacs_getp_cluster_ndclus(g, &faces, &clust), 1);
    EXPECT_EQ(faces[2] * 10 + clust[2], 19);
    KZvacs_free_array(faces), KZvacs_free_array(clust);
    int* p = nullptr;
    ASSERT_EQ(KZvacs_setp_cluster_shclus(g, &p), 1);
    p[1] = 2;
    KZvacs_free_array(p);
    ASSERT_EQ(KZvacs_getp_cluster_shclus(g, &p), 1);
    EXPECT_EQ(p[1], 2);
    KZvacs_free_array(p);
    ASSERT_EQ(KZvacs_setp_cluster_soclus(g, &p), 1);
    p[0] = 3;
    KZvacs_free_array(p);
    ASSERT_EQ(KZvacs_getp_cluster_soclus(g, &p), 1);
    EXPECT_EQ(p[0], 3);
    KZvacs_free_array(p);
    // a block that is no kit array is left to its owner: the kit is not handed it
    records.clear();
    int own[4] = {1, 2, 3, 4};
    // own is on the stack, so trying to free it would be an error. The call must leave it as it is
    // and produce no kit message, and the same goes for null.
    KZvacs_free_array(own);
    KZvacs_free_array(nullptr);
    EXPECT_TRUE(records.empty()) << messages();
    EXPECT_EQ(own[3], 4);
}

TEST_F(Model, SummaryCountsStoredEntriesOnly) {
    OMobj_id g = obj("modelsum");
    ASSERT_EQ(KZvacs_set_modelsum_init(g), 1);
    // Entries 0, 3 and 10 get accept 1, one node, two shells and no solids.
    for (int i : {0, 3, 10}) ASSERT_EQ(KZvacs_set_modelsum_param(g, i, 1, 1, 2, 0, 0, 1), 1);
    ASSERT_EQ(KZvacs_set_modelsum_refresh(g), 1);
    int accept = -1;
    ASSERT_EQ(KZvacs_get_modelsum_accep(g, &accept), 1);
    // Three entries were written with accept 1 but the total is 2, so not every one of the eleven
    // entries takes part in the count.
    EXPECT_EQ(accept, 2);
    int *a, *b, *c;
    ASSERT_EQ(KZvacs_set_modelsum_shlist(g, 3, &a, &b, &c), 1);
    // Two shells give 3 * 2 = 6 list values, so index 5 is the last.
    c[5] = 8;
    KZvacs_free_array(a), KZvacs_free_array(b), KZvacs_free_array(c);
    ASSERT_EQ(KZvacs_getp_modelsum_shlist(g, 3, &a, &b, &c), 1);
    EXPECT_EQ(c[5], 8);
    KZvacs_free_array(a), KZvacs_free_array(b), KZvacs_free_array(c);
    ASSERT_EQ(KZvacs_setp_modelsum_ndlist(g, 10, &a, &b), 1);
    b[0] = 4;
    KZvacs_free_array(a), KZvacs_free_array(b);
    ASSERT_EQ(KZvacs_getp_modelsum_ndlist(g, 10, &a, &b), 1);
    EXPECT_EQ(b[0], 4);
    KZvacs_free_array(a), KZvacs_free_array(b);
    // Entry 0 has no solids, and asking for its solid lists must still succeed.
    ASSERT_EQ(KZvacs_set_modelsum_solist(g, 0, &a, &b, &c), 1);
    ASSERT_EQ(KZvacs_getp_modelsum_solist(g, 0, &a, &b, &c), 1);
    KZvacs_free_array(a), KZvacs_free_array(b), KZvacs_free_array(c);
    // The total falls from 2 to 1 with no refresh in between, so clearing an entry also brings the
    // count up to date.
    ASSERT_EQ(KZvacs_set_modelsum_clear(g, 0), 1);
    ASSERT_EQ(KZvacs_get_modelsum_accep(g, &accept), 1);
    EXPECT_EQ(accept, 1);
    // The second init runs on filled entries. Entry 10, the last one, is read back to show that
    // the loop gets to the end.
    ASSERT_EQ(KZvacs_set_modelsum_init(g), 1);
    int q[6];
    ASSERT_EQ(KZvacs_get_modelsum_param(g, 10, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5]), 1);
    EXPECT_EQ(q[0] + q[1] + q[2] + q[3] + q[4] + q[5], 0);
    EXPECT_EQ(KZvacs_get_modelsum_param(g, 11, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5]), -1);
    EXPECT_EQ(KZvacs_set_modelsum_clear(g, 11), -1);
}

}  // namespace
