// Module merge_custom: per-node colours (node data id 667) of the model's surface by load and constraint cases.
// Node numbers outside the surface are skipped.
#include <cstdint>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

// Gives each surface node one class byte and turns the classes into RGB floats at the end. The
// accepted load cases write class 1 and then the accepted constraint cases write class 2 into the
// same array, so the order of the two loops decides the colour of a node that is in both. The
// output is emptied at the start and gets its node count only after both loops, so a failure while
// reading the cases leaves it empty.
constexpr const char* kName = "merge_custom";

// The -1 is what the update function tells apart from 1, the result for both a coloured and an
// empty surface.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Marks the listed nodes with `cls`; the list is released.
void mark(int* list, int count, std::vector<uint8_t>& cls, uint8_t value) {
    // Node numbers index cls directly, so valid ones run from 0 to n - 1; a number equal to n is
    // already skipped.
    const int64_t n = static_cast<int64_t>(cls.size());
    for (int j = 0; j < count; ++j)
        if (list[j] >= 0 && list[j] < n) cls[static_cast<size_t>(list[j])] = value;
    KZvacs_free_array(list);
}

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

}  // namespace

int KZfunc_merge_custom(OMobj_id in, OMobj_id out) {
    // Done before the surface is looked at, so that a surface without nodes returns success with
    // no colours from an earlier run.
    FLDset_node_data_ncomp(out, 0);
    FLDset_nnodes(out, 0);
    int n = 0;
    if (FLDget_nnodes(sub(in, "surfdata"), &n) != 1 || n < 1) return 1;
    std::vector<uint8_t> cls(static_cast<size_t>(n), 0);

    const OMobj_id force = sub(in, "forceForm");
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) return fail("KZvacs_get_force_ncase");
    for (int i = 0; i < ncase; ++i) {
        int inf_id = 0, accept = 0;
        if (KZvacs_get_force_inform(force, i, &inf_id, &accept) != 1) return fail("KZvacs_get_force_inform");
        if (accept == 0) continue;
        int type = 0, flags[3], nnodes = 0, subnum = 0;
        double units[3], matrix[16], rotate[3], displace = 0, sums[3];
        if (KZvacs_get_force_param(force, i, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace,
                                   sums) != 1)
            return fail("KZvacs_get_force_param");
        if (nnodes < 1) continue;
        int* list = nullptr;
        if (KZvacs_getp_force_nlists(force, i, &list) != 1 || !list) return fail("KZvacs_getp_force_nlists");
        // The case states nnodes, but the list may be shorter, so the smaller count is used:
        // nnodes 8 with 5 stored entries marks 5 nodes and reads nothing past the list.
        const int64_t have = kz::vacs::item_size(kz::vacs::element(force, "case", i, false), "nlists");
        mark(list, static_cast<int>(have < nnodes ? have : nnodes), cls, 1);
    }

    const OMobj_id limit = sub(in, "limitForm");
    const int64_t nlimit = kz::vacs::item_size(limit, "case");
    for (int i = 0; i < nlimit; ++i) {
        int inf_id = 0, accept = 0;
        if (KZvacs_get_limit_inform(limit, i, &inf_id, &accept) != 1) return fail("KZvacs_get_limit_inform");
        if (accept == 0) continue;
        int nnodes = 0;
        if (KZvacs_get_limit_nnodes(limit, i, &nnodes) != 1) return fail("KZvacs_get_limit_nnodes");
        if (nnodes < 1) continue;
        int* list = nullptr;
        if (KZvacs_getp_limit_nlists(limit, i, &list) != 1 || !list) return fail("KZvacs_getp_limit_nlists");
        const int64_t have = kz::vacs::item_size(kz::vacs::element(limit, "case", i, false), "nlists");
        // Class 2 overwrites class 1, so a node that is both loaded and constrained ends up blue.
        mark(list, static_cast<int>(have < nnodes ? have : nnodes), cls, 2);
    }

    if (FLDset_nnodes(out, n) != 1) return fail("FLDset_nnodes");
    if (FLDset_node_data_ncomp(out, 1) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_comp(out, 0, 3, "", "") != 1) return fail("FLDset_node_data_comp");
    if (FLDset_node_null_flag(out, 0, 0) != 1) return fail("FLDset_node_null_flag");
    if (FLDset_node_data_type(out, 0, DTYPE_FLOAT) != 1) return fail("FLDset_node_data_type");
    if (FLDset_node_data_id(out, 0, 667) != 1) return fail("FLDset_node_data_id");
    char* data = nullptr;
    int type = DTYPE_FLOAT, size = 0;
    if (FLDget_node_data(out, 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data || type != DTYPE_FLOAT ||
        size < 3 * n) {
        // An array that was handed out but has the wrong type or fewer than 3 * n values is still
        // released before failing.
        if (data) ARRfree(data);
        return fail("FLDget_node_data");
    }
    // The row is the class: 0 white, 1 red, 2 blue. Node 4 of class 2 puts 0, 0, 1 into rgb[12] to
    // rgb[14].
    static const float colour[3][3] = {{1, 1, 1}, {1, 0, 0}, {0, 0, 1}};
    float* rgb = reinterpret_cast<float*>(data);
    for (int j = 0; j < n; ++j)
        for (int c = 0; c < 3; ++c) rgb[3 * j + c] = colour[cls[static_cast<size_t>(j)]][c];
    ARRfree(data);
    return 1;
}

int KZmerge_custom_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    if (KZfunc_merge_custom(p.sub("in"), p.sub("nddata")) != 1) return p.fail("KZfunc_merge_custom");
    return 1;
}
