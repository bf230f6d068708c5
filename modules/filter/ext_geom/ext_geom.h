// The operations of the module "extract_geom" under their own names (the shared steps are in
// filter/common/extract_tool.h).
#pragma once

#include "om.h"

// The parameter event_mask is part of the signature but is ignored by the definition.
int KZextract_geom_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Use this form when there is an output object to set up; init2 does the same job without one,
// passing a null object in its place.
int KZfunc_extract_geom_init(OMobj_id in, OMobj_id xform, OMobj_id out, float* position);
int KZfunc_extract_geom_init2(OMobj_id in, OMobj_id xform, float* position);
// All arguments after in are outputs. Each array is returned through a pointer to the caller's own
// pointer.
int KZfunc_extract_geom_get(OMobj_id in, int* nnodes, int* nshell, int* nsolid, float** coords, int** shells,
                            int** solids);
int KZfunc_extract_geom_type10jump(OMobj_id in, int kind, int fact_or_node, int solidnum, int shellnum, int nodenum,
                                   OMobj_id xform, float* position);
// radius and size point to single floats and box to three. None of them may be null, whatever the
// mode.
int KZfunc_extract_geom_draw(OMobj_id xform, int visible, int mode, int md1_type, const float* radius,
                             const float* box, int axis, const float* size, OMobj_id geom1, OMobj_id geom2);
// want_centres is passed on as a flag to the shared step, which also receives the address for the
// centres.
int KZfunc_extract_geom_used_solid(OMobj_id in, int index, int want_centres, int* count, int** lists,
                                   float** centres);
int KZfunc_extract_geom_used_shell(OMobj_id in, int index, int want_centres, int* count, int** lists,
                                   float** centres);
// The node queries return a marked count and a byte mask besides the coordinates; the element
// queries in this module offer neither.
int KZfunc_extract_geom_used_solidnode(OMobj_id in, int index, int* count, int* marked, unsigned char** mask,
                                       float** coords);
int KZfunc_extract_geom_used_shellnode(OMobj_id in, int index, int* count, int* marked, unsigned char** mask,
                                       float** coords);
// In the selection names the number is the tool and the ending the item: so for solids, sh for
// shells, nd for nodes. type11nd is thus the radius tool applied to nodes.
int KZfunc_extract_geom_type10so(OMobj_id in, int index, OMobj_id xform, int n, OMobj_id out);
// plane appears in the shell forms and node_kind in the node forms; the solid forms have neither,
// and 0 is passed for both.
int KZfunc_extract_geom_type10sh(OMobj_id in, int index, int plane, OMobj_id xform, int n, OMobj_id out);
int KZfunc_extract_geom_type10nd(OMobj_id in, int index, int node_kind, OMobj_id xform, int n, OMobj_id out);
int KZfunc_extract_geom_type11so(OMobj_id in, int index, OMobj_id xform, const float* radius, OMobj_id out);
// radius is passed by address and must point to a float, not hold a count as n does in the type10
// forms.
int KZfunc_extract_geom_type11sh(OMobj_id in, int index, int plane, OMobj_id xform, const float* radius,
                                 OMobj_id out);
int KZfunc_extract_geom_type11nd(OMobj_id in, int index, int node_kind, OMobj_id xform, const float* radius,
                                 OMobj_id out);
int KZfunc_extract_geom_type2so(OMobj_id in, int index, OMobj_id xform, const float* box, OMobj_id out);
int KZfunc_extract_geom_type2sh(OMobj_id in, int index, int plane, OMobj_id xform, const float* box, OMobj_id out);
int KZfunc_extract_geom_type2nd(OMobj_id in, int index, int node_kind, OMobj_id xform, const float* box,
                                OMobj_id out);
// The type3 forms have no xform because the whole set is taken regardless of where the tool
// stands.
int KZfunc_extract_geom_type3so(OMobj_id in, int index, OMobj_id out);
int KZfunc_extract_geom_type3sh(OMobj_id in, int index, int plane, OMobj_id out);
int KZfunc_extract_geom_type3nd(OMobj_id in, int index, int node_kind, OMobj_id out);

// Moves and turns of the tool.
int KZfunc_extract_geom_local_trans(const float* delta, OMobj_id xform, float* position);
int KZfunc_extract_geom_world_trans(const float* delta, OMobj_id xform, float* position);
int KZfunc_extract_geom_picked_trans(const float* point, OMobj_id xform, float* position);
// Unlike the three moves above, this one reports no position back.
int KZfunc_extract_geom_absolute_trans(const float* point, OMobj_id xform);
int KZfunc_extract_geom_local_rotate(const float* angles, OMobj_id xform);
int KZfunc_extract_geom_world_rotate(const float* angles, OMobj_id xform);
