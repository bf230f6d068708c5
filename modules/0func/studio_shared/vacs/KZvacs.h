// Parameter store: typed get and set access to the parameter groups that studio keeps in the object manager.
// Every function takes the group's object identifier first (and, for an item of a group-array entry, the entry
// index second) and returns 1 on success and -1 at the first failing kit call, unless noted. Arrays handed out by
// the getp/setp functions belong to the caller until released with KZvacs_free_array (or ARRfree_f).
#pragma once

#include "om.h"

// Moves numbers, names and arrays between caller memory and parameter groups reached through an
// OMobj_id. Scalars and small arrays go through get and set calls on caller buffers, while large
// arrays are reached through a pointer written into the caller's variable. Counts and arrays are
// often separate calls, so a reader fetches the counts first to know how far an array reaches, and
// a writer stores them before asking for the array. A call stops at its first failure, so one that
// handles several values can return -1 with part of them already moved. As -1 counts as true in
// C++, compare results with 1 instead of testing them as a flag.
struct PRJform_mesh;
// An incomplete type is enough for the pointer parameters of the truss functions; code that
// creates or reads such a struct needs its full definition.
struct PRJform_prop_truss;

// Releases an array handed out by a pointer function; null and pointers the kit does not know are left alone.
void KZvacs_free_array(void* p);

// ---- mesh blocks (KmultiBase) ----
int KZvacs_get_mblock_group(OMobj_id obj, int* roigrp, int* impgrp, int* mstype, double* capa_org, double* capa_cal);
// The three int pointers and the two double pointers have matching types, so swapping roigrp with
// impgrp or capa_org with capa_cal still compiles. Keep the argument order of the getter.
int KZvacs_set_mblock_group(OMobj_id obj, const int* roigrp, const int* impgrp, const int* mstype,
                            const double* capa_org, const double* capa_cal);
// Each name row has 21 bytes, 20 characters plus the terminator. imp_name is 7 blocks of 20 rows,
// so 7 * 20 * 21 = 2940 bytes. The leading 7 is lost when the array decays to a pointer, so the
// compiler does not notice a caller array with fewer blocks.
int KZvacs_get_mblock_name(OMobj_id obj, char roi_name[7][21], char imp_name[7][20][21]);
// Keep a name to 20 characters so that the terminator still fits in its 21-byte row.
int KZvacs_set_mblock_name(OMobj_id obj, const char roi_name[7][21], const char imp_name[7][20][21]);
int KZvacs_get_mblock_field(OMobj_id obj, int slot, OMobj_id* field);
// The identifier is passed by address and without const, so the call may change the caller's
// variable. The signature equals that of the getter, so the compiler cannot catch a mix-up of the
// two.
int KZvacs_set_mblock_field(OMobj_id obj, int slot, OMobj_id* field);
// The identifier here is that of a field, not of the block group; KZvacs_get_mblock_field delivers
// one for a slot.
int KZvacs_get_mblock_fieldcolor(OMobj_id field, float* color, int* visible);
// Takes a slot number where the getter returns a colour, so the caller cannot pass a colour of its
// own here. The field-set counterpart, KZvacs_set_fieldset_fieldcolor, does accept one.
int KZvacs_set_mblock_fieldcolor(OMobj_id field, int slot, int visible);
// ngroup is an output and the buffers carry no size, so the caller learns the group count only
// after nodearr and shellarr have been filled. Size both for the largest count that an entry can
// hold.
int KZvacs_get_mblock_impparts(OMobj_id obj, int i, int* ngroup, int* nodearr, int* shellarr, float* baseaxis,
                               float* centre, float* disppos, float* dispsiz, float* localvec, float* centre_org,
                               float* localvec_org);
// Seven const float pointers follow each other, with centre and localvec also present in an _org
// form. A swapped pair compiles without a warning, so check the order against the getter when
// editing a call.
int KZvacs_set_mblock_impparts(OMobj_id obj, int i, int ngroup, const int* nodearr, const int* shellarr,
                               const float* baseaxis, const float* centre, const float* disppos,
                               const float* dispsiz, const float* localvec, const float* centre_org,
                               const float* localvec_org);
int KZvacs_get_mblock_info(OMobj_id obj, int* total_grp, int* total_nnodes, int* total_nshell);
int KZvacs_set_mblock_info(OMobj_id obj, int total_grp, int total_nnodes, int total_nshell);
// Both counts are outputs for the field in one slot, in contrast to KZvacs_get_mblock_info, which
// takes no slot and reports totals.
int KZvacs_get_mblock_field_info(OMobj_id obj, int slot, int* nnodes, int* ncells);
int KZvacs_set_mblock_initialize(OMobj_id obj, int roi, int imp);
int KZvacs_set_mblock_init_seqno(OMobj_id obj, int slot);
int KZvacs_set_mblock_reset_info(OMobj_id obj);

// ---- field sets ----
int KZvacs_get_fieldset_nfield(OMobj_id obj, int* nfield);
// The count is stored apart from the fields themselves, so a caller that adds or drops a field has
// to update both.
int KZvacs_set_fieldset_nfield(OMobj_id obj, int nfield);
int KZvacs_get_fieldset_field(OMobj_id obj, int slot, OMobj_id* field);
int KZvacs_set_fieldset_field(OMobj_id obj, int slot, OMobj_id* field);
int KZvacs_get_fieldset_fieldcolor(OMobj_id field, float* color, int* visible, float* trans);
// Colour and transparency go in by pointer but visible by value. A literal 0 given for color or
// trans compiles as a null pointer, not as a value of zero.
int KZvacs_set_fieldset_fieldcolor(OMobj_id field, const float* color, int visible, const float* trans);
int KZvacs_set_fieldset_init_seqno(OMobj_id obj, int slot);

// ---- surface-mesh summary ----
int KZvacs_get_mesh_param(OMobj_id obj, int* roi_grp, int* roi_nnodes, int* roi_nshell, char roiname[7][21],
                          int* imp_grp, int* imp_nnodes, int* imp_nshell, char impname[7][20][21]);
// The counts are pointers on the imp side as well as the roi side, and the names use the same
// 21-byte rows as the mesh block names, so one set of name buffers fits both interfaces.
int KZvacs_set_mesh_param(OMobj_id obj, const int* roi_grp, const int* roi_nnodes, const int* roi_nshell,
                          const char roiname[7][21], const int* imp_grp, const int* imp_nnodes,
                          const int* imp_nshell, const char impname[7][20][21]);
