// Load cases, constraint cases, initial velocities, analysis time and the result step.
#include <cstring>
#include <string>

#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// Object definitions that the accessors under test look up by member name. Lists are dimensioned
// by counts in the same group, so a count must be set before its list is fetched for writing. Ten
// sub-loads share flat arrays: 3 direction values and 16 matrix values each give 30 and 160. The
// group with only 19 cases exists to make the reset fail, and the velocity group has a sixth case
// to show where its reset stops.
const char* kForceGroups = R"V(
group KforceCase {
  int type; int flags[3]; int nnodes = 0; int subnum; double units[3]; double matrix[16]; double rotate[3];
  double displace; double sums[3]; int nodenum[2]; int display_type; string name; double para_val[nnodes];
  double area_val[nnodes]; double weight_val[nnodes]; int nlists[nnodes]; int subflag[10]; double subunit[30];
  double submat[160]; int inf_id; int accept; int visible = 1;
};
group KforceForm { int ncase; KforceCase case[20]; };
KforceForm force;
group KforceShort { int ncase; KforceCase case[19]; };
KforceShort force19;
group KlimitCase {
  int lx_val; int ly_val; int lz_val; int lx_rot; int ly_rot; int lz_rot; int nnodes = 0; int nlists[nnodes];
  int inf_id; int accept;
};
group KlimitForm { KlimitCase case[20]; };
KlimitForm limit;
group KvelocCase {
  int nsolid = 0; int nshell = 0; double units[3]; double matrix[16]; double magvalue; int solidno[nsolid];
  int shellno[nshell]; int inf_id; int accept; int sequence; int display_type; int visible = 0;
};
group KvelocForm { KvelocCase case[6]; };
KvelocForm veloc;
group KtimesCase {
  int base_used; int rot_used; int disp_used; int pres_used; int ntimes; int time_loadno[11]; double time_table[11];
  double base_magnify[11]; double rot_magnify[11]; double disp_magnify[11]; double pres_magnify[11];
};
group KtimesForm {
  int nowstep; double start_time; double send_time; double dend_time; int kukan; double times[11]; int divide[11];
  int ncase; KtimesCase case[20];
};
KtimesForm times;
group Kstep { int now_step; double now_time; };
Kstep step;
)V";

// Loads the groups anew for each test, so defaults such as visible = 1 can be checked without
// setting them first.
class Force : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        load(kForceGroups);
    }
};

