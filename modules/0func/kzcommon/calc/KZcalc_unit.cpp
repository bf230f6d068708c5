/*
 * Turns a pair of unit codes into one factor and applies it to a double or, in place, to a float
 * array; it also supplies the unit labels. The public conversions get their factor from
 * density_factor, pressure_factor or two_factor and hand it with the success flag to convert or
 * convert_array. A false flag, from equal or unknown codes, lets values pass unchanged, except
 * that the scalar density conversion returns 0 for an unknown source. Codes are direct indices
 * into the constant tables, so labels, factors and range checks must change together.
 */
#include "KZcalc_unit.h"

#include <cstring>

#include "misc/KZmisc.h"

namespace kz {
namespace {

// The position of a label is its unit code; a new entry also needs the count in KZcalc_unit_label
// and the limits in the factor function raised.
const char* const kDensityLabels[] = {"kg/mm3", "kg/cm3", "kg/m3",  "g/mm3", "g/cm3",
                                      "g/m3",   "mg/mm3", "mg/cm3", "mg/m3"};
const char* const kPressureLabels[] = {"kgf/mm2", "kgf/cm2", "kgf/m2", "Pa(N/m2)", "MPa(N/mm2)", "GPa"};
const char* const kLoadLabels[] = {"kgf", "N"};
const char* const kMomentLabelsEn[] = {"kgf mm", "N mm"};
const char* const kMomentLabelsJa[] = {"kgf・mm", "N・mm"};
const char* const kTimeLabels[] = {"s", "ms"};
const char* const kVelocityLabels[] = {"mm/s", "mm/ms"};
const char* const kAreaLabels[] = {"mm2", "m2"};

// Powers of ten between the density units (row: from, column: to).
const int kDensityExp[9][9] = {
    {0, 3, 9, 3, 6, 12, 6, 9, 15},         {-3, 0, 6, 0, 3, 9, 3, 6, 12},   {-9, -6, 0, -6, -3, 3, -3, 0, 6},
    {-3, 0, 6, 0, 3, 9, 3, 6, 12},         {-6, -3, 3, -3, 0, 6, 0, 3, 9},  {-12, -9, -3, -9, -6, 0, -6, -3, 3},
    {-6, -3, 3, -3, 0, 6, 0, 3, 9},        {-9, -6, 0, -6, -3, 3, -3, 0, 6}, {-15, -12, -6, -12, -9, -3, -9, -6, 0},
};
// Indexed by exponent + 15, which covers the density exponents from -15 to 15. From g/cm3 (4) to
// kg/mm3 (0) the exponent is -6, index 9, factor 1e-6.
const double kPow10[31] = {1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5,
                           1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,  1e3,  1e4,  1e5,  1e6,
                           1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13, 1e14, 1e15};

// Row is the source unit, column the target, and mirrored entries are reciprocals. 2 kgf/mm2 to
// MPa uses [0][4] and gives 19.6133.
const double kPressure[6][6] = {
    {1, 100, 1e6, 9806650, 9.80665, 0.00980665},
    {0.01, 1, 10000, 98066.5, 0.0980665, 9.80665e-05},
    {1e-6, 0.0001, 1, 9.80665, 9.80665e-06, 9.80665e-09},
    {1.0197162129779283e-07, 1.0197162129779282e-05, 0.10197162129779283, 1, 1e-6, 1e-9},
    {0.10197162129779283, 10.197162129779283, 101971.62129779282, 1e6, 1, 0.001},
    {101.97162129779282, 10197.162129779283, 101971621.29779282, 1e9, 1000, 1},
};

// Factor of a two-unit kind: forward from 0 to 1, back from 1 to 0.
struct TwoUnits {
    // Both directions are stored, so converting back multiplies as well and needs no division.
    double forward, back;
};
// Also serves moments, because the mm in kgf mm and N mm cancels out of the factor.
constexpr TwoUnits kLoad = {9.80665, 0.10197162129779283};
constexpr TwoUnits kTime = {1000, 0.001};
constexpr TwoUnits kVelocity = {0.001, 1000};
constexpr TwoUnits kArea = {1e-6, 1e6};

// The factor between two codes; false when the pair converts nothing.
bool density_factor(int from, int to, double* f) {
    // Equal codes return false as well, leaving *f unwritten; the callers therefore preset it to
    // 1.
    if (from < 0 || from > 8 || to < 0 || to > 8 || from == to) return false;
    *f = kPow10[kDensityExp[from][to] + 15];
    return true;
}
bool pressure_factor(int from, int to, double* f) {
    if (from < 0 || from > 5 || to < 0 || to > 5 || from == to) return false;
    *f = kPressure[from][to];
    return true;
}
// Only 0 to 1 and 1 to 0 convert; other pairs, unknown codes among them, report false.
bool two_factor(const TwoUnits& u, int from, int to, double* f) {
    if (from == 0 && to == 1) {
        *f = u.forward;
        return true;
    }
    if (from == 1 && to == 0) {
        *f = u.back;
        return true;
    }
    return false;
}

double convert(bool has, double f, const double* value) { return has ? *value * f : *value; }

void convert_array(bool has, double f, int count, float* values) {
    // Returning here keeps the floats bit for bit, with no multiplication by 1 and no rounding.
    if (!has || count < 1) return;
    for (int i = 0; i < count; i++) values[i] = static_cast<float>(static_cast<double>(values[i]) * f);
}

}  // namespace
}  // namespace kz

