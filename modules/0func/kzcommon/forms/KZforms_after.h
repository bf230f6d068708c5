// Solver generation probes of restart files and text decks, the clean-up of the solver's work
// folder after a run, and the batch synchronisation of a project's system and settings files.
#pragma once

#include <cstdint>

#include "KZforms.h"

// 1 or 2 for the restart layouts "R1S6.2" / "R2S6.2" (after 4 leading bytes).
int KZforms_version_rst(const char* path, int32_t* out);
// 1 or 2 for the deck title cards "TITLE VXv1.0" / "TITLE VXv2.0".
int KZforms_version_exinp(const char* path, int32_t* out);

// mode 1 after a successful run, 2 before a repeat run, -1 after a failed run, 0 nothing.
// Works on paths inside workdir; the process's current directory is never changed.
int KZform_after_solver_clean(int32_t mode, const char* workdir);

int KZforms_rewrite_batch_sync_mesher(const char* base);
int KZforms_rewrite_batch_sync_mesher2(const char* base);
int KZforms_rewrite_batch_sync_solver(const char* base);
int KZforms_rewrite_batch_sync_grove(const char* base);
