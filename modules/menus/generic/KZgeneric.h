// The small generic modules of the V network: triggers and timing, selection and multiplexing, value shaping.
// Each keeps nothing beyond its V parameters, apart from the time lag's structure.
#pragma once

#include <string>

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

namespace kz::menus {

// A module's parameters read and written by name. A failed access is reported on the kit's error channel as
// " <module> : Error!! get parameter(<name>)" (or "set parameter(...)") and answers false.
class GenericParams {
public:
    GenericParams(OMobj_id obj, const char* module) : obj_(obj), module_(module) {}

    bool get(const std::string& name, int& v) const;
    bool get(const std::string& name, double& v) const;
    bool set(const std::string& name, int v) const;
    bool set(const std::string& name, double v) const;
    bool get(const std::string& name, std::string& v) const;
    bool set(const std::string& name, const std::string& v) const;
    // Whether the member changed since `seq` (false when it is missing).
    bool changed(const std::string& name, int seq) const;
    // Reports " <module> : Error!! <text>"; returns 0, the update's failure result.
    int fail(const std::string& text) const;

private:
    OMobj_id obj_;
    const char* module_;
};

// Writes a converted value only when it differs from the one held by more than 1e-20, so that the module's own
// write-back does not keep the other side of a two-sided value changing.
bool set_if_differs(const GenericParams& p, const std::string& name, double now, double v);

// "<prefix><i>", the name of a numbered parameter.
std::string numbered(const char* prefix, int i);

}  // namespace kz::menus
