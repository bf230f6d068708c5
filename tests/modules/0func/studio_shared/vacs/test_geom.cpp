// Geometry groups before material assignment and of the analysis model.
#include <cstring>

#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// Object definitions for the geometry accessors. A list's length is a count from the same group
// times its tuple width, for example 3 values per shell key or 6 per gap shell. In the spec group,
// type4n_list is sized by type4e_val and type4m_list by type4n_val, so the letters of list and
// count don't match there. The truss count defaults to 0, which lets a test read that group before
// anything is written to it.
const char* kGeomGroups = R"V(
group KgeomSpecForm {
  int bprop[2]; int type;
  int type0_val; int type1n_val; int type1c_val; int type2m_val; int type2s_val; int type3_val; int type4e_val;
  int type4n_val;
  int type0_list[type0_val]; int type1n_list[type1n_val]; int type1c_list[3 * type1c_val];
  int type2m_list[3 * type2m_val]; int type2s_list[3 * type2s_val]; int type4n_list[2 * type4e_val];
  int type4m_list[type4n_val];
};
group KgeomBeforeForm {
  int nnodes; int nsolid; int nshell; int nkind; int nneighb; int nshkey; int nspeckey;
  int kind2prop[nkind]; int sokind[nsolid]; int shkind[nshell]; int shneighbor[nneighb]; int shkeylists[3 * nshkey];
  double centre[3]; double matrix[16]; KgeomSpecForm spec[4];
};
KgeomBeforeForm geom;
group KgeomAfterForm_gapgrp {
  int ngapnd; int ngapsh; int gandlist[2 * ngapnd]; float ganorm[3 * ngapnd]; float gaarea[2 * ngapnd];
  int gashlist[6 * ngapsh];
};
group KgeomAfterForm_touchgrp { int ntouch[2]; int touchmlist[3 * ntouch[0]]; int touchslist[3 * ntouch[1]]; };
group KgeomAfterForm_trussgrp { int trussnum = 0; int trusslist[2 * trussnum]; };
group KgeomAfterForm {
  int changed; int nnodes; int nsolid; int nrubb; int nshell; int ngaps[3]; int ntouchs[3]; int ntruss[2]; int nprop;
  int bones_solid[10]; int bones_shell[10]; int others_solid[10]; int others_shell[10]; int rubb_solid[10];
  int soprop[nsolid]; int shprop[nshell];
  KgeomAfterForm_gapgrp gapgrp[2]; KgeomAfterForm_touchgrp touchgrp[2]; int sp_limit[2 * ntouchs[2]];
  KgeomAfterForm_trussgrp trussgrp[2];
};
KgeomAfterForm after;
)V";

// Keeps the ids of the two geometry groups at hand: g for the state before material assignment, a
// for the analysis model. Both are looked up after the definitions are loaded, since they don't
// exist earlier.
class VacsGeom : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        load(kGeomGroups);
        g = obj("geom");
        a = obj("after");
    }
    void shells(const std::vector<std::pair<int, int>>& pairs) {
        const int n = static_cast<int>(pairs.size());
        // Sets the shell and neighbour counts to the number of pairs before fetching the lists,
        // which are sized by them. The kind count is fixed at 3 and the key count starts at 0.
        ASSERT_EQ(KZvacs_set_geom_before_param(g, 10, 0, n, 3, n, 0, 0), 1);
        int *k = nullptr, *nb = nullptr;
        ASSERT_EQ(KZvacs_setp_geom_before_shkind(g, &k), 1);
        ASSERT_EQ(KZvacs_setp_geom_before_shneighbor(g, &nb), 1);
        // Each pair is one shell: its kind first, then its neighbour.
        for (int j = 0; j < n; ++j) k[j] = pairs[j].first, nb[j] = pairs[j].second;
        KZvacs_free_array(k);
        KZvacs_free_array(nb);
    }
    std::vector<int> keys() {
        // The fixture helper returns doubles; converting them lets the tests compare against plain
        // integers.
        std::vector<double> v = values(g, "shkeylists");
        return std::vector<int>(v.begin(), v.end());
    }
    OMobj_id g, a;
};

