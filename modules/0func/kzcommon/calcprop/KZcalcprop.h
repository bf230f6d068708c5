// Material laws: CT value to density, density to Young's modulus, Poisson's ratio, yield and
// critical stress and relaxation factor; the minimum-density rule over a project.
// Densities in kg/mm3; moduli and stresses in kgf/mm2.
#pragma once

#include <cstdint>

#include "forms/KZforms_prop.h"

// Law codes of Young's modulus and yield stress.
enum KlawCode : int32_t {
    KLAW_USER = 0,
    KLAW_KEYAK1998 = 1,
    KLAW_CARTER1977 = 2,
    KLAW_MINAMISAWA1981 = 3,
    KLAW_KELLER1994_VERTEBRAE = 4,
    KLAW_KELLER1994_ALL = 5,
};

// User table of law code 0: form 2 holds n rows of (x0, unused, a, b, c), any other form n
// pairs (x, value), x in g/cm3 ascending.
struct KlawTable {
    int32_t n;
    const double* values;
    int32_t form;
};

// The name under which a Young's-modulus or yield law is shown (English or Japanese by the
// language check); null for a code outside 0-5.
const char* KZcalcprop_law_name(int32_t law);

double KZcalcprop_phantom(const double* ct, const double* slope, const double* intercept);
double KZcalcprop_density(const double* ct);
double KZcalcprop_young(const double* density, int32_t law, int32_t n, const double* values, const int32_t* limflag,
                        const double* limval, int32_t form);
double KZcalcprop_poisson(const double* density, int32_t code, int32_t n, const double* values, int32_t form);
double KZcalcprop_yield(const double* density, int32_t law, int32_t n, const double* values, int32_t noyield,
                        int32_t form);
double KZcalcprop_stress(const double* yield, const double* density, int32_t code, int32_t n, const double* values,
                         int32_t form);
double KZcalcprop_relax(const double* density, int32_t code, int32_t n, const double* values, int32_t form);

// 1 when the element's density was raised (out[0] new Young's modulus, out[1] new density),
// -1 when density >= limdensity (nothing written).
int KZcalcprop_mindensity_solid(const PRJform_proplimit* lim, int32_t group, const float* density,
                                const float* limdensity, double* out);
int KZcalcprop_mindensity_shell(const PRJform_proplimit* lim, int32_t group, const float* density,
                                const float* limdensity, double* out);

// Minimum-density rule over the project at base: raises low bone densities in prop (in memory)
// and records the outcome in the project's settings file. 1 ran / not needed / off; -1 failure.
int KZcalcprop_mindensity(const char* base, PRJform_prop* prop);
