// CT volume information, ROI volume and phantom calibration groups.
#include <cstring>

#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// V text for the three object families. In both volume groups dk has dims[2] entries, so storing
// new dimensions changes how many slice positions fit. The phantom group holds nslice * nrod
// cases, 6 with the defaults given here; these defaults differ from the values a reset writes, so
// the reset can be observed.
const char* kVolumeGroups = R"V(
group KctmForm {
  int dims[3]; int dpixel; double dij[2]; double dk[dims[2]]; double origin[2];
  int iminmax[2]; int jminmax[2]; int kminmax[2]; int pm; int mmx_val[2];
};
KctmForm ctmform;
group KroiForm {
  int dims[3]; double origin[2]; double dij[2]; double dk[dims[2]];
  int ctm_i[2]; int ctm_j[2]; int ctm_k[2]; int thres[7]; int all_thval[14]; int grpflag[7];
};
KroiForm roiform;
group KphanCase { int setrod; int coord[2]; int pixel; double average; int gused; };
group KphanForm {
  int phantype = 3; int setting[3]; int nslice = 2; int slicearr[nslice]; int nrod = 3; double rodarr[nrod];
  KphanCase case[nslice * nrod];
  group graph { double xsize[2]; double ysize[2]; double a; double b; int ct_range[2]; int zero_dens; };
};
KphanForm phanform;
)V";

class Volume : public VacsTest {
protected:
    void SetUp() override {
        VacsTest::SetUp();
        load(kVolumeGroups);
    }
};

// Round-trips the CT volume members, then tries dimensions at the limits: too many voxels, zero
// slices, and more slices than are stored.
TEST_F(Volume, CtGroupRoundTripAndVoxelCount) {
    OMobj_id g = obj("ctmform");
    int dims[3] = {4, 3, 5}, back[3], dpixel = 0;
    ASSERT_EQ(KZvacs_set_ctminf_dims(g, dims), 1);
    ASSERT_EQ(KZvacs_get_ctminf_dims(g, back, &dpixel), 1);
    EXPECT_EQ(0, std::memcmp(back, dims, sizeof dims));
    // The setter derives the voxel count from the dimensions: 4 * 3 * 5 = 60.
    EXPECT_EQ(dpixel, 60);
    double dij[2], dk[5], dij2[2], dk2[5];
    fill(dij, 2), fill(dk, 5);
    // The dimensions must already be stored, because dims[2] gives the length of dk. The array
    // passed in needs as many entries as the dims argument says, here 5.
    ASSERT_EQ(KZvacs_set_ctminf_dijk(g, dims, dij, dk), 1);
    ASSERT_EQ(KZvacs_get_ctminf_dijk(g, dims, dij2, dk2), 1);
    EXPECT_EQ(0, std::memcmp(dij2, dij, sizeof dij));
    EXPECT_EQ(0, std::memcmp(dk2, dk, sizeof dk));
    double o[2], o2[2];
    fill(o, 2);
    ASSERT_EQ(KZvacs_set_ctminf_origin(g, o), 1);
    ASSERT_EQ(KZvacs_get_ctminf_origin(g, o2), 1);
    EXPECT_EQ(0, std::memcmp(o2, o, sizeof o));
    int mm[6], mm2[6];
    fill(mm, 6);
    ASSERT_EQ(KZvacs_set_ctminf_minmax(g, mm, mm + 2, mm + 4), 1);
    ASSERT_EQ(KZvacs_get_ctminf_minmax(g, mm2, mm2 + 2, mm2 + 4), 1);
    EXPECT_EQ(0, std::memcmp(mm2, mm, sizeof mm));
    int pm = 0, mmx[2] = {-1000, 3000}, mmx2[2];
    ASSERT_EQ(KZvacs_set_ctminf_mmxval(g, 7, mmx), 1);
    ASSERT_EQ(KZvacs_get_ctminf_mmxval(g, &pm, mmx2), 1);
    EXPECT_EQ(pm, 7);
    EXPECT_EQ(mmx2[1], 3000);

    // a volume whose voxel count a 32-bit item cannot hold is refused before anything is written
    int huge[3] = {2048, 2048, 1024};
    EXPECT_EQ(KZvacs_set_ctminf_dims(g, huge), -1);
    EXPECT_EQ(geti(g, "dpixel"), 60);
    EXPECT_EQ(values(g, "dims")[0], 4);
    // Zero slices are a valid empty volume, with a voxel count of 0.
    int zero[3] = {512, 300, 0};
    ASSERT_EQ(KZvacs_set_ctminf_dims(g, zero), 1);
    EXPECT_EQ(geti(g, "dpixel"), 0);
    // no slice positions with zero slices; more slices than the kit holds fail without overrun
    ASSERT_EQ(KZvacs_get_ctminf_dijk(g, zero, dij2, dk2), 1);
    // The group now holds zero slices, so asking for 4 must fail. The 9s in guard show whether the
    // failed read wrote to the caller's buffer.
    int more[3] = {1, 1, 4};
    double guard[4] = {9, 9, 9, 9};
    EXPECT_EQ(KZvacs_get_ctminf_dijk(g, more, dij2, guard), -1);
    EXPECT_EQ(guard[0], 9);
    EXPECT_EQ(KZvacs_set_ctminf_dijk(g, more, dij2, guard), -1);
}