TEST_F(VacsGeom, BeforeParamMatrixAndSpecParamRoundTrip) {
    int p[7], q[7];
    fill(p, 7);
    ASSERT_EQ(KZvacs_set_geom_before_param(g, p[0], p[1], p[2], p[3], p[4], p[5], p[6]), 1);
    ASSERT_EQ(KZvacs_get_geom_before_param(g, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6]), 1);
    EXPECT_EQ(0, std::memcmp(p, q, sizeof p));
    double c[3], m[16], c2[3], m2[16];
    fill(c, 3), fill(m, 16);
    ASSERT_EQ(KZvacs_set_geom_before_matrix(g, c, m), 1);
    ASSERT_EQ(KZvacs_get_geom_before_matrix(g, c2, m2), 1);
    EXPECT_EQ(0, std::memcmp(c, c2, sizeof c));
    EXPECT_EQ(0, std::memcmp(m, m2, sizeof m));
    int bprop[2] = {5, 6}, b2[2], type;
    // Entry 3 is the last of the four spec entries, which makes 4 the first index that must be
    // refused.
    ASSERT_EQ(KZvacs_set_geom_before_spec_param(g, 3, bprop, 2), 1);
    ASSERT_EQ(KZvacs_get_geom_before_spec_param(g, 3, b2, &type), 1);
    EXPECT_EQ(b2[1] * 10 + type, 62);
    EXPECT_EQ(KZvacs_get_geom_before_spec_param(g, 4, b2, &type), -1);
    int* list = nullptr;
    ASSERT_EQ(KZvacs_setp_geom_before_kind2prop(g, &list), 1);  // nkind from the params above
    // Writes the last entry that the kind count p[3] allows, so a list that is too short would
    // show up here.
    list[p[3] - 1] = 77;
    KZvacs_free_array(list);
    ASSERT_EQ(KZvacs_getp_geom_before_kind2prop(g, &list), 1);
    EXPECT_EQ(list[p[3] - 1], 77);
    KZvacs_free_array(list);
}

