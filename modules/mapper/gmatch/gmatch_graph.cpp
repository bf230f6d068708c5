// graph_matching's graphs over the element groups of the model summary: the property histogram, the result
// histogram of one stored step and the course of a result over every stored step, into the graph-data group.
// Every element or node number of a group is checked against the arrays it indexes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_unit.h"
#include "fld.h"
#include "forms/KZforms.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_prop.h"
#include "futil/KZfutil.h"
#include "mapper/gmatch/gmatch.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

using kz::gmatch::fail;

void release(void* p) {
    if (p) ARRfree(p);
}

const char* const kPropNames[6] = {"Young's modulus", "Poisson's ratio", "Critical stress", "Yield stress",
                                   "Stiffness ratio after yielding", "Density value"};
const char* const kSolvNames[16] = {"Maximum principal stress", "Minimum principal stress", "Maximum principal strain",
                                    "Minimum principal strain", "Equivalent stress", "Max shear stress",
                                    "Max shear strain", "Plastic equivalent strain", "Strain energy density",
                                    "Tensile strength ratio (%)", "Compressive strength ratio (%)", "Displacement",
                                    "Load", "Reaction force (contact)", "Reaction force (constraint)",
                                    "Truss tension"};

bool pressure_item(int item) { return item == 0 || item == 1 || item == 4 || item == 5 || item == 8; }
bool load_item(int item) { return item >= 12 && item <= 15; }

std::string label(const char* name, int kind, int code) {
    char unit[32] = "";
    KZcalc_unit_label(kind, code, unit);
    return std::string(name) + " (" + unit + ")";
}

// One curve: the slot it shows and its values.
struct Group {
    int slot = 0;
    std::vector<float> values;
};

struct Entry {
    int accept = 0, nnodes = 0, nshell = 0, nsolid = 0, plane = 0, ngroup = 0;
};

// What a group contributes to an item: 0 solids, 1 shells, 2 nodes, -1 nothing.
int contributes(const Entry& e, bool nodes) {
    if (nodes) return e.nnodes >= 1 ? 2 : -1;
    return e.nsolid >= 1 ? 0 : e.nshell >= 1 ? 1 : -1;
}

// The numbers of a slot's kind (kit array, ARRfree).
int* numbers(OMobj_id summary, int slot, int kind) {
    int *a = nullptr, *b = nullptr, *c = nullptr;
    int r = kind == 0 ? KZvacs_getp_modelsum_solist(summary, slot, &a, &b, &c)
            : kind == 1 ? KZvacs_getp_modelsum_shlist(summary, slot, &a, &b, &c)
                        : KZvacs_getp_modelsum_ndlist(summary, slot, &a, &b);
    release(b);
    release(c);
    if (r != 1) {
        release(a);
        return nullptr;
    }
    return a;
}

// Per slot the values of its elements or nodes: value(kind, number, plane) -> false for a number outside.
template <class Value>
int collect(OMobj_id summary, bool nodes, Value value, std::vector<Group>& groups) {
    int accept = 0;
    if (KZvacs_get_modelsum_accep(summary, &accept) != 1) return fail("KZvacs_get_modelsum_accep");
    for (int p = 0; p < 10; ++p) {
        Entry e;
        if (KZvacs_get_modelsum_param(summary, p, &e.accept, &e.nnodes, &e.nshell, &e.nsolid, &e.plane, &e.ngroup) != 1)
            return fail("KZvacs_get_modelsum_param");
        const int kind = e.accept ? contributes(e, nodes) : -1;
        if (kind < 0) continue;
        const int count = kind == 0 ? e.nsolid : kind == 1 ? e.nshell : e.nnodes;
        int* num = numbers(summary, p, kind);
        if (!num)
            return fail(kind == 0 ? "KZvacs_getp_modelsum_solist"
                                  : kind == 1 ? "KZvacs_getp_modelsum_shlist" : "KZvacs_getp_modelsum_ndlist");
        Group g;
        g.slot = p;
        bool ok = true;
        g.values.resize(static_cast<size_t>(count));
        for (int i = 0; ok && i < count; ++i) ok = value(kind, num[i], e.plane, g.values[i]);
        release(num);
        if (!ok) return fail(kind == 2 ? "un'match nnodes" : "un'match nsolid");
        groups.push_back(std::move(g));
    }
    if (static_cast<int>(groups.size()) != accept) return fail("un'match sum-accept.");
    return 1;
}

