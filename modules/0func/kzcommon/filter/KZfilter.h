// Mesh filters: the records handed between them (analysis mesh, mesher model, special elements),
// their small hash structures, mesh reconstruction, surface and edge extraction, plane slicing and
// offset surfaces, and the separation of a mesher model into the analysis model.
// Node, element and group numbers count from 0; coordinates are float32; every array is a
// separate heap block owned by the record that points to it.
#pragma once

#include <cstdint>

#define KFILTER_MAXSPEC 300

// Analysis mesh of tetrahedral solids and triangular shells.
struct KfilterMesh {
    int32_t nnodes;
    int32_t nsolid;  // rubber solids included
    int32_t nrubb;   // rubber solids, last in solist
    int32_t nshell;
    float* coords;   // 3 x nnodes
    int32_t* solist; // 4 x nsolid
    int32_t* soprop; // nsolid property bits
    int32_t* shlist; // 3 x nshell
    int32_t* shprop; // nshell property bits
};

// One special-material specification of a mesher model.
struct KfilterSpecItem {
    int32_t bprop[2];
    int32_t type;  // 0 node set, 1 gap, 2 contact, 3 other, 4 truss
    int32_t counts[2];
    int32_t* list1;
    int32_t* list2;
};

// The mesher model before separation.
struct KfilterDetailMesh {
    int32_t nnodes;
    int32_t nsolid;
    int32_t nshell;
    int32_t nkind;
    int32_t nshkey;
    int32_t nspeckey;
    int32_t* kind2prop;   // nkind
    float* coords;        // 3 x nnodes
    int32_t* solist;      // 4 x nsolid
    int32_t* sokind;      // nsolid
    int32_t* shlist;      // 3 x nshell
    int32_t* shkind;      // 2 x nshell: own kind, kind on the other side
    int32_t* shkeylists;  // 3 x nshkey: kind, other kind, value (1 keeps)
    KfilterSpecItem spec[KFILTER_MAXSPEC];
};

// Special elements of an analysis mesh.
struct KfilterSpec {
    int32_t bones_solid[10];
    int32_t bones_shell[10];
    int32_t others_solid[10];
    int32_t others_shell[10];
    int32_t rubb_solid[10];
    int32_t ngapnd_all;
    int32_t ngapsh_all;
    int32_t ngaps;
    int32_t ngapnd[KFILTER_MAXSPEC];
    int32_t ngapsh[KFILTER_MAXSPEC];
    int32_t* gandlist[KFILTER_MAXSPEC];  // 2 per gap node
    float* ganorm[KFILTER_MAXSPEC];      // 3 per gap node
    float* gaarea[KFILTER_MAXSPEC];      // 2 per gap node
    int32_t* gashlist[KFILTER_MAXSPEC];  // 6 per gap shell
    int32_t ntouch_all;
    int32_t ntouchs;
    int32_t nseppair;
    int32_t ntouch[KFILTER_MAXSPEC][2];
    int32_t* touchmlist[KFILTER_MAXSPEC];  // 3 per master triangle
    int32_t* touchslist[KFILTER_MAXSPEC];  // 3 per slave triangle
    int32_t* seppairs;                     // 2 per separated node
    int32_t ntruss_all;
    int32_t ntrussgrp;
    int32_t trussnum[KFILTER_MAXSPEC];
    int32_t* trusslist[KFILTER_MAXSPEC];  // 2 per truss
};

// Pair hash: 100 buckets by the first (normalised) key.
#define KFILTER_HASH_SIZE 100
struct KfilterHashEntry {
    int32_t key[2];
    float point[3];
    int32_t value;
    KfilterHashEntry* next;
};
struct KfilterHash {
    KfilterHashEntry* head[KFILTER_HASH_SIZE];
};

// Group adjacency: one entry per group.
struct KfilterSpecHashItem {
    int32_t group;
    KfilterSpecHashItem* next;
};
struct KfilterSpecHash {
    int32_t state;  // 0 unseen, 1 reached, 2 done
    KfilterSpecHashItem* list;
};

// Value lists: 1000 buckets by key.
#define KFILTER_LISTS_SIZE 1000
struct KfilterListsEntry {
    int32_t key;
    int32_t value1;
    int32_t value2;
    KfilterListsEntry* next;
};
struct KfilterLists {
    KfilterListsEntry* head[KFILTER_LISTS_SIZE];
};

// ---- records ----
void KZfilter_struct_mesh_init(KfilterMesh* mesh);
void KZfilter_struct_mesh_free(KfilterMesh* mesh);
void KZfilter_struct_detailmesh_init(KfilterDetailMesh* dmesh);
void KZfilter_struct_detailmesh_free(KfilterDetailMesh* dmesh);
void KZfilter_struct_spec_init(KfilterSpec* spec);
void KZfilter_struct_spec_free(KfilterSpec* spec);

