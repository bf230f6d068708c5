// V text: class binding. A new group or module object gets the binding object of its class through the
// registered "<Class>__inst" of its place, and "<Class>__free" to delete it with.
#include "vparse_internal.h"

namespace kz::kit::detail {

namespace {

std::string rel_path(Obj* from, Obj* to) {
    std::vector<std::string> parts;
    for (Obj* x = to; x && x != from; x = at(x->parent)) {
        Obj* p = at(x->parent);
        if (p && p->kind == Kind::GroupArray) return {};  // elements have no fixed path
        parts.push_back(name_str(x->name));
    }
    std::string out;
    for (size_t i = parts.size(); i-- > 0;) {
        out += parts[i];
        if (i) out += '.';
    }
    return out;
}

std::string class_of(std::string path) {
    for (char& c : path)
        if (c == '.') c = '_';
    return path;
}

}  // namespace

void bind(Obj* o) {
    std::vector<std::string> cands;
    std::vector<Obj*> chain;
    for (Obj* x = at(o->parent); x; x = at(x->parent)) chain.push_back(x);
    for (size_t i = chain.size(); i-- > 0;) {
        Obj* a = chain[i];
        if (!a->type || a->type->name.empty()) continue;
        std::string rel = rel_path(a, o);
        if (!rel.empty()) cands.push_back(a->type->name + "." + rel);
    }
    if (o->type && !o->type->name.empty()) cands.push_back(o->type->name);
    for (auto& c : cands) {
        std::string cls = class_of(c);
        auto inst = reinterpret_cast<OMXinst_func>(named_func(cls + "__inst"));
        if (!inst) continue;
        o->binding_free = reinterpret_cast<OMXfree_func>(named_func(cls + "__free"));
        o->binding = inst(id_of(o->self));
        return;
    }
}

}  // namespace kz::kit::detail