// The curves written: per group its slot, x and y.
int write_graph(OMobj_id graph, OMobj_id info, const char* title, const std::string& xlabel, const std::string& ylabel,
                const std::vector<Group>& groups, const std::vector<std::vector<float>>& xs,
                const std::vector<std::vector<float>>& ys, const float* xr, const float* yr) {
    if (KZvacs_set_gdraw_main(graph, static_cast<int>(groups.size()), title, xlabel.c_str(), ylabel.c_str()) != 1)
        return fail("KZvacs_set_gdraw_main");
    for (size_t g = 0; g < groups.size(); ++g) {
        if (KZvacs_set_gdraw_data_npnt(graph, static_cast<int>(g), static_cast<int>(xs[g].size())) != 1)
            return fail("KZvacs_set_gdraw_data_npnt");
        float* x = nullptr;
        float* y = nullptr;
        if (KZvacs_setp_gdraw_data_points(graph, static_cast<int>(g), groups[g].slot, &x, &y) != 1 || !x || !y) {
            release(x), release(y);
            return fail("KZvacs_setp_gdraw_data_points");
        }
        std::memcpy(x, xs[g].data(), sizeof(float) * xs[g].size());
        std::memcpy(y, ys[g].data(), sizeof(float) * ys[g].size());
        release(x), release(y);
    }
    if (KZvacs_set_gdraw_label_refresh(graph) != 1) return fail("KZvacs_set_gdraw_label_refresh");
    if (kz::gmatch::store_range(info, "xrange", xr[0], xr[1]) != 1 ||
        kz::gmatch::store_range(info, "yrange", yr[0], yr[1]) != 1)
        return -1;
    return 1;
}

// The histogram of n bins over every group's values, written as the graph.
int histogram(OMobj_id graph, OMobj_id info, const char* title, const std::string& xlabel,
              const std::vector<Group>& groups, int n) {
    double lo = 1e20, hi = -1e20;
    for (const Group& g : groups)
        for (float v : g.values) lo = std::fmin(lo, v), hi = std::fmax(hi, v);
    const double w = (hi - lo) / n;
    std::vector<float> edges(static_cast<size_t>(n) + 1), centres(static_cast<size_t>(n));
    edges[0] = static_cast<float>(lo);
    for (int k = 1; k < n; ++k) edges[k] = static_cast<float>(k * w + lo);
    edges[n] = static_cast<float>(hi);
    for (int k = 0; k < n; ++k) centres[k] = (edges[k] + edges[k + 1]) / 2;
    std::vector<std::vector<float>> xs, ys;
    float yr[2] = {1e20f, -1e20f};
    for (const Group& g : groups) {
        std::vector<float> count(static_cast<size_t>(n), 0.0f);
        for (float v : g.values) {
            int k = n - 1;
            if (w >= 1e-10) {
                const double t = (v - lo) / w;
                k = t < 0 ? 0 : t >= n ? n - 1 : static_cast<int>(t);
            } else {
                for (int j = 0; j < n; ++j)
                    if (edges[j + 1] > v) {
                        k = j;
                        break;
                    }
            }
            count[k] += 1;
        }
        for (float c : count) yr[0] = std::fmin(yr[0], c), yr[1] = std::fmax(yr[1], c);
        xs.push_back(centres);
        ys.push_back(count);
    }
    const float xr[2] = {centres[0], centres[n - 1]};
    return write_graph(graph, info, title, xlabel, "Total", groups, xs, ys, xr, yr);
}

float length(const float* v) {
    const double s = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + static_cast<double>(v[2]) * v[2];
    return s < 1e-20 ? 0.0f : static_cast<float>(std::sqrt(s));
}

// One stored step's arrays of an item, freed together.
struct StepData {
    float* nodes = nullptr;
    float* solids = nullptr;
    float* shells = nullptr;
    int nnodes = 0;
    ~StepData() {
        Kfree(&nodes);
        Kfree(&solids);
        Kfree(&shells);
    }
};

struct Model {
    int nsolid = 0, nshell = 0;
    int* solids = nullptr;
    int* shells = nullptr;
    ~Model() {
        release(solids);
        release(shells);
    }
};

// The value of element or node `number` of a step (items below 11 by elements, else the node vector's length
// or component q).
bool step_value(const StepData& d, const Model& m, int item, int q, int kind, int number, int plane, float& out,
                const float** vec) {
    if (item >= 11) {
        if (number < 0 || number >= d.nnodes) return false;
        const float* v = d.nodes + 3 * static_cast<size_t>(number);
        if (vec) *vec = v;
        out = q == 0 ? length(v) : v[q - 1];
        return true;
    }
    if (kind == 0) {
        if (number < 0 || number >= m.nsolid) return false;
        out = d.solids[number];
        return true;
    }
    if (number < 0 || number >= m.nshell || plane < 0 || plane > 2) return false;
    out = d.shells[3 * static_cast<size_t>(number) + plane];
    return true;
}

