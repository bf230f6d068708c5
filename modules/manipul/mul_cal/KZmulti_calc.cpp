// multi_calc: three value profiles read slice by slice from the project's CT (".ctm") and ROI (".roi")
// files: the histogram of the CT values of every ROI node (set 1), the histogram of the CT values inside an
// area of one slice (set 2) and the CT value along a line on one slice (set 3). Each result stays whole in
// "stock"; "out" receives the part between two percentages of its points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "calc/KZcalc_interp.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "futil/KZfutil.h"
#include "fld.h"
#include "manipul/ctstat/KZctstat.h"
#include "manipul/mul_cal/KZmulti_calc.h"

using kz::ctstat::MemberArray;
using kz::ctstat::sub;

namespace {

constexpr const char* kModule = "multi_calc";

// A member name of result set n ("md<n>_<item>").
std::string md(int set, const char* item) { return "md" + std::to_string(set) + "_" + item; }

// One slice of the CT file's crop box with its header; the record and the slice are freed when it goes.
struct CtSlice {
    PRJform_ctm ctm{};
    int16_t* v = nullptr;
    CtSlice() = default;
    CtSlice(const CtSlice&) = delete;
    CtSlice& operator=(const CtSlice&) = delete;
    ~CtSlice() { release(); }
    int read(const char* path, int slice) {
        release();
        return KZforms_read_ctm_zslice(path, 0, slice, &ctm, &v);
    }
    void release() {
        std::free(v);
        v = nullptr;
        KZforms_free_ctm(&ctm);
    }
    int ni() const { return ctm.iminmax[1] - ctm.iminmax[0] + 1; }
    int nj() const { return ctm.jminmax[1] - ctm.jminmax[0] + 1; }
    int nk() const { return ctm.kminmax[1] - ctm.kminmax[0] + 1; }
    // Value p of the slice, widened by the file's sign.
    int at(int64_t p) const { return ctm.signed_ ? static_cast<int>(v[p]) : static_cast<int>(static_cast<uint16_t>(v[p])); }
};

// One slice of the ROI file (every group bit kept) with its header.
struct RoiSlice {
    PRJform_roi roi{};
    unsigned char* v = nullptr;
    RoiSlice() = default;
    RoiSlice(const RoiSlice&) = delete;
    RoiSlice& operator=(const RoiSlice&) = delete;
    ~RoiSlice() { release(); }
    int read(const char* path, int slice) {
        release();
        return KZforms_read_roi_zslice(path, 1, slice, &roi, &v);
    }
    void release() {
        std::free(v);
        v = nullptr;
        KZforms_free_roi(&roi);
    }
};

// The project file of one kind beside "filename"; false when the name is empty (or cannot be formed).
bool project_file(const std::string& filename, const char* ext, char* out) {
    return !filename.empty() && KZfutil_get_filname(filename.c_str(), ext, out) == 1;
}

// A status range that reports 100 and is closed on every way out.
class Progress {
public:
    Progress(int from, int to) { OMpush_status_range(from, to); }
    ~Progress() {
        int stop = 0;
        OMstatus_check(100, nullptr, &stop);
        OMpop_status_range();
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void at(int slice, int nk) {
        int stop = 0;  // the count runs to its end: the stop request is not consulted
        if (slice % 3 == 0) OMstatus_check(static_cast<int>(int64_t{slice} * 100 / nk), nullptr, &stop);
    }
};

// Writes an int result set of consecutive values lo ... hi into "stock": the count, then the values, the
// counts that `count` adds up, and the range. 1 or -1.
int write_int_set(const KZmodule_params& s, int set, int lo, int hi, const std::function<int(int* y)>& count) {
    const int n = hi - lo + 1;
    if (!s.set(md(set, "npnt").c_str(), n)) return -1;
    MemberArray<int> x, y, r;
    for (auto [a, item] : {std::pair{&x, "xval"}, std::pair{&y, "yval"}}) {
        if (!a->fetch(s.obj(), md(set, item).c_str(), OM_GET_ARRAY_RW, n))
            return s.fail_set(md(set, item), -1);
    }
    if (!r.fetch(s.obj(), md(set, "range").c_str(), OM_GET_ARRAY_RW, 4))
        return s.fail_set(md(set, "range"), -1);
    for (int p = 0; p < n; ++p) {
        x[p] = lo + p;
        y[p] = 0;
    }
    if (count(y.data()) != 1) return -1;
    const auto [ymin, ymax] = std::minmax_element(y.data(), y.data() + n);
    r[0] = lo;
    r[1] = *ymin;
    r[2] = hi;
    r[3] = *ymax;
    return 1;
}

// Clears a set of a profile group: its "mode" and count. 1 or -1.
int drop_set(const KZmodule_params& g, int set) {
    return g.set("mode", set - 1) && g.set(md(set, "npnt").c_str(), 0) ? 1 : -1;
}

// The window of result set `set` of "stock" into "out", for int (sets 1, 2) or float (set 3) values.
template <class T>
int window(OMobj_id stock, int permin, int permax, OMobj_id out, int set) {
    const KZmodule_params s(stock, kModule), o(out, kModule);
    if (drop_set(o, set) != 1) return -1;
    int n = 0;
    if (!s.get(md(set, "npnt").c_str(), n)) return -1;
    if (n < 2) return 1;
    MemberArray<T> sx, sy, sr;
    if (!sx.fetch(stock, md(set, "xval").c_str(), OM_GET_ARRAY_RD, n)) return s.fail_get(md(set, "xval"), -1);
    if (!sy.fetch(stock, md(set, "yval").c_str(), OM_GET_ARRAY_RD, n)) return s.fail_get(md(set, "yval"), -1);
    if (!sr.fetch(stock, md(set, "range").c_str(), OM_GET_ARRAY_RD, 4))
        return s.fail_get(md(set, "range"), -1);
    int a = static_cast<int>(int64_t{permin} * (n - 1) / 100);
    int b = static_cast<int>(int64_t{permax} * (n - 1) / 100);
    kz::ctstat::order_window(a, b, n);
    const int m = b - a + 1;
    if (OMset_name_int_val(out, OMstr_to_name(md(set, "npnt").c_str()), m) != OM_STAT_SUCCESS)
        return o.fail_set(set == 1 ? std::string("npnt") : md(set, "npnt"), -1);  // set 1 reported by the short name
    MemberArray<T> ox, oy, orr;
    if (!ox.fetch(out, md(set, "xval").c_str(), OM_GET_ARRAY_RW, m)) return o.fail_set(md(set, "xval"), -1);
    if (!oy.fetch(out, md(set, "yval").c_str(), OM_GET_ARRAY_RW, m)) return o.fail_set(md(set, "yval"), -1);
    if (!orr.fetch(out, md(set, "range").c_str(), OM_GET_ARRAY_RW, 4))
        return o.fail_set(md(set, "range"), -1);
    kz::ctstat::copy_window(sx.data(), sy.data(), a, b, ox.data(), oy.data(), orr.data());
    return 1;
}

// Reads the area's checks of set 2. 1 with the dimensions when it can take part, 0 when it gives no result
// quietly, -1 after a report.
int area_usable(const KZmodule_params& s, OMobj_id area, int* dims) {
    xp_long nnodes = 0;
    int nspace = 0;
    if (FLDget_nnodes_n(area, &nnodes) != 1 || nnodes < 1 || FLDget_nspace(area, &nspace) != 1 || nspace != 2)
        return 0;
    int* d = nullptr;
    int ndim = 0;
    if (FLDget_dims(area, &d, &ndim) != 1 || !d) return s.fail("FLDget_dims", -1);
    dims[0] = ndim > 0 ? d[0] : 0;
    dims[1] = ndim > 1 ? d[1] : 1;
    ARRfree_f(d, __FILE__, __LINE__);
    int ncomp = 0, veclen = 0, type = 0;
    if (FLDget_node_data_ncomp(area, &ncomp) != 1) return s.fail("FLDget_node_data_ncomp", -1);
    if (ncomp < 1) return 0;
    if (FLDget_node_data_veclen(area, 0, &veclen) != 1) return s.fail("FLDget_node_data_veclen", -1);
    if (veclen != 1) return s.fail("node_data is not scalar.", -1);
    if (FLDget_node_data_type(area, 0, &type) != 1) return s.fail("FLDget_node_data_type", -1);
    if (type != DTYPE_BYTE) return s.fail("node_data_type is not BYTE.", -1);
    return 1;
}

// The smallest and largest value of the marked pixels of a slice.
void widen(const CtSlice& ct, int64_t p, int& lo, int& hi) {
    const int v = ct.at(p);
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}

}  // namespace

int KZfunc_multi_calc_initialize(const char* filename, int mode, OMobj_id stock, OMobj_id out, int* nslice) {
    *nslice = 1;
    for (OMobj_id g : {stock, out}) {
        const KZmodule_params p(g, kModule);
        if (!p.set("mode", mode)) return -1;
        for (int set = 1; set <= 3; ++set)
            if (!p.set(md(set, "npnt").c_str(), 0)) return -1;
    }
    char path[KZ_PATH_LEN];
    if (!project_file(filename ? filename : "", ".ctm", path)) return 1;
    CtSlice ct;
    if (ct.read(path, 0) != 1) return KZmodule_params(stock, kModule).fail("KZforms_read_ctm_zslice", -1);
    *nslice = ct.nk();
    return 1;
}

int KZfunc_multi_calc_stock1(const char* filename, OMobj_id stock) {
    const KZmodule_params s(stock, kModule);
    if (drop_set(s, 1) != 1) return -1;
    char ctm[KZ_PATH_LEN], roi[KZ_PATH_LEN];
    const std::string name = filename ? filename : "";
    if (!project_file(name, ".ctm", ctm) || !project_file(name, ".roi", roi)) return 1;
    int nodes[3];
    {
        RoiSlice r;
        if (r.read(roi, 0) != 1) return s.fail("KZforms_read_roi_zslice", -1);
        std::copy(r.roi.dims, r.roi.dims + 3, nodes);
    }
    const int64_t plane = int64_t{nodes[0]} * nodes[1];
    // One pass over every slice of both files: visit(ct slice, pixel) for each node of a ROI group. A failure
    // is reported after the pass's progress range is closed.
    auto pass = [&](int from, int to, const std::function<void(const CtSlice&, int64_t)>& visit) {
        const char* failed = nullptr;
        {
            Progress progress(from, to);
            RoiSlice r;
            CtSlice ct;
            for (int k = 0; k < nodes[2]; ++k) {
                if (r.read(roi, k) != 1)
                    failed = "KZforms_read_roi_zslice";
                else if (ct.read(ctm, k) != 1)
                    failed = "KZforms_read_ctm_zslice";
                else if (ct.ni() != nodes[0] || ct.nj() != nodes[1] || ct.nk() != nodes[2])
                    failed = "un'match ROI-nnodes and CT-nnodes.";
                if (failed) break;
                for (int64_t p = 0; p < plane; ++p)
                    if (r.v[p] != 0) visit(ct, p);
                progress.at(k, nodes[2]);
            }
        }
        return failed ? s.fail(failed, -1) : 1;
    };
    int lo = 32767, hi = -32768;
    if (pass(0, 50, [&](const CtSlice& ct, int64_t p) { widen(ct, p, lo, hi); }) != 1) return -1;
    if (hi - lo < 1) return 1;  // no ROI node, or a single CT value among them
    return write_int_set(s, 1, lo, hi, [&](int* y) {
        return pass(50, 100, [&](const CtSlice& ct, int64_t p) {
            const int v = ct.at(p);
            if (v >= lo && v <= hi) ++y[v - lo];
        });
    });
}

int KZfunc_multi_calc_stock2(const char* filename, OMobj_id area_in, int plane, OMobj_id stock) {
    const KZmodule_params s(stock, kModule);
    if (drop_set(s, 2) != 1) return -1;
    int dims[2] = {0, 0};
    const int usable = area_usable(s, area_in, dims);
    if (usable != 1) return usable;
    char ctm[KZ_PATH_LEN];
    if (!project_file(filename ? filename : "", ".ctm", ctm)) return 1;
    CtSlice ct;
    if (ct.read(ctm, plane) != 1) return s.fail("KZforms_read_ctm_zslice", -1);
    if (dims[0] != ct.ni() || dims[1] != ct.nj()) return 1;  // an area of another size gives no result
    const int64_t npix = int64_t{dims[0]} * dims[1];
    char* mask = nullptr;
    xp_long nmask = 0;
    int type = DTYPE_BYTE;
    if (FLDget_node_data_n(area_in, 0, &type, &mask, &nmask, OM_GET_ARRAY_RD) != 1) {
        if (mask) ARRfree_f(mask, __FILE__, __LINE__);
        return s.fail("FLDget_node_data", -1);
    }
    const std::unique_ptr<char, void (*)(char*)> hold(mask, [](char* m) { ARRfree_f(m, __FILE__, __LINE__); });
    if (!mask || nmask < npix) return 1;  // fewer marks than pixels: no result
    int lo = 32767, hi = -32768;
    for (int64_t p = 0; p < npix; ++p)
        if (mask[p] != 0) widen(ct, p, lo, hi);
    if (hi - lo < 1) return 1;
    return write_int_set(s, 2, lo, hi, [&](int* y) {
        for (int64_t p = 0; p < npix; ++p)
            if (mask[p] != 0) ++y[ct.at(p) - lo];
        return 1;
    });
}

int KZfunc_multi_calc_stock3(const char* filename, OMobj_id line_in, int plane, int divide, OMobj_id stock) {
    const KZmodule_params s(stock, kModule);
    if (drop_set(s, 3) != 1) return -1;
    if (divide < 2) return 1;
    xp_long nnodes = 0;
    int nspace = 0;
    if (FLDget_nnodes_n(line_in, &nnodes) != 1 || nnodes != 2 || FLDget_nspace(line_in, &nspace) != 1 ||
        nspace != 2)
        return 1;
    float* c = nullptr;
    xp_long nc = 0;
    if (FLDget_coord_n(line_in, &c, &nc, OM_GET_ARRAY_RD) != 1 || !c || nc < 4) {
        if (c) ARRfree_f(c, __FILE__, __LINE__);
        return 1;
    }
    const float x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3];
    ARRfree_f(c, __FILE__, __LINE__);
    const float dx = x1 - x0, dy = y1 - y0;
    const double l2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    if (!(l2 >= 1e-10)) return 1;  // a line of two equal points
    const double step = std::sqrt(l2) / (divide - 1), sx = static_cast<double>(dx) / (divide - 1),
                 sy = static_cast<double>(dy) / (divide - 1);
    char ctm[KZ_PATH_LEN];
    if (!project_file(filename ? filename : "", ".ctm", ctm)) return 1;
    CtSlice ct;
    if (ct.read(ctm, plane) != 1) return s.fail("KZforms_read_ctm_zslice", -1);
    const int ni = ct.ni(), nj = ct.nj();
    if (ni < 2 || nj < 2) return 1;  // the interpolation needs an interval along each axis
    std::vector<float> X, Y;
    std::vector<int32_t> V;
    try {
        X.resize(static_cast<size_t>(ni));
        Y.resize(static_cast<size_t>(nj));
        V.resize(static_cast<size_t>(ni) * nj);
    } catch (const std::bad_alloc&) {
        return s.fail("memory allocation failure!", -1);
    }
    for (int i = 0; i < ni; ++i) X[i] = static_cast<float>(static_cast<float>(ct.ctm.iminmax[0] + i) * ct.ctm.dij[0]);
    for (int j = 0; j < nj; ++j) Y[j] = static_cast<float>(static_cast<float>(ct.ctm.jminmax[0] + j) * ct.ctm.dij[1]);
    for (size_t p = 0; p < V.size(); ++p) V[p] = ct.at(static_cast<int64_t>(p));
    ct.release();

