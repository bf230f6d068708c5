// Numbers shown beside legends and axes, formatted by a user's format text. The text is used as a printf format
// only when it holds exactly one floating-point conversion (f, F, e, E, g, G, a, A with flags, a width and a
// precision of up to three digits each; no '*', no length modifier, no 'n', no positional '$') and otherwise only
// literal text and "%%"; any other text formats with "%g".
#pragma once

#include <cstddef>
#include <string>

namespace kz::mapper {

// Whether fmt is such a format.
bool number_format_ok(const char* fmt);

// value formatted by fmt (or by "%g"), cut to max_len characters.
std::string format_number(const char* fmt, double value, size_t max_len);

}  // namespace kz::mapper