// The struct is passed without const, so the call may modify it. The full definition of
// PRJform_mesh is needed to build the argument.
int KZvacs_set_mesh_point(OMobj_id obj, PRJform_mesh* dat);

// ---- CT volume information and ROI volume (KroiForm) ----
int KZvacs_get_ctminf_dims(OMobj_id obj, int* dims, int* dpixel);
// Accepts dims only; the dpixel value that the getter also returns cannot be set through this
// call.
int KZvacs_set_ctminf_dims(OMobj_id obj, const int* dims);
// dims is an input even though this is a getter. Read it with KZvacs_get_ctminf_dims first and
// size dij and dk from it; stale dims would no longer match the buffers or the stored arrays.
int KZvacs_get_ctminf_dijk(OMobj_id obj, const int* dims, double* dij, double* dk);
// Pass the same dims that were stored with KZvacs_set_ctminf_dims, as later readers hand the
// stored dims back to the getter.
int KZvacs_set_ctminf_dijk(OMobj_id obj, const int* dims, const double* dij, const double* dk);
int KZvacs_get_ctminf_origin(OMobj_id obj, double* origin);
int KZvacs_set_ctminf_origin(OMobj_id obj, const double* origin);
int KZvacs_get_ctminf_minmax(OMobj_id obj, int* iminmax, int* jminmax, int* kminmax);
int KZvacs_set_ctminf_minmax(OMobj_id obj, const int* iminmax, const int* jminmax, const int* kminmax);
int KZvacs_get_ctminf_mmxval(OMobj_id obj, int* pm, int* mmx_val);
// pm goes in by value here but comes out through a pointer in the getter, while mmx_val is a
// pointer in both.
int KZvacs_set_ctminf_mmxval(OMobj_id obj, int pm, const int* mmx_val);
int KZvacs_get_roinf_dims(OMobj_id obj, int* dims);
// The roinf functions share their dims, dijk and origin signatures with the ctminf ones, and the
// object type is the same OMobj_id. Calling the wrong family on an object is therefore not caught
// at compile time.
int KZvacs_set_roinf_dims(OMobj_id obj, const int* dims);
// As with the CT volume, dims is an input: read it with KZvacs_get_roinf_dims before sizing dij
// and dk.
int KZvacs_get_roinf_dijk(OMobj_id obj, const int* dims, double* dij, double* dk);
int KZvacs_set_roinf_dijk(OMobj_id obj, const int* dims, const double* dij, const double* dk);
int KZvacs_get_roinf_origin(OMobj_id obj, double* origin);
int KZvacs_set_roinf_origin(OMobj_id obj, const double* origin);
int KZvacs_get_roinf_range(OMobj_id obj, int* ctm_i, int* ctm_j, int* ctm_k);
int KZvacs_set_roinf_range(OMobj_id obj, const int* ctm_i, const int* ctm_j, const int* ctm_k);
int KZvacs_get_roinf_thval(OMobj_id obj, int* thres, int* all_thval);
int KZvacs_set_roinf_thval(OMobj_id obj, const int* thres, const int* all_thval);
int KZvacs_get_roinf_group(OMobj_id obj, int* grpflag);
int KZvacs_set_roinf_group(OMobj_id obj, const int* grpflag);

// ---- phantom calibration ----
int KZvacs_get_phaninf_setting(OMobj_id obj, int* phantype, int* setting);
int KZvacs_set_phaninf_setting(OMobj_id obj, int phantype, const int* setting);
int KZvacs_get_phaninf_nslice(OMobj_id obj, int* nslice);
int KZvacs_set_phaninf_nslice(OMobj_id obj, int nslice);
// No length comes back with the pointer. Read the slice count with KZvacs_get_phaninf_nslice
// before walking the array, and release the array afterwards.
int KZvacs_getp_phaninf_slicearr(OMobj_id obj, int** slicearr);
// The int** lets the call write the caller's pointer, so this hands out an array instead of taking
// a finished one. No length is passed, so store the slice count beforehand.
int KZvacs_setp_phaninf_slicearr(OMobj_id obj, int** slicearr);
int KZvacs_get_phaninf_nrod(OMobj_id obj, int* nrod);
int KZvacs_set_phaninf_nrod(OMobj_id obj, int nrod);
int KZvacs_getp_phaninf_rodarr(OMobj_id obj, double** rodarr);
// Same pattern as the slice array but with double elements; store the rod count with
// KZvacs_set_phaninf_nrod before asking for this array.
int KZvacs_setp_phaninf_rodarr(OMobj_id obj, double** rodarr);
int KZvacs_get_phaninf_case(OMobj_id obj, int i, int* setrod, int* coord, int* pixel, double* average, int* gused);
// setrod, pixel and gused are passed by value, coord and average as pointers to caller data. The
// call takes the whole case, so to change one value read the case first and pass the others back
// unchanged.
int KZvacs_set_phaninf_case(OMobj_id obj, int i, int setrod, const int* coord, int pixel, const double* average,
                            int gused);
int KZvacs_get_phaninf_graph(OMobj_id obj, double* xsize, double* ysize, double* a, double* b, int* ct_range,
                             int* zero_dens);
// The scalars of type double are passed by pointer, so the caller needs variables to point at;
// only zero_dens is a plain value.
int KZvacs_set_phaninf_graph(OMobj_id obj, const double* xsize, const double* ysize, const double* a,
                             const double* b, const int* ct_range, int zero_dens);
int KZvacs_set_phaninf_init(OMobj_id obj);

// ---- geometry before material assignment (KgeomBeforeForm, KgeomSpecForm entries) ----
int KZvacs_get_geom_before_param(OMobj_id obj, int* nnodes, int* nsolid, int* nshell, int* nkind, int* nneighb,
                                 int* nshkey, int* nspeckey);
// Seven ints in a row are interchangeable to the compiler, so a wrong order shows up only as wrong
// counts. Store them before using the setp functions below, which take no lengths.
int KZvacs_set_geom_before_param(OMobj_id obj, int nnodes, int nsolid, int nshell, int nkind, int nneighb,
                                 int nshkey, int nspeckey);
