// What the panel modules share: the holder of their panels, the parse of their V text and the escaping of the
// names and paths that go into it.
#include "menus/controller/KZpanels.h"

#include <cstdlib>

#include "err.h"
#include "vparse.h"

namespace kz::menus {

OMobj_id panel_holder(OMobj_id module) {
    OMobj_id holder = OMnull_obj;
    OMobj_id ref = OMfind_subobj(module, OMstr_to_name("relative"), OM_OBJ_RD);
    if (!OMis_null_obj(ref) && OMget_obj_val(ref, &holder) == 1 && !OMis_null_obj(holder)) return holder;
    return OMret_obj_parent(module);
}

void parse_panel_text(OMobj_id module, OMobj_id holder, const std::string& text) {
    if (text.size() <= 5) return;
    // panels that the network lacks are not the user's concern: the parser's complaints are not shown
    OMpush_ctx(module, 4, 0, 8);
    ++ERRerror_squashed;
    OMparse_buffer(holder, text.c_str(), 0);
    --ERRerror_squashed;
    OMpop_ctx(module);
}

bool v_string(std::string_view value, std::string& out) {
    // line ends are control characters too: a name never spans lines in a panel's text
    for (char c : value)
        if (c == '\n' || c == '\r' || c == '\t') return false;
    return kz::kit::v_escape(value, out);
}

bool status_text(OMobj_id status, const char* name, std::string& out) {
    char* text = nullptr;
    const bool ok = !OMis_null_obj(status) && OMget_name_str_val(status, OMstr_to_name(name), &text, 0) == 1 && text;
    out = ok ? text : "";
    std::free(text);
    return ok;
}

}  // namespace kz::menus
