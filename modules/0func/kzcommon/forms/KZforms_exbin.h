// Binary analysis input "EXEC.BINP": the model, solver settings, per-element properties, load
// and constraint history, initial velocities and contact surfaces of one analysis, read by the
// outside converter. Reader, project gathering and writer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "KZforms.h"
#include "KZforms_cond.h"
#include "KZforms_forc.h"
#include "KZforms_geom.h"
#include "KZforms_prop.h"
#include "KZforms_set.h"

#define KZ_EXBIN_NAME "EXEC.BINP"

// One load entry. kind 0 nodal force and moment, 1 prescribed displacement, 2 single pressure
// value (cols[0][0]), 3 per-node value with a node pair (cols[0][0..nnodes-1]).
struct PRJform_exbin_force {
    int32_t kind;
    int32_t ntimes;
    double* time_table;
    double* values;
    int32_t nnodes;
    int32_t nodenum[2];
    int32_t* nlists;
    float* cols[6];  // x, y, z translation, x, y, z rotation
};

struct PRJform_exbin_const {
    int32_t nnodes;
    int32_t* nlists;
    int32_t codes[6];
};

struct PRJform_exbin_veloc {
    int32_t seq;
    int32_t nsolid, nshell;
    float vel[3];
    int32_t* solidno;
    int32_t* shellno;
};

struct PRJform_exbin {
    char magic[8];
    int32_t solver_type;
    int32_t nnodes, nsolid, nrubb, nshell, ngapnodes, ngapshells, ntrussmem;
    // geometry block
    float* coords;
    int32_t* so_matno;
    int32_t* so_isbone;
    int32_t* solist;
    int32_t* sh_matno;
    int32_t* sh_isbone;
    int32_t* shlist;
    float* shdat6;  // seventh per-shell property value
    int32_t* gandlist;
    float* gadat0;  // fixed gap length per entry
    float* ganorm;
    int32_t* gashlist;
    float* gashdat[2];
    int32_t* truss_group;
    int32_t* trusslist;
    // settings block
    int32_t solver1;
    int32_t solver2[3];
    int32_t solvloop;  // or the inner-loop count of a repeat run
    double thres_range;
    int32_t analstep, elemnum, interval_type, outputstep;
    double outputtime;
    int32_t out_after_break;
    int32_t asciiout, printout, solv_kind, solv_gpu, solv_corenum, preprocess, solv_mem;
    double break_strain;
    int32_t allowinvert;
    float coeff_dec, solalpha, arc_length;
    int32_t arc_step, brkloop, tochloop, substep, loop_method;
    int32_t lim_bshell[3], lim_bsolid[3];
    int32_t out_nditem[4], out_clitem[9];
    int32_t out_restart, use_restart;
    // property block
    float* sodat[6];
    int32_t* soyieldfunc;
    float* sooptparam[5];
    float* shdat[6];
    int32_t* shyieldfunc;
    float* shoptparam[5];
    float* gadat1;  // 3 per gap-node entry
    float* gadat2;
    int32_t ntrussgrp;
    int32_t* truss_nrows;
    double** truss_rows;  // strain, tension per member: 2 per row
    // time block
    double endtime;
    int32_t kukan;
    double times[KZ_COND_MAXKUKAN];
    int32_t divide[KZ_COND_MAXKUKAN];
    // load, constraint and velocity blocks
    int32_t nload;
    PRJform_exbin_force* load;
    int32_t nconst;
    PRJform_exbin_const* constr;
    int32_t nvelocity;
    PRJform_exbin_veloc* veloc;
    // contact block
    int32_t contact;
    int32_t ntouchpairs;
    int32_t* touchpairs;
    int32_t nbody;
    int32_t* body_id;
    int32_t* body_nfaces;
    int32_t** body_faces;
    int32_t ntouchgrp;
    int32_t* body_pair;  // 2 per group
    float* touchdat[2];
};

void KZforms_init_exbin(PRJform_exbin* exbin);
int KZforms_init_exbin_force(PRJform_exbin* exbin, int32_t n);
int KZforms_init_exbin_const(PRJform_exbin* exbin, int32_t n);
int KZforms_init_exbin_veloc(PRJform_exbin* exbin, int32_t n);
int KZforms_read_exbin(const char* path, PRJform_exbin* exbin);
void KZforms_free_exbin(PRJform_exbin* exbin);
// The same from an open file, from its current position (the file stays the caller's).
int KZforms_read_exbin_stream(std::FILE* fp, PRJform_exbin* exbin);

// Reads ".set", ".geom" (coordinate set 2), ".prop", ".forc" and ".cond" beside base and checks
// them against each other. 1, or -1 with nothing left allocated.
int KZforms_read_exbinproj(const char* base, PRJform_set* set, PRJform_geom* geom, PRJform_prop* prop,
                           PRJform_forc* forc, PRJform_cond* cond);

// Writes the binary analysis input at path; the caller's records are not changed (the
// minimum-density rule works on a copy of the properties). iloop: repeat count, 0 first run.
int KZforms_write_exbinproj(const char* path, const char* base, const PRJform_set* set, const PRJform_geom* geom,
                            const PRJform_prop* prop, const PRJform_forc* forc, const PRJform_cond* cond,
                            int32_t iloop);
// The binary analysis input of a project as a record, without writing a file: exactly what
// KZforms_write_exbinproj would write, read back ("allowinvert" kept from the settings). 1, or -1
// with nothing left allocated.
int KZforms_fill_exbinproj(const char* base, const PRJform_set* set, const PRJform_geom* geom,
                           const PRJform_prop* prop, const PRJform_forc* forc, const PRJform_cond* cond,
                           int32_t iloop, PRJform_exbin* exbin);
int KZforms_write_exbinproj_header(std::FILE* fp, const PRJform_set* set);
int KZforms_write_exbinproj_geom(std::FILE* fp, const PRJform_geom* geom, const PRJform_prop* prop);
int KZforms_write_exbinproj_set(std::FILE* fp, const PRJform_set* set);
int KZforms_write_exbinproj_set_iloop(std::FILE* fp, const PRJform_set* set, int32_t iloop);
int KZforms_write_exbinproj_prop(std::FILE* fp, const PRJform_prop* prop, const PRJform_geom* geom);
int KZforms_write_exbinproj_forc(std::FILE* fp, const PRJform_set* set, const PRJform_geom* geom,
                                 const PRJform_prop* prop, const PRJform_forc* forc, const PRJform_cond* cond);
int KZforms_rewrite_exbinproj(const char* base, const char* outpath);
int KZforms_rewrite_exbinproj_retry(const char* base, int32_t iloop, const char* outpath);
