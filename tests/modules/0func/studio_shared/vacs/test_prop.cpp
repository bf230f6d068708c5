// Material property group: bone, other and rubber entries, law tables, gaps, contacts and trusses.
#include <cstdlib>
#include <cstring>

#include "forms/KZforms_prop.h"
#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// V source for the property tests. The f_..._pnt arrays and the table of a truss have no length of
// their own, so something must size them before rows fit. bones, others and rubber have ten
// entries each and gaps and touchs three, while trusses grows and shrinks with the count passed to
// KZvacs_set_prop_spec_ngrp.
const char* kPropGroups = R"V(
group Kbone {
  int proptype; double k_young; double k_poisson; double k_stress; double k_yield; double k_relax; double k_density;
  int f_young; int f_poisson; int f_stress; int f_yield; int f_relax; int f_density;
  int f_young_type; int f_young_did; int f_young_n; double f_young_pnt[];
  int f_poisson_type; int f_poisson_did; int f_poisson_n; double f_poisson_pnt[];
  int f_stress_type; int f_stress_did; int f_stress_n; double f_stress_pnt[];
  int f_yield_type; int f_yield_did; int f_yield_n; double f_yield_pnt[];
  int f_relax_type; int f_relax_did; int f_relax_n; double f_relax_pnt[];
  double dens_a; double dens_b; int dens_lim1; double dens_val1; int dens_lim2; double dens_val2;
  int yong_lim1; double yong_val1; int yong_lim2; double yong_val2;
  int f_yieldlim; int f_yieldfunc; double f_ten_rel; double f_com_rel; double f_brstrain; double f_mass1;
  double f_mass2; int f_ctpos; int f_refimp;
  double sh_thick; int sh_method; double sh_cortex; double sh_cortex_dens;
  double sh_young; double sh_poisson; double sh_stress; double sh_yield; double sh_relax; double sh_density;
  int sh_dens_lim1; double sh_dens_val1; int sh_dens_lim2; double sh_dens_val2;
  int sh_yong_lim1; double sh_yong_val1; int sh_yong_lim2; double sh_yong_val2;
  int sh_yieldfunc; double sh_ten_rel; double sh_com_rel; double sh_brstrain; double sh_mass1; double sh_mass2;
};
group Kother {
  int mat_kinds; double so_young; double so_poisson; double so_stress; double so_yield; double so_relax;
  double so_density; int so_yieldfunc; double so_ten_rel; double so_com_rel; double so_brstrain; double so_mass1;
  double so_mass2; double sh_thick; int sh_method;
  double sh_young; double sh_poisson; double sh_stress; double sh_yield; double sh_relax; double sh_density;
  int sh_yieldfunc; double sh_ten_rel; double sh_com_rel; double sh_brstrain; double sh_mass1; double sh_mass2;
};
group Krubber {
  int rubb_kinds; double rubb_c1; double rubb_c2; double rubb_young; double rubb_density; double rubb_mass1;
  double rubb_mass2;
};
group Kgap {
  int gap_lencalc; double gap_minleng; double gap_fixleng; int gap_select_l; double gap_param_l; double gap_coeff;
  double gap_fric; double gap_speed;
};
group Ktouch { double touch_fric; double touch_speed; };
group Krow { double strain; double tension; };
group Ktruss { group tension { int id; string name; double mag; Krow table[]; }; };
group KpropForm {
  Kbone bones[10]; Kother others[10]; Krubber rubber[10];
  int gap_ngrp; int touch_ngrp; Kgap gaps[3]; Ktouch touchs[3]; Ktruss trusses[];
};
KpropForm prop;
)V";

// Keeps the handle of the property group in g, looked up again after each load because every test
// gets a new fixture.
class Prop : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        load(kPropGroups);
        g = obj("prop");
    }
    OMobj_id g;
};

