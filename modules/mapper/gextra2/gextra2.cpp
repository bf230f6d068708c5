// Module graph_extract2: the solids or shells of chosen groups selected by a property or by a result of one
// stored step into the working entry 10 of the model summary (the n largest or smallest values, values above or
// below a bound, inside or outside a range), the range search in the user's units, and the clear of entry 10.
#include "mapper/gextra2/gextra2.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_sort.h"
#include "fields/KZfields.h"
#include "mapper/common/string_param.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kName = "graph_extract2";
using kz::gextra2::fail;
using kz::gextra2::release;

// The used elements and their values of one element kind and source, held for one step.
struct Values {
    int count = 0, nused = 0;
    unsigned char* flags = nullptr;
    int* conn = nullptr;
    KZgraphValue* list = nullptr;
    ~Values() {
        Kfree(&flags);
        release(conn);
        Kfree(&list);
    }
    // 1, 0 no nodes, -1 reported. dtype 0 property, 1 result.
    int gather(int kind, int dtype, OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
               int layer, int step) {
        const int r = kind == 0 ? KZfunc_graph_extract2_used_solid(in, geom, fact, index, &count, &nused, &flags, &conn)
                                : KZfunc_graph_extract2_used_shell(in, geom, fact, index, &count, &nused, &flags, &conn);
        if (r == 0) return 0;
        if (r != 1) return fail(kind == 0 ? "KZfunc_graph_extract2_used_solid" : "KZfunc_graph_extract2_used_shell");
        return dtype == 0 ? KZfunc_graph_extract2_prop_values(kind, base, item, count, flags, nused, &list)
                          : KZfunc_graph_extract2_result_values(kind, base, item, layer, step, conn, count, flags,
                                                                nused, &list);
    }
};

bool passes(int seqtype, float v, const float* b) {
    switch (seqtype) {
    case 2: return v >= b[0];
    case 3: return v <= b[0];
    case 4: return v >= b[0] && v <= b[1];
    case 5: return v < b[0] || v > b[1];
    default: return false;
    }
}

int extract(int kind, int dtype, OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
            int item, int step, int seqtype, int seqnums, const float* bounds, OMobj_id summary) {
    if (KZvacs_set_modelsum_clear(summary, 10) != 1) return fail("KZvacs_set_modelsum_clear");
    Values v;
    const int r = v.gather(kind, dtype, in, geom, fact, index, base, item, layer, step);
    if (r != 1) return r;
    // Only the values that can be selected are sorted: for the n largest (smallest) those at or beyond the n-th
    // value, for the bounds those that pass. The sort puts them in the order a sort of all would.
    const int want = std::min(seqnums > 0 ? seqnums : 0, v.nused);
    std::vector<float> keys;
    std::vector<int> order;
    try {
        float cut = 0;
        if ((seqtype == 0 || seqtype == 1) && want > 0) {
            std::vector<float> all(static_cast<size_t>(v.nused));
            for (int i = 0; i < v.nused; ++i) all[i] = v.list[i].value;
            const int at = seqtype == 0 ? v.nused - want : want - 1;
            std::nth_element(all.begin(), all.begin() + at, all.end());
            cut = all[at];
        }
        for (int i = 0; i < v.nused; ++i) {
            const float x = v.list[i].value;
            const bool keep = seqtype == 0 ? want > 0 && x >= cut
                              : seqtype == 1 ? want > 0 && x <= cut
                                             : passes(seqtype, x, bounds);
            if (keep) keys.push_back(x), order.push_back(v.list[i].number);
        }
    } catch (const std::bad_alloc&) {
        return fail("quick sort error !!");
    }
    const int m = static_cast<int>(keys.size());
    if (m > 0 && KZcalc_qsortf_keyed(keys.data(), order.data(), m) != 1) return fail("quick sort error !!");
    std::vector<int> picked;
    if (seqtype == 0)
        for (int j = m - 1; j >= m - want; --j) picked.push_back(order[j]);
    else if (seqtype == 1)
        picked.assign(order.begin(), order.begin() + want);
    else if (seqtype >= 2 && seqtype <= 5)
        picked = order;
    const int n = static_cast<int>(picked.size());
    if (KZvacs_set_modelsum_param(summary, 10, 1, 0, kind == 1 ? n : 0, kind == 0 ? n : 0, kind == 1 ? layer : 0,
                                  1) != 1)
        return fail("KZvacs_set_modelsum_param");
    if (n == 0) return 1;
    int* nums = nullptr;
    int* grp = nullptr;
    int* lists = nullptr;
    const int got = kind == 0 ? KZvacs_set_modelsum_solist(summary, 10, &nums, &grp, &lists)
                              : KZvacs_set_modelsum_shlist(summary, 10, &nums, &grp, &lists);
    if (got != 1 || !nums || !grp || !lists) {
        release(nums);
        release(grp);
        release(lists);
        return fail(kind == 0 ? "KZvacs_set_modelsum_solist" : "KZvacs_set_modelsum_shlist");
    }
    const int npc = kind == 0 ? 4 : 3;
    for (int j = 0; j < n; ++j) {
        nums[j] = picked[j];
        grp[j] = 0;
        for (int c = 0; c < npc; ++c) lists[npc * j + c] = v.conn[npc * picked[j] + c];
    }
    release(nums);
    release(grp);
    release(lists);
    return 1;
}

