// The class stubs of every binding class with a registered name.
#include "bindings/stubs.h"

#include "bindings/modules.h"
#include "bindings/views.h"

namespace {

// Creates the binding of a V object that the object manager instantiates: no name, mode 3, no parent view,
// the class's V path (for a bound view its dotted path).
template <class C>
OMXobj* inst(OMobj_id obj) {
    C* c = new C(obj, nullptr, 3, nullptr, C::k_vpath);
    c->init_class_ptr();
    return c->ret_OMXobj_this();
}

// Deletes a binding that inst made; an object of another class is left alone.
template <class C>
void free_binding(OMXobj* obj) {
    void* p = obj ? obj->named_class_ptr(C::k_class) : nullptr;
    if (!p) return;
    C* c = static_cast<C*>(p);
    c->free_class_ptr();
    delete c;
}

// Runs the module's upd with the event mask and sequence number as received; its result goes back
// unchanged. An object of another class has no upd to run.
template <class C>
int upd_stub(OMXobj* obj, unsigned event_mask, int seq_num) {
    void* p = obj ? obj->named_class_ptr(C::k_class) : nullptr;
    if (!p) return 0;
    return static_cast<C*>(p)->upd(event_mask, seq_num);
}

}  // namespace

#define KZ_DEFINE_CLASS_STUBS(C) \
    OMXobj* C##__inst(OMobj_id obj) { return inst<C>(obj); } \
    void C##__free(OMXobj* obj) { free_binding<C>(obj); }
#define KZ_DEFINE_UPD_STUB(C) \
    int C##__upd__stub(OMXobj* obj, unsigned event_mask, int seq_num) { return upd_stub<C>(obj, event_mask, seq_num); }
#define KZ_DEFINE_VIEW_STUBS(C, PATH, BASE) KZ_DEFINE_CLASS_STUBS(C)

KZ_GROUP_TYPES(KZ_DEFINE_CLASS_STUBS)
KZ_MODULE_CLASSES(KZ_DEFINE_CLASS_STUBS)
KZ_MODULE_CLASSES(KZ_DEFINE_UPD_STUB)
KZ_BOUND_VIEWS(KZ_DEFINE_VIEW_STUBS)
