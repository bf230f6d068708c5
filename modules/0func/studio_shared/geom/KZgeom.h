// Display geometry: a growable builder of points, per-point values and eight cell lists written into a kit
// field in one call; hashes that make shared points once per vertex or edge and join crossings into line
// segments; and label sets written into a label field.
#pragma once

#include <cstdint>

#include "om.h"

// ---------------- builder ----------------
struct KgeomCellList {
    int32_t capacity;
    int32_t count;
    int32_t* nodes;  // count cells of the list's nodes per cell
};

// Node-data kinds: 0 none, 1 one float32 per point, 2 a vector, 3 an RGB colour.
struct KgeomBuilder {
    int32_t kind;
    int32_t point_capacity;
    int32_t point_count;
    float* points;     // 3 per point
    float* node_data;  // 1 (kind 1) or 3 (kinds 2, 3) per point; none for kind 0
    KgeomCellList lists[8];  // point, line, triangle, quadrilateral, tetrahedron, pyramid, prism, hexahedron
};

enum KgeomList { KGEOM_POINT, KGEOM_LINE, KGEOM_TRI, KGEOM_QUAD, KGEOM_TET, KGEOM_PYR, KGEOM_PRISM, KGEOM_HEX };

KgeomBuilder* KZgeom_create(int kind);
void KZgeom_free(KgeomBuilder* b);
// Clears a field: no cell sets, no node data, no nodes, nspace 3. 1 or -1.
int KZgeom_init_output(OMobj_id field);
// n points (1-8) with their own data values (n of them) or one shared value, and one cell over them (four
// points: a quadrilateral when dim is 2, else a tetrahedron; 7 points: no cell). 1 or -1.
int KZgeom_add_cell(KgeomBuilder* b, const float* pts, const float* data, int n, int dim);
int KZgeom_add_cell_uniform(KgeomBuilder* b, const float* pts, const float* data, int n, int dim);
int KZgeom_add_points(KgeomBuilder* b, const float* pts, const float* data, int n);
int KZgeom_add_points_uniform(KgeomBuilder* b, const float* pts, const float* data, int n);
// A closed cylinder of 18 points and 32 triangles around the axis ends[0..2] -> ends[3..5].
int KZgeom_add_cylinder(KgeomBuilder* b, const float* ends, const float* data, float radius);
// One cell (indexes of points already added) or n cells of a list.
int KZgeom_add_pointlist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_linelist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_trilist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_quadlist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_tetlist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_pyrlist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_prismlist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_hexlist(KgeomBuilder* b, const int32_t* cell);
int KZgeom_add_pointlists(KgeomBuilder* b, const int32_t* cells, int n);
int KZgeom_add_linelists(KgeomBuilder* b, const int32_t* cells, int n);
int KZgeom_add_trilists(KgeomBuilder* b, const int32_t* cells, int n);
int KZgeom_add_quadlists(KgeomBuilder* b, const int32_t* cells, int n);
int KZgeom_add_tetlists(KgeomBuilder* b, const int32_t* cells, int n);
int KZgeom_add_pyrlists(KgeomBuilder* b, const int32_t* cells, int n);
int KZgeom_add_prismlists(KgeomBuilder* b, const int32_t* cells, int n);
int KZgeom_add_hexlists(KgeomBuilder* b, const int32_t* cells, int n);
// Writes points, one cell set per non-empty list ("Point", "Line", "Tri", "Quad", "Tet", "Pyr", "Prism",
// "Hex") and the node data into the field. 1, or -1 at the first failed kit call.
int KZgeom_set_output(OMobj_id field, const KgeomBuilder* b);
// As KZgeom_set_output for a builder of kind 0 that holds cell lists only, over the caller's n points (x, y, z
// each) instead of its own: the points are copied once, into the field (a highlight of picked cells of a large
// mesh, whose points are the mesh's own, without the builder's copy of them first). -1 for a builder with points
// or node data, or a cell that names a point beyond n.
int KZgeom_set_output_over(OMobj_id field, const KgeomBuilder* b, const float* pts, int n);
// As KZgeom_set_output, plus a node-data component "RADIUS" holding the radius at every node.
int KZgeom_set_output_radius(OMobj_id field, const KgeomBuilder* b, float radius);

// ---------------- hashes (tables of 1000 chain heads, owned by the caller) ----------------
#define KGEOM_HASH_SIZE 1000

struct KgeomVertexHash {
    int32_t key;
    int32_t index;
    KgeomVertexHash* next;
};

struct KgeomEdgeHash {
    int32_t low;
    int32_t high;
    int32_t index;
    KgeomEdgeHash* next;
};

struct KgeomCrossHash {
    int32_t low;   // smaller vertex number, or a cell number when high is -1
    int32_t high;
    int32_t count;  // crossings stored, 1-4
    float parameters[4];
    int32_t partner_low[4];
    int32_t partner_high[4];
    int32_t partner_slot[4];
    KgeomCrossHash* next;
};

void KZgeom_hash_init_vertex(KgeomVertexHash** table);
// The builder point made for the key (added with its data value on first sight); -1 out of memory.
int KZgeom_hash_add_vertex(KgeomBuilder* b, const float* point, const float* data, KgeomVertexHash** table,
                           int32_t key);
void KZgeom_hash_free_vertex(KgeomVertexHash** table);

void KZgeom_hash_init_edge(KgeomEdgeHash** table);
// The builder point on the edge (ends: 2 × 3 float32, t from the first end; vertex numbers in the same
// order), made once whichever way the edge is met; -1 out of memory.
int KZgeom_hash_add_edgepoint(KgeomBuilder* b, const float* ends, float t, const float* data,
                              KgeomEdgeHash** table, const int32_t* vertices);
void KZgeom_hash_free_edge(KgeomEdgeHash** table);

void KZgeom_hash_init_cross(KgeomCrossHash** table);
// A pair of crossings: on edge (v[0], v[1]) at t[0] and on edge (v[2], v[3]) at t[1] (v[3] = -1: the
// centre of cell v[2]). 1; -1 when an edge already holds 4 crossings or memory runs out.
int KZgeom_hash_add_cross(const int32_t* vertices, const float* params, KgeomCrossHash** table);
void KZgeom_hash_free_cross(KgeomCrossHash** table);
// One line cell per linked crossing into a builder of kind 0.
void KZgeom_hash_cross_lines(int average, KgeomCrossHash** table, const float* coords, const int32_t* conn,
                             int nodes_per_cell, KgeomBuilder* b);

// ---------------- labels ----------------
struct KgeomLabels {
    int32_t count;
    int32_t stride;  // bytes per text: maximum length + 1
    int32_t text_count;
    float* points;   // 3 per label
    char* texts;     // stride bytes per label, NUL padded
    int32_t capacity;
};

KgeomLabels* KZgeom_create_label(int max_len);
int KZgeom_add_label(KgeomLabels* labels, const float* point, const char* text);
int KZgeom_init_label_output(OMobj_id field);
// Writes the labels' points and their texts into "text_values" of the field. 1 or -1.
int KZgeom_set_label_output(OMobj_id field, const KgeomLabels* labels);
void KZgeom_free_label(KgeomLabels* labels);
