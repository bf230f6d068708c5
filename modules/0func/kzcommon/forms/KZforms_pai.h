// Patient file ".pai": patient, study and CT series data with per-slice thickness and position.
#pragma once

#include "KZforms.h"

// Members stand in file order, but the file is read and written field by field, so struct padding
// does not reach it.
struct PRJform_pai {
    // Filled on reading; writing uses its own constant instead.
    char magic[8];
    int32_t intype;
    int32_t filtflags;
    char sopuid[64];
    int32_t nslice;
    char dicomname[64];
    char ptname[64];
    char ptid[64];
    int32_t ptage;
    int32_t ptsex;
    float ptheight;
    float ptweight;
    char ptbirthd[16];
    char stdate[16];
    char sthost[64];
    int32_t strl;
    int32_t stlocate;
    char st[16];
    char stname[64];
    char maker[64];
    char mseries[64];
    double radvoltage;
    double radtime;
    double radampere;
    double radamount;
    double radpower;
    double tiltdeg;
    double pixelx;
    double pixely;
    double* thick;     // nslice entries
    double* position;  // nslice entries
    int32_t imrow;
    int32_t imclm;
    int32_t imbitalc;
    int32_t imbitstr;
    int32_t imhibit;
    double imrsclin;
    double imrsclsl;
    int32_t pix_repre;
};

// Overwrites thick and position without freeing them, so a record that already owns arrays must go
// through KZforms_free_pai first.
int KZforms_read_pai(const char* path, PRJform_pai* pai);
int KZforms_write_pai(const char* path, const PRJform_pai* pai);
void KZforms_free_pai(PRJform_pai* pai);