TEST_F(Prop, BoneEntryRoundTripsEveryItem) {
    const int i = 7;
    // Separate source and target buffers for each block. The blocks of 6 match the six material
    // values from young to density, and those of 5 match ten_rel, com_rel, brstrain, mass1 and
    // mass2.
    double k[6], k2[6], blk[5], blk2[5], sh[6], sh2[6];
    int laws[6], laws2[6];
    fill(k, 6), fill(laws, 6), fill(blk, 5), fill(sh, 6);
    // The items are all set before the first is read, so a setter that writes into a neighbour's
    // member shows up in the checks below.
    ASSERT_EQ(KZvacs_set_prop_bones_mode(g, i, 4), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_kvalues(g, i, k), 1);
    ASSERT_EQ(KZvacs_set_prop_bones_hvalues(g, i, laws), 1);
    int mode;
    ASSERT_EQ(KZvacs_get_prop_bones_mode(g, i, &mode), 1);
    EXPECT_EQ(mode, 4);
    ASSERT_EQ(KZvacs_get_prop_bones_kvalues(g, i, k2), 1);
    EXPECT_EQ(0, std::memcmp(k, k2, sizeof k));
    ASSERT_EQ(KZvacs_get_prop_bones_hvalues(g, i, laws2), 1);
    EXPECT_EQ(0, std::memcmp(laws, laws2, sizeof laws));

    double d[4], d2[4];
    fill(d, 4);
    // The limits are passed as plain ints and the doubles by address. Limits 5 and 6 read back as
    // 56, so swapping them would give 65.
    ASSERT_EQ(KZvacs_set_prop_bones_opt_density(g, i, &d[0], &d[1], 5, &d[2], 6, &d[3]), 1);
    int l1, l2;
    ASSERT_EQ(KZvacs_get_prop_bones_opt_density(g, i, &d2[0], &d2[1], &l1, &d2[2], &l2, &d2[3]), 1);
    EXPECT_EQ(0, std::memcmp(d, d2, sizeof d));
    EXPECT_EQ(l1 * 10 + l2, 56);
    ASSERT_EQ(KZvacs_set_prop_bones_opt_young(g, i, 7, &d[0], 8, &d[1]), 1);
    ASSERT_EQ(KZvacs_get_prop_bones_opt_young(g, i, &l1, &d2[0], &l2, &d2[1]), 1);
    EXPECT_EQ(l1 * 10 + l2, 78);
    EXPECT_EQ(d2[1], d[1]);
    ASSERT_EQ(KZvacs_set_prop_bones_solid_opt(g, i, 3, 4, blk), 1);
    ASSERT_EQ(KZvacs_get_prop_bones_solid_opt(g, i, &l1, &l2, blk2), 1);
    EXPECT_EQ(l1 * 10 + l2, 34);
    EXPECT_EQ(0, std::memcmp(blk, blk2, sizeof blk));
    ASSERT_EQ(KZvacs_set_prop_bones_ctpos(g, i, 9, -2), 1);
    ASSERT_EQ(KZvacs_get_prop_bones_ctpos(g, i, &l1, &l2), 1);
    // A negative value has to survive too: 9 * 10 - 2 = 88.
    EXPECT_EQ(l1 * 10 + l2, 88);

    double s[10], s2[10];
    int m[5], m2[5];
    fill(s, 10), fill(m, 5);
    // The arguments follow the member order of the group: thickness, method, cortex, cortex_dens,
    // the six material values, then two limit and value pairs for density and two for young.
    ASSERT_EQ(KZvacs_set_prop_bones_shell(g, i, &s[0], m[0], &s[1], &s[2], sh, m[1], &s[3], m[2], &s[4], m[3], &s[5],
                                          m[4], &s[6]),
              1);
    ASSERT_EQ(KZvacs_get_prop_bones_shell(g, i, &s2[0], &m2[0], &s2[1], &s2[2], sh2, &m2[1], &s2[3], &m2[2], &s2[4],
                                          &m2[3], &s2[5], &m2[4], &s2[6]),
              1);
    // Seven of the ten doubles are passed to the calls. The rest of s2 is never written, so
    // comparing the whole array would read indeterminate values.
    EXPECT_EQ(0, std::memcmp(s, s2, 7 * sizeof(double)));
    EXPECT_EQ(0, std::memcmp(m, m2, sizeof m));
    EXPECT_EQ(0, std::memcmp(sh, sh2, sizeof sh));
    ASSERT_EQ(KZvacs_set_prop_bones_shell_opt(g, i, 6, blk), 1);
    // blk2 still equals blk from the solid options above. Without new contents the comparison
    // would pass even if the getter wrote nothing.
    fill(blk2, 5);
    ASSERT_EQ(KZvacs_get_prop_bones_shell_opt(g, i, &l1, blk2), 1);
    EXPECT_EQ(l1, 6);
    EXPECT_EQ(0, std::memcmp(blk, blk2, sizeof blk));
}

