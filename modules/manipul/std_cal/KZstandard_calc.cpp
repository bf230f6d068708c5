// standard_calc: the count of every CT value of the CT volume ("stock", one bin per integer value of the
// volume's value range) and its cut to a window of percentages of the bins ("out").
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vacs/KZvacs.h"
#include "fld.h"
#include "manipul/ctstat/KZctstat.h"
#include "manipul/std_cal/KZstandard_calc.h"

using kz::ctstat::copy_window;
using kz::ctstat::MemberArray;
using kz::ctstat::order_window;
using kz::ctstat::sub;

namespace {

// Builds a histogram of 16-bit voxels with one bin per value in the group stock and copies an
// index window of it to the group out. New volume data empties both groups, counts and cuts; a
// refresh request counts and cuts; other updates only cut again from the bins already in stock.
// The steps pass data through npnt, org_range, xval, yval and range. Each step sets npnt to 0
// first, so a failure in its early checks leaves an empty histogram.
constexpr const char* kModule = "standard_calc";

// Writes the value range into "org_range" of a histogram group.
int set_org_range(const KZmodule_params& hist, const int* mmx) {
    MemberArray<int> org;
    if (!org.fetch(hist.obj(), "org_range", OM_GET_ARRAY_RW, 2)) return hist.fail_set("org_range", -1);
    org[0] = mmx[0];
    org[1] = mmx[1];
    return 1;
}

// A percentage held within 0 ... 100 (NaN counts as 0).
float percent(double p) {
    // The negated test also catches NaN, for which every comparison is false; p <= 0.0 would let
    // it through.
    if (!(p > 0.0)) return 0.0f;
    return static_cast<float>(std::min(p, 100.0));
}

// Counts the values into bins[v - lo] for lo <= v < lo + nbins, read as signed or unsigned 16-bit.
void count_values(const uint16_t* v, int64_t n, bool is_signed, int lo, int nbins, int* bins) {
    // The difference is compared as unsigned, so one test rejects values on both sides. With lo =
    // -1000 and nbins = 3000, the value 1999 goes to bin 2999, 2000 gives 3000 and is skipped, and
    // -1001 gives -1, which wraps to 4294967295 and is skipped too.
    const uint32_t span = static_cast<uint32_t>(nbins);
    if (is_signed) {
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t k = static_cast<uint32_t>(static_cast<int>(static_cast<int16_t>(v[i])) - lo);
            if (k < span) ++bins[k];
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t k = static_cast<uint32_t>(static_cast<int>(v[i]) - lo);
            if (k < span) ++bins[k];
        }
    }
}

}  // namespace

int KZfunc_standard_calc_init(OMobj_id form_in, OMobj_id stock, OMobj_id out) {
    const KZmodule_params s(stock, kModule), o(out, kModule);
    if (!s.set("npnt", 0) || !o.set("npnt", 0)) return -1;
    int pm = 0, mmx[2] = {0, 0};
    if (KZvacs_get_ctminf_mmxval(form_in, &pm, mmx) != 1) return s.fail("KZvacs_get_ctminf_mmxval", -1);
    if (set_org_range(s, mmx) != 1 || set_org_range(o, mmx) != 1) return -1;
    return 1;
}

// Checks the input, sizes the bins from the value range and counts the node data into them.
// KZstandard_calc_update treats a result of 0 as a failure, just like -1.
int KZfunc_standard_calc_stock(OMobj_id org_in, OMobj_id form_in, OMobj_id stock) {
    const KZmodule_params s(stock, kModule);
    if (!s.set("npnt", 0)) return -1;
    xp_long nnodes = 0;
    int ncomp = 0;
    if (FLDget_nnodes_n(org_in, &nnodes) != 1 || FLDget_node_data_ncomp(org_in, &ncomp) != 1 || nnodes < 1 ||
        ncomp != 1)
        return 1;  // no usable data: the stock stays empty
    xp_long* dims = nullptr;
    int ndim = 0;
    if (FLDget_dims_n(org_in, &dims, &ndim) != 1) return s.fail("FLDget_dims", -1);
    int64_t n = ndim > 0 ? 1 : 0;
    for (int k = 0; k < ndim; ++k) n *= std::max<xp_long>(dims[k], 0);
    ARRfree_f(dims, __FILE__, __LINE__);
    int veclen = 0, type = 0;
    if (FLDget_node_data_veclen(org_in, 0, &veclen) != 1) return s.fail("FLDget_node_data_veclen", -1);
    if (veclen != 1) return s.fail("node_data is not scalar.", -1);
    if (FLDget_node_data_type(org_in, 0, &type) != 1) return s.fail("FLDget_node_data_type", -1);
    if (type != DTYPE_SHORT) return s.fail("ctm_data is not short.", -1);
    int pm = 0, mmx[2] = {0, 0};
    if (KZvacs_get_ctminf_mmxval(form_in, &pm, mmx) != 1) return s.fail("KZvacs_get_ctminf_mmxval", -1);
    if (n < 1) return 0;
    // Needed here as well as in the init step, because a refresh recounts without running that
    // step.
    if (set_org_range(s, mmx) != 1) return -1;
    if (mmx[0] > mmx[1]) return 1;  // a reversed value range has no bins: the stock stays empty
    // Both ends are bins, hence the + 1: -1000 ... 3000 gives 4001. The 64-bit difference keeps a
    // very wide range from overflowing before the check against INT32_MAX.
    const int64_t bins = static_cast<int64_t>(mmx[1]) - mmx[0] + 1;
    if (bins > INT32_MAX) return s.fail_set("npnt", -1);
    const int npnt = static_cast<int>(bins);
    if (!s.set("npnt", npnt)) return -1;

    char* values = nullptr;
    xp_long nvalues = 0;
    int vtype = DTYPE_SHORT;
    if (FLDget_node_data_n(org_in, 0, &vtype, &values, &nvalues, OM_GET_ARRAY_RD) != 1 || !values) {
        if (values) ARRfree_f(values, __FILE__, __LINE__);
        return s.fail("FLDget_node_data", -1);
    }
    MemberArray<int> xval, yval, range;
    // The chain stops at the first array that cannot be fetched and keeps its name, so the values
    // can be freed in one place before the report.
    const char* missing = !xval.fetch(stock, "xval", OM_GET_ARRAY_RW, npnt)   ? "xval"
                          : !yval.fetch(stock, "yval", OM_GET_ARRAY_RW, npnt) ? "yval"
                          : !range.fetch(stock, "range", OM_GET_ARRAY_RW, 4)  ? "range"
                                                                              : nullptr;
    if (missing) {
        ARRfree_f(values, __FILE__, __LINE__);
        return s.fail_set(missing, -1);
    }
    // The bins must be zero before the count, which only increments them.
    for (int i = 0; i < npnt; ++i) {
        xval[i] = mmx[0] + i;
        yval[i] = 0;
    }
    // never more values than the node data hold
    count_values(reinterpret_cast<const uint16_t*>(values), std::min<int64_t>(n, nvalues), pm != 0, mmx[0], npnt,
                 yval.data());
    ARRfree_f(values, __FILE__, __LINE__);
    // At least one bin exists here, so both iterators can be dereferenced. The range holds the
    // lowest CT value, the lowest count, the highest CT value and the highest count, in that
    // order.
    const auto [lo, hi] = std::minmax_element(yval.data(), yval.data() + npnt);
    range[0] = mmx[0];
    range[1] = *lo;
    range[2] = mmx[1];
    range[3] = *hi;
    return 1;
}

