// Module model_detail_used: the dialog choosing which solid material groups are in use. "stock" holds the
// accepted choice (in_*), the working copy the dialog edits (ot_*), the groups that occur (act_*) and the bit
// mask of the current choice (ot_flag: bits 0-9 bone groups, 10-19 other-material groups, 20-29 rubber groups).
#include <array>
#include <cstdint>

#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kName = "model_detail_used";
constexpr int kGroups = 10;

using Choice = std::array<std::array<int, kGroups>, 3>;  // bone, other, rubber

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

// Reads or writes the three lists of one prefix ("in_", "ot_", "act_"); a failure is reported by list name.
bool get_choice(OMobj_id stock, const char* const* names, Choice& c) {
    for (int k = 0; k < 3; ++k)
        if (kz::vacs::Io(stock, false).a(names[k], c[k].data(), kGroups).result() != K_SUCCESS) {
            KZmodule_error_get(kName, names[k]);
            return false;
        }
    return true;
}
bool set_choice(OMobj_id stock, const char* const* names, Choice c) {
    for (int k = 0; k < 3; ++k)
        if (kz::vacs::Io(stock, true).a(names[k], c[k].data(), kGroups).result() != K_SUCCESS) {
            KZmodule_error_set(kName, names[k]);
            return false;
        }
    return true;
}

int mask_of(const Choice& c) {
    uint32_t mask = 0;
    for (int k = 0; k < 3; ++k)
        for (int g = 0; g < kGroups; ++g)
            if (c[k][g] != 0) mask |= uint32_t(1) << (kGroups * k + g);
    return static_cast<int>(mask);
}

const char* const kAccepted[3] = {"in_bone", "in_other", "in_rubber"};
const char* const kWorking[3] = {"ot_bone", "ot_other", "ot_rubber"};
const char* const kOccurring[3] = {"act_bone", "act_other", "act_rubber"};

}  // namespace

int KZmodel_detail_used_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    static const char* const triggers[5] = {"newsync", "visible", "changed", "accept", "cancel"};
    int value[5] = {};
    bool fired[5] = {};
    for (int t = 0; t < 5; ++t) {
        if (!KZmodule_get_int(kName, obj, triggers[t], value[t])) return 0;
        fired[t] = OMchanged(sub(obj, triggers[t]), seq_num) != 0;
    }
    const OMobj_id stock = sub(obj, "stock");
    if (OMis_null_obj(stock)) {
        KZmodule_error_get(kName, "stock");
        return 0;
    }
    const bool copy = (fired[0] && value[0] != 0) || (fired[1] && value[1] != 0);
    const bool accept = fired[3] && value[3] != 0;
    const bool check = copy || fired[2] || accept;
    const bool cancel = fired[4] && value[4] != 0;
    int error = 0;

    if (copy) {
        Choice c{};
        if (!get_choice(stock, kAccepted, c) || !set_choice(stock, kWorking, c)) return 0;
    }
    if (accept) {
        Choice c{};
        if (!get_choice(stock, kWorking, c)) return 0;
        if (mask_of(c) != 0) {
            if (!set_choice(stock, kAccepted, c) || !KZmodule_set_int(kName, obj, "errorNo", 0) ||
                !KZmodule_set_int(kName, obj, "end", 1))
                return 0;
        } else {
            error = 1;
            if (!KZmodule_set_int(kName, obj, "errorNo", 1)) return 0;
        }
    }
    if (check && error == 0) {
        Choice c{};
        if (!get_choice(stock, value[2] != 0 ? kAccepted : kOccurring, c)) return 0;
        const int mask = mask_of(c);
        if (mask == 0) error = 1;
        int flag = 0;
        if (!KZmodule_get_int(kName, stock, "ot_flag", flag)) return 0;
        if (flag != mask && !KZmodule_set_int(kName, stock, "ot_flag", mask)) return 0;
        if (!KZmodule_set_int(kName, obj, "errorNo", error)) return 0;
    }
    if (cancel && (!KZmodule_set_int(kName, obj, "errorNo", 0) || !KZmodule_set_int(kName, obj, "end", 1)))
        return 0;
    return 1;
}
