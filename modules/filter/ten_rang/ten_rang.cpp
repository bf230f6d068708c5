// Modules tensor_range and threshold_range: display bounds from value ranges. tensor_range takes the range of the
// principal stresses ("ouryoku") or strains ("hizumi") of the selected element groups, in the display's pressure
// unit, as the info object's current range and derives the display bounds by two percentages; threshold_range
// places two threshold values at two percentages of a scalar field's range. Only real parameters are written,
// tensor_range's only when they differ.
#include <cmath>
#include <cstring>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "fields/KZfields.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Derives display bounds from value ranges for two modules that share little more than the error
// helper. For the tensor module, KZtensor_range_update turns the parameters into a cell set, value
// flags and a layer, and both the 3d and the 2d entry run tensor_range, which scans the cell
// values, converts stresses and writes to the info object through refresh. For the threshold
// module, KZthreshold_range_update calls KZfunc_threshold_range, which reads a stored minimum and
// maximum and sets two values between them. A return of 1 also covers having nothing to measure,
// in which case the parameters keep their values.
int KZfunc_tensor_range_3d(OMobj_id in, OMobj_id geom_in, int fact, int set, const int* flags, int select, int type,
                           int min_perc, int max_perc, int select_mmx, int unit_pres, OMobj_id info);
int KZfunc_tensor_range_2d(OMobj_id in, OMobj_id geom_in, int fact, int set, const int* flags, int plane,
                           int select, int type, int min_perc, int max_perc, int select_mmx, int unit_pres,
                           OMobj_id info);
int KZfunc_threshold_range(OMobj_id in, int min_perc, int max_perc, OMobj_id out);