int names(const char* base, const char* ext, const char* what, char* out) {
    if (!base || KZfutil_get_filname(base, ext, out) != 1) return fail(what);
    return 1;
}

}  // namespace

int kz::gmatch::store_range(OMobj_id info, const char* name, float lo, float hi) {
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(OMfind_subobj(info, OMstr_to_name(name), OM_OBJ_RW), &type, &p, &n, OM_GET_ARRAY_WR) != 1 ||
        !p || n < 2) {
        release(p);
        return fail((std::string("get parameter(") + name + ")").c_str());
    }
    static_cast<float*>(p)[0] = lo;
    static_cast<float*>(p)[1] = hi;
    release(p);
    return 1;
}

int KZfunc_graph_matching_get(OMobj_id in, int* nsolid, int* nshell, int** solids, int** shells) {
    *nsolid = *nshell = 0;
    *solids = *shells = nullptr;
    xp_long nn = 0;
    if (FLDget_nnodes_n(in, &nn) != 1 || nn < 1) return 0;
    int nsets = 0;
    auto failed = [&](const char* text) {
        release(*solids), release(*shells);
        *solids = *shells = nullptr;
        *nsolid = *nshell = 0;
        return fail(text);
    };
    if (FLDget_ncell_sets(in, &nsets) != 1) return failed("FLDget_ncell_sets");
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        int ndim = 0, npc = 0;
        xp_long ncells = 0;
        if (FLDget_cell_set(in, i, &cs) != 1) return failed("FLDget_cell_set");
        if (FLDget_cell_ndim(cs, &ndim) != 1) return failed("FLDget_cell_ndim");
        if (FLDget_cell_set_nnodes(cs, &npc) != 1) return failed("FLDget_cell_set_nnodes");
        if (FLDget_ncells_n(cs, &ncells) != 1) return failed("FLDget_ncells");
        const bool solid = ndim == 3 && npc == 4 && *nsolid == 0, shell = ndim == 2 && npc == 3 && *nshell == 0;
        if (!solid && !shell) continue;
        int* conn = nullptr;
        if (ncells > 0) {
            xp_long size = 0;
            if (FLDget_node_connect_n(cs, &conn, &size, OM_GET_ARRAY_RD) != 1 || !conn || size < npc * ncells) {
                release(conn);
                return failed("FLDget_node_connect");
            }
        }
        if (solid)
            *solids = conn, *nsolid = static_cast<int>(ncells);
        else
            *shells = conn, *nshell = static_cast<int>(ncells);
    }
    return 1;
}

