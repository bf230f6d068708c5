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
