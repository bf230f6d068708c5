// V text: the parser. Turns tokens into statements (declarations, assignments, links, opened objects, destroys,
// type definitions), checks every attribute against its place, and registers each type it reads whole.
#include <algorithm>
#include <cstdlib>

#include "vparse_internal.h"

namespace kz::kit::detail {

namespace {

// The attributes V text may carry: flags on member declarations, function names on type definitions.
struct AttrRule {
    const char* name;
    bool on_type;      // written on a type definition (else on a member declaration)
    bool takes_name;   // "<name=F>" (else a flag without a value)
};
// Place and value form are both checked from this table, so a new attribute needs a row here to be
// accepted.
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
        // attrs() puts a minus sign in front of the value it belongs to, so "<update=-1>" arrives
        // as "-1" and is refused here.
        if (r.takes_name && (!has_value || value.empty() || value[0] == '-'))
            return "attribute " + key + " needs a function name";
        if (!r.takes_name && has_value) return "attribute " + key + " takes no value";
        return {};
    }
    return "unknown attribute " + key;
}

// Recursive descent over the tokens with one cursor, p_. A method that cannot go on reports
// through fail and returns false or null; the callers pass that up to the nearest stmts, which
// skips the rest of the statement and reads on. Faults that do not stop the reading, and faults
// inside bodies, show only in errors_, so define and decl compare that count to decide whether to
// keep what they read.
class Parser {
public:
    Parser(std::vector<Tok>& toks, std::string origin)
        : t_(toks), origin_(std::make_shared<const std::string>(std::move(origin))) {}

    // Turns false at the first fault and stays so, while the statements that were read well are
    // still returned.
    bool ok = true;

    // Reads statements up to the End token, or up to the '}' of a body, which is left for the
    // caller to take. A failed statement is missing from the result but does not end the list.
    std::vector<StmtP> stmts(bool loader, bool until_brace) {
        std::vector<StmtP> out;
        // A body counts as a level, the top of the text does not.
        Nest nest(*this, until_brace);
        if (!nest.ok) return out;
        for (;;) {
            if (at_end()) {
                if (until_brace) fail("missing '}'");
                return out;
            }
            if (is("}")) {
                if (!until_brace) {
                    fail("unexpected '}'");
                    // Must step over the stray brace, or the loop would meet the same token
                    // forever.
                    ++p_;
                    continue;
                }
                return out;
            }
            if (is(";")) {
                ++p_;
                continue;
            }
            // Kept so that recover can count the braces the statement opened before it failed.
            size_t start = p_;
            StmtP s = stmt(loader);
            if (s) {
                out.push_back(s);
            } else {
                ok = false;
                // A dropped statement has already been read past its end; recovering here would
                // swallow the good statement after it.
                if (!dropped_) recover(start);
                dropped_ = false;
            }
        }
    }

    // Tokens left over after the path make it false: "a.b[2]" passes, "a.b = 3" stops at '='.
    bool path_only(Path& out) {
        if (!path(out)) return false;
        return at_end();
    }

private:
    // Must end with an End token: cur, peek and the loops that stop at at_end rely on it.
    std::vector<Tok>& t_;
    size_t p_ = 0;
    std::shared_ptr<const std::string> origin_;
    // Only grows. define and decl note it at their start and compare at their end to see whether
    // anything inside them failed.
    int errors_ = 0;
    bool dropped_ = false;  // the failed statement was read to its end and left out whole
    int depth_ = 0;         // bodies, value lists, parentheses and signs open around the current token
    bool too_deep_ = false;  // the text went deeper than kNesting there: nothing after it is read or reported

    // One level of nesting while it is read. Each level is a call of the parser (and of the executor after it), so
    // a text nested deeper than kNesting is refused where it does, and the rest of it is left unread.
    struct Nest {
        Parser& p;
        bool counts;
        bool ok = true;
        Nest(Parser& parser, bool level = true) : p(parser), counts(level) {
            // The level is counted even when it is refused, because the destructor takes it off
            // either way. With 200 levels open, the next one makes 201 and is refused.
            if (!counts || ++p.depth_ <= kNesting) return;
            // Comes before the two lines below: fail is silent once too_deep_ is set, and it names
            // the token under the cursor, which is about to move.
            p.fail("nesting deeper than " + std::to_string(kNesting) + " levels");
            p.too_deep_ = true;
            p.p_ = p.t_.size() - 1;  // the End token
            ok = false;
        }
        ~Nest() {
            if (counts) --p.depth_;
        }
    };