int KZvacs_getp_geom_before_kind2prop(OMobj_id obj, int** kind2prop);
// Release the array with KZvacs_free_array when done. That call receives the pointer by value and
// cannot clear the caller's variable, so do not use the variable again until it is reassigned.
int KZvacs_setp_geom_before_kind2prop(OMobj_id obj, int** kind2prop);
int KZvacs_getp_geom_before_sokind(OMobj_id obj, int** sokind);
int KZvacs_setp_geom_before_sokind(OMobj_id obj, int** sokind);
int KZvacs_getp_geom_before_shkind(OMobj_id obj, int** shkind);
int KZvacs_setp_geom_before_shkind(OMobj_id obj, int** shkind);
int KZvacs_getp_geom_before_shneighbor(OMobj_id obj, int** shneighbor);
int KZvacs_setp_geom_before_shneighbor(OMobj_id obj, int** shneighbor);
int KZvacs_getp_geom_before_shkeylists(OMobj_id obj, int** shkeylists);
// One letter separates this from KZvacs_set_geom_before_shkeylists: this one deals with an array
// pointer, the other takes just the object and rebuilds the keys itself. The rebuild can also
// return 0, so its result must not be tested only for -1.
int KZvacs_setp_geom_before_shkeylists(OMobj_id obj, int** shkeylists);
int KZvacs_get_geom_before_matrix(OMobj_id obj, double* centre, double* matrix);
int KZvacs_set_geom_before_matrix(OMobj_id obj, const double* centre, const double* matrix);
int KZvacs_get_geom_before_spec_param(OMobj_id obj, int i, int* bprop, int* type);
// bprop is a pointer and type a value, although the getter returns both through int pointers.
int KZvacs_set_geom_before_spec_param(OMobj_id obj, int i, const int* bprop, int type);
int KZvacs_set_geom_before_spec_init(OMobj_id obj, int i);
// Delivers counts and widths without handing out an array, so nothing has to be released
// afterwards. Use it when only the sizes matter.
int KZvacs_get_geom_before_specnum(OMobj_id obj, int i, int* count1, int* count2, int* width1, int* width2);
// Hands out two arrays, each of which needs its own release. Set list1 and list2 to null before
// the call: after a -1 the first may already be handed out, and KZvacs_free_array ignores the one
// that is still null.
int KZvacs_getp_geom_before_spec_value(OMobj_id obj, int i, int* count1, int* count2, int* width1, int* width2,
                                       int** list1, int** list2);
// Takes the two counts but not the widths that the getters report, so the caller has no say over
// the widths here.
int KZvacs_setp_geom_before_spec_value(OMobj_id obj, int i, int count1, int count2, int** list1, int** list2);
// Rebuilds the shell keys from the shells' kinds; 1 done, 0 when there are no nodes or no shells, -1 on failure.
int KZvacs_set_geom_before_shkeylists(OMobj_id obj);

// ---- analysis-model geometry (KgeomAfterForm) ----
int KZvacs_get_geom_after_changed(OMobj_id obj, int* changed);
int KZvacs_set_geom_after_changed(OMobj_id obj, int changed);
int KZvacs_get_geom_after_param(OMobj_id obj, int* nnodes, int* nsolid, int* nrubb, int* nshell, int* ngaps,
                                int* ntouchs, int* nprop);
// ngaps and ntouchs are pointers while the other counts are values. A literal 0 in their place
// compiles as a null pointer, so pass the address of real data even when there are no gaps or
// contacts.
int KZvacs_set_geom_after_param(OMobj_id obj, int nnodes, int nsolid, int nrubb, int nshell, const int* ngaps,
                                const int* ntouchs, int nprop);
int KZvacs_get_geom_after_truss_param(OMobj_id obj, int* ntruss);
// The truss count has its own pair and is not part of KZvacs_set_geom_after_param, so updating the
// main counts does not pass a new truss count.
int KZvacs_set_geom_after_truss_param(OMobj_id obj, const int* ntruss);
int KZvacs_get_geom_after_items(OMobj_id obj, int* bones_solid, int* bones_shell, int* others_solid,
                                int* others_shell, int* rubb_solid);
int KZvacs_set_geom_after_items(OMobj_id obj, const int* bones_solid, const int* bones_shell,
                                const int* others_solid, const int* others_shell, const int* rubb_solid);
int KZvacs_getp_geom_after_soprop(OMobj_id obj, int** soprop);
int KZvacs_setp_geom_after_soprop(OMobj_id obj, int** soprop);
int KZvacs_getp_geom_after_shprop(OMobj_id obj, int** shprop);
int KZvacs_setp_geom_after_shprop(OMobj_id obj, int** shprop);
int KZvacs_get_geom_after_gapnum(OMobj_id obj, int i, int* ngapnd, int* ngapsh);
// Four arrays of two element types come from one call. Start with null pointers and release each
// one separately, also after a failure, because the call can stop after handing out some of them.
int KZvacs_getp_geom_after_gapvalue(OMobj_id obj, int i, int* ngapnd, int* ngapsh, int** gandlist, float** ganorm,
                                    float** gaarea, int** gashlist);
// Counts and array pointers travel in the same call, unlike the soprop and shprop arrays, whose
// counts are set separately.
int KZvacs_setp_geom_after_gapvalue(OMobj_id obj, int i, int ngapnd, int ngapsh, int** gandlist, float** ganorm,
                                    float** gaarea, int** gashlist);
int KZvacs_get_geom_after_touchnum(OMobj_id obj, int i, int* ntouch);
int KZvacs_getp_geom_after_touchvalue(OMobj_id obj, int i, int* ntouch, int** touchmlist, int** touchslist);
// ntouch is a const int pointer although the gap and truss versions take their counts by value.
// Passing a literal 0 compiles but gives a null pointer.
int KZvacs_setp_geom_after_touchvalue(OMobj_id obj, int i, const int* ntouch, int** touchmlist, int** touchslist);
int KZvacs_get_geom_after_trussnum(OMobj_id obj, int i, int* trussnum);
int KZvacs_getp_geom_after_trussvalue(OMobj_id obj, int i, int* trussnum, int** trusslist);
int KZvacs_setp_geom_after_trussvalue(OMobj_id obj, int i, int trussnum, int** trusslist);
int KZvacs_getp_geom_after_splimit(OMobj_id obj, int** sp_limit);
int KZvacs_setp_geom_after_splimit(OMobj_id obj, int** sp_limit);

// ---- bone axes (KbaxisForm) ----
int KZvacs_get_baxis_calc(OMobj_id obj, int* axis_calc);
int KZvacs_set_baxis_calc(OMobj_id obj, const int* axis_calc);
int KZvacs_get_baxis_parts(OMobj_id obj, int i, int* axistype, double* point, double* vector, double* alpha,
                           double* beta);
// axistype is a value, but alpha and beta are pointers like the point and vector arrays, so single
// angles have to be held in variables.
int KZvacs_set_baxis_parts(OMobj_id obj, int i, int axistype, const double* point, const double* vector,
                           const double* alpha, const double* beta);
