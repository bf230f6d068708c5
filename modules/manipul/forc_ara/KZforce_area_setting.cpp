// The module "force_area_setting": edits one case of the load group: its node set (from the selection field),
// node areas, weights and the weight stock, load type, total load, case value and name, and spreads the total
// load or the case value over the nodes. One step per call.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "manipul/con_roi/KZcond_roi.h"
#include "manipul/forc_dir/KZforce_direction.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

int KZforce_area_setting_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_force_area_setting_ftype(OMobj_id force, int select, int type, int* result);
int KZfunc_force_area_setting_roi(OMobj_id in, OMobj_id roi_in, int select, OMobj_id force, int* normalize);
int KZfunc_force_area_setting_roi_rtn(OMobj_id in, int select, OMobj_id force, int* normalize);
int KZfunc_force_area_setting_picked(OMobj_id roi_in, int select, int weight_type, OMobj_id stock, OMobj_id force);
int KZfunc_force_area_setting_weight(OMobj_id in, int select, int weight_type, OMobj_id stock, OMobj_id force);
int KZfunc_force_area_setting_calcarea(OMobj_id in, int select, int used_area, OMobj_id force);
int KZfunc_force_area_setting_calcweight(int select, int used_weight, OMobj_id force);
int KZfunc_force_area_setting_magval(int select, double mag_val, OMobj_id force);
int KZfunc_force_area_setting_dispval(int select, double disp_val, OMobj_id force);
int KZfunc_force_area_setting_recalc(int select, OMobj_id force);
int KZfunc_force_area_setting_getin(OMobj_id in, int* nnodes, int* ntri, float** coords, int** conn);
int KZfunc_force_area_setting_clnnodes(OMobj_id stock);

namespace {

constexpr const char* kName = "force_area_setting";

void report(const char* text) { KZmodule_error(kName, text); }
int fail(const char* text) {
    report(text);
    return -1;
}

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }

using Case = KforceCase;
bool get_case(OMobj_id g, int i, Case& c) { return KZforce_case_get(kName, g, i, c); }
bool set_case(OMobj_id g, int i, const Case& c) { return KZforce_case_set(kName, g, i, c); }
bool set_status(OMobj_id g, int i, int inf_id) { return KZforce_case_status(kName, g, i, inf_id); }

// An object-manager array of the case held for the length of a step.
template <class T>
struct CaseArray {
    // p stays null until a kit call fills it through &p. Leaving the scope, on whatever return,
    // gives the array back, so copying is forbidden: two copies would free one array twice.
    T* p = nullptr;
    CaseArray() = default;
    CaseArray(const CaseArray&) = delete;
    CaseArray& operator=(const CaseArray&) = delete;
    ~CaseArray() { KZvacs_free_array(p); }
};

