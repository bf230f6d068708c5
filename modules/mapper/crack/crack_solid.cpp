// Crack and crush marks of solid elements: compressed tetrahedra outlined by their six edges, cracked ones cut
// by each crack plane through their centroid.
#include <cmath>

#include "calc/KZcalc_rot.h"
#include "crack.h"
#include "crack_internal.h"
#include "geom/KZgeom.h"

namespace {

// Edges of a tetrahedron by corner pairs; a section point on edge e has the id 4 + e.
constexpr int kEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {3, 1}};

// One section shape: the four-digit side code of the corners, the number of section points (3 or
// 4) and their ids in ring order, so that consecutive points bound the polygon. Ids 0 to 3 are
// corners lying on the plane, 4 to 9 are points on the edges of kEdges. With three points the last
// id stays zero and is not read.
struct SectionRow {
    int code;
    int n;
    int ids[4];
};

// Searched in this order; the first row holding the code wins.
constexpr SectionRow kSections[54] = {
    {2, 3, {4, 5, 6}},        {20, 3, {7, 4, 9}},       {200, 3, {5, 7, 8}},      {2000, 3, {6, 8, 9}},
    {12, 3, {1, 5, 6}},       {21, 3, {0, 9, 7}},       {102, 3, {2, 6, 4}},      {120, 3, {2, 4, 9}},
    {201, 3, {0, 7, 8}},      {210, 3, {8, 5, 1}},      {1002, 3, {5, 3, 4}},     {1020, 3, {3, 7, 4}},
    {1200, 3, {3, 5, 7}},     {2001, 3, {0, 8, 9}},     {2010, 3, {1, 6, 8}},     {2100, 3, {2, 9, 6}},
    {22, 4, {5, 6, 9, 7}},    {202, 4, {4, 7, 8, 6}},   {220, 4, {5, 4, 9, 8}},   {2002, 4, {9, 4, 5, 8}},
    {2020, 4, {8, 7, 4, 6}},  {2200, 4, {6, 5, 7, 9}},  {111, 3, {0, 1, 2}},      {1011, 3, {0, 3, 1}},
    {1101, 3, {0, 2, 3}},     {1110, 3, {1, 3, 2}},     {122, 3, {2, 6, 9}},      {212, 3, {1, 8, 6}},
    {221, 3, {0, 9, 8}},      {1022, 3, {3, 7, 5}},     {1202, 3, {3, 4, 7}},     {1220, 3, {3, 5, 4}},
    {2012, 3, {1, 5, 8}},     {2021, 3, {0, 8, 7}},     {2102, 3, {2, 9, 4}},     {2120, 3, {2, 4, 6}},
    {2201, 3, {0, 7, 9}},     {2210, 3, {1, 6, 5}},     {112, 3, {1, 2, 6}},      {121, 3, {2, 0, 9}},
    {211, 3, {0, 1, 8}},      {1012, 3, {3, 1, 5}},     {1021, 3, {0, 3, 7}},     {1102, 3, {2, 3, 4}},
    {1120, 3, {3, 2, 4}},     {1201, 3, {3, 0, 7}},     {1210, 3, {1, 3, 5}},     {2011, 3, {1, 0, 8}},
    {2101, 3, {0, 2, 9}},     {2110, 3, {2, 1, 6}},     {222, 3, {6, 9, 8}},      {2022, 3, {7, 5, 8}},
    {2202, 3, {4, 7, 9}},     {2220, 3, {4, 6, 5}},
};

