// Module select_load_group: lists the load cases of "forceForm" for the load panel, keeps "selectNo" (the case
// among the first 20), "selectExtNo" (the line of the list) and "selectLoadNo" (the case) in step, and appends a
// case on "addLoad". Several report texts lack their closing parenthesis: they are the panel's own texts.
#include "sel_load.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

// Turns the load cases of a linked group into text lines for a panel and translates between case
// index and line index, which differ once empty cases are hidden. KZselect_load_group_update reads
// the parameters and then runs at most one handler per call: list rebuild, selection by case,
// selection by line, or adding a case. The handlers keep no state between calls; they read the
// accept flags afresh and write their results back as module parameters. A handler result of 1
// means done, 0 that a failure was reported, and -1 that a case could not be read.
constexpr const char* kName = "select_load_group";
constexpr int kLineWidth = 24;
constexpr int kPanelCases = 20;  // the cases "selectNo" can name

// Returns 0 so that a handler or the update itself can report and end in one statement.
int report(const char* text) {
    KZmodule_error(kName, text);
    return 0;
}

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

bool set_int(OMobj_id mod, const char* name, int v) {
    return OMset_name_int_val(mod, OMstr_to_name(name), v) == OM_STAT_SUCCESS;
}

// The case's accept flag; false when the case cannot be read.
bool accepted(OMobj_id force, int i, int& accept) {
    int inf_id = 0;
    return KZvacs_get_force_inform(force, i, &inf_id, &accept) == K_SUCCESS;
}

// Types outside 0 to 3 take the label of type 0, so the table index stays in range.
const char* type_label(int type) {
    static const char* const en[4] = {"Load", "Load + Rotation", "Forced Displacement", "Pressure"};
    static const char* const ja[4] = {"並進荷重", "並進・回転荷重", "強制変位", "面圧"};
    if (type < 0 || type > 3) type = 0;
    return KZlang_text(en[type], ja[type]);
}

// Byte length of the character that starts at s[i] (an invalid byte stands alone).
size_t char_len(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xE8 >> 4 is 14, so three bytes. A sequence
    // that runs past the end of the string or lacks a 10xxxxxx continuation byte falls back to
    // length 1, so the scan still moves forward.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// One character of a string: the byte offset where it starts and its display width. Cutting at
// such an offset keeps multi-byte characters whole.
struct Char {
    size_t at;
    int width;
};

std::vector<Char> chars(const std::string& s) {
    std::vector<Char> out;
    for (size_t i = 0; i < s.size();) {
        const size_t n = char_len(s, i);
        // The width follows from the lead byte alone, so a stray invalid byte counts 2 as well.
        out.push_back({i, static_cast<unsigned char>(s[i]) < 0x80 ? 1 : 2});
        i += n;
    }
    return out;
}

int width(const std::vector<Char>& cs) {
    int w = 0;
    for (const Char& c : cs) w += c.width;
    return w;
}

// Writes element i of a string array only when the array the object manager reports holds it.
bool put_line(OMobj_id mod, int i, const std::string& text) {
    OMobj_id arr = sub(mod, "extendList");
    int n = 0;
    // The size is asked for at each write, so an index beyond the array's present size makes the
    // call fail instead of being passed on.
    if (OMis_null_obj(arr) || OMget_array_size(arr, &n) != OM_STAT_SUCCESS || i < 0 || i >= n) return false;
    return OMset_str_array_val(arr, i, text.c_str()) == OM_STAT_SUCCESS;
}

// The group linked as "forceForm", or null when the link names none.
OMobj_id linked_group(OMobj_id mod) {
    OMobj_id ref = sub(mod, "forceForm"), target = OMnull_obj;
    if (OMis_null_obj(ref) || OMget_obj_val(ref, &target) != OM_STAT_SUCCESS) return OMnull_obj;
    return target;
}

}  // namespace

// The prefix uses up part of the width: "[5] " takes 4 of 24 and leaves 20. A name of 25 ASCII
// letters is then cut to "-" and its last 19. With 15 characters of width 2, nine fit (18), since
// a tenth would make 20, more than the 19 left beside the "-".
std::string KZselect_load_group_line(int number, const std::string& name) {
    char start[32];
    std::snprintf(start, sizeof start, "[%d] ", number);
    const int budget = kLineWidth - static_cast<int>(std::string(start).size());
    const std::vector<Char> cs = chars(name);
    if (width(cs) <= budget) return start + name;
    // the longest tail of whole characters that leaves room for the "-"
    int w = 0;
    size_t from = name.size();
    // Walks backwards from the end, and `from` moves to a character's start only after that
    // character is known to fit. If none fits, `from` stays at the end of the name and the tail is
    // empty.
    for (size_t k = cs.size(); k-- > 0;) {
        if (w + cs[k].width > budget - 1) break;
        w += cs[k].width;
        from = cs[k].at;
    }
    return std::string(start) + "-" + name.substr(from);
}

