// Panel support modules: the state of a stepper control, a multi-line label joined from single labels, the
// dragging of a child widget inside its parent, and opening a document with the desktop's opener.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "futil/KZfutil.h"
#include "menus/generic/KZgeneric.h"
#include "sysinfo/sysinfo.h"

using kz::menus::text_or_empty;

namespace {

// Moves a flag to its condition: a set flag whose condition fails becomes 0, a clear one whose condition
// holds becomes 1; any other flag stays.
bool follow_flag(const KZmodule_params& p, const char* name, bool condition) {
    // Returns false only when the flag can't be read or written. Nothing is written while the flag
    // already agrees with its condition, so a nonzero value other than 1 is kept as long as the
    // condition holds.
    int flag = 0;
    if (!p.get(name, flag)) return false;
    if (flag != 0 && !condition) return p.set(name, 0);
    if (flag == 0 && condition) return p.set(name, 1);
    return true;
}

// The comparisons are strict: with min 0, max 10 and value 10, the conditions for nrangeFlg and
// nminFlg hold and the one for nmaxFlg fails. The chain stops at the first flag that fails,
// leaving the later ones untouched.
template <class T>
bool follow_flags(const KZmodule_params& p, T min, T max, T value) {
    return follow_flag(p, "nrangeFlg", min < max) && follow_flag(p, "nminFlg", min < value) &&
           follow_flag(p, "nmaxFlg", value < max);
}

// The one string behind both set_document_opener and document_opener. Being a local static, it is
// built on first use, so a call made during another file's static initialization still finds it
// ready.
std::string& opener_path() {
    static std::string path = "/usr/bin/xdg-open";
    return path;
}

}  // namespace

void kz::menus::set_document_opener(const std::string& opener) { opener_path() = opener; }
const std::string& kz::menus::document_opener() { return opener_path(); }

// Mode 0 works on the integer parameters, any other mode on the floating-point ones. The flags are
// brought up to date before the increment is looked at, so they follow the value even when no new
// increment is written.
int KZplay_set_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "play_set");
    int mode = 0;
    if (!p.get("mode", mode)) return 0;
    if (mode == 0) {
        int min = 0, max = 0, value = 0, inc = 0, out = 0;
        if (!p.get("IminVal", min) || !p.get("ImaxVal", max) || !p.get("Ivalue", value) || !p.get("IincVal", inc) ||
            !follow_flags(p, min, max, value) || !p.get("out_iincre", out))
            return 0;
        if (out == inc || min >= max) return 1;
        // the last step stops at the maximum
        const int64_t step = static_cast<int64_t>(value) + inc > max ? static_cast<int64_t>(max) - value : inc;
        // Sum and difference are formed in 64 bits because value + inc and max - value can each
        // leave the int range; the clamp makes the narrowing well defined. With value 8, inc 5 and
        // max 10, the step written here is 2.
        if (!p.set("out_iincre", static_cast<int>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX)))) return 0;
        return 1;
    }
    double min = 0, max = 0, value = 0, inc = 0, out = 0;
    if (!p.get("FminVal", min) || !p.get("FmaxVal", max) || !p.get("Fvalue", value) || !p.get("FincVal", inc) ||
        !follow_flags(p, min, max, value) || !p.get("out_fincre", out))
        return 0;
    // Differences up to 1e-20 count as equal, so an increment that already matches, or bounds that
    // coincide, cause no write.
    if (std::fabs(inc - out) > 1e-20 && std::fabs(max - min) > 1e-20 && !p.set("out_fincre", inc)) return 0;
    return 1;
}

int KZmulti_label_ui_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "multilab");
    int mode = 0, column = 0, height = 0;
    if (!p.get("mode", mode) || !p.get("column", column)) return 0;
    // height is read only after this branch: an empty label doesn't need it, and out_height keeps
    // its earlier value.
    if (column < 1) {
        OMset_name_int_val(obj, OMstr_to_name("out_column"), 0);
        OMset_name_str_val(obj, OMstr_to_name("out_string"), "");
        return 1;
    }
    // At most 25 labels are joined, in_string0 to in_string24.
    column = std::min(column, 25);
    if (!p.get("height", height)) return 0;
    // A nonzero mode puts a blank line between labels and counts two lines for each: 3 labels of
    // height 20 give 120 instead of 60. The product is taken in 64 bits, as a large height would
    // overflow an int.
    const int64_t lines_height = static_cast<int64_t>(column) * height * (mode != 0 ? 2 : 1);
    if (!p.set("out_column", column) ||
        !p.set("out_height", static_cast<int>(std::clamp<int64_t>(lines_height, INT32_MIN, INT32_MAX))))
        return 0;
    // every label whole, however long the joined text grows
    std::string joined;
    for (int i = 0; i < column; ++i) {
        if (i > 0) joined += mode != 0 ? "\n\n" : "\n";
        char name[16];
        std::snprintf(name, sizeof name, i < 10 ? "in_string%01d" : "in_string%02d", i);
        joined += text_or_empty(obj, name);
    }
    if (!p.set("out_string", joined)) return 0;
    return 1;
}

