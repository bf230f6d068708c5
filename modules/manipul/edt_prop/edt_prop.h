// edit_prop: the properties database (an index file and one data file per entry, text this system only reads),
// one property section of an entry loaded as the law-0 user table of a bone material, and the stored table's
// curve against density.
#pragma once

#include <cstdio>
#include <string>

#include "misc/KZmodule.h"
#include "om.h"

namespace kz::edit_prop {

inline constexpr const char* kModule = "edit_prop";

// The module's parameters on one of its objects; reports name the module on the error channel too.
KZmodule_params params(OMobj_id group);
void report(const char* text);

// One line of a database file as the readers see it: at most 499 characters, its line feed kept (a carriage
// return before it dropped), so that its length counts the line feed. false at the end of the file.
bool read_line(std::FILE* fp, std::string& line);
// A line that the readers pass over: a comment ("#" first) or shorter than 5 characters.
bool skipped(const std::string& line);

// A section header "<word> <rows> <type>": the number of fields that converted (0 to 3), as a scan of the
// line would give it.
struct Header {
    std::string word;
    int rows = 0, type = 0;
};
int scan_header(const std::string& line, Header* h);
// The property code 0-4 of a section keyword at the start of word, else -1.
int section_code(const std::string& word);
bool begins(const std::string& word, const char* key);

}  // namespace kz::edit_prop

int KZfunc_edit_prop_fstock(const char* path, OMobj_id list);
int KZfunc_edit_prop_flags(OMobj_id list, int visible, int menu, int selected, int codes[6], int* code);
int KZfunc_edit_prop_write(OMobj_id list, int number, int menu, int selected, OMobj_id prop);
int KZfunc_edit_prop_out(OMobj_id prop, OMobj_id list, int visible, int menu, int number, int lo, int hi, double thres,
                         OMobj_id out);

namespace kz::edit_prop {
// The point at pos percent (0-100) of the density range of a curve of funclen (density, value) pairs with
// ascending densities: its density x, value y and the segment left that holds it. 1, or -1 after a reported check.
int interpolate(int funclen, const double* func, double pos, double* x, double* y, int* left);
}  // namespace kz::edit_prop