// Round-trips the region members with distinct values, then checks that a group of another kind
// and a null object are both refused.
TEST_F(Volume, RoiGroupRoundTripAndMissingMember) {
    OMobj_id g = obj("roiform");
    int dims[3] = {2, 2, 3}, d2[3];
    ASSERT_EQ(KZvacs_set_roinf_dims(g, dims), 1);
    ASSERT_EQ(KZvacs_get_roinf_dims(g, d2), 1);
    EXPECT_EQ(d2[2], 3);
    double dij[2], dk[3], dij2[2], dk2[3], o[2], o2[2];
    fill(dij, 2), fill(dk, 3), fill(o, 2);
    ASSERT_EQ(KZvacs_set_roinf_dijk(g, dims, dij, dk), 1);
    ASSERT_EQ(KZvacs_get_roinf_dijk(g, dims, dij2, dk2), 1);
    EXPECT_EQ(0, std::memcmp(dk2, dk, sizeof dk));
    EXPECT_EQ(dij2[1], dij[1]);
    ASSERT_EQ(KZvacs_set_roinf_origin(g, o), 1);
    ASSERT_EQ(KZvacs_get_roinf_origin(g, o2), 1);
    EXPECT_EQ(o2[1], o[1]);
    int r[6], r2[6], th[7], all[14], th2[7], all2[14], gf[7], gf2[7];
    // The counter runs on through these arrays, so thresholds, ranges and group flags have no
    // value in common and a mix-up would show.
    fill(r, 6), fill(th, 7), fill(all, 14), fill(gf, 7);
    ASSERT_EQ(KZvacs_set_roinf_range(g, r, r + 2, r + 4), 1);
    ASSERT_EQ(KZvacs_get_roinf_range(g, r2, r2 + 2, r2 + 4), 1);
    EXPECT_EQ(0, std::memcmp(r2, r, sizeof r));
    ASSERT_EQ(KZvacs_set_roinf_thval(g, th, all), 1);
    ASSERT_EQ(KZvacs_get_roinf_thval(g, th2, all2), 1);
    EXPECT_EQ(0, std::memcmp(th2, th, sizeof th));
    EXPECT_EQ(0, std::memcmp(all2, all, sizeof all));
    ASSERT_EQ(KZvacs_set_roinf_group(g, gf), 1);
    ASSERT_EQ(KZvacs_get_roinf_group(g, gf2), 1);
    EXPECT_EQ(0, std::memcmp(gf2, gf, sizeof gf));
    // The CT group has dimensions and an origin too, but no thres or all_thval, so the threshold
    // getter returns -1.
    EXPECT_EQ(KZvacs_get_roinf_thval(obj("ctmform"), th2, all2), -1);
    EXPECT_EQ(KZvacs_get_roinf_dims(OMnull_obj, d2), -1);
}

