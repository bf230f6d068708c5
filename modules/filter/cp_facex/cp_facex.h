// The steps of "copy_faceextend": outer faces or shell cells of the selected material groups of the model.
#pragma once

#include "om.h"

int KZfunc_copy_faceextend_nolink_solid(OMobj_id in, OMobj_id geom, int solid_fact, int set, OMobj_id out);
int KZfunc_copy_faceextend_nolink_shell(OMobj_id in, OMobj_id geom, int shell_fact, int set, OMobj_id out);
int KZfunc_copy_faceextend_link_solid(OMobj_id in, OMobj_id geom, int solid_fact, int set, OMobj_id out);
int KZfunc_copy_faceextend_link_shell(OMobj_id in, OMobj_id geom, int shell_fact, int set, OMobj_id out);
