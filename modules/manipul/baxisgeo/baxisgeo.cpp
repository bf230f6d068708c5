// The module "boneaxisgeom": bone axes defined on a geometry field with surface triangles (the mesh field on
// "in").
#include "manipul/common/KZbaxis.h"

KZ_BAXIS_NAMED(boneaxisgeom, KZbaxis_geom)

int KZfunc_boneaxisgeom_surfnodes(int nnodes, const float* nodes, int ntri, const int* tris, int* used,
                                  float** used_nodes);
int KZfunc_boneaxisgeom_surfnodes(int nnodes, const float* nodes, int ntri, const int* tris, int* used,
                                  float** used_nodes) {
    return kz::baxis::surfnodes(nnodes, nodes, ntri, tris, used, used_nodes);
}
