// The primitive tool shapes of "create_prim": each builds its solid from its parameter group into the
// primitive base group (cleared first); 1 done (also for a hidden tool), -1 after a report.
#pragma once

#include "om.h"

int KZfunc_create_prim_type0(OMobj_id param, int visible, OMobj_id base);  // cylinder
int KZfunc_create_prim_type1(OMobj_id param, int visible, OMobj_id base);  // box with a bent bottom
int KZfunc_create_prim_type2(OMobj_id param, int visible, OMobj_id base);  // hemisphere
int KZfunc_create_prim_type3(OMobj_id param, int visible, OMobj_id base);  // sphere