    if (!s.set("md3_npnt", divide)) return -1;
    MemberArray<float> xv, yv, r;
    if (!xv.fetch(stock, "md3_xval", OM_GET_ARRAY_RW, divide)) return s.fail_set("md3_xval", -1);
    if (!yv.fetch(stock, "md3_yval", OM_GET_ARRAY_RW, divide)) return s.fail_set("md3_yval", -1);
    if (!r.fetch(stock, "md3_range", OM_GET_ARRAY_RW, 4)) return s.fail_set("md3_range", -1);
    for (int t = 0; t < divide; ++t) {
        const float tf = static_cast<float>(t);
        xv[t] = static_cast<float>(step * tf);
        const float pt[2] = {static_cast<float>(sx * tf + x0), static_cast<float>(sy * tf + y0)};
        double out = 0;
        KZcalc_interp_struct_pixel(pt, ni, nj, V.data(), X.data(), Y.data(), &out);
        yv[t] = static_cast<float>(out);
    }
    const auto [ymin, ymax] = std::minmax_element(yv.data(), yv.data() + divide);
    r[0] = xv[0];
    r[1] = *ymin;
    r[2] = xv[divide - 1];
    r[3] = *ymax;
    return 1;
}

int KZfunc_multi_calc_out1(OMobj_id stock, int permin, int permax, OMobj_id out) {
    return window<int>(stock, permin, permax, out, 1);
}
int KZfunc_multi_calc_out2(OMobj_id stock, int permin, int permax, OMobj_id out) {
    return window<int>(stock, permin, permax, out, 2);
}
int KZfunc_multi_calc_out3(OMobj_id stock, int permin, int permax, OMobj_id out) {
    return window<float>(stock, permin, permax, out, 3);
}

