/*
 * Evaluates material laws for one element at a time. A CT value becomes a density in kg/mm3; the
 * property functions scale that by 1e6 to g/cm3, pick a relation by code and return moduli and
 * stresses in kgf/mm2. Code 0 goes to the user table in law_table, and each property has its own
 * fallback when no row qualifies. Critical stress builds on a yield stress computed beforehand,
 * and the minimum-density helper feeds its new density back through KZcalcprop_young. No state is
 * kept between calls.
 */
#include "KZcalcprop.h"

#include <cmath>

namespace kz {
namespace {

constexpr double kKgf = 9.80665;        // MPa per kgf/mm2
// 1e20 MPa expressed in kgf/mm2, so large that the stress limit has no effect in practice.
constexpr double kNoYield = 1e20 / kKgf;  // "no yield" stress

inline double at_least(double v, double lo) { return v > lo ? v : lo; }  // a NaN gives lo

// Evaluates a user table at r (g/cm3). false when nothing qualifies (n <= 0, or no form-2 row
// at or below r); the value is not divided.
bool law_table(double r, int32_t n, const double* v, int32_t form, double* out) {
    if (n <= 0 || !v) return false;
    if (form == 2) {
        // Searches from the last row down, so with ascending x0 the nearest row at or below r
        // wins. With rows starting at 0 and 0.5, r = 0.6 takes the second and r = 0.4 the first.
        for (int32_t k = n - 1; k >= 0; --k) {
            const double* row = v + 5 * static_cast<int64_t>(k);
            if (row[0] <= r) {
                *out = row[2] * std::pow(r, row[3]) + row[4];
                return true;
            }
        }
        return false;
    }
    // Outside the table the end values hold, with no extrapolation; a single pair acts as a
    // constant.
    if (n == 1 || r < v[0]) {
        *out = v[1];
        return true;
    }
    const double* last = v + 2 * static_cast<int64_t>(n - 1);
    if (r > last[0]) {
        *out = last[1];
        return true;
    }
    for (int32_t k = 0; k + 1 < n; ++k) {
        const double* a = v + 2 * static_cast<int64_t>(k);
        const double* b = a + 2;
        // Linear interpolation: between (0.2, 100) and (0.6, 300), r = 0.3 gives 150. Equal
        // abscissas take the first value, which avoids dividing by zero.
        if (a[0] <= r && r <= b[0]) {
            *out = b[0] > a[0] ? a[1] + (b[1] - a[1]) * (r - a[0]) / (b[0] - a[0]) : a[1];
            return true;
        }
    }
    *out = last[1];  // table not ascending
    return true;
}

// The 0.001 MPa floor keeps the modulus positive. A negative r raised to a fractional power is
// NaN, which at_least also turns into the floor. For KLAW_KEYAK1998, r = 0.5 falls in the linear
// middle range and gives 3122.5 MPa.
double young_relation_mpa(double r, int32_t law) {
    if (r == 0.0) return 0.001;
    switch (law) {
        case KLAW_KEYAK1998:
            if (r <= 0.27) return at_least(33900.0 * std::pow(r, 2.2), 0.001);
            if (r < 0.6) return 5307.0 * r + 469.0;
            return 10200.0 * std::pow(r, 2.01);
        case KLAW_CARTER1977:
            return at_least(2875.0090093606063 * r * r * r, 0.001);
        case KLAW_MINAMISAWA1981:
            return at_least(1890.0 * std::pow(r, 1.92), 0.001);
        case KLAW_KELLER1994_VERTEBRAE:
            return at_least(10500.0 * std::pow(r, 2.57), 0.001);
        case KLAW_KELLER1994_ALL:
            return at_least(0.2391 * std::exp(8.0 * r), 0.001);
        default:
            return 0.001;
    }
}

double yield_relation_mpa(double r, int32_t law) {
    switch (law) {
        case KLAW_KEYAK1998:
            return r < 0.317 ? 137.0 * std::pow(r, 1.88) : 114.0 * std::pow(r, 1.72);
        case KLAW_CARTER1977:
            return 51.5832751019845 * r * r;
        case KLAW_MINAMISAWA1981:
            return 284.0 * std::pow(r, 2.27);
        case KLAW_KELLER1994_VERTEBRAE:
            return 117.0 * std::pow(r, 1.93);
        case KLAW_KELLER1994_ALL:
            return 30.49 * std::pow(r, 2.41);
        default:
            return 1e20;
    }
}

// The relation's value at r = 0.01, divided, per law 1-5.
constexpr double kYieldAtFloor[6] = {0.0, 0.0024277272416030403, 0.000526003019399943, 0.0008352138058235546,
                                     0.0016468922512635567, 4.705835577370454e-05};

// Computes the replacement density and modulus for one element of bone group g. Solids and shells
// use the same Young's law of the group but separate density and modulus limits, chosen by shell.
template <class Lim>
int mindensity(const Lim& lim, int32_t g, float density, float limdensity, double* out, bool shell) {
    if (!out || g < 0 || g > 9 || density >= limdensity) return -1;
    const PRJform_proplimit_bones& b = lim.bones;
    const int32_t dl1 = shell ? b.sh_dens_lim1[g] : b.dens_lim1[g];
    const double dv1 = shell ? b.sh_dens_val1[g] : b.dens_val1[g];
    const int32_t dl2 = shell ? b.sh_dens_lim2[g] : b.dens_lim2[g];
    const double dv2 = shell ? b.sh_dens_val2[g] : b.dens_val2[g];
    double d = limdensity;
    // Starting from the threshold, the lower limit is applied first and the upper last, so the
    // upper wins if they conflict. A threshold of 5e-7 with a lower limit of 6e-7 gives 6e-7.
    if (dl1 && dv1 > d) d = dv1;
    if (dl2 && d > dv2) d = dv2;
    const int32_t limflag[2] = {shell ? b.sh_yong_lim1[g] : b.yong_lim1[g], shell ? b.sh_yong_lim2[g] : b.yong_lim2[g]};
    const double limval[2] = {shell ? b.sh_yong_val1[g] : b.yong_val1[g], shell ? b.sh_yong_val2[g] : b.yong_val2[g]};
    // Must be set before the next call, which reads the density through &out[1].
    out[1] = d;
    out[0] = KZcalcprop_young(&out[1], b.f_young_did[g], b.f_young_n[g], b.f_young_pnt[g], limflag, limval,
                              b.f_young_type[g]);
    return K_SUCCESS;
}

}  // namespace
}  // namespace kz

