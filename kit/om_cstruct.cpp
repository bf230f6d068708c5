// Structure modules: the C struct of a module kept in step with its V object, field by field.
#include "om_internal.h"

namespace kz::kit::detail {

// Converts the int, long and real members that hold a value to their field's type and writes them
// at the descriptor's offset. A member that is unresolved, has no value or is of another kind
// leaves the struct's bytes as they were.
void copy_struct_from_om(Obj* m) {
    ModuleInst& mi = *m->mod;
    if (!mi.desc || !mi.cstruct) return;
    for (int i = 0; i < mi.desc->nfields; ++i) {
        const OMcstruct_field_desc& f = mi.desc->fields[i];
        Obj* v = deref(child(m, intern(f.name)));
        if (!v || !v->has_value) continue;
        char* dst = static_cast<char*>(mi.cstruct) + f.offset;
        if (v->kind == Kind::Int || v->kind == Kind::Long) {
            int64_t x = v->ival;
            convert(&x, DTYPE_LONG, dst, f.type, 1);
        } else if (v->kind == Kind::Real) {
            convert(&v->rval, DTYPE_DOUBLE, dst, f.type, 1);
        }
    }
}

}  // namespace kz::kit::detail

using namespace kz::kit::detail;

// Returns 1 once the struct is found to belong to a module, even if no field had a value to copy.
int OMcstruct_resolve_ptr(void* cstruct, int) {
    auto& st = S();
    auto it = st.cstructs.find(cstruct);
    if (it == st.cstructs.end()) return 0;
    Obj* m = at(it->second);
    if (!m || !m->mod) return 0;
    copy_struct_from_om(m);
    return 1;
}

int OMcstruct_update_om(void* cstruct, int field_mask) {
    auto& st = S();
    auto it = st.cstructs.find(cstruct);
    if (it == st.cstructs.end()) return 0;
    Obj* m = at(it->second);
    if (!m || !m->mod || !m->mod->desc) return 0;
    const OMcstruct_desc* d = m->mod->desc;
    int ok = 1;
    // Bit i of the mask selects fields[i], so a mask of 5 writes fields 0 and 2. Stopping at 31
    // keeps the shift out of the int's sign bit; later fields are not written back.
    for (int i = 0; i < d->nfields && i < 31; ++i) {
        if (!(field_mask & (1 << i))) continue;
        const OMcstruct_field_desc& f = d->fields[i];
        Obj* v = deref(child(m, intern(f.name)));
        if (!v) {
            // One unresolved member turns the result to 0, yet the remaining selected fields are
            // still written.
            ok = 0;
            continue;
        }
        const char* src = static_cast<const char*>(cstruct) + f.offset;
        OMobj_id vid = id_of(v->self);
        if (v->kind == Kind::Real) {
            double x;
            convert(src, f.type, &x, DTYPE_DOUBLE, 1);
            ok &= OMset_real_val(vid, x);
        } else {
            int64_t x;
            convert(src, f.type, &x, DTYPE_LONG, 1);
            ok &= OMset_long_val(vid, x);
        }
    }
    return ok;
}
