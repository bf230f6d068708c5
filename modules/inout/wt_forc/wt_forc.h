// Module write_forc: the load file of the working project, written from the load-case, constraint and
// initial-velocity groups once they describe an analysis.
#pragma once

#include "om.h"

// Checks the three groups and writes the load file that goes with `filename` (and, when the conditions hold
// pressure loads or initial velocities, switches the settings file to the second-generation solver). 1 written;
// 0 a check failed and *errorNo holds its code (1 to 5); -1 after a reported failure. Both files are written
// to temporary files first and renamed only when both were written.
int KZfunc_write_forc(OMobj_id force, OMobj_id limit, OMobj_id veloc, const char* filename, int* errorNo);
