// V text: module set-up. Makes an object a module instance of its type with the functions the type names, and
// lists the names the loaded module types use that have no registered function.
#include <cstdlib>
#include <set>

#include "vparse.h"
#include "vparse_internal.h"

namespace kz::kit::detail {

// Finds the module around an object (scope itself counts), reads type attributes through the
// bases, and sets an object up as a module with functions looked up by name. setup_module and
// module_functions both take their names from attr_of, so the check over the loaded types asks for
// the names a set-up would use, without making any object.
Obj* module_of(Obj* scope) {
    for (Obj* x = scope; x; x = at(x->parent))
        if (x->kind == Kind::Module) return x;
    return nullptr;
}

std::string attr_of(const TypeDef* t, const char* key) {
    if (!t) return {};
    auto it = t->attrs.find(key);
    if (it != t->attrs.end()) return it->second;
    for (auto* b : t->bases) {
        // Depth first in the order the bases are written: a value found far up the first base wins
        // over one set directly on the second.
        std::string v = attr_of(b, key);
        if (!v.empty()) return v;
    }
    return {};
}

bool is_module_type(const TypeDef* t) {
    if (!t) return false;
    if (t->k == TypeDef::Module) return true;
    for (auto* b : t->bases)
        if (is_module_type(b)) return true;
    return false;
}

void setup_module(Obj* o, const TypeDef* t, ExecCtx& ctx) {
    auto& st = S();
    o->kind = Kind::Module;
    o->mod = std::make_unique<ModuleInst>();
    ModuleInst& m = *o->mod;
    m.type = t;
    m.order = ++st.module_order;
    // The kind, type and order number are already set here; a check run stops before any lookup or
    // allocation.
    if (v_checking) return;
    std::string upd = attr_of(t, "update"), del = attr_of(t, "delete"), str = attr_of(t, "struct");
    // A missing function yields null but does not end the set-up, so one run reports each missing
    // name.
    auto need = [&](const std::string& n) -> void* {
        void* f = named_func(n);
        if (!f) {
            kit_report("module %s: function %s is not registered", t->name.c_str(), n.c_str());
            ctx.ok = false;
            ++v_failures;
        }
        return f;
    };
    // The "struct" attribute decides the signature: with it, update and delete are cast to the
    // struct form and kept in s_update and s_del, without it in update and del.
    if (!str.empty()) {
        auto stub = reinterpret_cast<OMcstruct_desc_stub>(need(str));
        m.desc = stub ? stub() : nullptr;
        if (m.desc && m.desc->size > 0) {
            m.cstruct = std::calloc(1, static_cast<size_t>(m.desc->size));
            if (m.cstruct) st.cstructs[m.cstruct] = o->self;
        }
        if (!upd.empty()) m.s_update = reinterpret_cast<OMcstruct_func>(need(upd));
        if (!del.empty()) m.s_del = reinterpret_cast<OMcstruct_func>(need(del));
    } else {
        if (!upd.empty()) m.update = reinterpret_cast<OMupdate_func>(need(upd));
        if (!del.empty()) m.del = reinterpret_cast<OMupdate_func>(need(del));
    }
    // Looked up directly, not through need, so a missing stub is not reported here.
    if (!m.update && !m.s_update && !t->name.empty())
        m.c_update = reinterpret_cast<OMXupd_func>(named_func(t->name + "__upd__stub"));
}

std::vector<std::string> module_functions(const TypeDef& t) {
    std::vector<std::string> out;
    std::string upd = attr_of(&t, "update"), del = attr_of(&t, "delete"), str = attr_of(&t, "struct");
    out.push_back(upd.empty() ? t.name + "__upd__stub" : upd);
    if (!del.empty()) out.push_back(del);
    if (!str.empty()) out.push_back(str);
    return out;
}

}  // namespace kz::kit::detail

using namespace kz::kit::detail;

int kz::kit::check_type_functions(std::vector<std::string>* missing) {
    OMroot_obj();  // a fresh object manager when none exists
    // A set, so a name shared by several types is listed once.
    std::set<std::string> lost;
    for (auto& t : S().types)
        if (is_module_type(t.second.get()))
            for (auto& f : module_functions(*t.second))
                if (!named_func(f)) lost.insert(f);
    if (missing) missing->assign(lost.begin(), lost.end());
    return lost.empty() ? 1 : 0;
}
