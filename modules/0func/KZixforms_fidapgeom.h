// The FIDAP neutral mesh of a mesher run turned into the mesher-model block of a project's geometry file
// ("GEO130"): every connected cluster of tetrahedra becomes a kind without a material, the shells and kind pairs
// come from the reconstruction, the centre is the centroid of the nodes and the transform the identity.
#pragma once

// Optional progress lines of the conversion (the mesher log), one call per line.
typedef void (*KfidapLog)(void* ctx, const char* line);

// Reads `fdneut` and writes `geom` through a temporary file and a rename, so a failed conversion keeps the
// previous geometry file. 1 done, -1 failed (the cause given to `log` when there is one).
int KZixforms_fidap_to_geom(const char* fdneut, const char* geom, KfidapLog log, void* ctx);
