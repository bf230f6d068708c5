// What the probe modules share: the check of a CSV file's state before it is written, the status text that
// shows it, and the writing of a CSV file whole or not at all.
#pragma once

#include <string>
#include <vector>

namespace kz::probe {

// The state of the CSV file at path: 1 an existing regular file (lines: its number of reads of at most 999
// characters), 0 missing and creatable, -1 neither. Unless after_write, an existing file must also open for
// appending (its content unchanged); when it does not, the answer is -1 as the function's result. A missing
// file is created exclusively to test the folder and removed again: only a file this call created is
// removed. Returns 1, or -1 when an existing file is not writable.
int file_check(const char* path, int* state, int* lines, bool after_write);

// "Unwritable", "New File" or "Exist(<n> columns)" (or the Japanese words) for a file state and line count.
std::string file_status(int state, int lines);

// A CSV file built in memory: one line of cells each, written with CR LF line ends.
class CsvFile {
public:
    // One line of cells; the cells are written as given, separated by commas.
    void line(const std::vector<std::string>& cells);
    // A line written as it stands (a header line made by a format).
    void raw(const std::string& text);
    const std::string& text() const { return text_; }
    // Writes the whole text under a temporary name beside path and renames it over path; every write and the
    // close are checked. false when anything failed: the previous file at path is then unchanged.
    bool write(const char* path) const;

private:
    std::string text_;
};

// Number formats in the "C" locale, whatever the process's locale: printf-style "%e", "%f", "%.4f" ...
std::string num(const char* fmt, double v);

}  // namespace kz::probe
