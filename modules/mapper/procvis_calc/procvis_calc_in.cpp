// The process calculator's shared reading of its inputs and writing of its outputs.
#include <cstdlib>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "procvis_calc_in.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::procvis {

// Turns the calculator's input objects into plain vectors and writes finished results back to
// output members found by name. The array readers copy what they need and free the fetched array
// before returning, so a calculation works on its own data. Where a count and an array length
// disagree the smaller one holds, and unusable input shows up as an empty vector or a zero count,
// not as a message.
std::vector<int> read_ints(OMobj_id array) {
    std::vector<int> out;
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMis_null_obj(array) || OMget_array_sz_n(array, &type, &p, &n, OM_GET_ARRAY_RD) != 1 || !p) return out;
    out.assign(static_cast<int*>(p), static_cast<int*>(p) + n);
    ARRfree(p);
    return out;
}

// Adds up the solids of the groups whose bits are set in solid_fact: bits 0 to 9 take bones, 10 to
// 19 others, 20 to 29 rubb. The value 1025, bits 0 and 10, gives bones[0] + others[0]. The _sh
// counts are not used. A failed call gives 0, which upd treats like an empty selection.
int selected_solids(OMobj_id geom, int solid_fact) {
    int bones[10] = {}, bones_sh[10] = {}, others[10] = {}, others_sh[10] = {}, rubb[10] = {};
    if (KZvacs_get_geom_after_items(geom, bones, bones_sh, others, others_sh, rubb) != 1) return 0;
    int sum = 0;
    for (int b = 0; b < 30; ++b)
        if (solid_fact & (1 << b)) sum += b < 10 ? bones[b] : b < 20 ? others[b - 10] : rubb[b - 20];
    return sum;
}

// The order matters: nodes first, then the solids whose corners are tested against them, then
// properties and picks, which are cut to the solid count. The result is true in every case, so a
// caller has to look at the counts. Picks are appended, so m should start out empty.
bool read_model(const Inputs& in, Model* m) {
    int nn = 0, nsolid = 0, nrubb = 0, nshell = 0, ngaps[3] = {}, ntouchs[3] = {}, nprop = 0;
    KZvacs_get_geom_after_param(in.geom, &nn, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop);
    xp_long fn = 0;
    int ns = 0;
    FLDget_nnodes_n(in.fld, &fn);
    m->nnodes = static_cast<int>(fn > 0 && fn < INT32_MAX ? fn : 0);
    float* xyz = nullptr;
    xp_long size = 0;
    // The coordinates must cover every node. Otherwise the node count goes back to 0, and any
    // solid below then fails its corner test.
    if (m->nnodes > 0 && FLDget_coord_n(in.fld, &xyz, &size, OM_GET_ARRAY_RD) == 1 && xyz && size >= 3 * fn)
        m->coords.assign(xyz, xyz + 3 * fn);
    else
        m->nnodes = 0;
    if (xyz) ARRfree(xyz);
    // Zeros stand in when the field has no displacement covering all nodes, so disp has a vector
    // for each node either way.
    m->disp.assign(3 * static_cast<size_t>(m->nnodes), 0.0f);
    int type = DTYPE_FLOAT;
    char* d = nullptr;
    int nc = 0;
    if (FLDget_node_data_ncomp(in.fld, &nc) == 1 && nc >= 1 &&
        FLDget_node_data_n(in.fld, 0, &type, &d, &size, OM_GET_ARRAY_RD) == 1 && d && size >= 3 * fn)
        m->disp.assign(reinterpret_cast<float*>(d), reinterpret_cast<float*>(d) + 3 * static_cast<size_t>(m->nnodes));
    if (d) ARRfree(d);
    // solids: the cells of the first cell set that the model counts, whose corners lie in the field
    OMobj_id cs;
    xp_long ncells = 0;
    int* conn = nullptr;
    if (FLDget_ncell_sets(in.fld, &ns) == 1 && ns > 0 && FLDget_cell_set(in.fld, 0, &cs) == 1 &&
        FLDget_ncells_n(cs, &ncells) == 1 && FLDget_node_connect_n(cs, &conn, &size, OM_GET_ARRAY_RD) == 1 && conn) {
        // size counts ints, four per solid: 1000 cells, 3600 ints and 950 solids in the model give
        // 900.
        const int64_t n = std::min<int64_t>({ncells, size / 4, nsolid});
        m->conn.assign(conn, conn + 4 * n);
        m->nsolid = n;
        for (int32_t c : m->conn)
            if (c < 0 || c >= m->nnodes) {
                // One bad corner discards all solids; leaving out a single one would shift the
                // numbers of those after it.
                m->nsolid = 0;
                m->conn.clear();
                break;
            }
    }
    if (conn) ARRfree(conn);
    int* so = nullptr;
    // Sized only now that nsolid is settled; solids beyond the stored properties keep 0.
    m->soprop.assign(static_cast<size_t>(m->nsolid), 0);
    if (KZvacs_getp_geom_after_soprop(in.geom, &so) == 1 && so) {
        const int64_t n = std::min<int64_t>(kz::vacs::item_size(in.geom, "soprop"), m->nsolid);
        for (int64_t i = 0; i < n; ++i) m->soprop[i] = so[i];
    }
    if (so) ARRfree(so);
    int accept = 0, pn = 0, psh = 0, pso = 0, plane = 0, ng = 0;
    KZvacs_get_model_param(in.ext, &accept, &pn, &psh, &pso, &plane, &ng);
    int *numbs = nullptr, *group = nullptr, *lists = nullptr;
    if (pso > 0 && KZvacs_getp_model_solist(in.ext, &numbs, &group, &lists) == 1 && numbs) {
        const int64_t n = std::min<int64_t>(kz::vacs::item_size(in.ext, "so_numbs"), pso);
        // Picks keep their order and their repeats.
        for (int64_t i = 0; i < n; ++i)
            if (numbs[i] >= 0 && numbs[i] < m->nsolid) m->picked.push_back(numbs[i]);
    }
    for (int* p : {numbs, group, lists})
        if (p) ARRfree(p);
    return true;
}