int KZmulti_calc_update(OMobj_id obj, unsigned, int seq) {
    const KZmodule_params p(obj, kModule);
    OMobj_id fname = sub(obj, "filename");
    std::string filename;
    {
        char* s = nullptr;
        if (OMget_str_val(fname, &s, 0) == OM_STAT_SUCCESS && s) filename = s;
        std::free(s);
    }
    OMobj_id line_in = sub(obj, "line_in"), area_in = sub(obj, "area_in"), refresh_id = sub(obj, "refresh");
    int refresh = 0, mode = 0, permin = 0, permax = 0, plane = 0, divide = 0;
    if (!p.get("refresh", refresh) || !p.get("mode", mode) || !p.get("permin", permin) ||
        !p.get("permax", permax) || !p.get("plane", plane) || !p.get("divide", divide))
        return 0;
    OMobj_id stock = sub(obj, "stock"), out = sub(obj, "out");
    // the window is held within the set's points
    permin = std::clamp(permin, 0, 100);
    permax = std::clamp(permax, 0, 100);
    const char* name = filename.c_str();
    using Step = std::pair<const char*, std::function<int()>>;
    std::vector<Step> steps;
    const Step outs[3] = {{"KZfunc_multi_calc_out1", [&] { return KZfunc_multi_calc_out1(stock, permin, permax, out); }},
                          {"KZfunc_multi_calc_out2", [&] { return KZfunc_multi_calc_out2(stock, permin, permax, out); }},
                          {"KZfunc_multi_calc_out3", [&] { return KZfunc_multi_calc_out3(stock, permin, permax, out); }}};

    if (OMchanged(fname, seq)) {
        int nslice = 1;
        if (KZfunc_multi_calc_initialize(name, mode, stock, out, &nslice) != 1) {
            p.fail("KZfunc_multi_calc_initialize");
            return 0;
        }
        int zdims = 0;
        if (!p.set("init_sync", 1) || !p.get("zdims", zdims)) return 0;
        if (zdims != nslice && !p.set("zdims", nslice)) return 0;
        return 1;
    }
    if (OMchanged(refresh_id, seq) && mode == 0 && refresh != 0)
        steps = {{"KZfunc_multi_calc_stock1", [&] { return KZfunc_multi_calc_stock1(name, stock); }}, outs[0]};
    else if (OMchanged(area_in, seq) && mode == 1)
        steps = {{"KZfunc_multi_calc_stock2", [&] { return KZfunc_multi_calc_stock2(name, area_in, plane, stock); }},
                 outs[1]};
    else if (OMchanged(line_in, seq) && mode == 2)
        steps = {{"KZfunc_multi_calc_stock3",
                  [&] { return KZfunc_multi_calc_stock3(name, line_in, plane, divide, stock); }},
                 outs[2]};
    else if (mode >= 0 && mode <= 2)
        steps = {outs[mode]};
    for (const Step& step : steps) {
        if (step.second() != 1) {
            p.fail(step.first);
            return 0;
        }
    }
    return 1;
}