int KZfunc_graph_matching_get_data(const char* dsp, const char* str, int nsolid, int nshell, const int* solids,
                                   const int* shells, int item, int step, float** nodes, float** solid_values,
                                   float** shell_values, int* version, int* nnodes) {
    *nodes = *solid_values = *shell_values = nullptr;
    *nnodes = 0;
    if (KZforms_version_bdsp(dsp, version) != 1) return fail("KZforms_version_bdsp");
    if (item >= 11) {
        PRJform_bdsp rec{};
        if (KZforms_read_step_bdsp(dsp, step - 1, &rec) != 1) {
            KZforms_free_bdsp(&rec);
            return fail(KZmodule_file_fault("KZforms_read_step_bdsp", dsp).c_str());
        }
        const int nn = rec.nnodes;
        std::vector<char> mark(static_cast<size_t>(nn > 0 ? nn : 0), 0);
        bool ok = nn >= 0 && (nn == 0 || do_K_ALLOC(nodes, 3 * sizeof(float), nn) == 1);
        if (!ok) {
            KZforms_free_bdsp(&rec);
            return fail("memory allocation failure!");
        }
        for (int i = 0; ok && i < 4 * nsolid; ++i) ok = solids[i] >= 0 && solids[i] < nn && (mark[solids[i]] = 1);
        for (int i = 0; ok && i < 3 * nshell; ++i) ok = shells[i] >= 0 && shells[i] < nn && (mark[shells[i]] = 1);
        const int l = item - 12;
        for (int n = 0; ok && n < nn; ++n)
            if (item == 11 && mark[n] && rec.disp) std::memcpy(*nodes + 3 * n, rec.disp + 3 * n, 3 * sizeof(float));
        if (ok && item > 11)
            for (int i = 0; i < rec.nl[l]; ++i) {
                const int n = rec.lindex[l][i];
                if (n >= 0 && n < nn && mark[n]) std::memcpy(*nodes + 3 * n, rec.lvalue[l] + 3 * i, 3 * sizeof(float));
            }
        KZforms_free_bdsp(&rec);
        if (!ok) {
            Kfree(nodes);
            return fail("un'match nnodes");
        }
        *nnodes = nn;
        return 1;
    }
    PRJform_bstr rec{};
    if (KZforms_read_step_bstr(str, step - 1, &rec, nullptr) != 1) {
        KZforms_free_bstr(&rec);
        return fail(KZmodule_file_fault("KZforms_read_step_bstr", str).c_str());
    }
    if (rec.nsolid != nsolid || rec.nshell != nshell) {
        KZforms_free_bstr(&rec);
        return fail("un'match nsolid");
    }
    if ((nsolid > 0 && do_K_ALLOC(solid_values, sizeof(float), nsolid) != 1) ||
        (nshell > 0 && do_K_ALLOC(shell_values, sizeof(float), 3 * nshell) != 1)) {
        KZforms_free_bstr(&rec);
        Kfree(solid_values);
        return fail("memory allocation failure!");
    }
    for (int s = 0; s < nsolid; ++s) {
        const float* P = rec.so_w0 + 3 * s;
        const float* E = rec.so_w1 + 3 * s;
        const float col[11] = {P[0], P[2], E[0], E[2], rec.so_w2[s], (P[0] - P[2]) / 2, E[0] - E[2], rec.so_w3[s],
                               rec.so_w4[s], rec.so_ssr1[s], rec.so_ssr2[s]};
        (*solid_values)[s] = col[item];
    }
    for (int s = 0; s < nshell; ++s)
        for (int L = 0; L < 3; ++L) {
            const float* p = rec.sh_w0 + 6 * s + 2 * L;
            const float* e = rec.sh_w1 + 6 * s + 2 * L;
            const int a = 3 * s + L;
            const float col[11] = {p[0], p[1], e[0], e[1], rec.sh_w2[a], (p[0] - p[1]) / 2, e[0] - e[1],
                                   rec.sh_w3[a], rec.sh_w4[a], rec.sh_ssr1[a], rec.sh_ssr2[a]};
            (*shell_values)[a] = col[item];
        }
    KZforms_free_bstr(&rec);
    return 1;
}

int KZfunc_graph_matching_graph_type1(const char* base, OMobj_id summary, int item, int bins, int unit_pres,
                                      int unit_dens, OMobj_id graph, OMobj_id info) {
    if (KZvacs_set_gdraw_init(graph) != 1) return fail("KZvacs_set_gdraw_init");
    if (item < 0 || item > 5) return fail("get parameter(graph1_prop)");
    char path[KZ_PATH_LEN];
    if (names(base, PROP_NM, "KZfutil_get_filname(PROP)", path) != 1) return -1;
    PRJform_prop prop{};
    if (KZforms_read_prop(path, &prop) != 1) {
        KZforms_free_prop(&prop);
        return fail(KZmodule_file_fault("KZforms_read_prop", path).c_str());
    }
    std::vector<Group> groups;
    const int r = collect(summary, false, [&](int kind, int number, int, float& out) {
        const int n = kind == 0 ? prop.nsolid : prop.nshell;
        const float* a = kind == 0 ? prop.sodat[item] : prop.shdat[item];
        if (!a || number < 0 || number >= n) return false;
        out = a[number];
        return true;
    }, groups);
    KZforms_free_prop(&prop);
    if (r != 1) return -1;
    std::string xlabel = kPropNames[item];
    for (Group& g : groups) {
        const int n = static_cast<int>(g.values.size());
        if (item == 0 || item == 2 || item == 3) KZcalc_unit_pressure_chgarray(n, 0, g.values.data(), unit_pres);
        if (item == 5) KZcalc_unit_density_chgarray(n, 0, g.values.data(), unit_dens);
    }
    if (item == 0 || item == 2 || item == 3) xlabel = label(kPropNames[item], KUNIT_PRESSURE, unit_pres);
    if (item == 5) xlabel = label(kPropNames[item], KUNIT_DENSITY, unit_dens);
    return histogram(graph, info, "Property Histogram", xlabel, groups, bins);
}

