// Module pref_phan: the panel of the default phantom file "phantom.phan" in the installation folder. Load
// (when shown or cancelled) shows the phantom type, slice count, rods and pixel setting; accept writes the
// panel's set-up with its slices still to be chosen and its measurements cleared; reset puts factory values into
// the calibration group and the panel. The panel has five rod places: more rods are neither shown nor written.
#include <algorithm>
#include <cmath>
#include <string>

#include "futil/KZfutil.h"
#include "arr.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "inout/common/pref_common.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kModule = "pref_phan";
constexpr int kRodPlaces = 5;

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

bool set_stock(OMobj_id stock, const char* name, int v) { return KZmodule_set_int(kModule, stock, name, v); }

// The panel's five densities, written whole; false (no report) when the array cannot be opened.
bool put_rods(OMobj_id stock, const double rods[kRodPlaces]) {
    const OMobj_id arr = OMfind_subobj(stock, OMstr_to_name("rodarr"), OM_OBJ_RW);
    return OMset_array(arr, OM_TYPE_DOUBLE, const_cast<double*>(rods), kRodPlaces, OM_SET_ARRAY_COPY) == 1;
}

bool get_rods(OMobj_id stock, double rods[kRodPlaces]) {
    const OMobj_id arr = OMfind_subobj(stock, OMstr_to_name("rodarr"), OM_OBJ_RD);
    int type = OM_TYPE_DOUBLE;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_RD) != 1 || !p) return false;
    const bool ok = type == OM_TYPE_DOUBLE && n >= kRodPlaces;
    if (ok) std::copy_n(static_cast<double*>(p), kRodPlaces, rods);
    ARRfree(p);
    return ok;
}

bool phantom_path(char* out) { return kz::pref::ini_path(kModule, "phantom.phan", kz::pref::Place::installation, out); }

}  // namespace

int KZfunc_pref_phan_r(OMobj_id stock, OMobj_id group) {
    char path[KZ_PATH_LEN];
    if (!phantom_path(path)) return -1;
    if (KZfiles_read_phan(path, group) != 1) return fail(KZmodule_file_fault("KZfiles_read_phan", path).c_str());
    int nslice = 0, phantype = 0, setting[3];
    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (!set_stock(stock, "nslice", nslice)) return -1;
    if (KZvacs_get_phaninf_setting(group, &phantype, setting) != 1) return fail("KZvacs_get_phaninf_setting");
    if (!set_stock(stock, "phantype", phantype)) return -1;
    double rods[kRodPlaces] = {0, 0, 0, 0, 0};
    if (phantype == 0) {
        int nrod = 0;
        if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
        const int shown = std::clamp(nrod, 0, kRodPlaces);
        if (!set_stock(stock, "nrod", shown)) return -1;
        if (nrod > 0) {
            double* r = nullptr;
            if (KZvacs_getp_phaninf_rodarr(group, &r) != 1 || !r) return KZmodule_error_get(kModule, "rodarr"), -1;
            for (int i = 0; i < shown; ++i) rods[i] = std::fabs(r[i]) < 1e-10 ? 0.0 : r[i];
            ARRfree(r);
        }
        if (!put_rods(stock, rods)) return -1;
        int pixel = 0;
        if (static_cast<long long>(nslice) * nrod > 0) {
            int setrod = 0, coord[2], gused = 0;
            double average = 0;
            if (KZvacs_get_phaninf_case(group, 0, &setrod, coord, &pixel, &average, &gused) != 1)
                return fail("KZvacs_set_phaninf_case");
        }
        if (!set_stock(stock, "pixel", pixel)) return -1;
    } else if (phantype == 1 || phantype == 2) {
        const double factory[2][kRodPlaces] = {{200, 100, 0, 0, 0}, {200, 150, 100, 50, 0}};
        if (!set_stock(stock, "nrod", phantype == 1 ? 3 : 5)) return -1;
        if (!put_rods(stock, factory[phantype - 1])) return -1;
        if (!set_stock(stock, "pixel", 5)) return -1;
    }
    return 1;
}

