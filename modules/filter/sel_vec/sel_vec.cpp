// Module select_vect: a node vector item of the loaded step for the glyph displays. The output keeps every node
// of the result and the cells of the selected groups; its one node-data component is the displacement or the
// vectors of a node list, forces converted from kgf into the display's load unit, with the norm range and the
// range of each component (over every node, or with select_mmx over the nodes of the selected cells), named by
// its item in the unit its values are in.
#include "sel_vec.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "fields/KZfields.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

// Builds an output field holding one node vector of the input, with its norm range and component
// ranges. Control enters at KZselect_vect_update, which reads the parameters, gets the cell kind
// and set from the factor, and reaches step through the solid or the shell entry. step clears the
// output, has the cells copied, fills in the vectors, converts them where flagged and only then
// measures them, so the ranges match the written values. The cell copies and the clear are thin
// calls into kz::cellcopy with the kind as a flag. Nothing is kept in this code between calls.
constexpr const char* kName = "select_vect";
// One size for the label buffer and for both label readers, so the three cannot drift apart.
constexpr int kLabel = 31;

using kz::cellcopy::KitArray;
using kz::cellcopy::flag_at;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// Reports under the module name and gives back -1, so that an error exit is a single return
// statement.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The output is cleared before anything is read, so a copy that returns 0 ends in an emptied
// output and still counts as done (1).
int step(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, int select_mmx, int comp,
         const std::vector<int>& opt_flag, const std::vector<int>& unit_node, int unit_load, OMobj_id out) {
    KZfunc_select_vect_clear(out);
    int nn = 0, nsel = 0;
    // Both masks are filled by the copy. Only the node mask is read here, indexed by node: it
    // limits the ranges when select_mmx is set.
    std::vector<unsigned char> cells, used;
    const int c = shell ? KZfunc_select_vect_mcopy_shell(in, geom, fact, set, out, &nn, &nsel, &cells, &used)
                        : KZfunc_select_vect_mcopy_solid(in, geom, fact, set, out, &nn, &nsel, &cells, &used);
    if (c < 0) return fail(shell ? "KZfunc_select_vect_mcopy_shell" : "KZfunc_select_vect_mcopy_solid");
    if (c == 0) return 1;
    cells = {};

    char label[kLabel] = {};
    std::vector<float> spread;
    KitArray<float> data;
    const float* src = nullptr;
    // An item comes from one of two places: flagged items are node lists, which are spread over
    // all nodes into a local vector, the others are node data read in place. Either way src then
    // points at the vectors of the nodes in order, three floats each.
    if (flag_at(opt_flag, comp)) {
        const int r = kz::cellcopy::read_node_list(kName, in, comp, nn, spread, label, kLabel);
        if (r < 0) return -1;
        if (r == 0) return fail("NodeData is not vector.");
        src = spread.data();
    } else {
        int ncomp = 0, type = 0, veclen = 0;
        if (!ok(FLDget_node_data_ncomp(in, &ncomp))) return fail("FLDget_node_data_ncomp");
        // A 0 without a report, unlike the checks around it. The output is already cleared at this
        // point.
        if (comp < 0 || comp >= ncomp) return 0;
        // A component without a label is no error: it goes on with an empty one.
        if (!ok(FLDget_node_data_label(in, comp, label, kLabel))) label[0] = '\0';
        if (!ok(FLDget_node_data_type(in, comp, &type))) return fail("FLDget_node_data_type");
        if (type != DTYPE_FLOAT) return fail("data type is not FLOAT.");
        if (!ok(FLDget_node_data_veclen(in, comp, &veclen))) return fail("FLDget_node_data_veclen");
        // The copy, the norm and the component ranges all step by three floats per node, so no
        // other length can pass.
        if (veclen != 3) return fail("NodeData is not vector.");
        // The array must cover all nodes before the copy reads it: 1000 nodes need 3000 floats.
        // The node count is widened before the product, which could otherwise overflow an int.
        if (!ok(FLDget_node_data_n(in, comp, &type, data.bytes(), &data.n, OM_GET_ARRAY_RD)) || !data.p ||
            data.n < static_cast<xp_long>(nn) * 3)
            return fail("FLDget_node_data");
        src = data.p;
    }

    float zero = 0.0f;
    // The component gets its length, label and type before its array is fetched for writing,
    // because these settle how many floats that array has.
    if (!ok(FLDset_node_data_ncomp(out, 1))) return fail("FLDset_node_data_ncomp");
    if (!ok(FLDset_node_data_comp(out, 0, 3, label, ""))) return fail("FLDset_node_data_comp");
    if (!ok(FLDset_node_data_type(out, 0, DTYPE_FLOAT))) return fail("FLDset_node_data_type");
    if (!ok(FLDset_node_null_flag(out, 0, 1))) return fail("FLDset_node_null_flag");
    if (!ok(FLDset_node_null_data(out, 0, reinterpret_cast<char*>(&zero), DTYPE_FLOAT)))
        return fail("FLDset_node_null_data");
    KitArray<float> v;
    int type = DTYPE_FLOAT;
    const xp_long n3 = static_cast<xp_long>(nn) * 3;
    if (!ok(FLDget_node_data_n(out, 0, &type, v.bytes(), &v.n, OM_GET_ARRAY_WR)) || !v.p || v.n < n3)
        return fail("FLDget_node_data");
    // The vectors are copied into the output's own array, so the unit conversion below works in
    // place without touching the input.
    std::copy(src, src + n3, v.p);
    // From here on src may point into a released array and must not be read again.
    data.reset();
    // Must come before the range loop: converting afterwards would leave the ranges in the old
    // unit.
    if (flag_at(unit_node, comp)) KZcalc_unit_load_chgarray(static_cast<int>(n3), 0, v.p, unit_load);

    auto norm = [](const float* x) {
        double s = 0;
        for (int k = 0; k < 3; ++k) s += static_cast<double>(x[k] * x[k]);
        return s > 0 ? static_cast<float>(std::sqrt(s)) : 0.0f;
    };
    // The sentinels lie beyond ordinary values, so the first node that takes part replaces them.
    // They serve select_mmx, where node 0 may be outside the selection; without it the ranges
    // start from node 0 itself. Example: the vectors (3, 4, 0) and (0, -12, 5) have norms 5 and
    // 13, so the norm range is 5 to 13, and the component ranges are 0 to 3, -12 to 4 and 0 to 5.
    float lo = 1.0e30f, hi = -1.0e30f, clo[3] = {1.0e30f, 1.0e30f, 1.0e30f}, chi[3] = {-1.0e30f, -1.0e30f, -1.0e30f};
    int first = 0;
    if (!select_mmx) {
        lo = hi = norm(v.p);
        for (int k = 0; k < 3; ++k) clo[k] = chi[k] = v.p[k];
        first = 1;
    }
    for (int i = first; i < nn; ++i) {
        // Leaves the node out of the ranges only; its vector stays in the output.
        if (select_mmx && !used[i]) continue;
        const float* x = v.p + 3 * static_cast<size_t>(i);
        const float m = norm(x);
        if (m < lo) lo = m;
        if (m > hi) hi = m;
        for (int k = 0; k < 3; ++k) {
            if (x[k] < clo[k]) clo[k] = x[k];
            if (x[k] > chi[k]) chi[k] = x[k];
        }
    }
    v.reset();
    if (!ok(FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_FLOAT)))
        return fail("FLDset_node_data_minmax");
    KitArray<float> vmin, vmax;
    // The component ranges are separate from the norm range set above and are written through two
    // arrays of three floats, released before the item is named.
    if (!ok(FLDget_node_data_minmax_vec(out, 0, &vmin.p, &vmax.p, OM_GET_ARRAY_WR)) || !vmin.p || !vmax.p)
        return fail("FLDget_node_data");
    for (int k = 0; k < 3; ++k) {
        vmin.p[k] = clo[k];
        vmax.p[k] = chi[k];
    }
    vmin.reset();
    vmax.reset();
    // the vectors under their item's name and in their unit, which the glyphs and their legend take over
    if (!kz::cellcopy::name_result_item(out, shell, false, flag_at(opt_flag, comp) ? 2 : 1, comp, -1, true,
                                        flag_at(unit_node, comp) != 0, 0, unit_load, kz::cellcopy::result_version(in)))
        return fail("FLDset_node_data_label");
    return 1;
}

}  // namespace

