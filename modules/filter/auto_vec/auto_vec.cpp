// Module auto_vec: while automatic setting is on, the glyph length of a vector item follows the model's size:
// length is the diagonal of the result's bounding box times mult, vec_length that length divided by the item's
// largest vector (in the display's load unit), so that the largest vector is drawn that long; normalised glyphs
// take length itself.
#include <cmath>
#include <cstdio>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kName = "auto_vec";

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// The largest value of vector component `comp` of `f` in *max, converted from kgf into unit_load when `force`
// (1.0 when its range cannot be read). 1 read; -1 not a float vector component (reported).
int vector_max(const KZmodule_params& p, OMobj_id f, int comp, bool force, int unit_load, float* max) {
    int veclen = 0, type = 0;
    if (!ok(FLDget_node_data_veclen(f, comp, &veclen))) return p.fail("get node_data_veclen", -1);
    if (veclen != 2 && veclen != 3) return p.fail("node_data is not vector.", -1);
    if (!ok(FLDget_node_data_type(f, comp, &type))) return p.fail("get node_data_type", -1);
    if (type != DTYPE_FLOAT) return p.fail("node_data is not float.", -1);
    float lo = 0, hi = 0;
    *max = 1.0f;
    if (!ok(FLDget_node_data_minmax(f, comp, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)))) return 1;
    *max = hi;
    if (force) KZcalc_unit_load_chgarray(1, 0, max, unit_load);
    return 1;
}

}  // namespace

int KZauto_vec_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in");
    int auto_set = 0, comp = 0, unit_load = 0, vect_norm = 0;
    double mult = 0;
    std::vector<int> opt_flag, unit_node;
    if (!p.get("autoSet", auto_set) || !p.get("comp", comp)) return 0;
    if (!kz::cellcopy::read_flags(obj, "opt_flag", 1 << 20, opt_flag)) return p.fail_get("opt_flag");
    if (!kz::cellcopy::read_flags(obj, "unit_node", 1 << 20, unit_node)) return p.fail_get("unit_node");
    if (!p.get("unit_load", unit_load) || !p.get("mult", mult) || !p.get("vectNorm", vect_norm)) return 0;
    if (!auto_set) return 1;
    // an item beyond the item arrays does not exist: nothing is written
    if (comp < 0 || comp >= static_cast<int>(opt_flag.size()) || comp >= static_cast<int>(unit_node.size())) return 1;

    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;
    int nspace = 0;
    if (!ok(FLDget_nspace(in, &nspace))) return p.fail("FLDget_nspace");
    if (nspace != 2 && nspace != 3) return p.fail("nspace is not 2 or 3.");
    float lo[3] = {}, hi[3] = {};
    if (!ok(FLDget_coord_extent(in, lo, hi))) return p.fail("get coord_extent");

    float max = 1.0f;
    const int list = opt_flag[comp];
    if (list == 0) {
        int ncomp = 0;
        if (!ok(FLDget_node_data_ncomp(in, &ncomp))) ncomp = 0;
        if (ncomp < 1 || comp >= ncomp) return 1;
        if (vector_max(p, in, comp, unit_node[comp] != 0, unit_load, &max) != 1) return 0;
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "L%01d_data", list);
        const OMobj_id l = OMfind_subobj(in, OMstr_to_name(name), OM_OBJ_RD);
        xp_long ln = 0;
        if (OMis_null_obj(l) || !ok(FLDget_nnodes_n(l, &ln))) ln = 0;
        if (ln >= 1) {
            int ncomp = 0;
            if (!ok(FLDget_node_data_ncomp(l, &ncomp))) ncomp = 0;
            if (ncomp != 2) return 1;
            if (vector_max(p, l, 1, unit_node[comp] != 0, unit_load, &max) != 1) return 0;
        }
    }

    double sum = 0;
    for (int k = 0; k < nspace; ++k) {
        const float d = hi[k] - lo[k];
        sum += static_cast<double>(d * d);
    }
    const double length = sum > 1e-10 ? std::sqrt(sum) * mult : 1.0;
    if (!p.set("length", length)) return 0;
    // all vectors zero: the glyphs keep the model-sized length
    const double vec_length = vect_norm || max == 0.0f ? length : length / max;
    return p.set("vec_length", vec_length) ? 1 : 0;
}
