/*
 * Fills caller-owned arrays with the points, colours and connectivity of small marker shapes:
 * tetrahedron, diamonds, arrows and a cylinder. Small helpers write one point, segment or polygon
 * record at a given index, and the exported functions lay out their shapes with them. Segments,
 * polygons and triangles refer to points by zero-based index, so the order in which points are
 * written and the index tables must change together. The arrays must already have room for the
 * fixed counts of the shape.
 */
#include "KZcalc_glyph.h"

#include <cmath>

#include "KZcalc_mat.h"
#include "KZcalc_rot.h"

namespace kz {
namespace {

void put(float* p, int i, double x, double y, double z) {
    p[3 * i] = static_cast<float>(x);
    p[3 * i + 1] = static_cast<float>(y);
    p[3 * i + 2] = static_cast<float>(z);
}

void seg(int32_t* s, int i, int a, int b) {
    s[2 * i] = a;
    s[2 * i + 1] = b;
}

void poly(int32_t* r, int i, int count, int a, int b, int c, int d) {
    // A record is five ints: the corner count, then four point indices. Triangles fill the last
    // slot with 0, which is also a valid index, so readers must go by the count.
    int32_t* q = r + 5 * i;
    q[0] = count;
    q[1] = a;
    q[2] = b;
    q[3] = c;
    q[4] = d;
}

void colour(float* c, int first, int count, float r, float g, float b) {
    for (int i = first; i < first + count; i++) {
        c[3 * i] = r;
        c[3 * i + 1] = g;
        c[3 * i + 2] = b;
    }
}

// The eight faces of an octahedron numbered +x, +y, -x, -y, +z, -z.
const int kOctaFaces[8][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {1, 0, 5}, {2, 1, 5}, {3, 2, 5}, {0, 3, 5}};

// A point of an axis block given as (along the block's axis, u, v): x block (along, u, v),
// y block (u, along, v), z block (u, v, along).
void block_point(float* p, int i, int block, double along, double u, double v) {
    switch (block) {
    case 0: put(p, i, along, u, v); break;
    case 1: put(p, i, u, along, v); break;
    default: put(p, i, u, v, along); break;
    }
}

}  // namespace
}  // namespace kz

void KZcalc_geocrt_tetra(const float* size, float* pts) {
    // The points are alternate corners of a cube with half side h, so the edges measure 2 *
    // sqrt(2) * h = sqrt(size). Size 4 gives h of about 0.707 and edges of 2.
    const double h = 0.5 * std::sqrt(0.5 * static_cast<double>(*size));
    kz::put(pts, 0, -h, -h, -h);
    kz::put(pts, 1, h, h, -h);
    kz::put(pts, 2, -h, h, h);
    kz::put(pts, 3, h, -h, h);
}

void KZcalc_geocrt_diamond_line(const float* size, float* pts, float* colors, int32_t* segs) {
    const double h = 0.5 * *size;
    kz::put(pts, 0, 0, 0, -h);
    kz::put(pts, 1, -h, -h, 0);
    kz::put(pts, 2, h, -h, 0);
    kz::put(pts, 3, h, h, 0);
    kz::put(pts, 4, -h, h, 0);
    kz::put(pts, 5, 0, 0, h);
    kz::colour(colors, 0, 6, 1, 1, 0);
    // Four edges from the lower tip, the ring of four, four edges to the upper tip, then the two
    // diagonals of the middle square.
    const int s[14][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 3}, {3, 4},
                          {4, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {1, 3}, {2, 4}};
    for (int i = 0; i < 14; i++) kz::seg(segs, i, s[i][0], s[i][1]);
}

void KZcalc_geocrt_rgbarrows_line(const float* size, float* pts, float* colors, int32_t* segs) {
    const double h = 0.5 * *size;
    for (int blk = 0; blk < 3; blk++) {
        // A block has 26 points (tail, tip, four barb ends, 20 on a circle) and 24 segments
        // (shaft, four barbs, 19 circle pieces). Over three axes that makes 234 floats each in pts
        // and colors and 144 ints in segs.
        const int b = 26 * blk;
        kz::block_point(pts, b, blk, -h, 0, 0);
        kz::block_point(pts, b + 1, blk, h, 0, 0);
        kz::block_point(pts, b + 2, blk, 0.8 * h, 0.2 * h, 0);
        kz::block_point(pts, b + 3, blk, 0.8 * h, -0.2 * h, 0);
        kz::block_point(pts, b + 4, blk, 0.8 * h, 0, 0.2 * h);
        kz::block_point(pts, b + 5, blk, 0.8 * h, 0, -0.2 * h);
        for (int i = 0; i < 20; i++) {
            const double t = 18.0 * i * KZ_DEG2RAD;
            kz::block_point(pts, b + 6 + i, blk, 0.8 * h, 0.3 * h * std::cos(t), 0.3 * h * std::sin(t));
        }
        // The comparisons convert to 1 or 0, which colours x red, y green and z blue.
        kz::colour(colors, b, 26, blk == 0, blk == 1, blk == 2);
        const int s0 = 24 * blk;
        kz::seg(segs, s0, b, b + 1);
        for (int k = 0; k < 4; k++) kz::seg(segs, s0 + 1 + k, b + 1, b + 2 + k);
        for (int i = 0; i < 19; i++) kz::seg(segs, s0 + 5 + i, b + 6 + i, b + 7 + i);
    }
}

