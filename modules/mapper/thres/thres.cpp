// Module threshold: clips of node data through the kit's cut, or a selection of whole cells by cell data.
#include "thres.h"

#include <algorithm>
#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "mapper/common/mapper_cells.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"

namespace {

constexpr const char* kModule = "threshold";

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

void clear(OMobj_id f) {
    FLDset_nnodes(f, 0);
    FLDset_nspace(f, 3);
    FLDset_ncell_sets(f, 0);
    FLDset_node_data_ncomp(f, 0);
}

using kz::mapper::Held;

bool passes(int mode, double v, double level1, double lo, double hi) {
    switch (mode) {
        case 0: return v <= level1;
        case 1: return v >= level1;
        case 2: return lo <= v && v <= hi;
        case 3: return v <= lo || v >= hi;
        default: return false;
    }
}

int copy_ranges(OMobj_id in, OMobj_id out) {
    if (FLDcopy_node_minmax(in, out, 0, 0) != 1) return fail("FLDcopy_node_minmax");
    if (FLDcopy_node_minmax_vec(in, out, 0, 0) != 1) return fail("FLDcopy_node_minmax_vec");
    return 1;
}

}  // namespace

int KZfunc_threshold_node(OMobj_id in, const double* level, int below, OMobj_id out, int* kept) {
    *kept = 0;
    int nn = 0, nspace = 0, ncomp = 0;
    if (FLDget_nnodes(in, &nn) != 1 || FLDget_nspace(in, &nspace) != 1) return 1;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (nn < 1 || ncomp != 1) return 1;
    if (KZutilmap_cut(in, 0, 1, level, below ? -1 : 1, 0, 0, nullptr, nullptr, out) != 1) return fail("KZutilmap_cut");
    int n = 0;
    *kept = FLDget_nnodes(out, &n) == 1 ? n : 0;
    return 1;
}