namespace {

constexpr const char* kTensor = "tensor_range";
constexpr const char* kThreshold = "threshold_range";

using kz::cellcopy::KitArray;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// Takes the module name because two modules report through it.
int fail(const char* module, const char* text) {
    KZmodule_error(module, text);
    return -1;
}

// The number of elements the selection word names by the model's group counts (solid: bone, other and rubber
// groups; shell: bone and other groups).
int64_t group_count(int word, bool shell, const int* bones, const int* others, const int* rubber) {
    // The sum is 64 bits wide, as up to 30 int counts are added.
    int64_t n = 0;
    // A shell word has no rubber groups, so its bits from 20 up are not looked at and the rubber
    // array is not read.
    for (int b = 0; b < (shell ? 20 : 30); ++b) {
        if (!(word & (1 << b))) continue;
        // Each run of ten bits indexes its own array: bit 4 adds bones[4], bit 12 adds others[2],
        // bit 23 adds rubber[3].
        n += b < 10 ? bones[b] : b < 20 ? others[b - 10] : rubber[b - 20];
    }
    return n;
}

// Writes `value` into the info member `name` when it differs from the one there by more than 1e-20.
bool refresh(const KZmodule_params& info, const char* name, float value) {
    // The stored value is read as double but compared as float, the precision of the new value, so
    // digits that a float cannot hold do not count as a change. An equal value is a success
    // without a write.
    double old = 0;
    if (!info.get(name, old)) return false;
    if (std::fabs(static_cast<float>(old) - value) <= 1e-20f) return true;
    return info.set(name, static_cast<double>(value));
}

// values per cell: 3 (solid) or 6 (shell: three layers of two); first: index of the layer's first value.
int tensor_range(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, const int* flags, int plane, int select,
                 int type, int min_perc, int max_perc, int select_mmx, int unit_pres, OMobj_id info) {
    OMobj_id cs = OMnull_obj;
    int ncells = 0, ncomp = 0;
    if (!ok(FLDget_cell_set(in, set, &cs))) return fail(kTensor, "FLDget_cell_set");
    if (!ok(FLDget_ncells(cs, &ncells))) return fail(kTensor, "FLDget_ncells");
    // An empty cell set is no error, and the info object stays as it is.
    if (ncells < 1) return 1;
    if (!ok(FLDget_cell_data_ncomp(cs, &ncomp))) return fail(kTensor, "FLDget_cell_data_ncomp");
    const char* prefix = select == 0 ? "ouryoku" : "hizumi";
    int comp = -1;
    // Takes the first component whose label begins with the prefix; whatever follows the prefix in
    // the label is ignored.
    for (int c = 0; c < ncomp && comp < 0; ++c) {
        char label[31] = {};
        if (!ok(FLDget_cell_data_label(cs, c, label, sizeof label))) return fail(kTensor, "FLDget_cell_data_label");
        if (std::strncmp(label, prefix, std::strlen(prefix)) == 0) comp = c;
    }
    // the component must hold three principal values per solid, two per layer of three for shells, as floats
    const int per = shell ? 6 : 3;
    // comp is tested first, so the field calls never see -1 when no label matched.
    int veclen = 0, dtype = 0;
    if (comp < 0 || !ok(FLDget_cell_data_veclen(cs, comp, &veclen)) || veclen != per ||
        !ok(FLDget_cell_data_type(cs, comp, &dtype)) || dtype != DTYPE_FLOAT)
        return fail(kTensor, "get cell_data");
    KitArray<float> values;
    // The scan reads ncells * per floats, so a shorter array is refused: 500 shell cells need
    // 3000.
    if (!ok(FLDget_cell_data_n(cs, comp, &dtype, values.bytes(), &values.n, OM_GET_ARRAY_RD)) || !values.p ||
        values.n < static_cast<xp_long>(ncells) * per)
        return fail(kTensor, "FLDget_cell_data");

    // One call fills the counts for solids and shells alike; the kind then decides which of them
    // are summed.
    int bones[10] = {}, bones_sh[10] = {}, others[10] = {}, others_sh[10] = {}, rubber[10] = {};
    if (KZvacs_get_geom_after_items(geom, bones, bones_sh, others, others_sh, rubber) != K_SUCCESS)
        return fail(kTensor, "KZvacs_get_geom_after_items");
    const int64_t nsel = shell ? group_count(fact, true, bones_sh, others_sh, rubber)
                               : group_count(fact, false, bones, others, rubber);
    // A selection that names no elements leaves the info object untouched.
    if (nsel < 1) return 1;
    KitArray<int> keys;
    const char* key_text = shell ? "KZvacs_getp_geom_after_shprop" : "KZvacs_getp_geom_after_soprop";
    // The loop reads one key per cell, so the key array must have at least as many items as the
    // set has cells.
    if ((shell ? KZvacs_getp_geom_after_shprop(geom, &keys.p) : KZvacs_getp_geom_after_soprop(geom, &keys.p)) !=
            K_SUCCESS ||
        !keys.p || kz::vacs::item_size(geom, shell ? "shprop" : "soprop") < ncells)
        return fail(kTensor, key_text);

    // the values that take part: solid 0, 1, 2 by the three flags; shell 2p and 2p + 1 by the first two
    const int first = shell ? 2 * plane : 0;
    const int count = shell ? 2 : 3;
    // Keeps only the group bits of this kind, so that other bits of the selection word cannot
    // match a key.
    const int bits = fact & (shell ? kz::cellcopy::kShellGroups : kz::cellcopy::kSolidGroups);
    // When the selected groups add up to all cells of the set, the selection leaves nothing out
    // and the key test is skipped.
    const bool only_selected = ncells != nsel && select_mmx;
    // (starting from the first cell or from the sentinels gives the same range over every cell)
    float lo = 1.0e30f, hi = -1.0e30f;
    for (int i = 0; i < ncells; ++i) {
        if (only_selected && !(keys.p[i] & bits)) continue;
        // Shell cell 10 with plane 1 starts at 10 * 6 + 2 = 62, so values 62 and 63 are read. The
        // index is widened before the product so that large models do not overflow an int.
        const float* v = values.p + static_cast<size_t>(i) * per + first;
        for (int k = 0; k < count; ++k) {
            // flags has as many usable entries as count: three for solids, two for shells.
            if (!flags[k]) continue;
            if (v[k] < lo) lo = v[k];
            if (v[k] > hi) hi = v[k];
        }
    }
    values.reset();
    keys.reset();
    // Only stresses carry a pressure unit; strains stay as read. Converting the two ends after the
    // scan is enough and spares a conversion for each cell.
    if (select == 0) {
        KZcalc_unit_pressure_chgarray(1, 0, &lo, unit_pres);
        KZcalc_unit_pressure_chgarray(1, 0, &hi, unit_pres);
    }
    const KZmodule_params p = KZmodule_params(info, kTensor);
    if (!refresh(p, "min_val", lo) || !refresh(p, "max_val", hi)) return -1;
    // Any type but 0 updates the current range only and leaves the display bounds alone.
    if (type != 0) return 1;
    float set_min = -(lo * static_cast<float>(min_perc)) / 100.0f;
    if (set_min > 0) set_min = 0;
    // With hi = 250 and max_perc = 80 the upper bound is 200. With hi = -30 it would be -24 and is
    // raised to 0, so this bound is never negative.
    float set_max = hi * static_cast<float>(max_perc) / 100.0f;
    if (set_max < 0) set_max = 0;
    if (!refresh(p, "set_minval", set_min) || !refresh(p, "set_maxval", set_max)) return -1;
    return 1;
}

}  // namespace