// The table and index of the unit change of an item.
void unit_table(int kind, int dtype, int item, int* table, int* index) {
    const int limit = kind == 0 ? 13 : 11;
    if (dtype == 0)
        *table = 0, *index = item;
    else if (item < limit)
        *table = kind == 0 ? 2 : 3, *index = item;
    else
        *table = 1, *index = (item - limit) / 4;
}

int search(int kind, int dtype, OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
           int item, int step, const int* units, float* range) {
    range[0] = range[1] = 0;
    Values v;
    const int r = v.gather(kind, dtype, in, geom, fact, index, base, item, layer, step);
    if (r != 1) return r;
    for (int i = 0; i < v.nused; ++i) {
        const float x = v.list[i].value;
        if (i == 0 || x < range[0]) range[0] = x;
        if (i == 0 || x > range[1]) range[1] = x;
    }
    int table = 0, idx = 0;
    unit_table(kind, dtype, item, &table, &idx);
    return KZfunc_graph_extract2_units(1, table, idx, units, range, 2);
}

}  // namespace

int KZfunc_graph_extract2_type1(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                int seqtype, int seqnums, const float* bounds, OMobj_id summary) {
    return extract(0, 0, in, geom, fact, 0, index, base, item, 0, seqtype, seqnums, bounds, summary);
}
int KZfunc_graph_extract2_type2(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item, int step,
                                int seqtype, int seqnums, const float* bounds, OMobj_id summary) {
    return extract(0, 1, in, geom, fact, 0, index, base, item, step, seqtype, seqnums, bounds, summary);
}
int KZfunc_graph_extract2_type3(OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
                                int item, int seqtype, int seqnums, const float* bounds, OMobj_id summary) {
    return extract(1, 0, in, geom, fact, layer, index, base, item, 0, seqtype, seqnums, bounds, summary);
}
int KZfunc_graph_extract2_type4(OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
                                int item, int step, int seqtype, int seqnums, const float* bounds, OMobj_id summary) {
    return extract(1, 1, in, geom, fact, layer, index, base, item, step, seqtype, seqnums, bounds, summary);
}
int KZfunc_graph_extract2_type1_search(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                       const int* units, float* range) {
    return search(0, 0, in, geom, fact, 0, index, base, item, 0, units, range);
}
int KZfunc_graph_extract2_type2_search(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                       int step, const int* units, float* range) {
    return search(0, 1, in, geom, fact, 0, index, base, item, step, units, range);
}
int KZfunc_graph_extract2_type3_search(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                       const int* units, float* range) {
    return search(1, 0, in, geom, fact, 0, index, base, item, 0, units, range);
}
int KZfunc_graph_extract2_type4_search(OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
                                       int item, int step, const int* units, float* range) {
    return search(1, 1, in, geom, fact, layer, index, base, item, step, units, range);
}