    const Tok& cur() const { return t_[p_]; }
    // Looking ahead past the last token gives the End token, so callers need no bounds check.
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
        // The fault is counted before this return, so a statement cut off by the nesting limit is
        // still dropped although nothing more is printed.
        if (too_deep_) return;
        kit_report("V text %s, line %d: %s near '%s'", origin_->c_str(), cur().line, what.c_str(), cur().text.c_str());
    }
    // For a fault noticed after the cursor has moved on: the caller passes the line it saved, and
    // no nearby token is quoted.
    void fail_at(int line, const std::string& what) {
        ok = false;
        ++errors_;
        if (too_deep_) return;
        kit_report("V text %s, line %d: %s", origin_->c_str(), line, what.c_str());
    }
    // Call it before taking the statement's first token, since the line comes from the cursor. The
    // origin is shared, so it outlives the parser along with the statements.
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
        if (too_deep_) return;  // nothing after it is read
        // A statement that failed on its very first token has moved nothing; taking one token here
        // keeps stmts from trying it again without end.
        if (p_ == start && !at_end()) ++p_;
        // Finds how many braces are open where the statement failed. For "a = {1, x};" the fault
        // is at x with depth 1, so the '}' brings it to 0 and the ';' after it ends the skipping.
        int depth = 0;
        for (size_t k = start; k < p_; ++k) {
            if (t_[k].k == Tok::Punct && t_[k].text == "{") ++depth;
            if (t_[k].k == Tok::Punct && t_[k].text == "}") --depth;
        }
        while (!at_end()) {
            if (is("{")) ++depth;
            if (is("}")) {
                // This brace closes the body around the failed statement, so it is left for stmts.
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

    // Appends one step for each part: "a.b[2]" gives Name a, Name b, Index 2, and "<-.c" gives
    // Parent, Name c. On failure out keeps the steps read so far.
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
                // The lexer never joins a leading minus to a number, so "[-1]" arrives as two
                // tokens and the sign is put back here.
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
            Nest nest(*this);
            if (!nest.ok) return nullptr;
            e = expr();
            if (!e || !expect(")")) return nullptr;
            return e;
        }
        // The sign takes just the next primary, so "-a*b" is (-a)*b. Each sign opens a level, so a
        // long row of them meets the nesting limit too.
        if (accept("-")) {
            Nest nest(*this);
            if (!nest.ok) return nullptr;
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
    // One level of left-associative operators over operands read by `operand`.
    ExprP binary(ExprP (Parser::*operand)(), const char* op1, Expr::Op e1, const char* op2, Expr::Op e2) {
        ExprP a = (this->*operand)();
        while (a && (is(op1) || is(op2))) {
            auto e = std::make_shared<Expr>();
            // The operator has to be read before the cursor moves past it.
            e->op = is(op1) ? e1 : e2;
            ++p_;
            e->a = a;
            e->b = (this->*operand)();
            if (!e->b) return nullptr;
            // The result becomes the left operand of the next round: "a-b-c" is built as (a-b)-c.
            a = e;
        }
        return a;
    }
    // Products are the operands of sums, which gives the usual precedence: "1+2*3" is Add(1,
    // Mul(2, 3)).
    ExprP term() { return binary(&Parser::primary, "*", Expr::Mul, "/", Expr::Div); }
    ExprP expr() { return binary(&Parser::term, "+", Expr::Add, "-", Expr::Sub); }

    // Reads a constant: a string, a number with an optional minus, or a braced list or set of
    // members, whose elements are read by calling itself. Paths are not values; link_or_value
    // handles those.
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
            // The whole token has to be a number: for "12ab" the conversion stops at 'a' and the
            // value is refused.
            if (end == s.c_str() || *end) {
                fail("bad number");
                return false;
            }
            if (neg) v.num = -v.num;
            // Judged by the spelling, not the size: "3" is integral, "3.0" and "1e3" are not.
            v.integral = s.find_first_of(".eE") == std::string::npos;
            ++p_;
            return true;
        }
        if (accept("{")) {
            Nest nest(*this);
            if (!nest.ok) return false;
            // The token after the first name tells the two braced forms apart: "{x = 1}" holds
            // members, "{1, 2}" is a list. "{}" falls through to the empty list.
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
                    // Members are kept in written order, and a name given twice is kept twice.
                    v.members.push_back({m, std::move(mv)});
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
                // A comma promises another item, so "{1,}" fails at the '}' with "expected a
                // value".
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
        // No list at all is fine and leaves out as it was.
        if (!accept("<")) return true;
        for (;;) {
            if (cur().k != Tok::Ident) {
                fail("expected an attribute");
                return false;
            }
            // A flag without a value is stored as "1".
            std::string k = cur().text, v = "1";
            // Saved because the cursor is past the attribute by the time its fault is known.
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
            // Stored even when faulty, as the error count already keeps the statement out. When a
            // name is repeated, the last value stands.
            out[k] = v;
            if (accept(",")) continue;
            return expect(">");
        }
    }

    // The body is optional: without a '{' this succeeds and has_body keeps its value, which decl
    // later passes to end_stmt.
    bool body(Stmt& s, bool loader) {
        if (!accept("{")) return true;
        s.has_body = true;
        // The first argument is false whatever loader is, so named types are defined at the top of
        // a text only; inside a body "group x {" declares a member with an inline type.
        s.body = stmts(loader && false, true);
        if (!expect("}")) return false;
        return true;
    }

    bool end_stmt(bool after_body) {
        if (accept(";")) return true;
        // After a body the ';' may be left out when the next token closes the block, ends the
        // text, or is a name or '-' that can start a statement.
        if (after_body && (is("}") || at_end() || cur().k == Tok::Ident || is("-"))) return true;
        fail("expected ';'");
        return false;
    }

    bool link_or_value(Stmt& s) {
        // A minus marks a constant only before a number. Thus "=> -2" stores a value and "=> a.b"
        // a link, while "=> -x" goes to path and fails there.
        bool constant = cur().k == Tok::Num || cur().k == Tok::Str || is("{") || (is("-") && peek(1).k == Tok::Num);
        if (constant) {
            s.has_value = true;
            return value(s.value);
        }
        s.has_link = true;
        return path(s.link);
    }

    // Picks the form by looking ahead, and the order of the tests matters: the leading minus, then
    // definitions, then declarations, and last the forms that begin with a path.
    StmtP stmt(bool loader) {
        StmtP s = new_stmt(Stmt::Decl);
        if (is("-") && peek(1).k == Tok::Ident) {
            ++p_;
            s->k = Stmt::Destroy;
            if (!path(s->path)) return nullptr;
            return end_stmt(false) || at_end() ? s : nullptr;
        }
        // The token after the name separates a definition from a member that merely has the type
        // group: "group g {" defines a type at the top of a loader text, "group g[3]" and "group g
        // => a" go on to decl.
        if (cur().k == Tok::Ident && loader &&
            (cur().text == "group" || cur().text == "module" || cur().text == "macro") && peek(1).k == Tok::Ident &&
            (peek_is(2, ":") || peek_is(2, "<") || peek_is(2, "{") || peek_is(2, ";")))
            return define();
        // Has to come before path, which would take the type name for the start of a path.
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

    // Reads a named type, and registers it only after its body and end were read without a fault.
    // Until then the local pointer owns it, so each early return discards it.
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
            // Bases must be registered already, by an earlier text or earlier in this one. The
            // pointer is kept, so defining the base again later does not change this type.
            const TypeDef* bt = find_type(b);
            if (!bt) {
                fail("unknown base type " + b);
                return nullptr;
            }
            def->bases.push_back(bt);
            // One more than the deepest base, so the longest chain decides, not the number of
            // bases.
            def->derived = std::max(def->derived, bt->derived + 1);
            // Capped just above the limit: a sum of 4200 is kept as 4097, which the check below
            // still refuses, and many bases cannot overflow the count.
            def->reached = std::min(def->reached + bt->reached, kTypeReach + 1);
            // One module base is enough to make the type a module, whichever keyword it was
            // written with.
            if (bt->k == TypeDef::Module) def->k = TypeDef::Module;
        }
        if (def->derived > kTypeNesting) {
            fail("bases deeper than " + std::to_string(kTypeNesting) + " levels");
            return nullptr;
        }
        if (def->reached > kTypeReach) {
            fail("bases reached more than " + std::to_string(kTypeReach) + " times through each other");
            return nullptr;
        }
        if (accept("{")) {
            def->body = stmts(false, true);
            if (!expect("}")) return nullptr;
        }
        if (!end_stmt(true)) return nullptr;
        // Needed because stmts does not return the faults of the body, and a wrong attribute does
        // not stop the reading.
        if (errors_ != errors) return drop();  // a type is defined whole or not at all
        // registered at once so later definitions of the same text can use it; a type defined again keeps
        // its earlier definition alive for the types and objects made from it
        auto& types = S().types;
        auto it = types.find(def->name);
        if (it != types.end()) S().anon_types.push_back(std::move(it->second));
        // Taken before the owner moves into the table; the statement refers to the type without
        // owning it.
        TypeDef* raw = def.get();
        types[def->name] = std::move(def);
        s->def = raw;
        return s;
    }

    // Reads the type, an optional '&', the name, dimensions, attributes, a value or link, and a
    // body, in that order. The type name is kept as text and not looked up here, so an unknown one
    // is no fault of the parser.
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
                // A null entry marks a dimension without a size: "T x[]" has one, and "T &x[]" is
                // also marked as a list of references.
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
            // Stays valid after the move below, which hands over ownership but leaves the type at
            // its address.
            s->inline_type = def.get();
            S().anon_types.push_back(std::move(def));
            if (!end_stmt(true)) return nullptr;
            return errors_ == errors ? s : drop();  // declared whole or not at all
        }
        if (!body(*s, false)) return nullptr;
        // The closing ';' may be missing only if a body was read.
        if (!end_stmt(s->has_body)) return nullptr;
        return errors_ == errors ? s : drop();
    }
};

}  // namespace

// Text that cannot be split into tokens gives no statements at all. A parse fault gives ok false
// along with the statements that were read well, so callers must look at ok and not at the size of
// the result.
std::vector<StmtP> parse_v(const std::string& text, const std::string& origin, bool loader, bool& ok) {
    std::vector<Tok> toks;
    std::string err;
    if (!lex_v(text, toks, err)) {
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
    if (!lex_v(text, toks, err)) return false;
    Parser p(toks, "path");
    // path reports its faults through fail, so reports are squashed around the call. The old
    // setting is put back rather than cleared, which keeps a caller's own squashing in force.
    int saved = ERRerror_squashed;
    ERRerror_squashed = 1;
    bool ok = p.path_only(out);
    ERRerror_squashed = saved;
    return ok;
}

}  // namespace kz::kit::detail