void KZcalc_unit_label(int kind, int unit, char* text) {
    // Cleared before the lookup, so the early returns below leave an empty string.
    text[0] = '\0';
    const char* const* table = nullptr;
    int n = 0;
    switch (kind) {
    case KUNIT_DENSITY: table = kz::kDensityLabels; n = 9; break;
    case KUNIT_PRESSURE: table = kz::kPressureLabels; n = 6; break;
    case KUNIT_LOAD: table = kz::kLoadLabels; n = 2; break;
    // Moments are the one kind whose labels depend on the language check.
    case KUNIT_MOMENT: table = KZlang_check_lang() ? kz::kMomentLabelsEn : kz::kMomentLabelsJa; n = 2; break;
    case KUNIT_TIME: table = kz::kTimeLabels; n = 2; break;
    case KUNIT_VELOCITY: table = kz::kVelocityLabels; n = 2; break;
    case KUNIT_AREA: table = kz::kAreaLabels; n = 2; break;
    default: return;
    }
    if (unit < 0 || unit >= n) return;
    // The longest label of these tables, MPa(N/mm2), takes 11 bytes with its terminator.
    std::strcpy(text, table[unit]);
}

// An unknown target code, unlike an unknown source, returns the value as it is. 1.8 g/cm3 (code 4)
// to kg/mm3 (code 0) gives 1.8e-6.
double KZcalc_unit_density(int from, const double* value, int to) {
    // An unknown source unit has no defined value.
    if (from < 0 || from > 8) return 0.0;
    double f = 1;
    const bool has = kz::density_factor(from, to, &f);
    return kz::convert(has, f, value);
}
double KZcalc_unit_pressure(int from, const double* value, int to) {
    double f = 1;
    const bool has = kz::pressure_factor(from, to, &f);
    return kz::convert(has, f, value);
}

// Generates the scalar conversions of kinds with two units; name completes the function name and
// table supplies the factor pair.
#define KZ_TWO_UNIT(name, table)                                      \
    double KZcalc_unit_##name(int from, const double* value, int to) { \
        double f = 1;                                                  \
        const bool has = kz::two_factor(table, from, to, &f);          \
        return kz::convert(has, f, value);                             \
    }
KZ_TWO_UNIT(load, kz::kLoad)
KZ_TWO_UNIT(moment, kz::kLoad)
KZ_TWO_UNIT(time, kz::kTime)
KZ_TWO_UNIT(velo, kz::kVelocity)
#undef KZ_TWO_UNIT

void KZcalc_unit_density_chgarray(int count, int from, float* values, int to) {
    double f = 1;
    // An unknown source code leaves the array as it is here, whereas the scalar conversion returns
    // 0 for it.
    const bool has = kz::density_factor(from, to, &f);
    kz::convert_array(has, f, count, values);
}
void KZcalc_unit_pressure_chgarray(int count, int from, float* values, int to) {
    double f = 1;
    const bool has = kz::pressure_factor(from, to, &f);
    kz::convert_array(has, f, count, values);
}

#define KZ_TWO_UNIT_ARRAY(name, table)                                                \
    void KZcalc_unit_##name##_chgarray(int count, int from, float* values, int to) { \
        double f = 1;                                                                 \
        const bool has = kz::two_factor(table, from, to, &f);                         \
        kz::convert_array(has, f, count, values);                                     \
    }
// Area has no scalar counterpart; 1e6 mm2 becomes 1 m2.
KZ_TWO_UNIT_ARRAY(load, kz::kLoad)
KZ_TWO_UNIT_ARRAY(moment, kz::kLoad)
KZ_TWO_UNIT_ARRAY(time, kz::kTime)
KZ_TWO_UNIT_ARRAY(velo, kz::kVelocity)
KZ_TWO_UNIT_ARRAY(area, kz::kArea)
#undef KZ_TWO_UNIT_ARRAY
