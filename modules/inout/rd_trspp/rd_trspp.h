// Truss property database module read_truss_prop: its steps and the readers of the database files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "forms/KZforms_prop.h"
#include "om.h"

// Registered update of read_truss_prop: 1, or 0 after a failed step (reported with its condition).
int KZread_truss_prop_update(OMobj_id elem, unsigned event_mask, int seq_num);

// Steps of the update, each on the module's object: 1 on success, -1 on failure.
int update_base_db(OMobj_id elem);
int update_proj_db_if_needed(OMobj_id elem, int seq_num);
int update_proj_db(OMobj_id elem);
int update_empty_prop(OMobj_id elem);
int update_group_names(OMobj_id elem);
int update_tension_names(OMobj_id elem);
int update_reference_db(OMobj_id elem);

// Appends a property to the "trusses" of a database group object: 1 or -1.
int add_truss_prop(OMobj_id group_id, const PRJform_prop_truss* truss);

// Reads the database named by its group file into a new group array (freed with free_group_trusses): 1 or -1.
int read_truss_prop(const char* filename, int* truss_ngrp, PRJform_truss_dbgroup** groups);
// Reads the group file: the number of groups, each group's property count and name, and the property names and
// property file names of all groups in file order. 1 or -1; what was read stays in the outputs.
int read_prop_group_file(int* truss_ngrp, std::vector<int>* truss_nprop, std::vector<std::string>* gnames,
                         std::vector<std::string>* pnames, std::vector<std::string>* fnames, const char* filename);
// Reads a property file into the record's tension table: 1 or -1.
int read_truss_prop_file(PRJform_prop_truss* truss, const char* path);
// Reads the rows of a "TENSION-VALUE" section whose keyword line is given: 1 or -1.
int read_tension_table(const char* line, PRJform_tension_table* table, std::FILE* fp);
// The next significant line whole, without its line end: 1, or -1 at the end of the file and for a last line
// without a line end.
int read_line_string(std::FILE* fp, std::string* line);
// The next significant line piece (at most size - 1 characters, line end kept), or nullptr at the end.
char* get_data_line(char* buf, int size, std::FILE* fp);
