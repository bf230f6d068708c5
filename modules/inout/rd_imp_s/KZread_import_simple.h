// Import of one surface as the current imported surface ("read_import_simple"), and the placement glyphs
// that the import modules share: the centre diamond and the direction arrows of the surface-offset group.
#pragma once

#include "om.h"

#define KZREAD_IMPORT_SIMPLE_NAME "read_import_simple"

int KZread_import_simple_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- steps (1, or -1 after a report) ----
int KZfunc_read_import_simple_clear(OMobj_id base, OMobj_id offset, OMobj_id xform, OMobj_id info);
int KZfunc_read_import_simple_stl(const char* name, int icentre, float size, OMobj_id base, OMobj_id offset,
                                  OMobj_id xform, OMobj_id info);
int KZfunc_read_import_simple_stl_change(OMobj_id base, int icentre, float size, OMobj_id offset, OMobj_id info);
int KZfunc_read_import_simple_imp(const char* name, float size, OMobj_id base, OMobj_id offset, OMobj_id xform,
                                  OMobj_id info);
int KZfunc_read_import_simple_imp_change(OMobj_id base, float size, OMobj_id offset, OMobj_id info);
// Converts the mesh block of ROI slot 0-6 into the current surface and writes it as an import part file
// "<tmpname>0.stl"; written receives that name (512 bytes), empty when the block held no triangle.
int KZfunc_read_import_simple_mesh(const char* tmpname, OMobj_id mblock, int slot, float size, OMobj_id base,
                                   OMobj_id offset, OMobj_id xform, OMobj_id info, char* written);

// ---- placement glyphs of the surface-offset group ----
// Writes the centre glyph's counts (6 nodes, 14 lines), position value and point and fills it with the
// diamond of size base × scale × 0.5; then the direction glyph's counts (78, 72), position value and point,
// filled with the arrows of length base × scale. With axes (three rows X, Y, Z) each glyph point (u, v, w)
// becomes u·X + v·Y + w·Z; without them the glyphs keep the global axes. 1, or -1 after a report of the
// failed call under the module's name.
int KZfunc_import_glyphs(const char* module, OMobj_id offset, const float* axes, float cent_point,
                         const float* cent_base, float disp_point, const float* disp_base, float base, float scale);
// The largest side of a box (xmin, ymin, zmin, xmax, ymax, zmax).
float KZfunc_import_largest_side(const float* extents);
// Per-axis minimum and maximum of n points.
void KZfunc_import_extents(int n, const float* coord, float* extents);
