// The small generic modules of the V network: triggers and timing, selection and multiplexing, value shaping.
// Each keeps nothing beyond its V parameters, apart from the time lag's structure.
#pragma once

#include <string>

#include "misc/KZmodule.h"
#include "om.h"

// ---- trigger and timing ----

// Structure of the time lag: the object manager keeps the first three fields in step with the module's V object;
// `armed` belongs to the module alone (1 while its timer is registered).
struct TimelagStruct {
    int ActSync;   // nonzero: (re)start the delay; 0: cancel it
    int time;      // delay in milliseconds
    int complete;  // set to 1 when the delay has run out
    int armed;
};
static_assert(sizeof(TimelagStruct) == 16 && alignof(TimelagStruct) == 4);

// The address of the static descriptor of TimelagStruct.
const OMcstruct_desc* TimelagStruct_Desc__stub();
int KZtimelag_update(void* cstruct, int event_word);
int KZtimelag_delete(void* cstruct, int event_word);
void KZtimelag_timeout(void* cstruct);

int KZonetime_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZonetime_switch_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZclosed_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZchanged_boolean_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZtwoway_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZthreeway_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZmultiway_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZsyncway_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZsyncval_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- selection and multiplexing ----
int KZmux_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZmux_twoway_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZmux_model_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZselector_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZswitch_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZsetTF_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZandor_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- value shaping ----
int KZauto_value_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZdiff_range_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZdiff_size_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZminmax_normal_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZminmax_short2char_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZnumeric_short2char_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZavsbug_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- units ----
int KZunit_change_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZunit_label_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZunit_specdens_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- display text ----
int KZchange_color_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Recolours the switched objects below `relative` by V text parsed in a quiet context of `module`; 1, or -1
// after reporting a colour code outside 0-8.
int KZfunc_change_color(OMobj_id module, OMobj_id relative, int foreground, int background, int bounds,
                        int edge_group, int offset, int labels, int view3d);
int KZformatted_str_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZviewrot_comm_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- visibility, range bar and panel support ----
int KZunvisible_update(OMobj_id obj, unsigned event_mask, int seq_num);
struct GDview;
int KZmouse_ui_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Maps the pointer onto the working values (value1, value2, tmpval, tmpsw); 0 for an empty or reversed scale.
int KZfunc_mouse_ui_value(GDview* view, int mouseX, int mouseState, double lo, double hi, int graphType, int mode,
                          double* value1, double* value2, double* tmpval, int* tmpsw);
// Draws the bar, its markers and labels into the view; 1 when drawn.
int KZfunc_mouse_ui_draw(GDview* view, double lo, double hi, int graphType, int mode, double value1, double value2,
                         int title_type, const std::string& title1, const std::string& title2);
int KZplay_set_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZmulti_label_ui_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZmove_proc_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZshell_execute_update(OMobj_id obj, unsigned event_mask, int seq_num);

namespace kz::menus {

// The program that shell_execute hands documents to (the desktop's opener unless set).
void set_document_opener(const std::string& opener);
const std::string& document_opener();

// Writes a converted value only when it differs from the one held by more than 1e-20, so that the module's own
// write-back does not keep the other side of a two-sided value changing.
bool set_if_differs(const KZmodule_params& p, const std::string& name, double now, double v);

// A string parameter, whole; the empty text when it cannot be read (such reads are not reported).
std::string text_or_empty(OMobj_id obj, const std::string& name);

// "<prefix><i>", the name of a numbered parameter.
std::string numbered(const char* prefix, int i);

}  // namespace kz::menus
