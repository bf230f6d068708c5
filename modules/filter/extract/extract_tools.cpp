// extracter's tools beyond the geometric ones: the points of a point-list file (nearest count or radius per
// point, one group a point), property or result values (largest, smallest, above, below, inside or outside a
// range, and the search of the candidates' range), and the inside of a placed closed STL surface.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <immintrin.h>

#include "arr.h"
#include "calc/KZcalc_rot.h"
#include "calc/KZcalc_sort.h"
#include "cnalg/KZcnalg.h"
#include "filter/common/extract_tool.h"
#include "fld.h"
#include "isa/isa.h"
#include "ixforms/KZixforms_gpoint.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace kz::extract {

namespace {

const Twin& X = kExtracter;

void release(void* p) {
    if (p) ARRfree(p);
}

// Gathered candidates of one item kind: element centres or node coordinates, flags, connectivity.
struct Gathered {
    int n = 0, m = 0;
    unsigned char* flags = nullptr;
    int* conn = nullptr;
    float* points = nullptr;
    ~Gathered() {
        Kfree(&flags);
        Kfree(&points);
        release(conn);
    }
    // 1, 0 (no input), -1 reported under the gatherer's name `name` (null: the common name).
    int gather(int item, int node_kind, OMobj_id in, OMobj_id geom, int fact, int index, const char* name) {
        const int r = item < 2 ? used_elements(X, in, geom, fact, index, item, 1, &n, &m, &flags, &conn, &points)
                               : used_nodes(X, in, geom, fact, index, node_kind, &n, &m, &flags, &points);
        if (r < 0) return fail(X, name ? name : gatherer_name(X, item));
        return r;
    }
};

float dist2(const float* p, const float* c) {
    const float dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// ---------------- point files ----------------

int select_points(int tool, int item, int node_kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane,
                  const char* filename, int count, const float* radius, OMobj_id out) {
    if (KZvacs_set_model_clear(out) != 1) return fail(X, "KZvacs_set_model_clear");
    if (!filename || std::strlen(filename) < 2 || (tool == 40 && count <= 0)) return 1;
    int32_t npts = 0;
    float* pts = nullptr;
    const int rp = KZixforms_read_gpoint(filename, &npts, &pts);
    std::vector<float> points(pts, pts ? pts + 3 * static_cast<size_t>(npts) : pts);
    Kfree(&pts);
    if (rp == 0) return 1;
    if (rp != 1 || npts < 1) return fail(X, "KZixforms_read_gpoint");
    Gathered g;
    const int r = g.gather(item, node_kind, in, geom, fact, index, nullptr);
    if (r != 1 || g.m <= 0) return r < 0 ? -1 : 1;

    std::vector<int> numbers, groups;
    if (tool == 40) {
        const int L = count < g.m ? count : g.m;
        if (static_cast<int64_t>(L) * npts > INT_MAX) return fail(X, "memory allocation failure!");
        std::vector<int> order;
        std::vector<float> keys;
        try {
            order.resize(static_cast<size_t>(g.n));
            keys.resize(static_cast<size_t>(g.n));
            numbers.reserve(static_cast<size_t>(L) * npts);
            groups.reserve(static_cast<size_t>(L) * npts);
        } catch (const std::bad_alloc&) {
            return fail(X, "memory allocation failure!");
        }
        for (int i = 0; i < npts; ++i) {
            for (int j = 0; j < g.n; ++j) {
                order[j] = j;
                keys[j] = g.flags[j] ? dist2(&points[3 * i], g.points + 3 * j) : 1e20f;
            }
            // the first L candidates of the distance order, sorted only as far as they reach
            int taken = 0;
            if (L > 0 && KZcalc_qsortf_walk(keys.data(), order.data(), g.n, [&](float, int j) {
                    if (g.flags[j]) numbers.push_back(j), groups.push_back(i), ++taken;
                    return taken < L;
                }) != 1)
                return fail(X, "KZcalc_qsortf");
        }
    } else {
        const float r2 = *radius * *radius;
        int64_t q = 0;
        for (int i = 0; i < npts; ++i)
            for (int k = 0; k < g.n; ++k) q += g.flags[k] && dist2(&points[3 * i], g.points + 3 * k) <= r2;
        if (q == 0) return 1;
        if (q > INT_MAX) return fail(X, "memory allocation failure!");
        try {
            numbers.reserve(static_cast<size_t>(q));
            groups.reserve(static_cast<size_t>(q));
        } catch (const std::bad_alloc&) {
            return fail(X, "memory allocation failure!");
        }
        for (int i = 0; i < npts; ++i)
            for (int k = 0; k < g.n; ++k)
                if (g.flags[k] && dist2(&points[3 * i], g.points + 3 * k) <= r2) numbers.push_back(k), groups.push_back(i);
    }
    return write_record(X, out, item, plane, npts, static_cast<int>(numbers.size()), numbers.data(), groups.data(),
                        g.conn, g.m);
}

// ---------------- property and result values ----------------

namespace {

// What a result quantity code reads: a cell-data component and element, the node displacement, or a step's
// node vectors ("L1_data" ...), an element of the vector or its magnitude.
struct Quantity {
    enum Source { None, Cell, Node, Step } source = None;
    int comp = 0, element = 0, step = 0;
    bool magnitude = false;
};

Quantity decode(int version, int kind, int plane, int code) {
    Quantity q;
    const int cells = kind == 0 ? (version == 1 ? 12 : 13) : (version == 1 ? 10 : 11);
    const int steps = version == 1 ? 3 : 4;
    if (code < 0 || (version != 1 && version != 2)) return q;
    if (code < cells) {
        q.source = Quantity::Cell;
        if (kind == 0) {
            if (code < 3) q.comp = 0, q.element = code;
            else if (code < 6) q.comp = 1, q.element = code - 3;
            else q.comp = code - 4;
        } else {
            if (code < 2) q.comp = 0, q.element = 2 * plane + code;
            else if (code < 4) q.comp = 1, q.element = 2 * plane + code - 2;
            else q.comp = code - 2, q.element = plane;
        }
        return q;
    }
    const int r = code - cells;
    if (r >= 4 + 4 * steps) return q;
    q.source = r < 4 ? Quantity::Node : Quantity::Step;
    const int within = r < 4 ? r : (r - 4) % 4;
    q.step = r < 4 ? 0 : (r - 4) / 4 + 1;
    q.magnitude = within == 0;
    q.element = within == 0 ? 0 : within - 1;
    return q;
}

// The value table of a builder: one entry per element or per node.
struct Table {
    int nodes = 0;  // 1: one entry per node
    int n = 0, candidates = 0;
    std::vector<unsigned char> flags;
    std::vector<int> lists;  // connectivity (elements)
    std::vector<float> values;
};

const char* builder_name(int dtype, int kind) {
    static const char* const kNames[2][2] = {{"KZfunc_extracter_used_solidprop", "KZfunc_extracter_used_shellprop"},
                                             {"KZfunc_extracter_used_solidsolv", "KZfunc_extracter_used_shellsolv"}};
    return kNames[dtype][kind];
}

// The cell data component comp as float32, n values of vector length veclen.
int cell_values(OMobj_id cs, int comp, int count, std::vector<float>& out) {
    int type = 0, size = 0;
    char* data = nullptr;
    if (FLDget_cell_data(cs, comp, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data || size < count) {
        release(data);
        return fail(X, "FLDget_cell_data");
    }
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[i] = type == DTYPE_DOUBLE ? static_cast<float>(reinterpret_cast<double*>(data)[i])
                 : type == DTYPE_INT  ? static_cast<float>(reinterpret_cast<int*>(data)[i])
                                      : reinterpret_cast<float*>(data)[i];
    release(data);
    return 1;
}

// Shared opening of the builders: the field's nodes and the cell set with its cell count. 1, 0 nothing to
// select, -1 reported.
int open_table(OMobj_id in, int index, OMobj_id* cs, int* nn, Table& t) {
    int count = 0;
    if (FLDget_nnodes(in, &count) != 1 || count < 1) return 0;
    *nn = count;
    int nspace = 0;
    if (FLDget_nspace(in, &nspace) != 1) return fail(X, "FLDget_nspace");
    if (nspace != 3) return fail(X, "nspace isn't 3.");
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail(X, "FLDget_ncell_sets");
    if (index < 0 || index >= nsets) return fail(X, "unknown ncell_sets No.");
    if (FLDget_cell_set(in, index, cs) != 1) return fail(X, "FLDget_cell_set");
    if (FLDget_ncells(*cs, &t.n) != 1) return fail(X, "FLDget_ncells");
    return t.n < 1 ? 0 : 1;
}

// The elements of the groups whose bits fact sets, from the group tables (bone, other and rubber groups).
long groups_total(int kind, int fact, const int* bs, const int* bsh, const int* os, const int* osh, const int* rs) {
    long sum = 0;
    for (int k = 0; k < 10; ++k) {
        if (fact & (1 << k)) sum += kind == 0 ? bs[k] : bsh[k];
        if (fact & (1 << (10 + k))) sum += kind == 0 ? os[k] : osh[k];
        if (kind == 0 && (fact & (1 << (20 + k)))) sum += rs[k];
    }
    return sum;
}

// The model group's counts checked against the field and the cell set, the candidate count of the mask, and
// the elements' group values.
int group_flags(int kind, OMobj_id geom, int fact, int nn, Table& t, std::vector<int>& props) {
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3], ntouchs[3];
    if (KZvacs_get_geom_after_param(geom, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != 1)
        return fail(X, "KZvacs_get_geom_after_param");
    if (nnodes != nn) return fail(X, "un'match nnodes.");
    if (t.n != (kind == 0 ? nsolid : nshell)) return fail(X, "un'match ncells.");
    int bs[10], bsh[10], os[10], osh[10], rs[10];
    if (KZvacs_get_geom_after_items(geom, bs, bsh, os, osh, rs) != 1) return fail(X, "KZvacs_get_geom_after_items");
    const long sum = groups_total(kind, fact, bs, bsh, os, osh, rs);
    if (sum < 1) return fail(X, "set ncells is < 1.");
    int* p = nullptr;
    if ((kind == 0 ? KZvacs_getp_geom_after_soprop(geom, &p) : KZvacs_getp_geom_after_shprop(geom, &p)) != 1 || !p) {
        release(p);
        return fail(X, kind == 0 ? "KZvacs_getp_geom_after_soprop" : "KZvacs_getp_geom_after_shprop");
    }
    props.assign(p, p + t.n);
    release(p);
    t.candidates = static_cast<int>(sum > INT_MAX ? INT_MAX : sum);
    return 1;
}

int connectivity(OMobj_id cs, int n, int npc, int nn, std::vector<int>& out) {
    int* conn = nullptr;
    int size = 0;
    if (FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD) != 1 || !conn || size < n * npc) {
        release(conn);
        return fail(X, "FLDget_node_connect");
    }
    out.assign(conn, conn + static_cast<size_t>(n) * npc);
    release(conn);
    for (int v : out)
        if (v < 0 || v >= nn) return fail(X, "FLDget_node_connect");
    return 1;
}

// Element flags: the bit test (groups whose counts add up to every element agree with it).
void element_flags(int fact, const std::vector<int>& props, Table& t) {
    t.flags.resize(static_cast<size_t>(t.n));
    for (int i = 0; i < t.n; ++i) t.flags[i] = (props[i] & fact) != 0;
}

int build_prop(int kind, OMobj_id in, OMobj_id geom, int fact, int index, int comp, Table& t) {
    OMobj_id cs;
    int nn = 0;
    std::vector<int> props;
    int r = open_table(in, index, &cs, &nn, t);
    if (r != 1) return r;
    int ncomp = 0, veclen = 0;
    if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return fail(X, "FLDget_cell_data_ncomp");
    if (comp < 0 || comp >= ncomp) return fail(X, "comp is over.");
    if (FLDget_cell_data_veclen(cs, comp, &veclen) != 1) return fail(X, "FLDget_cell_data_veclen");
    if (veclen != 1) return fail(X, "data type is not SCALAR.");
    if (group_flags(kind, geom, fact, nn, t, props) != 1) return -1;
    element_flags(fact, props, t);
    if (cell_values(cs, comp, t.n, t.values) != 1) return -1;
    return connectivity(cs, t.n, kind == 0 ? 4 : 3, nn, t.lists);
}

// The node vectors of a step's per-step data ("L1_data" ...) at their node numbers; entries naming no node
// of the mesh are skipped. 1, 0 nothing to select, -1 reported.
int step_vectors(OMobj_id in, int step, int element, int nn, std::vector<float>& vec) {
    vec.assign(3 * static_cast<size_t>(nn), 0.0f);
    char name[16];
    std::snprintf(name, sizeof name, "L%01d_data", step);
    OMobj_id sub = OMfind_subobj(in, OMstr_to_name(name), OM_OBJ_RD);
    int count = 0;
    if (OMis_null_obj(sub) || FLDget_nnodes(sub, &count) != 1) return fail(X, "FLDget_nnodes");
    if (count < 1) return 1;
    int ncomp = 0, type0 = 0, veclen0 = 0, type1 = 0, veclen1 = 0;
    if (FLDget_node_data_ncomp(sub, &ncomp) != 1) return fail(X, "FLDget_node_data_ncomp");
    if (ncomp != 2) return fail(X, "ncomp is not 2.");
    if (FLDget_node_data_type(sub, 0, &type0) != 1) return fail(X, "FLDget_node_data_type");
    if (type0 != DTYPE_INT) return fail(X, "data(node_index) type is not INT.");
    if (FLDget_node_data_veclen(sub, 0, &veclen0) != 1) return fail(X, "FLDget_node_data_veclen");
    if (veclen0 != 1) return fail(X, "veclen is not 1.");
    if (FLDget_node_data_type(sub, 1, &type1) != 1) return fail(X, "FLDget_node_data_type");
    if (type1 != DTYPE_FLOAT) return fail(X, "data type is not FLOAT.");
    if (FLDget_node_data_veclen(sub, 1, &veclen1) != 1) return fail(X, "FLDget_node_data_veclen");
    if (element >= veclen1) return 0;
    if (veclen1 < 3) return fail(X, "vector is over.");
    int t0 = 0, t1 = 0, s0 = 0, s1 = 0;
    char* idx = nullptr;
    char* val = nullptr;
    if (FLDget_node_data(sub, 0, &t0, &idx, &s0, OM_GET_ARRAY_RD) != 1 || !idx ||
        FLDget_node_data(sub, 1, &t1, &val, &s1, OM_GET_ARRAY_RD) != 1 || !val || s0 < count ||
        s1 < count * veclen1) {
        release(idx);
        release(val);
        return fail(X, "FLDget_node_data");
    }
    const int* nodes = reinterpret_cast<const int*>(idx);
    const float* v = reinterpret_cast<const float*>(val);
    for (int k = 0; k < count; ++k)
        if (nodes[k] >= 0 && nodes[k] < nn)
            std::memcpy(&vec[3 * static_cast<size_t>(nodes[k])], v + static_cast<size_t>(k) * veclen1, 3 * sizeof(float));
    release(idx);
    release(val);
    return 1;
}

int build_solv(int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code, Table& t) {
    OMobj_id cs;
    int nn = 0;
    std::vector<int> props;
    int r = open_table(in, index, &cs, &nn, t);
    if (r != 1) return r;
    int version = 0;
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &version) != 1)
        return fail(X, "get parameter(solver_version)");
    if (version != 1 && version != 2) return 0;
    if (group_flags(kind, geom, fact, nn, t, props) != 1) return -1;
    const Quantity q = decode(version, kind, plane, code);
    if (q.source == Quantity::None) return 0;
    const int npc = kind == 0 ? 4 : 3;
    if (q.source == Quantity::Cell) {
        int ncomp = 0, veclen = 0;
        if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return fail(X, "FLDget_cell_data_ncomp");
        if (q.comp >= ncomp) return fail(X, "comp is over.");
        if (FLDget_cell_data_veclen(cs, q.comp, &veclen) != 1) return fail(X, "FLDget_cell_data_veclen");
        if (q.element < 0 || q.element >= veclen) return fail(X, "vector is over.");
        std::vector<float> all;
        if (cell_values(cs, q.comp, t.n * veclen, all) != 1) return -1;
        t.values.resize(static_cast<size_t>(t.n));
        for (int i = 0; i < t.n; ++i) t.values[i] = all[static_cast<size_t>(i) * veclen + q.element];
        element_flags(fact, props, t);
        return connectivity(cs, t.n, npc, nn, t.lists);
    }
    std::vector<float> vec;
    int width = 3;
    if (q.source == Quantity::Node) {
        int ncomp = 0, type = 0, veclen = 0;
        if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail(X, "FLDget_node_data_ncomp");
        if (ncomp < 1) return 0;
        if (FLDget_node_data_type(in, 0, &type) != 1) return fail(X, "FLDget_node_data_type");
        if (type != DTYPE_FLOAT) return fail(X, "data type is not FLOAT.");
        if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail(X, "FLDget_node_data_veclen");
        if (q.element >= veclen) return 0;
        int dt = 0, size = 0;
        char* data = nullptr;
        if (FLDget_node_data(in, 0, &dt, &data, &size, OM_GET_ARRAY_RD) != 1 || !data || size < nn * veclen) {
            release(data);
            return fail(X, "FLDget_node_data");
        }
        const float* f = reinterpret_cast<const float*>(data);
        vec.assign(f, f + static_cast<size_t>(nn) * veclen);
        release(data);
        width = veclen;
    } else {
        r = step_vectors(in, q.step, q.element, nn, vec);
        if (r != 1) return r;
    }
    std::vector<int> conn;
    if (connectivity(cs, t.n, npc, nn, conn) != 1) return -1;
    t.nodes = 1;
    t.flags.assign(static_cast<size_t>(nn), 0);
    for (int i = 0; i < t.n; ++i)
        if (props[i] & fact)
            for (int c = 0; c < npc; ++c) t.flags[conn[npc * i + c]] = 1;
    t.candidates = 0;
    for (unsigned char f : t.flags) t.candidates += f;
    if (t.candidates == 0) return 0;
    t.n = nn;
    t.values.resize(static_cast<size_t>(nn));
    for (int i = 0; i < nn; ++i) {
        const float* v = &vec[static_cast<size_t>(i) * width];
        if (!q.magnitude) {
            t.values[i] = v[q.element];
            continue;
        }
        double sum = 0;
        for (int e = 0; e < width; ++e) sum += static_cast<double>(v[e] * v[e]);
        t.values[i] = sum > 0 ? static_cast<float>(std::sqrt(sum)) : 0.0f;
    }
    return 1;
}

int build(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code, Table& t) {
    const int r = dtype == 0 ? build_prop(kind, in, geom, fact, index, code, t)
                             : build_solv(kind, in, geom, fact, index, plane, code, t);
    if (r < 0) return fail(X, builder_name(dtype, kind));
    return r;
}

// The element values of a builder read where the kit keeps them: the group numbers, one place of a float
// component and the connectivity at the width it is stored in. Taken only when everything is as the builders
// require (float values, connectivity within the nodes); otherwise the builders run and report.
class ElementView {
public:
    ~ElementView() {
        release(props_);
        release(data_);
        release(conn_);
    }
    // true: the view is complete; false: the builders' path decides (nothing reported here).
    bool open(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code) {
        Table t;
        OMobj_id cs;
        if (open_table(in, index, &cs, &nn_, t) != 1) return false;
        n_ = t.n;
        npc_ = kind == 0 ? 4 : 3;
        int comp = code;
        if (dtype == 1) {
            int version = 0;
            if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &version) != 1) return false;
            if (version != 1 && version != 2) return false;
            const Quantity q = decode(version, kind, plane, code);
            if (q.source != Quantity::Cell) return false;
            comp = q.comp;
            place_ = q.element;
        }
        int ncomp = 0;
        if (FLDget_cell_data_ncomp(cs, &ncomp) != 1 || comp < 0 || comp >= ncomp) return false;
        if (FLDget_cell_data_veclen(cs, comp, &stride_) != 1 || place_ < 0 || place_ >= stride_) return false;
        if (dtype == 0 && stride_ != 1) return false;
        if (!groups(kind, geom, fact)) return false;
        int type = 0;
        xp_long size = 0;
        if (FLDget_cell_data_n(cs, comp, &type, &data_, &size, OM_GET_ARRAY_RD) != 1 || !data_ || type != DTYPE_FLOAT ||
            size < static_cast<xp_long>(n_) * stride_)
            return false;
        values_ = reinterpret_cast<const float*>(data_);
        // the connectivity as stored, its node numbers within the nodes (the kit keeps their range)
        int ctype = 0;
        xp_long csize = 0, lo = 0, hi = 0;
        OMobj_id list = OMfind_subobj(cs, OMstr_to_name("node_connect_list"), OM_OBJ_RD);
        if (OMis_null_obj(list) || OMget_array_sz_n(list, &ctype, &conn_, &csize, OM_GET_ARRAY_RD) != 1 || !conn_ ||
            csize != static_cast<xp_long>(n_) * npc_ || (ctype != DTYPE_INT && ctype != DTYPE_LONG))
            return false;
        ctype_long_ = ctype == DTYPE_LONG;
        return FLDget_node_connect_range(cs, &lo, &hi) == 1 && lo >= 0 && hi < nn_;
    }
    int count() const { return n_; }
    int candidates() const { return candidates_; }
    // The values side by side (one per entry), or null when they are spread.
    const float* packed_values() const { return stride_ == 1 ? values_ + place_ : nullptr; }
    bool used(int i) const { return (props_[i] & fact_) != 0; }
    float value(int i) const { return values_[static_cast<size_t>(i) * stride_ + place_]; }
    // Entry j's node numbers of the elements numbers[j], at lists[npc * j].
    void lists(const std::vector<int>& numbers, std::vector<int>& out) const {
        out.resize(numbers.size() * npc_);
        if (ctype_long_)
            copy_lists(static_cast<const xp_long*>(conn_), numbers, out);
        else
            copy_lists(static_cast<const int*>(conn_), numbers, out);
    }

    // The used entries whose value passes the rule (seqtype 2 at least a, 3 at most a, 4 inside [lo, hi], 5
    // outside; NaN passes none), in entry order: their numbers and values. One pass without a branch: values side
    // by side are tested 16 at a time and the ones that pass packed into place where the processor can (only the
    // pages of the entries that pass are written); else every entry written at the count so far and the count
    // advanced by the test. Then taken into numbers and keys.
    void passing(int seqtype, float a, float lo, float hi, std::vector<int>& numbers, std::vector<float>& keys) const {
        const std::unique_ptr<int[]> num(new int[static_cast<size_t>(n_) + 16]);
        const std::unique_ptr<float[]> key(new float[static_cast<size_t>(n_) + 16]);
        const bool wide = kz::isa_has(kz::Isa::avx512);
        size_t c = 0;
        int from = 0;
        if (stride_ == 1 && wide) from = passing_wide(seqtype, a, lo, hi, num.get(), key.get(), c);
        switch (seqtype) {
        case 2: passing_rest(from, [a](float x) { return x >= a; }, num.get(), key.get(), c); break;
        case 3: passing_rest(from, [a](float x) { return x <= a; }, num.get(), key.get(), c); break;
        case 4: passing_rest(from, [lo, hi](float x) { return (x >= lo) & (x <= hi); }, num.get(), key.get(), c); break;
        case 5: passing_rest(from, [lo, hi](float x) { return (x < lo) | (x > hi); }, num.get(), key.get(), c); break;
        default: break;
        }
        numbers.assign(num.get(), num.get() + c);
        keys.assign(key.get(), key.get() + c);
    }