int KZvacs_set_baxis_init(OMobj_id obj);

// ---- extracted model (KmodelForm), clusters, model summary ----
int KZvacs_get_model_param(OMobj_id obj, int* accept, int* nnodes, int* nshell, int* nsolid, int* sh_plane,
                           int* ngroup);
// Six ints of the same type, with sh_plane between nsolid and ngroup; the counts run nodes,
// shells, solids. KZvacs_set_modelsum_param takes the same six after its entry index.
int KZvacs_set_model_param(OMobj_id obj, int accept, int nnodes, int nshell, int nsolid, int sh_plane, int ngroup);
int KZvacs_getp_model_ndlist(OMobj_id obj, int** nd_numbs, int** nd_group);
int KZvacs_setp_model_ndlist(OMobj_id obj, int** nd_numbs, int** nd_group);
// Returns three separate arrays and no lengths. The counts come from KZvacs_get_model_param, and
// each array has to be released on its own.
int KZvacs_getp_model_shlist(OMobj_id obj, int** sh_numbs, int** sh_group, int** sh_lists);
int KZvacs_setp_model_shlist(OMobj_id obj, int** sh_numbs, int** sh_group, int** sh_lists);
int KZvacs_getp_model_solist(OMobj_id obj, int** so_numbs, int** so_group, int** so_lists);
int KZvacs_setp_model_solist(OMobj_id obj, int** so_numbs, int** so_group, int** so_lists);
int KZvacs_get_model_all(OMobj_id obj, int* all_nnodes, int* all_nshell, int* all_nsolid);
// These totals are stored apart from the counts in KZvacs_set_model_param, so writing one set does
// not pass values for the other.
int KZvacs_set_model_all(OMobj_id obj, int all_nnodes, int all_nshell, int all_nsolid);
int KZvacs_set_model_clear(OMobj_id obj);

int KZvacs_get_cluster_param(OMobj_id obj, int* nnodes, int* nshell, int* nsolid, int* ncluster);
int KZvacs_set_cluster_param(OMobj_id obj, int nnodes, int nshell, int nsolid, int ncluster);
int KZvacs_getp_cluster_ndclus(OMobj_id obj, unsigned char** nd_faces, int** nd_clust);
// nd_faces has one-byte elements while nd_clust holds ints, so the two arrays differ in byte size
// even for the same number of entries.
int KZvacs_setp_cluster_ndclus(OMobj_id obj, unsigned char** nd_faces, int** nd_clust);
int KZvacs_getp_cluster_shclus(OMobj_id obj, int** sh_clust);
int KZvacs_setp_cluster_shclus(OMobj_id obj, int** sh_clust);
int KZvacs_getp_cluster_soclus(OMobj_id obj, int** so_clust);
int KZvacs_setp_cluster_soclus(OMobj_id obj, int** so_clust);

// Takes no entry index, in contrast to KZvacs_get_modelsum_param, which returns accept for one
// entry together with its counts.
int KZvacs_get_modelsum_accep(OMobj_id obj, int* accept);
int KZvacs_get_modelsum_param(OMobj_id obj, int i, int* accept, int* nnodes, int* nshell, int* nsolid,
                              int* sh_plane, int* ngroup);
int KZvacs_getp_modelsum_ndlist(OMobj_id obj, int i, int** nd_numbs, int** nd_group);
int KZvacs_getp_modelsum_shlist(OMobj_id obj, int i, int** sh_numbs, int** sh_group, int** sh_lists);
int KZvacs_getp_modelsum_solist(OMobj_id obj, int i, int** so_numbs, int** so_group, int** so_lists);
// accept is written together with the counts. To change just the flag, read the entry with
// KZvacs_get_modelsum_param and pass the other five values back unchanged.
int KZvacs_set_modelsum_param(OMobj_id obj, int i, int accept, int nnodes, int nshell, int nsolid, int sh_plane,
                              int ngroup);
int KZvacs_setp_modelsum_ndlist(OMobj_id obj, int i, int** nd_numbs, int** nd_group);
// Named set_ but shaped like the setp_ functions: it takes int** arguments, so the call may write
// the caller's pointers. The same holds for the solid list below; the matching node list call is
// named setp_.
int KZvacs_set_modelsum_shlist(OMobj_id obj, int i, int** sh_numbs, int** sh_group, int** sh_lists);
int KZvacs_set_modelsum_solist(OMobj_id obj, int i, int** so_numbs, int** so_group, int** so_lists);
// Works on the single entry i, whereas the refresh and init calls below take just the object.
int KZvacs_set_modelsum_clear(OMobj_id obj, int i);
int KZvacs_set_modelsum_refresh(OMobj_id obj);
int KZvacs_set_modelsum_init(OMobj_id obj);

// ---- material properties: bone, other and rubber entries ----
int KZvacs_get_prop_bones_mode(OMobj_id obj, int i, int* proptype);
int KZvacs_set_prop_bones_mode(OMobj_id obj, int i, int proptype);
int KZvacs_get_prop_bones_kvalues(OMobj_id obj, int i, double* values);
int KZvacs_set_prop_bones_kvalues(OMobj_id obj, int i, const double* values);
int KZvacs_get_prop_bones_hvalues(OMobj_id obj, int i, int* laws);
int KZvacs_set_prop_bones_hvalues(OMobj_id obj, int i, const int* laws);
// n is the row count and rows an array to release after use. The five harray getters have
// identical signatures, so a call to the wrong table compiles and returns another property's rows.
int KZvacs_getp_prop_bones_harray_young(OMobj_id obj, int i, int* did, int* n, double** rows, int* type);
// Takes const data and hands nothing out, so rows stays the caller's own memory. That differs from
// the getter, whose array must be released.
int KZvacs_set_prop_bones_harray_young(OMobj_id obj, int i, int did, int n, const double* rows, int type);
int KZvacs_getp_prop_bones_harray_poisson(OMobj_id obj, int i, int* did, int* n, double** rows, int* type);
int KZvacs_set_prop_bones_harray_poisson(OMobj_id obj, int i, int did, int n, const double* rows, int type);
int KZvacs_getp_prop_bones_harray_stress(OMobj_id obj, int i, int* did, int* n, double** rows, int* type);
int KZvacs_set_prop_bones_harray_stress(OMobj_id obj, int i, int did, int n, const double* rows, int type);
int KZvacs_getp_prop_bones_harray_yield(OMobj_id obj, int i, int* did, int* n, double** rows, int* type);
int KZvacs_set_prop_bones_harray_yield(OMobj_id obj, int i, int did, int n, const double* rows, int type);
int KZvacs_getp_prop_bones_harray_relax(OMobj_id obj, int i, int* did, int* n, double** rows, int* type);
int KZvacs_set_prop_bones_harray_relax(OMobj_id obj, int i, int did, int n, const double* rows, int type);
int KZvacs_get_prop_bones_opt_density(OMobj_id obj, int i, double* dens_a, double* dens_b, int* dens_lim1,
                                      double* dens_val1, int* dens_lim2, double* dens_val2);
