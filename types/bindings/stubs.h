// The registered functions through which the object manager creates, deletes and updates binding objects:
// <Class>__inst, <Class>__free and, for module classes, <Class>__upd__stub. Those of the group types and bound
// views are defined here; those of the module classes are generated with studio's modules (their upd lies in
// the module's source), declared in modules/module_types.h.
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

// The module classes (binding classes in bindings/modules.h).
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
KZ_BOUND_VIEWS(KZ_DECLARE_VIEW_STUBS)

namespace kz::studio {

// Creates the binding of a V object that the object manager instantiates: no name, mode 3, no parent view,
// the class's V path (for a bound view its dotted path).
template <class C>
OMXobj* binding_inst(OMobj_id obj) {
    C* c = new C(obj, nullptr, 3, nullptr, C::k_vpath);
    c->init_class_ptr();
    return c->ret_OMXobj_this();
}

// Deletes a binding that binding_inst made; an object of another class is left alone.
template <class C>
void binding_free(OMXobj* obj) {
    void* p = obj ? obj->named_class_ptr(C::k_class) : nullptr;
    if (!p) return;
    C* c = static_cast<C*>(p);
    c->free_class_ptr();
    delete c;
}

// Runs the module's upd with the event mask and sequence number as received; its result goes back
// unchanged. An object of another class has no upd to run.
template <class C>
int binding_upd(OMXobj* obj, unsigned event_mask, int seq_num) {
    void* p = obj ? obj->named_class_ptr(C::k_class) : nullptr;
    if (!p) return 0;
    return static_cast<C*>(p)->upd(event_mask, seq_num);
}

}  // namespace kz::studio