private:
    // The entries from..n_ by the scalar test, appended at c.
    template <class Pass>
    void passing_rest(int from, Pass pass, int* num, float* key, size_t& c) const {
        const int* p = props_;
        const float* x = values_ + place_;
        const size_t st = static_cast<size_t>(stride_);
        const int fact = fact_;
        for (int i = from; i < n_; ++i) {
            const float val = x[i * st];
            num[c] = i;
            key[c] = val;
            c += static_cast<size_t>(((p[i] & fact) != 0) & pass(val));
        }
    }
    // The whole blocks of 16 packed values, appended at c (each block's 16 places written, c moved by those that
    // pass); the first entry left for the scalar test.
    __attribute__((target("avx512f"))) int passing_wide(int seqtype, float a, float lo, float hi, int* num,
                                                        float* key, size_t& c) const {
        const int* p = props_;
        const float* x = values_ + place_;
        const __m512i fact = _mm512_set1_epi32(fact_), step = _mm512_set1_epi32(16);
        const __m512 va = _mm512_set1_ps(a), vlo = _mm512_set1_ps(lo), vhi = _mm512_set1_ps(hi);
        __m512i idx = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        int i = 0;
        for (; i + 16 <= n_; i += 16, idx = _mm512_add_epi32(idx, step)) {
            const __m512 v = _mm512_loadu_ps(x + i);
            const __mmask16 usedm = _mm512_test_epi32_mask(_mm512_loadu_si512(p + i), fact);
            __mmask16 m;
            switch (seqtype) {
            case 2: m = _mm512_cmp_ps_mask(v, va, _CMP_GE_OQ); break;
            case 3: m = _mm512_cmp_ps_mask(v, va, _CMP_LE_OQ); break;
            case 4: m = _mm512_cmp_ps_mask(v, vlo, _CMP_GE_OQ) & _mm512_cmp_ps_mask(v, vhi, _CMP_LE_OQ); break;
            case 5: m = _mm512_cmp_ps_mask(v, vlo, _CMP_LT_OQ) | _mm512_cmp_ps_mask(v, vhi, _CMP_GT_OQ); break;
            default: m = 0; break;
            }
            m &= usedm;
            _mm512_storeu_si512(num + c, _mm512_maskz_compress_epi32(m, idx));
            _mm512_storeu_ps(key + c, _mm512_maskz_compress_ps(m, v));
            c += static_cast<size_t>(__builtin_popcount(m));
        }
        return i;
    }
    bool groups(int kind, OMobj_id geom, int fact) {
        int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3], ntouchs[3];
        if (KZvacs_get_geom_after_param(geom, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != 1 ||
            nnodes != nn_ || n_ != (kind == 0 ? nsolid : nshell))
            return false;
        int bs[10], bsh[10], os[10], osh[10], rs[10];
        if (KZvacs_get_geom_after_items(geom, bs, bsh, os, osh, rs) != 1) return false;
        const long sum = groups_total(kind, fact, bs, bsh, os, osh, rs);
        if (sum < 1) return false;
        if ((kind == 0 ? KZvacs_getp_geom_after_soprop(geom, &props_) : KZvacs_getp_geom_after_shprop(geom, &props_)) != 1 ||
            !props_)
            return false;
        candidates_ = static_cast<int>(sum > INT_MAX ? INT_MAX : sum);
        fact_ = fact;
        return true;
    }
    template <class T>
    void copy_lists(const T* c, const std::vector<int>& numbers, std::vector<int>& out) const {
        const size_t m = numbers.size(), npc = static_cast<size_t>(npc_);
        for (size_t j = 0; j < m; ++j) {
            // the lists a few entries on asked for early: the numbers reach far apart
            if (j + 48 < m) __builtin_prefetch(c + npc * numbers[j + 48]);
            for (size_t v = 0; v < npc; ++v) out[npc * j + v] = static_cast<int>(c[npc * numbers[j] + v]);
        }
    }

    int n_ = 0, nn_ = 0, npc_ = 4, stride_ = 1, place_ = 0, candidates_ = 0, fact_ = 0;
    bool ctype_long_ = false;
    int* props_ = nullptr;
    char* data_ = nullptr;
    void* conn_ = nullptr;
    const float* values_ = nullptr;
};

}  // namespace