TEST_F(Force, CaseRoundTripsEveryItem) {
    OMobj_id g = obj("force");
    int flags[3], f2[3];
    double units[3], matrix[16], rotate[3], sums[3], u2[3], m2[16], r2[3], s2[3], disp = 2.5, d2;
    fill(flags, 3), fill(units, 3), fill(matrix, 16), fill(rotate, 3), fill(sums, 3);
    // Case 19 is the last of the 20, so this also covers the upper end of the index range.
    ASSERT_EQ(KZvacs_set_force_param(g, 19, 3, flags, 2, 4, units, matrix, rotate, &disp, sums), 1);
    int type, nn, sub;
    ASSERT_EQ(KZvacs_get_force_param(g, 19, &type, f2, &nn, &sub, u2, m2, r2, &d2, s2), 1);
    // Several small numbers are packed into one, a decimal digit each, so swapped values show up:
    // type 3, 2 nodes and 4 sub-loads give 324. Other checks here use the same trick.
    EXPECT_EQ(type * 100 + nn * 10 + sub, 324);
    EXPECT_EQ(0, std::memcmp(flags, f2, sizeof flags));
    EXPECT_EQ(0, std::memcmp(units, u2, sizeof units));
    EXPECT_EQ(0, std::memcmp(matrix, m2, sizeof matrix));
    EXPECT_EQ(0, std::memcmp(rotate, r2, sizeof rotate));
    EXPECT_EQ(0, std::memcmp(sums, s2, sizeof sums));
    EXPECT_EQ(d2, 2.5);
    double *para, *area, *weight;
    int* nl;
    // The node count of 2 written above gives these four lists their length, so index 1 is their
    // last entry.
    ASSERT_EQ(KZvacs_setp_force_para(g, 19, &para), 1);
    ASSERT_EQ(KZvacs_setp_force_area(g, 19, &area), 1);
    ASSERT_EQ(KZvacs_setp_force_weight(g, 19, &weight), 1);
    ASSERT_EQ(KZvacs_setp_force_nlists(g, 19, &nl), 1);
    para[1] = 1, area[1] = 2, weight[1] = 3, nl[1] = 4;
    // The write arrays are released before the same lists are fetched again, so the values read
    // below come from the stored object.
    for (void* p : {(void*)para, (void*)area, (void*)weight, (void*)nl}) KZvacs_free_array(p);
    ASSERT_EQ(KZvacs_getp_force_para(g, 19, &para), 1);
    ASSERT_EQ(KZvacs_getp_force_area(g, 19, &area), 1);
    ASSERT_EQ(KZvacs_getp_force_weight(g, 19, &weight), 1);
    ASSERT_EQ(KZvacs_getp_force_nlists(g, 19, &nl), 1);
    EXPECT_EQ(para[1] * 1000 + area[1] * 100 + weight[1] * 10 + nl[1], 1234);
    for (void* p : {(void*)para, (void*)area, (void*)weight, (void*)nl}) KZvacs_free_array(p);
    // Points at a known variable, so that any write to the pointer by the failing call can be
    // noticed.
    double* untouched = &d2;
    EXPECT_EQ(KZvacs_getp_force_para(g, 20, &untouched), -1);  // no such case: the pointer is left alone
    EXPECT_EQ(untouched, &d2);

    int nodenum[2] = {7, 8}, n2[2], a, b;
    ASSERT_EQ(KZvacs_set_force_nodenum(g, 5, nodenum), 1);
    ASSERT_EQ(KZvacs_get_force_nodenum(g, 5, n2), 1);
    EXPECT_EQ(n2[0] * 10 + n2[1], 78);
    ASSERT_EQ(KZvacs_set_force_inform(g, 5, 3, 1), 1);
    ASSERT_EQ(KZvacs_get_force_inform(g, 5, &a, &b), 1);
    EXPECT_EQ(a * 10 + b, 31);
    ASSERT_EQ(KZvacs_set_force_dtype(g, 5, 2), 1);
    ASSERT_EQ(KZvacs_get_force_dtype(g, 5, &a), 1);
    EXPECT_EQ(a, 2);
    // Nothing has set this item, so the 1 comes from the default in the group definition.
    ASSERT_EQ(KZvacs_get_force_visible(g, 5, &a), 1);
    EXPECT_EQ(a, 1);
    // The single-item setters must reach the same members as the combined call: 6 nodes and 2
    // sub-loads read back as 62.
    ASSERT_EQ(KZvacs_set_force_nnodes(g, 5, 6), 1);
    ASSERT_EQ(KZvacs_set_force_subnum(g, 5, 2), 1);
    ASSERT_EQ(KZvacs_get_force_nnodes(g, 5, &a), 1);
    ASSERT_EQ(KZvacs_get_force_subnum(g, 5, &b), 1);
    EXPECT_EQ(a * 10 + b, 62);
    fill(units, 3), fill(matrix, 16);
    ASSERT_EQ(KZvacs_set_force_direction(g, 5, units, matrix), 1);
    ASSERT_EQ(KZvacs_get_force_direction(g, 5, u2, m2), 1);
    EXPECT_EQ(0, std::memcmp(units, u2, sizeof units));
    EXPECT_EQ(0, std::memcmp(matrix, m2, sizeof matrix));
    ASSERT_EQ(KZvacs_set_force_ncase(g, 7), 1);
    ASSERT_EQ(KZvacs_get_force_ncase(g, &a), 1);
    EXPECT_EQ(a, 7);
}

TEST_F(Force, SubLoadsListTheActiveOnes) {
    OMobj_id g = obj("force");
    // Flags 2 and 9 are set, the latter to 5, since any non-zero value counts as active. The list
    // has room for 11 entries, one more than there are flags.
    int flags[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 5}, f2[10], count, list[11];
    double unit[30], mat[160], u2[30], m2[160];
    fill(unit, 30), fill(mat, 160);
    ASSERT_EQ(KZvacs_set_force_subnum(g, 0, 9), 1);
    ASSERT_EQ(KZvacs_set_force_subval(g, 0, flags, unit, mat), 1);
    ASSERT_EQ(KZvacs_get_force_subval(g, 0, f2, u2, m2, &count, list), 1);
    EXPECT_EQ(0, std::memcmp(unit, u2, sizeof unit));
    EXPECT_EQ(0, std::memcmp(mat, m2, sizeof mat));
    ASSERT_EQ(count, 3);
    // The list opens with 0 and then gives flag index + 1 for each active sub-load: 0, 3, 10.
    // Packed, that is 0 * 100 + 3 * 10 + 10 = 40.
    EXPECT_EQ(list[0] * 100 + list[1] * 10 + list[2], 3 * 10 + 10);
    EXPECT_EQ(geti(obj("force.case[0]"), "subnum"), 9);  // not touched by the sub-load writer
    for (int& f : flags) f = 1;
    ASSERT_EQ(KZvacs_set_force_subval(g, 0, flags, unit, mat), 1);
    ASSERT_EQ(KZvacs_get_force_subval(g, 0, f2, u2, m2, &count, list), 1);
    // With all ten flags set the list is full: the leading 0 and then 1 to 10. A caller's array
    // needs 11 places for this case.
    EXPECT_EQ(count, 11);
    EXPECT_EQ(list[10], 10);
}

