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
// cleared before. 1 or -1 reported.
int write_record(const Twin& t, OMobj_id out, int item, int plane, int ngroup, int k, const int* numbers,
                 const int* groups, const int* conn, int m);

// ---- geometric selections: tool 10 nearest count, 11 radius, 2 box, 3 whole set ----
// item 0 solids, 1 shells, 2 nodes (of the solid set for node_kind 0, of the shell set for 1). count is N of
// tool 10, size the radius (tool 11) or the three edge lengths (tool 2).
int select_geometric(const Twin& t, int tool, int item, int node_kind, OMobj_id in, OMobj_id geom, int fact,
                     int index, int plane, OMobj_id xform, int count, const float* size, OMobj_id out);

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