int build_values(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                 int* nodes, int* count, int* candidates, unsigned char** flags, int** lists, float** values) {
    *nodes = *count = *candidates = 0;
    *flags = nullptr;
    *lists = nullptr;
    *values = nullptr;
    Table t;
    const int r = build(dtype, kind, in, geom, fact, index, plane, code, t);
    if (r != 1) return r;
    const int width = t.nodes ? 1 : (kind == 0 ? 4 : 3);
    if (do_K_ALLOC(flags, 1, t.n) != 1 || do_K_ALLOC(lists, sizeof(int), t.n * width) != 1 ||
        do_K_ALLOC(values, sizeof(float), t.n) != 1) {
        Kfree(flags);
        Kfree(lists);
        Kfree(values);
        return fail(X, "memory allocation failure!");
    }
    std::memcpy(*flags, t.flags.data(), static_cast<size_t>(t.n));
    for (int i = 0; i < t.n; ++i)
        for (int c = 0; c < width; ++c) (*lists)[width * i + c] = t.nodes ? i : t.lists[width * i + c];
    std::memcpy(*values, t.values.data(), sizeof(float) * static_cast<size_t>(t.n));
    *nodes = t.nodes;
    *count = t.n;
    *candidates = t.candidates;
    return 1;
}

int result_on_nodes(int version, int kind, int code) {
    return decode(version, kind, 0, code).source >= Quantity::Node ? 1 : 0;
}

