// Module extract_geom: a part of the model geometry before meshing (every solid, shell or node of the chosen
// cell set a candidate) selected with a tool placed in the scene and written into the extracted-model group.
#include "filter/ext_geom/ext_geom.h"

#include "filter/common/extract_tool.h"

namespace ex = kz::extract;
using ex::kExtractGeom;

// The event mask is left unnamed because nothing here reads it: whatever event triggers the
// update, the shared step receives the object and the sequence number, plus kExtractGeom to tell
// it which module is running.
int KZextract_geom_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    return ex::update(kExtractGeom, obj, seq_num);
}

// The flag true goes together with a real out object. init2 passes false with OMnull_obj, so flag
// and object have to be changed as a pair.
int KZfunc_extract_geom_init(OMobj_id in, OMobj_id xform, OMobj_id out, float* position) {
    return ex::init(kExtractGeom, in, xform, out, true, position);
}
int KZfunc_extract_geom_init2(OMobj_id in, OMobj_id xform, float* position) {
    return ex::init(kExtractGeom, in, xform, OMnull_obj, false, position);
}
// The counts and the three double pointers are outputs: the shared step can hand back both the
// sizes and the addresses of the arrays through them.
int KZfunc_extract_geom_get(OMobj_id in, int* nnodes, int* nshell, int* nsolid, float** coords, int** shells,
                            int** solids) {
    return ex::get(kExtractGeom, in, nnodes, nshell, nsolid, coords, shells, solids);
}
int KZfunc_extract_geom_type10jump(OMobj_id in, int kind, int fact_or_node, int solidnum, int shellnum, int nodenum,
                                   OMobj_id xform, float* position) {
    return ex::type10jump(kExtractGeom, in, kind, fact_or_node, solidnum, shellnum, nodenum, xform, position);
}
// radius, box and size are read here, before the shared call, so they must be non-null even when
// visible is 0 or the mode has no use for them. One float is read from radius, three from box and
// one from size.
int KZfunc_extract_geom_draw(OMobj_id xform, int visible, int mode, int md1_type, const float* radius,
                             const float* box, int axis, const float* size, OMobj_id geom1, OMobj_id geom2) {
    // The md4 fields, which the extracter module fills in its draw_args, are not assigned here and
    // keep what DrawArgs gives them by default.
    ex::DrawArgs a;
    a.visible = visible;
    a.mode = mode;
    a.md1_type = md1_type;
    a.md1_radii = *radius;
    for (int k = 0; k < 3; ++k) a.box[k] = box[k];
    a.axis = axis;
    a.size = *size;
    // The shared draw takes an address for a point count. This module has no point-file selection
    // to report on, so the number is dropped on return.
    int npoint = 0;
    return ex::draw(kExtractGeom, xform, OMnull_obj, a, geom1, geom2, &npoint);
}

// OMnull_obj and 0 stand in the places where extracter passes geom and fact, and the two nullptr
// where it passes selected and mask. Callers here therefore get no selected count and no mask. The
// 0 after index means solids.
int KZfunc_extract_geom_used_solid(OMobj_id in, int index, int want_centres, int* count, int** lists,
                                   float** centres) {
    return ex::used_elements(kExtractGeom, in, OMnull_obj, 0, index, 0, want_centres, count, nullptr, nullptr, lists,
                             centres);
}
// Same call as for solids, with 1 for shells in the argument after index.
int KZfunc_extract_geom_used_shell(OMobj_id in, int index, int want_centres, int* count, int** lists,
                                   float** centres) {
    return ex::used_elements(kExtractGeom, in, OMnull_obj, 0, index, 1, want_centres, count, nullptr, nullptr, lists,
                             centres);
}
// Unlike the element queries above, the node queries do pass marked and mask on to the caller.
int KZfunc_extract_geom_used_solidnode(OMobj_id in, int index, int* count, int* marked, unsigned char** mask,
                                       float** coords) {
    return ex::used_nodes(kExtractGeom, in, OMnull_obj, 0, index, 0, count, marked, mask, coords);
}
int KZfunc_extract_geom_used_shellnode(OMobj_id in, int index, int* count, int* marked, unsigned char** mask,
                                       float** coords) {
    return ex::used_nodes(kExtractGeom, in, OMnull_obj, 0, index, 1, count, marked, mask, coords);
}

