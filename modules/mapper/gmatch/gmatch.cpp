// Module graph_matching: the working extraction of the model summary added as one of ten element groups or a
// group emptied, the list of the groups, and the choice of the graph to compute over them.
#include "mapper/gmatch/gmatch.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "mapper/common/string_param.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Keeps ten element groups in slots 0 to 9 of a model summary, with slot 10 as the working entry
// that new groups are taken from. KZgraph_matching_update works out what changed, picks a single
// rule and runs it: reset, redraw, add, delete or one of three graphs. Adding copies slot 10 into
// the selected slot and then clears slot 10; deleting clears the selected slot. Both are followed
// by a redraw, which rebuilds the list text and the button flags in info from the summary. Helpers
// report their own errors and return -1, and the update adds its report on top.
int kz::gmatch::fail(const char* text) {
    KZmodule_error("graph_matching", text);
    return -1;
}

namespace {

using kz::gmatch::fail;

// Accepts null, so error paths can release arrays that were never obtained.
void release(void* p) {
    if (p) ARRfree(p);
}

struct Entry {
    int accept = 0, nnodes = 0, nshell = 0, nsolid = 0, plane = 0, ngroup = 0;
};

// Fills e with the counts and flags of slot i; false means the query failed and e should not be
// used.
bool entry(OMobj_id summary, int i, Entry& e) {
    return KZvacs_get_modelsum_param(summary, i, &e.accept, &e.nnodes, &e.nshell, &e.nsolid, &e.plane, &e.ngroup) == 1;
}

// The three lists of an entry's elements, released together.
struct Lists {
    // Arrays 0 and 1 hold one value an element and array 2 its nodes, 4 a solid or 3 a shell. Pass
    // a Lists by reference: a copy would free the same arrays a second time.
    int* a[3] = {nullptr, nullptr, nullptr};
    ~Lists() {
        for (int* p : a) release(p);
    }
};

// Reports its own failure, so callers just return -1.
bool set_int(OMobj_id info, const char* name, int v) {
    if (OMset_name_int_val(info, OMstr_to_name(name), v) == 1) return true;
    fail((std::string("set parameter(") + name + ")").c_str());
    return false;
}

}  // namespace

// select indexes the entries read below and must be within 0 to 10; the update allows 0 to 9.
// with_flags decides only whether the grp_on array is rewritten.
int KZfunc_graph_matching_redraw(OMobj_id summary, int select, int with_flags, OMobj_id info) {
    const bool en = KZlang_check_lang() != 0;
    int groups = 0;
    if (KZvacs_get_modelsum_accep(summary, &groups) != 1) return fail("KZvacs_get_modelsum_accep");
    // Ten groups plus the working entry, read up front so a failing query leaves info untouched.
    Entry e[11];
    for (int i = 0; i <= 10; ++i)
        if (!entry(summary, i, e[i])) return fail("KZvacs_get_modelsum_param");
    if (with_flags) {
        OMobj_id on = OMfind_subobj(info, OMstr_to_name("grp_on"), OM_OBJ_RW);
        int type = OM_TYPE_INT;
        void* p = nullptr;
        xp_long n = 0;
        // The array must hold at least ten ints. One that is too short is still released before
        // the error is returned.
        if (OMget_array_sz_n(on, &type, &p, &n, OM_GET_ARRAY_WR) != 1 || !p || n < 10) {
            release(p);
            return fail("get parameter(grp_on)");
        }
        for (int i = 0; i < 10; ++i) static_cast<int*>(p)[i] = e[i].accept;
        release(p);
    }
    // Adding is offered when the working entry is filled, deleting when the selected slot is.
    if (!set_int(info, "grp_add", e[10].accept != 0 ? 1 : 0) || !set_int(info, "grp_del", e[select].accept)) return -1;
    std::vector<std::string> lines;
    char text[128];
    std::snprintf(text, sizeof text, "#####  %s  #####",
                  groups == 0 ? (en ? "Graph None" : "グラフ対象なし") : (en ? "Graph List" : "グラフリスト"));
    lines.push_back(text);
    if (groups > 0) {
        // k counts the filled slots while p + 1 names the slot itself. With only slots 0 and 3
        // filled, the lines start with Graph.01(01) and Graph.02(04).
        int k = 0;
        for (int p = 0; p < 10; ++p) {
            if (!e[p].accept) continue;
            ++k;
            // Shells take precedence: a group holding both kinds is listed with its shell count
            // and layer only.
            if (e[p].nshell > 0) {
                const char* layer = e[p].plane == 0   ? (en ? "Upper Layer" : "上層")
                                    : e[p].plane == 1 ? (en ? "Middle Layer" : "中層")
                                                      : (en ? "Lower Layer" : "下層");
                std::snprintf(text, sizeof text, "Graph.%02d(%02d)  SHELL(%s)  (%d shell)", k, p + 1, layer,
                              e[p].nshell);
            } else {
                std::snprintf(text, sizeof text, "Graph.%02d(%02d)  SOLID  (%d solid)", k, p + 1, e[p].nsolid);
            }
            lines.push_back(text);
        }
    }
    // The heading is counted too, so three groups give 4 and an empty summary gives 1.
    if (!set_int(info, "nexe", static_cast<int>(lines.size()))) return -1;
    OMobj_id labels = OMfind_subobj(info, OMstr_to_name("exelab"), OM_OBJ_RW);
    for (size_t i = 0; i < lines.size(); ++i)
        if (OMset_str_array_val(labels, static_cast<int>(i), lines[i].c_str()) != 1)
            return fail("set parameter(exelab)");
    return set_int(info, "exe_act", groups > 0 ? 1 : 0) ? 1 : -1;
}