int KZfunc_graph_matching_graph_type2(const char* solv, OMobj_id in, OMobj_id summary, int item, int step, int bins,
                                      int unit_pres, int unit_load, OMobj_id graph, OMobj_id info) {
    if (KZvacs_set_gdraw_init(graph) != 1) return fail("KZvacs_set_gdraw_init");
    if (item < 0 || item > 15) return fail("get parameter(graph2_solv)");
    char dsp[KZ_PATH_LEN], str[KZ_PATH_LEN];
    if (names(solv, ".Bdsp", "KZfutil_get_filname(BDSP)", dsp) != 1 ||
        names(solv, ".Bstr", "KZfutil_get_filname(BSTR)", str) != 1)
        return -1;
    Model m;
    if (KZfunc_graph_matching_get(in, &m.nsolid, &m.nshell, &m.solids, &m.shells) != 1)
        return fail("KZfunc_graph_matching_get");
    StepData d;
    int version = 0;
    if (KZfunc_graph_matching_get_data(dsp, str, m.nsolid, m.nshell, m.solids, m.shells, item, step, &d.nodes,
                                       &d.solids, &d.shells, &version, &d.nnodes) != 1)
        return fail("KZfunc_graph_matching_get_data");
    std::vector<Group> groups;
    if (collect(summary, item >= 11, [&](int kind, int number, int plane, float& out) {
            return step_value(d, m, item, 0, kind, number, plane, out, nullptr);
        }, groups) != 1)
        return -1;
    std::string xlabel = kSolvNames[item];
    if (pressure_item(item) || load_item(item)) {
        for (Group& g : groups)
            (pressure_item(item) ? KZcalc_unit_pressure_chgarray : KZcalc_unit_load_chgarray)(
                static_cast<int>(g.values.size()), 0, g.values.data(), pressure_item(item) ? unit_pres : unit_load);
        xlabel = label(kSolvNames[item], pressure_item(item) ? KUNIT_PRESSURE : KUNIT_LOAD,
                       pressure_item(item) ? unit_pres : unit_load);
    }
    return histogram(graph, info, "Solver Histogram", xlabel, groups, bins);
}

