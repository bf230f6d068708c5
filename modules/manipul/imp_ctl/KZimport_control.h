// The module "import_control": the imported parts of the seven import groups of the mesh-block group (slots
// 7-13, up to 20 parts each), added from the current imported surface, changed, fitted, deleted, released
// as import part files, shown or hidden, and listed in the information group.
#pragma once

#include <vector>

#include "om.h"

#define KZIMPORT_CONTROL_NAME "import_control"

#define KZIMP_NGROUP 7
#define KZIMP_NPART 20

int KZimport_control_update(OMobj_id obj, unsigned event_mask, int seq_num);

// The placement record of one part.
struct KimpPart {
    int nnodes, ntri;
    float baseaxis[6], centre[3], disppos[3], dispsiz, localvec[9], centre_org[3], localvec_org[9];
};
// The default entry: counts 0, axis (0, 0, 0)-(1, 1, 1), centre and display point at the origin, size 1,
// identity axes.
void KZimport_part_default(KimpPart* part);

// A surface of nodes (3 floats each) and triangles (3 node indexes each).
struct KimpSurface {
    int nnodes = 0, ntri = 0;
    std::vector<float> coord;
    std::vector<int> tris;
};

// ---- placement (1, or -1 after a report) ----
// The group field's nodes and triangles.
int KZfunc_import_control_getin(OMobj_id field, KimpSurface* out);
// The current surface placed by the user's transform; an empty surface gives 0 nodes and the default entry.
int KZfunc_import_control_surfrotin(OMobj_id base, OMobj_id offset, OMobj_id xform, KimpSurface* out,
                                    KimpPart* part);
// The current surface fitted onto the target centre and axes (three rows).
int KZfunc_import_control_surffitin(OMobj_id base, OMobj_id offset, OMobj_id xform, const float* centre,
                                    const float* axes, KimpSurface* out, KimpPart* part);

// ---- steps (1, or -1 after a report) ----
int KZfunc_import_control_add(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, OMobj_id mblock,
                              const char* label);
int KZfunc_import_control_del_all(int g, OMobj_id mblock);
int KZfunc_import_control_del_parts(int g, int k, OMobj_id mblock);
int KZfunc_import_control_chg_all(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, OMobj_id mblock,
                                  const char* label);
int KZfunc_import_control_chg_parts(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, int k, OMobj_id mblock,
                                    const char* label);
int KZfunc_import_control_fitchg_all(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, OMobj_id mblock,
                                     const char* label);
int KZfunc_import_control_fitchg_parts(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, int k,
                                       OMobj_id mblock, const char* label);
int KZfunc_import_control_vissw(int g, OMobj_id mblock);
int KZfunc_import_control_info(OMobj_id roi, OMobj_id base, OMobj_id mblock, int mode, int g, int k, OMobj_id out,
                               OMobj_id info);

// ---- release: 1 released, 0 nothing released, -1 failure after a report ----
// path receives the written file's name (512 bytes), label (21 bytes) the released part's name.
int KZfunc_import_control_rel_all(const char* base_path, int g, OMobj_id mblock, char* path, float* centre);
int KZfunc_import_control_rel_parts(const char* base_path, int g, int k, OMobj_id mblock, char* path, char* label,
                                    float* centre);

// ---- the working copy of one import group (shared by the steps) ----
struct KimpGroup {
    OMobj_id mblock;
    int g;  // 1-7
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    char roi_name[7][21];
    char imp_name[7][20][21];
    int ngroup;
    int nodearr[KZIMP_NPART], shellarr[KZIMP_NPART];
    float baseaxis[KZIMP_NPART * 6], centre[KZIMP_NPART * 3], disppos[KZIMP_NPART * 3], dispsiz[KZIMP_NPART],
        localvec[KZIMP_NPART * 9], centre_org[KZIMP_NPART * 3], localvec_org[KZIMP_NPART * 9];

    int parts() const { return impgrp[g - 1]; }
    char* name(int p) { return imp_name[g - 1][p]; }
    // Reads the group record, the group's parts and the names; checks that the part counts agree.
    int read(OMobj_id mblock, int g);
    KimpPart get(int p) const;
    void put(int p, const KimpPart& part);
    // Removes entry p: the entries after it move down, the last becomes the default with an empty name.
    void remove(int p);
    // Rebuilds the group field from the surface (visible, slot colour), then writes back the group record
    // (when with_group), the parts, the totals and the names.
    int write(const KimpSurface& surface, bool with_group);
};

// Reads the field of import group g back. 1, or -1 after the reports.
int KZimport_read_group_field(OMobj_id mblock, int g, KimpSurface* s);
// The file name of a release: "<base><g>.imp". 1, or -1 after a report.
int KZimport_release_path(const char* base_path, int g, char* path);
// The two axis positions of a part's centre and display point (percent of the axis length).
void KZimport_axis_positions(const KimpPart& part, float* cent_point, float* disp_point);
// Reports under the module's name.
void KZimport_control_report(const char* text);
