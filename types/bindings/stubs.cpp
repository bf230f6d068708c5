// The class stubs of the group types and bound views with a registered name.
#include "bindings/stubs.h"

#include "bindings/views.h"

#define KZ_DEFINE_CLASS_STUBS(C) \
    OMXobj* C##__inst(OMobj_id obj) { return kz::studio::binding_inst<C>(obj); } \
    void C##__free(OMXobj* obj) { kz::studio::binding_free<C>(obj); }
#define KZ_DEFINE_VIEW_STUBS(C, PATH, BASE) KZ_DEFINE_CLASS_STUBS(C)

KZ_GROUP_TYPES(KZ_DEFINE_CLASS_STUBS)
KZ_BOUND_VIEWS(KZ_DEFINE_VIEW_STUBS)
