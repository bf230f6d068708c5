// Module extracter: a part of the analysis model (solids, shells or nodes of the chosen material groups)
// selected with a tool placed in the scene and written into the extracted-model group.
#include "filter/extract/extract.h"

#include "filter/common/extract_tool.h"

namespace ex = kz::extract;
using ex::kExtracter;

namespace {

ex::DrawArgs draw_args(int visible, int mode, int md1_type, const float* radius, const float* box,
                       const char* filename, int md4_type, const float* md4_radius, int axis, const float* size) {
    ex::DrawArgs a;
    a.visible = visible;
    a.mode = mode;
    a.md1_type = md1_type;
    a.md1_radii = *radius;
    for (int k = 0; k < 3; ++k) a.box[k] = box[k];
    a.md4_filename = filename ? filename : "";
    a.md4_type = md4_type;
    a.md4_radii = md4_radius ? *md4_radius : 0.0f;
    a.axis = axis;
    a.size = *size;
    return a;
}

}  // namespace

int KZextracter_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    return ex::update(kExtracter, obj, seq_num);
}

double KZfunc_extracter_unit_value(OMobj_id in, int kind, int dtype, int sonumb, int shnumb, const int* units,
                                   const double* value) {
    return ex::unit_value(in, kind, dtype, sonumb, shnumb, units, value);
}

int KZfunc_extracter_init(OMobj_id in, OMobj_id xform, OMobj_id out, float* position) {
    return ex::init(kExtracter, in, xform, out, true, position);
}
int KZfunc_extracter_init2(OMobj_id in, OMobj_id xform, float* position) {
    return ex::init(kExtracter, in, xform, OMnull_obj, false, position);
}
int KZfunc_extracter_init3(OMobj_id stl) { return ex::init3(kExtracter, stl); }
int KZfunc_extracter_get(OMobj_id in, int* nnodes, int* nshell, int* nsolid, float** coords, int** shells,
                         int** solids) {
    return ex::get(kExtracter, in, nnodes, nshell, nsolid, coords, shells, solids);
}
int KZfunc_extracter_type10jump(OMobj_id in, int kind, int fact_or_node, int solidnum, int shellnum, int nodenum,
                                OMobj_id xform, float* position) {
    return ex::type10jump(kExtracter, in, kind, fact_or_node, solidnum, shellnum, nodenum, xform, position);
}
int KZfunc_extracter_draw(OMobj_id xform, OMobj_id stl, int visible, int mode, int md1_type, const float* radius,
                          const float* box, const char* filename, int md4_type, const float* md4_radius, int axis,
                          const float* size, OMobj_id geom1, OMobj_id geom2, int* npoint) {
    return ex::draw(kExtracter, xform, stl,
                    draw_args(visible, mode, md1_type, radius, box, filename, md4_type, md4_radius, axis, size),
                    geom1, geom2, npoint);
}

int KZfunc_extracter_used_solid(OMobj_id in, OMobj_id geom, int fact, int index, int want_centres, int* count,
                                int* selected, unsigned char** mask, int** lists, float** centres) {
    return ex::used_elements(kExtracter, in, geom, fact, index, 0, want_centres, count, selected, mask, lists, centres);
}
int KZfunc_extracter_used_shell(OMobj_id in, OMobj_id geom, int fact, int index, int want_centres, int* count,
                                int* selected, unsigned char** mask, int** lists, float** centres) {
    return ex::used_elements(kExtracter, in, geom, fact, index, 1, want_centres, count, selected, mask, lists, centres);
}
int KZfunc_extracter_used_solidnode(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* marked,
                                    unsigned char** mask, float** coords) {
    return ex::used_nodes(kExtracter, in, geom, fact, index, 0, count, marked, mask, coords);
}
int KZfunc_extracter_used_shellnode(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* marked,
                                    unsigned char** mask, float** coords) {
    return ex::used_nodes(kExtracter, in, geom, fact, index, 1, count, marked, mask, coords);
}

// The geometric selections: tool 10 nearest count, 11 radius, 2 box, 3 whole set; item 0 solids, 1 shells,
// 2 nodes.
#define KZ_EXTRACTER_SELECT(tool, item, node_kind, plane, xform, count, size) \
    ex::select_geometric(kExtracter, tool, item, node_kind, in, geom, fact, index, plane, xform, count, size, out)

int KZfunc_extracter_type10so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, int n, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(10, 0, 0, 0, xform, n, nullptr);
}
int KZfunc_extracter_type10sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform, int n,
                              OMobj_id out) {
    return KZ_EXTRACTER_SELECT(10, 1, 0, plane, xform, n, nullptr);
}
int KZfunc_extracter_type10nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform, int n,
                              OMobj_id out) {
    return KZ_EXTRACTER_SELECT(10, 2, node_kind, 0, xform, n, nullptr);
}
int KZfunc_extracter_type11so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, const float* radius,
                              OMobj_id out) {
    return KZ_EXTRACTER_SELECT(11, 0, 0, 0, xform, 0, radius);
}
int KZfunc_extracter_type11sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform,
                              const float* radius, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(11, 1, 0, plane, xform, 0, radius);
}
int KZfunc_extracter_type11nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform,
                              const float* radius, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(11, 2, node_kind, 0, xform, 0, radius);
}
int KZfunc_extracter_type2so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, const float* box,
                             OMobj_id out) {
    return KZ_EXTRACTER_SELECT(2, 0, 0, 0, xform, 0, box);
}
int KZfunc_extracter_type2sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform,
                             const float* box, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(2, 1, 0, plane, xform, 0, box);
}
int KZfunc_extracter_type2nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform,
                             const float* box, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(2, 2, node_kind, 0, xform, 0, box);
}
int KZfunc_extracter_type3so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(3, 0, 0, 0, OMnull_obj, 0, nullptr);
}
int KZfunc_extracter_type3sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(3, 1, 0, plane, OMnull_obj, 0, nullptr);
}
int KZfunc_extracter_type3nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(3, 2, node_kind, 0, OMnull_obj, 0, nullptr);
}