int KZfunc_graph_matching_graph_type3(const char* base, const char* solv, OMobj_id in, OMobj_id summary, int item,
                                      int emode, int vmode, int xaxis, int unit_pres, int unit_load, int unit_time,
                                      OMobj_id graph, OMobj_id info) {
    if (KZvacs_set_gdraw_init(graph) != 1) return fail("KZvacs_set_gdraw_init");
    if (item < 0 || item > 15) return fail("get parameter(graph3_solv)");
    char dsp[KZ_PATH_LEN], str[KZ_PATH_LEN], set[KZ_PATH_LEN];
    if (names(solv, ".Bdsp", "KZfutil_get_filname(BDSP)", dsp) != 1 ||
        names(solv, ".Bstr", "KZfutil_get_filname(BSTR)", str) != 1 ||
        names(base, ".set", "KZfutil_get_filname(SET)", set) != 1)
        return -1;
    int accept = 0;
    if (KZvacs_get_modelsum_accep(summary, &accept) != 1) return fail("KZvacs_get_modelsum_accep");
    std::vector<std::pair<int, Entry>> slots;
    for (int p = 0; p < 10; ++p) {
        Entry e;
        if (KZvacs_get_modelsum_param(summary, p, &e.accept, &e.nnodes, &e.nshell, &e.nsolid, &e.plane, &e.ngroup) != 1)
            return fail("KZvacs_get_modelsum_param");
        if (e.accept) slots.push_back({p, e});
    }
    if (static_cast<int>(slots.size()) != accept) return fail("graphModel isn't match accept.");
    int binfo[16] = {}, fnsolid = 0, fnrubb = 0, fnshell = 0, nsteps = 0;
    std::vector<int32_t> w0(KZ_BSTR_MAXSTEPS), w1(KZ_BSTR_MAXSTEPS);
    if (KZforms_count_bstr(str, set, binfo, &fnsolid, &fnrubb, &fnshell, &nsteps, w0.data(), w1.data()) != 1 ||
        nsteps < 1)
        return fail("KZforms_count_bstr");
    if (nsteps > KZ_BSTR_MAXSTEPS) nsteps = KZ_BSTR_MAXSTEPS;
    Model m;
    if (KZfunc_graph_matching_get(in, &m.nsolid, &m.nshell, &m.solids, &m.shells) != 1)
        return fail("KZfunc_graph_matching_get");
    const int mode = emode + (item >= 12 ? 1 : 0);
    std::vector<Group> groups(slots.size());
    for (size_t g = 0; g < slots.size(); ++g) groups[g].slot = slots[g].first, groups[g].values.resize(nsteps);
    {
        KZmodule_progress progress;
        progress.at(0);
        for (int s = 0; s < nsteps; ++s) {
            progress.at(s * 100 / nsteps);
            StepData d;
            int version = 0;
            if (KZfunc_graph_matching_get_data(dsp, str, m.nsolid, m.nshell, m.solids, m.shells, item, s + 1, &d.nodes,
                                               &d.solids, &d.shells, &version, &d.nnodes) != 1)
                return fail("KZfunc_graph_matching_get_data");
            for (size_t g = 0; g < slots.size(); ++g) {
                const Entry& e = slots[g].second;
                const int kind = contributes(e, item >= 11);
                float v = 0;
                if (kind >= 0) {
                    const int count = kind == 0 ? e.nsolid : kind == 1 ? e.nshell : e.nnodes;
                    int* num = numbers(summary, slots[g].first, kind);
                    if (!num) return fail("KZvacs_getp_modelsum_ndlist");
                    double sum = 0, resultant[3] = {0, 0, 0};
                    float lo = 0, hi = 0, fsum = 0;
                    bool ok = true;
                    for (int i = 0; ok && i < count; ++i) {
                        float x = 0;
                        const float* vec = nullptr;
                        ok = step_value(d, m, item, item >= 11 ? vmode : 0, kind, num[i], e.plane, x, &vec);
                        if (!ok) break;
                        if (i == 0 || x < lo) lo = x;
                        if (i == 0 || x > hi) hi = x;
                        fsum += x;
                        sum += x;
                        if (vec)
                            for (int k = 0; k < 3; ++k) resultant[k] += vec[k];
                    }
                    release(num);
                    if (!ok) return fail(kind == 2 ? "un'match nnodes" : "un'match nsolid");
                    // an empty group shows 0
                    if (count > 0) {
                        if (mode == 0) v = fsum / static_cast<float>(count);
                        if (mode == 1) v = hi;
                        if (mode == 2) v = lo;
                        if (mode == 3 && item >= 11) {
                            const float r[3] = {static_cast<float>(resultant[0]), static_cast<float>(resultant[1]),
                                                static_cast<float>(resultant[2])};
                            v = vmode == 0 ? length(r) : static_cast<float>(sum);
                        }
                    }
                }
                groups[g].values[s] = v;
            }
        }
        progress.at(100);
    }
    std::vector<float> x(static_cast<size_t>(nsteps));
    std::string xlabel = "Step";
    for (int s = 0; s < nsteps; ++s) {
        if (xaxis == 0) {
            x[s] = static_cast<float>(w0[s]);
        } else {
            std::memcpy(&x[s], &w1[s], sizeof(float));
        }
    }
    if (xaxis != 0) {
        KZcalc_unit_time_chgarray(nsteps, 0, x.data(), unit_time);
        xlabel = label("Time", KUNIT_TIME, unit_time);
    }
    std::string ylabel = kSolvNames[item];
    if (pressure_item(item) || load_item(item)) {
        for (Group& g : groups)
            (pressure_item(item) ? KZcalc_unit_pressure_chgarray : KZcalc_unit_load_chgarray)(
                nsteps, 0, g.values.data(), pressure_item(item) ? unit_pres : unit_load);
        ylabel = label(kSolvNames[item], pressure_item(item) ? KUNIT_PRESSURE : KUNIT_LOAD,
                       pressure_item(item) ? unit_pres : unit_load);
    }
    std::vector<std::vector<float>> xs, ys;
    float xr[2] = {1e20f, -1e20f}, yr[2] = {1e20f, -1e20f};
    for (const Group& g : groups) {
        std::vector<float> gx = x, gy = g.values;
        if (nsteps == 1) gx = {x[0], x[0] + 0.01f}, gy = {g.values[0], g.values[0]};
        for (float v : gx) xr[0] = std::fmin(xr[0], v), xr[1] = std::fmax(xr[1], v);
        for (float v : gy) yr[0] = std::fmin(yr[0], v), yr[1] = std::fmax(yr[1], v);
        xs.push_back(gx);
        ys.push_back(gy);
    }
    return write_graph(graph, info, "Sequential Graph", xlabel, ylabel, groups, xs, ys, xr, yr);
}
