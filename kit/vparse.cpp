// V text: the loader's entry points (the program's V definitions, OMparse_buffer, type queries) and the string
// escaping for values that go into V text.
#include "vparse.h"

#include <fstream>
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
    exec_stmts(h, stmts, ctx);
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
    exec_stmts(at(S().root), stmts, ctx);
    for (auto& s : stmts)
        if (s->k == Stmt::Define && s->def) check_type(*s->def, ctx);
    finish_created(ctx);
    return ok && ctx.ok ? 1 : 0;
}

int kz::kit::load_v_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        kit_report("V file %s cannot be read", path.c_str());
        return 0;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return load_v_text(ss.str(), path);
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