int KZfunc_tensor_range_3d(OMobj_id in, OMobj_id geom_in, int fact, int set, const int* flags, int select, int type,
                           int min_perc, int max_perc, int select_mmx, int unit_pres, OMobj_id info) {
    // Solids have no layers; the 0 passed for the plane is not used.
    return tensor_range(false, in, geom_in, fact, set, flags, 0, select, type, min_perc, max_perc, select_mmx,
                        unit_pres, info);
}
int KZfunc_tensor_range_2d(OMobj_id in, OMobj_id geom_in, int fact, int set, const int* flags, int plane,
                           int select, int type, int min_perc, int max_perc, int select_mmx, int unit_pres,
                           OMobj_id info) {
    return tensor_range(true, in, geom_in, fact, set, flags, plane, select, type, min_perc, max_perc, select_mmx,
                        unit_pres, info);
}

int KZtensor_range_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kTensor);
    const OMobj_id in = p.sub("in"), geom = p.sub("geom_in"), info = p.sub("info");
    int visible = 0, select_fact = 0;
    if (!p.get("visible", visible)) return 0;
    // While not visible nothing is computed and the call still succeeds.
    if (!visible) return 1;
    if (!p.get("select_fact", select_fact)) return 0;
    int kind = 0, set = 0;
    const int f = KZfields_check_factor(in, select_fact, &kind, &set);
    if (f == 0) return 1;
    if (f < 0) return p.fail_get("in");
    int select_mmx = 0, type = 0, min_perc = 0, max_perc = 0, unit_pres = 0, select = 0, all = 0, sel = 0, fact = 0;
    if (!p.get("select_mmx", select_mmx) || !p.get("type", type) || !p.get("min_perc", min_perc) ||
        !p.get("max_perc", max_perc) || !p.get("unit_pres", unit_pres) || !p.get("select", select))
        return 0;
    // By default all principal values take part; the "all" parameter of the kind keeps it that
    // way.
    int flags[3] = {1, 1, 1};
    if (kind == 0) {
        if (!p.get("all_factor_so", all) || !p.get("sel_factor_so", sel) || !p.get("solid_fact", fact)) return 0;
        if (!all) {
            // Exactly one flag stays set: 0 and 1 pick the first and second value, anything else
            // the third.
            flags[0] = sel == 0;
            flags[1] = sel == 1;
            flags[2] = sel != 0 && sel != 1;
        }
        if (KZfunc_tensor_range_3d(in, geom, fact, set, flags, select, type, min_perc, max_perc, select_mmx,
                                   unit_pres, info) != 1) {
            KZmodule_error(kTensor, "KZfunc_tensor_range_3d");
            return -1;
        }
        return 1;
    }
    int plane = 0;
    if (!p.get("all_factor_sh", all) || !p.get("sel_factor_sh", sel) || !p.get("plane", plane)) return 0;
    // a shell cell holds three layers
    if (plane < 0 || plane > 2) return p.fail_get("plane");
    if (!p.get("shell_fact", fact)) return 0;
    if (!all) {
        // A shell layer has two values, so any non-zero choice means the second. The third flag
        // keeps its 1 but is not read for shells.
        flags[0] = sel == 0;
        flags[1] = sel != 0;
    }
    if (KZfunc_tensor_range_2d(in, geom, fact, set, flags, plane, select, type, min_perc, max_perc, select_mmx,
                               unit_pres, info) != 1) {
        KZmodule_error(kTensor, "KZfunc_tensor_range_2d");
        return -1;
    }
    return 1;
}

