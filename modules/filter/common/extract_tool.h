// The extraction tool shared by the modules "extracter" (the analysis model, its material groups, point files,
// value ranges and STL surfaces) and "extract_geom" (the model geometry before meshing, every element of its
// cell set a candidate): the update with its event code, the tool's set-up, jump and drawing, the candidate
// gatherers, the selection record and the geometric selections. Each module names its operations with its own
// word (KZfunc_extracter_type10so, KZfunc_extract_geom_type10so) and calls these with its Twin.
#pragma once

#include <string>

#include "om.h"

namespace kz::extract {

struct Twin {
    const char* name;  // the module word, also the origin of every report
    bool analysis;     // extracter: material groups, and the tools beyond the geometric ones
};
extern const Twin kExtracter;
extern const Twin kExtractGeom;

// " <module> : Error!! <text>", then -1.
int fail(const Twin& t, const std::string& text);
// "KZfunc_<module>_<step>".
std::string op_name(const Twin& t, const char* step);

// ---- tool set-up, model input, jump and drawing ----
// The tool at the centre of the input with the identity matrix; `out` cleared first unless it is the null
// object (init2).
int init(const Twin& t, OMobj_id in, OMobj_id xform, OMobj_id out, bool clear, float* position);
// The STL input's own transform reset about the surface's centre.
int init3(const Twin& t, OMobj_id stl);
// The model: node, shell and solid counts, coordinates and the first shell and solid connectivity (kit
// arrays, null where not read). 1 read, 0 nothing to read, -1 reported.
int get(const Twin& t, OMobj_id in, int* nnodes, int* nshell, int* nsolid, float** coords, int** shells,
        int** solids);
int type10jump(const Twin& t, OMobj_id in, int kind, int fact_or_node, int solidnum, int shellnum, int nodenum,
               OMobj_id xform, float* position);
struct DrawArgs {
    int visible = 1;
    int mode = 0;
    int md1_type = 0;
    float md1_radii = 0;
    float box[3] = {0, 0, 0};
    std::string md4_filename;
    int md4_type = 0;
    float md4_radii = 0;
    int axis = -1;
    float size = 1;
};
// The tool into geom1 and its axis arrows into geom2; the points read from the point file into *npoint.
int draw(const Twin& t, OMobj_id xform, OMobj_id stl, const DrawArgs& a, OMobj_id geom1, OMobj_id geom2,
         int* npoint);

// ---- candidate gathering ----
// kind 0 solids (4 nodes a cell), 1 shells (3). Outputs: element count, selected count (extracter), a byte
// mask (extracter; heap, Kfree), the cell set's connectivity (kit array, ARRfree) and, when asked for, one
// centre per cell (heap, Kfree). 1, 0 for a field without nodes, -1 reported (nothing held).
int used_elements(const Twin& t, OMobj_id in, OMobj_id geom, int fact, int index, int kind, int want_centres,
                  int* count, int* selected, unsigned char** mask, int** lists, float** centres);
// The nodes of the cell set's (extracter: the chosen groups') elements marked. Coordinates: a heap copy in
// extracter (Kfree), the kit's array in extract_geom (ARRfree).
int used_nodes(const Twin& t, OMobj_id in, OMobj_id geom, int fact, int index, int kind, int* count, int* marked,
               unsigned char** mask, float** coords);

// ---- the selection record ----
// Writes k entries of one item kind (0 solids, 1 shells, 2 nodes) in the fixed order: counts, lists (numbers,
// groups, and for elements their node numbers taken from conn), totals with m candidates. The record was
// cleared before; with k 0 no lists are taken. 1 or -1 reported.
int write_record(const Twin& t, OMobj_id out, int item, int plane, int ngroup, int k, const int* numbers,
                 const int* groups, const int* conn, int m);
// The same with the elements' node numbers given per entry: entry j's at lists[npc * j].
int write_record_lists(const Twin& t, OMobj_id out, int item, int plane, int ngroup, int k, const int* numbers,
                       const int* groups, const int* lists, int m);

// The lists of k entries of one item kind, taken from the store and filled.
int write_lists(const Twin& t, OMobj_id out, int item, int k, const int* numbers, const int* groups,
                const int* conn);
// The report of a failed gatherer: "KZfunc_<module>_used_solid", "..._used_shell" or "..._used_*****node".
const char* gatherer_name(const Twin& t, int item);

// ---- geometric selections: tool 10 nearest count, 11 radius, 2 box, 3 whole set ----
// item 0 solids, 1 shells, 2 nodes (of the solid set for node_kind 0, of the shell set for 1). count is N of
// tool 10, size the radius (tool 11) or the three edge lengths (tool 2).
int select_geometric(const Twin& t, int tool, int item, int node_kind, OMobj_id in, OMobj_id geom, int fact,
                     int index, int plane, OMobj_id xform, int count, const float* size, OMobj_id out);

// ---- placement: moves and turns (both modules); scale, two picks, bone axis and transform file (extracter) ----
// Steps that return a position give where the tool stands (C + T).
int local_trans(const Twin& t, const float* delta, OMobj_id xform, float* position);
int world_trans(const Twin& t, const float* delta, OMobj_id xform, float* position);
int picked_trans(const Twin& t, const float* point, OMobj_id xform, float* position);
int absolute_trans(const Twin& t, const float* point, OMobj_id xform);
int local_rotate(const Twin& t, const float* angles, OMobj_id xform);
int world_rotate(const Twin& t, const float* angles, OMobj_id xform);
int scale(const float* factor, int mode, int md1_type, float* radius, float* box);
int picked_matrix(const Twin& t, const float* point, int* st_npoint, float* stored, OMobj_id xform, float* position);
int baxis_rotate(const Twin& t, OMobj_id baxis, int select, int sub, int reverse, OMobj_id xform, float* position);
int read_transform(const Twin& t, const char* name, OMobj_id xform, float* position);
int write_transform(const Twin& t, const char* name, OMobj_id xform);

// ---- extracter's further tools ----
// Point file: tool 40 the N nearest candidates of every point, 41 those within the radius; one group a point.
int select_points(int tool, int item, int node_kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane,
                  const char* filename, int count, const float* radius, OMobj_id out);
// Property (dtype 0) or result (dtype 1) values: the selection rule seqtype over N or the range.
int select_value(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                 int seqtype, int seqnums, const float* range, OMobj_id out);
int search_value(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                 float* minmax);
// The value table of a property (dtype 0) or result (dtype 1) quantity: one entry per element, or per node
// (nodes 1) for result codes on nodes; flags, lists (connectivity or node numbers) and values on the heap
// (Kfree). 1, 0 nothing to select, -1 reported.
int build_values(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                 int* nodes, int* count, int* candidates, unsigned char** flags, int** lists, float** values);
// Whether a result code of the version selects nodes (1) or elements (0).
int result_on_nodes(int version, int kind, int code);
// Inside the placed STL surface: item 0 solids, 1 shells, 2 solid nodes, 3 shell nodes.
int select_stl(int item, int plane, OMobj_id in, OMobj_id stl, OMobj_id geom, int fact, int index, OMobj_id xform,
               OMobj_id out);
int read_stl(OMobj_id stl, int* nnodes, int* nspace, int* nsets, int* ntri, float** points, int** triangles);

// A value-range bound in the units of the model field.
double unit_value(OMobj_id in, int kind, int dtype, int sonumb, int shnumb, const int* units, const double* value);

// The update of either module: event code, dispatch, drawing.
int update(const Twin& t, OMobj_id obj, int seq);

// The event code of one call from what changed (the update's working values of the triggers).
struct Triggers {
    bool in = false, init = false, clear = false, mode = false, stl = false, execute = false, jump = false;
    bool pick = false, xtrans = false, ytrans = false, ztrans = false, golate = false;
    bool xrot = false, yrot = false, zrot = false, scalego = false, baxis_go = false;
    bool inname = false, otname = false, search = false;
};
struct EventValues {
    int active = 1, result_change = 0, kind = 0;
    int init = 0, clear = 0, execute = 0, jump = 0, mode = 0, fact_or_node = 0, md1_type = 0, md4_type = 0;
    int md5_dtype = 0, md5_search = 0, pick_act = 0, mat_mode = 0, mat_mode0 = 0, mat_mode1 = 0, mat_mode2 = 0;
    int mat_mode3 = 0, golate = 0, scalego = 0, baxis_go = 0;
    float xtrans = 0, ytrans = 0, ztrans = 0, xrot = 0, yrot = 0, zrot = 0;
};
struct Event {
    int code = 0;
    bool stop = false;  // "active" 0 in extracter: return at once
    float step[3] = {0, 0, 0};
};
Event event_code(const Twin& t, const Triggers& c, const EventValues& v);

}  // namespace kz::extract