int KZfunc_threshold_merge(OMobj_id first, OMobj_id second, OMobj_id out) {
    const OMobj_id src[2] = {first, second};
    int nn[2] = {0, 0};
    if (FLDget_nnodes(first, &nn[0]) != 1 || FLDget_nnodes(second, &nn[1]) != 1 || nn[0] + nn[1] < 1) return 1;
    for (int s = 0; s < 2; ++s) {
        if (nn[s] < 1) continue;
        int ncomp = 0, veclen = 0;
        if (FLDget_node_data_ncomp(src[s], &ncomp) != 1 || ncomp != 1) return 1;
        if (FLDget_node_data_veclen(src[s], 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
        if (veclen != 1) return 1;
    }
    const int64_t total = static_cast<int64_t>(nn[0]) + nn[1];
    std::vector<float> xyz, values;
    xyz.reserve(3 * total);
    values.reserve(total);
    for (int s = 0; s < 2; ++s) {
        if (nn[s] < 1) continue;
        Held<float> c;
        int size = 0;
        if (FLDget_coord(src[s], &c.p, &size, OM_GET_ARRAY_RD) != 1 || size < 3 * nn[s]) return fail("FLDget_coord");
        xyz.insert(xyz.end(), c.p, c.p + 3 * nn[s]);
        // Values of any numeric type are converted to float32, not reinterpreted.
        Held<char> v;
        int type = DTYPE_FLOAT;
        if (FLDget_node_data(src[s], 0, &type, &v.p, &size, OM_GET_ARRAY_RD) != 1 || type != DTYPE_FLOAT ||
            size < nn[s])
            return fail("FLDget_node_data");
        const float* f = reinterpret_cast<const float*>(v.p);
        values.insert(values.end(), f, f + nn[s]);
    }
    if (FLDset_nnodes(out, total) != 1) return fail("FLDset_nnodes");
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_coord(out, xyz.data(), 3 * total, OM_SET_ARRAY_COPY) != 1) return fail("FLDset_coord");
    if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_sets");
    int k = 0;
    for (int s = 0; s < 2; ++s) {
        int nsets = 0;
        if (nn[s] < 1) continue;
        if (FLDget_ncell_sets(src[s], &nsets) != 1) return fail("FLDget_ncell_sets");
        for (int c = 0; c < nsets; ++c, ++k) {
            OMobj_id cs, ocs;
            char name[121] = {0};
            int ncells = 0;
            if (FLDget_cell_set(src[s], c, &cs) != 1) return fail("FLDget_cell_set");
            if (FLDget_cell_set_name(cs, name, sizeof name) != 1) return fail("FLDget_cell_set_name");
            if (FLDget_ncells(cs, &ncells) != 1) return fail("FLDget_ncells");
            if (FLDadd_cell_set(out, name) != 1) return fail("FLDset_cell_set");
            if (FLDget_cell_set(out, k, &ocs) != 1) return fail("FLDget_cell_set");
            if (FLDset_ncells(ocs, ncells) != 1) return fail("FLDset_ncells");
            Held<xp_long> conn;
            xp_long size = 0;
            if (FLDget_node_connect_w(cs, &conn.p, &size, OM_GET_ARRAY_RD) != 1) return fail("FLDget_node_connect_w");
            std::vector<xp_long> moved(conn.p, conn.p + size);
            if (s == 1)
                for (xp_long& e : moved) e += nn[0];
            if (FLDset_node_connect_w(ocs, moved.data(), size, OM_SET_ARRAY_COPY) != 1)
                return fail("FLDset_node_connect_w");
        }
    }
    if (FLDset_node_data_ncomp(out, 1) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_comp(out, 0, 1, "", "") != 1) return fail("FLDset_node_data_comp");
    if (FLDset_node_data(out, 0, reinterpret_cast<char*>(values.data()), DTYPE_FLOAT, total, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDset_node_data_type");
    if (FLDset_node_null_flag(out, 0, 0) != 1) return fail("FLDset_node_null_flag");
    return 1;
}

int KZfunc_threshold_cell(OMobj_id in, int mode, const double* levels, OMobj_id out, OMobj_id info) {
    int nn = 0, nspace = 0, nsets = 0;
    if (FLDget_nnodes(in, &nn) != 1) return 1;
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    if (nn < 1 || nsets != 1 || nspace != 3) return 1;
    OMobj_id cs;
    int ncells = 0, type = 0, per = 0, ncomp = 0, veclen = 0;
    char name[129] = {0};
    if (FLDget_cell_set(in, 0, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(cs, &ncells) != 1) return fail("FLDget_ncells");
    if (ncells < 1) return 1;
    if (FLDget_cell_type(cs, &type) != 1) return fail("FLDget_cell_type");
    if (FLDget_cell_set_name(cs, name, sizeof name) != 1) return fail("FLDget_cell_set_name");
    if (FLDget_cell_set_nnodes(cs, &per) != 1) return fail("FLDget_cell_set_nnodes");
    if (per != 3 && per != 4) return 1;
    if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return fail("FLDget_cell_data_ncomp");
    if (ncomp != 1) return 1;
    if (FLDget_cell_data_veclen(cs, 0, &veclen) != 1) return fail("FLDget_cell_data_veclen");
    if (veclen != 1) return 1;
    if (FLDset_nnodes(out, nn) != 1) return fail("FLDset_nnodes");
    if (FLDset_nspace(out, nspace) != 1) return fail("FLDset_nspace");
    {
        Held<float> c;
        int size = 0;
        if (FLDget_coord(in, &c.p, &size, OM_GET_ARRAY_RD) != 1) return fail("FLDget_coord");
        if (FLDset_coord(out, c.p, size, OM_SET_ARRAY_COPY) != 1) return fail("FLDget_coord");
    }
    Held<xp_long> conn;
    xp_long csize = 0;
    if (FLDget_node_connect_w(cs, &conn.p, &csize, OM_GET_ARRAY_RD) != 1 || csize < static_cast<xp_long>(ncells) * per)
        return fail("FLDget_node_connect_w");
    Held<char> data;
    int dtype = 0, dsize = 0;
    if (FLDget_cell_data(cs, 0, &dtype, &data.p, &dsize, OM_GET_ARRAY_RD) != 1 || dsize < ncells)
        return fail("FLDget_cell_data");
    if (dtype != DTYPE_FLOAT) return fail("data-type is not FLOAT.");
    const float* v = reinterpret_cast<const float*>(data.p);
    const double lo = std::min(levels[0], levels[1]), hi = std::max(levels[0], levels[1]);
    std::vector<xp_long> kept_conn;
    std::vector<float> kept_values;
    for (int c = 0; c < ncells; ++c) {
        if (!passes(mode, static_cast<double>(v[c]), levels[0], lo, hi)) continue;
        kept_conn.insert(kept_conn.end(), conn.p + static_cast<xp_long>(c) * per, conn.p + static_cast<xp_long>(c + 1) * per);
        kept_values.push_back(v[c]);
    }
    const int kept = static_cast<int>(kept_values.size());
    if (kept > 0) {
        OMobj_id ocs;
        if (FLDset_ncell_sets(out, 0) != 1 || FLDadd_cell_set(out, name) != 1) return fail("FLDset_ncell_sets");
        if (FLDget_cell_set(out, 0, &ocs) != 1) return fail("FLDset_cell_set");
        if (FLDset_ncells(ocs, kept) != 1) return fail("FLDset_ncells");
        if (FLDset_node_connect_w(ocs, kept_conn.data(), static_cast<xp_long>(kept_conn.size()), OM_SET_ARRAY_COPY) != 1)
            return fail("FLDget_node_connect_w");
        if (FLDset_cell_data_ncomp(ocs, 1) != 1) return fail("FLDset_cell_data_ncomp");
        if (FLDset_cell_data_comp(ocs, 0, 1, "", "") != 1) return fail("FLDset_cell_data_comp");
        if (FLDset_cell_data(ocs, 0, reinterpret_cast<char*>(kept_values.data()), DTYPE_FLOAT, kept, OM_SET_ARRAY_COPY) !=
            1)
            return fail("FLDset_cell_data_type");
        if (FLDcopy_cell_minmax(cs, ocs, 0, 0) != 1) return fail("FLDcopy_cell_minmax");
    }
    const KZmodule_params p(info, kModule);
    if (!p.set("cell_type", 1) || !p.set("all_ncells", ncells) || !p.set("ext_ncells", kept)) return -1;
    return 1;
}

int KZfunc_threshold(OMobj_id in, int mode, const double* levels, OMobj_id stock1, OMobj_id stock2, OMobj_id out,
                     OMobj_id info) {
    clear(out);
    clear(stock1);
    clear(stock2);
    for (const char* n : {"cell_type", "all_ncells", "ext_ncells"}) OMset_name_int_val(info, OMstr_to_name(n), 0);
    int nn = 0, ncomp = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) ncomp = 0;
    if (ncomp == 0) return KZfunc_threshold_cell(in, mode, levels, out, info) == 1 ? 1 : fail("KZfunc_threshold_cell");
    const double lo = std::min(levels[0], levels[1]), hi = std::max(levels[0], levels[1]);
    int n1 = 0, n2 = 0;
    switch (mode) {
        case 0:
        case 1:
            if (KZfunc_threshold_node(in, &levels[0], mode == 0, out, &n1) != 1) return fail("KZfunc_threshold_node");
            break;
        case 2:
            if (KZfunc_threshold_node(in, &lo, 0, stock1, &n1) != 1 ||
                KZfunc_threshold_node(stock1, &hi, 1, out, &n2) != 1)
                return fail("KZfunc_threshold_node");
            if (n2 > 0 && copy_ranges(in, out) != 1) return -1;
            clear(stock1);
            break;
        case 3:
            if (KZfunc_threshold_node(in, &lo, 1, stock1, &n1) != 1 || KZfunc_threshold_node(in, &hi, 0, stock2, &n2) != 1)
                return fail("KZfunc_threshold_node");
            if (KZfunc_threshold_merge(stock1, stock2, out) != 1) return fail("KZfunc_threshold_merge");
            if (n1 + n2 > 0 && copy_ranges(in, out) != 1) return -1;
            clear(stock1);
            clear(stock2);
            break;
        default:
            break;
    }
    return 1;
}

int KZthreshold_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kModule);
    int mode = 0;
    double levels[2] = {0, 0};
    if (!p.get("mode", mode) || !p.get("level1", levels[0]) || !p.get("level2", levels[1])) return 0;
    if (KZfunc_threshold(p.sub("in"), mode, levels, p.sub("stock1"), p.sub("stock2"), p.sub("out"), p.sub("info")) != 1)
        return p.fail("KZfunc_threshold");
    return 1;
}
