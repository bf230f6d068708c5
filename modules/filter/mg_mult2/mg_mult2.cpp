// Module merge_multi2: the fields of the used ROI blocks and of the used import blocks in two reference lists.
#include "filter/common/mblock_lists.h"
#include "misc/KZmodule.h"

int KZmerge_multi2_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    constexpr const char* kName = "merge_multi2";
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in");
    const OMobj_id roi = p.sub("outitem1");
    const OMobj_id imp = p.sub("outitem2");
    kz::mblock::Flags flags{};
    if (!kz::mblock::read_flags(kName, in, flags) || !kz::mblock::clear_list(kName, roi) ||
        !kz::mblock::clear_list(kName, imp) || !kz::mblock::fill_list(kName, in, flags, 0, 7, roi) ||
        !kz::mblock::fill_list(kName, in, flags, 7, 14, imp) ||
        !kz::mblock::write_flags(kName, obj, "act_info1", flags, 0, 7) ||
        !kz::mblock::write_flags(kName, obj, "act_info2", flags, 7, 7))
        return 0;
    return 1;
}