void KZcalc_geocrt_rotate_arrow(const float* size, float* pts, float* colors, int32_t* segs) {
    const double h = 0.5 * *size;
    // Points b .. b+8 of the x block; the y block swaps x and y; the z block is listed apart.
    const double xb[9][3] = {{0, 0, 0},
                             {-h, 0, -0.2 * h},
                             {h, 0, -0.2 * h},
                             {-1.1 * h, -0.2 * h, -0.2 * h},
                             {-1.1 * h, 0.2 * h, -0.2 * h},
                             {1.1 * h, -0.2 * h, -0.2 * h},
                             {1.1 * h, 0.2 * h, -0.2 * h},
                             {1.1 * h, 0, 0},
                             {1.1 * h, 0, -0.4 * h}};
    const double zb[9][3] = {{0, 0, 0},
                             {0, 0, -h},
                             {0, 0, h},
                             {-0.2 * h, 0, -1.1 * h},
                             {0.2 * h, 0, -1.1 * h},
                             {-0.2 * h, 0, 1.1 * h},
                             {0.2 * h, 0, 1.1 * h},
                             {0, -0.2 * h, 1.1 * h},
                             {0, 0.2 * h, 1.1 * h}};
    for (int k = 0; k < 9; k++) {
        kz::put(pts, k, xb[k][0], xb[k][1], xb[k][2]);
        // Swapping x and y keeps the point numbering of the x block, so one segment pattern serves
        // the three blocks.
        kz::put(pts, 9 + k, xb[k][1], xb[k][0], xb[k][2]);
        kz::put(pts, 18 + k, zb[k][0], zb[k][1], zb[k][2]);
    }
    for (int blk = 0; blk < 3; blk++) {
        const int b = 9 * blk;
        kz::colour(colors, b, 9, blk == 0, blk == 1, blk == 2);
        kz::seg(segs, 5 * blk, b, b + 1);
        kz::seg(segs, 5 * blk + 1, b, b + 2);
        // Points 3 and 4 form a single bar at the negative end; 5 to 8 form two crossing bars at
        // the positive end, so the ends read as minus and plus.
        kz::seg(segs, 5 * blk + 2, b + 3, b + 4);
        kz::seg(segs, 5 * blk + 3, b + 5, b + 6);
        kz::seg(segs, 5 * blk + 4, b + 7, b + 8);
    }
}

void KZcalc_geocrt_diamond_polygon(const float* size, float* pts, int32_t* polys) {
    const double h = 0.5 * *size;
    kz::put(pts, 0, h, 0, 0);
    kz::put(pts, 1, 0, h, 0);
    kz::put(pts, 2, -h, 0, 0);
    kz::put(pts, 3, 0, -h, 0);
    kz::put(pts, 4, 0, 0, h);
    kz::put(pts, 5, 0, 0, -h);
    // The points above must keep the order +x, +y, -x, -y, +z, -z that the face table expects. For
    // positive size the corners then run counter-clockwise seen from outside.
    for (int i = 0; i < 8; i++) kz::poly(polys, i, 3, kz::kOctaFaces[i][0], kz::kOctaFaces[i][1], kz::kOctaFaces[i][2], 0);
}

void KZcalc_geocrt_arrow_line(const float* size, float* pts, int32_t* segs) {
    const double s = *size;
    kz::put(pts, 0, 0, 0, 0);
    kz::put(pts, 1, 0, 0, s);
    kz::put(pts, 2, 0.1 * s, 0, 0.6 * s);
    kz::put(pts, 3, 0, 0.1 * s, 0.6 * s);
    kz::put(pts, 4, -0.1 * s, 0, 0.6 * s);
    kz::put(pts, 5, 0, -0.1 * s, 0.6 * s);
    for (int k = 0; k < 5; k++) kz::seg(segs, k, k == 0 ? 0 : 1, k == 0 ? 1 : k + 1);
}

