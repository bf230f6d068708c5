// Report of failed checks on the kit's error channel, and one-line value writers.
#pragma once

#include <string>

namespace kz {
// Writes the finished text of a failed check to the kit's error channel (flag 66).
void report_check(const std::string& text);
// Makes the checks of the common library report through report_check (studio's start-up calls it).
void install_check_reporter();
}  // namespace kz

// Append (or write, by mode) one value as a line: "%s\n", "%d\n", "%lf\n". Nothing when the file does not open.
int write_string_line(const char* path, const char* text, const char* mode);
int write_int_line(const char* path, int value, const char* mode);
int write_double_line(const char* path, double value, const char* mode);