// Each limit flag is an int value followed by its double given by pointer: dens_lim1 with
// dens_val1, then dens_lim2 with dens_val2. Keep the pairs together.
int KZvacs_set_prop_bones_opt_density(OMobj_id obj, int i, const double* dens_a, const double* dens_b, int dens_lim1,
                                      const double* dens_val1, int dens_lim2, const double* dens_val2);
int KZvacs_get_prop_bones_opt_young(OMobj_id obj, int i, int* yong_lim1, double* yong_val1, int* yong_lim2,
                                    double* yong_val2);
int KZvacs_set_prop_bones_opt_young(OMobj_id obj, int i, int yong_lim1, const double* yong_val1, int yong_lim2,
                                    const double* yong_val2);
int KZvacs_get_prop_bones_solid_opt(OMobj_id obj, int i, int* f_yieldlim, int* f_yieldfunc, double* block);
int KZvacs_set_prop_bones_solid_opt(OMobj_id obj, int i, int f_yieldlim, int f_yieldfunc, const double* block);
int KZvacs_get_prop_bones_ctpos(OMobj_id obj, int i, int* f_ctpos, int* f_refimp);
int KZvacs_set_prop_bones_ctpos(OMobj_id obj, int i, int f_ctpos, int f_refimp);
int KZvacs_get_prop_bones_shell(OMobj_id obj, int i, double* sh_thick, int* sh_method, double* sh_cortex,
                                double* sh_cortex_dens, double* values, int* sh_dens_lim1, double* sh_dens_val1,
                                int* sh_dens_lim2, double* sh_dens_val2, int* sh_yong_lim1, double* sh_yong_val1,
                                int* sh_yong_lim2, double* sh_yong_val2);
// The argument order is thickness, method, cortex pair, values, density limits, then the sh_yong
// limits. Ints separate some of the double pointers, but sh_cortex, sh_cortex_dens and values are
// adjacent and can be swapped unnoticed.
int KZvacs_set_prop_bones_shell(OMobj_id obj, int i, const double* sh_thick, int sh_method, const double* sh_cortex,
                                const double* sh_cortex_dens, const double* values, int sh_dens_lim1,
                                const double* sh_dens_val1, int sh_dens_lim2, const double* sh_dens_val2,
                                int sh_yong_lim1, const double* sh_yong_val1, int sh_yong_lim2,
                                const double* sh_yong_val2);
int KZvacs_get_prop_bones_shell_opt(OMobj_id obj, int i, int* sh_yieldfunc, double* block);
int KZvacs_set_prop_bones_shell_opt(OMobj_id obj, int i, int sh_yieldfunc, const double* block);
int KZvacs_get_prop_others_kinds(OMobj_id obj, int i, int* mat_kinds);
int KZvacs_set_prop_others_kinds(OMobj_id obj, int i, int mat_kinds);
int KZvacs_get_prop_others_solid(OMobj_id obj, int i, double* values, int* so_yieldfunc, double* block);
int KZvacs_set_prop_others_solid(OMobj_id obj, int i, const double* values, int so_yieldfunc, const double* block);
int KZvacs_get_prop_others_shell(OMobj_id obj, int i, double* sh_thick, int* sh_method, double* values,
                                 int* sh_yieldfunc, double* block);
// Same layout as the bone shell call at its start, but without the cortex values and limits;
// values and block are both double pointers, kept apart by sh_yieldfunc.
int KZvacs_set_prop_others_shell(OMobj_id obj, int i, const double* sh_thick, int sh_method, const double* values,
                                 int sh_yieldfunc, const double* block);
int KZvacs_get_prop_rubber(OMobj_id obj, int i, int* rubb_kinds, double* block);
int KZvacs_set_prop_rubber(OMobj_id obj, int i, int rubb_kinds, const double* block);
int KZvacs_set_prop_init(OMobj_id obj);

// ---- material properties: gaps, contacts, trusses ----
int KZvacs_get_prop_spec_ngrp(OMobj_id obj, int* gaps, int* contacts, int* trusses);
// Sets the three group counts in one call, so changing one means reading all three and passing the
// other two back.
int KZvacs_set_prop_spec_ngrp(OMobj_id obj, int gaps, int contacts, int trusses);
int KZvacs_get_prop_gap_param(OMobj_id obj, int i, int* gap_lencalc, double* gap_minleng, double* gap_fixleng,
                              int* gap_select_l, double* gap_param_l, double* gap_coeff, float* gap_fric,
                              float* gap_speed);
// Mixes double and float pointers: gap_fric and gap_speed are float, the lengths and gap_coeff
// double. A double variable cannot be passed for the last two, so convert it into a float variable
// first.
int KZvacs_set_prop_gap_param(OMobj_id obj, int i, int gap_lencalc, const double* gap_minleng,
                              const double* gap_fixleng, int gap_select_l, const double* gap_param_l,
                              const double* gap_coeff, const float* gap_fric, const float* gap_speed);
int KZvacs_get_prop_touch_param(OMobj_id obj, int i, float* touch_fric, float* touch_speed);
int KZvacs_set_prop_touch_param(OMobj_id obj, int i, const float* touch_fric, const float* touch_speed);
int KZvacs_get_prop_truss_param(OMobj_id obj, int i, PRJform_prop_truss* truss);
// The struct is const here and writable in the getter. Fill it with the getter before changing
// single members, so that the remaining ones keep their stored values.
int KZvacs_set_prop_truss_param(OMobj_id obj, int i, const PRJform_prop_truss* truss);

// ---- load cases (KforceForm) ----
int KZvacs_get_force_ncase(OMobj_id obj, int* n);
int KZvacs_set_force_ncase(OMobj_id obj, int n);
int KZvacs_get_force_param(OMobj_id obj, int i, int* type, int* flags, int* nnodes, int* subnum, double* units,
                           double* matrix, double* rotate, double* displace, double* sums);
