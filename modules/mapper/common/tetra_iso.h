// The tetrahedral iso-surface pass over a float volume on a rectilinear grid: every grid cube split into five
// tetrahedra in two mirror-image patterns alternating like a chessboard, each tetrahedron the level crosses cut by
// one or two triangles of a fixed case table, oriented from the inside (value >= level) to the outside. Points on
// grid edges are made once per edge and shared; slivers (area below 1e-20 or aspect above 99) are dropped.
//
// The cube layers are split into slabs worked on the common threads; the slabs are joined in order, so that the
// points, the triangles and their order are those of one pass over the whole volume, whatever the thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "geom/KZgeom.h"
#include "om.h"

// The values of the grid planes for one slab of the pass, asked for in increasing order of k: plane(k) gives the
// nx * ny values of plane k (x fastest), which stay valid until two more planes have been asked for.
class KtetraPlanes {
public:
    virtual ~KtetraPlanes() = default;
    virtual const float* plane(int64_t k) = 0;
};
// Makes a reader of planes for one slab; called once per slab, possibly on several threads at once.
using KtetraReader = std::function<std::unique_ptr<KtetraPlanes>()>;

// Builds the surface at `level` into `out` (one cell set "Tri", no node data; the caller clears it first) and
// hands back the point count (every point made, with those of dropped slivers) and the triangle count. 1 done
// (also for an empty volume: nothing written, counts 0), -1 out of memory (nothing written).
int KZtetra_isosurface(int32_t nx, int32_t ny, int32_t nz, const float* x, const float* y, const float* z,
                       const float* values, float level, OMobj_id out, int* npoints, int* ntris);
// The same with the values read plane by plane, so that the whole volume of floats need never exist.
int KZtetra_isosurface_planes(int32_t nx, int32_t ny, int32_t nz, const float* x, const float* y, const float* z,
                              const KtetraReader& reader, float level, OMobj_id out, int* npoints, int* ntris);

// Whether the triangle (three points, x y z each) is kept: not a sliver of area below 1e-20 or aspect above 99
// as KZcalc_measure_tri_sizeaspect measures them. Most triangles are decided from squared lengths and the cross
// product alone; only those near a limit are measured.
bool KZtetra_keep_triangle(const float* tri);

// One tetrahedron of the pass: its four local corners' coordinates, `inside` of them inside (1 to 3), their voxel
// keys, marks (1 inside, 0 outside) and values. Adds the triangles of the case its marks choose to the builder,
// each edge point made once per pair of keys through the edge hash (at t = (level - value[a]) / (value[b] -
// value[a]) from the edge's first corner a as the case table lists it), drops the slivers and hands back the
// number of triangles kept (0, 1 or 2). 1, or -1 out of memory. The pass itself runs the same steps inline.
int KZtetra_triangulate(const float (*corners)[3], int inside, const int32_t* keys, const unsigned char* marks,
                        const float* values, float level, KgeomEdgeHash** hash, KgeomBuilder* b, int* ntris);
