// Module select_multi: the usable mesh blocks of a mesh-block group copied into a second one, all of them or
// the ones the user marks as used. A block is usable when its field has nodes and exactly one cell set.
#include <array>

#include "fields/KZfields.h"
#include "fld.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

// Filters a group of 14 block slots into an output group. Both copy functions initialize the
// output, read the slot data into a Group, copy the wanted blocks one by one, clear the flags of
// slots that were dropped, and write the group last so that its flags match the blocks copied.
// KZselect_multi_update picks the full copy when the input changed and the user's choice when
// "changed" was set. The two share the "used" lists in "info": the full copy writes them, the
// other reads them.
constexpr const char* kName = "select_multi";
constexpr int kSlots = 14;

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The slot data as it passes from input to output. Both halves of the flags lie in one array, so
// one index k covers all slots and data() + 7 addresses the import half.
struct Group {
    std::array<int, kSlots> flag{};  // ROI slots 0-6, import slots 7-13
    int mstype[7] = {};
    double capa_org[7] = {}, capa_cal[7] = {};
};

int read_group(OMobj_id in, Group& g) {
    if (KZvacs_get_mblock_group(in, g.flag.data(), g.flag.data() + 7, g.mstype, g.capa_org, g.capa_cal) != 1)
        return fail("KZvacs_get_mblock_group");
    return 1;
}

// Takes the flags after the copy loop has cleared the dropped slots; writing them earlier would
// announce blocks that were not copied.
int write_group(OMobj_id out, const Group& g) {
    if (KZvacs_set_mblock_group(out, g.flag.data(), g.flag.data() + 7, g.mstype, g.capa_org, g.capa_cal) != 1)
        return fail("KZvacs_set_mblock_group");
    if (KZvacs_set_mblock_reset_info(out) != 1) return fail("KZvacs_set_mblock_reset_info");
    return 1;
}

// Copies the block of slot k when it is usable: 1 copied, 0 dropped, -1 after a reported failure.
int copy_block(OMobj_id in, OMobj_id out, int k) {
    OMobj_id src, dst;
    if (KZvacs_get_mblock_field(in, k, &src) != 1) return fail("KZvacs_get_mblock_field");
    if (KZvacs_set_mblock_field(out, k, &dst) != 1) return fail("KZvacs_set_mblock_field");
    // A failed query counts as unusable and returns 0, not -1, so one such block does not stop the
    // others.
    int nnodes = 0, nsets = 0;
    if (FLDget_nnodes(src, &nnodes) != 1 || nnodes < 1 || FLDget_ncell_sets(src, &nsets) != 1 || nsets != 1)
        return 0;
    if (KZfields_copy_coords(src, dst) != 1) return fail("KZfields_copy_coords");
    // The output needs its one cell set before FLDget_cell_set can fetch it as the target of the
    // copy.
    if (FLDset_ncell_sets(dst, 1) != 1) return fail("FLDset_ncell_sets");
    OMobj_id src_set, dst_set;
    if (FLDget_cell_set(src, 0, &src_set) != 1 || FLDget_cell_set(dst, 0, &dst_set) != 1)
        return fail("FLDget_cell_set");
    if (KZfields_copy_shell(src_set, dst_set) != 1) return fail("KZfields_copy_shell");
    return 1;
}

// Reads or writes two seven-int lists of "info": the ROI slots' list and the import slots' list.
int lists(OMobj_id info, const char* bone, const char* impl, std::array<int, kSlots>& v, bool set) {
    // Name h goes with elements 7*h to 7*h+6, so the second list starts at v[7]. The first failure
    // reports that list's name and ends the loop.
    const char* const names[2] = {bone, impl};
    for (int h = 0; h < 2; ++h)
        if (kz::vacs::Io(info, set).a(names[h], v.data() + 7 * h, 7).result() != K_SUCCESS) {
            KZmodule_error_get(kName, names[h]);
            return -1;
        }
    return 1;
}

}  // namespace

// Starts the user's choice afresh: the same final flags go to the "act" lists and the "used"
// lists, so each block that was copied is also marked as used.
int KZfunc_select_multi_allcopy(OMobj_id in, OMobj_id out, OMobj_id info) {
    if (KZvacs_set_mblock_initialize(out, 1, 1) != 1) return fail("KZvacs_set_mblock_initialize");
    Group g;
    if (read_group(in, g) != 1) return -1;
    for (int k = 0; k < kSlots; ++k) {
        if (g.flag[k] == 0) continue;
        const int r = copy_block(in, out, k);
        if (r < 0) return -1;
        if (r == 0) g.flag[k] = 0;
    }
    if (write_group(out, g) != 1) return -1;
    if (lists(info, "act_bone", "act_impl", g.flag, true) != 1) return -1;
    return lists(info, "used_bone", "used_impl", g.flag, true);
}

int KZfunc_select_multi_changed(OMobj_id in, OMobj_id info, OMobj_id out) {
    if (KZvacs_set_mblock_initialize(out, 1, 1) != 1) return fail("KZvacs_set_mblock_initialize");
    std::array<int, kSlots> used{};
    if (lists(info, "used_bone", "used_impl", used, false) != 1) return -1;
    Group g;
    if (read_group(in, g) != 1) return -1;
    for (int k = 0; k < kSlots; ++k) {
        // A slot needs both its input flag and the user's mark: with flag[8] = 1 and used[8] = 0,
        // the flag is cleared and the block is not copied. The "act" lists are left as they are.
        if (g.flag[k] == 0 || used[k] == 0) {
            g.flag[k] = 0;
            continue;
        }
        const int r = copy_block(in, out, k);
        if (r < 0) return -1;
        if (r == 0) g.flag[k] = 0;
    }
    return write_group(out, g);
}

int KZselect_multi_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kName);
    int changed = 0;
    if (!p.get("changed", changed)) return 0;
    const OMobj_id in = p.sub("in"), out = p.sub("out"), info = p.sub("info");
    // A new input takes precedence over "changed", since the full copy rewrites the "used" lists
    // that the other path would read.
    if (p.changed("in", seq_num)) {
        if (KZfunc_select_multi_allcopy(in, out, info) != 1) return p.fail("KZfunc_select_multi_allcopy");
    } else if (p.changed("changed", seq_num) && changed != 0) {
        if (KZfunc_select_multi_changed(in, info, out) != 1) return p.fail("KZfunc_select_multi_changed");
    }
    return 1;
}
