// V text: the loader's entry points (the program's V definitions, OMparse_buffer, type queries) and the string
// escaping for values that go into V text.
#include "vparse.h"

#include <filesystem>
#include <fstream>
#include <unordered_set>
#include <sstream>

#include "vparse_internal.h"

namespace kz::kit::detail {

const TypeDef* find_type(const std::string& name) {
    auto& t = S().types;
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second.get();
}

}  // namespace kz::kit::detail

using namespace kz::kit::detail;

static void ensure_init() {
    if (!S().root) kz::kit::reset();
}

int OMparse_buffer(OMobj_id holder, const char* text, int) {
    Obj* h = get(holder);
    if (!h || !text) return 0;
    bool ok = true;
    auto stmts = parse_v(text, "OMparse_buffer", false, ok);
    ExecCtx ctx;
    ctx.origin = "OMparse_buffer";
    h = get(holder);
    if (!h) return 0;
    {
        // what the statements make is the text's; what the first updates of its modules make is theirs
        VTextBudget budget;
        exec_stmts(h, stmts, ctx);
    }
    finish_created(ctx);
    return ok && ctx.ok ? 1 : 0;
}

int kz::kit::load_v_text(const std::string& text, const std::string& origin) {
    ensure_init();
    bool ok = true;
    auto stmts = parse_v(text, origin, true, ok);
    ExecCtx ctx;
    ctx.loader = true;
    ctx.origin = origin;
    {
        VTextBudget budget;
        exec_stmts(at(S().root), stmts, ctx);
        std::vector<const TypeDef*> defs;
        for (auto& s : stmts)
            if (s->k == Stmt::Define && s->def) defs.push_back(s->def);
        check_types(defs, ctx);
    }
    finish_created(ctx);
    return ok && ctx.ok ? 1 : 0;
}

int kz::kit::load_v_file(const std::string& path) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        kit_report("V file %s cannot be read", path.c_str());
        return 0;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return load_v_text(ss.str(), path);
}

namespace {

std::string path_text(const Path& path) {
    std::string t;
    for (const Step& st : path) {
        if (st.op == Step::Index) {
            t += "[" + std::to_string(st.index) + "]";
            continue;
        }
        if (!t.empty()) t += ".";
        t += st.op == Step::Parent ? std::string("<-") : name_str(st.name);
    }
    return t;
}

std::string object_path(const Obj* o) {
    std::string t;
    for (; o && slot_of(o) != S().root; o = o->parent ? at(o->parent) : nullptr)
        t = name_str(o->name) + (t.empty() ? "" : "." + t);
    return t;
}

}  // namespace

std::vector<std::string> kz::kit::unresolved_links() {
    std::vector<std::string> out;
    if (!S().root) return out;
    std::unordered_set<uint64_t> seen;
    for (uint64_t slot : S().unresolved) {
        Obj* l = at(slot);
        if (!l || !l->linked || l->link_path.empty() || deref(l) || !seen.insert(slot).second) continue;
        out.push_back((l->link_origin ? *l->link_origin : std::string("<text>")) + ", line " +
                      std::to_string(l->link_line) + ": " + object_path(l) + " => " + path_text(l->link_path));
    }
    return out;
}

bool kz::kit::has_type(const std::string& name) { return find_type(name) != nullptr; }

std::vector<std::string> kz::kit::type_names() {
    ensure_init();
    std::vector<std::string> out;
    for (auto& t : S().types) out.push_back(t.first);
    return out;
}


int kz::kit::instantiate_type(const std::string& type_name) {
    ensure_init();
    return instantiate_scratch(type_name);
}

bool kz::kit::v_escape(std::string_view in, std::string& out) {
    std::string r;
    r.reserve(in.size() + 8);
    for (char c : in) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '"': r += "\\\""; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7f) return false;
            r += c;
        }
    }
    out = std::move(r);
    return true;
}