int KZfunc_standard_calc_out(OMobj_id stock, float* permin, float* permax, OMobj_id out) {
    const KZmodule_params s(stock, kModule), o(out, kModule);
    if (!o.set("npnt", 0)) return -1;
    MemberArray<int> org;
    if (!org.fetch(stock, "org_range", OM_GET_ARRAY_RD, 2)) return s.fail_get("org_range", -1);
    int npnt = 0;
    if (!s.get("npnt", npnt)) return -1;
    // One bin is too few for a window, so out stays empty and the step still succeeds.
    if (npnt < 2) return 1;
    MemberArray<int> sx, sy, sr;
    if (!sx.fetch(stock, "xval", OM_GET_ARRAY_RD, npnt)) return s.fail_get("xval", -1);
    if (!sy.fetch(stock, "yval", OM_GET_ARRAY_RD, npnt)) return s.fail_get("yval", -1);
    if (!sr.fetch(stock, "range", OM_GET_ARRAY_RD, 4)) return s.fail_get("range", -1);
    const int mmx[2] = {org[0], org[1]};
    if (set_org_range(o, mmx) != 1) return -1;

    const float last = static_cast<float>(npnt - 1);
    // The percentages address bin indices, not counts. With 4001 bins last is 4000, so 12.5 and 50
    // percent give the bins 500 and 2000; both ends are included, which makes m 1501 if
    // order_window leaves them as they are. The casts drop any fraction.
    int lo = static_cast<int>(static_cast<double>(*permin * last) / 100.0);
    int hi = static_cast<int>(static_cast<double>(*permax * last) / 100.0);
    order_window(lo, hi, npnt);
    const int m = hi - lo + 1;
    if (!o.set("npnt", m)) return -1;
    MemberArray<int> ox, oy, orange;
    if (!ox.fetch(out, "xval", OM_GET_ARRAY_RW, m)) return o.fail_set("xval", -1);
    if (!oy.fetch(out, "yval", OM_GET_ARRAY_RW, m)) return o.fail_set("yval", -1);
    if (!orange.fetch(out, "range", OM_GET_ARRAY_RW, 4)) return o.fail_set("range", -1);
    copy_window(sx.data(), sy.data(), lo, hi, ox.data(), oy.data(), orange.data());
    return 1;
}

int KZstandard_calc_update(OMobj_id obj, unsigned, int seq) {
    const KZmodule_params p(obj, kModule);
    OMobj_id org_in = sub(obj, "org_in");
    OMobj_id form_in = sub(obj, "form_in");
    OMobj_id refresh_id = sub(obj, "refresh");
    int refresh = 0;
    double permin = 0, permax = 0;
    if (!p.get("refresh", refresh) || !p.get("permin", permin) || !p.get("permax", permax)) return 0;
    OMobj_id stock = sub(obj, "stock");
    OMobj_id out = sub(obj, "out");
    // the percentages are held to 0 ... 100 before the cut
    float pmin = percent(permin), pmax = percent(permax);

    const bool recount_all = OMchanged(org_in, seq) != 0;
    // A refresh counts only when its member changed and is nonzero, so setting it back to 0 starts
    // no count.
    const bool recount = recount_all || (OMchanged(refresh_id, seq) && refresh != 0);
    if (recount_all && KZfunc_standard_calc_init(form_in, stock, out) != 1) {
        p.fail("KZfunc_standard_calc_init");
        return 0;
    }
    if (recount && KZfunc_standard_calc_stock(org_in, form_in, stock) != 1) {
        p.fail("KZfunc_standard_calc_stock");
        return 0;
    }
    // Runs on every update that gets this far, so a new percentage costs a copy of bins and no
    // pass over the volume.
    if (KZfunc_standard_calc_out(stock, &pmin, &pmax, out) != 1) {
        p.fail("KZfunc_standard_calc_out");
        return 0;
    }
    return 1;
}
