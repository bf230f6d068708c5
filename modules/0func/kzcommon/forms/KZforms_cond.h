// Time-condition file ".cond": end times, time sections and per-case load magnification.
#pragma once

#include <cstdint>

#include "KZforms.h"

#define KZ_COND_MAXKUKAN 11

struct PRJform_cond_case {
    int32_t base_used, rot_used, disp_used, pres_used;
    int32_t ntimes;
    int32_t* time_loadno;
    double* time_table;
    double* base_magnify;
    double* rot_magnify;
    double* disp_magnify;
    double* pres_magnify;
};

struct PRJform_cond {
    char magic[8];
    double send_time, dend_time;
    int32_t kukan;  // entries of times/divide used (0-11)
    double times[KZ_COND_MAXKUKAN];
    int32_t divide[KZ_COND_MAXKUKAN];
    int32_t ncase;
    PRJform_cond_case* cases;
};

int KZforms_read_cond(const char* path, PRJform_cond* cond);
int KZforms_write_cond(const char* path, const PRJform_cond* cond);
// Releases each case's arrays and the case array; harmless on a freed record.
void KZforms_free_cond(PRJform_cond* cond);