TEST_F(Force, NamesAreCutAt100Characters) {
    OMobj_id g = obj("force");
    const std::string longname(150, 'n');
    ASSERT_EQ(KZvacs_set_force_name(g, 2, longname.c_str()), 1);
    // Room for 100 characters, the terminator and one guard byte.
    char buf[102];
    std::memset(buf, 'x', sizeof buf);
    ASSERT_EQ(KZvacs_get_force_name(g, 2, buf), 1);
    EXPECT_EQ(std::string(buf), std::string(100, 'n'));
    // The terminator goes to index 100, so the getter may write 101 bytes at most and must leave
    // the guard byte alone.
    EXPECT_EQ(buf[101], 'x');
    ASSERT_EQ(KZvacs_set_force_name(g, 2, ""), 1);
    ASSERT_EQ(KZvacs_get_force_name(g, 2, buf), 1);
    EXPECT_STREQ(buf, "");
}

TEST_F(Force, ResetWritesTenSubLoadDirectionsAndReportsFailures) {
    OMobj_id g = obj("force");
    // The reset writes the case count as well as the cases, so no ncase has to be set beforehand.
    ASSERT_EQ(KZvacs_set_force_init(g), 1);
    int n;
    ASSERT_EQ(KZvacs_get_force_ncase(g, &n), 1);
    EXPECT_EQ(n, 20);
    int type, flags[3], nn, sub, a, b, count, list[11], sf[10];
    double units[3], m[16], rot[3], disp, sums[3], su[30], sm[160];
    // Reading the last case shows that the reset got to the end of the array.
    ASSERT_EQ(KZvacs_get_force_param(g, 19, &type, flags, &nn, &sub, units, m, rot, &disp, sums), 1);
    EXPECT_EQ(type + nn + sub + flags[2] + rot[1] + disp + sums[0], 0);
    EXPECT_EQ(units[2], 1.0);
    // The four diagonal entries of a 4 x 4 identity matrix add up to 4.
    EXPECT_EQ(m[0] + m[5] + m[10] + m[15], 4.0);
    ASSERT_EQ(KZvacs_get_force_inform(g, 19, &a, &b), 1);
    EXPECT_EQ(a + b, 0);
    ASSERT_EQ(KZvacs_get_force_subval(g, 19, sf, su, sm, &count, list), 1);
    // With no sub-load active, the list still holds its leading 0, hence a count of 1.
    EXPECT_EQ(count, 1);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(su[3 * k + 2], 1.0) << k;
        // Adds the last diagonal entry and one entry beside the diagonal of sub-matrix k, expected
        // as 1 + 0. The offset 16 * k steps through all ten matrices.
        EXPECT_EQ(sm[16 * k + 15] + sm[16 * k + 4], 1.0) << k;
    }
    // This group lacks case 19, so the reset can't finish and has to say so.
    EXPECT_EQ(KZvacs_set_force_init(obj("force19")), -1);
}