// Writes the whole description of a case. nnodes, subnum and the units and matrix pair also have
// setters of their own below, which avoid having to supply rotate, displace and sums.
int KZvacs_set_force_param(OMobj_id obj, int i, int type, const int* flags, int nnodes, int subnum,
                           const double* units, const double* matrix, const double* rotate, const double* displace,
                           const double* sums);
int KZvacs_get_force_nnodes(OMobj_id obj, int i, int* n);
int KZvacs_set_force_nnodes(OMobj_id obj, int i, int n);
int KZvacs_get_force_subnum(OMobj_id obj, int i, int* n);
int KZvacs_set_force_subnum(OMobj_id obj, int i, int n);
int KZvacs_get_force_direction(OMobj_id obj, int i, double* units, double* matrix);
// Lets a caller change units and matrix without touching the other arguments of
// KZvacs_set_force_param.
int KZvacs_set_force_direction(OMobj_id obj, int i, const double* units, const double* matrix);
int KZvacs_getp_force_para(OMobj_id obj, int i, double** para_val);
// Takes no length. Store the node count of the case first, and do the same before the area, weight
// and node-list calls.
int KZvacs_setp_force_para(OMobj_id obj, int i, double** para_val);
int KZvacs_getp_force_area(OMobj_id obj, int i, double** area_val);
int KZvacs_setp_force_area(OMobj_id obj, int i, double** area_val);
int KZvacs_getp_force_weight(OMobj_id obj, int i, double** weight_val);
int KZvacs_setp_force_weight(OMobj_id obj, int i, double** weight_val);
int KZvacs_getp_force_nlists(OMobj_id obj, int i, int** nlists);
int KZvacs_setp_force_nlists(OMobj_id obj, int i, int** nlists);
// Copies the sub-loads out and lists the active ones: 0 for the main load, then each switched-on sub-load (1-10).
int KZvacs_get_force_subval(OMobj_id obj, int i, int* subflag, double* subunit, double* submat, int* count,
                            int* list);
// Takes the three arrays only; count and list are produced by the getter from the flags. With
// sub-loads 3 and 7 on, the getter's list starts 0, 3, 7, so a list buffer needs room for 11
// entries: the main load plus ten.
int KZvacs_set_force_subval(OMobj_id obj, int i, const int* subflag, const double* subunit, const double* submat);
int KZvacs_get_force_inform(OMobj_id obj, int i, int* inf_id, int* accept);
int KZvacs_set_force_inform(OMobj_id obj, int i, int inf_id, int accept);
int KZvacs_get_force_dtype(OMobj_id obj, int i, int* display_type);
int KZvacs_set_force_dtype(OMobj_id obj, int i, int display_type);
int KZvacs_get_force_visible(OMobj_id obj, int i, int* visible);
int KZvacs_get_force_nodenum(OMobj_id obj, int i, int* nodenum);
// nodenum is passed by pointer and is a different argument from the by-value n of
// KZvacs_set_force_nnodes; the similar names are easy to confuse.
int KZvacs_set_force_nodenum(OMobj_id obj, int i, const int* nodenum);
// The case name: at most 100 characters; the reader's buffer holds at least 101 bytes.
int KZvacs_get_force_name(OMobj_id obj, int i, char* name);
// Keep the text within 100 characters. The reader receives no buffer size, so callers rely on that
// limit when they provide 101 bytes.
int KZvacs_set_force_name(OMobj_id obj, int i, const char* name);
int KZvacs_set_force_init(OMobj_id obj);

// ---- constraint cases (KlimitForm) and initial velocities (KvelocForm) ----
int KZvacs_get_limit_value(OMobj_id obj, int i, int* lx_val, int* ly_val, int* lz_val, int* lx_rot, int* ly_rot,
                           int* lz_rot);
// Three _val arguments come first and three _rot arguments after them, each in x, y, z order. All
// six are ints, so a mixed-up order is not caught by the compiler.
int KZvacs_set_limit_value(OMobj_id obj, int i, int lx_val, int ly_val, int lz_val, int lx_rot, int ly_rot,
                           int lz_rot);
int KZvacs_get_limit_nnodes(OMobj_id obj, int i, int* n);
int KZvacs_set_limit_nnodes(OMobj_id obj, int i, int n);
int KZvacs_getp_limit_nlists(OMobj_id obj, int i, int** nlists);
// The node count of the case is set separately with KZvacs_set_limit_nnodes; store it before
// asking for this array, which carries no length.
int KZvacs_setp_limit_nlists(OMobj_id obj, int i, int** nlists);
int KZvacs_get_limit_inform(OMobj_id obj, int i, int* inf_id, int* accept);
int KZvacs_set_limit_inform(OMobj_id obj, int i, int inf_id, int accept);
int KZvacs_set_limit_init(OMobj_id obj);
// Reports both element counts, which tell the caller how far the solidno and shellno arrays reach;
// those are fetched by separate calls.
int KZvacs_get_veloc_item(OMobj_id obj, int i, int* nsolid, int* nshell, double* units, double* matrix,
                          double* magvalue);
int KZvacs_set_veloc_item(OMobj_id obj, int i, int nsolid, int nshell, const double* units, const double* matrix,
                          const double* magvalue);
int KZvacs_getp_veloc_solidno(OMobj_id obj, int i, int** solidno);
int KZvacs_setp_veloc_solidno(OMobj_id obj, int i, int** solidno);
int KZvacs_getp_veloc_shellno(OMobj_id obj, int i, int** shellno);
int KZvacs_setp_veloc_shellno(OMobj_id obj, int i, int** shellno);
int KZvacs_get_veloc_inform(OMobj_id obj, int i, int* inf_id, int* accept, int* sequence);
// Has a third value, sequence, that the force and constraint versions lack, so calls cannot be
// copied between the families unchanged.
int KZvacs_set_veloc_inform(OMobj_id obj, int i, int inf_id, int accept, int sequence);
int KZvacs_get_veloc_dtype(OMobj_id obj, int i, int* display_type);
int KZvacs_set_veloc_dtype(OMobj_id obj, int i, int display_type);
int KZvacs_get_veloc_visible(OMobj_id obj, int i, int* visible);
int KZvacs_set_veloc_init(OMobj_id obj);

