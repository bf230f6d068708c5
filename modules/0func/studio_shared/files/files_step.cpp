// One stored step of the solver's result files into a result field: displacements and node lists from the
// displacement file, stresses, strains, strength ratios, state codes and crack directions from the stress file.
#include <cstring>
#include <string>
#include <type_traits>

#include "KZfiles.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_prop.h"
#include "arr.h"
#include "fld.h"

namespace kz::files {

namespace {

// One component of cell or node data, its values written in place by fill(T* values).
template <class T, class Fn>
bool put_comp(OMobj_id holder, bool cell, int comp, const char* label, int veclen, int64_t count, Fn fill) {
    const int dtype = std::is_same_v<T, int32_t> ? DTYPE_INT : DTYPE_FLOAT;
    const int set = cell ? FLDset_cell_data_comp(holder, comp, veclen, label, "")
                         : FLDset_node_data_comp(holder, comp, veclen, label, "");
    if (set != 1 || (cell ? FLDset_cell_data_type(holder, comp, dtype) : FLDset_node_data_type(holder, comp, dtype)) != 1)
        return false;
    int type = dtype;
    char* data = nullptr;
    xp_long size = 0;
    const int got = cell ? FLDget_cell_data_n(holder, comp, &type, &data, &size, OM_GET_ARRAY_WR)
                         : FLDget_node_data_n(holder, comp, &type, &data, &size, OM_GET_ARRAY_WR);
    if (got != 1 || !data) return false;
    const bool ok = type == dtype && size >= count * veclen;
    if (ok) fill(reinterpret_cast<T*>(data));
    ARRfree(data);
    return ok;
}

// One component whose values the field takes over from a record array (allocated with the C library), which
// then no longer holds them. Called under a kz::kit::ResizeHold, the component's new vector length sizes no
// cleared block first: the record's block is adopted as it is.
template <class T>
bool give_comp(OMobj_id holder, bool cell, int comp, const char* label, int veclen, int64_t count, T*& src) {
    const int dtype = std::is_same_v<T, int32_t> ? DTYPE_INT : DTYPE_FLOAT;
    const int set = cell ? FLDset_cell_data_comp(holder, comp, veclen, label, "")
                         : FLDset_node_data_comp(holder, comp, veclen, label, "");
    if (set != 1 || !src) return false;
    char* values = reinterpret_cast<char*>(src);
    src = nullptr;
    return (cell ? FLDset_cell_data(holder, comp, values, dtype, count * veclen, OM_SET_ARRAY_FREE)
                 : FLDset_node_data(holder, comp, values, dtype, count * veclen, OM_SET_ARRAY_FREE)) == 1;
}

// ---- displacement file ----

bool node_lists_fit(const PRJform_bdsp& rec, int nlists, int32_t nnodes) {
    for (int k = 0; k < nlists; ++k) {
        if (!rec.flags[1 + k] || rec.nl[k] <= 0) continue;
        for (int32_t i = 0; i < rec.nl[k]; ++i)
            if (rec.lindex[k][i] >= nnodes) return false;
    }
    return true;
}

bool store_bdsp(PRJform_bdsp& rec, int nlists, OMobj_id field) {
    kz::kit::ResizeHold hold;  // components sized when written (put_comp) or adopted (give_comp), never cleared first
    if (rec.disp) {
        if (FLDset_node_data_ncomp(field, 1) != 1 || !give_comp(field, false, 0, "displacement", 3, rec.nnodes, rec.disp))
            return false;
    }
    for (int k = 0; k < nlists; ++k) {
        const std::string name = "L" + std::to_string(k + 1) + "_data";
        OMobj_id list = OMfind_subobj(field, OMstr_to_name(name.c_str()), OM_OBJ_RW);
        if (OMis_null_obj(list)) return false;
        const int32_t n = rec.flags[1 + k] && rec.lindex[k] ? rec.nl[k] : 0;
        if (FLDset_nnodes(list, n) != 1 || FLDset_node_data_ncomp(list, n > 0 ? 2 : 0) != 1) return false;
        if (n > 0 && (!give_comp(list, false, 0, "node_index", 1, n, rec.lindex[k]) ||
                      !give_comp(list, false, 1, name.c_str(), 3, n, rec.lvalue[k])))
            return false;
    }
    return true;
}

// ---- stress file ----

struct Crack {
    int32_t* shcrack;
    int32_t* socrack;
    int32_t* shcompr;
    int32_t* socompr;
};

// The crack and compression counts of one step from its codes.
void count_states(const PRJform_bstr& r, const Crack& c) {
    const bool v1 = r.version == 0;
    for (int64_t i = 0; i < r.nshell; ++i)
        for (int l = 0; l < 3; ++l) {
            int32_t crack, compr;
            if (v1) {
                compr = r.sh_codes[6 * i + 2 * l];
                crack = r.sh_codes[6 * i + 2 * l + 1] > 0 ? 1 : 0;
            } else {
                const int32_t s = r.sh_codes[3 * i + l];
                crack = s == 1;
                compr = s == 2 ? 1 : s == 3 ? 2 : 0;
            }
            c.shcrack[l] += crack;
            if (compr == 1) ++c.shcompr[l];
            if (compr == 2) ++c.shcompr[l + 3];
        }
    for (int64_t i = 0; i < r.nsolid; ++i) {
        int32_t crack, compr;
        if (v1) {
            compr = r.so_codes[2 * i];
            crack = r.so_codes[2 * i + 1] > 0 ? 1 : 0;
        } else {
            const int32_t s = r.so_codes[i];
            crack = s == 1;
            compr = s == 2 ? 1 : s == 3 ? 2 : 0;
        }
        *c.socrack += crack;
        if (compr == 1) ++c.socompr[0];
        if (compr == 2) ++c.socompr[1];
    }
}

// The components shared by both layouts and both cell sets: indexes 0 to 9, the record's arrays handed over.
// width: 1 solid, 3 shell (layers).
bool store_common(OMobj_id cs, int64_t n, int width, float*& w0, float*& w1, float*& w2, float*& w3, float*& w4,
                  float*& ssr1, float*& ssr2, int32_t*& codes, int ncodes) {
    // half the spread of the principal stresses, and the spread of the principal strains
    auto spread = [&](const float* w, float half) {
        return [=](float* out) {
            for (int64_t i = 0; i < n; ++i)
                for (int l = 0; l < width; ++l) {
                    const float* p = width == 1 ? w + 3 * i : w + 6 * i + 2 * l;
                    out[width * i + l] = (p[0] - p[width == 1 ? 2 : 1]) * half;
                }
        };
    };
    return put_comp<float>(cs, true, 3, "shear-ouryoku", width, n, spread(w0, 0.5f)) &&
           put_comp<float>(cs, true, 4, "shear-hizumi", width, n, spread(w1, 1.0f)) &&
           give_comp(cs, true, 0, "ouryoku", 3 * (width == 1 ? 1 : 2), n, w0) &&
           give_comp(cs, true, 1, "hizumi", 3 * (width == 1 ? 1 : 2), n, w1) &&
           give_comp(cs, true, 2, "so-ouryoku", width, n, w2) && give_comp(cs, true, 5, "so-hizumi", width, n, w3) &&
           give_comp(cs, true, 6, "sed", width, n, w4) && give_comp(cs, true, 7, "SSR(1st-crack)", width, n, ssr1) &&
           give_comp(cs, true, 8, "SSR(plasticity)", width, n, ssr2) && give_comp(cs, true, 9, "index", ncodes, n, codes);
}

bool store_solids(OMobj_id cs, PRJform_bstr& r, PRJform_bstropt& o) {
    kz::kit::ResizeHold hold;  // as in store_bdsp
    const int64_t n = r.nsolid;
    const bool v1 = r.version == 0;
    if (FLDset_cell_data_ncomp(cs, v1 ? 11 : 12) != 1) return false;
    // the first principal direction: the first three companion values
    if (!v1 && !put_comp<float>(cs, true, 11, "crack", 3, n, [&](float* out) {
            for (int64_t i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k) out[3 * i + k] = o.so_extra[9 * i + k];
        }))
        return false;
    return store_common(cs, n, 1, r.so_w0, r.so_w1, r.so_w2, r.so_w3, r.so_w4, r.so_ssr1, r.so_ssr2, r.so_codes,
                        v1 ? 2 : 1) &&
           give_comp(cs, true, 10, v1 ? "crack" : "cosine", 9, n, o.so_extra);
}

bool store_shells(OMobj_id cs, PRJform_bstr& r, PRJform_bstropt& o) {
    kz::kit::ResizeHold hold;  // as in store_bdsp
    const int64_t n = r.nshell;
    const bool v1 = r.version == 0;
    if (FLDset_cell_data_ncomp(cs, v1 ? 11 : 12) != 1) return false;
    // per layer the first word of its companion pair: the layer's angle
    auto angles = [&](float* out) {
        for (int64_t i = 0; i < 3 * n; ++i) out[i] = o.sh_extra[2 * i];
    };
    if (v1 ? !give_comp(cs, true, 10, "crack", 6, n, o.sh_extra)
           : !put_comp<float>(cs, true, 10, "cosine", 3, n, angles) || !put_comp<float>(cs, true, 11, "crack", 3, n, angles))
        return false;
    return store_common(cs, n, 3, r.sh_w0, r.sh_w1, r.sh_w2, r.sh_w3, r.sh_w4, r.sh_ssr1, r.sh_ssr2, r.sh_codes,
                        v1 ? 6 : 3);
}

struct StepRecords {
    PRJform_bstr rec{};
    PRJform_bstropt opt{};
    ~StepRecords() {
        KZforms_free_bstr(&rec);
        KZforms_free_bstropt(&opt);
    }
};

}  // namespace

}  // namespace kz::files

