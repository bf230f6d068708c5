/*
 * Checks the unit labels and conversions, which address a unit by its kind and an index within
 * that kind. Single values are returned converted, while the _chgarray functions overwrite a float
 * array in place. Literal results are tested first, including unknown indexes, and then every pair
 * of density and pressure units is compared with the ratio of the two unit sizes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "calc/KZcalc_unit.h"

TEST(CalcUnit, Labels) {
    char t[16];
    struct Case { int kind, unit; const char* want; } cases[] = {
        {0, 0, "kg/mm3"}, {0, 8, "mg/m3"}, {1, 4, "MPa(N/mm2)"}, {1, 5, "GPa"}, {2, 1, "N"},
        {4, 1, "ms"},     {5, 0, "mm/s"},  {6, 1, "m2"},         {7, 0, ""},    {-1, 0, ""},
        {0, 9, ""},       {2, 2, ""},      {1, -1, ""},
    };
    for (const auto& c : cases) {
        // The buffer is filled with x before each call, so an unknown kind or unit passes just if
        // the function really writes an empty string.
        std::memset(t, 'x', sizeof(t));
        KZcalc_unit_label(c.kind, c.unit, t);
        EXPECT_STREQ(t, c.want) << c.kind << "/" << c.unit;
    }
    const char* old = std::getenv("XP_LANG");
    // The value is copied because setenv may invalidate the pointer from getenv. Later the pointer
    // serves only to tell whether the variable was set, so that the end of the test can restore or
    // remove it.
    const std::string saved = old ? old : "";
    setenv("XP_LANG", "C", 1);
    KZcalc_unit_label(3, 1, t);
    EXPECT_STREQ(t, "N mm");
    // The language is looked up on each call, since changing the variable between two calls
    // changes the label. The Japanese label takes 6 bytes in UTF-8, which matters for the size of
    // the caller's buffer.
    setenv("XP_LANG", "ja", 1);
    KZcalc_unit_label(3, 1, t);
    EXPECT_STREQ(t, "N・mm");
    KZcalc_unit_label(3, 0, t);
    EXPECT_LT(std::strlen(t), 16u);
    if (old) setenv("XP_LANG", saved.c_str(), 1); else unsetenv("XP_LANG");
}

TEST(CalcUnit, ValueConversions) {
    const double one = 1.0, v = 2.5;
    EXPECT_EQ(KZcalc_unit_density(4, &one, 0), 1e-6);
    EXPECT_EQ(KZcalc_unit_density(4, &one, 2), 1000);
    // Units 1 and 3 have the same size, so the value must come back exactly.
    EXPECT_EQ(KZcalc_unit_density(1, &v, 3), v);
    EXPECT_EQ(KZcalc_unit_density(7, &v, 2), v);
    EXPECT_EQ(KZcalc_unit_density(8, &one, 0), 1e-15);
    // Unknown indexes are not treated alike: an unknown target returns the value unchanged, but an
    // unknown source, as in the next check, returns 0.
    EXPECT_EQ(KZcalc_unit_density(3, &v, 12), v);
    EXPECT_EQ(KZcalc_unit_density(9, &v, 0), 0.0);
    EXPECT_EQ(KZcalc_unit_pressure(4, &one, 0), 0.10197162129779283);
    EXPECT_EQ(KZcalc_unit_pressure(0, &one, 3), 9806650);
    EXPECT_EQ(KZcalc_unit_pressure(5, &one, 2), 101971621.29779282);
    EXPECT_EQ(KZcalc_unit_pressure(2, &v, 2), v);
    EXPECT_EQ(KZcalc_unit_load(0, &one, 1), 9.80665);
    EXPECT_EQ(KZcalc_unit_load(1, &one, 0), 0.10197162129779283);
    EXPECT_EQ(KZcalc_unit_moment(0, &v, 1), v * 9.80665);
    EXPECT_EQ(KZcalc_unit_time(0, &v, 1), 2500);
    EXPECT_EQ(KZcalc_unit_time(0, &v, 5), v);
    EXPECT_EQ(KZcalc_unit_velo(0, &v, 1), v * 0.001);
    EXPECT_EQ(KZcalc_unit_velo(1, &v, 1), v);
}

TEST(CalcUnit, ArrayConversions) {
    float a[3] = {1, 2.5f, -4};
    KZcalc_unit_pressure_chgarray(3, 0, a, 4);
    EXPECT_EQ(a[0], static_cast<float>(9.80665));
    EXPECT_EQ(a[1], static_cast<float>(2.5 * 9.80665));
    float b[2] = {3, 4};
    KZcalc_unit_area_chgarray(2, 0, b, 1);
    EXPECT_EQ(b[0], static_cast<float>(3e-6));
    KZcalc_unit_area_chgarray(2, 1, b, 0);
    // The round trip goes through float twice, so exact equality cannot be expected.
    EXPECT_NEAR(b[0], 3, 1e-6);
    float c[2] = {3, 4};
    // Three calls that must leave the array alone: a count of 0, an unknown target unit, and two
    // density units of equal size.
    KZcalc_unit_density_chgarray(0, 0, c, 4);
    KZcalc_unit_time_chgarray(2, 0, c, 7);
    KZcalc_unit_density_chgarray(2, 4, c, 6);
    EXPECT_EQ(c[0], 3);
    EXPECT_EQ(c[1], 4);
    KZcalc_unit_density_chgarray(2, 0, c, 4);
    EXPECT_EQ(c[0], 3e6f);
    // Only c[0] is followed from here. Dividing by 9.80665 and multiplying by it again cancel, and
    // the velocity step multiplies by 1000, taking 3e6 to 3e9. The tolerance covers float rounding
    // at each step.
    KZcalc_unit_load_chgarray(1, 1, c, 0);
    KZcalc_unit_moment_chgarray(1, 0, c, 1);
    KZcalc_unit_velo_chgarray(1, 1, c, 0);
    EXPECT_NEAR(c[0], 3e9, 3e3);
}

// Every pair of density and pressure units against the units' sizes (kg/m3 and Pa), and every two-unit kind both
// ways, for one value and for arrays.
TEST(CalcUnit, EveryPairConvertsByTheUnitsSizes) {
    const double density[9] = {1e9, 1e6, 1, 1e6, 1e3, 1e-3, 1e3, 1, 1e-6};
    const double pressure[6] = {9.80665e6, 9.80665e4, 9.80665, 1, 1e6, 1e9};
    const double v = 2.5;
    for (int from = 0; from < 9; ++from)
        for (int to = 0; to < 9; ++to) {
            // Example: from unit 0 to unit 4 the result is 2.5 * 1e9 / 1e3 = 2.5e6. Results span
            // some thirty orders of magnitude, so the tolerance is relative to the expected value.
            const double want = v * density[from] / density[to];
            EXPECT_NEAR(KZcalc_unit_density(from, &v, to), want, 1e-12 * want) << from << " " << to;
        }
    for (int from = 0; from < 6; ++from)
        for (int to = 0; to < 6; ++to) {
            const double want = v * pressure[from] / pressure[to];
            EXPECT_NEAR(KZcalc_unit_pressure(from, &v, to), want, 1e-12 * want) << from << " " << to;
            // Built anew for each pair because the conversion overwrites it.
            float a[2] = {2.5f, -1.0f};
            KZcalc_unit_pressure_chgarray(2, from, a, to);
            EXPECT_FLOAT_EQ(a[0], static_cast<float>(want)) << from << " " << to;
        }
    // Area has no single-value function, so its pointer is null and must be tested before the
    // call.
    const struct {
        const char* kind;
        double (*value)(int, const double*, int);
        void (*array)(int, int, float*, int);
        double forward;  // unit 0 to unit 1
    } kinds[] = {
        {"load (kgf to N)", KZcalc_unit_load, KZcalc_unit_load_chgarray, 9.80665},
        {"moment (kgf mm to N mm)", KZcalc_unit_moment, KZcalc_unit_moment_chgarray, 9.80665},
        {"time (s to ms)", KZcalc_unit_time, KZcalc_unit_time_chgarray, 1000},
        {"velocity (mm/s to mm/ms)", KZcalc_unit_velo, KZcalc_unit_velo_chgarray, 0.001},
        {"area (mm2 to m2)", nullptr, KZcalc_unit_area_chgarray, 1e-6},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Both directions and both identities. The reverse factor is 1 / forward, for example
        // 0.001 from ms to s.
        for (const auto& [from, to, f] : {std::tuple{0, 1, k.forward}, std::tuple{1, 0, 1 / k.forward},
                                          std::tuple{0, 0, 1.0}, std::tuple{1, 1, 1.0}}) {
            if (k.value) { EXPECT_NEAR(k.value(from, &v, to), v * f, 1e-12 * v * f) << from << " " << to; }
            float a[2] = {2.5f, -4.0f};
            k.array(2, from, a, to);
            EXPECT_FLOAT_EQ(a[0], static_cast<float>(2.5 * f)) << from << " " << to;
            EXPECT_FLOAT_EQ(a[1], static_cast<float>(-4.0 * f)) << from << " " << to;
        }
    }
}