int KZfunc_select_vect_mcopy_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                   int* nselect, std::vector<unsigned char>* cell_mask,
                                   std::vector<unsigned char>* node_mask) {
    return kz::cellcopy::copy(kName, false, in, geom_in, fact, set, out, nnodes, nselect, cell_mask, node_mask);
}
int KZfunc_select_vect_mcopy_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                   int* nselect, std::vector<unsigned char>* cell_mask,
                                   std::vector<unsigned char>* node_mask) {
    return kz::cellcopy::copy(kName, true, in, geom_in, fact, set, out, nnodes, nselect, cell_mask, node_mask);
}
int KZfunc_select_vect_clear(OMobj_id out) { return kz::cellcopy::clear(out); }

int KZfunc_select_vect_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int select_mmx, int comp,
                             const std::vector<int>& opt_flag, const std::vector<int>& unit_node, int unit_load,
                             OMobj_id out) {
    return step(false, in, geom_in, fact, set, select_mmx, comp, opt_flag, unit_node, unit_load, out);
}
int KZfunc_select_vect_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int select_mmx, int comp,
                             const std::vector<int>& opt_flag, const std::vector<int>& unit_node, int unit_load,
                             OMobj_id out) {
    return step(true, in, geom_in, fact, set, select_mmx, comp, opt_flag, unit_node, unit_load, out);
}