// ---- analysis time (KtimesForm) and the result step; tables hold at most 11 entries ----
int KZvacs_get_times_now(OMobj_id obj, int* step);
int KZvacs_set_times_now(OMobj_id obj, int step);
int KZvacs_get_times_time(OMobj_id obj, double* start, double* send, double* dend);
int KZvacs_set_times_time(OMobj_id obj, const double* start, const double* send, const double* dend);
// Takes no buffer sizes, and kukan is itself an output, so give times and divide room for the full
// 11 entries whatever count is expected.
int KZvacs_get_times_kukan(OMobj_id obj, int* kukan, double* times, int* divide);
// kukan must not exceed what the 11-entry tables can hold, and the caller's arrays must cover the
// count passed.
int KZvacs_set_times_kukan(OMobj_id obj, int kukan, const double* times, const int* divide);
int KZvacs_get_times_ncase(OMobj_id obj, int* n);
int KZvacs_set_times_ncase(OMobj_id obj, int n);
int KZvacs_get_times_used(OMobj_id obj, int i, int* base, int* rot, int* disp, int* pres);
int KZvacs_set_times_used(OMobj_id obj, int i, int base, int rot, int disp, int pres);
int KZvacs_get_times_magnify(OMobj_id obj, int i, int* ntimes, int* loadno, double* time_table, double* base,
                             double* rot, double* disp, double* pres);
// Has no ntimes or time_table argument, although the getter returns both, so the caller cannot
// change the times here; it supplies just the load numbers and factor arrays.
int KZvacs_set_times_magnify(OMobj_id obj, int i, const int* loadno, const double* base, const double* rot,
                             const double* disp, const double* pres);
int KZvacs_set_times_init(OMobj_id obj);
int KZvacs_get_step_item(OMobj_id obj, int* step, double* time);
// step is a value but time a pointer, so an integer literal 0 for the start time compiles as a
// null pointer. Pass the address of a double.
int KZvacs_set_step_item(OMobj_id obj, int step, const double* time);

// ---- animation key frames, placement transforms and the default transform (float32 arrays) ----
int KZvacs_get_anim_nanim(OMobj_id obj, int* n);
int KZvacs_set_anim_nanim(OMobj_id obj, int n);
int KZvacs_get_anim_xform(OMobj_id obj, int i, float* mat, float* xlate, float* center, float* ocenter,
                          float* dcenter);
// These transforms are float, whereas the force and velocity matrices are double. Copy element by
// element when moving data between them; a pointer cast would misread the values.
int KZvacs_set_anim_xform(OMobj_id obj, int i, const float* mat, const float* xlate, const float* center,
                          const float* ocenter, const float* dcenter);
int KZvacs_get_anim_divide(OMobj_id obj, int i, int* divide);
int KZvacs_set_anim_divide(OMobj_id obj, int i, int divide);
int KZvacs_get_matrix_value(OMobj_id obj, float* trans, float* matrix, float* scale);
int KZvacs_set_matrix_value(OMobj_id obj, const float* trans, const float* matrix, const float* scale);
// Returns the transform without ocenter and dcenter; use the detail version when those two have to
// be read and written back.
int KZvacs_get_default_xform(OMobj_id obj, float* mat, float* xlate, float* center);
int KZvacs_get_default_xform_detail(OMobj_id obj, float* mat, float* xlate, float* center, float* ocenter,
                                    float* dcenter);
int KZvacs_set_default_xform(OMobj_id obj, const float* mat, const float* xlate, const float* center);
int KZvacs_set_default_xform_detail(OMobj_id obj, const float* mat, const float* xlate, const float* center,
                                    const float* ocenter, const float* dcenter);

// ---- imported surfaces: one surface, ten surface slots, the pick display ----
int KZvacs_get_surfbase_size(OMobj_id obj, int* nnodes, int* ntri);
int KZvacs_set_surfbase_size(OMobj_id obj, int nnodes, int ntri);
int KZvacs_getp_surfbase_coord(OMobj_id obj, float** coord);
// Takes no length, so store the surface size first, then ask for the coordinate array and release
// it when finished.
int KZvacs_setp_surfbase_coord(OMobj_id obj, float** coord);
int KZvacs_get_surfbase_extents(OMobj_id obj, float* extents);
int KZvacs_set_surfbase_extents(OMobj_id obj, const float* extents);
int KZvacs_getp_surfbase_trilist(OMobj_id obj, int** tri_list);
int KZvacs_setp_surfbase_trilist(OMobj_id obj, int** tri_list);
int KZvacs_get_multisurfbase_used(OMobj_id obj, int* used, int* count);
// Passes the flags without a count; the getter reports the count as a separate output. Run
// KZvacs_set_multisurfbase_refresh after changing the flags, because the totals cover the used
// slots.
int KZvacs_set_multisurfbase_used(OMobj_id obj, const int* used);
int KZvacs_get_multisurfbase_size(OMobj_id obj, int slot, int* nnodes, int* ntri);
// Changes the size of one slot, which leaves the stored totals out of date until they are
// refreshed. For example, used slots of 100 and 50 nodes with 200 and 80 triangles give totals of
// 150 and 280.
int KZvacs_set_multisurfbase_size(OMobj_id obj, int slot, int nnodes, int ntri);
int KZvacs_getp_multisurfbase_coord(OMobj_id obj, int slot, float** coord);
int KZvacs_setp_multisurfbase_coord(OMobj_id obj, int slot, float** coord);
int KZvacs_get_multisurfbase_extents(OMobj_id obj, int slot, float* extents);
int KZvacs_set_multisurfbase_extents(OMobj_id obj, int slot, const float* extents);
int KZvacs_getp_multisurfbase_trilist(OMobj_id obj, int slot, int** tri_list);
int KZvacs_setp_multisurfbase_trilist(OMobj_id obj, int slot, int** tri_list);
int KZvacs_get_multisurfbase_allsize(OMobj_id obj, int* all_nnodes, int* all_ntri, float* all_extents);
// Writes totals chosen by the caller. A later refresh replaces them with values computed from the
// used slots.
int KZvacs_set_multisurfbase_allsize(OMobj_id obj, int all_nnodes, int all_ntri, const float* all_extents);
int KZvacs_set_multisurfbase_init(OMobj_id obj);
// Recomputes the totals over the used slots; 1 done, -1 when a read or the write fails.
int KZvacs_set_multisurfbase_refresh(OMobj_id obj);
int KZvacs_get_surfdraw_param(OMobj_id obj, int* visible, int* type, int* npick, float* picks, float* pick_radii);
// visible is a pointer while type and npick are values. npick tells how many picks the caller
// supplies, so picks and pick_radii have to cover that number.
int KZvacs_set_surfdraw_param(OMobj_id obj, const int* visible, int type, int npick, const float* picks,
                              const float* pick_radii);

