// The segmentation job file written by the module class KZwrite_roiai_input.
#pragma once

// Name of the job in the program folder; the segmentation run copies it into the work folder and runs it.
#define KZ_ROIAI_JOB "ai_segment.bat"

// Deletes the old job in the program folder and writes the job of a mode (0 femur, 1 hip, 2 vertebrae; any
// other mode an empty file) through a temporary file. 1 written; -1 when a path holds a control character or
// line break (no job is written) or the file cannot be written.
int KZfunc_write_roiai(const char* dirname, int mode, int gpu_id);
