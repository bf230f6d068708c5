// The steps of draw_surf, each over all of the module's inputs and outputs: the whole copy and the changed
// step, and each of their parts alone (shape copy, shape placement, lines, picks). 1, or -1 after a report;
// picks returns nothing.
#pragma once

#include "om.h"

int KZfunc_draw_surf_copy(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                          OMobj_id out_geom2, OMobj_id out_geom3);
int KZfunc_draw_surf_changed(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in,
                             OMobj_id out_geom, OMobj_id out_geom2, OMobj_id out_geom3);
int KZfunc_draw_surf_cp1(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                         OMobj_id out_geom2, OMobj_id out_geom3);
int KZfunc_draw_surf_chg1(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                          OMobj_id out_geom2, OMobj_id out_geom3);
int KZfunc_draw_surf_cp2(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                         OMobj_id out_geom2, OMobj_id out_geom3);
void KZfunc_draw_surf_picks(OMobj_id surf_in, OMobj_id soff_in, OMobj_id mat_in, OMobj_id sdraw_in, OMobj_id out_geom,
                            OMobj_id out_geom2, OMobj_id out_geom3);
