// Point list file: up to 300 points of a point group, as text.
#pragma once

#include <cstdint>

#define KZ_GPOINT_MAX 300

int KZixforms_write_gpoint(const char* path, int32_t npoints, const float* points);
// points receives a new array of 3 * npoints float32 (release with Kfree), or null.
int KZixforms_read_gpoint(const char* path, int32_t* npoints, float** points);