namespace {

// Whether value v passes the rule seqtype (2 at least a, 3 at most a, 4 inside [lo, hi], 5 outside).
struct ValueRule {
    int seqtype;
    float a, lo, hi;
    bool operator()(float v) const {
        switch (seqtype) {
        case 2: return v >= a;
        case 3: return v <= a;
        case 4: return v >= lo && v <= hi;
        case 5: return v < lo || v > hi;
        default: return false;
        }
    }
};

// The entries a rule sorts, in entry order: the rules by count every entry, the rules by value the used entries
// that pass. used(i), value(i) of the n entries.
template <class Used, class Value>
int gather(int n, bool by_count, const ValueRule& passes, Used used, Value value, std::vector<int>& order,
           std::vector<float>& keys) {
    try {
        if (by_count) {
            order.resize(static_cast<size_t>(n));
            keys.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) order[i] = i, keys[i] = value(i);
        } else {
            for (int i = 0; i < n; ++i)
                if (used(i) && passes(value(i))) order.push_back(i), keys.push_back(value(i));
        }
    } catch (const std::bad_alloc&) {
        return fail(X, "memory allocation failure!");
    }
    return 1;
}

using F4 = float __attribute__((vector_size(16)));
using F4u = float __attribute__((vector_size(16), aligned(4), may_alias));
using I4 = int32_t __attribute__((vector_size(16)));

