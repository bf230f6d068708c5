// V text: tokenizer, parser and the statement executor used by the loader, by type instantiation and by
// OMparse_buffer.
#include "vparse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "om_internal.h"

namespace kz::kit::detail {

namespace {

// ---------------------------------------------------------------- tokens

struct Tok {
    enum K : uint8_t { End, Ident, Num, Str, Punct } k = End;
    std::string text;
    int line = 0;
};

class Lexer {
public:
    Lexer(const std::string& s) : s_(s) {}
    bool run(std::vector<Tok>& out, std::string& err) {
        int line = 1;
        size_t i = 0, n = s_.size();
        while (i < n) {
            char c = s_[i];
            if (c == '\n') {
                ++line;
                ++i;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            if (c == '/' && i + 1 < n && s_[i + 1] == '/') {
                while (i < n && s_[i] != '\n') ++i;
                continue;
            }
            if (c == '/' && i + 1 < n && s_[i + 1] == '*') {
                size_t e = s_.find("*/", i + 2);
                if (e == std::string::npos) {
                    err = "unterminated comment";
                    return false;
                }
                for (size_t k = i; k < e; ++k) line += s_[k] == '\n';
                i = e + 2;
                continue;
            }
            Tok t;
            t.line = line;
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
                size_t b = i;
                while (i < n && (std::isalnum(static_cast<unsigned char>(s_[i])) || s_[i] == '_' || s_[i] == '$')) ++i;
                t.k = Tok::Ident;
                t.text = s_.substr(b, i - b);
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s_[i + 1])))) {
                size_t b = i;
                while (i < n && (std::isalnum(static_cast<unsigned char>(s_[i])) || s_[i] == '.' ||
                                 ((s_[i] == '-' || s_[i] == '+') && (s_[i - 1] == 'e' || s_[i - 1] == 'E'))))
                    ++i;
                t.k = Tok::Num;
                t.text = s_.substr(b, i - b);
            } else if (c == '"') {
                ++i;
                std::string v;
                bool closed = false;
                while (i < n) {
                    char d = s_[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    if (d == '\n') break;
                    if (d == '\\' && i < n) {
                        char e = s_[i++];
                        switch (e) {
                        case 'n': v += '\n'; break;
                        case 't': v += '\t'; break;
                        case 'r': v += '\r'; break;
                        default: v += e; break;  // \\ and \" and anything else taken as it stands
                        }
                        continue;
                    }
                    v += d;
                }
                if (!closed) {
                    err = "unterminated string on line " + std::to_string(line);
                    return false;
                }
                t.k = Tok::Str;
                t.text = std::move(v);
            } else {
                t.k = Tok::Punct;
                if (c == '=' && i + 1 < n && s_[i + 1] == '>') {
                    t.text = "=>";
                    i += 2;
                } else if (c == '<' && i + 1 < n && s_[i + 1] == '-') {
                    t.text = "<-";
                    i += 2;
                } else {
                    t.text = std::string(1, c);
                    ++i;
                }
            }
            out.push_back(std::move(t));
        }
        Tok e;
        e.line = line;
        out.push_back(e);
        return true;
    }

private:
    const std::string& s_;
};

const char* kPrims[] = {"int", "double", "real", "float", "long", "short", "byte", "char", "string", "str",
                        "ptr", "enum", "boolean"};

bool is_prim(const std::string& t) {
    for (const char* p : kPrims)
        if (t == p) return true;
    return false;
}

// The attributes V text may carry: flags on member declarations, function names on type definitions.
struct AttrRule {
    const char* name;
    bool on_type;      // written on a type definition (else on a member declaration)
    bool takes_name;   // "<name=F>" (else a flag without a value)
};
constexpr AttrRule kAttrRules[] = {
    {"notify", false, false}, {"output", false, false}, {"nosave", false, false},
    {"update", true, true},   {"delete", true, true},   {"struct", true, true},
};

// Empty when the attribute is allowed in its place, else why not.
std::string attr_problem(const std::string& key, const std::string& value, bool has_value, bool on_type) {
    for (const AttrRule& r : kAttrRules) {
        if (key != r.name) continue;
        if (r.on_type != on_type)
            return "attribute " + key + (r.on_type ? " belongs on a type definition" : " belongs on a member");
        if (r.takes_name && (!has_value || value.empty() || value[0] == '-'))
            return "attribute " + key + " needs a function name";
        if (!r.takes_name && has_value) return "attribute " + key + " takes no value";
        return {};
    }
    return "unknown attribute " + key;
}

