// Walks the registration sequence: registers every name, runs the kit's library initialisations at their
// places, and has the generic block registered by its own function. The module functions of the order table
// are those the build made from the module folders, stand-ins where no module provides the name.
#include "registry.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "err.h"
#include "om.h"
#include "studio.h"

namespace {

using kz::studio::RegEntry;
using kz::studio::RegKind;

bool generic_block(const RegEntry& e) { return e.kind == RegKind::Mark && std::strcmp(e.name, "block 2") == 0; }

void register_one(const RegEntry& e) { OMadd_named_func(e.func, OMstr_to_name(e.name)); }

const char* form_word(kz::studio::ModuleFuncForm form) {
    using kz::studio::ModuleFuncForm;
    switch (form) {
        case ModuleFuncForm::Update: return "update";
        case ModuleFuncForm::Delete: return "delete";
        case ModuleFuncForm::StructDesc: return "struct-desc";
        case ModuleFuncForm::StructUpdate: return "struct-update";
        case ModuleFuncForm::StructDelete: return "struct-delete";
        case ModuleFuncForm::ClassUpd: return "class-upd";
        case ModuleFuncForm::None: break;
    }
    return "none";
}

std::map<std::string_view, const kz::studio::ModuleFunc*> by_name(std::span<const kz::studio::ModuleFunc> built) {
    std::map<std::string_view, const kz::studio::ModuleFunc*> out;
    for (const kz::studio::ModuleFunc& f : built) out.emplace(f.name, &f);
    return out;
}

}  // namespace

namespace kz::studio {

std::vector<RegEntry> resolve_registry(std::span<const RegEntry> order, std::span<const ModuleFunc> built) {
    const auto funcs = by_name(built);
    std::vector<RegEntry> out(order.begin(), order.end());
    for (RegEntry& e : out) {
        if (e.form == ModuleFuncForm::None) continue;
        auto it = funcs.find(e.name);
        if (it != funcs.end() && it->second->form == e.form) e.func = it->second->func;
    }
    return out;
}

std::vector<std::string> registry_problems(std::span<const RegEntry> order, std::span<const ModuleFunc> built) {
    std::map<std::string_view, ModuleFuncForm> places;
    for (const RegEntry& e : order)
        if (e.form != ModuleFuncForm::None) places.emplace(e.name, e.form);
    std::vector<std::string> out;
    for (const ModuleFunc& f : built) {
        std::string what = std::string(f.name) + " (" + (*f.folder ? f.folder : "-") + "): ";
        auto it = places.find(f.name);
        if (it == places.end())
            out.push_back(what + "no place in the registration order");
        else if (it->second != f.form)
            out.push_back(what + "named as " + form_word(f.form) + ", registered as " + form_word(it->second));
    }
    return out;
}

std::span<const RegEntry> registry_table() {
    static const std::vector<RegEntry> table = resolve_registry(registration_order(), module_functions());
    return table;
}

std::vector<std::string> module_listing() {
    const auto funcs = by_name(module_functions());
    std::vector<std::string> out;
    for (const RegEntry& e : registry_table()) {
        if (e.form == ModuleFuncForm::None) continue;
        auto it = funcs.find(e.name);
        const ModuleFunc* f = it != funcs.end() && it->second->func == e.func ? it->second : nullptr;
        const bool built = f && f->built;
        std::string line = std::string(form_word(e.form)) + ' ' + e.name + ' ';
        line += f && *f->folder ? f->folder : "-";
        line += built ? " built" : " stand-in";
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace kz::studio

void KZgeneric_add_named_funcs(void*, void*) {
    bool inside = false;
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (e.kind == RegKind::Mark) {
            inside = generic_block(e);
            continue;
        }
        if (inside) register_one(e);
    }
}

void KZapp_add_named_funcs(void* a1, void* a2) {
    bool generic = false;
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (e.kind == RegKind::Mark) {
            generic = generic_block(e);
            if (generic) KZgeneric_add_named_funcs(a1, a2);
            continue;
        }
        if (generic) continue;
        if (e.kind == RegKind::Init)
            reinterpret_cast<void (*)(void*, void*)>(e.func)(a1, a2);
        else
            register_one(e);
    }
    // The program's own V types, ready before the kit builds the application's network.
    kz::studio::load_type_definitions();
}