// Null stands for a plane that yields no polygon: all corners on one side (0, 2222), or contact at
// a corner or an edge alone (1, 11). A face lying in the plane has a row when the fourth corner is
// negative (111) but none when it is positive (1112).
const SectionRow* section_row(int code) {
    for (const SectionRow& r : kSections)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

// Corner i fills the decimal digit of weight 10 to the power i. Distances {3, 0, -1, -2} give 2 +
// 1 * 10 = 12, the row made of corner 1 and points on edges 5 and 6. The comparison with zero is
// exact, without a tolerance.
int KZcrack_section_code(const float* d) {
    int code = 0, digit = 1;
    for (int i = 0; i < 4; ++i, digit *= 10) {
        // A distance that is not a number counts as negative (digit 0).
        const int s = d[i] > 0 ? 2 : (d[i] == 0 ? 1 : 0);
        code += s * digit;
    }
    return code;
}

// Turns the corner distances into polygon points through the table. There can be four points, so
// out needs room for 12 floats; a result of 0 leaves it untouched.
int KZcrack_section_polygon(const float* V, const float* d, float* out) {
    const SectionRow* row = section_row(KZcrack_section_code(d));
    if (!row) return 0;
    for (int k = 0; k < row->n; ++k) {
        const int id = row->ids[k];
        float* o = out + 3 * k;
        if (id < 4) {
            for (int j = 0; j < 3; ++j) o[j] = V[3 * id + j];
        } else {
            const int a = kEdges[id - 4][0], b = kEdges[id - 4][1];
            // Edge ids appear only in rows where the two ends have digits 0 and 2, so the divisor
            // is not zero for ordinary distances. With d[a] = 3 and d[b] = -1, t is 0.25: the
            // point lies a quarter of the way from b to a.
            const float t = (0 - d[b]) / (d[a] - d[b]);
            for (int j = 0; j < 3; ++j) o[j] = V[3 * b + j] + t * (V[3 * a + j] - V[3 * b + j]);
        }
    }
    return row->n;
}

int KZfunc_crack_3d_compress(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, int mode_compr1,
                             int mode_compr2, OMobj_id out1p, OMobj_id out1c, int* count) {
    using namespace kz::crack;
    *count = 0;
    StepData d;
    if (prepare(in, geom_in, set_index, false, false, d) != 1) return -1;
    Builders B;
    if (!B.create(2)) return -1;
    int m = 0;
    for (int c = 0; c < d.ncells; ++c) {
        if ((d.prop[c] & solid_fact) == 0) continue;
        // Version 1 stores two codes per cell, compression first and cracking second; otherwise
        // there is a single code per cell that serves both.
        const int code = d.version == 1 ? d.index[2 * c] : d.index[c];
        // Both encodings are brought to kind 1 or 2, which also picks the builder: codes 1 and 2
        // in version 1, codes 2 and 3 otherwise. Anything else is 0 and draws nothing.
        const int kind = d.version == 1 ? (code == 1 ? 1 : code == 2 ? 2 : 0) : (code == 2 ? 1 : code == 3 ? 2 : 0);
        if (kind == 0 || !compression_drawn(kind, mode_compr1, mode_compr2)) continue;
        float corners[12];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) corners[3 * i + j] = d.coord[3 * d.conn[4 * c + i] + j];
        // The corners go into both builders although the lines go into one. This keeps the point
        // numbering equal in both, so that the single counter m gives the right base index 4 * m
        // for either.
        if (KZgeom_add_points_uniform(B.b[0], corners, nullptr, 4) != 1 ||
            KZgeom_add_points_uniform(B.b[1], corners, nullptr, 4) != 1)
            return fail("KZgeom_add_points_uniform");
        int32_t lines[12];
        for (int e = 0; e < 6; ++e) {
            lines[2 * e] = 4 * m + kEdges[e][0];
            lines[2 * e + 1] = 4 * m + kEdges[e][1];
        }
        if (KZgeom_add_linelists(B.b[kind - 1], lines, 6) != 1) return fail("KZgeom_add_linelists");
        // Counts drawn cells of both kinds together; it must advance once per four points added,
        // or the line indices of later cells would point at the wrong corners.
        ++m;
    }
    *count = m;
    return write(out1p, B.b[0]) && write(out1c, B.b[1]) ? 1 : -1;
}

int KZfunc_crack_3d_stretch(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, OMobj_id out2,
                            int* count) {
    using namespace kz::crack;
    *count = 0;
    StepData d;
    if (prepare(in, geom_in, set_index, false, true, d) != 1) return -1;
    Builders B;
    if (!B.create(1)) return -1;
    int counted = 0;
    for (int c = 0; c < d.ncells; ++c) {
        if ((d.prop[c] & solid_fact) == 0) continue;
        int n = 0;
        if (d.version == 1) {
            const int code = d.index[2 * c + 1];
            if (code == 0) continue;
            // The decimal digits mark the crack planes present, so 11 means two planes. Another
            // nonzero code gives no plane, yet the cell is still counted below.
            n = code == 1 ? 1 : code == 11 ? 2 : code == 111 ? 3 : 0;
        } else {
            if (d.index[c] != 1) continue;
            n = 1;
        }
        // The reported number is one of cracked cells, not of polygons: a cell with three planes
        // adds one here.
        ++counted;
        float V[12], G[3] = {0, 0, 0};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                V[3 * i + j] = d.coord[3 * d.conn[4 * c + i] + j];
                G[j] += V[3 * i + j];
            }
        for (float& g : G) g /= 4;
        for (int k = n - 1; k >= 0; --k) {
            // Version 1 holds three vectors, nine floats, per cell; otherwise there is one vector
            // of three. The index is widened before the multiplication so that it does not
            // overflow int on large meshes.
            const float* N = d.version == 1 ? d.crack + 9 * static_cast<int64_t>(c) + 3 * k
                                            : d.crack + 3 * static_cast<int64_t>(c);
            float ax = 0, ay = 0, dist[4], poly[12];
            // The two angles found from N are used together with the centroid G to fill dist with
            // one signed value per corner, which is what the section table needs.
            KZcalc_rot_vec2zaxis_yxdeg(N, &ax, &ay);
            KZcalc_rot_yxrot_node_z(4, V, G, &ax, &ay, dist);
            const int np = KZcrack_section_polygon(V, dist, poly);
            // No section points is a normal outcome and is skipped; only a builder that refuses
            // the polygon ends the run.
            if (np > 0 && KZgeom_add_cell(B.b[0], poly, nullptr, np, 2) != 1) return fail("KZgeom_add_cell");
        }
    }
    *count = counted;
    return write(out2, B.b[0]) ? 1 : -1;
}
