// Material-property file ".prop": per-element properties, truss property records and, at its
// end, the material-group settings (property limits) from which the values were computed.
#pragma once

#include <cstdint>
#include <vector>

#include "KZforms.h"
#include <cstdio>

#include "misc/KZmisc.h"

struct PRJform_tension_table {
    int32_t len;  // rows
    struct Row {
        double strain;
        double tension;
    } * rows;
};

// One truss property record. name.chars holds name.len bytes as stored (not terminated in the
// file); the reader keeps one NUL beyond them in memory.
struct PRJform_prop_truss {
    int32_t id;
    struct Name {
        int32_t len;
        char* chars;
    } name;
    PRJform_tension_table table;
    double mag;
};
using PRJform_truss_group = PRJform_prop_truss;

// A group of the truss database.
struct PRJform_truss_dbgroup {
    int32_t ntruss;
    Kstring name;
    PRJform_prop_truss* trusses;
};

struct PRJform_prop {
    char magic[8];
    int32_t nsolid, nrubb, nshell, ngap, ngapsh, ntouchgrp, ntrussgrp;
    uint8_t* rubbflag;
    float* sodat[6];  // Young, Poisson, critical stress, yield stress, relaxation, density
    float* gadat[3];  // fixed gap length [ngap], stiffness [3*ngap], coefficient [ngap]
    float* gashdat[2];
    float* touchdat[2];  // friction, speed per contact group
    PRJform_prop_truss* trusses;
    int32_t* soyieldfunc;
    float* sooptparam[5];
    float* shdat[7];
    int32_t* shyieldfunc;
    float* shoptparam[5];
};

// Material-group settings: ten bone groups, ten other groups, ten rubber materials, gap groups.
struct PRJform_proplimit_bones {
    int32_t proptype[10];
    double k_young[10], k_poisson[10], k_stress[10], k_yield[10], k_relax[10], k_density[10];
    int32_t f_young[10], f_poisson[10], f_stress[10], f_yield[10], f_relax[10], f_density[10];
    int32_t f_young_did[10], f_young_type[10], f_young_n[10];
    double* f_young_pnt[10];
    int32_t f_poisson_did[10], f_poisson_type[10], f_poisson_n[10];
    double* f_poisson_pnt[10];
    int32_t f_stress_did[10], f_stress_type[10], f_stress_n[10];
    double* f_stress_pnt[10];
    int32_t f_yield_did[10], f_yield_type[10], f_yield_n[10];
    double* f_yield_pnt[10];
    int32_t f_relax_did[10], f_relax_type[10], f_relax_n[10];
    double* f_relax_pnt[10];
    double dens_a[10], dens_b[10];
    int32_t dens_lim1[10];
    double dens_val1[10];
    int32_t dens_lim2[10];
    double dens_val2[10];
    int32_t yong_lim1[10];
    double yong_val1[10];
    int32_t yong_lim2[10];
    double yong_val2[10];
    int32_t f_yieldlim[10], f_yieldfunc[10];
    double f_ten_rel[10], f_com_rel[10], f_brstrain[10], f_mass1[10], f_mass2[10];
    int32_t f_refimp[10];
    double sh_thick[10];
    int32_t sh_method[10];
    double sh_cortex[10], sh_cortex_dens[10];
    double sh_young[10], sh_poisson[10], sh_stress[10], sh_yield[10], sh_relax[10], sh_density[10];
    int32_t sh_dens_lim1[10];
    double sh_dens_val1[10];
    int32_t sh_dens_lim2[10];
    double sh_dens_val2[10];
    int32_t sh_yong_lim1[10];
    double sh_yong_val1[10];
    int32_t sh_yong_lim2[10];
    double sh_yong_val2[10];
    int32_t sh_yieldfunc[10];
    double sh_ten_rel[10], sh_com_rel[10], sh_brstrain[10], sh_mass1[10], sh_mass2[10];
};

struct PRJform_proplimit_others {
    int32_t mat_kinds[10];
    double so_young[10], so_poisson[10], so_stress[10], so_yield[10], so_relax[10], so_density[10];
    int32_t so_yieldfunc[10];
    double so_ten_rel[10], so_com_rel[10], so_brstrain[10], so_mass1[10], so_mass2[10];
    double sh_thick[10];
    int32_t sh_method[10];
    double sh_young[10], sh_poisson[10], sh_stress[10], sh_yield[10], sh_relax[10], sh_density[10];
    int32_t sh_yieldfunc[10];
    double sh_ten_rel[10], sh_com_rel[10], sh_brstrain[10], sh_mass1[10], sh_mass2[10];
};

