// Project files moved between disk and the object manager's groups.
#pragma once

#include "KZforms_set.h"
#include "om.h"

// Settings file ".set" into a settings group (a V group of type KsetForm): the file is read into a record, then
// every member is set from the field of the same name, part by part. 1 when the file was read and all members
// were set; -1 when the file cannot be read (no member changes) or a member is missing, refuses its value or is
// an array shorter than its field (the parts that succeeded stay set).
int KZfiles_read_set(const char* path, OMobj_id settings);

// The five parts of a load, each given the filled record; 1 or -1.
int KZfiles_read_set_phantom(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_mesher(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_material(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_loadkind(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_solver(const PRJform_set* set, OMobj_id settings);

// A settings group written as a settings file (magic "SET130"). 1 on success; -1 when a member cannot be read
// (missing, unset, or an array shorter than its field: the file is then left as it was) or the file cannot be
// written.
int KZfiles_write_set(const char* path, OMobj_id settings);

// ---- settings file: partial rewrites and upgrade ----
#include <cstdio>

// One part of an existing settings file brought up to date from the settings group, the rest of the file kept
// (but "allowinvert", which the record reader clears): 1 phantom, 2 mesher and "batch_flag", 3 material,
// 4 load kinds. 1 when the file was rewritten; -1 when it cannot be read or written or a member fails (the file
// is then left as it was).
int KZfiles_rewrite_set1(const char* path, OMobj_id settings);
int KZfiles_rewrite_set2(const char* path, OMobj_id settings);
int KZfiles_rewrite_set3(const char* path, OMobj_id settings);
int KZfiles_rewrite_set4(const char* path, OMobj_id settings);
// The solver part, tidied as it is saved; flag 1 marks a model with gap or contact elements. The loop count of
// automatic loops comes from the default settings "pref.set" of the installation folder (its "temp" copy first).
// 1; 0 when "pref.set" cannot be read; -1 otherwise, the file left as it was.
int KZfiles_rewrite_set5(const char* path, int flag, OMobj_id settings);

// Upgrade in place of the settings file that goes with name (its extension replaced by ".set") from any older
// version to "SET130". 1 when the file is current (untouched) or was upgraded; 0 when it cannot be opened; -1 for
// an unknown magic, a file shorter than its layout, a name too long for its temporary form, or a failed write or
// replace (the old file is then unchanged).
int KZfiles_convert_set(const char* name);
// The values of the fields that old layouts lack (the record is not cleared first); 1.
int KZfiles_convert_set_default(PRJform_set* set);
// Readers of the old layouts, given the file right after its magic, the version code where a reader serves
// several versions (v80: 62, 70, 80; v50: 50, 52; v20: 20, 30, 31, 32) and the record holding the defaults.
// 1 when every field of the layout was read; -1 otherwise.
int KZfiles_convert_set_v100(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v90(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v80(std::FILE* fp, int code, PRJform_set* set);
int KZfiles_convert_set_v61(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v60(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v50(std::FILE* fp, int code, PRJform_set* set);
int KZfiles_convert_set_v20(std::FILE* fp, int code, PRJform_set* set);