// Takes as many entries as all three lengths allow: 10 nodes, 10 indices and 27 floats give 9. An
// entry naming a node out of range is dropped on its own, and a node listed twice comes back
// twice.
std::vector<NodeForce> read_node_list(OMobj_id fld, const char* name, int nnodes) {
    std::vector<NodeForce> out;
    OMobj_id list = OMfind_subobj(fld, OMstr_to_name(name), OM_OBJ_RD);
    xp_long n = 0;
    if (OMis_null_obj(list) || FLDget_nnodes_n(list, &n) != 1 || n < 1) return out;
    int t0 = DTYPE_INT, t1 = DTYPE_FLOAT;
    char *idx = nullptr, *vec = nullptr;
    xp_long ni = 0, nv = 0;
    if (FLDget_node_data_n(list, 0, &t0, &idx, &ni, OM_GET_ARRAY_RD) == 1 && idx &&
        FLDget_node_data_n(list, 1, &t1, &vec, &nv, OM_GET_ARRAY_RD) == 1 && vec) {
        const int* index = reinterpret_cast<int*>(idx);
        const float* v = reinterpret_cast<float*>(vec);
        const xp_long count = std::min<xp_long>({n, ni, nv / 3});
        for (xp_long e = 0; e < count; ++e)
            if (index[e] >= 0 && index[e] < nnodes) out.push_back({index[e], {v[3 * e], v[3 * e + 1], v[3 * e + 2]}});
    }
    if (idx) ARRfree(idx);
    if (vec) ARRfree(vec);
    return out;
}

void put_int(OMobj_id group, const char* name, int v) {
    OMset_int_val(OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RW), v);
}

// The array is set by copy, so v may be a temporary; put_range relies on the same in put_floats.
void put_ints(OMobj_id group, const char* name, const std::vector<int32_t>& v) {
    OMset_array(OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RW), OM_TYPE_INT,
                const_cast<int32_t*>(v.data()), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

void put_floats(OMobj_id group, const char* name, const std::vector<float>& v) {
    OMset_array(OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RW), OM_TYPE_FLOAT, const_cast<float*>(v.data()),
                static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

// The array gets its size before lines are set by index. nnum must match the lines written, as
// clear_outputs reads it to know how many to blank.
void put_lines(OMobj_id str, const std::vector<std::string>& lines) {
    OMobj_id info = OMfind_subobj(str, OMstr_to_name("information"), OM_OBJ_RW);
    OMset_array_size(info, static_cast<xp_long>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) OMset_str_array_val(info, static_cast<int>(i), lines[i].c_str());
    put_int(str, "nnum", static_cast<int>(lines.size()));
}

// Without values the former cellmin and cellmax stay. Values 3, -1, 2 give -1 and 3, each as an
// array of one.
void put_range(OMobj_id param, const std::vector<float>& values) {
    if (values.empty()) return;
    float lo = values[0], hi = values[0];
    for (float v : values) lo = std::min(lo, v), hi = std::max(hi, v);
    put_floats(param, "cellmin", {lo});
    put_floats(param, "cellmax", {hi});
}

// upd sends 0 on every call, even one that calculates nothing, and 100 after a calculation whether
// or not it succeeded.
void progress(int percent) {
    KZmodule_progress p;
    p.at(percent);
}

}  // namespace kz::procvis
