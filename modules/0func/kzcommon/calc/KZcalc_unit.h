// Unit kinds, their unit codes and labels, and conversions of values and float arrays between
// two units of a kind. Stored values use the first unit of each kind (kg/mm3, kgf/mm2, kgf,
// kgf mm, s, mm/s, mm2).
#pragma once

#include <cstdint>

// Unit kinds; the unit code is the index within the kind.
enum KunitKind {
    KUNIT_DENSITY = 0,  // 0 kg/mm3 ... 8 mg/m3
    KUNIT_PRESSURE = 1, // 0 kgf/mm2 ... 5 GPa
    KUNIT_LOAD = 2,     // 0 kgf, 1 N
    KUNIT_MOMENT = 3,   // 0 kgf mm, 1 N mm
    KUNIT_TIME = 4,     // 0 s, 1 ms
    KUNIT_VELOCITY = 5, // 0 mm/s, 1 mm/ms
    KUNIT_AREA = 6,     // 0 mm2, 1 m2
};

// Copies the label of a unit into text (16 bytes suffice); empty for an unknown kind or code.
void KZcalc_unit_label(int kind, int unit, char* text);

double KZcalc_unit_density(int from, const double* value, int to);
double KZcalc_unit_pressure(int from, const double* value, int to);
double KZcalc_unit_load(int from, const double* value, int to);
double KZcalc_unit_moment(int from, const double* value, int to);
double KZcalc_unit_time(int from, const double* value, int to);
double KZcalc_unit_velo(int from, const double* value, int to);

// In-place conversions of count floats (product in double, rounded to single).
void KZcalc_unit_density_chgarray(int count, int from, float* values, int to);
void KZcalc_unit_pressure_chgarray(int count, int from, float* values, int to);
void KZcalc_unit_load_chgarray(int count, int from, float* values, int to);
void KZcalc_unit_moment_chgarray(int count, int from, float* values, int to);
void KZcalc_unit_time_chgarray(int count, int from, float* values, int to);
void KZcalc_unit_velo_chgarray(int count, int from, float* values, int to);
void KZcalc_unit_area_chgarray(int count, int from, float* values, int to);
