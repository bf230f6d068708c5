// Module levels_set: the level list of a contour or iso-line display. In automatic mode the levels run evenly over
// the data range of the scalar field (also written into the module's own bounds); in manual mode over the user's
// bounds, rebuilt only when the bounds or the count changed. One level lies at the lower bound; a count below 1
// writes the count alone.
#include <cmath>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kName = "levels_set";

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// The range of the field's only scalar node-data component, as floats of whatever type it holds. False when the
// field does not fit.
bool data_range(OMobj_id in, float* lo, float* hi) {
    xp_long nn = 0;
    int nspace = 0, ncomp = 0, veclen = 0, type = 0;
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1 || !ok(FLDget_nspace(in, &nspace))) return false;
    if (!ok(FLDget_node_data_ncomp(in, &ncomp)) || ncomp != 1) return false;
    if (!ok(FLDget_node_data_veclen(in, 0, &veclen)) || veclen != 1) return false;
    if (!ok(FLDget_node_data_type(in, 0, &type))) return false;
    alignas(8) unsigned char a[8] = {}, b[8] = {};
    if (!ok(FLDget_node_data_minmax(in, 0, reinterpret_cast<char*>(a), reinterpret_cast<char*>(b)))) return false;
    auto as_float = [type](const unsigned char* p, float* out) {
        switch (type) {
            case DTYPE_CHAR: *out = static_cast<float>(*reinterpret_cast<const signed char*>(p)); return true;
            case DTYPE_BYTE: *out = static_cast<float>(*p); return true;
            case DTYPE_SHORT: *out = static_cast<float>(*reinterpret_cast<const short*>(p)); return true;
            case DTYPE_INT: *out = static_cast<float>(*reinterpret_cast<const int*>(p)); return true;
            case DTYPE_FLOAT: *out = *reinterpret_cast<const float*>(p); return true;
            case DTYPE_DOUBLE: *out = static_cast<float>(*reinterpret_cast<const double*>(p)); return true;
            case DTYPE_LONG: *out = static_cast<float>(*reinterpret_cast<const long long*>(p)); return true;
            default: return false;
        }
    };
    return as_float(a, lo) && as_float(b, hi);
}

// Values 0 to n - 1 of out.values from lo in steps of (hi - lo) / (n - 1), never more than the array holds; one
// level lies at lo. False when the array cannot be had.
bool fill_levels(const KZmodule_params& o, const char* what, int n, float lo, float hi) {
    if (n < 1) return true;
    float* v = nullptr;
    xp_long size = 0;
    int type = OM_TYPE_FLOAT;
    if (OMget_array_sz_n(o.sub("values"), &type, reinterpret_cast<void**>(&v), &size, OM_GET_ARRAY_RW) !=
            OM_STAT_SUCCESS ||
        !v) {
        o.fail_get(what);
        return false;
    }
    const float step = n > 1 ? (hi - lo) / static_cast<float>(n - 1) : 0.0f;
    for (xp_long i = 0; i < n && i < size; ++i) v[i] = lo + static_cast<float>(i) * step;
    ARRfree(v);
    return true;
}

}  // namespace

int KZlevels_set_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    int auto_set = 0, nlevel = 0;
    double min_val = 0, max_val = 0;
    if (!p.get("auto_set", auto_set) || !p.get("nLevel", nlevel) || !p.get("min_val", min_val) ||
        !p.get("max_val", max_val))
        return 0;
    const OMobj_id in = p.sub("in");
    const KZmodule_params o = p.at(p.sub("out"));
    float lo = 0, hi = 0;
    if (!data_range(in, &lo, &hi)) return 1;
    if (std::fabs(hi - lo) < 1e-20f) hi = std::fabs(hi) < 1e-20f ? lo + 0.0001f : lo + 0.0001f * lo;

    if (auto_set) {
        if (std::fabs(min_val - lo) > 1e-20 && !p.set("min_val", static_cast<double>(lo))) return 0;
        if (std::fabs(max_val - hi) > 1e-20 && !p.set("max_val", static_cast<double>(hi))) return 0;
        if (!o.set("minValue", static_cast<double>(lo)) || !o.set("maxValue", static_cast<double>(hi)) ||
            !o.set("nLevel", nlevel))
            return 0;
        return fill_levels(o, "values", nlevel, lo, hi) ? 1 : 0;
    }
    const float ulo = static_cast<float>(min_val), uhi = static_cast<float>(max_val);
    bool changed = false;
    double old = 0;
    int old_n = 0;
    if (!o.get("minValue", old)) return 0;
    if (std::fabs(old - ulo) > 1e-20) {
        if (!o.set("minValue", static_cast<double>(ulo))) return 0;
        changed = true;
    }
    if (!o.get("maxValue", old)) return 0;
    if (std::fabs(old - uhi) > 1e-20) {
        if (!o.set("maxValue", static_cast<double>(uhi))) return 0;
        changed = true;
    }
    if (!o.get("nLevel", old_n)) return 0;
    if (old_n != nlevel) {
        if (!o.set("nLevel", nlevel)) return 0;
        changed = true;
    }
    if (!changed) return 1;
    return fill_levels(o, "value", nlevel, ulo, uhi) ? 1 : 0;
}