int KZfunc_threshold_range(OMobj_id in, int min_perc, int max_perc, OMobj_id out) {
    xp_long nn = 0;
    // A node count that cannot be read is treated like an empty field: success, with the
    // thresholds unchanged.
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;
    float lo = 0, hi = 0;
    int ncomp = 0, veclen = 0, type = 0;
    if (!ok(FLDget_node_data_ncomp(in, &ncomp))) ncomp = 0;
    // Node data goes first. Cell data is looked at only when there is no node component, and then
    // the field must have a single cell set with a single component, so that the range is
    // unambiguous.
    if (ncomp > 0) {
        if (!ok(FLDget_node_data_veclen(in, 0, &veclen))) return fail(kThreshold, "FLDget_node_data_veclen");
        // Vectors and non-float data have no range to place thresholds in; they are passed over
        // without an error.
        if (veclen != 1) return 1;
        if (!ok(FLDget_node_data_type(in, 0, &type))) return fail(kThreshold, "FLDget_node_data_type");
        if (type != DTYPE_FLOAT) return 1;
        if (!ok(FLDget_node_data_minmax(in, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi))))
            return fail(kThreshold, "FLDget_node_data_minmax");
    } else {
        int nsets = 0, ncells = 0;
        OMobj_id cs = OMnull_obj;
        if (!ok(FLDget_ncell_sets(in, &nsets))) return fail(kThreshold, "FLDget_ncell_sets");
        if (nsets != 1) return 1;
        if (!ok(FLDget_cell_set(in, 0, &cs))) return fail(kThreshold, "FLDget_cell_set");
        if (!ok(FLDget_ncells(cs, &ncells))) return fail(kThreshold, "FLDget_ncells");
        if (ncells < 1) return 1;
        if (!ok(FLDget_cell_data_ncomp(cs, &ncomp))) return fail(kThreshold, "FLDget_cell_data_ncomp");
        if (ncomp != 1) return 1;
        if (!ok(FLDget_cell_data_veclen(cs, 0, &veclen))) return fail(kThreshold, "FLDget_cell_data_veclen");
        if (veclen != 1) return 1;
        if (!ok(FLDget_cell_data_type(cs, 0, &type))) return fail(kThreshold, "FLDget_cell_data_type");
        if (type != DTYPE_FLOAT) return 1;
        if (!ok(FLDget_cell_data_minmax(cs, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi))))
            return fail(kThreshold, "FLDget_cell_data_minmax");
    }
    const KZmodule_params o(out, kThreshold);
    // The span is taken in double. With a range of 10 to 60 and percentages 20 and 80, value1 is
    // 10 + 50 * 0.2 = 20 and value2 is 50. The percentages are not limited here, so one above 100
    // gives a value beyond the maximum.
    const double span = static_cast<double>(hi) - lo;
    if (!o.set("value1", lo + span * min_perc / 100.0)) return -1;
    if (!o.set("value2", lo + span * max_perc / 100.0)) return -1;
    return 1;
}

int KZthreshold_range_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kThreshold);
    int type = 0, min_perc = 0, max_perc = 0;
    if (!p.get("type", type)) return 0;
    // Any type but 0 leaves both thresholds as they are.
    if (type != 0) return 1;
    if (!p.get("min_perc", min_perc) || !p.get("max_perc", max_perc)) return 0;
    if (KZfunc_threshold_range(p.sub("in"), min_perc, max_perc, p.sub("out")) != 1) return p.fail("KZfunc_threshold_range");
    return 1;
}