// ---- primitive solids and their pick display ----
int KZvacs_get_primbase_size(OMobj_id obj, int* nnodes, int* ntetra, int* nprism, int* nhexa);
// The order is nodes, tetra, prism, hexa. Store these counts before requesting the coordinate and
// element lists, which have separate calls without lengths.
int KZvacs_set_primbase_size(OMobj_id obj, int nnodes, int ntetra, int nprism, int nhexa);
int KZvacs_getp_primbase_coord(OMobj_id obj, float** coord);
int KZvacs_setp_primbase_coord(OMobj_id obj, float** coord);
int KZvacs_get_primbase_extents(OMobj_id obj, float* extents);
int KZvacs_set_primbase_extents(OMobj_id obj, const float* extents);
int KZvacs_getp_primbase_tetralist(OMobj_id obj, int** tetra_list);
int KZvacs_setp_primbase_tetralist(OMobj_id obj, int** tetra_list);
int KZvacs_getp_primbase_prismlist(OMobj_id obj, int** prism_list);
int KZvacs_setp_primbase_prismlist(OMobj_id obj, int** prism_list);
int KZvacs_getp_primbase_hexalist(OMobj_id obj, int** hexa_list);
int KZvacs_setp_primbase_hexalist(OMobj_id obj, int** hexa_list);
int KZvacs_get_primbase_localvec(OMobj_id obj, float* xvec, float* yvec, float* zvec);
int KZvacs_set_primbase_localvec(OMobj_id obj, const float* xvec, const float* yvec, const float* zvec);
int KZvacs_get_primbase_cent_size(OMobj_id obj, int* nnodes, int* nlines, float* base);
int KZvacs_set_primbase_cent_size(OMobj_id obj, int nnodes, int nlines, const float* base);
int KZvacs_getp_primbase_cent_array(OMobj_id obj, float** coord, float** color, int** lists);
// One call covers three arrays: two of float and one of int. Store the sizes with
// KZvacs_set_primbase_cent_size first, and release the arrays one by one.
int KZvacs_setp_primbase_cent_array(OMobj_id obj, float** coord, float** color, int** lists);
int KZvacs_get_primbase_disp_size(OMobj_id obj, int* nnodes, int* nlines, float* base);
int KZvacs_set_primbase_disp_size(OMobj_id obj, int nnodes, int nlines, const float* base);
int KZvacs_getp_primbase_disp_array(OMobj_id obj, float** coord, float** color, int** lists);
int KZvacs_setp_primbase_disp_array(OMobj_id obj, float** coord, float** color, int** lists);
int KZvacs_set_primbase_init(OMobj_id obj);
int KZvacs_get_primdraw_param(OMobj_id obj, int* visible, int* type, int* npick, float* picks, float* pick_radii);
int KZvacs_set_primdraw_param(OMobj_id obj, const int* visible, int type, int npick, const float* picks,
                              const float* pick_radii);

// ---- graph data ----
// Texts are read up to 63 characters; the caller's buffers hold at least 64.
int KZvacs_get_gdraw_main(OMobj_id obj, int* ndata, char* title, char* xlabel, char* ylabel);
// Keep each text to 63 characters, since that is as far as the getter reads; a longer one would
// not come back whole.
int KZvacs_set_gdraw_main(OMobj_id obj, int ndata, const char* title, const char* xlabel, const char* ylabel);
int KZvacs_get_gdraw_data_npnt(OMobj_id obj, int i, int* npnt);
int KZvacs_set_gdraw_data_npnt(OMobj_id obj, int i, int npnt);
int KZvacs_getp_gdraw_data_points(OMobj_id obj, int i, int* no, float** xval, float** yval);
// no is passed by value here and returned through a pointer in the getter, so the point count
// travels with the two arrays.
int KZvacs_setp_gdraw_data_points(OMobj_id obj, int i, int no, float** xval, float** yval);
int KZvacs_set_gdraw_init(OMobj_id obj);
int KZvacs_set_gdraw_label_refresh(OMobj_id obj);

// ---- surface offset: placement frame of imported surfaces and its markers ----
int KZvacs_get_surfoff_localvec(OMobj_id obj, float* basesize, float* pointsize, float* xvec, float* yvec,
                                float* zvec);
// basesize and pointsize are pointers too, which makes all five values const float pointers that
// the compiler cannot tell apart.
int KZvacs_set_surfoff_localvec(OMobj_id obj, const float* basesize, const float* pointsize, const float* xvec,
                                const float* yvec, const float* zvec);
int KZvacs_get_surfoff_axis(OMobj_id obj, int* axis_on, int* axis_num, float* axis_coord);
int KZvacs_set_surfoff_axis(OMobj_id obj, int axis_on, int axis_num, const float* axis_coord);
int KZvacs_get_surfoff_cent_size(OMobj_id obj, int* nnodes, int* nlines, float* point, float* base);
// Takes both point and base, unlike the primbase version, which has just base.
int KZvacs_set_surfoff_cent_size(OMobj_id obj, int nnodes, int nlines, const float* point, const float* base);
int KZvacs_getp_surfoff_cent_array(OMobj_id obj, float** coord, float** color, int** lists);
// Follows the size call above: store the counts, request the arrays, then release coord, color and
// lists separately.
int KZvacs_setp_surfoff_cent_array(OMobj_id obj, float** coord, float** color, int** lists);
int KZvacs_get_surfoff_disp_size(OMobj_id obj, int* nnodes, int* nlines, float* point, float* base);
int KZvacs_set_surfoff_disp_size(OMobj_id obj, int nnodes, int nlines, const float* point, const float* base);
int KZvacs_getp_surfoff_disp_array(OMobj_id obj, float** coord, float** color, int** lists);
int KZvacs_setp_surfoff_disp_array(OMobj_id obj, float** coord, float** color, int** lists);
int KZvacs_get_surfoff_original_data(OMobj_id obj, float* xvec, float* yvec, float* zvec, float* cent_base);
// Holds a second set of axis vectors next to those of KZvacs_set_surfoff_localvec, so writing one
// set does not pass values for the other.
int KZvacs_set_surfoff_original_data(OMobj_id obj, const float* xvec, const float* yvec, const float* zvec,
                                     const float* cent_base);
// Takes the object alone, so the caller has no influence on the values. To derive them from a box,
// use KZvacs_set_surfoff_defaultset, which expects the object as its last argument instead of its
// first.
int KZvacs_set_surfoff_init(OMobj_id obj);
// Frame, axis and markers derived from a box (min x, y, z, max x, y, z) and a glyph factor.
int KZvacs_set_surfoff_defaultset(const float* box, const float* factor, OMobj_id obj);
