// FE model file ".geom": the mesher's model and, once reconstructed, the analysis model with
// its material groups, gap, contact and truss groups, three coordinate sets and bone axes.
#pragma once

#include <cstdint>

#include "KZforms.h"

#define KZ_GEOM_MAXTRUSS 300

struct PRJform_geom {
    char magic[8];
    int32_t nnodes, nsolid, nrubb, nshell;
    int32_t ngaps[3];    // gap-node entries, gap-shell entries, gap groups
    int32_t ntouchs[3];  // contact triangles (master and slave), contact groups, contact pairs
    int32_t ntruss[2];   // truss members, truss groups
    int32_t nprop;
    int32_t bones_solid[10], bones_shell[10], others_solid[10], others_shell[10], rubb_solid[10];
    float* coords;    // 3 x nnodes, the coordinate set chosen by the reader
    int32_t* solist;  // 4 x nsolid
    int32_t* soprop;  // material bit mask per solid
    int32_t* shlist;  // 3 x nshell
    int32_t* shprop;
    int32_t* gandlist;  // 2 x ngaps[0]
    float* ganorm;      // 3 x ngaps[0]
    float* gaarea;      // 2 x ngaps[0]
    int32_t* gashlist;  // 6 x ngaps[1]
    int32_t* ntouch;    // per contact group: master and slave triangle counts
    // touchmlist and touchslist stored together: per group its master triangles, then its
    // slave triangles, three node numbers each (3 x ntouchs[0]).
    int32_t* touchmlist;
    int32_t* touchpairs;  // 2 x ntouchs[2]
    int32_t trussnum[KZ_GEOM_MAXTRUSS];
    int32_t* trusslist[KZ_GEOM_MAXTRUSS];  // 2 x trussnum each
    int32_t axis_calc[KZ_NAXIS];
    KaxisPart axis[KZ_NAXIS];
};

// which: coordinate set 0, 1 or 2. 1; 0 when the file cannot be opened; -1 otherwise.
int KZforms_read_geom(const char* path, int32_t which, PRJform_geom* geom);
// Counts and bone axes only; every array pointer stays null.
int KZforms_read_geom_head(const char* path, PRJform_geom* geom);
void KZforms_free_geom(PRJform_geom* geom);