// ---------------------------------------------------------------- parser

class Parser {
public:
    Parser(std::vector<Tok>& toks, std::string origin)
        : t_(toks), origin_(std::make_shared<const std::string>(std::move(origin))) {}

    bool ok = true;

    std::vector<StmtP> stmts(bool loader, bool until_brace) {
        std::vector<StmtP> out;
        for (;;) {
            if (at_end()) {
                if (until_brace) fail("missing '}'");
                return out;
            }
            if (is("}")) {
                if (!until_brace) {
                    fail("unexpected '}'");
                    ++p_;
                    continue;
                }
                return out;
            }
            if (is(";")) {
                ++p_;
                continue;
            }
            size_t start = p_;
            StmtP s = stmt(loader);
            if (s) {
                out.push_back(s);
            } else {
                ok = false;
                if (!dropped_) recover(start);
                dropped_ = false;
            }
        }
    }

    bool path_only(Path& out) {
        if (!path(out)) return false;
        return at_end();
    }

private:
    std::vector<Tok>& t_;
    size_t p_ = 0;
    std::shared_ptr<const std::string> origin_;
    int errors_ = 0;
    bool dropped_ = false;  // the failed statement was read to its end and left out whole

    const Tok& cur() const { return t_[p_]; }
    const Tok& peek(size_t k) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
    bool at_end() const { return cur().k == Tok::End; }
    bool is(const char* punct) const { return cur().k == Tok::Punct && cur().text == punct; }
    bool peek_is(size_t k, const char* punct) const { return peek(k).k == Tok::Punct && peek(k).text == punct; }
    bool accept(const char* punct) {
        if (!is(punct)) return false;
        ++p_;
        return true;
    }
    bool expect(const char* punct) {
        if (accept(punct)) return true;
        fail(std::string("expected '") + punct + "'");
        return false;
    }
    void fail(const std::string& what) {
        ok = false;
        ++errors_;
        kit_report("V text %s, line %d: %s near '%s'", origin_->c_str(), cur().line, what.c_str(), cur().text.c_str());
    }
    void fail_at(int line, const std::string& what) {
        ok = false;
        ++errors_;
        kit_report("V text %s, line %d: %s", origin_->c_str(), line, what.c_str());
    }
    StmtP new_stmt(Stmt::K k) {
        auto s = std::make_shared<Stmt>();
        s->k = k;
        s->line = cur().line;
        s->origin = origin_;
        return s;
    }
    // A statement that was read to its end but whose body failed: left out whole, nothing after it skipped.
    StmtP drop() {
        dropped_ = true;
        return nullptr;
    }
    // Skips to the end of the failed statement: past the next ';' at the same brace level.
    void recover(size_t start) {
        if (p_ == start && !at_end()) ++p_;
        int depth = 0;
        for (size_t k = start; k < p_; ++k) {
            if (t_[k].k == Tok::Punct && t_[k].text == "{") ++depth;
            if (t_[k].k == Tok::Punct && t_[k].text == "}") --depth;
        }
        while (!at_end()) {
            if (is("{")) ++depth;
            if (is("}")) {
                if (depth <= 0) return;
                --depth;
                ++p_;
                if (depth == 0 && is(";")) {
                    ++p_;
                    return;
                }
                continue;
            }
            if (is(";") && depth <= 0) {
                ++p_;
                return;
            }
            ++p_;
        }
    }

    bool path(Path& out) {
        for (;;) {
            if (accept("<-")) {
                out.push_back(Step{Step::Parent, 0, 0});
            } else if (cur().k == Tok::Ident) {
                out.push_back(Step{Step::Name, intern(cur().text), 0});
                ++p_;
            } else {
                fail("expected a name");
                return false;
            }
            while (accept("[")) {
                bool neg = accept("-");
                if (cur().k != Tok::Num) {
                    fail("expected an index");
                    return false;
                }
                xp_long v = std::strtoll(cur().text.c_str(), nullptr, 10);
                ++p_;
                if (!expect("]")) return false;
                out.push_back(Step{Step::Index, 0, neg ? -v : v});
            }
            if (!accept(".")) return true;
        }
    }