void KZcalc_geocrt_arrow_polygon(const float* size, float* pts, int32_t* polys) {
    const double s = *size;
    const double shaft[6][2] = {{0.030781, 0},  {0.01539, 0.026657},   {-0.01539, 0.026657},
                                {-0.030781, 0}, {-0.01539, -0.026657}, {0.01539, -0.026657}};
    const double head[6][2] = {{0.102606, 0},  {0.051303, 0.088859},   {-0.051303, 0.088859},
                               {-0.102606, 0}, {-0.051303, -0.088859}, {0.051303, -0.088859}};
    kz::put(pts, 0, 0, 0, 0);
    // The tip is at the origin and the tail at z = -s, so the arrow points along +z. Points 1 to 6
    // ring the tail, 7 to 12 the front of the shaft, 13 to 18 the base of the head.
    for (int k = 0; k < 6; k++) {
        kz::put(pts, 1 + k, shaft[k][0] * s, shaft[k][1] * s, -s);
        kz::put(pts, 7 + k, shaft[k][0] * s, shaft[k][1] * s, -0.281908 * s);
        kz::put(pts, 13 + k, head[k][0] * s, head[k][1] * s, -0.281908 * s);
    }
    // The modulo closes the ring: k = 5 joins point 18 back to 13.
    for (int k = 0; k < 6; k++) kz::poly(polys, k, 3, 0, 13 + k, 13 + (k + 1) % 6, 0);
    for (int k = 0; k < 6; k++) kz::poly(polys, 6 + k, 4, 1 + k, 1 + (k + 1) % 6, 7 + (k + 1) % 6, 7 + k);
}

void KZcalc_geocrt_wd_cylind(const float* ends, const float* radius, float* pts, int32_t* tris) {
    const float p0[3] = {ends[0], ends[1], ends[2]};
    const float v[3] = {ends[3] - p0[0], ends[4] - p0[1], ends[5] - p0[2]};
    const double sq = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                      static_cast<double>(v[2]) * v[2];
    const double len = sq < 1e-20 ? 0.0 : std::sqrt(sq);
    const double r = *radius;
    kz::put(pts, 0, 0, 0, 0);
    kz::put(pts, 1, 0, 0, len);
    for (int k = 0; k < 8; k++) {
        const double t = 45.0 * k * KZ_DEG2RAD;
        kz::put(pts, 2 + k, r * std::cos(t), r * std::sin(t), 0);
        kz::put(pts, 10 + k, r * std::cos(t), r * std::sin(t), len);
    }
    // Ends that coincide have no direction, so the z axis stands in and the division by a zero len
    // is avoided.
    float d[3] = {0, 0, 1};
    if (sq >= 1e-20)
        for (int j = 0; j < 3; j++) d[j] = static_cast<float>(v[j] / len);
    float ax, ay;
    KZcalc_rot_vec2zaxis_yxdeg(d, &ax, &ay);
    ax = -ax;
    ay = -ay;
    const float origin[3] = {0, 0, 0};
    KZcalc_rot_xyrot_node(18, pts, origin, &ax, &ay, pts);
    // The shift to p0 comes after the rotation call, which is given the origin and the unshifted
    // points.
    for (int i = 0; i < 18; i++)
        for (int j = 0; j < 3; j++) pts[3 * i + j] += p0[j];

    int n = 0;
    auto tri = [&](int a, int b, int c) {
        tris[3 * n] = a;
        tris[3 * n + 1] = b;
        tris[3 * n + 2] = c;
        n++;
    };
    // The bottom fan runs against the ring order and the top fan along it, so both caps face
    // outwards for a positive radius. The last triangle is written apart, because 3 + k at k = 7
    // would reach point 10 in the top ring.
    for (int k = 0; k < 7; k++) tri(0, 3 + k, 2 + k);
    tri(0, 2, 9);
    for (int k = 0; k < 7; k++) tri(1, 10 + k, 11 + k);
    tri(1, 17, 10);
    // Two triangles per side face bring the total to 8 + 8 + 16 = 32, or 96 ints in tris.
    for (int k = 0; k < 8; k++) {
        const int p = 2 + k, q = 2 + (k + 1) % 8, u = 10 + k, w = 10 + (k + 1) % 8;
        tri(p, q, u);
        tri(w, u, q);
    }
}

void KZcalc_geocrt_wd_diamond(const float* centre, const float* size, float* pts, int32_t* tris) {
    // Centre and size are copied before pts is written. Size is the distance from centre to corner
    // here, so the shape spans twice that, whereas KZcalc_geocrt_diamond_polygon spans size from
    // tip to tip.
    const float c[3] = {centre[0], centre[1], centre[2]};
    const float s = *size;
    kz::put(pts, 0, c[0] + s, c[1], c[2]);
    kz::put(pts, 1, c[0], c[1] + s, c[2]);
    kz::put(pts, 2, c[0] - s, c[1], c[2]);
    kz::put(pts, 3, c[0], c[1] - s, c[2]);
    kz::put(pts, 4, c[0], c[1], c[2] + s);
    kz::put(pts, 5, c[0], c[1], c[2] - s);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 3; j++) tris[3 * i + j] = kz::kOctaFaces[i][j];
}
