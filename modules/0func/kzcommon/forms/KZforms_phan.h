// Phantom file ".phan": the density calibration of a project (phantom kind, measured slices and
// rods, one measurement per slice and rod, and the regression line between CT value and density).
#pragma once

#include "KZforms.h"

struct PRJform_phan {
    char magic[8];
    int32_t phantype;
    int32_t setting[3];  // a usable calibration has all three non-zero
    int32_t nslice;
    int32_t* slicearr;   // nslice
    int32_t nrod;
    double* rodarr;      // nrod
    // The case list, nslice x nrod entries.
    int32_t* setrod;
    int32_t* coord;      // pairs
    int32_t* pixel;
    double* average;
    int32_t* gused;
    double xsize[2];
    double ysize[2];
    double a;
    double b;
    int32_t ct_range[2];
    int32_t zero_dens;
};

int KZforms_read_phan(const char* path, PRJform_phan* phan);
void KZforms_read_phan_check(const char* path, int32_t* result);
int KZforms_write_phan(const char* path, const PRJform_phan* phan);
void KZforms_free_phan(PRJform_phan* phan);
