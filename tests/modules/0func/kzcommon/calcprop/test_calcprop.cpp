/*
 * Checks how material properties are derived from density: calibration to a density, then Young's
 * modulus, yield, Poisson's ratio, stress and relaxation. Densities are passed in kg/mm3 although
 * the relations are written for g/cm3, and moduli and strengths come back in kgf/mm2, so expected
 * MPa values are divided by kG. A law or code of 0 selects the caller's table, and other values
 * select built-in relations or constants. The last test follows density limits and modulus limits
 * together for one property group.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calcprop/KZcalcprop.h"

namespace {

constexpr double kG = 9.80665;

// Takes the density in g/cm3 and scales it by 1e-6 to kg/mm3. When no limits are given, it passes
// switched-off flags and zero values instead of null pointers.
double young(double r, int law, int n = 0, const double* v = nullptr, int form = 1, const int* lf = nullptr,
             const double* lv = nullptr) {
    const double d = r * 1e-6;
    static const int off[2] = {0, 0};
    static const double zero[2] = {0, 0};
    return KZcalcprop_young(&d, law, n, v, lf ? lf : off, lv ? lv : zero, form);
}

TEST(CalcpropCalibration, PhantomAndPlainDensity) {
    const double slope = 1.0, b5 = -5.0, b0 = 0.0, b100 = 100.0;
    double ct = 0.0;
    EXPECT_EQ(KZcalcprop_phantom(&ct, &slope, &b5), 0.0);
    EXPECT_EQ(KZcalcprop_phantom(&ct, &slope, &b0), 0.0);
    ct = 900.0;
    // 900 + 100 = 1000 mg/cm3, which is 1e-6 kg/mm3. The negative sum from the first call is
    // clamped to 0.
    EXPECT_DOUBLE_EQ(KZcalcprop_phantom(&ct, &slope, &b100), 1000.0 * 1e-9);
    // The sign of the input decides, not that of the result: -1 + 1.4246 is still positive, yet
    // the density is 0. An input of 0 already gives a small positive density, so the function
    // jumps there.
    ct = -1.0;
    EXPECT_EQ(KZcalcprop_density(&ct), 0.0);
    ct = 0.0;
    EXPECT_EQ(KZcalcprop_density(&ct), ((0.0 + 1.4246) * 0.001 / 1.058) * 1e-6);
}

// Young's modulus per law over a table of densities (g/cm3), in kgf/mm2.
TEST(CalcpropYoung, PublishedRelationsOverDensities) {
    // Law 1 is made of three pieces, and the rows at 0.27 and 0.6 fix the boundaries: 0.27 still
    // uses the first power law and 0.6 already the last. Where a relation would give zero, the
    // floor of 0.001 MPa applies, so the modulus stays positive.
    struct Case {
        int law;
        double r;
        double mpa;
    } cases[] = {
        {1, 0.0, 0.001},
        {1, 0.1, 33900 * std::pow(0.1, 2.2)},
        {1, 0.27, 33900 * std::pow(0.27, 2.2)},
        {1, 0.4, 5307 * 0.4 + 469},
        {1, 0.6, 10200 * std::pow(0.6, 2.01)},
        {1, 1.5, 10200 * std::pow(1.5, 2.01)},
        {1, 1e-6, 0.001},  // floor of the first piece
        {2, 0.5, 2875.0090093606063 * 0.125},
        {2, 0.0, 0.001},
        {3, 0.8, 1890 * std::pow(0.8, 1.92)},
        {4, 0.3, 10500 * std::pow(0.3, 2.57)},
        {5, 0.0, 0.001},
        {5, 1.0, 0.2391 * std::exp(8.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "law " << c.law << " r " << c.r);
        EXPECT_DOUBLE_EQ(young(c.r, c.law), c.mpa / kG);
    }
}

TEST(CalcpropYoung, LimitsApplyToRelationsOnlyLowerThenUpper) {
    // The flags and values are ordered lower, upper, with the values in kgf/mm2. At density 2.0
    // law 1 gives about 4190 and is cut to 200; at 0.0 the floor value is raised to 100.
    const int both[2] = {1, 1};
    const double lv[2] = {100.0, 200.0};
    EXPECT_DOUBLE_EQ(young(0.0, 1, 0, nullptr, 1, both, lv), 100.0);
    EXPECT_DOUBLE_EQ(young(2.0, 1, 0, nullptr, 1, both, lv), 200.0);
    const int upper[2] = {0, 1};
    EXPECT_DOUBLE_EQ(young(0.0, 1, 0, nullptr, 1, upper, lv), 0.001 / kG);
    // crossed limits: the upper one wins because it is applied last
    const double crossed[2] = {500.0, 200.0};
    EXPECT_DOUBLE_EQ(young(0.0, 3, 0, nullptr, 1, both, crossed), 200.0);
    // a user table ignores the limits
    const double pairs[2] = {0.5, 9806.65};
    EXPECT_DOUBLE_EQ(young(1.0, 0, 1, pairs, 1, both, lv), 1000.0);
}

TEST(CalcpropTables, PairsAndRowsOfFive) {
    const double pairs[6] = {0.2, 100.0, 0.4, 300.0, 0.8, 500.0};
    EXPECT_DOUBLE_EQ(young(0.1, 0, 3, pairs), 100.0 / kG);   // below the first x
    // Outside the table the end values are held, with no extrapolation. At 0.3, halfway between
    // 0.2 and 0.4, the result is halfway between 100 and 300.
    EXPECT_DOUBLE_EQ(young(0.3, 0, 3, pairs), 200.0 / kG);   // interpolated
    EXPECT_DOUBLE_EQ(young(0.4, 0, 3, pairs), 300.0 / kG);   // exactly at a pair
    EXPECT_DOUBLE_EQ(young(0.9, 0, 3, pairs), 500.0 / kG);   // above the last x
    EXPECT_DOUBLE_EQ(young(0.9, 0, 1, pairs), 100.0 / kG);   // n = 1: the single value
    EXPECT_DOUBLE_EQ(young(0.3, 0, 0, pairs), 0.001 / kG);   // n <= 0
    // rows of five: last row first, first row with x0 <= r
    const double rows[10] = {0.1, 0, 1000.0, 2.0, 10.0, 0.5, 0, 2000.0, 1.0, 0.0};
    // Density 0.3 is below the last row's threshold of 0.5, so the first row applies: 1000 * 0.3^2
    // + 10 = 100. At 0.6 the last row gives 2000 * 0.6 = 1200. Rows must therefore be stored with
    // ascending thresholds.
    EXPECT_DOUBLE_EQ(young(0.3, 0, 2, rows, 2), (1000.0 * 0.09 + 10.0) / kG);
    EXPECT_DOUBLE_EQ(young(0.6, 0, 2, rows, 2), 1200.0 / kG);
    EXPECT_DOUBLE_EQ(young(0.05, 0, 2, rows, 2), 0.001 / kG);  // no row qualifies
    // When no row applies, each property has its own fallback: 0.4 for Poisson's ratio, 1e-20 for
    // relaxation and 1e20 MPa for yield and stress.
    const double d = 0.05e-6;
    EXPECT_DOUBLE_EQ(KZcalcprop_poisson(&d, 0, 2, rows, 2), 0.4);
    EXPECT_DOUBLE_EQ(KZcalcprop_relax(&d, 0, 2, rows, 2), 1e-20);
    EXPECT_DOUBLE_EQ(KZcalcprop_yield(&d, 0, 2, rows, 0, 2), 1.0197162129779284e19);
    EXPECT_DOUBLE_EQ(KZcalcprop_stress(&d, &d, 0, 0, nullptr, 1), 1e20 / kG);
    EXPECT_DOUBLE_EQ(KZcalcprop_poisson(&d, 0, 0, nullptr, 1), 0.4);
    // tables for Poisson and relaxation are not divided
    const double d3 = 0.3e-6;
    const double pr[4] = {0.0, 0.2, 1.0, 0.4};
    EXPECT_DOUBLE_EQ(KZcalcprop_poisson(&d3, 0, 2, pr, 1), 0.26);
    EXPECT_DOUBLE_EQ(KZcalcprop_relax(&d3, 0, 2, pr, 1), 0.26);
}

TEST(CalcpropYield, LowDensityRulesAndRelations) {
    auto yield = [](double r, int law, int noyield) {
        const double d = r * 1e-6;
        return KZcalcprop_yield(&d, law, 0, nullptr, noyield, 1);
    };
    // With noyield set, a low density gets the huge 1e20 MPa strength, so in effect it does not
    // yield. With it cleared, the relation is used.
    EXPECT_EQ(yield(0.2, 1, 1), 1.0197162129779284e19);
    EXPECT_DOUBLE_EQ(yield(0.2, 1, 0), 137 * std::pow(0.2, 1.88) / kG);
    // Expected results at density 0.005, which equal each law's value at 0.01. For law 2 that is
    // 51.58 * 0.01^2 / 9.80665 = 0.000526.
    const double floor_values[5] = {0.0024277272416030403, 0.000526003019399943, 0.0008352138058235546,
                                    0.0016468922512635567, 4.705835577370454e-05};
    for (int law = 1; law <= 5; ++law) EXPECT_EQ(yield(0.005, law, 0), floor_values[law - 1]) << law;
    EXPECT_DOUBLE_EQ(yield(0.317, 1, 0), 114 * std::pow(0.317, 1.72) / kG);
    EXPECT_DOUBLE_EQ(yield(0.5, 2, 0), 51.5832751019845 * 0.25 / kG);
    EXPECT_DOUBLE_EQ(yield(0.5, 3, 0), 284 * std::pow(0.5, 2.27) / kG);
    EXPECT_DOUBLE_EQ(yield(0.5, 4, 0), 117 * std::pow(0.5, 1.93) / kG);
    EXPECT_DOUBLE_EQ(yield(0.5, 5, 0), 30.49 * std::pow(0.5, 2.41) / kG);
}

TEST(CalcpropFixedCodes, PoissonStressRelaxation) {
    // Scaling 1.8e-6 by a million may land just below 1.8, so the value is nudged up until it
    // reaches the threshold. Code 12 switches there from 0.15 to 0.22, and a rounding error would
    // pick the wrong side.
    double at18 = 1.8e-6;
    while (at18 * 1000000.0 < 1.8) at18 = std::nextafter(at18, 1.0);  // r exactly 1.8
    const double at179 = 1.79e-6, at02 = 0.2e-6;
    EXPECT_EQ(KZcalcprop_poisson(&at18, 12, 0, nullptr, 1), 0.22);
    EXPECT_EQ(KZcalcprop_poisson(&at179, 12, 0, nullptr, 1), 0.15);
    EXPECT_EQ(KZcalcprop_poisson(&at02, 12, 0, nullptr, 1), 0.49);
    // Indexed by code. Entry 0 is a filler, since code 0 means the caller's table, and the loop
    // starts at 1. An unknown code such as 99 gives 0.49.
    const double fixed[12] = {0, 0.49, 0.45, 0.4, 0.35, 0.3, 0.25, 0.2, 0.15, 0.1, 0.05, 0.0};
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(KZcalcprop_poisson(&at02, c, 0, nullptr, 1), fixed[c]);
    EXPECT_EQ(KZcalcprop_poisson(&at02, 99, 0, nullptr, 1), 0.49);
    const double y = 10.0;
    // The code selects a fraction of the yield value in steps of a tenth: code 1 keeps all of it,
    // code 4 gives 0.7 and code 10 gives 0.1.
    EXPECT_DOUBLE_EQ(KZcalcprop_stress(&y, &at02, 1, 0, nullptr, 1), 10.0);
    EXPECT_DOUBLE_EQ(KZcalcprop_stress(&y, &at02, 4, 0, nullptr, 1), 7.0);
    EXPECT_DOUBLE_EQ(KZcalcprop_stress(&y, &at02, 10, 0, nullptr, 1), 1.0);
    EXPECT_EQ(KZcalcprop_relax(&at02, 2, 0, nullptr, 1), 0.05);
    EXPECT_EQ(KZcalcprop_relax(&at02, 3, 0, nullptr, 1), 1e-20);
    EXPECT_EQ(KZcalcprop_relax(&at02, 1, 0, nullptr, 1), 0.1);
}

TEST(CalcpropLawNames, BothLanguages) {
    setenv("XP_LANG", "C", 1);
    EXPECT_STREQ(KZcalcprop_law_name(0), "User-established");
    EXPECT_STREQ(KZcalcprop_law_name(3), "Minamisawa(1981)");
    setenv("XP_LANG", "ja", 1);
    EXPECT_STREQ(KZcalcprop_law_name(0), "ユーザー換算式");
    EXPECT_STREQ(KZcalcprop_law_name(3), "南澤(1981)");
    EXPECT_STREQ(KZcalcprop_law_name(4), "Keller[Vertebrae](1994)");
    // An unknown law has no name, so callers must be ready for a null pointer.
    EXPECT_EQ(KZcalcprop_law_name(6), nullptr);
    unsetenv("XP_LANG");
}

TEST(CalcpropMindensity, RaisesWithinGroupLimitsSolidAndShell) {
    static PRJform_proplimit lim;
    // The structure is cleared before the library fills in its defaults; the reverse order would
    // wipe them.
    std::memset(&lim, 0, sizeof(lim));
    KZforms_init_proplimit(&lim);
    const int g = 3;
    lim.bones.f_young_did[g] = 2;  // Carter
    lim.bones.dens_lim1[g] = 1;
    lim.bones.dens_val1[g] = 0.5e-6;
    lim.bones.sh_dens_lim2[g] = 1;
    lim.bones.sh_dens_val2[g] = 0.2e-6;
    lim.bones.yong_lim2[g] = 1;
    lim.bones.yong_val2[g] = 30.0;
    double out[2] = {-1, -1};
    const float low = 0.1e-6f, limit = 0.3e-6f;
    // The untouched -1 in out[0] shows that nothing is written when the density is not below the
    // limit.
    EXPECT_EQ(KZcalcprop_mindensity_solid(&lim, g, &limit, &limit, out), -1);  // equal: nothing to do
    EXPECT_EQ(out[0], -1);
    // The density goes from 0.1 to the requested 0.3 and then to the group's lower limit of 0.5.
    // The modulus is computed from that final density: 2875 * 0.125 / 9.80665 is about 36.6, which
    // the upper limit cuts to 30. out[0] is the modulus and out[1] the density.
    ASSERT_EQ(KZcalcprop_mindensity_solid(&lim, g, &low, &limit, out), 1);
    EXPECT_DOUBLE_EQ(out[1], 0.5e-6);  // lower density limit lifts it further
    EXPECT_DOUBLE_EQ(out[0], 30.0);    // Carter at 0.5 g/cm3 is above the upper modulus limit
    // The shell has limits of its own. Its upper density limit brings 0.3 back down to 0.2, below
    // the requested minimum, because the group limits are applied last.
    ASSERT_EQ(KZcalcprop_mindensity_shell(&lim, g, &low, &limit, out), 1);
    EXPECT_DOUBLE_EQ(out[1], 0.2e-6);  // shell upper density limit
    EXPECT_DOUBLE_EQ(out[0], 2875.0090093606063 * std::pow(0.2, 3) / kG);  // shell modulus limits are off
}

}  // namespace