    ExprP primary() {
        auto e = std::make_shared<Expr>();
        if (accept("(")) {
            e = expr();
            if (!e || !expect(")")) return nullptr;
            return e;
        }
        if (accept("-")) {
            e->op = Expr::Neg;
            e->a = primary();
            return e->a ? e : nullptr;
        }
        if (cur().k == Tok::Num) {
            e->op = Expr::Num;
            e->num = std::strtod(cur().text.c_str(), nullptr);
            ++p_;
            return e;
        }
        e->op = Expr::Ref;
        if (!path(e->path)) return nullptr;
        return e;
    }
    ExprP term() {
        ExprP a = primary();
        while (a && (is("*") || is("/"))) {
            auto e = std::make_shared<Expr>();
            e->op = is("*") ? Expr::Mul : Expr::Div;
            ++p_;
            e->a = a;
            e->b = primary();
            if (!e->b) return nullptr;
            a = e;
        }
        return a;
    }
    ExprP expr() {
        ExprP a = term();
        while (a && (is("+") || is("-"))) {
            auto e = std::make_shared<Expr>();
            e->op = is("+") ? Expr::Add : Expr::Sub;
            ++p_;
            e->a = a;
            e->b = term();
            if (!e->b) return nullptr;
            a = e;
        }
        return a;
    }

    bool value(Value& v) {
        if (cur().k == Tok::Str) {
            v.k = Value::Str;
            v.str = cur().text;
            ++p_;
            return true;
        }
        bool neg = false;
        if (is("-") && peek(1).k == Tok::Num) {
            neg = true;
            ++p_;
        }
        if (cur().k == Tok::Num) {
            v.k = Value::Num;
            const std::string& s = cur().text;
            char* end = nullptr;
            v.num = std::strtod(s.c_str(), &end);
            if (end == s.c_str() || *end) {
                fail("bad number");
                return false;
            }
            if (neg) v.num = -v.num;
            v.integral = s.find_first_of(".eE") == std::string::npos;
            ++p_;
            return true;
        }
        if (accept("{")) {
            if (cur().k == Tok::Ident && peek_is(1, "=")) {
                v.k = Value::Members;
                for (;;) {
                    if (cur().k != Tok::Ident) {
                        fail("expected a member name");
                        return false;
                    }
                    uint32_t m = intern(cur().text);
                    ++p_;
                    if (!expect("=")) return false;
                    Value mv;
                    if (!value(mv)) return false;
                    v.members.emplace_back(m, std::move(mv));
                    if (accept(",")) continue;
                    return expect("}");
                }
            }
            v.k = Value::List;
            if (accept("}")) return true;
            for (;;) {
                Value item;
                if (!value(item)) return false;
                v.items.push_back(std::move(item));
                if (accept(",")) continue;
                return expect("}");
            }
        }
        fail("expected a value");
        return false;
    }

    // "<a, b=v, ...>": every attribute is checked against the ones allowed in its place (a type definition
    // or a member declaration). A wrong one is reported and counts as an error of the statement, which is
    // read on so that its other faults are reported too; false only when the list itself is malformed.
    bool attrs(std::map<std::string, std::string>& out, bool on_type) {
        if (!accept("<")) return true;
        for (;;) {
            if (cur().k != Tok::Ident) {
                fail("expected an attribute");
                return false;
            }
            std::string k = cur().text, v = "1";
            int line = cur().line;
            bool has_value = false;
            ++p_;
            if (accept("=")) {
                bool neg = accept("-");
                if (cur().k == Tok::End || cur().k == Tok::Punct) {
                    fail("expected an attribute value");
                    return false;
                }
                v = (neg ? "-" : "") + cur().text;
                has_value = true;
                ++p_;
            }
            std::string problem = attr_problem(k, v, has_value, on_type);
            if (!problem.empty()) fail_at(line, problem);
            out[k] = v;
            if (accept(",")) continue;
            return expect(">");
        }
    }

    bool body(Stmt& s, bool loader) {
        if (!accept("{")) return true;
        s.has_body = true;
        s.body = stmts(loader && false, true);
        if (!expect("}")) return false;
        return true;
    }

    bool end_stmt(bool after_body) {
        if (accept(";")) return true;
        if (after_body && (is("}") || at_end() || cur().k == Tok::Ident || is("-"))) return true;
        fail("expected ';'");
        return false;
    }

    bool link_or_value(Stmt& s) {
        bool constant = cur().k == Tok::Num || cur().k == Tok::Str || is("{") || (is("-") && peek(1).k == Tok::Num);
        if (constant) {
            s.has_value = true;
            return value(s.value);
        }
        s.has_link = true;
        return path(s.link);
    }

