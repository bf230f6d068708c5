// The module "boneaxismesh": bone axes defined on the surface mesh of the model (the mesh-block group on "in").
#include "manipul/common/KZbaxis.h"

KZ_BAXIS_NAMED(boneaxismesh, KZbaxis_mesh)
