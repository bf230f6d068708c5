// What the probe modules share: the check of a CSV file's state before it is written, the status text that
// shows it, and the writing of a CSV file whole or not at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "misc/KZmodule.h"
#include "om.h"

namespace kz::probe {

// The state of the CSV file at path: 1 an existing regular file (lines: its number of reads of at most 999
// characters), 0 missing and creatable, -1 neither. Unless after_write, an existing file must also open for
// appending (its content unchanged); when it does not, the answer is -1 as the function's result. A missing
// file is created exclusively to test the folder and removed again: only a file this call created is
// removed. Returns 1, or -1 when an existing file is not writable.
int file_check(const char* path, int* state, int* lines, bool after_write);

// The module's "filename", at most 511 bytes; empty when it cannot be read (the file check then shows it as
// unwritable).
std::string read_filename(OMobj_id module);

// The report texts of a probe's file steps.
struct FileSteps {
    const char* check;     // the file check
    const char* grouped;   // the grouped writer
    const char* per_item;  // the per-item writer
};
// The file triggers of a probe's update: "filecheck" changed to non-zero checks the file, "overwrite" changed to
// non-zero writes it (write(path) returns 1 on success) and checks it again; "fstat" of "out_info" shows the
// state. 1 done or nothing to do; 0 after a report.
int file_events(const KZmodule_params& p, int seq, int filecheck, int overwrite, int divide,
                const std::string& filename, const FileSteps& steps, const std::function<int(const char*)>& write);

// "Unwritable", "New File" or "Exist(<n> columns)" (or the Japanese words) for a file state and line count.
std::string file_status(int state, int lines);

// The text lines into an information group: "nnum" first, then the entries of "information". 1, or -1 after a
// report in the module's name.
int put_lines(const char* module, OMobj_id out_info, const std::vector<std::string>& lines);
// The probes' empty state: "out" emptied, "fstat" empty and the single line "## No Output ##". 1 or -1.
int put_no_output(const char* module, OMobj_id out_info, OMobj_id out);
const char* no_output_text();
// The picked items as cells over every node of the probed field: point cells for nodes (kind 0), triangles
// (kind 1) or tetrahedra (kind 2) from the corner lists. 1, or -1 after a report.
int put_highlight(const char* module, OMobj_id out, int kind, const float* coords, int nnodes, const int* numbs,
                  const int* lists, int count);

// Lines 1 to 4 of an element text: "Number of Groups", the element's number (one) or the count (several), the
// total area (kind 1) or volume (kind 2), and the corner nodes of the one element (masked for several).
std::vector<std::string> element_lines(int kind, int ngroup, int count, int first_number, const int* first_corners,
                                       double size);

// A CSV file built in memory: one line of cells each, written with CR LF line ends.
class CsvFile {
public:
    // One line of cells; the cells are written as given, separated by commas.
    void line(const std::vector<std::string>& cells);
    // A line written as it stands (a header line made by a format).
    void raw(const std::string& text);
    const std::string& text() const { return text_; }
    // Writes the whole text under a temporary name beside path and renames it over path; every write and the
    // close are checked. 1 written; -1 the file cannot be opened ("file open error!"), -2 a write, the close or
    // the rename failed ("file write error!"), each reported in the module's name. The previous file at path is
    // unchanged unless 1.
    int write(const char* module, const char* path) const;

private:
    std::string text_;
};

// A data row of n cells, all empty until set; set takes the 1-based column of the file's tables.
class CsvRow {
public:
    explicit CsvRow(int n) : cells_(static_cast<size_t>(n)) {}
    void set(int column, std::string v) { cells_[static_cast<size_t>(column - 1)] = std::move(v); }
    void integer(int column, int v);
    void real(int column, double v);  // "%g"
    // A row of the per-item layout: an empty cell put in before the 1-based column.
    void insert_empty(int column) { cells_.insert(cells_.begin() + (column - 1), std::string()); }
    const std::vector<std::string>& cells() const { return cells_; }

private:
    std::vector<std::string> cells_;
};

// The labels of columns 1 to 16 (the geometry file's whole header; the property file's header goes on after them).
std::string geometry_header(bool whole_line);

// Columns 1 to 16 that the geometry and the property files share, for the members (pick positions) of a group:
// a node's number (one) or the group's count and the mean position; an element's number, corners (one) or the
// group's count, the size in the area (kind 1) or volume (kind 2) column, and the mean centre.
void geometry_columns(CsvRow& r, int kind, const int* numbs, const int* lists, const std::vector<int>& members,
                      bool one, const float mean[3], float size);

// The start of every probe writer: the file check of the target (flag 0). 1 go on; 0 nothing to write (the
// target can neither be found nor created); -1 the check failed (reported as check_name in the module's name).
int csv_precheck(const char* module, const char* check_name, const char* path);

// Whether every picked item's group lies in 0 to ngroup - 1; otherwise "group number is out of range." is
// reported in the module's name.
bool groups_in_range(const char* module, const int* group, int count, int ngroup);

// The name of an aggregation rule 0 to 3 in the CSV files: "Average", "Maximum", "Minimum", "Ave.(Arithmetic)".
const char* rule_name(int rule);

// Number formats in the "C" locale, whatever the process's locale: printf-style "%e", "%f", "%.4f" ...
std::string num(const char* fmt, double v);

}  // namespace kz::probe
