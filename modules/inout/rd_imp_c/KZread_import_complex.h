// Import of up to ten surfaces into the slots of the multi-surface base group ("read_import_complex"): STL
// files, import part files and the analytic primitives (box, sphere, half sphere, cylinder, cone), with
// the surface offset's glyphs and a preview field.
#pragma once

#include "geom/KZgeom.h"
#include "om.h"

#define KZREAD_IMPORT_COMPLEX_NAME "read_import_complex"
#define KZIMPORT_NSLOT 10

int KZread_import_complex_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- steps (1, or -1 after a report) ----
int KZfunc_read_import_complex_clear(int slot, OMobj_id msurf, OMobj_id offset, OMobj_id xform);
int KZfunc_read_import_complex_allclear(OMobj_id msurf, OMobj_id offset, OMobj_id xform);
int KZfunc_read_import_complex_stl(const char* name, float scale, int slot, OMobj_id msurf, OMobj_id offset,
                                   OMobj_id xform);
int KZfunc_read_import_complex_imp(const char* name, float scale, int slot, OMobj_id msurf, OMobj_id offset,
                                   OMobj_id xform);
int KZfunc_read_import_complex_geo(int kind, const char* name, OMobj_id field);
int KZfunc_read_import_complex_change(OMobj_id msurf, float scale, OMobj_id offset);

// ---- analytic primitives: parameter group, centre float[3], glyph scale, slot and the three groups ----
int KZfunc_read_import_complex_create_rect(OMobj_id param, const float* centre, float scale, int slot,
                                           OMobj_id msurf, OMobj_id offset, OMobj_id xform);
int KZfunc_read_import_complex_create_sphere(OMobj_id param, const float* centre, float scale, int slot,
                                             OMobj_id msurf, OMobj_id offset, OMobj_id xform);
int KZfunc_read_import_complex_create_hsphere(OMobj_id param, const float* centre, float scale, int slot,
                                              OMobj_id msurf, OMobj_id offset, OMobj_id xform);
int KZfunc_read_import_complex_create_cylind(OMobj_id param, const float* centre, float scale, int slot,
                                             OMobj_id msurf, OMobj_id offset, OMobj_id xform);
int KZfunc_read_import_complex_create_cone(OMobj_id param, const float* centre, float scale, int slot,
                                           OMobj_id msurf, OMobj_id offset, OMobj_id xform);
// Stores the builder's points and triangles in the slot and sets the surface offset's default from the
// slot's extents.
int KZfunc_read_import_complex_create_rtn(const KgeomBuilder* b, float scale, int slot, OMobj_id msurf,
                                          OMobj_id offset);
// Stores a surface in the slot: counts, coordinates, triangles, extents (out, may be null), used flag and
// totals. 1, or -1 after a report.
int KZfunc_read_import_complex_store(int slot, int nnodes, int ntri, const float* coord, const int* tris,
                                     OMobj_id msurf, float* extents);