    StmtP stmt(bool loader) {
        StmtP s = new_stmt(Stmt::Decl);
        if (is("-") && peek(1).k == Tok::Ident) {
            ++p_;
            s->k = Stmt::Destroy;
            if (!path(s->path)) return nullptr;
            return end_stmt(false) || at_end() ? s : nullptr;
        }
        if (cur().k == Tok::Ident && loader &&
            (cur().text == "group" || cur().text == "module" || cur().text == "macro") && peek(1).k == Tok::Ident &&
            (peek_is(2, ":") || peek_is(2, "<") || peek_is(2, "{") || peek_is(2, ";")))
            return define();
        if (cur().k == Tok::Ident && (peek(1).k == Tok::Ident || peek_is(1, "&"))) return decl(loader);
        if (!path(s->path)) return nullptr;
        if (accept("=")) {
            s->k = Stmt::Assign;
            s->has_value = true;
            if (!value(s->value)) return nullptr;
            return end_stmt(false) ? s : nullptr;
        }
        if (accept("=>")) {
            s->k = Stmt::Link;
            if (!link_or_value(*s)) return nullptr;
            return end_stmt(false) ? s : nullptr;
        }
        if (is("{")) {
            s->k = Stmt::Open;
            if (!body(*s, false)) return nullptr;
            return end_stmt(true) ? s : nullptr;
        }
        fail("expected '=', '=>' or '{'");
        return nullptr;
    }

    StmtP define() {
        int errors = errors_;
        StmtP s = new_stmt(Stmt::Define);
        auto def = std::make_unique<TypeDef>();
        const std::string& kw = cur().text;
        def->k = kw == "module" ? TypeDef::Module : kw == "macro" ? TypeDef::Macro : TypeDef::Group;
        ++p_;
        def->name = cur().text;
        ++p_;
        std::vector<std::string> base_names;
        if (accept(":")) {
            for (;;) {
                if (cur().k != Tok::Ident) {
                    fail("expected a base type");
                    return nullptr;
                }
                base_names.push_back(cur().text);
                ++p_;
                if (!accept(",")) break;
            }
        }
        if (!attrs(def->attrs, true)) return nullptr;
        for (auto& b : base_names) {
            const TypeDef* bt = find_type(b);
            if (!bt) {
                fail("unknown base type " + b);
                return nullptr;
            }
            def->bases.push_back(bt);
            if (bt->k == TypeDef::Module) def->k = TypeDef::Module;
        }
        if (accept("{")) {
            def->body = stmts(false, true);
            if (!expect("}")) return nullptr;
        }
        if (!end_stmt(true)) return nullptr;
        if (errors_ != errors) return drop();  // a type is defined whole or not at all
        // registered at once so later definitions of the same text can use it; a type defined again keeps
        // its earlier definition alive for the types and objects made from it
        auto& types = S().types;
        auto it = types.find(def->name);
        if (it != types.end()) S().anon_types.push_back(std::move(it->second));
        TypeDef* raw = def.get();
        types[def->name] = std::move(def);
        s->def = raw;
        return s;
    }

    StmtP decl(bool) {
        int errors = errors_;
        StmtP s = new_stmt(Stmt::Decl);
        s->type_name = cur().text;
        ++p_;
        if (accept("&")) s->is_ref = true;
        if (cur().k != Tok::Ident) {
            fail("expected a name");
            return nullptr;
        }
        s->name = intern(cur().text);
        ++p_;
        while (accept("[")) {
            s->has_dims = true;
            if (accept("]")) {
                if (s->is_ref) s->ref_list = true;
                s->dims.push_back(nullptr);
                continue;
            }
            ExprP e = expr();
            if (!e || !expect("]")) return nullptr;
            s->dims.push_back(e);
        }
        if (!attrs(s->attrs, false)) return nullptr;
        if (accept("=")) {
            s->has_value = true;
            if (!value(s->value)) return nullptr;
        } else if (accept("=>")) {
            if (!link_or_value(*s)) return nullptr;
        }
        if (s->type_name == "group" && is("{")) {
            // inline group type
            auto def = std::make_unique<TypeDef>();
            def->name = "";
            ++p_;
            def->body = stmts(false, true);
            if (!expect("}")) return nullptr;
            s->inline_type = def.get();
            S().anon_types.push_back(std::move(def));
            if (!end_stmt(true)) return nullptr;
            return errors_ == errors ? s : drop();  // declared whole or not at all
        }
        if (!body(*s, false)) return nullptr;
        if (!end_stmt(s->has_body)) return nullptr;
        return errors_ == errors ? s : drop();
    }
};

