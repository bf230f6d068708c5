// The registered functions through which the object manager creates, deletes and updates binding objects:
// <Class>__inst, <Class>__free and, for module classes, <Class>__upd__stub.
#pragma once

#include "om.h"
#include "omx.h"

// The V group types with registered stubs.
#define KZ_GROUP_TYPES(X) \
    X(KroiForm)           \
    X(KgeomAfterForm)     \
    X(KsetForm)           \
    X(KmenuStatus)        \
    X(KmultiBase)         \
    X(KresultBase)        \
    X(KgeomSpecForm)      \
    X(Ksurface)           \
    X(Kmaterial)          \
    X(KsurfMatMap)        \
    X(KgeomBeforeForm)    \
    X(KbaxisForm)         \
    X(KmodelForm)

// The module classes.
#define KZ_MODULE_CLASSES(X)   \
    X(KZexternal_ftetwild)     \
    X(KZexternal_autosegment)  \
    X(KZgpgpu_roiai)           \
    X(KZrw_geomsetextend)      \
    X(KZrw_ctmtomhd)           \
    X(KZrw_rawtoroi)           \
    X(KZwrite_roiai_input)     \
    X(KZwrite_mesher_input)    \
    X(KZrw_contour_slice)      \
    X(KZcell2node_procvis)     \
    X(KZresult_procvis)        \
    X(KZsplit_imp_meshes)      \
    X(KZsort_rule_edit)        \
    X(KZsort_mat_surf)         \
    X(KZprocvis_calc)          \
    X(KZlist_selection)

#define KZ_DECLARE_CLASS_STUBS(C) \
    OMXobj* C##__inst(OMobj_id obj); \
    void C##__free(OMXobj* obj);
#define KZ_DECLARE_UPD_STUB(C) int C##__upd__stub(OMXobj* obj, unsigned event_mask, int seq_num);
#define KZ_DECLARE_VIEW_STUBS(C, PATH, BASE) KZ_DECLARE_CLASS_STUBS(C)

#include "bindings/views.h"

KZ_GROUP_TYPES(KZ_DECLARE_CLASS_STUBS)
KZ_MODULE_CLASSES(KZ_DECLARE_CLASS_STUBS)
KZ_MODULE_CLASSES(KZ_DECLARE_UPD_STUB)
KZ_BOUND_VIEWS(KZ_DECLARE_VIEW_STUBS)
