// Number formatting and parsing for the text exchange files, independent of the process locale,
// and a line reader that handles any line length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kz {

// "%f": fixed notation with six decimals, '.' as decimal point.
std::string format_fixed6(double v);
// Decimal integer as "%d".
std::string format_int(long long v);
// Parses a number at p after blanks (as "%f" / "%d" would); advances p past it. false when none.
bool parse_real(const char*& p, double& v);
bool parse_int32(const char*& p, int32_t& v);
// Skips blanks and then one word (as "%*s").
void skip_word(const char*& p);
// Reads one line without its line end ("\n" or "\r\n"); false at the end of the file or on an error.
bool read_line(std::FILE* fp, std::string& line, bool* had_newline = nullptr);

// Writes a text file through a temporary file: 1, 0 when it cannot be created, -1 when a write failed.
int write_text_file(const char* path, const std::string& text);

}  // namespace kz
