// The operations of the module "extracter" under their own names (the shared steps are in
// filter/common/extract_tool.h).
#pragma once

#include "om.h"

// Declared with the event mask because the signature has it, though the definition does not look
// at it.
int KZextracter_update(OMobj_id obj, unsigned event_mask, int seq_num);
// The result is returned as a double, so it must not be tested as a status. units and value are
// const and stay unchanged.
double KZfunc_extracter_unit_value(OMobj_id in, int kind, int dtype, int sonumb, int shnumb, const int* units,
                                   const double* value);
// The three init functions differ in what they set up: this one takes an output object, init2 does
// without it, and init3 deals with the STL object alone.
int KZfunc_extracter_init(OMobj_id in, OMobj_id xform, OMobj_id out, float* position);
int KZfunc_extracter_init2(OMobj_id in, OMobj_id xform, float* position);
int KZfunc_extracter_init3(OMobj_id stl);
int KZfunc_extracter_get(OMobj_id in, int* nnodes, int* nshell, int* nsolid, float** coords, int** shells,
                         int** solids);
// kind decides how the numbers are to be read, fact_or_node in particular, so set it to match.
int KZfunc_extracter_type10jump(OMobj_id in, int kind, int fact_or_node, int solidnum, int shellnum, int nodenum,
                                OMobj_id xform, float* position);
// radius, box and size must be valid in every mode, with three floats in box. filename and
// md4_radius may be null, which gives an empty name and a radius of 0. npoint is an output.
int KZfunc_extracter_draw(OMobj_id xform, OMobj_id stl, int visible, int mode, int md1_type, const float* radius,
                          const float* box, const char* filename, int md4_type, const float* md4_radius, int axis,
                          const float* size, OMobj_id geom1, OMobj_id geom2, int* npoint);
// count and selected are two separate numbers, and mask and lists two separate arrays; all are
// returned through pointers, as are the centres.
int KZfunc_extracter_used_solid(OMobj_id in, OMobj_id geom, int fact, int index, int want_centres, int* count,
                                int* selected, unsigned char** mask, int** lists, float** centres);
int KZfunc_extracter_used_shell(OMobj_id in, OMobj_id geom, int fact, int index, int want_centres, int* count,
                                int* selected, unsigned char** mask, int** lists, float** centres);
// Solid nodes and shell nodes have a function each, with identical parameters, so calling the
// wrong one compiles without a warning.
int KZfunc_extracter_used_solidnode(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* marked,
                                    unsigned char** mask, float** coords);
int KZfunc_extracter_used_shellnode(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* marked,
                                    unsigned char** mask, float** coords);
// geom, fact and index come right after in throughout the selections, followed by plane for shells
// or node_kind for nodes, then the tool's own data, and out last.
int KZfunc_extracter_type10so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, int n, OMobj_id out);
int KZfunc_extracter_type10sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform, int n,
                              OMobj_id out);
int KZfunc_extracter_type10nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform, int n,
                              OMobj_id out);
// radius is the address of the value. A count cannot be given together with it; 0 is passed on in
// its place.
int KZfunc_extracter_type11so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, const float* radius,
                              OMobj_id out);
int KZfunc_extracter_type11sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform,
                              const float* radius, OMobj_id out);
int KZfunc_extracter_type11nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform,
                              const float* radius, OMobj_id out);
// The box tool needs the transform as well as the box, since the sizes alone do not say where it
// stands.
int KZfunc_extracter_type2so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, const float* box,
                             OMobj_id out);
int KZfunc_extracter_type2sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform,
                             const float* box, OMobj_id out);
int KZfunc_extracter_type2nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform,
                             const float* box, OMobj_id out);
// Takes everything in the chosen set, so no tool data appears in the parameters.
int KZfunc_extracter_type3so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id out);
int KZfunc_extracter_type3sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id out);
int KZfunc_extracter_type3nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id out);

// Placement of the tool.
int KZfunc_extracter_local_trans(const float* delta, OMobj_id xform, float* position);
int KZfunc_extracter_world_trans(const float* delta, OMobj_id xform, float* position);
int KZfunc_extracter_picked_trans(const float* point, OMobj_id xform, float* position);
// Like the two rotations below, it has no position output, so the caller gets no position from it.
int KZfunc_extracter_absolute_trans(const float* point, OMobj_id xform);
int KZfunc_extracter_local_rotate(const float* angles, OMobj_id xform);
int KZfunc_extracter_world_rotate(const float* angles, OMobj_id xform);
// Changes radius and box in place and does not see the transform. Keep a copy if the sizes before
// scaling are still needed.
int KZfunc_extracter_scale(const float* factor, int mode, int md1_type, float* radius, float* box);
// st_npoint and stored carry the state of a running series of picks and belong to the caller, who
// must keep them between calls.
int KZfunc_extracter_picked_matrix(const float* point, int* st_npoint, float* stored, OMobj_id xform,
                                   float* position);
