// The tetrahedral iso-surface pass over a float volume on a rectilinear grid: every grid cube split into five
// tetrahedra in two mirror-image patterns alternating like a chessboard, each tetrahedron the level crosses cut by
// one or two triangles of a fixed case table, oriented from the inside (value >= level) to the outside. Points on
// grid edges are made once per edge and shared; slivers (area below 1e-20 or aspect above 99) are dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/KZgeom.h"
#include "om.h"

// The edge points of two neighbouring voxel slabs: nine edge slots per voxel (the cube edges and face diagonals
// that start at it), so that every grid edge finds its point in constant time.
class KtetraEdges {
public:
    KtetraEdges(int64_t nx, int64_t ny);
    // Starts the cubes of slab k: the upper slab of the last layer becomes the lower one.
    void layer(int64_t k);
    // The slot of the grid edge between voxels a and b (keys, either order), or null when it is no edge of the split.
    int32_t* slot(int64_t a, int64_t b);
    // Notes that a slot got its point, so that moving on clears only the slots in use.
    void used(int32_t* slot);
    bool ok() const { return !slabs_[0].empty(); }

private:
    void clear(int s);

    int64_t nx_, plane_, k0_ = 0;
    std::vector<int32_t> slabs_[2];
    std::vector<int32_t*> used_[2];
};

// Builds the surface at `level` into `out` (one cell set "Tri", no node data; the caller clears it first) and
// hands back the point count (every point made, with those of dropped slivers) and the triangle count. 1 done
// (also for an empty volume: nothing written, counts 0), -1 out of memory (nothing written).
int KZtetra_isosurface(int32_t nx, int32_t ny, int32_t nz, const float* x, const float* y, const float* z,
                       const float* values, float level, OMobj_id out, int* npoints, int* ntris);

// One tetrahedron: its four corners (coordinates, voxel keys, marks 1 inside / 0 outside, values) in local order,
// `inside` of them inside (1 to 3). Adds its accepted triangles and hands back their number. 1, or -1 out of memory.
int KZtetra_triangulate(const float (*corners)[3], int inside, const int64_t* keys, const unsigned char* marks,
                        const float* values, float level, KtetraEdges* edges, KgeomBuilder* b, int* ntris);