TEST_F(VacsGeom, SpecValuesFollowTheirType) {
    int bprop[2] = {1, 2};
    int *l1 = nullptr, *l2 = nullptr;
    // type 1 with counts (0, 5): no first list, a second list of 15 values
    ASSERT_EQ(KZvacs_set_geom_before_spec_param(g, 0, bprop, 1), 1);
    // The second list has three values per item: 5 * 3 = 15, so index 14 is the last one.
    ASSERT_EQ(KZvacs_setp_geom_before_spec_value(g, 0, 0, 5, &l1, &l2), 1);
    EXPECT_EQ(l1, nullptr);
    ASSERT_NE(l2, nullptr);
    for (int k = 0; k < 15; ++k) l2[k] = 100 + k;
    KZvacs_free_array(l2);
    int c1, c2, w1, w2;
    ASSERT_EQ(KZvacs_getp_geom_before_spec_value(g, 0, &c1, &c2, &w1, &w2, &l1, &l2), 1);
    // Packs both counts and both widths into one number: counts 0 and 5 with widths 1 and 3 give
    // 513.
    EXPECT_EQ(c1 * 1000 + c2 * 100 + w1 * 10 + w2, 5 * 100 + 13);
    EXPECT_EQ(l1, nullptr);
    EXPECT_EQ(l2[14], 114);
    KZvacs_free_array(l2);

    // type 4 with 3 elements and no picked nodes: widths (2, 1), no lists; the count function gives (2, 0)
    ASSERT_EQ(KZvacs_set_geom_before_spec_param(g, 1, bprop, 4), 1);
    // A null list doesn't mean a zero count here: the 3 elements are stored and read back although
    // no list is handed out for them.
    ASSERT_EQ(KZvacs_setp_geom_before_spec_value(g, 1, 3, 0, &l1, &l2), 1);
    EXPECT_EQ(l1, nullptr);
    ASSERT_EQ(KZvacs_getp_geom_before_spec_value(g, 1, &c1, &c2, &w1, &w2, &l1, &l2), 1);
    EXPECT_EQ(c1 * 1000 + c2 * 100 + w1 * 10 + w2, 3000 + 21);
    EXPECT_EQ(l1, nullptr);
    ASSERT_EQ(KZvacs_get_geom_before_specnum(g, 1, &c1, &c2, &w1, &w2), 1);
    // The two read functions differ in the second width when no nodes are picked: 1 from the value
    // call, 0 from the count call. Code that uses one can't expect the widths of the other.
    EXPECT_EQ(w1 * 10 + w2, 20);
    // type 3: its count only
    ASSERT_EQ(KZvacs_set_geom_before_spec_param(g, 2, bprop, 3), 1);
    // The second count, 9, is ignored for this type and reads back as 0, and so do both widths.
    ASSERT_EQ(KZvacs_setp_geom_before_spec_value(g, 2, 7, 9, &l1, &l2), 1);
    ASSERT_EQ(KZvacs_getp_geom_before_spec_value(g, 2, &c1, &c2, &w1, &w2, &l1, &l2), 1);
    EXPECT_EQ(c1 * 1000 + c2 * 100 + w1 * 10 + w2, 7000);
    // an unknown type clears every count and fails
    ASSERT_EQ(KZvacs_set_geom_before_spec_param(g, 0, bprop, 7), 1);
    // Entry 0 still holds the count 5 from the type 1 case above, so the 0 found below shows that
    // the failing call cleared it.
    EXPECT_EQ(KZvacs_setp_geom_before_spec_value(g, 0, 2, 2, &l1, &l2), -1);
    OMobj_id e = OMnull_obj;
    ASSERT_EQ(OMget_array_val(OMfind_str_subobj(g, "spec", OM_OBJ_RD), 0, &e, OM_OBJ_RD), 1);
    EXPECT_EQ(geti(e, "type1c_val"), 0);
    EXPECT_EQ(KZvacs_get_geom_before_specnum(g, 0, &c1, &c2, &w1, &w2), -1);
    // reset of an entry
    ASSERT_EQ(KZvacs_set_geom_before_spec_init(g, 2), 1);
    ASSERT_EQ(KZvacs_getp_geom_before_spec_value(g, 2, &c1, &c2, &w1, &w2, &l1, &l2), 1);
    // After the reset the entry has type 0, both counts are 0 and the widths are 1 and 0, hence
    // 10.
    EXPECT_EQ(c1 * 1000 + c2 * 100 + w1 * 10 + w2, 10);
    int b2[2], type;
    ASSERT_EQ(KZvacs_get_geom_before_spec_param(g, 2, b2, &type), 1);
    EXPECT_EQ(b2[0] + b2[1] + type, 0);
}

TEST_F(VacsGeom, ShellKeyRebuild) {
    // Five shells hold three different pairs, since (1, -1) and (0, 2) each appear twice.
    shells({{1, -1}, {0, 2}, {1, -1}, {1, 0}, {0, 2}});
    ASSERT_EQ(KZvacs_set_geom_before_shkeylists(g), 1);
    // A key is stored as kind, neighbour and -1. The order matters to this check: the keys of kind
    // 0 precede those of kind 1, but (1, 0) comes before (1, -1) although the latter was met
    // first.
    EXPECT_EQ(keys(), (std::vector<int>{0, 2, -1, 1, 0, -1, 1, -1, -1}));
    // Kind 100 is above the kind count of 3 and still gets its key. It comes out ahead of kind 0,
    // so callers can't count on keys sorted by kind.
    shells({{0, 5}, {100, 5}});
    ASSERT_EQ(KZvacs_set_geom_before_shkeylists(g), 1);
    EXPECT_EQ(keys(), (std::vector<int>{100, 5, -1, 0, 5, -1}));
    // a negative kind has no bucket: refused, nothing changed
    shells({{2, 1}, {-3, 1}});
    EXPECT_EQ(KZvacs_set_geom_before_shkeylists(g), -1);
    EXPECT_EQ(geti(g, "nshkey"), 0);
    ASSERT_EQ(KZvacs_set_geom_before_param(g, 10, 0, 0, 3, 0, 0, 0), 1);
    // No shells is not an error but has its own result, 0, as opposed to 1 for a rebuilt list and
    // -1 for a refusal.
    EXPECT_EQ(KZvacs_set_geom_before_shkeylists(g), 0);
    // Two shells but only one neighbour entry: the lists don't pair up, so the rebuild refuses.
    ASSERT_EQ(KZvacs_set_geom_before_param(g, 10, 0, 2, 3, 1, 0, 0), 1);
    EXPECT_EQ(KZvacs_set_geom_before_shkeylists(g), -1);
}