const char* KZcalcprop_law_name(int32_t law) {
    switch (law) {
        case KLAW_USER: return KZlang_text("User-established", "ユーザー換算式");
        case KLAW_KEYAK1998: return "Keyak(1998)";
        case KLAW_CARTER1977: return "Carter(1977)";
        case KLAW_MINAMISAWA1981: return KZlang_text("Minamisawa(1981)", "南澤(1981)");
        case KLAW_KELLER1994_VERTEBRAE: return "Keller[Vertebrae](1994)";
        case KLAW_KELLER1994_ALL: return "Keller[All](1994)";
        default: return nullptr;
    }
}

// Linear calibration whose result is taken as mg/cm3: 800 becomes 8e-7 kg/mm3. Negative results
// are cut to 0.
double KZcalcprop_phantom(const double* ct, const double* slope, const double* intercept) {
    const double v = *ct * *slope + *intercept;
    if (v < 0.0) return 0.0;
    return v * 1e-9;
}

// Fixed calibration for use without slope and intercept: CT 1000 gives about 9.465e-7 kg/mm3. The
// result jumps to 0 at -1, before the formula itself reaches zero at -1.4246.
double KZcalcprop_density(const double* ct) {
    if (*ct <= -1.0) return 0.0;
    return ((*ct + 1.4246) * 0.001 / 1.058) * 1e-6;
}