int KZfiles_read_step_bdsp(const char* path, const KgeomAfterInfo info, int step, OMobj_id field, int status[2]) {
    status[0] = 2;
    status[1] = 1;
    PRJform_bdsp rec;
    KbdspStepOpt opt{true, {2, 1}};
    const int rc = KZforms_read_step_bdsp_opt(path, step - 1, &rec, &opt);
    if (rc != 1) return rc;
    const int nlists = rec.version == 0 ? 3 : 4;
    // node numbers and counts outside the model are refused before the field changes
    bool ok = (!rec.disp || rec.nnodes == info[8]) && kz::files::node_lists_fit(rec, nlists, info[8]);
    ok = ok && kz::files::store_bdsp(rec, nlists, field);
    if (ok && rec.version == 0) {
        status[0] = opt.tail[0];
        status[1] = opt.tail[1];
    }
    KZforms_free_bdsp(&rec);
    return ok ? 1 : -1;
}

int KZfiles_read_step_bstr(const char* path, const char* proppath, const KgeomAfterInfo info, int step,
                           OMobj_id field, int shcrack[3], int* socrack, int shcompr[6], int socompr[2]) {
    for (int k = 0; k < 3; ++k) shcrack[k] = 0;
    for (int k = 0; k < 6; ++k) shcompr[k] = 0;
    socompr[0] = socompr[1] = 0;
    *socrack = 0;
    kz::BinReader r;
    int32_t version = 0;
    const int rc = KZforms_open_bstr(r, path, &version);
    if (rc != 1) return rc;
    kz::files::StepRecords s;
    const auto prop = kz::prop_strengths(proppath);
    if (!prop) return -1;
    const float* const strengths[4] = {prop->sh_critical.data(), prop->sh_yield.data(), prop->so_critical.data(),
                                       prop->so_yield.data()};
    const int read = version == 1
                         ? KZforms_read_step_bstr_v1(r, step - 1, strengths, prop->nsolid, prop->nshell, &s.rec, &s.opt)
                         : KZforms_read_step_bstr_v2(r, step - 1, strengths, prop->nsolid, prop->nshell, &s.rec, &s.opt);
    if (read != 1 || s.rec.nsolid != info[10] || s.rec.nshell != info[9]) return -1;
    // the solid set comes first when the model has solids, then the shell set
    int nsets = 0;
    if (FLDget_ncell_sets(field, &nsets) != 1 || nsets != (info[10] > 0) + (info[9] > 0)) return -1;
    if (OMset_name_int_val(field, OMstr_to_name("solver_version"), version) != 1) return -1;
    kz::files::count_states(s.rec, {shcrack, socrack, shcompr, socompr});
    OMobj_id cs;
    if (s.rec.nsolid > 0 && (FLDget_cell_set(field, 0, &cs) != 1 || !kz::files::store_solids(cs, s.rec, s.opt)))
        return -1;
    if (s.rec.nshell > 0 &&
        (FLDget_cell_set(field, info[10] > 0 ? 1 : 0, &cs) != 1 || !kz::files::store_shells(cs, s.rec, s.opt)))
        return -1;
    return 1;
}