// Runs over the cases twice with the same filter: first to count the lines, then to write them.
// Display mode 0 lists all cases, any other mode just those with a nonzero accept flag.
int KZselect_load_group_list(OMobj_id mod, OMobj_id force, int ncase, int select_ext_no, int select_load_no,
                             int display_mode) {
    int count = 0;
    for (int j = 0; j < ncase; ++j) {
        int accept = 0;
        if (!accepted(force, j, accept)) return -1;
        if (display_mode == 0 || accept != 0) ++count;
    }
    // The count goes out before the lines, because put_line checks each index against the size the
    // array has at that moment.
    if (!set_int(mod, "listNum", count)) return report("set parameter(listNum)");
    int line = 0;
    for (int j = 0; j < ncase; ++j) {
        int accept = 0;
        if (!accepted(force, j, accept)) return -1;
        if (display_mode != 0 && accept == 0) continue;
        std::string text;
        // Reached in display mode 0 alone, as the filter above has already skipped empty cases in
        // the other modes.
        if (accept == 0) {
            text = KZmodule_format("[%d] -----", j + 1);
        } else {
            OMobj_id c = kz::vacs::element(force, "case", j, false);
            int type = 0;
            char name[101] = {};
            if (OMis_null_obj(c) || OMget_name_int_val(c, OMstr_to_name("type"), &type) != OM_STAT_SUCCESS ||
                KZvacs_get_force_name(force, j, name) != K_SUCCESS)
                return -1;
            // An unnamed case shows its type label followed by its number: case index 1 of type 3
            // gives "[2] Pressure2" in English.
            text = name[0] ? KZselect_load_group_line(j + 1, name)
                           : KZmodule_format("[%d] %s%d", j + 1, type_label(type), j + 1);
        }
        if (!put_line(mod, line, text)) return report("set parameter(extendList)");
        ++line;
    }
    // The selection survives a rebuild when both its line and its case are below the new limits.
    // Otherwise all three selection parameters go back to 0 together, so they name the same entry.
    if (select_ext_no < count && select_load_no < ncase) return 1;
    if (!set_int(mod, "selectNo", 0)) return report("set parameter(selectNo");
    if (!set_int(mod, "selectExtNo", 0)) return report("set parameter(selectExtNo");
    if (!set_int(mod, "selectLoadNo", 0)) return report("set parameter(selectLoadNo)");
    return 1;
}

// Derives the line from the case. With empty cases hidden, the line is the number of accepted
// cases before the selected one: for accept flags 1, 0, 1, 1 and select_no 3, cases 0 and 2 count,
// so the line is 2.
int KZselect_load_group_select_no(OMobj_id mod, OMobj_id force, int ncase, int select_no, int select_load_no,
                                  int display_mode) {
    if (select_no != select_load_no && !set_int(mod, "selectLoadNo", select_no))
        return report("set parameter(selectLoadNo)");
    int ext = select_no;
    if (display_mode != 0) {
        ext = 0;
        // The bound by ncase keeps the loop on existing cases when select_no is larger.
        for (int j = 0; j < std::min(select_no, ncase); ++j) {
            int accept = 0;
            if (!accepted(force, j, accept)) return -1;
            if (accept != 0) ++ext;
        }
    }
    if (!set_int(mod, "selectExtNo", ext)) return report("set parameter(selectExtNo)");
    return 1;
}

int KZselect_load_group_select_ext_no(OMobj_id mod, OMobj_id force, int ncase, int select_ext_no,
                                      int select_load_no, int display_mode) {
    if (display_mode == 0) {
        if (!set_int(mod, "selectNo", select_ext_no <= kPanelCases - 1 ? select_ext_no : -1))
            return report("set parameter(selectNo)");
        if (select_ext_no != select_load_no && !set_int(mod, "selectLoadNo", select_ext_no))
            return report("set parameter(selectLoadNo");
        return 1;
    }
    // the case that holds line select_ext_no: the (select_ext_no + 1)-th case in use
    int found = -1;
    for (int j = 0, line = 0; select_ext_no >= 0 && j < ncase; ++j) {
        int accept = 0;
        if (!accepted(force, j, accept)) return -1;
        if (accept == 0) continue;
        if (line++ == select_ext_no) {
            found = j;
            break;
        }
    }
    if (!set_int(mod, "selectNo", found >= 0 && found < kPanelCases ? found : -1))
        return report("set parameter(selectNo)");
    if (found != select_load_no && !set_int(mod, "selectLoadNo", found)) return report("set parameter(selectLoadNo)");
    return 1;
}