TEST_F(Prop, OtherAndRubberEntriesRoundTrip) {
    double v[6], v2[6], blk[5], blk2[5], t = 2.5, t2;
    int a, b;
    fill(v, 6), fill(blk, 5);
    // Entry 9 is the last of ten, so an array that is one too short would show here.
    ASSERT_EQ(KZvacs_set_prop_others_kinds(g, 9, 3), 1);
    ASSERT_EQ(KZvacs_get_prop_others_kinds(g, 9, &a), 1);
    EXPECT_EQ(a, 3);
    ASSERT_EQ(KZvacs_set_prop_others_solid(g, 9, v, 4, blk), 1);
    ASSERT_EQ(KZvacs_get_prop_others_solid(g, 9, v2, &a, blk2), 1);
    EXPECT_EQ(0, std::memcmp(v, v2, sizeof v));
    EXPECT_EQ(0, std::memcmp(blk, blk2, sizeof blk));
    EXPECT_EQ(a, 4);
    // New values for the shell part, because v2 and blk2 still hold the solid ones and would
    // otherwise match at once.
    fill(v, 6), fill(blk, 5);
    ASSERT_EQ(KZvacs_set_prop_others_shell(g, 9, &t, 5, v, 6, blk), 1);
    ASSERT_EQ(KZvacs_get_prop_others_shell(g, 9, &t2, &a, v2, &b, blk2), 1);
    EXPECT_EQ(t2, 2.5);
    EXPECT_EQ(a * 10 + b, 56);
    EXPECT_EQ(0, std::memcmp(v, v2, sizeof v));
    EXPECT_EQ(0, std::memcmp(blk, blk2, sizeof blk));
    double r[6], r2[6];
    fill(r, 6);
    ASSERT_EQ(KZvacs_set_prop_rubber(g, 2, 7, r), 1);
    ASSERT_EQ(KZvacs_get_prop_rubber(g, 2, &a, r2), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(0, std::memcmp(r, r2, sizeof r));
    // Ten entries means 0 to 9, so 10 must fail.
    EXPECT_EQ(KZvacs_get_prop_rubber(g, 10, &a, r2), -1);
}

TEST_F(Prop, LawTablesCopyRowsByTypeAndRefuseShortArrays) {
    // 15 values are three rows of the five-column table, the widest case used here. Type 1 takes
    // two values per row, so three rows read just the first six.
    double rows[15], *back = nullptr;
    fill(rows, 15);
    // the row item is sized by the V definition (n rows of 5 values for type 2)
    ASSERT_EQ(OMset_array_size(obj("prop.bones[0].f_young_pnt"), 15), 1);
    // After the index come did 11, n 3, the rows and the type 2. The setter does not size the
    // array itself, which is why it was given 15 elements beforehand.
    ASSERT_EQ(KZvacs_set_prop_bones_harray_young(g, 0, 11, 3, rows, 2), 1);
    int did, n, type;
    ASSERT_EQ(KZvacs_getp_prop_bones_harray_young(g, 0, &did, &n, &back, &type), 1);
    // 11 * 100 + 3 * 10 + 2 = 1132, so did, n and type are checked in one number.
    EXPECT_EQ(did * 100 + n * 10 + type, 1132);
    EXPECT_EQ(values(obj("prop.bones[0]"), "f_young_pnt").size(), 15u);
    EXPECT_EQ(back[14], rows[14]);
    KZvacs_free_array(back);
    // n 0: type, did and n only, rows may be null
    ASSERT_EQ(KZvacs_set_prop_bones_harray_poisson(g, 0, 1, 0, nullptr, 0), 1);
    ASSERT_EQ(KZvacs_getp_prop_bones_harray_poisson(g, 0, &did, &n, &back, &type), 1);
    // back still holds the address released above, so null shows that the getter sets its output
    // even when there are no rows.
    EXPECT_EQ(back, nullptr);
    // a row array the kit holds shorter than n rows fails without writing past it
    ASSERT_EQ(OMset_array_size(obj("prop.bones[0].f_stress_pnt"), 4), 1);
    // Three rows of type 1 need 3 * 2 = 6 values and the array has 4, so the call must refuse.
    // With exactly 6 the same call succeeds, which places the limit at n times the row width.
    EXPECT_EQ(KZvacs_set_prop_bones_harray_stress(g, 0, 1, 3, rows, 1), -1);
    ASSERT_EQ(OMset_array_size(obj("prop.bones[0].f_stress_pnt"), 6), 1);
    EXPECT_EQ(KZvacs_set_prop_bones_harray_stress(g, 0, 1, 3, rows, 1), 1);
    EXPECT_EQ(values(obj("prop.bones[0]"), "f_stress_pnt")[5], rows[5]);
}

TEST_F(Prop, ResetWritesTheDefaultsAndStopsAtTheFirstFailure) {
    // Nonzero counts are set first so that the zeros checked after the reset can come from nothing
    // but the reset.
    ASSERT_EQ(KZvacs_set_prop_spec_ngrp(g, 2, 1, 2), 1);
    ASSERT_EQ(KZvacs_set_prop_init(g), 1);
    // The first and last entries stand for all ten and show that the loop covers both ends.
    for (int i : {0, 9}) {
        int mode, laws[6], did, n, type, lim, func, ctpos, refimp;
        double k[6], blk[5], *rows;
        ASSERT_EQ(KZvacs_get_prop_bones_mode(g, i, &mode), 1);
        EXPECT_EQ(mode, 1);
        ASSERT_EQ(KZvacs_get_prop_bones_kvalues(g, i, k), 1);
        ASSERT_EQ(KZvacs_get_prop_bones_hvalues(g, i, laws), 1);
        EXPECT_EQ(k[5] + laws[5], 0);
        // The empty law table must still be readable: the call returns 1 with did, n and type all
        // 0.
        ASSERT_EQ(KZvacs_getp_prop_bones_harray_relax(g, i, &did, &n, &rows, &type), 1);
        EXPECT_EQ(did + n + type, 0);
        ASSERT_EQ(KZvacs_get_prop_bones_solid_opt(g, i, &lim, &func, blk), 1);
        // 12 stands for a limit flag of 1 and a yield function of 2.
        EXPECT_EQ(lim * 10 + func, 12);
        EXPECT_EQ(blk[2], 3000.0);
        ASSERT_EQ(KZvacs_get_prop_bones_ctpos(g, i, &ctpos, &refimp), 1);
        // A ctpos of 0 and a refimp of -1 give -1.
        EXPECT_EQ(ctpos * 10 + refimp, -1);
        double th, co, cd, sh[6], dv1, dv2, yv1, yv2;
        int meth, dl1, dl2, yl1, yl2;
        ASSERT_EQ(KZvacs_get_prop_bones_shell(g, i, &th, &meth, &co, &cd, sh, &dl1, &dv1, &dl2, &dv2, &yl1, &yv1, &yl2,
                                              &yv2),
                  1);
        // The first young limit is on and the second off, 1 * 10 + 0 = 10, and each still has its
        // own default value.
        EXPECT_EQ(yl1 * 10 + yl2, 10);
        EXPECT_EQ(yv1, 1.5);
        EXPECT_EQ(yv2, 5000.0);
        EXPECT_EQ(dl1 + dl2, 0);
    }
    int gaps, touchs, trusses;
    ASSERT_EQ(KZvacs_get_prop_spec_ngrp(g, &gaps, &touchs, &trusses), 1);
    EXPECT_EQ(gaps + touchs + trusses, 0);
    // Few has nine rubber entries where the reset expects ten, so it fails at rubber entry 9,
    // after the bones.
    load("group Few { Kbone bones[10]; Kother others[10]; Krubber rubber[9]; int gap_ngrp; int touch_ngrp;"
         " Ktruss trusses[]; }; Few few;");
    EXPECT_EQ(KZvacs_set_prop_init(obj("few")), -1);
    // The last bone already has its default proptype, so what was written before the failure
    // stays. After -1 the group holds a mix of new and old values.
    EXPECT_EQ(geti(obj("few"), "bones[9].proptype"), 1);
}

TEST_F(Prop, GapContactAndCounts) {
    double minl = 1.25, fixl = 2.5, param = 3.75, coeff = 4.5;
    // fric and speed are floats in the interface but doubles in the group. The trip through double
    // is exact, so plain equality with 0.1f and 0.7f holds below.
    float fric = 0.1f, speed = 0.7f;
    ASSERT_EQ(KZvacs_set_prop_gap_param(g, 2, 1, &minl, &fixl, 2, &param, &coeff, &fric, &speed), 1);
    // gap_select_l is read by name because its neighbour gap_param_l has a similar name; the 2
    // must be in the select member and not in the other.
    EXPECT_EQ(getr(obj("prop.gaps[2]"), "gap_select_l"), 2.0);
    int lc, sel;
    double a, b, c, d;
    float f, s;
    ASSERT_EQ(KZvacs_get_prop_gap_param(g, 2, &lc, &a, &b, &sel, &c, &d, &f, &s), 1);
    EXPECT_EQ(lc * 10 + sel, 12);
    // 1.25 + 2.5 + 3.75 + 4.5 = 12, and all four are exact in binary, so no tolerance is needed.
    EXPECT_EQ(a + b + c + d, 12.0);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(s, 0.7f);
    // The two variables are passed in swapped roles, so the contact gets friction 0.7 and speed
    // 0.1. Values taken from the gap entry would not match.
    ASSERT_EQ(KZvacs_set_prop_touch_param(g, 1, &speed, &fric), 1);
    ASSERT_EQ(KZvacs_get_prop_touch_param(g, 1, &f, &s), 1);
    EXPECT_EQ(f, 0.7f);
    EXPECT_EQ(s, 0.1f);
    // 5 gaps and 4 contacts are more than the three entries of each array. The call accepts them,
    // so these two counts are plain numbers and a caller has to stay within the arrays itself.
    ASSERT_EQ(KZvacs_set_prop_spec_ngrp(g, 5, 4, 3), 1);
    int n1, n2, n3;
    ASSERT_EQ(KZvacs_get_prop_spec_ngrp(g, &n1, &n2, &n3), 1);
    EXPECT_EQ(n1 * 100 + n2 * 10 + n3, 543);
    EXPECT_EQ(values(g, "gaps").size(), 0u);  // not an array of numbers; "gaps" is not resized
}

TEST_F(Prop, TrussTablesMoveBetweenRecordAndGroup) {
    // The third count creates the trusses. Without it the array would have no element 1 to write
    // to.
    ASSERT_EQ(KZvacs_set_prop_spec_ngrp(g, 0, 0, 2), 1);
    PRJform_prop_truss rec;
    // The record must be initialised before use, since the read and free calls act on the pointers
    // it holds.
    init_prop_truss(&rec);
    rec.id = 12;
    rec.mag = 1.5;
    // len is 6 for six letters, so the setter gets no terminator within that length. The name and
    // the rows are heap blocks because free_prop_truss is later called on this record.
    rec.name.len = 6;
    rec.name.chars = static_cast<char*>(std::calloc(7, 1));
    std::memcpy(rec.name.chars, "tendon", 6);  // stored without its terminator
    rec.table.len = 3;
    rec.table.rows = static_cast<PRJform_tension_table::Row*>(std::calloc(3, sizeof(PRJform_tension_table::Row)));
    // Each row is strain, then tension, so row 2 is 0.2 and 20.
    for (int r = 0; r < 3; ++r) rec.table.rows[r] = {0.1 * r, 10.0 * r};
    ASSERT_EQ(KZvacs_set_prop_truss_param(g, 1, &rec), 1);
    PRJform_prop_truss back;
    init_prop_truss(&back);
    ASSERT_EQ(KZvacs_get_prop_truss_param(g, 1, &back), 1);
    ASSERT_EQ(KZvacs_get_prop_truss_param(g, 1, &back), 1);  // a second read releases the first
    EXPECT_EQ(back.id, 12);
    EXPECT_EQ(back.mag, 1.5);
    // Reading back gives 7 for a name stored with 6: on this side len includes the terminator, so
    // lengths from the two directions cannot be compared directly.
    EXPECT_EQ(back.name.len, 7);
    EXPECT_STREQ(back.name.chars, "tendon");
    ASSERT_EQ(back.table.len, 3);
    EXPECT_EQ(back.table.rows[2].strain, rec.table.rows[2].strain);
    EXPECT_EQ(back.table.rows[2].tension, 20.0);
    free_prop_truss(&back);
    // an empty table
    free_prop_truss(&rec);
    rec.table.len = 0;
    ASSERT_EQ(KZvacs_set_prop_truss_param(g, 0, &rec), 1);
    // back was released above and is used again without another init, so free_prop_truss must
    // leave a record that can be read into.
    ASSERT_EQ(KZvacs_get_prop_truss_param(g, 0, &back), 1);
    EXPECT_EQ(back.table.len, 0);
    // The released name was written as empty and comes back as an empty string, not as null.
    EXPECT_STREQ(back.name.chars, "");
    free_prop_truss(&back);
    // failures are reported through the check reporter
    static std::vector<std::string> reports;
    reports.clear();
    kz::set_check_reporter([](const std::string& t) { reports.push_back(t); });
    // With two trusses, index 2 is one past the end for writing and for reading.
    EXPECT_EQ(KZvacs_set_prop_truss_param(g, 2, &rec), -1);
    EXPECT_EQ(KZvacs_get_prop_truss_param(g, 2, &back), -1);
    kz::set_check_reporter(nullptr);
    // Both calls return -1 but one report arrives, and its text quotes the lookup with OM_OBJ_RD.
    // The test compares source text, so renaming trusses_id, seq or trs_id would break it.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("OMget_array_val(trusses_id, seq, &trs_id, OM_OBJ_RD) != OM_STAT_SUCCESS"),
              std::string::npos);
    // The record must still be releasable after a read that failed.
    free_prop_truss(&back);
}

}  // namespace
