// Material database module read_mdbase: its steps and the reader of a material database file.
#pragma once

#include "om.h"

// Registered update of read_mdbase: reads both database files on a new "filename" (both paths longer than one
// character) or on "go_read", else publishes entry "mdata_no" on "go_set". 1, or 0 after a reported failure.
int KZread_mdbase_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Builds the entry list of "info" from the basic and the user file: 1, or -1 after a reported failure.
int KZfunc_read_material_dbase_read(const char* basicfile, const char* userfile, OMobj_id info);
// Copies entry index of the list into the single values of "info"; an index outside the list changes nothing.
int KZfunc_read_material_dbase_set(int index, OMobj_id info);
// Reads one database file into freshly allocated arrays (names in slots of 100 bytes, then fields 2 to 9),
// which the caller frees with free(). 1 with a count of 0 or more; -1 after a reported failure, with every
// output null and the count 0.
int KZfunc_read_mdbase_get_file(const char* path, int* count, char** names, double** poisson, double** young,
                                double** density, double** stress, double** yield, double** relax, int** ybase,
                                double** bstrain);