TEST_F(VacsGeom, AfterCountsItemsAndChangedFlag) {
    // Cleared first, so that the 1 read below can only come from the parameter call, which marks
    // the model as changed.
    ASSERT_EQ(KZvacs_set_geom_after_changed(a, 0), 1);
    int ngaps[3], ntouchs[3], n2[3], t2[3], p[5], q[5];
    fill(ngaps, 3), fill(ntouchs, 3), fill(p, 5);
    ASSERT_EQ(KZvacs_set_geom_after_param(a, p[0], p[1], p[2], p[3], ngaps, ntouchs, p[4]), 1);
    int changed = 0;
    ASSERT_EQ(KZvacs_get_geom_after_changed(a, &changed), 1);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(KZvacs_get_geom_after_param(a, &q[0], &q[1], &q[2], &q[3], n2, t2, &q[4]), 1);
    EXPECT_EQ(0, std::memcmp(p, q, sizeof p));
    EXPECT_EQ(0, std::memcmp(ngaps, n2, sizeof n2));
    EXPECT_EQ(0, std::memcmp(ntouchs, t2, sizeof t2));
    int tr[2] = {4, 2}, tr2[2];
    ASSERT_EQ(KZvacs_set_geom_after_truss_param(a, tr), 1);
    ASSERT_EQ(KZvacs_get_geom_after_truss_param(a, tr2), 1);
    EXPECT_EQ(tr2[0] * 10 + tr2[1], 42);
    int items[5][10], back[5][10];
    // The five item lists of ten lie one after another in memory, so one fill and one comparison
    // cover all 50 values.
    fill(&items[0][0], 50);
    ASSERT_EQ(KZvacs_set_geom_after_items(a, items[0], items[1], items[2], items[3], items[4]), 1);
    ASSERT_EQ(KZvacs_get_geom_after_items(a, back[0], back[1], back[2], back[3], back[4]), 1);
    EXPECT_EQ(0, std::memcmp(items, back, sizeof items));
}

