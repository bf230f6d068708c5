// Pieces shared by the surface-part readers and writers.
#pragma once

#include "futil/KZbinio.h"

namespace kz::ixport {

bool short_path(const char* path);
// The facet normal of corners a, b, c, or (0, 0, 1) for a degenerate triangle.
void facet_normal(const float* a, const float* b, const float* c, float* normal);
// A binary STL facet: normal, three corners, attribute 0.
void write_facet(BinWriter& w, const float* a, const float* b, const float* c);
// Single readers: 1, 0 cannot open, -1 failure.
int read_ascii(const char* path, int* m, int* n, float** points, int** tris);
int read_binary(const char* path, int* m, int* n, float** points, int** tris);

}  // namespace kz::ixport