// The want largest (largest) or smallest used entries of n, in the order in which the walk of KZcalc_qsortf over
// all n entries meets them, when that order is the values' own: no value is NaN and the values that decide the
// pick (the picked ones and the next used one) are all unequal. Else false, and the caller sorts. One pass over the
// values keeps the best want + 1 used entries met so far in a small buffer, taking an entry only when it beats
// the worst one kept; packed: the values side by side, tested 16 at a time with no branch. Then the buffer sorted.
template <bool Largest, class Used, class Value>
bool pick_distinct(int n, size_t want, Used used, Value value, const float* packed, std::vector<int>& picked) {
    struct Entry {
        float v;
        int i;
    };
    const auto better = [](float a, float b) { return Largest ? a > b : a < b; };
    const auto before = [&](const Entry& a, const Entry& b) { return better(a.v, b.v); };
    if (n < 1 || want == 0) return true;
    const size_t keep = std::min(want, static_cast<size_t>(n)) + 1;
    const size_t cap = std::min(std::max<size_t>(2 * keep, 1024), static_cast<size_t>(n) + 1);
    std::vector<Entry> buf(cap);
    size_t c = 0;
    int i = 0;
    for (; i < n && c < keep; ++i) {
        const float v = value(i);
        if (v != v) return false;
        if (used(i)) buf[c++] = {v, i};
    }
    float worst = 0;
    auto shrink = [&] {
        std::nth_element(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(keep - 1),
                         buf.begin() + static_cast<std::ptrdiff_t>(c), before);
        c = keep;
        worst = buf[keep - 1].v;
    };
    if (c == keep) {
        worst = buf[0].v;
        for (size_t j = 1; j < c; ++j)
            if (better(worst, buf[j].v)) worst = buf[j].v;
    }
    // An entry equal to the worst kept one is not taken: it could only tie with the last of the want + 1.
    auto take = [&](int k, float v) {
        if (!better(v, worst) || !used(k)) return;
        buf[c++] = {v, k};
        if (c == cap) shrink();
    };
    if (c == keep) {
        constexpr int kBlock = 16;
        if (packed)
            for (; i + kBlock <= n; i += kBlock) {
                const float* x = packed + i;
                const F4 w = {worst, worst, worst, worst};
                I4 hit = {0, 0, 0, 0};
                for (int k = 0; k < kBlock; k += 4) {
                    const F4 q = *reinterpret_cast<const F4u*>(x + k);
                    hit |= (Largest ? q > w : q < w) | (q != q);
                }
                if ((hit[0] | hit[1] | hit[2] | hit[3]) == 0) continue;
                for (int k = 0; k < kBlock; ++k) {
                    if (x[k] != x[k]) return false;
                    take(i + k, x[k]);
                }
            }
        for (; i < n; ++i) {
            const float v = value(i);
            if (v != v) return false;
            take(i, v);
        }
    }
    std::sort(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(c), before);
    for (size_t j = 1; j < std::min(c, keep); ++j)
        if (buf[j].v == buf[j - 1].v) return false;
    const size_t m = std::min(c, want);
    picked.resize(m);
    for (size_t j = 0; j < m; ++j) picked[j] = buf[j].i;
    return true;
}

