// Parameter store: typed get and set access to the parameter groups that studio keeps in the object manager.
// Every function takes the group's object identifier first (and, for an item of a group-array entry, the entry
// index second) and returns 1 on success and -1 at the first failing kit call, unless noted. Arrays handed out by
// the getp/setp functions belong to the caller until released with KZvacs_free_array (or ARRfree_f).
#pragma once

#include "om.h"

// Only a pointer to PRJform_mesh is passed below, so declaring it is enough here; code that
// touches its members needs the full definition.
struct PRJform_mesh;
struct PRJform_prop_truss;

// Releases an array handed out by a pointer function; null and pointers the kit does not know are left alone.
void KZvacs_free_array(void* p);

// ---- mesh blocks (KmultiBase) ----
int KZvacs_get_mblock_group(OMobj_id obj, int* roigrp, int* impgrp, int* mstype, double* capa_org, double* capa_cal);
// Takes the same five values in the same order as KZvacs_get_mblock_group, so the buffers that a
// get filled can be passed straight back.
int KZvacs_set_mblock_group(OMobj_id obj, const int* roigrp, const int* impgrp, const int* mstype,
                            const double* capa_org, const double* capa_cal);
// Each name has 21 bytes: 20 characters and the terminating null. imp_name holds 7 x 20 = 140
// names, or 2940 bytes. The compiler checks the inner sizes but not the leading 7, because an
// array parameter is really a pointer, so a shorter array would compile and be overrun.
int KZvacs_get_mblock_name(OMobj_id obj, char roi_name[7][21], char imp_name[7][20][21]);
int KZvacs_set_mblock_name(OMobj_id obj, const char roi_name[7][21], const char imp_name[7][20][21]);
int KZvacs_get_mblock_field(OMobj_id obj, int slot, OMobj_id* field);
// The setter also wants the address of the identifier, and without const: the signature does not
// promise that *field is left unchanged.
int KZvacs_set_mblock_field(OMobj_id obj, int slot, OMobj_id* field);
int KZvacs_get_mblock_fieldcolor(OMobj_id field, float* color, int* visible);
// Not the mirror of the get: it takes a slot and no colour, so a colour read with
// KZvacs_get_mblock_fieldcolor cannot be written back through this call.
int KZvacs_set_mblock_fieldcolor(OMobj_id field, int slot, int visible);
// No lengths are passed for the output arrays, and ngroup is itself a result of the call, so the
// caller must provide enough room beforehand.
int KZvacs_get_mblock_impparts(OMobj_id obj, int i, int* ngroup, int* nodearr, int* shellarr, float* baseaxis,
                               float* centre, float* disppos, float* dispsiz, float* localvec, float* centre_org,
                               float* localvec_org);
// Same order of arguments as the get, but ngroup goes in by value.
int KZvacs_set_mblock_impparts(OMobj_id obj, int i, int ngroup, const int* nodearr, const int* shellarr,
                               const float* baseaxis, const float* centre, const float* disppos,
                               const float* dispsiz, const float* localvec, const float* centre_org,
                               const float* localvec_org);
int KZvacs_get_mblock_info(OMobj_id obj, int* total_grp, int* total_nnodes, int* total_nshell);
int KZvacs_set_mblock_info(OMobj_id obj, int total_grp, int total_nnodes, int total_nshell);
int KZvacs_get_mblock_field_info(OMobj_id obj, int slot, int* nnodes, int* ncells);
int KZvacs_set_mblock_initialize(OMobj_id obj, int roi, int imp);
int KZvacs_set_mblock_init_seqno(OMobj_id obj, int slot);
int KZvacs_set_mblock_reset_info(OMobj_id obj);

// ---- field sets ----
int KZvacs_get_fieldset_nfield(OMobj_id obj, int* nfield);
int KZvacs_set_fieldset_nfield(OMobj_id obj, int nfield);
int KZvacs_get_fieldset_field(OMobj_id obj, int slot, OMobj_id* field);
int KZvacs_set_fieldset_field(OMobj_id obj, int slot, OMobj_id* field);
int KZvacs_get_fieldset_fieldcolor(OMobj_id field, float* color, int* visible, float* trans);
// Unlike KZvacs_set_mblock_fieldcolor this takes the colour and no slot, so all that
// KZvacs_get_fieldset_fieldcolor returns can be written back; visible goes by value, the other two
// by pointer.
int KZvacs_set_fieldset_fieldcolor(OMobj_id field, const float* color, int visible, const float* trans);
int KZvacs_set_fieldset_init_seqno(OMobj_id obj, int slot);