// ---- pair hash; mode 0: (smaller, larger), 1: (larger, smaller), else as given ----
void KZfilter_hash_init(KfilterHash* table);
int KZfilter_hash_add_points(const int* pair, int mode, int value, const float* point, KfilterHash* table);
int KZfilter_hash_add_key(const int* pair, int mode, KfilterHash* table);
int KZfilter_hash_search(const int* pair, int mode, const KfilterHash* table);
// Every stored pair, bucket 0 to 99, newest first within a bucket.
int KZfilter_hash_count_key(const KfilterHash* table, int* n, int** pairs);
void KZfilter_hash_free(KfilterHash* table);
// The entry of a pair, or null (for callers that need its point).
const KfilterHashEntry* KZfilter_hash_find(const int* pair, int mode, const KfilterHash* table);

// ---- group adjacency ----
int KZfilter_spechash_init(int count, KfilterSpecHash** table);
int KZfilter_spechash_add(const int* pair, KfilterSpecHash* table);
void KZfilter_spechash_calcall(int count, KfilterSpecHash* table);
void KZfilter_spechash_free(int count, KfilterSpecHash** table);

// ---- value lists ----
void KZfilter_lists_init(KfilterLists* lists);
int KZfilter_lists_add_numeric(int key, int value1, int value2, KfilterLists* lists);
int KZfilter_lists_get_values(const KfilterLists* lists, int key, int* n, int** values1, int** values2);
void KZfilter_lists_free(KfilterLists* lists);

// ---- reconstruction ----
int KZfilter_reconstruct_mesh(const KfilterMesh* in, KfilterMesh* out);
int KZfilter_reconstruct_cluster(int nsolid, const int* solist, int* ncluster, int** clustsolist, int** clusterof);
int KZfilter_reconstruct_clusternode(int nnodes, int nsolid, const int* solist, int* ncluster, int** nodeclust);
int KZfilter_reconstruct_solid2shell(int nsolid, const int* solist, const int* sokind, int* nshell, int** shlist,
                                     int** shkind);

// ---- surface and edge extraction (masks: one byte per node, group or solid) ----
int KZfilter_extract_surfnodes(int nnodes, int nsolid, const int* solist, unsigned char* nodemask);
// Outer faces of the selected solids (solmask non-zero selects; null selects all) with the solid of each.
int KZfilter_extract_surf(int nnodes, int nsolid, const int* solist, const unsigned char* solmask, int* nsurf_tri,
                          int** solseq, int** surf_tris);
// Faces whose three nodes all carry a value of the (node, value) pairs: three nodes, three values each.
int KZfilter_extract_surf_matchs(int nnodes, int nsolid, int npair, const int* solist, const int* pairs, int* count,
                                 int** matches);
// Grow the node mask (1 seed, 2 grown, 0 free) by one ring over the triangles and list nodes or triangles.
int KZfilter_expansion_shell_node(int flag, int nnodes, int nshell, const int* shlist, unsigned char* nodemask,
                                  int* count, int** nodes);
int KZfilter_expansion_shell_cell(int flag, int nshell, const int* shlist, unsigned char* nodemask, int* count,
                                  int** tris);
// Group 0 and every group joined to it by coinciding triangles get 1, others 0.
int KZfilter_extract_match_shell(int ntri, int ngroup, const int* tris, const int* group, unsigned char* groupmask);
// Nodes of border edges (edges used by one triangle only).
int KZfilter_extract_edgenodes(int nnodes, int nshell, const int* shlist, unsigned char* nodemask);

// ---- plane slicing and offset surfaces ----
// Section of the solids (mask per solid or null) at the level of a node value: points in coords,
// triangles in solist/soprop (nsolid), quadrilaterals in shlist/shprop (nrubb).
int KZfilter_slice_solid2plane(const KfilterMesh* mesh, const unsigned char* mask, const float* values, float level,
                               KfilterMesh* section);
int KZfilter_offset_surf(int nnodes, int nshell, const float* coords, const int* shlist, float distance,
                         float** newcoords);

// ---- separation of a mesher model into the analysis model ----
int KZfilter_separate_and_reconstruct_create(KfilterDetailMesh* dmesh, KfilterMesh* mesh, KfilterSpec* spec);
int KZfilter_separate_and_reconstruct_chgnode(int oldnode, int newnode, int nprop, const int* props,
                                              KfilterDetailMesh* dmesh);
// Unit normal of the surface at pair[0] and the areas belonging to pair[0] and pair[1].
int KZfilter_separate_and_reconstruct_normarea(const KfilterMesh* mesh, const int* pair, float* normal, float* area);