// The shell mesh as read by KZfunc_force_area_setting_getin, released on destruction.
struct Shell {
    int nnodes = 0, ntri = 0;
    float* coords = nullptr;
    int* conn = nullptr;
    // The result of the read: 1 with a mesh, 0 when the field has no nodes, -1 after a reported
    // failure. A user has to look at it before touching the arrays, which may be null.
    int result = 0;
    explicit Shell(OMobj_id in) { result = KZfunc_force_area_setting_getin(in, &nnodes, &ntri, &coords, &conn); }
    ~Shell() {
        if (coords) ARRfree(coords);
        if (conn) ARRfree(conn);
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
};

// Selection field "roi_in": node count (0 when none or unreadable), and whether its layout is accepted.
int selection_count(OMobj_id roi_in) {
    int n = 0;
    if (FLDget_nnodes(roi_in, &n) != 1 || n < 1) return 0;
    return n;
}
// The field must carry one scalar per node. The edit code travels in the first byte of the
// component's label: 1 adds, 2 replaces and 3 removes, as carried out in
// KZfunc_force_area_setting_roi. A caller that passes null needs no code, and the label is not
// read.
bool selection_layout(OMobj_id roi_in, int* code) {
    int ncomp = 0, veclen = 0;
    if (FLDget_node_data_ncomp(roi_in, &ncomp) != 1 || ncomp != 1) return false;
    if (FLDget_node_data_veclen(roi_in, 0, &veclen) != 1 || veclen != 1) return false;
    if (code) {
        char label[8] = {0};
        if (FLDget_node_data_label(roi_in, 0, label, sizeof label) != 1) return false;
        *code = static_cast<unsigned char>(label[0]);
        if (*code < 1 || *code > 3) return false;
    }
    return true;
}
// The selection's node numbers as ints; false after the report of the kit call.
bool selection_nodes(OMobj_id roi_in, int n, std::vector<int>& nodes) {
    int type = DTYPE_INT, size = 0;
    char* data = nullptr;
    if (FLDget_node_data(roi_in, 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data || size < n) {
        // data may be set even though it is too short, so it is released on this path too.
        KZvacs_free_array(data);
        report("FLDget_node_data");
        return false;
    }
    const int* v = reinterpret_cast<const int*>(data);
    nodes.assign(v, v + n);
    KZvacs_free_array(data);
    return true;
}

bool stock_int(OMobj_id stock, const char* name, int& v) { return KZmodule_get_int(kName, stock, name, v); }
bool stock_real(OMobj_id stock, const char* name, double& v) { return KZmodule_get_real(kName, stock, name, v); }
bool put_int(OMobj_id p, const char* name, int v) { return KZmodule_set_int(kName, p, name, v); }
bool put_real(OMobj_id p, const char* name, double v) { return KZmodule_set_real(kName, p, name, v); }

// Status 6 when a switch of an accepted case changed.
bool switch_status(OMobj_id force, int select, bool change) {
    if (!change) return true;
    int inf_id = 0, accept = 0;
    if (KZvacs_get_force_inform(force, select, &inf_id, &accept) != 1) {
        report("KZvacs_get_force_inform");
        return false;
    }
    return accept == 0 || set_status(force, select, 6);
}

}  // namespace

int KZfunc_force_area_setting_getin(OMobj_id in, int* nnodes, int* ntri, float** coords, int** conn) {
    *nnodes = *ntri = 0;
    *coords = nullptr;
    *conn = nullptr;
    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    // KZcond_read_triangles gives the name of the call that failed, or null. nnodes is set only
    // after it, so a failed read leaves 0 nodes.
    if (const char* failed = KZcond_read_triangles(in, nn, false, coords, conn, ntri)) {
        report(failed);
        return -1;
    }
    *nnodes = nn;
    return 1;
}

// Zero counts are enough to forget the held picks: KZfunc_force_area_setting_weight reads the
// count of its mode before the node numbers and weights, which stay in the stock.
int KZfunc_force_area_setting_clnnodes(OMobj_id stock) {
    for (const char* name : {"md0_nnodes", "md1_nnodes", "md2_nnodes"})
        if (!put_int(stock, name, 0)) return 0;
    return 1;
}

int KZfunc_force_area_setting_ftype(OMobj_id force, int select, int type, int* result) {
    Case c;
    if (!get_case(force, select, c)) return -1;
    *result = c.type;
    if (type == c.type) return 1;
    const char* text = KZlang_text("If you change load type, set load in this group will be reset, OK?",
                                   "荷重タイプを変更すると、このグループの荷重設定がリセットされます。よろしいですか？");
    // result already holds the stored type here, so if the user declines, the caller sees a type
    // other than the one asked for and puts the panel back.
    if (ERRsync_yesno_dialog(1, "VOXARA", text) == 0) return 1;
    // Remembered before nnodes is cleared, since it selects the status: 3 when nodes were dropped,
    // 0 when the case was empty anyway.
    const bool had_nodes = c.nnodes > 0;
    c.flags[0] = c.flags[1] = c.flags[2] = 0;
    c.rotate[0] = c.rotate[1] = c.rotate[2] = 0;
    // The node set goes, but the total load in sums[0] and the case value in displace are not
    // touched here.
    c.nnodes = 0;
    c.type = type;
    if (!set_case(force, select, c) || !set_status(force, select, had_nodes ? 3 : 0)) return -1;
    *result = type;
    return 1;
}

// Brings the sums and the node loads in line with the stored case after a change of areas,
// weights, switches or values. It reads the case afresh, so callers must store theirs first.
int KZfunc_force_area_setting_recalc(int select, OMobj_id force) {
    Case c;
    if (!get_case(force, select, c)) return -1;
    const int n = c.nnodes;
    if (n <= 0) {
        // Without nodes there is no area or weight to sum; the total load in sums[0] stays for the
        // nodes to come.
        c.sums[1] = c.sums[2] = 0;
        return set_case(force, select, c) ? 1 : -1;
    }
    bool undefined = false;  // a share with a divisor of 0: every load is 0 and the case stays unaccepted
    {
        CaseArray<double> area, weight, para;
        if (KZvacs_getp_force_area(force, select, &area.p) != 1) return fail("KZvacs_getp_force_area");
        if (KZvacs_getp_force_weight(force, select, &weight.p) != 1) return fail("KZvacs_getp_force_weight");
        if (KZvacs_setp_force_para(force, select, &para.p) != 1) return fail("KZvacs_setp_force_para");
        double sa = 0, sw = 0, saw = 0;
        for (int j = 0; j < n; ++j) {
            sa += area.p[j];
            sw += weight.p[j];
            saw += area.p[j] * weight.p[j];
        }
        c.sums[1] = sa;
        c.sums[2] = sw;
        if (c.type == 0 || c.type == 1) {
            const bool by_area = c.flags[0] != 0, by_weight = c.flags[1] != 0;
            // The divisor is the sum of the terms used below, so the shares add up to sums[0].
            // With a total of 100, areas 1 and 3 and weights 3 and 1: by area 25 and 75, by weight
            // 75 and 25, by both 50 and 50 (3 / 6 each), by neither 50 and 50 (1 / 2 each).
            const double divisor = by_area && by_weight ? saw : by_area ? sa : by_weight ? sw : n;
            undefined = divisor == 0;
            for (int j = 0; j < n; ++j) {
                const double term = (by_area ? area.p[j] : 1.0) * (by_weight ? weight.p[j] : 1.0);
                para.p[j] = undefined ? 0.0 : c.sums[0] * term / divisor;
            }
        } else {
            // The other types do not divide anything: every node gets the case value itself.
            for (int j = 0; j < n; ++j) para.p[j] = c.displace;
        }
    }
    if (!set_case(force, select, c)) return -1;
    if (undefined) {
        int inf_id = 0, accept = 0;
        if (KZvacs_get_force_inform(force, select, &inf_id, &accept) != 1) return fail("KZvacs_get_force_inform");
        // An accepted case is sent through set_status with the number it already has; a case not
        // accepted needs nothing.
        if (accept != 0 && !set_status(force, select, inf_id)) return -1;
    }
    return 1;
}

int KZfunc_force_area_setting_calcarea(OMobj_id in, int select, int used_area, OMobj_id force) {
    Shell s(in);
    if (s.result == -1) return -1;
    // Without a mesh no area can be measured, so the case is left as it is, its area switch
    // included, and the step counts as done.
    if (s.result == 0 || s.ntri < 1) return 1;
    Case c;
    if (!get_case(force, select, c)) return -1;
    // The switch is taken over for type 0 only; for the other types the areas are measured all the
    // same, but the stored flag stays.
    const bool change = c.type == 0 && c.flags[0] != used_area;
    if (change) c.flags[0] = used_area;
    if (c.nnodes <= 0) {
        c.sums[1] = 0;
        return set_case(force, select, c) ? 1 : -1;
    }
    {
        // The inner block gives the writable area array back before recalc opens the same array
        // for reading.
        CaseArray<int> nl;
        CaseArray<double> area;
        if (KZvacs_getp_force_nlists(force, select, &nl.p) != 1) return fail("KZvacs_getp_force_nlists");
        if (KZvacs_setp_force_area(force, select, &area.p) != 1) return fail("KZvacs_setp_force_area");
        if (KZcalc_measure_node_area(s.nnodes, s.ntri, s.coords, s.conn, c.nnodes, nl.p, area.p, &c.sums[1]) != 1)
            return fail("KZcalc_measure_node_area");
    }
    // The case has to be stored before recalc, which reads the flags from the force group and not
    // from c.
    if (!set_case(force, select, c) || !switch_status(force, select, change)) return -1;
    if (KZfunc_force_area_setting_recalc(select, force) != 1) return fail("KZfunc_force_area_setting_recalc");
    return 1;
}

int KZfunc_force_area_setting_calcweight(int select, int used_weight, OMobj_id force) {
    Case c;
    if (!get_case(force, select, c)) return -1;
    // Weights need no mesh: the stored ones stay, and only the switch and the spreading change.
    const bool change = c.type == 0 && c.flags[1] != used_weight;
    if (change) c.flags[1] = used_weight;
    if (!set_case(force, select, c) || !switch_status(force, select, change)) return -1;
    if (KZfunc_force_area_setting_recalc(select, force) != 1) return fail("KZfunc_force_area_setting_recalc");
    return 1;
}

int KZfunc_force_area_setting_roi_rtn(OMobj_id in, int select, OMobj_id force, int* normalize) {
    Case c;
    if (!get_case(force, select, c)) return -1;
    // The stored flag is passed back as it is, so the switch does not count as changed; what is
    // wanted is the measuring of the new node set and the spreading that follows.
    if (KZfunc_force_area_setting_calcarea(in, select, c.flags[0], force) != 1)
        return fail("KZfunc_force_area_setting_calcarea");
    // This can only clear normalize, never set it: flags[2] rules it out for type 0, and any of
    // the three flags for type 2.
    if ((c.type == 0 && c.flags[2] != 0) || (c.type == 2 && (c.flags[0] || c.flags[1] || c.flags[2]))) *normalize = 0;
    return 1;
}

int KZfunc_force_area_setting_roi(OMobj_id in, OMobj_id roi_in, int select, OMobj_id force, int* normalize) {
    *normalize = 0;
    const int n = selection_count(roi_in);
    if (n < 1) return 1;
    int code = 0;
    // A field without a usable layout is an error for the caller, unlike an empty one, which ends
    // the step quietly.
    if (!selection_layout(roi_in, &code)) return 0;
    std::vector<int> sel;
    if (!selection_nodes(roi_in, n, sel)) return -1;
    // A selection from another surface is refused whole: the case stays as it is.
    int mesh_nodes = 0;
    if (FLDget_nnodes(in, &mesh_nodes) != 1) mesh_nodes = 0;
    for (int v : sel)
        if (v < 0 || v >= mesh_nodes) return -1;
    Case c;
    if (!get_case(force, select, c)) return -1;
    const int q = c.nnodes > 0 ? c.nnodes : 0;
    std::vector<int> nodes;
    std::vector<double> para, area, weight;
    try {
        // Code 2 replaces the set, so the old arrays are not read at all. With {4,7} held and
        // {7,9} selected, code 1 gives {4,7,9}, code 2 {7,9} and code 3 {4}.
        if (q > 0 && code != 2) {
            CaseArray<int> nl;
            CaseArray<double> p, a, w;
            if (KZvacs_getp_force_nlists(force, select, &nl.p) != 1) return fail("KZvacs_getp_force_nlists");
            if (KZvacs_getp_force_para(force, select, &p.p) != 1) return fail("KZvacs_getp_force_para");
            if (KZvacs_getp_force_area(force, select, &a.p) != 1) return fail("KZvacs_getp_force_area");
            if (KZvacs_getp_force_weight(force, select, &w.p) != 1) return fail("KZvacs_getp_force_weight");
            for (int j = 0; j < q; ++j) {
                if (code == 3 && std::find(sel.begin(), sel.end(), nl.p[j]) != sel.end()) continue;
                // Load, area and weight move along with their node; the four vectors must stay of
                // equal length, since they are written back by one index.
                nodes.push_back(nl.p[j]);
                para.push_back(p.p[j]);
                area.push_back(a.p[j]);
                weight.push_back(w.p[j]);
            }
        }
        if (code == 1 || code == 2) {
            // An index rather than an iterator: the pushes below may move the vector, and begin()
            // is asked again each time.
            const auto old = static_cast<long>(nodes.size());
            for (int v : sel) {
                if (code == 1 && std::find(nodes.begin(), nodes.begin() + old, v) != nodes.begin() + old) continue;
                nodes.push_back(v);
                // Load and area start at 0 and are worked out later through roi_rtn; a weight of 1
                // is the neutral start for a new node.
                para.push_back(0.0);
                area.push_back(0.0);
                weight.push_back(1.0);
            }
        }
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    const int count = static_cast<int>(nodes.size());
    // The count is stored first, because the arrays fetched below are filled with exactly that
    // many entries. If everything was removed, the count of 0 is all that is written here.
    if (KZvacs_set_force_nnodes(force, select, count) != 1) return fail("KZvacs_set_force_nnodes");
    if (count > 0) {
        CaseArray<int> nl;
        CaseArray<double> p, a, w;
        if (KZvacs_setp_force_nlists(force, select, &nl.p) != 1) return fail("KZvacs_setp_force_nlists");
        if (KZvacs_setp_force_para(force, select, &p.p) != 1) return fail("KZvacs_setp_force_para");
        if (KZvacs_setp_force_area(force, select, &a.p) != 1) return fail("KZvacs_setp_force_area");
        if (KZvacs_setp_force_weight(force, select, &w.p) != 1) return fail("KZvacs_setp_force_weight");
        for (int j = 0; j < count; ++j) {
            const auto k = static_cast<size_t>(j);
            nl.p[j] = nodes[k];
            p.p[j] = para[k];
            a.p[j] = area[k];
            w.p[j] = weight[k];
        }
    }
    // Only the first nodes of an empty case ask for normalizing. The request must stand before
    // roi_rtn runs, which may withdraw it.
    if ((code == 1 || code == 2) && q <= 0 && count > 0) *normalize = 1;
    if (KZfunc_force_area_setting_roi_rtn(in, select, force, normalize) != 1)
        return fail("KZfunc_force_area_setting_roi_rtn");
    return 1;
}

int KZfunc_force_area_setting_picked(OMobj_id roi_in, int select, int weight_type, OMobj_id stock, OMobj_id force) {
    const int n = selection_count(roi_in);
    if (n < 1) return 1;
    if (!selection_layout(roi_in, nullptr)) return 0;
    std::vector<int> sel;
    if (!selection_nodes(roi_in, n, sel)) return -1;
    Case c;
    if (!get_case(force, select, c)) return -1;
    if (c.nnodes <= 0) return 1;
    CaseArray<int> nl;
    CaseArray<double> p, a, w;
    if (KZvacs_getp_force_nlists(force, select, &nl.p) != 1) return fail("KZvacs_getp_force_nlists");
    int at = -1;
    // Only the first selected node counts, and it must belong to the case; a pick elsewhere leaves
    // the stock as it was.
    for (int j = 0; j < c.nnodes && at < 0; ++j)
        if (nl.p[j] == sel[0]) at = j;
    if (at < 0) return 1;
    if (KZvacs_getp_force_para(force, select, &p.p) != 1) return fail("KZvacs_getp_force_para");
    if (KZvacs_getp_force_area(force, select, &a.p) != 1) return fail("KZvacs_getp_force_area");
    if (KZvacs_getp_force_weight(force, select, &w.p) != 1) return fail("KZvacs_getp_force_weight");
    // The stored weight goes to the stock only for type 0 with the weight switch on; in all other
    // cases 1 is written.
    const double weight = c.type == 0 && c.flags[1] != 0 ? w.p[at] : 1.0;
    const int node = sel[0];
    switch (weight_type) {
    case 0:
        // Each mode sets the counts of the other two to 0, so picks of one mode at most are held
        // at a time.
        if (!put_int(stock, "md0_nnodes", 1) || !put_int(stock, "md0_nodeno", node) ||
            !put_real(stock, "md0_para", p.p[at]) || !put_real(stock, "md0_area", a.p[at]) ||
            !put_real(stock, "md0_weight", weight) || !put_int(stock, "md1_nnodes", 0) ||
            !put_int(stock, "md2_nnodes", 0))
            return -1;
        break;
    case 1:
        if (!put_int(stock, "md1_nnodes", 1) || !put_int(stock, "md1_nodeno", node) ||
            !put_real(stock, "md1_weight", weight) || !put_int(stock, "md0_nnodes", 0) ||
            !put_int(stock, "md2_nnodes", 0))
            return -1;
        break;
    case 2: {
        int held = 0;
        if (!stock_int(stock, "md2_nnodes", held)) return -1;
        // Picks alternate between the two slots: held 0 fills the first, 1 the second, and 2
        // starts over with the first, the count going back to 1.
        const bool second = held != 0 && held != 2;
        if (!put_int(stock, "md2_nnodes", second ? 2 : 1) ||
            !put_int(stock, second ? "md2_nodeno2" : "md2_nodeno1", node) ||
            !put_real(stock, second ? "md2_weight2" : "md2_weight1", weight) || !put_int(stock, "md0_nnodes", 0) ||
            !put_int(stock, "md1_nnodes", 0))
            return -1;
        break;
    }
    default:
        break;
    }
    return 1;
}

int KZfunc_force_area_setting_weight(OMobj_id in, int select, int weight_type, OMobj_id stock, OMobj_id force) {
    // Mode 0 has no weight to apply.
    if (weight_type == 0) return 1;
    Shell s(in);
    // A failed read was already reported by getin; a field without nodes was not, so it is
    // reported here.
    if (s.result != 1) return s.result == 0 ? fail("KZfunc_force_area_setting_getin") : -1;
    int nnodes = 0;
    if (KZvacs_get_force_nnodes(force, select, &nnodes) != 1) return fail("KZvacs_get_force_nnodes");
    if (nnodes <= 0) return 1;
    {
        CaseArray<int> nl;
        CaseArray<double> w;
        if (KZvacs_getp_force_nlists(force, select, &nl.p) != 1) return fail("KZvacs_getp_force_nlists");
        if (KZvacs_setp_force_weight(force, select, &w.p) != 1) return fail("KZvacs_setp_force_weight");
        auto inside = [&](int node) { return node >= 0 && node < s.nnodes; };
        if (weight_type == 1) {
            int held = 0, node = 0;
            double weight = 0;
            if (!stock_int(stock, "md1_nnodes", held)) return -1;
            if (held != 1) return 1;
            if (!stock_int(stock, "md1_nodeno", node) || !stock_real(stock, "md1_weight", weight)) return -1;
            for (int j = 0; j < nnodes; ++j)
                if (nl.p[j] == node) {
                    w.p[j] = weight;
                    break;
                }
        } else if (weight_type == 2) {
            int held = 0, n1 = 0, n2 = 0;
            double w1 = 0, w2 = 0;
            if (!stock_int(stock, "md2_nnodes", held)) return -1;
            // Both ends must have been picked; with one, the step ends without a status change.
            if (held != 2) return 1;
            if (!stock_int(stock, "md2_nodeno1", n1) || !stock_int(stock, "md2_nodeno2", n2) ||
                !stock_real(stock, "md2_weight1", w1) || !stock_real(stock, "md2_weight2", w2))
                return -1;
            // Either node could lie outside the present mesh, and its coordinates are indexed
            // below.
            if (n1 == n2 || !inside(n1) || !inside(n2)) return 1;
            const float* p1 = s.coords + 3L * n1;
            float len = 0;
            KZcalc_measure_leng(p1, s.coords + 3L * n2, &len);
            // len is the divisor of the interpolation, so two nodes at the same place end the
            // step.
            if (len < 1e-20f) return 1;
            for (int j = 0; j < nnodes; ++j) {
                if (!inside(nl.p[j])) continue;  // a node of another model keeps its weight
                float d = 0;
                KZcalc_measure_leng(s.coords + 3L * nl.p[j], p1, &d);
                // The weight follows the straight distance from the first node, in whatever
                // direction. With w1 = 1, w2 = 3 and len = 10, a node 5 away gets 2, and one 10 or
                // more away gets 3.
                if (d <= 1e-20f)
                    w.p[j] = w1;
                else if (d >= len)
                    w.p[j] = w2;
                else
                    w.p[j] = w1 + (w2 - w1) * static_cast<double>(d / len);
            }
        }
    }
    // The block above has released both arrays by now; recalc opens the weights again for reading.
    if (KZfunc_force_area_setting_recalc(select, force) != 1) return fail("KZfunc_force_area_setting_recalc");
    return set_status(force, select, 9) ? 1 : -1;
}

namespace {

// Sets the total load or the case value; a case with nodes is spread again and gets status 9.
int set_value(int select, OMobj_id force, bool total, double v) {
    Case c;
    if (!get_case(force, select, c)) return -1;
    (total ? c.sums[0] : c.displace) = v;
    // Stored before recalc, which reads the case anew. Without nodes there is nothing to spread,
    // and the status is left alone.
    if (!set_case(force, select, c)) return -1;
    if (c.nnodes <= 0) return 1;
    if (KZfunc_force_area_setting_recalc(select, force) != 1) return fail("KZfunc_force_area_setting_recalc");
    return set_status(force, select, 9) ? 1 : -1;
}

}  // namespace

int KZfunc_force_area_setting_magval(int select, double mag_val, OMobj_id force) {
    return set_value(select, force, true, mag_val);
}

int KZfunc_force_area_setting_dispval(int select, double disp_val, OMobj_id force) {
    return set_value(select, force, false, disp_val);
}

namespace {

// Loads the case into the panel; values are written only where they differ.
bool load_case(OMobj_id obj, OMobj_id force, int select, int select_type, int used_area, int used_weight,
               double mag_val, double disp_val) {
    Case c;
    if (!get_case(force, select, c)) return false;
    char name[101] = {0};
    if (KZvacs_get_force_name(force, select, name) != 1) {
        report("KZvacs_get_force_name");
        return false;
    }
    if (c.type != select_type && !put_int(obj, "selectType", c.type)) return false;
    // The area and weight switches are loaded for type 0 only, matching the steps that store them
    // for that type alone.
    if (c.type == 0) {
        if (c.flags[0] != used_area && !put_int(obj, "usedArea", c.flags[0])) return false;
        if (c.flags[1] != used_weight && !put_int(obj, "usedWeight", c.flags[1])) return false;
    }
    if (std::fabs(c.displace - disp_val) > 1e-10 && !put_real(obj, "disp_val", c.displace)) return false;
    if (std::fabs(c.sums[0] - mag_val) > 1e-10 && !put_real(obj, "mag_val", c.sums[0])) return false;
    if (OMset_name_str_val(obj, OMstr_to_name("load_name"), name) != 1) {
        KZmodule_error_set(kName, "load_name");
        return false;
    }
    return true;
}

bool rename_case(OMobj_id obj, OMobj_id force, int select) {
    char* text = nullptr;
    if (OMget_name_str_val(obj, OMstr_to_name("load_name"), &text, 0) != 1) {
        KZmodule_error_get(kName, "load_name");
        return false;
    }
    std::string name = text ? text : "";
    // The name was allocated for this call and is ours to free once copied.
    std::free(text);
    // 100 characters and the terminator fill the 101 bytes that load_case reads the name into. The
    // shortened name is written back to the panel, so both hold the same.
    if (name.size() > 100) name.resize(100);
    if (OMset_name_str_val(obj, OMstr_to_name("load_name"), name.c_str()) != 1) {
        KZmodule_error_set(kName, "load_name");
        return false;
    }
    if (KZvacs_set_force_name(force, select, name.c_str()) != 1) {
        report("KZvacs_set_force_name");
        return false;
    }
    return true;
}

}  // namespace

int KZforce_area_setting_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    OMobj_id in = sub(obj, "in"), roi_in = sub(obj, "roi_in"), force = sub(obj, "forceForm");
    OMobj_id stock = sub(obj, "weight_stock"), active_obj = sub(obj, "active");
    int active = 0;
    if (OMget_int_val(active_obj, &active) != 1) {
        KZmodule_error_get(kName, "active");
        return 0;
    }
    if (active == 0) return 1;
    int select = 0, select_type = 0, used_area = 0, used_weight = 0, weight_type = 0, weight_go = 0, menu = 0;
    double mag_val = 0, disp_val = 0;
    auto gi = [&](const char* name, int& v) { return KZmodule_get_int(kName, obj, name, v); };
    if (!gi("selectNo", select) || !gi("selectType", select_type) || !gi("usedArea", used_area) ||
        !gi("usedWeight", used_weight) || !gi("weight_type", weight_type) || !gi("weightGo", weight_go) ||
        !gi("menu", menu) || !KZmodule_get_real(kName, obj, "mag_val", mag_val) ||
        !KZmodule_get_real(kName, obj, "disp_val", disp_val))
        return 0;
    OMobj_id load_name = sub(obj, "load_name");

    // The module's own panel writes are no change of the user's.
    const int seen = KZmodule_own_writes::seen(obj, seq_num);
    KZmodule_own_writes own_writes(obj);
    // Every change test below goes against seen instead of seq_num; with seq_num, a value that
    // load_case put into the panel could come back as an edit.
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seen) != 0; };

    enum Step { kNone, kLoad, kType, kRoi, kPick, kArea, kWeightSw, kClear, kWeights, kMag, kDisp, kName_ };
    Step step = kNone;
    // The order is the priority, as one call runs one step. Loading comes first: if selectNo and
    // mag_val changed together, the new case is loaded, and the panel's old load is not written
    // into it.
    if (OMchanged(in, seen) || changed("selectNo") || OMchanged(active_obj, seen))
        step = kLoad;
    else if (changed("selectType"))
        step = kType;
    else if (OMchanged(roi_in, seen) && menu == 0)
        step = kRoi;
    else if (OMchanged(roi_in, seen) && menu == 2)
        step = kPick;
    else if (changed("usedArea"))
        step = kArea;
    else if (changed("usedWeight"))
        step = kWeightSw;
    else if (changed("weight_type"))
        step = kClear;
    else if (changed("weightGo") && used_weight != 0 && weight_go != 0)
        step = kWeights;
    else if (changed("mag_val"))
        step = kMag;
    else if (changed("disp_val"))
        step = kDisp;
    else if (OMchanged(load_name, seen))
        step = kName_;

    const char* failed = nullptr;
    int normalize = 0;
    switch (step) {
    case kNone:
    // A new weight_type has no step of its own; it goes on to the clearing of the held picks
    // below.
    case kClear:
        break;
    case kLoad:
        if (!load_case(obj, force, select, select_type, used_area, used_weight, mag_val, disp_val)) return 0;
        break;
    case kType: {
        int result = select_type;
        if (KZfunc_force_area_setting_ftype(force, select, select_type, &result) != 1)
            failed = "KZfunc_force_area_setting_ftype";
        else if (result != select_type && !put_int(obj, "selectType", result))
            return 0;
        break;
    }
    // The same selection field edits the node set with menu 0 and picks a node with menu 2; with
    // another menu value it starts neither.
    case kRoi:
        if (KZfunc_force_area_setting_roi(in, roi_in, select, force, &normalize) != 1)
            failed = "KZfunc_force_area_setting_roi";
        break;
    case kPick:
        if (KZfunc_force_area_setting_picked(roi_in, select, weight_type, stock, force) != 1)
            failed = "KZfunc_force_area_setting_picked";
        break;
    case kArea:
        if (KZfunc_force_area_setting_calcarea(in, select, used_area, force) != 1)
            failed = "KZfunc_force_area_setting_calcarea";
        break;
    case kWeightSw:
        if (KZfunc_force_area_setting_calcweight(select, used_weight, force) != 1)
            failed = "KZfunc_force_area_setting_calcweight";
        break;
    case kWeights:
        if (KZfunc_force_area_setting_weight(in, select, weight_type, stock, force) != 1)
            failed = "KZfunc_force_area_setting_weight";
        break;
    case kMag:
        if (KZfunc_force_area_setting_magval(select, mag_val, force) != 1) failed = "KZfunc_force_area_setting_magval";
        break;
    case kDisp:
        if (KZfunc_force_area_setting_dispval(select, disp_val, force) != 1)
            failed = "KZfunc_force_area_setting_dispval";
        break;
    case kName_:
        if (!rename_case(obj, force, select)) return 0;
        break;
    }
    // Any result other than 1 counts as failed, including the 0 of a refused layout. The step's
    // name is reported after whatever the step reported itself.
    if (failed) {
        report(failed);
        return 0;
    }
    // A pick must keep the counts it has just written, since two-node weighting gathers its nodes
    // over two calls. After the other steps the held node and values may be out of date and are
    // forgotten.
    if (step != kNone && step != kPick && KZfunc_force_area_setting_clnnodes(stock) != 1) return 0;
    // Only a 1 is passed on to the panel; a 0 is not written.
    if (step == kRoi && normalize == 1 && !put_int(obj, "normalize", 1)) return 0;
    if (step != kLoad && step != kPick && OMset_name_int_val(obj, OMstr_to_name("updateList"), 1) != 1) {
        KZmodule_error_set(kName, "updateList");
        return -1;
    }
    return 1;
}