// Reuses the last case if it is still empty and the count is not 20; otherwise it tries to extend
// the group by one. `n` is the one-based number of the case that ends up selected.
int KZselect_load_group_add(OMobj_id mod, OMobj_id force, int ncase) {
    int accept = 0;
    if (!accepted(force, ncase - 1, accept)) return report("KZvacs_get_force_inform");
    int n = ncase;
    if (ncase == kPanelCases || accept != 0) {
        n = ncase + 1;
        if (KZvacs_set_force_ncase(force, n) != K_SUCCESS) return report("set parameter(ncase)");
        // a count never names a case the group does not hold: without room the old count comes back, and the
        // first empty case of those it holds takes the new load (a project's group holds all 20 from the start)
        if (OMis_null_obj(kz::vacs::element(force, "case", ncase, true))) {
            if (KZvacs_set_force_ncase(force, ncase) != K_SUCCESS) return report("set parameter(ncase)");
            // From here 0 means that no empty case has been found; the loop stops at the first
            // one, as n becomes nonzero.
            n = 0;
            for (int j = 0; j < ncase && n == 0; ++j) {
                if (!accepted(force, j, accept)) return report("KZvacs_get_force_inform");
                if (accept == 0) n = j + 1;
            }
            if (n == 0)
                return report(KZlang_text("All 20 load cases are in use: delete one to add another.",
                                          "荷重ケースは20件すべて使用中です。追加するには1件削除してください。"));
        } else {
            if (!set_int(mod, "listNum", n)) return report("set parameter(listNum)");
            if (!put_line(mod, ncase, KZmodule_format("[%d] -----", n))) return report("set parameter(extendList)");
        }
    }
    if (!set_int(mod, "selectNo", -1)) return report("set parameter(selectNo");
    if (!set_int(mod, "selectExtNo", n - 1)) return report("set parameter(selectExtNo");
    if (!set_int(mod, "selectLoadNo", n - 1)) return report("set parameter(selectLoadNo");
    return 1;
}

int KZselect_load_group_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id force = linked_group(obj);
    if (OMis_null_obj(force)) return 1;  // no load cases to list yet
    // The handlers write "selectNo" and "selectExtNo", which are also tested for changes below, so
    // changes are judged against this sequence number and not against seq_num directly.
    const int seen = KZmodule_own_writes::seen(obj, seq_num);
    KZmodule_own_writes own(obj);
    int display_mode = 0, ncase = 0, select_no = 0, select_ext_no = 0, add_load = 0, select_load_no = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("displayMode"), &display_mode) != OM_STAT_SUCCESS)
        return report("set parameter(displayMode");
    if (KZvacs_get_force_ncase(force, &ncase) != K_SUCCESS) return report("set parameter(ncase");
    if (!KZmodule_get_int(kName, obj, "selectNo", select_no) ||
        !KZmodule_get_int(kName, obj, "selectExtNo", select_ext_no) ||
        !KZmodule_get_int(kName, obj, "addLoad", add_load))
        return 0;
    if (OMget_name_int_val(obj, OMstr_to_name("selectLoadNo"), &select_load_no) != OM_STAT_SUCCESS)
        return report("set parameter(selectLoadNo");
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seen) != 0; };

    // The order of the tests is a priority: a rebuild comes first, and a selection change arriving
    // in the same call is not handled separately.
    if (changed("update") || changed("ncase")) {
        KZselect_load_group_list(obj, force, ncase, select_ext_no, select_load_no, display_mode);
        return 1;
    }
    if (changed("selectNo")) {
        if (KZselect_load_group_select_no(obj, force, ncase, select_no, select_load_no, display_mode) != 1)
            return report("set parameter(KZselect_load_group_select_no");
        return 1;
    }
    if (changed("selectExtNo")) {
        if (KZselect_load_group_select_ext_no(obj, force, ncase, select_ext_no, select_load_no, display_mode) != 1)
            return report("set parameter(KZselect_load_group_select_ext_no");
        return 1;
    }
    // A change back to 0 adds nothing.
    if (changed("addLoad") && add_load != 0) {
        if (KZselect_load_group_add(obj, force, ncase) != 1) return report("KZselect_load_group_add");
        return 1;
    }
    return 1;
}