// ---- surface-mesh summary ----
int KZvacs_get_mesh_param(OMobj_id obj, int* roi_grp, int* roi_nnodes, int* roi_nshell, char roiname[7][21],
                          int* imp_grp, int* imp_nnodes, int* imp_nshell, char impname[7][20][21]);
int KZvacs_set_mesh_param(OMobj_id obj, const int* roi_grp, const int* roi_nnodes, const int* roi_nshell,
                          const char roiname[7][21], const int* imp_grp, const int* imp_nnodes,
                          const int* imp_nshell, const char impname[7][20][21]);
// The structure is passed without const, so do not count on it being unchanged after the call.
int KZvacs_set_mesh_point(OMobj_id obj, PRJform_mesh* dat);

// ---- CT volume information and ROI volume (KroiForm) ----
int KZvacs_get_ctminf_dims(OMobj_id obj, int* dims, int* dpixel);
// Writes dims only; the dpixel that the get also returns has no argument here.
int KZvacs_set_ctminf_dims(OMobj_id obj, const int* dims);
// dims is an input here, not a result: read it with KZvacs_get_ctminf_dims first, then pass it to
// this call and to the matching set.
int KZvacs_get_ctminf_dijk(OMobj_id obj, const int* dims, double* dij, double* dk);
int KZvacs_set_ctminf_dijk(OMobj_id obj, const int* dims, const double* dij, const double* dk);
int KZvacs_get_ctminf_origin(OMobj_id obj, double* origin);
int KZvacs_set_ctminf_origin(OMobj_id obj, const double* origin);
int KZvacs_get_ctminf_minmax(OMobj_id obj, int* iminmax, int* jminmax, int* kminmax);
int KZvacs_set_ctminf_minmax(OMobj_id obj, const int* iminmax, const int* jminmax, const int* kminmax);
int KZvacs_get_ctminf_mmxval(OMobj_id obj, int* pm, int* mmx_val);
int KZvacs_set_ctminf_mmxval(OMobj_id obj, int pm, const int* mmx_val);
int KZvacs_get_roinf_dims(OMobj_id obj, int* dims);
int KZvacs_set_roinf_dims(OMobj_id obj, const int* dims);
// As with the ctminf pair, dims goes in; it has to be this group's own, from
// KZvacs_get_roinf_dims.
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
// Stores the address of a handed-out array in *slicearr. No length comes with it, and the caller
// must release it once finished.
int KZvacs_getp_phaninf_slicearr(OMobj_id obj, int** slicearr);
// Despite its name this takes no finished array: it too hands one out through the pointer, under
// the same duty to release it.
int KZvacs_setp_phaninf_slicearr(OMobj_id obj, int** slicearr);
int KZvacs_get_phaninf_nrod(OMobj_id obj, int* nrod);
int KZvacs_set_phaninf_nrod(OMobj_id obj, int nrod);
int KZvacs_getp_phaninf_rodarr(OMobj_id obj, double** rodarr);
int KZvacs_setp_phaninf_rodarr(OMobj_id obj, double** rodarr);
int KZvacs_get_phaninf_case(OMobj_id obj, int i, int* setrod, int* coord, int* pixel, double* average, int* gused);
// setrod, pixel and gused go by value while coord and average stay pointers, so results of the get
// need dereferencing before they are passed here.
int KZvacs_set_phaninf_case(OMobj_id obj, int i, int setrod, const int* coord, int pixel, const double* average,
                            int gused);
int KZvacs_get_phaninf_graph(OMobj_id obj, double* xsize, double* ysize, double* a, double* b, int* ct_range,
                             int* zero_dens);
int KZvacs_set_phaninf_graph(OMobj_id obj, const double* xsize, const double* ysize, const double* a,
                             const double* b, const int* ct_range, int zero_dens);
int KZvacs_set_phaninf_init(OMobj_id obj);