// The only placement call that takes a second object, baxis, besides the transform; select, sub
// and reverse are passed on with it.
int KZfunc_extracter_baxis_rotate(OMobj_id baxis, int select, int sub, int reverse, OMobj_id xform,
                                  float* position);
int KZfunc_extracter_read(const char* filename, OMobj_id xform, float* position);
// xform is the source here, whereas in the read function it is the target.
int KZfunc_extracter_write(const char* filename, OMobj_id xform);

// Point files.
int KZfunc_extracter_type40so(OMobj_id in, OMobj_id geom, int fact, int index, const char* filename, int n,
                              OMobj_id out);
// filename stands where the geometric forms have xform, and n keeps its place just before out.
int KZfunc_extracter_type40sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, const char* filename,
                              int n, OMobj_id out);
int KZfunc_extracter_type40nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, const char* filename,
                              int n, OMobj_id out);
// Same parameters as the type40 form, except that a radius pointer replaces the count.
int KZfunc_extracter_type41so(OMobj_id in, OMobj_id geom, int fact, int index, const char* filename,
                              const float* radius, OMobj_id out);
int KZfunc_extracter_type41sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, const char* filename,
                              const float* radius, OMobj_id out);
int KZfunc_extracter_type41nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, const char* filename,
                              const float* radius, OMobj_id out);

// Property and result values.
int KZfunc_extracter_used_solidprop(OMobj_id in, OMobj_id geom, int fact, int index, int comp, int* count,
                                    int* candidates, unsigned char** flags, int** lists, float** values);
// There is no plane parameter for shell properties; 0 is passed on in its place. Shell results do
// have one.
int KZfunc_extracter_used_shellprop(OMobj_id in, OMobj_id geom, int fact, int index, int comp, int* count,
                                    int* candidates, unsigned char** flags, int** lists, float** values);
// nodes is an extra output compared with the property functions, which drop this number.
int KZfunc_extracter_used_solidsolv(OMobj_id in, OMobj_id geom, int fact, int index, int code, int* nodes,
                                    int* count, int* candidates, unsigned char** flags, int** lists, float** values);
int KZfunc_extracter_used_shellsolv(OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                                    int* nodes, int* count, int* candidates, unsigned char** flags, int** lists,
                                    float** values);
// range must be filled before the call. The matching search function takes the same in, geom,
// fact, index and code and can supply it.
int KZfunc_extracter_type5soprop(OMobj_id in, OMobj_id geom, int fact, int index, int code, int seqtype,
                                 int seqnums, const float* range, OMobj_id out);
int KZfunc_extracter_type5shprop(OMobj_id in, OMobj_id geom, int fact, int index, int code, int seqtype,
                                 int seqnums, const float* range, OMobj_id out);
int KZfunc_extracter_type5sosolv(OMobj_id in, OMobj_id geom, int fact, int index, int code, int seqtype,
                                 int seqnums, const float* range, OMobj_id out);
// Mind the order of plane, code, seqtype and seqnums: four ints in a row that the compiler cannot
// tell apart.
int KZfunc_extracter_type5shsolv(OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                                 int seqtype, int seqnums, const float* range, OMobj_id out);
// These functions write to range and select nothing, which is why they have neither out nor the
// seq arguments.
int KZfunc_extracter_type5soprop_search(OMobj_id in, OMobj_id geom, int fact, int index, int code, float* range);
int KZfunc_extracter_type5shprop_search(OMobj_id in, OMobj_id geom, int fact, int index, int code, float* range);
int KZfunc_extracter_type5sosolv_search(OMobj_id in, OMobj_id geom, int fact, int index, int code, float* range);
// Pass the same plane here as in the selection that follows, otherwise the range belongs to other
// values.
int KZfunc_extracter_type5shsolv_search(OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                                        float* range);

// Inside an STL surface.
int KZfunc_extracter_type6(int item, int plane, OMobj_id in, OMobj_id stl, OMobj_id geom, int fact, int index,
                           OMobj_id xform, OMobj_id out);
// Needs neither a model nor a transform, so it can be called with the STL object alone.
int KZfunc_extracter_read_stl(OMobj_id stl, int* nnodes, int* nspace, int* nsets, int* ntri, float** points,
                              int** triangles);
