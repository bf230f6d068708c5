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
// names, <-, '.', [i]). Attributes: <notify>, <output>, <nosave>, <update=F>, <delete=F>, <struct=F>.
// Values: numbers, "strings" (\\ \" \n \t \r), {a, b, ...} arrays, {{m=v, ...}, ...} group lists.
#pragma once

#include <string>
#include <string_view>

#include "om.h"

namespace kz::kit {

// Applies V definitions at the root (type definitions and root objects). New module instances are queued for
// their first update. Returns 1 when every statement applied, 0 when any was skipped (each reported).
int load_v_text(const std::string& text, const std::string& origin = "<text>");
int load_v_file(const std::string& path);
// V definition files that OMmain_init loads after the init callbacks, in this order.
void add_network_file(const std::string& path);
bool has_type(const std::string& name);

// Escapes a value for the inside of a double-quoted V string (\ " and line ends). Returns false (out untouched)
// for bytes that cannot be carried (NUL and other control characters but tab, CR and LF).
bool v_escape(std::string_view in, std::string& out);

}  // namespace kz::kit