// Covers the case records, partial output on failure, the graph, the release of arrays, and a
// reset that shrinks the case table.
TEST_F(Volume, PhantomCasesGraphAndReset) {
    OMobj_id g = obj("phanform");
    // with 2 slices and 3 rods, slice 1 and rod 2 is case 5
    const int coord[2] = {11, 12};
    const double avg = 345.5;
    ASSERT_EQ(KZvacs_set_phaninf_case(g, 5, 1, coord, 2, &avg, 3), 1);
    int setrod, c2[2], pixel, gused;
    double a2;
    ASSERT_EQ(KZvacs_get_phaninf_case(g, 5, &setrod, c2, &pixel, &a2, &gused), 1);
    // The values 1, 2 and 3 pack into 1203, so each must come back in its own place.
    EXPECT_EQ(setrod * 1000 + pixel * 100 + gused, 1203);
    EXPECT_EQ(c2[1], 12);
    EXPECT_EQ(a2, avg);
    // There are 2 * 3 = 6 cases numbered from 0, so 6 is one past the end.
    EXPECT_EQ(KZvacs_get_phaninf_case(g, 6, &setrod, c2, &pixel, &a2, &gused), -1);
    // the items are read in their order: a case without its "pixel" has given its "setrod" and not its "coord"
    ASSERT_EQ(OMparse_buffer(g, "case[5] { -pixel; };", 0), 1) << messages();
    // The -7 marks outputs that have not been written. The call fails, yet setrod is already
    // replaced by the stored 1, so a caller must not rely on its outputs staying unchanged after
    // -1.
    setrod = -7, c2[0] = c2[1] = -7;
    EXPECT_EQ(KZvacs_get_phaninf_case(g, 5, &setrod, c2, &pixel, &a2, &gused), -1);
    EXPECT_EQ(setrod, 1);
    EXPECT_EQ(c2[0] * 100 + c2[1], -707);

    double xs[2], ys[2], a = 1.5, b = -2.5, xs2[2], ys2[2], a3, b3;
    int ct[2] = {-100, 2000}, ct2[2], zd;
    fill(xs, 2), fill(ys, 2);
    ASSERT_EQ(KZvacs_set_phaninf_graph(g, xs, ys, &a, &b, ct, 4), 1);
    ASSERT_EQ(KZvacs_get_phaninf_graph(g, xs2, ys2, &a3, &b3, ct2, &zd), 1);
    EXPECT_EQ(0, std::memcmp(xs2, xs, sizeof xs));
    EXPECT_EQ(0, std::memcmp(ys2, ys, sizeof ys));
    // 1.5 * 10 - 2.5 = 12.5, which would differ if a and b were swapped.
    EXPECT_EQ(a3 * 10 + b3, 12.5);
    EXPECT_EQ(ct2[0], -100);
    EXPECT_EQ(zd, 4);

    int* slices = nullptr;
    ASSERT_EQ(KZvacs_setp_phaninf_slicearr(g, &slices), 1);
    slices[0] = 17, slices[1] = 18;
    KZvacs_free_array(slices);
    ASSERT_EQ(KZvacs_getp_phaninf_slicearr(g, &slices), 1);
    EXPECT_EQ(slices[1], 18);
    KZvacs_free_array(slices);
    // Releasing a null pointer is accepted and does nothing.
    KZvacs_free_array(nullptr);
    int stack = 0;
    KZvacs_free_array(&stack);  // not a kit array: left alone
    // The pointer starts out non-null and is never dereferenced; it is there to show that a failed
    // fetch sets it to null.
    double* rods = reinterpret_cast<double*>(&stack);
    EXPECT_EQ(KZvacs_getp_phaninf_rodarr(obj("roiform"), &rods), -1);
    EXPECT_EQ(rods, nullptr);

    // The reset leaves 1 slice and 2 rods, so the case table shrinks from 6 entries to 2. The case
    // whose pixel member was removed lies beyond the new end.
    ASSERT_EQ(KZvacs_set_phaninf_init(g), 1);
    int type, setting[3], n;
    ASSERT_EQ(KZvacs_get_phaninf_setting(g, &type, setting), 1);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(setting[0] | setting[1] | setting[2], 0);
    ASSERT_EQ(KZvacs_get_phaninf_nslice(g, &n), 1);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(KZvacs_getp_phaninf_slicearr(g, &slices), 1);
    EXPECT_EQ(slices[0], -1);
    KZvacs_free_array(slices);
    ASSERT_EQ(KZvacs_get_phaninf_nrod(g, &n), 1);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(KZvacs_getp_phaninf_rodarr(g, &rods), 1);
    // Both rod values are -1, as is the single slice number.
    EXPECT_EQ(rods[0] + rods[1], -2.0);
    KZvacs_free_array(rods);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(KZvacs_get_phaninf_case(g, i, &setrod, c2, &pixel, &a2, &gused), 1);
        // A reset case has zeros except for pixel, which is 1.
        EXPECT_EQ(setrod + c2[0] + c2[1] + a2 + gused, 0);
        EXPECT_EQ(pixel, 1);
    }
    ASSERT_EQ(KZvacs_get_phaninf_graph(g, xs2, ys2, &a3, &b3, ct2, &zd), 1);
    EXPECT_EQ(zd, 4);  // the graph is kept
}

}  // namespace