// Resets the graph data, rebuilds the list with its flags and sets both axis ranges to 0. The
// groups themselves are kept.
int KZfunc_graph_matching_init(OMobj_id summary, int select, OMobj_id graph, OMobj_id info) {
    if (KZvacs_set_gdraw_init(graph) != 1) return fail("KZvacs_set_gdraw_init");
    if (KZfunc_graph_matching_redraw(summary, select, 1, info) != 1) return -1;
    if (kz::gmatch::store_range(info, "xrange", 0, 0) != 1 || kz::gmatch::store_range(info, "yrange", 0, 0) != 1)
        return -1;
    return 1;
}

// Moves the working entry into slot select. An unfilled working entry changes nothing and still
// returns 1; a filled one without elements is only cleared, and the selected slot keeps its
// content.
int KZfunc_graph_matching_added(int select, OMobj_id in, OMobj_id summary) {
    xp_long nn = 0;
    if (FLDget_nnodes_n(in, &nn) != 1) return fail("FLDget_nnodes");
    Entry w;
    if (!entry(summary, 10, w)) return fail("KZvacs_get_modelsum_param");
    if (!w.accept) return 1;
    if (w.nsolid >= 1 || w.nshell >= 1) {
        // both kinds of a working entry are carried; its nodes are those of all its elements
        Lists so, sh;
        if (w.nsolid >= 1 && (KZvacs_getp_modelsum_solist(summary, 10, &so.a[0], &so.a[1], &so.a[2]) != 1 ||
                              !so.a[0] || !so.a[1] || !so.a[2]))
            return fail("KZvacs_getp_modelsum_solist");
        if (w.nshell >= 1 && (KZvacs_getp_modelsum_shlist(summary, 10, &sh.a[0], &sh.a[1], &sh.a[2]) != 1 ||
                              !sh.a[0] || !sh.a[1] || !sh.a[2]))
            return fail("KZvacs_getp_modelsum_shlist");
        // One mark per model node, so that a node shared by several elements is counted once.
        // Triangles 0 1 2 and 2 1 3 give the four nodes 0 1 2 3, not six.
        std::vector<int> mark;
        try {
            mark.assign(static_cast<size_t>(nn), 0);
        } catch (const std::bad_alloc&) {
            return fail("memory allocation failure(ndlist)");
        }
        auto marks = [&](const int* lists, int count) {
            for (int i = 0; i < count; ++i) {
                // Checked before the index is used. Since marking is finished before anything is
                // written to the summary, a connectivity that does not fit the model leaves the
                // selected slot as it was.
                if (lists[i] < 0 || lists[i] >= nn) return false;
                // The + 1 keeps the mark of node 0 nonzero, which the collecting loop needs.
                mark[lists[i]] = lists[i] + 1;
            }
            return true;
        };
        if ((w.nsolid >= 1 && !marks(so.a[2], 4 * w.nsolid)) || (w.nshell >= 1 && !marks(sh.a[2], 3 * w.nshell)))
            return fail("un'match nnodes");
        std::vector<int> nodes;
        for (xp_long n = 0; n < nn; ++n)
            if (mark[n]) nodes.push_back(static_cast<int>(n));
        const int m = static_cast<int>(nodes.size());
        // The counts are stored before the slot's arrays are requested, and the loops below write
        // exactly these counts into them.
        if (KZvacs_set_modelsum_param(summary, select, w.accept, m, w.nshell >= 1 ? w.nshell : 0,
                                      w.nsolid >= 1 ? w.nsolid : 0, w.plane, w.ngroup) != 1)
            return fail("KZvacs_set_modelsum_param");
        // Copies one kind of element into the selected slot; width is the number of nodes an
        // element has. The destination arrays are released when the lambda returns.
        auto copy = [&](const Lists& from, int count, int width, bool solid) {
            Lists to;
            const int r = solid ? KZvacs_set_modelsum_solist(summary, select, &to.a[0], &to.a[1], &to.a[2])
                                : KZvacs_set_modelsum_shlist(summary, select, &to.a[0], &to.a[1], &to.a[2]);
            if (r != 1 || !to.a[0] || !to.a[1] || !to.a[2])
                return fail(solid ? "KZvacs_set_modelsum_solist" : "KZvacs_set_modelsum_shlist");
            for (int i = 0; i < count; ++i) to.a[0][i] = from.a[0][i], to.a[1][i] = from.a[1][i];
            for (int i = 0; i < width * count; ++i) to.a[2][i] = from.a[2][i];
            return 1;
        };
        if (w.nsolid >= 1 && copy(so, w.nsolid, 4, true) != 1) return -1;
        if (w.nshell >= 1 && copy(sh, w.nshell, 3, false) != 1) return -1;
        if (m > 0) {
            int* num = nullptr;
            int* grp = nullptr;
            if (KZvacs_setp_modelsum_ndlist(summary, select, &num, &grp) != 1 || !num || !grp) {
                release(num), release(grp);
                return fail("KZvacs_setp_modelsum_ndlist");
            }
            // Node numbers go in zero-based and ascending, with each group value starting at 0.
            for (int i = 0; i < m; ++i) num[i] = nodes[i], grp[i] = 0;
            release(num), release(grp);
        }
    }
    // Clearing comes last because the entry is the source of the copy. The arrays read from it
    // were already released at the end of the block above.
    if (KZvacs_set_modelsum_clear(summary, 10) != 1) return fail("KZvacs_set_modelsum_clear");
    if (KZvacs_set_modelsum_refresh(summary) != 1) return fail("KZvacs_set_modelsum_refresh");
    return 1;
}