// ---------------------------------------------------------------- executor

// Failed statements and module set-ups, counted across nested runs (group-array elements run their own), so a
// declaration can tell whether anything inside it failed.
uint64_t g_failures = 0;
// Above 0 while a type's body is tried out in a scratch object: modules get no functions, nothing is bound or
// queued, and every group array gets one element so its element body is tried too.
int g_checking = 0;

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
    if (g_checking) return;
    std::string upd = attr_of(t, "update"), del = attr_of(t, "delete"), str = attr_of(t, "struct");
    auto need = [&](const std::string& n) -> void* {
        void* f = named_func(n);
        if (!f) {
            kit_report("module %s: function %s is not registered", t->name.c_str(), n.c_str());
            ctx.ok = false;
            ++g_failures;
        }
        return f;
    };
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
    if (!m.update && !m.s_update && !t->name.empty())
        m.c_update = reinterpret_cast<OMXupd_func>(named_func(t->name + "__upd__stub"));
}

Kind prim_kind(const std::string& t, bool array, int& dtype) {
    dtype = DTYPE_INT;
    if (t == "string" || t == "str") return array ? Kind::StrArray : Kind::Str;
    if (t == "ptr") return Kind::Ptr;
    if (t == "double" || t == "real") {
        dtype = DTYPE_DOUBLE;
        return array ? Kind::Array : Kind::Real;
    }
    if (t == "float") {
        dtype = DTYPE_FLOAT;
        return array ? Kind::Array : Kind::Real;
    }
    if (t == "long") {
        dtype = DTYPE_LONG;
        return array ? Kind::Array : Kind::Long;
    }
    if (t == "short") dtype = DTYPE_SHORT;
    if (t == "byte") dtype = DTYPE_BYTE;
    if (t == "char") dtype = DTYPE_CHAR;
    return array ? Kind::Array : Kind::Int;
}

void mark(Obj* o, bool notify) {
    if (notify)
        touch(o);
    else
        stamp_quiet(o);
}

bool num_into(Obj* o, const Value& v) {
    if (v.k != Value::Num) return false;
    switch (o->kind) {
    case Kind::Int:
    case Kind::Long: {
        if (!std::isfinite(v.num)) return false;
        double t = std::trunc(v.num);
        double lim = o->kind == Kind::Int ? 2147483647.0 : 9.2e18;
        if (t > lim || t < -lim - 1) return false;
        o->ival = static_cast<int64_t>(t);
        break;
    }
    case Kind::Real: o->rval = v.num; break;
    default: return false;
    }
    o->has_value = true;
    if (o->elem_of) elem_store(o);
    return true;
}

bool assign_value(Obj* target, const Value& v, bool notify) {
    Obj* o = deref(target);
    if (!o) return false;
    switch (o->kind) {
    case Kind::Int:
    case Kind::Long:
    case Kind::Real:
        if (!num_into(o, v)) return false;
        break;
    case Kind::Str:
        if (v.k != Value::Str) return false;
        o->sval = v.str;
        o->has_value = true;
        break;
    case Kind::Array: {
        std::vector<double> vals;
        if (v.k == Value::Num) {
            vals.push_back(v.num);
        } else if (v.k == Value::List) {
            for (auto& it : v.items) {
                if (it.k != Value::Num) return false;
                vals.push_back(it.num);
            }
        } else {
            return false;
        }
        ArrayStore& a = *o->arr;
        if (a.dims.empty()) {
            array_resize(o, 0);
            array_resize(o, static_cast<xp_long>(vals.size()));
        } else if (!ensure_size(o)) {
            return false;
        }
        xp_long n = std::min<xp_long>(a.count, static_cast<xp_long>(vals.size()));
        if (v.k == Value::Num) n = 0;
        convert(vals.data(), DTYPE_DOUBLE, a.data, a.type, n);
        if (v.k == Value::Num)  // one number fills the whole array
            for (xp_long i = 0; i < a.count; ++i)
                convert(vals.data(), DTYPE_DOUBLE, static_cast<char*>(a.data) + i * dtype_size(a.type), a.type, 1);
        break;
    }
    case Kind::StrArray: {
        if (v.k != Value::List) return false;
        for (auto& it : v.items)
            if (it.k != Value::Str) return false;
        if (o->str_dims.empty())
            o->strs.resize(v.items.size());
        else if (!ensure_size(o))
            return false;
        for (size_t i = 0; i < v.items.size() && i < o->strs.size(); ++i) o->strs[i] = v.items[i].str;
        break;
    }
    case Kind::GroupArray: {
        if (v.k != Value::List) return false;
        if (o->str_dims.empty()) array_resize(o, static_cast<xp_long>(v.items.size()));
        ensure_size(o);
        bool ok = true;
        for (size_t i = 0; i < v.items.size() && i < o->kids.size(); ++i)
            ok = assign_value(at(o->kids[i].second), v.items[i], notify) && ok;
        if (!ok) return false;
        break;
    }
    case Kind::Group:
    case Kind::Module: {
        if (v.k != Value::Members) return false;
        bool ok = true;
        for (auto& m : v.members) {
            Obj* c = child(o, m.first);
            ok = c && assign_value(c, m.second, notify) && ok;
        }
        return ok;
    }
    default:
        return false;
    }
    mark(o, notify);
    return true;
}