// The geometric selections: tool 10 nearest count, 11 radius, 2 box, 3 whole set; item 0 solids, 1 shells,
// 2 nodes.
#define KZ_EXTRACT_GEOM_SELECT(tool, item, node_kind, plane, xform, count, size) \
    ex::select_geometric(kExtractGeom, tool, item, node_kind, in, OMnull_obj, 0, index, plane, xform, count, size, out)

// The macro takes in, index and out from the enclosing function by name, so renaming one of these
// parameters breaks the build.
int KZfunc_extract_geom_type10so(OMobj_id in, int index, OMobj_id xform, int n, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(10, 0, 0, 0, xform, n, nullptr);
}
// With plane 2 and n 5 this becomes select_geometric(kExtractGeom, 10, 1, 0, in, OMnull_obj, 0,
// index, 2, xform, 5, nullptr, out).
int KZfunc_extract_geom_type10sh(OMobj_id in, int index, int plane, OMobj_id xform, int n, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(10, 1, 0, plane, xform, n, nullptr);
}
// Node selections fill node_kind and leave plane at 0; shell selections do the reverse.
int KZfunc_extract_geom_type10nd(OMobj_id in, int index, int node_kind, OMobj_id xform, int n, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(10, 2, node_kind, 0, xform, n, nullptr);
}
// For the radius tool the count is 0 and the radius travels in the size argument, the opposite of
// the nearest-count tool.
int KZfunc_extract_geom_type11so(OMobj_id in, int index, OMobj_id xform, const float* radius, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(11, 0, 0, 0, xform, 0, radius);
}
int KZfunc_extract_geom_type11sh(OMobj_id in, int index, int plane, OMobj_id xform, const float* radius,
                                 OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(11, 1, 0, plane, xform, 0, radius);
}
int KZfunc_extract_geom_type11nd(OMobj_id in, int index, int node_kind, OMobj_id xform, const float* radius,
                                 OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(11, 2, node_kind, 0, xform, 0, radius);
}
// The box uses the same size argument as the radius, so the tool number, 2 against 11, is what
// tells the two apart.
int KZfunc_extract_geom_type2so(OMobj_id in, int index, OMobj_id xform, const float* box, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(2, 0, 0, 0, xform, 0, box);
}
int KZfunc_extract_geom_type2sh(OMobj_id in, int index, int plane, OMobj_id xform, const float* box, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(2, 1, 0, plane, xform, 0, box);
}
int KZfunc_extract_geom_type2nd(OMobj_id in, int index, int node_kind, OMobj_id xform, const float* box,
                                OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(2, 2, node_kind, 0, xform, 0, box);
}
// The whole set needs no tool, hence the null transform, zero count and null size: moving the tool
// cannot change this result.
int KZfunc_extract_geom_type3so(OMobj_id in, int index, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(3, 0, 0, 0, OMnull_obj, 0, nullptr);
}
int KZfunc_extract_geom_type3sh(OMobj_id in, int index, int plane, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(3, 1, 0, plane, OMnull_obj, 0, nullptr);
}
int KZfunc_extract_geom_type3nd(OMobj_id in, int index, int node_kind, OMobj_id out) {
    return KZ_EXTRACT_GEOM_SELECT(3, 2, node_kind, 0, OMnull_obj, 0, nullptr);
}

// The local and world forms take the same arguments; the difference lies entirely in which shared
// step is called.
int KZfunc_extract_geom_local_trans(const float* delta, OMobj_id xform, float* position) {
    return ex::local_trans(kExtractGeom, delta, xform, position);
}
int KZfunc_extract_geom_world_trans(const float* delta, OMobj_id xform, float* position) {
    return ex::world_trans(kExtractGeom, delta, xform, position);
}
int KZfunc_extract_geom_picked_trans(const float* point, OMobj_id xform, float* position) {
    return ex::picked_trans(kExtractGeom, point, xform, position);
}
// There is no position argument here or in the two rotations, so a caller that shows the position
// gets no new value from these calls.
int KZfunc_extract_geom_absolute_trans(const float* point, OMobj_id xform) {
    return ex::absolute_trans(kExtractGeom, point, xform);
}
int KZfunc_extract_geom_local_rotate(const float* angles, OMobj_id xform) {
    return ex::local_rotate(kExtractGeom, angles, xform);
}
int KZfunc_extract_geom_world_rotate(const float* angles, OMobj_id xform) {
    return ex::world_rotate(kExtractGeom, angles, xform);
}