// The entries picked in the order of the sort of keys (order moving with them): the n largest (seqtype 0) or
// smallest (1) used ones, the order sorted only as far as they reach from its end or its start; for the other
// rules every entry of the whole order. 1, or -1 when the sort fails.
template <class Used>
int pick(int seqtype, int seqnums, std::vector<float>& keys, std::vector<int>& order, Used used,
         std::vector<int>& picked) {
    const int sorted = static_cast<int>(order.size());
    if (sorted == 0) return 1;
    if (seqtype == 0 || seqtype == 1) {
        const size_t want = seqnums > 0 ? static_cast<size_t>(seqnums) : 0;
        if (want == 0) return 1;
        auto take = [&](float, int i) {
            if (used(i)) picked.push_back(i);
            return picked.size() < want;
        };
        return (seqtype == 0 ? KZcalc_qsortf_walk_back : KZcalc_qsortf_walk)(keys.data(), order.data(), sorted, take);
    }
    if (KZcalc_qsortf(keys.data(), order.data(), sorted) != 1) return -1;
    picked = order;
    return 1;
}

// The rules by count (seqtype 0 the largest, 1 the smallest): the seqnums used entries of n picked, in the order of
// the sort of all n values, by pick_distinct where it can tell, else by the sort. 1, or -1 (said) on failure.
template <class Used, class Value>
int pick_by_count(int seqtype, int seqnums, int n, Used used, Value value, const float* packed,
                  std::vector<int>& picked) {
    const size_t want = seqnums > 0 ? static_cast<size_t>(seqnums) : 0;
    try {
        if (seqtype == 0 ? pick_distinct<true>(n, want, used, value, packed, picked)
                         : pick_distinct<false>(n, want, used, value, packed, picked))
            return 1;
    } catch (const std::bad_alloc&) {
        return fail(X, "memory allocation failure!");
    }
    picked.clear();
    std::vector<int> order;
    std::vector<float> keys;
    if (gather(n, true, ValueRule{seqtype, 0, 0, 0}, used, value, order, keys) != 1) return -1;
    if (pick(seqtype, seqnums, keys, order, used, picked) != 1) return fail(X, "KZcalc_qsortf");
    return 1;
}

}  // namespace

