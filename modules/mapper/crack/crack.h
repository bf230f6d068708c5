// The crack and crush marks of a result step: the update entry, its four drawing steps (solid and shell
// elements, compression and cracks) and the section of a tetrahedron by a crack plane.
#pragma once

#include "om.h"

int KZcrack_update(OMobj_id obj, unsigned event_mask, int seq_num);

// Drawing steps: 1 done, -1 after a reported failure; *count gets the number of marks (Solids outlined,
// cracked solids, shell layers drawn, cracked shell layers).
int KZfunc_crack_3d_compress(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, int mode_compr1,
                             int mode_compr2, OMobj_id out1p, OMobj_id out1c, int* count);
int KZfunc_crack_3d_stretch(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, OMobj_id out2, int* count);
int KZfunc_crack_2d_compress(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, int plane,
                             int mode_compr1, int mode_compr2, OMobj_id out1p, OMobj_id out1c, int* count);
int KZfunc_crack_2d_stretch(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, int plane, OMobj_id out2,
                            int* count);

// Where the line through the crack segment seg (x0, y0, x1, y1) meets the local edge from corner a to corner b
// of tri (three 2-D corners): 1 and the parameter t along the edge, or -1.
int KZfunc_crack_cross_edge(const float* seg, const float* tri, int a, int b, float* t);

// The section of tetrahedron V (4 corners, 12 floats) by the plane where the signed corner distances d (4)
// vanish: the section code, and the polygon of its table row (0, 3 or 4 points into out, 12 floats).
int KZcrack_section_code(const float* d);
int KZcrack_section_polygon(const float* V, const float* d, float* out);
