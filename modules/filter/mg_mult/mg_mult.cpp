// Module merge_multi: the fields of the used mesh blocks gathered in one reference list.
#include "filter/common/mblock_lists.h"
#include "misc/KZmodule.h"

int KZmerge_multi_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    constexpr const char* kName = "merge_multi";
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in");
    const OMobj_id list = p.sub("outitem");
    kz::mblock::Flags flags{};
    if (!kz::mblock::read_flags(kName, in, flags) || !kz::mblock::clear_list(kName, list) ||
        !kz::mblock::fill_list(kName, in, flags, 0, 14, list) ||
        !kz::mblock::write_flags(kName, obj, "act_info", flags, 0, 14))
        return 0;
    return 1;
}