// Reports with the statement's own text and line: a type's body statement names the text that defined it.
void report_stmt(ExecCtx& ctx, const Stmt& s, const std::string& what) {
    ctx.ok = false;
    ++g_failures;
    const std::string& origin = s.origin ? *s.origin : ctx.origin;
    kit_report("V text %s, line %d: %s", origin.c_str(), s.line, what.c_str());
}

bool is_kind_word(const std::string& t) { return t == "group" || t == "module" || t == "macro"; }

void exec_decl(Obj* scope, const Stmt& s, ExecCtx& ctx, int type_depth);

void exec_one(Obj* scope, const Stmt& s, ExecCtx& ctx, int type_depth) {
    bool notify = type_depth == 0;
    switch (s.k) {
    case Stmt::Define:
        if (!ctx.loader) report_stmt(ctx, s, "type definitions are only allowed at the top level");
        return;
    case Stmt::Decl:
        exec_decl(scope, s, ctx, type_depth);
        return;
    case Stmt::Assign: {
        Obj* o = resolve_path(scope, s.path, false);
        if (!o) return report_stmt(ctx, s, "unknown member " + name_str(s.path.back().name));
        if (!assign_value(o, s.value, notify))
            return report_stmt(ctx, s, "value does not fit member " + name_str(o->name));
        return;
    }
    case Stmt::Link: {
        Obj* o = resolve_path(scope, s.path, false);
        if (!o) {
            if (s.path.size() != 1 || s.path[0].op != Step::Name || !scope)
                return report_stmt(ctx, s, "unknown member");
            o = create(scope, s.path[0].name, Kind::Ref);
            o->linked = true;
        }
        if (s.has_link) {
            o->target = OMnull_obj;
            o->link_path = s.link;
            o->linked = true;
            if (!deref(o)) S().unresolved.push_back(o->self);  // resolves now when it can
            mark(o, notify);
            return;
        }
        // a constant cuts the link and gives the member its own value
        if (o->kind == Kind::Ref) {
            const Value& v = s.value;
            if (v.k == Value::Num) o->kind = v.integral ? Kind::Int : Kind::Real;
            else if (v.k == Value::Str) o->kind = Kind::Str;
            else if (v.k == Value::List) {
                o->kind = Kind::Array;
                o->arr = std::make_unique<ArrayStore>();
                o->arr->type = DTYPE_DOUBLE;
            } else return report_stmt(ctx, s, "value does not fit member " + name_str(o->name));
        }
        o->linked = false;
        o->target = OMnull_obj;
        o->link_path.clear();
        if (!assign_value(o, s.value, notify))
            return report_stmt(ctx, s, "value does not fit member " + name_str(o->name));
        return;
    }
    case Stmt::Open: {
        Obj* o = deref(resolve_path(scope, s.path, false));
        if (!o) return report_stmt(ctx, s, "unknown object " + name_str(s.path.back().name));
        for (auto& b : s.body) exec_one(o, *b, ctx, type_depth);
        return;
    }
    case Stmt::Destroy: {
        Obj* o = resolve_path(scope, s.path, false);
        if (!o || o == scope || o->self == S().root) return report_stmt(ctx, s, "nothing to destroy");
        Obj* parent = at(o->parent);
        destroy(o);
        if (parent) mark(parent, notify);
        return;
    }
    }
}