int KZselect_vect_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in"), geom = p.sub("geom_in"), out = p.sub("out");
    // An "active" that cannot be read counts as off, and off empties the output instead of keeping
    // the last result.
    int active = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("active"), &active) != OM_STAT_SUCCESS) active = 0;
    if (!active) return KZfunc_select_vect_clear(out);

    int comp = 0, unit_load = 0, select_fact = 0, select_mmx = 0, fact = 0;
    std::vector<int> opt_flag, unit_node;
    if (!p.get("comp", comp)) return 0;
    if (!kz::cellcopy::read_flags(obj, "opt_flag", 1 << 20, opt_flag)) return p.fail_get("opt_flag");
    if (!kz::cellcopy::read_flags(obj, "unit_node", 1 << 20, unit_node)) return p.fail_get("unit_node");
    if (!p.get("unit_load", unit_load) || !p.get("select_fact", select_fact)) return 0;
    // an item beyond the item arrays does not exist: nothing to show, nothing written
    if (comp < 0 || comp >= static_cast<int>(opt_flag.size()) || comp >= static_cast<int>(unit_node.size()))
        return 1;

    int kind = 0, set = 0;
    const int f = KZfields_check_factor(in, select_fact, &kind, &set);
    // A factor of 0 empties the output and is no error; a negative one is reported.
    if (f == 0) return KZfunc_select_vect_clear(out);
    if (f < 0) return p.fail_get("in");
    if (!p.get("select_mmx", select_mmx)) return 0;
    const bool shell = kind == 1;
    if (!p.get(shell ? "shell_fact" : "solid_fact", fact)) return 0;
    const int r = shell ? KZfunc_select_vect_shell(in, geom, fact, set, select_mmx, comp, opt_flag, unit_node,
                                                   unit_load, out)
                        : KZfunc_select_vect_solid(in, geom, fact, set, select_mmx, comp, opt_flag, unit_node,
                                                   unit_load, out);
    // Only 1 passes as success. The silent 0 of step, for a component the input does not have,
    // therefore goes through p.fail just like -1.
    return r == 1 ? 1 : p.fail(shell ? "KZfunc_select_vect_shell" : "KZfunc_select_vect_solid");
}