TEST_F(Force, ConstraintAndVelocityCases) {
    OMobj_id l = obj("limit");
    ASSERT_EQ(KZvacs_set_limit_value(l, 3, 1, 2, 3, 4, 5, 6), 1);
    int v[6];
    ASSERT_EQ(KZvacs_get_limit_value(l, 3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 1);
    EXPECT_EQ(v[0] * 100000 + v[1] * 10000 + v[2] * 1000 + v[3] * 100 + v[4] * 10 + v[5], 123456);
    // The count sizes the node list, so it comes before the fetch; two nodes make index 1 the last
    // entry.
    ASSERT_EQ(KZvacs_set_limit_nnodes(l, 3, 2), 1);
    int* nl;
    ASSERT_EQ(KZvacs_setp_limit_nlists(l, 3, &nl), 1);
    nl[1] = 44;
    KZvacs_free_array(nl);
    ASSERT_EQ(KZvacs_getp_limit_nlists(l, 3, &nl), 1);
    EXPECT_EQ(nl[1], 44);
    KZvacs_free_array(nl);
    ASSERT_EQ(KZvacs_set_limit_inform(l, 3, 5, 1), 1);
    ASSERT_EQ(KZvacs_set_limit_init(l), 1);
    int n, a, b;
    ASSERT_EQ(KZvacs_get_limit_value(l, 3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 1);
    // After the reset all six constraint values are 1, unlike the counts and marks below, which go
    // back to 0.
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3] + v[4] + v[5], 6);
    ASSERT_EQ(KZvacs_get_limit_nnodes(l, 19, &n), 1);
    ASSERT_EQ(KZvacs_get_limit_inform(l, 3, &a, &b), 1);
    EXPECT_EQ(n + a + b, 0);
    EXPECT_EQ(KZvacs_set_limit_init(obj("veloc")), -1);  // fewer than 20 cases, and no such items

    OMobj_id g = obj("veloc");
    double units[3], m[16], mag = 3.5, u2[3], m2[16], mag2;
    fill(units, 3), fill(m, 16);
    // Two solids and one shell size the lists fetched below: solidno has indices 0 and 1, shellno
    // only 0.
    ASSERT_EQ(KZvacs_set_veloc_item(g, 5, 2, 1, units, m, &mag), 1);
    int ns, nsh;
    ASSERT_EQ(KZvacs_get_veloc_item(g, 5, &ns, &nsh, u2, m2, &mag2), 1);
    EXPECT_EQ(ns * 10 + nsh, 21);
    EXPECT_EQ(0, std::memcmp(units, u2, sizeof units));
    EXPECT_EQ(0, std::memcmp(m, m2, sizeof m));
    EXPECT_EQ(mag2, 3.5);
    int *so, *sh;
    ASSERT_EQ(KZvacs_setp_veloc_solidno(g, 5, &so), 1);
    ASSERT_EQ(KZvacs_setp_veloc_shellno(g, 5, &sh), 1);
    so[1] = 6, sh[0] = 7;
    KZvacs_free_array(so), KZvacs_free_array(sh);
    ASSERT_EQ(KZvacs_getp_veloc_solidno(g, 5, &so), 1);
    ASSERT_EQ(KZvacs_getp_veloc_shellno(g, 5, &sh), 1);
    EXPECT_EQ(so[1] * 10 + sh[0], 67);
    KZvacs_free_array(so), KZvacs_free_array(sh);
    int c;
    ASSERT_EQ(KZvacs_set_veloc_inform(g, 5, 1, 2, 3), 1);
    ASSERT_EQ(KZvacs_get_veloc_inform(g, 5, &a, &b, &c), 1);
    EXPECT_EQ(a * 100 + b * 10 + c, 123);
    ASSERT_EQ(KZvacs_set_veloc_dtype(g, 5, 4), 1);
    ASSERT_EQ(KZvacs_get_veloc_dtype(g, 5, &a), 1);
    EXPECT_EQ(a, 4);
    ASSERT_EQ(KZvacs_set_veloc_init(g), 1);
    ASSERT_EQ(KZvacs_get_veloc_item(g, 5, &ns, &nsh, u2, m2, &mag2), 1);
    EXPECT_EQ(ns, 2);  // case 5 is beyond the five that the reset writes
    ASSERT_EQ(KZvacs_get_veloc_item(g, 4, &ns, &nsh, u2, m2, &mag2), 1);
    EXPECT_EQ(ns + nsh + mag2 + u2[0], 0);
    // The reset direction has 1 as its third component, and the last diagonal entry of the matrix
    // is 1 too.
    EXPECT_EQ(u2[2] + m2[15], 2.0);
    ASSERT_EQ(KZvacs_get_veloc_visible(g, 4, &a), 1);
    EXPECT_EQ(a, 0);
}