void exec_decl(Obj* scope, const Stmt& s, ExecCtx& ctx, int type_depth) {
    bool in_type = type_depth > 0;
    Obj* existing = child(scope, s.name);
    if (existing) {
        if (!in_type) return report_stmt(ctx, s, "name already taken: " + name_str(s.name));
        // a derived type's declaration replaces the base's member
        destroy(existing);
    }
    const TypeDef* t = s.inline_type ? s.inline_type : nullptr;
    if (!t && !s.is_ref && !is_prim(s.type_name)) {
        t = find_type(s.type_name);
        if (!t) return report_stmt(ctx, s, "unknown type " + s.type_name);
    }
    if (s.is_ref && !is_prim(s.type_name) && !is_kind_word(s.type_name) && !find_type(s.type_name))
        return report_stmt(ctx, s, "unknown type " + s.type_name);
    // the object is declared whole or not at all: a failure anywhere inside it removes it again
    uint64_t failures = g_failures;
    size_t created = ctx.created.size();
    size_t unresolved = S().unresolved.size();
    Obj* o = nullptr;
    if (s.is_ref) {
        o = create(scope, s.name, s.ref_list ? Kind::RefList : Kind::Ref);
        o->linked = true;
    } else if (t) {
        if (s.has_dims) {
            o = create(scope, s.name, Kind::GroupArray);
            o->type = t;
            for (auto& d : s.dims)
                if (d) o->str_dims.push_back(d);
            if (s.has_body) o->elem_body = s.body;
        } else {
            o = create(scope, s.name, Kind::Group);
            instantiate_new(o, t, ctx);
            ctx.created.push_back(o->self);
        }
    } else {
        int dtype;
        Kind k = prim_kind(s.type_name, s.has_dims, dtype);
        o = create(scope, s.name, k);
        if (k == Kind::Array) {
            o->arr->type = dtype;
            bool fixed = true;
            for (auto& d : s.dims) {
                if (d) o->arr->dims.push_back(d);
                fixed = fixed && d && d->op == Expr::Num;
            }
            o->arr->fixed = fixed && !o->arr->dims.empty();
        } else if (k == Kind::StrArray) {
            for (auto& d : s.dims)
                if (d) o->str_dims.push_back(d);
        }
    }
    if (s.attrs.count("notify")) {
        o->notify = true;
        if (Obj* m = module_of(scope)) o->notify_of = m->self;
    }
    if (s.attrs.count("output")) o->output = true;
    if (s.attrs.count("nosave")) {
        o->nosave = true;
        o->atts |= OM_OBJ_NOSAVE;
    }
    if (o->kind == Kind::Array || o->kind == Kind::StrArray || o->kind == Kind::GroupArray) ensure_size(o);
    if (s.has_link) {
        o->link_path = s.link;
        o->linked = true;
        if (!deref(o)) S().unresolved.push_back(o->self);
    }
    if (s.has_value && !assign_value(o, s.value, false))
        report_stmt(ctx, s, "value does not fit member " + name_str(s.name));
    if (s.has_body && o->kind != Kind::GroupArray)
        for (auto& b : s.body) exec_one(o, *b, ctx, type_depth);
    if (g_checking && o->kind == Kind::GroupArray && o->kids.empty() && (o->type || !o->elem_body.empty()))
        array_resize(o, 1);  // tries the element type and the element body
    if (g_failures != failures) {
        destroy(o);
        if (ctx.created.size() > created) ctx.created.resize(created);
        if (S().unresolved.size() > unresolved) S().unresolved.resize(unresolved);
        ctx.ok = false;
        return;
    }
    if (o->kind == Kind::Ptr) o->has_value = true;
    stamp_quiet(o);
}

// Tries a type's body where it is defined: instantiates it in a scratch object that belongs to no tree, with
// no functions, bindings or first updates, and removes it again. What fails is reported by the failing
// statement with its own text and line.
}  // namespace

void check_type(const TypeDef& t, ExecCtx& ctx) {
    auto& st = S();
    size_t unresolved = st.unresolved.size();
    uint64_t failures = g_failures;
    ++g_checking;
    Obj* scratch = create(nullptr, intern(t.name), Kind::Group);
    ExecCtx c;
    c.origin = ctx.origin;
    instantiate_new(scratch, &t, c);
    destroy(scratch);
    --g_checking;
    if (st.unresolved.size() > unresolved) st.unresolved.resize(unresolved);
    if (g_failures != failures) ctx.ok = false;
}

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

}  // namespace

