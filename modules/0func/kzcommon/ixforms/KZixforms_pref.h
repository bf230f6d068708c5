// Preferences file "pref.ini": installation-wide window sizes, view switches, unit choices, the
// default processor count, the data, project, temporary and batch folders and the outside mesher.
#pragma once

#include <cstdint>

#include "futil/KZfutil.h"

struct KprefData {
    int32_t screen_width;
    int32_t screen_height;
    int32_t child_width;
    int32_t child_height;
    int32_t child_saved;
    int32_t view_2d_render;
    int32_t view_3d_render;
    int32_t view_cache;
    int32_t unit_type[6];
    int32_t def_corenum;
    char dicom_dir[KZ_PATH_LEN];
    char project_dir[KZ_PATH_LEN];
    char temp_dir[KZ_PATH_LEN];
    char batchtemp_dir[KZ_PATH_LEN];
    char mesh_dir[KZ_PATH_LEN];
    int32_t icem_vers;
    int32_t mesher_type;
};

// 1 read; 0 the file cannot be opened. The record holds the defaults for every key not found.
int KZixforms_read_pref(const char* path, KprefData* pref);
// 1 written; 0 the file cannot be created; -1 a write failed (the old file is kept).
int KZixforms_write_pref(const char* path, const KprefData* pref);
