// The application's panels opened, closed, added and removed at run time by V text parsed into the object that
// holds them: the process panels (control_module), the post-processing panels (control_post), the optional
// panels (control_others) and the deleter of optional panel objects (control_delexe).
#pragma once

#include <string>
#include <string_view>

#include "om.h"

int KZcontrol_module_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZcontrol_post_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZcontrol_others_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZcontrol_delexe_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- process panels ----
// Opens step 1-7 after discarding the later steps' files; `done` is 0 when the user declined. 1, or -1 after a
// reported failure.
int KZfunc_control_module_procadd(OMobj_id module, OMobj_id holder, OMobj_id status, int step, int edition,
                                  int* done);
// Closes the step -code (code -1 to -7); always 1.
int KZfunc_control_module_procdel(OMobj_id module, OMobj_id holder, int code);
// Asks `question` (1 edition, 2 analysis data, else working data) when a flag to check is set in the project,
// then deletes the project's files of every flagged kind to delete. The flag arrays hold 18 entries.
void KZfunc_control_module_discard(const char* path, const int* flags, const int* check, const int* del,
                                   int question, int* done);

// ---- post-processing panels ----
int KZfunc_control_post_add_BI(OMobj_id module, OMobj_id holder, OMobj_id status, int kind, int slot);
int KZfunc_control_post_add_DW(OMobj_id module, OMobj_id holder, OMobj_id status, int kind, int slot);
int KZfunc_control_post_vis(OMobj_id module, OMobj_id holder, OMobj_id status);
int KZfunc_control_post_unvis(OMobj_id module, OMobj_id holder);
int KZfunc_control_post_del(OMobj_id module, OMobj_id holder, int slot);

// ---- optional panels ----
int KZfunc_control_others_load_BI(OMobj_id module, OMobj_id holder, OMobj_id status, int slot, int kind,
                                  int filetype, const char* fname, int* code);
int KZfunc_control_others_load_DW(OMobj_id module, OMobj_id holder, OMobj_id status, int slot, int kind,
                                  int filetype, const char* fname, int* code);
// The panel text of a slot. A filetype below 0, a null file name or a null title leaves its line out; a change
// flag of 0 leaves out "change_prj". The file name and the title are given already escaped for V text.
void KZfunc_control_others_text(const char* type, int slot, int filetype, const char* fname, const char* title,
                                int change, std::string* text);
int KZfunc_control_others_del(OMobj_id module, OMobj_id holder, int slot);

namespace kz::menus {

// The object that holds a module's run-time panels: the target of its "relative", else its parent (the null
// object when it has neither).
OMobj_id panel_holder(OMobj_id module);

// Parses run-time V text (when longer than 5 characters) in the holder, in a context of the module that keeps
// its own writes from queueing it again, with the parser's reports squashed; the parser's result is not used.
void parse_panel_text(OMobj_id module, OMobj_id holder, const std::string& text);

// A value for the inside of a double-quoted V string: backslashes and quotes escaped. False for a value that
// cannot be carried (control characters), so that no name or path can end the string and add statements.
bool v_string(std::string_view value, std::string& out);

// A string member of the status object, whole; false when it cannot be read.
bool status_text(OMobj_id status, const char* name, std::string& out);

}  // namespace kz::menus