struct PRJform_proplimit_rubber {
    int32_t rubb_kinds[10];
    double rubb_c1[10], rubb_c2[10], rubb_young[10], rubb_density[10], rubb_mass1[10], rubb_mass2[10];
};

// One gap group (48 bytes in the file). gap_fric and gap_speed are float32 words carried bit
// for bit.
struct PRJform_gapgroup {
    int32_t gap_lencalc;
    double gap_minleng;
    double gap_fixleng;
    int32_t gap_select_l;
    double gap_param_l;
    double gap_coeff;
    float gap_fric;
    float gap_speed;
};

struct PRJform_proplimit_gaps {
    int32_t gap_ngrp;
    PRJform_gapgroup* gaps;
};

struct PRJform_proplimit {
    PRJform_proplimit_bones bones;
    PRJform_proplimit_others others;
    PRJform_proplimit_rubber rubber;
    PRJform_proplimit_gaps gaps;
};

int KZforms_init_prop(PRJform_prop* prop);
int KZforms_read_prop(const char* path, PRJform_prop* prop);

namespace kz {
// The strengths stress results are rated by: critical and yield stress of every shell and solid, read without
// the other rows from a file that passes the checks of KZforms_read_prop (1; 0 missing; -1 refused).
struct PropStrengths {
    int32_t nsolid = 0, nshell = 0;
    std::vector<float> sh_critical, sh_yield, so_critical, so_yield;
};
int read_prop_strengths(const char* path, PropStrengths& out);
}  // namespace kz
void KZforms_free_prop(PRJform_prop* prop);
int KZforms_write_prop(const char* path, PRJform_prop* prop, const PRJform_proplimit* lim);
int KZforms_rewrite_prop(const char* oldpath, const char* newpath, PRJform_prop* prop);

int KZforms_read_prop_truss(int32_t ntrussgrp, PRJform_prop_truss** p_trusses, std::FILE* fp);
int KZforms_read_prop_trussv100(int32_t ntrussgrp, PRJform_prop_truss** p_trusses, std::FILE* fp);
int KZforms_write_prop_truss(int32_t ntrussgrp, const PRJform_prop_truss* trusses, std::FILE* fp);
int io_prop_truss(int32_t ntrussgrp, PRJform_prop_truss* trusses, std::FILE* fp, const char* mode);
int io_prop_tension_table(PRJform_tension_table* tbl, std::FILE* fp, const char* mode);
void init_prop_truss(PRJform_prop_truss* truss);
int init_prop_trusses(int32_t ntrussgrp, PRJform_prop_truss** p_trusses);
void free_prop_truss(PRJform_prop_truss* truss);
void free_prop_trusses(int32_t ntrussgrp, PRJform_prop_truss** p_trusses);
void free_group_trusses(int32_t ngroups, PRJform_truss_dbgroup** p_groups);

int KZforms_init_proplimit(PRJform_proplimit* lim);
int KZforms_read_proplimit(const char* path, PRJform_proplimit* lim);
void KZforms_free_proplimit(PRJform_proplimit* lim);

namespace kz {
class BinReader;
class BinWriter;
// Reads or writes the settings part (material-group settings) at the current position.
bool read_proplimit_part(BinReader& r, PRJform_proplimit* lim);
bool write_proplimit_part(BinWriter& w, const PRJform_proplimit* lim);
// One entry of the settings part at the current position (a bone entry's law tables are allocated into the
// record and released with KZforms_free_proplimit); a gap entry is 48 bytes, field by field.
bool read_proplimit_bone(BinReader& r, PRJform_proplimit* lim, int g);
bool read_proplimit_other(BinReader& r, PRJform_proplimit* lim, int g);
// A bone entry of the PRP100 layout: law blocks without a type (given type 1) and no sh_cortex_dens (left 0).
bool read_proplimit_bone_v100(BinReader& r, PRJform_proplimit* lim, int g);
// Rows 3-11 of a property file whose magic and seven counts are in the record: the arrays are allocated and
// read (truss records with their magnification when truss_mag is set, else in the PRP100 truss layout).
// false on invalid counts, a short file or no memory; the caller releases the record.
bool read_prop_element_part(BinReader& r, PRJform_prop* p, bool truss_mag);
bool read_proplimit_rubber(BinReader& r, PRJform_proplimit* lim, int g);
bool read_proplimit_gap(BinReader& r, PRJform_gapgroup* gap);
// Skips rows 3-11 of a property file whose seven counts have just been read.
bool skip_prop_rows(BinReader& r, const int32_t counts[7]);
}  // namespace kz