TEST_F(VacsGeom, AfterGroupsHandOutListsByTheirCounts) {
    int* gand = nullptr;
    float *norm = nullptr, *area = nullptr;
    int* gash = nullptr;
    // No gap nodes and 4 gap shells: the three node lists come back null, and the shell list has 6
    // * 4 = 24 values, with 23 as its last index.
    ASSERT_EQ(KZvacs_setp_geom_after_gapvalue(a, 1, 0, 4, &gand, &norm, &area, &gash), 1);
    EXPECT_EQ(gand, nullptr);
    ASSERT_NE(gash, nullptr);
    gash[23] = 9;
    KZvacs_free_array(gash);
    int nd = -1, sh = -1;
    ASSERT_EQ(KZvacs_getp_geom_after_gapvalue(a, 1, &nd, &sh, &gand, &norm, &area, &gash), 1);
    EXPECT_EQ(nd * 10 + sh, 4);
    EXPECT_EQ(norm, nullptr);
    EXPECT_EQ(gash[23], 9);
    KZvacs_free_array(gash);
    // The opposite case: 5 gap nodes and no shells. The normals take 3 * 5 = 15 values, so index
    // 14 is the last.
    ASSERT_EQ(KZvacs_setp_geom_after_gapvalue(a, 0, 5, 0, &gand, &norm, &area, &gash), 1);
    EXPECT_EQ(gash, nullptr);
    norm[14] = 1.5f;
    KZvacs_free_array(gand), KZvacs_free_array(norm), KZvacs_free_array(area);
    ASSERT_EQ(KZvacs_get_geom_after_gapnum(a, 0, &nd, &sh), 1);
    EXPECT_EQ(nd * 10 + sh, 50);
    EXPECT_EQ(KZvacs_get_geom_after_gapnum(a, 2, &nd, &sh), -1);
    // A failed count query sets both counts to 0, so the 5 from the call before doesn't linger.
    EXPECT_EQ(nd + sh, 0);

    int nt[2] = {0, 0}, *ml = nullptr, *sl = nullptr;
    // Nothing has been written to this group yet; the read still succeeds and hands out no lists.
    ASSERT_EQ(KZvacs_getp_geom_after_touchvalue(a, 0, nt, &ml, &sl), 1);
    EXPECT_EQ(ml, nullptr);
    EXPECT_EQ(sl, nullptr);
    const int counts[2] = {2, 1};
    ASSERT_EQ(KZvacs_setp_geom_after_touchvalue(a, 1, counts, &ml, &sl), 1);
    // Three values per entry: counts 2 and 1 give lengths 6 and 3, so these are the last entries
    // of both lists.
    ml[5] = 6, sl[2] = 3;
    KZvacs_free_array(ml), KZvacs_free_array(sl);
    ASSERT_EQ(KZvacs_get_geom_after_touchnum(a, 1, nt), 1);
    EXPECT_EQ(nt[0] * 10 + nt[1], 21);
    ASSERT_EQ(KZvacs_getp_geom_after_touchvalue(a, 1, nt, &ml, &sl), 1);
    EXPECT_EQ(ml[5] * 10 + sl[2], 63);
    KZvacs_free_array(ml), KZvacs_free_array(sl);

    int tn = -1, *tl = nullptr;
    ASSERT_EQ(KZvacs_getp_geom_after_trussvalue(a, 0, &tn, &tl), 1);
    EXPECT_EQ(tn, 0);
    EXPECT_EQ(tl, nullptr);
    ASSERT_EQ(KZvacs_setp_geom_after_trussvalue(a, 1, 2, &tl), 1);
    // Two trusses with two values each make four entries, the last at index 3.
    tl[3] = 8;
    KZvacs_free_array(tl);
    ASSERT_EQ(KZvacs_get_geom_after_trussnum(a, 1, &tn), 1);
    EXPECT_EQ(tn, 2);
    EXPECT_EQ(KZvacs_get_geom_after_trussnum(a, 5, &tn), -1);
    // The variable held 2 before the failed call, so this shows that the count is reset on
    // failure.
    EXPECT_EQ(tn, 0);
}

TEST_F(VacsGeom, FailedLaterFetchReleasesTheEarlierLists) {
    // This gap group has both counts and the three node lists but no gashlist, so the fetch gets
    // through the node lists and then fails on the shell list.
    load("group Gap { int ngapnd = 2; int ngapsh = 1; int gandlist[4]; float ganorm[6]; float gaarea[4]; };"
         "group Bad { Gap gapgrp[1]; }; Bad bad;");
    // Starts as a non-null address, so the null found afterwards must have been written by the
    // call.
    int nd, sh, *gand = reinterpret_cast<int*>(&nd), *gash = nullptr;
    float *norm = nullptr, *area = nullptr;
    EXPECT_EQ(KZvacs_getp_geom_after_gapvalue(obj("bad"), 0, &nd, &sh, &gand, &norm, &area, &gash), -1);
    EXPECT_EQ(gand, nullptr);  // released (the fixture checks that no kit array stays live)
    EXPECT_EQ(area, nullptr);
}

}  // namespace
