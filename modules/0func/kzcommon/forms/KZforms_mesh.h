// Surface-mesh file ".mesh": the triangulated ROI and imported parts the outside mesher starts
// from, the placement groups of the imported parts, the bone axes and the mesh points.
#pragma once

#include "KZforms.h"

#define KZ_MESH_NPART 14   // parts 0-6 ROI parts, 7-13 imported parts
#define KZ_MESH_NROI 7
#define KZ_MESH_NIMP 7
#define KZ_MESH_NGROUP 20  // groups of an imported part
#define KZ_MESH_NAMELEN 21

struct PRJform_mesh {
    int32_t version;  // from the magic (KZforms_translate_mesh_ver)
    char magic[8];
    int32_t partflag[KZ_MESH_NPART];
    int32_t nnodes[KZ_MESH_NPART];
    int32_t nshell[KZ_MESH_NPART];
    float* coords[KZ_MESH_NPART];    // 3 x nnodes
    int32_t* shlist[KZ_MESH_NPART];  // 3 x nshell
    char roi_name[KZ_MESH_NROI][KZ_MESH_NAMELEN];
    int32_t mstype[KZ_MESH_NROI];
    double capa_org[KZ_MESH_NROI];
    // Imported parts, one entry per part (index = part - 7).
    int32_t ngroup[KZ_MESH_NIMP];
    char group_name[KZ_MESH_NIMP][KZ_MESH_NGROUP][KZ_MESH_NAMELEN];
    int32_t nodearr[KZ_MESH_NIMP][KZ_MESH_NGROUP];
    int32_t shellarr[KZ_MESH_NIMP][KZ_MESH_NGROUP];
    float baseaxis[KZ_MESH_NIMP][KZ_MESH_NGROUP * 6];
    float centre[KZ_MESH_NIMP][KZ_MESH_NGROUP * 3];
    float disppos[KZ_MESH_NIMP][KZ_MESH_NGROUP * 3];
    float dispsiz[KZ_MESH_NIMP][KZ_MESH_NGROUP];
    float localvec[KZ_MESH_NIMP][KZ_MESH_NGROUP * 9];
    float centre_org[KZ_MESH_NIMP][KZ_MESH_NGROUP * 3];
    float localvec_org[KZ_MESH_NIMP][KZ_MESH_NGROUP * 9];
    // Bone axes.
    int32_t axis_calc[KZ_NAXIS];
    KaxisPart axis[KZ_NAXIS];
    // Mesh points.
    int32_t npoints;
    float* points;  // 3 x npoints
};

int32_t KZforms_translate_mesh_ver(const char* magic);
int KZforms_read_mesh(const char* path, PRJform_mesh* mesh);
int KZforms_read_mesh_head(const char* path, PRJform_mesh* mesh);
int KZforms_read_mesh_full_or_skip(const char* path, PRJform_mesh* mesh, int skips);
int alloc_and_read_or_skip(void** p_ptr, int32_t size, int32_t count, kz::BinReader& r, int skips);
int KZforms_read_mesh_point(kz::BinReader& r, PRJform_mesh* mesh, int skips);
int read_mesh_skip_roi(PRJform_mesh* mesh, kz::BinReader& r, int part);
int read_mesh_skip_imp(PRJform_mesh* mesh, kz::BinReader& r, int part);
void KZforms_read_mesh_check(const char* path, int32_t* status);
int KZforms_write_mesh(const char* path, const PRJform_mesh* mesh);
int KZforms_write_mesh_point(kz::BinWriter& w, const PRJform_mesh* mesh);
void KZforms_free_mesh(PRJform_mesh* mesh);
