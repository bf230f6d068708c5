// V text: the loader of the program's V definitions (type definitions and the application network) and the
// string escaping for values that go into V text.
//
// Statement forms (one per ';'):
//   group|module|macro <Name>[ : <Base>, ...][<attrs>] { <body> };     type definition (loader scope only)
//   <Type> <name>[<dims>][<attrs>] [= <value> | => <path>] [{ <body> }];   declaration of an object
//   <Type> &<name>[[]];                                                 reference (list with [])
//   <path> = <value>;  <path> => <path or constant>;  <path> { <body> };  -<name>;
// Types: int, double (real), float, long, short, byte, char, string, ptr, enum, a defined type, or
// "group <name> { ... }" inline. Dims: constants and expressions over members (+, -, *, /, parentheses,
// names, <-, '.', [i]); a chain of terms may be of any length (only parentheses and signs count as nesting).
// Attributes: <notify>, <output>, <nosave> on members, <update=F>, <delete=F>, <struct=F> on type definitions; any
// other attribute, or one out of its place, fails the statement with a report naming the text and the line.
// Checks: load_v_text tries the body of every type its text defines (in a scratch object outside the tree, without
// functions, bindings or first updates), so an unknown type or member in it is reported with the defining text
// and line; a statement run later as part of a type's body reports the same. A declaration is made whole or not
// at all: when anything inside it fails (its type's body, its value, an element of it, its module's functions)
// the object is removed again (its modules without their delete functions) and the load or parse returns 0,
// also while reports are squashed. A type definition whose body does not parse is left out whole. A group that holds
// itself (a member of its type, or of a group it holds, holds it again, by the names as they are once the text is
// read) is reported where it is defined and refused wherever it is declared; so is a group made more than 64
// groups deep, a type of more than 64 levels of bases or reaching more than 4096 types through its bases
// (itself included, a base that two of its bases share counted twice), and a text nesting bodies, value lists,
// parentheses or signs more than 200 deep (what follows it is not read). An array size below 0, or beyond what a
// count, the memory or the V text may hold, fails its statement, be it the declaration or an assignment or link
// that moves a number sizing it; the array keeps its size and the number its value or link. What one text's
// statements make (arrays at their elements' size, every other object but a reference at its own) is held to 32 MB
// (KZ_V_TEXT_LIMIT_MB); the first object beyond it is reported and fails its statement, those after it fail without
// a word.
// Values: numbers, "strings" (\\ \" \n \t \r), {a, b, ...} arrays, {{m=v, ...}, ...} group lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "om.h"

namespace kz::kit {

// Applies V definitions at the root (type definitions and root objects). New module instances are queued for
// their first update. Returns 1 when every statement applied, 0 when any was skipped (each reported).
int load_v_text(const std::string& text, const std::string& origin = "<text>");
// A file that cannot be opened, or is a folder, is reported and loads nothing (0).
int load_v_file(const std::string& path);
// The links of the tree that do not resolve now, each once, in the order they were met: "<origin>, line <n>:
// <path of the link> => <its target path>" with the text and line of the statement that made the link.
std::vector<std::string> unresolved_links();
// V definition files that OMmain_init loads after the init callbacks, in this order.
void add_network_file(const std::string& path);
bool has_type(const std::string& name);
// Names of every loaded type (the kit's field types and every type loaded since the last reset), sorted.
std::vector<std::string> type_names();

// Lists (sorted, each once) the functions named by the loaded module types that have no registered named
// function: each module type's update (or "<Type>__upd__stub" when it names none, the update of a module
// class), its delete function and its structure descriptor stub, inherited names included. Reports nothing.
// Returns 1 when every one is registered, else 0. `missing` may be null.
int check_type_functions(std::vector<std::string>* missing);

// Instantiates the type once in a scratch object outside the tree, as a declaration would (module set-up with
// its functions, links, bindings through "__inst"), without queueing a first update, then destroys it (delete
// functions and "__free" run). Returns 1 when that went through without any failure, else 0 (each failure
// reported on the error channel, as is an unknown type).
int instantiate_type(const std::string& type_name);

// Escapes a value for the inside of a double-quoted V string (\ " and line ends). Returns false (out untouched)
// for bytes that cannot be carried (NUL and other control characters but tab, CR and LF).
bool v_escape(std::string_view in, std::string& out);

}  // namespace kz::kit