int KZfunc_pref_phan_w(OMobj_id stock, OMobj_id group) {
    char path[KZ_PATH_LEN];
    if (!phantom_path(path)) return -1;
    if (KZfiles_read_phan(path, group) != 1) return fail(KZmodule_file_fault("KZfiles_read_phan", path).c_str());
    int nslice = 0, phantype = 0, nrod = 0, pixel = 0;
    double rods[kRodPlaces];
    if (!KZmodule_get_int(kModule, stock, "nslice", nslice) || !KZmodule_get_int(kModule, stock, "phantype", phantype) ||
        !KZmodule_get_int(kModule, stock, "nrod", nrod))
        return -1;
    if (!get_rods(stock, rods)) return -1;
    if (!KZmodule_get_int(kModule, stock, "pixel", pixel)) return -1;
    nrod = std::clamp(nrod, 0, kRodPlaces);
    nslice = std::max(nslice, 0);

    if (KZvacs_set_phaninf_nslice(group, nslice) != 1) return fail("KZvacs_set_phaninf_nslice");
    if (nslice > 0) {
        int* s = nullptr;
        if (KZvacs_setp_phaninf_slicearr(group, &s) != 1 || !s) return fail("KZvacs_setp_phaninf_slicearr");
        std::fill(s, s + nslice, -1);
        ARRfree(s);
    }
    const int zero[3] = {0, 0, 0};
    if (KZvacs_set_phaninf_setting(group, phantype, zero) != 1) return fail("KZvacs_set_phaninf_setting");
    if (KZvacs_set_phaninf_nrod(group, nrod) != 1) return fail("KZvacs_set_phaninf_nrod");
    if (nrod > 0) {
        double* r = nullptr;
        if (KZvacs_setp_phaninf_rodarr(group, &r) != 1 || !r) return fail("KZvacs_set_phaninf_nrod");
        std::copy_n(rods, nrod, r);
        ARRfree(r);
    }
    const int coord[2] = {0, 0};
    const double average = 0.0;
    for (int i = 0; i < nslice * nrod; ++i)
        if (KZvacs_set_phaninf_case(group, i, 0, coord, pixel, &average, 0) != 1) return fail("KZvacs_get_phaninf_case");
    if (KZfiles_write_phan(path, group) != 1) return fail("KZfiles_write_phan");
    return 1;
}

int KZfunc_pref_phan_reset(OMobj_id stock, OMobj_id group) {
    if (KZvacs_set_phaninf_init(group) != 1) return fail("KZvacs_set_phaninf_init");
    const double xsize[2] = {0.0, 100.0}, ysize[2] = {0.0, 100.0}, a = 1.0, b = 0.0;
    const int ct_range[2] = {-1024, 1784};
    if (KZvacs_set_phaninf_graph(group, xsize, ysize, &a, &b, ct_range, 0) != 1) return fail("KZvacs_set_phaninf_graph");
    if (!set_stock(stock, "nslice", 1) || !set_stock(stock, "phantype", 0) || !set_stock(stock, "nrod", 2)) return -1;
    const double zeros[kRodPlaces] = {0, 0, 0, 0, 0};
    if (!put_rods(stock, zeros)) return -1;
    if (!set_stock(stock, "pixel", 0)) return -1;
    return 1;
}

int KZpref_phan_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id param = OMfind_subobj(obj, OMstr_to_name("param"), OM_OBJ_RW);
    const OMobj_id stock = OMfind_subobj(obj, OMstr_to_name("stock"), OM_OBJ_RW);
    static const char* const names[4] = {"reset", "accept", "cancel", "visible"};
    int v[4];
    OMobj_id id[4];
    if (!kz::pref::read_triggers(kModule, obj, names, v, id)) return 0;
    int result;
    const char* step;
    if (KZmodule_triggered(id[3], seq_num, v[3]) || KZmodule_triggered(id[2], seq_num, v[2]))
        result = KZfunc_pref_phan_r(stock, param), step = "KZfunc_pref_phan_r";
    else if (KZmodule_triggered(id[1], seq_num, v[1]))
        result = KZfunc_pref_phan_w(stock, param), step = "KZfunc_pref_phan_w";
    else if (KZmodule_triggered(id[0], seq_num, v[0]))
        result = KZfunc_pref_phan_reset(stock, param), step = "KZfunc_pref_phan_reset";
    else
        return 1;
    if (result != 1) {
        KZmodule_error(kModule, step);
        return 0;
    }
    return 1;
}
