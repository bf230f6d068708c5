// Walks the registration sequence: registers every name, runs the kit's library initialisations at their
// places, and has the generic block registered by its own function. The module functions of the order table
// are those the build made from the module folders, stand-ins where no module provides the name.
#include "registry.h"

#include <algorithm>
#include <cstdio>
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

// The functions of `built`, the first of each name, in their order (several types may name one function).
std::vector<const kz::studio::ModuleFunc*> distinct(std::span<const kz::studio::ModuleFunc> built) {
    const auto first = by_name(built);
    std::vector<const kz::studio::ModuleFunc*> out;
    for (const kz::studio::ModuleFunc& f : built)
        if (first.at(f.name) == &f) out.push_back(&f);
    return out;
}

bool registers(const RegEntry& e) { return e.kind != RegKind::Mark && e.kind != RegKind::Init; }

// Every name the order registers, with its entry.
std::map<std::string_view, const RegEntry*> listed_names(std::span<const RegEntry> order) {
    std::map<std::string_view, const RegEntry*> out;
    for (const RegEntry& e : order)
        if (registers(e)) out.emplace(e.name, &e);
    return out;
}

// What else than a module function the order registers under a name: a kit function or a binding class.
const char* kind_word(RegKind kind) { return kind == RegKind::Kit ? "a kit function" : "a binding class"; }

// Why a module function cannot be registered, or "" when it can: under its name in the order when the order
// lists it in the same form, after the listed names otherwise. A module class always has its place in the
// order (its __inst and __free with it), and a name the order gives to something else is taken.
std::string unplaceable(const kz::studio::ModuleFunc& f, const std::map<std::string_view, const RegEntry*>& listed) {
    using kz::studio::ModuleFuncForm;
    auto it = listed.find(f.name);
    if (it == listed.end())
        return f.form == ModuleFuncForm::ClassUpd ? "a module class has no place in the registration order" : "";
    const RegEntry& e = *it->second;
    if (e.form == ModuleFuncForm::None) return std::string("the name is registered as ") + kind_word(e.kind);
    if (e.form != f.form)
        return std::string("named as ") + form_word(f.form) + ", registered as " + form_word(e.form);
    return "";
}

RegKind kind_of(kz::studio::ModuleFuncForm form) {
    using kz::studio::ModuleFuncForm;
    switch (form) {
        case ModuleFuncForm::Delete:
        case ModuleFuncForm::StructDelete: return RegKind::Delete;
        case ModuleFuncForm::StructDesc: return RegKind::Descriptor;
        case ModuleFuncForm::ClassUpd: return RegKind::ClassUpd;
        default: break;
    }
    return RegKind::Update;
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
    // The module functions the order does not name: after every listed name, in the order of their folders
    // (within a folder, as its types name them).
    const auto listed = listed_names(order);
    std::vector<const ModuleFunc*> unlisted;
    for (const ModuleFunc* f : distinct(built))
        if (!listed.count(f->name) && unplaceable(*f, listed).empty()) unlisted.push_back(f);
    std::stable_sort(unlisted.begin(), unlisted.end(),
                     [](const ModuleFunc* a, const ModuleFunc* b) { return std::strcmp(a->folder, b->folder) < 0; });
    for (const ModuleFunc* f : unlisted) out.push_back(RegEntry{kind_of(f->form), f->name, f->func, f->form, nullptr});
    return out;
}

std::vector<std::string> registry_problems(std::span<const RegEntry> order, std::span<const ModuleFunc> built) {
    const auto listed = listed_names(order);
    std::vector<std::string> out;
    for (const ModuleFunc* f : distinct(built)) {
        std::string why = unplaceable(*f, listed);
        if (!why.empty()) out.push_back(std::string(f->name) + " (" + (*f->folder ? f->folder : "-") + "): " + why);
    }
    return out;
}

std::span<const RegEntry> registry_table() {
    static const std::vector<RegEntry> table = resolve_registry(registration_order(), module_functions());
    return table;
}

std::vector<std::string> module_listing() { return module_listing(registration_order(), module_functions()); }

std::vector<std::string> module_listing(std::span<const RegEntry> order, std::span<const ModuleFunc> built) {
    const auto funcs = by_name(built);
    std::vector<std::string> out;
    for (const RegEntry& e : resolve_registry(order, built)) {
        if (e.form == ModuleFuncForm::None) continue;
        auto it = funcs.find(e.name);
        const ModuleFunc* f = it != funcs.end() && it->second->func == e.func ? it->second : nullptr;
        const bool is_built = f && f->built;
        std::string line = std::string(form_word(e.form)) + ' ' + e.name + ' ';
        line += f && *f->folder ? f->folder : "-";
        line += is_built ? " built" : " stand-in";
        out.push_back(std::move(line));
    }
    const auto listed = listed_names(order);
    for (const ModuleFunc* f : distinct(built)) {
        std::string why = unplaceable(*f, listed);
        if (why.empty()) continue;
        out.push_back(std::string(form_word(f->form)) + ' ' + f->name + ' ' + (*f->folder ? f->folder : "-") +
                      " not registered: " + why);
    }
    return out;
}

int list_modules(std::span<const RegEntry> order, std::span<const ModuleFunc> built) {
    for (const std::string& line : module_listing(order, built)) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return registry_problems(order, built).empty() ? 0 : 1;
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