TEST_F(Force, TimeTablesAreBoundedAndHistoriesFollowThem) {
    OMobj_id g = obj("times");
    // One element longer than the tables, so the refused call with a count of 12 is still given
    // arrays of that length.
    double times[12], t2[11];
    int divide[12], d2[11];
    fill(times, 12), fill(divide, 12);
    ASSERT_EQ(KZvacs_set_times_kukan(g, 11, times, divide), 1);
    int k = 0;
    ASSERT_EQ(KZvacs_get_times_kukan(g, &k, t2, d2), 1);
    EXPECT_EQ(k, 11);
    EXPECT_EQ(0, std::memcmp(times, t2, sizeof t2));
    EXPECT_EQ(0, std::memcmp(divide, d2, sizeof d2));
    EXPECT_EQ(KZvacs_set_times_kukan(g, 12, times, divide), -1);
    // The refused call must leave the stored count as it was, so the bound is checked before
    // anything is written.
    EXPECT_EQ(geti(g, "kukan"), 11);
    // a count above 11 in the group fails the reads and history writes
    ASSERT_EQ(OMset_int_val(obj("times.kukan"), 12), 1);
    EXPECT_EQ(KZvacs_get_times_kukan(g, &k, t2, d2), -1);
    // The count is handed out even though the read fails, so a caller can't take a changed k as a
    // sign of success.
    EXPECT_EQ(k, 12);
    const int loadno[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    double f[4][11];
    // Fills all four rows in one go, relying on a two-dimensional array being contiguous: 4 * 11 =
    // 44.
    fill(&f[0][0], 44);
    EXPECT_EQ(KZvacs_set_times_magnify(g, 3, loadno, f[0], f[1], f[2], f[3]), -1);

    const double four[4] = {0.0, 0.5, 0.75, 1.0};
    const int div4[4] = {1, 2, 3, 4};
    ASSERT_EQ(KZvacs_set_times_kukan(g, 4, four, div4), 1);
    // No time values are passed here. The case takes its count and time table from the intervals
    // set just before, so those have to be set first.
    ASSERT_EQ(KZvacs_set_times_magnify(g, 3, loadno, f[0], f[1], f[2], f[3]), 1);
    int n, l2[11];
    double tt[11], g2[4][11];
    ASSERT_EQ(KZvacs_get_times_magnify(g, 3, &n, l2, tt, g2[0], g2[1], g2[2], g2[3]), 1);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(0, std::memcmp(tt, four, sizeof four));
    EXPECT_EQ(l2[3], 3);
    // Only the first four factors of each history are compared, because the interval count is 4;
    // the rest of each row is not covered.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(0, std::memcmp(g2[j], f[j], 4 * sizeof(double))) << j;

    ASSERT_EQ(KZvacs_set_times_used(g, 2, 1, 2, 3, 4), 1);
    int u[4];
    ASSERT_EQ(KZvacs_get_times_used(g, 2, &u[0], &u[1], &u[2], &u[3]), 1);
    EXPECT_EQ(u[0] * 1000 + u[1] * 100 + u[2] * 10 + u[3], 1234);

    ASSERT_EQ(KZvacs_set_times_init(g), 1);
    double s, e1, e2;
    ASSERT_EQ(KZvacs_get_times_now(g, &n), 1);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(KZvacs_get_times_time(g, &s, &e1, &e2), 1);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(e1, 1.0);
    EXPECT_EQ(e2, 0.05);
    ASSERT_EQ(KZvacs_get_times_kukan(g, &k, t2, d2), 1);
    EXPECT_EQ(k, 2);
    // The sum 3.0 fits a second time of 1.0 and a division of 1 for both entries.
    EXPECT_EQ(t2[1] + d2[0] + d2[1], 3.0);
    ASSERT_EQ(KZvacs_get_times_ncase(g, &n), 1);
    EXPECT_EQ(n, 20);
    ASSERT_EQ(KZvacs_get_times_used(g, 2, &u[0], &u[1], &u[2], &u[3]), 1);
    EXPECT_EQ(u[0] + u[1] + u[2] + u[3], 0);
    ASSERT_EQ(KZvacs_get_times_magnify(g, 19, &n, l2, tt, g2[0], g2[1], g2[2], g2[3]), 1);
    // The reset histories use the new interval count of 2, not the 4 set earlier.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(g2[3][0] * 10 + g2[3][1] + tt[1] + l2[1], 2.0);

    OMobj_id st = obj("step");
    // 0.125 is exact in binary, so the sum 5.125 can be compared without a tolerance.
    const double time = 0.125;
    double t3;
    ASSERT_EQ(KZvacs_set_step_item(st, 5, &time), 1);
    ASSERT_EQ(KZvacs_get_step_item(st, &n, &t3), 1);
    EXPECT_EQ(n + t3, 5.125);
    ASSERT_EQ(KZvacs_set_times_now(g, 3), 1);
    ASSERT_EQ(KZvacs_get_times_now(g, &n), 1);
    EXPECT_EQ(n, 3);
    // The times group has nowstep but no now_step, so reading it as a result step must fail.
    EXPECT_EQ(KZvacs_get_step_item(g, &n, &t3), -1);
}

}  // namespace
