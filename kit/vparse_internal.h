// Shared pieces of the V-text loader, for its own files only: tokens, the executor's failure count and check
// mode, module set-up and class binding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "om_internal.h"

namespace kz::kit::detail {

// ---- lexer (vparse_lexer.cpp)
struct Tok {
    enum K : uint8_t { End, Ident, Num, Str, Punct } k = End;
    std::string text;
    int line = 0;
};
// Splits V text into tokens, the last one End. False (err says why) on an unterminated comment or string.
bool lex_v(const std::string& text, std::vector<Tok>& out, std::string& err);

// ---- parser (vparse_parser.cpp)
// The deepest a text may nest bodies, value lists, parentheses and signs: each level is a call of the parser and
// of the executor (the program's own texts nest a few levels).
constexpr int kNesting = 200;
// The most levels of bases below a type, and of groups made inside each other as a type is instantiated.
constexpr int kTypeNesting = 64;
// The most times a type and its bases may be reached through its bases (bases shared by its bases count as often as
// they are reached): a few dozen levels of types with two bases each would otherwise be walked without end.
constexpr uint64_t kTypeReach = 4096;
// A bare path ("a.b[2]", "<-.c"); false when the text is not exactly one path. Reports nothing.
bool parse_path_text(const std::string& text, Path& out);

// ---- executor (vparse_exec.cpp)
// Failed statements and module set-ups, counted across nested runs (group-array elements run their own), so a
// declaration can tell whether anything inside it failed.
extern uint64_t v_failures;
// Above 0 while a type's body is tried out in a scratch object: modules get no functions, nothing is bound or
// queued, and every group array gets one element so its element body is tried too.
extern int v_checking;
// Tries a type's body: instantiates it in a scratch object outside the tree, with no functions, bindings or
// first updates, and removes it again. What fails is reported by the failing statement with its own text and
// line, and fails ctx.
void check_type(const TypeDef& t, ExecCtx& ctx);
// Checks the types a text defined: one that holds itself (a member of its type, or of a group it holds, holds it
// again, by the names as they now are) is reported at the member of its body through which it does and fails ctx;
// the others' bodies are tried (check_type).
void check_types(const std::vector<const TypeDef*>& defs, ExecCtx& ctx);
// Links that can resolve now, then the bindings (__inst) of the new objects, then (when asked) their modules'
// first updates.
void finish_objects(ExecCtx& ctx, bool first_updates);
// A whole instance of the type in a scratch object, bound but never queued, destroyed again: 1 when nothing failed.
int instantiate_scratch(const std::string& type_name);

// ---- module set-up (vparse_module.cpp)
Obj* module_of(Obj* scope);                               // the innermost module holding scope, or null
std::string attr_of(const TypeDef* t, const char* key);  // the type's attribute, else its nearest base's
bool is_module_type(const TypeDef* t);
// Makes o a module instance of t: its update, delete and structure functions looked up by name (each missing
// one reported and counted as a failure); a module class without an update gets its "<Type>__upd__stub".
void setup_module(Obj* o, const TypeDef* t, ExecCtx& ctx);
// The functions a loaded module type names: its update (or its class's update stub when it names none), its
// delete function and its structure descriptor.
std::vector<std::string> module_functions(const TypeDef& t);

// ---- class binding (vparse_bind.cpp)
// Creates the binding of a new object through the first registered "<Class>__inst" of its place: the types of
// its holders with its path below them ('.' as '_'), outermost first, then its own type.
void bind(Obj* o);

}  // namespace kz::kit::detail