const TypeDef* find_type(const std::string& name) {
    auto& t = S().types;
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second.get();
}

std::vector<StmtP> parse_v(const std::string& text, const std::string& origin, bool loader, bool& ok) {
    std::vector<Tok> toks;
    std::string err;
    if (!Lexer(text).run(toks, err)) {
        kit_report("V text %s: %s", origin.c_str(), err.c_str());
        ok = false;
        return {};
    }
    Parser p(toks, origin);
    auto out = p.stmts(loader, false);
    ok = p.ok;
    return out;
}

bool parse_path_text(const std::string& text, Path& out) {
    std::vector<Tok> toks;
    std::string err;
    if (!Lexer(text).run(toks, err)) return false;
    Parser p(toks, "path");
    int saved = ERRerror_squashed;
    ERRerror_squashed = 1;
    bool ok = p.path_only(out);
    ERRerror_squashed = saved;
    return ok;
}

void instantiate(Obj* o, const TypeDef* t, ExecCtx& ctx) {
    for (auto* b : t->bases) instantiate(o, b, ctx);
    for (auto& s : t->body) exec_one(o, *s, ctx, 1);
    o->type = t;
}

void instantiate_new(Obj* o, const TypeDef* t, ExecCtx& ctx) {
    if (is_module_type(t)) setup_module(o, t, ctx);
    instantiate(o, t, ctx);
}

void exec_stmts(Obj* scope, const std::vector<StmtP>& stmts, ExecCtx& ctx) {
    for (auto& s : stmts) exec_one(scope, *s, ctx, 0);
}

namespace {

// Links that can resolve now, then the bindings (__inst) of the new objects, then (when asked) their modules'
// first updates.
void finish_objects(ExecCtx& ctx, bool first_updates) {
    auto& st = S();
    if (g_checking) {
        ctx.created.clear();
        return;
    }
    auto pending = std::move(st.unresolved);
    st.unresolved.clear();
    for (auto slot : pending) {
        Obj* l = at(slot);
        if (l && l->linked && !l->link_path.empty() && !deref(l)) st.unresolved.push_back(slot);
    }
    auto created = std::move(ctx.created);
    ctx.created.clear();
    for (auto slot : created)
        if (Obj* o = at(slot); o && !o->binding) bind(o);
    if (!first_updates) return;
    for (auto slot : created)
        if (Obj* o = at(slot); o && o->mod) {
            o->mod->last_seq = 0;
            queue_module(o, OM_EVENT_INST);
        }
}

}  // namespace

void finish_created(ExecCtx& ctx) { finish_objects(ctx, true); }

// The functions a loaded module type names: its update (or its class's update stub when it names none), its
// delete function and its structure descriptor.
std::vector<std::string> module_functions(const TypeDef& t) {
    std::vector<std::string> out;
    std::string upd = attr_of(&t, "update"), del = attr_of(&t, "delete"), str = attr_of(&t, "struct");
    out.push_back(upd.empty() ? t.name + "__upd__stub" : upd);
    if (!del.empty()) out.push_back(del);
    if (!str.empty()) out.push_back(str);
    return out;
}

int instantiate_scratch(const std::string& type_name) {
    const TypeDef* t = find_type(type_name);
    if (!t) {
        kit_report("type %s is not defined", type_name.c_str());
        return 0;
    }
    uint64_t failures = g_failures;
    ExecCtx ctx;
    ctx.origin = "scratch";
    Obj* scratch = create(nullptr, intern("scratch"), Kind::Group);
    Obj* o = create(scratch, intern(type_name), Kind::Group);
    instantiate_new(o, t, ctx);
    ctx.created.push_back(o->self);
    finish_objects(ctx, false);
    destroy(scratch);
    return g_failures == failures ? 1 : 0;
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

int kz::kit::check_type_functions(std::vector<std::string>* missing) {
    ensure_init();
    std::set<std::string> lost;
    for (auto& t : S().types)
        if (is_module_type(t.second.get()))
            for (auto& f : module_functions(*t.second))
                if (!named_func(f)) lost.insert(f);
    if (missing) missing->assign(lost.begin(), lost.end());
    return lost.empty() ? 1 : 0;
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
