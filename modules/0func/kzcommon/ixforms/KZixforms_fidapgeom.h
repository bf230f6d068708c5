// The FIDAP neutral mesh of a mesher run turned into the mesher-model block of a project's geometry file
// ("GEO130"): every connected cluster of tetrahedra becomes a kind without a material, the shells and kind pairs
// come from the reconstruction, the centre is the centroid of the nodes and the transform the identity.
#pragma once

#include <cstdint>
#include <vector>

// Optional progress lines of the conversion (the mesher log), one call per line.
typedef void (*KfidapLog)(void* ctx, const char* line);

// Reads `fdneut` and writes `geom` through a temporary file and a rename, so a failed conversion keeps the
// previous geometry file. 1 done, -1 failed (the cause given to `log` when there is one).
int KZixforms_fidap_to_geom(const char* fdneut, const char* geom, KfidapLog log, void* ctx);

// A FIDAP mesh read and reconstructed. Arrays are the readers' (malloc), released by KZixforms_free_fidap_block.
struct KfidapBlock {
    int nnodes = 0, nsolid = 0, ncluster = 0, nshell = 0, npairs = 0;
    float* coords = nullptr;  // 3 x nnodes, in the node order of the reconstruction
    int* solist = nullptr;    // 4 x nsolid as read
    int* clusterof = nullptr; // nsolid
    int* newsolist = nullptr; // 4 x nsolid, renumbered
    int* shlist = nullptr;    // 3 x nshell
    int* shpairs = nullptr;   // 2 x nshell: own kind, kind across (-1 outside)
    int* pairlist = nullptr;  // 2 x npairs
};

// Reads and reconstructs `fdneut`, logging "file read (FDNEUT) --- start", the counts, `read_done` (none when
// null) and "calc Reconstruct --- start", and the error line of the step that fails. 1 done, -1 failed.
int KZixforms_read_fidap_block(const char* fdneut, KfidapBlock* b, const char* read_done, KfidapLog log, void* ctx);
void KZixforms_free_fidap_block(KfidapBlock* b);

// The mesher-model block as the geometry file holds it (fields after the magic and the reconstruction flag).
struct KmesherGeom {
    int nnodes = 0, nsolid = 0, nshell = 0, nkind = 0, nshkey = 0;
    const int32_t* kind2prop = nullptr;  // nkind
    const float* coords = nullptr;       // 3 x nnodes
    const int32_t* solist = nullptr;     // 4 x nsolid
    const int32_t* sokind = nullptr;     // nsolid
    const int32_t* shlist = nullptr;     // 3 x nshell
    const int32_t* shsides = nullptr;    // 2 x nshell
    const int32_t* shkeylists = nullptr; // 3 x nshkey: kind, neighbouring kind, flag
    double centre[3] = {0, 0, 0};
};

// The block over a reconstructed mesh with a kind for every cluster: its tetrahedra, cluster numbers, shells and
// shell sides, and the centroid of its nodes as they are now. The kind table and the key list are the caller's.
KmesherGeom KZixforms_mesher_geom_of(const KfidapBlock* b);
// The key list of the reconstruction's kind pairs: kind, neighbouring kind and the flag 0 for each.
std::vector<int32_t> KZixforms_fidap_pair_keys(const KfidapBlock* b);

// Writes `g` with the identity transform into `geom` through a temporary file and a rename. 1 written, 0 the
// file cannot be created, -1 a failed write.
int KZixforms_write_mesher_geom(const char* geom, const KmesherGeom* g);