// While active, a change of mouseState to 1 stores the pointer in stockX and stockY; other updates
// add the pointer's offset from there to the child's present position. With stockX 10, mouseX 15
// and childX 100, the child goes to 105. The stored point isn't advanced by a move.
int KZmove_proc_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "move_proc");
    int active = 0;
    if (!p.get("active", active)) return 0;
    if (active == 0) return 1;
    // The object itself is kept, not just its value, because OMchanged needs it to tell a new
    // press from a button still held.
    OMobj_id state = OMfind_subobj(obj, OMstr_to_name("mouseState"), OM_OBJ_RD);
    int mouse_state = 0, mouseX = 0, mouseY = 0;
    if (OMis_null_obj(state) || OMget_int_val(state, &mouse_state) != 1) return p.fail_get("mouseState");
    if (!p.get("mouseX", mouseX) || !p.get("mouseY", mouseY)) return 0;
    // Returning here keeps the child still on the press, before the offset is measured from the
    // new grab point.
    if (OMchanged(state, seq_num) && mouse_state == 1) {  // the grab point
        if (!p.set("stockX", mouseX) || !p.set("stockY", mouseY)) return 0;
        return 1;
    }
    int parentWidth = 0, parentHeight = 0, childWidth = 0, childHeight = 0, stockX = 0, stockY = 0, childX = 0,
        childY = 0;
    if (!p.get("parentWidth", parentWidth) || !p.get("parentHeight", parentHeight) ||
        !p.get("childWidth", childWidth) || !p.get("childHeight", childHeight) || !p.get("stockX", stockX) ||
        !p.get("stockY", stockY) || !p.get("childX", childX) || !p.get("childY", childY))
        return 0;
    // the child follows the pointer's offset from the grab point and stays inside its parent
    const auto place = [](int64_t at, int64_t parent, int64_t child) {
        // The order matters: for a child larger than its parent the upper limit is negative, and
        // the last test brings the position back to 0. With parent 100 and child 30, a position of
        // 90 becomes 70.
        at = std::max<int64_t>(at, 0);
        at = std::min<int64_t>(at, parent - child);
        if (child >= parent) at = 0;
        return static_cast<int>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
    };
    const int x = place(static_cast<int64_t>(childX) + mouseX - stockX, parentWidth, childWidth);
    const int y = place(static_cast<int64_t>(childY) + mouseY - stockY, parentHeight, childHeight);
    if (x == childX && y == childY) return 1;
    if (!p.set("childX", x) || !p.set("childY", y)) return 0;
    return 1;
}

// Opens the file only in an update where execute itself changed and is nonzero; a change of the
// path alone does nothing. A path shorter than three characters ends the update successfully, with
// execute left as it is.
int KZshell_execute_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "shell_execute");
    const std::string path = text_or_empty(obj, "file_to_path");
    OMobj_id execute = OMfind_subobj(obj, OMstr_to_name("execute"), OM_OBJ_RD);
    int go = 0;
    if (OMis_null_obj(execute) || OMget_int_val(execute, &go) != 1) return p.fail_get("execute");
    if (!OMchanged(execute, seq_num) || go == 0 || path.size() < 3) return 1;
    char resolved[KZ_PATH_LEN] = {};
    if (KZfutil_get_name(path.c_str(), resolved) != 1) return p.fail("KZfutil_get_name");
    // the desktop's opener, from an argument vector; executables and scripts are refused, not run
    kz::pf::shell_open(resolved, kz::menus::document_opener());
    // Lowering the trigger lets the next 1 count as a change again. An update caused by this write
    // ends at the go == 0 test.
    if (OMset_int_val(execute, 0) != 1) return p.fail_set("execute");
    return 1;
}