// The user table returns before the limits, so limflag and limval affect built-in laws only. They
// are compared after the division and are thus in kgf/mm2; the upper limit is applied last.
double KZcalcprop_young(const double* density, int32_t law, int32_t n, const double* values, const int32_t* limflag,
                        const double* limval, int32_t form) {
    const double r = *density * 1000000.0;
    if (law == KLAW_USER) {
        double v = 0.0;
        if (!kz::law_table(r, n, values, form, &v)) v = 0.001;
        return v / kz::kKgf;
    }
    double e = kz::young_relation_mpa(r, law) / kz::kKgf;
    if (limflag && limval) {
        if (limflag[0] && e < limval[0]) e = limval[0];
        if (limflag[1] && e > limval[1]) e = limval[1];
    }
    return e;
}

double KZcalcprop_poisson(const double* density, int32_t code, int32_t n, const double* values, int32_t form) {
    const double r = *density * 1000000.0;
    if (code == 0) {
        double v = 0.0;
        return kz::law_table(r, n, values, form, &v) ? v : 0.4;
    }
    // Indexed by code; entry 0 is a filler, since code 0 has already returned.
    static const double fixed[12] = {0.0, 0.49, 0.45, 0.4, 0.35, 0.3, 0.25, 0.2, 0.15, 0.1, 0.05, 0.0};
    if (code >= 1 && code <= 11) return fixed[code];
    // Code 12 depends on density in three bands: 0.49 up to 0.2 g/cm3, 0.15 below 1.8 and 0.22
    // from there on.
    if (code == 12) {
        if (r <= 0.2) return 0.49;
        if (r < 1.8) return 0.15;
        return 0.22;
    }
    return 0.49;
}

double KZcalcprop_yield(const double* density, int32_t law, int32_t n, const double* values, int32_t noyield,
                        int32_t form) {
    const double r = *density * 1000000.0;
    if (law == KLAW_USER) {
        double v = 0.0;
        return kz::law_table(r, n, values, form, &v) ? v / kz::kKgf : kz::kNoYield;
    }
    // Rejects unknown codes before law is used as an index into kYieldAtFloor.
    if (law < 1 || law > 5) return kz::kNoYield;
    // With noyield set, elements up to 0.2 g/cm3 get the no-yield stress; otherwise the relation
    // applies down to 0.01 and is held constant below. For KLAW_CARTER1977 at r = 0.1 that means
    // kNoYield or about 0.0526 kgf/mm2.
    if (noyield) {
        if (r <= 0.2) return kz::kNoYield;
    } else if (r <= 0.01) {
        return kz::kYieldAtFloor[law];
    }
    return kz::yield_relation_mpa(r, law) / kz::kKgf;
}

double KZcalcprop_stress(const double* yield, const double* density, int32_t code, int32_t n, const double* values,
                         int32_t form) {
    if (code == 0) {
        const double r = *density * 1000000.0;
        double v = 0.0;
        return kz::law_table(r, n, values, form, &v) ? v / kz::kKgf : kz::kNoYield;
    }
    // Takes tenths of the yield stress: code 1 is the full value, code 4 gives 0.7 and code 10
    // gives 0.1. The density is read for code 0 alone.
    if (code >= 1 && code <= 10) return *yield * (11 - code) / 10.0;
    return *yield;
}

double KZcalcprop_relax(const double* density, int32_t code, int32_t n, const double* values, int32_t form) {
    if (code == 0) {
        const double r = *density * 1000000.0;
        double v = 0.0;
        return kz::law_table(r, n, values, form, &v) ? v : 1e-20;
    }
    // Code 1 and unknown codes fall through to 0.1; code 3 shares its tiny factor with a user
    // table that yields nothing.
    if (code == 2) return 0.05;
    if (code == 3) return 1e-20;
    return 0.1;
}

int KZcalcprop_mindensity_solid(const PRJform_proplimit* lim, int32_t group, const float* density,
                                const float* limdensity, double* out) {
    if (!lim || !density || !limdensity) return -1;
    return kz::mindensity(*lim, group, *density, *limdensity, out, false);
}

// Differs from the solid variant in reading the sh_ limits of the group.
int KZcalcprop_mindensity_shell(const PRJform_proplimit* lim, int32_t group, const float* density,
                                const float* limdensity, double* out) {
    if (!lim || !density || !limdensity) return -1;
    return kz::mindensity(*lim, group, *density, *limdensity, out, true);
}
