// Contact search between surfaces: a 9 x 9 x 9 grid of the triangles of one part, the signed gaps
// of the triangles of another part along their normals, the rotation angles that would close them,
// the triangles a segment pierces, and the selection of surface nodes by planes, value range or rank.
// Arrays allocated for the caller are released with Kfree.
#pragma once

#include <cstdint>

struct KtouchGrid {
    float edge[3][10];      // cell boundaries along x, y, z
    int32_t ntri;           // sorted triangles
    float* tridata;         // ntri x 12: corners a, b, c and the centroid
    float* triradius;       // ntri: largest corner distance from the centroid
    int32_t ncell[729];     // triangles per cell; cell (ix, iy, iz) at iz * 81 + iy * 9 + ix
    int32_t* cell[729];     // triangle numbers of each cell, ascending; null when empty
};

// 1, 0 without triangles, -1 when memory runs out (the grid then holds no arrays).
int KZcalc_touch_presort(int32_t ntri, const float* coords, const int32_t* tris, KtouchGrid* grid);
// Signed gaps of the query triangles to the gridded part, up to the limit; the sums over the
// triangles in contact. mask may be null. 1, 0 with nothing to measure, -1 when memory runs out.
int KZcalc_touch_length(const KtouchGrid* grid, int32_t nq, const float* qcoords, const int32_t* qtris,
                        const float* centre, const unsigned char* mask, const float* limit, int32_t* count,
                        float* gapsum, float* gapvec, float* anglesum, float** gaps);
// Angles (radians) about x, y and z between P and Q seen from O.
void KZcalc_touch_degree(const float* o, const float* p, const float* q, double* angles);
// Triangles with three flagged nodes that the segment S0-S1 pierces, with the nearest of their 13
// reference points. 1, 0 when no triangle is flagged, -1 for a null segment or no memory.
int KZcalc_touch_extract(int32_t ntri, const float* coords, const int32_t* tris, const unsigned char* flags,
                         const float* seg, int32_t* count, int32_t** trinums, int32_t** refs);
// Surface nodes on the inner side of every plane triangle.
int KZcalc_touch_surfnode_tetrain(int32_t nnodes, int32_t ntri, const float* coords, const int32_t* tris, int32_t np,
                                  const float* pcoords, const int32_t* ptris, int32_t* count, int32_t** list);
// Surface nodes whose value lies within the bound (type 0 <=, 1 >=, 2 near the lowest, 3 near the highest).
int KZcalc_touch_surfnode_zrange(int32_t nnodes, int32_t ntri, const float* values, const int32_t* tris, int32_t type,
                                 const float* bound, int32_t* count, int32_t** list);
// Surface nodes among the n lowest (type 0) or highest (type 1) values.
int KZcalc_touch_surfnode_znum(int32_t nnodes, int32_t ntri, const float* values, const int32_t* tris, int32_t type,
                               int32_t n, int32_t* count, int32_t** list);
