// Module model_name: the solid material groups that occur, listed under their default names for a list widget;
// choosing a line sets the group's material code (k bone group k + 1, 10 + k other-material group k + 1,
// 20 + k rubber group k + 1), and a code set from elsewhere moves the chosen line.
#include <algorithm>
#include <array>
#include <string>

#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kName = "model_name";
constexpr int kGroups = 10;

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

// The default name of material code c; every name fits 19 bytes of UTF-8.
std::string default_name(int c) {
    static const char* const en[3] = {"Bone Material ", "Other Material ", "Rubber Material "};
    static const char* const ja[3] = {"骨材料", "他材料", "ゴム材料"};
    static const char* const wide[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    const int kind = c / kGroups, number = c % kGroups + 1;
    if (KZlang_check_lang()) return en[kind] + std::to_string(number);
    return std::string(ja[kind]) + (number == 10 ? std::string(wide[1]) + wide[0] : wide[number]);
}

}  // namespace

int KZmodel_name_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const int seen = KZmodule_own_writes::seen(obj, seq_num);
    const OMobj_id out = sub(obj, "out");
    if (OMis_null_obj(out)) {
        KZmodule_error_get(kName, "out");
        return 0;
    }
    static const char* const lists[3] = {"act_bone", "act_other", "act_rubb"};
    std::array<std::array<int, kGroups>, 3> act{};
    for (int k = 0; k < 3; ++k)
        if (kz::vacs::Io(obj, false).a(lists[k], act[k].data(), kGroups).result() != K_SUCCESS) {
            KZmodule_error_get(kName, lists[k]);
            return 0;
        }
    int select = 0, selected_number = 0;
    if (!KZmodule_get_int(kName, obj, "select", select) ||
        !KZmodule_get_int(kName, obj, "selectedNumber", selected_number))
        return 0;

    int nitem = 0;
    for (const auto& l : act) nitem += static_cast<int>(std::count_if(l.begin(), l.end(), [](int v) { return v; }));
    KZmodule_own_writes own(obj);
    if (!KZmodule_set_int(kName, out, "nitem", nitem)) return 0;
    OMobj_id items = sub(out, "item_strings");
    int room = 0;
    if (nitem > 0 && (OMis_null_obj(items) || OMget_array_size(items, &room) != OM_STAT_SUCCESS || room < nitem)) {
        KZmodule_error_set(kName, "item_strings");
        return 0;
    }
    int new_code = 0, new_line = 0, line = 0;
    for (int code = 0; code < 3 * kGroups; ++code) {
        if (act[code / kGroups][code % kGroups] == 0) continue;
        if (OMset_str_array_val(items, line, default_name(code).c_str()) != OM_STAT_SUCCESS) {
            KZmodule_error_set(kName, "item_strings");
            return 0;
        }
        if (line == select) new_code = code;
        if (code == selected_number) new_line = line;
        ++line;
    }
    int rc = 1;
    if (OMchanged(sub(obj, "select"), seen))
        rc = KZmodule_set_int(kName, obj, "selectedNumber", new_code) ? 1 : 0;
    else if (OMchanged(sub(obj, "selectedNumber"), seen))
        rc = KZmodule_set_int(kName, obj, "select", new_line) ? 1 : 0;
    return rc;
}
