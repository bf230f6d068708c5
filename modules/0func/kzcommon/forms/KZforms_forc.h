// Load file ".forc": force, constraint (prescribed displacement) and initial-velocity cases.
#pragma once

#include <cstdint>

#include "KZforms.h"

struct PRJform_force {
    int32_t type;
    int32_t flags[3];
    int32_t nnodes;  // nodes the force acts on
    int32_t subnum;  // sub-loads
    double units[3];
    double matrix[16];
    int32_t nodenum[2];
    double rotate[3];
    double displace;
    double sums[3];
    int32_t display_type;
    char name[101];  // 100 bytes in the file, always terminated in memory
    double* para_val;    // nnodes
    double* area_val;    // nnodes
    double* weight_val;  // nnodes
    int32_t* nlists;     // nnodes
    int32_t subflag[10];
    double subunit[30];
    double submat[160];
};

struct PRJform_limit {
    int32_t nnodes;
    int32_t lx_val, ly_val, lz_val, lx_rot, ly_rot, lz_rot;
    int32_t* nlists;
};

struct PRJform_veloc {
    int32_t nsolid, nshell;
    double units[3];
    double matrix[16];
    double magvalue;
    int32_t* solidno;
    int32_t* shellno;
    int32_t sequence;
    int32_t display_type;
};

struct PRJform_forc {
    char magic[8];
    int32_t nforce, nlimit, nveloc;
    PRJform_force* force;
    PRJform_limit* limit;
    PRJform_veloc* veloc;
};

// 20 force, 20 constraint and 5 velocity records, cleared; the magic is not set. 1 or -1.
int KZforms_init_forc(PRJform_forc* forc);
// Resizes each table whose count changes; added records are cleared as by KZforms_init_forc.
int KZforms_set_nforc(PRJform_forc* forc, int32_t nforce, int32_t nlimit, int32_t nveloc);
int KZforms_read_forc(const char* path, PRJform_forc* forc);
int KZforms_write_forc(const char* path, PRJform_forc* forc);
// Releases every array and table; harmless on a freed record.
void KZforms_free_forc(PRJform_forc* forc);
