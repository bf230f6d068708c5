// Inputs of the outside tetrahedral meshers: the ICEM CFD replay script and the fTetWild job.
// Part numbers run from 0 to 13; the per-part arrays are indexed by part number.
#pragma once

#include <cstdio>

#define KZ_MESHER_MAXPART 14

// Writes the replay script inputname. 1 written; -1 when the file cannot be created or written,
// a part number or count is out of range, or a name holds characters that cannot stand in the
// script (control characters, blanks in base names, and " { } [ ] $ ; \).
int KZixforms_write_icem_med(const char* inputname, const char* stlbase, const char* bindir, const char* outbase,
                             int icem_vers, int total, const int* total_no, int so_emphasis, const double* so_size,
                             const int* so_edge, const double* so_mag, const double* so_maxsiz, const int* so_maxon,
                             int icem_stock, const char* icemoptname, int so_corenum, double so_criterion,
                             int npoints, const float* points);

// Sections of the script; each returns 1, or -1 when a write fails.
int KZixforms_write_icem_med_0(std::FILE* fp);
int KZixforms_write_icem_med_1(std::FILE* fp, int icem_vers, const char* stlbase, int partno);
int KZixforms_write_icem_med_points(std::FILE* fp, int npoints, const float* points);
int KZixforms_write_icem_med_2complex(std::FILE* fp);
// Intersection of the parts at list positions i and j.
int KZixforms_write_icem_med_2(std::FILE* fp, int icem_vers, int part_i, int pos_i, int part_j, int pos_j);
int KZixforms_write_icem_med_3(std::FILE* fp, int icem_vers, int partno, int pos);
int KZixforms_write_icem_med_4(std::FILE* fp, int icem_vers, int emphasis, const double* so_size, double so_criterion,
                               int total, const int* total_no);
int KZixforms_write_icem_med_5(std::FILE* fp, int partno, double maxsiz);
int KZixforms_write_icem_med_6(std::FILE* fp, int icem_vers, int partno, int pos, double emax, double emin);
int KZixforms_write_icem_med_7(std::FILE* fp, int icem_vers, const char* stlbase, int so_corenum);
int KZixforms_write_icem_med_8(std::FILE* fp, int icem_vers, const char* bindir, const char* stlbase,
                               const char* outbase);
int KZixforms_write_icem_med_9(std::FILE* fp, const char* icemoptname);
int KZixforms_write_icem_med_10(std::FILE* fp, const char* stlbase);

// Writes "inputs.json" and "ftet.bat" (a POSIX sh script under that name) into workdir.
// 1 written; -1 when either cannot be written, a part or count is out of range, a value is not
// a finite number, or bindir holds control characters.
int KZixforms_write_ftetwild_input(const char* bindir, const char* workdir, const int* ftw_parts,
                                   double ftw_global_idealsize, double ftw_global_tolerance, const int* ftw_simplify,
                                   const double* ftw_idealsize, const double* ftw_tolerance, double ftw_stop_energy,
                                   int ftw_max_iter, int so_corenum, int ftw_winding_flg, int total,
                                   const int* total_no);