int select_value(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                 int seqtype, int seqnums, const float* range, OMobj_id out) {
    if (KZvacs_set_model_clear(out) != 1) return fail(X, "KZvacs_set_model_clear");
    const ValueRule passes{seqtype, range[0], std::fmin(range[0], range[1]), std::fmax(range[0], range[1])};
    // The rules by count sort every entry; the rules by value sort the entries that pass (in value order, as
    // a sort of all would give them).
    const bool by_count = seqtype == 0 || seqtype == 1;
    std::vector<int> order;
    std::vector<float> keys;
    ElementView v;
    if (v.open(dtype, kind, in, geom, fact, index, plane, code)) {
        // element values where the kit keeps them
        if (v.candidates() < 1) return 1;
        auto used = [&](int i) { return v.used(i); };
        try {
            // the rules by count find their entries below
            if (!by_count) v.passing(seqtype, passes.a, passes.lo, passes.hi, order, keys);
        } catch (const std::bad_alloc&) {
            return fail(X, "memory allocation failure!");
        }
        std::vector<int> picked, lists;
        if (by_count) {
            if (pick_by_count(seqtype, seqnums, v.count(), used, [&](int i) { return v.value(i); }, v.packed_values(),
                              picked) != 1)
                return -1;
            v.lists(picked, lists);
        } else {
            // the entries put in value order by their places, then their node lists read in that order (a few
            // entries ahead asked for): only the connectivity's lines of the entries that pass are read, where a
            // pass along it in element order streams nearly all of it
            // (the sort moves the numbers by their places alone, never comparing them)
            if (!order.empty() && KZcalc_qsortf_keyed(keys.data(), order.data(), static_cast<int>(order.size())) != 1)
                return fail(X, "KZcalc_qsortf");
            picked.swap(order);
            v.lists(picked, lists);
        }
        return write_record_lists(X, out, kind, dtype == 1 ? plane : 0, 1, static_cast<int>(picked.size()),
                                  picked.data(), nullptr, lists.data(), v.candidates());
    }
    Table t;
    const int r = build(dtype, kind, in, geom, fact, index, plane, code, t);
    if (r != 1 || t.candidates < 1) return r < 0 ? -1 : 1;
    auto used = [&](int i) { return t.flags[i] != 0; };
    std::vector<int> picked;
    if (by_count) {
        if (pick_by_count(seqtype, seqnums, t.n, used, [&](int i) { return t.values[i]; }, t.values.data(), picked) != 1)
            return -1;
    } else {
        if (gather(t.n, by_count, passes, used, [&](int i) { return t.values[i]; }, order, keys) != 1) return -1;
        if (pick(seqtype, seqnums, keys, order, used, picked) != 1) return fail(X, "KZcalc_qsortf");
    }
    const int item = t.nodes ? 2 : kind;
    return write_record(X, out, item, dtype == 1 ? plane : 0, 1, static_cast<int>(picked.size()), picked.data(),
                        nullptr, t.lists.data(), t.candidates);
}