// Clears the slot whether or not it was filled; the caller has to redraw the list afterwards.
int KZfunc_graph_matching_deled(int select, OMobj_id summary) {
    if (KZvacs_set_modelsum_clear(summary, select) != 1) return fail("KZvacs_set_modelsum_clear");
    if (KZvacs_set_modelsum_refresh(summary) != 1) return fail("KZvacs_set_modelsum_refresh");
    return 1;
}

int KZgraph_matching_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    // the groups it adds and deletes are no change of the summary for its next call
    const int seq = KZmodule_own_writes::seen(obj, seq_num);
    KZmodule_own_writes own(obj);
    const KZmodule_params p(obj, "graph_matching");
    OMobj_id summary = p.sub("iout"), in = p.sub("in");
    int select = 0, added = 0, deled = 0, go_graph = 0, go_clear = 0;
    if (!p.get("grp_select", select) || !p.get("grp_added", added) || !p.get("grp_deled", deled) ||
        !p.get("go_graph", go_graph) || !p.get("go_clear", go_clear))
        return 0;
    // The order fixes the indexes into v used below: 0 is the mode, 1 and 2 belong to the first
    // graph, 3 to 5 to the second, 6 to 9 to the third, 10 to 13 are units. A new name goes at the
    // end, and both 14s grow with it.
    static const char* const kInts[] = {"graph_mode", "graph1_prop", "graph1_divide", "graph2_solv", "graph2_step",
                                        "graph2_divide", "graph3_solv", "graph3_emode", "graph3_vmode",
                                        "graph3_xaxis", "unit_pres", "unit_dens", "unit_load", "unit_time"};
    int v[14] = {};
    for (int i = 0; i < 14; ++i)
        if (!p.get(kInts[i], v[i])) return 0;
    const std::string base = kz::mapper::string_param(obj, "basename"), solv = kz::mapper::string_param(obj, "solvname");
    OMobj_id graph = p.sub("out"), info = p.sub("info");
    // The first match wins and one rule runs per call. A reset comes first and also covers a
    // changed summary, because it redraws with the flags. The go and grp triggers need a nonzero
    // value, so setting one back to 0 starts nothing.
    int rule = 0;
    if (OMchanged(in, seq) || (p.changed("go_clear", seq) && go_clear != 0)) rule = 1;
    else if (OMchanged(summary, seq)) rule = 2;
    else if (p.changed("grp_select", seq)) rule = 3;
    else if (p.changed("grp_added", seq) && added != 0) rule = 4;
    else if (p.changed("grp_deled", seq) && deled != 0) rule = 5;
    else if (p.changed("go_graph", seq) && go_graph != 0 && v[0] >= 0 && v[0] <= 2) rule = 6 + v[0];
    // A graph mode outside 0 to 2 also ends here, as a success without any work.
    if (rule == 0) return 1;
    // the slot names one of the ten groups
    if (select < 0 || select > 9) return p.fail_get("grp_select");
    switch (rule) {
    case 1:
        if (KZfunc_graph_matching_init(summary, select, graph, info) != 1) return p.fail("KZfunc_graph_matching_init");
        return 1;
    case 2:
    case 3:
        // A new selection leaves the groups as they are, so only a changed summary rewrites
        // grp_on.
        if (KZfunc_graph_matching_redraw(summary, select, rule == 2, info) != 1)
            return p.fail("KZfunc_graph_matching_redraw");
        return 1;
    case 4:
    case 5:
        if ((rule == 4 ? KZfunc_graph_matching_added(select, in, summary) : KZfunc_graph_matching_deled(select, summary)) != 1)
            return p.fail(rule == 4 ? "KZfunc_graph_matching_added" : "KZfunc_graph_matching_deled");
        // The list has to be redrawn here, since the next call does not see this change of the
        // summary.
        if (KZfunc_graph_matching_redraw(summary, select, 1, info) != 1) return p.fail("KZfunc_graph_matching_redraw");
        return 1;
    case 6:
        // The histogram needs at least one bin.
        if (v[2] < 1) return p.fail_get("graph1_divide");
        if (KZfunc_graph_matching_graph_type1(base.c_str(), summary, v[1], v[2], v[10], v[11], graph, info) != 1)
            return p.fail("KZfunc_graph_matching_graph_type1");
        return 1;
    case 7:
        if (v[5] < 1) return p.fail_get("graph2_divide");
        if (KZfunc_graph_matching_graph_type2(solv.c_str(), in, summary, v[3], v[4], v[5], v[10], v[12], graph, info) != 1)
            return p.fail("KZfunc_graph_matching_graph_type2");
        return 1;
    // Only rule 8, graph mode 2, gets here. It plots over the stored steps and so has no bin count
    // to check.
    default:
        if (KZfunc_graph_matching_graph_type3(base.c_str(), solv.c_str(), in, summary, v[6], v[7], v[8], v[9], v[10],
                                              v[12], v[13], graph, info) != 1)
            return p.fail("KZfunc_graph_matching_graph_type3");
        return 1;
    }
}
