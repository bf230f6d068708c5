// The project controller: the open project held as a working copy (base name vx_tmp) in the work folder, and
// its names, state and file flags published in the program state object "menuStatus".
#pragma once

#include "om.h"

int KZcontroller_update(OMobj_id obj, unsigned event_mask, int seq_num);

// The project actions, each given "menuStatus". 1 on success; -1 after the failure has been reported.
int KZfunc_controller_newret(OMobj_id out);
int KZfunc_controller_openret(OMobj_id out, int edition);
int KZfunc_controller_closed(OMobj_id out);
int KZfunc_controller_saved1(OMobj_id out);
int KZfunc_controller_saved2(OMobj_id out);
int KZfunc_controller_exit(OMobj_id out);
int KZfunc_controller_refresh(OMobj_id out);
// All 15 file flags set to 0 (every set tried).
int KZfunc_controller_initfstat(OMobj_id out);