int search_value(int dtype, int kind, OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                 float* minmax) {
    minmax[0] = minmax[1] = 0;
    auto search = [&](int n, auto used, auto value) {
        bool first = true;
        for (int i = 0; i < n; ++i) {
            if (!used(i)) continue;
            const float x = value(i);
            if (first || x < minmax[0]) minmax[0] = x;
            if (first || x > minmax[1]) minmax[1] = x;
            first = false;
        }
        return 1;
    };
    ElementView v;
    if (v.open(dtype, kind, in, geom, fact, index, plane, code)) {
        if (v.candidates() < 1) return 1;
        return search(v.count(), [&](int i) { return v.used(i); }, [&](int i) { return v.value(i); });
    }
    Table t;
    const int r = build(dtype, kind, in, geom, fact, index, plane, code, t);
    if (r != 1 || t.candidates < 1) return r < 0 ? -1 : 1;
    return search(t.n, [&](int i) { return t.flags[i] != 0; }, [&](int i) { return t.values[i]; });
}

// ---------------- inside an STL surface ----------------

int read_stl(OMobj_id stl, int* nnodes, int* nspace, int* nsets, int* ntri, float** points, int** triangles) {
    *nnodes = *nspace = *nsets = *ntri = 0;
    *points = nullptr;
    *triangles = nullptr;
    if (FLDget_nnodes(stl, nnodes) != 1) return -1;
    if (*nnodes < 1) return 0;
    if (FLDget_nspace(stl, nspace) != 1) return -1;
    if (*nspace != 3) return 0;
    if (FLDget_ncell_sets(stl, nsets) != 1) return -1;
    if (*nsets != 1) return 0;
    OMobj_id cs;
    int npc = 0;
    if (FLDget_cell_set(stl, 0, &cs) != 1 || FLDget_ncells(cs, ntri) != 1) return -1;
    if (*ntri < 1) return 0;
    // a surface of triangles whose corners are nodes of the field
    if (FLDget_cell_set_nnodes(cs, &npc) != 1) return -1;
    if (npc != 3) return 0;
    int size = 0;
    if (FLDget_coord(stl, points, &size, OM_GET_ARRAY_RD) != 1 || !*points) return -1;
    int csize = 0;
    if (FLDget_node_connect(cs, triangles, &csize, OM_GET_ARRAY_RD) != 1 || !*triangles) {
        release(*points);
        *points = nullptr;
        *triangles = nullptr;
        return -1;
    }
    bool ok = csize >= 3 * *ntri && size >= 3 * *nnodes;
    for (int i = 0; ok && i < 3 * *ntri; ++i) ok = (*triangles)[i] >= 0 && (*triangles)[i] < *nnodes;
    if (!ok) {
        release(*points);
        release(*triangles);
        *points = nullptr;
        *triangles = nullptr;
        return 0;
    }
    return 1;
}

int select_stl(int item, int plane, OMobj_id in, OMobj_id stl, OMobj_id geom, int fact, int index, OMobj_id xform,
               OMobj_id out) {
    if (KZvacs_set_model_clear(out) != 1) return fail(X, "KZvacs_set_model_clear");
    KmatF mat;
    float xlate[3], center[3];
    if (KZvacs_get_default_xform(xform, mat, xlate, center) != 1) return fail(X, "KZvacs_get_default_xform");
    static const char* const kGatherers[4] = {"KZfunc_extracter_used_solid", "KZfunc_extracter_used_shell",
                                              "KZfunc_extracter_used_solidnode", "KZfunc_extracter_used_shellnode"};
    Gathered g;
    const int kind = item < 2 ? item : 2;
    const int r = g.gather(kind, item - 2, in, geom, fact, index, kGatherers[item]);
    if (r != 1 || g.m <= 0) return r < 0 ? -1 : 1;

    int nn = 0, nspace = 0, nsets = 0, ntri = 0;
    float* pts = nullptr;
    int* tris = nullptr;
    const int rs = read_stl(stl, &nn, &nspace, &nsets, &ntri, &pts, &tris);
    if (rs != 1) return fail(X, rs < 0 ? "KZfunc_extracter_read_stl" : "This file is not STL format.");
    struct Release {
        float* p;
        int* t;
        ~Release() {
            release(p);
            release(t);
        }
    } held{pts, tris};
    std::vector<float> placed, tested;
    std::vector<int> candidates;
    try {
        placed.resize(3 * static_cast<size_t>(nn));
    } catch (const std::bad_alloc&) {
        return fail(X, "memmory allocation failure.(new_coord)");
    }
    KZcalc_rot_rotrans_node(nn, pts, mat, xlate, center, placed.data());
    std::vector<int> result;
    {
        KZmodule_progress progress;
        progress.at(1);
        CrossingNumberAlgorithm* cna = CNA_create();
        if (!cna) return fail(X, "memory allocation failure!");
        struct Delete {
            CrossingNumberAlgorithm* c;
            ~Delete() { CNA_delete(c); }
        } del{cna};
        CNA_call_add_surface(cna, placed.data(), nn, tris, ntri);
        try {
            for (int i = 0; i < g.n; ++i)
                if (g.flags[i]) {
                    candidates.push_back(i);
                    tested.insert(tested.end(), g.points + 3 * i, g.points + 3 * i + 3);
                }
            result.resize(candidates.size());
        } catch (const std::bad_alloc&) {
            return fail(X, "memmory allocation failure.(index)");
        }
        const int rt = CNA_call_thread_index_of_point(cna, tested.data(), static_cast<int>(candidates.size()), 0,
                                                      result.data());
        progress.at(100);
        if (rt < 0) return fail(X, "CNA_call_thread_index_of_point");
    }
    std::vector<int> picked;
    for (size_t j = 0; j < candidates.size(); ++j)
        if (result[j] >= 0) picked.push_back(candidates[j]);
    if (picked.empty()) return 1;
    return write_record(X, out, kind, item == 1 ? plane : 0, 1, static_cast<int>(picked.size()), picked.data(),
                        nullptr, g.conn, g.m);
}

}  // namespace kz::extract
