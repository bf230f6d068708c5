// Surface meshing of the ROI regions: the module "surf_mesh", the ROI surface mesher (sampling grid, five
// tetrahedra per cell, boundary faces) and the relaxation of the surface with its self-intersection repair.
#pragma once

#include <cstdint>

#include "forms/KZforms_roi.h"
#include "geom/KZgeom.h"
#include "om.h"

// The module's name in its reports.
#define KZSURF_MESH_NAME "surf_mesh"

int KZsurf_mesh_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- module steps ----
// Builds the surfaces of region grpno (1-7), or of every region of the ROI file (0). 1 or -1; *errorNo 0, 1 or 2.
int KZfunc_surf_mesh(const char* filename, int mode, int oversize, int grpno, const double* size, OMobj_id iout,
                     int* errorNo);
// Rewrites the information outputs of "info". 1 or -1.
int KZfunc_surf_mesh_info(const char* filename, OMobj_id iout, const double* size, int grpno, OMobj_id info);

// ---- ROI surface mesher ----
// Meshes one region into the field; *err 0 (written), 1 (no tetrahedron kept) or 2 (crossings remained).
int KZfunc_surf_mesh_main(const PRJform_roibit* roibit, const double* size, OMobj_id field, double* roivol,
                          double* meshvol, int* err);
// Grid point counts, coordinates (float32, allocated with malloc) and interpolated values; the region's volume.
int KZfunc_surf_mesh_makevol(const PRJform_roibit* roibit, const double* size, int32_t* dims, float** xs, float** ys,
                             float** zs, float** values, double* roivol);
int KZfunc_surf_mesh_extrtri(const int32_t* dims, const float* values, unsigned char* cellmask);
// probes: 4 grid point offsets (x, y, z) from cell (i, j, k); *keep 1 when at least two are inside.
int KZfunc_surf_mesh_chktri(const int32_t* dims, int i, int j, int k, const int (*probes)[3], const float* values,
                            int* keep);
// counts: kept corner tetrahedra, kept central tetrahedra, kept tetrahedra that gave a surface triangle.
int KZfunc_surf_mesh_maketri(const int32_t* dims, const float* xs, const float* ys, const float* zs,
                             const unsigned char* cellmask, KgeomBuilder* builder, int32_t* counts);
float KZfunc_surf_mesh_bitinterp(int i, int j, int k, float fx, float fy, float fz, const PRJform_roibit* roibit);

// ---- relaxation and self-intersection repair ----
// Moves the builder's points in place; *unresolved 1 when crossing triangles remain.
int KZfunc_surf_mesh_movepnt(const PRJform_roibit* roibit, double h, KgeomBuilder* builder, int* unresolved);
void KZfunc_surf_mesh_smooth(KgeomBuilder* builder, int p, const int32_t* ptris);
int KZfunc_surf_mesh_normal(const KgeomBuilder* builder, const int32_t* ptris, double* normal);
int KZfunc_surf_mesh_pushpnt(const PRJform_roibit* roibit, KgeomBuilder* builder, int p, const double* normal,
                             double h);
int KZfunc_surf_mesh_chkdist(const float* point, const float* start, double h);
int KZfunc_surf_mesh_chkshape(const KgeomBuilder* builder, const int32_t* ptris, double h);
int KZfunc_surf_mesh_chkcross(const KgeomBuilder* builder, const int32_t* order, int lo, int hi, int t, double h);
void KZfunc_surf_mesh_enlarge(double* tri);
void KZfunc_surf_mesh_pullback(const float* saved, const float* start, float* point);

// Triangles per point in the relaxation's table.
#define KZSURF_MESH_MAXTRI 20