int KZgraph_extract2_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    KZmodule_own_writes own(obj);
    const KZmodule_params p(obj, kName);
    OMobj_id in = p.sub("in"), geom = p.sub("geom_in");
    int select_fact = 0, kind = 0, index = 0;
    if (!p.get("select_fact", select_fact)) return 0;
    const int found = KZfields_check_factor(in, select_fact, &kind, &index);
    if (found == 0) return 1;
    if (found != 1) return p.fail_get("in");
    OMobj_id summary = p.sub("iout");
    int search_on = 0, execute = 0, clear = 0;
    if (!p.get("search", search_on) || !p.get("execute", execute) || !p.get("clear", clear)) return 0;
    std::string base, solv;
    base = kz::mapper::string_param(obj, "basename");
    solv = kz::mapper::string_param(obj, "solvname");
    int dtype = 0, seqtype = 0, seqnums = 0, units[3] = {0, 0, 0};
    double v1 = 0, v2 = 0;
    if (!p.get("data_type", dtype) || !p.get("seqtype", seqtype)) return 0;
    if (OMget_name_int_val(obj, OMstr_to_name("seqnums"), &seqnums) != 1) return p.fail_get("seqnum");
    if (!p.get("unit_pres", units[0]) || !p.get("unit_load", units[1]) || !p.get("unit_dens", units[2]) ||
        !p.get("value1", v1) || !p.get("value2", v2))
        return 0;
    float bounds[2] = {static_cast<float>(v1), static_cast<float>(v2)};
    if ((seqtype == 4 || seqtype == 5) && bounds[1] < bounds[0]) std::swap(bounds[0], bounds[1]);
    const bool do_execute = execute != 0 && p.changed("execute", seq);
    const bool do_search = !do_execute && search_on != 0 && p.changed("search", seq);
    const bool do_clear = !do_execute && !do_search && clear != 0 && p.changed("clear", seq);
    if (do_clear) {
        if (KZvacs_set_modelsum_clear(summary, 10) != 1) return p.fail("KZvacs_set_modelsum_clear");
        return 1;
    }
    if (!do_execute && !do_search) return 1;

    const int result = dtype != 0 ? 1 : 0;
    int fact = 0, layer = 0, item = 0, step = 0;
    if (!p.get(kind == 0 ? "solid_fact" : "shell_fact", fact)) return 0;
    if (kind == 1 && !p.get("shell_plane", layer)) return 0;
    if (!p.get(result ? (kind == 0 ? "solv_so" : "solv_sh") : "prop", item)) return 0;
    if (result && !p.get("solv_no", step)) return 0;
    // items and layers outside the tables are refused before anything changes
    const int last = result ? (kind == 0 ? 13 + 4 * 4 + 3 : 11 + 4 * 4 + 3) : 5;
    if (item < 0 || item > last) return p.fail(result ? (kind == 0 ? "get parameter(solv_so)" : "get parameter(solv_sh)")
                                                      : "get parameter(prop)");
    if (layer < 0 || layer > 2) return p.fail("get parameter(shell_plane)");
    const char* file = result ? solv.c_str() : base.c_str();
    static const char* const kSteps[4] = {"KZfunc_graph_extract2_type1", "KZfunc_graph_extract2_type2",
                                          "KZfunc_graph_extract2_type3", "KZfunc_graph_extract2_type4"};
    const int type = 2 * kind + result;
    if (do_execute) {
        int table = 0, idx = 0;
        unit_table(kind, result, item, &table, &idx);
        KZfunc_graph_extract2_units(0, table, idx, units, bounds, 2);
        if (extract(kind, result, in, geom, fact, layer, index, file, item, step, seqtype, seqnums, bounds, summary) != 1)
            return p.fail(kSteps[type]);
        return 1;
    }
    float range[2] = {0, 0};
    if (search(kind, result, in, geom, fact, layer, index, file, item, step, units, range) != 1)
        return p.fail(std::string(kSteps[type]) + "_search");
    if (OMset_name_int_val(obj, OMstr_to_name("inf_mmx"), 1) != 1) return p.fail("set_parameter(md5_mmx)");
    if (OMset_name_real_val(obj, OMstr_to_name("inf_minval"), range[0]) != 1) return p.fail("set_parameter(md5_minval)");
    if (OMset_name_real_val(obj, OMstr_to_name("inf_maxval"), range[1]) != 1) return p.fail("set_parameter(md5_maxval)");
    return 1;
}
