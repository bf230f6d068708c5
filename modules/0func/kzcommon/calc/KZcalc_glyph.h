// Fixed little shapes for the display: markers, diamonds, axis arrows, rotation symbols, arrows and
// cylinders. Each builder fills caller-owned arrays completely; the counts of points and cells are
// fixed per shape. Colours are (r, g, b) triples per point; polygon records are five int32
// (corner count 3 or 4, then four point numbers, 0 in the fourth slot of a triangle).
#pragma once

#include <cstdint>

// 4 points: alternate corners of a cube, edge length sqrt(size).
void KZcalc_geocrt_tetra(const float* size, float* pts);
// 6 yellow points, 14 segments.
void KZcalc_geocrt_diamond_line(const float* size, float* pts, float* colors, int32_t* segs);
// 78 points (x red, y green, z blue), 72 segments.
void KZcalc_geocrt_rgbarrows_line(const float* size, float* pts, float* colors, int32_t* segs);
// 27 points, 15 segments.
void KZcalc_geocrt_rotate_arrow(const float* size, float* pts, float* colors, int32_t* segs);
// 6 points, 8 triangle records.
void KZcalc_geocrt_diamond_polygon(const float* size, float* pts, int32_t* polys);
// 6 points, 5 segments; along +z from the origin, length size.
void KZcalc_geocrt_arrow_line(const float* size, float* pts, int32_t* segs);
// 19 points, 12 records (6 triangles, 6 quadrilaterals); tip at the origin, tail at z = -size.
void KZcalc_geocrt_arrow_polygon(const float* size, float* pts, int32_t* polys);
// Closed cylinder from p0 to p1 (ends: six floats): 18 points, 32 triangles.
void KZcalc_geocrt_wd_cylind(const float* ends, const float* radius, float* pts, int32_t* tris);
// Octahedron of half-diagonal size around centre: 6 points, 8 triangles.
void KZcalc_geocrt_wd_diamond(const float* centre, const float* size, float* pts, int32_t* tris);
